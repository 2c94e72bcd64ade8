/*
 * Runs a full print of transfers: a settings flag is read, the print dialog asks, and unless it is
 * cancelled the run receives a function that makes the sheet. A fixed sheet is wrapped in such a
 * function too, so both constructors end in one path.
 */
#include "printing/ui/full_print_forms.h"

#include "platform/printer_margins.h"
#include "platform/printers.h"
#include "printing/four_part_print.h"
#include "printing/print_config.h"
#include "printing/ui/print_range_dialog.h"

namespace dz {

namespace {

// The static is built on first use and lasts until the program ends, so a form may keep its
// address.
const PrinterMarginSource &SystemMargins() {
  static const SystemPrinterMargins source;
  return source;
}

} // namespace

TFullPrintForm::TFullPrintForm(FullPrintSheet sheet, const OverprintServices &services, QString mainDir,
                               QObject *parent)
    : TFullPrintForm([sheet = std::move(sheet)](const TPrintPrzelCfg &, int) { return sheet; }, services,
                     std::move(mainDir), parent) {}

TFullPrintForm::TFullPrintForm(FullPrintSheetOfRun sheetOfRun, const OverprintServices &services,
                               QString mainDir, QObject *parent)
    : QObject(parent), sheetOfRun_(std::move(sheetOfRun)), services_(services), mainDir_(std::move(mainDir)) {
}

void TFullPrintForm::PrintTransfers(TPrintPrzelCfg &cfg) {
  // Read before the dialog opens, so a cancelled run refreshes the flag as well.
  Podatki2Odc = ReadAndKeepPodatki2Odc(services_.settings);
  TPrnRangeF &dialog = services_.dialog;
  dialog.Execute(ModeTransfers);
  if (dialog.Outcome == OutcomeCancel)
    return;
  RunFullPrint(sheetOfRun_, cfg, Podatki2Odc, mainDir_, dialog, PrintoutTargets(services_));
}

TPrnPrze4F::TPrnPrze4F(const OverprintServices &services, const QString &mainDir, QObject *parent)
    : TFullPrintForm(
          [this](const TPrintPrzelCfg &cfg, int printerIndex) {
            // Runs only when a print run asks for its sheet. The base class is constructed before
            // marginSource_ is set, so the lambda captures this and reads the member late, which
            // also lets SetMarginSource take effect afterwards.
            return FourPartSheetForPrinter(*marginSource_, AvailablePrinters(), printerIndex, cfg.Margines);
          },
          services, mainDir, parent),
      marginSource_(&SystemMargins()) {
  setObjectName(QStringLiteral("PrnPrze4F"));
}

void TPrnPrze4F::SetMarginSource(const PrinterMarginSource *source) {
  // Null restores the system's margins, so the pointer is never null. A source passed in is not
  // owned.
  marginSource_ = source ? source : &SystemMargins();
}

} // namespace dz
