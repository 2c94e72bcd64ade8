#include "maintenance/dead_run_leftovers.h"

#include "foundation/archive_zpk.h"
#include "foundation/files.h"
#include "foundation/paths.h"
#include "platform/db_database.h"
#include "platform/db_super_journals.h"
#include "platform/zip_archive.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace dz {

namespace {

const QString kArchiveFolder = QStringLiteral("ARCHIWUM");
const QString kSnapshotFolder = QStringLiteral(".migawka");

QByteArray Native(const QString &path) {
  return QFile::encodeName(path);
}

// The entry itself, not what a link points to.
bool IsFolder(const QString &path) {
  struct stat st {};
  return ::lstat(Native(path).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool IsPlainFile(const QString &path) {
  struct stat st {};
  return ::lstat(Native(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

QStringList Entries(const QString &folder, QDir::Filters filters) {
  return QDir(folder).entryList(filters | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// The root, its common and template folders and the firms' folders.
QStringList DataFolders(const QString &mainDir) {
  QStringList folders{mainDir};
  for (const char *relative : {"BIN", "DB", "DB/BIN"})
    if (const auto found = FindPathNoCase(mainDir, QString::fromLatin1(relative)); found && IsFolder(*found))
      folders << *found;
  static const QRegularExpression firm(QStringLiteral("^DANE\\.[0-9]+$"),
                                       QRegularExpression::CaseInsensitiveOption);
  for (const QString &name : Entries(mainDir, QDir::Dirs))
    if (firm.match(name).hasMatch() && IsFolder(JoinPath(mainDir, name)))
      folders << JoinPath(mainDir, name);
  return folders;
}

// Removes a folder with its contents unless some process holds it (a run at work keeps a lock on
// the folders it works in).
bool RemoveUnheldFolder(const QString &path) {
  if (!IsFolder(path))
    return false;
  const int fd = ::open(Native(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0)
    return false;
  bool removed = false;
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
    try {
      DeleteDirTree(path, path);
    } catch (const std::exception &) {
    }
    removed = QDir().rmdir(path);
  }
  ::close(fd);
  return removed;
}

// The data folders and their ARCHIWUM: where the program writes its archives and their volumes.
QStringList ArchivePlaces(const QString &mainDir) {
  QStringList places;
  for (const QString &folder : DataFolders(mainDir)) {
    places << folder;
    if (const auto archive = FindPathNoCase(folder, kArchiveFolder); archive && IsFolder(*archive))
      places << *archive;
  }
  return places;
}

// A path as the lists and the folder scans may spell it differently.
QString SamePathKey(const QString &path) {
  const QString real = QFileInfo(path).canonicalFilePath();
  return real.isEmpty() ? QDir::cleanPath(path) : real;
}

// The archives of the places whose replacement is unfinished, and the hidden volumes their lists
// name.
struct PendingReplacements {
  QStringList archives;
  QSet<QString> volumes;
};

PendingReplacements FindPendingReplacements(const QStringList &places) {
  static const QRegularExpression list(QStringLiteral("^\\..+\\.nowe$"));
  PendingReplacements pending;
  for (const QString &place : places)
    for (const QString &name : Entries(place, QDir::Files)) {
      if (!list.match(name).hasMatch() || !IsPlainFile(JoinPath(place, name)))
        continue;
      const QString archive = ZipArchiveOfReplacementList(JoinPath(place, name));
      const QStringList finals = ZipPendingReplacement(archive);
      if (finals.isEmpty())
        continue;
      pending.archives << archive;
      for (const QString &final : finals)
        pending.volumes.insert(SamePathKey(ZipHiddenVolume(final)));
    }
  return pending;
}

QStringList JointJournals(const QString &mainDir) {
  return QDir(mainDir).entryList({QStringLiteral(".razem-*")},
                                 QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
}

} // namespace

DeadRunLeftovers FindDeadRunLeftovers(const QString &mainDir) {
  DeadRunLeftovers found;
  if (mainDir.isEmpty() || !IsFolder(mainDir))
    return found;
  // A restore's working folder as the temporary-folder routine names it.
  static const QRegularExpression restoreWork(QStringLiteral("^\\.odtw-[A-Za-z0-9]{6}$"));
  // A volume is written under a dot, its final name and ".czesc" until the archive is complete.
  static const QRegularExpression volume(QStringLiteral("^\\..+\\.czesc$"));
  // The list of a replacement is written under ".tmp" first, then renamed into place.
  static const QRegularExpression listBeingWritten(QStringLiteral("^\\..+\\.nowe\\.tmp$"));
  static const QRegularExpression super(
      QStringLiteral("^%1-mj[0-9A-F]{6}9[0-9A-F]{2}$").arg(QRegularExpression::escape(Database::fileName())));
  for (const QString &folder : DataFolders(mainDir)) {
    QStringList places{folder};
    if (const auto archive = FindPathNoCase(folder, kArchiveFolder); archive && IsFolder(*archive)) {
      places << *archive;
      const QString snapshot = JoinPath(*archive, kSnapshotFolder);
      if (IsFolder(snapshot))
        found.folders << snapshot;
    }
    for (const QString &place : places) {
      for (const QString &name : Entries(place, QDir::Dirs))
        if (restoreWork.match(name).hasMatch() && IsFolder(JoinPath(place, name)))
          found.folders << JoinPath(place, name);
      for (const QString &name : Entries(place, QDir::Files))
        if ((volume.match(name).hasMatch() || listBeingWritten.match(name).hasMatch()) &&
            IsPlainFile(JoinPath(place, name)))
          found.files << JoinPath(place, name);
    }
    for (const QString &name : Entries(folder, QDir::Files))
      if (super.match(name).hasMatch()) {
        found.superJournalFolders << folder;
        break;
      }
  }
  // The volumes of an unfinished replacement are the archive until it is finished.
  const PendingReplacements pending = FindPendingReplacements(ArchivePlaces(mainDir));
  found.replacements = pending.archives;
  found.files.removeIf([&](const QString &file) { return pending.volumes.contains(SamePathKey(file)); });
  found.jointJournals = !JointJournals(mainDir).isEmpty();
  return found;
}

QStringList ClearDeadRunLeftovers(const QString &mainDir, const DeadRunLeftovers &found) {
  QStringList removed;
  for (const QString &folder : found.folders)
    if (RemoveUnheldFolder(folder))
      removed << folder;
  // Unfinished replacements first: until then their hidden volumes are the only whole archive. A run
  // killed after FindDeadRunLeftovers looked may have left one more.
  const QStringList places = ArchivePlaces(mainDir);
  QStringList archives = found.replacements;
  for (const QString &archive : FindPendingReplacements(places).archives)
    if (!archives.contains(archive))
      archives << archive;
  for (const QString &archive : archives) {
    try {
      if (ZipSettlePendingReplacement(archive))
        removed << JoinPath(QFileInfo(archive).path(),
                            QLatin1Char('.') + QFileInfo(archive).fileName() + QStringLiteral(".nowe"));
    } catch (const std::exception &) {
      // Its list stays, and with it the volumes it names: the archive still reads whole.
    }
  }
  const QSet<QString> named = FindPendingReplacements(places).volumes;
  for (const QString &file : found.files)
    if (!named.contains(SamePathKey(file)) && IsPlainFile(file) && QFile::remove(file))
      removed << file;
  if (found.jointJournals) {
    const QStringList before = JointJournals(mainDir);
    try {
      // Each journal goes once every restore it decides is settled; a journal a run holds stays.
      FinishInterruptedJointRestores(mainDir);
    } catch (const std::exception &) {
    }
    const QStringList after = JointJournals(mainDir);
    for (const QString &name : before)
      if (!after.contains(name))
        removed << JoinPath(mainDir, name);
  }
  for (const QString &folder : found.superJournalFolders)
    removed << RemoveOrphanSuperJournals(folder);
  return removed;
}

} // namespace dz
