/*
 * Moves field values between what callers pass in, the storage form kept in SQLite and the typed
 * value the program reads. On the way in, ToStorage checks and converts a value by its field
 * definition and BindStorage puts the result into a statement; on the way out, ColumnStorage reads
 * a column and FromStorage gives the value its type back. Input that does not fit its field ends
 * in a DbError. A Field holds no value itself: value() and setValue() go to its dataset, and the
 * as-methods convert what value() returns.
 */
#include "platform/db_field.h"

#include "platform/db_dataset.h"
#include "platform/db_errors.h"

#include <sqlite3.h>

#include <QRegularExpression>
#include <cmath>

namespace dz {

bool IsTextType(FieldType t) {
  return t == FieldType::Alpha || t == FieldType::Memo || t == FieldType::FmtMemo;
}

bool IsIntegerType(FieldType t) {
  return t == FieldType::Short || t == FieldType::Long || t == FieldType::AutoInc;
}

bool IsBinaryType(FieldType t) {
  return t == FieldType::Graphic || t == FieldType::Blob || t == FieldType::Bytes;
}

QString FieldTypeName(FieldType t) {
  switch (t) {
  case FieldType::Alpha:
    return QStringLiteral("tekst");
  case FieldType::Short:
  case FieldType::Long:
  case FieldType::AutoInc:
    return QStringLiteral("liczba całkowita");
  case FieldType::Number:
    return QStringLiteral("liczba");
  case FieldType::Money:
    return QStringLiteral("kwota");
  case FieldType::Logical:
    return QStringLiteral("tak/nie");
  case FieldType::Date:
    return QStringLiteral("data");
  case FieldType::Time:
    return QStringLiteral("czas");
  case FieldType::Timestamp:
    return QStringLiteral("data i czas");
  case FieldType::Memo:
  case FieldType::FmtMemo:
    return QStringLiteral("notatka");
  default:
    return QStringLiteral("dane binarne");
  }
}

namespace {

// Does not return, so the code after a call in ToStorage can count on a good value. The type's
// Polish name goes along as the detail of the error.
[[noreturn]] void BadValue(const FieldDef &def, const QVariant &v) {
  throw DbError(DbErrorKind::BadValue,
                QStringLiteral("Niedozwolona wartość (%1) w polu %2").arg(v.toString(), def.name.toUpper()),
                FieldTypeName(def.type));
}

// The first format that gives a real date wins, the stored form being tried first. An invalid
// QDate means that none fitted; ToStorage then refuses the value.
QDate ParseDate(const QString &s) {
  QString t = s.trimmed();
  for (const char *fmt : {"yyyy-MM-dd", "dd.MM.yyyy", "d.M.yyyy", "dd-MM-yyyy"}) {
    QDate d = QDate::fromString(t, QLatin1String(fmt));
    if (d.isValid())
      return d;
  }
  return {};
}

QDateTime ParseDateTime(const QString &s) {
  QString t = s.trimmed();
  for (const char *fmt :
       {"yyyy-MM-dd HH:mm:ss.zzz", "yyyy-MM-dd HH:mm:ss", "yyyy-MM-ddTHH:mm:ss.zzz", "yyyy-MM-ddTHH:mm:ss",
        "dd-MM-yyyy HH:mm:ss", "dd-MM-yyyy HH:mm", "dd.MM.yyyy HH:mm:ss", "dd.MM.yyyy HH:mm"}) {
    QDateTime d = QDateTime::fromString(t, QLatin1String(fmt));
    if (d.isValid())
      return d;
  }
  // A date alone counts as midnight: "05.03.2024" becomes 2024-03-05 00:00.
  QDate d = ParseDate(t);
  return d.isValid() ? QDateTime(d, QTime(0, 0)) : QDateTime();
}

// Exact decimal text to money units, without passing through binary floating point.
bool ParseMoney(const QString &s, qint64 &units) {
  // At most four decimals match, so "1,23456" is refused and not rounded. Either group of digits
  // may be missing, which lets "5," and ",5" through; the test below refuses a lone sign or a lone
  // separator, where both are empty.
  static const QRegularExpression re(QStringLiteral("^\\s*([-+]?)(\\d*)(?:[.,](\\d{0,4}))?\\s*$"));
  auto m = re.match(s);
  if (!m.hasMatch() || (m.captured(2).isEmpty() && m.captured(3).isEmpty()))
    return false;
  bool ok = true;
  qint64 whole = m.captured(2).isEmpty() ? 0 : m.captured(2).toLongLong(&ok);
  // The largest whole part allowed gives 9223372036854760000 units, and up to 9999 more still fit
  // a qint64. The next whole number could overflow.
  if (!ok || whole > 922337203685476LL)
    return false;
  // Padding on the right gives the decimals their weight: in "12,5" the "5" becomes 5000, and
  // units come to 125000.
  QString frac = m.captured(3).leftJustified(4, QLatin1Char('0'));
  units = whole * kMoneyScale + frac.toLongLong();
  if (m.captured(1) == QLatin1String("-"))
    units = -units;
  return true;
}

// The stored forms "yyyy-MM-dd" and "yyyy-MM-dd HH:mm:ss.zzz" written digit by digit: the format
// parser costs more than the rest of a row's post, and every new row is stamped.
void PutDigits(QChar *&p, int v, int n) {
  // Filled from the last place backwards, which gives leading zeros: v = 7 with n = 2 writes "07".
  // Digits beyond n are lost, so v must fit. Moving p past the n places leaves it ready for the
  // separator.
  for (int i = n - 1; i >= 0; --i) {
    p[i] = QChar(char16_t(u'0' + v % 10));
    v /= 10;
  }
  p += n;
}

void PutDate(QChar *&p, const QDate &d) {
  PutDigits(p, d.year(), 4);
  *p++ = QLatin1Char('-');
  PutDigits(p, d.month(), 2);
  *p++ = QLatin1Char('-');
  PutDigits(p, d.day(), 2);
}

QString StoredDate(const QDate &d) {
  // PutDigits writes four year digits and no sign, so years outside 1 to 9999 take the slower
  // formatter.
  if (d.year() < 1 || d.year() > 9999)
    return d.toString(QStringLiteral("yyyy-MM-dd"));
  QString s(10, Qt::Uninitialized);
  QChar *p = s.data();
  PutDate(p, d);
  return s;
}

QString StoredDateTime(const QDateTime &dt) {
  const QDate d = dt.date();
  const QTime t = dt.time();
  if (d.year() < 1 || d.year() > 9999)
    return dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
  // Made at its full length at once: each new row of an import is stamped.
  QString s(23, Qt::Uninitialized);
  // The characters start uninitialized, so the pieces must fill all 23: 10 for the date, a space,
  // 8 for the time, then a point and 3 for the milliseconds.
  QChar *p = s.data();
  PutDate(p, d);
  *p++ = QLatin1Char(' ');
  PutDigits(p, t.hour(), 2);
  *p++ = QLatin1Char(':');
  PutDigits(p, t.minute(), 2);
  *p++ = QLatin1Char(':');
  PutDigits(p, t.second(), 2);
  *p++ = QLatin1Char('.');
  PutDigits(p, t.msec(), 3);
  return s;
}

} // namespace

// Chooses by the field's type first and by the variant's own type second. Text of nothing but
// spaces also stores as null for numbers, logicals, dates and times, while the text and binary
// types keep the spaces.
QVariant ToStorage(const FieldDef &def, const QVariant &value) {
  if (!value.isValid() || value.isNull())
    return {};
  const auto id = value.typeId();
  switch (def.type) {
  case FieldType::Alpha:
  case FieldType::Memo:
  case FieldType::FmtMemo: {
    if (id == QMetaType::QString) {
      // A text given as text is kept as it came unless it is too long: no copy of its variant.
      const QString &text = *static_cast<const QString *>(value.constData());
      if (text.isEmpty())
        return {};
      // Text over the size is cut, not refused: with size 5, "Warszawa" is stored as "Warsz". Size
      // 0 means no limit, and the memo types ignore it.
      if (def.type == FieldType::Alpha && def.size > 0 && text.size() > def.size)
        return text.left(def.size);
      return value;
    }
    QString s = value.toString();
    if (s.isEmpty())
      return {};
    if (def.type == FieldType::Alpha && def.size > 0 && s.size() > def.size)
      s.truncate(def.size);
    return s;
  }
  case FieldType::Short:
  case FieldType::Long:
  case FieldType::AutoInc: {
    bool ok = false;
    qint64 v = 0;
    if (id == QMetaType::Double) {
      double d = value.toDouble();
      // Only a whole double is accepted: 3.0 passes, 3.5 is refused.
      ok = std::isfinite(d) && d == std::floor(d);
      v = static_cast<qint64>(d);
    } else if (id == QMetaType::QString) {
      QString s = value.toString().trimmed();
      if (s.isEmpty())
        return {};
      v = s.toLongLong(&ok);
    } else if (id == QMetaType::Bool) {
      v = value.toBool() ? 1 : 0;
      ok = true;
    } else {
      v = value.toLongLong(&ok);
    }
    // The range is checked on the 64-bit value, so 40000 for a Short is refused and does not wrap
    // around.
    qint64 lo = def.type == FieldType::Short ? -32768 : INT32_MIN;
    qint64 hi = def.type == FieldType::Short ? 32767 : INT32_MAX;
    if (!ok || v < lo || v > hi)
      BadValue(def, value);
    return v;
  }
  case FieldType::Money: {
    // The variant's type decides what a number means: the text "12,5" and the double 12.5 both
    // become 125000 units, but an integer is taken as units already, so 5 stands for 0.0005.
    qint64 units = 0;
    if (id == QMetaType::QString) {
      if (value.toString().trimmed().isEmpty())
        return {};
      if (!ParseMoney(value.toString(), units))
        BadValue(def, value);
    } else if (id == QMetaType::Double || id == QMetaType::Float) {
      // Only for values that came as doubles from outside (legacy files): round to the scale.
      double d = value.toDouble();
      if (!std::isfinite(d))
        BadValue(def, value);
      units = std::llround(d * kMoneyScale);
    } else {
      bool ok = false;
      units = value.toLongLong(&ok);
      if (!ok)
        BadValue(def, value);
    }
    return units;
  }
  case FieldType::Number: {
    bool ok = false;
    double d = 0;
    if (id == QMetaType::QString) {
      QString s = value.toString().trimmed();
      if (s.isEmpty())
        return {};
      // A decimal comma is accepted, thousands separators are not: "1.234,5" turns into "1.234.5"
      // and is refused.
      s.replace(QLatin1Char(','), QLatin1Char('.'));
      d = s.toDouble(&ok);
    } else {
      d = value.toDouble(&ok);
    }
    if (!ok || !std::isfinite(d))
      BadValue(def, value);
    return d;
  }
  case FieldType::Logical: {
    if (id == QMetaType::QString) {
      QString s = value.toString().trimmed().toUpper();
      if (s.isEmpty())
        return {};
      if (s == QLatin1String("T") || s == QLatin1String("TRUE") || s == QLatin1String("1") ||
          s == QLatin1String("TAK"))
        return qint64(1);
      if (s == QLatin1String("F") || s == QLatin1String("FALSE") || s == QLatin1String("0") ||
          s == QLatin1String("NIE"))
        return qint64(0);
      BadValue(def, value);
    }
    return qint64(value.toBool() ? 1 : 0);
  }
  case FieldType::Date: {
    QDate d;
    if (id == QMetaType::QDate)
      d = value.toDate();
    else if (id == QMetaType::QDateTime)
      d = value.toDateTime().date();
    else {
      if (value.toString().trimmed().isEmpty())
        return {};
      d = ParseDate(value.toString());
    }
    if (!d.isValid())
      BadValue(def, value);
    return StoredDate(d);
  }
  case FieldType::Time: {
    QTime t;
    if (id == QMetaType::QTime)
      t = value.toTime();
    else if (id == QMetaType::QDateTime)
      t = value.toDateTime().time();
    else {
      if (value.toString().trimmed().isEmpty())
        return {};
      // Tried from the longest form to the shortest. Whichever fits, the stored text carries
      // milliseconds: "07:30" becomes "07:30:00.000".
      t = QTime::fromString(value.toString().trimmed(), QStringLiteral("HH:mm:ss.zzz"));
      if (!t.isValid())
        t = QTime::fromString(value.toString().trimmed(), QStringLiteral("HH:mm:ss"));
      if (!t.isValid())
        t = QTime::fromString(value.toString().trimmed(), QStringLiteral("HH:mm"));
    }
    if (!t.isValid())
      BadValue(def, value);
    return t.toString(QStringLiteral("HH:mm:ss.zzz"));
  }
  case FieldType::Timestamp: {
    QDateTime dt;
    if (id == QMetaType::QDateTime)
      dt = value.toDateTime();
    else if (id == QMetaType::QDate)
      dt = QDateTime(value.toDate(), QTime(0, 0));
    else {
      if (value.toString().trimmed().isEmpty())
        return {};
      dt = ParseDateTime(value.toString());
    }
    if (!dt.isValid())
      BadValue(def, value);
    // Within the years 1 to 9999 all stamps have the same width, so sorting the stored texts sorts
    // them by time.
    return StoredDateTime(dt);
  }
  case FieldType::Graphic:
  case FieldType::Blob:
  case FieldType::Bytes: {
    // Anything but a QByteArray goes in as the UTF-8 of its text. No bytes at all count as null,
    // and only Bytes is cut to its size.
    QByteArray b = id == QMetaType::QByteArray ? value.toByteArray() : value.toString().toUtf8();
    if (b.isEmpty())
      return {};
    if (def.type == FieldType::Bytes && def.size > 0 && b.size() > def.size)
      b.truncate(def.size);
    return b;
  }
  }
  return {};
}

// The way back from ToStorage, without its checks. Money comes back as units, not as an amount.
QVariant FromStorage(FieldType type, const QVariant &s) {
  if (s.isNull())
    return {};
  switch (type) {
  case FieldType::Alpha:
  case FieldType::Memo:
  case FieldType::FmtMemo:
    return s.toString();
  case FieldType::Short:
  case FieldType::Long:
  case FieldType::AutoInc:
    return static_cast<int>(s.toLongLong());
  case FieldType::Money:
    return s.toLongLong();
  case FieldType::Number:
    return s.toDouble();
  case FieldType::Logical:
    return s.toLongLong() != 0;
  case FieldType::Date: {
    // The stored form read straight: the format parser costs more than the rest of a grid's row.
    const QString t = s.toString();
    // "2024-03-05" fills part with 2024, 3 and 5. An impossible date of this shape, such as month
    // 13, comes back as an invalid QDate.
    if (t.size() == 10 && t[4] == QLatin1Char('-') && t[7] == QLatin1Char('-')) {
      int part[3] = {0, 0, 0};
      bool digits = true;
      for (int i = 0, p = 0; i < 10 && digits; ++i) {
        if (i == 4 || i == 7) {
          ++p;
          continue;
        }
        digits = t[i] >= QLatin1Char('0') && t[i] <= QLatin1Char('9');
        // A character that is no digit spoils this sum, but the loop then stops and part is not
        // used.
        part[p] = part[p] * 10 + (t[i].unicode() - '0');
      }
      if (digits)
        return QDate(part[0], part[1], part[2]);
    }
    return QDate::fromString(t, QStringLiteral("yyyy-MM-dd"));
  }
  case FieldType::Time:
    return QTime::fromString(s.toString(), QStringLiteral("HH:mm:ss.zzz"));
  case FieldType::Timestamp:
    return ParseDateTime(s.toString());
  default:
    return s.toByteArray();
  }
}

// i counts from 1, as SQLite numbers its parameters; the column c in ColumnStorage counts from 0.
void BindStorage(sqlite3_stmt *stmt, int i, const QVariant &v) {
  if (v.isNull()) {
    sqlite3_bind_null(stmt, i);
    return;
  }
  switch (v.typeId()) {
  case QMetaType::LongLong:
  case QMetaType::Int:
  case QMetaType::Bool:
    sqlite3_bind_int64(stmt, i, v.toLongLong());
    break;
  case QMetaType::Double:
    sqlite3_bind_double(stmt, i, v.toDouble());
    break;
  case QMetaType::QByteArray: {
    QByteArray b = v.toByteArray();
    // SQLITE_TRANSIENT makes SQLite take its own copy during the call. It is needed because b is
    // gone at the end of this block, before the statement runs; the texts below are bound the same
    // way.
    sqlite3_bind_blob(stmt, i, b.constData(), static_cast<int>(b.size()), SQLITE_TRANSIENT);
    break;
  }
  case QMetaType::QDate: {
    QByteArray u = v.toDate().toString(QStringLiteral("yyyy-MM-dd")).toUtf8();
    sqlite3_bind_text(stmt, i, u.constData(), static_cast<int>(u.size()), SQLITE_TRANSIENT);
    break;
  }
  case QMetaType::QDateTime: {
    QByteArray u = v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")).toUtf8();
    sqlite3_bind_text(stmt, i, u.constData(), static_cast<int>(u.size()), SQLITE_TRANSIENT);
    break;
  }
  default: {
    QByteArray u = v.toString().toUtf8();
    sqlite3_bind_text(stmt, i, u.constData(), static_cast<int>(u.size()), SQLITE_TRANSIENT);
  }
  }
}

// Goes by the type of the value in this row, not by the column's declaration. NULL gives an
// invalid variant.
QVariant ColumnStorage(sqlite3_stmt *stmt, int c) {
  switch (sqlite3_column_type(stmt, c)) {
  case SQLITE_INTEGER:
    return static_cast<qint64>(sqlite3_column_int64(stmt, c));
  case SQLITE_FLOAT:
    return sqlite3_column_double(stmt, c);
  case SQLITE_TEXT:
    return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, c)),
                             sqlite3_column_bytes(stmt, c));
  case SQLITE_BLOB:
    return QByteArray(static_cast<const char *>(sqlite3_column_blob(stmt, c)), sqlite3_column_bytes(stmt, c));
  default:
    return {};
  }
}

