// The database verification of the program: the main window's verification slot opens TVerifyDbF,
// made once and kept for the program's life.
#pragma once

namespace dz {

class TDM;
class TMainF;

void InstallVerifyCommands(TMainF &main, TDM &dm);
void RemoveVerifyCommands(TMainF &main);

} // namespace dz
