/*
 * Opens the sending and receiving windows of the service exchange for the main window. The sending
 * one works over an archive host kept here from installation to removal, the receiving one over
 * the main window's settings.
 */
#include "app/service_exchange_commands.h"

#include "app/archive_commands.h"
#include "maintenance/ui/recv_data_window.h"
#include "maintenance/ui/send_data_window.h"
#include "shell/converter_launch.h"
#include "shell/ui/main_window.h"

#include <memory>

namespace dz {

namespace {

std::unique_ptr<MainWindowArchiveHost> g_serviceHost;

} // namespace

ReceivedFiles ReceivedFilesOf(const TfrmRecvData &window) {
  const ReceivedAnswer &a = window.Received();
  ReceivedFiles f;
  f.received = window.RestoreRequested();
  // The second argument of Has chooses general data (true) or the firm's (false). Zpk and Spk
  // count as archives, Apk and Spa as encoded files: a lone firm Spa sets firmEncoded and leaves
  // the other three flags false.
  f.generalArchive = a.Has(AnswerKind::Zpk, true) || a.Has(AnswerKind::Spk, true);
  f.firmArchive = a.Has(AnswerKind::Zpk, false) || a.Has(AnswerKind::Spk, false);
  f.generalEncoded = a.Has(AnswerKind::Apk, true) || a.Has(AnswerKind::Spa, true);
  f.firmEncoded = a.Has(AnswerKind::Apk, false) || a.Has(AnswerKind::Spa, false);
  f.archiveFirst = window.ArchiveFirst();
  return f;
}

void InstallServiceExchangeCommands(TMainF &main, TDM &dm) {
  g_serviceHost = std::make_unique<MainWindowArchiveHost>(main, dm);
  // The frames hold sole use and have closed the windows before the windows open.
  g_serviceHost->soleUseHeld = true;
  MainWindowArchiveHost *host = g_serviceHost.get();
  main.SendDataWindow = [host, &main] {
    TfrmSendData window(*host, &main);
    window.exec();
  };
  main.RecvDataWindow = [&main] {
    TfrmRecvData window(main.settings(), &main);
    window.exec();
    return ReceivedFilesOf(window);
  };
}

void RemoveServiceExchangeCommands(TMainF &main) {
  // SendDataWindow points to the host, so it is cleared before the host is freed.
  main.SendDataWindow = nullptr;
  main.RecvDataWindow = nullptr;
  g_serviceHost.reset();
}

} // namespace dz