int Field::displayWidth() const {
  // A width of 0 means not set. The fallbacks for dates, stamps and logicals fit what asString
  // writes, such as 5 for "False".
  if (width_ > 0)
    return width_;
  switch (def_.type) {
  case FieldType::Alpha:
    return def_.size > 0 ? def_.size : 20;
  case FieldType::Date:
    return 10;
  case FieldType::Logical:
    return 5;
  case FieldType::Timestamp:
    return 19;
  default:
    return 10;
  }
}

Alignment Field::alignment() const {
  // Left is also the starting value of align_, so a flag has to tell a chosen Left from no choice.
  if (alignSet_)
    return align_;
  switch (def_.type) {
  case FieldType::Short:
  case FieldType::Long:
  case FieldType::AutoInc:
  case FieldType::Number:
  case FieldType::Money:
    // Numbers with code texts are shown as words and line up like text.
    return codeTexts_.isEmpty() ? Alignment::Right : Alignment::Left;
  default:
    return Alignment::Left;
  }
}

QVariant Field::value() const {
  return ds_->fieldValue(*this);
}

QString Field::asString() const {
  QVariant v = value();
  if (v.isNull())
    return {};
  switch (def_.type) {
  // The program's own date format, whatever the system's: every grid, question and printout that
  // shows a field's text shows its dates this way.
  case FieldType::Date:
    return v.toDate().toString(QStringLiteral("dd-MM-yyyy"));
  case FieldType::Time:
    return v.toTime().toString(QStringLiteral("HH:mm:ss"));
  case FieldType::Timestamp:
    return v.toDateTime().toString(QStringLiteral("dd-MM-yyyy HH:mm:ss"));
  case FieldType::Logical:
    return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
  case FieldType::Money: {
    qint64 u = v.toLongLong();
    QString sign = u < 0 ? QStringLiteral("-") : QString();
    // Negating the smallest qint64 would overflow, so u + 1 is negated and the one added back
    // unsigned: -5 gives 4 + 1 = 5.
    quint64 a = u < 0 ? static_cast<quint64>(-(u + 1)) + 1 : static_cast<quint64>(u);
    QString frac = QString::number(a % kMoneyScale).rightJustified(4, QLatin1Char('0'));
    // Trailing zeros are dropped: 125000 units read "12.5" and 120000 read "12".
    while (frac.endsWith(QLatin1Char('0')))
      frac.chop(1);
    return sign + QString::number(a / kMoneyScale) + (frac.isEmpty() ? QString() : QLatin1Char('.') + frac);
  }
  default:
    return v.toString();
  }
}

