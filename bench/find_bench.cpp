// The list windows' search over the 1,000,000-row table: the quick search (the engine's locate by
// the start of a name, one call) and a scan that finds nothing (every row read, turned into text and
// compared), beside bare sqlite3 statements doing the same and the table layer's own full walk.
#include "foundation/ztable.h"
#include "lists/find_rules.h"
#include "transfers_table.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QCoreApplication>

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

BENCHMARK(QuickSearch)->Unit(benchmark::kMillisecond);
BENCHMARK(BareQuickSearch)->Unit(benchmark::kMillisecond);
BENCHMARK(ScanNothingFound)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BareScanNothingFound)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(TableWalk)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  Shared();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
