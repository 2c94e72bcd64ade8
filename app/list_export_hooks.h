// The exports of every list window's grid ("Format &DBF", "Plik &tekstowy", "Format &HTML") and the
// MultiCash files of the banks and contractors windows: the dialogs of the reports, over the main
// window's settings.
#pragma once

namespace dz {

class TMainF;

void InstallListExports(TMainF &main);
void RemoveListExports();

} // namespace dz
