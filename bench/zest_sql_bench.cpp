// An SQL report over 1,000,000 transfers: the definition's SELECT opened to its first screen of
// 30 rows and then sorted by a title click (run again with the column's ORDER BY and opened to its
// first screen). Beside it, bare SQLite on its own connection materialising the same rows into a
// temporary table, unsorted and sorted, and reading the same first screens; and, timed in pairs,
// the bare statement reading only those screens (the window's aim: the first screen at once, a
// title click within 1.5 times the bare ORDER BY … LIMIT), and the whole sorted result copied in
// the window's idle slices beside the engine's own copy of it.
#include "paired_timing.h"
#include "transfers_table.h"

#include "platform/db_dataset.h"
#include "reports/zest_sql.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

using namespace dz;
using namespace dz::bench;

namespace {

const QString kDefinition =
    QStringLiteral("SELECT A.\"Nazwa odbiorcy 1\", A.\"Kwota\", A.\"Data\", A.\"Tytułem 1\"\r\n"
                   "FROM NPrzelew.DB A\r\n");
constexpr int kScreen = 30;

qint64 FirstScreen(Dataset &d) {
  qint64 n = 0;
  d.first();
  for (int i = 0; i < kScreen && !d.eof(); ++i, d.next())
    for (int c = 0; c < d.fieldCount(); ++c)
      n += d.field(c).displayText().size();
  return n;
}

void BM_ZestSqlOpenAndTitleSort(benchmark::State &state) {
  Env &env = Shared();
  ZestSqlQuery query(env.db, 1);
  const QString sorted = ApplyOrderBy(kDefinition, QStringLiteral("Kwota"), false, nullptr);
  qint64 shown = 0;
  for (auto _ : state) {
    shown += FirstScreen(query.Open(kDefinition));
    shown += FirstScreen(query.Open(sorted));
  }
  query.Close();
  benchmark::DoNotOptimize(shown);
}

void Exec(sqlite3 *db, const char *sql) {
  char *err = nullptr;
  if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
    fprintf(stderr, "%s\n", err ? err : "");
    sqlite3_free(err);
    std::abort();
  }
}

qint64 BareScreen(sqlite3 *db) {
  sqlite3_stmt *st = nullptr;
  sqlite3_prepare_v2(db, "SELECT * FROM temp.r ORDER BY rowid LIMIT 30", -1, &st, nullptr);
  qint64 n = 0;
  while (sqlite3_step(st) == SQLITE_ROW)
    for (int c = 0; c < sqlite3_column_count(st); ++c)
      n += sqlite3_column_bytes(st, c);
  sqlite3_finalize(st);
  return n;
}

void BM_BareMaterialiseTwice(benchmark::State &state) {
  Shared();
  sqlite3 *db = nullptr;
  const QByteArray path = (Folder() + QStringLiteral("/") + Database::fileName()).toUtf8();
  if (sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
    std::abort();
  const char *select = "SELECT \"Nazwa odbiorcy 1\", \"Kwota\", \"Data\", \"Tytułem 1\" FROM \"NPrzelew.DB\"";
  const QByteArray plain = QByteArray("CREATE TEMP TABLE r AS ") + select;
  const QByteArray ordered = plain + " ORDER BY \"Kwota\"";
  qint64 shown = 0;
  for (auto _ : state) {
    Exec(db, plain.constData());
    shown += BareScreen(db);
    Exec(db, "DROP TABLE temp.r");
    Exec(db, ordered.constData());
    shown += BareScreen(db);
    Exec(db, "DROP TABLE temp.r");
  }
  sqlite3_close(db);
  benchmark::DoNotOptimize(shown);
}

// The window's aim beside the statement itself: its first screen, and the screen of a title click
// read by a bare ORDER BY … LIMIT (timed in pairs).
void BM_ZestSqlBesideBareScreens(benchmark::State &state) {
  Env &env = Shared();
  ZestSqlQuery query(env.db, 1);
  const QString sorted = ApplyOrderBy(kDefinition, QStringLiteral("Kwota"), false, nullptr);
  const char *select = "SELECT \"Nazwa odbiorcy 1\", \"Kwota\", \"Data\", \"Tytułem 1\" FROM \"NPrzelew.DB\"";
  const QByteArray plain = QByteArray(select) + " LIMIT 30";
  const QByteArray ordered = QByteArray(select) + " ORDER BY \"Kwota\" LIMIT 30";
  qint64 shown = 0;
  const auto bare = [&](const QByteArray &sql) {
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(env.db.handle(), sql.constData(), -1, &st, nullptr);
    while (sqlite3_step(st) == SQLITE_ROW)
      for (int c = 0; c < sqlite3_column_count(st); ++c)
        shown += sqlite3_column_bytes(st, c);
    sqlite3_finalize(st);
  };
  // What the window does while idle between two runs: the rest of the result copied, the earlier
  // one cleared.
  const auto idle = [&] {
    while (query.ContinueCopy(8)) {
    }
  };
  const auto bareCopy = [&](const QByteArray &sql) {
    Exec(env.db.handle(), (QByteArray("CREATE TEMP TABLE bare_r AS ") + sql).constData());
    Exec(env.db.handle(), "DROP TABLE temp.bare_r");
  };
  for (auto _ : state) {
    Report(state, "SQL report, first screen",
           TimePairs(
               5, [&] { shown += FirstScreen(query.Open(kDefinition)); }, [&] { bare(plain); }, idle));
    Report(state, "SQL report, title click",
           TimePairs(
               5, [&] { shown += FirstScreen(query.Open(sorted)); }, [&] { bare(ordered); }, idle));
    Report(state, "SQL report, whole sorted copy",
           TimePairs(
               3,
               [&] {
                 shown += FirstScreen(query.Open(sorted));
                 idle();
               },
               [&] { bareCopy(QByteArray(select) + " ORDER BY \"Kwota\""); }, idle));
  }
  query.Close();
  benchmark::DoNotOptimize(shown);
}

// A title click alone, for a profile: the rest of each result copied and the earlier one cleared
// outside the timed part.
void BM_ZestSqlTitleClick(benchmark::State &state) {
  Env &env = Shared();
  ZestSqlQuery query(env.db, 1);
  const QString sorted = ApplyOrderBy(kDefinition, QStringLiteral("Kwota"), false, nullptr);
  qint64 shown = 0;
  for (auto _ : state) {
    state.PauseTiming();
    while (query.ContinueCopy(8)) {
    }
    state.ResumeTiming();
    shown += FirstScreen(query.Open(sorted));
  }
  query.Close();
  benchmark::DoNotOptimize(shown);
}

} // namespace

BENCHMARK(BM_ZestSqlTitleClick)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_ZestSqlBesideBareScreens)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZestSqlOpenAndTitleSort)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_BareMaterialiseTwice)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_MAIN();
