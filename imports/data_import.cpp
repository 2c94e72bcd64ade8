/*
 * Imports the rows of a DBF or text file into a table, and keeps the import's settings in an ini
 * file. Joins, stored as "source -> target" lines, say which source field goes to which table
 * field. StartImport asks the user's consent and hands over to RunImport, which opens the row
 * source, inserts the rows one by one through ImportOneRow and commits them in a single
 * transaction. Each row source turns bytes into text, cuts or picks the joined fields and converts
 * them to the target's type. Failures travel as exceptions up to StartImport, which shows them as
 * one message.
 */
#include "imports/data_import.h"

#include "data/tdm.h"
#include "data/transfer_fields.h"
#include "foundation/account_numbers.h"
#include "foundation/bulk_insert.h"
#include "foundation/codepage.h"
#include "foundation/dates.h"
#include "foundation/files.h"
#include "foundation/ini_file.h"
#include "foundation/messages.h"
#include "foundation/money.h"
#include "foundation/paths.h"
#include "foundation/polish_text.h"
#include "foundation/progvars.h"
#include "foundation/record_ids.h"
#include "foundation/table_helpers.h"
#include "foundation/ztable.h"
#include "lists/list_hooks.h"
#include "platform/db_catalog.h"
#include "platform/db_database.h"
#include "platform/db_errors.h"
#include "platform/error.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>

