/*
 * Turns an HTML page into the byte stream of a dot-matrix printer. RenderPinText checks the limits
 * and runs a Renderer once, or twice when the pages must be counted first. The renderer walks the
 * tags: plain text gathers in pending_ until a line is printed, while a table goes as a whole to
 * Table, which lays it out on a grid and prints it row by row. Codes travel as two-byte marks
 * until Expand puts in the real bytes, so that padding and cutting see only visible characters.
 * used_ counts the lines of the current page and decides the page breaks.
 */
#include "documents/pin_text.h"

#include "foundation/codepage.h"
#include "foundation/polish_text.h"

#include <QList>
#include <QStringEncoder>
#include <algorithm>
#include <cctype>
#include <optional>
#include <vector>

namespace dz {

namespace {

// Inside the renderer a control code stands in the text as kCodeMark and the letter 'A' + its
// place, a byte given to the printer as is (a row's line spacing) as kRawMark and the byte, and a
// cell's line break as kBreak. Text bytes below a blank never get this far (they are read as
// blanks), so text and codes cannot be mistaken for each other; the codes count as no width.
constexpr char kCodeMark = '\x01';
constexpr char kRawMark = '\x02';
constexpr char kBreak = '\x03';

// What one page may make the renderer hold; more is refused as a conversion failure.
constexpr int kMaxWidth = 1000;
constexpr int kMaxMargin = 1000;
constexpr int kMaxPageLines = 100000;
constexpr int kMaxExtraFeed = 10000;
constexpr int kMaxColumns = 1000;
constexpr int kMaxRows = 1000000;
// Checked before the grid is allocated, because two modest numbers of rows and columns can still
// multiply to a huge grid.
constexpr qint64 kMaxCells = 4000000;
constexpr int kMaxRowHeight = 255;
constexpr qint64 kMaxCellLines = 8000000;
constexpr qint64 kMaxTableBytes = 256LL * 1024 * 1024;
constexpr qint64 kMaxOutput = 512LL * 1024 * 1024;

[[noreturn]] void Fail() {
  throw Error(PinConversionErrorText());
}

// The place is stored as a letter and Expand subtracts 'A' again: place 6 travels as the mark and
// 'G'.
QByteArray Code(int index) {
  QByteArray m(2, kCodeMark);
  m[1] = char('A' + index);
  return m;
}

QByteArray Raw(int byte) {
  QByteArray m(2, kRawMark);
  m[1] = char(byte);
  return m;
}

bool IsMark(char c) {
  return c == kCodeMark || c == kRawMark;
}

// Counts the characters that take room on paper: a mark and the byte after it count as nothing, so
// a bold code followed by "Ab" is 4 bytes long and 2 visible.
int Visible(const QByteArray &text) {
  int n = 0;
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (IsMark(text[i]))
      ++i;
    else
      ++n;
  }
  return n;
}

bool IsBlank(const QByteArray &text) {
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (IsMark(text[i]))
      ++i;
    else if (text[i] != ' ')
      return false;
  }
  return true;
}

// Expects a non-negative a and a positive b. 12 by 5 gives 2 and 13 by 5 gives 3; an exact half
// goes to the even neighbour, so 5 by 2 gives 2 and 7 by 2 gives 4.
int RoundHalfEven(qint64 a, qint64 b) {
  qint64 q = a / b;
  const qint64 twice = 2 * (a % b);
  if (twice > b || (twice == b && (q & 1)))
    ++q;
  return int(q);
}

// The first `n` visible characters with the codes among them; the rest goes to `rest`.
QByteArray TakeVisible(const QByteArray &text, int n, QByteArray *rest) {
  int seen = 0;
  qsizetype i = 0;
  for (; i < text.size(); ++i) {
    if (IsMark(text[i])) {
      ++i;
      continue;
    }
    // Tested only at a visible character, so codes right behind the n-th one stay in the first
    // part: "ab", bold off, "c" cut at 2 keeps the bold-off with "ab" and leaves "c".
    if (seen == n)
      break;
    ++seen;
  }
  *rest = text.mid(i);
  return text.left(i);
}

// Text already wider than the width comes back uncut.
QByteArray PadVisible(QByteArray text, int width) {
  const int v = Visible(text);
  if (v < width)
    text.append(QByteArray(width - v, ' '));
  return text;
}

// The last visible character replaced by c.
void SetLastVisible(QByteArray &text, char c) {
  // The character is overwritten, not added, so the width stays; text with nothing visible is left
  // unchanged.
  qsizetype last = -1;
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (IsMark(text[i]))
      ++i;
    else
      last = i;
  }
  if (last >= 0)
    text[last] = c;
}

// The value after `key` in an upper-case tag (optionally in quotes); `percent` tells whether a
// "%" follows it.
std::optional<qint64> Attribute(const QByteArray &tag, const char *key, bool *percent = nullptr) {
  const qsizetype at = tag.indexOf(key);
  if (at < 0)
    return std::nullopt;
  qsizetype i = at + qsizetype(qstrlen(key));
  if (i < tag.size() && (tag[i] == '"' || tag[i] == '\''))
    ++i;
  qint64 value = 0;
  int digits = 0;
  while (i < tag.size() && tag[i] >= '0' && tag[i] <= '9') {
    // Once the value reaches 100000000 further digits are passed over without being added, so it
    // cannot overflow and a "%" behind a long number is still found.
    if (value < 100000000)
      value = value * 10 + (tag[i] - '0');
    ++digits;
    ++i;
  }
  // A key without a number, such as WIDTH=AUTO, counts as missing.
  if (digits == 0)
    return std::nullopt;
  if (percent)
    *percent = i < tag.size() && tag[i] == '%';
  return value;
}

// The tag's name in upper case: "TD", "/TD", "!--_--".
QByteArray TagName(const QByteArray &upperTag) {
  // Starts behind the "<". A blank is enough to end the name because ReadPage has already turned
  // other control characters into blanks.
  qsizetype i = 1;
  while (i < upperTag.size() && upperTag[i] != ' ' && upperTag[i] != '>')
    ++i;
  return upperTag.mid(1, i - 1);
}

