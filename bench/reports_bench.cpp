// The built-in report "Odbiorcy sumarycznie" over the transfers module's register of 1,000,000
// transfers (5,000 recipients), the whole register shown: the run copies the report's columns into
// the private working table, groups them with the stored query and copies the result into its own
// private table. Beside it, timed in pairs, bare SQLite on its own connection copying the same two
// columns into a temporary table and grouping them in a plain Polish order. Aim: the run within 1.5
// times the bare work.
#include "paired_timing.h"
#include "przdm_firm.h"

#include "reports/report_engine.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QCoreApplication>

#include <algorithm>
#include <array>
#include <cstring>

using namespace dz;
using namespace dz::bench;

namespace {

class WholeRegister : public ReportOwner {
public:
  explicit WholeRegister(ZTable &t) : table(t) {}
  Dataset &ReportDataset() override { return table; }
  QString ReportOwnerName() const override { return QStringLiteral("NPrzelew.DB"); }
  int ReportSetNumber() const override { return 8; }
  bool ShowSystemColumns() const override { return false; }
  void ApplyFilter() override {}
  ZTable &table;
};

struct Reports {
  Reports() : r(kMillion), owner(r.przdm->NPrzelewT) {
    ZTable &t = r.przdm->NPrzelewT;
    t.cancelRange();
    engine = std::make_unique<ReportEngine>(*r.dm, r.env.settings);
    r.dm->ZestawT.EnsureOpen();
    r.dm->ZestawT.OwnerWindow = engine.get();
    engine->SetOwner(&owner);
    engine->CreateWorkTable();
    engine->InstallReportSetIfDue();
    r.dm->ZestawT.locate(QStringLiteral("Nazwa"), QStringLiteral("Odbiorcy sumarycznie"));
  }
  ~Reports() {
    engine.reset();
    r.dm->ZestawT.OwnerWindow = nullptr;
  }
  Register r;
  WholeRegister owner;
  std::unique_ptr<ReportEngine> engine;
};

Reports &Fixture() {
  static Reports *f = new Reports;
  return *f;
}

// A plain Polish letter order for the bare's GROUP BY, as a program of its own would write it: the
// letters of the alphabet in their order with case folded, the rest by code point before them, the
// case and then the bytes breaking ties. Plain characters are weighed from a table, the others
// decoded and looked up.
constexpr char32_t kLower[] = U"aąbcćdeęfghijklłmnńoópqrsśtuvwxyzźż";
constexpr char32_t kUpper[] = U"AĄBCĆDEĘFGHIJKLŁMNŃOÓPQRSŚTUVWXYZŹŻ";

struct PlainWeight {
  unsigned weight;
  bool lower;
};

PlainWeight WeighLetter(char32_t c) {
  for (unsigned k = 0; kLower[k]; ++k)
    if (c == kLower[k] || c == kUpper[k])
      return {0x110000u + k, c == kLower[k]};
  return {static_cast<unsigned>(c), false};
}

const std::array<PlainWeight, 128> kPlainAscii = [] {
  std::array<PlainWeight, 128> w{};
  for (char32_t c = 0; c < 128; ++c)
    w[c] = WeighLetter(c);
  return w;
}();

PlainWeight NextWeight(const unsigned char *s, int n, int &i) {
  const unsigned char c = s[i];
  if (c < 0x80) {
    ++i;
    return kPlainAscii[c];
  }
  const int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
  if (extra == 0 || i + extra >= n) {
    ++i;
    return {c, false};
  }
  char32_t cp = c & (0x3F >> extra);
  for (int k = 1; k <= extra; ++k)
    cp = (cp << 6) | (s[i + k] & 0x3F);
  i += extra + 1;
  return WeighLetter(cp);
}

int PlainPolish(void *, int la, const void *va, int lb, const void *vb) {
  const auto *a = static_cast<const unsigned char *>(va), *b = static_cast<const unsigned char *>(vb);
  int i = 0, j = 0, caseTie = 0;
  while (i < la && j < lb) {
    if (a[i] == b[j] && a[i] < 0x80) {
      ++i;
      ++j;
      continue;
    }
    const PlainWeight wa = NextWeight(a, la, i), wb = NextWeight(b, lb, j);
    if (wa.weight != wb.weight)
      return wa.weight < wb.weight ? -1 : 1;
    if (caseTie == 0 && wa.lower != wb.lower)
      caseTie = wa.lower ? 1 : -1;
  }
  if (i < la)
    return 1;
  if (j < lb)
    return -1;
  if (caseTie != 0)
    return caseTie;
  const int c = std::memcmp(a, b, static_cast<size_t>(std::min(la, lb)));
  return c != 0 ? c : la - lb;
}

void Exec(sqlite3 *db, const char *sql) {
  char *err = nullptr;
  if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
    fprintf(stderr, "%s\n", err ? err : "");
    sqlite3_free(err);
    std::abort();
  }
}

// The run and the bare timed in pairs: the bare copies the same two columns in the register's order
// into a temporary table, groups them in the Polish order and keeps the groups in a second one.
void BM_RecipientsSummary(benchmark::State &state) {
  Reports &f = Fixture();
  sqlite3 *db = nullptr;
  const QByteArray path = (Vars().FirmDir + QStringLiteral("/") + Database::fileName()).toUtf8();
  sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_create_collation(db, "PL", SQLITE_UTF8, nullptr, PlainPolish);
  qint64 groups = 0, bareGroups = 0;
  const auto work = [&] { groups = f.engine->RunReport().recordCount(); };
  const auto bare = [&] {
    Exec(db, "BEGIN");
    Exec(db, "DROP TABLE IF EXISTS temp.w; DROP TABLE IF EXISTS temp.r");
    Exec(db, "CREATE TEMP TABLE w (\"Nazwa odbiorcy 1\" TEXT, \"Kwota\" INTEGER)");
    Exec(db, "INSERT INTO temp.w SELECT \"Nazwa odbiorcy 1\", \"Kwota\" FROM main.\"NPrzelew.DB\" ORDER BY "
             "\"Data\", \"@I\"");
    Exec(db, "CREATE TEMP TABLE r AS SELECT \"Nazwa odbiorcy 1\", SUM(\"Kwota\") AS s FROM temp.w GROUP BY 1 "
             "COLLATE PL");
    Exec(db, "COMMIT");
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM temp.r", -1, &st, nullptr);
    sqlite3_step(st);
    bareGroups = sqlite3_column_int64(st, 0);
    sqlite3_finalize(st);
  };
  for (auto _ : state)
    Report(state, "Odbiorcy sumarycznie, 1M", TimePairs(5, work, bare));
  sqlite3_close(db);
  if (groups != bareGroups)
    state.SkipWithError("the report has other groups than the bare GROUP BY");
  state.counters["groups"] = static_cast<double>(groups);
}

BENCHMARK(BM_RecipientsSummary)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  delete &Fixture();
  benchmark::Shutdown();
  return 0;
}
