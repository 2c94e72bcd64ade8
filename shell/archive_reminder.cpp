/*
 * Works out which archives are overdue and words the question that offers to make them. Settings
 * and the firm table fill an ArchiveReminderInput, one function turns the general data into a line
 * and another the firms, and the question joins both or stays empty when nothing is due. Whether
 * to ask at all is a separate check that the question does not make itself, and the caller
 * supplies today's date.
 */
#include "shell/archive_reminder.h"

#include "foundation/dates.h"
#include "foundation/paths.h"
#include "foundation/polish_text.h"
#include "foundation/settings.h"
#include "platform/db_sql_translate.h"
#include "shell/startup.h"

#include <QFileInfo>
#include <QTime>
#include <algorithm>

namespace dz {

namespace {

const QString kCr = QStringLiteral("\r");
const QString kNotYet = QStringLiteral(": jeszcze się nie odbyła");

// " (dzisiaj)" or " (<n> dni temu)".
QString DaysSuffix(qint64 days) {
  if (days == 0)
    return QStringLiteral(" (dzisiaj)");
  return QStringLiteral(" (") + QString::number(days) + QStringLiteral(" dni temu)");
}

// Days from the date to today, never below 0 (a date in the future counts as today).
qint64 DaysAgo(const QDate &date, const QDate &today) {
  return std::max<qint64>(0, date.daysTo(today));
}

// The day, month and year at positions 1, 4 and 7 of the stored text.
QDate StoredDate(const QString &text) {
  // Separators are not checked, only that the three parts are numbers: "28-04-2011" gives 28, 4
  // and 2011. An impossible day such as 31-02-2011 yields an invalid date, which the caller treats
  // like text without one.
  if (text.size() < 10)
    return {};
  bool okDay = false, okMonth = false, okYear = false;
  const int day = text.mid(0, 2).toInt(&okDay);
  const int month = text.mid(3, 2).toInt(&okMonth);
  const int year = text.mid(6, 4).toInt(&okYear);
  if (!okDay || !okMonth || !okYear)
    return {};
  return QDate(year, month, day);
}

// A null result stands for a firm never archived. Text is cut to 10 characters to drop a time
// after the date, then tried as 2011-04-28 before the day-first form.
QDate DateOf(const QVariant &v) {
  if (v.isNull())
    return {};
  if (v.typeId() == QMetaType::QDate)
    return v.toDate();
  if (v.typeId() == QMetaType::QDateTime)
    return v.toDateTime().date();
  const QString text = v.toString().trimmed();
  if (text.isEmpty())
    return {};
  const QDate iso = QDate::fromString(text.left(10), Qt::ISODate);
  return iso.isValid() ? iso : ParseDateDMY(text.left(10));
}

QString TimeOf(const QVariant &v) {
  if (v.isNull())
    return {};
  if (v.typeId() == QMetaType::QTime)
    return v.toTime().toString(QStringLiteral("hh:mm:ss"));
  if (v.typeId() == QMetaType::QDateTime)
    return v.toDateTime().time().toString(QStringLiteral("hh:mm:ss"));
  const QString text = v.toString().trimmed();
  const QTime t = QTime::fromString(text.left(8), QStringLiteral("hh:mm:ss"));
  // Text that is no time is kept as it stands, since the result is only displayed and never
  // calculated with.
  return t.isValid() ? t.toString(QStringLiteral("hh:mm:ss")) : text;
}

} // namespace

QString GeneralArchiveLines(const ArchiveReminderInput &input) {
  const QString head = QStringLiteral("- DANE OGÓLNE");
  if (!input.generalArchive)
    return head + kNotYet + kCr;
  const QString &stored = *input.generalArchive;
  const QDate date = StoredDate(stored);
  // A text that holds no date cannot tell how old the archive is: it is listed as it stands.
  if (!date.isValid())
    return head + QStringLiteral(": ") + stored + kCr;
  const qint64 days = DaysAgo(date, input.today);
  // The limit itself is already due: with archDays 7, an archive 6 days old gives no line and one
  // 7 days old is listed.
  if (days < input.archDays)
    return {};
  return head + QStringLiteral(": ") + stored + DaysSuffix(days) + kCr;
}

QString FirmArchiveLines(const ArchiveReminderInput &input) {
  QString lines;
  int count = 0;
  for (const FirmArchiveState &firm : input.firms) {
    QString line;
    const QString name = QStringLiteral("- ") + UpperCasePL(firm.name);
    if (firm.lastDate.isNull()) {
      line = name + kNotYet + kCr;
    } else {
      const qint64 days = DaysAgo(firm.lastDate, input.today);
      if (days < input.archDays)
        continue;
      line = name + QStringLiteral(": ") + FormatDateDMY(firm.lastDate) + QStringLiteral(" ") +
             firm.lastTime + DaysSuffix(days) + kCr;
    }
    // Counting goes on past the limit while lines are no longer added, so the closing line can
    // tell the full number of overdue firms. Its "10" is written into the text and has to change
    // together with kArchiveReminderFirmLines.
    ++count;
    if (count <= kArchiveReminderFirmLines)
      lines += line;
  }
  if (count > kArchiveReminderFirmLines)
    lines += QStringLiteral("(wymieniono pierwszych 10 z ") + QString::number(count) +
             QStringLiteral(" firm, dla których należy wykonać archiwizację)") + kCr;
  return lines;
}

QString ArchiveReminderQuestion(const ArchiveReminderInput &input) {
  const QString general = GeneralArchiveLines(input);
  const QString firms = FirmArchiveLines(input);
  if (general.isEmpty() && firms.isEmpty())
    return {};
  return QStringLiteral("Ostatnia archiwizacja danych odbyła się:") + kCr + kCr + general + firms + kCr +
         QStringLiteral("Archiwizować dane?");
}

QString ArchiveReminderMarkerFile() {
  return RootMarkerFile(QStringLiteral("archiwiz.out"));
}

bool ArchiveReminderWanted(const Settings &settings, bool databaseBroken, const QString &currentFirmName) {
  if (QFileInfo::exists(ArchiveReminderMarkerFile()) || databaseBroken)
    return false;
  // A true ArchRemain switches the reminder off, despite its name; the default false leaves it on.
  if (settings.ReadProgramBool(QStringLiteral("Zaawansowane"), QStringLiteral("ArchRemain"), false))
    return false;
  return currentFirmName != QStringLiteral("Nazwa Twojej Firmy");
}

// Sets only archDays and generalArchive; the firms and today's date must be filled in separately
// before the question is built.
void ReadArchiveSettings(const Settings &settings, ArchiveReminderInput &input) {
  input.archDays = settings.ReadProgramInteger(QStringLiteral("Zaawansowane"), QStringLiteral("ArchDays"), 7);
  // An absent key and a key with an empty value differ: only the absent one means "never".
  const QString absent = QStringLiteral("\x01");
  const QString stored = settings.ReadProgramString(QStringLiteral("Ogólne"),
                                                    QStringLiteral("Ostatnia archiwizacja BIN"), absent);
  if (stored == absent)
    input.generalArchive.reset();
  else
    input.generalArchive = stored;
}

// The order of the selected columns is what value(0) to value(2) rely on. Sorting by name also
// decides which firms are shown when the reminder cuts its list.
std::vector<FirmArchiveState> ReadFirmArchiveStates(Database &bin, const QString &firmTable) {
  std::vector<FirmArchiveState> firms;
  Query q(bin);
  q.setSql(QStringLiteral("SELECT A.'Nazwa', A.'LastArchiveDate', A.'LastArchiveTime'\n"
                          "FROM \"") +
           firmTable + QStringLiteral("\" A\nORDER BY A.'Nazwa'"));
  q.open();
  while (q.next())
    firms.push_back({q.value(0).toString(), DateOf(q.value(1)), TimeOf(q.value(2))});
  q.close();
  return firms;
}

} // namespace dz
