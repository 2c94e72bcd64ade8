// The list printout ("Lista") of 100,000 transfers written as its page file, beside a bare
// baseline: one sqlite3 statement reading the same columns and the page's own bytes written
// through one buffer and made durable, as the page file is.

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

const HtmlShades kShades{QStringLiteral(" bgcolor=#bcbcbc "), QStringLiteral(" bgcolor=#dcdcdc "),
                         QStringLiteral(" bgcolor=#ececec "), QStringLiteral(" bgcolor=#ffffff ")};

QString Print(Firm &firm) {
  return TZestHTML().RenderList(*firm.table, firm.columns, {QStringLiteral("Przelewy")}, true,
                                firm.dir.path(), kShades, [](int) { return true; });
}

void BM_ListPrint(benchmark::State &state) {
  Firm &firm = TheFirm();
  for (auto _ : state)
    Print(firm);
}

void BM_Baseline(benchmark::State &state) {
  Firm &firm = TheFirm();
  QFile made(Print(firm));
  made.open(QIODevice::ReadOnly);
  const QByteArray bytes = made.readAll();
  for (auto _ : state)
    firm.BareReadAndWrite(bytes);
}

} // namespace
} // namespace dz

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  benchmark::RegisterBenchmark("BM_ListPrint", dz::BM_ListPrint)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("BM_Baseline", dz::BM_Baseline)->Unit(benchmark::kMillisecond);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
