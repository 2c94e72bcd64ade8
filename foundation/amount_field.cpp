/*
 * Turns a display format into a count of decimals and prints the amount with that count, raised
 * when the stored value needs more.
 */
#include "foundation/amount_field.h"

#include <algorithm>

namespace dz {

int AmountFormatDecimals(const QString &displayFormat) {
  if (displayFormat.isEmpty())
    return 2;
  const QString section = displayFormat.section(QLatin1Char(';'), 0, 0);
  const qsizetype dot = section.indexOf(QLatin1Char('.'));
  if (dot < 0)
    return 0;
  int decimals = 0;
  for (qsizetype i = dot + 1; i < section.size(); ++i)
    if (section[i] == u'0' || section[i] == u'#')
      ++decimals;
  return std::min(decimals, 4);
}

QString FormatAmountField(const std::optional<Money> &value, const QString &displayFormat) {
  if (!value)
    return QStringLiteral("0,00");
  int decimals = AmountFormatDecimals(displayFormat);
  // The decimals the value itself needs: the scale keeps four.
  int64_t rest = value->units() % Money::kScale;
  // Trailing zeros of the remainder are dropped: 5000 shrinks to 5 and leaves 1, while 0 runs down
  // to 0; a negative remainder passes the same test.
  int needed = 4;
  while (needed > 0 && rest % 10 == 0) {
    rest /= 10;
    --needed;
  }
  decimals = std::max(decimals, needed);
  return value->Format(decimals, QLatin1Char(','), QChar(0xA0));
}

} // namespace dz
