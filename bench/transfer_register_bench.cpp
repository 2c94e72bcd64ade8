// The transfer register over the transfers module's benchmark firm (1,000,000 transfers over ten
// years), its grid showing a screen of 30 rows with the red-row test and the kind icons:
// - opening on a one-month working period (each pass the next of the 120 months) and on the period
//   "Wszystko", with the first screen painted;
// - the jump to the last row with its screen painted, on a month and on "Wszystko";
// - locating a row by the payee's name with its screen painted.
// Aim: each under 20 ms.
#include "przdm_firm.h"
#include "registers/ui/transfer_window.h"

#include "foundation/dates.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QHeaderView>
#include <QPixmap>

using namespace dz;
using namespace dz::bench;

namespace {

constexpr int kScreen = 30;

struct Window {
  Window() : r(kMillion) {
    w = std::make_unique<TNPrzelewF>(*r.przdm, r.env.settings);
    w->resize(1000, 700);
    w->ShowModeless();
    TListGrid &g = *w->LGrid;
    const int rowHeight = g.verticalHeader()->defaultSectionSize();
    g.resize(1000, g.horizontalHeader()->sizeHint().height() + kScreen * rowHeight + 2 * g.frameWidth() + 2);
    g.gridModel()->setScreenRows(kScreen);
    pixmap = QPixmap(g.size());
  }
  ~Window() { w.reset(); }
  ZTable &T() { return r.przdm->NPrzelewT; }
  TGridModel &Model() { return *w->LGrid->gridModel(); }
  void Paint() { w->LGrid->render(&pixmap); }
  void Everything() {
    Vars().mainCurMonth = PeriodEverything;
    w->RefreshPeriod();
  }

  Register r;
  std::unique_ptr<TNPrzelewF> w;
  QPixmap pixmap;
};

Window &TheWindow() {
  static Window *window = new Window;
  return *window;
}

void BM_OpenOnMonth(benchmark::State &state) {
  Window &w = TheWindow();
  int month = 0;
  for (auto _ : state) {
    Register::SetMonth(1 + month % 12, 2001 + (month / 12) % 10);
    ++month;
    w.w->RefreshPeriod();
    w.Model().first();
    w.Paint();
  }
}

void BM_OpenOnEverything(benchmark::State &state) {
  Window &w = TheWindow();
  for (auto _ : state) {
    state.PauseTiming();
    Register::SetMonth(6, 2005);
    w.w->RefreshPeriod();
    state.ResumeTiming();
    w.Everything();
    w.Model().first();
    w.Paint();
  }
}

void LastRow(benchmark::State &state, bool everything) {
  Window &w = TheWindow();
  int month = 0;
  for (auto _ : state) {
    state.PauseTiming();
    if (everything) {
      w.Everything();
    } else {
      Register::SetMonth(1 + month % 12, 2001 + (month / 12) % 10);
      ++month;
      w.w->RefreshPeriod();
    }
    w.Model().first();
    state.ResumeTiming();
    w.Model().last();
    w.Paint();
  }
}
void BM_LastRowOfMonth(benchmark::State &state) {
  LastRow(state, false);
}
void BM_LastRowOfEverything(benchmark::State &state) {
  LastRow(state, true);
}

// Payees are "Odbiorca 0" … "Odbiorca 4999" in turn: each pass looks for another one from the first row.
void BM_LocatePayee(benchmark::State &state) {
  Window &w = TheWindow();
  w.Everything();
  int n = 0;
  for (auto _ : state) {
    state.PauseTiming();
    w.Model().first();
    const QString payee = QStringLiteral("Odbiorca %1").arg((n++ * 397) % 5000);
    state.ResumeTiming();
    if (!w.T().locate(QStringLiteral("Nazwa odbiorcy 1"), payee))
      state.SkipWithError("payee not found");
    w.Model().reload();
    w.Paint();
  }
}

BENCHMARK(BM_OpenOnMonth)->Unit(benchmark::kMillisecond)->Iterations(60)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_OpenOnEverything)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_LastRowOfMonth)->Unit(benchmark::kMillisecond)->Iterations(60)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_LastRowOfEverything)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_LocatePayee)->Unit(benchmark::kMillisecond)->Iterations(40)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char **argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  delete &TheWindow();
  benchmark::Shutdown();
  return 0;
}
