// The move of an earlier Windows version's database into the one in use, without its windows: the
// two folders and their versions checked, the general folder BIN and every firm folder converted
// by the table conversion engine, the settings files carried over. The converted folders are made
// beside the live ones and take their places all at once, only when every folder has converted, so
// a failure or a kill leaves the database wholly as it was or wholly converted. A restored archive's
// folder is converted into the caller's folder instead, which the caller stages itself.
#pragma once

#include "foundation/converter_switches.h"
#include "maintenance/table_conversion.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace dz {

class ArchiveHost;

// The caption of the conversion pages: "Migrater", "Migrater (BIN)" for the general data of an
// archive, else "Migrater (<last part of /D:>)" for a firm's.
QString ConverterCaption(const ConverterSwitches &s);

// Versions as numbers: the major part, then the digits after the point as a fraction (4.1 is 4.10,
// 10.0 is above 4.01). Negative, zero or positive as for a three-way comparison; a text that is no
// version compares as 0.0.
int CompareProgramVersions(const QString &a, const QString &b);

// A folder that exists and holds BIN and DB.
bool IsProgramFolder(const QString &folder);
// "DANE" or "DANE.<digits>" whose number is not 0.
bool IsSourceFirmFolderName(const QString &name);
// The firm folders of a root, in the order the file system gives them.
QStringList SourceFirmFolders(const QString &root);

// What a root's BIN\program.ini says of it ("Ogólne": "Wersja", "Nazwa programu").
struct ProgramFolderInfo {
  bool valid = false; // IsProgramFolder
  QString version;    // empty when the key is absent
  QString name;
};
ProgramFolderInfo ReadProgramFolder(const QString &root);

// The DOS predecessor of a program (its upper-case name): "Glimor Veririv", "Glimor Faktury" or none.
QString ProgramDosName(const QString &upperName);

// The checks before a conversion of two roots, with their questions; the answer decides the run.
enum class EarlierVersionStart { Convert, CopyOnly, Stop };
struct EarlierVersionCheck {
  EarlierVersionStart start = EarlierVersionStart::Stop;
  QString error; // a stop with a message; empty when silent
};
// `ours` says the old BIN holds a database of ours (only then can it be moved without conversion).
EarlierVersionCheck CheckEarlierVersion(const QString &oldRoot, const QString &newRoot,
                                        const ProgramFolderInfo &oldInfo, const ProgramFolderInfo &newInfo,
                                        const QString &prefix, bool ours);

// The one question before the database in use is replaced by an earlier version's root: the folder
// and its folders that will be replaced, and that their data will be lost. "Nie" is the default;
// true only for "Tak".
QString ReplaceDataQuestion(const QString &oldRoot, const QString &newRoot);
bool ConfirmReplacingData(const QString &oldRoot, const QString &newRoot);

// Whether a folder holds a database of ours (in place of Paradox tables).
bool HoldsOurDatabase(const QString &folder);

// The lock files of an old program in a folder are removed; one held by a running program or that
// cannot be removed stops the run with the message naming the folder.
void CheckLockFiles(const QString &folder);

// ConvertRestoredData: a restore's unpacked archive folder converted by the in-program conversion
// (`wizard` gets the switch line: /AM: the kind, /AA: the unpacked folder, /AT: the target) into
// the restore's own empty target folder, never into live data; the unpacked folder is emptied
// after it. Raises "Niewykonana konwersja danych" when the conversion did not end with the data
// converted.
void ConvertRestoredData(const std::function<bool(const QString &switches)> &wizard, int kind,
                         const QString &unpacked, const QString &target, bool ledgerRequested);

class EarlierVersionConversion {
public:
  struct Request {
    QString oldFolder;         // the earlier version's root, or the restored folder (archiveKind)
    QString newRoot;           // the running database's root
    bool carrySettings = true; // "&Przenieść konfiguracje i parametry okien"
    bool copyOnly = false;     // the same version of the same program
    int archiveKind = 0;       // 0 roots, 1 general data ("BIN"), other a firm's ("DANE")
    QString targetDir;         // with archiveKind: the caller's folder
    QString runningProgramIni; // whose "Ogólne" the settings keep (default: the new root's)
  };

  EarlierVersionConversion(ArchiveHost &host, ConversionProgress *progress = nullptr);

  // Shown before each folder: "Migrater (BIN)", "Migrater (DANE.3)".
  std::function<void(const QString &caption)> FolderCaption;
  // Called with the offset of the next folder's tables on the progress bar.
  std::function<void(int doneTables)> FolderStarted;
  // Called after the converted folders are ready and before they take the live ones' places, when
  // every connection to the database must be closed.
  std::function<void()> BeforeReplace;

  // The number of tables the run will step through (the progress bar's maximum).
  int CountTables(const Request &r) const;

  // The whole run; raises on failure ("Błąd konwersji danych:..." from the engine, Abort when the
  // progress stops it), with the live folders unchanged.
  void Run(const Request &r);

  const ConversionReport &report() const { return report_; }

private:
  void ConvertInto(const QString &templ, const QString &source, const QString &target, bool copyOnly);
  void CarryBinSettings(const QString &oldBin, const QString &newBin, const Request &r);

  ArchiveHost &host_;
  ConversionProgress *progress_;
  ConversionReport report_;
  int placeholders_ = 0;
};

} // namespace dz
