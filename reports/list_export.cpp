#include "reports/list_export.h"

#include "foundation/codepage.h"
#include "foundation/money.h"
#include "foundation/polish_text.h"
#include "foundation/settings.h"
#include "platform/db_catalog.h"
#include "platform/db_database.h"
#include "platform/db_dataset.h"
#include "platform/error.h"
#include "platform/write_errors.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QSet>

#include <sqlite3.h>

#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <optional>

namespace dz {

namespace {

const QString kCrLf = QStringLiteral("\r\n");

[[noreturn]] void WriteFailed(const QSaveFile &f) {
  ThrowWriteFailure(QStringLiteral("Błąd zapisu pliku ") + QDir::toNativeSeparators(f.fileName()),
                    f.fileName(), errno);
}

// Each UTF-16 unit's byte in code page 1250, taken once from the program's own table.
const std::array<char, 65536> &Cp1250Bytes() {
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
  void Append(QLatin1StringView ascii) {
    while (!ascii.isEmpty()) {
      const qsizetype n = std::min(ascii.size(), Room(ascii.size()));
      std::memcpy(buffer_.get() + used_, ascii.data(), size_t(n));
      used_ += n;
      ascii = ascii.mid(n);
    }
  }
  // Bytes already in code page 1250.
  void AppendBytes(QByteArrayView bytes) { Append(QLatin1StringView(bytes.data(), bytes.size())); }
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
  void EndLine() { Append(QLatin1StringView("\r\n")); }
  void Commit() {
    Flush();
    if (!file_.commit())
      WriteFailed(file_);
  }

private:
  static constexpr qsizetype kCapacity = 1 << 16;
  // Room for up to `wanted` bytes, the buffer written out first when full.
  qsizetype Room(qsizetype wanted) {
    if (kCapacity - used_ < wanted && used_ > 0 && kCapacity - used_ < 256)
      Flush();
    return std::max<qsizetype>(1, std::min(wanted, kCapacity - used_));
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
  void RowDone() {
    ++done_;
    if (progress_) {
      const int percent = rows_ > 0 ? int(std::lround(done_ * 100.0 / rows_)) : 100;
      if (!progress_(std::min(percent, 100)))
        throw Error(ExportBreakText());
    }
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
  RowWalk(Dataset &ds, const ExportProgress &progress)
      : ds_(ds), progress_(progress, ds.recordCount()), mark_(ds.isEmpty() ? QByteArray() : ds.bookmark()) {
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
    progress_.RowDone();
    ds_.next();
    return !ds_.eof();
  }

private:
  Dataset &ds_;
  RowProgress progress_;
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

bool PlainField(const Field &f) {
  return !f.onGetText && f.codeTexts().isEmpty();
}

std::vector<ExportColumn> ExportColumns(const Dataset &ds, const std::vector<ListColumn> &columns) {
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
bool SqlReadable(const Dataset &ds, const std::vector<ExportColumn> &columns) {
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
  // A stored text of plain ASCII left in the statement's own buffer (see ExportRows::keepAscii),
  // `text` then not set; valid until the next row.
  const char *ascii = nullptr;
  int asciiSize = 0;
  QDate date;
  QVariant other; // any other type, as the field gives it
};

void CellFromValue(FieldType type, const QVariant &v, Cell &cell) {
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
    cell.date = v.toDate();
    break;
  default:
    cell.other = v;
    break;
  }
}

// The column's stored value as FromStorage makes it, read straight where its storage is the usual.
void CellFromColumn(FieldType type, sqlite3_stmt *st, int c, Cell &cell, bool keepAscii) {
  cell.ascii = nullptr;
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
      // Plain ASCII widened into the cell's own buffer: no allocation for most values.
      unsigned char any = 0;
      for (int i = 0; i < n; ++i)
        any |= static_cast<unsigned char>(text[i]);
      if (keepAscii && any < 0x80 && type == FieldType::Alpha) {
        cell.ascii = text;
        cell.asciiSize = n;
        return;
      }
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
          cell.date = QDate(part[0], part[1], part[2]);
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
  ExportRows(Dataset &ds, const std::vector<ListColumn> &columns, const ExportProgress &progress)
      : columns_(ExportColumns(ds, columns)), cells_(columns_.size()) {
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
      walk_.emplace(ds, progress);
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
    if (started_)
      progress_->RowDone();
    started_ = true;
    if (!statement_->step())
      return false;
    for (size_t i = 0; i < columns_.size(); ++i)
      CellFromColumn(columns_[i].type, statement_->get(), int(i), cells_[i], keepAscii_);
    return true;
  }
  // Plain ASCII texts of the statement left as its bytes (Cell::ascii), for a reader that takes them.
  void keepAscii() { keepAscii_ = true; }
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
  bool keepAscii_ = false;
};

void AppendDigits(QString &out, quint64 v) {
  char16_t buf[24];
  int at = 24;
  do {
    buf[--at] = char16_t(u'0' + v % 10);
    v /= 10;
  } while (v > 0);
  out.append(QStringView(buf + at, 24 - at));
}

// A date in the program's own form (dd-MM-yyyy), as Field::asString writes it.
void AppendDate(QString &out, const QDate &d) {
  int y = 0, m = 0, day = 0;
  d.getDate(&y, &m, &day);
  if (!d.isValid() || y < 1000 || y > 9999) {
    out += d.toString(QStringLiteral("dd-MM-yyyy"));
    return;
  }
  const char16_t text[10] = {
      char16_t(u'0' + day / 10), char16_t(u'0' + day % 10),     u'-',
      char16_t(u'0' + m / 10),   char16_t(u'0' + m % 10),       u'-',
      char16_t(u'0' + y / 1000), char16_t(u'0' + y / 100 % 10), char16_t(u'0' + y / 10 % 10),
      char16_t(u'0' + y % 10)};
  out.append(QStringView(text, 10));
}

// An amount as Money::Format writes it (rounded half away from zero).
void AppendAmount(QString &out, qint64 units, int decimals, QChar decimalSeparator,
                  QChar thousandsSeparator = QChar()) {
  static constexpr int64_t kPow10[] = {1, 10, 100, 1000, 10000};
  const qint64 rounded = Money::FromUnits(units).Rounded(decimals).units();
  const bool negative = rounded < 0;
  const unsigned __int128 v = negative ? -static_cast<__int128>(rounded) : static_cast<__int128>(rounded);
  unsigned __int128 whole = v / 10000;
  const int64_t frac = static_cast<int64_t>(v % 10000) / kPow10[4 - decimals];
  char16_t buf[64];
  int at = 64;
  for (int place = 0; place < decimals; ++place)
    buf[--at] = char16_t(u'0' + (frac / kPow10[place]) % 10);
  if (decimals > 0)
    buf[--at] = decimalSeparator.unicode();
  int digits = 0;
  do {
    if (digits > 0 && digits % 3 == 0 && !thousandsSeparator.isNull())
      buf[--at] = thousandsSeparator.unicode();
    buf[--at] = char16_t(u'0' + int(whole % 10));
    whole /= 10;
    ++digits;
  } while (whole > 0);
  if (negative)
    buf[--at] = u'-';
  out.append(QStringView(buf + at, 64 - at));
}

// A value's text as Field::asString gives it, appended.
void AppendStoredText(QString &out, FieldType type, const Cell &c) {
  if (c.null)
    return;
  switch (type) {
  case FieldType::Date:
    AppendDate(out, c.date);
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
bool OneLineMemo(QStringView text) {
  for (const QChar ch : text) {
    const char16_t u = ch.unicode();
    if (u == 0 || u == u'\r' || u == u'\n')
      return false;
  }
  return true;
}

bool IsMemo(FieldType t) {
  return t == FieldType::Memo || t == FieldType::FmtMemo;
}

QString FileNameOf(const QString &tableFile) {
  return QFileInfo(tableFile).fileName();
}

} // namespace

QString ExportBreakText() {
  return QStringLiteral("Export przerwany przez użytkownika");
}

bool ExportReadsOneStatement(const Dataset &dataset, const std::vector<ListColumn> &columns) {
  return SqlReadable(dataset, ExportColumns(dataset, columns));
}

// ---------------------------------------------------------------- names and settings

QString DefaultExportFileName(const QString &mainDir, const QString &tableFile, const QString &extension) {
  QString name = FileNameOf(tableFile);
  if (name.isEmpty())
    name = QStringLiteral("Zestaw");
  else if (name.endsWith(QStringLiteral(".DB"), Qt::CaseInsensitive))
    name.chop(3);
  return QDir(mainDir).filePath(UpperCasePL(name + extension));
}

QString TextExportSection(const QString &tableFile) {
  return FileNameOf(tableFile) + QStringLiteral("_ExportTXT");
}

TextExportSettings ReadTextExportSettings(const Settings &settings, const QString &tableFile,
                                          const std::vector<ListColumn> &columns) {
  TextExportSettings s;
  TextExportOptions &o = s.options;
  for (const ListColumn &c : columns)
    o.lengths.append(c.displayWidth);
  const IniFile *ini = settings.UserIni();
  if (ini == nullptr)
    return s;
  const QString section = TextExportSection(tableFile);
  s.fileName = ini->ReadString(section, QStringLiteral("Filename"), QString());
  o.fixed = ini->ReadInteger(section, QStringLiteral("Kind"), 1) == 0;
  o.separator = ini->ReadString(section, QStringLiteral("Separator"), o.separator);
  o.delimiter = ini->ReadString(section, QStringLiteral("Delimiter"), o.delimiter);
  o.tab = ini->ReadBool(section, QStringLiteral("Tab"), false);
  o.headers = ini->ReadBool(section, QStringLiteral("Headers"), true);
  for (size_t i = 0; i < columns.size(); ++i)
    o.lengths[qsizetype(i)] =
        std::max(0, ini->ReadInteger(section, QStringLiteral("Pole_") + columns[i].fieldName,
                                     o.lengths[qsizetype(i)]));
  return s;
}

void WriteTextExportSettings(Settings &settings, const QString &tableFile,
                             const std::vector<ListColumn> &columns, const TextExportSettings &s) {
  const QString section = TextExportSection(tableFile);
  const TextExportOptions &o = s.options;
  settings.WriteUserString(section, QStringLiteral("Filename"), 1, s.fileName);
  settings.WriteUserInteger(section, QStringLiteral("Kind"), 1, o.fixed ? 0 : 1);
  settings.WriteUserString(section, QStringLiteral("Separator"), 1, o.separator);
  settings.WriteUserString(section, QStringLiteral("Delimiter"), 1, o.delimiter);
  settings.WriteUserBool(section, QStringLiteral("Tab"), 1, o.tab);
  settings.WriteUserBool(section, QStringLiteral("Headers"), 1, o.headers);
  if (o.fixed)
    for (size_t i = 0; i < columns.size() && qsizetype(i) < o.lengths.size(); ++i)
      settings.WriteUserInteger(section, QStringLiteral("Pole_") + columns[i].fieldName, 1,
                                o.lengths[qsizetype(i)]);
}

// ---------------------------------------------------------------- the text file

namespace {

// A column's text in the text file (see TextExportValue), in `scratch` where it had to be made.
QStringView TextValueOf(FieldType type, const Cell &c, QString &scratch) {
  scratch.resize(0);
  if (IsMemo(type)) {
    if (c.null)
      return {};
    if (OneLineMemo(c.text))
      return c.text;
    scratch = MemoFieldToString(c.text, true, QStringLiteral(" "));
    return scratch;
  }
  if (type == FieldType::Money) {
    AppendAmount(scratch, c.null ? 0 : c.integer, 2, QLatin1Char(','));
    return scratch;
  }
  if (type == FieldType::Alpha)
    return c.null ? QStringView() : QStringView(c.text);
  AppendStoredText(scratch, type, c);
  return scratch;
}

QStringView TextValueOf(const ExportRows &rows, size_t i, QString &scratch) {
  const ExportColumn &c = rows.column(i);
  if (c.field == nullptr)
    return {};
  if (c.plain)
    return TextValueOf(c.type, rows.cell(i), scratch);
  scratch = TextExportValue(*c.field);
  return scratch;
}

// TextExportLine's line written straight into the file.
void WriteTextLine(TargetFile &out, const ExportRows &rows, const TextExportOptions &o, QString &scratch) {
  const QStringView separator = o.tab ? QStringView(u"\t") : QStringView(o.separator);
  for (size_t i = 0; i < rows.size(); ++i) {
    if (const Cell &cell = rows.cell(i); cell.ascii != nullptr) {
      // ASCII is its own code page 1250: the stored bytes go out as they are.
      const QByteArrayView bytes(cell.ascii, cell.asciiSize);
      if (o.fixed) {
        const int length = qsizetype(i) < o.lengths.size() ? std::max(0, o.lengths[qsizetype(i)]) : 0;
        const QByteArrayView cut = bytes.first(std::min<qsizetype>(length, bytes.size()));
        out.AppendBytes(cut);
        out.Blanks(length - cut.size());
        continue;
      }
      const bool holds =
          !o.delimiter.isEmpty() && (o.delimiter.size() > 1 || o.delimiter.front().unicode() >= 0x80 ||
                                     bytes.contains(char(o.delimiter.front().unicode())));
      if (!holds) {
        if (i > 0)
          out.Append(separator);
        out.Append(o.delimiter);
        out.AppendBytes(bytes);
        out.Append(o.delimiter);
        continue;
      }
      scratch = QString::fromLatin1(bytes);
    }
    const QStringView value =
        rows.cell(i).ascii != nullptr ? QStringView(scratch) : TextValueOf(rows, i, scratch);
    if (o.fixed) {
      const int length = qsizetype(i) < o.lengths.size() ? std::max(0, o.lengths[qsizetype(i)]) : 0;
      const QStringView cut = value.left(length);
      out.Append(cut);
      out.Blanks(length - cut.size());
      continue;
    }
    if (i > 0)
      out.Append(separator);
    out.Append(o.delimiter);
    // A delimiter inside the value is written doubled, so the value reads back whole.
    const bool holds =
        o.delimiter.size() == 1 ? value.contains(o.delimiter.front()) : value.contains(o.delimiter);
    if (o.delimiter.isEmpty() || !holds)
      out.Append(value);
    else
      out.Append(value.toString().replace(o.delimiter, o.delimiter + o.delimiter));
    out.Append(o.delimiter);
  }
  out.EndLine();
}

} // namespace

QString TextExportValue(const Field &field) {
  if (PlainField(field)) {
    Cell c;
    CellFromValue(field.type(), field.value(), c);
    QString scratch;
    return TextValueOf(field.type(), c, scratch).toString();
  }
  if (IsMemo(field.type()))
    return MemoFieldToString(field.asString(), true, QStringLiteral(" "));
  if (field.type() == FieldType::Money)
    return Money::FromUnits(field.isNull() ? 0 : field.asMoneyUnits()).Format(2, QLatin1Char(','));
  return field.displayText();
}

QString TextExportLine(const QStringList &values, const TextExportOptions &o) {
  QString line;
  if (o.fixed) {
    for (qsizetype i = 0; i < values.size(); ++i) {
      const int length = i < o.lengths.size() ? std::max(0, o.lengths[i]) : 0;
      line += values[i].left(length).leftJustified(length, QLatin1Char(' '));
    }
    return line;
  }
  const QString separator = o.tab ? QStringLiteral("\t") : o.separator;
  const QString doubled = o.delimiter + o.delimiter;
  for (qsizetype i = 0; i < values.size(); ++i) {
    if (i > 0)
      line += separator;
    line += o.delimiter;
    // A delimiter inside the value is written doubled, so the value reads back whole.
    if (o.delimiter.isEmpty() || !values[i].contains(o.delimiter))
      line += values[i];
    else
      line += QString(values[i]).replace(o.delimiter, doubled);
    line += o.delimiter;
  }
  return line;
}

int MultiCashKind(int mode, const QString &tableFile) {
  const QString name = UpperCasePL(FileNameOf(tableFile));
  if (mode == 2 && name == QStringLiteral("BANK.DB"))
    return 2;
  if (mode == 3 && name == QStringLiteral("KONTRAH.DB"))
    return 3;
  return 0;
}

QString MultiCashLine(int kind, const Dataset &row) {
  auto text = [&row](const char *name) {
    const Field *f = row.findField(QString::fromUtf8(name));
    return f ? f->asString() : QString();
  };
  const QChar q = QLatin1Char('"');
  if (kind == 2)
    return text("Nr banku").left(8) + QLatin1Char('\t') + text("Nazwa") + QStringLiteral("\tNie");
  QString line = q + text("Skrot") + q;
  const QString dane = text("Dane");
  for (int n = 1; n <= 4; ++n)
    line += QStringLiteral(",\"") + MemoFieldLine(dane, n) + q;
  line += QLatin1Char(',') + text("BankNr").left(8);
  line += QStringLiteral(",\"") + text("BankKonto").mid(9) + q;
  line += QStringLiteral(",\"") + text("BankNazwa") + q;
  return line;
}

void ExportTextFile(Dataset &dataset, const std::vector<ListColumn> &columns,
                    const TextExportOptions &options, const QString &path, const ExportProgress &progress) {
  TargetFile out(path);
  if (options.multiCash != 0) {
    RowWalk walk(dataset, progress);
    while (walk.Next())
      out.Line(MultiCashLine(options.multiCash, dataset));
    out.Commit();
    return;
  }
  if (options.headers) {
    QStringList titles;
    for (const ListColumn &c : columns)
      titles.append(c.caption);
    out.Line(TextExportLine(titles, options));
  }
  ExportRows rows(dataset, columns, progress);
  rows.keepAscii();
  QString scratch;
  while (rows.Next())
    WriteTextLine(out, rows, options, scratch);
  out.Commit();
}

// ---------------------------------------------------------------- the dBASE table

QStringList DbfFieldNames(const QStringList &names) {
  QStringList out;
  QSet<QString> taken;
  for (const QString &name : names) {
    QString base;
    for (const QChar c : StripPolishLetters(name)) {
      const char16_t u = c.unicode();
      const bool plain = (u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z');
      base += plain ? c.toUpper() : QLatin1Char('_');
    }
    if (base.isEmpty())
      base = QStringLiteral("POLE");
    base = base.left(10);
    QString candidate = base;
    for (int n = 2; taken.contains(candidate); ++n) {
      const QString suffix = QString::number(n);
      candidate = base.left(10 - int(suffix.size())) + suffix;
    }
    taken.insert(candidate);
    out.append(candidate);
  }
  return out;
}

DbfFieldDef DbfFieldFor(FieldType type, int size) {
  DbfFieldDef d;
  switch (type) {
  case FieldType::Alpha:
    d.type = 'C';
    d.length = std::clamp(size, 1, 254);
    break;
  case FieldType::Logical:
    d.type = 'L';
    d.length = 1;
    break;
  case FieldType::Date:
    d.type = 'D';
    d.length = 8;
    break;
  case FieldType::Short:
    d.type = 'N';
    d.length = 6;
    break;
  case FieldType::Long:
  case FieldType::AutoInc:
    d.type = 'N';
    d.length = 11;
    break;
  case FieldType::Money:
    d.type = 'N';
    d.length = 20;
    d.decimals = 4;
    break;
  case FieldType::Number:
    d.type = 'N';
    d.length = 20;
    d.decimals = 6;
    break;
  case FieldType::Time:
    d.type = 'C';
    d.length = 8;
    break;
  case FieldType::Timestamp:
    d.type = 'C';
    d.length = 19;
    break;
  default: // memos and the rest: text of at most 254 characters
    d.type = 'C';
    d.length = 254;
    break;
  }
  return d;
}

namespace {

// A plain column's bytes in the dBASE table (see DbfFieldValue).
QByteArray DbfValueOf(FieldType type, const Cell &c, const DbfFieldDef &def, const Field *field) {
  if (c.null)
    return {};
  QByteArray bytes;
  switch (type) {
  case FieldType::Logical:
    return c.integer != 0 ? QByteArray("T") : QByteArray("F");
  case FieldType::Date: {
    const QDate &d = c.date;
    int y = 0, m = 0, day = 0;
    d.getDate(&y, &m, &day);
    if (!d.isValid() || y < 1000 || y > 9999)
      return d.toString(QStringLiteral("yyyyMMdd")).toLatin1();
    const char text[8] = {char('0' + y / 1000), char('0' + y / 100 % 10), char('0' + y / 10 % 10),
                          char('0' + y % 10),   char('0' + m / 10),       char('0' + m % 10),
                          char('0' + day / 10), char('0' + day % 10)};
    return QByteArray(text, 8);
  }
  case FieldType::Short:
  case FieldType::Long:
  case FieldType::AutoInc:
    bytes = QByteArray::number(c.integer);
    break;
  case FieldType::Money: {
    QString text;
    AppendAmount(text, c.integer, 4, QLatin1Char('.'));
    bytes = text.toLatin1();
    break;
  }
  case FieldType::Number:
    bytes = QByteArray::number(c.other.toDouble(), 'f', def.decimals);
    break;
  default: {
    QString scratch;
    const QStringView text = type == FieldType::Alpha || IsMemo(type)
                                 ? QStringView(c.text)
                                 : (AppendStoredText(scratch, type, c), QStringView(scratch));
    const auto &table = Cp1250Bytes();
    const qsizetype n = std::min<qsizetype>(text.size(), def.length);
    QByteArray out(n, Qt::Uninitialized);
    for (qsizetype i = 0; i < n; ++i)
      out[i] = table[text[i].unicode()];
    return out;
  }
  }
  // A number that does not fit its field would be cut into another number.
  if (bytes.size() > def.length)
    throw Error(QStringLiteral("Wartość %1 pola %2 nie mieści się w polu tabeli DBF")
                    .arg(QString::fromLatin1(bytes), field ? field->displayLabel() : QString()));
  return bytes;
}

} // namespace

QByteArray DbfFieldValue(const Field &field, const DbfFieldDef &def) {
  if (PlainField(field)) {
    Cell c;
    CellFromValue(field.type(), field.value(), c);
    return DbfValueOf(field.type(), c, def, &field);
  }
  if (field.isNull())
    return {};
  QByteArray bytes;
  switch (field.type()) {
  case FieldType::Logical:
    return field.asBoolean() ? QByteArray("T") : QByteArray("F");
  case FieldType::Date:
    return field.asDate().toString(QStringLiteral("yyyyMMdd")).toLatin1();
  case FieldType::Short:
  case FieldType::Long:
  case FieldType::AutoInc:
    bytes = QByteArray::number(field.asInt64());
    break;
  case FieldType::Money:
    bytes = Money::FromUnits(field.asMoneyUnits()).Format(4, QLatin1Char('.')).toLatin1();
    break;
  case FieldType::Number:
    bytes = QByteArray::number(field.asFloat(), 'f', def.decimals);
    break;
  default:
    return ToCp1250(field.asString()).left(def.length);
  }
  // A number that does not fit its field would be cut into another number.
  if (bytes.size() > def.length)
    throw Error(QStringLiteral("Wartość %1 pola %2 nie mieści się w polu tabeli DBF")
                    .arg(QString::fromLatin1(bytes), field.displayLabel()));
  return bytes;
}

void ExportDbfFile(Dataset &dataset, const std::vector<ListColumn> &columns, const QString &path,
                   const ExportProgress &progress) {
  if (path.trimmed().isEmpty())
    throw Error(QStringLiteral("Nie podano nazwy pliku docelowego"));
  if (columns.empty())
    throw Error(QStringLiteral("Brak kolumn do eksportu"));
  QStringList names;
  for (const ListColumn &c : columns)
    names.append(c.fieldName);
  const QStringList dbfNames = DbfFieldNames(names);
  ExportRows rows(dataset, columns, progress);
  QList<DbfFieldDef> defs;
  for (size_t i = 0; i < columns.size(); ++i) {
    const Field *f = rows.column(i).field;
    DbfFieldDef d = f ? DbfFieldFor(f->type(), f->size()) : DbfFieldFor(FieldType::Alpha, 1);
    d.name = dbfNames[qsizetype(i)];
    defs.append(d);
  }

  DbfTable::Write(
      path, defs,
      [&](QList<QByteArray> &record) {
        if (!rows.Next())
          return false;
        for (size_t i = 0; i < rows.size(); ++i) {
          const ExportColumn &c = rows.column(i);
          const DbfFieldDef &def = defs[qsizetype(i)];
          record.append(c.field == nullptr ? QByteArray()
                        : c.plain          ? DbfValueOf(c.type, rows.cell(i), def, c.field)
                                           : DbfFieldValue(*c.field, def));
        }
        return true;
      },
      DbfTable::kLanguageDriverCp1250);
}

// ---------------------------------------------------------------- the HTML page

namespace {

QString Escaped(const QString &text) {
  return text.toHtmlEscaped();
}

QString CellStyle(const ListColumn &c, const HtmlExportOptions &o) {
  QStringList decl;
  const int size = c.fontName == QStringLiteral("MS Sans Serif") && c.fontSize == 9 ? 8 : c.fontSize;
  if (QString::number(size) != o.pageSize)
    decl << QStringLiteral("font-size:%1pt").arg(size);
  if (c.fontName != o.pageFont)
    decl << QStringLiteral("font-family:") + c.fontName;
  if (c.fontColour.compare(QStringLiteral("#000000"), Qt::CaseInsensitive) != 0)
    decl << QStringLiteral("color:") + c.fontColour;
  if (c.fontStyle & 8)
    decl << QStringLiteral("text-decoration:line-through");
  if (c.fontStyle & 4)
    decl << QStringLiteral("text-decoration:underline");
  if ((c.fontStyle & 3) == 1)
    decl << QStringLiteral("font-weight:bolder");
  else if ((c.fontStyle & 3) == 2)
    decl << QStringLiteral("font-style:italic");
  else if ((c.fontStyle & 3) == 3)
    decl << QStringLiteral("font-weight:bolder; font-style:italic");
  QString out;
  if (!decl.isEmpty())
    out = QStringLiteral(" style=\"") + decl.join(QLatin1Char(';')) + QLatin1Char('"');
  static const char *const aligns[] = {" ALIGN=LEFT", " ALIGN=RIGHT", " ALIGN=CENTER"};
  return out + QLatin1String(aligns[std::clamp(c.alignment, 0, 2)]);
}

QString HtmlAmount(const Field &f) {
  const Money m = Money::FromUnits(f.isNull() ? 0 : f.asMoneyUnits());
  return m.Format(2, QLatin1Char(','), QChar(0x00A0));
}

QString HtmlValue(const Field *f, const ListColumn &c, bool styled, int number) {
  const bool numbered = c.fieldName == QStringLiteral("Lp.");
  if (f == nullptr)
    return numbered ? QString::number(number) : QString();
  switch (f->type()) {
  case FieldType::Alpha: {
    const QString text = Escaped(f->displayText());
    return styled ? QString(text).replace(kCrLf, QStringLiteral("<BR>")) : text;
  }
  case FieldType::Logical:
    return f->asBoolean() ? QStringLiteral("X") : QStringLiteral("  ");
  case FieldType::Money:
    return HtmlAmount(*f);
  case FieldType::Date:
  case FieldType::Timestamp:
    return QStringLiteral("<nobr>") + Escaped(f->displayText()) + QStringLiteral("</nobr>");
  case FieldType::Memo:
  case FieldType::FmtMemo:
    return Escaped(MemoFieldToString(f->asString(), true, QStringLiteral("\x01")))
        .replace(QChar(1), QStringLiteral("<BR>"));
  default:
    if (numbered)
      return QString::number(number);
    return Escaped(f->displayText());
  }
}

// Whether a text reads the same escaped for HTML and with no line break in it.
bool PlainHtml(QStringView text) {
  for (const QChar c : text) {
    const char16_t u = c.unicode();
    if (u == u'<' || u == u'>' || u == u'&' || u == u'"' || u == u'\r')
      return false;
  }
  return true;
}

// A column's cell text written straight into the file (see HtmlValue).
void WriteHtmlValue(TargetFile &out, const ExportRows &rows, size_t i, const ListColumn &lc, bool styled,
                    int number, QString &scratch) {
  const ExportColumn &c = rows.column(i);
  if (c.field == nullptr || !c.plain) {
    out.Append(HtmlValue(c.field, lc, styled, number));
    return;
  }
  const Cell &cell = rows.cell(i);
  auto escaped = [&out](QStringView text) {
    if (PlainHtml(text))
      out.Append(text);
    else
      out.Append(Escaped(text.toString()));
  };
  scratch.resize(0);
  switch (c.type) {
  case FieldType::Alpha: {
    const QStringView text = cell.null ? QStringView() : QStringView(cell.text);
    if (PlainHtml(text))
      out.Append(text);
    else
      out.Append(styled ? Escaped(text.toString()).replace(kCrLf, QStringLiteral("<BR>"))
                        : Escaped(text.toString()));
    return;
  }
  case FieldType::Logical:
    out.Append(!cell.null && cell.integer != 0 ? QLatin1StringView("X") : QLatin1StringView("  "));
    return;
  case FieldType::Money:
    AppendAmount(scratch, cell.null ? 0 : cell.integer, 2, QLatin1Char(','), QChar(0x00A0));
    out.Append(scratch);
    return;
  case FieldType::Date:
  case FieldType::Timestamp:
    out.Append(QLatin1StringView("<nobr>"));
    AppendStoredText(scratch, c.type, cell);
    escaped(scratch);
    out.Append(QLatin1StringView("</nobr>"));
    return;
  case FieldType::Memo:
  case FieldType::FmtMemo:
    if (cell.null)
      return;
    if (OneLineMemo(cell.text) && PlainHtml(cell.text))
      out.Append(cell.text);
    else
      out.Append(Escaped(MemoFieldToString(cell.text, true, QStringLiteral("\x01")))
                     .replace(QChar(1), QStringLiteral("<BR>")));
    return;
  default:
    if (lc.fieldName == QStringLiteral("Lp.")) {
      out.Append(QString::number(number));
      return;
    }
    AppendStoredText(scratch, c.type, cell);
    escaped(scratch);
    return;
  }
}

QString ColourAttr(const ListColumn &c) {
  return c.colour.compare(QStringLiteral("#FFFFFF"), Qt::CaseInsensitive) != 0
             ? QStringLiteral(" BGCOLOR=") + c.colour + QLatin1Char('>')
             : QStringLiteral(">");
}

void StyleSheet(TargetFile &out, const HtmlExportOptions &o) {
  const QString frame = o.frames ? QStringLiteral("#000000") : QStringLiteral("#FFFFFF");
  out.Line(QStringLiteral("  <STYLE type=\"text/css\">"));
  out.Line(QStringLiteral("  body {font-family: ") + o.pageFont + QLatin1Char('}'));
  out.Line(QStringLiteral("  table {font-size: ") + o.pageSize + QStringLiteral("pt; font-family: ") +
           o.pageFont + QStringLiteral(";color: #000000;background-color: #FFFFFF}"));
  struct Class {
    const char *name;
    const char *borders; // t l r b
  };
  static const Class classes[] = {{"stylALL", "tlrb"}, {"stylTRB", "trb"}, {"stylLB", "lb"},
                                  {"stylLBR", "lbr"},  {"stylBR", "rb"},   {"stylR", "r"},
                                  {"stylB", "b"}};
  for (const Class &c : classes) {
    out.Line(QStringLiteral("  .") + QLatin1String(c.name) + QLatin1Char('{'));
    for (const char *b = c.borders; *b; ++b) {
      const char *side = *b == 't'   ? "    border-top    : "
                         : *b == 'l' ? "    border-left   : "
                         : *b == 'r' ? "    border-right  : "
                                     : "    border-bottom : ";
      out.Line(QLatin1String(side) + frame + QStringLiteral(" solid 1px;"));
    }
    out.Line(QStringLiteral("  }"));
  }
  out.Line(QStringLiteral("  </STYLE>"));
}

} // namespace

void ExportHtmlFile(Dataset &dataset, const std::vector<ListColumn> &columns, const QString &path,
                    const HtmlExportOptions &o, const ExportProgress &progress) {
  TargetFile out(path);
  out.Line(QStringLiteral("<HTML>"));
  out.Line(QStringLiteral("<HEAD>"));
  out.Line(
      QStringLiteral("  <META HTTP-EQUIV=\"content-type\" CONTENT=\"text/html; charset=windows-1250\">"));
  out.Line(QStringLiteral("  <TITLE>ZESTAWIENIE</TITLE>"));
  if (o.styled)
    StyleSheet(out, o);
  out.Line(QStringLiteral("</HEAD>"));
  out.Line(QStringLiteral("<BODY>"));
  out.Line(o.styled ? QStringLiteral("<TABLE ALIGN=CENTER frame=\"void\" cellspacing=0 cellpadding=2>")
                    : QStringLiteral("<TABLE ALIGN=CENTER border=1 cellspacing=0 cellpadding=2>"));
  out.Line(QStringLiteral("<TR") + o.darkShade + QLatin1Char('>'));
  for (size_t i = 0; i < columns.size(); ++i) {
    const ListColumn &c = columns[i];
    if (c.width == 0)
      continue;
    QString cell = QStringLiteral("<TD WIDTH=") + QString::number(c.width);
    if (o.styled)
      cell += i == 0 ? QStringLiteral(" class=\"stylALL\"") : QStringLiteral(" class=\"stylTRB\"");
    out.Line(cell + QLatin1Char('>') + Escaped(c.caption) + QStringLiteral("</TD>"));
  }
  out.Line(QStringLiteral("</TR>"));

  std::vector<QByteArray> openings(columns.size()); // in code page 1250, made once
  for (size_t i = 0; i < columns.size(); ++i) {
    const ListColumn &c = columns[i];
    QString td = QStringLiteral("<TD");
    if (o.styled)
      td += (i == 0 ? QStringLiteral(" class=\"stylLBR\"") : QStringLiteral(" class=\"stylBR\"")) +
            CellStyle(c, o);
    openings[i] = ToCp1250(td + ColourAttr(c));
  }
  const QLatin1StringView close = o.styled ? QLatin1StringView("</TD>") : QLatin1StringView("&nbsp;</TD>");
  ExportRows rows(dataset, columns, progress);
  QString scratch;
  int number = 0;
  while (rows.Next()) {
    ++number;
    out.Line(QLatin1StringView("<TR>"));
    for (size_t i = 0; i < columns.size(); ++i) {
      if (columns[i].width == 0)
        continue;
      out.AppendBytes(openings[i]);
      WriteHtmlValue(out, rows, i, columns[i], o.styled, number, scratch);
      out.Append(close);
      out.EndLine();
    }
    out.Line(QLatin1StringView("</TR>"));
  }
  if (o.styled)
    out.Line(QStringLiteral("<TR><TD COLSPAN=") + QString::number(columns.size()) +
             QStringLiteral(" HEIGHT=1 class=\"stylT\"></TD></TR>"));
  out.Line(QStringLiteral("</TABLE>"));
  out.Line(QStringLiteral("<BR>"));
  out.Line(QStringLiteral("</BODY>"));
  out.Line(QStringLiteral("</HTML>"));
  out.Commit();
}

} // namespace dz
