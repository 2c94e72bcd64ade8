#include "maintenance/archive_files.h"

#include "foundation/files.h"
#include "foundation/folder_databases.h"
#include "foundation/paths.h"
#include "foundation/polish_text.h"
#include "platform/db_database.h"
#include "platform/error.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <optional>

namespace dz {

namespace {

QString MaskIn(const QString &folder, const QString &pattern) {
  return QDir(QDir::fromNativeSeparators(folder)).filePath(pattern);
}

} // namespace

QString SnapshotEntryName() {
  return Database::fileName();
}

void DeleteBdeLeftovers(const QString &folder) {
  for (const char *mask : {"BACKUP.*", "VERIFY.*", "REBUILD.*", "KEYVIOL.*", "PROBLEM.*"})
    DeleteFilesExcept(MaskIn(folder, QString::fromLatin1(mask)), QString(), QString());
}

void DeleteArchiveLeftovers(const QString &folder) {
  DeleteFilesExcept(MaskIn(folder, QStringLiteral("_q*.db")), QString(), QString());
  DeleteFilesExcept(MaskIn(folder, QStringLiteral("resttem*.*")), QString(), QString());
  DeleteBdeLeftovers(folder);
}

bool NeverArchived(const QString &fileName) {
  const QString lower = fileName.toLower();
  const QString db = Database::fileName().toLower();
  static const QRegularExpression wuchk(QStringLiteral("^wuchk.*\\.lck$"));
  return lower == db || lower.startsWith(db + QLatin1Char('-')) || lower == QLatin1String("exclusive.lck") ||
         lower.startsWith(db + QStringLiteral(".lck")) || lower.endsWith(QLatin1String(".lck")) ||
         lower.endsWith(QLatin1String(".who")) || lower.endsWith(QLatin1String(".lock")) ||
         lower.endsWith(QLatin1String("-journal")) || lower.startsWith(QLatin1Char('.')) ||
         wuchk.match(lower).hasMatch();
}

void TakeSnapshot(const QString &folder, const QString &snapshotPath, const QString &dictionaryFiles) {
  const QString dir = QDir::cleanPath(QDir::fromNativeSeparators(folder));
  QFile::remove(snapshotPath);
  {
    std::optional<Database> own;
    if (!FolderDatabaseOpen(dir))
      own.emplace(dir, false);
    const Database &db = own ? *own : FolderDatabase(dir);
    db.backupTo(snapshotPath);
  }
  // The copy lies alone in a folder of its own, where it is opened like any data folder.
  const QString copyFolder = QFileInfo(snapshotPath).path();
  const QString dictionaries = LowerCasePL(dictionaryFiles);
  bool dropped = false;
  {
    Database copy(copyFolder, false);
    for (const QString &table : copy.tableNames()) {
      if (dictionaries.contains(QLatin1Char(';') + LowerCasePL(table) + QLatin1Char(';'))) {
        copy.dropTable(table);
        dropped = true;
      }
    }
    if (dropped)
      copy.vacuum();
  }
  // The copy's own lock files are not part of it.
  for (const QString &name : QDir(copyFolder).entryList(QDir::Files | QDir::Hidden))
    if (name != QFileInfo(snapshotPath).fileName() && NeverArchived(name))
      QFile::remove(QDir(copyFolder).filePath(name));
}

FolderSnapshot::FolderSnapshot(const QString &archiveDir, const QString &folder,
                               const QString &dictionaryFiles)
    : dir_(JoinPath(archiveDir, QStringLiteral(".migawka"))) {
  QDir(dir_).removeRecursively();
  ForceDirs(dir_);
  path_ = JoinPath(dir_, SnapshotEntryName());
  try {
    TakeSnapshot(folder, path_, dictionaryFiles);
  } catch (...) {
    QDir(dir_).removeRecursively();
    throw;
  }
}

FolderSnapshot::~FolderSnapshot() {
  QDir(dir_).removeRecursively();
}

QStringList FilesOfMasks(const QString &folder, const QStringList &masks, const QString &excludedBaseNames) {
  QStringList result;
  const QString excluded = LowerCasePL(excludedBaseNames);
  for (const QString &mask : masks) {
    for (const QString &path : ListMask(MaskIn(folder, mask))) {
      const QString name = QFileInfo(path).fileName();
      if (NeverArchived(name) || result.contains(path) || !QFileInfo(path).isFile() ||
          QFileInfo(path).isSymLink())
        continue;
      if (!excluded.isEmpty() &&
          excluded.contains(QLatin1Char(';') + LowerCasePL(ExtractFileNameNoExt(name)) + QLatin1Char('.')))
        continue;
      result << path;
    }
  }
  return result;
}

QStringList ZpkFiles(const QString &folder, int kind, const QString &dictionaryFiles) {
  QStringList files;
  if (kind == 1)
    files << FilesOfMasks(folder,
                          {QStringLiteral("*.cfg"), QStringLiteral("*.ini"), QStringLiteral("*.zml")});
  files << FilesOfMasks(folder, {QStringLiteral("*.inc")}, dictionaryFiles);
  return files;
}

void CheckZpkNames(const QStringList &paths) {
  for (const QString &path : paths)
    if (QFileInfo(path).fileName().size() > 12)
      throw Error(QStringLiteral("Nazwa zbioru %1 jest za długa dla archiwum ZPK (najwyżej 12 znaków). "
                                 "Archiwizacja nie została rozpoczęta.")
                      .arg(QDir::toNativeSeparators(path)));
}

std::vector<ArchiveItem> SpxPartItems(const QString &folder, const QString &snapshotPath,
                                      const SqxArchiver &archiver, const QString &excludedNames) {
  std::vector<ArchiveItem> items{{snapshotPath, SnapshotEntryName()}};
  SqxArchiver filter = archiver;
  filter.ExcludedNames = excludedNames;
  for (const ArchiveItem &item : filter.MaskItems(MaskIn(folder, QStringLiteral("*.*")))) {
    const QFileInfo info(item.path);
    if (NeverArchived(item.name) || !info.isFile() || info.isSymLink())
      continue;
    items.push_back(item);
  }
  return items;
}

} // namespace dz
