// The list windows' grid (model and painting) over the 1,000,000-row table, a screen of 30 rows:
// opening on the first and on the last row (and on the first with the count that follows the
// screen), 100 Down and 10 PgDn, 10 PgUp from the last row (past the cursor's pages), a locate by
// "@I" and by the start of a name, a filter with its first screen; each beside bare sqlite3
// statements reading the same screen.
#include "lists/ui/list_grid.h"
#include "platform/db_dataset.h"
#include "transfers_table.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QApplication>
#include <QHeaderView>
#include <QPixmap>
#include <QStandardItemModel>
#include <QTableView>

using namespace dz;
using namespace dz::bench;

namespace {

// The bare statements spell this number out as LIMIT 30, as two halves of LIMIT 15 and as key
// steps of i * 30, so changing it here alone would leave the grid and its baselines reading
// different screens.
constexpr int kScreen = 30;

// A grid showing kScreen rows of the transfers' main columns.
struct Grid {
  Grid() {
    grid.gridModel()->setColumns({{QStringLiteral("Lp"), QStringLiteral("Lp"), 6},
                                  {QStringLiteral("Nazwa odbiorcy 1"), {}, 0},
                                  {QStringLiteral("Kwota"), {}, 0},
                                  {QStringLiteral("Data"), {}, 0},
                                  {QStringLiteral("Zus"), {}, 0},
                                  {QStringLiteral("Tytułem 1"), {}, 0}});
    const int rowHeight = grid.verticalHeader()->defaultSectionSize();
    // The height is the header, thirty default row heights, the frame on both sides and two spare
    // pixels. The model is then told the same row count, so the two must change together. The
    // pixmap comes last because it takes its size from the resized grid.
    grid.resize(900, grid.horizontalHeader()->sizeHint().height() + kScreen * rowHeight +
                         2 * grid.frameWidth() + 2);
    grid.gridModel()->setScreenRows(kScreen);
    pixmap = QPixmap(grid.size());
  }
  void Paint() { grid.render(&pixmap); }
  TListGrid grid;
  QPixmap pixmap;
};

// Built on the first call, which has to come after main creates the QApplication because the grid
// is a widget. The cases reuse this one grid, so each must detach its dataset before that dataset
// is destroyed.
Grid &SharedGrid() {
  static Grid g;
  return g;
}

// Returns the dataset still closed; the caller opens it. Cases that pass no index are paired with
// bare statements ordered by "@I", those that pass "wg Nazwy" with statements ordered by the name
// under PL_NOCASE.
std::unique_ptr<Dataset> Table(const QString &index = {}) {
  auto ds = std::make_unique<Dataset>(&Shared().db);
  ds->setTableName(kTable);
  ds->setIndexName(index);
  return ds;
}

// The paint-only baseline: the same 30 rows and columns, painted by a plain table view of the same
// size over a static model; what a grid case costs beyond it is the grid's own work.
struct PlainView {
  PlainView() {
    model.setColumnCount(6);
    model.setHorizontalHeaderLabels({QStringLiteral("Lp"), QStringLiteral("Nazwa odbiorcy 1"),
                                     QStringLiteral("Kwota"), QStringLiteral("Data"), QStringLiteral("Zus"),
                                     QStringLiteral("Tytułem 1")});
    for (int r = 0; r < kScreen; ++r) {
      // Numbers from 500000 give texts about as long as real rows. Row 7 has n = 500007, which
      // makes the amount "7,07": n % 10000 is 7, and n % 100 is padded to two digits.
      const int n = 500000 + r;
      model.appendRow(
          {new QStandardItem(QString::number(n)), new QStandardItem(QStringLiteral("Kowalski %1").arg(n)),
           new QStandardItem(QStringLiteral("%1,%2").arg(n % 10000).arg(n % 100, 2, 10, QLatin1Char('0'))),
           new QStandardItem(QStringLiteral("15-06-2005")), new QStandardItem(QString()),
           new QStandardItem(QStringLiteral("Faktura nr %1/2005").arg(n))});
    }
    view.setModel(&model);
    // Size and row height are copied from the shared grid so that both views paint the same area
    // with the same number of rows. This builds the shared grid if no case has done so yet.
    const Grid &g = SharedGrid();
    view.resize(g.grid.size());
    view.verticalHeader()->setDefaultSectionSize(g.grid.verticalHeader()->defaultSectionSize());
    pixmap = QPixmap(view.size());
  }
  void Paint() { view.render(&pixmap); }
  // The view only points at the model and does not own it. Declared after the model, the view is
  // destroyed before it.
  QStandardItemModel model;
  QTableView view;
  QPixmap pixmap;
};

void PaintOnly(benchmark::State &state) {
  // Built once, before the timed loop, and kept for later runs of this function. It is never
  // deleted, so its widget's destructor does not run at exit, when main's QApplication is already
  // gone.
  static PlainView *plain = new PlainView;
  for (auto _ : state)
    plain->Paint();
}

// Bare: a statement prepared, stepped over at most `limit` rows (each column read), finalised.
int Bare(const std::string &sql, int limit, const QVariant &param = {}) {
  sqlite3_stmt *s = nullptr;
  sqlite3_prepare_v2(Shared().db.handle(), sql.c_str(), -1, &s, nullptr);
  // An invalid variant means the statement has no parameter. A string is bound as UTF-8 text and
  // anything else as a 64-bit integer, so callers pass ids as qint64.
  if (param.isValid()) {
    if (param.typeId() == QMetaType::QString) {
      const QByteArray t = param.toString().toUtf8();
      // SQLITE_TRANSIENT makes SQLite take its own copy: the byte array dies at the end of this
      // block, before the statement is first stepped.
      sqlite3_bind_text(s, 1, t.constData(), int(t.size()), SQLITE_TRANSIENT);
    } else {
      sqlite3_bind_int64(s, 1, param.toLongLong());
    }
  }
  int n = 0;
  // The limit is tested first, so once it is reached no further row is asked for. Reading a column
  // as text also makes SQLite convert numbers, and DoNotOptimize keeps the compiler from dropping
  // the read.
  while (n < limit && sqlite3_step(s) == SQLITE_ROW) {
    for (int c = 0; c < sqlite3_column_count(s); ++c)
      benchmark::DoNotOptimize(sqlite3_column_text(s, c));
    ++n;
  }
  sqlite3_finalize(s);
  return n;
}

// Puts the common column list in front of the given WHERE, ORDER BY and LIMIT. It reads the stored
// columns the grid shows, plus rowid and "@I"; "Lp" has no counterpart here.
std::string Sql(const char *rest) {
  return std::string(
             "SELECT rowid, \"@I\", \"Nazwa odbiorcy 1\", \"Kwota\", \"Data\", \"Zus\", \"Tytułem 1\" "
             "FROM \"NPrzelew.DB\" ") +
         rest;
}

// Creating, opening, painting, detaching and destroying the dataset all fall inside the timing.
// The detach must stay the last step, since the dataset dies at the end of the iteration.
void GridOpenFirst(benchmark::State &state) {
  Grid &g = SharedGrid();
  for (auto _ : state) {
    auto ds = Table();
    ds->open();
    g.grid.gridModel()->setDataset(ds.get());
    g.Paint();
    g.grid.gridModel()->setDataset(nullptr);
  }
}
// The same with the count that follows the first screen (over this table it gives up at its budget).
void GridOpenFirstAndCount(benchmark::State &state) {
  Grid &g = SharedGrid();
  for (auto _ : state) {
    auto ds = Table();
    ds->open();
    g.grid.gridModel()->setDataset(ds.get());
    g.Paint();
    // Lets the work queued behind the first paint run while the dataset is still attached.
    // GridOpenFirst leaves this call out, so the difference between the two cases is the cost of
    // that work.
    QCoreApplication::processEvents();
    g.grid.gridModel()->setDataset(nullptr);
  }
}
void BareGridOpenFirst(benchmark::State &state) {
  const std::string sql = Sql("ORDER BY \"@I\" LIMIT 30");
  for (auto _ : state)
    benchmark::DoNotOptimize(Bare(sql, kScreen));
}

void GridOpenLast(benchmark::State &state) {
  Grid &g = SharedGrid();
  for (auto _ : state) {
    auto ds = Table();
    ds->open();
    g.grid.gridModel()->setDataset(ds.get());
    // Moving before the only paint means the first screen is never drawn, just the last one.
    g.grid.gridModel()->last();
    g.Paint();
    g.grid.gridModel()->setDataset(nullptr);
  }
}
void BareGridOpenLast(benchmark::State &state) {
  // Descending order lets SQLite start from the end: it returns the same last thirty rows, in
  // reverse.
  const std::string sql = Sql("ORDER BY \"@I\" DESC LIMIT 30");
  for (auto _ : state)
    benchmark::DoNotOptimize(Bare(sql, kScreen));
}

// The dataset is opened once outside the timing and not rewound, so a second iteration goes on
// from where the first hundred moves ended. The single paint after the moves is the only one asked
// for here, not one for every key.
void GridDown100(benchmark::State &state) {
  Grid &g = SharedGrid();
  auto ds = Table(QStringLiteral("wg Nazwy"));
  ds->open();
  g.grid.gridModel()->setDataset(ds.get());
  for (auto _ : state) {
    for (int i = 0; i < 100; ++i)
      g.grid.moveByKey(Qt::Key_Down, Qt::NoModifier);
    g.Paint();
  }
  g.grid.gridModel()->setDataset(nullptr);
}
void BareGridDown100(benchmark::State &state) {
  // Each Down brings one row onto the screen: the next one by key.
  const std::string sql =
      Sql("WHERE \"Nazwa odbiorcy 1\" COLLATE PL_NOCASE > ? ORDER BY \"Nazwa odbiorcy 1\" "
          "COLLATE PL_NOCASE LIMIT 1");
  for (auto _ : state)
    for (int i = 0; i < 100; ++i)
      benchmark::DoNotOptimize(Bare(sql, 1, QStringLiteral("Kowalski %1").arg(i)));
}

void GridPgDn10(benchmark::State &state) {
  Grid &g = SharedGrid();
  auto ds = Table(QStringLiteral("wg Nazwy"));
  ds->open();
  g.grid.gridModel()->setDataset(ds.get());
  for (auto _ : state) {
    for (int i = 0; i < 10; ++i)
      g.grid.moveByKey(Qt::Key_PageDown, Qt::NoModifier);
    g.Paint();
  }
  g.grid.gridModel()->setDataset(nullptr);
}
// Ten separate seeks stand for the ten pages, from "Kowalski 0", "Kowalski 30" and so on to
// "Kowalski 270".
void BareGridPgDn10(benchmark::State &state) {
  const std::string sql =
      Sql("WHERE \"Nazwa odbiorcy 1\" COLLATE PL_NOCASE > ? ORDER BY \"Nazwa odbiorcy 1\" "
          "COLLATE PL_NOCASE LIMIT 30");
  for (auto _ : state)
    for (int i = 0; i < 10; ++i)
      benchmark::DoNotOptimize(Bare(sql, kScreen, QStringLiteral("Kowalski %1").arg(i * 30)));
}

void GridPgUp10FromLast(benchmark::State &state) {
  Grid &g = SharedGrid();
  auto ds = Table(QStringLiteral("wg Nazwy"));
  ds->open();
  g.grid.gridModel()->setDataset(ds.get());
  for (auto _ : state) {
    // Going back to the last row inside the loop makes each iteration climb the same ten pages
    // instead of moving on towards the top.
    g.grid.gridModel()->last();
    for (int i = 0; i < 10; ++i)
      g.grid.moveByKey(Qt::Key_PageUp, Qt::NoModifier);
    g.Paint();
  }
  g.grid.gridModel()->setDataset(nullptr);
}
// Eleven statements in each iteration: the last screen, then ten screens before the keys 999000,
// 998970 and so on down to 998730.
void BareGridPgUp10FromLast(benchmark::State &state) {
  const std::string last =
      Sql("ORDER BY \"Nazwa odbiorcy 1\" COLLATE PL_NOCASE DESC LIMIT 30");
  const std::string before =
      Sql("WHERE \"Nazwa odbiorcy 1\" COLLATE PL_NOCASE < ? ORDER BY \"Nazwa odbiorcy 1\" "
          "COLLATE PL_NOCASE DESC LIMIT 30");
  for (auto _ : state) {
    benchmark::DoNotOptimize(Bare(last, kScreen));
    for (int i = 0; i < 10; ++i)
      benchmark::DoNotOptimize(Bare(before, kScreen, QStringLiteral("Żółkiewski %1").arg(999000 - i * 30)));
  }
}

void GridLocateId(benchmark::State &state) {
  Grid &g = SharedGrid();
  auto ds = Table();
  ds->open();
  g.grid.gridModel()->setDataset(ds.get());
  qint64 id = 1;
  for (auto _ : state) {
    // A repeatable scatter of ids within 1 to kRows: from 1 it goes to 7933 and then, with
    // 1,000,000 rows, to 821441. The product can pass the 32-bit range, hence qint64.
    // BareGridLocateId must keep the same start and formula to look up the same ids.
    id = (id * 7919 + 13) % kRows + 1;
    ds->locate(QStringLiteral("@I"), QVariant(id));
    g.Paint();
  }
  g.grid.gridModel()->setDataset(nullptr);
}
void BareGridLocateId(benchmark::State &state) {
  // The screen around the id is read as two halves of fifteen. The id itself belongs to the second
  // half, through >=, so no row is read twice.
  const std::string before = Sql("WHERE \"@I\" < ? ORDER BY \"@I\" DESC LIMIT 15");
  const std::string after = Sql("WHERE \"@I\" >= ? ORDER BY \"@I\" LIMIT 15");
  qint64 id = 1;
  for (auto _ : state) {
    id = (id * 7919 + 13) % kRows + 1;
    benchmark::DoNotOptimize(Bare(before, 15, id) + Bare(after, 15, id));
  }
}

void GridLocateName(benchmark::State &state) {
  Grid &g = SharedGrid();
  auto ds = Table(QStringLiteral("wg Nazwy"));
  ds->open();
  g.grid.gridModel()->setDataset(ds.get());
  int i = 0;
  for (auto _ : state) {
    // The numbers run 13, 2960, 40253 and so on, always below 100000, so the product stays under
    // 792 million and fits an int. The three name-locating cases share this sequence.
    i = (i * 7919 + 13) % 100000;
    ds->locate(QStringLiteral("Nazwa odbiorcy 1"), QVariant(QStringLiteral("nowak %1").arg(i)),
               LocateOptions{true, true});
    g.Paint();
  }
  g.grid.gridModel()->setDataset(nullptr);
}
// One Up after the locate: the cursor reads the page before its own.
void GridLocateNameUp(benchmark::State &state) {
  Grid &g = SharedGrid();
  auto ds = Table(QStringLiteral("wg Nazwy"));
  ds->open();
  g.grid.gridModel()->setDataset(ds.get());
  int i = 0;
  for (auto _ : state) {
    i = (i * 7919 + 13) % 100000;
    ds->locate(QStringLiteral("Nazwa odbiorcy 1"), QVariant(QStringLiteral("nowak %1").arg(i)),
               LocateOptions{true, true});
    g.grid.moveByKey(Qt::Key_Up, Qt::NoModifier);
    g.Paint();
  }
  g.grid.gridModel()->setDataset(nullptr);
}
void BareGridLocateName(benchmark::State &state) {
  const std::string before =
      Sql("WHERE \"Nazwa odbiorcy 1\" COLLATE PL_NOCASE < ? ORDER BY \"Nazwa odbiorcy 1\" "
          "COLLATE PL_NOCASE DESC LIMIT 15");
  const std::string after =
      Sql("WHERE \"Nazwa odbiorcy 1\" COLLATE PL_NOCASE >= ? ORDER BY \"Nazwa odbiorcy 1\" "
          "COLLATE PL_NOCASE LIMIT 15");
  int i = 0;
  for (auto _ : state) {
    i = (i * 7919 + 13) % 100000;
    // Ordering by name under PL_NOCASE puts names equal to the key, whatever their case, in the
    // second half along with those that follow it.
    const QString key = QStringLiteral("nowak %1").arg(i);
    benchmark::DoNotOptimize(Bare(before, 15, key) + Bare(after, 15, key));
  }
}

void GridFilter(benchmark::State &state) {
  Grid &g = SharedGrid();
  auto ds = Table();
  ds->open();
  g.grid.gridModel()->setDataset(ds.get());
  bool flip = false;
  for (auto _ : state) {
    // Alternating between 3 and 5 means no iteration sets the filter that is already in force. The
    // first iteration switches filtering on; later ones replace the condition while it is on.
    flip = !flip;
    ds->setFilter(flip ? QStringLiteral("[@P] = 3") : QStringLiteral("[@P] = 5"));
    ds->setFiltered(true);
    g.Paint();
  }
  g.grid.gridModel()->setDataset(nullptr);
}
void BareGridFilter(benchmark::State &state) {
  const std::string sql = Sql("WHERE \"@P\" = ? ORDER BY \"@I\" LIMIT 30");
  bool flip = false;
  for (auto _ : state) {
    // Flips in step with GridFilter, so both begin with 3.
    flip = !flip;
    benchmark::DoNotOptimize(Bare(sql, kScreen, qint64(flip ? 3 : 5)));
  }
}

} // namespace