// The next tag from `from`: a "<" followed by a letter, "/" or "!", to the next ">". A "<" of any
// other kind is text; without a ">" after it there is no tag.
bool NextTag(const QByteArray &html, qsizetype from, qsizetype *start, qsizetype *end) {
  qsizetype i = from;
  while ((i = html.indexOf('<', i)) >= 0) {
    const char n = i + 1 < html.size() ? html[i + 1] : '\0';
    if ((n >= 'A' && n <= 'Z') || (n >= 'a' && n <= 'z') || n == '/' || n == '!') {
      // Without a closing ">" the search ends for the whole text, not only for this "<".
      const qsizetype gt = html.indexOf('>', i + 1);
      if (gt < 0)
        return false;
      *start = i;
      *end = gt;
      return true;
    }
    ++i;
  }
  return false;
}

// Which borders a style class names; whatever value the style gives them, a mention is enough to
// set the flag.
struct BorderClass {
  QByteArray name; // upper case
  bool bottom = false, top = false, left = false, right = false;
};

struct Cell {
  QList<QByteArray> lines;
  // The line of a row-spanning cell that falls on the separator under its row; RowLine prints it
  // in place of the dashes. It counts only while spillUsed is set.
  QByteArray spill;
  bool spillUsed = false;
  int align = 0; // 0 none, 1 centre, 2 right
  bool bottom = false, top = false, left = false, right = false;
  // down: the cell goes on in the row below. rightCont: it goes on in the next column. covered:
  // the place belongs to a span that starts at another cell, so PlaceCell skips it.
  bool down = false, rightCont = false, covered = false;
  int colSpan = 0, rowSpan = 0;
};

// One pass over the page. With a total of 0 it only counts: Emit drops the bytes, but pageNo_ and
// used_ move just as in the printing pass. The object keeps references to the job and the page,
// which must outlive it, and Run is meant for one call because it does not reset the state.
class Renderer {
public:
  Renderer(const PinTextJob &job, const QByteArray &page, int total)
      : job_(job), s_(job.settings), page_(page), total_(total) {
    for (int i = 0; i < kPinCodeCount; ++i)
      codes_[i] = job.codes.codes[size_t(i)];
    // Built anew from the set's prefix and line height, whatever the set holds at this place.
    codes_[kPinNormalSpacing] = codes_[kPinSpacingPrefix] + char(job.codes.lineHeight);
    margin_ = QByteArray(s_.leftMargin, ' ');
  }

  QByteArray Run() {
    Emit(codes_[kPinInit]);
    Emit(codes_[kPinNormalSpacing]);
    Header();
    Document();
    EndDocument();
    return out_;
  }

  int Pages() const { return pageNo_; }

private:
  // ---- output
  void Emit(const QByteArray &bytes) {
    if (total_ == 0)
      return; // the counting pass keeps no text
    out_.append(bytes);
    if (out_.size() > kMaxOutput)
      Fail();
  }

