// The converter's search of a drive over 20,000 generated folders (two files each, a marker in every
// hundredth), beside a bare std::filesystem recursion that lists the same folders and names.
#include "converter/folder_walk.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <filesystem>

namespace {

using namespace dz;

struct Tree {
  Tree() {
    // 20 x 100 x 10 folders below the root.
    int n = 0;
    // n runs on across all three loops as a * 1000 + b * 10 + c, so the marker below falls where c
    // is 0 and b is a multiple of 10: ten folders under each d%1, 200 in the tree.
    for (int a = 0; a < 20; ++a)
      for (int b = 0; b < 100; ++b)
        for (int c = 0; c < 10; ++c, ++n) {
          const QString folder = dir.path() + QStringLiteral("/d%1/Folder %2/sub%3").arg(a).arg(b).arg(c);
          QDir().mkpath(folder);
          for (const QString &name : {QStringLiteral("DANE.DAT"), QStringLiteral("opis.txt")}) {
            QFile f(folder + QLatin1Char('/') + name);
            f.open(QIODevice::WriteOnly);
          }
          if (n % 100 == 0) {
            // The name is in capitals while the walk is given "Kasa.rsf", so its count of 200 also
            // depends on matching without regard to case.
            QFile f(folder + QStringLiteral("/KASA.RSF"));
            f.open(QIODevice::WriteOnly);
            f.write("k");
          }
        }
  }
  QTemporaryDir dir;
};

// Built on the first call and shared by both benchmarks; each calls it before its timing loop, so
// making the files is not measured.
Tree &TheTree() {
  static Tree tree;
  return tree;
}

void BM_SourceFolderWalk(benchmark::State &state) {
  const QString root = TheTree().dir.path();
  for (auto _ : state) {
    // A new walk for each iteration, so Found() holds the results of one run.
    SourceFolderWalk walk(
        {QStringLiteral("Kasa.rsf")}, true, [](const QString &folder, const QString &) { return folder; },
        [](const QString &) { return true; });
    walk.Run(root);
    if (walk.Found().size() != 200)
      state.SkipWithError("wrong count");
  }
}
BENCHMARK(BM_SourceFolderWalk)->Unit(benchmark::kMillisecond);

void BM_BareRecursion(benchmark::State &state) {
  const std::filesystem::path root = TheTree().dir.path().toStdString();
  for (auto _ : state) {
    int found = 0;
    // Visits 62,220 entries: 22,020 folders with the parents, 40,000 plain files and 200 markers.
    for (const auto &e : std::filesystem::recursive_directory_iterator(root)) {
      if (e.is_regular_file() && e.path().filename() == "KASA.RSF")
        ++found;
    }
    if (found != 200)
      state.SkipWithError("wrong count");
  }
}
BENCHMARK(BM_BareRecursion)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
