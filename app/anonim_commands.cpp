#include "app/anonim_commands.h"

#include "app/archive_commands.h"
#include "foundation/folder_databases.h"
#include "foundation/paths.h"
#include "foundation/progvars.h"
#include "maintenance/ui/anonim_window.h"
#include "shell/ui/main_window.h"

#include <memory>

namespace dz {

namespace {

// The command's frame holds sole use; the run still records and reopens the list windows.
class AnonimHost : public MainWindowArchiveHost {
public:
  using MainWindowArchiveHost::MainWindowArchiveHost;
  void RequireExclusiveUse() override {}
  void ReleaseExclusiveUse() override {}
};

std::unique_ptr<AnonimHost> g_anonimHost;

void Encode(TMainF &main, int kind) {
  if (!g_anonimHost)
    return;
  main.RunUnderExclusiveUse([&] {
    const QString folder = kind == 1 ? JoinPath(Vars().MainDir, QStringLiteral("BIN")) : Vars().FirmDir;
    TAnonimF window(*g_anonimHost, &main);
    window.EncodeData(kind, folder, true, false);
  });
}

} // namespace

void InstallAnonimCommands(TMainF &main, TDM &dm) {
  g_anonimHost = std::make_unique<AnonimHost>(main, dm);
  if (!TMainF::ItemHasHandler(main.miKodowanieOgolne))
    main.ConnectItem(main.miKodowanieOgolne, [&main] { Encode(main, 1); });
  if (!TMainF::ItemHasHandler(main.miKodowanieFirma))
    main.ConnectItem(main.miKodowanieFirma, [&main] { Encode(main, 2); });
  // Items without a handler were created disabled.
  TMainF::SetItemEnabled(main.miKodowanieOgolne, true);
  TMainF::SetItemEnabled(main.miKodowanieFirma, true);
}

void RemoveAnonimCommands(TMainF &) {
  g_anonimHost.reset();
}

} // namespace dz
