#include "app/transfer_register_hooks.h"

#include "app/global_instances.h"
#include "bankexport/export_run.h"
#include "bankexport/ui/export_bank_dialog.h"
#include "foundation/folder_databases.h"
#include "foundation/progvars.h"
#include "platform/error.h"
#include "platform/printer_margins.h"
#include "printing/pdf_printing.h"
#include "printing/ui/full_print_forms.h"
#include "printing/ui/list_printout_forms.h"
#include "printing/ui/overprint_forms.h"
#include "printing/ui/print_config_message.h"
#include "printing/ui/print_ops_dialog.h"
#include "registers/ui/transfer_window.h"
#include "shell/ui/transfer_main_window.h"

namespace dz {

namespace {

// The register's configuration object is the one the program's factory makes.
TPrintPrzelCfg &CfgOf(TransferPrintConfig &cfg) {
  auto *own = dynamic_cast<TransferPrintCfg *>(&cfg);
  if (own == nullptr)
    throw Error(QStringLiteral("Nieznana konfiguracja wydruku przelewów"));
  return own->Cfg;
}

OverprintServices Services(TPrzDM &przdm, TLForm &window) {
  if (PrnRangeF == nullptr || DM == nullptr)
    throw Abort();
  return OverprintServices{PMainF->settings(),   *PrnRangeF, przdm.NPrzelewT, *DM,
                           ProgramPdfPrinting(), &window};
}

// The family's form in the window's slot, made as the window's child on first use.
template <class Form, class... Args> Form &FormIn(QPointer<QObject> &slot, TLForm &window, Args &&...args) {
  if (slot.isNull())
    slot = new Form(std::forward<Args>(args)..., &window);
  return *static_cast<Form *>(slot.data());
}

// The list printouts measure the printer through the print system; one source serves them all.
ListPrintServices ListServices(TPrzDM &przdm) {
  static const SystemPrinterMargins margins;
  return ListPrintServices{
      przdm,
      margins,
      [](int kind) { return PMainF != nullptr ? PMainF->GetPrintFooter(kind) : QString(); },
      {}};
}

template <class Form> TransferRegisterHooks::PrintFamilyHook Overprint(TPrzDM &przdm) {
  return [&przdm](TLForm &window, QPointer<QObject> &slot, TransferPrintConfig &cfg) {
    FormIn<Form>(slot, window, Services(przdm, window)).PrintTransfers(CfgOf(cfg));
  };
}

} // namespace

void InstallTransferPrintAndExport(TPrzDM &przdm) {
  TransferRegisterHooks &h = TransferHooks();
  h.printFull2 = [&przdm](TLForm &window, QPointer<QObject> &slot, TransferPrintConfig &cfg) {
    FormIn<TPrnPrze2F>(slot, window, Services(przdm, window), Vars().MainDir).PrintTransfers(CfgOf(cfg));
  };
  h.printFull4 = [&przdm](TLForm &window, QPointer<QObject> &slot, TransferPrintConfig &cfg) {
    FormIn<TPrnPrze4F>(slot, window, Services(przdm, window), Vars().MainDir).PrintTransfers(CfgOf(cfg));
  };
  h.printOverprint4 = Overprint<TPrzNadr4F>(przdm);
  h.printOverprint2 = Overprint<TPrzNadr2F>(przdm);
  h.printOverprint42 = Overprint<TPrzNadr42F>(przdm);
  h.printConfigNotice = [&przdm](TLForm &window, TransferPrintConfig &cfg) {
    TPrintConfigMessageF notice(PMainF->settings(), &przdm.NPrzelewT, &window);
    notice.Execute(CfgOf(cfg));
  };
  h.editPrintConfig = [](TLForm &, int kind, TransferPrintConfig &cfg) {
    TPrintOpsF::Instance(PMainF->settings())->EditConfig(kind, CfgOf(cfg));
  };
  h.collectiveOrder = [&przdm](TLForm &window) {
    TPrnZbiorF form(Services(przdm, window), ListServices(przdm), &window);
    form.PrintCollective();
  };
  h.controlList = [&przdm](TLForm &window, QPointer<QObject> &slot) {
    FormIn<TLKontroF>(slot, window, Services(przdm, window), ListServices(przdm)).Run(ModeControlList);
  };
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
  h.bankExport = [&przdm](TLForm &, int system) {
    if (DM == nullptr)
      return;
    TExportBankF dialog(PMainF->settings(), DM->shell());
    dialog.Execute(system, przdm.NPrzelewT);
  };
}

void RemoveTransferPrintAndExport() {
  TransferRegisterHooks &h = TransferHooks();
  h.printFull2 = nullptr;
  h.printFull4 = nullptr;
  h.printOverprint4 = nullptr;
  h.printOverprint2 = nullptr;
  h.printOverprint42 = nullptr;
  h.printConfigNotice = nullptr;
  h.editPrintConfig = nullptr;
  h.collectiveOrder = nullptr;
  h.bankExport = nullptr;
  h.controlList = nullptr;
}

} // namespace dz
