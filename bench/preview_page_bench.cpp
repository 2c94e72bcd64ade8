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

namespace {

using namespace dz;

constexpr int kRows = 20000;

// A list printout's page: a header row, then rows of five cells in alternating shades.
QByteArray ListPage() {
  QString html = QStringLiteral("<HTML>\r\n<HEAD>\r\n<META HTTP-EQUIV=\"content-type\" CONTENT=\"text/html; "
                                "charset=windows-1250\">\r\n<TITLE>Lista</TITLE>\r\n</HEAD>\r\n<BODY>\r\n"
                                "<TABLE width=100% border=1 cellspacing=0 cellpadding=1>\r\n"
                                "<TR><TD bgcolor=#bcbcbc>Lp.</TD><TD bgcolor=#bcbcbc>Skrót</TD>"
                                "<TD bgcolor=#bcbcbc>Nazwa</TD><TD bgcolor=#bcbcbc>Miejscowość</TD>"
                                "<TD bgcolor=#bcbcbc align=right>Kwota</TD></TR>\r\n");
  for (int i = 1; i <= kRows; ++i) {
    const QString shade = i % 2 ? QStringLiteral("#ffffff") : QStringLiteral("#ececec");
    html += QStringLiteral(
                "<TR><TD bgcolor=%1>%2</TD><TD bgcolor=%1>KONTR%2</TD><TD bgcolor=%1>Zakład Usługowy "
                "Żółw nr %2</TD><TD bgcolor=%1>Łódź</TD><TD bgcolor=%1 align=right>%3,%4</TD></TR>\r\n")
                .arg(shade)
                .arg(i)
                .arg(i * 7 % 100000)
                .arg(i % 100, 2, 10, QLatin1Char('0'));
  }
  html += QStringLiteral("</TABLE>\r\n</BODY>\r\n</HTML>\r\n");
  return ToCp1250(html);
}

struct PageFile {
  PageFile() {
    Vars().WorkDir = dir.path();
    path = dir.filePath(QStringLiteral("_zest00011.htm"));
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(ListPage());
  }
  QTemporaryDir dir;
  QString path;
};

PageFile &Page() {
  static PageFile page;
  return page;
}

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
