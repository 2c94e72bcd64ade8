// The transfer program's conversion of 100,000 main2.dbx records (1,000 banks among them) into a
// firm with no contractors and into one of 200,000: each record's short name and bank are looked
// up by index, so both sizes should take alike, and each run should end within a minute. Every
// repetition starts from the same firm: the rows of the run before are taken away unmeasured.
#include "converter/converter_run.h"
#include "converter/dos_conversion.h"
#include "firm_root.h"
#include "foundation/messages.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <memory>

using namespace dz;

namespace {

constexpr int kRecords = 100000;
constexpr int kBanks = 1000;

QByteArray Counted(const QByteArray &text, int area) {
  QByteArray out(area, '\0');
  out[0] = char(text.size());
  for (qsizetype i = 0; i < text.size(); ++i)
    out[1 + i] = text[i];
  return out;
}

// A firm of `rows` contractors, the source folder of the records, and the converter's modules.
struct Firm {
  explicit Firm(int rows) {
    Database &firm = env.Firm();
    {
      Database::Transaction tr(firm);
      Statement st = firm.prepare(QStringLiteral(
          "INSERT INTO \"KONTRAH.DB\" (\"@I\", \"Skrot\", \"Dane\", \"Nazwa 1\") VALUES (?, ?, ?, ?)"));
      for (int i = 1; i <= rows; ++i) {
        const QString skrot = QStringLiteral("KONTRAHENT %1").arg(i, 7, 10, QLatin1Char('0'));
        st.bindAll({qint64(i), skrot, skrot + QStringLiteral("\r\nul. Długa 5\r\n00-950 Warszawa"), skrot});
        st.step();
        st.reset();
      }
      tr.commit();
    }
    source = env.root.path() + QStringLiteral("/dos");
    QDir().mkpath(source);
    QFile version(source + QStringLiteral("/version"));
    version.open(QIODevice::WriteOnly);
    version.write("6.2b");
    QFile main2(source + QStringLiteral("/main2.dbx"));
    main2.open(QIODevice::WriteOnly);
    for (int i = 1; i <= kRecords; ++i) {
      const QByteArray n = QByteArray::number(i);
      const QByteArray bank = QByteArray::number(10000000 + i % kBanks);
      main2.write(Counted("Firma " + n + "\r\nOddzial " + n, 77) + Counted("ul. Polna " + n, 51) +
                  Counted("Bank " + bank, 51) + Counted(bank + "-" + n, 61));
    }
    main2.close();
    modules = std::make_unique<ConverterModules>();
    host.Ask = [](const QString &) { return int(IdNo); };
    host.BreakRequested = [] { return false; };
    modules->Dm().BankT.EnsureOpen();
    modules->Kdm().KontrT.EnsureOpen();
    banksBefore =
        env.Bin().scalar(QStringLiteral("SELECT COALESCE(MAX(\"@I\"), 0) FROM \"BANK.DB\"")).toLongLong();
    held = rows;
  }
  ~Firm() { modules.reset(); }

  // The rows of the run before go.
  void Reset() {
    env.Firm().exec(QStringLiteral("DELETE FROM \"KONTRAH.DB\" WHERE \"@I\" > ?"), {qint64(held)});
    env.Bin().exec(QStringLiteral("DELETE FROM \"BANK.DB\" WHERE \"@I\" > ?"), {banksBefore});
    modules->Kdm().KontrT.refresh();
    modules->Dm().BankT.refresh();
  }

  bench::FirmRoot env;
  QString source;
  std::unique_ptr<ConverterModules> modules;
  ConversionHost host;
  qint64 banksBefore = 0;
  int held = 0;
};

bench::OneAtATime<Firm> firms;

void BM_ConvertTransferProgram(benchmark::State &state) {
  Firm &f = firms.Of(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    state.PauseTiming();
    f.Reset();
    state.ResumeTiming();
    const ConversionOutcome outcome = ConvertTransferProgram(
        f.source, ConversionOptions{true, true, false, false}, f.modules->Kdm(), f.host);
    if (!outcome.done)
      state.SkipWithError("not converted");
  }
  state.counters["contractors"] = static_cast<double>(
      f.env.Firm().scalar(QStringLiteral("SELECT COUNT(*) FROM \"KONTRAH.DB\"")).toLongLong());
  state.counters["banks"] = static_cast<double>(
      f.env.Bin().scalar(QStringLiteral("SELECT COUNT(*) FROM \"BANK.DB\"")).toLongLong());
}

BENCHMARK(BM_ConvertTransferProgram)
    ->Arg(0)
    ->Arg(200000)
    ->Unit(benchmark::kSecond)
    ->Iterations(1)
    ->Repetitions(3)
    ->UseRealTime();

} // namespace

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  firms.Clear();
  benchmark::Shutdown();
  return 0;
}
