// The cash program's whole conversion: 1,000 contractors, 20 cash kinds, 65,535 documents (each
// with its payment lines) and 5,000 reports, with the counts and numbering at the end, which look
// the documents up by index rather than reading them once per report or kind. It should end within
// a minute. Every repetition starts from the same firm: the Yes to the cash question deletes the
// run before, and the contractors of the run before are taken away unmeasured.
#include "converter/cash_conversion.h"
#include "converter/converter_run.h"
#include "firm_root.h"
#include "foundation/messages.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <cstring>
#include <memory>

using namespace dz;

namespace {

constexpr int kContractors = 1000;
constexpr int kKinds = 20;
// The DOS document number is a 16-bit code: the most documents a folder can number apart.
constexpr int kDocuments = 65535;
constexpr int kReports = 5000;

// Builds one fixed-length binary record by chained calls. It starts as zeros, so a text shorter
// than its field is followed by zero bytes, and offsets never written stay 0.
class Record {
public:
  explicit Record(int size) : bytes_(size, '\0') {}
  // Copies the bytes as they are, with no length or terminator added; the caller keeps offset plus
  // size within the record and short of the next field.
  Record &Put(int offset, const QByteArray &b) {
    std::memcpy(bytes_.data() + offset, b.constData(), size_t(b.size()));
    return *this;
  }
  Record &Byte(int offset, int v) {
    bytes_[offset] = char(v);
    return *this;
  }
  // Low byte first: 1000 (0x03E8) is stored as E8 03.
  Record &U16(int offset, int v) { return Byte(offset, v & 0xff).Byte(offset + 1, (v >> 8) & 0xff); }
  Record &I32(int offset, int v) {
    QByteArray b(4, '\0');
    // The cast to unsigned keeps the shifts and masks well defined for negative values too.
    for (int i = 0; i < 4; ++i)
      b[i] = char((uint32_t(v) >> (8 * i)) & 0xff);
    return Put(offset, b);
  }
  // Stores the machine's own representation of the double, so its byte order follows the host,
  // unlike U16 and I32.
  Record &Double(int offset, double v) {
    QByteArray b(8, '\0');
    std::memcpy(b.data(), &v, 8);
    return Put(offset, b);
  }
  // Year, then day, then month: 2 January 2003 is stored as D3 07 02 01.
  Record &Date(int offset, const QDate &d) {
    return U16(offset, d.year()).Byte(offset + 2, d.day()).Byte(offset + 3, d.month());
  }
  // Minutes come before hours and the byte at offset + 2 stays zero: 16:30:15 is stored as 1E 10
  // 00 0F.
  Record &Time(int offset, int h, int m, int s) {
    return Byte(offset, m).Byte(offset + 1, h).Byte(offset + 3, s);
  }
  const QByteArray &Bytes() const { return bytes_; }

private:
  QByteArray bytes_;
};

struct Firm {
  explicit Firm(int) {
    source = env.root.path() + QStringLiteral("/dos");
    QDir().mkpath(source);
    // Records are numbered from 1, so references made with a remainder add 1 to land on an
    // existing code.
    auto write = [this](const QString &name, const std::function<QByteArray(int)> &record, int count) {
      QFile f(source + QLatin1Char('/') + name);
      f.open(QIODevice::WriteOnly);
      for (int i = 1; i <= count; ++i)
        f.write(record(i));
    };
    write(
        QStringLiteral("kontrah.rsf"),
        [](int i) {
          // The lambda returns by value, so the bytes are copied out before the temporary Record
          // is destroyed.
          return Record(672)
              .U16(0, i)
              .Put(4, "FIRMA " + QByteArray::number(i))
              .Put(25, "Firma " + QByteArray::number(i) + "\r\nul. Polna 1\r\n00-950 Warszawa")
              .Bytes();
        },
        kContractors);
    write(
        QStringLiteral("numer.rsf"),
        [](int i) {
          return Record(505)
              .U16(0, i)
              .Put(4, "Kasa " + QByteArray::number(i))
              .I32(386, 1)
              .I32(419, 1)
              .Bytes();
        },
        kKinds);
    const QDate start(2003, 1, 1);
    write(
        QStringLiteral("obroty.rsf"),
        [&](int i) {
          // Deals the documents out to the reports in turn: 65,535 = 13 * 5,000 + 535, so reports
          // 1 to 535 get 14 documents and the others 13. The date is counted from the report's
          // number, as in kasa.rsf below, so a document carries its report's date.
          const int report = (i - 1) % kReports + 1;
          return Record(241)
              .U16(0, i)
              .Date(4, start.addDays(report % 365))
              .Put(8, "Dokument " + QByteArray::number(i))
              .Double(79, i % 3 == 1 ? 12.5 : 0)
              .Double(87, i % 3 == 1 ? 0 : 20.25)
              .U16(127, i % kContractors + 1)
              .U16(139, report)
              .Byte(141, i % 3)
              .Put(142, QByteArray::number(i) + "/2003")
              .Put(159, "100-" + QByteArray::number(i % 50))
              .Put(180, "200-" + QByteArray::number(i % 50))
              .Bytes();
        },
        kDocuments);
    write(
        QStringLiteral("kasa.rsf"),
        [&](int i) {
          // Report i refers to kind i % 20 + 1, which gives each of the 20 kinds 250 reports.
          return Record(126)
              .U16(0, i)
              .Put(4, QByteArray::number(i) + "/2003")
              .Date(20, start.addDays(i % 365))
              .Date(24, start.addDays(i % 365))
              .Double(44, 100)
              .Double(52, 40)
              .Double(76, 60)
              .U16(105, i % kKinds + 1)
              .Time(108, 8, 0, 0)
              .Time(112, 16, 30, 15)
              .Bytes();
        },
        kReports);
    modules = std::make_unique<ConverterModules>();
    // No to the contractors, Yes to the cash tables.
    host.Ask = [](const QString &question) {
      return int(question.contains(QStringLiteral("kontrahentami")) ? IdNo : IdYes);
    };
    host.BreakRequested = [] { return false; };
    // Opened here so that the first timed conversion does not pay for it.
    modules->Kdm().KontrT.EnsureOpen();
  }
  // The modules go first, while the host and the database root in env still exist.
  ~Firm() { modules.reset(); }