  // The marked text with its codes put in.
  QByteArray Expand(const QByteArray &text) const {
    QByteArray r;
    r.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
      const char c = text[i];
      if (c == kCodeMark && i + 1 < text.size()) {
        r.append(codes_[text[++i] - 'A']);
      } else if (c == kRawMark && i + 1 < text.size()) {
        r.append(text[++i]);
      } else {
        r.append(c);
      }
    }
    return r;
  }

  // The length in bytes once the codes are put in, unlike Visible: "Ab" between two 2-byte bold
  // codes gives 6, not 2. FitWidths reserves room by this length.
  int RawLength(const QByteArray &text) const {
    int n = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
      if (text[i] == kCodeMark && i + 1 < text.size())
        n += int(codes_[text[++i] - 'A'].size());
      else if (text[i] == kRawMark)
        ++i, ++n;
      else
        ++n;
    }
    return n;
  }

  // Text of the program (header, names, footer) in the printer's code page.
  QByteArray Printable(const QString &text) const {
    // Blanking the control characters keeps this text from containing anything that looks like a
    // mark.
    QByteArray b = ToCp1250(text);
    for (char &c : b)
      if (uchar(c) < 0x20)
        c = ' ';
    return Convert(b);
  }

  // The Polish letters in the chosen code page; the codes' letters are left alone.
  QByteArray Convert(QByteArray text) const {
    // Each byte is replaced by one byte, so widths do not change. A codePage outside 0-2 leaves
    // the text in code page 1250.
    for (qsizetype i = 0; i < text.size(); ++i) {
      if (IsMark(text[i])) {
        ++i;
        continue;
      }
      const uchar c = uchar(text[i]);
      switch (s_.codePage) {
      case 0:
        text[i] = char(Cp1250ToCp852Char(c));
        break;
      case 1:
        text[i] = char(Cp1250ToMazoviaChar(c));
        break;
      case 2:
        text[i] = char(StripPolishLetterChar(c));
        break;
      default:
        break;
      }
    }
    return text;
  }

  // Character references and the thousand separator of a text between tags.
  QByteArray Decode(const QByteArray &text) const {
    QByteArray r;
    r.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
      const char c = text[i];
      // Marks are copied as a pair before any other test, so the byte behind a mark is never taken
      // for a separator or an "&".
      if (IsMark(c) && i + 1 < text.size()) {
        r.append(c);
        r.append(text[++i]);
        continue;
      }
      if (c == job_.thousandSeparator) {
        r.append(' ');
        continue;
      }
      if (c == '&') {
        const qsizetype semi = text.indexOf(';', i + 1);
        // A name may have up to 9 characters. A reference that is not recognised leaves out at 0
        // and stays in the text as written. The scan goes on behind the semicolon, so "&amp;lt;"
        // gives "&lt;" and is not decoded twice.
        if (semi > i && semi - i <= 10) {
          const QByteArray name = text.mid(i + 1, semi - i - 1).toUpper();
          char out = 0;
          if (name == "NBSP")
            out = ' ';
          else if (name == "AMP")
            out = '&';
          else if (name == "LT")
            out = '<';
          else if (name == "GT")
            out = '>';
          else if (name == "QUOT")
            out = '"';
          else if (name.startsWith('#') && name.size() > 1)
            out = NumericReference(name.mid(1));
          if (out != 0) {
            r.append(out);
            i = semi;
            continue;
          }
        }
      }
      r.append(c);
    }
    return r;
  }

  // "&#35;", "&#x141;": the character's byte in code page 1250, "?" for one it has not.
  static char NumericReference(const QByteArray &digits) {
    bool ok = false;
    // The caller has put the digits in upper case, hence 'X' alone. "X141" is Ł, which becomes
    // byte 0xA3 of code page 1250 and reaches the printer's code page later through Convert.
    const uint code = digits.startsWith('X') ? digits.mid(1).toUInt(&ok, 16) : digits.toUInt(&ok, 10);
    // 0 tells Decode that this is no reference, so the text stays as it is.
    if (!ok)
      return 0;
    if (code < 0x20 || code > 0x10FFFF)
      return ' ';
    const QString ch = QString::fromUcs4(reinterpret_cast<const char32_t *>(&code), 1);
    QStringEncoder enc("windows-1250");
    const QByteArray b = enc.encode(ch);
    if (enc.hasError() || b.size() != 1 || uchar(b[0]) < 0x20)
      return '?';
    return b[0];
  }

  // ---- pages
  void LineEnds(int n) {
    for (int i = 0; i < n; ++i)
      Emit(codes_[kPinLineEnd]);
  }

  // Counts the page and prints its heading: the two texts pushed to the edges, then a dashed line.
  // With a width of 80 and texts of 10 and 12 characters the gap is 58; texts too long for the
  // width get no gap and are not cut. The spacing is changed for the line end before the dashes
  // and set back at the end.
  void Header() {
    ++pageNo_;
    const QByteArray left = Printable(job_.header);
    const QByteArray right =
        job_.showDocumentName
            ? Printable(job_.documentName + QStringLiteral(" strona %1/%2").arg(pageNo_).arg(total_))
            : Printable(QStringLiteral("Strona %1/%2").arg(pageNo_).arg(total_));
    const int gap = std::max<qsizetype>(0, s_.width - left.size() - right.size());
    Emit(margin_ + left + QByteArray(gap, ' ') + right + codes_[kPinSpacingPrefix] + char(20) +
         codes_[kPinLineEnd] + margin_ + QByteArray(s_.width, '-') + codes_[kPinLineEnd] +
         codes_[kPinNormalSpacing]);
  }

  void Footer() {
    QByteArray text = Printable(job_.footer);
    if (text.size() < s_.width)
      text.append(QByteArray(s_.width - text.size(), ' '));
    Emit(margin_ + codes_[kPinSmallOn] + QByteArray(1, '\0') + QByteArray(s_.width, '-') +
         codes_[kPinSpacingPrefix] + char(11) + codes_[kPinLineEnd] + margin_ + text + codes_[kPinSmallOff] +
         codes_[kPinNormalSpacing]);
  }

  // Brings the paper to the same line before each footer: at a height of 56 with 50 lines used it
  // sends 7 line ends. A page already past its height gets none.
  void FillPage() {
    if (used_ <= s_.height)
      LineEnds(s_.height - used_ + 1);
  }

  // Closes the page and opens the next one. The line end after the new header is not counted, as
  // used_ starts from 0 behind it.
  void EndPage() {
    FillPage();
    Footer();
    Emit(codes_[kPinFormFeed]);
    Header();
    Emit(codes_[kPinLineEnd]);
    used_ = 0;
  }

  void EndDocument() {
    if (s_.fillPage)
      FillPage();
    else
      LineEnds(1);
    Footer();
    LineEnds(s_.extraFeed);
    Emit(codes_[kPinFormFeed]);
  }

  // Prints the gathered text, or an empty line when there is none. Centring counts visible
  // characters: width 80, text 20 and margin 5 give 35 blanks; text too wide gets none. No page
  // break is made here, since only Table calls EndPage; a plain line merely raises used_.
  void PrintLine(bool centred) {
    if (!pending_.isEmpty()) {
      const int blanks = centred ? (s_.width - Visible(pending_)) / 2 + s_.leftMargin : s_.leftMargin;
      Emit(QByteArray(std::max(0, blanks), ' ') + Expand(pending_));
    }
    Emit(codes_[kPinLineEnd]);
    pending_.clear();
    ++used_;
  }

  // ---- the document
  void Document() {
    bool inBody = false, centred = false;
    qsizetype pos = 0, start = 0, end = 0;
    while (NextTag(page_, pos, &start, &end)) {
      const QByteArray tag = page_.mid(start, end - start + 1).toUpper();
      // Text in front of the body is dropped, but tags there still work, so a style block in the
      // head is read.
      if (tag.contains("<BODY"))
        inBody = true;
      if (inBody)
        pending_.append(Convert(Decode(page_.mid(pos, start - pos))));
      pos = end + 1;
      // "<P" is sought anywhere in the tag, so it fits each tag whose name starts with P, but not
      // "</P>".
      if (tag.contains("<BR") || tag.contains("<P")) {
        PrintLine(centred);
      } else if (tag.contains("<CENTER")) {
        // The text gathered so far belongs in front of the centred part, so it is printed
        // uncentred before the switch.
        PrintLine(false);
        centred = true;
      } else if (tag.contains("</CENTER")) {
        PrintLine(true);
        centred = false;
      } else if (tag == "<B>") {
        pending_.append(Code(kPinBoldOn));
      } else if (tag == "</B>") {
        pending_.append(Code(kPinBoldOff));
      } else if (tag.contains("<STYLE")) {
        // Style and table blocks are taken whole and the scan resumes behind their closing tag; a
        // block that is never closed reaches to the end of the page.
        const qsizetype close = FindUpper(page_, "</STYLE", pos);
        ReadStyle(page_.mid(pos, (close < 0 ? page_.size() : close) - pos));
        pos = AfterClosing(close);
      } else if (tag.contains("<TABLE")) {
        const qsizetype close = FindUpper(page_, "</TABLE", pos);
        Table(page_.mid(start, (close < 0 ? page_.size() : close) - start));
        pos = AfterClosing(close);
      }
    }
  }

  // Compares without regard to letter case. The quick test for '<' means that the text sought must
  // begin with one.
  static qsizetype FindUpper(const QByteArray &text, const char *what, qsizetype from) {
    const QByteArrayView needle(what);
    const qsizetype n = needle.size();
    for (qsizetype i = from; i + n <= text.size(); ++i) {
      if (text[i] != '<')
        continue;
      if (qstrnicmp(text.constData() + i, needle.data(), size_t(n)) == 0)
        return i;
    }
    return -1;
  }

  qsizetype AfterClosing(qsizetype close) const {
    if (close < 0)
      return page_.size();
    const qsizetype gt = page_.indexOf('>', close);
    return gt < 0 ? page_.size() : gt + 1;
  }

  void ReadStyle(const QByteArray &text) {
    // A later style block replaces the classes of an earlier one. Names are kept in upper case
    // without the leading dot, because PlaceCell compares them with an upper-cased tag; the style
    // must therefore stand before the tables that use it.
    classes_.clear();
    qsizetype pos = 0;
    while (true) {
      const qsizetype open = text.indexOf('{', pos);
      if (open < 0)
        break;
      const qsizetype close = text.indexOf('}', open);
      BorderClass c;
      c.name = text.mid(pos, open - pos).trimmed().toUpper();
      if (c.name.startsWith('.'))
        c.name.remove(0, 1);
      const QByteArray body = text.mid(open, (close < 0 ? text.size() : close) - open).toUpper();
      c.top = body.contains("BORDER-TOP");
      c.left = body.contains("BORDER-LEFT");
      c.right = body.contains("BORDER-RIGHT");
      c.bottom = body.contains("BORDER-BOTTOM");
      classes_.push_back(c);
      if (close < 0)
        break;
      pos = close + 1;
    }
  }

  // ---- tables
  Cell &At(int c, int r) { return grid_[size_t(r) * size_t(cols_) + size_t(c)]; }

  void Table(const QByteArray &text);
  void ReadCells(const QByteArray &text);
  void PlaceCell(const QByteArray &tag, int r, int *col, int rowAlign);
  void CommitCell();
  void FitWidths();
  void SpreadRowSpans();
  QByteArray FormatLine(int c, int r, const QByteArray &text, int line);
  QByteArray RowLine(int r);

  const PinTextJob &job_;
  const PinPrintSettings &s_;
  const QByteArray &page_;
  std::array<QByteArray, kPinCodeCount> codes_;
  QByteArray margin_;
  QByteArray out_;
  QByteArray pending_;
  int used_ = 0;
  int pageNo_ = 0;
  // The page count printed in the headers; 0 marks the counting pass.
  int total_;
  std::vector<BorderClass> classes_;

  // The table being laid out.
  int rows_ = 0, cols_ = 0;
  // Row after row, cols_ cells each. open_ points into this vector, so it must not be resized
  // while a cell is open.
  std::vector<Cell> grid_;
  std::vector<int> width_;
  std::vector<bool> widthGiven_;
  // In the same units as the driver's line height, which stands for "no height given".
  std::vector<int> rowHeight_;
  std::vector<bool> marker_;
  Cell *open_ = nullptr;
  QByteArray cellText_;
  bool cellBold_ = false;
};

