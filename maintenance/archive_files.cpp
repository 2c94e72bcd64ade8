/*
 * Chooses the files of a data folder that go into an archive and makes the database copy that
 * stands in for the live file. FolderSnapshot calls TakeSnapshot into a working folder and deletes
 * that folder when destroyed, so packing has to finish while the object lives. The file lists all
 * pass through NeverArchived, which also rejects the live database; its snapshot is put in
 * separately, in SpxPartItems as the first item. The functions about damaged databases serve a
 * restore: one tells whether the live file can be read, the others name and keep it when it
 * cannot.
 */
#include "maintenance/archive_files.h"

#include "foundation/files.h"
#include "foundation/folder_databases.h"
#include "foundation/paths.h"
#include "foundation/polish_text.h"
#include "platform/db_database.h"
#include "platform/db_errors.h"
#include "platform/error.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <optional>

#include <sqlite3.h>
#include <unistd.h>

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
  // The name followed by "-" covers the companions SQLite puts beside its file, such as
  // "-journal", "-wal" and "-shm". Both sides are lower case, so "Exclusive.LCK" is caught like
  // "exclusive.lck".
  const QString db = Database::fileName().toLower();
  static const QRegularExpression wuchk(QStringLiteral("^wuchk.*\\.lck$"));
  return lower == db || lower.startsWith(db + QLatin1Char('-')) || lower == QLatin1String("exclusive.lck") ||
         lower.startsWith(db + QStringLiteral(".lck")) || lower.endsWith(QLatin1String(".lck")) ||
         lower.endsWith(QLatin1String(".who")) || lower.endsWith(QLatin1String(".lock")) ||
         lower.endsWith(QLatin1String("-journal")) || lower.startsWith(QLatin1Char('.')) ||
         wuchk.match(lower).hasMatch();
}

bool DatabaseReadsWhole(const QString &folder, QString *why) {
  const QString dir = QDir::cleanPath(QDir::fromNativeSeparators(folder));
  // An absent file must not count as damaged: the restore would then try to keep a file that does
  // not exist.
  if (!QFileInfo::exists(JoinPath(dir, Database::fileName())))
    return true;
  auto damaged = [why](const QString &cause) {
    if (why)
      *why = cause;
    return false;
  };
  try {
    Database db(dir, false);
    // SQLite puts off reading the file until the first query, so opening alone would not show that
    // it is no database.
    db.scalar(QStringLiteral("SELECT COUNT(*) FROM sqlite_schema"));
    sqlite3_stmt *s = nullptr;
    int rc = sqlite3_prepare_v2(db.handle(), "PRAGMA main.quick_check(1)", -1, &s, nullptr);
    QString line;
    if (rc == SQLITE_OK && (rc = sqlite3_step(s)) == SQLITE_ROW)
      line = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(s, 0)));
    // Taken before the statement is finalized, while it still describes the failed step.
    const int code = sqlite3_extended_errcode(db.handle());
    sqlite3_finalize(s);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE && rc != SQLITE_OK) {
      // The low byte of an extended code is its primary code: 267 (SQLITE_CORRUPT_VTAB) & 0xFF
      // gives 11, SQLITE_CORRUPT. Other errors, such as a busy file, are raised and not reported
      // as damage.
      if ((code & 0xFF) == SQLITE_CORRUPT || (code & 0xFF) == SQLITE_NOTADB)
        return damaged(QStringLiteral("uszkodzona struktura pliku bazy danych"));
      ThrowSqliteError(code, QStringLiteral("quick_check"));
    }
    if (!line.isEmpty() && line != QLatin1String("ok"))
      return damaged(QStringLiteral("uszkodzona struktura pliku bazy danych"));
    return true;
  } catch (const DamagedTableError &) {
    return damaged(QStringLiteral("uszkodzona struktura pliku bazy danych"));
  } catch (const DbError &e) {
    // This case is recognised by the opening words of the message alone, so they must stay the
    // same here and where the error is raised.
    if (e.text().startsWith(QStringLiteral("Uszkodzony plik bazy danych")))
      return damaged(QStringLiteral("plik nie jest bazą danych"));
    throw;
  }
}

QString DamagedDatabaseName(const QString &folder) {
  const QString base = Database::fileName() + QStringLiteral(".uszkodzony-") +
                       QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
  QString name = base;
  // Two calls within one second would get the same stamp; the later names then end in -2, -3 and
  // so on until one is free.
  for (int n = 2; FindPathNoCase(folder, name).has_value(); ++n)
    name = base + QLatin1Char('-') + QString::number(n);
  return name;
}

void KeepDamagedDatabase(const QString &file, const QString &kept) {
  // The link is a second name for the same data, so renaming or deleting the first name leaves it
  // intact. The copy used when linking fails refuses to overwrite an existing file, which ends in
  // the error.
  if (::link(QFile::encodeName(file).constData(), QFile::encodeName(kept).constData()) == 0)
    return;
  if (!QFile::copy(file, kept))
    throw Error(QStringLiteral("Nie można zachować uszkodzonego pliku bazy danych %1 jako %2")
                    .arg(NativePath(file), NativePath(kept)));
}

void TakeSnapshot(const QString &folder, const QString &snapshotPath, const QString &dictionaryFiles) {
  const QString dir = QDir::cleanPath(QDir::fromNativeSeparators(folder));
  QFile::remove(snapshotPath);
  {
    // A connection the program already holds on the folder is used as it is; otherwise one is
    // opened just for the backup and closed with this block.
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
    // The copy is closed at the end of this block, before its companion files are deleted. That
    // deletion has to spare the snapshot by name, since NeverArchived matches it too.
    Database copy(copyFolder, false);
    for (const QString &table : copy.tableNames()) {
      if (dictionaries.contains(QLatin1Char(';') + LowerCasePL(table) + QLatin1Char(';'))) {
        copy.dropTable(table);
        dropped = true;
      }
    }
    // Dropped tables leave free pages inside the file; only the vacuum makes it smaller.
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
    // No destructor runs for an object whose constructor throws, so the working folder is removed
    // here.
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
      // A file that fits two masks keeps the place the earlier one gave it.
      if (NeverArchived(name) || result.contains(path) || !QFileInfo(path).isFile() ||
          QFileInfo(path).isSymLink())
        continue;
      // The match ends at the dot, so the extension does not count: "GMN.inc" gives ";gmn.", which
      // is found in ";gmn.db;".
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
  // A copy takes the excluded names, so the caller's archiver keeps its own settings.
  SqxArchiver filter = archiver;
  filter.ExcludedNames = excludedNames;
  for (const ArchiveItem &item : filter.MaskItems(MaskIn(folder, QStringLiteral("*.*")))) {
    const QFileInfo info(item.path);
    // The live database is dropped here, which leaves the snapshot as the one entry under that
    // name.
    if (NeverArchived(item.name) || !info.isFile() || info.isSymLink())
      continue;
    items.push_back(item);
  }
  return items;
}

} // namespace dz
