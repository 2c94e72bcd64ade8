// Append-only files guarded by an advisory write lock on an open file description (F_OFD_SETLK):
// the lock belongs to this one open, not to the process, so a second open in the same process is
// refused too, and the system drops it when the process ends in any way. Descriptors are opened
// with O_CLOEXEC so that a program started from ours does not inherit the lock.
#pragma once

#include <QByteArray>
#include <QString>
#include <utility>

namespace dz {

class HeldFile {
public:
  HeldFile() = default;
  ~HeldFile() { Close(); }
  HeldFile(const HeldFile &) = delete;
  HeldFile &operator=(const HeldFile &) = delete;

  // Opens the file for appending (created when absent) and takes the write lock. With waitMs > 0 a
  // lock held by another open is retried for about that long. False, with nothing held, on failure.
  bool OpenAppend(const QString &path, int waitMs = 0);
  bool isOpen() const { return fd_ >= 0; }
  // True when the last OpenAppend created the file.
  bool created() const { return created_; }
  int fd() const { return fd_; }
  // Writes all bytes; false on any failure.
  bool Write(const QByteArray &bytes);
  void Close();
  void Swap(HeldFile &other) {
    std::swap(fd_, other.fd_);
    std::swap(created_, other.created_);
  }

private:
  int fd_ = -1;
  bool created_ = false;
};

// True when an existing file cannot be opened for appending with the write lock now (another open
// holds it, or the file refuses writing). False for a missing file.
bool IsFileHeld(const QString &path);

// A hold on a folder itself (flock(2) on the folder): shared by each run that writes temporary
// files there, exclusive for a moment by whoever clears the files dead runs left, so that files
// of a run still going are never taken for stale. Any failure means "not held"; the hold dies
// with its process.
class FolderHold {
public:
  FolderHold() = default;
  ~FolderHold() { Release(); }
  FolderHold(const FolderHold &) = delete;
  FolderHold &operator=(const FolderHold &) = delete;

  // The exclusive hold, without waiting: false when any run holds the folder.
  bool TryExclusive(const QString &folder);
  // The shared hold (an exclusive one this object has becomes shared); waits for a clearing run.
  bool Shared(const QString &folder);
  void Release();

private:
  bool Open(const QString &folder);
  int fd_ = -1;
};

// A crash signal (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT) writes the prepared line, then the
// signal number and CR LF, to the descriptor with write(2) and ends the program with the signal.
// fd < 0: nothing is written. The line is copied; at most 255 bytes are kept.
void SetCrashLine(int fd, const QByteArray &line);
void InstallCrashSignalHandlers();

} // namespace dz
