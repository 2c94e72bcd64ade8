// One full-print run after the print dialog has answered: the range of transfers composed onto
// the sheet design with the form pictures of the database, then to the printer or the preview.
// An empty range prints nothing and says "Brak pozycji"; a missing picture or an amount the form
// cannot hold stops the run before anything is sent; the register's range always comes back.
#pragma once

#include "printing/full_print.h"
#include "printing/overprint_run.h"

#include <functional>

namespace dz {

// The sheet design of a run, made when the run starts, with the printer the print dialog chose.
using FullPrintSheetOfRun = std::function<FullPrintSheet(const TPrintPrzelCfg &cfg, int printerIndex)>;

void RunFullPrint(const FullPrintSheetOfRun &sheetOfRun, const TPrintPrzelCfg &cfg, bool podatki2Odc,
                  const QString &mainDir, const TPrnRangeModel &answers, const OverprintTargets &targets);
void RunFullPrint(const FullPrintSheet &sheet, const TPrintPrzelCfg &cfg, bool podatki2Odc,
                  const QString &mainDir, const TPrnRangeModel &answers, const OverprintTargets &targets);

} // namespace dz
