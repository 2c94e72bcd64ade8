// The transfers module over a firm whose register holds 1,000 and 1,000,000 transfers spread over
// ten years (2001-2010), with 1,000 contractors and ten tax offices as their recipients:
// - posting a new transfer through the module (the defaults from the firm and its default account,
//   every check before the post), with the register limited to the working month as its window
//   keeps it; the medians of both sizes should stay alike;
// - applying one month's range and reaching its first and its last row (aim: under 10 ms);
// - the calculated fields of one screen of 50 rows.
// The million-row firm folder is built once in the system's temporary folder and reused.
#include "data/kdm.h"
#include "data/przdm.h"
#include "data/tdm.h"
#include "firm_root.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <memory>

using namespace dz;

namespace {

constexpr int kMillion = 1000000;
constexpr int kContractors = 1000;
constexpr int kOffices = 10;
const QDate kFirstDay(2001, 1, 1);
constexpr int kDays = 3652; // ten years

class QuietShell : public TDMShell {
public:
  int ShowCondMessage(int, const QString &, int, int) override { return 1; }
};

class BenchKdmShell : public KDMShell {
public:
  bool AddressHistoryOn() const override { return false; }
  QString FirmSection() const override { return QStringLiteral("Firma_1"); }
};

// The firm tables of the catalogue with `rows` transfers in date order and their contractors.
void FillFirm(Database &firm, int rows) {
  CreateMissingTables(firm, TableFolder::Firm);
  Database::Transaction tr(firm);
  {
    Statement st = firm.prepare(QStringLiteral(
        "INSERT INTO \"KONTRAH.DB\" (\"@I\", \"Skrot\", \"Dane\", \"Nip\", \"Nip1\", \"Nazwa 1\", "
        "\"Konto brutto Wn\") VALUES (?, ?, ?, ?, ?, ?, ?)"));
    for (int i = 1; i <= kContractors; ++i) {
      const QString skrot = QStringLiteral("KONTRAHENT %1").arg(i, 4, 10, QLatin1Char('0'));
      const QString nip = QString::number(1000000000LL + i);
      st.bindAll({qint64(i), skrot, skrot, nip, nip, skrot, QStringLiteral("201-%1").arg(i)});
      st.step();
      st.reset();
    }
  }
  Statement st = firm.prepare(QString::fromUtf8(
      "INSERT INTO \"NPrzelew.DB\" (\"Lk\", \"Nr banku\", \"WP\", \"Waluta\", \"Kwota\", "
      "\"Nr rachunku zleceniodawcy\", \"Zus\", \"Nazwa odbiorcy 1\", \"Nazwa odbiorcy 2\", "
      "\"Nazwa zleceniodawcy 1\", \"Tytułem 1\", \"Data\", \"Nr rachunku ZUS\", \"Typ wpłaty\", \"ZLk\", "
      "\"NIP płatnika\", \"Deklaracja\", \"Numer deklaracji\", \"Wyeksportowany\", \"Nr rachunku odbiorcy\", "
      "\"@IOdbiorca\", \"@IZleceniodawca\", \"@Kontrahent\", \"Rodzaj\", \"Rok\", \"Typ okresu\", \"Nr "
      "okresu\", "
      "\"Typ identyfikatora\", \"@IRodzajRachunku\") VALUES "
      "('94', '10901522', 'P', 'PLN', ?, '10901522 0000 0000 5225 5177', ?, ?, 'ul. Długa 5', 'Firma', ?, ?, "
      "'US', 'S', '94', '5250001234', '122010', '01', 0, '0000 0000 5225 5177', ?, ?, ?, ?, 10, 'M', '11', "
      "'N', 1)"));
  for (int i = 0; i < rows; ++i) {
    const int kind = i % 3;
    const QDate day = kFirstDay.addDays(static_cast<qint64>(i) * kDays / rows);
    const qint64 recipient = kind == 1 ? 900001 + i % kOffices : 1 + i % kContractors;
    st.bindAll({qint64(1000000 + (i * 7919LL) % 100000000), qint64(kind == 2),
                QStringLiteral("Odbiorca %1").arg(i % 5000),
                QStringLiteral("Faktura %1/%2").arg(i).arg(day.year()), day.toString(Qt::ISODate), recipient,
                qint64(1 + (i * 7) % kContractors), qint64(kind != 1), qint64(kind)});
    st.step();
    st.reset();
  }
  tr.commit();
}

// The million-row firm folder, made once; rows a former run posted are removed.
QString MillionFolder() {
  const QString dir = QDir::tempPath() + QStringLiteral("/dz_bench_przdm_1m");
  {
    QDir().mkpath(dir);
    Database db(dir, true);
    if (db.tableExists(QStringLiteral("NPrzelew.DB")) &&
        db.scalar(QStringLiteral("SELECT MAX(\"@I\") FROM \"NPrzelew.DB\"")).toLongLong() >= kMillion &&
        db.scalar(QStringLiteral("SELECT COUNT(*) FROM \"KONTRAH.DB\"")).toInt() == kContractors) {
      db.exec(QStringLiteral("DELETE FROM \"NPrzelew.DB\" WHERE \"@I\" > ?"), {qint64(kMillion)});
      return dir;
    }
  }
  QDir(dir).removeRecursively();
  QDir().mkpath(dir);
  Database db(dir, true);
  FillFirm(db, kMillion);
  return dir;
}

// A database root whose firm holds `rows` transfers, with the three modules over it.
struct Register {
  explicit Register(int rows) : env(rows == kMillion ? MillionFolder() : QString()) {
    if (rows != kMillion)
      FillFirm(env.Firm(), rows);
    Database &bin = env.Bin();
    bin.exec(QString::fromUtf8(
        "UPDATE \"FIRM.DB\" SET \"Nazwa 1\" = 'Firma Handlowa', \"Nazwa 2\" = 'ul. Krótka 1', "
        "\"NIP\" = '525-000-12-34', \"Regon\" = '012345678' WHERE \"@I\" = 1"));
    bin.exec(
        QString::fromUtf8("INSERT INTO \"BANKACC.DB\" (\"@IFirma\", \"Nazwa\", \"Konto\", \"Domyślny\", "
                          "\"Aktywny\") VALUES (1, 'Główny', '94 1090 1522 0000 0000 5225 5177', 1, 1)"));
    for (int i = 1; i <= kOffices; ++i)
      bin.exec(
          QString::fromUtf8("INSERT INTO \"URZSKARB.DB\" (\"@I\", \"Nazwa\", \"CIT\", \"Konto brutto Wn\") "
                            "VALUES (?, ?, '10101010-11', '220-1')"),
          {qint64(900000 + i), QStringLiteral("Urząd %1").arg(i)});
    for (const char *key : {"ChkNIP1PL", "ChkKOD", "ChkKontrIWaluta", "ChkKontrUE"})
      env.settings.WriteProgramBool(QStringLiteral("Firma_1"), QString::fromLatin1(key), true);
    ProgramVars &v = Vars();
    v.mainCurDate = QDate(2010, 12, 15);
    SetMonth(12, 2010);
    dm = std::make_unique<TDM>(env.settings, shell);
    kdm = std::make_unique<TKDM>(*dm, env.settings, kshell);
    przdm = std::make_unique<TPrzDM>(*dm, *kdm, env.settings, pshell);
    przdm->NPrzelewT.BeforePostConfirmation = false;
    przdm->NPrzelewT.EnsureOpen();
    przdm->ApplyPeriodRange();
  }
  ~Register() {
    przdm.reset();
    kdm.reset();
    dm.reset();
  }
  static void SetMonth(int month, int year) {
    ProgramVars &v = Vars();
    v.mainCurMonth = month;
    v.mainCurYear = year;
    v.mainBeginDate = QDate(year, month, 1);
    v.mainEndDate = QDate(year, month, QDate(year, month, 1).daysInMonth());
  }

  bench::FirmRoot env;
  QuietShell shell;
  BenchKdmShell kshell;
  PrzDMShell pshell;
  std::unique_ptr<TDM> dm;
  std::unique_ptr<TKDM> kdm;
  std::unique_ptr<TPrzDM> przdm;
  int posted = 0;
};

bench::OneAtATime<Register> registers;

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
