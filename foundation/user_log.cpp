/*
 * Builds log entries as code page 1250 bytes and appends them to files in the BIN folder, through
 * file handles kept in this file's globals. An entry goes to the user's log while that is open,
 * otherwise to log.txt, which is opened for that one entry. Opening the user's log needs MainDir
 * and UserNo set beforehand, since paths are built from them. Timed diagnostic lines take a
 * separate route through their own handle and the shared DiagLastTick.
 */
#include "foundation/user_log.h"

#include "foundation/codepage.h"
#include "foundation/files.h"
#include "foundation/paths.h"
#include "foundation/polish_text.h"
#include "foundation/progvars.h"
#include "foundation/version.h"
#include "platform/error.h"
#include "platform/held_file.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <chrono>
#include <sys/utsname.h>

namespace dz {

namespace {

HeldFile g_userLog;
HeldFile g_diagLog;
QString g_versionText;

// Another copy writing log.txt holds it only for one entry.
constexpr int kCommonLogWaitMs = 500;
bool g_commonLogOnlyWhenPresent = false;

const QString kCrLf = QStringLiteral("\r\n");

int64_t TickMs() {
  using namespace std::chrono;
  // The steady clock is unaffected by changes of the system time, so differences between two ticks
  // stay true durations.
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// The file or folder under folder as spelt on disk, or as given when it does not exist yet.
QString ChildPath(const QString &folder, const QString &name) {
  // An empty folder stays empty through BinDir and UserLogPath, so an unknown MainDir never turns
  // into a path relative to somewhere else.
  return folder.isEmpty() ? QString() : ResolvePathNoCase(folder, name);
}

// Empty before a database folder is known: there is no log to write to yet.
QString BinDir() {
  if (Vars().MainDir.isEmpty())
    return {};
  return ChildPath(Vars().MainDir, QStringLiteral("BIN"));
}

QString UserLogPath(int userNo) {
  return ChildPath(BinDir(), QStringLiteral("log%1.txt").arg(userNo));
}

// Each of the first three parts keeps only its leading digits, and missing parts become "0": a
// release "6.8" gives "6.8.0". When uname fails the text is empty.
QString OsText() {
  struct utsname u;
  if (uname(&u) != 0)
    return {};
  // The kernel release "6.1.0-18-amd64" gives 6.1.0, as major.minor.build.
  const QStringList parts = QString::fromLatin1(u.release).split(QLatin1Char('.'));
  QStringList numbers;
  for (const QString &p : parts) {
    QString digits;
    for (QChar c : p) {
      if (!c.isDigit())
        break;
      digits += c;
    }
    numbers << (digits.isEmpty() ? QStringLiteral("0") : digits);
    if (numbers.size() == 3)
      break;
  }
  while (numbers.size() < 3)
    numbers << QStringLiteral("0");
  return numbers.join(QLatin1Char('.'));
}

QString VersionText() {
  if (!g_versionText.isEmpty())
    return g_versionText;
  // The application's file path needs a QCoreApplication; before one exists the plain program
  // version stands in.
  if (!QCoreApplication::instance())
    return kProgramVersion;
  return FileVersionAndDate(QCoreApplication::applicationFilePath());
}

QString Line(const QString &label, const QString &value) {
  return label + value + kCrLf;
}

// A crash writes this where the next entry would go.
void PrepareCrashLine() {
  if (!g_userLog.isOpen()) {
    SetCrashLine(-1, {});
    return;
  }
  // The text is encoded here, ahead of any crash, and handed over with the descriptor of the log
  // now open.
  SetCrashLine(g_userLog.fd(),
               ToCp1250(QStringLiteral("------------ CRASHED ---------- Program przerwany, sygnał ")));
}

// To the open user's log, else appended to log.txt; failures are swallowed.
void WriteEntry(const QString &event, const QString &body) {
  try {
    const QByteArray bytes = LogEntryHeader(event) + ToCp1250(body);
    if (Vars().UserLogOpen && g_userLog.isOpen()) {
      g_userLog.Write(bytes);
      return;
    }
    const QString commonPath = ChildPath(BinDir(), QStringLiteral("log.txt"));
    if (g_commonLogOnlyWhenPresent && !QFileInfo(commonPath).isFile())
      return;
    HeldFile common;
    if (common.OpenAppend(commonPath, kCommonLogWaitMs))
      common.Write(bytes);
  } catch (...) {
  }
}

} // namespace

QByteArray LogEntryHeader(const QString &event) {
  QString header = QStringLiteral("------------ ") + event + QLatin1Char(' ');
  // Padding to 31 characters lines up the dates: "STARTED" makes 21 characters and gets 10 dashes,
  // "EXCEPTION" makes 23 and gets 8. An event of 17 characters or more gets none.
  while (header.size() < 31)
    header += QLatin1Char('-');
  header += QLatin1Char(' ') + QDateTime::currentDateTime().toString(QStringLiteral("dd-MM-yyyy HH:mm:ss"));
  QString text = header + kCrLf;
  if (!Vars().ActiveFormName.isEmpty())
    text += Line(QStringLiteral("ActiveForm: "), Vars().ActiveFormName);
  return ToCp1250(text);
}

void OpenUserLog() {
  try {
    ProgramVars &v = Vars();
    // The new log is opened and written through a local handle, so a failure on the way leaves
    // g_userLog and UserLogOpen as they were.
    HeldFile file;
    if (!file.OpenAppend(UserLogPath(v.UserNo)))
      return;
    QString text;
    // The name line goes in only when this call created the file; later sessions append below it.
    if (file.created())
      text += (v.UserName.isEmpty() ? QStringLiteral("ADMINISTRATOR") : UpperCasePL(v.UserName)) + kCrLf;
    QByteArray bytes = ToCp1250(text) + LogEntryHeader(QStringLiteral("STARTED"));
    bytes += ToCp1250(Line(QStringLiteral("        OS: "), OsText()) +
                      Line(QStringLiteral("   Version: "), VersionText()));
    if (!file.Write(bytes))
      return;
    g_userLog.Close();
    g_userLog.Swap(file);
    v.UserLogOpen = true;
    // Must follow the swap, because it takes the descriptor from g_userLog.
    PrepareCrashLine();
  } catch (...) {
  }
}

void CloseUserLog() {
  ProgramVars &v = Vars();
  if (!v.UserLogOpen)
    return;
  // A failed STOPPED entry must not keep the log from being closed and its lock released.
  try {
    g_userLog.Write(LogEntryHeader(QStringLiteral("STOPPED")));
  } catch (...) {
  }
  // Cleared before the close: the system may give the freed descriptor number to another file, and
  // a crash line would then land there.
  SetCrashLine(-1, {});
  g_userLog.Close();
  v.UserLogOpen = false;
}

void LogException(const QString &original, const QString &polish, bool terminate, bool raiseAgain) {
  WriteEntry(QStringLiteral("EXCEPTION"), Line(QStringLiteral("  Original: "), original) +
                                              Line(QStringLiteral("    Polish: "), polish) +
                                              Line(QStringLiteral(" Terminate: "), BoolToTakNie(terminate)) +
                                              Line(QStringLiteral("RaiseAgain: "), BoolToTakNie(raiseAgain)));
}

void SetCommonLogOnlyWhenPresent(bool on) {
  g_commonLogOnlyWhenPresent = on;
}

void LogErrorMsg(const QString &message) {
  WriteEntry(QStringLiteral("ERRORMSG"), Line(QStringLiteral("       Msg: "), message));
}

void LogSqlStatement(const QString &statement, const QString &outcome) {
  // One line per line of the statement, under the label's colon.
  QString text = statement.trimmed();
  // CR LF has to be reduced first; otherwise the next step would make two line breaks out of each.
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  // The 12 spaces equal the length of the label " Polecenie: ", so continuation lines start under
  // the statement's first character.
  text.replace(QLatin1Char('\n'), kCrLf + QStringLiteral("            "));
  WriteEntry(QStringLiteral("SQL"),
             Line(QStringLiteral(" Polecenie: "), text) + Line(QStringLiteral("     Wynik: "), outcome));
}

bool IsUserLogInUse(int userNo) {
  try {
    // An exception during the check counts as not in use.
    return IsFileHeld(UserLogPath(userNo));
  } catch (...) {
    return false;
  }
}

bool IsAnyUserLogInUse() {
  try {
    // QDir takes an empty path as the current directory, which would then be searched instead.
    if (BinDir().isEmpty())
      return false;
    const QDir bin(BinDir());
    const QStringList files = bin.entryList(QDir::Files | QDir::Hidden, QDir::NoSort);
    for (const QString &name : files) {
      if (!name.startsWith(QLatin1String("log"), Qt::CaseInsensitive) ||
          !name.endsWith(QLatin1String(".txt"), Qt::CaseInsensitive))
        continue;
      // A digit in the base name is required, so "log12.txt" is tested while the common "log.txt"
      // is passed over.
      if (!DigitsOnly(QFileInfo(name).completeBaseName()).isEmpty() && IsFileHeld(bin.filePath(name)))
        return true;
    }
  } catch (...) {
  }
  return false;
}

void OpenDiagLog() {
  ProgramVars &v = Vars();
  if (!v.DiagnosticsOn)
    return;
  try {
    HeldFile file;
    if (file.OpenAppend(ChildPath(BinDir(), QStringLiteral("diag%1.txt").arg(v.UserNo)))) {
      g_diagLog.Close();
      g_diagLog.Swap(file);
      v.DiagLogOpen = true;
    }
  } catch (...) {
  }
  // Set before the first line, which would otherwise show the time since a stale tick. The
  // WriteDiag call stands outside the try block, so its error reaches the caller.
  v.DiagLastTick = TickMs();
  WriteDiag(QStringLiteral("Otwarcie pliku") + QString(90, QLatin1Char('*')));
}

void CloseDiagLog() {
  ProgramVars &v = Vars();
  if (!v.DiagLogOpen)
    return;
  g_diagLog.Close();
  v.DiagLogOpen = false;
}

void WriteDiag(const QString &text) {
  ProgramVars &v = Vars();
  if (!v.DiagLogOpen || !g_diagLog.isOpen())
    return;
  const int64_t now = TickMs();
  const QString line = QString::number(now - v.DiagLastTick) + QStringLiteral(" - ") + text + kCrLf;
  if (!g_diagLog.Write(ToCp1250(line)))
    throw Error(QStringLiteral("Błąd zapisu do pliku diagnostycznego"));
  // The tick is read again after the write, so the time spent writing is not counted in the next
  // line. With a last tick of 1200 and now 1500 the line starts "300 - "; if writing takes 5 ms,
  // the next one counts from 1505.
  v.DiagLastTick = TickMs();
}

// Takes effect at the next OpenUserLog, where the version line is written.
void SetLogVersionText(const QString &text) {
  g_versionText = text;
}

} // namespace dz
