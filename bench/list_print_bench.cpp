// The list printout ("Lista") of 100,000 transfers written as its page file, beside a bare
// baseline: one sqlite3 statement reading the same columns and the page's own bytes written
// through one buffer and made durable, as the page file is.

#include "platform/db_database.h"
#include "platform/db_dataset.h"
#include "reports/zest_html.h"
#include "transfer_list_fixture.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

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
  const QByteArray sql =
      u("SELECT \"@I\", \"Kwota\", \"Zus\", \"Nazwa odbiorcy 1\", \"Nazwa odbiorcy 2\", "
        "\"Tytułem 1\", \"Data\", \"Nr rachunku odbiorcy\", \"Uwagi\" FROM \"NPrzelew.DB\" "
        "ORDER BY \"@I\"")
          .toUtf8();
  for (auto _ : state) {
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(firm.db->handle(), sql.constData(), int(sql.size()), &st, nullptr);
    size_t total = 0;
    while (sqlite3_step(st) == SQLITE_ROW)
      for (int c = 0; c < 9; ++c)
        total += size_t(sqlite3_column_bytes(st, c));
    sqlite3_finalize(st);
    benchmark::DoNotOptimize(total);
    QFile out(firm.Target("bare"));
    out.open(QIODevice::WriteOnly);
    for (qsizetype at = 0; at < bytes.size(); at += 1 << 16)
      out.write(bytes.mid(at, 1 << 16));
    out.flush();
    ::fsync(out.handle());
    out.close();
  }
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