// Each grid case beside its bare statements and the paint-only baseline (aim: at most 3 times it).
#define DZ_PAINT(name)                                                                                       \
  BENCHMARK(PaintOnly)                                                                                       \
      ->Name("PaintOnly/" #name)                                                                             \
      ->Unit(benchmark::kMillisecond)                                                                        \
      ->Repetitions(5)                                                                                       \
      ->ReportAggregatesOnly(true);
// Pastes "Bare" before the name, so DZ_PAIR(GridFilter) needs a function called BareGridFilter.
// The paint baseline is registered again under the case's own name, "PaintOnly/GridFilter", which
// places it beside the pair in the results. The macros end in their own semicolons.
#define DZ_PAIR(name)                                                                                        \
  BENCHMARK(name)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);                \
  BENCHMARK(Bare##name)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);          \
  DZ_PAINT(name)
DZ_PAIR(GridOpenFirst)
BENCHMARK(GridOpenFirstAndCount)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
DZ_PAINT(GridOpenFirstAndCount)
DZ_PAIR(GridOpenLast)
DZ_PAIR(GridDown100)
DZ_PAIR(GridPgDn10)
DZ_PAIR(GridPgUp10FromLast)
DZ_PAIR(GridLocateId)
DZ_PAIR(GridLocateName)
BENCHMARK(GridLocateNameUp)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
DZ_PAINT(GridLocateNameUp)
DZ_PAIR(GridFilter)

int main(int argc, char **argv) {
  // Must come before the QApplication, which picks its platform plugin when constructed. A value
  // already set by the user is kept, for instance to paint on a real display.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  // QApplication and Initialize have by now removed the options they recognise, so whatever is
  // left is a mistyped option and ends the run.
  if (benchmark::ReportUnrecognizedArguments(argc, argv))
    return 1;
  // The first call is made here so that the cost of setting up the shared table does not fall into
  // the first case's timing.
  Shared();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
