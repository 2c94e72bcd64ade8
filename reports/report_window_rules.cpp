/*
 * Holds the decisions of the report window as functions over lists, datasets and column values, so
 * they work without widgets. The column list functions edit the caller's list in place and return
 * the row to select, or nullopt when nothing changed. ReportGridColumns builds grid columns from a
 * result and lays the stored properties over them, and ReportColumnDefinitionsOf turns such
 * columns back into text. Both rely on the text format of ReadColumnDefinitions and
 * WriteColumnDefinitions.
 */
#include "reports/report_window_rules.h"

#include "platform/error.h"
#include "platform/polish_collation.h"
#include "reports/report_texts.h"

#include <QDir>

namespace dz {

namespace {

QString U(const char *s) {
  return QString::fromUtf8(s);
}

} // namespace

QString ReportRowNumberItem() {
  return QStringLiteral("Lp.");
}

bool AddActiveColumn(QStringList &active, const QString &item) {
  if (item.isEmpty() || active.contains(item))
    return false;
  if (item == ReportRowNumberItem())
    active.prepend(item);
  else
    active.append(item);
  return true;
}

QStringList AllActiveColumns(const QStringList &available) {
  QStringList out = available;
  // removeAll returns how many entries it took out, so a list without the row number isn't given
  // one, and repeated entries shrink to a single one.
  if (out.removeAll(ReportRowNumberItem()) > 0)
    out.prepend(ReportRowNumberItem());
  return out;
}

std::optional<int> RemoveActiveColumn(QStringList &active, int row) {
  if (active.size() <= 1 || row < 0 || row >= active.size())
    return std::nullopt;
  active.removeAt(row);
  // With three items, removing row 2 leaves two and selects row 1; removing row 0 selects row 0,
  // which now holds the next item.
  return std::min(row, int(active.size()) - 1);
}

std::optional<int> MoveActiveColumn(QStringList &active, int row, int step) {
  // Only the sign of step counts: -5 moves one place up, and 0 moves one place down.
  const int other = row + (step < 0 ? -1 : 1);
  if (row < 0 || row >= active.size() || other < 0 || other >= active.size())
    return std::nullopt;
  // Both ends of the swap are tested. The item right below the row number would otherwise move
  // above it, and the row number itself would move down.
  if (active[row] == ReportRowNumberItem() || active[other] == ReportRowNumberItem())
    return std::nullopt;
  active.swapItemsAt(row, other);
  return other;
}

QStringList ReportFieldLabels(const Dataset &owner, bool showSystemColumns) {
  QStringList out;
  for (int i = 0; i < owner.fieldCount(); ++i) {
    const QString label = owner.field(i).displayLabel();
    if (label == ReportRowNumberItem() || (!showSystemColumns && label.startsWith(QLatin1Char('@'))))
      continue;
    out << label;
  }
  return out;
}

QString DuplicateDisplayLabel(const Dataset &dataset) {
  QStringList seen;
  for (int i = 0; i < dataset.fieldCount(); ++i) {
    const QString label = dataset.field(i).displayLabel();
    // The label is returned when its second field is reached; the comparison is exact, so labels
    // that differ only in case pass as distinct.
    if (seen.contains(label))
      return label;
    seen << label;
  }
  return {};
}

ReportInsertChoice NavigatorInsertChoice(int setNumber, DatasetState state, bool pastePending) {
  if (setNumber == 0)
    return ReportInsertChoice::Direct;
  // An open edit is tested before the pending paste, so with a built-in set even a paste does
  // nothing until the record is posted or cancelled.
  if (state == DatasetState::Edit || state == DatasetState::Insert)
    return ReportInsertChoice::Nothing;
  return pastePending ? ReportInsertChoice::Direct : ReportInsertChoice::Menu;
}

const QStringList &ReportPlaceholderCaptions() {
  static const QStringList captions{U("{DB} - data bieżąca"),
                                    U("{OD} - od daty"),
                                    U("{DO} - do daty"),
                                    U("{M} - miesiąc"),
                                    U("{OKRES} - okres (miesiąc, rok, od, do)"),
                                    U("{FILTR} - bieżący filtr okna (F4)")};
  return captions;
}

QString ReportPlaceholderOf(const QString &caption) {
  // "{OD} - od daty" gives "{OD}". A caption without a closing brace is returned whole, less any
  // "&", which Qt uses to mark a menu shortcut.
  QString text = caption;
  const qsizetype end = text.indexOf(QLatin1Char('}'));
  if (end >= 0)
    text.truncate(end + 1);
  return text.remove(QLatin1Char('&'));
}

QString ReportRtfFileName(const QString &firmDir, int userNo) {
  return QDir(firmDir).filePath(QStringLiteral("z%1.rtf").arg(userNo));
}

std::vector<StoredColumn> ReportGridColumns(const Dataset &result, const QString &fontName, int fontSize,
                                            const QString &definitions, const QString &gridFont,
                                            const std::function<int(const Field &)> &defaultWidth) {
  // Checked before any column is built, so the caller gets a complete list or an error.
  if (result.fieldCount() > 255)
    throw Error(QStringLiteral("Przekroczony zakres MaxFieldCount"));
  std::vector<StoredColumn> out;
  for (int i = 0; i < result.fieldCount(); ++i) {
    const Field &f = result.field(i);
    StoredColumn c;
    c.fieldName = f.name();
    c.title = f.displayLabel();
    // Without a width function the column keeps the default width of its look.
    c.look.width = defaultWidth ? defaultWidth(f) : c.look.width;
    c.look.alignment = f.alignment() == Alignment::Right    ? ColumnRight
                       : f.alignment() == Alignment::Center ? ColumnCenter
                                                            : ColumnLeft;
    c.look.fontName = fontName.isEmpty() ? gridFont : fontName;
    c.look.fontSize = fontSize > 0 ? fontSize : 8;
    out.push_back(c);
  }
  // Runs after the defaults, so stored properties win over them. If two groups name the same
  // field, the later one stands.
  for (const ReportColumnProperties &p : ReadColumnDefinitions(definitions)) {
    for (StoredColumn &c : out) {
      if (!SameNamePolish(c.fieldName, p.fieldName))
        continue;
      c.title = p.title;
      c.look.alignment = p.alignment;
      c.look.width = p.width;
      c.look.color = p.background;
      // Tests the definition's own font arguments and not c.look, which already holds the fallback
      // font and size and would never appear free.
      if (fontName.isEmpty() && !p.fontName.isEmpty())
        c.look.fontName = p.fontName;
      if (fontSize <= 0 && p.fontSize > 0)
        c.look.fontSize = p.fontSize;
      c.look.fontStyle = p.fontStyle;
      c.look.fontColor = p.fontColor;
      break;
    }
  }
  return out;
}

QString ReportColumnDefinitionsOf(const std::vector<StoredColumn> &columns) {
  std::vector<ReportColumnProperties> props;
  for (const StoredColumn &c : columns) {
    // The fields copied here mirror those ReportGridColumns applies, so a user's changes to the
    // grid survive a save and reload.
    ReportColumnProperties p;
    p.fieldName = c.fieldName;
    p.title = c.title;
    p.alignment = c.look.alignment;
    p.width = c.look.width;
    p.background = c.look.color;
    p.fontName = c.look.fontName;
    p.fontSize = c.look.fontSize;
    p.fontStyle = c.look.fontStyle;
    p.fontColor = c.look.fontColor;
    props.push_back(p);
  }
  return WriteColumnDefinitions(props);
}

} // namespace dz
