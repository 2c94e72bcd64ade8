// The printers the program offers, and the one it prints on unless told otherwise. The list is the
// print queues of the system, in the order the print system gives them, followed by one entry for
// PDF files that is always present, so the list is never empty. The application's current printer
// starts as the system's default queue, else the first entry; the print dialog only shows it, the
// printouts that measure a printer's margins change it.
#pragma once

#include <QString>
#include <QStringList>

namespace dz {

// "Plik PDF": the entry after the system's queues.
QString PdfPrinterName();

// Asks the print system afresh: its queues, then PdfPrinterName().
QStringList AvailablePrinters();

// The index of the application's current printer in `printers` (a list from AvailablePrinters).
// A current printer that is no longer offered gives way to the default queue, else the first entry.
int CurrentPrinterIndex(const QStringList &printers);
QString CurrentPrinterName();
// Makes the entry of that index current (an index outside the list changes nothing).
void SetCurrentPrinter(const QStringList &printers, int index);
// Forgets the current printer: the next question takes the system's default again.
void ResetCurrentPrinter();

// Whether the entry of that index is the PDF file entry.
bool IsPdfPrinter(const QStringList &printers, int index);

} // namespace dz
