// The user's log and the diagnostics log in the database's BIN folder (code page 1250, CR LF).
// log<UserNo>.txt stays open, write-locked, while the user works: that held lock is the mark other
// copies of the program test to see that the user is working, and it dies with the process.
// Before logon and between sessions entries go to log.txt. diag<UserNo>.txt receives timed lines
// while diagnostics are on. All routines read the program-wide variables (MainDir, UserNo, UserName,
// DiagnosticsOn, ActiveFormName) and keep UserLogOpen, DiagLogOpen and DiagLastTick up to date.
// Nothing here raises to the caller, except a failed write of WriteDiag.
#pragma once

#include <QByteArray>
#include <QString>

namespace dz {

// Opens log<UserNo>.txt (created with the user's name line when absent), writes STARTED.
void OpenUserLog();
// Writes STOPPED and closes the user's log, when open.
void CloseUserLog();

// The EXCEPTION entry (from the exception handler) and the ERRORMSG entry (from ErrorMsg): to the
// open user's log, else appended to log.txt.
void LogException(const QString &original, const QString &polish, bool terminate, bool raiseAgain);
void LogErrorMsg(const QString &message);
// The SQL entry: a change statement run in service mode and how it ended.
void LogSqlStatement(const QString &statement, const QString &outcome);
// The converter writes to log.txt only when the file is there already (off: created when missing).
void SetCommonLogOnlyWhenPresent(bool on);

// Lines 1 to 3 of an entry (header, and ActiveForm when set), as they go to the file.
QByteArray LogEntryHeader(const QString &event);

// Whether another copy of the program (or this one) holds log<userNo>.txt open.
bool IsUserLogInUse(int userNo);
// Whether any log<n>.txt of the BIN folder is held.
bool IsAnyUserLogInUse();

// Diagnostics: open and close follow the user's log while DiagnosticsOn is set.
void OpenDiagLog();
void CloseDiagLog();
// Milliseconds since the previous line, " - ", the text. Throws dz::Error when the write fails.
void WriteDiag(const QString &text);

// The version line of the STARTED entry is the program file's version with its date and time;
// a text set here replaces it (empty: back to the program file's).
void SetLogVersionText(const QString &text);

} // namespace dz
