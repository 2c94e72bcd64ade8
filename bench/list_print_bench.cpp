// The list printout ("Lista") of 100,000 transfers written as its page file, beside a bare
// baseline: one sqlite3 statement reading the same columns and the page's own bytes written
// through one buffer and made durable, as the page file is.

#include "paired_timing.h"
#include "platform/db_database.h"
#include "platform/db_dataset.h"
#include "reports/zest_html.h"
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

const HtmlShades kShades{QStringLiteral(" bgcolor=#bcbcbc "), QStringLiteral(" bgcolor=#dcdcdc "),
                         QStringLiteral(" bgcolor=#ececec "), QStringLiteral(" bgcolor=#ffffff ")};

QString Print(Firm &firm) {
  return TZestHTML().RenderList(*firm.table, firm.columns, {QStringLiteral("Przelewy")}, true,
                                firm.dir.path(), kShades, [](int) { return true; });
}

// The printout timed in pairs with its baseline (see paired_timing.h).
void BM_ListPrintAgainstBaseline(benchmark::State &state) {
  Firm &firm = TheFirm();
  QFile made(Print(firm));
  made.open(QIODevice::ReadOnly);
  const QByteArray bytes = made.readAll();
  for (auto _ : state)
    Report(state, "list printout page file",
           TimePairs(
               5, [&] { Print(firm); }, [&] { firm.BareReadAndWrite(bytes); }));
}

} // namespace
} // namespace dz

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  benchmark::RegisterBenchmark("BM_ListPrintAgainstBaseline", dz::BM_ListPrintAgainstBaseline)
      ->Iterations(1)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
