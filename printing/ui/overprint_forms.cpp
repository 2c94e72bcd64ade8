/*
 * Runs the overprint of transfers for one layout: it selects that layout's coordinates in the
 * configuration, shows the print dialog and, unless it is cancelled, starts the run. It also
 * builds the print and preview callbacks for a run from the services.
 */
#include "printing/ui/overprint_forms.h"

#include "printing/overprint_run.h"
#include "printing/pdf_printing.h"
#include "printing/print_config.h"
#include "printing/ui/page_output.h"
#include "printing/ui/print_range_dialog.h"

namespace dz {

OverprintTargets PrintoutTargets(const OverprintServices &services) {
  // The lambdas capture the hooks object and a copy of the parent pointer, not the services
  // struct, so the targets may outlive the struct but not the hooks.
  PdfPrinting &hooks = services.hooks;
  QWidget *parent = services.previewParent;
  return OverprintTargets{services.transfers, services.dm,
                          [&hooks](const PageDocument &doc, int printerIndex, int copies) {
                            PrintPagesWithHooks(hooks, printerIndex, QStringLiteral("Veririv"), doc, copies);
                          },
                          [&hooks, parent](const PageDocument &doc, int printerIndex) {
                            PreviewPages(doc, hooks.PrinterName(printerIndex), parent);
                          }};
}

TOverprintForm::TOverprintForm(int layout, const OverprintServices &services, QObject *parent)
    : QObject(parent), layout_(layout), services_(services) {
  // Any layout other than the first two gets the last name.
  setObjectName(layout == LayoutFourLarge          ? QStringLiteral("PrzNadr4F")
                : layout == LayoutTwoSmallTwoLarge ? QStringLiteral("PrzNadr2F")
                                                   : QStringLiteral("PrzNadr42F"));
}

void TOverprintForm::PrintTransfers(TPrintPrzelCfg &cfg) {
  Podatki2Odc = ReadAndKeepPodatki2Odc(services_.settings);
  // Changes the caller's configuration before the dialog opens, so the selection remains after a
  // cancel. RunOverprint receives the same cfg and needs it selected by then.
  cfg.SelectCoords(OverprintCoordsCode(layout_));
  TPrnRangeF &dialog = services_.dialog;
  dialog.Execute(ModeTransfers);
  if (dialog.Outcome == OutcomeCancel)
    return;
  RunOverprint(layout_, cfg, dialog, PrintoutTargets(services_));
}

} // namespace dz
