/*
 * Gives the main window its restore commands: from a folder and extension, from an encoded file
 * the user picks, through a dialog, and from the old format. They share one archive host and one
 * set of hooks. Throughout, kind 1 means the general data and another kind the data of the current
 * firm. The last three commands hand back an outcome telling what was restored.
 */
#include "app/restore_commands.h"

#include "app/archive_commands.h"
#include "foundation/converter_switches.h"
#include "foundation/folder_databases.h"
#include "foundation/messages.h"
#include "foundation/paths.h"
#include "foundation/progvars.h"
#include "foundation/settings.h"
#include "foundation/user_log.h"
#include "maintenance/archive_restore.h"
#include "maintenance/earlier_version.h"
#include "maintenance/ui/actual_window.h"
#include "maintenance/ui/new_actual_window.h"
#include "maintenance/ui/sqx_form.h"
#include "maintenance/zpk_archive.h"
#include "platform/error.h"
#include "shell/ui/main_window.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <functional>
#include <memory>

namespace dz {

namespace {

std::unique_ptr<MainWindowArchiveHost> g_restoreHost;
// The hooks every restore command runs with, built once when the commands are installed.
RestoreHooks g_restoreHooks;
// The window g_restoreHooks was built for; null while no commands are installed.
TMainF *g_hooksWindow = nullptr;

// The hooks of a run inside the main window's restore frame.
RestoreHooks MainWindowHooks(TMainF &main) {
  RestoreHooks h;
  h.closeConnections = [&main](int kind) {
    // For the general data the logs and the user's settings files are closed as well. The layout
    // is saved first, while those files are still open.
    if (kind == 1) {
      CloseUserLog();
      CloseDiagLog();
      main.SaveMainLayout();
      main.settings().CloseUserFiles();
    }
    // Tables are closed before the databases they are open on.
    main.CloseAllTables(true);
    CloseFolderDatabases();
  };
  h.convert = [&main](int kind, const QString &unpacked, const QString &target) {
    // The ledger condition is evaluated when the conversion runs, not at installation, so a choice
    // made in an open frmNewActual counts. That pointer may be null and is tested first.
    ConvertRestoredData(main.MigratWizard, kind, unpacked, target,
                        main.LedgerConversionWanted || (frmNewActual && frmNewActual->WantFkSwitch));
  };
  return h;
}

// The file of an encoded archive restored as it is (ActualDlg); empty when cancelled.
QString AskEncodedFile(TMainF &main, int kind) {
  const QString title =
      kind == 1 ? QStringLiteral("ODTWARZANIE DANYCH OGÓLNYCH: Wybierz plik zakodowanego archiwum")
                : QStringLiteral("ODTWARZANIE DANYCH FIRMY: Wybierz plik zakodowanego archiwum");
  // The suggested file lies in the main folder: Bin.spa for the general data, Dane3.spa for firm
  // number 3.
  const QString name = kind == 1
                           ? QStringLiteral("Bin.spa")
                           : QStringLiteral("Dane") + QString::number(Vars().FirmNo) + QStringLiteral(".spa");
  return QFileDialog::getOpenFileName(&main, title, JoinPath(Vars().MainDir, name),
                                      QStringLiteral("ZENTOR zakodowane archiwum (*.apk *.spa)"));
}

} // namespace

void InstallRestoreCommands(TMainF &main, TDM &dm) {
  // The commands below hold the host and the hooks by raw pointer, so both are kept in globals
  // that outlive this call.
  g_restoreHost = std::make_unique<MainWindowArchiveHost>(main, dm);
  MainWindowArchiveHost *host = g_restoreHost.get();
  // Every restore runs inside a frame that holds sole use and has closed the windows.
  host->soleUseHeld = true;
  g_restoreHooks = MainWindowHooks(main);
  g_hooksWindow = &main;
  const RestoreHooks *hooks = &g_restoreHooks;
  // The caller gives the folder and extension here and r.file is left unset; EncodedRestore fills
  // it from the user's choice.
  main.RestoreArchiveFileCommand = [host, hooks, &main](int kind, const QString &folder,
                                                        const QString &extension) {
    TSQXForm window(&main);
    FileRestoreRequest r;
    r.kind = kind;
    r.folder = folder;
    r.extension = extension;
    return RestoreArchiveFile(*host, r, *hooks, &window);
  };
  main.EncodedRestore = [host, hooks, &main](int kind) {
    TMainF::RestoreOutcome outcome;
    const QString file = AskEncodedFile(main, kind);
    // A cancelled choice returns the outcome as constructed, before a progress form is made.
    if (file.isEmpty())
      return outcome;
    TSQXForm window(&main);
    FileRestoreRequest r;
    r.kind = kind;
    r.folder = kind == 1 ? CommonFolder() : Vars().FirmDir;
    r.extension = QStringLiteral(".apk");
    r.file = file;
    outcome.restored = RestoreArchiveFile(*host, r, *hooks, &window);
    // Follows the kind of the run and does not tell by itself that the restore succeeded; restored
    // says that.
    outcome.general = kind == 1;
    return outcome;
  };
  main.SpxRestoreWindow = [host, hooks, &main] {
    TMainF::RestoreOutcome outcome;
    // Made before the dialog, which is given its address, and so destroyed after it.
    TSQXForm window(&main);
    auto dialog = std::make_unique<TfrmNewActual>(*host, *hooks, &window, &main);
    dialog->exec();
    outcome.restored = dialog->RestoreDone;
    // General data counts as restored only when the whole restore was done, while the conversion
    // flag is passed on as the dialog reports it.
    outcome.general = dialog->RestoreDone && dialog->GeneralDataRestored;
    outcome.converted = dialog->GeneralDataConverted;
    if (outcome.restored)
      InfoMsg(QStringLiteral("OK. Odtwarzanie zakończone pomyślnie"));
    return outcome;
  };
  main.OldFormatRestore = [host, hooks, &main] {
    TMainF::RestoreOutcome outcome;
    const OldFormatOutcome old = OldFormatRestoreCommand(*host, *hooks, &main);
    outcome.restored = old.restored;
    outcome.general = old.generalRestored;
    outcome.converted = old.generalConverted;
    return outcome;
  };
  // An item that already has a handler keeps it, so installing again does not connect a second one
  // and run the command twice for one click.
  if (!TMainF::ItemHasHandler(main.miOdtwarzanieStare))
    main.ConnectItem(main.miOdtwarzanieStare, [&main] { main.miOdtwarzanieClick(); });
  if (!TMainF::ItemHasHandler(main.miOdtwarzanie))
    main.ConnectItem(main.miOdtwarzanie, [&main] { main.miNoweOdtwarzanieClick(); });
  if (!TMainF::ItemHasHandler(main.miBezDekodowaniaOgolne))
    main.ConnectItem(main.miBezDekodowaniaOgolne, [&main] { main.Daneoglne3Click(); });
  if (!TMainF::ItemHasHandler(main.miBezDekodowaniaFirma))
    main.ConnectItem(main.miBezDekodowaniaFirma, [&main] { main.Aktualnafirma3Click(); });
  // Items without a handler were created disabled.
  for (QAction *item :
       {main.miOdtwarzanie, main.miOdtwarzanieStare, main.miBezDekodowaniaOgolne, main.miBezDekodowaniaFirma})
    TMainF::SetItemEnabled(item, true);
}

// Returns a copy of the installed hooks, or a fresh set for another window or before installation.
// Either way the hooks refer to the main window, which must outlive their use.
RestoreHooks MainWindowRestoreHooks(TMainF &main) {
  // The installed commands' hooks when they are for this window.
  if (g_hooksWindow == &main)
    return g_restoreHooks;
  return MainWindowHooks(main);
}

void RemoveRestoreCommands(TMainF &main) {
  // The commands are cleared first, since they point to the hooks and the host released after
  // them.
  main.RestoreArchiveFileCommand = nullptr;
  main.EncodedRestore = nullptr;
  main.SpxRestoreWindow = nullptr;
  main.OldFormatRestore = nullptr;
  g_restoreHooks = {};
  g_hooksWindow = nullptr;
  g_restoreHost.reset();
}

} // namespace dz
