// Start-up rules of the main program that need no window: the run's connection identifier, the
// start-up failure texts, where the program's own ini and the database folder come from, the
// main window's caption and position limits, and what each idle moment of the application does.
#pragma once

#include <QString>
#include <functional>

class QRandomGenerator;

namespace dz {

// Three letters 'A'..'X' and a number 1000..9998; the number is drawn first.
QString MakeConnectionId(QRandomGenerator &random);

// The message of a failure while the program entry creates its windows and data modules.
QString StartupFailureText(const QString &message);
// The message of a failure while the main window runs its show-time start-up.
QString ShowTimeFailureText(const QString &message);

// What the show-time start-up does with a failure's text: a silent abort shows nothing, a memory
// shortage goes on to the application's exception handler, anything else is reported.
enum class ShowTimeFailure { Silent, PassOn, Report };
ShowTimeFailure ClassifyShowTimeFailure(const QString &message);

// The program's own ini and the database folder at start. The own ini is kept per user (ownIni);
// a program lying in a folder named BIN reads an ini left in the parent folder instead, when there
// is one, and that file is deleted after reading: its setting moves to the own ini at the next save.
// Without any setting the database folder is the program's folder, or the parent of its BIN.
struct StartupIni {
  QString iniFile;     // the ini to read
  QString databaseDir; // without a trailing separator
  bool deleteIniAfter = false;
};
// readKatalog(iniFile, default) reads "Katalog główny"/"Katalog" of the ini.
StartupIni ResolveStartupIni(const QString &programDir, const QString &iniName, const QString &ownIni,
                             const QString &cmdLineDatabase,
                             const std::function<QString(const QString &, const QString &)> &readKatalog);

struct CaptionState {
  QString productPrefix;
  QString programVersion;
  bool serviceMode = false;
  bool diagnosticsOn = false;
  bool showDatabaseFolder = false; // "Zaawansowane"/"Database" of the shared settings
  QString databaseDir;
};
QString MainWindowCaption(const CaptionState &state);

// A saved window edge: below 1 gives 0, beyond the screen's extent less the margin gives that limit.
int ClampSavedEdge(int value, int screenExtent, int margin);

// One idle moment of the application.
struct IdleState {
  bool busy = false;
  bool terminating = false; // the application has been told to end
  bool firstIdlePending = false;
  bool windowActive = false;
  bool windowVisible = false;
  bool logonDialogVisible = false;
  bool splashVisible = false;
  bool splashIsBackground = false;
};
enum class IdleAction {
  None,            // busy, or ending
  FirstIdle,       // the once-only completion of the start-up
  FocusMainWindow, // bring the main window in front of the splash and wait for the next idle
  IdleHook,        // every later idle moment
};
IdleAction DecideIdleAction(const IdleState &state);

// Tells the application to end: the running event loop ends, and a loop not yet started ends as
// soon as it starts.
void TerminateApplication();
bool ApplicationTerminating();
void ClearApplicationTerminating();

} // namespace dz
