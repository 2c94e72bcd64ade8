/*
 * Ties the list windows' export hooks to the settings of the given main window.
 */
#include "app/list_export_hooks.h"

#include "reports/ui/export_dialogs.h"
#include "shell/ui/main_window.h"

namespace dz {

void InstallListExports(TMainF &main) {
  InstallListExportHooks(&main.settings());
}

void RemoveListExports() {
  RemoveListExportHooks();
}

} // namespace dz