namespace dz {

namespace {

const QString kArrow = QStringLiteral(" -> ");

// Ends the whole import, unlike a row error that the user may choose to skip. StartImport catches
// it before Error, its base, because it has to tell the user's own stop from other failures.
class ImportStopped : public Error {
public:
  using Error::Error;
};

} // namespace

// ---------------------------------------------------------------- code pages

QString SourceBytesToText(const QByteArray &bytes, int codePage) {
  // Each source goes through CP1250 first, so one decoder makes the text whatever the file's code
  // page. A value outside the known ones is read as CP1250.
  switch (codePage) {
  case kSourceIso88592:
    return FromCp1250(Iso88592ToCp1250(bytes));
  case kSourceLatin2:
    return FromCp1250(Cp852ToCp1250(bytes));
  default:
    return FromCp1250(bytes);
  }
}

QByteArray TextToSourceBytes(const QString &text, int codePage) {
  const QByteArray cp1250 = ToCp1250(text);
  switch (codePage) {
  case kSourceIso88592:
    return Cp1250ToIso88592(cp1250);
  case kSourceLatin2:
    return Cp1250ToCp852(cp1250);
  default:
    return cp1250;
  }
}

// ---------------------------------------------------------------- joins

QString JoinText(const ImportJoin &join) {
  return join.source + kArrow + join.target;
}

// Splits at the first arrow, so "3 -> Kwota" gives source "3" and target "Kwota". A line with no
// arrow, or with one side blank, gives no join.
std::optional<ImportJoin> ParseJoin(const QString &line) {
  const qsizetype at = line.indexOf(kArrow);
  if (at <= 0)
    return std::nullopt;
  ImportJoin j{line.left(at).trimmed(), line.mid(at + kArrow.size()).trimmed()};
  if (j.source.isEmpty() || j.target.isEmpty())
    return std::nullopt;
  return j;
}

// Lines that are no join are dropped without an error, so the result can be shorter than the
// input.
QList<ImportJoin> ParseJoins(const QStringList &lines) {
  QList<ImportJoin> joins;
  for (const QString &l : lines)
    if (auto j = ParseJoin(l))
      joins.append(*j);
  return joins;
}

// Takes off just a count at the very end: "NIP <2>" becomes "NIP", while "A <2> B" stays as it is.
QString StripJoinCount(const QString &item) {
  static const QRegularExpression count(QStringLiteral(" <\\d+>$"));
  QString s = item;
  s.remove(count);
  return s;
}

// Old counts are stripped before new ones are set, so the function can be fed its own output. With
// two joins from NIP, "NIP <1>" becomes "NIP <2>"; with none left it becomes "NIP". Names match
// without regard to case.
QStringList SourceItemsWithCounts(const QStringList &names, const QList<ImportJoin> &joins) {
  QStringList items;
  for (const QString &item : names) {
    const QString name = StripJoinCount(item);
    int n = 0;
    for (const ImportJoin &j : joins)
      n += j.source.compare(name, Qt::CaseInsensitive) == 0 ? 1 : 0;
    items.append(n > 0 ? QStringLiteral("%1 <%2>").arg(name).arg(n) : name);
  }
  return items;
}

QString TargetTypeName(const Field &field) {
  switch (field.type()) {
  case FieldType::Alpha:
    return QStringLiteral("String (%1)").arg(field.size());
  case FieldType::Short:
    return QStringLiteral("SmallInt");
  case FieldType::Long:
    return QStringLiteral("Integer");
  case FieldType::Number:
    return QStringLiteral("Float");
  case FieldType::Money:
    return QStringLiteral("Currency");
  case FieldType::Logical:
    return QStringLiteral("Boolean");
  case FieldType::Date:
    return QStringLiteral("Date");
  case FieldType::Time:
    return QStringLiteral("Time");
  case FieldType::Timestamp:
    return QStringLiteral("DateTime");
  case FieldType::Memo:
    return QStringLiteral("Memo (%1)").arg(field.size());
  case FieldType::FmtMemo:
    return QStringLiteral("FormattedMemo");
  case FieldType::Graphic:
    return QStringLiteral("Bitmap");
  case FieldType::Blob:
    return QStringLiteral("Blob");
  case FieldType::Bytes:
    return QStringLiteral("Bytes");
  case FieldType::AutoInc:
    return QStringLiteral("AutoInc");
  }
  // Reached just for a type value that none of the cases names.
  return QStringLiteral("???");
}

// ---------------------------------------------------------------- settings

QString ImportIniPath(ImportKind kind) {
  // Every kind other than Text shares the DBF settings file.
  return ResolvePathNoCase(Vars().MainDir, kind == ImportKind::Text ? QStringLiteral("BIN/ImpExTxt.ini")
                                                                    : QStringLiteral("BIN/ImpExDbf.ini"));
}

QString ImportSection(const QString &tableName) {
  return QStringLiteral("Imp_") + tableName;
}

namespace {

// Reads a list kept in one ini value, the reverse of the JoinLines call in WriteImportSettings. A
// missing key and an empty value both give an empty list, and blank lines inside the value are
// dropped.
QStringList StoredLines(const IniDocument &doc, const QString &section, const QString &key) {
  const QString v = doc.Value(section, key).value_or(QString());
  if (v.isEmpty())
    return {};
  QStringList lines = ini::SplitLines(v).split(QStringLiteral("\r\n"));
  lines.removeAll(QString());
  return lines;
}

// A missing key or any text other than 1 or true, in either case of letters, counts as false.
bool StoredBool(const IniDocument &doc, const QString &section, const QString &key) {
  const QString v = doc.Value(section, key).value_or(QString()).trimmed();
  return v == QLatin1String("1") || v.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
}

} // namespace

ImportSettings ReadImportSettings(const QString &iniPath, const QString &section, ImportKind kind) {
  const IniDocument doc = IniFile(iniPath).Read();
  ImportSettings s;
  // The default serves only a missing key. A key stored empty stays empty, so a user's choice of
  // no separator or no delimiter survives being saved and read back.
  auto text = [&](const char *key, const QString &def) {
    return doc.Value(section, QString::fromLatin1(key)).value_or(def);
  };
  s.fileName = text("FileName", {});
  // Brings the stored number into the range of code pages: "7" becomes 2, "-1" becomes 0, and text
  // that is no number becomes 0.
  s.codePage = std::clamp(ini::ParseInteger(text("PL", QStringLiteral("0"))).value_or(0), 0, 2);
  s.sourceList = StoredLines(doc, section, QStringLiteral("SourceList"));
  s.joinedList = StoredLines(doc, section, QStringLiteral("JoinedList"));
  s.zlk = StoredBool(doc, section, QStringLiteral("ZLk"));
  s.olk = StoredBool(doc, section, QStringLiteral("OLk"));
  if (kind == ImportKind::FirmDbf)
    s.bankAccountField = text("RachunekBankowy", {});
  if (kind == ImportKind::Text) {
    // The marks are single characters, since the cutting and parsing below look at the first one
    // alone.
    s.separator = text("Separator", s.separator).left(1);
    s.delimiter = text("Delimiter", s.delimiter).left(1);
    s.tab = StoredBool(doc, section, QStringLiteral("Tab"));
    s.dateFormat = text("DateFormat", s.dateFormat).left(10);
    s.dateSeparator = text("DateSeparator", s.dateSeparator).left(1);
    s.decimalSeparator = text("DecimalSeparator", s.decimalSeparator).left(1);
  }
  return s;
}

void WriteImportSettings(const QString &iniPath, const QString &section, ImportKind kind,
                         const ImportSettings &s) {
  // The keys written depend on the kind just as in ReadImportSettings, so a key added here needs
  // its reading there. Keys of another kind are left as they are in the section.
  IniFile(iniPath).Update([&](IniDocument &doc) {
    auto put = [&](const char *key, const QString &value) {
      doc.SetValue(section, QString::fromLatin1(key), value);
    };
    auto flag = [](bool b) { return b ? QStringLiteral("1") : QStringLiteral("0"); };
    put("FileName", s.fileName);
    put("PL", QString::number(s.codePage));
    put("SourceList", ini::JoinLines(s.sourceList.join(QStringLiteral("\r\n"))));
    put("JoinedList", ini::JoinLines(s.joinedList.join(QStringLiteral("\r\n"))));
    put("ZLk", flag(s.zlk));
    put("OLk", flag(s.olk));
    if (kind == ImportKind::FirmDbf)
      put("RachunekBankowy", s.bankAccountField);
    if (kind == ImportKind::Text) {
      put("Separator", s.separator);
      put("Delimiter", s.delimiter);
      put("Tab", flag(s.tab));
      put("DateFormat", s.dateFormat);
      put("DateSeparator", s.dateSeparator);
      put("DecimalSeparator", s.decimalSeparator);
    }
  });
}

// ---------------------------------------------------------------- text lines

namespace {

// Cuts characters up to U+0020 from both ends and leaves those inside alone. Unlike
// QString::trimmed it keeps a non-breaking space, U+00A0. A text made of nothing else comes out
// empty.
QString TrimControls(const QString &s) {
  qsizetype b = 0, e = s.size();
  while (b < e && s[b].unicode() <= 0x20)
    ++b;
  while (e > b && s[e - 1].unicode() <= 0x20)
    --e;
  return s.mid(b, e - b);
}

} // namespace

// Returns field n, counted from 1, of one line. Fixed widths win over a delimiter, and a delimiter
// over a separator; with none of them set the result is empty. A field beyond the last is empty
// too, not an error.
QString CutTextField(const QString &line, int n, const TextCutter &cutter) {
  if (n < 1)
    return {};
  QString out;
  if (cutter.fixed) {
    qint64 start = 0;
    // The field starts where the widths before it end: with widths 3, 5 and 2, field 3 starts at 8
    // and takes 2 characters. Negative widths count as 0, and the 64-bit sum cannot overflow on
    // large ones.
    for (int i = 0; i < n - 1 && i < cutter.lengths.size(); ++i)
      start += std::max(0, cutter.lengths[i]);
    const int length = n <= cutter.lengths.size() ? std::max(0, cutter.lengths[n - 1]) : 0;
    if (start < line.size())
      out = line.mid(start, length);
    return TrimControls(out);
  }
  const QChar delimiter = cutter.delimiter.isEmpty() ? QChar() : cutter.delimiter[0];
  const QChar separator =
      cutter.tab ? QChar(u'\t') : (cutter.separator.isEmpty() ? QChar() : cutter.separator[0]);
  // With a delimiter, values are counted by their opening marks and the text between them is
  // ignored, the separator included. In "a";5;"b" field 2 is therefore b, as the bare 5 is not
  // counted.
  if (!cutter.delimiter.isEmpty()) {
    bool inside = false;
    int count = 0;
    for (qsizetype i = 0; i < line.size(); ++i) {
      const QChar c = line[i];
      if (c == delimiter) {
        // Inside a value a doubled delimiter stands for one, as the text exports write it.
        if (inside && i + 1 < line.size() && line[i + 1] == delimiter) {
          if (count == n)
            out.append(c);
          // Steps over the second mark of the pair, which would otherwise be taken for the end of
          // the value.
          ++i;
          continue;
        }
        if (inside && count == n)
          break;
        inside = !inside;
        count += inside ? 1 : 0;
      } else if (inside && count == n) {
        out.append(c);
      }
    }
    return TrimControls(out);
  }
  if (cutter.tab || !cutter.separator.isEmpty()) {
    // Counting starts at 1 because the first field has no separator before it. In a;;c field 2 is
    // empty and field 3 is c.
    int count = 1;
    for (const QChar c : line) {
      if (c == separator) {
        if (count == n)
          break;
        ++count;
      } else if (count == n) {
        out.append(c);
      }
    }
  }
  return TrimControls(out);
}

// Fills fields 1 to count in one pass over the line, with the same result that CutTextField gives
// for each number. The two have to be changed together. The caller's list may hold the previous
// row, so it is sized and emptied first.
void CutTextFields(const QString &line, int count, const TextCutter &cutter, QList<QString> &fields) {
  fields.resize(std::max(count, 0));
  for (QString &f : fields)
    f.clear();
  if (count < 1)
    return;
  if (cutter.fixed) {
    for (int n = 1; n <= count; ++n)
      fields[n - 1] = CutTextField(line, n, cutter);
    return;
  }
  // The walk of CutTextField, each field's text taken as runs of the line between its marks.
  const QChar *p = line.constData();
  const qsizetype size = line.size();
  // Appends the run [from, to) to field n. Numbers outside 1 to count are ignored, which lets the
  // walks below pass a field they no longer need.
  auto add = [&](int n, qsizetype from, qsizetype to) {
    if (n >= 1 && n <= count && to > from)
      fields[n - 1].append(p + from, to - from);
  };
  if (!cutter.delimiter.isEmpty()) {
    const QChar delimiter = cutter.delimiter[0];
    bool inside = false;
    int n = 0;
    qsizetype from = 0;
    for (qsizetype i = 0; i < size; ++i) {
      if (p[i] != delimiter)
        continue;
      if (inside && i + 1 < size && p[i + 1] == delimiter) {
        // The run takes the first mark of the pair and the next one starts after the second. In
        // "a""b" the runs are [1, 3) and [4, 5), which join to a"b.
        add(n, from, i + 1);
        from = ++i + 1;
      } else if (inside) {
        add(n, from, i);
        inside = false;
        if (n >= count)
          break;
      } else {
        inside = true;
        ++n;
        from = i + 1;
      }
    }
    // A value whose closing mark is missing runs to the end of the line.
    if (inside)
      add(n, from, size);
  } else if (cutter.tab || !cutter.separator.isEmpty()) {
    const QChar separator = cutter.tab ? QChar(u'\t') : cutter.separator[0];
    int n = 1;
    qsizetype from = 0;
    for (qsizetype i = 0; i < size && n <= count; ++i)
      if (p[i] == separator) {
        add(n++, from, i);
        from = i + 1;
      }
    // The last field has no separator after it, so it is added here. If the loop stopped because
    // enough fields were found, n is already count + 1 and add ignores it.
    add(n, from, size);
  }
  for (QString &f : fields)
    f = TrimControls(f);
}

// Splits at LF and drops a CR before it. A break at the end of the file adds no empty line, but
// blank lines in the middle stay: "a\r\n\r\nb" gives a, an empty line and b. The last line keeps
// its CR when no LF follows.
QList<QByteArray> SplitFileLines(const QByteArray &bytes) {
  QList<QByteArray> lines;
  qsizetype from = 0;
  while (from < bytes.size()) {
    qsizetype end = bytes.indexOf('\n', from);
    const qsizetype next = end < 0 ? bytes.size() : end + 1;
    if (end < 0)
      end = bytes.size();
    QByteArray line = bytes.mid(from, end - from);
    if (line.endsWith('\r') && next <= bytes.size() && end < bytes.size())
      line.chop(1);
    lines.append(line);
    from = next;
  }
  return lines;
}

// Reads a date of exactly three parts and throws on anything else, empty text included. With
// format DD-MM-RRRR and separator "-", the text 5-3-24 gives 5 March 2024.
QDate ParseImportDate(const QString &text, const QString &format, const QString &separator) {
  const QString t = text.trimmed();
  auto fail = [&]() -> QDate { throw Error(QStringLiteral("'%1' nie jest poprawną datą").arg(text)); };
  if (separator.isEmpty() || t.isEmpty())
    return fail();
  // The Polish year letter R is treated as Y, so RRRR-MM-DD gives the order YMD.
  const QString f = format.toUpper().replace(QLatin1Char('R'), QLatin1Char('Y'));
  // The first of D, M and Y in the format decides the order, as the program's date reading does.
  QString order = QStringLiteral("MDY");
  for (const QChar c : f) {
    if (c == u'D') {
      order = QStringLiteral("DMY");
      break;
    }
    if (c == u'M') {
      order = QStringLiteral("MDY");
      break;
    }
    if (c == u'Y') {
      order = QStringLiteral("YMD");
      break;
    }
  }
  const QStringList parts = t.split(separator[0]);
  if (parts.size() != 3)
    return fail();
  int day = 0, month = 0, year = 0;
  for (int i = 0; i < 3; ++i) {
    const QString &p = parts[i];
    const int maxDigits = order[i] == u'Y' ? 4 : 2;
    if (p.isEmpty() || p.size() > maxDigits)
      return fail();
    // Checked by hand so that signs, inner blanks and digits of other scripts are refused.
    for (const QChar c : p)
      if (c < u'0' || c > u'9')
        return fail();
    // A year of one or two digits belongs to the 2000s, so 99 means 2099; a longer one is taken as
    // written.
    const int v = p.toInt();
    if (order[i] == u'D')
      day = v;
    else if (order[i] == u'M')
      month = v;
    else
      year = p.size() <= 2 ? 2000 + v : v;
  }
  const QDate d(year, month, day);
  if (!d.isValid() || year < 1)
    return fail();
  return d;
}

// Returns the amount in Money's own units. A comma or dot that is not the chosen decimal separator
// is refused and not skipped: with "," set, 1234,50 is read as 1234.50, but 1.234,50 throws. With
// no separator set, a comma or dot of any sort is refused.
qint64 ParseImportAmount(const QString &text, const QString &decimalSeparator) {
  QString t = text.trimmed();
  const QChar dec = decimalSeparator.isEmpty() ? QChar() : decimalSeparator[0];
  auto fail = [&]() -> qint64 { throw Error(QStringLiteral("'%1' nie jest poprawną kwotą").arg(text)); };
  for (const QChar c : std::as_const(t))
    if ((c == u',' || c == u'.') && c != dec)
      return fail();
  if (!dec.isNull())
    t.replace(dec, QLatin1Char('.'));
  const std::optional<Money> m = Money::TryParse(t);
  if (!m)
    return fail();
  return m->units();
}

// ---------------------------------------------------------------- DBF rows

namespace {

// Assigns the digits of a DBF number according to the target's type. They stay text up to the
// conversion, so money does not pass through a double.
void SetNumberText(Field &target, const QString &number) {
  switch (target.type()) {
  case FieldType::Money:
    target.setMoneyUnits(Money::Parse(number).units());
    return;
  case FieldType::Short:
  case FieldType::Long:
  case FieldType::AutoInc: {
    // A number with decimals is rounded as the engine's float-to-integer assignment does.
    const std::optional<Money> m = Money::TryParse(number);
    if (m) {
      // Rounded(0) still counts in Money units, so the division by kScale gives the whole number:
      // 12.7 becomes 13.
      target.setInteger((m->Rounded(0).units()) / Money::kScale);
      return;
    }
    // Text that Money cannot read is left to the field's own conversion.
    target.setValue(number);
    return;
  }
  case FieldType::Logical:
    target.setBoolean(number.toDouble() != 0);
    return;
  default:
    target.setValue(number);
  }
}

} // namespace

namespace {

// A text of the source as the register may keep it: NUL bytes and other control characters (a
// padding or damage of the file) become blanks and the ends are trimmed, as the text import trims
// its fields; a memo keeps its line breaks and tabs.
QString CleanSourceText(const QString &text, bool memo) {
  QString out = text;
  for (QChar &c : out) {
    const char16_t u = c.unicode();
    if ((u < 0x20 || u == 0x7F) && !(memo && (u == u'\r' || u == u'\n' || u == u'\t')))
      c = QLatin1Char(' ');
  }
  if (!memo)
    return TrimControls(out);
  // A memo loses trailing blanks but keeps its leading ones. As control characters were turned
  // into blanks above, NUL padding at its end goes too.
  qsizetype e = out.size();
  while (e > 0 && out[e - 1] == u' ')
    --e;
  out.truncate(e);
  return out;
}

} // namespace

// Rows come either from a table already loaded or, with the constructor below, from a reader on
// the file. Each accessor picks table_ if it is set and reader_ otherwise, so one of them has to
// exist.
DbfImportRows::DbfImportRows(DbfTable table, int codePage) : table_(std::move(table)), codePage_(codePage) {}

DbfImportRows::DbfImportRows(const QString &path, int codePage)
    : reader_(std::make_unique<DbfReader>(path)), codePage_(codePage) {}

DbfImportRows::~DbfImportRows() = default;

int DbfImportRows::count() const {
  return table_ ? table_->recordCount() : reader_->recordCount();
}

qint64 DbfImportRows::expectedBytes() const {
  return table_ ? table_->textBytes() : reader_->textBytes();
}

QString DbfImportRows::sourcePath() const {
  return table_ ? table_->path() : reader_->path();
}

const QList<DbfFieldDef> &DbfImportRows::fields() const {
  return table_ ? table_->fields() : reader_->fields();
}

int DbfImportRows::fieldIndex(const QString &name) const {
  return table_ ? table_->fieldIndex(name) : reader_->fieldIndex(name);
}

DbfValue DbfImportRows::value(int row, int field) {
  return table_ ? table_->value(row, field) : reader_->value(row, field);
}

// Sets the joined fields of the table's current record, which the caller has already put into
// insert state. Other fields keep what the insert gave them. The cached field positions are
// checked by table, field count and number of joins, so a caller passes the same joins for all
// rows.
void DbfImportRows::fill(int row, ZTable &table, const QList<ImportJoin> &joins) {
  // The joins' fields are found by name once an import, not once a row.
  if (resolvedFor_ != &table || resolvedFields_ != table.fieldCount() || resolved_.size() != joins.size()) {
    resolved_.clear();
    // Cleared before the search and set again after it, so that an exception on an unknown field
    // leaves no half-built list that looks ready.
    resolvedFor_ = nullptr;
    for (const ImportJoin &join : joins) {
      const int source = fieldIndex(join.source);
      if (source < 0)
        throw Error(QStringLiteral("Brak pola %1 w pliku źródłowym").arg(join.source));
      resolved_.append({source, table.fieldByName(join.target).index()});
    }
    resolvedFor_ = &table;
    resolvedFields_ = table.fieldCount();
  }
  for (const auto &[source, targetIndex] : std::as_const(resolved_)) {
    Field &target = table.field(targetIndex);
    // Set before the assignment, so it names the field at work even if the value is refused.
    lastTarget = target.displayLabel();
    const DbfValue v = value(row, source);
    switch (v.kind) {
    case DbfValue::Kind::Null:
      target.clear();
      break;
    case DbfValue::Kind::Text: {
      // Type M is a DBF memo, whose line breaks and tabs are kept; in other text fields they
      // become blanks.
      const QString s = CleanSourceText(SourceBytesToText(v.text, codePage_), fields()[source].type == 'M');
      if (target.type() == FieldType::Money)
        target.setMoneyUnits(Money::Parse(s).units());
      else
        target.setValue(s);
      break;
    }
    case DbfValue::Kind::Number:
      SetNumberText(target, QString::fromLatin1(v.text));
      break;
    case DbfValue::Kind::Date:
      // A text column cannot take the date as such, so it gets the date as day, month and year;
      // logical values below are likewise written out as words.
      if (IsTextType(target.type()))
        target.setString(FormatDateDMY(v.date));
      else
        target.setDate(v.date);
      break;
    case DbfValue::Kind::Logical:
      if (IsTextType(target.type()))
        target.setString(v.logical ? QStringLiteral("True") : QStringLiteral("False"));
      else
        target.setBoolean(v.logical);
      break;
    }
  }
}

// Reads one source field by name, whether or not it is joined. A null value gives an empty text,
// while an unknown field throws.
QString DbfImportRows::text(int row, const QString &field) {
  const int i = fieldIndex(field);
  if (i < 0)
    throw Error(QStringLiteral("Brak pola %1 w pliku źródłowym").arg(field));
  const DbfValue v = value(row, i);
  return v.kind == DbfValue::Kind::Null ? QString()
                                        : CleanSourceText(SourceBytesToText(v.text, codePage_), false);
}

// ---------------------------------------------------------------- text rows

struct TextFileLines::Reader {
  QFile file;
  // What was read of the file and not yet given as lines: buffer[from, buffer.size()).
  QByteArray buffer;
  qsizetype from = 0;
  // Until this is set, bytes without an LF may be just the first part of a line, so next reads on
  // and does not return them.
  bool ended = false;

