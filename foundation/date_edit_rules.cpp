// Date arithmetic of the bound date edit.
#include "foundation/date_edit_rules.h"

#include "foundation/dates.h"

#include <QRegularExpression>

namespace dz {

// One-digit days and months are accepted, so "1-2-2024" is 1 February 2024. An impossible day such
// as 31-02-2024 matches the pattern but gives an invalid date.
QDate TypedDate(const QString &text) {
  static const QRegularExpression rx(QStringLiteral("^\\s*(\\d{1,2})-(\\d{1,2})-(\\d{4})\\s*$"));
  const QRegularExpressionMatch m = rx.match(text);
  if (!m.hasMatch())
    return {};
  return QDate(m.captured(3).toInt(), m.captured(2).toInt(), m.captured(1).toInt());
}

QDate DateEditDate(const QString &text, const QDate &fallback) {
  const QDate d = TypedDate(text);
  return d.isValid() ? d : fallback;
}

int DaysBeforeD(const QString &lowerText) {
  const qsizetype pos = lowerText.indexOf(QLatin1Char('d'));
  if (pos < 0)
    return 0;
  qsizetype start = pos;
  // isDigit also accepts digits of other scripts; the ASCII limit keeps them out of the number.
  while (start > 0 && lowerText.at(start - 1).isDigit() && lowerText.at(start - 1).unicode() < 128)
    --start;
  // Five digits already reach past any sensible distance; more would overflow.
  const QString digits = lowerText.mid(start, pos - start).right(5);
  // "14d" gives 14 and a bare "d" gives 0, while "123456d" keeps its last five digits, 23456.
  return digits.isEmpty() ? 0 : digits.toInt();
}

std::optional<QDate> DateEditArithmetic(const QString &text, const QDate &editDate, const QDate &fieldDate) {
  const QString lower = text.toLower();
  // The day letter is tested first, so a text holding both letters counts as days.
  if (lower.contains(QLatin1Char('d'))) {
    if (!editDate.isValid())
      return std::nullopt;
    return editDate.addDays(DaysBeforeD(lower));
  }
  if (lower.contains(QLatin1Char('m'))) {
    if (!editDate.isValid())
      return std::nullopt;
    if (!fieldDate.isValid())
      return editDate;
    const int month = editDate.month();
    // A field date of 31-01-2023 with an edit date in February 2024 gives min(31, 28), so
    // 28-02-2023: the length of the month is taken in the field's year.
    const int day = std::min(fieldDate.day(), DaysInMonth(fieldDate.year(), month));
    return QDate(fieldDate.year(), month, day);
  }
  return std::nullopt;
}

} // namespace dz
