// Restoring a data folder from a ZPK archive (general data or a firm's), and the checks of the
// archive's header that come first. Everything is checked before anything live changes: the
// container's checksum, its names and lengths, the restored database (opened in defensive mode,
// holding only tables and indexes, passing the integrity check) and its ini files. Only then are
// the connections closed and the new files put in place by the one staging routine, so a failure or
// a kill leaves the folder wholly old or wholly new. The live program.ini is never replaced: the
// archive's firm sections and "Zestaw" are merged into a copy of it that is placed with the rest.
// The live territorial dictionaries are carried into the restored database.
#pragma once

#include "platform/error.h"

#include <QString>
#include <QStringList>
#include <functional>

namespace dz {

class ArchiveHost;
class FolderSetReplacement;
class SqxWindow;

// The file holds no archive, or a continuation volume: the file restore shows the text as it is.
class NoArchiveError : public Error {
public:
  using Error::Error;
};

// What the header of a ZPK or APK archive says.
struct ArchiveHeaderInfo {
  QString program, version, firmLine, user, start, description;
  bool hasPassword = false;
};
ArchiveHeaderInfo ReadArchiveInfo(const QString &container);

// Whether the program value marks an archive at all: the family names, or our own prefix.
bool ArchiveProgramKnown(const QString &program, const QString &ownPrefix);

// The version rule by family: the major number and the first digit after the point ("4.02" is of
// the family 4.0, "4.10" of 4.1, "10.0" of 10.0). -1 older (converted), 0 same, 1 newer (refused).
int CompareArchiveFamily(const QString &archiveVersion, const QString &programVersion);

// The two ways of checking a header: the file restore reports refusals as its own messages and
// ends silently on a No; the old-format folder restore raises every refusal and every No.
enum class HeaderCheckMode { File, Folder };

struct HeaderCheck {
  int kind = 1; // 1 general data, 2 firm data
  QString file; // the container
  HeaderCheckMode mode = HeaderCheckMode::File;
  // The folder restore only: the live firm count (-1 when the firm table is not open) and the
  // current firm's name (empty when unknown).
  int currentFirmCount = -1;
  QString currentFirmName;
  // The folder restore's password window (TfrmActPass): false when it was not closed with OK. Not
  // set: the header's password is not asked for.
  std::function<bool(const ArchiveHeaderInfo &info, QString &password)> askPassword;
};

// Runs the checks with their questions. Returns whether the data are to be converted. A refusal
// raises dz::Error with its text; a No of the file restore raises dz::Abort, of the folder restore
// "Odtwarzanie przerwane przez użytkownika".
bool CheckArchiveHeader(const HeaderCheck &check);

// The restored database of the folder (dane.sqlite) is ours and sound: opened read-only in
// defensive mode, only tables and indexes, the integrity check passed. Raises the reason.
void CheckRestoredDatabase(const QString &databasePath);

// The same, and the database holds every table that each folder of its kind holds (1 general data,
// 2 firm data; the territorial dictionaries of dictionaryFiles aside, which archives leave out).
// Raises naming the part (the archive's file or the SPX part's text).
void CheckRestoredDatabase(const QString &databasePath, int kind, const QString &part,
                           const QString &dictionaryFiles);

struct RestoreRequest {
  int kind = 1;         // 1 general data, 2 firm data
  QString folder;       // the live folder
  QString container;    // the ZPK archive
  bool convert = false; // another version: through Convert
  // The file restore replaces the default window layouts; the folder and SPX restores keep them.
  bool keepLayouts = false;
  QString version; // written under "Wersja" of "Ogólne" for the general data
  // The unpacked database already passed CheckRestoredDatabase (runs that check every folder first).
  bool databaseChecked = false;
};

struct RestoreHooks {
  // ConvertRestoredData: the unpacked folder into the (empty) target folder, never the live one.
  std::function<void(int kind, const QString &unpacked, const QString &target)> convert;
  // Called after every check passed, before the live files are touched: every connection closed
  // (kind 1 when general data are among what is replaced: the user's files and logs too).
  std::function<void(int kind)> closeConnections;
  // Test hook: called at the named steps of the run.
  std::function<void(const QString &step)> step;
};

// The restore of one folder from a ZPK (tables closed by the caller). Raises on failure with the
// folder unchanged.
void RestoreFolderFromZpk(ArchiveHost &host, const RestoreRequest &request, const RestoreHooks &hooks);

// The restore of one folder from a folder already unpacked (an SPX part, or the above): checks,
// dictionaries carried, placed. With `joint` the folder is only staged there, to be placed with
// the others of the run.
void RestoreFolderFromUnpacked(ArchiveHost &host, const RestoreRequest &request, const QString &unpacked,
                               const RestoreHooks &hooks, FolderSetReplacement *joint = nullptr);

// The working folders of restores of the folder that were killed on the way are removed (the
// caller holds sole use, so no other restore is running there).
void SweepAbandonedRestores(const QString &folder);

// The files of an unpacked archive folder that take their places: the database, "*.inc" without
// the dictionaries and, for the general data, "*.cfg", "*.ini" (never program.ini, nor the layout
// files when kept) and "*.zml".
QStringList RestoredFileNames(ArchiveHost &host, int kind, const QString &unpacked, bool keepLayouts);

// ---- The file restore (RestoreArchiveFile without its file dialog)
struct FileRestoreRequest {
  int kind = 1;
  QString folder;                             // the live folder
  QString extension = QStringLiteral(".zpk"); // ".apk" for the encoded archives restored as they are
  QString file; // the chosen file; empty: the kind's archive in WorkDir (the reception's)
  bool convertAllowed = true;
};

// Checks, asks, restores and reports in message boxes; true after a restore. The caller holds sole
// use and has closed the windows; the tables are closed once here and reopened once whatever
// happens. The file is read where it lies (a reception's backup in ARCHIWUM stays untouched).
bool RestoreArchiveFile(ArchiveHost &host, const FileRestoreRequest &request, const RestoreHooks &hooks,
                        SqxWindow *window);

// ---- The old-format folder restore ("Stary format (pliki ZPK i SPK)")
// What TfrmActual finds in the folder: the general data's Bin.zpk or Bin.spk, the firm's
// Dane<n>.zpk or .spk (on a diskette only beside the general data's).
struct OldFormatFound {
  bool general = false;
  bool firm = false;
};
OldFormatFound FindOldFormatArchives(const QString &folder, int firmNo);
// Whether both archives are there and were written on different days (ZPK first, else SPK).
bool OldFormatDatesDiffer(const QString &folder, int firmNo);

struct OldFormatRequest {
  QString folder; // where the archives lie
  bool general = false;
  bool firm = false;
  int currentFirmCount = -1;
  QString currentFirmName;
  std::function<bool(const ArchiveHeaderInfo &info, QString &password)> askPassword;
};
struct OldFormatOutcome {
  bool restored = false;
  bool generalRestored = false;
  bool generalConverted = false;
};
// Both archives checked (their questions and passwords) before either folder changes; then the
// firm's data, then the general data, between one counted close of the tables and its reopen. The
// layouts stay the live ones. Raises on failure.
OldFormatOutcome RunOldFormatRestore(ArchiveHost &host, const OldFormatRequest &request,
                                     const RestoreHooks &hooks, SqxWindow *window);

} // namespace dz
