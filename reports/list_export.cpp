#include "reports/list_export.h"

#include "reports/export_files.h"

#include "foundation/account_numbers.h"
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
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

namespace dz {

namespace {

using namespace export_files;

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

// TextExportLine's line written straight into the file, each value made as text first: the way
// for delimiters the byte path below cannot double exactly.
void WriteTextLine(TargetFile &out, const ExportRows &rows, const TextExportOptions &o, QString &scratch) {
  const QStringView separator = o.tab ? QStringView(u"\t") : QStringView(o.separator);
  for (size_t i = 0; i < rows.size(); ++i) {
    const QStringView value = TextValueOf(rows, i, scratch);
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

// ---- the same line made on code-page bytes

// A column's value of the text file (see TextExportValue) as code page 1250 bytes.
void AppendValueBytes(std::string &out, const ExportRows &rows, size_t i, QString &scratch) {
  const ExportColumn &col = rows.column(i);
  if (col.field == nullptr)
    return;
  if (!col.plain) {
    AppendCp1250(out, TextExportValue(*col.field), false);
    return;
  }
  const Cell &c = rows.cell(i);
  switch (col.type) {
  case FieldType::Alpha:
  case FieldType::Memo:
  case FieldType::FmtMemo: {
    if (c.null)
      return;
    const bool memo = IsMemo(col.type);
    if (c.utf8 == nullptr)
      AppendCp1250(out, c.text, memo);
    else if (!AppendCp1250(out, c.utf8, c.utf8Size, memo))
      AppendCp1250(out, QString::fromUtf8(c.utf8, c.utf8Size), memo);
    return;
  }
  case FieldType::Money: {
    char buf[64];
    const int at = AmountText(buf, c.null ? 0 : c.integer, 2, QLatin1Char(','));
    out.append(buf + at, size_t(64 - at));
    return;
  }
  case FieldType::Short:
  case FieldType::Long:
  case FieldType::AutoInc:
    if (!c.null)
      AppendDigits(out, c.integer);
    return;
  case FieldType::Logical:
    if (!c.null)
      out.append(c.integer != 0 ? "True" : "False");
    return;
  case FieldType::Date:
    if (!c.null) {
      char text[10];
      if (DateText(text, c)) {
        out.append(text, 10);
        return;
      }
    }
    break;
  default:
    break;
  }
  scratch.resize(0);
  AppendStoredText(scratch, col.type, c);
  AppendCp1250(out, scratch, false);
}

// The line options as bytes: possible when the delimiter is none or one ASCII character that no
// other character becomes in code page 1250 (not "?"), so doubling it in bytes doubles it in text.
struct ByteLine {
  std::string separator;
  std::string delimiter;
  QList<int> lengths;
  bool fixed = false;
  uint64_t pattern = 0; // the delimiter's byte in every byte of a word
};

std::optional<ByteLine> ByteLineFor(const TextExportOptions &o) {
  if (o.delimiter.size() > 1 ||
      (o.delimiter.size() == 1 && (o.delimiter.front().unicode() >= 0x80 || o.delimiter.front() == u'?')))
    return std::nullopt;
  ByteLine b;
  AppendCp1250(b.separator, o.tab ? QStringView(u"\t") : QStringView(o.separator), false);
  AppendCp1250(b.delimiter, o.delimiter, false);
  b.fixed = o.fixed;
  if (!b.delimiter.empty())
    b.pattern = kOnes * static_cast<unsigned char>(b.delimiter[0]);
  for (const int length : o.lengths)
    b.lengths.append(std::max(0, length));
  return b;
}

// ---- bytes copied and checked a word at a time: most values are a few bytes, where a loop over
// bytes cost more than reading the row

// What the copied bytes held, as high bits of words ORed together (masked by kHighs when asked).
struct Seen {
  uint64_t high = 0;    // a byte beyond ASCII
  uint64_t mark = 0;    // the delimiter
  uint64_t control = 0; // a byte below a blank
  template <bool kControls> void Add(uint64_t w, uint64_t pattern) {
    high |= w;
    const uint64_t x = w ^ pattern;
    mark |= ZeroBytes(x);
    if constexpr (kControls)
      control |= (w - kOnes * 0x20) & ~w;
  }
  bool Beyond() const { return (high & kHighs) != 0; }
  bool Marked() const { return (mark & kHighs) != 0; }
  bool Controls() const { return (control & kHighs) != 0; }
};

// Copies `n` bytes in whole words, checking each (see CopyWords). Control bytes are looked for
// only where asked (a memo's).
template <bool kControls = false>
[[gnu::always_inline]] inline void CopySeeing(char *to, const char *from, size_t n, uint64_t pattern, Seen &seen) {
  CopyWords(to, from, n, [&](uint64_t w) { seen.Add<kControls>(w, pattern); });
}

// The separator and the opening delimiter at `at`; returns where the value goes.
inline char *Opening(char *at, const ByteLine &b, size_t separator) {
  if (separator == 1)
    *at++ = b.separator[0];
  else if (separator > 0)
    at = static_cast<char *>(std::memcpy(at, b.separator.data(), separator)) + separator;
  if (!b.delimiter.empty())
    *at++ = b.delimiter[0];
  return at;
}

// A value's bytes on the line: cut or padded to its fixed length, or between delimiters after the
// separator, a delimiter inside written doubled.
void PutValue(TargetFile &out, const ByteLine &b, size_t i, const char *text, size_t n) {
  if (b.fixed) {
    // One byte a UTF-16 unit: the cut in bytes is the cut in characters.
    const qsizetype length = qsizetype(i) < b.lengths.size() ? b.lengths[qsizetype(i)] : 0;
    const qsizetype cut = std::min<qsizetype>(length, qsizetype(n));
    out.AppendBytes(QByteArrayView(text, cut));
    out.Blanks(length - cut);
    return;
  }
  const size_t separator = i > 0 ? b.separator.size() : 0;
  const bool delimited = !b.delimiter.empty();
  // The usual value: separator, delimiter, the bytes, delimiter, laid in the buffer at once, the
  // bytes checked as they are copied; a value holding the delimiter is laid again below.
  const qsizetype total = qsizetype(separator + n + (delimited ? 2 : 0));
  if (char *at = out.Reserve(total)) {
    at = Opening(at, b, separator);
    Seen seen;
    CopySeeing(at, text, n, b.pattern, seen);
    if (!delimited || !seen.Marked()) {
      if (delimited)
        at[n] = b.delimiter[0];
      out.Advance(total);
      return;
    }
  }
  const char d = delimited ? b.delimiter[0] : '\0';
  // Each delimiter inside doubled: at most twice the bytes.
  char *at = delimited ? out.Reserve(qsizetype(separator + 2 * n + 2)) : nullptr;
  if (at != nullptr) {
    char *const start = at;
    at = Opening(at, b, separator);
    for (size_t k = 0; k < n; ++k) {
      *at++ = text[k];
      if (text[k] == d)
        *at++ = d;
    }
    *at++ = d;
    out.Advance(at - start);
    return;
  }
  out.AppendBytes(QByteArrayView(b.separator.data(), qsizetype(separator)));
  const QByteArrayView delimiter(b.delimiter.data(), qsizetype(b.delimiter.size()));
  out.AppendBytes(delimiter);
  size_t from = 0;
  if (delimited)
    for (const char *found = static_cast<const char *>(std::memchr(text, d, n)); found != nullptr;
         found = static_cast<const char *>(std::memchr(found + 1, d, n - size_t(found + 1 - text)))) {
      const size_t next = size_t(found - text) + 1;
      out.AppendBytes(QByteArrayView(text + from, qsizetype(next - from)));
      out.AppendBytes(delimiter);
      from = next;
    }
  out.AppendBytes(QByteArrayView(text + from, qsizetype(n - from)));
  out.AppendBytes(delimiter);
}

// A stored text's UTF-8 bytes on the line in code page 1250, written straight into the file's
// buffer: copied as they are when plain ASCII (a memo on one line), else converted in place (never
// longer than the UTF-8). A delimiter to double, bytes QString would mend, a fixed length or a
// full buffer take the way of a value made first.
void PutText(TargetFile &out, const ByteLine &b, size_t i, const Cell &c, bool memo, std::string &value) {
  const size_t n = size_t(c.utf8Size);
  if (!b.fixed) {
    const size_t separator = i > 0 ? b.separator.size() : 0;
    const bool delimited = !b.delimiter.empty();
    const size_t edges = delimited ? 2 : 0;
    if (char *at = out.Reserve(qsizetype(separator + n + edges))) {
      at = Opening(at, b, separator);
      Seen seen;
      if (memo)
        CopySeeing<true>(at, c.utf8, n, b.pattern, seen);
      else
        CopySeeing(at, c.utf8, n, b.pattern, seen);
      if (!seen.Beyond() && !seen.Controls()) {
        if (!delimited || !seen.Marked()) {
          if (delimited)
            at[n] = b.delimiter[0];
          out.Advance(qsizetype(separator + n + edges));
          return;
        }
      } else {
        // A memo's line break may become the delimiter: the converted bytes are the ones checked.
        const int made = Cp1250FromUtf8(at, c.utf8, int(n), memo);
        if (made >= 0 && (!delimited || std::memchr(at, b.delimiter[0], size_t(made)) == nullptr)) {
          if (delimited)
            at[made] = b.delimiter[0];
          out.Advance(qsizetype(separator + size_t(made) + edges));
          return;
        }
      }
    }
  }
  value.clear();
  if (!AppendCp1250(value, c.utf8, c.utf8Size, memo))
    AppendCp1250(value, QString::fromUtf8(c.utf8, c.utf8Size), memo);
  PutValue(out, b, i, value.data(), value.size());
}

void WriteByteLine(TargetFile &out, const ExportRows &rows, const ByteLine &b, std::string &value,
                   QString &scratch) {
  for (size_t i = 0; i < rows.size(); ++i) {
    const ExportColumn &col = rows.column(i);
    const Cell &c = rows.cell(i);
    // The usual plain values made on the stack and laid straight into the file's buffer.
    if (col.plain) {
      // Null is an empty value for every type but the amount ("0,00").
      if (c.null && col.type != FieldType::Money) {
        PutValue(out, b, i, "", 0);
        continue;
      }
      switch (col.type) {
      case FieldType::Alpha:
      case FieldType::Memo:
      case FieldType::FmtMemo:
        if (c.utf8 != nullptr) {
          PutText(out, b, i, c, IsMemo(col.type), value);
          continue;
        }
        break;
      case FieldType::Money: {
        char buf[64];
        const int at = AmountText(buf, c.null ? 0 : c.integer, 2, QLatin1Char(','));
        PutValue(out, b, i, buf + at, size_t(64 - at));
        continue;
      }
      case FieldType::Short:
      case FieldType::Long:
      case FieldType::AutoInc: {
        char buf[24];
        const int at = DigitsText(buf, c.integer);
        PutValue(out, b, i, buf + at, size_t(24 - at));
        continue;
      }
      case FieldType::Logical:
        if (c.integer != 0)
          PutValue(out, b, i, "True", 4);
        else
          PutValue(out, b, i, "False", 5);
        continue;
      case FieldType::Date: {
        char text[10];
        if (DateText(text, c)) {
          PutValue(out, b, i, text, 10);
          continue;
        }
        break;
      }
      default:
        break;
      }
    }
    value.clear();
    AppendValueBytes(value, rows, i, scratch);
    PutValue(out, b, i, value.data(), value.size());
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
  line += QStringLiteral(",\"") + AccountAfterBankNumber(text("BankKonto")) + q;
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
  QString scratch;
  if (const std::optional<ByteLine> bytes = ByteLineFor(options)) {
    rows.keepText();
    std::string value;
    while (rows.Next())
      WriteByteLine(out, rows, *bytes, value, scratch);
  } else {
    while (rows.Next())
      WriteTextLine(out, rows, options, scratch);
  }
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

void Assign(QByteArray &out, const char *bytes, qsizetype n) {
  out.resize(n);
  std::memcpy(out.data(), bytes, size_t(n));
}

// A plain column's bytes in the dBASE table (see DbfFieldValue), made in `out` in place: a buffer
// kept for its column from row to row is filled without allocating.
void DbfValueInto(QByteArray &out, FieldType type, const Cell &c, const DbfFieldDef &def,
                  const Field *field) {
  out.resize(0);
  if (c.null)
    return;
  switch (type) {
  case FieldType::Logical:
    Assign(out, c.integer != 0 ? "T" : "F", 1);
    return;
  case FieldType::Date: {
    const int y = c.year, m = c.month, day = c.day;
    if (!c.dateValid || y < 1000 || y > 9999) {
      out = c.Date().toString(QStringLiteral("yyyyMMdd")).toLatin1();
      return;
    }
    const char text[8] = {char('0' + y / 1000), char('0' + y / 100 % 10), char('0' + y / 10 % 10),
                          char('0' + y % 10),   char('0' + m / 10),       char('0' + m % 10),
                          char('0' + day / 10), char('0' + day % 10)};
    Assign(out, text, 8);
    return;
  }
  case FieldType::Short:
  case FieldType::Long:
  case FieldType::AutoInc: {
    std::string digits;
    AppendDigits(digits, c.integer);
    Assign(out, digits.data(), qsizetype(digits.size()));
    break;
  }
  case FieldType::Money: {
    char16_t text[64];
    const int at = AmountText(text, c.integer, 4, QLatin1Char('.'));
    out.resize(64 - at);
    for (int k = at; k < 64; ++k)
      out[k - at] = char(text[k]);
    break;
  }
  case FieldType::Number:
    out = QByteArray::number(c.other.toDouble(), 'f', def.decimals);
    break;
  default: {
    if (c.utf8 != nullptr) {
      // The statement's UTF-8 read straight into code page 1250, one byte a UTF-16 unit as the
      // text file reads it; bytes QString would have to mend take the text way.
      if (IsAscii(c.utf8, c.utf8Size)) {
        Assign(out, c.utf8, std::min<qsizetype>(c.utf8Size, def.length));
        return;
      }
      thread_local std::string bytes;
      bytes.clear();
      if (AppendCp1250(bytes, c.utf8, c.utf8Size, false)) {
        Assign(out, bytes.data(), std::min<qsizetype>(qsizetype(bytes.size()), def.length));
        return;
      }
    }
    QString scratch;
    if (c.utf8 != nullptr)
      scratch = QString::fromUtf8(c.utf8, c.utf8Size);
    else if (type != FieldType::Alpha && !IsMemo(type))
      AppendStoredText(scratch, type, c);
    const QStringView text = c.utf8 != nullptr || (type != FieldType::Alpha && !IsMemo(type))
                                 ? QStringView(scratch)
                                 : QStringView(c.text);
    const auto &table = Cp1250Bytes();
    const qsizetype n = std::min<qsizetype>(text.size(), def.length);
    out.resize(n);
    for (qsizetype i = 0; i < n; ++i)
      out[i] = table[text[i].unicode()];
    return;
  }
  }
  // A number that does not fit its field would be cut into another number.
  if (out.size() > def.length)
    throw Error(QStringLiteral("Wartość %1 pola %2 nie mieści się w polu tabeli DBF")
                    .arg(QString::fromLatin1(out), field ? field->displayLabel() : QString()));
}

QByteArray DbfValueOf(FieldType type, const Cell &c, const DbfFieldDef &def, const Field *field) {
  QByteArray out;
  DbfValueInto(out, type, c, def, field);
  return out;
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

  rows.keepText();
  DbfTable::Write(
      path, defs,
      [&](QList<QByteArray> &record) {
        if (!rows.Next())
          return false;
        // The record's own buffers, one a column, filled again for each row without allocating.
        record.resize(qsizetype(rows.size()));
        for (size_t i = 0; i < rows.size(); ++i) {
          const ExportColumn &c = rows.column(i);
          const DbfFieldDef &def = defs[qsizetype(i)];
          QByteArray &cell = record[qsizetype(i)];
          if (c.field == nullptr)
            cell.resize(0);
          else if (c.plain)
            DbfValueInto(cell, c.type, rows.cell(i), def, c.field);
          else
            cell = DbfFieldValue(*c.field, def);
        }
        return true;
      },
      DbfTable::kLanguageDriverCp1250);
}

} // namespace dz
