// The list windows' search over the 1,000,000-row table: the quick search (the engine's locate by
// the start of a name, one call), alone and in a window's grid with its screen painted after, and a
// scan that finds nothing (every row read, turned into text and compared), beside bare sqlite3
// statements doing the same and the table layer's own full walk.
#include "foundation/ztable.h"
#include "lists/find_rules.h"
#include "lists/ui/list_grid.h"
#include "transfers_table.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QApplication>
#include <QHeaderView>
#include <QPixmap>

using namespace dz;
using namespace dz::bench;

namespace {

const QString kName = QStringLiteral("Nazwa odbiorcy 1");

std::unique_ptr<ZTable> Table() {
  auto t = std::make_unique<ZTable>(&Shared().db);
  t->FolderFixed = true;
  t->setTableName(kTable);
  t->open();
  return t;
}

FindRequest Request(const QString &text, bool quick) {
  FindRequest r;
  r.field = kName;
  r.fieldCaption = kName;
  r.text = text;
  r.quick = quick;
  r.beginning = quick;
  r.fragment = !quick;
  return r;
}

void QuickSearch(benchmark::State &state) {
  auto t = Table();
  for (auto _ : state) {
    t->first();
    if (FindInTable(*t, Request(QStringLiteral("wiśniewski 999995"), true), false) != FindResult::Found)
      state.SkipWithError("not found");
  }
}

// The window's part of a search: its grid let go while the table is detached and bound again after.
struct GridWindow : TableOwner {
  GridWindow() {
    grid.gridModel()->setColumns({{QStringLiteral("Lp"), QStringLiteral("Lp"), 6},
                                  {kName, {}, 0},
                                  {QStringLiteral("Kwota"), {}, 0},
                                  {QStringLiteral("Data"), {}, 0},
                                  {QStringLiteral("Zus"), {}, 0},
                                  {QStringLiteral("Tytułem 1"), {}, 0}});
    const int rowHeight = grid.verticalHeader()->defaultSectionSize();
    grid.resize(900,
                grid.horizontalHeader()->sizeHint().height() + 30 * rowHeight + 2 * grid.frameWidth() + 2);
    grid.gridModel()->setScreenRows(30);
    pixmap = QPixmap(grid.size());
  }
  void TableMessage(ZTable &table, int message, std::intptr_t, std::intptr_t) override {
    if (message == UM_DISABLELIST)
      grid.gridModel()->setDataset(nullptr);
    else if (message == UM_ENABLELIST)
      grid.gridModel()->setDataset(&table);
  }
  TListGrid grid;
  QPixmap pixmap;
};

// One quick search in a window: the locate and the one screen painted after it.
void QuickSearchOnScreen(benchmark::State &state) {
  auto t = Table();
  t->setIndexName(QStringLiteral("wg Nazwy"));
  GridWindow w;
  w.grid.gridModel()->setDataset(t.get());
  t->OwnerWindow = &w;
  int n = 0;
  for (auto _ : state) {
    state.PauseTiming();
    w.grid.gridModel()->first();
    const QString name = QStringLiteral("nowak %1").arg(3 + 6 * ((n++ * 7919) % 160000));
    state.ResumeTiming();
    if (FindInTable(*t, Request(name, true), false) != FindResult::Found)
      state.SkipWithError("not found");
    w.grid.render(&w.pixmap);
  }
  t->OwnerWindow = nullptr;
  w.grid.gridModel()->setDataset(nullptr);
}

// Bare: the same condition, one row.
void BareQuickSearch(benchmark::State &state) {
  const QByteArray from = QStringLiteral("Wiśniewski 999995").toUtf8();
  const QByteArray to = QStringLiteral("Wiśniewski 999995\xFFFF").toUtf8();
  for (auto _ : state) {
    sqlite3_stmt *s = nullptr;
    sqlite3_prepare_v2(
        Shared().db.handle(),
        "SELECT rowid FROM \"NPrzelew.DB\" WHERE \"Nazwa odbiorcy 1\" COLLATE PL_NOCASE >= ? AND "
        "\"Nazwa odbiorcy 1\" COLLATE PL_NOCASE < ? ORDER BY \"@I\" LIMIT 1",
        -1, &s, nullptr);
    sqlite3_bind_text(s, 1, from.constData(), int(from.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(s, 2, to.constData(), int(to.size()), SQLITE_TRANSIENT);
    if (sqlite3_step(s) != SQLITE_ROW)
      state.SkipWithError("not found");
    sqlite3_finalize(s);
  }
}

void ScanNothingFound(benchmark::State &state) {
  auto t = Table();
  for (auto _ : state) {
    t->first();
    if (FindInTable(*t, Request(QStringLiteral("brak takiej nazwy"), false), false) != FindResult::NotFound)
      state.SkipWithError("found");
  }
}

// Bare: every name read and compared the same way, in one statement.
void BareScanNothingFound(benchmark::State &state) {
  const QString searched = QStringLiteral("BRAK TAKIEJ NAZWY");
  for (auto _ : state) {
    sqlite3_stmt *s = nullptr;
    sqlite3_prepare_v2(Shared().db.handle(),
                       "SELECT \"Nazwa odbiorcy 1\" FROM \"NPrzelew.DB\" ORDER BY \"@I\"", -1, &s, nullptr);
    int found = 0;
    while (sqlite3_step(s) == SQLITE_ROW) {
      const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(s, 0));
      found += QString::fromUtf8(text, sqlite3_column_bytes(s, 0)).toUpper().contains(searched);
    }
    sqlite3_finalize(s);
    if (found)
      state.SkipWithError("found");
  }
}

// The table layer's own walk over every row, reading the name.
void TableWalk(benchmark::State &state) {
  auto t = Table();
  Field &name = t->fieldByName(kName);
  for (auto _ : state) {
    int n = 0;
    for (t->first(); !t->eof(); t->next()) {
      benchmark::DoNotOptimize(name.asString());
      ++n;
    }
    if (n != kRows)
      state.SkipWithError("rows missing");
  }
}

BENCHMARK(QuickSearch)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(QuickSearchOnScreen)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BareQuickSearch)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(ScanNothingFound)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);
BENCHMARK(BareScanNothingFound)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);
BENCHMARK(TableWalk)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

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
