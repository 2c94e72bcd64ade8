// Dot-matrix text mode: an HTML page of the system's printouts (templates, lists and reports,
// labels and envelopes) laid out as lines of printer text with the printer's control codes: tables
// drawn with "-" and "|", pages with a header and a footer, the Polish letters in the printer's code
// page. The page is read in code page 1250 and only the small set of tags the system writes is
// understood. No widgets and no files: PrintHtmlInTextMode (documents/pin_print.h) reads the page,
// the settings and the driver and sends the bytes.
#pragma once

#include "documents/pin_print_settings.h"
#include "platform/error.h"

#include <QByteArray>
#include <QString>
#include <array>

namespace dz {

// The renderer's own failures (a missing driver, a table too wide for the page); shown as they are.
class EPrint2Narrow : public Error {
public:
  using Error::Error;
};

// "Błąd konwersji wydruku do trybu znakowego.": every other failure of the conversion.
QString PinConversionErrorText();

// The seventeen control codes of one printout, by their place in the code set.
enum PinCode {
  kPinInit = 0,
  kPinElite = 1,
  kPinCondensedOn = 2,
  kPinLineEnd = 3,
  kPinBoldOn = 4,
  kPinBoldOff = 5,
  kPinSpacingPrefix = 8,
  kPinNormalSpacing = 9,
  kPinWideOn = 10,
  kPinFormFeed = 11,
  kPinSmallOn = 12,
  kPinSmallOff = 13,
  kPinWideOff = 14,
  kPinCondensedOff = 15,
  kPinPica = 16,
  kPinCodeCount = 17
};

struct PinCodeSet {
  std::array<QByteArray, kPinCodeCount> codes;
  int lineHeight = 36; // the driver's "Wysokosc", 1/216 inch
};

// The built-in EPSON codes with the normal line spacing of `lineHeight`.
PinCodeSet DefaultPinCodes(int lineHeight = 36);
// A driver field "27,80,15": each number one byte. An entry that is no number throws away what was
// read before it, so "" gives nothing and "27,x,80" gives the byte 80 alone.
QByteArray ReadPinCode(const QString &field);

struct PinTextJob {
  QByteArray html; // the page file's bytes, code page 1250
  PinPrintSettings settings;
  PinCodeSet codes;
  QString header;       // the preview's header text, left on every page header
  QString documentName; // right on the page header when showDocumentName is set
  bool showDocumentName = false;
  QString footer;                  // the print footer's text
  char thousandSeparator = '\xa0'; // printed as a blank
};

// The printer's bytes of the whole printout. Throws EPrint2Narrow for a table that cannot be fitted
// into the page's width and dz::Error (PinConversionErrorText) for a page beyond the renderer's
// bounds or settings it cannot use.
QByteArray RenderPinText(const PinTextJob &job);

} // namespace dz
