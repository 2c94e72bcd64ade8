// The verification of a firm folder of 1,000,000 transfers (backup written and read back, every
// table checked, rebuilt with its template's structure and indexes, counters raised), beside its
// parts that are not our loops: the backup alone, SQLite's integrity check of the folder, and bare
// SQLite copying the transfers into a fresh table and indexing it.
#include "data/database_folder.h"
#include "data/schema_catalogue.h"
#include "maintenance/verify_db.h"
#include "platform/db_database.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <benchmark/benchmark.h>

using namespace dz;

namespace {

constexpr int kRows = 1000000;

// <temp>/dz_bench_verify with the firm templates in DB and firm 1 of 1,000,000 transfers, built once.
QString Root() {
  static const QString root = [] {
    const QString r = QDir::tempPath() + QStringLiteral("/dz_bench_verify");
    const QString firm = r + QStringLiteral("/DANE.1");
    QDir().mkpath(TemplateFolder(r));
    QDir().mkpath(firm);
    {
      Database templ(TemplateFolder(r), true);
      CreateMissingTables(templ, TableFolder::Firm);
    }
    Database db(firm, true);
    CreateMissingTables(db, TableFolder::Firm);
    if (db.scalar(QStringLiteral("SELECT COUNT(*) FROM \"NPrzelew.DB\"")).toInt() == kRows)
      return r;
    db.exec(QStringLiteral("DELETE FROM \"NPrzelew.DB\""));
    Database::Transaction t(db);
    Statement ins = db.prepare(QStringLiteral(
        "INSERT INTO \"NPrzelew.DB\" (\"@P\", \"Rodzaj\", \"WP\", \"Waluta\", \"Kwota\", \"Zus\", "
        "\"Nazwa odbiorcy 1\", \"Nazwa odbiorcy 2\", \"Nazwa zleceniodawcy 1\", \"Tytułem 1\", \"Data\", "
        "\"Nr rachunku odbiorcy\", \"Nr rachunku zleceniodawcy\", \"Wyeksportowany\") VALUES "
        "(?,?,?,?,?,?,?,?,?,?,?,?,?,?)"));
    static const char *names[] = {"Kowalski", "Łukasiewicz", "Żółkiewski",
                                  "Nowak",    "Ślusarczyk",  "Wiśniewski"};
    for (int i = 0; i < kRows; ++i) {
      ins.reset();
      ins.bindAll({qint64(i % 7), qint64(i % 3), QStringLiteral("P"), QStringLiteral("PLN"),
                   qint64((i * 7919LL) % 100000000), qint64(i % 3 == 0),
                   QStringLiteral("%1 %2").arg(QString::fromUtf8(names[i % 6])).arg(i),
                   QStringLiteral("ul. Długa %1").arg(i % 500), QStringLiteral("Firma Alfa sp. z o.o."),
                   QStringLiteral("Faktura %1/2011").arg(i),
                   QDate(2000, 1, 1).addDays(i % 4000).toString(Qt::ISODate),
                   QStringLiteral("%1").arg(10000000000000000LL + i),
                   QStringLiteral("12101000000000000000000001"), qint64(i % 2)});
      ins.step();
    }
    t.commit();
    return r;
  }();
  return root;
}

QString Firm() {
  return Root() + QStringLiteral("/DANE.1");
}

void VerifyFirmFolder(benchmark::State &state) {
  const QString root = Root();
  VerifyChoice c;
  VerifyView view;
  for (auto _ : state) {
    VerifyOutcome o;
    if (!VerifyFolder(false, Firm(), root, c, view, o))
      state.SkipWithError("refused");
  }
  state.counters["MB"] = double(QFileInfo(Firm() + QLatin1Char('/') + Database::fileName()).size()) / 1e6;
}

void BackupAlone(benchmark::State &state) {
  for (auto _ : state)
    BackupFolder(Firm(), Firm() + QStringLiteral("/VDANE.SQX"), nullptr);
  state.counters["SQX_MB"] = double(QFileInfo(Firm() + QStringLiteral("/VDANE.SQX")).size()) / 1e6;
}

void IntegrityCheckAlone(benchmark::State &state) {
  Root();
  for (auto _ : state) {
    Database db(Firm(), false);
    benchmark::DoNotOptimize(db.integrityCheck());
  }
}

// The floor of a rebuild: one statement copying the rows, then the template's index.
void BareCopyAndIndex(benchmark::State &state) {
  Root();
  for (auto _ : state) {
    Database db(Firm(), false);
    const TableDef def = db.tableDef(QStringLiteral("NPrzelew.DB"));
    TableDef fresh = def;
    fresh.name = QStringLiteral("NPrzelew~kopia");
    fresh.indexes.clear();
    for (const IndexDef &ix : def.indexes)
      if (ix.primary)
        fresh.indexes.push_back(ix);
    Database::Transaction t(db);
    db.createTable(fresh);
    db.exec(QStringLiteral("INSERT INTO \"NPrzelew~kopia\" SELECT * FROM \"NPrzelew.DB\""));
    db.exec(QStringLiteral("CREATE INDEX \"kopia wg daty\" ON \"NPrzelew~kopia\" (\"Data\")"));
    db.exec(QStringLiteral("DROP TABLE \"NPrzelew~kopia\""));
    t.commit();
  }
}

} // namespace

BENCHMARK(VerifyFirmFolder)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BackupAlone)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(IntegrityCheckAlone)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BareCopyAndIndex)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK_MAIN();
