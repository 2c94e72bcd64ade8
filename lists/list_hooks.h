// What the list windows ask of the program's main window, which lies above them: help, the
// calculator, the name of the window deactivated last, the shared query, the forced-logout
// check, the user's settings and the end of the program. The shell installs them when its main
// window is made; without one a list window does without (no help, no calculator).
#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

namespace dz {

struct ListWindowHooks {
  // F1: the help topic of a context number.
  std::function<void(int helpContext)> callHelp;
  // Ctrl+F3: the desktop calculator.
  std::function<void()> runCalculator;
  // TMainF.LastDeactivatedForm: set to a window's name, cleared with an empty one; and read.
  std::function<void(const QString &name)> setLastDeactivatedForm;
  std::function<QString()> lastDeactivatedForm;
  // TMainF.ShowFirmLogo with the current firm's picture as the firms window shows it (stored bytes,
  // empty: none).
  std::function<void(const QByteArray &logo)> showFirmLogo;
  // Closes the main window's shared query and clears its text.
  std::function<void()> closeSharedQuery;
  // True when an administrator ended this session (the program is ending).
  std::function<bool()> checkForcedLogout;
  // A Boolean of the user's settings (kind 1 user<N>.ini, 2 user<N>_2.ini).
  std::function<bool(const QString &section, const QString &key, int kind, bool defaultValue)> readUserBool;
  // A conditional message of the main window (TMainF.ShowCondMessage).
  std::function<int(int number, const QString &text, int storage, int kind)> showCondMessage;
  // Marks the current user logged off and ends the program (a modal window that cannot open).
  std::function<void()> terminateProgram;
  // A text of the user's settings and its writing (kind 1 user<N>.ini, 2 user<N>_2.ini).
  std::function<QString(const QString &section, const QString &key, int kind, const QString &def)>
      readUserString;
  std::function<void(const QString &section, const QString &key, int kind, const QString &value)>
      writeUserString;
  // TMainF.ClearWindowSettings for the current user: the section's keys but the layout keys deleted.
  std::function<void(const QString &section)> clearWindowSettings;
  // TMainF.SelectDates: the dates dialog; 1 when it was confirmed.
  std::function<int()> selectDates;
  // A Boolean right of the current user's group ("NA_EI"); false for a user without a group.
  std::function<bool(const QString &column)> groupRight;
  // Whether the archiving of the data ("Zbiory-Archiwizacja") is installed; without it the import's
  // warning names no command the user cannot run.
  std::function<bool()> archiveAvailable;
};

ListWindowHooks &ListHooks();

// The help topic of a list's window or dialog through the hooks (nothing without the hook).
std::function<void()> ListHelp(int helpContext);

} // namespace dz
