// The program-wide state that every subsystem reads: database folders, the program's identity,
// the logged-on user and current firm, the working period, command-line switches and a few fixed
// lengths. One instance per program, reached through Vars(); each value has a single owner that
// sets it, everything else only reads. Tests call ResetProgramVars() to start from a clean state.
// All access happens on the user-interface thread, so nothing here is locked.
#pragma once

#include "foundation/version.h"

#include <QDate>
#include <QString>
#include <cstdint>

namespace dz {

struct ProgramVars {
  // Folders (native separators).
  QString MainDir;        // database main folder: BIN, TEMP, DB, EXPORT and the firm folders
  QString FirmDir;        // <MainDir>/DANE.<n>
  QString ExportDir;      // <MainDir>/EXPORT/<n>, or MainDir when it cannot be created
  QString WorkDir;        // private temporary working folder of this run
  QString SpxArchivePath; // single-file archive, at most 80 characters

  // Identity of the program.
  QString ProductPrefix = QStringLiteral("RIzuvodiz");
  QString ProductName = QStringLiteral("Glimor Veririv");
  QString ProgramVersion = kProgramVersion;
  QDate BuildDate = QDate(2011, 4, 28);
  QString ExeName = QStringLiteral("DEzozore.exe");
  QString IniName = QStringLiteral("DEzozore.ini");
  QString ConnectionId; // three capitals A-X and a number 1000-9998, made at start
  QString GeneralSection = QStringLiteral("Ogólne");

  // Logged-on user; 0 before logon.
  int UserNo = 0;
  int64_t UserBit = 0; // 1 << (UserNo - 1)
  QString UserName;
  bool UserIsAdmin = false;
  int UserCrm = 0;
  int CloseDateLag = 0;

  // Current firm; 0 = none.
  int FirmNo = 0;
  QString FirmName;

  // Working period and closing date. A null QDate stands for "no date".
  QDate mainCurDate;
  QDate mainBeginDate;
  QDate mainEndDate;
  int mainCurMonth = 0; // period code 1-15
  int mainCurYear = 0;
  bool mainOnlyCurDay = false;
  bool mainSysDate = false;
  QDate ClosingDate;

  // Command line.
  QString CmdLineUser;
  QString CmdLinePassword;
  QString CmdLineDatabase;
  QString CmdLineNetDir;
  bool ServiceMode = false;
  bool DiagnosticsOn = false;

  // Logs: the open files themselves belong to the log module.
  bool UserLogOpen = false;
  bool DiagLogOpen = false;
  QString ActiveFormName;
  int64_t DiagLastTick = 0;

  // Fixed lengths and modes.
  int NameLineLength = 54;
  int RecipientAccountLength = 42;
  int OrdererAccountLength = 50;
  int IdentifierMode = 2;
  int OpenRetryPauseMs = 100;
  bool TabsOnTop = true;

  // Currencies.
  int HomeCurrencyId = 0;
  int HomeCurrencyRateRowId = -1; // -1: the home currency has no rate row

  // Message sounds.
  bool SoundOnError = false;
  bool SoundOnWarning = false;
  bool SoundOnInfo = false;
  bool SoundOnConfirm = false;

  // Progress protocol (the windows themselves belong to the progress module).
  int ProgressDepth = 0;
  bool ProgressEnabled = false;
  QString ProgressCaption;

  // The converter's source, set by its program page: the kind ("PRZELEW", "GSFC", "GKS", "KASA")
  // and the file whose presence marks a source folder.
  QString ConvSourceKind;
  QString ConvSourceFile;
};

// The program's one instance.
ProgramVars &Vars();
// Back to the start values (empty folders and user, no firm, identity and fixed lengths as above).
void ResetProgramVars();

// Sets UserNo and the matching UserBit together (0 clears both).
void SetCurrentUserNo(int userNo);

} // namespace dz
