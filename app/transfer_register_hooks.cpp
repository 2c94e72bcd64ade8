#include "app/transfer_register_hooks.h"

#include "app/global_instances.h"
#include "bankexport/export_run.h"
#include "foundation/folder_databases.h"
#include "foundation/progvars.h"
#include "registers/ui/transfer_window.h"
#include "shell/ui/transfer_main_window.h"

namespace dz {

void InstallTransferRegisterHooks() {
  TransferRegisterHooks &h = TransferHooks();
  h.printDialog = []() -> TPrnRangeF * { return PrnRangeF; };
  h.printFooter = [](int kind) { return PMainF != nullptr ? PMainF->GetPrintFooter(kind) : QString(); };
  // What bank exports killed in an earlier run left is settled once the program has started.
  static bool clearingConnected = false;
  if (PMainF != nullptr && !clearingConnected) {
    clearingConnected = true;
    QObject::connect(PMainF, &TMainF::FirstIdleCompleted, PMainF, [] {
      const ProgramVars &v = Vars();
      if (PMainF == nullptr || v.FirmDir.isEmpty() || v.UserNo <= 0)
        return;
      try {
        ClearAfterBankExportsOfUser(PMainF->settings(), v.MainDir, FolderDatabase(v.FirmDir));
      } catch (const std::exception &) {
        // No firm database yet: nothing of an export to settle.
      }
    });
  }
}

void RemoveTransferRegisterHooks() {
  TransferRegisterHooks &h = TransferHooks();
  h.printDialog = nullptr;
  h.printFooter = nullptr;
}

} // namespace dz
