// The sales program's conversion of 50,000 articles (with 1,000 units, 1,000 SWW/KU codes and 500
// groups, and 150,000 prices) into a firm with no assortment: every link is found in memory and every
// row goes through one prepared statement, so a run should end well within a minute. Every
// repetition starts from the same empty tables: the rows of the run before go unmeasured.
#include "converter/converter_run.h"
#include "converter/sales_conversion.h"
#include "firm_root.h"
#include "foundation/messages.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <cstring>
#include <memory>

using namespace dz;

namespace {

// Codes are stored in two bytes, so the numbers of units, codes and groups must not exceed 65,535.
constexpr int kArticles = 50000, kUnits = 1000, kCodes = 1000, kGroups = 500;

// The record starts as zeros, so whatever the text does not cover stays zero. The code goes low
// byte first: 1000 (0x03E8) becomes E8 03. The copy has no bounds check, so offset plus the text's
// length must not exceed size.
QByteArray Record(int size, int code, int offset, const QByteArray &text) {
  QByteArray out(size, '\0');
  out[0] = char(code & 0xff);
  out[1] = char(code >> 8);
  std::memcpy(out.data() + offset, text.constData(), size_t(text.size()));
  return out;
}

// Works byte by byte, so an odd offset such as 429 needs no alignment.
void Put(QByteArray &r, int offset, int code) {
  r[offset] = char(code & 0xff);
  r[offset + 1] = char(code >> 8);
}

struct Firm {
  Firm() {
    source = env.root.path() + QStringLiteral("/dos");
    QDir().mkpath(source);
    auto write = [&](const char *name, const QByteArray &bytes) {
      QFile f(source + QLatin1Char('/') + QLatin1String(name));
      f.open(QIODevice::WriteOnly);
      f.write(bytes);
    };
    write("program.ver", "3.8a ");
    QByteArray units, sww, groups, articles;
    for (int i = 1; i <= kUnits; ++i)
      units += Record(26, i, 4, "J" + QByteArray::number(i));
    for (int i = 1; i <= kCodes; ++i) {
      QByteArray s = Record(92, i, 4, "15." + QByteArray::number(i));
      std::memcpy(s.data() + 20, "Nazwa kodu", 10);
      s[85] = char(i % 7);
      sww += s;
    }
    for (int i = 1; i <= kGroups; ++i)
      groups += Record(26, i, 4, "Grupa " + QByteArray::number(i));
    // 50,000 records of 973 bytes make 48,650,000 bytes; reserving them at once spares the appends
    // from copying a growing buffer.
    articles.reserve(qsizetype(kArticles) * 973);
    for (int i = 1; i <= kArticles; ++i) {
      // Texts must end before the next field starts: the longest name ends at 21 (limit 48), the
      // longest description at 78 (limit 220), the longest index at 229 (limit 246).
      QByteArray a = Record(973, 0, 4, "Towar numer " + QByteArray::number(i));
      const QByteArray description = "Opis towaru " + QByteArray::number(i) + "\r\ndruga linia";
      std::memcpy(a.data() + 48, description.constData(), size_t(description.size()));
      const QByteArray index = "IDX-" + QByteArray::number(i);
      std::memcpy(a.data() + 220, index.constData(), size_t(index.size()));
      // The remainder plus one stays within 1..1000, the codes given to the units above: article
      // 999 points to unit 1000, article 1000 to unit 1.
      Put(a, 246, i % kUnits + 1);
      a[266] = char(i % 3);
      // Six doubles lie side by side from 316 to 363; article 250 gets 2.50, 3.50 and so on up to
      // 7.50.
      for (int k = 0; k < 6; ++k) {
        const double price = i * 0.01 + k;
        std::memcpy(a.data() + 316 + 8 * k, &price, 8);
      }
      Put(a, 429, i % kCodes + 1);
      Put(a, 433, i % kGroups + 1);
      articles += a;
    }
    write("jedn.rsf", units);
    write("sww.rsf", sww);
    write("grupy.rsf", groups);
    write("asort.rsf", articles);
    modules = std::make_unique<ConverterModules>();
    // The run is unattended, so questions get the answer No at once and a break is never
    // requested.
    host.Ask = [](const QString &) { return int(IdNo); };
    host.BreakRequested = [] { return false; };
  }
  // The modules go first, while the host and the firm's folder still stand.
  ~Firm() { modules.reset(); }

  void Reset() {
    Database &db = env.Firm();
    // Before the first conversion there may be no tables yet; the assortment table stands for all
    // five here.
    if (!db.tableExists(invoicing::kAssortment))
      return;
    for (const QString &t :
         {invoicing::kPrices, invoicing::kAssortment, invoicing::kUnits, invoicing::kSww, invoicing::kGroups})
      db.exec(QStringLiteral("DELETE FROM \"%1\"").arg(t));
  }

  bench::FirmRoot env;
  QString source;
  std::unique_ptr<ConverterModules> modules;
  ConversionHost host;
};

// Kept between repetitions, so the source files are written only once.
std::unique_ptr<Firm> firm;

void BM_ConvertSalesAssortment(benchmark::State &state) {
  if (!firm)
    firm = std::make_unique<Firm>();
  for (auto _ : state) {
    state.PauseTiming();
    firm->Reset();
    state.ResumeTiming();
    SalesCounters counters;
    const ConversionOutcome outcome =
        ConvertSalesProgram(firm->source, ConversionOptions{false, false, true, false}, firm->modules->Kdm(),
                            firm->host, counters);
    if (!outcome.done)
      state.SkipWithError("not converted");
  }
  // The counts show the last pass only, since Reset empties the tables before each one.
  Database &db = firm->env.Firm();
  state.counters["articles"] =
      static_cast<double>(db.scalar(QStringLiteral("SELECT COUNT(*) FROM \"ASORT.DB\"")).toLongLong());
  state.counters["prices"] =
      static_cast<double>(db.scalar(QStringLiteral("SELECT COUNT(*) FROM \"ASCENY.DB\"")).toLongLong());
}

BENCHMARK(BM_ConvertSalesAssortment)->Unit(benchmark::kSecond)->Iterations(1)->Repetitions(3)->UseRealTime();

} // namespace

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  // Destroyed here, while the application object still exists; left to the global's own
  // destructor, it would go after main.
  firm.reset();
  benchmark::Shutdown();
  return 0;
}
