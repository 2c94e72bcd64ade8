// Dates of the working period and the closed period: days in a month, the bounds of a period chosen
// by its code, the Polish working-day test (used to find the days of the central bank's rate tables)
// and the check that keeps items dated on or before the closing date from being changed.
#pragma once

#include <QDate>
#include <QString>

namespace dz {

// Period codes of the working period: 1-12 a month, then these.
enum PeriodCode : int {
  PeriodWholeYear = 13, // "Cały rok"
  PeriodRange = 14,     // "Od - Do": days carried into the year
  PeriodEverything = 15 // "Wszystko"
};

// The program's date format, whatever the system settings say: day-month-year with dashes.
inline constexpr const char *kDateFormat = "dd-MM-yyyy";
// Input masks of date and time fields (Qt input-mask syntax).
inline constexpr const char *kDateFieldMask = "99-99-9999;_";
inline constexpr const char *kTimeFieldMask = "90:00;_";
QString FormatDateDMY(const QDate &date);
// A null date for a text that is not a date in the program's format.
QDate ParseDateDMY(const QString &text);

// 0 for a year below 1 or a month outside 1-12.
int DaysInMonth(int year, int month);
QDate FirstDayOfYear(const QDate &date);

// Sets `first` and `last` to the bounds of period `code` in `year`. A year more than 100 years away
// from `today`'s is replaced, also in the caller's variable, by the year of `fallback`. Code 14
// carries the given days into the year (both null: the whole year); code 15 clears all three. A
// date that cannot be built (29 February of a common year, an unknown code) stops the routine
// quietly with the values as far as they were set.
void PeriodBounds(int &year, int code, QDate &first, QDate &last, const QDate &fallback,
                  const QDate &today = QDate::currentDate());

// Gregorian Easter Sunday of any year.
QDate EasterSunday(int year);
// False on Saturdays, Sundays and Polish public holidays.
bool IsWorkingDay(const QDate &date);

// Actions of the closed-period check.
enum ClosedPeriodAction : int {
  ClosedPeriodDelete = 0,
  ClosedPeriodApprove = 1,
  ClosedPeriodChange = 2,
  ClosedPeriodPaste = 3,
};
// The refusal ("Nie możesz ...") or, asking, the question ("Nie powinieneś ... Kontynuować?").
QString ClosedPeriodMessage(int action, bool asking, const QDate &closingDate);
// Nothing when there is no closing date (Vars().ClosingDate null) or the item is dated after it.
// Otherwise, without `ask`, throws dz::Error with the refusal; with `ask`, asks the question
// (default No) and throws dz::Abort unless the answer is Yes. The noun is not used by the texts,
// which always say "tej pozycji".
void CheckClosedPeriod(int action, const QString &noun, bool ask, const QDate &itemDate);

} // namespace dz
