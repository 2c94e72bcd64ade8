// What a printer cannot reach: the unprintable margins of a print queue, per side of a portrait A4
// sheet, in inches, as its driver description (PPD) declares them through the printer's minimum
// margins. The printouts turn them into whole millimetres by their own rules.
#pragma once

#include <QString>
#include <QStringList>

namespace dz {

struct PrinterMargins {
  double left = 0, top = 0, right = 0, bottom = 0; // inches
  bool operator==(const PrinterMargins &) const = default;
};

// The entry of the printer list that writes a PDF file instead of printing.
bool IsPdfFileEntry(const QString &printerName);

// Where the margins come from: the print system, or a fixed answer in tests.
class PrinterMarginSource {
public:
  virtual ~PrinterMarginSource() = default;
  virtual PrinterMargins UnprintableMargins(const QString &printerName) const = 0;
};

// The print system's answer: "Plik PDF" reaches the whole sheet; a queue the print system does not
// know raises dz::Error.
class SystemPrinterMargins : public PrinterMarginSource {
public:
  PrinterMargins UnprintableMargins(const QString &printerName) const override;
};

// The same as a plain function.
PrinterMargins QueueUnprintableMargins(const QString &printerName);

// An unprintable edge in whole millimetres as the page printouts count it: 25.375 mm to the inch,
// so their margins match the forms the banks were given.
int EdgeMillimetres(double inches);

// The margins of the printer of that index of `printers` (a list from AvailablePrinters), which
// becomes the application's current printer on the way, as measuring a printer always made it.
PrinterMargins MeasureChosenPrinter(const PrinterMarginSource &source, const QStringList &printers,
                                    int index);

} // namespace dz
