#include "reports/query_form_rules.h"

namespace dz {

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
  p.columns = (allowFilter ? p.filter : p.search) + w;
  return p;
}

QueryKeyCommand QueryFormKey(int key, Qt::KeyboardModifiers modifiers, bool keypad) {
  const bool shift = modifiers & Qt::ShiftModifier;
  const bool ctrl = modifiers & Qt::ControlModifier;
  const bool alt = modifiers & Qt::AltModifier;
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
    return count == 0 ? QueryKeyCommand::SelectDates : QueryKeyCommand::None;
  default:
    return QueryKeyCommand::None;
  }
}

bool StartsQuickSearch(int key, Qt::KeyboardModifiers modifiers) {
  const bool shift = modifiers & Qt::ShiftModifier;
  const bool ctrl = modifiers & Qt::ControlModifier;
  const bool alt = modifiers & Qt::AltModifier;
  if ((ctrl && !alt && !shift) || (alt && !ctrl && !shift))
    return false;
  return (key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9);
}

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

} // namespace dz
