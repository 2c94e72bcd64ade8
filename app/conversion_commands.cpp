#include "app/conversion_commands.h"

#include "app/archive_commands.h"
#include "maintenance/ui/earlier_version_wizard.h"
#include "shell/ui/main_window.h"

#include <memory>

namespace dz {

namespace {
std::unique_ptr<MainWindowArchiveHost> g_host;
} // namespace

void InstallConversionCommands(TMainF &main, TDM &dm) {
  g_host = std::make_unique<MainWindowArchiveHost>(main, dm);
  // The converter's frame holds sole use and has closed the windows and tables.
  g_host->soleUseHeld = true;
  main.MigratWizard = [&main](const QString &switches) { return RunMigratWizard(switches, &main, *g_host); };
}

void RemoveConversionCommands(TMainF &main) {
  main.MigratWizard = nullptr;
  g_host.reset();
}

} // namespace dz
