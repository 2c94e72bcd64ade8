/*
 * Turns the key texts of a layout section into a WindowLayout and back. Reading starts from the
 * window's current values and replaces them with stored ones that pass range checks against the
 * screen size; a value that fails falls back instead of raising an error. Writing goes either key
 * by key against the snapshot held by TCfg, or whole. A close therefore depends on Snapshot having
 * been called after the last read or write, or it compares with stale values. The screen provider
 * and the file hooks are shared function-local objects that callers assign into.
 */
#include "lists/layout_storage.h"

#include <QGuiApplication>
#include <QPalette>
#include <QScreen>

namespace dz {

namespace {

// A missing key and a text that is no integer both end in `def`, so a damaged entry reads like an
// absent one.
int IntOf(const IniDocument &doc, const QString &section, const QString &key, int def) {
  const auto v = doc.Value(section, key);
  return v ? ini::ParseInteger(*v).value_or(def) : def;
}

// Any number but 0 counts as true, so "2" reads as true; text that is no number gives the default.
bool BoolOf(const IniDocument &doc, const QString &section, const QString &key, bool def) {
  return IntOf(doc, section, key, def ? 1 : 0) != 0;
}

QString StringOf(const IniDocument &doc, const QString &section, const QString &key, const QString &def) {
  return doc.Value(section, key).value_or(def);
}

// Key("CW", 3) gives "CW3".
QString Key(const char *prefix, int i) {
  return QString::fromLatin1(prefix) + QString::number(i);
}

QString BoolText(bool b) {
  return b ? QStringLiteral("1") : QStringLiteral("0");
}

} // namespace

void WriteLayoutColumns(IniDocument &doc, const QString &section, const std::vector<StoredColumn> &columns) {
  for (size_t n = 0; n < columns.size(); ++n) {
    // Stored column numbers run from 1, as ReadLayoutColumns expects, while the vector counts from
    // 0.
    const int i = int(n) + 1;
    const StoredColumn &c = columns[n];
    doc.SetValue(section, Key("FN", i), c.fieldName);
    doc.SetValue(section, Key("TC", i), c.title);
    doc.SetValue(section, Key("CW", i), QString::number(c.look.width));
    // Only the low seven bits are stored: 129 is written as 1.
    doc.SetValue(section, Key("CA", i), QString::number(c.look.alignment & 127));
    doc.SetValue(section, Key("CC", i), QString::number(c.look.color));
    doc.SetValue(section, Key("CFN", i), c.look.fontName);
    doc.SetValue(section, Key("CFS", i), QString::number(c.look.fontSize));
    doc.SetValue(section, Key("CFT", i), QString::number(c.look.fontStyle));
    doc.SetValue(section, Key("CFC", i), QString::number(c.look.fontColor));
    doc.SetValue(section, Key("CBS", i), QString::number(c.look.buttonStyle));
    doc.SetValue(section, Key("CR", i), BoolText(c.look.readOnly));
  }
}

// Returns exactly `count` columns even when their keys are absent, and none for a count below 1.
// The upper limit is not checked here; ReadWindowLayout keeps its own count below 128 before
// calling.
std::vector<StoredColumn> ReadLayoutColumns(const IniDocument &doc, const QString &section, int count) {
  std::vector<StoredColumn> out;
  const ColumnLook d;
  for (int i = 1; i <= count; ++i) {
    StoredColumn c;
    c.fieldName = StringOf(doc, section, Key("FN", i), QString());
    c.title = StringOf(doc, section, Key("TC", i), QString());
    c.look.width = IntOf(doc, section, Key("CW", i), d.width);
    c.look.alignment = IntOf(doc, section, Key("CA", i), d.alignment);
    c.look.color = IntOf(doc, section, Key("CC", i), d.color);
    c.look.fontName = StringOf(doc, section, Key("CFN", i), d.fontName);
    c.look.fontSize = IntOf(doc, section, Key("CFS", i), d.fontSize);
    c.look.fontStyle = IntOf(doc, section, Key("CFT", i), d.fontStyle);
    c.look.fontColor = IntOf(doc, section, Key("CFC", i), d.fontColor);
    c.look.buttonStyle = IntOf(doc, section, Key("CBS", i), d.buttonStyle);
    c.look.readOnly = BoolOf(doc, section, Key("CR", i), d.readOnly);
    out.push_back(c);
  }
  return out;
}

// ---------------------------------------------------------------- screen and files

std::function<ScreenMetrics()> &ScreenMetricsProvider() {
  // Returned by reference so that a caller can assign a provider; CurrentScreenMetrics looks at it
  // on each call, so a new one acts at once.
  static std::function<ScreenMetrics()> provider;
  return provider;
}

ScreenMetrics CurrentScreenMetrics() {
  if (ScreenMetricsProvider())
    return ScreenMetricsProvider()();
  ScreenMetrics m;
  // Without an application object there is no screen to ask, and the defaults of ScreenMetrics
  // stand.
  if (qGuiApp != nullptr) {
    if (const QScreen *s = QGuiApplication::primaryScreen()) {
      m.width = s->geometry().width();
      m.height = s->geometry().height();
      // Rounded before comparing, so a screen reporting 96.2 dpi still counts as 96.
      m.at96Dpi = qRound(s->logicalDotsPerInch()) == 96;
    }
  }
  return m;
}

QString DefaultLayoutFileName(int kind, const ScreenMetrics &screen) {
  if (kind != 1 && kind != 2)
    return {};
  const QString mark = screen.at96Dpi ? QStringLiteral("x") : QStringLiteral("B");
  // Exactly 800 pixels still takes the 800 file; 801 takes the 1024 one.
  const bool large = screen.width > 800;
  // The height part also tells the kinds apart. Kind 2 on a screen 1280 wide at 96 dpi gives
  // "1024" + "x" + "762" + ".ini"; kind 1 on one 800 wide with large fonts gives "800B600.ini".
  const QString height = large ? (kind == 1 ? QStringLiteral("768") : QStringLiteral("762"))
                               : (kind == 1 ? QStringLiteral("600") : QStringLiteral("602"));
  return (large ? QStringLiteral("1024") : QStringLiteral("800")) + mark + height + QStringLiteral(".ini");
}

LayoutFileHooks &LayoutFiles() {
  static LayoutFileHooks hooks;
  return hooks;
}

// ---------------------------------------------------------------- colours and fonts

QColor ColorFromValue(int value, const QColor &fallback) {
  // Made unsigned first, since a value with high byte 0x80 is negative as an int and the masks and
  // shifts are meant for plain bits.
  const auto v = quint32(value);
  // A zero high byte means a plain colour: 255 is pure red, 16711680 (0xFF0000) pure blue.
  if ((v & 0xFF000000u) == 0)
    return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF));
  // System colours need the application's palette; without an application object, or with an index
  // not listed below, the fallback is returned.
  if ((v & 0xFF000000u) == 0x80000000u && qGuiApp != nullptr) {
    const QPalette p = QGuiApplication::palette();
    switch (v & 0xFF) {
    case 5:
      return p.color(QPalette::Base);
    case 8:
      return p.color(QPalette::Text);
    case 13:
      return p.color(QPalette::Highlight);
    case 14:
      return p.color(QPalette::HighlightedText);
    case 15:
      return p.color(QPalette::Button);
    case 18:
      return p.color(QPalette::ButtonText);
    case 23:
      return p.color(QPalette::ToolTipText);
    case 24:
      return p.color(QPalette::ToolTipBase);
    default:
      break;
    }
  }
  return fallback;
}