void Renderer::Table(const QByteArray &text) {
  const QByteArray upper = text.toUpper();
  // 1. Which rows may get a horizontal line.
  int first = 1, last = 3;
  // first and last limit the lines to the table's edges: with 1 and 3, a marked row of a 10-row
  // table gets one if it is row 0, 1, 7, 8 or 9. When the page itself switches marking on or off,
  // 9999 lets every marked row through.
  if (upper.contains("<!--_-->") || upper.contains("<!--/-->")) {
    first = 9999;
    last = 3;
  } else if (const qsizetype at = upper.indexOf("<!--POZIOMELINIE("); at >= 0) {
    // 17 is the length of the text just found, so d is the first digit and d + 2 the second:
    // "(2,4)" gives first 2 and last 4. Anything but two single digits leaves the defaults.
    const qsizetype d = at + 17;
    if (d + 2 < upper.size() && std::isdigit(uchar(upper[d])) && std::isdigit(uchar(upper[d + 2]))) {
      first = upper[d] - '0';
      last = upper[d + 2] - '0';
    }
  }
  // 2. Size: rows by their tags, columns by the cells of the first row.
  rows_ = 0;
  cols_ = 0;
  qsizetype pos = 0, start = 0, end = 0;
  bool firstRow = false, firstRowDone = false;
  while (NextTag(upper, pos, &start, &end)) {
    const QByteArray tag = upper.mid(start, end - start + 1);
    const QByteArray name = TagName(tag);
    pos = end + 1;
    if (name == "TR") {
      if (++rows_ > kMaxRows)
        Fail();
      // firstRow is true only between the first and the second row tag, so later rows do not add
      // columns.
      firstRowDone = firstRowDone || firstRow;
      firstRow = !firstRowDone;
    } else if ((name == "TD" || name == "TH") && firstRow) {
      // The clamp ends one above the limit, so a huge span trips the check below without
      // overflowing the sum.
      cols_ += int(std::clamp<qint64>(Attribute(tag, "COLSPAN=").value_or(1), 1, kMaxColumns + 1));
      if (cols_ > kMaxColumns)
        Fail();
    }
  }
  if (rows_ == 0 || cols_ == 0)
    return;
  if (qint64(rows_) * cols_ > kMaxCells)
    Fail();
  grid_.assign(size_t(rows_) * size_t(cols_), Cell{});
  width_.assign(size_t(cols_), 0);
  widthGiven_.assign(size_t(cols_), false);
  rowHeight_.assign(size_t(rows_), job_.codes.lineHeight);
  marker_.assign(size_t(rows_), false);

  ReadCells(text);

  // 7. Columns without a width share what the others leave.
  int given = 0, without = 0;
  for (int c = 0; c < cols_; ++c) {
    if (widthGiven_[size_t(c)])
      given += width_[size_t(c)];
    else
      ++without;
  }
  // With no widths at all, the last column holds the spare room: 4 columns on 80 characters start
  // as 1, 1, 1 and 76. FitWidths then moves characters from it to the columns that need them.
  if (without == cols_) {
    std::fill(width_.begin(), width_.end(), 1);
    width_.back() = std::max(0, s_.width - cols_);
  } else if (without > 0) {
    // Width 80 with 50 given and two columns left gives 15 each; if the given widths already fill
    // the page, the share is 0 and FitWidths has to find the room.
    const int share = std::max(0, (s_.width - given) / without);
    for (int c = 0; c < cols_; ++c)
      if (!widthGiven_[size_t(c)])
        width_[size_t(c)] = share;
  }
  // 8. The cells a column span covers get as many (empty) lines as the spanning cell.
  for (int r = 0; r < rows_; ++r)
    for (int c = 0; c < cols_; ++c) {
      const Cell &cell = At(c, r);
      for (int k = 1; k < cell.colSpan; ++k)
        At(c + k, r).lines = QList<QByteArray>(cell.lines.size());
    }
  FitWidths();
  SpreadRowSpans();

  int tableWidth = 0;
  for (int w : width_)
    tableWidth += w;
  // An estimate made before the padding below multiplies the text. Column 0 can stand for the
  // whole row because SpreadRowSpans has given all cells of a row the same number of lines.
  qint64 lines = 0;
  for (int r = 0; r < rows_; ++r)
    lines += At(0, r).lines.size() + 2;
  if (lines * (tableWidth + s_.leftMargin + 8) > kMaxTableBytes)
    Fail();

  // 11. Each line of each cell, column by column (text too wide for a spanning cell goes on to the
  // next column's cell).
  for (int c = 0; c < cols_; ++c)
    for (int r = 0; r < rows_; ++r) {
      Cell &cell = At(c, r);
      for (int i = 0; i < cell.lines.size(); ++i)
        cell.lines[i] = FormatLine(c, r, cell.lines[i], i);
      // Line -1 belongs to no line of the cell, so FormatLine passes nothing on to the next
      // column.
      if (cell.spillUsed)
        cell.spill = FormatLine(c, r, cell.spill, -1);
    }

  // 12, 13. Horizontal lines and heights.
  std::vector<QByteArray> hline(static_cast<size_t>(rows_));
  std::vector<int> rowLines(static_cast<size_t>(rows_));
  // Serves only to decide whether a short table moves whole to a new page. On 56 lines the limit
  // is 8.4: a table of 8 lines with 50 used does not fit the 6 left and moves, one of 9 stays and
  // breaks between its rows.
  int tableHeight = 0;
  for (int r = 0; r < rows_; ++r) {
    bool spill = false;
    for (int c = 0; c < cols_ && !spill; ++c)
      spill = At(c, r).spillUsed;
    // A spilled line holds cell text, so it is printed even where separators are switched off.
    const bool shown =
        !s_.noSeparatorLines || spill || (marker_[size_t(r)] && (r < first + 1 || r >= rows_ - last));
    if (shown) {
      // A line of blanks alone is not kept; an empty entry means that no line is printed and none
      // is counted.
      QByteArray line = RowLine(r);
      if (!IsBlank(line))
        hline[size_t(r)] = std::move(line);
    }
    // Page lines that one text line of this row takes: at a line height of 24, a row height of 36
    // gives 1.5, rounded to 2, so three text lines and a separator count as 7.
    const int unit = RoundHalfEven(rowHeight_[size_t(r)], job_.codes.lineHeight);
    int n = int(At(0, r).lines.size()) * unit + (hline[size_t(r)].isEmpty() ? 0 : 1);
    tableHeight += n;
    if (r == 0) {
      bool top = false;
      for (int c = 0; c < cols_; ++c)
        top = top || At(c, 0).top;
      tableHeight += top ? 1 : 0;
      ++n; // the top line is always printed
    }
    rowLines[size_t(r)] = n;
  }
  // 14. A short table that does not fit starts a new page.
  if (!s_.continuous && tableHeight > s_.height - used_ && tableHeight <= 0.15 * s_.height)
    EndPage();
  if (tableWidth > s_.width)
    throw EPrint2Narrow(
        QStringLiteral("Za szeroki wydruk. Maksymalna szerokość wydruku wynosi %1 znaków.").arg(s_.width));

  // 15. The rows.
  for (int r = 0; r < rows_; ++r) {
    QByteArray row;
    if (r == 0) {
      row += margin_;
      for (int c = 0; c < cols_; ++c)
        row += QByteArray(width_[size_t(c)], At(c, 0).top ? '-' : ' ');
      row += Code(kPinLineEnd);
    }
    const bool differs = rowHeight_[size_t(r)] != job_.codes.lineHeight;
    const qsizetype count = At(0, r).lines.size();
    for (qsizetype i = 0; i < count; ++i) {
      row += margin_;
      // The number goes as a raw mark, so it takes no width and Expand puts it in as a single
      // byte.
      if (differs)
        row += Code(kPinSpacingPrefix) + Raw(rowHeight_[size_t(r)]);
      for (int c = 0; c < cols_; ++c)
        row += At(c, r).lines[i];
      // Looks at the whole row built so far, not only at its newest line.
      if (!IsBlank(row)) {
        row += Code(kPinLineEnd);
        if (differs)
          row += Code(kPinNormalSpacing);
      } else {
        row.prepend(Code(kPinSpacingPrefix) + Raw(10));
        row += Code(kPinLineEnd) + Code(kPinNormalSpacing);
      }
    }
    if (!hline[size_t(r)].isEmpty())
      row += margin_ + hline[size_t(r)] + Code(kPinLineEnd);
    const int n = rowLines[size_t(r)];
    // Breaks fall only between rows. The test for used_ above 0 prints a row taller than the page
    // where it stands instead of opening one empty page after another.
    if (!s_.continuous && used_ > 0 && used_ + n > s_.height)
      EndPage();
    // The counting pass saves the expansion, but used_ must rise in both passes, or the page
    // numbers in the headers would not match.
    if (total_ != 0)
      Emit(Expand(row));
    used_ += n;
  }
  grid_.clear();
}

