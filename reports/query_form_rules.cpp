/*
 * Pure decisions of the query window, computed from plain arguments so that the caller applies
 * them to its widgets: button positions, key commands, captions, period dates and the stored
 * layout. No function keeps state between calls. The layout pair shares one set of ini keys:
 * reading starts from the current layout and replaces a bound only when the stored value passes
 * its range check, and writing puts the same keys back. The grid's columns inside a layout are
 * left to ReadLayoutColumns and WriteLayoutColumns.
 */
#include "reports/query_form_rules.h"

namespace dz {

// With all three rights the edges are insert 0, delete 23, edit 46, print 69, search 92, filter
// 115 and columns 138. The delete right counts only together with the edit right; alone it leaves
// del at -1.
QueryToolbarPlaces PlaceQueryToolbar(bool allowEdit, bool allowDelete, bool allowFilter) {
  const int w = kQueryToolButtonWidth;
  QueryToolbarPlaces p;
  if (allowEdit) {
    p.insert = 0;
    if (allowDelete) {
      p.del = w;
      p.edit = 2 * w;
      p.print = 3 * w;
    } else {
      p.edit = w;
      p.print = 2 * w;
    }
  } else {
    p.print = 0;
  }
  p.search = p.print + w;
  p.filter = allowFilter ? p.search + w : -1;
  // A hidden filter button leaves no gap: with no right at all print is at 0, search at 23 and
  // columns at 46.
  p.columns = (allowFilter ? p.filter : p.search) + w;
  return p;
}

QueryKeyCommand QueryFormKey(int key, Qt::KeyboardModifiers modifiers, bool keypad) {
  const bool shift = modifiers & Qt::ShiftModifier;
  const bool ctrl = modifiers & Qt::ControlModifier;
  const bool alt = modifiers & Qt::AltModifier;
  // The count tells one modifier from several: Ctrl+Shift+Esc counts 2 and acts like plain Esc,
  // Shift+Esc counts 1 and does nothing.
  const int count = int(shift) + int(ctrl) + int(alt);
  const bool alone = count != 1;
  const bool ctrlOnly = ctrl && count == 1;
  const bool ctrlAlt = ctrl && alt && !shift;
  switch (key) {
  case Qt::Key_Return:
  case Qt::Key_Enter:
    return alone ? QueryKeyCommand::ShowRecordPage : QueryKeyCommand::None;
  case Qt::Key_Escape:
    return alone ? QueryKeyCommand::CloseOrBackToList : QueryKeyCommand::None;
  case Qt::Key_A:
    return ctrlOnly ? QueryKeyCommand::HighlightAll : QueryKeyCommand::None;
  case Qt::Key_N:
    return ctrlOnly ? QueryKeyCommand::HighlightNone : QueryKeyCommand::None;
  case Qt::Key_C:
    return ctrlOnly ? QueryKeyCommand::HighlightInvert : QueryKeyCommand::None;
  case Qt::Key_Plus:
    return ctrlOnly && keypad ? QueryKeyCommand::ShowHighlighted : QueryKeyCommand::None;
  case Qt::Key_Minus:
    return ctrlOnly && keypad ? QueryKeyCommand::ShowAll : QueryKeyCommand::None;
  case Qt::Key_F1:
    return QueryKeyCommand::Help;
  case Qt::Key_F2:
    return QueryKeyCommand::PrintMenu;
  case Qt::Key_F3:
    // Only Ctrl by itself leads to the calculator; Ctrl+Alt+F3 or Shift+F3 still opens the grid
    // menu.
    return ctrlOnly ? QueryKeyCommand::Calculator : QueryKeyCommand::GridMenu;
  case Qt::Key_F4:
    if (ctrlOnly)
      return QueryKeyCommand::Columns;
    return alone ? QueryKeyCommand::Properties : QueryKeyCommand::None;
  case Qt::Key_F5:
    return alone ? QueryKeyCommand::ToggleMaximized : QueryKeyCommand::None;
  case Qt::Key_F11:
    return ctrlAlt ? QueryKeyCommand::LoadDefaultLayout : QueryKeyCommand::None;
  case Qt::Key_F12:
    if (ctrlAlt)
      return QueryKeyCommand::SaveDefaultLayout;
    // Stricter than "alone": Ctrl+Shift+F12 does nothing, while Ctrl+Shift+F5 acts like plain F5.
    return count == 0 ? QueryKeyCommand::SelectDates : QueryKeyCommand::None;
  default:
    return QueryKeyCommand::None;
  }
}

bool StartsQuickSearch(int key, Qt::KeyboardModifiers modifiers) {
  const bool shift = modifiers & Qt::ShiftModifier;
  const bool ctrl = modifiers & Qt::ControlModifier;
  const bool alt = modifiers & Qt::AltModifier;
  // Ctrl and Alt held together pass this test; Windows reports AltGr, with which Polish letters
  // are typed, as that pair.
  if ((ctrl && !alt && !shift) || (alt && !ctrl && !shift))
    return false;
  return (key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9);
}

// Safe to call repeatedly: a caption that already carries the suffix is not given a second one.
// Any selekcja other than 1 removes it.
QString QueryCaptionForSelection(const QString &caption, int selekcja) {
  static const QString suffix = QStringLiteral(" - TYLKO PODŚWIETLONE");
  const int at = caption.indexOf(suffix);
  if (selekcja == 1)
    return at < 0 ? caption + suffix : caption;
  return at < 0 ? caption : caption.left(at) + caption.mid(at + suffix.size());
}

QString ZestSqlCaption(const QString &fileName) {
  QString caption = QStringLiteral("ZESTAWIENIA SQL");
  if (!fileName.isEmpty())
    caption += QStringLiteral(" - ") + fileName;
  return caption;
}

// ---------------------------------------------------------------- the period box

QStringList PeriodItems() {
  return {QStringLiteral("Styczeń"),     QStringLiteral("Luty"),     QStringLiteral("Marzec"),
          QStringLiteral("Kwiecień"),    QStringLiteral("Maj"),      QStringLiteral("Czerwiec"),
          QStringLiteral("Lipiec"),      QStringLiteral("Sierpień"), QStringLiteral("Wrzesień"),
          QStringLiteral("Październik"), QStringLiteral("Listopad"), QStringLiteral("Grudzień"),
          QStringLiteral("Cały rok"),    QStringLiteral("Od - Do"),  QStringLiteral("Wszystko")};
}

// An item below 0, the item 14 and a year outside 1-9999 return before either date is touched, so
// the caller's dates must already hold what should stay.
void ComputePeriodDates(int item, int year, QDate &from, QDate &to) {
  if (item < 0 || item >= kPeriodAll || year < 1 || year > 9999)
    return;
  if (item == kPeriodWholeYear || item == kPeriodRange) {
    from = QDate(year, 1, 1);
    to = QDate(year, 12, 31);
    return;
  }
  // Items count from 0 and months from 1: item 1 in 2024 gives 1 February to 29 February, the last
  // day coming from the month's own length.
  const QDate first(year, item + 1, 1);
  if (!first.isValid())
    return;
  from = first;
  to = QDate(year, item + 1, first.daysInMonth());
}

// ---------------------------------------------------------------- layouts

namespace {

// A value that does not parse as an integer counts as an absent key: both give the default.
int IntOf(const IniDocument &doc, const QString &section, const char *key, int def) {
  const auto v = doc.Value(section, QString::fromLatin1(key));
  return v ? ini::ParseInteger(*v).value_or(def) : def;
}

} // namespace

QueryLayout ReadQueryLayout(const IniDocument &doc, const QString &section, bool fromDefault,
                            const QueryLayout &current, const ScreenMetrics &screen, bool &columnsRead) {
  QueryLayout l = current;
  columnsRead = false;
  const int count = IntOf(doc, section, "CCount", fromDefault ? int(current.columns.size()) : 0);
  const int left = IntOf(doc, section, "Left", fromDefault ? current.left : 0);
  // A position must lie inside the screen, a size may equal it: on a width of 1920 a left edge of
  // 1920 is ignored but a window width of 1920 is taken.
  if (left >= 0 && left < screen.width)
    l.left = left;
  const int top = IntOf(doc, section, "Top", fromDefault ? current.top : 0);
  if (top >= 0 && top < screen.height)
    l.top = top;
  const int width = IntOf(doc, section, "Width", current.width);
  if (width >= 0 && width <= screen.width)
    l.width = width;
  const int height = IntOf(doc, section, "Height", current.height);
  if (height >= 0 && height <= screen.height)
    l.height = height;
  // Unlike the bounds, this does not fall back to the current layout: a missing key turns the
  // system columns off.
  l.showSystemColumns = IntOf(doc, section, "ShowSysC", 0) != 0;
  // A default file without "CCount" still reaches this branch when the grid has columns, since
  // their current number stands in for the count. A count outside 1-127 keeps the current columns.
  if (count > 0 && count <= 127) {
    columnsRead = true;
    l.columns = ReadLayoutColumns(doc, section, count);
  }
  return l;
}

void WriteQueryLayout(IniDocument &doc, const QString &section, const QueryLayout &layout, bool columns) {
  doc.SetValue(section, QStringLiteral("CCount"), QString::number(layout.columns.size()));
  doc.SetValue(section, QStringLiteral("Left"), QString::number(layout.left));
  doc.SetValue(section, QStringLiteral("Top"), QString::number(layout.top));
  doc.SetValue(section, QStringLiteral("Width"), QString::number(layout.width));
  doc.SetValue(section, QStringLiteral("Height"), QString::number(layout.height));
  doc.SetValue(section, QStringLiteral("ShowSysC"),
               layout.showSystemColumns ? QStringLiteral("1") : QStringLiteral("0"));
  if (columns)
    WriteLayoutColumns(doc, section, layout.columns);
}

QString DefaultLayoutSavedText(const QString &section, const ScreenMetrics &screen) {
  return QStringLiteral("Udało się zapisać domyślną konfigurację okna (") + section +
         QStringLiteral(") dla rozdzielczości ") + QString::number(screen.width) + QStringLiteral("x") +
         QString::number(screen.height) + (screen.at96Dpi ? QString() : QStringLiteral(" (duże czcionki)"));
}

} // namespace dz
