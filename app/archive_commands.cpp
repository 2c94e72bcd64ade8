/*
 * Forwards what an archive run needs to the main window, the data module and the program
 * variables, and fills the main window's archive and conversion slots. One host serves all these
 * commands from Install to Remove. Its soleUseHeld flag silences four calls: taking and releasing
 * sole use, and closing and restoring the list windows. Slots called from a frame that has already
 * done this raise the flag for the length of their call.
 */
#include "app/archive_commands.h"

#include "data/firm_rules.h"
#include "data/firm_wiring.h"
#include "data/tdm.h"
#include "foundation/folder_databases.h"
#include "foundation/help.h"
#include "foundation/progvars.h"
#include "maintenance/ui/archive_commands.h"
#include "maintenance/ui/earlier_version_wizard.h"
#include "platform/db_dataset.h"
#include "platform/db_field.h"
#include "shell/ui/main_window.h"

#include <QScopedValueRollback>
#include <memory>

namespace dz {

namespace {
// Owned here, while the slots hold a raw pointer to it, so it must outlive them.
std::unique_ptr<MainWindowArchiveHost> g_host;
} // namespace

Settings &MainWindowArchiveHost::settings() {
  return main_.settings();
}

// The flag is tested again at the release, so it must not change during a run: raised in between,
// it would leave sole use taken; lowered, it would release the caller's.
void MainWindowArchiveHost::RequireExclusiveUse() {
  if (!soleUseHeld)
    main_.RequireExclusiveUse(true);
}

void MainWindowArchiveHost::ReleaseExclusiveUse() {
  if (!soleUseHeld)
    main_.ReleaseExclusiveUse();
}

void MainWindowArchiveHost::SaveAndCloseListWindows() {
  if (!soleUseHeld)
    main_.SaveAndCloseListWindows();
}

// Under a caller's frame nothing is restored here, since this run closed no windows either.
void MainWindowArchiveHost::RestoreWorkspace() {
  if (!soleUseHeld)
    main_.RestoreWorkspace();
}

// Does not depend on soleUseHeld: the tables are closed and reopened even when the caller holds
// sole use. Passing false is what sets this apart from CloseTablesFinally.
void MainWindowArchiveHost::CloseAllTables() {
  main_.CloseAllTables(false);
}

void MainWindowArchiveHost::ReopenTables() {
  main_.ReopenTables(false);
}

void MainWindowArchiveHost::PackTables(const QString &folder, const QString &caption) {
  main_.PackTables(folder, caption);
}

QString MainWindowArchiveHost::DictionaryFiles() const {
  return main_.DictionaryFiles;
}

QString MainWindowArchiveHost::LayoutFiles() const {
  return main_.LayoutFileList;
}

QString MainWindowArchiveHost::ArchiveDir() const {
  return main_.ArchiveDir;
}

// Cuts silently to 80 characters: a path of 95 loses its last 15, and ArchiveDir then returns the
// shortened one.
void MainWindowArchiveHost::SetArchiveDir(const QString &folder) {
  main_.ArchiveDir = folder.left(80);
}

QString MainWindowArchiveHost::ArchiveFileName() const {
  return main_.ArchiveFileName;
}

void MainWindowArchiveHost::SetArchiveFileName(const QString &file) {
  main_.ArchiveFileName = file.left(80);
  // Takes the value already cut to 80 characters, so the two copies agree.
  Vars().SpxArchivePath = main_.ArchiveFileName;
}

bool MainWindowArchiveHost::CompressArchive() const {
  return main_.CompressArchive;
}

void MainWindowArchiveHost::SetCompressArchive(bool on) {
  main_.CompressArchive = on;
}

// Service mode counts as diagnostics even when the diagnostics flag is off.
bool MainWindowArchiveHost::DiagnosticsOn() const {
  return Vars().DiagnosticsOn || Vars().ServiceMode;
}

// The table name contains a dot, so the SQL has to keep it in quotes.
int MainWindowArchiveHost::FirmCount() {
  return FolderDatabase(CommonFolder()).scalar(QStringLiteral("SELECT COUNT(*) FROM \"FIRM.DB\"")).toInt();
}

std::vector<ArchiveFirm> MainWindowArchiveHost::FirmsByName() {
  // A cursor of its own in the firm-name order, so the module's firm table keeps its row.
  Dataset firms(&FolderDatabase(CommonFolder()));
  firms.setTableName(QStringLiteral("FIRM.DB"));
  // The list's order comes from this index alone; nothing sorts it afterwards.
  firms.setIndexName(QStringLiteral("Nazwa firmy"));
  firms.open();
  std::vector<ArchiveFirm> list;
  for (firms.first(); !firms.eof(); firms.next())
    list.push_back({firms.fieldByName(QStringLiteral("Nazwa")).asString(),
                    firms.fieldByName(QStringLiteral("@I")).asInteger()});
  firms.close();
  return list;
}

// The rules object is made for this one call and freed at the end of the statement.
void MainWindowArchiveHost::StampCurrentFirmArchive() {
  MakeFirmRules(dm_)->StampFirmArchiveDate();
}

void MainWindowArchiveHost::WriteProgramString(const QString &section, const QString &key,
                                               const QString &value) {
  main_.settings().WriteProgramString(section, key, value);
}

void MainWindowArchiveHost::StampDatabaseVersion() {
  main_.StampDatabaseVersion();
}

void MainWindowArchiveHost::CloseTablesFinally() {
  main_.CloseAllTables(true);
}

void MainWindowArchiveHost::SetConvertedDataVersion(const QString &version) {
  main_.ConvertedDataVersion = version;
}

void MainWindowArchiveHost::ShowHelp(int context) {
  main_.CallHelp(HelpContext, context);
}

void MainWindowArchiveHost::BeforeTableConversion() {
  main_.BeforeTableConversion();
}

// The positions change places on the way: the main window gets sourcePos before targetPos. With
// targetPos 5 and sourcePos 3 it is passed 3, 5. Both are plain integers, so the compiler would
// not notice a mix-up.
void MainWindowArchiveHost::ConvertFieldValue(Dataset &target, Dataset &source, int targetPos,
                                              int sourcePos) {
  main_.CopyUpgradeFieldValue(target, source, sourcePos, targetPos);
}

bool MainWindowArchiveHost::DefaultNewFieldValue(Dataset &target, Dataset &source, int targetPos) {
  return main_.DefaultForNewField(target, source, targetPos);
}

int MainWindowArchiveHost::ShowCondMessage(int number, const QString &text, int storage, int kind) {
  return main_.ShowCondMessage(number, text, storage, kind);
}

void MainWindowArchiveHost::ReenableCondMessage(int number, int storage) {
  main_.ReenableCondMessage(number, storage);
}

// The host and the handlers keep references to both arguments, so Remove has to run while the main
// window and the data module still exist.
void InstallArchiveCommands(TMainF &main, TDM &dm) {
  g_host = std::make_unique<MainWindowArchiveHost>(main, dm);
  MainWindowArchiveHost *host = g_host.get();
  main.ArchiveCommand = [host, &main] { NewArchiveCommand(*host, &main); };
  // Before a reception the caller holds sole use and has closed the windows.
  main.ArchiveToFileCommand = [host, &main](int kind, const QString &folder) {
    // The rollback restores the earlier value on every way out, an exception included; otherwise
    // the next run started from the menu would skip taking sole use.
    const QScopedValueRollback held(host->soleUseHeld, true);
    ArchiveToFileCommand(*host, kind, folder, false, true, &main);
  };
  // The in-program conversion: the converter's frame holds sole use and has closed the windows and
  // tables.
  main.MigratWizard = [host, &main](const QString &switches) {
    // The wizard's result is computed while the flag is still up; the flag falls back only as the
    // lambda returns.
    const QScopedValueRollback held(host->soleUseHeld, true);
    return RunMigratWizard(switches, &main, *host);
  };
  if (!TMainF::ItemHasHandler(main.miNowaArchiwizacja))
    main.ConnectItem(main.miNowaArchiwizacja, [&main] { main.miNowaArchiwizacjaClick(); });
  if (!TMainF::ItemHasHandler(main.miStaraArchiwizacja))
    main.ConnectItem(main.miStaraArchiwizacja, [&main] {
      // The item stays connected after Remove, so the click looks up g_host afresh instead of
      // keeping the raw pointer the slots use.
      if (g_host)
        OldArchiveCommand(*g_host, &main);
    });
}

// Emptying the slots comes first, because their lambdas would otherwise point to a freed host.
void RemoveArchiveCommands(TMainF &main) {
  main.ArchiveCommand = nullptr;
  main.ArchiveToFileCommand = nullptr;
  main.MigratWizard = nullptr;
  g_host.reset();
}

} // namespace dz
