// The working date and period: settings, rules of typed bounds, status text.
#include "shell/working_dates.h"

#include "foundation/dates.h"
#include "foundation/ini_file.h"
#include "foundation/polish_text.h"
#include "foundation/progvars.h"
#include "foundation/settings.h"
#include "platform/error.h"

namespace dz {

namespace {

const QString Section() {
  return QString::fromLatin1(kDatesSection);
}

// Gives three results: the default for a missing or unreadable value, a null date for a blank one,
// otherwise the parsed date. Callers must expect null even when they pass a valid default.
QDate DateValue(const IniDocument &doc, const char *key, const QDate &def) {
  const auto v = doc.Value(Section(), QString::fromLatin1(key));
  if (!v)
    return def;
  // An empty value is what "no date" was stored as ("Wszystko" has no bounds).
  if (v->trimmed().isEmpty())
    return {};
  return ini::ParseDate(*v).value_or(def);
}

// A stored 0 is returned as 0; only a missing or unparsable value gives the default.
int IntegerValue(const IniDocument &doc, const char *key, int def) {
  const auto v = doc.Value(Section(), QString::fromLatin1(key));
  return v ? ini::ParseInteger(*v).value_or(def) : def;
}

// The default travels as 1 or 0, and any stored number other than 0 reads as true.
bool BoolValue(const IniDocument &doc, const char *key, bool def) {
  return IntegerValue(doc, key, def ? 1 : 0) != 0;
}

} // namespace

// Copies field by field, as ApplyWorkingDates does in the other direction. A new field of
// WorkingDates must be added to both, or it is lost on the way.
WorkingDates CurrentWorkingDates() {
  const ProgramVars &v = Vars();
  WorkingDates d;
  d.curDate = v.mainCurDate;
  d.beginDate = v.mainBeginDate;
  d.endDate = v.mainEndDate;
  d.month = v.mainCurMonth;
  d.year = v.mainCurYear;
  d.sysDate = v.mainSysDate;
  d.onlyCurDay = v.mainOnlyCurDay;
  return d;
}

void ApplyWorkingDates(const WorkingDates &d) {
  ProgramVars &v = Vars();
  v.mainCurDate = d.curDate;
  v.mainBeginDate = d.beginDate;
  v.mainEndDate = d.endDate;
  v.mainCurMonth = d.month;
  v.mainCurYear = d.year;
  v.mainSysDate = d.sysDate;
  v.mainOnlyCurDay = d.onlyCurDay;
}

WorkingDates ReadWorkingDates(const Settings &settings, const QDate &today) {
  // With no user file open an empty document stands in, so every lookup below falls to its
  // default.
  const IniDocument doc = settings.UserIni() ? settings.UserIni()->Read() : IniDocument();
  WorkingDates d;
  d.beginDate = DateValue(doc, "mainBeginDate", QDate(today.year(), 1, 1));
  d.endDate = DateValue(doc, "mainEndDate", QDate(today.year(), 12, 31));
  d.sysDate = BoolValue(doc, "mainSysDate", true);
  // Must be settled before the single-day block below, which copies curDate into both bounds.
  d.curDate = d.sysDate ? today : DateValue(doc, "mainCurDate", today);
  d.month = IntegerValue(doc, "mainCurMonth", PeriodWholeYear);
  d.year = IntegerValue(doc, "mainCurYear", today.year());
  d.onlyCurDay = BoolValue(doc, "mainOnlyCurDay", false);
  // Replaces the stored bounds and year. The month is read again only because its default differs
  // here: a stored code wins in both cases, a missing one gives 14 instead of 13. If curDate is
  // null, the bounds are null too and the year is 0.
  if (d.onlyCurDay) {
    d.beginDate = d.curDate;
    d.endDate = d.curDate;
    d.month = IntegerValue(doc, "mainCurMonth", PeriodRange);
    d.year = d.curDate.year();
  }
  return d;
}

// While onlyCurDay is on, the bounds and year written here are not used by the next
// ReadWorkingDates, which derives them from the working day.
void StoreWorkingDates(Settings &settings, const WorkingDates &d) {
  const QString s = Section();
  settings.WriteUserDate(s, QStringLiteral("mainCurDate"), 1, d.curDate);
  settings.WriteUserDate(s, QStringLiteral("mainBeginDate"), 1, d.beginDate);
  settings.WriteUserDate(s, QStringLiteral("mainEndDate"), 1, d.endDate);
  settings.WriteUserInteger(s, QStringLiteral("mainCurMonth"), 1, d.month);
  settings.WriteUserInteger(s, QStringLiteral("mainCurYear"), 1, d.year);
  settings.WriteUserBool(s, QStringLiteral("mainSysDate"), 1, d.sysDate);
  settings.WriteUserBool(s, QStringLiteral("mainOnlyCurDay"), 1, d.onlyCurDay);
}

void StoreClosingDate(Settings &settings, const QDate &closingDate) {
  settings.WriteUserDate(Section(), QString::fromLatin1(kCloseDateKey), 1, closingDate);
}

// The text of code c stands at index c - 1: the twelve months come first, so code 13 is at index
// 12.
QStringList PeriodCodeTexts() {
  QStringList texts;
  for (int m = 1; m <= 12; ++m)
    texts << MonthName(m, 0);
  texts << QStringLiteral("Cały rok") << QStringLiteral("Od - Do") << QStringLiteral("Wszystko");
  return texts;
}

// For example 0 and 16 both become 15, while 14 stays 14.
int NormalizedPeriodCode(int code) {
  return code >= 1 && code <= PeriodEverything ? code : int(PeriodEverything);
}

bool PeriodYearEnabled(int code) {
  return code >= 1 && code <= PeriodWholeYear;
}

// Compares the code as given, so codes outside 1-15 need NormalizedPeriodCode first.
bool PeriodBoundsEnabled(int code) {
  return code != PeriodEverything;
}

void CheckTypedPeriodBound(const QDate &typed, int code, const QDate &workingDate, const QDate &begin,
                           const QDate &end, const QDate &today) {
  // An empty or unreadable bound is accepted here without further tests.
  if (!typed.isValid())
    return;
  const int workingYear = workingDate.isValid() ? workingDate.year() : today.year();
  // With code 2 and a working date in 2024, 01-03-2024 fails on the month and 01-02-2023 on the
  // year. The order test looks at begin and end, not at the typed date; it is skipped when either
  // is missing, and equal dates pass.
  const bool wrong = (code >= 1 && code <= 12 && typed.month() != code) ||
                     (code >= 1 && code <= PeriodWholeYear && typed.year() != workingYear) ||
                     (code != PeriodRange && begin.isValid() && end.isValid() && end < begin);
  if (wrong)
    throw Error(QStringLiteral("Błędna data: ") + FormatDateDMY(typed));
}

QString PeriodStatusText(int code, int year, bool onlyCurDay) {
  // The single-day flag wins over the code, whatever period is set.
  if (onlyCurDay)
    return QStringLiteral("Bieżący dzień");
  switch (NormalizedPeriodCode(code)) {
  case PeriodWholeYear:
    return QStringLiteral("Cały rok ") + QString::number(year);
  case PeriodRange:
    return QStringLiteral("Od-Do");
  case PeriodEverything:
    return QStringLiteral("Wszystko");
  default:
    // Only 1-12 get here, and normalizing leaves those unchanged, so the raw code is a valid month
    // number.
    return MonthName(code, 0) + QLatin1Char(' ') + QString::number(year);
  }
}

} // namespace dz
