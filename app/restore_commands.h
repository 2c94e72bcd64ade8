// The restore commands of the program: the reception's restore of a received archive, "Odtwarzanie"
// (the SPX window) and the two restores of encoded archives without decoding.
#pragma once

namespace dz {

class TDM;
class TMainF;

void InstallRestoreCommands(TMainF &main, TDM &dm);
void RemoveRestoreCommands(TMainF &main);

} // namespace dz
