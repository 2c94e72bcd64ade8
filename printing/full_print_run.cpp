#include "printing/full_print_run.h"

namespace dz {

void RunFullPrint(const FullPrintSheet &sheet, const TPrintPrzelCfg &cfg, bool podatki2Odc, const QString &mainDir,
                  const TPrnRangeModel &answers, const OverprintTargets &targets) {
  RunTransferPrintout(answers, targets, [&](const OverprintOptions &base, const OverprintRows &rows) {
    FullPrintOptions options;
    static_cast<OverprintOptions &>(options) = base;
    options.podatki2Odc = podatki2Odc;
    return ComposeFullPrint(sheet, cfg, options, mainDir, rows);
  });
}

} // namespace dz
