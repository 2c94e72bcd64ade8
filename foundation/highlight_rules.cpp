#include "foundation/highlight_rules.h"

#include "platform/error.h"

namespace dz {

bool HasHighlightBit(int userNo) {
  return userNo >= 1 && userNo <= kHighlightUsers;
}

QString HighlightUserRefusal() {
  return QStringLiteral("Podświetlanie pozycji jest dostępne tylko dla użytkowników o numerach od 1 do 32");
}

int64_t HighlightBit(int userNo) {
  if (!HasHighlightBit(userNo))
    throw Error(HighlightUserRefusal(), QStringLiteral("Numer użytkownika: %1").arg(userNo));
  // Sign-extended, as the 32-bit column gives it back: user 32 is the negative sign bit.
  return static_cast<int32_t>(static_cast<uint32_t>(1) << (userNo - 1));
}

bool HighlightBitSet(int64_t mask, int userNo) {
  return HasHighlightBit(userNo) && (mask & HighlightBit(userNo)) != 0;
}

SqlFragment HighlightedRowsCondition(int userNo) {
  if (!HasHighlightBit(userNo))
    return SqlFragment{QStringLiteral("0"), {}};
  return SqlFragment{QStringLiteral("(%1 & ?) <> 0").arg(QuoteIdentifier(QStringLiteral("@P"))),
                     {QVariant::fromValue<qint64>(HighlightBit(userNo))}};
}

QString WithUserHighlightChar(const QString &chars, int userNo, bool on) {
  HighlightBit(userNo);
  QString out = chars;
  if (out.size() < kHighlightCharsLength)
    out.append(QString(kHighlightCharsLength - out.size(), QLatin1Char('0')));
  out[userNo - 1] = on ? QLatin1Char('1') : QLatin1Char('0');
  return out;
}

RightsCondition MakeRightsCondition(const QString &rightsFilter, bool hasI, bool hasF7, bool hasP) {
  static const QString marker = QStringLiteral("[@I]<0");
  RightsCondition out;
  out.text = rightsFilter.trimmed();
  if (hasI || !out.text.contains(marker, Qt::CaseInsensitive))
    return out;
  if (hasF7) {
    out.text.replace(marker, QStringLiteral("[@F7]<0"), Qt::CaseInsensitive);
    return out;
  }
  // "@P" is negative for rows highlighted by user 32, so "[@P]<0" would show those rows; and without
  // any of the columns, leaving the marker out would show every row. Both hide every row instead.
  if (hasP)
    out.text.replace(marker, QStringLiteral("[@P]<0"), Qt::CaseInsensitive);
  else
    out.text.clear();
  out.hideAll = true;
  return out;
}

} // namespace dz
