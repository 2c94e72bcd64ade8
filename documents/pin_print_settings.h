// The dot-matrix text-mode print settings of a user: section "Wydruki" of the user's user<N>.ini,
// read by the text printing of documents (documents/pin_text.h) and edited in the window "Wydruki igłowe - tryb znakowy".
#pragma once

#include <QString>
#include <QStringList>

namespace dz {

class Settings;

struct PinPrintSettings {
  int width = 150;                          // "PinPrtWidth": characters in a line
  int height = 56;                          // "PinPrtHeight": lines on a page
  QString driver = QStringLiteral("EPSON"); // "PinPrtStandardDrv": a name of PINDRIV.DB
  int leftMargin = 0;                       // "LMargin": characters
  int codePage = 0;                         // "CodePage": an item of PinCodePageNames()
  int extraFeed = 0;                        // "WysuwKoncowy": lines fed after the document
  bool fillPage = true;                     // "DopelniajDoStr": the last page filled to its end
  bool noSeparatorLines = true;             // "PoziomeLinie": table rows without separating lines
  bool continuous = true;                   // "DopelniajDoStr2": no page breaks inside or before tables
  bool operator==(const PinPrintSettings &) const = default;
};

// "Latin2", "Mazovia", "Bez polskich liter".
QStringList PinCodePageNames();

// The keys of the current user; a missing key gives its default (all defaults without a user).
PinPrintSettings ReadPinPrintSettings(const Settings &settings);
// A write error raises dz::Error.
void WritePinPrintSettings(Settings &settings, const PinPrintSettings &values);

} // namespace dz
