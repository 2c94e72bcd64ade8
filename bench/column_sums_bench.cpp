// The column sums of a list window over the 1,000,000-row table: an amount and an integer column
// added up in chunks over the view (all rows, then the highlighted ones), beside one bare SQLite
// SUM statement over the same rows.
#include "foundation/ztable.h"
#include "lists/column_sums.h"
#include "transfers_table.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

using namespace dz;
using namespace dz::bench;

namespace {

const QStringList kFields = {QStringLiteral("Kwota"), QStringLiteral("@P")};

void Sums(benchmark::State &state) {
  ZTable table(&Shared().db);
  table.setTableName(kTable);
  table.open();
  ZTable *t = &table;
  const int64_t bit = state.range(0);
  for (auto _ : state) {
    const SumPlan plan = PlanSums(*t, kFields, bit);
    const ColumnSums s = RunSums(*t, plan);
    benchmark::DoNotOptimize(s.units.data());
    state.counters["rows"] = double(s.rows);
  }
}

void BareSum(benchmark::State &state) {
  const char *sql =
      state.range(0) == 0
          ? "SELECT COUNT(*), SUM(\"Kwota\"), SUM(\"@P\") FROM \"NPrzelew.DB\""
          : "SELECT COUNT(*), SUM(\"Kwota\"), SUM(\"@P\") FROM \"NPrzelew.DB\" WHERE (\"@P\" & 1) <> 0";
  for (auto _ : state) {
    sqlite3_stmt *s = nullptr;
    sqlite3_prepare_v2(Shared().db.handle(), sql, -1, &s, nullptr);
    sqlite3_step(s);
    state.counters["rows"] = double(sqlite3_column_int64(s, 0));
    benchmark::DoNotOptimize(sqlite3_column_int64(s, 1));
    sqlite3_finalize(s);
  }
}

} // namespace

// Argument: the user's highlight bit (0: every row; 1: user 1's highlighted rows).
BENCHMARK(Sums)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BareSum)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
