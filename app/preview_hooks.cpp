/*
 * Creates the preview window and connects it to the main window, the print hooks and the mail
 * commands. The main window should exist beforehand, because its settings and callbacks are taken
 * up once, at creation. The hooks hold the preview by pointer or reference, so its destruction
 * undoes them.
 */
#include "app/preview_hooks.h"

#include "app/envelope_hooks.h"
#include "app/global_instances.h"
#include "app/list_print_command.h"
#include "app/mail_hooks.h"
#include "documents/address_labels.h"
#include "documents/ui/browse_window.h"
#include "foundation/progvars.h"
#include "lists/ui/lform.h"
#include "lists/ui/list_print_hooks.h"
#include "registers/contractor_rules.h"
#include "registers/ui/firm_window.h"
#include "shell/ui/transfer_main_window.h"

#include <QApplication>

namespace dz {

namespace {

void Uninstall(TBrowseF *preview) {
  // Runs from the destroyed signal, when the TBrowseF part is already gone: the pointer may be
  // compared here but not used.
  if (BrowseF == preview)
    BrowseF = nullptr;
  RemoveAddressLabels();
  RemoveEnvelopes();
  RemoveListPrint();
  if (PMainF) {
    PMainF->ClosePreviewCommand = nullptr;
    PMainF->UserTempDirChanged = nullptr;
  }
}

} // namespace

void InstallAddressLabels(TBrowseF &preview) {
  PrintHooks().addressLabels = [&preview](TLForm &window) {
    ZTable *table = window.Table();
    // A window without a table, or a refused confirmation, ends the command before any label is
    // built.
    if (table == nullptr || !ConfirmContractorAddresses(*table, true))
      return;
    TAdresHTML labels(*table, [](Dataset &row) {
      QString text;
      ContractorAddressBlock(row, text);
      return text;
    });
    labels.Show(775, preview);
  };
}

void RemoveAddressLabels() {
  PrintHooks().addressLabels = nullptr;
}

QObject *NewBrowseF() {
  auto *preview = new TBrowseF(PMainF ? &PMainF->settings() : nullptr);
  BrowseF = preview;
  preview->FirmName = [] { return Vars().FirmName; };
  preview->FirmRegisterShown = [] {
    for (QWidget *w : QApplication::allWidgets())
      if (qobject_cast<TFirmF *>(w) && w->isVisible())
        return true;
    return false;
  };
  if (PMainF) {
    PMainF->ClosePreviewCommand = [preview] {
      if (preview->isVisible())
        preview->close();
    };
    PMainF->UserTempDirChanged = [preview](const QString &folder) { preview->PreviewTempDir = folder; };
    // The callback above reports later changes only, so the folder in force now is copied here.
    preview->PreviewTempDir = PMainF->UserTempDir;
  }
  InstallAddressLabels(*preview);
  InstallEnvelopes(*preview);
  InstallListPrint(*preview);
  InstallMailCommands(*preview);
  preview->PrintFooter = [](int kind) {
    return PMainF != nullptr ? PMainF->GetPrintFooter(kind) : QString();
  };
  QObject::connect(preview, &QObject::destroyed, [preview] { Uninstall(preview); });
  return preview;
}

} // namespace dz
