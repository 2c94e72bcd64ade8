// The selection dialog's run over 1,000,000 rows: a condition that finds 100,000 of them, its text
// run as the read-only query and the rows found highlighted for the user within the window's view,
// beside bare SQLite selecting the same rows and setting the same bit in one UPDATE.
#include "foundation/highlight_rules.h"
#include "foundation/progvars.h"
#include "foundation/scripted_messages.h"
#include "foundation/ztable.h"
#include "lists/selection_conditions.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QCoreApplication>
#include <QDir>

using namespace dz;

namespace {

constexpr int kRows = 1000000;
const QString kTable = QStringLiteral("NPrzelew.DB");
// Amounts are spread evenly below 10,000.00: under 1,000.00 are a tenth of the rows.
const QString kCondition = QStringLiteral("SELECT A.'@I' FROM NPrzelew.DB A WHERE A.'Kwota'<1000");
const char *kBareWhere = "\"Kwota\" < 10000000";

QString Folder() {
  static const QString f = [] {
    const QString dir = QDir::tempPath() + QStringLiteral("/dz_bench_1m_selection");
    QDir().mkpath(dir);
    Database db(dir);
    if (db.tableExists(kTable) &&
        db.scalar(QStringLiteral("SELECT COUNT(*) FROM \"NPrzelew.DB\"")).toInt() == kRows)
      return dir;
    if (db.tableExists(kTable))
      db.dropTable(kTable);
    TableDef t;
    t.name = kTable;
    t.fields = {{QStringLiteral("@I"), FieldType::AutoInc, 0, false},
                {QStringLiteral("@P"), FieldType::Long, 0, false},
                {QStringLiteral("Kwota"), FieldType::Money, 0, false},
                {QStringLiteral("Nazwa odbiorcy 1"), FieldType::Alpha, 54, false},
                {QStringLiteral("Data"), FieldType::Date, 0, false}};
    t.indexes = {{QString(), {QStringLiteral("@I")}, true, false, false, true}};
    db.createTable(t);
    Database::Transaction tx(db);
    Statement ins = db.prepare(QStringLiteral(
        "INSERT INTO \"NPrzelew.DB\" (\"@P\", \"Kwota\", \"Nazwa odbiorcy 1\", \"Data\") VALUES (0,?,?,?)"));
    for (int i = 0; i < kRows; ++i) {
      ins.reset();
      ins.bindAll({qint64((i * 7919LL) % 100000000), QStringLiteral("Kowalski %1").arg(i),
                   QDate(2000, 1, 1).addDays(i % 4000).toString(Qt::ISODate)});
      ins.step();
    }
    tx.commit();
    return dir;
  }();
  return f;
}

Database &Db() {
  static Database db(Folder());
  return db;
}

void ClearHighlights() {
  Db().exec(QStringLiteral("UPDATE \"NPrzelew.DB\" SET \"@P\" = 0 WHERE \"@P\" <> 0"));
}

void BM_SelectionRunAndHighlight(benchmark::State &state) {
  ScriptedMessages quiet([](const QString &) {});
  ScopedUserMessages scope(&quiet);
  SetCurrentUserNo(1);
  ZTable t;
  t.setDatabase(&Db());
  t.FolderFixed = true;
  t.setTableName(kTable);
  t.open();
  int found = 0;
  for (auto _ : state) {
    state.PauseTiming();
    ClearHighlights();
    state.ResumeTiming();
    const std::vector<qint64> ids = RunSelectionQuery(t, kCondition);
    found = ApplySelectionHighlights(t, ids, true).changed;
  }
  state.counters["rows"] = found;
}
BENCHMARK(BM_SelectionRunAndHighlight)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_BareSelectThenUpdate(benchmark::State &state) {
  int found = 0;
  for (auto _ : state) {
    state.PauseTiming();
    ClearHighlights();
    state.ResumeTiming();
    sqlite3_stmt *s = nullptr;
    sqlite3_prepare_v2(Db().handle(),
                       QStringLiteral("SELECT \"@I\" FROM \"NPrzelew.DB\" WHERE %1").arg(kBareWhere).toUtf8(),
                       -1, &s, nullptr);
    std::vector<qint64> ids;
    while (sqlite3_step(s) == SQLITE_ROW)
      ids.push_back(sqlite3_column_int64(s, 0));
    sqlite3_finalize(s);
    sqlite3_exec(Db().handle(), "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_prepare_v2(Db().handle(), "UPDATE \"NPrzelew.DB\" SET \"@P\" = \"@P\" | 1 WHERE \"@I\" = ?", -1,
                       &s, nullptr);
    for (qint64 id : ids) {
      sqlite3_bind_int64(s, 1, id);
      sqlite3_step(s);
      sqlite3_reset(s);
    }
    sqlite3_finalize(s);
    sqlite3_exec(Db().handle(), "COMMIT", nullptr, nullptr, nullptr);
    found = static_cast<int>(ids.size());
  }
  state.counters["rows"] = found;
}
BENCHMARK(BM_BareSelectThenUpdate)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_BareOneUpdate(benchmark::State &state) {
  for (auto _ : state) {
    state.PauseTiming();
    ClearHighlights();
    state.ResumeTiming();
    sqlite3_exec(
        Db().handle(),
        QStringLiteral("UPDATE \"NPrzelew.DB\" SET \"@P\" = \"@P\" | 1 WHERE %1").arg(kBareWhere).toUtf8(),
        nullptr, nullptr, nullptr);
  }
}
BENCHMARK(BM_BareOneUpdate)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  Vars().MainDir = QDir::tempPath();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