  // The next line with its line break (none at the end of the file); false at the end.
  bool next(QByteArray &line) {
    // Looks for an LF in the unread bytes, and failing that reads another piece and looks again. A
    // line longer than one piece of 256 KiB makes the buffer grow until its end is found.
    for (;;) {
      const char *start = buffer.constData() + from;
      const qsizetype left = buffer.size() - from;
      if (const void *end = std::memchr(start, '\n', size_t(left))) {
        const qsizetype length = static_cast<const char *>(end) - start + 1;
        line = QByteArray(start, length);
        from += length;
        return true;
      }
      if (ended) {
        if (left == 0)
          return false;
        line = QByteArray(start, left);
        from = buffer.size();
        return true;
      }
      // The bytes already given out are removed first, so the buffer holds no more than the
      // unfinished line and the new piece.
      buffer.remove(0, from);
      from = 0;
      const qsizetype had = buffer.size();
      constexpr qsizetype kPiece = qsizetype(1) << 18;
      buffer.resize(had + kPiece);
      const qint64 got = file.read(buffer.data() + had, kPiece);
      buffer.resize(had + std::max<qint64>(got, 0));
      ended = got <= 0;
    }
  }
  bool rewind() {
    // The buffered bytes belong to the old file position and have to go together with it.
    buffer.clear();
    from = 0;
    ended = false;
    return file.seek(0);
  }
};

namespace {

QString OpenFailure(const QString &path, const QFile &f) {
  return QStringLiteral("Błąd otwarcia pliku ") + path + QStringLiteral(" (") + f.errorString() +
         QStringLiteral(")");
}

} // namespace

TextFileLines::TextFileLines(const QString &path) : path_(path), reader_(std::make_unique<Reader>()) {
  QFile &f = reader_->file;
  f.setFileName(path);
  // Reader keeps a buffer of its own, so QFile's is turned off.
  if (!f.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
    throw Error(OpenFailure(path, f));
  // Counted at the start, for the progress: one line a line break, and a last one without it.
  QByteArray chunk;
  // Starting with a line break makes an empty file count 0 lines. "a\nb" has one break and ends in
  // b, so it counts 2, the same as "a\nb\n".
  char last = '\n';
  qint64 lines = 0;
  while (!(chunk = f.read(1 << 20)).isEmpty()) {
    lines += chunk.count('\n');
    last = chunk.back();
  }
  if (last != '\n')
    ++lines;
  if (lines > std::numeric_limits<int>::max())
    throw Error(QStringLiteral("Plik ") + path + QStringLiteral(" ma zbyt wiele wierszy"));
  count_ = static_cast<int>(lines);
  // Counting has moved the file to its end, so line() needs it back at the start.
  if (!reader_->rewind())
    throw Error(OpenFailure(path, f));
}

// Reader is defined in this source alone, and unique_ptr needs the full type to delete it, so the
// destructor cannot move to the header.
TextFileLines::~TextFileLines() = default;

// Reads forward from next_, the index of the first line not yet given out. Rows asked for in
// rising order cost one pass; after row 4 next_ is 5, so asking for row 4 again rewinds and reads
// from the beginning.
QByteArray TextFileLines::line(int row) {
  if (row < next_) {
    if (!reader_->rewind())
      throw Error(OpenFailure(path_, reader_->file));
    next_ = 0;
  }
  QByteArray l;
  while (next_ <= row) {
    if (!reader_->next(l))
      throw Error(QStringLiteral("Błąd odczytu pliku ") + path_);
    ++next_;
  }
  // As SplitFileLines: the line break goes, and a CR before it; a CR that ends the file stays.
  if (l.endsWith('\n')) {
    l.chop(1);
    if (l.endsWith('\r'))
      l.chop(1);
  }
  return l;
}

TextImportRows::TextImportRows(QList<QByteArray> lines, int codePage, TextCutter cutter, QString dateFormat,
                               QString dateSeparator, QString decimalSeparator, QString sourcePath)
    : lines_(std::move(lines)), sourcePath_(std::move(sourcePath)), codePage_(codePage),
      cutter_(std::move(cutter)), dateFormat_(std::move(dateFormat)),
      dateSeparator_(std::move(dateSeparator)), decimalSeparator_(std::move(decimalSeparator)) {
  // Each line with its line break, as the file holds it.
  for (const QByteArray &line : lines_)
    bytes_ += line.size() + 2;
}

// Lines are read from the file as fill asks for them, so the whole file is not held in memory. A
// set file_ tells fill to use it in place of lines_.
TextImportRows::TextImportRows(const QString &path, int codePage, TextCutter cutter, QString dateFormat,
                               QString dateSeparator, QString decimalSeparator)
    : bytes_(QFileInfo(path).size()), sourcePath_(path), file_(std::make_unique<TextFileLines>(path)),
      codePage_(codePage), cutter_(std::move(cutter)), dateFormat_(std::move(dateFormat)),
      dateSeparator_(std::move(dateSeparator)), decimalSeparator_(std::move(decimalSeparator)) {}

TextImportRows::~TextImportRows() = default;

void TextImportRows::fill(int row, ZTable &table, const QList<ImportJoin> &joins) {
  if (resolvedFor_ != &table || resolvedFields_ != table.fieldCount() || resolved_.size() != joins.size()) {
    resolved_.clear();
    resolvedFor_ = nullptr;
    highestField_ = 0;
    for (const ImportJoin &join : joins) {
      bool ok = false;
      // A text file has no field names, so the join's source is a field number, such as "3".
      const int n = join.source.toInt(&ok);
      if (!ok || n < 1 || n > kTextFieldCount)
        throw Error(QStringLiteral("Błędny numer pola źródłowego: %1").arg(join.source));
      resolved_.append({n, table.fieldByName(join.target).index()});
      // Cutting stops at the highest joined number: joins from fields 2 and 5 have the first 5
      // cut. It also keeps the index n - 1 into cut_ in range.
      highestField_ = std::max(highestField_, n);
    }
    resolvedFor_ = &table;
    resolvedFields_ = table.fieldCount();
  }
  const QString line = SourceBytesToText(file_ ? file_->line(row) : lines_.value(row), codePage_);
  // The line is cut once for all its joins.
  CutTextFields(line, highestField_, cutter_, cut_);
  for (const auto &[n, targetIndex] : std::as_const(resolved_)) {
    Field &target = table.field(targetIndex);
    // Control bytes inside a value (a NUL, an escape) become blanks, as in a DBF file's text field.
    const QString text = CleanSourceText(cut_[n - 1], false);
    // Amounts and dates are read by the import's own separators and format, and other types by the
    // field itself. An empty date field is refused by ParseImportDate, so it is not stored as no
    // date.
    switch (target.type()) {
    case FieldType::Money:
      target.setMoneyUnits(ParseImportAmount(text, decimalSeparator_));
      break;
    case FieldType::Date:
      target.setDate(ParseImportDate(text, dateFormat_, dateSeparator_));
      break;
    default:
      target.setValue(text);
      break;
    }
    lastTarget = target.displayLabel();
  }
}

// ---------------------------------------------------------------- the run

void CheckRoomForImport(const ImportRows &rows, const QString &databaseFolder) {
  const qint64 expected = rows.expectedBytes();
  if (expected <= 0)
    return;
  // Asks for twice the expected bytes and 1 MiB more: a source of 10 MiB needs 21 MiB. An unknown
  // source size or unknown free space skips the check and does not block the import.
  const qint64 need = 2 * expected + (qint64(1) << 20);
  const std::optional<int64_t> free = CurrentDiskInfo().FreeBytes(databaseFolder);
  if (free && *free < need)
    throw Error(
        QStringLiteral("Brak miejsca na dysku na import pliku %1: potrzeba około %2 MB, wolne %3 MB (%4)")
            .arg(QDir::toNativeSeparators(rows.sourcePath()))
            .arg(FormatSizeNumber(double(need) / 1048576.0))
            .arg(FormatSizeNumber(double(*free) / 1048576.0))
            .arg(QDir::toNativeSeparators(databaseFolder)));
}

namespace {

// The row is inserted as any other: its identifier, stamps and the table's own new-record values
// come from the table layer. With `bulk` the view is left alone until the end.
void ImportOneRow(const ImportRequest &r, ImportRows &rows, int row, BulkInsert *bulk) {
  ZTable &t = *r.table;
  // RunImport keeps the table silent, and that silence is lifted for the insert alone, so that the
  // new record gets its usual values. The guard ends with the branch.
  if (bulk) {
    bulk->insertLoud();
  } else {
    ZTable::SilentGuard ordinary(t, false);
    t.insert();
  }
  try {
    rows.fill(row, t, r.joins);
  } catch (...) {
    // A value that cannot be converted drops the record and goes straight up to RunImport, ending
    // the import without a question. The offer to continue below covers the later steps only.
    if (t.state() != DatasetState::Browse)
      t.cancel();
    throw;
  }
  // A row whose work is its one INSERT leaves nothing behind when it fails, whether before the
  // statement (the checks) or in it (the engine takes back a failed statement by itself), so it can
  // be skipped without a savepoint of its own. Work that may write elsewhere first (the table's own
  // rule, the firm's bank account) keeps one.
  std::optional<Database::Transaction> rowWork;
  if ((r.runBeforePost && t.beforePost) || r.extraFields)
    rowWork.emplace(*t.database());
  // Compared in the handler with the count after a failure, to learn whether the failed row had
  // already written something.
  const qint64 changesBefore = t.database()->changesMade();
  try {
    if (r.runBeforePost && t.beforePost)
      t.beforePost(t);
    if (r.extraFields)
      r.extraFields(rows, row, t);
    // Comes after beforePost and extraFields, so the check digits are worked out from the account
    // fields those steps leave. A table that lacks either of the two digit fields is passed over.
    if (r.zlk || r.olk) {
      if (t.findField(tf::Lk) && t.findField(tf::ZLk)) {
        if (r.zlk)
          t.fieldByName(tf::ZLk).setString(NrbCheckDigits(t.fieldByName(tf::PayerAccount).asString(), 0));
        if (r.olk)
          t.fieldByName(tf::Lk).setString(NrbCheckDigits(
              t.fieldByName(tf::BankNo).asString() + t.fieldByName(tf::PayeeAccount).asString(), 0));
      }
    }
    PostChecked(t);
    if (rowWork)
      rowWork->commit();
  } catch (const std::exception &e) {
    // The failed record is dropped before the question, as the next row's insert needs the table
    // back in browse state.
    if (t.state() != DatasetState::Browse)
      t.cancel();
    const Error *error = dynamic_cast<const Error *>(&e);
    const QString text = error                             ? error->text()
                         : dynamic_cast<const Abort *>(&e) ? QStringLiteral("Operacja przerwana")
                                                           : QString::fromUtf8(e.what());
    // When the engine took the whole import back, going on would commit each next row by itself.
    if (t.database()->transactionLost())
      throw ImportStopped(text + QStringLiteral("\r\n") + TransactionLostError().text());
    // A row that failed after part of it was written cannot be skipped without its savepoint: the
    // import ends, and the whole of it is taken back.
    if (!rowWork && t.database()->changesMade() != changesBefore)
      throw ImportStopped(text);
    // After a yes the function returns normally and RunImport goes on with the next row. A rowWork
    // that was not committed takes back what the row wrote.
    if (ConfirmMsg(QStringLiteral("Wystąpił błąd: ") + text + QStringLiteral(". Kontynuować?"), MbYesNo) !=
        IdYes)
      throw ImportStopped(text);
  }
}

// Runs the import inside one transaction, with the table detached and silent. The transaction is
// declared after the two guards, so on leaving it ends before they are undone.
void RunImport(const ImportRequest &r, bool deleteRows) {
  ZTable &t = *r.table;
  ZTable::DisableGuard detached(t, 2, t.filter());
  ZTable::SilentGuard silent(t);
  Database::Transaction work(*t.database());
  try {
    // Deleting belongs to the same transaction as the import, so a failure later, even in opening
    // the source, brings the old rows back. The filter is lifted first so that rows it hides are
    // deleted too, and restored even if the deletion throws.
    if (deleteRows) {
      t.SetFilter(QString());
      struct Restore {
        ZTable &t;
        ~Restore() { t.RestoreFilter(); }
      } restore{t};
      t.DeleteAllRecords();
    }
    std::unique_ptr<ImportRows> rows = r.openRows();
    CheckRoomForImport(*rows, t.database()->folder());
    const int n = rows->count();
    BulkIdBlock ids(t, n);
    // The firm's row cannot change while the import holds the write lock: read once.
    TDM::FirmRowHold firm;
    // A table with its own order places each row by the one before: row by row, as a user would.
    std::optional<BulkInsert> bulk;
    if (!t.HasJ())
      bulk.emplace(t);
    for (int i = 0; i < n; ++i) {
      ImportOneRow(r, *rows, i, bulk ? &*bulk : nullptr);
      // Progress after the row just done: with 3 rows it reports 33, 67 and 100. An empty source
      // does not enter the loop, so n is not 0 here.
      const int percent = static_cast<int>(std::lround(double(i + 1) * 100.0 / n));
      if (r.step && !r.step(percent, QStringLiteral("Import: ") + rows->lastTarget))
        throw ImportStopped(QStringLiteral("Import przerwany przez użytkownika"));
    }
    // The rows are committed before bulk brings the view up to date.
    work.commit();
    if (bulk)
      bulk->finish();
  } catch (...) {
    // The rows the transaction took back must not stay in the cursor.
    try {
      // An error in this tidying up is swallowed, so that the failure which ended the import is
      // the one reported.
      if (t.state() != DatasetState::Browse)
        t.cancel();
      t.refresh();
    } catch (const std::exception &) {
    }
    throw;
  }
}

} // namespace

QString ImportArchiveQuestion() {
  // The menu path is added only if the hook is set and says that archiving is available.
  const auto &available = ListHooks().archiveAvailable;
  const QString command =
      available && available() ? QStringLiteral(" (Menu główne-Zbiory-Archiwizacja)") : QString();
  return QStringLiteral(
             "Przed importem danych z zewnętrznego pliku ZALECANE JEST WYKONANIE ARCHIWUM DANYCH") +
         command + QStringLiteral(". Wykonałeś już archiwizację i chcesz kontynuować?");
}

// Returns true after a full import and also after the user's own stop. It returns false if a
// question is refused or the import fails in another way, and throws if no fields are joined.
bool StartImport(const ImportRequest &r) {
  ZTable &t = *r.table;
  if (ConfirmMsg(ImportArchiveQuestion(), MbYesNoCancel | MbDefButton3) != IdYes)
    return false;
  if (r.joins.isEmpty())
    throw Error(QStringLiteral("Najpierw połącz pola docelowe ze źródłowymi"));
  t.EnsureOpen();
  t.checkBrowseMode();
  int count = 0;
  {
    // Counts with the filter off, so the questions below speak of all the rows that a deletion
    // would reach. Restore puts the filter back before the controls are enabled again, also when
    // counting throws.
    t.disableControls();
    t.SetFilter(QString());
    struct Restore {
      ZTable &t;
      ~Restore() {
        t.RestoreFilter();
        t.enableControls();
      }
    } restore{t};
    count = t.recordCount();
  }
  const QString name = t.OutTableName();
  bool deleteRows = false;
  // No at this question keeps the old rows and adds the new ones, while Cancel ends the call. Yes
  // needs a second confirmation, and refusing that one ends the call as well; it does not fall
  // back to keeping the rows.
  if (count > 0 && r.offerDelete) {
    const int a =
        ConfirmMsg(QStringLiteral("W oknie %1 jest już %2 pozycji. Usunąć je przed importem danych?")
                       .arg(name)
                       .arg(count),
                   MbYesNoCancel | MbDefButton3);
    if (a == IdCancel)
      return false;
    if (a == IdYes) {
      if (ConfirmMsg(
              QStringLiteral("Usuwasz BEZPOWROTNIE I NIEODWRACALNIE %1 %2 z okna %3. Nieświadome wykonanie "
                             "tej operacji MOŻE SPOWODOWAĆ NIEPRAWIDŁOWĄ PRACĘ PROGRAMU. Kontynuować?")
                  .arg(count)
                  .arg(NounFormForCount(QStringLiteral("pozycja"), count), name),
              MbYesNo | MbDefButton2) != IdYes)
        return false;
      deleteRows = true;
    }
  } else if (count > 0) {
    if (ConfirmMsg(QStringLiteral("W oknie %1 jest już %2 pozycji. Kontynuować?").arg(name).arg(count),
                   MbYesNo | MbDefButton2) != IdYes)
      return false;
  }
  if (ConfirmMsg(QStringLiteral(
                     "Rozpoczynasz import danych z zewnętrznego pliku. Operacja taka jest NIEODWRACALNA. "
                     "Nieświadome wykonanie tej operacji MOŻE SPOWODOWAĆ NIEPRAWIDŁOWĄ PRACĘ PROGRAMU. Na "
                     "pewno chcesz zaimportować dane?"),
                 MbYesNo | MbDefButton2) != IdYes)
    return false;
  // From here on exceptions derived from std::exception are turned into text, so running(false)
  // below is reached after a failure too.
  if (r.running)
    r.running(true);
  QString failure;
  bool stopped = false;
  try {
    RunImport(r, deleteRows);
  } catch (const ImportStopped &e) {
    failure = e.text();
    // The user's stop is known by its message alone, so this text and the one RunImport throws
    // have to stay the same.
    stopped = e.text() == QStringLiteral("Import przerwany przez użytkownika");
  } catch (const Error &e) {
    failure = e.text();
  } catch (const Abort &) {
    failure = QStringLiteral("Operacja przerwana");
  } catch (const std::exception &e) {
    failure = QString::fromUtf8(e.what());
  }
  if (r.running)
    r.running(false);
  try {
    // RunImport has returned, so its transaction and guards have ended and the table shows what
    // was really stored. A failure to refresh must not hide the result message.
    t.refresh();
  } catch (const std::exception &) {
  }
  if (failure.isEmpty()) {
    InfoMsg(QStringLiteral("OK. Import zakończony pomyślnie"));
    return true;
  }
  ErrorMsg(QStringLiteral("Błąd. Import przerwany\r\n\r\n") + failure);
  return stopped;
}

} // namespace dz
