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
    // The dialog's OK made the envelope the printer's paper. Shown envelopes keep it until the
    // preview closes; when none is shown the earlier paper comes back at once, else the next
    // printouts would come out on the envelope.
    bool shown = false;
    struct PaperBack {
      TBrowseF &preview;
      const bool &shown;
      ~PaperBack() {
        if (!shown)
          preview.RestorePaperSize();
      }
    } paperBack{preview, shown};
    // "Nie" for the contractors without an address: the envelopes of the others only.
    const bool withoutAddressToo =
        !dialog.cbxAdres->isChecked() || ConfirmEnvelopesWithoutAddress(*table, dialog.AllRows());
    TKopertaHTML envelopes(
        *table,
        [](Dataset &row) {
          QString text;
          ContractorAddressBlock(row, text);
          return text;
        },
        dialog.AllRows(), dialog.cbxDaneFirmy->isChecked(), dialog.cbxAdres->isChecked(),
        dialog.cbxUmowa->isChecked(), dialog.ContractLines(), CurrentFirmSender());
    if (!withoutAddressToo)
      envelopes.RowFilter = [](Dataset &row) { return ContractorHasAddress(row); };
    shown = envelopes.Show(789, QStringLiteral("Skrot"), preview, preview.ShortPaperSideHeight()) > 0;
  };
}

void RemoveEnvelopes() {
  PrintHooks().envelopes = nullptr;
}

} // namespace dz
