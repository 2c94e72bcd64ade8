// The imports a user waits for, each beside its bare baseline in the same run:
// - a dBASE table of 2,000 and 100,000 contractors (short name, two name lines, an amount with
//   decimals, a number and a memo) imported through the contractors module into its empty
//   register; beside it the same file read and its rows inserted by bare SQLite statements;
// - a text file of 100,000 and 1,000,000 contractors with the same values, likewise;
// - a payroll file of 10,000 lines (ordinary, tax and social-insurance transfers) imported into a
//   firm's transfers, beside the same lines read and inserted by bare statements.
// Each import runs the module's checks on every row in the one transaction of the import.
#include "data/kdm.h"
#include "data/tdm.h"
#include "foundation/codepage.h"
#include "foundation/messages.h"
#include "foundation/polish_text.h"
#include "foundation/ztable.h"
#include "lists/data_import.h"
#include "lists/payroll_import.h"
#include "przdm_firm.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <map>
#include <memory>

using namespace dz;
using namespace dz::bench;

namespace {

// Yes to every question; a failure's message goes to the error output.
class YesUser : public UserMessages {
public:
  int Show(const MessageRequest &r) override {
    if (r.text.contains(QStringLiteral("łąd")))
      std::fprintf(stderr, "%s\n", qPrintable(r.text));
    return IdYes;
  }
  void Beep() override {}
};

QList<ImportJoin> DbfJoins() {
  return ParseJoins({QStringLiteral("SKROT -> Skrot"), QStringLiteral("NAZWA1 -> Nazwa 1"),
                     QStringLiteral("NAZWA2 -> Nazwa 2"), QStringLiteral("LIMIT -> LimitKredytu"),
                     QStringLiteral("TERMIN -> Termin"), QStringLiteral("UWAGI -> Uwagi")});
}

QList<ImportJoin> TextJoins() {
  return ParseJoins({QStringLiteral("1 -> Skrot"), QStringLiteral("2 -> Nazwa 1"),
                     QStringLiteral("3 -> Nazwa 2"), QStringLiteral("4 -> LimitKredytu"),
                     QStringLiteral("5 -> Termin"), QStringLiteral("6 -> Uwagi")});
}

// The values of contractor i in code page 1250.
QList<QByteArray> ContractorValues(int i) {
  const QByteArray n = QByteArray::number(i);
  return {"KONTRAHENT " + n,
          "Przedsi\xea"
          "biorstwo " +
              n,
          "ul. D\xb3uga " + n,
          QByteArray::number(i % 100000) + ".25",
          QByteArray::number(i % 60),
          "uwaga " + n};
}

struct DbfSource {
  explicit DbfSource(int rows) {
    path = dir.filePath(QStringLiteral("KONTR.DBF"));
    QList<QList<QByteArray>> records;
    records.reserve(rows);
    for (int i = 1; i <= rows; ++i)
      records.append(ContractorValues(i));
    DbfTable::Write(path,
                    {{QStringLiteral("SKROT"), 'C', 30, 0, 0},
                     {QStringLiteral("NAZWA1"), 'C', 54, 0, 0},
                     {QStringLiteral("NAZWA2"), 'C', 54, 0, 0},
                     {QStringLiteral("LIMIT"), 'N', 12, 2, 0},
                     {QStringLiteral("TERMIN"), 'N', 3, 0, 0},
                     {QStringLiteral("UWAGI"), 'M', 10, 0, 0}},
                    records);
  }
  QTemporaryDir dir;
  QString path;
};

// The same contractors as lines of quoted fields separated by commas.
struct TextSource {
  explicit TextSource(int rows) {
    path = dir.filePath(QStringLiteral("KONTR.TXT"));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
      return;
    for (int i = 1; i <= rows; ++i)
      f.write('"' + ContractorValues(i).join("\",\"") + "\"\r\n");
  }
  QTemporaryDir dir;
  QString path;
};

// Ordinary, tax and social-insurance lines in turn, as the payroll program writes them.
struct PayrollSource {
  explicit PayrollSource(int lines) {
    path = dir.filePath(QStringLiteral("PLACE.TXT"));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
      return;
    for (int i = 0; i < lines; ++i) {
      QStringList fields = {QStringLiteral("Zakład Usług Różnych Sp. z o.o."),
                            QString(),
                            QStringLiteral("x"),
                            QStringLiteral("x"),
                            QStringLiteral("x"),
                            QStringLiteral(" ul. Polna 1 "),
                            QStringLiteral("00-950 Warszawa"),
                            QStringLiteral("94 1090 1522 "),
                            QStringLiteral("0000 0000 5225 5177"),
                            QStringLiteral("Jan"),
                            QStringLiteral("Kowalski %1").arg(i),
                            QStringLiteral("ul. Żółta 3"),
                            QStringLiteral("90-001"),
                            QStringLiteral("Łódź"),
                            QStringLiteral("94109015"),
                            QStringLiteral("220000000052255177 "),
                            QStringLiteral("%1.50").arg(1000 + i % 5000),
                            QStringLiteral("Wynagrodzenie 03/2011"),
                            QStringLiteral("Premia"),
                            QStringLiteral("10032011")};
      if (i % 3 == 1) {
        fields[9] = QStringLiteral("Urząd Skarbowy");
        fields[10] = QStringLiteral("Warszawa-Mokotów");
        fields[11].clear();
        fields[17] = QStringLiteral("PIT-4R za 01.2011");
        fields[18] = QStringLiteral("NIP: 1234567890");
      } else if (i % 3 == 2) {
        fields[14] = PayrollZusMarker();
        fields[15] = QStringLiteral("51");
        fields[17] = QStringLiteral("S 201103 01");
        fields[18] = QStringLiteral("R 012345678");
      }
      f.write(Cp1250ToCp852(
                  ToCp1250(QLatin1Char('"') + fields.join(QStringLiteral("\",\"")) + QLatin1Char('"'))) +
              "\r\n");
    }
  }
  QTemporaryDir dir;
  QString path;
};

template <class T> T &SourceOf(int rows) {
  static std::map<int, std::unique_ptr<T>> sources;
  auto &s = sources[rows];
  if (!s)
    s = std::make_unique<T>(rows);
  return *s;
}

// A bare statement on a connection, stepped once per row.
class Bare {
public:
  Bare(sqlite3 *db, const char *sql) : db_(db) { sqlite3_prepare_v2(db, sql, -1, &st_, nullptr); }
  ~Bare() { sqlite3_finalize(st_); }
  void text(int i, const QByteArray &utf8) {
    sqlite3_bind_text(st_, i, utf8.constData(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT);
  }
  void integer(int i, qint64 v) { sqlite3_bind_int64(st_, i, v); }
  bool run() {
    const bool ok = sqlite3_step(st_) == SQLITE_DONE;
    sqlite3_reset(st_);
    return ok;
  }

private:
  sqlite3 *db_;
  sqlite3_stmt *st_ = nullptr;
};

const char *const kBareContractor =
    "INSERT INTO \"KONTRAH.DB\" (\"@I\", \"Skrot\", \"Nazwa 1\", \"Nazwa 2\", "
    "\"LimitKredytu\", \"Termin\", \"Uwagi\") VALUES (?, ?, ?, ?, ?, ?, ?)";

// One contractor's six values, in text, inserted with its identifier.
bool InsertBareContractor(Bare &st, qint64 id, const QStringList &v) {
  st.integer(1, id);
  for (int c = 0; c < 3; ++c)
    st.text(2 + c, v[c].toUtf8());
  st.integer(5, qint64(v[3].toDouble() * 10000 + 0.5));
  st.integer(6, v[4].toLongLong());
  st.text(7, v[5].toUtf8());
  return st.run();
}

// The contractors module over an empty register in a new database root.
struct ContractorsFirm {
  FirmRoot env;
  QuietShell shell;
  BenchKdmShell kshell;
  std::unique_ptr<TDM> dm = std::make_unique<TDM>(env.settings, shell);
  std::unique_ptr<TKDM> kdm = std::make_unique<TKDM>(*dm, env.settings, kshell);
  ContractorsFirm() { kdm->KontrT.EnsureOpen(); }
  ~ContractorsFirm() {
    kdm.reset();
    dm.reset();
  }
  qint64 Count() {
    return env.Firm().scalar(QStringLiteral("SELECT COUNT(*) FROM \"KONTRAH.DB\"")).toLongLong();
  }
};

void ImportIntoContractors(benchmark::State &state, const std::function<std::unique_ptr<ImportRows>()> &open,
                           const QList<ImportJoin> &joins) {
  const int rows = static_cast<int>(state.range(0));
  YesUser yes;
  ScopedUserMessages scope(&yes);
  for (auto _ : state) {
    state.PauseTiming();
    auto firm = std::make_unique<ContractorsFirm>();
    ImportRequest r;
    r.table = &firm->kdm->KontrT;
    r.joins = joins;
    r.openRows = open;
    state.ResumeTiming();
    if (!StartImport(r)) {
      state.SkipWithError("the import failed");
      break;
    }
    state.PauseTiming();
    if (firm->Count() != rows)
      state.SkipWithError("rows missing");
    firm.reset();
    state.ResumeTiming();
  }
  state.counters["rows"] = rows;
  state.counters["us_per_row"] = benchmark::Counter(
      rows * 1e-6, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_ImportDbfIntoContractors(benchmark::State &state) {
  const DbfSource &s = SourceOf<DbfSource>(static_cast<int>(state.range(0)));
  ImportIntoContractors(
      state, [&s] { return std::make_unique<DbfImportRows>(DbfTable::Open(s.path), kSourceCp1250); },
      DbfJoins());
}

void BM_ImportTextIntoContractors(benchmark::State &state) {
  const TextSource &s = SourceOf<TextSource>(static_cast<int>(state.range(0)));
  ImportIntoContractors(
      state,
      [&s] {
        QFile f(s.path);
        if (!f.open(QIODevice::ReadOnly))
          throw Error(QStringLiteral("brak pliku"));
        TextCutter cutter;
        cutter.separator = QStringLiteral(",");
        cutter.delimiter = QStringLiteral("\"");
        return std::make_unique<TextImportRows>(SplitFileLines(f.readAll()), kSourceCp1250, cutter,
                                                QStringLiteral("DD-MM-RRRR"), QStringLiteral("-"),
                                                QStringLiteral("."));
      },
      TextJoins());
}

// The bare baselines: the file read, its values made text, the rows inserted by one prepared
// statement in one transaction.
void BareIntoContractors(benchmark::State &state, const std::function<void(sqlite3 *)> &work) {
  const int rows = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    auto firm = std::make_unique<ContractorsFirm>();
    sqlite3 *db = firm->env.Firm().handle();
    state.ResumeTiming();
    sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    work(db);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    state.PauseTiming();
    if (firm->Count() != rows)
      state.SkipWithError("rows missing");
    firm.reset();
    state.ResumeTiming();
  }
  state.counters["rows"] = rows;
  state.counters["us_per_row"] = benchmark::Counter(
      rows * 1e-6, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_BareDbfIntoContractors(benchmark::State &state) {
  const DbfSource &s = SourceOf<DbfSource>(static_cast<int>(state.range(0)));
  BareIntoContractors(state, [&s](sqlite3 *db) {
    const DbfTable t = DbfTable::Open(s.path);
    Bare st(db, kBareContractor);
    QStringList v;
    for (int r = 0; r < t.recordCount(); ++r) {
      v.clear();
      for (int f = 0; f < t.fields().size(); ++f)
        v << SourceBytesToText(t.value(r, f).text, kSourceCp1250).trimmed();
      InsertBareContractor(st, r + 1, v);
    }
  });
}

void BM_BareTextIntoContractors(benchmark::State &state) {
  const TextSource &s = SourceOf<TextSource>(static_cast<int>(state.range(0)));
  BareIntoContractors(state, [&s](sqlite3 *db) {
    QFile f(s.path);
    if (!f.open(QIODevice::ReadOnly))
      return;
    Bare st(db, kBareContractor);
    qint64 id = 0;
    for (const QByteArray &line : SplitFileLines(f.readAll()))
      InsertBareContractor(
          st, ++id,
          SourceBytesToText(line.mid(1, line.size() - 2), kSourceCp1250).split(QStringLiteral("\",\"")));
  });
}

// The transfers module over a firm of 1,000 transfers.
OneAtATime<Register> registers;

void BM_ImportPayrollFile(benchmark::State &state) {
  const int lines = static_cast<int>(state.range(0));
  const PayrollSource &s = SourceOf<PayrollSource>(lines);
  for (auto _ : state) {
    state.PauseTiming();
    registers.Clear();
    Register &r = registers.Of(1000);
    state.ResumeTiming();
    if (ImportPayrollFile(*r.przdm, s.path, {}) != lines)
      state.SkipWithError("lines missing");
  }
  registers.Clear();
  state.counters["lines"] = lines;
  state.counters["us_per_row"] = benchmark::Counter(
      lines * 1e-6, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The lines read, cut at their quotes and inserted with their amount and date.
void BM_BarePayrollFile(benchmark::State &state) {
  const int lines = static_cast<int>(state.range(0));
  const PayrollSource &s = SourceOf<PayrollSource>(lines);
  for (auto _ : state) {
    state.PauseTiming();
    registers.Clear();
    Register &r = registers.Of(1000);
    sqlite3 *db = r.env.Firm().handle();
    state.ResumeTiming();
    sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    {
      QFile f(s.path);
      if (!f.open(QIODevice::ReadOnly))
        return;
      Bare st(db, "INSERT INTO \"NPrzelew.DB\" (\"Nazwa zleceniodawcy 1\", \"Nazwa odbiorcy 1\", "
                  "\"Nr rachunku odbiorcy\", \"Kwota\", \"Tytułem 1\", \"Tytułem 2\", \"Data\") "
                  "VALUES (?, ?, ?, ?, ?, ?, ?)");
      for (const QByteArray &line : SplitFileLines(f.readAll())) {
        const QStringList v = FromCp1250(Cp852ToCp1250(line)).split(QLatin1Char('"'));
        st.text(1, v.value(1).toUtf8());
        st.text(2, (v.value(19) + QLatin1Char(' ') + v.value(21)).toUtf8());
        st.text(3, (v.value(29) + v.value(31)).toUtf8());
        st.integer(4, qint64(v.value(33).toDouble() * 10000 + 0.5));
        st.text(5, v.value(35).toUtf8());
        st.text(6, v.value(37).toUtf8());
        const QString d = v.value(39);
        st.text(7, (d.mid(4, 4) + QLatin1Char('-') + d.mid(2, 2) + QLatin1Char('-') + d.left(2)).toUtf8());
        st.run();
      }
    }
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  }
  registers.Clear();
  state.counters["lines"] = lines;
  state.counters["us_per_row"] = benchmark::Counter(
      lines * 1e-6, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_ReadDbf(benchmark::State &state) {
  const DbfSource &s = SourceOf<DbfSource>(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    const DbfTable t = DbfTable::Open(s.path);
    qint64 bytes = 0;
    for (int r = 0; r < t.recordCount(); ++r)
      for (int f = 0; f < t.fields().size(); ++f)
        bytes += SourceBytesToText(t.value(r, f).text, kSourceCp1250).size();
    benchmark::DoNotOptimize(bytes);
  }
}

// The small cases three times for a median; the large ones once.
BENCHMARK(BM_ReadDbf)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_BareDbfIntoContractors)
    ->Arg(2000)
    ->Arg(100000)
    ->Unit(benchmark::kSecond)
    ->Iterations(1)
    ->Repetitions(3);
BENCHMARK(BM_ImportDbfIntoContractors)->Arg(2000)->Unit(benchmark::kSecond)->Iterations(1)->Repetitions(3);
BENCHMARK(BM_ImportDbfIntoContractors)->Arg(100000)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(BM_BareTextIntoContractors)->Arg(100000)->Unit(benchmark::kSecond)->Iterations(1)->Repetitions(3);
BENCHMARK(BM_BareTextIntoContractors)->Arg(1000000)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(BM_ImportTextIntoContractors)->Arg(100000)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(BM_ImportTextIntoContractors)->Arg(1000000)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(BM_BarePayrollFile)->Arg(10000)->Unit(benchmark::kSecond)->Iterations(1)->Repetitions(3);
BENCHMARK(BM_ImportPayrollFile)->Arg(10000)->Unit(benchmark::kSecond)->Iterations(1)->Repetitions(3);

} // namespace

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  registers.Clear();
  benchmark::Shutdown();
  return 0;
}
