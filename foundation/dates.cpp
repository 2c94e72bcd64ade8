/*
 * Formats and parses the program's dates, computes period bounds and Polish working days, and
 * guards the closed period. Most routines are plain calculations on their arguments.
 * CheckClosedPeriod is the exception: it reads the closing date from the program variables, may
 * ask the user, and reports a refusal by throwing, so it must be called before the change it
 * guards.
 */
#include "foundation/dates.h"

#include "foundation/messages.h"
#include "foundation/progvars.h"
#include "platform/error.h"

#include <cstdlib>

namespace dz {

QString FormatDateDMY(const QDate &date) {
  return date.toString(QLatin1String(kDateFormat));
}

QDate ParseDateDMY(const QString &text) {
  return QDate::fromString(text.trimmed(), QLatin1String(kDateFormat));
}

int DaysInMonth(int year, int month) {
  static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The 0 matters to callers: a date built with day 0 is invalid, which lets PeriodBounds stop
  // without a check of its own.
  if (year < 1 || month < 1 || month > 12)
    return 0;
  if (month == 2 && QDate::isLeapYear(year))
    return 29;
  return days[month - 1];
}

QDate FirstDayOfYear(const QDate &date) {
  return QDate(date.year(), 1, 1);
}

void PeriodBounds(int &year, int code, QDate &first, QDate &last, const QDate &fallback, const QDate &today) {
  // Exactly 100 years away still passes. With today in 2025 the year 1925 stays and 1924 is
  // replaced.
  if (std::abs(year - today.year()) > 100)
    year = fallback.year();
  // Writes the bound only when the date exists, so a failed step leaves the caller's value as it
  // was.
  auto build = [&](int month, int day, QDate &out) {
    const QDate d(year, month, day);
    if (!d.isValid())
      return false;
    out = d;
    return true;
  };
  if (code == PeriodWholeYear) {
    if (build(1, 1, first))
      build(12, 31, last);
  } else if (code == PeriodRange) {
    if (first.isNull() && last.isNull()) {
      first = QDate(year, 1, 1);
      last = QDate(year, 12, 31);
    }
    const int lastMonth = last.month(), lastDay = last.day();
    // Carrying 29-02-2024 into 2023 fails here, and both bounds keep their old values. When only
    // the last date is null, its month is 0 and just the first bound moves.
    if (build(first.month(), first.day(), first))
      build(lastMonth, lastDay, last);
  } else if (code >= 1 && code <= 12) {
    if (build(code, 1, first))
      build(code, DaysInMonth(year, code), last);
  } else if (code == PeriodEverything) {
    first = QDate();
    last = QDate();
    // The zero is handed back to the caller; passed in again with another code, it lies over 100
    // years away and is replaced by the fallback's year.
    year = 0;
  }
}

// Integer arithmetic throughout, so each division must truncate. For 2024: a = 10, h = 4, l = 5, m
// = 0, the sum is 123, and 123 / 31 = 3 with remainder 30 gives 31 March.
QDate EasterSunday(int year) {
  const int a = year % 19;
  const int b = year / 100;
  const int c = year % 100;
  const int d = b / 4;
  const int e = b % 4;
  const int f = (b + 8) / 25;
  const int g = (b - f + 1) / 3;
  const int h = (19 * a + b - d - g + 15) % 30;
  const int i = c / 4;
  const int k = c % 4;
  const int l = (32 + 2 * e + 2 * i - h - k) % 7;
  const int m = (a + 11 * h + 22 * l) / 451;
  const int month = (h + l - 7 * m + 114) / 31;
  const int day = (h + l - 7 * m + 114) % 31 + 1;
  return QDate(year, month, day);
}

bool IsWorkingDay(const QDate &date) {
  if (!date.isValid())
    return false;
  const int dow = date.dayOfWeek();
  if (dow == Qt::Saturday || dow == Qt::Sunday)
    return false;
  struct Fixed {
    int day, month, fromYear;
  };
  // Epiphany is a holiday again since 2011, Christmas Eve since 2025.
  static const Fixed fixed[] = {{1, 1, 0},  {6, 1, 2011}, {1, 5, 0},      {3, 5, 0},   {15, 8, 0},
                                {1, 11, 0}, {11, 11, 0},  {24, 12, 2025}, {25, 12, 0}, {26, 12, 0}};
  // The year limit is inclusive: 6 January 2010 is a working day if the weekday allows, 6 January
  // 2011 is not.
  for (const auto &f : fixed)
    if (date.day() == f.day && date.month() == f.month && date.year() >= f.fromYear)
      return false;
  const QDate easter = EasterSunday(date.year());
  // Easter Monday and Corpus Christi, the movable holidays that fall on weekdays: 1 April and 30
  // May in 2024. Those on Sundays were caught by the weekday test.
  if (date == easter.addDays(1) || date == easter.addDays(60))
    return false;
  return true;
}

QString ClosedPeriodMessage(int action, bool asking, const QDate &closingDate) {
  // Both lists are indexed by ClosedPeriodAction, so their order must follow that enum.
  static const char16_t *const refuse[] = {u"usunąć", u"zatwierdzić", u"poprawić", u"wkleić"};
  static const char16_t *const question[] = {u"usuwać", u"zatwierdzać", u"poprawiać", u"wklejać"};
  // An unknown action is worded as a change.
  const int a = action >= 0 && action <= 3 ? action : ClosedPeriodChange;
  const QString date = FormatDateDMY(closingDate);
  if (asking)
    return QStringLiteral(
               "Nie powinieneś %1 tej pozycji.\rOkres do daty %2 (włącznie) jest zamknięty. Kontynuować?")
        .arg(QString::fromUtf16(question[a]), date);
  return QStringLiteral("Nie możesz %1 tej pozycji.\rOkres do daty %2 (włącznie) jest zamknięty.")
      .arg(QString::fromUtf16(refuse[a]), date);
}

void CheckClosedPeriod(int action, const QString & /*noun*/, bool ask, const QDate &itemDate) {
  const QDate closing = Vars().ClosingDate;
  // The closing day itself is closed. An item without a date compares as earlier than any closing
  // date, so it is treated as closed too.
  if (closing.isNull() || itemDate > closing)
    return;
  if (!ask)
    throw Error(ClosedPeriodMessage(action, false, closing));
  if (ConfirmMsg(ClosedPeriodMessage(action, true, closing), MbYesNo | MbDefButton2) != IdYes)
    throw Abort();
}

} // namespace dz
