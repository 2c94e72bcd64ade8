// What the archive and restore runs need of the main window that lies above them: sole use of the
// database, its list windows and tables closed and reopened, packing, the fixed file lists and the
// remembered archive choices. The program implements it over its main window; tests give their own.
#pragma once

#include <QString>

#include <vector>

namespace dz {

class Dataset;
class Settings;

// A firm of the firm table: its name and its "@I".
struct ArchiveFirm {
  QString name;
  int id = 0;
};

class ArchiveHost {
public:
  virtual ~ArchiveHost() = default;

  virtual Settings &settings() = 0;

  // Sole use: raises the prepared refusal when other users are working.
  virtual void RequireExclusiveUse() = 0;
  virtual void ReleaseExclusiveUse() = 0;
  // Records and closes the list windows; RestoreWorkspace opens them again.
  virtual void SaveAndCloseListWindows() = 0;
  virtual void RestoreWorkspace() = 0;
  // The counted close of every table (CloseAllTables(false)) and its one matching reopen.
  virtual void CloseAllTables() = 0;
  virtual void ReopenTables() = 0;
  // Gives back the space of deleted rows of a folder's tables, with the caption on the progress.
  virtual void PackTables(const QString &folder, const QString &caption) = 0;

  // ";<name>.<ext>;" lists: the territorial dictionaries archives leave out, the default window
  // layouts the SPX archive leaves out and restores keep.
  virtual QString DictionaryFiles() const = 0;
  virtual QString LayoutFiles() const = 0;

  // The last archive folder (old archive) and the last SPX file, remembered per user by the shell.
  virtual QString ArchiveDir() const = 0;
  virtual void SetArchiveDir(const QString &folder) = 0;
  virtual QString ArchiveFileName() const = 0;
  virtual void SetArchiveFileName(const QString &file) = 0;
  // Whether ZPK archives are compressed into SPK; kept for the main window's life.
  virtual bool CompressArchive() const = 0;
  virtual void SetCompressArchive(bool on) = 0;
  virtual bool DiagnosticsOn() const = 0;

  // The number of firms of the firm table (for "Dane ogólne (<n>)"), read while tables are open.
  virtual int FirmCount() = 0;
  // The firms in firm-name order.
  virtual std::vector<ArchiveFirm> FirmsByName() = 0;
  // Stamps the current firm's row of the live firm table with today and now.
  virtual void StampCurrentFirmArchive() = 0;
  // Writes a key of BIN/program.ini.
  virtual void WriteProgramString(const QString &section, const QString &key, const QString &value) = 0;

  // The conversion of an earlier version's folders: the running database's "Ogólne" stamped with
  // this program's name and version, every table closed for good before its folders are replaced,
  // the version of the converted data for the main window's after-conversion steps, and the help.
  virtual void StampDatabaseVersion() {}
  virtual void CloseTablesFinally() {}
  virtual void SetConvertedDataVersion(const QString &) {}
  virtual void ShowHelp(int) {}

  // The conversion of older tables: the main window's field rules and its conditional messages.
  // The defaults copy the value as it stands, set no new field and show nothing.
  virtual void BeforeTableConversion() {}
  virtual void ConvertFieldValue(Dataset &target, Dataset &source, int targetPos, int sourcePos);
  virtual bool DefaultNewFieldValue(Dataset &, Dataset &, int) { return false; }
  virtual int ShowCondMessage(int, const QString &, int, int) { return 1; }
  virtual void ReenableCondMessage(int, int) {}
};

} // namespace dz
