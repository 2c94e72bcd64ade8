// Where a composed printout goes: a print queue of the system (through QPrinter, the copies as the
// job's copy count), the "Plik PDF" entry (a PDF file holding the document that many times), or the
// modal preview. Pages are painted in full-page mode without the driver's margins: millimetres
// count from the sheet's edge, and the layouts keep their own margins.
#pragma once

#include "printing/page_items.h"

class QPrinter;
class QWidget;

namespace dz {

class PdfPrinting;

// Prints the document on printerName in `copies` copies; for "Plik PDF" writes pdfFile. A queue the
// system does not know, or a job it refuses, raises dz::Error.
void PrintPages(const PageDocument &document, const QString &printerName, int copies,
                const QString &pdfFile = {});

// Paints the document on a printer that is already set up (the preview's printer).
void PaintPagesOn(QPrinter &printer, const PageDocument &document);

// Shows the document in the modal print preview; returns when the preview is closed.
void PreviewPages(const PageDocument &document, const QString &printerName, QWidget *parent = nullptr);

// The print step of a printout with the PDF hooks around it: BeginPdfPrinting (a refused file
// dialog ends with dz::Abort and nothing sent), the pages to the printer at printerIndex, then
// EndPdfPrinting (which protects and shows a PDF file), also when printing failed.
void PrintPagesWithHooks(PdfPrinting &hooks, int printerIndex, const QString &documentName,
                         const PageDocument &document, int copies);

} // namespace dz
