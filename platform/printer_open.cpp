/*
 * Prepares a QPrinter for one printout and remembers paper sizes by printer name in one table that
 * lives as long as the process. OpenPrinter checks its target, points the printer at it and
 * applies a kept size; PaperSizeOf reads the same table but has fallbacks of its own.
 */
#include "platform/printer_open.h"

#include "platform/error.h"
#include "platform/printers.h"

#include <QHash>
#include <QPrinter>
#include <QPrinterInfo>

namespace dz {

namespace {

QHash<QString, QPageSize> &Kept() {
  static QHash<QString, QPageSize> sizes;
  return sizes;
}

} // namespace

void OpenPrinter(QPrinter &printer, const QString &printerName, bool pdfEntry, const QString &pdfFile,
                 const QString &documentName) {
  if (pdfEntry) {
    if (pdfFile.isEmpty())
      throw Error(QStringLiteral("Brak pliku PDF wydruku"));
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdfFile);
  } else {
    // The lookup comes before the first setter, so an unknown queue throws with the printer still
    // unchanged.
    if (QPrinterInfo::printerInfo(printerName).isNull())
      throw Error(QStringLiteral("Nie znaleziono drukarki: ") + printerName);
    printer.setOutputFormat(QPrinter::NativeFormat);
    printer.setPrinterName(printerName);
  }
  printer.setDocName(documentName);
  printer.setCreator(QStringLiteral("RIzuvodiz"));
  // The PDF entry's size is filed under its list name, whatever printerName holds. With nothing
  // kept, no page size is set here.
  if (const auto kept = KeptPaperSize(pdfEntry ? PdfPrinterName() : printerName))
    printer.setPageSize(*kept);
}

void CheckPrinterAccepted(const QPrinter &printer, const QString &printerName) {
  if (printer.printerState() == QPrinter::Error)
    throw Error(QStringLiteral("Drukarka nie przyjęła wydruku: ") + printerName);
}

std::optional<QPageSize> KeptPaperSize(const QString &printerName) {
  const auto it = Kept().constFind(printerName);
  if (it == Kept().constEnd())
    return std::nullopt;
  return *it;
}

void KeepPaperSize(const QString &printerName, const QPageSize &size) {
  // An invalid size is dropped and leaves an earlier kept one in place; a valid one replaces it.
  if (size.isValid())
    Kept().insert(printerName, size);
}

void ForgetPaperSize(const QString &printerName) {
  Kept().remove(printerName);
}

QPageSize PaperSizeOf(const QString &printerName) {
  if (const auto kept = KeptPaperSize(printerName))
    return *kept;
  // The PDF entry is no system queue, so it skips the lookup and ends at A4.
  if (printerName != PdfPrinterName()) {
    const QPrinterInfo info = QPrinterInfo::printerInfo(printerName);
    if (!info.isNull() && info.defaultPageSize().isValid())
      return info.defaultPageSize();
  }
  return QPageSize(QPageSize::A4);
}

} // namespace dz
