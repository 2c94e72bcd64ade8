// "&Wysyłanie danych do serwisu" and "&Pobieranie danych z serwisu": the main window's frames (sole
// use, windows closed) open the two windows of the service exchange; what the receiving window
// fetched becomes the frame's reception plan.
#pragma once

namespace dz {

class TDM;
class TMainF;
struct ReceivedFiles;
class TfrmRecvData;

void InstallServiceExchangeCommands(TMainF &main, TDM &dm);
void RemoveServiceExchangeCommands(TMainF &main);

// What the receiving window reports after it closed, as the reception plan reads it.
ReceivedFiles ReceivedFilesOf(const TfrmRecvData &window);

} // namespace dz
