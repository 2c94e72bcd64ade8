// The column sums of a list window over the 1,000,000-row table: an amount and an integer column
// added up in chunks over the view (all rows, then the highlighted ones), timed in pairs beside one
// bare SQLite SUM statement over the same rows.
#include "foundation/ztable.h"
#include "lists/column_sums.h"
#include "paired_timing.h"
#include "transfers_table.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

using namespace dz;
using namespace dz::bench;

namespace {

const QStringList kFields = {QStringLiteral("Kwota"), QStringLiteral("@P")};

// Argument: the user's highlight bit (0: every row; 1: user 1's highlighted rows).
void BM_Sums(benchmark::State &state) {
  ZTable table(&Shared().db);
  table.setTableName(kTable);
  table.open();
  const int64_t bit = state.range(0);
  const char *sql =
      bit == 0 ? "SELECT COUNT(*), SUM(\"Kwota\"), SUM(\"@P\") FROM \"NPrzelew.DB\""
               : "SELECT COUNT(*), SUM(\"Kwota\"), SUM(\"@P\") FROM \"NPrzelew.DB\" WHERE (\"@P\" & 1) <> 0";
  int64_t rows = 0, bareRows = 0;
  const auto work = [&] {
    const SumPlan plan = PlanSums(table, kFields, bit);
    const ColumnSums s = RunSums(table, plan);
    benchmark::DoNotOptimize(s.units.data());
    rows = s.rows;
  };
  const auto bare = [&] {
    sqlite3_stmt *s = nullptr;
    sqlite3_prepare_v2(Shared().db.handle(), sql, -1, &s, nullptr);
    sqlite3_step(s);
    bareRows = sqlite3_column_int64(s, 0);
    benchmark::DoNotOptimize(sqlite3_column_int64(s, 1));
    sqlite3_finalize(s);
  };
  for (auto _ : state)
    Report(state, bit == 0 ? "column sums, all rows" : "column sums, highlighted", TimePairs(7, work, bare));
  if (rows != bareRows)
    state.SkipWithError("the sums counted other rows than the bare SUM");
  state.counters["rows"] = double(rows);
}

} // namespace

BENCHMARK(BM_Sums)->Arg(0)->Arg(1)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
