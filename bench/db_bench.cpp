// The table layer's cursor against bare sqlite3 calls on the same 1,000,000-row table: open at
// either end, scroll, locate, filter and a full walk. The table is built once in the system's
// temporary folder and reused by later runs.
#include "platform/db_database.h"
#include "platform/db_dataset.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QDir>
#include <QFileInfo>

using namespace dz;

namespace {

constexpr int kRows = 1000000;
const QString kTable = QStringLiteral("NPrzelew.DB");

TableDef TransfersTable() {
  TableDef t;
  t.name = kTable;
  t.fields = {{QStringLiteral("@I"), FieldType::AutoInc, 0, false},
              {QStringLiteral("@P"), FieldType::Long, 0, false},
              {QStringLiteral("Waluta"), FieldType::Alpha, 3, false},
              {QStringLiteral("Kwota"), FieldType::Money, 0, false},
              {QStringLiteral("Zus"), FieldType::Logical, 0, false},
              {QStringLiteral("Nazwa odbiorcy 1"), FieldType::Alpha, 54, false},
              {QStringLiteral("Nazwa odbiorcy 2"), FieldType::Alpha, 54, false},
              {QStringLiteral("Tytułem 1"), FieldType::Alpha, 54, false},
              {QStringLiteral("Data"), FieldType::Date, 0, false},
              {QStringLiteral("Nr rachunku odbiorcy"), FieldType::Alpha, 44, false}};
  t.indexes = {{QString(), {QStringLiteral("@I")}, true, false, false, true},
               {QStringLiteral("Wg daty"), {QStringLiteral("Data")}, false, false, false, false},
               {QStringLiteral("wg Nazwy"), {QStringLiteral("Nazwa odbiorcy 1")}, false, true, false, false}};
  return t;
}

QString Folder() {
  static const QString f = [] {
    QString dir = QDir::tempPath() + QStringLiteral("/dz_bench_1m");
    QDir().mkpath(dir);
    Database db(dir);
    if (db.tableExists(kTable) &&
        db.scalar(QStringLiteral("SELECT COUNT(*) FROM \"NPrzelew.DB\"")).toInt() == kRows)
      return dir;
    if (db.tableExists(kTable))
      db.dropTable(kTable);
    db.createTable(TransfersTable());
    Database::Transaction t(db);
    Statement ins = db.prepare(QStringLiteral(
        "INSERT INTO \"NPrzelew.DB\" (\"@P\", \"Waluta\", \"Kwota\", \"Zus\", \"Nazwa odbiorcy 1\", "
        "\"Nazwa odbiorcy 2\", \"Tytułem 1\", \"Data\", \"Nr rachunku odbiorcy\") VALUES "
        "(?,?,?,?,?,?,?,?,?)"));
    static const char *names[] = {"Kowalski", "Łukasiewicz", "Żółkiewski",
                                  "Nowak",    "Ślusarczyk",  "Wiśniewski"};
    for (int i = 0; i < kRows; ++i) {
      ins.reset();
      ins.bindAll({qint64(i % 7), QStringLiteral("PLN"), qint64((i * 7919LL) % 100000000), qint64(i % 3 == 0),
                   QStringLiteral("%1 %2").arg(QString::fromUtf8(names[i % 6])).arg(i),
                   QStringLiteral("ul. Długa %1").arg(i % 500), QStringLiteral("Faktura %1/2011").arg(i),
                   QDate(2000, 1, 1).addDays(i % 4000).toString(Qt::ISODate),
                   QStringLiteral("%1").arg(10000000000000000LL + i)});
      ins.step();
    }
    t.commit();
    return dir;
  }();
  return f;
}

struct Env {
  Env() : db(Folder()) {}
  Database db;
};

Env &Shared() {
  static Env env;
  return env;
}

void ReadAll(sqlite3_stmt *s) {
  int n = sqlite3_column_count(s);
  for (int c = 0; c < n; ++c) {
    switch (sqlite3_column_type(s, c)) {
    case SQLITE_INTEGER:
      benchmark::DoNotOptimize(sqlite3_column_int64(s, c));
      break;
    case SQLITE_FLOAT:
      benchmark::DoNotOptimize(sqlite3_column_double(s, c));
      break;
    case SQLITE_TEXT:
      benchmark::DoNotOptimize(sqlite3_column_text(s, c));
      benchmark::DoNotOptimize(sqlite3_column_bytes(s, c));
      break;
    default:
      break;
    }
  }
}

// Bare: one statement prepared, stepped over `limit` rows, read, finalised.
int Bare(const char *sql, int limit, qint64 param = -1) {
  sqlite3_stmt *s = nullptr;
  sqlite3_prepare_v2(Shared().db.handle(), sql, -1, &s, nullptr);
  if (param >= 0)
    sqlite3_bind_int64(s, 1, param);
  int n = 0;
  while ((limit < 0 || n < limit) && sqlite3_step(s) == SQLITE_ROW) {
    ReadAll(s);
    ++n;
  }
  sqlite3_finalize(s);
  return n;
}

const char *kCols =
    "rowid, \"@I\", \"@P\", \"Waluta\", \"Kwota\", \"Zus\", \"Nazwa odbiorcy 1\", \"Nazwa odbiorcy 2\", "
    "\"Tytułem 1\", \"Data\", \"Nr rachunku odbiorcy\"";

std::string Sql(const char *rest) {
  return std::string("SELECT ") + kCols + " FROM \"NPrzelew.DB\" " + rest;
}

void OpenFirst(benchmark::State &state) {
  for (auto _ : state) {
    Dataset ds(&Shared().db);
    ds.setTableName(kTable);
    ds.setIndexName(QStringLiteral("Wg daty"));
    ds.open();
    benchmark::DoNotOptimize(ds.fieldByName(QStringLiteral("Kwota")).asMoneyUnits());
  }
}
void BareOpenFirst(benchmark::State &state) {
  std::string sql = Sql("ORDER BY \"Data\", rowid LIMIT 64");
  for (auto _ : state)
    benchmark::DoNotOptimize(Bare(sql.c_str(), 1));
}

void OpenLast(benchmark::State &state) {
  for (auto _ : state) {
    Dataset ds(&Shared().db);
    ds.setTableName(kTable);
    ds.setIndexName(QStringLiteral("Wg daty"));
    ds.open();
    ds.last();
    benchmark::DoNotOptimize(ds.fieldByName(QStringLiteral("Kwota")).asMoneyUnits());
  }
}
void BareOpenLast(benchmark::State &state) {
  std::string sql = Sql("ORDER BY \"Data\" DESC, rowid DESC LIMIT 64");
  for (auto _ : state)
    benchmark::DoNotOptimize(Bare(sql.c_str(), 1));
}

void Scroll100(benchmark::State &state) {
  Dataset ds(&Shared().db);
  ds.setTableName(kTable);
  ds.setIndexName(QStringLiteral("wg Nazwy"));
  ds.open();
  for (auto _ : state) {
    ds.first();
    for (int i = 0; i < 100; ++i)
      ds.next();
    benchmark::DoNotOptimize(ds.fieldByName(QStringLiteral("Kwota")).asMoneyUnits());
  }
}
void BareScroll100(benchmark::State &state) {
  std::string sql = Sql("ORDER BY \"Nazwa odbiorcy 1\" COLLATE PL_NOCASE, rowid LIMIT 101");
  for (auto _ : state)
    benchmark::DoNotOptimize(Bare(sql.c_str(), 101));
}

void Locate(benchmark::State &state) {
  Dataset ds(&Shared().db);
  ds.setTableName(kTable);
  ds.setIndexName(QStringLiteral("Wg daty"));
  ds.open();
  qint64 id = 1;
  for (auto _ : state) {
    id = (id * 7919 + 13) % kRows + 1;
    benchmark::DoNotOptimize(ds.locate(QStringLiteral("@I"), QVariant(id)));
  }
}
void BareLocate(benchmark::State &state) {
  std::string sql = Sql("WHERE rowid = ?");
  qint64 id = 1;
  for (auto _ : state) {
    id = (id * 7919 + 13) % kRows + 1;
    benchmark::DoNotOptimize(Bare(sql.c_str(), 1, id));
  }
}

void Filter(benchmark::State &state) {
  Dataset ds(&Shared().db);
  ds.setTableName(kTable);
  ds.open();
  bool flip = false;
  for (auto _ : state) {
    flip = !flip;
    ds.setFilter(flip ? QStringLiteral("[Kwota] > 9990") : QStringLiteral("[Kwota] > 9980"));
    ds.setFiltered(true);
    benchmark::DoNotOptimize(ds.fieldByName(QStringLiteral("Kwota")).asMoneyUnits());
  }
}
void BareFilter(benchmark::State &state) {
  std::string sql = Sql("WHERE \"Kwota\" > ? ORDER BY rowid LIMIT 64");
  bool flip = false;
  for (auto _ : state) {
    flip = !flip;
    benchmark::DoNotOptimize(Bare(sql.c_str(), 64, flip ? 99900000 : 99800000));
  }
}

void FullWalk(benchmark::State &state) {
  Dataset ds(&Shared().db);
  ds.setTableName(kTable);
  ds.open();
  for (auto _ : state) {
    int n = 0;
    for (ds.first(); !ds.eof(); ds.next())
      ++n;
    if (n != kRows)
      state.SkipWithError("wrong row count");
  }
}
void BareFullWalk(benchmark::State &state) {
  std::string sql = Sql("ORDER BY rowid");
  for (auto _ : state)
    if (Bare(sql.c_str(), -1) != kRows)
      state.SkipWithError("wrong row count");
}

} // namespace

#define DZ_PAIR(name, reps)                                                                                  \
  BENCHMARK(name)->Unit(benchmark::kMicrosecond)->Repetitions(reps)->ReportAggregatesOnly(true);             \
  BENCHMARK(Bare##name)->Unit(benchmark::kMicrosecond)->Repetitions(reps)->ReportAggregatesOnly(true);
DZ_PAIR(OpenFirst, 5)
DZ_PAIR(OpenLast, 5)
DZ_PAIR(Scroll100, 5)
DZ_PAIR(Locate, 5)
DZ_PAIR(Filter, 5)
BENCHMARK(FullWalk)->Unit(benchmark::kMillisecond)->Repetitions(3)->Iterations(1)->ReportAggregatesOnly(true);
BENCHMARK(BareFullWalk)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(3)
    ->Iterations(1)
    ->ReportAggregatesOnly(true);

BENCHMARK_MAIN();
