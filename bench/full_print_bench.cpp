// Full print of 1,000 transfers of the three kinds (ordinary, tax, ZUS) to a PDF file through the
// whole engine: the range "Wszys&tkie" over the register, each row's snapshot, the generated form
// pictures read from the database's IMAGES, the display list, and the renderer writing the file.
// Aim: under 10 s.
#include "printing/form_pictures.h"
#include "printing/full_print_run.h"
#include "printing/page_render.h"
#include "printing/print_config.h"
#include "printing/print_range.h"
#include "przdm_firm.h"

#include "foundation/dates.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>

using namespace dz;
using namespace dz::bench;

namespace {

void BM_FullPrintToPdf(benchmark::State &state) {
  Register r(1000);
  WriteFormPictures(r.env.root.filePath(QStringLiteral("IMAGES")));
  Vars().mainCurMonth = PeriodEverything;
  r.przdm->ApplyPeriodRange();
  TPrintPrzelCfg cfg(r.env.settings);
  cfg.Load(0, TPrintPrzelCfg::kBaseSection, false);
  TPrnRangeModel answers(r.env.settings);
  answers.Outcome = OutcomePrint;
  answers.RangeKind = RangeAll;
  const QString pdf = r.env.root.filePath(QStringLiteral("przelewy.pdf"));
  int pages = 0;
  OverprintTargets targets{r.przdm->NPrzelewT, *r.dm,
                           [&](const PageDocument &doc, int, int) {
                             pages = int(doc.pages.size());
                             WritePdfFile(doc, pdf);
                           },
                           [](const PageDocument &, int) {}};
  for (auto _ : state)
    RunFullPrint(TwoPartSheet(), cfg, false, Vars().MainDir, answers, targets);
  state.counters["pages"] = pages;
}
BENCHMARK(BM_FullPrintToPdf)->Unit(benchmark::kSecond)->Iterations(1);

// The same run up to the display list (the preview's target does nothing): the engine without the
// renderer.
void BM_FullPrintCompose(benchmark::State &state) {
  Register r(1000);
  WriteFormPictures(r.env.root.filePath(QStringLiteral("IMAGES")));
  Vars().mainCurMonth = PeriodEverything;
  r.przdm->ApplyPeriodRange();
  TPrintPrzelCfg cfg(r.env.settings);
  cfg.Load(0, TPrintPrzelCfg::kBaseSection, false);
  TPrnRangeModel answers(r.env.settings);
  answers.Outcome = OutcomePreview;
  answers.RangeKind = RangeAll;
  int pages = 0;
  OverprintTargets targets{r.przdm->NPrzelewT, *r.dm, [](const PageDocument &, int, int) {},
                           [&](const PageDocument &doc, int) { pages = int(doc.pages.size()); }};
  for (auto _ : state)
    RunFullPrint(TwoPartSheet(), cfg, false, Vars().MainDir, answers, targets);
  state.counters["pages"] = pages;
}
BENCHMARK(BM_FullPrintCompose)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace

int main(int argc, char **argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
