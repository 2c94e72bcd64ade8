// Opening a printer for one printout: a print queue of the system by its name, or the printer
// list's "Plik PDF" entry writing a file. Every printout that paints on a QPrinter opens it here, so
// the refusals read the same everywhere. The paper size the user gave a printer (the page-setup
// dialog, the envelope dialog) is kept here per printer for the rest of the run.
#pragma once

#include <QPageSize>
#include <QString>

#include <optional>

class QPrinter;

namespace dz {

// Points the printer at the queue printerName, or at pdfFile when pdfEntry; gives it the document
// name, the program as creator and the paper size kept for that printer. A queue the system does
// not know raises dz::Error "Nie znaleziono drukarki: " + name; the PDF entry without a file raises
// "Brak pliku PDF wydruku".
void OpenPrinter(QPrinter &printer, const QString &printerName, bool pdfEntry, const QString &pdfFile,
                 const QString &documentName);
// After the painter ended: a job the print system refused raises "Drukarka nie przyjęła wydruku: ".
void CheckPrinterAccepted(const QPrinter &printer, const QString &printerName);

// The paper size kept for a printer (by its name in the printer list); none: its own default.
std::optional<QPageSize> KeptPaperSize(const QString &printerName);
void KeepPaperSize(const QString &printerName, const QPageSize &size);
void ForgetPaperSize(const QString &printerName);
// The kept size, else the queue's default size, else A4.
QPageSize PaperSizeOf(const QString &printerName);

} // namespace dz
