// The drive walk of the converter's search. Folders are opened relative to their parent without
// following a link, so a link put in place of a folder mid-walk leads nowhere; a folder already on
// the way down (a bind mount of a parent) is not entered again.
#include "converter/folder_walk.h"

#include "converter/source_folders.h"

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace dz {

namespace {

// Deeper than any folder a person made; a bound on what a hostile tree can make the walk hold open.
constexpr int kMaxDepth = 200;

struct Listing {
  std::vector<std::string> folders;
  std::vector<std::string> files;
};

// The subfolders and plain files of an open folder (links and other kinds left out). Takes `fd`.
bool ListFolder(int fd, Listing &out) {
  DIR *dir = ::fdopendir(fd);
  if (!dir) {
    ::close(fd);
    return false;
  }
  while (const dirent *e = ::readdir(dir)) {
    const char *name = e->d_name;
    if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
      continue;
    unsigned char type = e->d_type;
    if (type == DT_UNKNOWN) {
      struct stat st {};
      if (::fstatat(::dirfd(dir), name, &st, AT_SYMLINK_NOFOLLOW) != 0)
        continue;
      type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISREG(st.st_mode) ? DT_REG : DT_UNKNOWN;
    }
    if (type == DT_DIR)
      out.folders.emplace_back(name);
    else if (type == DT_REG)
      out.files.emplace_back(name);
  }
  ::closedir(dir);
  return true;
}

QString Join(const QString &folder, const std::string &name) {
  QString path = folder;
  if (!path.endsWith(QLatin1Char('/')))
    path += QLatin1Char('/');
  return path + QFile::decodeName(QByteArray::fromRawData(name.data(), static_cast<qsizetype>(name.size())));
}

} // namespace

struct SourceFolderWalk::Place {
  dev_t device = 0;
  std::vector<ino_t> way; // the folders from the start down to the current one
};

SourceFolderWalk::SourceFolderWalk(QStringList masks, bool skipEmptyFiles, AcceptTest accept,
                                   Progress progress)
    : masks_(std::move(masks)), skipEmptyFiles_(skipEmptyFiles), accept_(std::move(accept)),
      progress_(std::move(progress)) {}

bool SourceFolderWalk::Run(const QString &start) {
  return Run(QStringList{start});
}

bool SourceFolderWalk::Run(const QStringList &starts) {
  found_.clear();
  walked_ = 0;
  for (const QString &start : starts)
    if (!WalkStart(start))
      return false;
  return true;
}

bool SourceFolderWalk::WalkStart(const QString &start) {
  const int fd = ::open(QFile::encodeName(start).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0)
    return true;
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    ::close(fd);
    return true;
  }
  Place place;
  place.device = st.st_dev;
  place.way.push_back(st.st_ino);
  return WalkFolder(fd, start, place);
}

bool SourceFolderWalk::WalkFolder(int fd, const QString &path, Place &place) {
  ++walked_;
  // Kept open for the subfolders, which are opened relative to it.
  const int keep = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  Listing listing;
  if (keep < 0 || !ListFolder(fd, listing)) {
    if (keep >= 0)
      ::close(keep);
    return true;
  }
  if (!listing.files.empty()) {
    std::sort(listing.files.begin(), listing.files.end());
    bool decided = false;
    for (const QString &mask : masks_) {
      for (const std::string &name : listing.files) {
        if (name.size() < static_cast<size_t>(mask.size()))
          continue;
        const QString file = QFile::decodeName(QByteArray::fromRawData(name.data(), qsizetype(name.size())));
        if (!MaskMatches(mask, file))
          continue;
        struct stat st {};
        if (::fstatat(keep, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode))
          continue;
        if (skipEmptyFiles_ && st.st_size == 0)
          continue;
        const QDateTime time =
            QDateTime::fromMSecsSinceEpoch(int64_t(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000);
        Offer(path, Join(path, name), time);
        decided = true;
        break;
      }
      if (decided)
        break;
    }
  }
  std::sort(listing.folders.begin(), listing.folders.end());
  bool whole = true;
  for (const std::string &name : listing.folders) {
    const QString sub = Join(path, name);
    if (progress_ && !progress_(sub)) {
      whole = false;
      break;
    }
    if (static_cast<int>(place.way.size()) >= kMaxDepth)
      continue;
    const int subFd = ::openat(keep, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (subFd < 0)
      continue;
    struct stat st {};
    if (::fstat(subFd, &st) != 0 || st.st_dev != place.device ||
        std::find(place.way.begin(), place.way.end(), st.st_ino) != place.way.end()) {
      ::close(subFd);
      continue;
    }
    place.way.push_back(st.st_ino);
    const bool went = WalkFolder(subFd, sub, place);
    place.way.pop_back();
    if (!went) {
      whole = false;
      break;
    }
  }
  ::close(keep);
  return whole;
}

void SourceFolderWalk::Offer(const QString &folder, const QString &file, const QDateTime &time) {
  const QString shown = accept_ ? accept_(folder, file) : folder;
  if (shown.isEmpty() || std::any_of(found_.cbegin(), found_.cend(),
                                     [&shown](const FoundSourceFolder &f) { return f.folder == shown; }))
    return;
  // Before the first row not newer than this one: newest first, a later find before an equal one.
  qsizetype at = 0;
  while (at < found_.size() && found_[at].fileTime > time)
    ++at;
  found_.insert(at, FoundSourceFolder{shown, time});
}

} // namespace dz
