/*
 * Hands ComposeFullPrint to RunTransferPrintout as the step that turns the chosen rows into pages,
 * so range handling and output stay with that function.
 */
#include "printing/full_print_run.h"

#include "printing/print_range.h"

namespace dz {

void RunFullPrint(const FullPrintSheetOfRun &sheetOfRun, const TPrintPrzelCfg &cfg, bool podatki2Odc,
                  const QString &mainDir, const TPrnRangeModel &answers, const OverprintTargets &targets) {
  RunTransferPrintout(answers, targets, [&](const OverprintOptions &base, const OverprintRows &rows) {
    FullPrintOptions options;
    // Assigning through the base reference copies the shared switches and leaves podatki2Odc to
    // the next line.
    static_cast<OverprintOptions &>(options) = base;
    options.podatki2Odc = podatki2Odc;
    return ComposeFullPrint(sheetOfRun(cfg, answers.PrinterIndex), cfg, options, mainDir, rows);
  });
}

void RunFullPrint(const FullPrintSheet &sheet, const TPrintPrzelCfg &cfg, bool podatki2Odc,
                  const QString &mainDir, const TPrnRangeModel &answers, const OverprintTargets &targets) {
  // A fixed sheet ignores configuration and printer; each call returns a copy.
  RunFullPrint([&sheet](const TPrintPrzelCfg &, int) { return sheet; }, cfg, podatki2Odc, mainDir, answers,
               targets);
}

} // namespace dz
