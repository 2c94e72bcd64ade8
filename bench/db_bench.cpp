// The table layer's cursor against bare sqlite3 calls on the same 1,000,000-row table: open at
// either end, scroll, locate, filter and a full walk.
#include "platform/db_database.h"
#include "platform/db_dataset.h"
#include "transfers_table.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QDir>
#include <QFileInfo>

using namespace dz;

namespace {

using namespace dz::bench;

// Reads each column with the accessor matching its stored type, so sqlite3 does no type
// conversion. DoNotOptimize keeps the compiler from dropping reads whose values nobody uses. NULL
// and blob columns fall to the default branch and cost only the type check.
void ReadAll(sqlite3_stmt *s) {
  int n = sqlite3_column_count(s);
  for (int c = 0; c < n; ++c) {
    switch (sqlite3_column_type(s, c)) {
    case SQLITE_INTEGER:
      benchmark::DoNotOptimize(sqlite3_column_int64(s, c));
      break;
    case SQLITE_FLOAT:
      benchmark::DoNotOptimize(sqlite3_column_double(s, c));
      break;
    case SQLITE_TEXT:
      benchmark::DoNotOptimize(sqlite3_column_text(s, c));
      // Asked for after the text, because fetching the text may convert its encoding and so change
      // the byte count.
      benchmark::DoNotOptimize(sqlite3_column_bytes(s, c));
      break;
    default:
      break;
    }
  }
}

// Bare: one statement prepared, stepped over `limit` rows, read, finalised.
int Bare(const char *sql, int limit, qint64 param = -1) {
  // Preparing inside the call means every benchmark iteration pays for compiling the SQL as well
  // as stepping it. A negative `param` means nothing to bind, so negative values cannot be passed
  // to a query.
  sqlite3_stmt *s = nullptr;
  sqlite3_prepare_v2(Shared().db.handle(), sql, -1, &s, nullptr);
  if (param >= 0)
    sqlite3_bind_int64(s, 1, param);
  int n = 0;
  // A negative `limit` runs to the end of the result. The count is tested before the step, so no
  // row beyond the limit is fetched: with limit 1 and SQL saying LIMIT 64, one step is made.
  while ((limit < 0 || n < limit) && sqlite3_step(s) == SQLITE_ROW) {
    ReadAll(s);
    ++n;
  }
  sqlite3_finalize(s);
  return n;
}

// The quotes are required: names such as "@I" or "Nazwa odbiorcy 1" are not valid bare
// identifiers.
const char *kCols =
    "rowid, \"@I\", \"@P\", \"Waluta\", \"Kwota\", \"Zus\", \"Nazwa odbiorcy 1\", \"Nazwa odbiorcy 2\", "
    "\"Tytułem 1\", \"Data\", \"Nr rachunku odbiorcy\"";

std::string Sql(const char *rest) {
  return std::string("SELECT ") + kCols + " FROM \"NPrzelew.DB\" " + rest;
}

// The Dataset is built inside the loop, so construction, open and destruction are all timed.
void OpenFirst(benchmark::State &state) {
  for (auto _ : state) {
    Dataset ds(&Shared().db);
    ds.setTableName(kTable);
    ds.setIndexName(QStringLiteral("Wg daty"));
    ds.open();
    benchmark::DoNotOptimize(ds.fieldByName(QStringLiteral("Kwota")).asMoneyUnits());
  }
}
void BareOpenFirst(benchmark::State &state) {
  std::string sql = Sql("ORDER BY \"Data\", rowid LIMIT 64");
  for (auto _ : state)
    benchmark::DoNotOptimize(Bare(sql.c_str(), 1));
}

void OpenLast(benchmark::State &state) {
  for (auto _ : state) {
    Dataset ds(&Shared().db);
    ds.setTableName(kTable);
    ds.setIndexName(QStringLiteral("Wg daty"));
    ds.open();
    ds.last();
    benchmark::DoNotOptimize(ds.fieldByName(QStringLiteral("Kwota")).asMoneyUnits());
  }
}
void BareOpenLast(benchmark::State &state) {
  // Both keys are descending, which makes this the exact reverse of the BareOpenFirst order, ties
  // on the date included.
  std::string sql = Sql("ORDER BY \"Data\" DESC, rowid DESC LIMIT 64");
  for (auto _ : state)
    benchmark::DoNotOptimize(Bare(sql.c_str(), 1));
}

void Scroll100(benchmark::State &state) {
  Dataset ds(&Shared().db);
  ds.setTableName(kTable);
  ds.setIndexName(QStringLiteral("wg Nazwy"));
  ds.open();
  for (auto _ : state) {
    // Rewinding makes each iteration cover the same rows. From row 1, 100 next() calls end on row
    // 101, hence the 101 in the bare query.
    ds.first();
    for (int i = 0; i < 100; ++i)
      ds.next();
    benchmark::DoNotOptimize(ds.fieldByName(QStringLiteral("Kwota")).asMoneyUnits());
  }
}
void BareScroll100(benchmark::State &state) {
  std::string sql = Sql("ORDER BY \"Nazwa odbiorcy 1\" COLLATE PL_NOCASE, rowid LIMIT 101");
  for (auto _ : state)
    benchmark::DoNotOptimize(Bare(sql.c_str(), 101));
}

void Locate(benchmark::State &state) {
  Dataset ds(&Shared().db);
  ds.setTableName(kTable);
  ds.setIndexName(QStringLiteral("Wg daty"));
  ds.open();
  qint64 id = 1;
  for (auto _ : state) {
    // Scatters lookups over 1..kRows; the final +1 keeps 0 out. With 1,000,000 rows, 1 gives 7933,
    // then 821441. The product can pass 32 bits, so `id` must stay 64-bit. BareLocate repeats the
    // same sequence and must change with it.
    id = (id * 7919 + 13) % kRows + 1;
    benchmark::DoNotOptimize(ds.locate(QStringLiteral("@I"), QVariant(id)));
  }
}
void BareLocate(benchmark::State &state) {
  std::string sql = Sql("WHERE rowid = ?");
  qint64 id = 1;
  for (auto _ : state) {
    id = (id * 7919 + 13) % kRows + 1;
    benchmark::DoNotOptimize(Bare(sql.c_str(), 1, id));
  }
}

void Filter(benchmark::State &state) {
  Dataset ds(&Shared().db);
  ds.setTableName(kTable);
  ds.open();
  bool flip = false;
  for (auto _ : state) {
    // Alternating the threshold gives setFilter a different expression from the one before on
    // every pass.
    flip = !flip;
    ds.setFilter(flip ? QStringLiteral("[Kwota] > 9990") : QStringLiteral("[Kwota] > 9980"));
    ds.setFiltered(true);
    benchmark::DoNotOptimize(ds.fieldByName(QStringLiteral("Kwota")).asMoneyUnits());
  }
}
void BareFilter(benchmark::State &state) {
  std::string sql = Sql("WHERE \"Kwota\" > ? ORDER BY rowid LIMIT 64");
  bool flip = false;
  for (auto _ : state) {
    flip = !flip;
    // The bound values are the filter's thresholds times 10,000: 9990 becomes 99900000. Both
    // benchmarks start with the higher one.
    benchmark::DoNotOptimize(Bare(sql.c_str(), 64, flip ? 99900000 : 99800000));
  }
}

void FullWalk(benchmark::State &state) {
  Dataset ds(&Shared().db);
  ds.setTableName(kTable);
  ds.open();
  for (auto _ : state) {
    int n = 0;
    // Only moves the cursor and counts; the bare walk also reads every column through ReadAll.
    for (ds.first(); !ds.eof(); ds.next())
      ++n;
    if (n != kRows)
      state.SkipWithError("wrong row count");
  }
}
void BareFullWalk(benchmark::State &state) {
  std::string sql = Sql("ORDER BY rowid");
  for (auto _ : state)
    if (Bare(sql.c_str(), -1) != kRows)
      state.SkipWithError("wrong row count");
}

} // namespace

// Pastes Bare onto the name, so DZ_PAIR(Locate, 5) registers Locate and BareLocate with equal
// settings. Each half ends in its own semicolon, so uses need none.
#define DZ_PAIR(name, reps)                                                                                  \
  BENCHMARK(name)->Unit(benchmark::kMicrosecond)->Repetitions(reps)->ReportAggregatesOnly(true);             \
  BENCHMARK(Bare##name)->Unit(benchmark::kMicrosecond)->Repetitions(reps)->ReportAggregatesOnly(true);
DZ_PAIR(OpenFirst, 5)
DZ_PAIR(OpenLast, 5)
DZ_PAIR(Scroll100, 5)
DZ_PAIR(Locate, 5)
DZ_PAIR(Filter, 5)
BENCHMARK(FullWalk)->Unit(benchmark::kMillisecond)->Repetitions(3)->Iterations(1)->ReportAggregatesOnly(true);
// The full walks are registered without DZ_PAIR because they need milliseconds and a fixed
// iteration count: one pass already covers the whole table, so three repetitions make three walks.
BENCHMARK(BareFullWalk)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(3)
    ->Iterations(1)
    ->ReportAggregatesOnly(true);

BENCHMARK_MAIN();