// Converted to RGB first because the colour may be held in another model. Alpha is lost. Red 255,
// green 128, blue 0 gives 255 + 128 × 256 = 33023, which ColorFromValue turns back into the same
// colour.
int ColorValue(const QColor &color) {
  const QColor c = color.toRgb();
  return c.red() | (c.green() << 8) | (c.blue() << 16);
}

QFont FontOfLook(const ColumnLook &look) {
  QFont f(look.fontName);
  // Qt does not accept a point size of zero or less, so such a value leaves the size the font was
  // made with.
  if (look.fontSize > 0)
    f.setPointSize(look.fontSize);
  f.setBold(look.fontStyle & FontBold);
  f.setItalic(look.fontStyle & FontItalic);
  f.setUnderline(look.fontStyle & FontUnderline);
  f.setStrikeOut(look.fontStyle & FontStrikeOut);
  return f;
}

void SetLookFont(ColumnLook &look, const QFont &font) {
  look.fontName = font.family();
  // A font set in pixels reports a point size of -1; the look then keeps its former size rather
  // than storing -1.
  look.fontSize = font.pointSize() > 0 ? font.pointSize() : look.fontSize;
  look.fontStyle = (font.bold() ? FontBold : 0) | (font.italic() ? FontItalic : 0) |
                   (font.underline() ? FontUnderline : 0) | (font.strikeOut() ? FontStrikeOut : 0);
}