void Renderer::ReadCells(const QByteArray &text) {
  bool marking = true;
  int r = -1, col = 0, rowAlign = 0;
  open_ = nullptr;
  cellBold_ = false;
  qsizetype pos = 0, start = 0, end = 0;
  while (NextTag(text, pos, &start, &end)) {
    const QByteArray piece = text.mid(pos, start - pos);
    if (open_ != nullptr)
      cellText_.append(Decode(piece));
    const QByteArray tag = text.mid(start, end - start + 1).toUpper();
    const QByteArray name = TagName(tag);
    pos = end + 1;
    if (tag == "<!--_-->") {
      marking = true;
    } else if (tag == "<!--/-->") {
      marking = false;
    } else if (name == "TR") {
      CommitCell();
      if (++r >= rows_)
        break;
      col = 0;
      marker_[size_t(r)] = marking;
      // The line above this row is the one printed under the row before, so that row is marked as
      // well.
      if (marking && r > 0)
        marker_[size_t(r - 1)] = true;
      // The blank in front keeps VALIGN=CENTER from being read as ALIGN=CENTER. The row's
      // alignment holds for cells that give none of their own.
      rowAlign = tag.contains(" ALIGN=CENTER") ? 1 : tag.contains(" ALIGN=RIGHT") ? 2 : 0;
    } else if (name == "TD" || name == "TH") {
      // A new cell also closes one whose end tag was left out.
      CommitCell();
      if (r >= 0)
        PlaceCell(tag, r, &col, rowAlign);
    } else if (name == "/TD" || name == "/TH") {
      CommitCell();
    } else if (open_ != nullptr && name == "BR") {
      // A break counts only with text directly in front of it, so the second of two successive
      // <BR> tags adds no line.
      if (!piece.isEmpty()) {
        // Every line carries its own bold codes.
        if (cellBold_)
          cellText_ += Code(kPinBoldOff) + kBreak + Code(kPinBoldOn);
        else
          cellText_ += kBreak;
      }
    } else if (open_ != nullptr && name == "B") {
      cellText_ += Code(kPinBoldOn);
      cellBold_ = true;
    } else if (open_ != nullptr && name == "/B") {
      cellText_ += Code(kPinBoldOff);
      cellBold_ = false;
    }
  }
  if (open_ != nullptr)
    cellText_.append(Decode(text.mid(pos)));
  CommitCell();
}

