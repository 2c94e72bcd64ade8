// Archiving a firm folder of 1,000,000 transfers: into a ZPK (snapshot, the container's packing and
// checksum) and into an SPX part (snapshot and zip), each beside `zip -1` of the same folder. Then
// restoring both into another folder as the program does (the ZPK: checksum, unpacking, the
// database's checks, placing; the SPX part: extraction, the same checks once, placing), each beside
// `unzip` of the same folder and the same integrity check by a bare sqlite3 program. The floor of
// all of them, a plain copy of the database made durable, is printed too.
#include "bench_archive_host.h"
#include "data/schema_catalogue.h"
#include "foundation/files.h"
#include "foundation/progvars.h"
#include "maintenance/archive_files.h"
#include "maintenance/archive_restore.h"
#include "maintenance/sqx_archiver.h"
#include "maintenance/zpk_archive.h"
#include "paired_timing.h"
#include "platform/polish_collation.h"
#include "transfers_table.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <fcntl.h>
#include <unistd.h>

using namespace dz;
using namespace dz::bench;

namespace {

constexpr int kRounds = 3;

QString Scratch() {
  static const QString dir = [] {
    const QString d = QDir::tempPath() + QStringLiteral("/dz_bench_archive");
    QDir().mkpath(d);
    return d;
  }();
  return dir;
}

// The benchmarks' firm: the 1,000,000 transfers and every other table a firm's folder holds, which
// a restore insists on.
QString FirmFolder() {
  static const QString folder = [] {
    const QString dir = Scratch() + QStringLiteral("/firma");
    const QString db = dir + QLatin1Char('/') + Database::fileName();
    if (!QFile::exists(db)) {
      QDir().mkpath(dir);
      QFile::copy(Folder() + QLatin1Char('/') + Database::fileName(), db + QStringLiteral(".tmp"));
      QFile::rename(db + QStringLiteral(".tmp"), db);
      Database d(dir);
      CreateMissingTables(d, TableFolder::Firm);
    }
    return dir;
  }();
  return folder;
}

void Run(const QString &program, const QStringList &arguments) {
  if (QProcess::execute(program, arguments) != 0)
    qFatal("%s failed", qPrintable(program));
}

// The bare archiver: `zip -1` of the folder's files.
void ZipOfFolder(const QString &folder, const QString &zip) {
  QFile::remove(zip);
  QStringList args{QStringLiteral("-1"), QStringLiteral("-q"), QStringLiteral("-j"), zip};
  for (const QString &name : QDir(folder).entryList(QDir::Files))
    args << folder + QLatin1Char('/') + name;
  Run(QStringLiteral("zip"), args);
}

// The bare restore: `unzip` into a fresh folder and SQLite's integrity check of the database, with
// the collation its indexes were built with and the program's page cache.
void UnzipAndCheck(const QString &zip, const QString &target) {
  QDir(target).removeRecursively();
  QDir().mkpath(target);
  Run(QStringLiteral("unzip"),
      {QStringLiteral("-q"), QStringLiteral("-o"), zip, QStringLiteral("-d"), target});
  sqlite3 *db = nullptr;
  sqlite3_open_v2(QFile::encodeName(target + QLatin1Char('/') + Database::fileName()).constData(), &db,
                  SQLITE_OPEN_READONLY, nullptr);
  RegisterPolishFunctions(db);
  sqlite3_exec(db, "PRAGMA cache_size = -65536", nullptr, nullptr, nullptr); // as the program's check
  sqlite3_stmt *st = nullptr;
  sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &st, nullptr);
  bool ok = false;
  while (sqlite3_step(st) == SQLITE_ROW)
    ok = std::string(reinterpret_cast<const char *>(sqlite3_column_text(st, 0))) == "ok";
  sqlite3_finalize(st);
  sqlite3_close(db);
  if (!ok)
    qFatal("integrity check failed");
}

// The floor: the database copied in one buffer and made durable.
void PlainCopy(benchmark::State &state) {
  const QString from = FirmFolder() + QLatin1Char('/') + Database::fileName();
  const QString to = Scratch() + QStringLiteral("/kopia.sqlite");
  for (auto _ : state) {
    QFile in(from);
    in.open(QIODevice::ReadOnly);
    QFile out(to);
    out.open(QIODevice::WriteOnly | QIODevice::Truncate);
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    for (qint64 n; (n = in.read(buffer.data(), buffer.size())) > 0;)
      out.write(buffer.constData(), n);
    out.flush();
    ::fsync(out.handle());
  }
  state.counters["MB"] = double(QFileInfo(to).size()) / 1e6;
}

QString BuildZpk(BenchHost &host) {
  return BuildZpkArchive(host, 2, FirmFolder(), 0, true, QStringLiteral("Archiwizacja"), QString(), QString(),
                         false, nullptr);
}

