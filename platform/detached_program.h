// Desktop programs the system starts for the user (a calculator): found on PATH and started on
// their own, in a session of their own, without any descriptor of this process (its database and
// record-lock files), so that they neither hold our locks nor end with us.
#pragma once

#include <QString>
#include <QStringList>

namespace dz {

// Starts the first of the programs found on PATH, without arguments; its full path, or empty when
// none was found or could be started.
QString StartFirstDetachedProgram(const QStringList &programs);
// Starts the program (a path, or a name found on PATH) with the arguments as they stand, no shell
// between; false when it could not be started.
bool StartDetachedProgram(const QString &program, const QStringList &arguments);

// The command line of the desktop's default application for plain text opened on the file: the
// program and its arguments, from the Exec line of its desktop entry (field codes replaced, the file
// added when the line names none). Empty when the desktop names none.
QStringList DefaultTextEditorCommand(const QString &file);
// The command that opens the file for editing: the desktop's default application for plain text,
// else the user's $VISUAL or $EDITOR (split into words, no shell) in a terminal
// (x-terminal-emulator -e). Empty when there is neither.
QStringList TextEditorCommand(const QString &file);
// The same from a desktop entry's Exec value.
QStringList DesktopExecCommand(const QString &exec, const QString &file);

} // namespace dz
