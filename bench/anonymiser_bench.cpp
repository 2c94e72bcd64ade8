// The encoding and decoding of 1,000,000 transfers, table step only (the copies they start from are
// made outside the timing), beside their floor: the same copy given one UPDATE of the same fields,
// from a per-row function when encoding and from the full table by key when decoding.
#include "bench_archive_host.h"
#include "foundation/progvars.h"
#include "maintenance/anonymiser.h"
#include "transfers_table.h"

#include <QDir>
#include <QFile>
#include <benchmark/benchmark.h>

using namespace dz;
using namespace dz::bench;

namespace {

// The lambda runs on the first call only, which also points Vars().WorkDir into the scratch
// folder.
QString Scratch() {
  static const QString dir = [] {
    const QString d = QDir::tempPath() + QStringLiteral("/dz_bench_anonim");
    QDir().mkpath(d);
    Vars().WorkDir = d + QStringLiteral("/work");
    QDir().mkpath(Vars().WorkDir);
    return d;
  }();
  return dir;
}

// A fresh copy of the database file in the scratch folder `name`.
QString CopyOf(const QString &source, const QString &name) {
  const QString dir = Scratch() + QLatin1Char('/') + name;
  // Cleared first because QFile::copy does not overwrite an existing file, so the changed copy of
  // an earlier pass would stay.
  QDir(dir).removeRecursively();
  QDir().mkpath(dir);
  QFile::copy(source + QLatin1Char('/') + Database::fileName(),
              dir + QLatin1Char('/') + Database::fileName());
  return dir;
}

// The encoded table, made once.
QString Encoded() {
  // Callers copy from this folder and leave it as it is. db is closed when the lambda returns,
  // before anyone copies the file.
  static const QString dir = [] {
    const QString d = CopyOf(Folder(), QStringLiteral("zakodowane"));
    BenchHost host(kBenchDictionaries);
    TAnonim anonim(host);
    anonim.ResetRules();
    Database db(d, false);
    anonim.ProcessTable(0, db, nullptr, kTable);
    return d;
  }();
  return dir;
}

const char *const kFields[] = {"Nazwa odbiorcy 1", "Nazwa odbiorcy 2", "Tytułem 1"};

void Encode(benchmark::State &state) {
  BenchHost host(kBenchDictionaries);
  TAnonim anonim(host);
  anonim.ResetRules();
  for (auto _ : state) {
    state.PauseTiming();
    const QString dir = CopyOf(Folder(), QStringLiteral("kod"));
    state.ResumeTiming();
    // Opening the database, and closing it at the end of the pass, fall inside the timing;
    // EncodeFloor does the same, so the two stay comparable.
    Database db(dir, false);
    anonim.ProcessTable(0, db, nullptr, kTable);
  }
}

void EncodeFloor(benchmark::State &state) {
  for (auto _ : state) {
    state.PauseTiming();
    const QString dir = CopyOf(Folder(), QStringLiteral("kod_sql"));
    state.ResumeTiming();
    Database db(dir, false);
    QStringList sets;
    // arg replaces both %1, so the first field gives "Nazwa odbiorcy 1" = lower("Nazwa odbiorcy
    // 1").
    for (const char *f : kFields)
      sets << QStringLiteral("%1 = lower(%1)").arg(QuoteIdentifier(QString::fromUtf8(f)));
    db.exec(QStringLiteral("UPDATE %1 SET %2").arg(QuoteIdentifier(kTable), sets.join(QLatin1String(", "))));
  }
}

void Decode(benchmark::State &state) {
  // Makes the encoded table before the loop, so its cost stays out of the passes.
  Encoded();
  BenchHost host(kBenchDictionaries);
  TAnonim anonim(host);
  for (auto _ : state) {
    state.PauseTiming();
    const QString dir = CopyOf(Encoded(), QStringLiteral("dekod"));
    state.ResumeTiming();
    anonim.DecodeStagedTables(dir, Folder());
  }
}

void DecodeFloor(benchmark::State &state) {
  Encoded();
  for (auto _ : state) {
    state.PauseTiming();
    const QString dir = CopyOf(Encoded(), QStringLiteral("dekod_sql"));
    state.ResumeTiming();
    Database db(dir, false);
    // The full table is reached as schema pelne, so one statement can join it to the encoded copy
    // on "@I"; rows with no partner there stay as they are.
    db.exec(QStringLiteral("ATTACH DATABASE ?1 AS pelne"),
            {Folder() + QLatin1Char('/') + Database::fileName()});
    QStringList sets;
    for (const char *f : kFields)
      sets << QStringLiteral("%1 = f.%1").arg(QuoteIdentifier(QString::fromUtf8(f)));
    db.exec(QStringLiteral("UPDATE main.%1 SET %2 FROM pelne.%1 AS f WHERE main.%1.\"@I\" = f.\"@I\"")
                .arg(QuoteIdentifier(kTable), sets.join(QLatin1String(", "))));
    db.exec(QStringLiteral("DETACH DATABASE pelne"));
  }
}

} // namespace

// A fixed count keeps the library from choosing its own; each pass needs a fresh copy of the whole
// database, made outside the timing.
BENCHMARK(EncodeFloor)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(Encode)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(DecodeFloor)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(Decode)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_MAIN();
