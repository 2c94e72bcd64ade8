// Which files of a data folder an archive takes. A data folder keeps its tables in one SQLite file,
// so every table enters an archive as one snapshot taken through SQLite ("dane.sqlite", never the
// live file read under a writer), without the territorial dictionaries; the folder's other plain
// files follow. Lock files, the journal and subfolders are never archived.
#pragma once

#include "maintenance/sqx_archiver.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace dz {

// The entry name of the tables' snapshot; restores recognise our archives by it.
QString SnapshotEntryName();

// Deletes the leftovers of the engine's table repairs: BACKUP.*, VERIFY.*, REBUILD.*, KEYVIOL.*
// and PROBLEM.* of the folder.
void DeleteBdeLeftovers(const QString &folder);
// Deletes the leftovers of queries and restructures ("_q*.db", "resttem*.*") and the above.
void DeleteArchiveLeftovers(const QString &folder);

// Whether a file of a data folder never enters an archive: the live database and its journal, the
// lock files ("exclusive.lck", "dane.sqlite.lck" and ".who", ".<name>.lock", "WUCHK*.LCK").
bool NeverArchived(const QString &fileName);

// Whether the folder's database file can be read whole: it opens, its schema reads and the
// engine's quick check finds nothing (opening it also settles a journal a crashed program left). No
// file reads whole. False gives the cause in Polish in `why`; an error other than damage (a busy
// or unreadable file) raises.
bool DatabaseReadsWhole(const QString &folder, QString *why = nullptr);

// A free name beside the folder's database file for keeping a damaged one:
// "dane.sqlite.uszkodzony-<yyyyMMdd-HHmmss>".
QString DamagedDatabaseName(const QString &folder);

// Keeps the damaged database file under `kept` (a hard link when the disk allows, else a copy), so
// that nothing done to its name afterwards loses it. Raises naming both files.
void KeepDamagedDatabase(const QString &file, const QString &kept);

// Copies the folder's tables into snapshotPath through SQLite, without the tables of the files
// listed in dictionaryFiles (";gmn.db;..." items: the tables named so).
void TakeSnapshot(const QString &folder, const QString &snapshotPath, const QString &dictionaryFiles);

// The folder's snapshot (TakeSnapshot) in a working folder ".migawka" of archiveDir, made anew;
// the working folder goes with the object, whatever way the archiving ends.
class FolderSnapshot {
public:
  FolderSnapshot(const QString &archiveDir, const QString &folder, const QString &dictionaryFiles);
  ~FolderSnapshot();
  FolderSnapshot(const FolderSnapshot &) = delete;
  FolderSnapshot &operator=(const FolderSnapshot &) = delete;
  const QString &Path() const { return path_; }
  const QString &Folder() const { return dir_; }

private:
  QString dir_, path_;
};

// The plain files of the folder that match the masks in order, each once, without the never
// archived ones and, where excludedBaseNames is given, without the base names listed as ";<name>.".
QStringList FilesOfMasks(const QString &folder, const QStringList &masks,
                         const QString &excludedBaseNames = {});

// The files of a ZPK archive of the kind (1 general data, 2 firm data) after the snapshot: "*.cfg",
// "*.ini", "*.zml" (general data only), then "*.inc" without the dictionaries.
QStringList ZpkFiles(const QString &folder, int kind, const QString &dictionaryFiles);

// Raises, naming the file, when a name is too long for the ZPK container (over 12 characters).
void CheckZpkNames(const QStringList &paths);

// The items of an SPX part of a folder: the snapshot first, then every other plain file of the
// folder less the archiver's excluded extensions and the listed names (";name.ext;" lower case).
std::vector<ArchiveItem> SpxPartItems(const QString &folder, const QString &snapshotPath,
                                      const SqxArchiver &archiver, const QString &excludedNames);

} // namespace dz
