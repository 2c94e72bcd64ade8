// The program's command-line switches: what each argument sets, read in a fixed order of
// prefixes compared case-sensitively, so one argument can set several values ("/DB:" also
// counts as a "/D" switch).
#pragma once

#include <QString>
#include <QStringList>

namespace dz {

struct CommandLineSwitches {
  QString CmdLineUser;
  // Where the logon password comes from: "-" for standard input, else a file readable only by
  // its owner. A password itself is never taken from the command line, where every user of the
  // machine could read it in the process list.
  QString CmdLinePasswordSource;
  QString CmdLineDatabase;
  QString CmdLineNetDir;
  bool DiagnosticsOn = false;
  bool ServiceMode = false;
  bool NoBdeCheck = false;
  bool NoVersionCheck = false;
  bool NoCreateField = false;

  bool operator==(const CommandLineSwitches &) const = default;
};

// The arguments of this run after the program name, as the program entry received them.
void SetRunArguments(const QStringList &args);
const QStringList &RunArguments();

// Reads the arguments after the program name.
CommandLineSwitches ParseCommandLineArgs(const QStringList &args);

// The logon password named by a "/H:" source. Raises dz::Error with a Polish text when the
// source cannot be read or the file may be read by other users.
QString ReadLogonPassword(const QString &source);

// Same, reading standard input from the given file descriptor (tests pass a pipe).
QString ReadLogonPasswordFrom(const QString &source, int stdinFd);

} // namespace dz
