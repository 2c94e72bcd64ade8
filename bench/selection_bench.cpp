// The selection dialog's run over 1,000,000 rows: a condition that finds 100,000 of them highlighted
// for the user within the window's view, by one UPDATE over the condition's statement and by the
// finder, each beside bare SQLite setting the same bit in one UPDATE (timed in pairs).
#include "foundation/highlight_rules.h"
#include "foundation/progvars.h"
#include "foundation/scripted_messages.h"
#include "foundation/ztable.h"
#include "lists/selection_conditions.h"
#include "paired_timing.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QCoreApplication>
#include <QDir>

using namespace dz;
using dz::bench::Report;
using dz::bench::TimePairs;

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

std::unique_ptr<ZTable> OpenTable() {
  auto t = std::make_unique<ZTable>();
  t->setDatabase(&Db());
  t->FolderFixed = true;
  t->setTableName(kTable);
  t->open();
  return t;
}

// Bare: the same rows get the same bit in one UPDATE.
void BareOneUpdate() {
  sqlite3_exec(
      Db().handle(),
      QStringLiteral("UPDATE \"NPrzelew.DB\" SET \"@P\" = \"@P\" | 1 WHERE %1").arg(kBareWhere).toUtf8(),
      nullptr, nullptr, nullptr);
}

// The dialog's run: the condition's statement as the subquery of one UPDATE within the view.
void BM_SelectionOneStatement(benchmark::State &state) {
  ScriptedMessages quiet([](const QString &) {});
  ScopedUserMessages scope(&quiet);
  SetCurrentUserNo(1);
  const std::unique_ptr<ZTable> t = OpenTable();
  int changed = 0;
  for (auto _ : state)
    Report(state, "selection, one UPDATE",
           TimePairs(
               11,
               [&] {
                 const SelectionRun run = PrepareSelectionRun(*t, kCondition);
                 changed = ApplySelectionRun(*t, run, true).changed;
               },
               BareOneUpdate, ClearHighlights));
  state.counters["rows"] = changed;
}
BENCHMARK(BM_SelectionOneStatement)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

// The way a view SQL cannot hold takes: the statement's rows read, then found one by one in the
// view (what every run did before).
void BM_SelectionByFinder(benchmark::State &state) {
  ScriptedMessages quiet([](const QString &) {});
  ScopedUserMessages scope(&quiet);
  SetCurrentUserNo(1);
  const std::unique_ptr<ZTable> t = OpenTable();
  int changed = 0;
  for (auto _ : state)
    Report(
        state, "selection, finder",
        TimePairs(
            3,
            [&] { changed = ApplySelectionHighlights(*t, RunSelectionQuery(*t, kCondition), true).changed; },
            BareOneUpdate, ClearHighlights));
  state.counters["rows"] = changed;
}
BENCHMARK(BM_SelectionByFinder)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  Vars().MainDir = QDir::tempPath();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
