/*
 * Writes dataset rows as HTML tables in code page 1250: a plain or styled export, a styled list
 * with a grand total, and a grouped report that can be split into one page per outermost group.
 * The cell markup of a column is built once and repeated on each row; a list or export value goes
 * from its stored bytes into the file where possible and through QString otherwise. The report
 * reads its fields instead, keeping one set of sums over its pages. For the previews, page
 * defaults are set before the shades are read, and columns, fields and options are complete before
 * the first page is written.
 */
#include "reports/zest_html.h"

#include "data/tdm.h"
#include "documents/preview_files.h"
#include "documents/rtf_reader.h"
#include "foundation/codepage.h"
#include "foundation/money.h"
#include "foundation/polish_text.h"
#include "foundation/print_shades.h"
#include "foundation/progress.h"
#include "foundation/progvars.h"
#include "reports/export_files.h"

#include <QDir>
#include <QLocale>

#include <cmath>
#include <stdexcept>
#include <string_view>

namespace dz {

using namespace export_files;

namespace {

QString Escaped(const QString &text) {
  return text.toHtmlEscaped();
}

// Declares only what differs from the page's own face, so a plain black column in the page font
// and size gets no style attribute, just its ALIGN. The size is compared as text, so `pageSize`
// has to be a bare number such as "8", without a unit.
QString CellStyle(const ListColumn &c, const HtmlExportOptions &o) {
  QStringList decl;
  // MS Sans Serif at 9 points counts as 8, so on a page of size 8 such a column declares no size.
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
  // The two low bits are read together, 1 for bold and 2 for italic. A fontStyle of 7 gives an
  // underline from bit 4 and, since 7 & 3 is 3, bold with italic.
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
  // 0 is left, 1 right and 2 centre; the clamp keeps a value outside that range from reading past
  // the table, so 5 is centred.
  return out + QLatin1String(aligns[std::clamp(c.alignment, 0, 2)]);
}

// A null amount prints as zero, "0,00". The thousands are parted by a no-break space, which keeps
// a browser from wrapping an amount in the middle.
QString HtmlAmount(const Field &f) {
  const Money m = Money::FromUnits(f.isNull() ? 0 : f.asMoneyUnits());
  return m.Format(2, QLatin1Char(','), QChar(0x00A0));
}

// The general way to a cell's HTML, through the field itself. A column without a field gives the
// row number when it is named "Lp." and nothing otherwise. Text is escaped before line breaks
// become <BR>; in the other order the tags themselves would be escaped and show as text.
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
    // The memo's lines are parted by \x01 for a moment, a character that escaping leaves alone, so
    // it can still be found afterwards and turned into <BR>.
    return Escaped(MemoFieldToString(f->asString(), true, QStringLiteral("\x01")))
        .replace(QChar(1), QStringLiteral("<BR>"));
  default:
    // Reached only by types without a case above: a text column named "Lp." shows its own value, a
    // numeric one the running row number.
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

// A text cell's value: the statement's own bytes where the rows kept them.
QString CellText(const Cell &cell) {
  return cell.utf8 != nullptr ? QString::fromUtf8(cell.utf8, cell.utf8Size) : cell.text;
}

// A text cell's code page 1250 bytes in `bytes`, as the page's writer would make of its text;
// false for stored bytes QString would have to mend first.
bool CellBytes(const Cell &cell, std::string &bytes) {
  // The caller lends the same buffer to cell after cell, so what the last one left has to go
  // first.
  bytes.clear();
  if (cell.utf8 != nullptr)
    return AppendCp1250(bytes, cell.utf8, cell.utf8Size, false);
  AppendCp1250(bytes, cell.text, false);
  return true;
}

// What becomes "<BR>" as the bytes are escaped: a CR LF pair of a styled text, or in a memo every
// CR and \x01 once the memo is cut at its end mark and its LFs dropped.
enum class Breaks { None, CrLf, Memo };

// Code page 1250 bytes into the page with <, >, & and " escaped as QString::toHtmlEscaped does:
// no other byte of the code page is any of these four.
void AppendHtmlBytes(TargetFile &out, std::string_view bytes, Breaks breaks) {
  // The bytes any of the three ways may write otherwise.
  static const std::array<bool, 256> kMarked = [] {
    std::array<bool, 256> t{};
    for (const unsigned char b : {'<', '>', '&', '"', '\r', '\n', '\x01', '\0'})
      t[b] = true;
    return t;
  }();
  // `from` is the first byte not yet written. `put` writes the run before `at`, then the
  // replacement, and moves `from` past the bytes it replaces. For "a<b" the mark at 1 writes "a"
  // and "&lt;" and sets `from` to 2, and the last line of the function writes "b".
  size_t from = 0;
  auto put = [&](size_t at, QLatin1StringView with, size_t skip) {
    out.AppendBytes(QByteArrayView(bytes.data() + from, qsizetype(at - from)));
    out.Append(with);
    from = at + skip;
  };
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (!kMarked[static_cast<unsigned char>(bytes[i])])
      continue;
    switch (bytes[i]) {
    case '<':
      put(i, QLatin1StringView("&lt;"), 1);
      break;
    case '>':
      put(i, QLatin1StringView("&gt;"), 1);
      break;
    case '&':
      put(i, QLatin1StringView("&amp;"), 1);
      break;
    case '"':
      put(i, QLatin1StringView("&quot;"), 1);
      break;
    case '\r':
      // In a memo the CR alone makes the break and the LF after it is dropped below, so a CR LF
      // pair gives one <BR> and an LF on its own leaves nothing.
      if (breaks == Breaks::Memo) {
        put(i, QLatin1StringView("<BR>"), 1);
      } else if (breaks == Breaks::CrLf && i + 1 < bytes.size() && bytes[i + 1] == '\n') {
        // Both bytes of the pair are replaced, so `i` steps over the LF as well. A CR without an
        // LF stays in the text as it is.
        put(i, QLatin1StringView("<BR>"), 2);
        ++i;
      }
      break;
    case '\x01':
      if (breaks == Breaks::Memo)
        put(i, QLatin1StringView("<BR>"), 1);
      break;
    case '\n':
      if (breaks == Breaks::Memo)
        put(i, QLatin1StringView(), 1);
      break;
    case '\0':
      if (breaks == Breaks::Memo) {
        // The end mark cuts the memo: the run before it is written and the function returns at
        // once, since the closing write would bring back what follows the mark.
        put(i, QLatin1StringView(), 0);
        return;
      }
      break;
    default:
      break;
    }
  }
  out.AppendBytes(QByteArrayView(bytes.data() + from, qsizetype(bytes.size() - from)));
}

// A memo's bytes as they stand: on one line with nothing HTML would read otherwise.
bool PlainMemoBytes(std::string_view bytes) {
  for (const char b : bytes)
    if (b == '\0' || b == '\r' || b == '\n' || b == '<' || b == '>' || b == '&' || b == '"')
      return false;
  return true;
}

// What a word of a text held: a byte beyond ASCII, or one of the four marks or a control byte. The
// marks go in pairs one bit apart: '<' 0x3C and '>' 0x3E, '"' 0x22 and '&' 0x26.
struct HtmlSeen {
  // Only the top bit of each byte counts in both words. The lower bits hold leftovers of the
  // arithmetic, so the reader has to mask with kHighs.
  uint64_t high = 0, marks = 0;
  [[gnu::always_inline]] void operator()(uint64_t w) {
    high |= w;
    // Setting the one bit in which a pair differs lets a single comparison find both marks: 0x3C |
    // 0x02 is 0x3E, and 0x22 | 0x04 is 0x26. The last term finds bytes below 0x20: 0x0D - 0x20
    // wraps to 0xED, and ANDed with ~0x0D, 0xF2, leaves the top bit set, while 0x41 gives 0x20
    // with the top bit clear.
    marks |= ZeroBytes((w | kOnes * 0x02) ^ kOnes * 0x3E) | ZeroBytes((w | kOnes * 0x04) ^ kOnes * 0x26) |
             ((w - kOnes * 0x20) & ~w);
  }
};

// A stored text's UTF-8 bytes laid straight into the page where escaping changes none of them:
// copied a word at a time looking for the four marks and any control byte, then beyond ASCII made
// code page 1250 in place. False, with nothing written, for any other text, which takes the way
// above.
bool AppendPlainText(TargetFile &out, const char *utf8, int n) {
  // The in-place way relies on no character beyond ASCII becoming one of the marks.
  static const bool kMarksAscii = [] {
    const auto &table = Cp1250Bytes();
    for (size_t u = 0x80; u < table.size(); ++u)
      if (table[u] == '<' || table[u] == '>' || table[u] == '&' || table[u] == '"' ||
          static_cast<unsigned char>(table[u]) < 0x20)
        return false;
    return true;
  }();
  // The bytes are laid into reserved room that counts as written only after Advance. That is why a
  // return of false leaves the page as it was, even though the copy has already been made.
  char *at = out.Reserve(n);
  if (at == nullptr || !kMarksAscii)
    return false;
  HtmlSeen seen;
  CopyWords(at, utf8, size_t(n), seen);
  // Control bytes are refused along with the marks, so a text with a line break is left to the
  // caller, which knows whether the break becomes <BR>.
  if ((seen.marks & kHighs) != 0)
    return false;
  if ((seen.high & kHighs) == 0) {
    out.Advance(n);
    return true;
  }
  // The conversion starts again from the source and writes over the copy. `n` bytes of room are
  // enough, as a character beyond ASCII takes at least two bytes in UTF-8 and one in code page
  // 1250.
  const int made = Cp1250FromUtf8(at, utf8, n, false);
  if (made < 0)
    return false;
  out.Advance(made);
  return true;
}

void AppendAmountBytes(TargetFile &out, qint64 units, int decimals) {
  char text[64];
  // The text is built at the end of the buffer and `at` is where it starts, so the amount is the
  // 64 - at bytes from there.
  const int at = AmountText(text, units, decimals, QLatin1Char(','), QChar(0x00A0));
  out.AppendBytes(QByteArrayView(text + at, 64 - at));
}

// A column's cell text written straight into the file (see HtmlValue), as code page 1250 bytes
// wherever the value's own bytes give them.
void WriteHtmlValue(TargetFile &out, const ExportRows &rows, size_t i, const ListColumn &lc, bool styled,
                    int number, QString &scratch, std::string &bytes) {
  // A column without a field, or one whose value the row's cell does not hold plainly, takes the
  // general way through HtmlValue. Both ways have to agree on the HTML of a value, so a change to
  // one type's format belongs in both.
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
  switch (c.type) {
  case FieldType::Alpha: {
    if (cell.null)
      return;
    // The ways are tried from the cheapest to the most general: bytes copied as they are, ASCII
    // bytes escaped, bytes converted and then escaped, and last a QString. `styled` is not needed
    // for the first, which refuses texts with line breaks.
    if (cell.utf8 != nullptr && AppendPlainText(out, cell.utf8, cell.utf8Size))
      return;
    // Plain ASCII is its own code page 1250: the statement's bytes are escaped as they are.
    if (cell.utf8 != nullptr && IsAscii(cell.utf8, cell.utf8Size)) {
      AppendHtmlBytes(out, std::string_view(cell.utf8, size_t(cell.utf8Size)),
                      styled ? Breaks::CrLf : Breaks::None);
      return;
    }
    if (CellBytes(cell, bytes)) {
      AppendHtmlBytes(out, bytes, styled ? Breaks::CrLf : Breaks::None);
      return;
    }
    // Reached when the stored bytes are such that QString has to mend them, so here the text is
    // decoded, escaped and only then converted by the writer.
    const QString text = CellText(cell);
    out.Append(styled ? Escaped(text).replace(kCrLf, QStringLiteral("<BR>")) : Escaped(text));
    return;
  }
  case FieldType::Logical:
    out.Append(!cell.null && cell.integer != 0 ? QLatin1StringView("X") : QLatin1StringView("  "));
    return;
  case FieldType::Money:
    AppendAmountBytes(out, cell.null ? 0 : cell.integer, 2);
    return;
  case FieldType::Date:
  case FieldType::Timestamp: {
    char text[10];
    // A null date still writes its empty <nobr> pair, as HtmlValue does for a field without text.
    // A timestamp, or a date that DateText cannot put into the ten characters, goes on to the
    // general text below.
    if (c.type == FieldType::Date && (cell.null || DateText(text, cell))) {
      out.Append(QLatin1StringView("<nobr>"));
      if (!cell.null)
        out.AppendBytes(QByteArrayView(text, 10));
      out.Append(QLatin1StringView("</nobr>"));
      return;
    }
    out.Append(QLatin1StringView("<nobr>"));
    // The caller's string is emptied and filled again, so one buffer serves the values of the
    // whole run.
    scratch.resize(0);
    AppendStoredText(scratch, c.type, cell);
    escaped(scratch);
    out.Append(QLatin1StringView("</nobr>"));
    return;
  }
  case FieldType::Memo:
  case FieldType::FmtMemo:
    if (cell.null)
      return;
    if (cell.utf8 != nullptr && AppendPlainText(out, cell.utf8, cell.utf8Size))
      return;
    if (cell.utf8 != nullptr && IsAscii(cell.utf8, cell.utf8Size) &&
        PlainMemoBytes(std::string_view(cell.utf8, size_t(cell.utf8Size)))) {
      out.AppendBytes(QByteArrayView(cell.utf8, cell.utf8Size));
      return;
    }
    if (CellBytes(cell, bytes)) {
      // `bytes` is in code page 1250 by now; a memo on one line with no marks goes out in one
      // piece, any other is escaped byte by byte with its line ends turned into <BR>.
      if (PlainMemoBytes(bytes))
        out.AppendBytes(QByteArrayView(bytes.data(), qsizetype(bytes.size())));
      else
        AppendHtmlBytes(out, bytes, Breaks::Memo);
      return;
    }
    {
      const QString text = CellText(cell);
      // A memo of one line without marks would come out of the conversion below unchanged, so it
      // is written directly.
      if (OneLineMemo(text) && PlainHtml(text))
        out.Append(text);
      else
        out.Append(Escaped(MemoFieldToString(text, true, QStringLiteral("\x01")))
                       .replace(QChar(1), QStringLiteral("<BR>")));
    }
    return;
  case FieldType::Short:
  case FieldType::Long:
  case FieldType::AutoInc: {
    // A column named "Lp." shows the row's running number in place of the stored value, and does
    // so even where the stored value is null. Any other null number leaves the cell empty.
    const bool numbered = lc.fieldName == QStringLiteral("Lp.");
    if (cell.null && !numbered)
      return;
    // 24 characters hold any 64-bit number, which takes at most 20 with its sign. As with the
    // amounts, the digits sit at the end of the buffer.
    char text[24];
    const int at = DigitsText(text, numbered ? number : cell.integer);
    out.AppendBytes(QByteArrayView(text + at, 24 - at));
    return;
  }
  default:
    if (lc.fieldName == QStringLiteral("Lp.")) {
      out.Append(QString::number(number));
      return;
    }
    scratch.resize(0);
    AppendStoredText(scratch, c.type, cell);
    escaped(scratch);
    return;
  }
}

// The text includes the ">" that ends the opening tag, so nothing may be added to the tag after
// it. White is the table's own background and is left out.
QString ColourAttr(const ListColumn &c) {
  return c.colour.compare(QStringLiteral("#FFFFFF"), Qt::CaseInsensitive) != 0
             ? QStringLiteral(" BGCOLOR=") + c.colour + QLatin1Char('>')
             : QStringLiteral(">");
}

void StyleSheet(TargetFile &out, const HtmlExportOptions &o) {
  // Without frames the borders are white rather than absent, so the cells keep their size and
  // place either way.
  const QString frame = o.frames ? QStringLiteral("#000000") : QStringLiteral("#FFFFFF");
  out.Line(QStringLiteral("  <STYLE type=\"text/css\">"));
  out.Line(QStringLiteral("  body {font-family: ") + o.pageFont + QLatin1Char('}'));
  out.Line(QStringLiteral("  table {font-size: ") + o.pageSize + QStringLiteral("pt; font-family: ") +
           o.pageFont + QStringLiteral(";color: #000000;background-color: #FFFFFF}"));
  struct Class {
    const char *name;
    const char *borders; // t l r b
  };
  // The letters after "styl" are the sides that get a line. Neighbouring cells share theirs: the
  // first cell of a row draws its left side and the later ones do without, so no line is drawn
  // twice.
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

// The leading space lets the attribute be joined directly to a tag name or to an earlier
// attribute.
QString Class(const char *name) {
  return QStringLiteral(" class=\"") + QLatin1String(name) + QLatin1Char('"');
}

// A page's opening up to its <BODY>: the code page, the title (as HTML) and the style sheet when
// the page is styled.
void PageOpening(TargetFile &out, const QString &titleHtml, const HtmlExportOptions *styles) {
  out.Line(QStringLiteral("<HTML>"));
  out.Line(QStringLiteral("<HEAD>"));
  // The page declares windows-1250, so bytes put into it without conversion, such as the columns'
  // prepared opening tags, have to be in that code page already.
  out.Line(
      QStringLiteral("  <META HTTP-EQUIV=\"content-type\" CONTENT=\"text/html; charset=windows-1250\">"));
  out.Line(QStringLiteral("  <TITLE>") + titleHtml + QStringLiteral("</TITLE>"));
  if (styles != nullptr)
    StyleSheet(out, *styles);
  out.Line(QStringLiteral("</HEAD>"));
  out.Line(QStringLiteral("<BODY>"));
}

// The list's title lines above its table.
void TitleLines(TargetFile &out, const QStringList &lines) {
  out.Line(QStringLiteral("<FONT SIZE=+1>"));
  // The lines go out unescaped: markup in them works, and plain text has to be escaped before it
  // gets here.
  for (const QString &line : lines)
    out.Line(line);
  out.Line(QStringLiteral("</FONT>"));
  out.Line(QStringLiteral("<BR>"));
}

// The table's opening and its row of column captions in the dark shade; a column of width 0 is
// left out.
void TableHead(TargetFile &out, const std::vector<ListColumn> &columns, const QString &shade, bool styled) {
  out.Line(styled ? QStringLiteral("<TABLE ALIGN=CENTER frame=\"void\" cellspacing=0 cellpadding=2>")
                  : QStringLiteral("<TABLE ALIGN=CENTER border=1 cellspacing=0 cellpadding=2>"));
  // `shade` is a whole attribute with its leading space, such as " BGCOLOR=#ececec", or empty for
  // no shade.
  out.Line(QStringLiteral("<TR") + shade + QLatin1Char('>'));
  for (size_t i = 0; i < columns.size(); ++i) {
    if (columns[i].width == 0)
      continue;
    out.Line(QStringLiteral("<TD WIDTH=") + QString::number(columns[i].width) +
             (styled ? Class(i == 0 ? "stylALL" : "stylTRB") : QString()) + QLatin1Char('>') +
             Escaped(columns[i].caption) + QStringLiteral("</TD>"));
  }
  out.Line(QStringLiteral("</TR>"));
}

// A field of tag 1 stays out of every sum.
bool Summable(const Field *f) {
  // Counts and other whole-number types are not summed, as only Money and Number qualify. A column
  // without a field is refused here too, which lets callers read the field of a summable column
  // without a null check.
  return f != nullptr && f->tag() != 1 && (f->type() == FieldType::Money || f->type() == FieldType::Number);
}

// Puts the separator before every third digit of the integer part, never right after a minus.
QString Grouped(const QString &text) {
  // Works from the right, so an insertion does not move the places still to come. For
  // "-1234567,50" the comma is at 8 and separators go in at 5 and then at 2, giving "-1 234
  // 567,50". For "-123,00" the first place is 1, which is not beyond the minus, and nothing is
  // inserted.
  int end = text.indexOf(QLatin1Char(','));
  if (end < 0)
    end = int(text.size());
  const int begin = text.startsWith(QLatin1Char('-')) ? 1 : 0;
  QString out = text;
  for (int i = end - 3; i > begin; i -= 3)
    out.insert(i, QChar(0x00A0));
  return out;
}

// A floating amount rounded to its decimals and grouped.
QString FormatFloat(double value, int decimals) {
  const double scale = std::pow(10.0, decimals);
  const double v = std::round(value * scale) / scale;
  // The point becomes a comma before grouping, because Grouped looks for the comma to find the end
  // of the integer part. 1234.5 with two decimals gives "1 234,50".
  return Grouped(QString::number(v, 'f', decimals).replace(QLatin1Char('.'), QLatin1Char(',')));
}

} // namespace

// An empty font name falls back to Arial and a size of zero or less to 8 points.
TZestHTML::TZestHTML(const QString &filterText, int fontSize, const QString &fontName)
    : filterText_(filterText), pageFont_(fontName.isEmpty() ? QStringLiteral("Arial") : fontName),
      pageSize_(QString::number(fontSize <= 0 ? 8 : fontSize)) {}

// Joins the filled panels from `firstPanel` on; a negative start counts as 0. Panels "A", "" and
// "B" with `highlightedOnly` give "A, B, TYLKO PODŚWIETLONE POZYCJE", and the last part stands
// alone, without a comma, when no panel has text.
QString TZestHTML::FilterText(const QStringList &panelTexts, int firstPanel, bool highlightedOnly) {
  QStringList parts;
  for (int i = std::max(firstPanel, 0); i < panelTexts.size(); ++i)
    if (!panelTexts[i].isEmpty())
      parts << panelTexts[i];
  QString text = parts.join(QStringLiteral(", "));
  if (highlightedOnly) {
    if (!text.isEmpty())
      text += QStringLiteral(", ");
    text += QStringLiteral("TYLKO PODŚWIETLONE POZYCJE");
  }
  return text;
}

// Counts the 0 and # places after the point, up to the semicolon that ends the format's first
// section: "#,##0.00;-#,##0.00" gives 2. No format at all means 2 decimals, a format without a
// point none.
int TZestHTML::FormatDecimals(const QString &displayFormat) {
  if (displayFormat.isEmpty())
    return 2;
  const int dot = displayFormat.indexOf(QLatin1Char('.'));
  if (dot < 0)
    return 0;
  int n = 0;
  for (int i = dot + 1; i < displayFormat.size() && displayFormat[i] != QLatin1Char(';'); ++i)
    if (displayFormat[i] == QLatin1Char('0') || displayFormat[i] == QLatin1Char('#'))
      ++n;
  return n;
}

// Money is formatted without a separator and grouped afterwards. The decimals are held to 0 to 4
// here, so a finer format has to take the Field overload, which goes through a double.
QString TZestHTML::FormatAmount(Money value, int decimals) {
  return Grouped(value.Format(std::clamp(decimals, 0, 4), QLatin1Char(',')));
}

// A null prints as "0,00" whatever the display format says. Money stays exact up to four decimals;
// beyond that, and for other types, the value is rounded as a double.
QString TZestHTML::FormatAmount(const Field &f) {
  if (f.isNull())
    return QStringLiteral("0,00");
  const int decimals = FormatDecimals(f.displayFormat());
  if (f.type() == FieldType::Money && decimals <= 4)
    return FormatAmount(Money::FromUnits(f.asMoneyUnits()), decimals);
  return FormatFloat(f.asFloat(), decimals);
}

// The shortest text that reads back as the same number, so there are no fixed decimals and no
// grouping: 12.5 becomes "12,5" and 3.0 becomes "3".
QString TZestHTML::FloatText(double value) {
  return QString::number(value, 'g', QLocale::FloatingPointShortest)
      .replace(QLatin1Char('.'), QLatin1Char(','));
}

TZestHTML TZestHTML::CreateForQueryForm(const QStringList &panelTexts, bool selectedOnly, int fontSize,
                                        const QString &fontName) {
  return TZestHTML(FilterText(panelTexts, 0, selectedOnly), fontSize, fontName);
}

QString TZestHTML::ShowList(int kind, Dataset &dataset, const std::vector<ListColumn> &columns,
                            const QStringList &titleLines, bool frames, bool portrait,
                            DocumentPreview &preview, const std::function<void()> &afterDefaults) {
  preview.SetPageDefaults(kind, 10, 10, 10, 10, portrait ? 0 : 1, QStringLiteral("Arial"), 10, 1, 2, 3, 0,
                          false);
  if (afterDefaults)
    afterDefaults();
  // The shade texts as the page defaults just left them.
  const ShadeAttributes &attrs = ShadeAttrs();
  const HtmlShades shades{attrs[3], attrs[2], attrs[1], attrs[0]};
  // Hidden columns are taken out before rendering, because RenderList gives the left border to
  // index 0 and spans its full-width row over the count of columns it receives.
  std::vector<ListColumn> visible;
  for (const ListColumn &c : columns)
    if (c.width != 0)
      visible.push_back(c);
  QString file;
  {
    ProgressBegin(100, dataset.recordCount(), QStringLiteral("Wydruk"), false,
                  QStringLiteral("Generowanie podglądu wydruku"));
    // Ends the progress display when the block is left, also when RenderList throws, and in the
    // normal course before the preview is shown.
    struct End {
      ~End() { ProgressEnd(); }
    } end;
    // The percentage is not used: each call moves the display one step, and the false returned
    // after a break request asks the row walk to stop.
    file = RenderList(dataset, visible, titleLines, frames, Vars().WorkDir, shades, [](int) {
      ProgressStep();
      return !ProgressBreakRequested();
    });
  }
  preview.ShowDocument(kind, 0, file, 0);
  return file;
}

// Builds ready HTML: the date as dd-MM-yyyy on the right when asked for, then the escaped titles
// centred, with <BR> between them and none after the last.
QStringList ListPrintHeaderLines(const QStringList &titleLines, bool withDate, const QDate &workingDate) {
  QStringList header;
  if (withDate)
    header << QStringLiteral("<P ALIGN=RIGHT><SPAN style=\"font-family: Arial;font-size:10pt\"><B>") +
                  workingDate.toString(QStringLiteral("dd-MM-yyyy")) + QStringLiteral("</B></SPAN></P>");
  header << QStringLiteral("<CENTER><SPAN style=\"font-family: Arial;font-size:12pt\"><B>");
  for (int i = 0; i < titleLines.size(); ++i)
    header << titleLines[i].toHtmlEscaped() +
                  (i + 1 < titleLines.size() ? QStringLiteral("<BR>") : QString());
  header << QStringLiteral("</B></SPAN></CENTER>");
  return header;
}

// The page number is padded to four digits and followed by a fixed "1": page 12 gives
// "_zest00121.htm". A list and the first page of a report in the same folder therefore share one
// path.
QString ZestPageFile(const QString &workDir, int page) {
  return QDir(workDir).filePath(QStringLiteral("_zest%1").arg(page, 4, 10, QLatin1Char('0')) +
                                QStringLiteral("1.htm"));
}

QString TZestHTML::RenderList(Dataset &dataset, const std::vector<ListColumn> &columns,
                              const QStringList &titleLines, bool frames, const QString &workDir,
                              const HtmlShades &shades, const ExportProgress &progress) {
  const QString path = ZestPageFile(workDir, 1);
  HtmlExportOptions o;
  o.styled = true;
  o.frames = frames;
  o.pageFont = pageFont_;
  o.pageSize = pageSize_;
  // An empty shade would leave the captions looking like the rows, so the list brings its own grey
  // for the heading and the total's captions.
  const QString dark = shades.dark.isEmpty() ? QStringLiteral(" BGCOLOR=#ececec") : shades.dark;
  TargetFile out(path);
  const std::vector<Field *> fields = ColumnFields(dataset, columns);
  const size_t n = columns.size();
  PageOpening(out, QStringLiteral("LISTA"), &o);
  TitleLines(out, titleLines);
  TableHead(out, columns, dark, true);

  std::vector<QString> styles(n);
  std::vector<QByteArray> openings(n); // in code page 1250, made once
  for (size_t i = 0; i < n; ++i) {
    styles[i] = CellStyle(columns[i], o);
    // The opening tag does not change from row to row, so it is built and converted once and
    // copied for each cell. `styles` is kept apart because the total's cells use the style without
    // the column's colour.
    openings[i] = ToCp1250(QStringLiteral("<TD") + Class(i == 0 ? "stylLBR" : "stylBR") + styles[i] +
                           ColourAttr(columns[i]));
  }
  std::vector<Money> moneySums(n);
  std::vector<double> floatSums(n, 0.0);
  // A column without a field keeps 2 decimals; the others follow their display format.
  std::vector<int> decimals(n, 2);
  std::vector<bool> summable(n, false);
  for (size_t i = 0; i < n; ++i) {
    summable[i] = Summable(fields[i]);
    if (fields[i] != nullptr)
      decimals[i] = FormatDecimals(fields[i]->displayFormat());
  }
  int number = 0;
  {
    ExportRows rows(dataset, columns, progress, true);
    rows.keepText();
    QString scratch;
    std::string bytes;
    while (rows.Next()) {
      ++number;
      out.Append(QLatin1StringView("<TR>\r\n"));
      for (size_t i = 0; i < n; ++i) {
        if (columns[i].width == 0)
          continue;
        const ExportColumn &c = rows.column(i);
        out.AppendBytes(openings[i]);
        if (c.field != nullptr && c.plain) {
          // The value as the row's cell holds it (see WriteHtmlValue); amounts by their format.
          const Cell &cell = rows.cell(i);
          // Amounts follow the column's display format here, where WriteHtmlValue would use two
          // decimals. Up to four decimals the whole units are formatted directly; a finer format
          // divides them by kMoneyScale and goes through a double.
          if (c.type == FieldType::Money) {
            if (cell.null)
              out.Append(QLatin1StringView("0,00"));
            else if (decimals[i] <= 4)
              AppendAmountBytes(out, cell.integer, decimals[i]);
            else
              out.Append(FormatFloat(double(cell.integer) / kMoneyScale, decimals[i]));
          } else {
            WriteHtmlValue(out, rows, i, columns[i], true, number, scratch, bytes);
          }
          // A null adds nothing, even in an amount column where the cell shows "0,00".
          if (summable[i] && !cell.null) {
            if (c.type == FieldType::Money)
              moneySums[i] += Money::FromUnits(cell.integer);
            else
              floatSums[i] += cell.other.toDouble();
          }
        } else {
          const Field *f = c.field;
          out.Append(f != nullptr && f->type() == FieldType::Money ? FormatAmount(*f)
                                                                   : HtmlValue(f, columns[i], true, number));
          // `summable[i]` has to be tested first: it is false for a column without a field, which
          // keeps a null `f` from being read.
          if (summable[i] && !f->isNull()) {
            if (f->type() == FieldType::Money)
              moneySums[i] += Money::FromUnits(f->asMoneyUnits());
            else
              floatSums[i] += f->asFloat();
          }
        }
        out.Append(QLatin1StringView("</TD>\r\n"));
      }
      out.Append(QLatin1StringView("</TR>\r\n"));
    }
  }
  out.Line(QStringLiteral("<TR><TD COLSPAN=") + QString::number(n) +
           QStringLiteral(" HEIGHT=1 class=\"stylT\"></TD></TR>"));

  // The grand total: captions over the summed columns, then the sums; the other cells close the
  // box of summed cells on its left.
  auto nextSummable = [&](size_t i) {
    // The first printed column after `i` decides, so hidden ones in between are passed over; after
    // the last printed column the answer is false.
    for (size_t j = i + 1; j < n; ++j)
      if (columns[j].width != 0)
        return Summable(fields[j]);
    return false;
  };
  auto emptyCell = [&](size_t i) {
    // Sum cells after the first column draw no left side, so the empty cell before one draws it as
    // its own right side. With columns name, quantity and value of which only quantity is summed,
    // the name's cell gets stylR and the value's cell no class.
    return QStringLiteral("<TD") + (nextSummable(i) ? Class("stylR") : QString()) + QStringLiteral("></TD>");
  };
  out.Line(QStringLiteral("<TR>"));
  for (size_t i = 0; i < n; ++i) {
    if (columns[i].width == 0)
      continue;
    out.Line(Summable(fields[i])
                 ? QStringLiteral("<TD") + Class(i == 0 ? "stylALL" : "stylTRB") + QLatin1Char(' ') + dark +
                       QLatin1Char('>') + Escaped(columns[i].caption) + QStringLiteral("</TD>")
                 : emptyCell(i));
  }
  out.Line(QStringLiteral("</TR>"));
  out.Line(QStringLiteral("<TR>"));
  for (size_t i = 0; i < n; ++i) {
    if (columns[i].width == 0)
      continue;
    if (!Summable(fields[i])) {
      out.Line(emptyCell(i));
      continue;
    }
    // Amounts take the decimals of their column's display format; floating sums are printed with
    // as many digits as they have.
    const QString sum = fields[i]->type() == FieldType::Money
                            ? FormatAmount(moneySums[i], FormatDecimals(fields[i]->displayFormat()))
                            : FloatText(floatSums[i]);
    out.Line(QStringLiteral("<TD") + Class(i == 0 ? "stylLBR" : "stylBR") + styles[i] + QLatin1Char('>') +
             sum + QStringLiteral("</TD>"));
  }
  out.Line(QStringLiteral("</TR>"));
  out.Line(QStringLiteral("</TABLE>"));
  out.Line(QStringLiteral("<BR>"));
  out.Line(QStringLiteral("</BODY>"));
  out.Line(QStringLiteral("</HTML>"));
  // Commit comes after the last line, so an exception anywhere above leaves the function without
  // it.
  out.Commit();
  return path;
}

// Writes the rows with neither title lines nor totals, and takes its look from `o` alone. Hidden
// columns may be in the list here; they are skipped both in the heading and in the rows.
void TZestHTML::ExportHtml(Dataset &dataset, const std::vector<ListColumn> &columns, const QString &path,
                           const HtmlExportOptions &o, const ExportProgress &progress) {
  TargetFile out(path);
  PageOpening(out, QStringLiteral("ZESTAWIENIE"), o.styled ? &o : nullptr);
  TableHead(out, columns, o.darkShade, o.styled);

  std::vector<QByteArray> openings(columns.size()); // in code page 1250, made once
  for (size_t i = 0; i < columns.size(); ++i) {
    const ListColumn &c = columns[i];
    QString td = QStringLiteral("<TD");
    if (o.styled)
      td += (i == 0 ? QStringLiteral(" class=\"stylLBR\"") : QStringLiteral(" class=\"stylBR\"")) +
            CellStyle(c, o);
    openings[i] = ToCp1250(td + ColourAttr(c));
  }
  // An unstyled table relies on border=1, and the no-break space gives an empty cell content so
  // that browsers draw its frame.
  const QLatin1StringView close =
      o.styled ? QLatin1StringView("</TD>\r\n") : QLatin1StringView("&nbsp;</TD>\r\n");
  ExportRows rows(dataset, columns, progress);
  rows.keepText();
  QString scratch;
  std::string bytes;
  int number = 0;
  while (rows.Next()) {
    ++number;
    out.Append(QLatin1StringView("<TR>\r\n"));
    for (size_t i = 0; i < columns.size(); ++i) {
      if (columns[i].width == 0)
        continue;
      out.AppendBytes(openings[i]);
      WriteHtmlValue(out, rows, i, columns[i], o.styled, number, scratch, bytes);
      out.Append(close);
    }
    out.Append(QLatin1StringView("</TR>\r\n"));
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

void ExportHtmlFile(Dataset &dataset, const std::vector<ListColumn> &columns, const QString &path,
                    const HtmlExportOptions &options, const ExportProgress &progress) {
  // ExportHtml reads the options and not the object's own font and size, so the constructor's
  // fallbacks to 8 points and Arial do not reach the file.
  TZestHTML(QString(), options.pageSize.toInt(), options.pageFont)
      .ExportHtml(dataset, columns, path, options, progress);
}

// ---- the report printout

namespace {

// These three tables are indexed by grouping level, 0 being the outermost, and hold field names of
// the report definition. They have to match it letter for letter; the Polish letters are read as
// UTF-8.
const char *const kGroupCaptionFields[3] = {"Z podziałem na 1", "Z podziałem na 2", "Z podziałem na 3"};
const char *const kGroupNameFields[3] = {"ZPodzialemNa1FN", "ZPodzialemNa2FN", "ZPodzialemNa3FN"};
const char *const kGroupSummaryFields[3] = {"GF1Summary", "GF2Summary", "GF3Summary"};

// A definition without the field reads as an empty text, which the callers take as "not set".
QString DefinitionText(const Dataset &d, const char *name) {
  const Field *f = d.findField(QString::fromUtf8(name));
  return f == nullptr ? QString() : f->asString();
}

// A missing or null field counts as false, so an option has to be switched on in the definition to
// take effect.
bool DefinitionFlag(const Dataset &d, const char *name) {
  const Field *f = d.findField(QString::fromUtf8(name));
  return f != nullptr && !f->isNull() && f->asBoolean();
}

QString DateText(const QDate &d) {
  return d.isValid() ? d.toString(QStringLiteral("dd-MM-yyyy")) : QString();
}

// An invalid colour becomes black. Each part is padded to two hex digits, so 255, 128, 0 gives
// "#FF8000" and a part of 5 gives "05" rather than "5".
QString ColourText(const QColor &c) {
  if (!c.isValid())
    return QStringLiteral("#000000");
  return QStringLiteral("#%1%2%3")
      .arg(c.red(), 2, 16, QLatin1Char('0'))
      .arg(c.green(), 2, 16, QLatin1Char('0'))
      .arg(c.blue(), 2, 16, QLatin1Char('0'))
      .toUpper();
}

// How a summary row closes the box of summed cells in a column that holds no sum.
enum class SummaryKind { InnerFollowed, InnerLast, Level1, Closing };

// One report page set: the columns, the grouping and the sums that run over every page.
struct ReportRun {
  QString name;
  bool frames = false;
  bool firmHeading = false;
  // Which levels print a summary row. AddSums also reads this, so a level without a summary
  // collects nothing.
  std::array<bool, 3> groupSummary{};
  bool totalSummary = false;
  int levels = 0;
  std::array<bool, 3> levelExists{};
  std::array<QString, 3> caption;
  // Set for exactly those levels whose `levelExists` is true; the others stay null and must not be
  // read.
  std::array<Field *, 3> groupField{};
  QStringList header, footer;
  QStringList firmLines;
  QString firmTown;
  QDate date;
  HtmlShades shades;
  QString dark;
  HtmlExportOptions options;

  // The vectors from here on run in parallel, one entry per column. ShowReport fills the first two
  // and Prepare the rest.
  std::vector<ListColumn> columns;
  std::vector<Field *> fields;
  std::vector<bool> summable;
  std::vector<QString> styles;
  std::vector<QString> openings;
  // Sums per level (0-2) and the grand total (3), per column.
  std::array<std::vector<Money>, 4> money;
  std::array<std::vector<double>, 4> floats;

  // Needs `columns`, `fields` and `options` filled in. It also zeroes the sums, the grand total
  // among them, so it runs once before the first page and not between pages.
  void Prepare() {
    const size_t n = columns.size();
    summable.assign(n, false);
    styles.assign(n, QString());
    openings.assign(n, QString());
    for (size_t i = 0; i < n; ++i) {
      summable[i] = Summable(fields[i]);
      styles[i] = CellStyle(columns[i], options);
      openings[i] =
          QStringLiteral("<TD") + Class(i == 0 ? "stylLBR" : "stylBR") + styles[i] + ColourAttr(columns[i]);
    }
    for (int k = 0; k < 4; ++k) {
      money[size_t(k)].assign(n, Money());
      floats[size_t(k)].assign(n, 0.0);
    }
  }
  // The next printed column after i, or -1.
  int NextVisible(size_t i) const {
    for (size_t j = i + 1; j < columns.size(); ++j)
      if (columns[j].width != 0)
        return int(j);
    return -1;
  }
  // Slots 0 to 2 are the levels' sums and 3 is the grand total. The column has to be a summable
  // one, since its field is read without a check.
  QString SumText(size_t i, int slot) const {
    if (fields[i]->type() == FieldType::Money)
      return TZestHTML::FormatAmount(money[size_t(slot)][i],
                                     TZestHTML::FormatDecimals(fields[i]->displayFormat()));
    return TZestHTML::FloatText(floats[size_t(slot)][i]);
  }
  const QString &LevelShade(int level) const {
    return level == 0 ? shades.medium : level == 1 ? shades.light : shades.white;
  }

  // Prints the sums of one level and then clears them for the next group. Each level collects its
  // own sums in AddSums, so clearing an inner one does not touch the outer: inner groups of 10 +
  // 20 and 5 print 30 and 5, and the level around them still prints 35.
  void SummaryRow(TargetFile &out, int level, SummaryKind kind) {
    const bool closing = kind == SummaryKind::Closing;
    out.Line(QStringLiteral("<TR>"));
    for (size_t i = 0; i < columns.size(); ++i) {
      if (columns[i].width == 0)
        continue;
      if (summable[i]) {
        const QString cell = LevelShade(level) + Class(i == 0 ? "stylLBR" : "stylBR") + styles[i] +
                             QLatin1Char('>') + SumText(i, level) + QStringLiteral("</TD>");
        // The closing rows break the line inside the tag. The break is mere white space between
        // the tag name and its attributes, so the cell reads the same.
        if (closing) {
          out.Line(QStringLiteral("  <TD"));
          out.Line(QLatin1Char(' ') + cell);
        } else {
          out.Line(QStringLiteral("  <TD ") + cell);
        }
        money[size_t(level)][i] = Money();
        floats[size_t(level)][i] = 0.0;
        continue;
      }
      const int next = NextVisible(i);
      const char *cls = nullptr;
      if (next >= 0) {
        // An empty cell draws its right side when a sum stands next to it. The innermost rows with
        // no outer summary below them also draw the bottom line, which otherwise that outer row
        // would follow.
        const bool nextSummable = summable[size_t(next)];
        if (kind == SummaryKind::InnerLast)
          cls = nextSummable ? "stylBR" : "stylB";
        else if (nextSummable)
          cls = "stylR";
      }
      const QString attr = cls ? Class(cls) : QString();
      switch (kind) {
      case SummaryKind::InnerFollowed:
      case SummaryKind::InnerLast:
        out.Line(QStringLiteral("  <TD") + attr + QStringLiteral(">&nbsp;</TD>"));
        break;
      case SummaryKind::Level1:
        out.Line(QStringLiteral("<TD") + attr + QStringLiteral(">&nbsp;</TD>"));
        break;
      case SummaryKind::Closing:
        out.Line(QStringLiteral("  <TD"));
        out.Line(attr + QStringLiteral(">&nbsp;</TD>"));
        break;
      }
    }
    out.Line(QStringLiteral("</TR>"));
  }

  // `level` must exist. Level 0 is set off by a thin spacer row and gets a full box; inner levels
  // hang on the row above without a top line and are indented by two or four no-break spaces.
  void GroupRow(TargetFile &out, int level, const QString &value) {
    const QString n = QString::number(columns.size());
    const QString text = Escaped(caption[size_t(level)]) + QStringLiteral(": <B>") + Escaped(value) +
                         QStringLiteral("</B></TD></TR>");
    if (level == 0) {
      out.Line(QStringLiteral("<TR><TD COLSPAN=") + n + QStringLiteral(" HEIGHT=1> </TD></TR>"));
      out.Line(QStringLiteral("<TR") + shades.medium + QStringLiteral("><TD COLSPAN=") + n +
               Class("stylALL") + QLatin1Char('>') + text);
    } else {
      out.Line(QStringLiteral("<TR") + (level == 1 ? shades.light : shades.white) +
               QStringLiteral("><TD COLSPAN=") + n + Class("stylLBR") + QLatin1Char('>') +
               (level == 1 ? QStringLiteral("&nbsp;&nbsp;") : QStringLiteral("&nbsp;&nbsp;&nbsp;&nbsp;")) +
               text);
    }
  }

  void GrandTotal(TargetFile &out) const {
    // The same layout as the total of RenderList: a row of captions over the summed columns, then
    // the sums, with the empty cells closing the box on its left.
    auto emptyCell = [&](size_t i) {
      const int next = NextVisible(i);
      return QStringLiteral("<TD") + (next >= 0 && summable[size_t(next)] ? Class("stylR") : QString()) +
             QStringLiteral("></TD>");
    };
    out.Line(QStringLiteral("<TR>"));
    for (size_t i = 0; i < columns.size(); ++i) {
      if (columns[i].width == 0)
        continue;
      out.Line(summable[i]
                   ? QStringLiteral("<TD") + Class(i == 0 ? "stylALL" : "stylTRB") + QLatin1Char(' ') + dark +
                         QLatin1Char('>') + Escaped(columns[i].caption) + QStringLiteral("</TD>")
                   : emptyCell(i));
    }
    out.Line(QStringLiteral("</TR>"));
    out.Line(QStringLiteral("<TR>"));
    for (size_t i = 0; i < columns.size(); ++i) {
      if (columns[i].width == 0)
        continue;
      out.Line(summable[i] ? QStringLiteral("<TD") + Class(i == 0 ? "stylLBR" : "stylBR") + styles[i] +
                                 QLatin1Char('>') + SumText(i, 3) + QStringLiteral("</TD>")
                           : emptyCell(i));
    }
    out.Line(QStringLiteral("</TR>"));
  }

  // Call it for summable columns only, once per row. A null adds nothing.
  void AddSums(size_t i) {
    const Field *f = fields[i];
    if (f->isNull())
      return;
    const bool isMoney = f->type() == FieldType::Money;
    const Money m = isMoney ? Money::FromUnits(f->asMoneyUnits()) : Money();
    const double d = isMoney ? 0.0 : f->asFloat();
    for (int k = 0; k < 4; ++k) {
      // The value goes into every slot whose sum is to be printed, the levels by their own flags
      // and slot 3 by `totalSummary`; the others stay at zero.
      if (k < 3 ? !groupSummary[size_t(k)] : !totalSummary)
        continue;
      if (isMoney)
        money[size_t(k)][i] += m;
      else
        floats[size_t(k)][i] += d;
    }
  }

  // One page file; false when the user stopped the rows (the page is then the last).
  bool Page(Dataset &ds, const QString &path, bool firstPage, bool lastPage, const ExportProgress &progress,
            bool &stopped) {
    TargetFile out(path);
    const size_t n = columns.size();
    PageOpening(out, QStringLiteral("Zestawienie: ") + Escaped(UpperCasePL(name)), &options);
    // The firm's heading and the title lines belong to the first page alone, while the column
    // captions below are repeated on each page.
    if (firstPage && firmHeading) {
      out.Line(QStringLiteral("<BASEFONT SIZE=+1>"));
      out.Line(
          QStringLiteral("<TABLE WIDTH=\"100%\" ALIGN=CENTER frame=\"void\" cellspacing=2 cellpadding=0>"));
      out.Line(QStringLiteral("<TR>"));
      out.Line(QStringLiteral("  <TD WIDTH=\"60%\" ROWSPAN=2><B>"));
      out.Line(QStringLiteral("    <DIV style=\"font-size:12pt\">"));
      for (int i = 0; i < firmLines.size(); ++i)
        out.Line(Escaped(firmLines[i]) + (i + 1 < firmLines.size() ? QStringLiteral("<BR>") : QString()));
      out.Line(QStringLiteral("    </DIV>"));
      out.Line(QStringLiteral("  </B></TD>"));
      out.Line(QStringLiteral("  <TD WIDTH=\"20%\" ALIGN=RIGHT VALIGN=BOTTOM> <DIV "
                              "style=\"font-size:8pt\">Miejscowość:</DIV></TD>"));
      out.Line(QStringLiteral("  <TD VALIGN=BOTTOM><DIV style=\"font-size:10pt\"><B>") + Escaped(firmTown) +
               QStringLiteral("</B></DIV></TD>"));
      out.Line(QStringLiteral("</TR>"));
      out.Line(QStringLiteral("<TR>"));
      out.Line(QStringLiteral("  <TD ALIGN=RIGHT VALIGN=TOP> <DIV style=\"font-size:8pt\">Data:</DIV></TD>"));
      out.Line(QStringLiteral("  <TD VALIGN=TOP><DIV style=\"font-size:10pt\"><B>") + DateText(date) +
               QStringLiteral("</B></DIV></TD>"));
      out.Line(QStringLiteral("</TR>"));
      out.Line(QStringLiteral("</TABLE>"));
      out.Line(QStringLiteral("<BASEFONT SIZE=-1>"));
      out.Line(QStringLiteral("<BR>"));
    }
    if (firstPage)
      TitleLines(out, header);
    TableHead(out, columns, dark, true);

    // These are local to the page, so each page starts with no open group: its first row breaks
    // every existing level and prints all their captions again. Only the sums live on in the run.
    std::array<QString, 3> previous;
    bool started = false;
    int number = 0;
    bool walked = true;
    // Remembers the last answer of the callback, as that is how the page learns after the loop
    // whether the user stopped it. An empty callback means go on.
    const ExportProgress watched = [&](int percent) {
      walked = !progress || progress(percent);
      return walked;
    };
    {
      RowWalk walk(ds, watched, true);
      while (walk.Next()) {
        std::array<QString, 3> current;
        std::array<bool, 3> broke{};
        for (int k = 0; k < 3; ++k) {
          if (!levelExists[size_t(k)])
            continue;
          current[size_t(k)] = groupField[size_t(k)]->displayText();
          // An outer break carries its inner level with it. When the rows go from (A, X) to (B, X)
          // the inner text is the same, yet its group ends too, because X under B is another group
          // than X under A.
          broke[size_t(k)] =
              !started || current[size_t(k)] != previous[size_t(k)] || (k > 0 && broke[size_t(k - 1)]);
        }
        // A level that does not exist passes an outer break on to the inner ones.
        for (int k = 1; k < 3; ++k)
          if (!levelExists[size_t(k)])
            broke[size_t(k)] = broke[size_t(k - 1)];
        if (started) {
          // Sums go out before the new row is added and before its captions are written, so they
          // cover just the group that ended. The order is innermost first, and a row knows from
          // `summed` whether an outer summary follows right under it.
          auto summed = [&](int k) {
            return levelExists[size_t(k)] && broke[size_t(k)] && groupSummary[size_t(k)];
          };
          if (summed(2))
            SummaryRow(out, 2, summed(1) || summed(0) ? SummaryKind::InnerFollowed : SummaryKind::InnerLast);
          if (summed(1))
            SummaryRow(out, 1, summed(0) ? SummaryKind::InnerFollowed : SummaryKind::InnerLast);
          if (summed(0))
            SummaryRow(out, 0, SummaryKind::Level1);
        }
        // Captions go the other way, outermost first, so that the inner ones stand below the group
        // they belong to.
        for (int k = 0; k < 3; ++k) {
          if (!levelExists[size_t(k)] || !broke[size_t(k)])
            continue;
          GroupRow(out, k, current[size_t(k)]);
          // The numbers in "Lp." restart with each outermost group and run on through the inner
          // ones.
          if (k == 0)
            number = 0;
        }
        ++number;
        out.Line(QStringLiteral("<TR>"));
        for (size_t i = 0; i < n; ++i) {
          if (columns[i].width == 0)
            continue;
          const Field *f = fields[i];
          out.Append(openings[i]);
          // Amounts follow their field's display format here, not the two fixed decimals of
          // HtmlValue.
          out.Append(f != nullptr && f->type() == FieldType::Money ? TZestHTML::FormatAmount(*f)
                                                                   : HtmlValue(f, columns[i], true, number));
          out.Line(QStringLiteral("</TD>"));
          if (summable[i])
            AddSums(i);
        }
        out.Line(QStringLiteral("</TR>"));
        previous = current;
        started = true;
      }
    }
    stopped = !walked;
    const bool last = lastPage || stopped;
    // The groups still open at the end of the rows get their sums here, innermost first, since no
    // later row will break them. It also runs on a page without rows, where the sums are zero.
    for (int k = 2; k >= 0; --k)
      if (levelExists[size_t(k)] && groupSummary[size_t(k)])
        SummaryRow(out, k, SummaryKind::Closing);
    out.Line(QStringLiteral("<TR><TD COLSPAN=") + QString::number(n) +
             QStringLiteral(" HEIGHT=1 class=\"stylT\"></TD></TR>"));
    // Slot 3 has been collecting since the first page, so the total is printed once, on the last
    // one. After a stop it covers the rows read so far.
    if (last && totalSummary)
      GrandTotal(out);
    out.Line(QStringLiteral("</TABLE>"));
    out.Line(QStringLiteral("<BR>"));
    if (last) {
      out.Line(QStringLiteral("<FONT SIZE=+1>"));
      for (const QString &line : footer)
        out.Line(line);
      out.Line(QStringLiteral("</FONT>"));
    }
    out.Line(QStringLiteral("</BODY>"));
    out.Line(QStringLiteral("</HTML>"));
    out.Commit();
    // True for the last page of the run, whether planned or ended by the user; `stopped` tells the
    // two apart.
    return last;
  }
};

// The level-1 values of the page split, in the order of the rows.
QStringList GroupValues(Dataset &ds, Field &field) {
  QStringList values;
  bool first = true;
  QVariant previous;
  const ExportProgress none;
  RowWalk walk(ds, none, true);
  while (walk.Next()) {
    const bool date = field.type() == FieldType::Date;
    const QVariant v = date ? QVariant(field.asDate()) : field.value();
    // Only neighbouring rows are compared, so the result has to be ordered by this field: A, A, B
    // gives two values, while A, B, A would list A twice. Dates are kept in the form dd-MM-yyyy,
    // the others as the field's text.
    if (first || v != previous)
      values << (date ? DateText(field.asDate()) : (field.isNull() ? QString() : field.asString()));
    previous = v;
    first = false;
  }
  return values;
}

} // namespace

QString TZestHTML::RichTextToHtml(const QString &stored) {
  RtfDocument doc;
  // The test for RTF and its reader work on code page 1250 bytes. An empty text leaves the
  // document without paragraphs and ends up as an empty <CENTER> pair.
  const QByteArray bytes = ToCp1250(stored);
  if (LooksLikeRtf(bytes)) {
    doc = ReadRtf(bytes);
  } else if (!stored.isEmpty()) {
    // Plain text as a rich-text control shows it: its own lines in the default face.
    RtfParagraph p;
    p.runs.push_back({stored, {}});
    p.runs.back().text.replace(kCrLf, QStringLiteral("\n"));
    doc.paragraphs.push_back(p);
  }
  QString html;
  // The tags now open, carried over runs and paragraphs alike, so that markup is written only
  // where the format changes. A bold "ab" followed by a plain "cd" of the same look gives
  // <B>ab</B>cd inside one DIV.
  bool open = false, bold = false, italic = false, underline = false;
  QString look;
  for (size_t p = 0; p < doc.paragraphs.size(); ++p) {
    if (p > 0)
      html += QStringLiteral("<BR>");
    for (const RtfRun &run : doc.paragraphs[p].runs) {
      const RtfCharFormat &f = run.format;
      // RTF sizes come in half points: 21 becomes 10.5.
      const QString size = QString::number(f.halfPoints / 2.0);
      const QString face = f.font.isEmpty() ? QStringLiteral("Arial") : f.font;
      const QString runLook = QStringLiteral("<DIV style=\"font-size:") + size +
                              QStringLiteral("pt;font-family:") + face + QStringLiteral(";color:") +
                              ColourText(f.color) + QStringLiteral("\">");
      bool formatted = false;
      for (const QChar c : run.text) {
        if (c == QLatin1Char('\n') || c == QChar(0x2028)) {
          html += QStringLiteral("<BR>");
          continue;
        }
        // The format is written at a run's first real character, so a run made of line breaks
        // alone opens and closes nothing.
        if (!formatted) {
          formatted = true;
          if (!open || runLook != look) {
            if (open)
              html += QStringLiteral("</DIV>");
            html += runLook;
            look = runLook;
            open = true;
          }
          if (f.bold != bold)
            html += f.bold ? QStringLiteral("<B>") : QStringLiteral("</B>");
          if (f.italic != italic)
            html += f.italic ? QStringLiteral("<I>") : QStringLiteral("</I>");
          if (f.underline != underline)
            html += f.underline ? QStringLiteral("<U>") : QStringLiteral("</U>");
          bold = f.bold;
          italic = f.italic;
          underline = f.underline;
        }
        if (c == QLatin1Char('&'))
          html += QStringLiteral("&amp;");
        else if (c == QLatin1Char('<'))
          html += QStringLiteral("&lt;");
        else if (c == QLatin1Char('>'))
          html += QStringLiteral("&gt;");
        else
          html += c;
      }
    }
  }
  if (bold)
    html += QStringLiteral("</B>");
  if (italic)
    html += QStringLiteral("</I>");
  if (underline)
    html += QStringLiteral("</U>");
  if (open)
    html += QStringLiteral("</DIV>");
  return QStringLiteral("<CENTER>") + html + QStringLiteral("</CENTER>");
}

// Expects HTML, as RichTextToHtml makes it. A placeholder is found only as an unbroken text, so
// one whose letters change format halfway has tags inside it and stays unreplaced.
QString TZestHTML::ReplacePlaceholders(const QString &line, bool askDates) const {
  const ProgramVars &v = Vars();
  const QString year = QString::number(v.mainCurYear);
  const bool all = v.mainCurMonth == 15;
  const QString range = QStringLiteral("okres od ") + DateText(v.mainBeginDate) + QStringLiteral(" do ") +
                        DateText(v.mainEndDate);
  QString month, period;
  // Months 1 to 12 are calendar months, 13 is the whole year, 14 a span of dates and 15
  // everything. For 14 `month` stays empty, so {M} then vanishes from the line.
  if (v.mainCurMonth >= 1 && v.mainCurMonth <= 12) {
    const QString name = MonthName(v.mainCurMonth, 0);
    month = name.toLower() + QLatin1Char(' ') + year;
    period = QStringLiteral("miesiąc ") + UpperCasePL(name) + QLatin1Char(' ') + year;
  } else if (v.mainCurMonth == 13) {
    month = QStringLiteral("Cały rok ") + year;
    period = QStringLiteral("CAŁY ROK ") + year;
  } else if (v.mainCurMonth == 14) {
    period = range;
  } else if (all) {
    month = period = QStringLiteral("WSZYSTKO");
  }
  // The dates asked for before the report run are the working period's.
  if (askDates)
    period = range;
  QString out = line;
  out.replace(QStringLiteral("{DB}"), DateText(v.mainCurDate));
  out.replace(QStringLiteral("{OD}"), all ? QStringLiteral("-") : DateText(v.mainBeginDate));
  out.replace(QStringLiteral("{DO}"), all ? QStringLiteral("-") : DateText(v.mainEndDate));
  out.replace(QStringLiteral("{M}"), month);
  out.replace(QStringLiteral("{OKRES}"), period);
  // The filter text is typed text going into HTML, hence the escaping. It comes last, so braces
  // within it are not taken for placeholders.
  out.replace(QStringLiteral("{FILTR}"), Escaped(filterText_));
  return out;
}

// An apostrophe in the value is doubled, as it would otherwise end the quoted text: field Grupa
// with the value d'or gives [Grupa]='d''or'.
QString TZestHTML::GroupFilter(const QString &fieldName, const QString &value) {
  QString quoted = value;
  quoted.replace(QLatin1Char('\''), QStringLiteral("''"));
  return QLatin1Char('[') + fieldName + QStringLiteral("]='") + quoted + QLatin1Char('\'');
}

QString TZestHTML::ShowReport(int kind, Dataset &result, const std::vector<ListColumn> &gridColumns,
                              Dataset &definitions, DocumentPreview &preview) {
  ReportRun run;
  run.name = DefinitionText(definitions, "Nazwa");

  // The grouping levels and their fields, all found before any file is written.
  std::array<QString, 3> names;
  bool byName = false;
  for (int k = 0; k < 3; ++k) {
    run.caption[size_t(k)] = DefinitionText(definitions, kGroupCaptionFields[k]);
    names[size_t(k)] = DefinitionText(definitions, kGroupNameFields[k]).trimmed();
    // One field name given for any level is enough to switch the choice of printed columns below
    // from display labels to names.
    byName = byName || !names[size_t(k)].isEmpty();
  }
  // Labels are compared in Polish upper case, so the case does not matter, and the first field
  // that fits is taken.
  auto byLabel = [&result](const QString &label) -> Field * {
    for (int i = 0; i < result.fieldCount(); ++i)
      if (UpperCasePL(result.field(i).displayLabel()) == UpperCasePL(label))
        return &result.field(i);
    return nullptr;
  };
  for (int k = 0; k < 3; ++k) {
    const QString &caption = run.caption[size_t(k)];
    if (caption.isEmpty())
      continue;
    // The level's field name is tried first; without one, or when no field bears it, the caption
    // is looked up among the display labels.
    Field *f = byName && !names[size_t(k)].isEmpty() ? result.findField(names[size_t(k)]) : nullptr;
    if (f == nullptr)
      f = byLabel(caption);
    if (f == nullptr)
      throw Error(QStringLiteral("Brak pola o DisplayLabel=") + caption);
    run.levelExists[size_t(k)] = true;
    run.groupField[size_t(k)] = f;
    run.levels = k + 1;
  }

  // The printed columns: the result's fields in order, the grouped ones left out.
  for (int i = 0; i < result.fieldCount() && size_t(i) < gridColumns.size(); ++i) {
    Field &f = result.field(i);
    bool grouped = false;
    for (int k = 0; k < 3; ++k) {
      if (byName)
        grouped = grouped ||
                  (!names[size_t(k)].isEmpty() && UpperCasePL(f.name()) == UpperCasePL(names[size_t(k)]));
      else
        grouped = grouped || (!run.caption[size_t(k)].isEmpty() &&
                              UpperCasePL(f.displayLabel()) == UpperCasePL(run.caption[size_t(k)]));
    }
    if (grouped)
      continue;
    run.columns.push_back(gridColumns[size_t(i)]);
    run.fields.push_back(&f);
  }

  run.frames = DefinitionFlag(definitions, "Ramka");
  run.firmHeading = DefinitionFlag(definitions, "Dane firmy");
  for (int k = 0; k < 3; ++k)
    run.groupSummary[size_t(k)] = DefinitionFlag(definitions, kGroupSummaryFields[k]);
  run.totalSummary = DefinitionFlag(definitions, "TotalSummary");
  // Pages are split by the values of level 0, so without that level the flag has no effect.
  const bool split = DefinitionFlag(definitions, "ForceNewPage") && run.levelExists[0];
  const bool askDates = DefinitionFlag(definitions, "ZapytajODaty");
  run.header << ReplacePlaceholders(RichTextToHtml(DefinitionText(definitions, "Nagłówek")), askDates);
  run.footer << ReplacePlaceholders(RichTextToHtml(DefinitionText(definitions, "Stopka")), askDates);
  run.date = Vars().mainCurDate;
  if (run.firmHeading) {
    ReportFirm firm;
    // Firm data handed to the object win over the firm table. With neither, the heading is printed
    // with empty texts.
    if (firm_) {
      firm = *firm_;
    } else if (DM != nullptr) {
      ZTable &t = DM->FirmT;
      const bool wasOpen = t.isOpen();
      // A table found closed is opened, placed on the current firm and closed again afterwards.
      // One that is already open is read at the row it stands on and left open.
      if (!wasOpen) {
        t.EnsureOpen();
        t.RefreshAndLocate(QStringLiteral("@I"), {Vars().FirmNo});
      }
      firm.fullName = t.fieldByName(QStringLiteral("NazwaPelna")).asString();
      firm.town = t.fieldByName(QStringLiteral("Miejscowosc")).asString();
      if (!wasOpen)
        t.close();
    }
    run.firmLines = MemoFieldToString(firm.fullName, true, QStringLiteral("\x01")).split(QChar(1));
    run.firmTown = firm.town;
  }

  const QString orientation = DefinitionText(definitions, "OrientacjaPapieru");
  // Only "pionowa" gives 0; any other text, and a missing one, gives 1. As in ShowList, this comes
  // before the shades are read.
  preview.SetPageDefaults(kind, 10, 10, 10, 10, orientation == QStringLiteral("pionowa") ? 0 : 1,
                          QStringLiteral("Arial"), 10, 1, 2, 3, 0, false);
  const ShadeAttributes &attrs = ShadeAttrs();
  run.shades = {attrs[3], attrs[2], attrs[1], attrs[0]};
  run.dark = run.shades.dark.isEmpty() ? QStringLiteral(" BGCOLOR=") + HtmlPalette()[1] : run.shades.dark;
  run.options.styled = true;
  run.options.frames = run.frames;
  run.options.pageFont = pageFont_;
  run.options.pageSize = pageSize_;
  run.Prepare();

  const QString workDir = Vars().WorkDir;
  const ExportProgress stepped = [](int) {
    ProgressStep();
    return !ProgressBreakRequested();
  };
  auto page = [&](int n, bool first, bool last, bool &stopped) {
    ProgressBegin(100, result.recordCount(), QStringLiteral("Wydruk"), false,
                  QStringLiteral("Generowanie podglądu wydruku"));
    // Each page has its own progress display, ended also when the page throws.
    struct End {
      ~End() { ProgressEnd(); }
    } end;
    return run.Page(result, ZestPageFile(workDir, n), first, last, stepped, stopped);
  };

  // No values, because the report is not split or has no rows, leads to a single page that is both
  // first and last.
  const QStringList values = split ? GroupValues(result, *run.groupField[0]) : QStringList();
  QString file;
  if (values.isEmpty()) {
    bool stopped = false;
    page(1, true, true, stopped);
    file = ZestPageFile(workDir, 1);
  } else {
    Field &level1 = *run.groupField[0];
    // Each group's page reads the result narrowed to the group; the result's own filter, its
    // options and its row come back however the pages end.
    struct Restore {
      // The members take the state in the order they are declared, so `ds` has to stay first.
      Dataset &ds;
      QString filter = ds.filter();
      bool filtered = ds.filtered();
      FilterOptions options = ds.filterOptions();
      QByteArray mark = ds.isEmpty() ? QByteArray() : ds.bookmark();
      ~Restore() {
        // A destructor that lets an exception out ends the program, so failures while restoring
        // are swallowed here.
        try {
          ds.disableControls();
          ds.setFilterOptions(options);
          ds.setFilter(filter);
          ds.setFiltered(filtered);
          ds.enableControls();
          if (!mark.isEmpty() && ds.bookmarkValid(mark))
            ds.gotoBookmark(mark);
        } catch (...) {
          // The view stays where the pages left it.
        }
      }
    } restore{result};
    // The result's own filter counts only if it was switched on. It is put in brackets below,
    // since an OR in it would otherwise let rows of other groups through: (a OR b) AND own.
    const QString outer = restore.filtered ? restore.filter.trimmed() : QString();
    const int pages = int(values.size());
    for (int n = 1; n <= pages; ++n) {
      const QString &value = values[n - 1];
      // Added just before its page is written, so after a stop the preview has no entries for
      // pages that were not made.
      preview.AddDocument(QStringLiteral("[%1] Zestawienie").arg(n, 4, 10, QLatin1Char('0')));
      const QString own = GroupFilter(level1.name(), value);
      FilterOptions options = restore.options;
      // A "*" of a group's value is the value's own character, not a pattern.
      options.noPartialCompare = options.noPartialCompare || value.contains(QLatin1Char('*'));
      result.disableControls();
      result.setFilterOptions(options);
      result.setFilter(outer.isEmpty() ? own : QLatin1Char('(') + outer + QStringLiteral(") AND ") + own);
      result.setFiltered(true);
      result.enableControls();
      bool stopped = false;
      page(n, n == 1, n == pages, stopped);
      // Ends as the path of the last page written, which is the one shown and returned.
      file = ZestPageFile(workDir, n);
      if (stopped)
        break;
    }
  }
  preview.ShowDocument(kind, 0, file, 0);
  return file;
}

} // namespace dz
