/*
 * Sends a page document to a printer, a PDF file or a preview window. Queue and preview share the
 * same page setup and painting loop, while the PDF entry goes to a writer of its own.
 * PrintPagesWithHooks puts the begin and end hooks around the print step, and the end hook learns
 * whether it succeeded.
 */
#include "printing/ui/page_output.h"

#include "platform/error.h"
#include "platform/printer_margins.h"
#include "platform/printer_open.h"
#include "printing/page_render.h"
#include "printing/pdf_printing.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPrinterInfo>

namespace dz {

namespace {

QPageLayout::Orientation OrientationOf(const Page &page) {
  return page.orientation == PageOrientation::Portrait ? QPageLayout::Portrait : QPageLayout::Landscape;
}

// Has to run before a painter begins on the printer, because begin opens the first page with the
// orientation set here. An empty document leaves the orientation alone.
void SetUp(QPrinter &printer, const PageDocument &document) {
  printer.setFullPage(true);
  printer.setDocName(document.title);
  printer.setCreator(QStringLiteral("RIzuvodiz"));
  printer.setPageSize(QPageSize(QPageSize::A4));
  printer.setPageMargins(QMarginsF(0, 0, 0, 0));
  if (!document.pages.empty())
    printer.setPageOrientation(OrientationOf(document.pages.front()));
}

bool PaintAll(QPrinter &printer, const PageDocument &document) {
  QPainter painter;
  // A failed begin is returned as false, which PaintPagesOn turns into an error naming the
  // printer.
  if (!painter.begin(&printer))
    return false;
  bool first = true;
  for (const Page &page : document.pages) {
    if (!first) {
      // The orientation applies from the next newPage, so it is set first. Page one was already
      // opened by begin; calling newPage for it too would put out a blank sheet.
      printer.setPageOrientation(OrientationOf(page));
      printer.newPage();
    }
    first = false;
    PaintPage(painter, page, printer.resolution(), printer.resolution());
  }
  painter.end();
  return true;
}

} // namespace

void PaintPagesOn(QPrinter &printer, const PageDocument &document) {
  if (!PaintAll(printer, document))
    throw Error(QStringLiteral("Nie można rozpocząć wydruku na drukarce: ") + printer.printerName());
}

void PrintPages(const PageDocument &document, const QString &printerName, int copies,
                const QString &pdfFile) {
  // The PDF entry is no system queue, so it leaves before any QPrinter is made.
  if (IsPdfFileEntry(printerName)) {
    WritePdfFile(document, pdfFile, copies);
    return;
  }
  QPrinter printer(QPrinter::HighResolution);
  OpenPrinter(printer, printerName, false, {}, document.title);
  SetUp(printer, document);
  // Zero or a negative number becomes one copy.
  printer.setCopyCount(std::max(copies, 1));
  // Two copies of a three-page document come out as 1, 2, 3, 1, 2, 3.
  printer.setCollateCopies(true);
  PaintPagesOn(printer, document);
  // Asked after painting, when the painter has ended and the job has been handed over.
  CheckPrinterAccepted(printer, printerName);
}

void PreviewPages(const PageDocument &document, const QString &printerName, QWidget *parent) {
  QPrinter printer(QPrinter::HighResolution);
  // A name unknown to the system still gets a preview: the printer object is switched to PDF
  // output, which needs no installed queue.
  const QPrinterInfo info = QPrinterInfo::printerInfo(printerName);
  if (!info.isNull())
    printer.setPrinterName(printerName);
  else
    printer.setOutputFormat(QPrinter::PdfFormat);
  SetUp(printer, document);
  QPrintPreviewDialog dialog(&printer, parent);
  dialog.setWindowTitle(document.title);
  // The preview emits this whenever it has to lay out its pages again, so painting must be
  // repeatable. Capturing the document by reference works because exec returns before the function
  // does.
  QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog,
                   [&document](QPrinter *target) { PaintAll(*target, document); });
  dialog.exec();
}

void PrintPagesWithHooks(PdfPrinting &hooks, int printerIndex, const QString &documentName,
                         const PageDocument &document, int copies) {
  // Outside the try on purpose: when it throws, nothing was begun and the end hook is not called.
  // It also precedes the TargetFile call below.
  hooks.BeginPdfPrinting(printerIndex, documentName);
  try {
    PrintPages(document, hooks.PrinterName(printerIndex), copies, hooks.TargetFile());
  } catch (...) {
    // The end hook runs on failure too, with false, and the original exception then goes on to the
    // caller.
    hooks.EndPdfPrinting(printerIndex, false);
    throw;
  }
  hooks.EndPdfPrinting(printerIndex, true);
}

} // namespace dz
