// A folder nobody may write to, also for a test run by root: the folder loses its write bits and,
// for the scope, the calling thread gives up the capability that lets root pass over them. A file
// nobody may read, the same way.
#pragma once

#include <QFile>
#include <QString>

#include <cstring>
#include <linux/capability.h>
#include <optional>
#include <sys/syscall.h>
#include <unistd.h>

namespace dz::test {

// For its scope the calling thread gives up the capabilities that let root pass over file modes.
class NoModeOverride {
public:
  NoModeOverride() {
    header_.version = _LINUX_CAPABILITY_VERSION_3;
    header_.pid = 0;
    if (::syscall(SYS_capget, &header_, saved_) != 0)
      return;
    __user_cap_data_struct reduced[2];
    std::memcpy(reduced, saved_, sizeof reduced);
    for (int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH})
      reduced[cap / 32].effective &= ~(1u << (cap % 32));
    dropped_ = ::syscall(SYS_capset, &header_, reduced) == 0;
  }
  ~NoModeOverride() {
    if (dropped_)
      ::syscall(SYS_capset, &header_, saved_);
  }
  NoModeOverride(const NoModeOverride &) = delete;
  NoModeOverride &operator=(const NoModeOverride &) = delete;

private:
  __user_cap_header_struct header_{};
  __user_cap_data_struct saved_[2]{};
  bool dropped_ = false;
};

class ReadOnlyFolder {
public:
  explicit ReadOnlyFolder(const QString &folder) : folder_(folder) {
    QFile::setPermissions(folder_, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup);
    override_.emplace();
  }
  ~ReadOnlyFolder() {
    override_.reset();
    QFile::setPermissions(folder_, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  }
  ReadOnlyFolder(const ReadOnlyFolder &) = delete;
  ReadOnlyFolder &operator=(const ReadOnlyFolder &) = delete;

private:
  QString folder_;
  std::optional<NoModeOverride> override_;
};

// A file nobody may read or write, also for a test run by root, in the same way.
class UnreadableFile {
public:
  explicit UnreadableFile(const QString &file) : file_(file), permissions_(QFile::permissions(file)) {
    QFile::setPermissions(file_, {});
    override_.emplace();
  }
  ~UnreadableFile() {
    override_.reset();
    QFile::setPermissions(file_, permissions_);
  }
  UnreadableFile(const UnreadableFile &) = delete;
  UnreadableFile &operator=(const UnreadableFile &) = delete;

private:
  QString file_;
  QFile::Permissions permissions_;
  std::optional<NoModeOverride> override_;
};

} // namespace dz::test
