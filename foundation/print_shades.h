// The grey shades of the HTML printouts, held for the whole run: the palette `HtmlPalette` of the
// five shades (white, light grey, grey, dark grey, black), each "#" and six hexadecimal digits, and
// the six attribute texts " bgcolor=<shade> " built from it (the five shades, then the dark grey once
// more) that the printouts write into table cells. The shell loads the palette from program.ini
// whenever a user becomes current and renews it when the system parameters are confirmed; the
// preview and the printouts only read it.
#pragma once

#include <QString>
#include <array>

namespace dz {

class Settings;

struct Rgb {
  int r = 0;
  int g = 0;
  int b = 0;
  bool operator==(const Rgb &) const = default;
};

// "#RRGGBB" with upper-case digits; components outside 0..255 are brought into it.
QString ShadeText(const Rgb &c);
// "#" and six hexadecimal digits in either case; nothing else is a shade.
bool ParseShade(const QString &text, Rgb &out);

// Index 0 white … 4 black.
using ShadePalette = std::array<QString, 5>;
using ShadeAttributes = std::array<QString, 6>;

// "#ffffff", "#ececec", "#dcdcdc", "#bcbcbc", "#000000".
const ShadePalette &DefaultShadePalette();
// The program.ini keys of section "Wydruki HTML": "White", "LightGrey", "Grey", "DarkGrey", "Black".
const std::array<QString, 5> &ShadeKeys();
QString ShadeSection(); // "Wydruki HTML"

const ShadePalette &HtmlPalette();
const ShadeAttributes &ShadeAttrs();
// Replaces the palette and rebuilds the attribute texts from it.
void SetHtmlPalette(const ShadePalette &palette);
// The page settings of the printout about to be written: the white and black texts from the
// palette, the light, medium and dark ones from the given colours; the sixth stays.
void SetCellShadeAttrs(const QString &light, const QString &medium, const QString &dark);
// The same with the white and black texts given too (the template previews without grey shades,
// where every cell is white).
void SetCellShadeAttrs(const QString &white, const QString &light, const QString &medium, const QString &dark,
                       const QString &black);
// The palette of program.ini; a key that is missing, or holds no shade text, gives its default
// (a stored value is written into every printout, so only a colour text is taken).
void LoadHtmlPalette(const Settings &settings);

} // namespace dz
