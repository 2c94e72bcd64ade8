// The transfer program's conversion of 10,000 and 100,000 main2.dbx records (1,000 banks among
// them) into a firm with no contractors, and of 100,000 into one of 200,000: each record's short
// name and bank are looked up by index, so the time should grow with the records alone. Beside
// each, the bare work: the same file read record by record from a plain FILE, its counted texts
// decoded through a byte table, the bank found or inserted and the short name checked by prepared
// sqlite3 statements and the contractor inserted, in one transaction. Every run starts from the
// same firm: the rows of the run before are taken away unmeasured.
#include "converter/converter_run.h"
#include "converter/dos_conversion.h"
#include "firm_root.h"
#include "foundation/codepage.h"
#include "foundation/messages.h"
#include "foundation/polish_text.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QCoreApplication>
#include <QFile>
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

using namespace dz;

namespace {

constexpr int kBanks = 1000;

QByteArray Counted(const QByteArray &text, int area) {
  QByteArray out(area, '\0');
  out[0] = char(text.size());
  for (qsizetype i = 0; i < text.size(); ++i)
    out[1 + i] = text[i];
  return out;
}

// A firm of `rows` contractors, the source folder of `records` records, and the converter's modules.
struct Firm {
  Firm(int rows, int records) {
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
    for (int i = 1; i <= records; ++i) {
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

// One firm at a time, keyed by its contractors and records.
std::unique_ptr<Firm> held;
std::pair<int, int> heldKey;

Firm &FirmOf(int rows, int records) {
  if (!held || heldKey != std::pair(rows, records)) {
    held.reset();
    held = std::make_unique<Firm>(rows, records);
    heldKey = {rows, records};
  }
  return *held;
}

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Code page 852 to UTF-8 by a table of the 256 bytes, made once.
const std::array<std::string, 256> &Cp852Utf8() {
  static const std::array<std::string, 256> t = [] {
    std::array<std::string, 256> a;
    for (int b = 0; b < 256; ++b)
      a[size_t(b)] = FromCp1250(Cp852ToCp1250(QByteArray(1, char(b)))).toStdString();
    return a;
  }();
  return t;
}

// The counted text at `offset`: a length byte, then up to `max` bytes.
std::string Counted(const unsigned char *record, int offset, int max) {
  const int n = std::min<int>(record[offset], max);
  std::string out;
  for (int i = 0; i < n; ++i)
    out += Cp852Utf8()[record[offset + 1 + i]];
  return out;
}

struct BareStatement {
  BareStatement(sqlite3 *db, const char *sql) {
    ok = sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK;
  }
  ~BareStatement() { sqlite3_finalize(st); }
  void text(int i, const std::string &v) {
    sqlite3_bind_text(st, i, v.data(), int(v.size()), SQLITE_TRANSIENT);
  }
  // The first column of the first row, or -1 when none.
  qint64 first() {
    const qint64 v = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int64(st, 0) : -1;
    sqlite3_reset(st);
    return v;
  }
  bool run() {
    const bool done = sqlite3_step(st) == SQLITE_DONE;
    sqlite3_reset(st);
    return done;
  }
  sqlite3_stmt *st = nullptr;
  bool ok = false;
};

// The records converted by bare statements on the firm's connection (which sees the banks as
// "bin"): false when a statement failed.
bool BareConversion(Firm &f) {
  sqlite3 *db = f.env.Firm().handle();
  std::FILE *in = std::fopen(QFile::encodeName(f.source + QStringLiteral("/main2.dbx")).constData(), "rb");
  if (!in)
    return false;
  sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
  bool ok = true;
  {
    BareStatement bankByName(
        db, "SELECT \"@I\" FROM bin.\"BANK.DB\" WHERE \"Nazwa\" = ? COLLATE PL_NOCASE LIMIT 1");
    BareStatement bankByNumber(db, "SELECT \"@I\" FROM bin.\"BANK.DB\" WHERE \"Nr banku\" = ? LIMIT 1");
    BareStatement bankInsert(
        db, "INSERT INTO bin.\"BANK.DB\" (\"@I\", \"Nazwa\", \"Nr banku\") VALUES (?, ?, ?)");
    BareStatement taken(
        db,
        "SELECT \"@I\" FROM main.\"KONTRAH.DB\" WHERE \"Skrot\" = ?1 COLLATE PL_NOCASE AND \"Skrot\" = ?1");
    BareStatement insert(db, "INSERT INTO main.\"KONTRAH.DB\" (\"@I\", \"Skrot\", \"BankKonto\", \"Dane\", "
                             "\"Nazwa 1\", \"Nazwa 2\", \"@IB\") VALUES (?, ?, ?, ?, ?, ?, ?)");
    BareStatement maxBank(db, "SELECT COALESCE(MAX(\"@I\"), 0) FROM bin.\"BANK.DB\"");
    BareStatement maxContractor(db, "SELECT COALESCE(MAX(\"@I\"), 0) FROM main.\"KONTRAH.DB\"");
    ok = bankByName.ok && bankByNumber.ok && bankInsert.ok && taken.ok && insert.ok && maxBank.ok &&
         maxContractor.ok;
    qint64 nextBank = maxBank.first() + 1, nextContractor = maxContractor.first() + 1;
    unsigned char r[240];
    while (ok && std::fread(r, 1, sizeof r, in) == sizeof r) {
      const std::string name1 = Counted(r, 0, 76), name2 = Counted(r, 77, 50), bankText = Counted(r, 128, 50),
                        account = Counted(r, 179, 60);
      std::string bankName;
      for (size_t i = 0; i < bankText.size(); ++i) {
        if (bankText[i] == '\r') {
          bankName += ' ';
          ++i;
        } else {
          bankName += bankText[i];
        }
      }
      const size_t dash = account.find('-');
      const std::string bankNumber = dash == std::string::npos ? std::string() : account.substr(0, dash + 1);
      bankByName.text(1, bankName);
      qint64 bank = bankByName.first();
      if (bank < 0 && !bankNumber.empty()) {
        bankByNumber.text(1, bankNumber);
        bank = bankByNumber.first();
      }
      if (bank < 0) {
        bank = nextBank++;
        sqlite3_bind_int64(bankInsert.st, 1, bank);
        bankInsert.text(2, bankName);
        bankInsert.text(3, bankNumber);
        ok = bankInsert.run();
      }
      const std::string skrot = name1.substr(0, name1.find('\r'));
      taken.text(1, skrot);
      // The generated short names are all new: a taken one is a fault of the run.
      if (taken.first() >= 0) {
        ok = false;
        break;
      }
      auto oneLine = [](const std::string &t) {
        std::string o;
        for (char c : t)
          if (c == '\r')
            o += ' ';
          else if (c != '\n')
            o += c;
        return o;
      };
      sqlite3_bind_int64(insert.st, 1, nextContractor++);
      insert.text(2, skrot);
      insert.text(3, account);
      insert.text(4, name1 + "\r\n" + name2);
      insert.text(5, oneLine(name1));
      insert.text(6, oneLine(name2));
      sqlite3_bind_int64(insert.st, 7, bank);
      ok = ok && insert.run();
    }
  }
  std::fclose(in);
  sqlite3_exec(db, ok ? "COMMIT" : "ROLLBACK", nullptr, nullptr, nullptr);
  return ok;
}

// The bare and the converter in turn, three times, each from the same firm; the converter's median
// is the time, the bare's median and the median of the rounds' ratios are printed beside it.
void BM_ConvertTransferProgram(benchmark::State &state) {
  const int records = static_cast<int>(state.range(0)), rows = static_cast<int>(state.range(1));
  Firm &f = FirmOf(rows, records);
  std::vector<double> bares, converts, ratios;
  for (auto _ : state) {
    for (int round = 0; round < 3; ++round) {
      f.Reset();
      Clock::time_point start = Clock::now();
      if (!BareConversion(f)) {
        state.SkipWithError("the bare conversion failed");
        return;
      }
      const double bare = SecondsSince(start);
      f.Reset();
      start = Clock::now();
      const ConversionOutcome outcome = ConvertTransferProgram(
          f.source, ConversionOptions{true, true, false, false}, f.modules->Kdm(), f.host);
      const double convert = SecondsSince(start);
      if (!outcome.done) {
        state.SkipWithError("not converted");
        return;
      }
      bares.push_back(bare);
      converts.push_back(convert);
      ratios.push_back(convert / bare);
    }
    auto median = [](std::vector<double> v) {
      std::sort(v.begin(), v.end());
      return v[v.size() / 2];
    };
    state.SetIterationTime(median(converts));
    state.counters["bare_s"] = median(bares);
    state.counters["ratio"] = median(ratios);
    state.counters["us_per_record"] = median(converts) * 1e6 / records;
  }
  state.counters["contractors"] = static_cast<double>(
      f.env.Firm().scalar(QStringLiteral("SELECT COUNT(*) FROM \"KONTRAH.DB\"")).toLongLong());
  state.counters["banks"] = static_cast<double>(
      f.env.Bin().scalar(QStringLiteral("SELECT COUNT(*) FROM \"BANK.DB\"")).toLongLong());
}

BENCHMARK(BM_ConvertTransferProgram)
    ->Args({10000, 0})
    ->Args({100000, 0})
    ->Args({100000, 200000})
    ->Unit(benchmark::kSecond)
    ->Iterations(1)
    ->UseManualTime();

} // namespace

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  held.reset();
  benchmark::Shutdown();
  return 0;
}
