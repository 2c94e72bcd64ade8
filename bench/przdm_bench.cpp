// The transfers module over a firm whose register holds 1,000 and 1,000,000 transfers spread over
// ten years (2001-2010), with 1,000 contractors and ten tax offices as their recipients:
// - posting a new transfer through the module (the defaults from the firm and its default account,
//   every check before the post), with the register limited to the working month as its window
//   keeps it; the medians of both sizes should stay alike;
// - applying one month's range and reaching its first and its last row (aim: under 10 ms);
// - the calculated fields of one screen of 50 rows.
// The million-row firm folder is built once in the system's temporary folder and reused.
#include "przdm_firm.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <memory>

using namespace dz;
using namespace dz::bench;

namespace {

OneAtATime<Register> registers;

Register &RegisterOf(int rows) {
  return registers.Of(rows);
}

// With calcFields off the posted row's calculated fields (among them the table layer's row number
// "Lp", which counts the rows of the month before it) are not computed after the post.
void PostTransfers(benchmark::State &state, bool calcFields) {
  Register &r = RegisterOf(static_cast<int>(state.range(0)));
  ZTable &t = r.przdm->NPrzelewT;
  Register::SetMonth(12, 2010);
  r.przdm->ApplyPeriodRange();
  t.autoCalcFields = calcFields;
  t.SetCalcFieldsOn(calcFields);
  for (auto _ : state) {
    const int n = ++r.posted;
    t.insert();
    t.fieldByName(QStringLiteral("Kwota")).setMoneyUnits(100000 + n);
    t.fieldByName(QString::fromUtf8("Tytułem 1")).setString(QStringLiteral("Faktura %1/2010").arg(n));
    t.fieldByName(QStringLiteral("Nazwa odbiorcy 1")).setString(QStringLiteral("Odbiorca %1").arg(n));
    t.fieldByName(QStringLiteral("Rodzaj")).setInteger(0);
    t.fieldByName(QStringLiteral("@IOdbiorca")).setInteger(1 + n % kContractors);
    t.fieldByName(QStringLiteral("@Kontrahent")).setBoolean(true);
    t.post();
  }
  t.autoCalcFields = true;
  t.SetCalcFieldsOn(true);
  state.counters["transfers"] = static_cast<double>(state.range(0));
}

void BM_PostTransfer(benchmark::State &state) {
  PostTransfers(state, true);
}
void BM_PostTransferWithoutCalcFields(benchmark::State &state) {
  PostTransfers(state, false);
}

// Each pass takes the next of the 120 months: the pages of one month are not the next one's.
void BM_MonthRangeFirstAndLastRow(benchmark::State &state) {
  Register &r = RegisterOf(static_cast<int>(state.range(0)));
  ZTable &t = r.przdm->NPrzelewT;
  int month = 0;
  qint64 seen = 0;
  for (auto _ : state) {
    Register::SetMonth(1 + month % 12, 2001 + (month / 12) % 10);
    ++month;
    r.przdm->ApplyPeriodRange();
    t.first();
    seen += t.fieldByName(QStringLiteral("Data")).asDate().day();
    t.last();
    seen += t.fieldByName(QStringLiteral("Data")).asDate().day();
  }
  benchmark::DoNotOptimize(seen);
  state.counters["transfers"] = static_cast<double>(state.range(0));
}

// The display fields of the 50 rows from the current one on: the social-insurance account, the
// recipient from a contractor or a tax office, the orderer and the recipient's tax number.
void BM_ScreenCalcFields(benchmark::State &state) {
  Register &r = RegisterOf(static_cast<int>(state.range(0)));
  ZTable &t = r.przdm->NPrzelewT;
  Register::SetMonth(6, 2005);
  r.przdm->ApplyPeriodRange();
  t.first();
  t.moveBy(100);
  qint64 chars = 0;
  for (auto _ : state) {
    const int visited = t.visitRowsBeside(
        true, 50,
        [&](qint64) {
          for (const char *name :
               {"Nr rachunku bankowego ZUS", "Odbiorca", "Konto odbiorcy", "Zleceniodawca", "Nip odbiorcy"})
            chars += t.fieldByName(QString::fromUtf8(name)).asString().size();
        },
        true);
    if (visited != 50)
      state.SkipWithError("fewer than 50 rows");
  }
  benchmark::DoNotOptimize(chars);
  state.counters["transfers"] = static_cast<double>(state.range(0));
}

BENCHMARK(BM_PostTransfer)
    ->Arg(1000)
    ->Arg(kMillion)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(200)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_PostTransferWithoutCalcFields)
    ->Arg(1000)
    ->Arg(kMillion)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(200)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_MonthRangeFirstAndLastRow)
    ->Arg(kMillion)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(120)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_ScreenCalcFields)
    ->Arg(kMillion)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(100)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  registers.Clear();
  benchmark::Shutdown();
  return 0;
}
