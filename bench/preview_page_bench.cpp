// A list page of 20,000 rows shown in the print preview (read, decoded from code page 1250, parsed
// once and laid out once at the window's width), beside a bare QTextDocument parsing and laying out
// the same text at the same width.
#include "documents/ui/browse_window.h"

#include "foundation/codepage.h"
#include "foundation/progvars.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QTextDocument>
#include <benchmark/benchmark.h>

#include "list_page.h"

namespace {

using namespace dz;

using namespace dz::bench;

void PreviewShowsTheListPage(benchmark::State &state) {
  TBrowseF preview(nullptr);
  preview.resize(1024, 768);
  preview.SetPageDefaults(761, 10, 10, 10, 10, 0, QStringLiteral("Arial"), 10, 1, 2, 3, 0, false);
  for (auto _ : state) {
    preview.ShowDocument(761, 0, Page().path, 0);
    benchmark::DoNotOptimize(preview.ShownDocument()->documentLayout()->documentSize());
  }
  preview.hide();
}

void BareDocumentOfTheListPage(benchmark::State &state) {
  // The same width the preview's viewer lays its page out at.
  TBrowseF preview(nullptr);
  preview.resize(1024, 768);
  preview.show();
  const int width = preview.HTMLViewer->viewport()->width();
  preview.hide();
  for (auto _ : state) {
    QFile f(Page().path);
    f.open(QIODevice::ReadOnly);
    QTextDocument doc;
    doc.setHtml(FromCp1250(f.readAll()));
    doc.setTextWidth(width);
    benchmark::DoNotOptimize(doc.documentLayout()->documentSize());
  }
}

BENCHMARK(PreviewShowsTheListPage)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
BENCHMARK(BareDocumentOfTheListPage)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

} // namespace

int main(int argc, char **argv) {
  qputenv("QT_QPA_PLATFORM",
          qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
