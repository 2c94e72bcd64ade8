// The query window's "Podświetl wszystkie" over a 1,000,000-row result and the next screen of its
// grid painted (each cell asks whether its row is highlighted), then "Odświetl wszystkie"; beside
// a bare statement reading the same identifiers into a hash set (the first timed in pairs with it).
#include "foundation/ztable.h"
#include "lists/ui/list_grid.h"
#include "paired_timing.h"
#include "reports/ui/query_form.h"
#include "transfers_table.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QApplication>
#include <QHeaderView>
#include <QPixmap>

#include <unordered_set>

using namespace dz;
using namespace dz::bench;

namespace {

std::unique_ptr<ZTable> Table() {
  auto t = std::make_unique<ZTable>(&Shared().db);
  t->FolderFixed = true;
  t->setTableName(kTable);
  t->open();
  return t;
}

struct Window {
  Window() {
    form.resize(900, 700);
    form.SetQuery(table.get());
    form.show();
    pixmap = QPixmap(form.FGrid->size());
  }
  ~Window() { form.SetQuery(nullptr); }
  std::unique_ptr<ZTable> table = Table();
  T_frmQueryForm form;
  QPixmap pixmap;
};

// Bare: every identifier read into a hash set.
int BareIds() {
  std::unordered_set<qint64> ids;
  sqlite3_stmt *s = nullptr;
  sqlite3_prepare_v2(Shared().db.handle(), "SELECT \"@I\" FROM \"NPrzelew.DB\" ORDER BY \"@I\"", -1, &s,
                     nullptr);
  while (sqlite3_step(s) == SQLITE_ROW)
    ids.insert(sqlite3_column_int64(s, 0));
  sqlite3_finalize(s);
  return int(ids.size());
}

void HighlightAllAndPaint(benchmark::State &state) {
  Window w;
  int highlighted = 0, bare = 0;
  for (auto _ : state)
    Report(state, "query window, highlight all",
           TimePairs(
               5,
               [&] {
                 w.form.HighlightAllRows(T_frmQueryForm::HighlightModeAll);
                 w.form.FGrid->gridModel()->moveBy(30);
                 w.form.FGrid->render(&w.pixmap);
                 highlighted = int(w.form.Highlights.size());
               },
               [&] { bare = BareIds(); }, [&] { w.form.ClearHighlights(); }));
  if (highlighted != kRows || bare != kRows)
    state.SkipWithError("not every row highlighted");
}

void HighlightNoneAndPaint(benchmark::State &state) {
  Window w;
  for (auto _ : state) {
    state.PauseTiming();
    w.form.HighlightAllRows(T_frmQueryForm::HighlightModeAll);
    state.ResumeTiming();
    w.form.HighlightAllRows(T_frmQueryForm::HighlightModeNone);
    w.form.FGrid->render(&w.pixmap);
    if (!w.form.Highlights.empty())
      state.SkipWithError("rows left highlighted");
  }
}

BENCHMARK(HighlightAllAndPaint)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(HighlightNoneAndPaint)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char **argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  Shared();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
