// Archiving a firm folder of 1,000,000 transfers: into a ZPK (snapshot, the container's packing and
// checksum) and into an SPX part (snapshot and zip), beside the floor of both: a snapshot of the
// tables through SQLite and a plain copy of it. Then restoring both into another folder: the ZPK
// (checksum, unpacking, the database's checks, placing) and the SPX part (extraction, the same
// checks, placing).
#include "bench_archive_host.h"
#include "foundation/files.h"
#include "foundation/progvars.h"
#include "maintenance/archive_files.h"
#include "maintenance/archive_restore.h"
#include "maintenance/sqx_archiver.h"
#include "maintenance/zpk_archive.h"
#include "transfers_table.h"

#include <QDir>
#include <QFile>
#include <benchmark/benchmark.h>

using namespace dz;
using namespace dz::bench;

namespace {

QString Scratch() {
  static const QString dir = [] {
    const QString d = QDir::tempPath() + QStringLiteral("/dz_bench_archive");
    QDir().mkpath(d);
    return d;
  }();
  return dir;
}

void SnapshotAndCopy(benchmark::State &state) {
  const QString folder = Folder();
  const QString snapDir = Scratch() + QStringLiteral("/snap");
  for (auto _ : state) {
    QDir(snapDir).removeRecursively();
    QDir().mkpath(snapDir);
    TakeSnapshot(folder, snapDir + QStringLiteral("/dane.sqlite"), QString());
    QFile::remove(Scratch() + QStringLiteral("/kopia.sqlite"));
    QFile::copy(snapDir + QStringLiteral("/dane.sqlite"), Scratch() + QStringLiteral("/kopia.sqlite"));
  }
  state.counters["MB"] = double(QFileInfo(Scratch() + QStringLiteral("/kopia.sqlite")).size()) / 1e6;
}

void ZpkOfFirm(benchmark::State &state) {
  const QString folder = Folder();
  BenchHost host(kBenchDictionaries);
  Vars().FirmNo = 1;
  for (auto _ : state) {
    const QString zpk = BuildZpkArchive(host, 2, folder, 0, true, QStringLiteral("Archiwizacja"), QString(),
                                        QString(), false, nullptr);
    state.counters["MB"] = double(QFileInfo(zpk).size()) / 1e6;
  }
  QDir(folder + QStringLiteral("/ARCHIWUM")).removeRecursively();
}

void SpxPartOfFirm(benchmark::State &state) {
  const QString folder = Folder();
  const QString snapDir = Scratch() + QStringLiteral("/part");
  for (auto _ : state) {
    QDir(snapDir).removeRecursively();
    QDir().mkpath(snapDir);
    TakeSnapshot(folder, snapDir + QStringLiteral("/dane.sqlite"), QString());
    SqxArchiver sqx;
    sqx.FileCountMode = true;
    sqx.CompressToArchive(SpxPartItems(folder, snapDir + QStringLiteral("/dane.sqlite"), sqx, QString()),
                          Scratch() + QStringLiteral("/dane1.bak"), false);
    state.counters["MB"] = double(QFileInfo(Scratch() + QStringLiteral("/dane1.bak")).size()) / 1e6;
  }
}

void RestoreZpkOfFirm(benchmark::State &state) {
  const QString folder = Folder();
  BenchHost host(kBenchDictionaries);
  Vars().FirmNo = 1;
  const QString built = BuildZpkArchive(host, 2, folder, 0, true, QStringLiteral("Archiwizacja"), QString(),
                                        QString(), false, nullptr);
  const QString zpk = Scratch() + QStringLiteral("/Dane1.zpk");
  QFile::remove(zpk);
  QFile::rename(built, zpk);
  const QString target = Scratch() + QStringLiteral("/odtworzona");
  QDir(target).removeRecursively();
  RestoreRequest r;
  r.kind = 2;
  r.folder = target;
  r.container = zpk;
  for (auto _ : state)
    RestoreFolderFromZpk(host, r, {});
  state.counters["MB"] = double(QFileInfo(zpk).size()) / 1e6;
}

void RestoreSpxPartOfFirm(benchmark::State &state) {
  const QString folder = Folder();
  BenchHost host(kBenchDictionaries);
  const QString snapDir = Scratch() + QStringLiteral("/part");
  const QString part = Scratch() + QStringLiteral("/dane1.bak");
  QDir(snapDir).removeRecursively();
  QDir().mkpath(snapDir);
  TakeSnapshot(folder, snapDir + QStringLiteral("/dane.sqlite"), QString());
  {
    SqxArchiver sqx;
    sqx.FileCountMode = true;
    sqx.CompressToArchive(SpxPartItems(folder, snapDir + QStringLiteral("/dane.sqlite"), sqx, QString()),
                          part, false);
  }
  const QString target = Scratch() + QStringLiteral("/odtworzona-spx");
  QDir(target).removeRecursively();
  QDir().mkpath(target);
  RestoreRequest r;
  r.kind = 2;
  r.folder = target;
  for (auto _ : state) {
    const QString unpacked = target + QStringLiteral("/.odtw-bench");
    QDir(unpacked).removeRecursively();
    QDir().mkpath(unpacked);
    SqxArchiver sqx;
    sqx.FileCountMode = true;
    sqx.ExtractArchive(part, unpacked, true, QStringLiteral("*.*"));
    CheckRestoredDatabase(unpacked + QStringLiteral("/dane.sqlite"));
    RestoreFolderFromUnpacked(host, r, unpacked, {});
    QDir(unpacked).removeRecursively();
  }
  state.counters["MB"] = double(QFileInfo(part).size()) / 1e6;
}

} // namespace

BENCHMARK(SnapshotAndCopy)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(ZpkOfFirm)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(SpxPartOfFirm)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(RestoreZpkOfFirm)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(RestoreSpxPartOfFirm)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_MAIN();
