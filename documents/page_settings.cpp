/*
 * Turns the print settings of a document kind into values the preview can use and keeps them in a
 * section of BIN/Print.ini named by DocumentName(kind). SetPageDefaults comes first: it fills
 * defaults_, which LoadPageSettings falls back on for whatever the file does not give. Loading
 * replaces current_, warns about an unsuitable orientation or font size, and derives colours_ from
 * the result. Saving writes current_ back, so it stores what was last loaded or set there.
 */
#include "documents/page_settings.h"

#include "foundation/ini_file.h"
#include "foundation/messages.h"
#include "foundation/paths.h"
#include "foundation/polish_text.h"
#include "foundation/print_shades.h"
#include "foundation/progvars.h"

#include <QtMath>
#include <algorithm>

namespace dz {

namespace {

const QString kLeft = QStringLiteral("lewy_marg");
const QString kTop = QStringLiteral("gorny_marg");
const QString kRight = QStringLiteral("prawy_marg");
const QString kBottom = QStringLiteral("dolny_marg");
const QString kOrientation = QStringLiteral("orientacja");
const QString kFont = QStringLiteral("font_styl");
const QString kFontSize = QStringLiteral("font_size");
const QString kLight = QStringLiteral("bklightcell");
const QString kMedium = QStringLiteral("bknormalcell");
const QString kDark = QStringLiteral("bkdarkcell");
const QString kLine = QStringLiteral("bktable");
const QString kNoGreys = QStringLiteral("nogreys");
const QString kDefaults = QStringLiteral("defaults");

// Indexes 0 to 4 pass; both the reading of stored shades and the palette lookup rely on this one
// range.
bool ValidShade(int index) {
  return index >= 0 && index < 5;
}

// A shade index the palette has; an out-of-range default (no generator gives one) is read as white.
QString PaletteShade(int index) {
  return HtmlPalette()[ValidShade(index) ? index : 0];
}

} // namespace

// Empty while MainDir is not set. Callers take that as having no file: loading then yields the
// defaults, saving and erasing do nothing.
QString PrintIniPath() {
  const QString main = Vars().MainDir;
  if (main.isEmpty())
    return {};
  return ResolvePathNoCase(main, QStringLiteral("BIN/Print.ini"));
}

PageSettings ReadPageSettings(const IniFile &ini, int kind, const PageSettings &defaults) {
  const IniDocument doc = ini.Read();
  const QString section = DocumentName(kind);
  // A missing key and a value that does not parse as an integer are treated alike: both give the
  // default.
  auto integer = [&](const QString &key, int def) {
    const std::optional<QString> v = doc.Value(section, key);
    if (!v)
      return def;
    const std::optional<int> n = ini::ParseInteger(*v);
    return n ? *n : def;
  };
  // A stored shade the palette does not have would leave the kind unprintable: its default instead.
  auto shade = [&](const QString &key, int def) {
    // With a default of 2, a stored 7 gives 2 and a stored 4 stays 4.
    const int n = integer(key, def);
    return ValidShade(n) ? n : def;
  };
  // Starting from the defaults also carries over defaultsMark, which is not read from the file
  // here.
  PageSettings s = defaults;
  s.left = integer(kLeft, defaults.left);
  s.top = integer(kTop, defaults.top);
  s.right = integer(kRight, defaults.right);
  s.bottom = integer(kBottom, defaults.bottom);
  s.orientation = integer(kOrientation, defaults.orientation);
  s.fontName = doc.Value(section, kFont).value_or(defaults.fontName);
  // Cuts the first " CE" out of the font name, so "Arial CE" becomes "Arial"; the match is
  // case-sensitive.
  const int ce = s.fontName.indexOf(QStringLiteral(" CE"));
  if (ce >= 0)
    s.fontName.remove(ce, 3);
  s.fontSize = integer(kFontSize, defaults.fontSize);
  s.lightShade = shade(kLight, defaults.lightShade);
  s.mediumShade = shade(kMedium, defaults.mediumShade);
  s.darkShade = shade(kDark, defaults.darkShade);
  s.lineShade = shade(kLine, defaults.lineShade);
  // Stored as a number: 0 is off, any other integer is on.
  s.noGreys = integer(kNoGreys, defaults.noGreys ? 1 : 0) != 0;
  return s;
}

void WritePageSettings(IniFile &ini, int kind, const PageSettings &s) {
  const QString section = DocumentName(kind);
  // All keys are set within one Update call, under the same names ReadPageSettings looks up.
  ini.Update([&](IniDocument &doc) {
    auto put = [&](const QString &key, int value) { doc.SetValue(section, key, QString::number(value)); };
    put(kLeft, s.left);
    put(kTop, s.top);
    put(kRight, s.right);
    put(kBottom, s.bottom);
    put(kOrientation, s.orientation);
    doc.SetValue(section, kFont, s.fontName);
    put(kFontSize, s.fontSize);
    put(kLight, s.lightShade);
    put(kMedium, s.mediumShade);
    put(kDark, s.darkShade);
    put(kLine, s.lineShade);
    put(kNoGreys, s.noGreys ? 1 : 0);
    put(kDefaults, s.defaultsMark ? 1 : 0);
  });
}

QString OrientationWarning(int kind, int orientation) {
  static const int wide[] = {212, 216, 217, 218, 259, 269, 415, 703};
  // Orientation 1 is the landscape one the message asks for, so it never warns; the listed kinds
  // warn at any other value.
  if (orientation == 1 || std::find(std::begin(wide), std::end(wide), kind) == std::end(wide))
    return {};
  return QStringLiteral("Wydruk ") + UpperCasePL(DocumentName(kind)) +
         QStringLiteral(" powinien być drukowany w orientacji poziomej.\r") +
         QStringLiteral("Wydruk w orientacji pionowej może być nieczytelny.");
}

QString FontSizeWarning(int kind, int size) {
  static const int small[] = {212, 214, 216, 217, 218, 259, 269, 402, 415, 703};
  // Size 10 still passes and 11 warns, for the listed kinds only. The list is that of
  // OrientationWarning plus 214 and 402.
  if (size <= 10 || std::find(std::begin(small), std::end(small), kind) == std::end(small))
    return {};
  return QStringLiteral("Największa czcionka dozwolona dla wydruku ") + UpperCasePL(DocumentName(kind)) +
         QStringLiteral(" to 10.\r") + QStringLiteral("Przy czcionce o podanym rozmiarze (") +
         QString::number(size) + QStringLiteral(") wydruk może być nieczytelny.");
}

int ScreenMargin(int millimetres, int dpi) {
  // The viewer's millimetre has always been 1/25.375 of an inch.
  return qRound(millimetres / 25.375 * dpi);
}

PageColours ColoursOf(const PageSettings &s) {
  PageColours c;
  // Without greys the stored shades are ignored: cells take palette entry 0 and lines entry 3, so
  // the table's lines do not take the cells' colour.
  if (s.noGreys) {
    c.light = c.medium = c.dark = HtmlPalette()[0];
    c.line = HtmlPalette()[3];
  } else {
    c.light = PaletteShade(s.lightShade);
    c.medium = PaletteShade(s.mediumShade);
    c.dark = PaletteShade(s.darkShade);
    c.line = PaletteShade(s.lineShade);
  }
  // Only the cell shades are cut to their first 8 characters; the line colour keeps its whole
  // palette text.
  c.light.truncate(8);
  c.medium.truncate(8);
  c.dark.truncate(8);
  return c;
}

// The margins arrive as left, right, top, bottom, while the ini code goes left, top, right,
// bottom; all are plain ints, so the compiler will not notice a swap.
void PreviewPageSetup::SetPageDefaults(int kind, int left, int right, int top, int bottom, int orientation,
                                       const QString &fontName, int fontSize, int lightShade, int mediumShade,
                                       int darkShade, int lineShade, bool noGreys) {
  defaults_.left = left;
  defaults_.right = right;
  defaults_.top = top;
  defaults_.bottom = bottom;
  defaults_.orientation = orientation;
  defaults_.fontName = fontName;
  defaults_.fontSize = fontSize;
  defaults_.lightShade = lightShade;
  defaults_.mediumShade = mediumShade;
  defaults_.darkShade = darkShade;
  defaults_.lineShade = lineShade;
  defaults_.noGreys = noGreys;
  // Set before the copy into current_, because LoadPageSettings keeps the mark from there and a
  // later save then writes it as 1.
  defaults_.defaultsMark = true;
  current_ = defaults_;
  current_.noGreys = false;
  CheckOrientation(kind, orientation);
  CheckFontSize(kind, fontSize);
  LoadPageSettings(kind);
}

void PreviewPageSetup::LoadPageSettings(int kind) {
  const QString path = PrintIniPath();
  PageSettings loaded = defaults_;
  if (!path.isEmpty())
    loaded = ReadPageSettings(IniFile(path), kind, defaults_);
  // The mark belongs to the running setup, not to the file, so it must be taken over before
  // current_ is replaced.
  loaded.defaultsMark = current_.defaultsMark;
  current_ = loaded;
  CheckOrientation(kind, current_.orientation);
  CheckFontSize(kind, current_.fontSize);
  colours_ = ColoursOf(current_);
  // Must follow ColoursOf, as it passes on the shades just computed; the line colour is left out
  // and stays in colours_.
  SetCellShadeAttrs(colours_.light, colours_.medium, colours_.dark);
}

void PreviewPageSetup::SavePageSettings(int kind) const {
  const QString path = PrintIniPath();
  if (path.isEmpty())
    return;
  IniFile ini(path);
  WritePageSettings(ini, kind, current_);
}

// Removes only the stored section. current_ keeps its values until LoadPageSettings runs again and
// finds just the defaults.
void PreviewPageSetup::ErasePageSettings(int kind) const {
  const QString path = PrintIniPath();
  if (path.isEmpty())
    return;
  IniFile(path).EraseSection(DocumentName(kind));
}

void PreviewPageSetup::CheckOrientation(int kind, int orientation) const {
  const QString text = OrientationWarning(kind, orientation);
  if (!text.isEmpty())
    WarningMsg(text);
}

void PreviewPageSetup::CheckFontSize(int kind, int size) const {
  const QString text = FontSizeWarning(kind, size);
  if (!text.isEmpty())
    WarningMsg(text);
}

} // namespace dz
