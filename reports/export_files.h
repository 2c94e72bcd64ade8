// The files the exports and the HTML pages write, the walk over a dataset's rows they share, and
// the rows' values read by one statement over the view where it can.
#pragma once

#include "foundation/codepage.h"
#include "foundation/money.h"
#include "foundation/polish_text.h"
#include "platform/db_catalog.h"
#include "platform/db_database.h"
#include "platform/db_dataset.h"
#include "platform/error.h"
#include "platform/write_errors.h"
#include "reports/list_export.h"

#include <QDir>
#include <QSaveFile>

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace dz::export_files {

inline const QString kCrLf = QStringLiteral("\r\n");

[[noreturn]] inline void WriteFailed(const QSaveFile &f) {
  ThrowWriteFailure(QStringLiteral("Błąd zapisu pliku ") + QDir::toNativeSeparators(f.fileName()),
                    f.fileName(), errno);
}

// Each UTF-16 unit's byte in code page 1250, taken once from the program's own table.
inline const std::array<char, 65536> &Cp1250Bytes() {
  static const std::array<char, 65536> bytes = [] {
    QString all(65536, Qt::Uninitialized);
    for (int u = 0; u < 65536; ++u)
      all[u] = QChar(char16_t(u));
    const QByteArray b = ToCp1250(all);
    std::array<char, 65536> t{};
    for (int u = 0; u < 65536 && u < b.size(); ++u)
      t[size_t(u)] = b[u];
    return t;
  }();
  return bytes;
}

// The target, written beside itself: QSaveFile renames it into place on commit and removes it
// when dropped, so nothing is left of a failed or stopped export.
class TargetFile {
public:
  explicit TargetFile(const QString &path)
      : file_(path), table_(Cp1250Bytes()), buffer_(std::make_unique<char[]>(kCapacity)) {
    if (path.trimmed().isEmpty())
      throw Error(QStringLiteral("Nie podano nazwy pliku docelowego"));
    if (!file_.open(QIODevice::WriteOnly))
      WriteFailed(file_);
  }
  // Text in code page 1250, gathered and written in large pieces.
  void Append(QStringView text) {
    while (!text.isEmpty()) {
      const qsizetype n = std::min(text.size(), Room(text.size()));
      char *out = buffer_.get() + used_;
      const char16_t *in = text.utf16();
      // Plain ASCII (the most of any export) narrowed in one pass the compiler can widen.
      char16_t any = 0;
      for (qsizetype i = 0; i < n; ++i)
        any |= in[i];
      if (any < 0x80)
        for (qsizetype i = 0; i < n; ++i)
          out[i] = char(in[i]);
      else
        for (qsizetype i = 0; i < n; ++i)
          out[i] = table_[in[i]];
      used_ += n;
      text = text.mid(n);
    }
  }
  // Most pieces are a few bytes and fit the buffer as it stands; kept small so that it is inlined
  // and a constant piece becomes a few stores.
  [[gnu::always_inline]] void Append(QLatin1StringView ascii) {
    if (ascii.isEmpty())
      return;
    if (ascii.size() <= kCapacity - used_) [[likely]] {
      std::memcpy(buffer_.get() + used_, ascii.data(), size_t(ascii.size()));
      used_ += ascii.size();
      return;
    }
    AppendInParts(ascii);
  }
  // Bytes already in code page 1250.
  void AppendBytes(QByteArrayView bytes) { Append(QLatin1StringView(bytes.data(), bytes.size())); }
  // Room for `n` bytes written straight through the pointer, then Advance(n); null when the buffer
  // has not that much room left (the caller then appends in parts).
  char *Reserve(qsizetype n) { return n <= kCapacity - used_ ? buffer_.get() + used_ : nullptr; }
  void Advance(qsizetype n) { used_ += n; }
  void Blanks(qsizetype n) {
    while (n > 0) {
      const qsizetype k = std::min(n, Room(n));
      std::memset(buffer_.get() + used_, ' ', size_t(k));
      used_ += k;
      n -= k;
    }
  }
  void Line(QStringView text) {
    Append(text);
    EndLine();
  }
  void Line(QLatin1StringView ascii) {
    Append(ascii);
    EndLine();
  }
  void EndLine() {
    if (char *at = Reserve(2)) {
      at[0] = '\r';
      at[1] = '\n';
      used_ += 2;
      return;
    }
    AppendBytes(QByteArrayView("\r\n", 2));
  }
  void Commit() {
    Flush();
    if (!file_.commit())
      WriteFailed(file_);
  }

private:
  static constexpr qsizetype kCapacity = 1 << 16;
  [[gnu::noinline]] void AppendInParts(QLatin1StringView ascii) {
    while (!ascii.isEmpty()) {
      const qsizetype n = std::min(ascii.size(), Room(ascii.size()));
      std::memcpy(buffer_.get() + used_, ascii.data(), size_t(n));
      used_ += n;
      ascii = ascii.mid(n);
    }
  }
  // Room for up to `wanted` bytes, the buffer written out first when full: the file is written in
  // whole pieces, each starting on a page of the file, which the system copies fastest.
  qsizetype Room(qsizetype wanted) {
    if (used_ == kCapacity)
      Flush();
    return std::min(wanted, kCapacity - used_);
  }
  void Flush() {
    if (used_ > 0 && file_.write(buffer_.get(), used_) != used_)
      WriteFailed(file_);
    used_ = 0;
  }
  QSaveFile file_;
  const std::array<char, 65536> &table_;
  std::unique_ptr<char[]> buffer_;
  qsizetype used_ = 0;
};

// The progress of a walk: asked after each row done.
class RowProgress {
public:
  RowProgress(const ExportProgress &progress, int rows) : progress_(progress), rows_(rows) {}
  // False when the user stopped.
  bool Continue() {
    ++done_;
    if (!progress_)
      return true;
    const int percent = rows_ > 0 ? int(std::lround(done_ * 100.0 / rows_)) : 100;
    return progress_(std::min(percent, 100));
  }
  void RowDone() {
    if (!Continue())
      throw Error(ExportBreakText());
  }

private:
  const ExportProgress &progress_;
  const int rows_;
  int done_ = 0;
};

// Every row of the view from the first, the dataset's controls disabled; its row is put back
// however the walk ends. Next() makes the next row current (the first at the first call), asking
// the progress callback about each row done.
class RowWalk {
public:
  // With breakEnds a stop ends the walk quietly (a printout still completes its page) instead of
  // raising "Export przerwany przez użytkownika".
  RowWalk(Dataset &ds, const ExportProgress &progress, bool breakEnds = false)
      : ds_(ds), progress_(progress, ds.recordCount()), breakEnds_(breakEnds),
        mark_(ds.isEmpty() ? QByteArray() : ds.bookmark()) {
    ds_.disableControls();
  }
  ~RowWalk() {
    try {
      if (!mark_.isEmpty() && ds_.bookmarkValid(mark_))
        ds_.gotoBookmark(mark_);
    } catch (...) {
      // The row went away meanwhile: the view stays where the walk left it.
    }
    ds_.enableControls();
  }
  RowWalk(const RowWalk &) = delete;
  RowWalk &operator=(const RowWalk &) = delete;

  bool Next() {
    if (!started_) {
      started_ = true;
      ds_.first();
      return !ds_.eof();
    }
    if (breakEnds_) {
      if (!progress_.Continue())
        return false;
    } else {
      progress_.RowDone();
    }
    ds_.next();
    return !ds_.eof();
  }

private:
  Dataset &ds_;
  RowProgress progress_;
  const bool breakEnds_;
  const QByteArray mark_;
  bool started_ = false;
};

// One exported column: its field and whether its value formats on its own (no text handler, no
// code texts), so that the stored value alone gives its text.
struct ExportColumn {
  Field *field = nullptr;
  FieldType type = FieldType::Alpha;
  bool plain = false;
  int tableColumn = -1; // in the table's stored columns
};

inline bool PlainField(const Field &f) {
  return !f.onGetText && f.codeTexts().isEmpty();
}

inline std::vector<ExportColumn> ExportColumns(const Dataset &ds, const std::vector<ListColumn> &columns) {
  std::vector<ExportColumn> out;
  out.reserve(columns.size());
  for (const ListColumn &c : columns) {
    ExportColumn e;
    e.field = ds.findField(c.fieldName);
    if (e.field) {
      e.type = e.field->type();
      e.plain = PlainField(*e.field);
      if (e.field->kind() == FieldKind::Data)
        e.tableColumn = ds.tableDef().fieldIndex(e.field->name());
    }
    out.push_back(e);
  }
  return out;
}

// Whether one statement over the view reads the rows: every column a stored field of the table
// that formats on its own, no record filter SQL cannot see, the dataset not editing a row.
inline bool SqlReadable(const Dataset &ds, const std::vector<ExportColumn> &columns) {
  if (ds.database() == nullptr || ds.state() != DatasetState::Browse || columns.empty())
    return false;
  for (const ExportColumn &c : columns)
    if (c.field == nullptr || !c.plain || c.tableColumn < 0)
      return false;
  return ds.viewSql().complete;
}

// A value as the exports read it: what the field's value holds, without a QVariant around it.
struct Cell {
  bool null = true;
  qint64 integer = 0; // integers, amounts in units, Booleans
  QString text;       // texts and memos
  // A stored text left as the statement's own UTF-8 bytes (see ExportRows::keepText), `text` then
  // not set; valid until the next row.
  const char *utf8 = nullptr;
  int utf8Size = 0;
  // A date as its parts, so that reading and writing it needs no calendar; Date() makes it.
  bool dateValid = false;
  int year = 0, month = 0, day = 0;
  QDate Date() const { return dateValid ? QDate(year, month, day) : QDate(); }
  QVariant other;                   // any other type, as the field gives it
};

inline void SetDate(Cell &cell, const QDate &date) {
  cell.dateValid = date.isValid();
  date.getDate(&cell.year, &cell.month, &cell.day);
}

// Whether the parts make a day of the calendar QDate keeps (no year 0), as QDate(y, m, d) says.
inline bool ValidDate(int y, int m, int d) {
  if (y == 0 || m < 1 || m > 12 || d < 1)
    return false;
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = y % 4 == 0 && (y % 100 != 0 || y % 400 == 0);
  return d <= kDays[m - 1] + (m == 2 && leap ? 1 : 0);
}

inline void CellFromValue(FieldType type, const QVariant &v, Cell &cell) {
  cell.null = v.isNull();
  if (cell.null)
    return;
  switch (type) {
  case FieldType::Alpha:
  case FieldType::Memo:
  case FieldType::FmtMemo:
    cell.text = v.toString();
    break;
  case FieldType::Short:
  case FieldType::Long:
  case FieldType::AutoInc:
    cell.integer = v.toInt();
    break;
  case FieldType::Money:
    cell.integer = v.toLongLong();
    break;
  case FieldType::Logical:
    cell.integer = v.toBool() ? 1 : 0;
    break;
  case FieldType::Date:
    SetDate(cell, v.toDate());
    break;
  default:
    cell.other = v;
    break;
  }
}

// The column's stored value as FromStorage makes it, read straight where its storage is the usual.
inline void CellFromColumn(FieldType type, sqlite3_stmt *st, int c, Cell &cell, bool keepText) {
  cell.utf8 = nullptr;
  // The column's value asked once: each column call of its own would lock the connection again.
  sqlite3_value *value = sqlite3_column_value(st, c);
  const int kind = sqlite3_value_type(value);
  if (kind == SQLITE_NULL) {
    cell.null = true;
    return;
  }
  switch (type) {
  case FieldType::Alpha:
  case FieldType::Memo:
  case FieldType::FmtMemo:
    if (kind == SQLITE_TEXT) {
      const char *text = reinterpret_cast<const char *>(sqlite3_value_text(value));
      const int n = sqlite3_value_bytes(value);
      cell.null = false;
      if (keepText) {
        cell.utf8 = text;
        cell.utf8Size = n;
        return;
      }
      // Plain ASCII widened into the cell's own buffer: no allocation for most values.
      unsigned char any = 0;
      for (int i = 0; i < n; ++i)
        any |= static_cast<unsigned char>(text[i]);
      if (any >= 0x80 || cell.text.isNull() || n == 0) {
        cell.text = QString::fromUtf8(text, n);
        return;
      }
      cell.text.resize(0);
      cell.text.append(QLatin1StringView(text, n));
      return;
    }
    break;
  case FieldType::Short:
  case FieldType::Long:
  case FieldType::AutoInc:
  case FieldType::Money:
  case FieldType::Logical:
    if (kind == SQLITE_INTEGER) {
      const qint64 v = sqlite3_value_int64(value);
      cell.integer = type == FieldType::Money     ? v
                     : type == FieldType::Logical ? qint64(v != 0)
                                                  : static_cast<int>(v);
      cell.null = false;
      return;
    }
    break;
  case FieldType::Date:
    if (kind == SQLITE_TEXT) {
      const char *t = reinterpret_cast<const char *>(sqlite3_value_text(value));
      if (sqlite3_value_bytes(value) == 10 && t[4] == '-' && t[7] == '-') {
        int part[3] = {0, 0, 0};
        bool digits = true;
        for (int i = 0, p = 0; i < 10 && digits; ++i) {
          if (i == 4 || i == 7) {
            ++p;
            continue;
          }
          digits = t[i] >= '0' && t[i] <= '9';
          part[p] = part[p] * 10 + (t[i] - '0');
        }
        if (digits) {
          cell.dateValid = ValidDate(part[0], part[1], part[2]);
          cell.year = part[0];
          cell.month = part[1];
          cell.day = part[2];
          cell.null = false;
          return;
        }
      }
    }
    break;
  default:
    break;
  }
  CellFromValue(type, FromStorage(type, ColumnStorage(st, c)), cell);
}

// The exported columns' values row by row: by one statement over the view where it can say the
// view, else by the dataset's walk. Either way each value is what the column's field would give.
class ExportRows {
public:
  // With breakEnds a stop ends the rows quietly (see RowWalk).
  ExportRows(Dataset &ds, const std::vector<ListColumn> &columns, const ExportProgress &progress,
             bool breakEnds = false)
      : columns_(ExportColumns(ds, columns)), cells_(columns_.size()), breakEnds_(breakEnds) {
    if (SqlReadable(ds, columns_)) {
      const Dataset::ViewSql view = ds.viewSql();
      QStringList names;
      for (const ExportColumn &c : columns_)
        names << QuoteIdentifier(ds.tableDef().fields[size_t(c.tableColumn)].name);
      QString sql = QStringLiteral("SELECT ") + names.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") +
                    view.table;
      if (!view.where.sql.isEmpty())
        sql += QStringLiteral(" WHERE ") + view.where.sql;
      if (!view.order.isEmpty())
        sql += QStringLiteral(" ORDER BY ") + view.order;
      progress_.emplace(progress, ds.recordCount());
      statement_.emplace(ds.database()->prepare(sql));
      statement_->bindAll(view.where.params);
    } else {
      walk_.emplace(ds, progress, breakEnds);
    }
  }
  bool Next() {
    if (walk_) {
      if (!walk_->Next())
        return false;
      for (size_t i = 0; i < columns_.size(); ++i)
        if (columns_[i].field && columns_[i].plain)
          CellFromValue(columns_[i].type, columns_[i].field->value(), cells_[i]);
      return true;
    }
    if (started_) {
      if (breakEnds_) {
        if (!progress_->Continue())
          return false;
      } else {
        progress_->RowDone();
      }
    }
    started_ = true;
    if (!statement_->step())
      return false;
    for (size_t i = 0; i < columns_.size(); ++i)
      CellFromColumn(columns_[i].type, statement_->get(), int(i), cells_[i], keepText_);
    return true;
  }
  // Texts and memos of the statement left as their UTF-8 bytes (Cell::utf8), for a reader that
  // takes them.
  void keepText() { keepText_ = true; }
  size_t size() const { return columns_.size(); }
  const ExportColumn &column(size_t i) const { return columns_[i]; }
  // The column's value in the current row, as its field gives it (plain columns only).
  const Cell &cell(size_t i) const { return cells_[i]; }

private:
  std::vector<ExportColumn> columns_;
  std::vector<Cell> cells_;
  std::optional<RowWalk> walk_;
  std::optional<RowProgress> progress_;
  std::optional<Statement> statement_;
  bool started_ = false;
  bool keepText_ = false;
  const bool breakEnds_ = false;
};

inline void AppendDigits(QString &out, quint64 v) {
  char16_t buf[24];
  int at = 24;
  do {
    buf[--at] = char16_t(u'0' + v % 10);
    v /= 10;
  } while (v > 0);
  out.append(QStringView(buf + at, 24 - at));
}

// A date of years 1000-9999 in the program's own form (dd-MM-yyyy) in `text`; false for any other.
template <typename Char> bool DateText(Char (&text)[10], bool valid, int y, int m, int day) {
  if (!valid || y < 1000 || y > 9999)
    return false;
  const Char digits[10] = {Char('0' + day / 10), Char('0' + day % 10),     Char('-'),
                           Char('0' + m / 10),   Char('0' + m % 10),       Char('-'),
                           Char('0' + y / 1000), Char('0' + y / 100 % 10), Char('0' + y / 10 % 10),
                           Char('0' + y % 10)};
  std::copy(std::begin(digits), std::end(digits), text);
  return true;
}

template <typename Char> bool DateText(Char (&text)[10], const QDate &d) {
  int y = 0, m = 0, day = 0;
  d.getDate(&y, &m, &day);
  return DateText(text, d.isValid(), y, m, day);
}

// The same for a cell's date, from its kept parts.
template <typename Char> bool DateText(Char (&text)[10], const Cell &c) {
  return DateText(text, c.dateValid, c.year, c.month, c.day);
}

// A date in the program's own form (dd-MM-yyyy), as Field::asString writes it.
inline void AppendDate(QString &out, const QDate &d) {
  char16_t text[10];
  if (DateText(text, d))
    out.append(QStringView(text, 10));
  else
    out += d.toString(QStringLiteral("dd-MM-yyyy"));
}

// An amount as Money::Format writes it (rounded half away from zero) at the end of `buf`; returns
// where it starts. In bytes the separators must be their own code page 1250 byte (ASCII or the
// no-break space).
template <typename Char>
int AmountText(Char (&buf)[64], qint64 units, int decimals, QChar decimalSeparator,
               QChar thousandsSeparator = QChar()) {
  static constexpr uint64_t kPow10[] = {1, 10, 100, 1000, 10000};
  // In 64 bits with divisions by constants: a division of 128 bits per digit made every amount
  // of an export cost more than its row. Amounts near the limits, where rounding may overflow,
  // are rounded by Money, which says so.
  uint64_t magnitude = units < 0 ? uint64_t(0) - uint64_t(units) : uint64_t(units);
  if (decimals < 0 || decimals > 4 || magnitude > (uint64_t(1) << 62)) {
    const qint64 rounded = Money::FromUnits(units).Rounded(decimals).units();
    magnitude = rounded < 0 ? uint64_t(0) - uint64_t(rounded) : uint64_t(rounded);
  } else if (decimals < 4) {
    const uint64_t step = kPow10[4 - decimals];
    const uint64_t q = magnitude / step + (magnitude % step * 2 >= step ? 1 : 0);
    magnitude = q * step;
  }
  const bool negative = units < 0 && magnitude != 0;
  uint64_t whole = magnitude / 10000;
  const uint64_t frac = magnitude % 10000 / kPow10[4 - decimals];
  int at = 64;
  for (int place = 0; place < decimals; ++place)
    buf[--at] = Char('0' + (frac / kPow10[place]) % 10);
  if (decimals > 0)
    buf[--at] = Char(decimalSeparator.unicode());
  int digits = 0;
  do {
    if (digits > 0 && digits % 3 == 0 && !thousandsSeparator.isNull())
      buf[--at] = Char(thousandsSeparator.unicode());
    buf[--at] = Char('0' + int(whole % 10));
    whole /= 10;
    ++digits;
  } while (whole > 0);
  if (negative)
    buf[--at] = Char('-');
  return at;
}

inline void AppendAmount(QString &out, qint64 units, int decimals, QChar decimalSeparator,
                         QChar thousandsSeparator = QChar()) {
  char16_t buf[64];
  const int at = AmountText(buf, units, decimals, decimalSeparator, thousandsSeparator);
  out.append(QStringView(buf + at, 64 - at));
}

// A value's text as Field::asString gives it, appended.
inline void AppendStoredText(QString &out, FieldType type, const Cell &c) {
  if (c.null)
    return;
  switch (type) {
  case FieldType::Date:
    AppendDate(out, c.Date());
    return;
  case FieldType::Time:
    out += c.other.toTime().toString(QStringLiteral("HH:mm:ss"));
    return;
  case FieldType::Timestamp:
    out += c.other.toDateTime().toString(QStringLiteral("dd-MM-yyyy HH:mm:ss"));
    return;
  case FieldType::Logical:
    out += c.integer != 0 ? QLatin1StringView("True") : QLatin1StringView("False");
    return;
  case FieldType::Alpha:
  case FieldType::Memo:
  case FieldType::FmtMemo:
    out += c.text;
    return;
  case FieldType::Short:
  case FieldType::Long:
  case FieldType::AutoInc:
    if (c.integer < 0)
      out += QLatin1Char('-');
    AppendDigits(out, c.integer < 0 ? quint64(-c.integer) : quint64(c.integer));
    return;
  case FieldType::Money: {
    const qint64 u = c.integer;
    const quint64 a = u < 0 ? static_cast<quint64>(-(u + 1)) + 1 : static_cast<quint64>(u);
    if (u < 0)
      out += QLatin1Char('-');
    AppendDigits(out, a / kMoneyScale);
    QString frac = QString::number(a % kMoneyScale).rightJustified(4, QLatin1Char('0'));
    while (frac.endsWith(QLatin1Char('0')))
      frac.chop(1);
    if (!frac.isEmpty())
      out += QLatin1Char('.') + frac;
    return;
  }
  default:
    out += c.other.toString();
    return;
  }
}

// Whether a memo's text is its own one-line form (no end mark, no line break).
inline bool OneLineMemo(QStringView text) {
  for (const QChar ch : text) {
    const char16_t u = ch.unicode();
    if (u == 0 || u == u'\r' || u == u'\n')
      return false;
  }
  return true;
}

// ---- words of eight bytes, for checking and copying short values without a loop over bytes

static_assert(std::endian::native == std::endian::little);
inline constexpr uint64_t kOnes = 0x0101010101010101u;
inline constexpr uint64_t kHighs = kOnes * 0x80;

template <class Word = uint64_t> inline Word LoadWord(const char *p) {
  Word w;
  std::memcpy(&w, p, sizeof w);
  return w;
}
template <class Word> inline void StoreWord(char *p, Word w) {
  std::memcpy(p, &w, sizeof w);
}

// Whether a byte of the word is zero, as the high bit of a byte of the result: exact for the
// question "any?" once masked by kHighs.
inline constexpr uint64_t ZeroBytes(uint64_t w) {
  return (w - kOnes) & ~w;
}

// Copies `n` bytes in whole words, the last one overlapping the one before (a short value in two
// overlapping halves), handing each word to `see`, so that every word seen holds bytes of the value
// only: most values are a few bytes, where a loop over bytes costs more than reading the row.
template <class See> [[gnu::always_inline]] inline void CopyWords(char *to, const char *from, size_t n, See &&see) {
  if (n >= 8) {
    size_t k = 0;
    for (; k + 8 <= n; k += 8) {
      const uint64_t w = LoadWord(from + k);
      StoreWord(to + k, w);
      see(w);
    }
    if (k < n) {
      const uint64_t w = LoadWord(from + n - 8);
      StoreWord(to + n - 8, w);
      see(w);
    }
  } else if (n >= 4) {
    const uint32_t a = LoadWord<uint32_t>(from), b = LoadWord<uint32_t>(from + n - 4);
    StoreWord(to, a);
    StoreWord(to + n - 4, b);
    see(a | uint64_t(b) << 32);
  } else if (n > 0) {
    const uint64_t a = static_cast<unsigned char>(from[0]), b = static_cast<unsigned char>(from[n / 2]),
                   c = static_cast<unsigned char>(from[n - 1]);
    to[0] = char(a);
    to[n / 2] = char(b);
    to[n - 1] = char(c);
    const uint64_t w = a | b << 8 | c << 16 | a << 24;
    see(w | w << 32);
  }
}

// ---- values made straight as code page 1250 bytes

// Appends the text's code page 1250 bytes, one for each UTF-16 unit as ToCp1250 gives them; a
// memo's lines joined by one blank (cut at an end mark, line feeds dropped, returns made blanks).
inline void AppendCp1250(std::string &out, QStringView text, bool memo) {
  const auto &table = Cp1250Bytes();
  const size_t start = out.size();
  out.resize(start + size_t(text.size()));
  char *o = out.data() + start;
  for (const QChar ch : text) {
    const char16_t u = ch.unicode();
    if (memo && u < 0x20) {
      if (u == 0)
        break;
      if (u == u'\n')
        continue;
      if (u == u'\r') {
        *o++ = ' ';
        continue;
      }
    }
    *o++ = table[u];
  }
  out.resize(size_t(o - out.data()));
}

inline bool IsAscii(const char *text, int n) {
  unsigned char any = 0;
  for (int i = 0; i < n; ++i)
    any |= static_cast<unsigned char>(text[i]);
  return any < 0x80;
}

// UTF-8 bytes as the database keeps them written as code page 1250 at `o` (at most `n` bytes: a
// unit takes at least one byte of UTF-8, two units four), a memo's lines joined as above. Returns
// the bytes written, or -1 for bytes QString::fromUtf8 would have to mend, which take the text way.
inline int Cp1250FromUtf8(char *o, const char *text, int n, bool memo) {
  const auto *in = reinterpret_cast<const unsigned char *>(text);
  const auto &table = Cp1250Bytes();
  char *const first = o;
  for (int i = 0; i < n;) {
    // Plain ASCII (a memo's but its line breaks) is its own bytes: a word is laid as it is and
    // taken up to its first other byte (the first in memory is the lowest, the word read in
    // little-endian order). The output never runs ahead of the input, so the word has room.
    if (i + 8 <= n) {
      const uint64_t w = LoadWord(text + i);
      uint64_t stop = w & kHighs;
      if (memo)
        stop |= (w - kOnes * 0x20) & ~w & kHighs;
      StoreWord(o, w);
      const int plain = stop == 0 ? 8 : std::countr_zero(stop) >> 3;
      o += plain;
      i += plain;
      if (plain == 8)
        continue;
    }
    const unsigned b = in[i];
    if (b < 0x80) {
      ++i;
      if (memo && b < 0x20) {
        if (b == 0)
          break;
        if (b == '\n')
          continue;
        if (b == '\r') {
          *o++ = ' ';
          continue;
        }
      }
      *o++ = char(b);
      continue;
    }
    const int length = (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 0;
    if (length == 0 || i + length > n)
      return -1;
    char32_t cp = b & (0x7F >> length);
    for (int k = 1; k < length; ++k) {
      const unsigned c = in[i + k];
      if ((c & 0xC0) != 0x80)
        return -1;
      cp = (cp << 6) | (c & 0x3F);
    }
    static constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
    // Overlong forms, surrogates, beyond Unicode and a byte-order mark are left to QString.
    if (cp < kLeast[length] || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF || cp == 0xFEFF)
      return -1;
    if (cp < 0x10000) {
      *o++ = table[cp];
    } else {
      *o++ = table[0xD800 + ((cp - 0x10000) >> 10)];
      *o++ = table[0xDC00 + ((cp - 0x10000) & 0x3FF)];
    }
    i += length;
  }
  return int(o - first);
}

// The same appended to `out`; false (and nothing appended) where Cp1250FromUtf8 gives up.
inline bool AppendCp1250(std::string &out, const char *text, int n, bool memo) {
  const auto *in = reinterpret_cast<const unsigned char *>(text);
  const size_t start = out.size();
  if (!memo && IsAscii(text, n)) {
    out.append(text, size_t(n));
    return true;
  }
  if (memo) {
    // A memo of one line of plain ASCII is its own text.
    unsigned char any = 0, control = 0;
    for (int i = 0; i < n; ++i) {
      any |= in[i];
      control |= in[i] < 0x20 ? 1 : 0;
    }
    if (any < 0x80 && control == 0) {
      out.append(text, size_t(n));
      return true;
    }
  }
  out.resize(start + size_t(n));
  const int made = Cp1250FromUtf8(out.data() + start, text, n, memo);
  out.resize(made < 0 ? start : start + size_t(made));
  return made >= 0;
}

// An integer's digits (a minus first) at the end of `buf`; returns where they start.
inline int DigitsText(char (&buf)[24], qint64 v) {
  int at = 24;
  quint64 a = v < 0 ? quint64(0) - quint64(v) : quint64(v);
  do {
    buf[--at] = char('0' + a % 10);
    a /= 10;
  } while (a > 0);
  if (v < 0)
    buf[--at] = '-';
  return at;
}

inline void AppendDigits(std::string &out, qint64 v) {
  char buf[24];
  const int at = DigitsText(buf, v);
  out.append(buf + at, size_t(24 - at));
}

inline std::vector<Field *> ColumnFields(const Dataset &ds, const std::vector<ListColumn> &columns) {
  std::vector<Field *> fields;
  fields.reserve(columns.size());
  for (const ListColumn &c : columns)
    fields.push_back(ds.findField(c.fieldName));
  return fields;
}

} // namespace dz::export_files
