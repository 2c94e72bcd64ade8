// The list exports of 100,000 transfers to a text file, a dBASE table and an HTML page, each
// beside a bare baseline: one sqlite3 statement reading the same columns and the export's own
// bytes written through one buffer and made durable, as the export's file is before it replaces
// the target.

#include "paired_timing.h"
#include "platform/db_database.h"
#include "platform/db_dataset.h"
#include "reports/list_export.h"
#include "transfer_list_fixture.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace dz {
namespace {

using namespace bench_transfers;
using bench::Report;
using bench::TimePairs;

enum Kind { Text, Dbf, Html };
const char *const kTargets[] = {"NPRZELEW.TXT", "NPRZELEW.DBF", "NPRZELEW.HTM"};

void Export(Firm &firm, int kind) {
  const QString path = firm.Target(kTargets[kind]);
  if (kind == Text)
    ExportTextFile(*firm.table, firm.columns, {}, path, [](int) { return true; });
  else if (kind == Dbf)
    ExportDbfFile(*firm.table, firm.columns, path, [](int) { return true; });
  else
    ExportHtmlFile(*firm.table, firm.columns, path, {}, [](int) { return true; });
}

// Each export timed in pairs with its baseline (see paired_timing.h).
void BM_ExportAgainstBaseline(benchmark::State &state) {
  Firm &firm = TheFirm();
  const int kind = int(state.range(0));
  Export(firm, kind);
  QFile made(firm.Target(kTargets[kind]));
  made.open(QIODevice::ReadOnly);
  const QByteArray bytes = made.readAll();
  for (auto _ : state)
    Report(state, std::string("export ") + kTargets[kind],
           TimePairs(
               5, [&] { Export(firm, kind); }, [&] { firm.BareReadAndWrite(bytes); }));
  state.SetLabel(kTargets[kind]);
}

// The table layer's walk over the same rows, each field read as its text: what any export costs
// before it formats or writes a byte.
void BM_Walk(benchmark::State &state) {
  Firm &firm = TheFirm();
  Dataset &t = *firm.table;
  std::vector<Field *> fields;
  for (const ListColumn &c : firm.columns)
    fields.push_back(t.findField(c.fieldName));
  for (auto _ : state) {
    size_t total = 0;
    t.disableControls();
    for (t.first(); !t.eof(); t.next())
      for (Field *f : fields)
        total += size_t(f->asString().size());
    t.enableControls();
    benchmark::DoNotOptimize(total);
  }
}

} // namespace
} // namespace dz

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  // Each format's export beside its own baseline; the ratio is read from CPU time.
  for (int kind = dz::Text; kind <= dz::Html; ++kind)
    benchmark::RegisterBenchmark("BM_ExportAgainstBaseline", dz::BM_ExportAgainstBaseline)
        ->Arg(kind)
        ->Iterations(1)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("BM_Walk", dz::BM_Walk)->Unit(benchmark::kMillisecond);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
