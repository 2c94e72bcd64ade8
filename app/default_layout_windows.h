// The default window layouts the program ships: every list window of the program opened once, as a
// new user opens it on a new database, so that at its first show it writes its section into the
// default-layout file of its kind for the current screen. The build runs this offscreen for each
// screen class and puts the files into the seed a new database copies its BIN from.
#pragma once

#include <QString>
#include <QStringList>

namespace dz {

// Opens, shows and frees each list window of the running program in turn; then writes the main
// window's place (0, 0) into the kind-1 file and into the query windows' file of the screen (the
// program has no query windows of its own, so that file holds the main window's place alone).
// Needs the program's data modules, an open database and a current firm. Returns the sections of
// the windows that failed to open (empty when all wrote theirs).
QStringList WriteListWindowDefaults();

} // namespace dz
