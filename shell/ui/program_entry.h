// The program entry: runs once per start before any window is visible. It sets the program's
// identity and the run's connection identifier, gives the database engine a private folder, shows
// the start-up window, creates the long-lived windows and data modules in their fixed order, hooks
// the main window's idle handler into the application and runs the message loop. When the loop
// ends it removes the run's temporary and private folders and frees what it created.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace dz {

// One of the long-lived instances created after the start-up window, in creation order. The
// creator sets the program's global of that name and returns the object (owned by the entry).
struct GlobalInstance {
  QString name;
  std::function<QObject *()> create;
};

// The main window's creator for the list: makes PMainF.
GlobalInstance MainWindowInstance();

// Runs the program on the existing application object with the arguments after the program name.
// Returns the message loop's exit code, or 1 when the start failed.
int RunProgram(const QStringList &arguments, const std::vector<GlobalInstance> &instances);

// The database engine session's private folder of this run (empty outside a run).
QString EnginePrivateDir();

} // namespace dz