// ---------------------------------------------------------------- reading

LayoutRead ReadWindowLayout(const IniDocument &doc, const QString &section, bool fromDefault,
                            const WindowLayout &current, int defaultWidth, int defaultHeight,
                            const ScreenMetrics &screen) {
  LayoutRead r;
  // Everything not replaced below stays as the window has it now, including the columns when none
  // are read.
  r.layout = current;
  r.defaultWidth = defaultWidth;
  r.defaultHeight = defaultHeight;
  WindowLayout &l = r.layout;

  // Without "CCount" a default file falls back to the number of columns the window has, a user's
  // file to 0. A count outside 0 to 127 becomes 0, which leaves the columns unread.
  int count = IntOf(doc, section, QStringLiteral("CCount"), fromDefault ? int(current.columns.size()) : 0);
  if (count < 0 || count >= 128)
    count = 0;
  l.left = IntOf(doc, section, QStringLiteral("Left"), fromDefault ? current.left : 0);
  // A corner off the screen goes to 0 instead of the current value, so the window opens where it
  // can be seen. On a screen 1024 wide, 1023 is kept and 1024 becomes 0.
  if (l.left < 0 || l.left >= screen.width)
    l.left = 0;
  l.top = IntOf(doc, section, QStringLiteral("Top"), fromDefault ? current.top : 0);
  if (l.top < 0 || l.top >= screen.height)
    l.top = 0;
  // A value beyond the screen leaves the size as it was.
  const int w = IntOf(doc, section, QStringLiteral("Width"), fromDefault ? current.width : defaultWidth);
  // Unlike the position, a size equal to the screen's is accepted.
  if (w >= 0 && w <= screen.width)
    r.defaultWidth = w;
  const int h = IntOf(doc, section, QStringLiteral("Height"), fromDefault ? current.height : defaultHeight);
  if (h >= 0 && h <= screen.height)
    r.defaultHeight = h;
  // The window takes the default size, which the section has replaced only if its values passed. A
  // refused width therefore gives `defaultWidth`, not `current.width`.
  l.width = r.defaultWidth;
  l.height = r.defaultHeight;
  const int tw = IntOf(doc, section, QStringLiteral("TWidth"), current.treeWidth);
  // Accepted from -1 to 499; anything else keeps the current tree width.
  if (tw >= -1 && tw < 500)
    l.treeWidth = tw;

  // From a user's file a missing "SField" clears the search field; from a default file the field
  // is left untouched.
  if (!fromDefault)
    l.searchField = StringOf(doc, section, QStringLiteral("SField"), QString());
  // Both flags fall back to false, not to the current values, for either kind of file.
  l.showSystemColumns = BoolOf(doc, section, QStringLiteral("ShowSysC"), false);
  l.highlightedOnly = BoolOf(doc, section, QStringLiteral("ShowH"), false);

  if (count >= 1) {
    r.columnsRead = true;
    l.columns = ReadLayoutColumns(doc, section, count);
  }
  return r;
}

