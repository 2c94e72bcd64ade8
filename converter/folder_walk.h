// The walk of a drive for source folders: every folder below the start, on the start's own file
// system, is tested for a file matching the masks; the folders the acceptance test takes are kept,
// newest matching file first. The walk follows no symbolic link, skips folders it may not read,
// takes subfolders in name order and never changes the working folder. Before each subfolder it
// calls the progress callback, whose "no" breaks the walk.
#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

namespace dz {

struct FoundSourceFolder {
  QString folder;     // as the acceptance test names it
  QDateTime fileTime; // the matching file's modification time
};

class SourceFolderWalk {
public:
  // Gets a folder and its matching file (paths as spelt on disk); answers the folder to offer, or
  // an empty text for none.
  using AcceptTest = std::function<QString(const QString &folder, const QString &file)>;
  // Gets the subfolder about to be walked; false breaks the walk.
  using Progress = std::function<bool(const QString &folder)>;

  // `masks` are tried in order; the first of them that some file matches decides, through the
  // first such file in name order. With `skipEmptyFiles` a file of 0 bytes matches nothing.
  SourceFolderWalk(QStringList masks, bool skipEmptyFiles, AcceptTest accept, Progress progress);

  // Walks from `start`; false when the progress callback broke the walk (what was found so far
  // stays). A start that cannot be read finds nothing.
  bool Run(const QString &start);
  // The same for several starts in order, what they hold found together; a folder found again is
  // offered once. False when the walk was broken (the later starts are not walked).
  bool Run(const QStringList &starts);
  // The folders found, newest matching file first; a folder found later goes before one found
  // earlier with the same time.
  const QList<FoundSourceFolder> &Found() const { return found_; }
  // The folders looked at.
  int64_t FoldersWalked() const { return walked_; }

private:
  struct Place;
  bool WalkStart(const QString &start);
  bool WalkFolder(int fd, const QString &path, Place &place);
  void Offer(const QString &folder, const QString &file, const QDateTime &time);

  QStringList masks_;
  bool skipEmptyFiles_;
  AcceptTest accept_;
  Progress progress_;
  QList<FoundSourceFolder> found_;
  int64_t walked_ = 0;
};

} // namespace dz
