/*
 * Asks Qt for the minimum margins of a portrait A4 sheet on a named queue and turns them into
 * inches. MeasureChosenPrinter asks whatever source it is handed, so a fixed answer can replace
 * the print system, and it also changes the current printer held by the printer list code.
 */
#include "platform/printer_margins.h"
#include "platform/printers.h"

#include "platform/error.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>
#include <QPrinterInfo>

#include <cmath>

namespace dz {

bool IsPdfFileEntry(const QString &printerName) {
  return printerName == PdfPrinterName();
}

PrinterMargins SystemPrinterMargins::UnprintableMargins(const QString &printerName) const {
  return QueueUnprintableMargins(printerName);
}

PrinterMargins QueueUnprintableMargins(const QString &printerName) {
  if (IsPdfFileEntry(printerName))
    return {};
  const QPrinterInfo info = QPrinterInfo::printerInfo(printerName);
  if (info.isNull())
    throw Error(QStringLiteral("Nie znaleziono drukarki: ") + printerName);
  QPrinter printer(info, QPrinter::HighResolution);
  printer.setPageSize(QPageSize(QPageSize::A4));
  printer.setPageOrientation(QPageLayout::Portrait);
  const QPageLayout layout = printer.pageLayout();
  // The layout's own unit picks the divisor: 18 points / 72 and 6.35 mm / 25.4 both give 0.25
  // inch.
  double perInch = 72; // points
  switch (layout.units()) {
  case QPageLayout::Millimeter:
    perInch = 25.4;
    break;
  case QPageLayout::Inch:
    perInch = 1;
    break;
  case QPageLayout::Pica:
    perInch = 6;
    break;
  case QPageLayout::Didot:
    perInch = 72 / 1.066978;
    break;
  case QPageLayout::Cicero:
    perInch = 6 / 1.066978;
    break;
  default:
    break;
  }
  const QMarginsF m = layout.minimumMargins() / perInch;
  return {m.left(), m.top(), m.right(), m.bottom()};
}

int EdgeMillimetres(double inches) {
  // lround goes to the nearest whole number: 0.25 inch is 6.34 and gives 6.
  return static_cast<int>(std::lround(inches * 25.375));
}

PrinterMargins MeasureChosenPrinter(const PrinterMarginSource &source, const QStringList &printers,
                                    int index) {
  if (index < 0 || index >= printers.size())
    throw Error(QStringLiteral("Nie wybrano drukarki"));
  // The switch comes before the measuring, so the printer stays current even when
  // UnprintableMargins throws.
  SetCurrentPrinter(printers, index);
  return source.UnprintableMargins(printers.at(index));
}

} // namespace dz