int Field::asInteger() const {
  return static_cast<int>(asInt64());
}

qint64 Field::asInt64() const {
  // A null reads as 0, so only isNull() tells the two apart. A Number is rounded with halves away
  // from zero, 2.5 giving 3, and Money returns its units, 125000 for 12.5.
  QVariant v = value();
  if (v.isNull())
    return 0;
  if (def_.type == FieldType::Number)
    return std::llround(v.toDouble());
  if (def_.type == FieldType::Logical)
    return v.toBool() ? 1 : 0;
  return v.toLongLong();
}

double Field::asFloat() const {
  QVariant v = value();
  if (v.isNull())
    return 0;
  if (def_.type == FieldType::Money)
    return static_cast<double>(v.toLongLong()) / kMoneyScale;
  return v.toDouble();
}

bool Field::asBoolean() const {
  QVariant v = value();
  return !v.isNull() && v.toBool();
}

QDate Field::asDate() const {
  QVariant v = value();
  if (def_.type == FieldType::Timestamp)
    return v.toDateTime().date();
  return v.toDate();
}

QTime Field::asTime() const {
  QVariant v = value();
  if (def_.type == FieldType::Timestamp)
    return v.toDateTime().time();
  return v.toTime();
}

QDateTime Field::asDateTime() const {
  QVariant v = value();
  if (v.isNull())
    return {};
  if (def_.type == FieldType::Date)
    return QDateTime(v.toDate(), QTime(0, 0));
  return v.toDateTime();
}

