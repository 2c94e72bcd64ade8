// The restore commands of the program: the reception's restore of a received archive, "Odtwarzanie"
// (the SPX window) and the two restores of encoded archives without decoding.
#pragma once

namespace dz {

class TDM;
class TMainF;
struct RestoreHooks;

// The hooks of a run inside the main window's restore frame: its connections closed before the
// files are placed, the conversion through the converter's pages. The decoding installs with them.
RestoreHooks MainWindowRestoreHooks(TMainF &main);

void InstallRestoreCommands(TMainF &main, TDM &dm);
void RemoveRestoreCommands(TMainF &main);

} // namespace dz
