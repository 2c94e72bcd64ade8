// The vocabulary of a report definition row (ZESTAW.DB): the column names its readers share. The
// data module, the report engine and the definition window spell a column through these names, so
// a misspelt one fails to compile.
#pragma once

#include <QString>

namespace dz {

namespace rf {

inline const QString Header = QStringLiteral("Nagłówek");
inline const QString Footer = QStringLiteral("Stopka");
inline const QString ActiveColumns = QStringLiteral("Aktywne kolumny");
inline const QString AvailableColumns = QStringLiteral("Dostępne kolumny");

// The numbered columns: "Wiersz 1" to "Wiersz 9", "Z podziałem na 1" to 3, "Uporządkowanie 1" to
// 3, "Desc1" to "Desc6", "Warunek1" to 3.
inline QString Row(int k) {
  return QStringLiteral("Wiersz ") + QString::number(k);
}
inline QString BreakOn(int k) {
  return QStringLiteral("Z podziałem na ") + QString::number(k);
}
inline QString OrderBy(int k) {
  return QStringLiteral("Uporządkowanie ") + QString::number(k);
}
inline QString Desc(int k) {
  return QStringLiteral("Desc") + QString::number(k);
}
inline QString Condition(int k) {
  return QStringLiteral("Warunek") + QString::number(k);
}

} // namespace rf

} // namespace dz
