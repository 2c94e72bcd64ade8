/*
 * Turns the program's arguments into a CommandLineSwitches value and fetches the logon password
 * from the source that one of them names. Parsing runs every argument against a static table of
 * prefixes, whose rows write into the result. The password source is merely recorded at that
 * point; reading it is a separate call that takes the recorded text and throws when it fails. The
 * run's argument list lives in a function-local static, so RunArguments gives an empty list until
 * SetRunArguments has been called.
 */
#include "shell/command_line.h"

#include "platform/error.h"

#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <functional>

namespace dz {

namespace {

struct SwitchRow {
  const char *prefix;
  std::function<void(CommandLineSwitches &, const QString &rest)> apply;
};

const std::array<SwitchRow, 10> &SwitchTable() {
  static const std::array<SwitchRow, 10> rows{{
      {"/U:", [](CommandLineSwitches &s, const QString &r) { s.CmdLineUser = r; }},
      {"/H:", [](CommandLineSwitches &s, const QString &r) { s.CmdLinePasswordSource = r; }},
      {"/D", [](CommandLineSwitches &s, const QString &) { s.DiagnosticsOn = true; }},
      {"/NO_BDECHECK", [](CommandLineSwitches &s, const QString &) { s.NoBdeCheck = true; }},
      {"/NO_LANGCHECK", [](CommandLineSwitches &, const QString &) {}},
      {"/NO_VERCHECK", [](CommandLineSwitches &s, const QString &) { s.NoVersionCheck = true; }},
      {"/NO_CREATEFIELD", [](CommandLineSwitches &s, const QString &) { s.NoCreateField = true; }},
      {"/SERVICE_MODE",
       [](CommandLineSwitches &s, const QString &) {
         s.ServiceMode = true;
         s.DiagnosticsOn = true;
       }},
      {"/DB:", [](CommandLineSwitches &s, const QString &r) { s.CmdLineDatabase = r; }},
      {"/ND:", [](CommandLineSwitches &s, const QString &r) { s.CmdLineNetDir = r; }},
  }};
  return rows;
}

// The cut at the newline comes first, because only then does the carriage return of a "\r\n"
// ending stand last: "abc\r\nxyz" becomes "abc". Other spaces stay part of the password.
QString FirstLine(const QByteArray &bytes) {
  QByteArray line = bytes;
  const qsizetype nl = line.indexOf('\n');
  if (nl >= 0)
    line.truncate(nl);
  if (line.endsWith('\r'))
    line.chop(1);
  return QString::fromUtf8(line);
}

QStringList &RunArgs() {
  static QStringList args;
  return args;
}

} // namespace

void SetRunArguments(const QStringList &args) {
  RunArgs() = args;
}

const QStringList &RunArguments() {
  return RunArgs();
}

CommandLineSwitches ParseCommandLineArgs(const QStringList &args) {
  CommandLineSwitches s;
  for (const QString &arg : args) {
    // The loop goes on after a match and an argument that matches no row is passed over silently.
    // Later arguments overwrite earlier ones: "/U:A" followed by "/U:B" leaves "B".
    for (const SwitchRow &row : SwitchTable()) {
      const QString prefix = QString::fromLatin1(row.prefix);
      if (arg.startsWith(prefix, Qt::CaseSensitive))
        row.apply(s, arg.mid(prefix.size()));
    }
  }
  return s;
}

QString ReadLogonPasswordFrom(const QString &source, int stdinFd) {
  if (source == QLatin1String("-")) {
    QByteArray bytes;
    char buf[256];
    for (;;) {
      const ssize_t n = ::read(stdinFd, buf, sizeof buf);
      if (n < 0)
        throw Error(QStringLiteral("Nie można odczytać hasła ze standardowego wejścia"));
      if (n == 0)
        break;
      bytes.append(buf, n);
      // A pipe may deliver the line in pieces, so reading goes on until a newline, the end of
      // input or more than 4096 bytes.
      if (bytes.contains('\n') || bytes.size() > 4096)
        break;
    }
    return FirstLine(bytes);
  }

  // The value is never echoed: a user may have typed the password itself after "/H:".
  const QString usage = QStringLiteral("Hasło podaje się przez standardowe wejście (\"/H:-\") "
                                       "lub w pliku dostępnym tylko dla użytkownika (\"/H:<plik>\").");
  const QByteArray path = QFile::encodeName(source);
  struct stat st {};
  if (source.isEmpty() || ::stat(path.constData(), &st) != 0 || !S_ISREG(st.st_mode))
    throw Error(QStringLiteral("Nie można odczytać pliku z hasłem.\r\n") + usage);
  // One permission bit for the group or others is enough to refuse: mode 0600 passes, 0640 does
  // not.
  if ((st.st_mode & (S_IRWXG | S_IRWXO)) != 0 || st.st_uid != ::geteuid())
    throw Error(QStringLiteral("Plik z hasłem jest dostępny dla innych użytkowników.\r\n") + usage);
  QFile f(source);
  if (!f.open(QIODevice::ReadOnly))
    throw Error(QStringLiteral("Nie można odczytać pliku z hasłem.\r\n") + usage);
  return FirstLine(f.read(4096));
}

QString ReadLogonPassword(const QString &source) {
  return ReadLogonPasswordFrom(source, STDIN_FILENO);
}

} // namespace dz
