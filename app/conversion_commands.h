// The main window's "&Konwersja danych z wcześniejszej wersji": its converter slot runs the
// conversion wizard inside the program, with the main window as the conversion's host.
#pragma once

namespace dz {

class TDM;
class TMainF;

void InstallConversionCommands(TMainF &main, TDM &dm);
void RemoveConversionCommands(TMainF &main);

} // namespace dz