void BuildSpxPart(const QString &part) {
  const QString snapDir = Scratch() + QStringLiteral("/part");
  QDir(snapDir).removeRecursively();
  QDir().mkpath(snapDir);
  TakeSnapshot(FirmFolder(), snapDir + QStringLiteral("/dane.sqlite"), QString());
  SqxArchiver sqx;
  sqx.FileCountMode = true;
  sqx.CompressToArchive(SpxPartItems(FirmFolder(), snapDir + QStringLiteral("/dane.sqlite"), sqx, QString()),
                        part, false);
}

void ZpkOfFirm(benchmark::State &state) {
  BenchHost host(kBenchDictionaries);
  Vars().FirmNo = 1;
  const QString zip = Scratch() + QStringLiteral("/firma.zip");
  for (auto _ : state) {
    QString zpk;
    const PairedResult r = TimePairs(
        kRounds, [&] { zpk = BuildZpk(host); }, [&] { ZipOfFolder(FirmFolder(), zip); },
        [&] { QDir(FirmFolder() + QStringLiteral("/ARCHIWUM")).removeRecursively(); });
    Report(state, "ZPK of the firm vs zip -1", r);
    state.counters["MB"] = double(QFileInfo(zpk).size()) / 1e6;
  }
  QDir(FirmFolder() + QStringLiteral("/ARCHIWUM")).removeRecursively();
}

void SpxPartOfFirm(benchmark::State &state) {
  const QString part = Scratch() + QStringLiteral("/dane1.bak");
  const QString zip = Scratch() + QStringLiteral("/firma.zip");
  for (auto _ : state) {
    const PairedResult r = TimePairs(
        kRounds, [&] { BuildSpxPart(part); }, [&] { ZipOfFolder(FirmFolder(), zip); });
    Report(state, "SPX part of the firm vs zip -1", r);
    state.counters["MB"] = double(QFileInfo(part).size()) / 1e6;
  }
}

void RestoreZpkOfFirm(benchmark::State &state) {
  BenchHost host(kBenchDictionaries);
  Vars().FirmNo = 1;
  const QString zpk = Scratch() + QStringLiteral("/Dane1.zpk");
  QFile::remove(zpk);
  QFile::rename(BuildZpk(host), zpk);
  QDir(FirmFolder() + QStringLiteral("/ARCHIWUM")).removeRecursively();
  const QString zip = Scratch() + QStringLiteral("/firma.zip");
  ZipOfFolder(FirmFolder(), zip);
  const QString target = Scratch() + QStringLiteral("/odtworzona");
  QDir(target).removeRecursively();
  RestoreRequest request;
  request.kind = 2;
  request.folder = target;
  request.container = zpk;
  for (auto _ : state) {
    const PairedResult r = TimePairs(
        kRounds, [&] { RestoreFolderFromZpk(host, request, {}); },
        [&] { UnzipAndCheck(zip, Scratch() + QStringLiteral("/rozpakowana")); });
    Report(state, "ZPK restore vs unzip + check", r);
  }
}

void RestoreSpxPartOfFirm(benchmark::State &state) {
  BenchHost host(kBenchDictionaries);
  const QString part = Scratch() + QStringLiteral("/dane1.bak");
  BuildSpxPart(part);
  const QString zip = Scratch() + QStringLiteral("/firma.zip");
  ZipOfFolder(FirmFolder(), zip);
  const QString target = Scratch() + QStringLiteral("/odtworzona-spx");
  QDir(target).removeRecursively();
  QDir().mkpath(target);
  RestoreRequest request;
  request.kind = 2;
  request.folder = target;
  request.databaseChecked = true; // the program checks every part once, before any folder changes
  auto restore = [&] {
    const QString unpacked = target + QStringLiteral("/.odtw-bench");
    QDir(unpacked).removeRecursively();
    QDir().mkpath(unpacked);
    SqxArchiver sqx;
    sqx.FileCountMode = true;
    sqx.ExtractArchive(part, unpacked, true, QStringLiteral("*.*"));
    CheckRestoredDatabase(unpacked + QStringLiteral("/dane.sqlite"), 2, QStringLiteral("Firma"),
                          host.DictionaryFiles());
    RestoreFolderFromUnpacked(host, request, unpacked, {});
    QDir(unpacked).removeRecursively();
  };
  for (auto _ : state) {
    const PairedResult r =
        TimePairs(kRounds, restore, [&] { UnzipAndCheck(zip, Scratch() + QStringLiteral("/rozpakowana")); });
    Report(state, "SPX part restore vs unzip + check", r);
  }
}

} // namespace

BENCHMARK(PlainCopy)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(ZpkOfFirm)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();
BENCHMARK(SpxPartOfFirm)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();
BENCHMARK(RestoreZpkOfFirm)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();
BENCHMARK(RestoreSpxPartOfFirm)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();
BENCHMARK_MAIN();
