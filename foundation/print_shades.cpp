/*
 * Keeps one palette and the attribute texts derived from it in function-local statics, so both
 * exist from their first use on and start with the default shades. Loading checks each stored
 * text, then replaces the palette and rebuilds the texts together. A printout may afterwards
 * overwrite its cell texts alone; the palette keeps its values, and the next SetHtmlPalette brings
 * the texts back in line with it. Nothing here locks this shared state.
 */
#include "foundation/print_shades.h"

#include "foundation/settings.h"

#include <algorithm>

namespace dz {

namespace {

ShadePalette &Palette() {
  static ShadePalette palette = DefaultShadePalette();
  return palette;
}

ShadeAttributes BuildAttributes(const ShadePalette &p) {
  // The blanks at both ends let the text be put straight after a tag name or between other
  // attributes.
  auto attr = [](const QString &shade) { return QStringLiteral(" bgcolor=") + shade + QLatin1Char(' '); };
  return {attr(p[0]), attr(p[1]), attr(p[2]), attr(p[3]), attr(p[4]), attr(p[3])};
}

ShadeAttributes &Attributes() {
  static ShadeAttributes attrs = BuildAttributes(Palette());
  return attrs;
}

} // namespace

QString ShadeText(const Rgb &c) {
  auto hex = [](int v) {
    // Clamping comes first so that each component fills exactly two digits: 300 gives "FF", -5
    // gives "00" and 10 gives "0A".
    return QStringLiteral("%1").arg(std::clamp(v, 0, 255), 2, 16, QLatin1Char('0')).toUpper();
  };
  return QLatin1Char('#') + hex(c.r) + hex(c.g) + hex(c.b);
}

// Takes the digits in pairs from positions 1, 3 and 5, so "#1a2B3c" gives 26, 43, 60. `out` is
// written only after all three pairs have passed and keeps its old value on failure.
bool ParseShade(const QString &text, Rgb &out) {
  if (text.size() != 7 || text[0] != QLatin1Char('#'))
    return false;
  int v[3];
  for (int i = 0; i < 3; ++i) {
    bool ok = false;
    const QString part = text.mid(1 + 2 * i, 2);
    // toInt would also take a sign or blanks; only two hexadecimal digits make a component.
    auto hexDigit = [](QChar c) {
      return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
    };
    if (!std::all_of(part.begin(), part.end(), hexDigit))
      return false;
    v[i] = part.toInt(&ok, 16);
    if (!ok)
      return false;
  }
  out = Rgb{v[0], v[1], v[2]};
  return true;
}

const ShadePalette &DefaultShadePalette() {
  static const ShadePalette defaults = {QStringLiteral("#ffffff"), QStringLiteral("#ececec"),
                                        QStringLiteral("#dcdcdc"), QStringLiteral("#bcbcbc"),
                                        QStringLiteral("#000000")};
  return defaults;
}

const std::array<QString, 5> &ShadeKeys() {
  static const std::array<QString, 5> keys = {QStringLiteral("White"), QStringLiteral("LightGrey"),
                                              QStringLiteral("Grey"), QStringLiteral("DarkGrey"),
                                              QStringLiteral("Black")};
  return keys;
}

QString ShadeSection() {
  return QStringLiteral("Wydruki HTML");
}

const ShadePalette &HtmlPalette() {
  return Palette();
}

const ShadeAttributes &ShadeAttrs() {
  return Attributes();
}

void SetHtmlPalette(const ShadePalette &palette) {
  Palette() = palette;
  // The texts are copies, not views of the palette, so they must be rebuilt with each change of
  // it.
  Attributes() = BuildAttributes(palette);
}

void SetCellShadeAttrs(const QString &light, const QString &medium, const QString &dark) {
  SetCellShadeAttrs(Palette()[0], light, medium, dark, Palette()[4]);
}

void SetCellShadeAttrs(const QString &white, const QString &light, const QString &medium, const QString &dark,
                       const QString &black) {
  auto attr = [](const QString &shade) { return QStringLiteral(" bgcolor=") + shade + QLatin1Char(' '); };
  ShadeAttributes &a = Attributes();
  a[0] = attr(white);
  a[1] = attr(light);
  a[2] = attr(medium);
  a[3] = attr(dark);
  a[4] = attr(black);
}

void LoadHtmlPalette(const Settings &settings) {
  ShadePalette p;
  for (size_t i = 0; i < p.size(); ++i) {
    const QString stored =
        settings.ReadProgramString(ShadeSection(), ShadeKeys()[i], DefaultShadePalette()[i]);
    Rgb c;
    // A valid text is kept as it was stored, with its own letter case; the parsed colour serves
    // only as the check.
    p[i] = ParseShade(stored, c) ? stored : DefaultShadePalette()[i];
  }
  SetHtmlPalette(p);
}

} // namespace dz
