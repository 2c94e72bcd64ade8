// The built-in report "Odbiorcy sumarycznie" over the transfers module's register of 1,000,000
// transfers (5,000 recipients), the whole register shown: the run copies the report's columns into
// the private working table, groups them with the stored query and copies the result into its own
// private table. Beside it, bare SQLite on its own connection copying the same two columns into a
// temporary table and grouping them. Aim: the run within twice the bare work.
#include "przdm_firm.h"

#include "reports/report_engine.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QCoreApplication>

using namespace dz;
using namespace dz::bench;

namespace {

class WholeRegister : public ReportOwner {
public:
  explicit WholeRegister(ZTable &t) : table(t) {}
  Dataset &ReportDataset() override { return table; }
  QString ReportOwnerName() const override { return QStringLiteral("NPrzelew.DB"); }
  int ReportSetNumber() const override { return 8; }
  bool ShowSystemColumns() const override { return false; }
  void ApplyFilter() override {}
  ZTable &table;
};

struct Reports {
  Reports() : r(kMillion), owner(r.przdm->NPrzelewT) {
    ZTable &t = r.przdm->NPrzelewT;
    t.cancelRange();
    engine = std::make_unique<ReportEngine>(*r.dm, r.env.settings);
    r.dm->ZestawT.EnsureOpen();
    r.dm->ZestawT.OwnerWindow = engine.get();
    engine->SetOwner(&owner);
    engine->CreateWorkTable();
    engine->InstallReportSetIfDue();
    r.dm->ZestawT.locate(QStringLiteral("Nazwa"), QStringLiteral("Odbiorcy sumarycznie"));
  }
  ~Reports() {
    engine.reset();
    r.dm->ZestawT.OwnerWindow = nullptr;
  }
  Register r;
  WholeRegister owner;
  std::unique_ptr<ReportEngine> engine;
};

Reports &Fixture() {
  static Reports *f = new Reports;
  return *f;
}

void BM_RecipientsSummary(benchmark::State &state) {
  Reports &f = Fixture();
  qint64 groups = 0;
  for (auto _ : state) {
    Dataset &d = f.engine->RunReport();
    groups += d.recordCount();
  }
  benchmark::DoNotOptimize(groups);
  state.counters["groups"] = static_cast<double>(groups) / static_cast<double>(state.iterations());
}

void Exec(sqlite3 *db, const char *sql) {
  char *err = nullptr;
  if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
    fprintf(stderr, "%s\n", err ? err : "");
    sqlite3_free(err);
    std::abort();
  }
}

void BM_BareCopyAndGroup(benchmark::State &state) {
  Fixture();
  sqlite3 *db = nullptr;
  const QByteArray path = (Vars().FirmDir + QStringLiteral("/") + Database::fileName()).toUtf8();
  sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READONLY, nullptr);
  qint64 groups = 0;
  for (auto _ : state) {
    Exec(db, "BEGIN");
    Exec(db, "DROP TABLE IF EXISTS temp.w; DROP TABLE IF EXISTS temp.r");
    Exec(db, "CREATE TEMP TABLE w (\"Nazwa odbiorcy 1\" TEXT, \"Kwota\" INTEGER)");
    Exec(
        db,
        "INSERT INTO temp.w SELECT \"Nazwa odbiorcy 1\", \"Kwota\" FROM main.\"NPrzelew.DB\" ORDER BY rowid");
    Exec(db,
         "CREATE TEMP TABLE r AS SELECT \"Nazwa odbiorcy 1\", SUM(\"Kwota\") AS s FROM temp.w GROUP BY 1");
    Exec(db, "COMMIT");
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM temp.r", -1, &st, nullptr);
    sqlite3_step(st);
    groups += sqlite3_column_int64(st, 0);
    sqlite3_finalize(st);
  }
  sqlite3_close(db);
  benchmark::DoNotOptimize(groups);
  state.counters["groups"] = static_cast<double>(groups) / static_cast<double>(state.iterations());
}

BENCHMARK(BM_RecipientsSummary)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3);
BENCHMARK(BM_BareCopyAndGroup)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3);

} // namespace

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  delete &Fixture();
  benchmark::Shutdown();
  return 0;
}
