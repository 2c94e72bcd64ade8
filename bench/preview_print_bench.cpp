// The preview issue's list page of 20,000 rows printed from the preview to "Plik PDF" (laid out on
// the printer once, both passes, every page painted into the file), beside a bare Qt program doing
// the same work: a QTextDocument parsing the same text, laying it out in pages of the same size on
// the same printer and painting every page into a PDF file.
#include "documents/ui/browse_window.h"
#include "documents/ui/preview_pager.h"
#include "documents/ui/print_dialog.h"

#include "foundation/codepage.h"
#include "foundation/progvars.h"
#include "platform/printers.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPainter>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTextDocument>
#include <benchmark/benchmark.h>

#include "list_page.h"
#include "paired_timing.h"

namespace {

using namespace dz;

using namespace dz::bench;

// The bare program: the page's text parsed and laid out in pages of the printer's size, and every
// page painted into a PDF file; returns the number of pages.
int BarePdfOfThePage(const QString &pdf) {
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(pdf);
  const QSizeF page = printer.pageLayout().paintRectPixels(printer.resolution()).size();
  QFile f(Page().path);
  f.open(QIODevice::ReadOnly);
  QTextDocument doc;
  doc.documentLayout()->setPaintDevice(&printer);
  doc.setPageSize(page);
  doc.setHtml(FromCp1250(f.readAll()));
  const int pages = doc.pageCount();
  QPainter painter(&printer);
  for (int i = 0; i < pages; ++i) {
    if (i > 0)
      printer.newPage();
    painter.save();
    painter.translate(0, -i * page.height());
    doc.drawContents(&painter, QRectF(0, i * page.height(), page.width(), page.height()));
    painter.restore();
  }
  painter.end();
  return pages;
}

void PreviewPrintsTheListPageToPdf(benchmark::State &state) {
  TBrowseF preview(nullptr);
  preview.FirmName = [] { return QStringLiteral("Firma"); };
  preview.PrintFooter = [](int) { return QStringLiteral("Stopka"); };
  preview.SetPageDefaults(761, 10, 10, 10, 10, 0, QStringLiteral("Arial"), 10, 1, 2, 3, 0, false);
  preview.ShowDocument(761, 0, Page().path, 0);
  const QStringList printers = AvailablePrinters();
  SetCurrentPrinter(printers, int(printers.size()) - 1);
  ScriptedPdfFileAsker asker;
  ProgramPdfPrinting().SetAsker(&asker);
  int pages = 0;
  preview.ShowPrintDialog = [&pages](TStronyF &d) {
    pages = d.PrintoutPages;
    return d.OKBtnClick() ? int(QDialog::Accepted) : int(QDialog::Rejected);
  };
  int barePages = 0;
  for (auto _ : state) {
    const PairedResult r = TimePairs(
        3,
        [&] {
          asker.answers = {Page().dir.filePath(QStringLiteral("lista.pdf"))};
          preview.DrukujClick();
        },
        [&] { barePages = BarePdfOfThePage(Page().dir.filePath(QStringLiteral("bare.pdf"))); });
    Report(state, "preview print to PDF vs bare Qt", r);
  }
  state.counters["pages"] = pages;
  state.counters["bare_pages"] = barePages;
  preview.hide();
}

// Where the print run's time goes: the layout on the printer, then the painting of every page.
void PagerLayoutAndPainting(benchmark::State &state) {
  for (auto _ : state) {
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(Page().dir.filePath(QStringLiteral("pager.pdf")));
    QElapsedTimer clock;
    clock.start();
    PreviewPager pager(printer, PageSettings{}, PagerTexts{6, {}, {}, {}});
    const int pages = pager.PrintedPages(Page().path);
    state.counters["layout_ms"] = double(clock.restart());
    QPainter painter(&printer);
    for (int i = 0; i < pages; ++i) {
      if (i > 0)
        printer.newPage();
      pager.PaintPage(painter, Page().path, i, i + 1, pages);
    }
    painter.end();
    state.counters["paint_ms"] = double(clock.elapsed());
  }
}

BENCHMARK(PagerLayoutAndPainting)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(1);
BENCHMARK(PreviewPrintsTheListPageToPdf)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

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
