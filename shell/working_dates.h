// The working date and the working period outside any window: what the user's settings section
// "Daty" gives at logon (with its defaults), the rules the dates dialog applies to typed period
// bounds, the period text of the status bar and the storing of the values after the dialog's OK.
#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

namespace dz {

class Settings;

// The user's settings section of the dates and its keys.
inline constexpr const char *kDatesSection = "Daty";
inline constexpr const char *kCloseDateKey = "mainCloseDate";

// The working date, the period and its flags, as the program-wide variables hold them.
struct WorkingDates {
  QDate curDate;   // mainCurDate
  QDate beginDate; // mainBeginDate (null: no bound)
  QDate endDate;   // mainEndDate
  int month = 13;  // mainCurMonth: period code 1-15
  int year = 0;    // mainCurYear (0 with "Wszystko")
  bool sysDate = true;
  bool onlyCurDay = false;

  bool operator==(const WorkingDates &) const = default;
};

// The values of the program-wide variables, and back.
WorkingDates CurrentWorkingDates();
void ApplyWorkingDates(const WorkingDates &dates);

// What section "Daty" of the user's settings gives: absent keys take the defaults (the current
// year, code 13, the computer's date on); the working date is `today` while "mainSysDate" is on;
// with "mainOnlyCurDay" the period is the working day itself (code default 14, the day's year).
// A date stored empty reads as no date; one that is no date takes the key's default. Without
// the user's files open, every value is its default.
WorkingDates ReadWorkingDates(const Settings &settings, const QDate &today = QDate::currentDate());
// Writes the seven keys of the section (dates as dd-mm-yyyy, empty for no date).
void StoreWorkingDates(Settings &settings, const WorkingDates &dates);
// The closing date under "mainCloseDate" of the same section (empty for none).
void StoreClosingDate(Settings &settings, const QDate &closingDate);

// The fifteen texts of the period list, in code order.
QStringList PeriodCodeTexts();
// Codes outside 1-15 stand for "Wszystko".
int NormalizedPeriodCode(int code);
// The year can be chosen for the months and the whole year; the bounds for every code but 15.
bool PeriodYearEnabled(int code);
bool PeriodBoundsEnabled(int code);

// Raises dz::Error "Błędna data: <date>" when a bound typed for period `code` does not fit it:
// another month than the chosen one (1-12), another year than the working date's (1-13; while the
// working date field is empty, the year of `today`, which OK would store), or an end before the
// begin (every code but 14).
void CheckTypedPeriodBound(const QDate &typed, int code, const QDate &workingDate, const QDate &begin,
                           const QDate &end, const QDate &today = QDate::currentDate());

// The period panel's text: "Bieżący dzień", "Cały rok <year>", "Od-Do", "Wszystko" or the month's
// name and the year; the code is normalized first.
QString PeriodStatusText(int code, int year, bool onlyCurDay);

} // namespace dz
