/*
 * Builds the printer list and keeps the current printer as a name, not an index, so the choice
 * survives a list that comes back in another order. Asking for the current index can itself make a
 * choice and store it.
 */
#include "platform/printers.h"

#include <QPrinterInfo>

namespace dz {

namespace {

// The name of the current printer; empty: not chosen yet.
QString &Current() {
  static QString name;
  return name;
}

int DefaultIndex(const QStringList &printers) {
  const QString systemDefault = QPrinterInfo::defaultPrinterName();
  // The last entry is not a queue: a list of 4 has queues at 0 to 2.
  const int queues = int(printers.size()) - 1;
  if (!systemDefault.isEmpty())
    for (int i = 0; i < queues; ++i)
      if (printers.at(i) == systemDefault)
        return i;
  return 0;
}

} // namespace

QString PdfPrinterName() {
  return QStringLiteral("Plik PDF");
}

QStringList AvailablePrinters() {
  QStringList out = QPrinterInfo::availablePrinterNames();
  out.append(PdfPrinterName());
  return out;
}

int CurrentPrinterIndex(const QStringList &printers) {
  if (printers.isEmpty())
    return -1;
  if (!Current().isEmpty()) {
    // The PDF entry is known by its place, a queue by its name.
    if (Current() == PdfPrinterName())
      return int(printers.size()) - 1;
    const int queues = int(printers.size()) - 1;
    for (int i = 0; i < queues; ++i)
      if (printers.at(i) == Current())
        return i;
  }
  // Reached when nothing is chosen or the chosen queue is gone. The fallback is stored, so a queue
  // that comes back later is not current again by itself.
  const int index = DefaultIndex(printers);
  Current() = printers.at(index);
  return index;
}

QString CurrentPrinterName() {
  const QStringList printers = AvailablePrinters();
  return printers.at(CurrentPrinterIndex(printers));
}

void SetCurrentPrinter(const QStringList &printers, int index) {
  if (index >= 0 && index < printers.size())
    Current() = index == printers.size() - 1 ? PdfPrinterName() : printers.at(index);
}

void ResetCurrentPrinter() {
  Current().clear();
}

bool IsPdfPrinter(const QStringList &printers, int index) {
  // An empty list makes size() - 1 equal -1; the first test keeps index -1 from matching it.
  return index >= 0 && index == printers.size() - 1;
}

} // namespace dz