  void Reset() {
    env.Firm().exec(QStringLiteral("DELETE FROM \"KONTRAH.DB\""));
    // The DELETE went straight to the database, past this open table, which has to be refreshed to
    // see it empty.
    modules->Kdm().KontrT.refresh();
  }

  bench::FirmRoot env;
  QString source;
  std::unique_ptr<ConverterModules> modules;
  ConversionHost host;
  CashPageState page;
};

bench::OneAtATime<Firm> firms;

void BM_ConvertCashProgram(benchmark::State &state) {
  // Fetched before the timed loop, so writing the source files is not measured.
  Firm &f = firms.Of(0);
  for (auto _ : state) {
    state.PauseTiming();
    f.Reset();
    state.ResumeTiming();
    const ConversionOutcome outcome = ConvertCashProgram(
        f.source, ConversionOptions{true, false, false, true}, f.modules->Kdm(), f.host, f.page);
    if (!outcome.done)
      state.SkipWithError("not converted");
  }
  // Whole tables are counted after the timing ends, so rows left over from an earlier repetition
  // would show as larger counts.
  Database &firm = f.env.Firm();
  state.counters["documents"] =
      double(firm.scalar(QStringLiteral("SELECT COUNT(*) FROM \"KP.db\"")).toLongLong());
  state.counters["lines"] =
      double(firm.scalar(QStringLiteral("SELECT COUNT(*) FROM \"PLATNOSC.DB\"")).toLongLong());
  state.counters["reports"] =
      double(firm.scalar(QStringLiteral("SELECT COUNT(*) FROM \"kasa.DB\"")).toLongLong());
}

BENCHMARK(BM_ConvertCashProgram)->Unit(benchmark::kSecond)->Iterations(1)->Repetitions(3)->UseRealTime();

} // namespace

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  // Released while app is still alive; static destruction would come only after main has returned.
  firms.Clear();
  benchmark::Shutdown();
  return 0;
}
