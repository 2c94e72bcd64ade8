// The service commands "&Kodowanie danych": "&Dane ogólne" and "&Aktualna firma" encode a copy of
// the data for the service desk, under sole use, through the encoding window; "&Dekodowanie danych"
// merges such an archive, sent back, with the full data (also the reception's decoding).
#pragma once

namespace dz {

class TDM;
class TMainF;

void InstallAnonimCommands(TMainF &main, TDM &dm);
void RemoveAnonimCommands(TMainF &main);

} // namespace dz
