// One overprint run after the print dialog has answered: the firm's books looked up, the range of
// transfers applied and read into pages, the register's range put back, then the pages to the chosen
// printer (with the PDF hooks around them) or to the preview. An empty range prints nothing and says
// "Brak pozycji"; any failure leaves the register's range and row as they were and passes on.
#pragma once

#include "printing/overprint_layout.h"

#include <functional>

namespace dz {

class Settings;
class TDM;
class TPrintPrzelCfg;
class TPrnRangeModel;
class ZTable;

// Reads "Veririv"/"Podatki2Odc" of program.ini (default false) and writes it back, so the key is
// there after the first transfer printout.
bool ReadAndKeepPodatki2Odc(Settings &settings);

struct OverprintTargets {
  ZTable &transfers; // the register's table (PrzDM.NPrzelewT)
  TDM &dm;           // the firm's row decides whether the ledger account prints
  // Sends the pages to the printer of that index of the print dialog's list in `copies` copies,
  // with BeginPdfPrinting / EndPdfPrinting around it.
  std::function<void(const PageDocument &, int printerIndex, int copies)> print;
  // Shows the pages in the modal preview; returns when it is closed.
  std::function<void(const PageDocument &, int printerIndex)> preview;
};

// The pages of a run from the print dialog's options and the transfers of its range.
using ComposeTransfers = std::function<PageDocument(const OverprintOptions &, const OverprintRows &)>;

// A transfer printout after the print dialog: the firm's books looked up, the range applied and
// composed, the range put back, the pages printed or previewed. Shared by the overprint and full
// print.
void RunTransferPrintout(const TPrnRangeModel &answers, const OverprintTargets &targets,
                         const ComposeTransfers &compose);

// `cfg` holds the layout's coordinates; `answers` the print dialog's (Outcome print or preview).
void RunOverprint(int layout, const TPrintPrzelCfg &cfg, const TPrnRangeModel &answers,
                  const OverprintTargets &targets);

} // namespace dz
