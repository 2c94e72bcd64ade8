// Date arithmetic typed into a bound date edit: "14d" gives the edit's date plus fourteen days,
// "d" the edit's date itself, and "m" moves the field's date into the edit's month, keeping its
// year and day (a day the month lacks becomes the month's last day).
#pragma once

#include <QDate>
#include <QString>
#include <optional>

namespace dz {

// The date a typed text gives: day, month and a four-digit year with dashes; null for anything
// else (a year still being typed gives no date).
QDate TypedDate(const QString &text);

// The edit's date: the date its text gives in the program's format, else `fallback` (today in the
// widgets), as the date edit has always defaulted.
QDate DateEditDate(const QString &text, const QDate &fallback);

// The number standing right before the first "d" (0 when no digit stands there).
int DaysBeforeD(const QString &lowerText);

// The new value of the field for the typed text, or nothing when the text asks for no arithmetic.
// `editDate` is DateEditDate of the text; `fieldDate` the field's stored date (null when empty:
// "m" then takes the edit's date itself).
std::optional<QDate> DateEditArithmetic(const QString &text, const QDate &editDate, const QDate &fieldDate);

} // namespace dz