void Renderer::PlaceCell(const QByteArray &tag, int r, int *col, int rowAlign) {
  // Passes over the places that row spans from above have taken, so the cell lands in the first
  // free column.
  int c = *col;
  while (c < cols_ && At(c, r).covered)
    ++c;
  if (c >= cols_) {
    *col = c;
    return; // more cells than the first row has columns: left out
  }
  // A span reaches at most the table's last column and last row.
  const int cs = int(std::clamp<qint64>(Attribute(tag, "COLSPAN=").value_or(1), 1, cols_ - c));
  const int rs = int(std::clamp<qint64>(Attribute(tag, "ROWSPAN=").value_or(1), 1, rows_ - r));
  *col = c + cs;
  Cell &cell = At(c, r);
  cell.colSpan = cs;
  cell.rowSpan = rs;
  cell.align = tag.contains(" ALIGN=CENTER") ? 1 : tag.contains(" ALIGN=RIGHT") ? 2 : rowAlign;

  // 5. Borders of the cell's class.
  const qsizetype cls = tag.indexOf("CLASS=\"");
  if (cls >= 0) {
    const qsizetype from = cls + 7;
    const qsizetype quote = tag.indexOf('"', from);
    const QByteArray name = tag.mid(from, (quote < 0 ? tag.size() : quote) - from);
    for (const BorderClass &b : classes_) {
      if (b.name != name)
        continue;
      // A border is noted on both sides of the edge because only one side draws it: FormatLine
      // draws left borders, and right ones only in the last column; RowLine draws bottom borders,
      // and Table draws top ones only for row 0. The right border of a cell thus appears as the
      // left border of its neighbour.
      for (int k = c; k < c + cs; ++k) {
        if (b.top) {
          At(k, r).top = true;
          if (r > 0)
            At(k, r - 1).bottom = true;
        }
        if (b.bottom) {
          At(k, r + rs - 1).bottom = true;
          if (r + rs < rows_)
            At(k, r + rs).top = true;
        }
      }
      for (int k = r; k < r + rs; ++k) {
        if (b.left) {
          At(c, k).left = true;
          if (c > 0)
            At(c - 1, k).right = true;
        }
        if (b.right) {
          At(c + cs - 1, k).right = true;
          if (c + cs < cols_)
            At(c + cs, k).left = true;
        }
      }
      break;
    }
  }
  // Inside a span the borders are taken away again and the continuation flags set: down for all
  // rows but the last, rightCont for all columns but the last, covered for each place except the
  // cell's own. SpreadRowSpans and FormatLine move text along these flags.
  for (int rr = r; rr < r + rs; ++rr)
    for (int cc = c; cc < c + cs; ++cc) {
      Cell &x = At(cc, rr);
      if (rr < r + rs - 1) {
        x.down = true;
        x.bottom = false;
      }
      if (rr > r) {
        x.covered = true;
        x.top = false;
      }
      if (cc < c + cs - 1) {
        x.rightCont = true;
        x.right = false;
      }
      if (cc > c) {
        x.covered = true;
        x.left = false;
      }
    }

  // 6. Width and height.
  bool percent = false;
  // 25% of a 150-character page gives 37; a plain number is divided by 5, so 120 gives 24 and 63
  // gives 13. A cell over several columns sets no width, as nothing tells how to divide it.
  if (const auto w = Attribute(tag, "WIDTH=", &percent); w && cs == 1) {
    width_[size_t(c)] = percent ? int(std::min<qint64>(qint64(s_.width) * *w / 100, kMaxWidth))
                                : RoundHalfEven(std::min<qint64>(*w, 100000), 5);
    widthGiven_[size_t(c)] = true;
  }
  if (const auto h = Attribute(tag, "HEIGHT="); h && rs == 1) {
    if (*h > kMaxRowHeight)
      Fail();
    int &height = rowHeight_[size_t(r)];
    // The first height given replaces the default even when it is smaller; after that only a
    // greater one counts. With a default of 24, heights 16 and then 20 give 20, and so do 20 and
    // then 16.
    if (height == job_.codes.lineHeight || *h > height)
      height = int(*h);
  }
  open_ = &cell;
  cellText_.clear();
  cellBold_ = false;
}