QByteArray Field::asBytes() const {
  QVariant v = value();
  return v.typeId() == QMetaType::QByteArray ? v.toByteArray() : v.toString().toUtf8();
}

// An amount as the user reads it: to the grosz, decimal comma, thousands apart (",0.00").
static QString MoneyDisplayText(qint64 units) {
  const bool negative = units < 0;
  const quint64 a = negative ? static_cast<quint64>(-(units + 1)) + 1 : static_cast<quint64>(units);
  // Adds 50 and divides by 100 to get from units to hundredths: 12345678 units become 123457,
  // shown as 1 234,57.
  const quint64 grosze = (a + kMoneyScale / 200) / (kMoneyScale / 100); // half away from zero
  const QString whole = QString::number(grosze / 100);
  QString text;
  for (int i = 0; i < whole.size(); ++i) {
    // A gap goes in wherever the digits left are a multiple of three; the no-break space keeps an
    // amount on one line.
    if (i > 0 && (whole.size() - i) % 3 == 0)
      text += QChar(0x00A0);
    text += whole[i];
  }
  text += QLatin1Char(',') + QString::number(grosze % 100).rightJustified(2, QLatin1Char('0'));
  // An amount that rounds to zero loses its minus: -49 units show as "0,00".
  return negative && grosze != 0 ? QLatin1Char('-') + text : text;
}

