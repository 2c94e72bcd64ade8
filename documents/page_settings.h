// The page settings of a printout kind: margins, orientation, font and the grey shades of its table
// cells and lines. Each generator gives its kind's defaults before it writes; the values the user
// chose are kept per kind in <MainDir>/BIN/Print.ini, in a section named after the kind
// (DocumentName). Loading them also renews the program-wide shade texts (ShadeAttrs) the HTML
// generators write into table cells, so a generator reads them after its kind was loaded.
#pragma once

#include <QString>

namespace dz {

class IniFile;

struct PageSettings {
  int left = 10;
  int top = 10;
  int right = 10;
  int bottom = 10;
  int orientation = 0; // 0 portrait, 1 landscape
  QString fontName = QStringLiteral("Arial");
  int fontSize = 10;
  // Indexes 0-4 into HtmlPalette.
  int lightShade = 1;
  int mediumShade = 2;
  int darkShade = 3;
  int lineShade = 0;
  bool noGreys = false;
  bool defaultsMark = false;
  bool operator==(const PageSettings &) const = default;
};

// The name of a kind (a kind above 1000 is named as the kind 1000 below it); "Nieznany typ
// dokumentu (0900)" for a kind the table does not know.
QString DocumentName(int kind);
// Rows of the kinds' name table.
int DocumentNameCount();

// <MainDir>/BIN/Print.ini, found without regard to letter case; empty while no database is open.
QString PrintIniPath();

// The kind's section read over the defaults: a missing key, a value that is no number and a shade
// outside 0-4 take the default; the first " CE" of the font name is dropped.
PageSettings ReadPageSettings(const IniFile &ini, int kind, const PageSettings &defaults);
// Every key of the kind's section, "defaults" from the mark.
void WritePageSettings(IniFile &ini, int kind, const PageSettings &settings);

// The warnings on a kind printed the wrong way (empty when there is none).
QString OrientationWarning(int kind, int orientation);
QString FontSizeWarning(int kind, int size);

// A margin in millimetres as screen pixels: round(mm / 25.375 × dpi).
int ScreenMargin(int millimetres, int dpi);

// The colours of the cells and of the table lines: with no greys white cells and dark-grey lines,
// otherwise the palette's shades; the cell colours are cut to 8 characters.
struct PageColours {
  QString light, medium, dark, line;
};
PageColours ColoursOf(const PageSettings &settings);

// The state of the preview's page settings: the current kind's defaults and its current values.
// Warnings go to the user through WarningMsg.
class PreviewPageSetup {
public:
  // Defaults for the kind, made current, then the kind's saved settings loaded over them.
  void SetPageDefaults(int kind, int left, int right, int top, int bottom, int orientation,
                       const QString &fontName, int fontSize, int lightShade, int mediumShade, int darkShade,
                       int lineShade, bool noGreys);
  // Reads the kind's section over the defaults (none without a database) and renews the shade texts.
  void LoadPageSettings(int kind);
  // Nothing without a database folder; a write error passes on.
  void SavePageSettings(int kind) const;
  void ErasePageSettings(int kind) const;

  void CheckOrientation(int kind, int orientation) const;
  void CheckFontSize(int kind, int size) const;

  const PageSettings &Defaults() const { return defaults_; }
  PageSettings &Current() { return current_; }
  const PageSettings &Current() const { return current_; }
  const PageColours &Colours() const { return colours_; }

private:
  PageSettings defaults_;
  PageSettings current_;
  PageColours colours_;
};

} // namespace dz
