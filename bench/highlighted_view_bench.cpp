// The highlighted-only view of a list window's table: 10 rows highlighted by the user among
// 1,000,000. The view opened on the table class with its first screen of 30 rows shown in the grid,
// and the view read again and counted; each timed in pairs beside bare sqlite3 reading the same rows.
// For comparison, the same view as a record filter asked about every row.
#include "foundation/highlight_rules.h"
#include "foundation/progvars.h"
#include "foundation/ztable.h"
#include "lists/ui/list_grid.h"
#include "paired_timing.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QApplication>
#include <QDate>
#include <QDir>
#include <QHeaderView>
#include <QPixmap>

using namespace dz;
using dz::bench::Report;
using dz::bench::TimePairs;

namespace {

constexpr int kRows = 1000000;
constexpr int kHighlighted = 10;
constexpr int kScreen = 30;
const QString kTable = QStringLiteral("NPrzelew.DB");

TableDef Transfers() {
  TableDef t;
  t.name = kTable;
  t.fields = {{QStringLiteral("@I"), FieldType::AutoInc, 0, false},
              {QStringLiteral("@P"), FieldType::Long, 0, false},
              {QStringLiteral("Kwota"), FieldType::Money, 0, false},
              {QStringLiteral("Nazwa odbiorcy 1"), FieldType::Alpha, 54, false},
              {QStringLiteral("Tytułem 1"), FieldType::Alpha, 54, false},
              {QStringLiteral("Data"), FieldType::Date, 0, false}};
  t.indexes = {{QString(), {QStringLiteral("@I")}, true, false, false, true}};
  return t;
}

// Built once in the temporary folder and reused: every row unhighlighted but ten spread over the
// table, highlighted by user 1.
QString Folder() {
  static const QString f = [] {
    const QString dir = QDir::tempPath() + QStringLiteral("/dz_bench_1m_highlights");
    QDir().mkpath(dir);
    Database db(dir);
    if (db.tableExists(kTable) &&
        db.scalar(QStringLiteral("SELECT COUNT(*) FROM \"NPrzelew.DB\" WHERE \"@P\" <> 0")).toInt() ==
            kHighlighted &&
        db.scalar(QStringLiteral("SELECT COUNT(*) FROM \"NPrzelew.DB\"")).toInt() == kRows)
      return dir;
    if (db.tableExists(kTable))
      db.dropTable(kTable);
    db.createTable(Transfers());
    Database::Transaction t(db);
    Statement ins =
        db.prepare(QStringLiteral("INSERT INTO \"NPrzelew.DB\" (\"@P\", \"Kwota\", \"Nazwa odbiorcy 1\", "
                                  "\"Tytułem 1\", \"Data\") VALUES (?,?,?,?,?)"));
    for (int i = 0; i < kRows; ++i) {
      ins.reset();
      const bool marked = i % (kRows / kHighlighted) == kRows / kHighlighted / 2;
      ins.bindAll({qint64(marked ? 1 : 0), qint64((i * 7919LL) % 100000000),
                   QStringLiteral("Kowalski %1").arg(i), QStringLiteral("Faktura %1/2011").arg(i),
                   QDate(2000, 1, 1).addDays(i % 4000).toString(Qt::ISODate)});
      ins.step();
    }
    t.commit();
    return dir;
  }();
  return f;
}

Database &Db() {
  static Database db(Folder());
  return db;
}

struct Grid {
  Grid() {
    grid.gridModel()->setColumns({{QStringLiteral("Nazwa odbiorcy 1"), {}, 0},
                                  {QStringLiteral("Kwota"), {}, 0},
                                  {QStringLiteral("Data"), {}, 0},
                                  {QStringLiteral("Tytułem 1"), {}, 0}});
    const int rowHeight = grid.verticalHeader()->defaultSectionSize();
    grid.resize(900, grid.horizontalHeader()->sizeHint().height() + kScreen * rowHeight +
                         2 * grid.frameWidth() + 2);
    grid.gridModel()->setScreenRows(kScreen);
    grid.gridModel()->setHighlightBit(HighlightBit(1));
    pixmap = QPixmap(grid.size());
  }
  void Paint() { grid.render(&pixmap); }
  TListGrid grid;
  QPixmap pixmap;
};

Grid &SharedGrid() {
  static Grid g;
  return g;
}

// The window's table with the highlighted-only view switched on, as the list window leaves it.
std::unique_ptr<ZTable> HighlightedView() {
  auto t = std::make_unique<ZTable>();
  t->setDatabase(&Db());
  t->FolderFixed = true;
  t->setTableName(kTable);
  t->HighlightedOnly = true;
  t->setFiltered(true);
  return t;
}

// Bare: a statement prepared, stepped over at most `limit` rows (each column read), finalised.
int Bare(const char *sql, int limit) {
  sqlite3_stmt *s = nullptr;
  sqlite3_prepare_v2(Db().handle(), sql, -1, &s, nullptr);
  sqlite3_bind_int64(s, 1, HighlightBit(1));
  int n = 0;
  while (n < limit && sqlite3_step(s) == SQLITE_ROW) {
    for (int c = 0; c < sqlite3_column_count(s); ++c)
      benchmark::DoNotOptimize(sqlite3_column_text(s, c));
    ++n;
  }
  sqlite3_finalize(s);
  return n;
}

const char *const kBareScreen =
    "SELECT rowid, \"@I\", \"@P\", \"Kwota\", \"Nazwa odbiorcy 1\", \"Tytułem 1\", "
    "\"Data\" FROM \"NPrzelew.DB\" WHERE (\"@P\" & ?) <> 0 ORDER BY \"@I\" LIMIT 30";
const char *const kBareCount = "SELECT COUNT(*) FROM \"NPrzelew.DB\" WHERE (\"@P\" & ?) <> 0";

// The view opened with its first screen painted, beside the bare read of that screen (in pairs).
void BM_HighlightedViewOpen(benchmark::State &state) {
  Grid &g = SharedGrid();
  int rows = 0;
  const auto work = [&] {
    auto t = HighlightedView();
    t->open();
    g.grid.gridModel()->setDataset(t.get());
    g.Paint();
    g.grid.gridModel()->setDataset(nullptr);
    rows = t->recordCount();
  };
  for (auto _ : state)
    Report(state, "highlighted view, open", TimePairs(7, work, [] { Bare(kBareScreen, kScreen); }));
  if (rows != kHighlighted)
    state.SkipWithError("the view does not hold the highlighted rows");
}
BENCHMARK(BM_HighlightedViewOpen)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

// The open view read again and counted, beside the bare count of the same rows (in pairs).
void BM_HighlightedViewCount(benchmark::State &state) {
  auto t = HighlightedView();
  t->open();
  int rows = 0, bareRows = 0;
  const auto work = [&] {
    t->refresh();
    rows = t->recordCount();
  };
  const auto bare = [&] {
    sqlite3_stmt *s = nullptr;
    sqlite3_prepare_v2(Db().handle(), kBareCount, -1, &s, nullptr);
    sqlite3_bind_int64(s, 1, HighlightBit(1));
    sqlite3_step(s);
    bareRows = sqlite3_column_int(s, 0);
    sqlite3_finalize(s);
  };
  for (auto _ : state)
    Report(state, "highlighted view, refresh + count", TimePairs(7, work, bare));
  if (rows != bareRows)
    state.SkipWithError("the view counted other rows than the bare COUNT");
}
BENCHMARK(BM_HighlightedViewCount)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

// The view as a record filter asked about each row, as it was before it became SQL.
void RecordFilterViewOpen(benchmark::State &state) {
  Grid &g = SharedGrid();
  for (auto _ : state) {
    Dataset ds(&Db());
    ds.setTableName(kTable);
    ds.onFilterRecord = [](Dataset &d) {
      return HighlightBitSet(d.fieldByName(QStringLiteral("@P")).asInt64(), 1);
    };
    ds.setFiltered(true);
    ds.open();
    g.grid.gridModel()->setDataset(&ds);
    g.Paint();
    g.grid.gridModel()->setDataset(nullptr);
  }
}

} // namespace

BENCHMARK(RecordFilterViewOpen)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

int main(int argc, char **argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv))
    return 1;
  ResetProgramVars();
  SetCurrentUserNo(1);
  Db();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