// ---------------------------------------------------------------- writing

void TCfg::Snapshot(const WindowLayout &now) {
  taken_ = now;
  // Only the widths survive in the snapshot. A changed title, font or colour is thus invisible to
  // the comparison, and whoever makes such a change has to set Changed.
  for (StoredColumn &c : taken_.columns) {
    const int width = c.look.width;
    c = StoredColumn();
    c.look.width = width;
  }
  // From here on only differences from this snapshot count.
  Changed = false;
}

bool TCfg::ColumnsChanged(const WindowLayout &now) const {
  // The sizes are compared first, so the loop below can index both vectors by the same number.
  if (Changed || now.columns.size() != taken_.columns.size())
    return true;
  for (size_t i = 0; i < now.columns.size(); ++i)
    if (now.columns[i].look.width != taken_.columns[i].look.width)
      return true;
  return false;
}

// Keys equal to the snapshot are not touched, so a value the file never had stays absent until the
// user changes it.
void WriteChangedLayout(IniDocument &doc, const QString &section, const WindowLayout &now, const TCfg &cfg,
                        bool hasTable) {
  const WindowLayout &was = cfg.Taken();
  auto integer = [&](const char *key, int value, int before) {
    if (value != before)
      doc.SetValue(section, QString::fromLatin1(key), QString::number(value));
  };
  // A different count also makes ColumnsChanged true, so the count and the column keys are written
  // together. Going from 5 columns to 4 writes "CCount" 4 and the keys of columns 1 to 4; keys
  // ending in 5 are not removed here, but a reader going by "CCount" stops before them.
  integer("CCount", int(now.columns.size()), int(was.columns.size()));
  integer("Left", now.left, was.left);
  integer("Top", now.top, was.top);
  integer("Width", now.width, was.width);
  integer("Height", now.height, was.height);
  integer("TWidth", now.treeWidth, was.treeWidth);
  if (now.searchField != was.searchField)
    doc.SetValue(section, QStringLiteral("SField"), now.searchField);
  if (now.showSystemColumns != was.showSystemColumns)
    doc.SetValue(section, QStringLiteral("ShowSysC"), BoolText(now.showSystemColumns));
  if (hasTable && now.highlightedOnly != was.highlightedOnly)
    doc.SetValue(section, QStringLiteral("ShowH"), BoolText(now.highlightedOnly));
  // One changed width rewrites the keys of all columns, since a moved column shifts the numbers of
  // its neighbours.
  if (cfg.ColumnsChanged(now))
    WriteLayoutColumns(doc, section, now.columns);
}

// Takes no snapshot and compares nothing. Column keys numbered above the present count are not
// deleted; "CCount" keeps readers away from them.
void WriteWholeLayout(IniDocument &doc, const QString &section, const WindowLayout &values, bool hasTable) {
  doc.SetValue(section, QStringLiteral("CCount"), QString::number(values.columns.size()));
  doc.SetValue(section, QStringLiteral("Left"), QString::number(values.left));
  doc.SetValue(section, QStringLiteral("Top"), QString::number(values.top));
  doc.SetValue(section, QStringLiteral("Width"), QString::number(values.width));
  doc.SetValue(section, QStringLiteral("Height"), QString::number(values.height));
  doc.SetValue(section, QStringLiteral("TWidth"), QString::number(values.treeWidth));
  doc.SetValue(section, QStringLiteral("SField"), values.searchField);
  doc.SetValue(section, QStringLiteral("ShowSysC"), BoolText(values.showSystemColumns));
  if (hasTable)
    doc.SetValue(section, QStringLiteral("ShowH"), BoolText(values.highlightedOnly));
  WriteLayoutColumns(doc, section, values.columns);
}

} // namespace dz