void Renderer::CommitCell() {
  if (open_ == nullptr)
    return;
  // Even an empty cell gets one empty line, because splitting an empty text gives one part. Blanks
  // at a line's end go and runs of blanks shrink to one, while marks are copied in pairs so their
  // second byte is not taken for text.
  QList<QByteArray> lines;
  for (QByteArray line : cellText_.split(kBreak)) {
    while (line.endsWith(' '))
      line.chop(1);
    QByteArray shrunk;
    shrunk.reserve(line.size());
    for (qsizetype i = 0; i < line.size(); ++i) {
      if (IsMark(line[i]) && i + 1 < line.size()) {
        shrunk.append(line[i]);
        shrunk.append(line[++i]);
      } else if (line[i] != ' ' || !shrunk.endsWith(' ')) {
        shrunk.append(line[i]);
      }
    }
    lines.append(Convert(shrunk));
  }
  open_->lines = lines;
  open_ = nullptr;
  cellText_.clear();
}

// Widens the columns whose longest line does not fit. need is that line in bytes plus one
// character; spanning and covered cells are left out, since their text may run across columns.
void Renderer::FitWidths() {
  std::vector<int> need(static_cast<size_t>(cols_), 1);
  for (int r = 0; r < rows_; ++r)
    for (int c = 0; c < cols_; ++c) {
      const Cell &cell = At(c, r);
      if (cell.colSpan != 1)
        continue;
      for (const QByteArray &line : cell.lines)
        need[size_t(c)] = std::max(need[size_t(c)], RawLength(line) + 1);
    }
  // The right border overwrites the last character of the last column, so one more is reserved;
  // the first row decides whether it is needed.
  if (At(cols_ - 1, 0).right)
    ++need.back();
  std::vector<int> slack(static_cast<size_t>(cols_));
  int tableWidth = 0;
  for (int c = 0; c < cols_; ++c) {
    slack[size_t(c)] = width_[size_t(c)] - need[size_t(c)];
    tableWidth += width_[size_t(c)];
  }
  // First the free room of the page, one character of it kept back when it does not suffice.
  for (int c = 0; c < cols_ && tableWidth < s_.width - 1; ++c) {
    if (slack[size_t(c)] >= 0)
      continue;
    const int deficit = -slack[size_t(c)];
    // Example: on 80 characters a table of 74 lacking 4 grows to 78. The next column lacks 5 with
    // 2 free, gets 1, and the table stops at 79.
    const int free = s_.width - tableWidth;
    const int grow = free >= deficit ? deficit : free - 1;
    width_[size_t(c)] += grow;
    slack[size_t(c)] += grow;
    tableWidth += grow;
  }
  // Then one character at a time from the column with the most to spare.
  for (int c = 0; c < cols_; ++c) {
    while (slack[size_t(c)] < 0) {
      // The total width stays the same here. Each turn lowers the shortage by one, so the loop
      // ends either with the column satisfied or with no column left to give.
      int donor = 0;
      for (int k = 1; k < cols_; ++k)
        if (slack[size_t(k)] > slack[size_t(donor)])
          donor = k;
      if (slack[size_t(donor)] <= 0)
        throw EPrint2Narrow(
            QStringLiteral("Za szeroki wydruk. Maksymalna szerokość wydruku wynosi %1 znaków.")
                .arg(s_.width));
      --width_[size_t(donor)];
      --slack[size_t(donor)];
      ++width_[size_t(c)];
      ++slack[size_t(c)];
    }
  }
}

// Fits row-spanning text to the rows it crosses. Each row is as high as its tallest cell that does
// not go on below; a longer spanning cell hands its surplus down. With one line in the row and a
// span of A, B, C, D, A stays, B becomes the spill on the separator, and C and D move to the next
// row. Rows must be taken from the top, as each may receive lines from the one above.
void Renderer::SpreadRowSpans() {
  qint64 total = 0;
  for (int r = 0; r < rows_; ++r) {
    qsizetype count = 0;
    for (int c = 0; c < cols_; ++c)
      if (!At(c, r).down)
        count = std::max(count, At(c, r).lines.size());
    total += qint64(count) * cols_;
    if (total > kMaxCellLines)
      Fail();
    for (int c = 0; c < cols_; ++c) {
      Cell &cell = At(c, r);
      if (cell.down && cell.lines.size() > count && r + 1 < rows_) {
        cell.spill = cell.lines[count];
        cell.spillUsed = true;
        At(c, r + 1).lines = cell.lines.mid(count + 1);
        cell.lines.resize(count);
      }
    }
    // Gives all cells of the row the same number of lines; Table indexes every column by the count
    // of column 0 and depends on this.
    for (int c = 0; c < cols_; ++c)
      At(c, r).lines.resize(count);
  }
}

QByteArray Renderer::FormatLine(int c, int r, const QByteArray &text, int line) {
  const Cell &cell = At(c, r);
  const QByteArray prefix = cell.left ? QByteArray("|") : QByteArray();
  // Alignment uses the width of all columns the cell runs across. With two columns of 10, a left
  // border and 6 centred characters, 6 blanks follow the border; the line is 13 long, so 10 stay
  // here and 3 go to the next column.
  int end = c;
  while (end + 1 < cols_ && At(end, r).rightCont)
    ++end;
  int span = 0;
  for (int k = c; k <= end; ++k)
    span += width_[size_t(k)];
  const int vis = Visible(text);
  QByteArray result = prefix;
  if (cell.align == 1) {
    result += QByteArray(std::max(0, (span - int(prefix.size()) - vis) / 2), ' ');
  } else if (cell.align == 2) {
    // Keeps a place free for the right border, which would otherwise overwrite the last character
    // of right-aligned text.
    const int lastBorder = end == cols_ - 1 && At(end, r).right ? 1 : 0;
    result += QByteArray(std::max(0, span - int(prefix.size()) - vis - lastBorder), ' ');
  }
  result += text;
  const int w = width_[size_t(c)];
  if (line >= 0 && cell.rightCont && Visible(result) > w) {
    QByteArray rest;
    result = TakeVisible(result, w, &rest);
    // Works only because Table formats the columns from left to right: the neighbour's line is
    // formatted after it has received the rest, and passes its own surplus on in the same way.
    Cell &next = At(c + 1, r);
    if (line < next.lines.size())
      next.lines[line] = rest;
  }
  result = PadVisible(result, w);
  if (c == cols_ - 1 && cell.right)
    SetLastVisible(result, '|');
  return result;
}

