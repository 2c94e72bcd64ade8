// A dBASE table of 100,000 contractors (short name, two name lines, an amount with decimals, a
// number and a memo) imported through the contractors module into its empty register, every row in
// the one transaction of the import, each taking its identifier from the table layer. Beside it the
// dBASE reading alone: the file checked whole and every joined value converted.
#include "data/kdm.h"
#include "data/tdm.h"
#include "firm_root.h"
#include "foundation/messages.h"
#include "foundation/ztable.h"
#include "lists/data_import.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <map>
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

// Yes to every question; the boxes are counted.
class YesUser : public UserMessages {
public:
  int Show(const MessageRequest &) override { return IdYes; }
  void Beep() override {}
};

QList<ImportJoin> Joins() {
  return ParseJoins({QStringLiteral("SKROT -> Skrot"), QStringLiteral("NAZWA1 -> Nazwa 1"),
                     QStringLiteral("NAZWA2 -> Nazwa 2"), QStringLiteral("LIMIT -> LimitKredytu"),
                     QStringLiteral("TERMIN -> Termin"), QStringLiteral("UWAGI -> Uwagi")});
}

struct Source {
  explicit Source(int rows) {
    path = dir.filePath(QStringLiteral("KONTR.DBF"));
    QList<QList<QByteArray>> records;
    records.reserve(rows);
    for (int i = 1; i <= rows; ++i) {
      const QByteArray n = QByteArray::number(i);
      records.append({"KONTRAHENT " + n, "Przedsi\xea" "biorstwo " + n, "ul. D\xb3uga " + n,
                      QByteArray::number(i % 100000) + ".25", QByteArray::number(i % 60), "uwaga " + n});
    }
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

Source &SourceOf(int rows) {
  static std::map<int, std::unique_ptr<Source>> sources;
  auto &s = sources[rows];
  if (!s)
    s = std::make_unique<Source>(rows);
  return *s;
}

void BM_ReadDbf(benchmark::State &state) {
  const Source &s = SourceOf(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    const DbfTable t = DbfTable::Open(s.path);
    qint64 bytes = 0;
    for (int r = 0; r < t.recordCount(); ++r)
      for (int f = 0; f < t.fields().size(); ++f)
        bytes += SourceBytesToText(t.value(r, f).text, kSourceCp1250).size();
    benchmark::DoNotOptimize(bytes);
  }
}

void BM_ImportDbfIntoContractors(benchmark::State &state) {
  const int rows = static_cast<int>(state.range(0));
  const Source &s = SourceOf(rows);
  YesUser yes;
  ScopedUserMessages scope(&yes);
  for (auto _ : state) {
    state.PauseTiming();
    auto env = std::make_unique<bench::FirmRoot>();
    QuietShell shell;
    BenchKdmShell kshell;
    auto dm = std::make_unique<TDM>(env->settings, shell);
    auto kdm = std::make_unique<TKDM>(*dm, env->settings, kshell);
    kdm->KontrT.EnsureOpen();
    ImportRequest r;
    r.table = &kdm->KontrT;
    r.joins = Joins();
    r.openRows = [&s] { return std::make_unique<DbfImportRows>(DbfTable::Open(s.path), kSourceCp1250); };
    state.ResumeTiming();
    if (!StartImport(r))
      state.SkipWithError("the import failed");
    state.PauseTiming();
    const qint64 count =
        env->Firm().scalar(QStringLiteral("SELECT COUNT(*) FROM \"KONTRAH.DB\"")).toLongLong();
    if (count != rows)
      state.SkipWithError("rows missing");
    kdm.reset();
    dm.reset();
    env.reset();
    state.ResumeTiming();
  }
  state.counters["rows"] = rows;
}

BENCHMARK(BM_ReadDbf)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ImportDbfIntoContractors)->Arg(2000)->Arg(100000)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
