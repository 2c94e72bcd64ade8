#include "printing/ui/full_print_forms.h"

#include "printing/full_print_run.h"
#include "printing/print_config.h"
#include "printing/ui/print_range_dialog.h"

namespace dz {

TFullPrintForm::TFullPrintForm(FullPrintSheet sheet, const OverprintServices &services, QString mainDir,
                               QObject *parent)
    : QObject(parent), sheet_(std::move(sheet)), services_(services), mainDir_(std::move(mainDir)) {}

void TFullPrintForm::PrintTransfers(TPrintPrzelCfg &cfg) {
  Podatki2Odc = ReadAndKeepPodatki2Odc(services_.settings);
  TPrnRangeF &dialog = services_.dialog;
  dialog.Execute(ModeTransfers);
  if (dialog.Outcome == OutcomeCancel)
    return;
  RunFullPrint(sheet_, cfg, Podatki2Odc, mainDir_, dialog, PrintoutTargets(services_));
}

} // namespace dz
