#include "app/envelope_hooks.h"

#include "app/global_instances.h"
#include "data/firm_rules.h"
#include "documents/envelopes.h"
#include "documents/ui/browse_window.h"
#include "documents/ui/envelope_dialog.h"
#include "foundation/folder_databases.h"
#include "foundation/progvars.h"
#include "lists/ui/lform.h"
#include "lists/ui/list_print_hooks.h"
#include "platform/db_dataset.h"
#include "registers/contractor_rules.h"
#include "shell/ui/transfer_main_window.h"

#include <QCheckBox>

namespace dz {

namespace {

// The current firm's row of FIRM.DB, read through a cursor of its own.
EnvelopeSender CurrentFirmSender() {
  EnvelopeSender sender;
  Dataset firms(&FolderDatabase(CommonFolder()));
  firms.setTableName(QStringLiteral("FIRM.DB"));
  firms.open();
  if (!firms.locate(QStringLiteral("@I"), Vars().FirmNo))
    return sender;
  sender.firmId = Vars().FirmNo;
  sender.nameLines = FirmSenderLines(firms);
  sender.logo = firms.fieldByName(QStringLiteral("Logo")).asBytes();
  return sender;
}

} // namespace

void InstallEnvelopes(TBrowseF &preview) {
  PrintHooks().envelopes = [&preview](TLForm &window) {
    ZTable *table = window.Table();
    if (table == nullptr)
      return;
    TKopertyDlg dialog(PMainF ? &PMainF->settings() : nullptr, &preview, &window);
    if (dialog.exec() == QDialog::Rejected)
      return;
    if (dialog.cbxAdres->isChecked() && !ConfirmContractorAddresses(*table, dialog.AllRows()))
      return;
    TKopertaHTML envelopes(
        *table,
        [](Dataset &row) {
          QString text;
          ContractorAddressBlock(row, text);
          return text;
        },
        dialog.AllRows(), dialog.cbxDaneFirmy->isChecked(), dialog.cbxAdres->isChecked(),
        dialog.cbxUmowa->isChecked(), dialog.ContractLines(), CurrentFirmSender());
    envelopes.Show(789, QStringLiteral("Skrot"), preview, preview.ShortPaperSideHeight());
  };
}

void RemoveEnvelopes() {
  PrintHooks().envelopes = nullptr;
}

} // namespace dz
