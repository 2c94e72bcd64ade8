// Printer margins from a table, for tests of the printouts that turn the unprintable margins of a
// queue into their page margins.
#pragma once

#include "platform/error.h"
#include "platform/printer_margins.h"

#include <QHash>

namespace dz::test {

class FixedPrinterMargins : public PrinterMarginSource {
public:
  QHash<QString, PrinterMargins> margins; // by printer name; "Plik PDF" reaches the whole sheet
  PrinterMargins UnprintableMargins(const QString &printerName) const override {
    if (IsPdfFileEntry(printerName))
      return {};
    const auto it = margins.constFind(printerName);
    if (it == margins.constEnd())
      throw Error(QStringLiteral("Nie znaleziono drukarki: ") + printerName);
    return *it;
  }
};

} // namespace dz::test
