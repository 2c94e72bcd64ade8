/*
 * Connects the main window's encoding and decoding menu items and slots to the encoding window.
 * Two hosts live from Install to Remove: the encoding one works inside a sole-use frame opened
 * here, the decoding one relies on its caller's frame. Decoding clicks go to the main window's own
 * methods, while the two slots filled here open the window for their callers.
 */
#include "app/anonim_commands.h"

#include "app/archive_commands.h"
#include "app/restore_commands.h"
#include "foundation/folder_databases.h"
#include "foundation/paths.h"
#include "foundation/progvars.h"
#include "maintenance/archive_restore.h"
#include "maintenance/ui/anonim_window.h"
#include "shell/ui/main_window.h"

#include <memory>

namespace dz {

namespace {

// The command's frame holds sole use; the run still records and reopens the list windows.
class AnonimHost : public MainWindowArchiveHost {
public:
  using MainWindowArchiveHost::MainWindowArchiveHost;
  // Setting soleUseHeld instead would also silence SaveAndCloseListWindows and RestoreWorkspace,
  // which still have to reach the main window.
  void RequireExclusiveUse() override {}
  void ReleaseExclusiveUse() override {}
};

std::unique_ptr<AnonimHost> g_anonimHost;
// The decodings run inside frames that hold sole use and have closed the windows.
std::unique_ptr<MainWindowArchiveHost> g_decodeHost;

// False also means that no host is installed; no window is made then.
bool Decode(TMainF &main, int kind, const QString &folder, bool askFile) {
  if (!g_decodeHost)
    return false;
  TAnonimF window(*g_decodeHost, &main);
  return window.DecodeArchive(kind, folder, askFile, MainWindowRestoreHooks(main));
}

// Only 1 selects BIN; any other kind, not just 2, gives the firm's folder.
QString FolderOf(int kind) {
  return kind == 1 ? JoinPath(Vars().MainDir, QStringLiteral("BIN")) : Vars().FirmDir;
}

void Encode(TMainF &main, int kind) {
  if (!g_anonimHost)
    return;
  main.RunUnderExclusiveUse([&] {
    TAnonimF window(*g_anonimHost, &main);
    // The folder is worked out inside the frame, so it follows the firm that is current at that
    // moment.
    window.EncodeData(kind, FolderOf(kind), true, false);
  });
}

} // namespace

void InstallAnonimCommands(TMainF &main, TDM &dm) {
  g_anonimHost = std::make_unique<AnonimHost>(main, dm);
  // Remove does not disconnect the items; a later click ends at the null test in Encode.
  if (!TMainF::ItemHasHandler(main.miKodowanieOgolne))
    main.ConnectItem(main.miKodowanieOgolne, [&main] { Encode(main, 1); });
  if (!TMainF::ItemHasHandler(main.miKodowanieFirma))
    main.ConnectItem(main.miKodowanieFirma, [&main] { Encode(main, 2); });
  g_decodeHost = std::make_unique<MainWindowArchiveHost>(main, dm);
  // Raised for the host's whole life, so no decoding run takes or releases sole use itself.
  g_decodeHost->soleUseHeld = true;
  main.DecodeArchiveWindow = [&main](int kind) { return Decode(main, kind, FolderOf(kind), true); };
  // The reception's decoding of the received APK in WorkDir.
  main.DecodeArchiveCommand = [&main](int kind, const QString &folder) {
    return Decode(main, kind, folder, false);
  };
  if (!TMainF::ItemHasHandler(main.miDekodowanieOgolne))
    main.ConnectItem(main.miDekodowanieOgolne, [&main] { main.Daneoglne2Click(); });
  if (!TMainF::ItemHasHandler(main.miDekodowanieFirma))
    main.ConnectItem(main.miDekodowanieFirma, [&main] { main.Aktualnafirma2Click(); });
  // Items without a handler were created disabled.
  for (QAction *item :
       {main.miKodowanieOgolne, main.miKodowanieFirma, main.miDekodowanieOgolne, main.miDekodowanieFirma})
    TMainF::SetItemEnabled(item, true);
}

void RemoveAnonimCommands(TMainF &main) {
  // The slots are emptied before the hosts they lead to are freed.
  main.DecodeArchiveWindow = nullptr;
  main.DecodeArchiveCommand = nullptr;
  g_decodeHost.reset();
  g_anonimHost.reset();
}

} // namespace dz