// The handler comes first and sees nulls too; then come the code texts, the money format and last
// asString.
QString Field::displayText() const {
  if (onGetText)
    return onGetText(*this);
  if (!codeTexts_.isEmpty()) {
    if (isNull())
      return {};
    int i = asInteger();
    // A code without a text shows as its number, so unexpected data stays visible.
    return i >= 0 && i < codeTexts_.size() ? codeTexts_[i] : QString::number(i);
  }
  if (def_.type == FieldType::Money && !isNull())
    return MoneyDisplayText(value().toLongLong());
  return asString();
}

void Field::setValue(const QVariant &v) {
  ds_->setFieldValue(*this, v);
}

void Field::setText(const QString &text) {
  // The handler takes over completely, storing the value included.
  if (onSetText) {
    onSetText(*this, text);
    return;
  }
  if (!codeTexts_.isEmpty()) {
    if (text.isEmpty()) {
      clear();
      return;
    }
    // The first match wins, so of two texts that differ only in case the later one cannot be
    // chosen by its text.
    for (int i = 0; i < codeTexts_.size(); ++i)
      if (codeTexts_[i].compare(text, Qt::CaseInsensitive) == 0) {
        setValue(i);
        return;
      }
    throw DbError(DbErrorKind::BadValue,
                  QStringLiteral("Niedozwolona wartość (%1) w polu %2").arg(text, displayLabel().toUpper()));
  }
  setValue(text);
}

} // namespace dz
