// The fixed list of currency codes: index = the value stored in the currency fields of WALUTY.DB,
// of the firms' bank accounts and of contractors. The positions never change (they are stored);
// 0 "PLN" is the home currency and 160 "?" an undetermined one that may not be posted.
#pragma once

#include <QString>
#include <QStringList>

namespace dz {

inline constexpr int kHomeCurrencyCode = 0;
inline constexpr int kUndeterminedCurrencyCode = 160;
inline constexpr int kHighestCurrencyCode = 160;

// The 161 codes and the countries beside them.
const QStringList &CurrencyCodes();
const QStringList &CurrencyCountries();
// The first index holding the code (a code listed twice, "STD" and "SLL", gives its first
// place); -1 for a code not in the list. Compared exactly.
int CurrencyCodeIndex(const QString &code);
// The number of units a published rate is quoted for: 100, 10000 or 1.
int CurrencyMultiplier(const QString &code);

} // namespace dz