QByteArray Renderer::RowLine(int r) {
  QByteArray line;
  for (int c = 0; c < cols_; ++c) {
    const Cell &cell = At(c, r);
    const int w = width_[size_t(c)];
    if (cell.spillUsed) {
      line += cell.spill;
      continue;
    }
    // A left border runs on as "|" only if the row below has one too; otherwise, and in the last
    // row, the corner is a dash.
    QByteArray piece;
    if (cell.left)
      piece = r == rows_ - 1 ? "-" : (At(c, r + 1).left ? "|" : "-");
    if (piece.size() < w)
      piece += QByteArray(w - piece.size(), cell.bottom ? '-' : ' ');
    if (c == cols_ - 1 && cell.right && r + 1 < rows_ && At(c, r + 1).right && !piece.isEmpty())
      piece[piece.size() - 1] = '|';
    line += piece;
  }
  return line;
}

// The page as the renderer reads it: each line without the blanks and control characters at its
// ends, the lines joined, the control comments turned into codes.
QByteArray ReadPage(const QByteArray &html) {
  QByteArray joined;
  joined.reserve(html.size());
  for (QByteArray line : html.split('\n')) {
    qsizetype from = 0, to = line.size();
    while (from < to && uchar(line[from]) <= ' ')
      ++from;
    while (to > from && uchar(line[to - 1]) <= ' ')
      --to;
    // Blanking the control characters here is what keeps page text from being mistaken for marks.
    // The lines are joined with nothing between them.
    for (qsizetype i = from; i < to; ++i)
      joined.append(uchar(line[i]) < ' ' ? ' ' : line[i]);
  }
  // Replaced after the blanking above, which would destroy the marks. The comments must be written
  // exactly so, in capitals.
  static const std::pair<const char *, int> comments[] = {
      {"<!--PIC-->", kPinPica},    {"<!--ELI-->", kPinElite},       {"<!--SZ1-->", kPinWideOn},
      {"<!--SZ0-->", kPinWideOff}, {"<!--ZW1-->", kPinCondensedOn}, {"<!--ZW0-->", kPinCondensedOff}};
  for (const auto &[comment, code] : comments)
    joined.replace(comment, Code(code));
  return joined;
}

} // namespace

QString PinConversionErrorText() {
  return QStringLiteral("Błąd konwersji wydruku do trybu znakowego.");
}

PinCodeSet DefaultPinCodes(int lineHeight) {
  PinCodeSet set;
  auto &c = set.codes;
  c[kPinInit] = QByteArray("\x1bP\x0f");
  c[kPinElite] = QByteArray("\x1bM");
  c[kPinCondensedOn] = QByteArray("\x0f");
  c[kPinLineEnd] = QByteArray("\r\n");
  c[kPinBoldOn] = QByteArray("\x1bG");
  c[kPinBoldOff] = QByteArray("\x1bH");
  // The text is in two pieces because a hexadecimal escape would take the digit after it as its
  // own.
  c[6] = QByteArray("\x1b"
                    "4");
  c[7] = QByteArray("\x1b"
                    "5");
  c[kPinSpacingPrefix] = QByteArray("\x1b"
                                    "3");
  c[kPinWideOn] = QByteArray("\x1bW\x01", 3);
  c[kPinFormFeed] = QByteArray("\x0c");
  c[kPinSmallOn] = QByteArray("\x1bS0");
  c[kPinSmallOff] = QByteArray("\x1bT");
  // The explicit length keeps the zero byte, which would otherwise end the text.
  c[kPinWideOff] = QByteArray("\x1bW\x00", 3);
  c[kPinCondensedOff] = QByteArray();
  c[kPinPica] = QByteArray("\x1bP");
  set.lineHeight = lineHeight;
  c[kPinNormalSpacing] = c[kPinSpacingPrefix] + char(lineHeight);
  return set;
}

QByteArray ReadPinCode(const QString &field) {
  QByteArray bytes;
  for (const QString &entry : field.split(QLatin1Char(','))) {
    bool ok = false;
    const int value = entry.toInt(&ok);
    if (!ok || value < 0 || value > 255 || entry.trimmed() != entry) {
      // A bad entry discards the bytes before it but not those after: "27,x,15" gives the single
      // byte 15. Blanks around a number make it bad too, and an empty field gives an empty code.
      bytes.clear();
      continue;
    }
    bytes.append(char(value));
  }
  return bytes;
}

QByteArray RenderPinText(const PinTextJob &job) {
  const PinPrintSettings &s = job.settings;
  // The renderer relies on these ranges: it divides by the line height, sends it as one byte, and
  // builds blanks and dashes from the widths.
  if (s.width < 1 || s.width > kMaxWidth || s.height < 1 || s.height > kMaxPageLines || s.leftMargin < 0 ||
      s.leftMargin > kMaxMargin || s.extraFeed < 0 || s.extraFeed > kMaxExtraFeed ||
      job.codes.lineHeight < 1 || job.codes.lineHeight > 255)
    throw Error(PinConversionErrorText());
  const QByteArray page = ReadPage(job.html);
  // The first pass counts the pages for the headers of the second; printed continuously, the
  // document is one page.
  int pages = 1;
  if (!s.continuous) {
    Renderer counting(job, page, 0);
    counting.Run();
    pages = std::max(1, counting.Pages());
  }
  Renderer printing(job, page, pages);
  return printing.Run();
}

} // namespace dz
