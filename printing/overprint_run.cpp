/*
 * Carries a printout from the dialog's answers to the printer or the preview. RunOverprint only
 * supplies the composing step; RunTransferPrintout applies the range, lets that step pull rows
 * through a callback, restores the range and then hands over the finished pages. The table belongs
 * to the caller, so its range and row are only borrowed while composing.
 */
#include "printing/overprint_run.h"

#include "data/tdm.h"
#include "foundation/messages.h"
#include "foundation/progress.h"
#include "foundation/progvars.h"
#include "foundation/settings.h"
#include "foundation/ztable.h"
#include "printing/print_config.h"
#include "printing/print_range.h"
#include "printing/print_range_guard.h"

namespace dz {

namespace {

// The firm's row, so that its books can be read; opened on the current firm when it is not open.
bool FirmKeepsFullBooks(TDM &dm) {
  // A table that is already open stays on its current row; only a newly opened one is moved to the
  // current firm.
  if (!dm.FirmT.isOpen()) {
    dm.FirmT.EnsureOpen();
    dm.FirmT.RefreshAndLocate(QStringLiteral("@I"), {Vars().FirmNo});
  }
  return dm.FirmKeepsFullBooks();
}

} // namespace

bool ReadAndKeepPodatki2Odc(Settings &settings) {
  const QString section = TPrintPrzelCfg::kBaseSection;
  const bool value = settings.ReadProgramBool(section, QStringLiteral("Podatki2Odc"), false);
  settings.WriteProgramBool(section, QStringLiteral("Podatki2Odc"), value);
  return value;
}

void RunOverprint(int layout, const TPrintPrzelCfg &cfg, const TPrnRangeModel &answers,
                  const OverprintTargets &targets) {
  // Capturing by reference holds because compose is called before RunTransferPrintout returns.
  RunTransferPrintout(answers, targets, [&](const OverprintOptions &options, const OverprintRows &rows) {
    return ComposeOverprint(layout, cfg, options, rows);
  });
}

void RunTransferPrintout(const TPrnRangeModel &answers, const OverprintTargets &targets,
                         const ComposeTransfers &compose) {
  if (answers.Outcome != OutcomePrint && answers.Outcome != OutcomePreview)
    return;
  // Declared outside the block so that the pages outlive the range guard: the range is back in
  // place before printing or the modal preview begins.
  PageDocument document;
  {
    HourglassCursor hourglass;
    OverprintOptions options;
    options.omitDate = answers.OmitDate;
    options.omitAmount = answers.OmitAmount;
    options.omitPayerAccount = answers.OmitPayerAccount;
    options.fullBooks = FirmKeepsFullBooks(targets.dm);

    ZTable &t = targets.transfers;
    PrintRangeGuard range(t, answers.RangeKind);
    if (!t.isOpen() || range.Empty()) {
      range.Restore();
      ShowNoRecordMessage();
      return;
    }
    {
      ControlsDisabled still(t);
      // The first call reads the row the table stands on without moving; later calls step first. A
      // range of three rows thus takes four calls, the last one meeting the end and returning
      // false.
      bool started = false;
      document = compose(options, [&](TOverprintRow &row) {
        if (started) {
          // The current row prints once; the other ranges run to the end of the table.
          if (answers.RangeKind == RangeCurrent)
            return false;
          t.next();
        }
        started = true;
        if (t.eof())
          return false;
        row = ReadRow(t);
        return true;
      });
    }
    range.Restore();
  }
  if (answers.Outcome == OutcomePrint) {
    HourglassCursor hourglass;
    targets.print(document, answers.PrinterIndex, answers.Copies);
  } else {
    targets.preview(document, answers.PrinterIndex);
  }
}

} // namespace dz
