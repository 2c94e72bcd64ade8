// Posting a contractor through the contractors module into a register of 1,000 and of 200,000
// contractors: the unique short name and the tax-number duplicates are asked of the table, the
// postal code's voivodeship comes from the shipped KOD.DB and the bank from BANK.DB. The medians of
// both sizes should stay alike: neither check may read the whole table.
#include "data/dictionaries.h"
#include "data/dictionary_rules.h"
#include "data/kdm.h"
#include "data/tdm.h"
#include "firm_root.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <memory>

using namespace dz;

namespace {

class QuietShell : public TDMShell {
public:
  int ShowCondMessage(int, const QString &, int, int) override { return 1; }
};

class BenchKdmShell : public KDMShell {
public:
  bool AddressHistoryOn() const override { return false; }
  QString FirmSection() const override { return QStringLiteral("Firma_1"); }
};

// A database root with one firm whose register holds `rows` contractors.
struct Register {
  explicit Register(int rows) {
    Database &bin = env.Bin();
    const QString prefiles = bench::SeedDir() + QStringLiteral("/PREFILES/");
    InstallDictionary(
        bin, Dictionary::PostCodes,
        LoadDictionary(Dictionary::PostCodes, prefiles + DictionaryCsvName(Dictionary::PostCodes)));
    InstallDictionary(bin, Dictionary::Banks,
                      LoadDictionary(Dictionary::Banks, prefiles + DictionaryCsvName(Dictionary::Banks)));
    Database &firm = env.Firm();
    {
      Database::Transaction tr(firm);
      Statement st = firm.prepare(QStringLiteral(
          "INSERT INTO \"KONTRAH.DB\" (\"@I\", \"Skrot\", \"Dane\", \"Nip\", \"Nip1\", \"KodPocztowy\", "
          "\"Nazwa 1\") VALUES (?, ?, ?, ?, ?, '00-950', ?)"));
      for (int i = 1; i <= rows; ++i) {
        const QString skrot = QStringLiteral("KONTRAHENT %1").arg(i, 7, 10, QLatin1Char('0'));
        const QString nip = QStringLiteral("%1").arg(1000000000LL + i);
        st.bindAll({qint64(i), skrot, skrot + QStringLiteral("\r\nul. Długa 5\r\n00-950 Warszawa"), nip, nip,
                    skrot});
        st.step();
        st.reset();
      }
      tr.commit();
    }
    for (const char *key : {"ChkNIP1PL", "ChkKOD", "ChkKontrIWaluta", "ChkKontrUE"})
      env.settings.WriteProgramBool(QStringLiteral("Firma_1"), QString::fromLatin1(key), true);
    dm = std::make_unique<TDM>(env.settings, shell);
    kdm = std::make_unique<TKDM>(*dm, env.settings, kshell);
    kdm->KontrT.BeforePostConfirmation = false;
    kdm->KontrT.EnsureOpen();
  }
  ~Register() {
    kdm.reset();
    dm.reset();
  }

  bench::FirmRoot env;
  QuietShell shell;
  BenchKdmShell kshell;
  std::unique_ptr<TDM> dm;
  std::unique_ptr<TKDM> kdm;
  int posted = 0;
};

bench::OneAtATime<Register> registers;

Register &RegisterOf(int rows) {
  return registers.Of(rows);
}

// With calcFields off the row's calculated fields (among them the table layer's row number "Lp",
// which counts the rows before the current one) are not computed after the post: what is left is
// the module's own work.
void PostContractors(benchmark::State &state, bool calcFields) {
  Register &r = RegisterOf(static_cast<int>(state.range(0)));
  ZTable &t = r.kdm->KontrT;
  t.autoCalcFields = calcFields;
  t.SetCalcFieldsOn(calcFields);
  for (auto _ : state) {
    const int n = ++r.posted;
    t.insert();
    t.fieldByName(QStringLiteral("Skrot")).setString(QStringLiteral("NOWY %1").arg(n));
    t.fieldByName(QStringLiteral("Nip")).setString(QStringLiteral("PL %1").arg(5000000000LL + n));
    t.fieldByName(QStringLiteral("Dane"))
        .setString(QStringLiteral("Nowy kontrahent %1\r\nul. Krótka %1\r\n00-950 Warszawa").arg(n));
    t.fieldByName(QStringLiteral("BankKonto")).setString(QStringLiteral("94 1090 1522 0000 0000 5225 5177"));
    t.post();
  }
  state.counters["contractors"] = static_cast<double>(state.range(0));
}

void BM_PostContractor(benchmark::State &state) {
  PostContractors(state, true);
}
void BM_PostContractorWithoutCalcFields(benchmark::State &state) {
  PostContractors(state, false);
}

BENCHMARK(BM_PostContractor)
    ->Arg(1000)
    ->Arg(200000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(200)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_PostContractorWithoutCalcFields)
    ->Arg(1000)
    ->Arg(200000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(200)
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
