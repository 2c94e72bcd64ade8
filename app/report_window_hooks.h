// The "Zestawienia" entries of every list and query window: the one report window of the run, made
// at its first use over the central data module and shown for the window that asked.
#pragma once

namespace dz {

class TDM;
class TMainF;

void InstallReportWindow(TMainF &main, TDM &dm);
// Frees the window with the data module it stands on.
void RemoveReportWindow();

} // namespace dz
