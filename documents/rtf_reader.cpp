// The RTF reader: one pass over the bytes with a stack of group states. Character and paragraph
// properties live in the group state, so a closing brace restores them; the paragraph takes the
// properties in force at its \par. Fonts and colours are kept by number and looked up when text is
// added, so a run always carries the resolved face and colour.
#include "documents/rtf_reader.h"

#include "platform/error.h"

#include <QHash>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>
#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <iconv.h>
#include <map>
#include <mutex>

namespace dz {

// Joins the runs with nothing between them, since a new run marks only a change of format. Line
// breaks within the paragraph come out as "\n" and cell ends as tabs.
QString RtfParagraph::text() const {
  QString all;
  for (const RtfRun &run : runs)
    all += run.text;
  return all;
}

// Only blanks, tabs and line ends may stand before the signature; any other leading byte gives
// false. On short input mid() returns what is left, which then compares unequal.
bool LooksLikeRtf(const QByteArray &bytes) {
  qsizetype i = 0;
  while (i < bytes.size() && (bytes[i] == ' ' || bytes[i] == '\t' || bytes[i] == '\r' || bytes[i] == '\n'))
    ++i;
  return bytes.mid(i, 5) == "{\\rtf";
}

namespace {

// ---- Code pages of the text bytes ---------------------------------------------------------------

// The single-byte code pages a font's character set names; others read as the document's.
int CodePageOfCharset(int charset) {
  // 0 means that the character set names no page known here, which also covers the -1 of a font
  // without \fcharset; the caller then takes the document's page.
  switch (charset) {
  case 0:
  case 2: // symbol faces: their bytes shown as in 1252
    return 1252;
  case 238:
    return 1250;
  case 204:
    return 1251;
  case 161:
    return 1253;
  case 162:
    return 1254;
  case 177:
    return 1255;
  case 178:
    return 1256;
  case 186:
    return 1257;
  case 163:
    return 1258;
  case 222:
    return 874;
  default:
    return 0;
  }
}

using ByteTable = std::array<char16_t, 256>;

// The upper half of a single-byte code page through iconv (only the few pages RTF names here).
const ByteTable &TableOf(int codePage) {
  // The tables are shared by the parsers of all threads, hence the lock. The returned reference
  // outlives it because a std::map does not move its entries on later insertions and nothing is
  // erased.
  static std::mutex mutex;
  static std::map<int, ByteTable> tables;
  std::lock_guard lock(mutex);
  auto found = tables.find(codePage);
  if (found != tables.end())
    return found->second;
  ByteTable table{};
  for (int b = 0; b < 128; ++b)
    table[b] = char16_t(b);
  const QByteArray name = "CP" + QByteArray::number(codePage);
  // Naming the byte order keeps iconv from putting a byte order mark before the character and
  // fixes which output byte is the low one.
  iconv_t cd = iconv_open("UTF-16LE", name.constData());
  for (int b = 128; b < 256; ++b) {
    char in = static_cast<char>(b);
    char out[4] = {};
    char *pin = &in, *pout = out;
    size_t inLeft = 1, outLeft = sizeof out;
    // Without the page in iconv the bytes read as Latin-1, close to 1252.
    char16_t u = cd == reinterpret_cast<iconv_t>(-1) ? char16_t(b) : char16_t(0xFFFD);
    // Byte 0xB9 of page 1250 comes out as 05 01, which gives U+0105. A byte that the page does not
    // define fails to convert and stays U+FFFD.
    if (cd != reinterpret_cast<iconv_t>(-1) && iconv(cd, &pin, &inLeft, &pout, &outLeft) != size_t(-1) &&
        outLeft == 2)
      u = char16_t(static_cast<unsigned char>(out[0]) | (static_cast<unsigned char>(out[1]) << 8));
    table[b] = u;
    // Returns the converter to its initial state, so that nothing left by this byte affects the
    // next one.
    if (cd != reinterpret_cast<iconv_t>(-1))
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
  }
  if (cd != reinterpret_cast<iconv_t>(-1))
    iconv_close(cd);
  return tables.emplace(codePage, table).first->second;
}

// ---- Parser ---------------------------------------------------------------------------------------

enum class Dest { Text, Skip, FontTable, ColorTable };

// Kept as a struct of its own so that \pard can reset the whole paragraph format by one
// assignment. The indents are in twips.
struct ParaState {
  RtfAlignment alignment = RtfAlignment::Left;
  int leftIndent = 0;
  int rightIndent = 0;
  int firstIndent = 0;
  bool bullet = false;
};

// What an opening brace saves and its closing brace brings back. A font of -1 means the document's
// default font, and 24 half points are 12 points.
struct State {
  Dest dest = Dest::Text;
  int font = -1;
  int halfPoints = 24;
  int color = 0;
  bool bold = false;
  bool italic = false;
  bool underline = false;
  ParaState para;
  int uc = 1;
  bool starred = false; // "{\*" seen: the group is skipped whole
};

struct FontEntry {
  QString name;
  int charset = -1;
};

// Bounds the font and the colour table each; further entries are dropped without an error.
constexpr int kMaxTableEntries = 4096;
constexpr int kMaxIndent = 31680; // 22 inches in twips
constexpr int kMaxHalfPoints = 3276;

// "Arial CE" becomes "Arial": the suffix only names a character set, and the code page comes from
// \fcharset instead.
QString BaseFace(QString name) {
  name = name.trimmed();
  if (name.endsWith(QStringLiteral(" CE"), Qt::CaseInsensitive))
    name.chop(3);
  return name.trimmed();
}

// Reads the input once, front to back. The destination in the current state decides what a
// character becomes: text, part of a font name, the end of a colour, or nothing. The bytes are
// held by reference and must outlive the parser, and Run moves the result out, so a parser serves
// for one run.
class Parser {
public:
  explicit Parser(const QByteArray &bytes) : in_(bytes) {}

  RtfDocument Run() {
    if (in_.size() > kRtfMaxInputBytes)
      throw Error(QStringLiteral("Plik RTF jest zbyt duży."));
    if (!LooksLikeRtf(in_))
      throw Error(QStringLiteral("Plik nie jest w formacie RTF."));
    // The check above guarantees an opening brace, so the first byte read pushes a state. The loop
    // stops as soon as the stack is empty again, and therefore a closing brace always finds a
    // state to pop.
    pos_ = in_.indexOf('{');
    while (pos_ < in_.size()) {
      const char c = in_[pos_++];
      if (c == '{') {
        if (int(stack_.size()) >= kRtfMaxGroupDepth)
          throw Error(QStringLiteral("Plik RTF ma zbyt głęboko zagnieżdżone grupy."));
        // The new group goes on with a copy of the enclosing state; only the star mark is not
        // inherited.
        stack_.push_back(state_);
        state_.starred = false;
        skipChars_ = 0;
      } else if (c == '}') {
        // Must run before the state is restored, because it needs the destination of the group
        // that is closing.
        EndGroup();
        state_ = stack_.back();
        stack_.pop_back();
        skipChars_ = 0;
        if (stack_.empty())
          break; // the document's own group is closed: what follows is not read
      } else if (c == '\\') {
        ControlWord();
      } else if (c == '\r' || c == '\n' || c == '\0') {
        // line ends of the file are not text
      } else {
        Byte(static_cast<unsigned char>(c));
      }
    }
    // Text after the last \par still becomes a paragraph, also when the file breaks off inside a
    // group. With no text left over, no empty paragraph is added.
    if (!runs_.empty())
      EndParagraph();
    return std::move(doc_);
  }

private:
  // ---- text ----

  int CodePage() const {
    // The font's character set goes before the document's page. Under a font with \fcharset204,
    // byte 0xC0 is read in page 1251 as U+0410, even in a document of page 1250. In the font table
    // the entry's own set decides how its name is read.
    if (state_.dest == Dest::Text) {
      auto f = fonts_.find(FontNumber());
      if (f != fonts_.end()) {
        if (int cp = CodePageOfCharset(f->second.charset))
          return cp;
      }
    } else if (state_.dest == Dest::FontTable && fontCharset_ >= 0) {
      if (int cp = CodePageOfCharset(fontCharset_))
        return cp;
    }
    return codePage_;
  }

  int FontNumber() const { return state_.font >= 0 ? state_.font : defaultFont_; }

  void Byte(unsigned char b) {
    if (skipChars_ > 0) {
      --skipChars_;
      return;
    }
    if (b < 0x80) {
      Char(QChar(char16_t(b)));
      return;
    }
    Char(QChar(TableOf(CodePage())[b]));
  }

  void Char(QChar c) {
    switch (state_.dest) {
    case Dest::Skip:
      return;
    case Dest::FontTable:
      if (c == u';')
        EndFontEntry();
      else if (fontName_.size() < 256)
        fontName_ += c;
      return;
    case Dest::ColorTable:
      // The semicolon closes an entry, and one without components is stored as an invalid colour,
      // meaning none is set. From "{\colortbl;\red255\green0\blue0;}" entry 0 is invalid and entry
      // 1 is red, so \cf1 gives red text.
      if (c == u';') {
        if (colors_.size() < kMaxTableEntries)
          colors_.push_back(colorSet_ ? QColor(red_, green_, blue_) : QColor());
        red_ = green_ = blue_ = 0;
        colorSet_ = false;
      }
      return;
    case Dest::Text:
      Text(QString(c));
      return;
    }
  }

  void Text(const QString &text) {
    if (state_.dest != Dest::Text)
      return;
    RtfCharFormat format;
    auto f = fonts_.find(FontNumber());
    if (f != fonts_.end())
      format.font = f->second.name;
    format.halfPoints = state_.halfPoints;
    // A number beyond the table leaves the colour invalid, and the text is then shown without a
    // colour of its own.
    if (state_.color > 0 && state_.color < int(colors_.size()))
      format.color = colors_[state_.color];
    else if (state_.color == 0 && !colors_.empty())
      format.color = colors_[0];
    format.bold = state_.bold;
    format.italic = state_.italic;
    format.underline = state_.underline;
    // Characters arrive one at a time, so joining equal formats is what builds runs longer than
    // one character.
    if (!runs_.empty() && runs_.back().format == format)
      runs_.back().text += text;
    else
      runs_.push_back({text, format});
  }

  void EndParagraph() {
    if (doc_.paragraphs.size() >= size_t(kRtfMaxParagraphs))
      throw Error(QStringLiteral("Plik RTF jest zbyt duży."));
    // The properties are copied and the state is left as it is, so the next paragraph keeps them
    // until \pard or a closing brace. A paragraph without runs is kept as an empty line.
    RtfParagraph p;
    p.alignment = state_.para.alignment;
    p.leftIndent = state_.para.leftIndent;
    p.rightIndent = state_.para.rightIndent;
    p.firstIndent = state_.para.firstIndent;
    p.bullet = state_.para.bullet;
    p.runs = std::move(runs_);
    // A vector that was moved from has no guaranteed content; clearing it makes the next paragraph
    // start empty.
    runs_.clear();
    doc_.paragraphs.push_back(std::move(p));
  }

  void EndFontEntry() {
    // A full table still lets a known number be defined again. The number returns to -1 below, so
    // a stray second semicolon stores nothing.
    if (fontNumber_ >= 0 && (fonts_.size() < kMaxTableEntries || fonts_.count(fontNumber_)))
      fonts_[fontNumber_] = {BaseFace(fontName_), fontCharset_};
    fontName_.clear();
    fontNumber_ = -1;
    fontCharset_ = -1;
  }

  void EndGroup() {
    // A font entry written without its closing ';' ends with its group.
    if (state_.dest == Dest::FontTable && fontNumber_ >= 0 && !fontName_.trimmed().isEmpty())
      EndFontEntry();
  }

  // The bullet marks of a paragraph come in groups of their own: they belong to the enclosing state.
  void MarkBullet() {
    // The enclosing state is on top of the stack and returns when the mark's group closes, so the
    // flag has to be set there to reach the paragraph. It then holds for the following paragraphs
    // too, until \pard.
    if (!stack_.empty())
      stack_.back().para.bullet = true;
    state_.para.bullet = true;
  }

  // ---- control words ----

  void ControlWord() {
    if (pos_ >= in_.size())
      return;
    const char c = in_[pos_];
    if (!std::isalpha(static_cast<unsigned char>(c))) {
      ++pos_;
      ControlSymbol(c);
      return;
    }
    // The whole word is consumed, but only 32 letters of it are kept, which is longer than the
    // words compared here.
    QByteArray word;
    while (pos_ < in_.size() && std::isalpha(static_cast<unsigned char>(in_[pos_]))) {
      if (word.size() < 32)
        word += in_[pos_];
      ++pos_;
    }
    bool hasParam = false;
    bool negative = false;
    long long value = 0;
    // A minus belongs to the word only when a digit follows; otherwise it stays in the input and
    // is read as text.
    if (pos_ < in_.size() && in_[pos_] == '-' && pos_ + 1 < in_.size() &&
        std::isdigit(static_cast<unsigned char>(in_[pos_ + 1]))) {
      negative = true;
      ++pos_;
    }
    while (pos_ < in_.size() && std::isdigit(static_cast<unsigned char>(in_[pos_]))) {
      // The value stops growing once it reaches this bound, so a long row of digits cannot
      // overflow, while the digits are still consumed.
      if (value < 100000000000LL)
        value = value * 10 + (in_[pos_] - '0');
      hasParam = true;
      ++pos_;
    }
    // One blank after the word is its delimiter, a second one is text. "\li-720 abc" gives the
    // word "li", the value -720 and the text "abc".
    if (pos_ < in_.size() && in_[pos_] == ' ')
      ++pos_;
    value = std::clamp(negative ? -value : value, -2147483647LL, 2147483647LL);
    Word(word, hasParam, int(value));
  }

  void ControlSymbol(char c) {
    switch (c) {
    case '\\':
    case '{':
    case '}':
      Byte(static_cast<unsigned char>(c));
      break;
    case '\'': {
      int b = 0;
      int digits = 0;
      while (digits < 2 && pos_ < in_.size() && std::isxdigit(static_cast<unsigned char>(in_[pos_]))) {
        const char h = in_[pos_];
        // Setting bit 0x20 turns capital letters into small ones. "\'B9" gives 11 * 16 + 9 = 185,
        // which Byte then reads through the current code page.
        b = b * 16 + (h <= '9' ? h - '0' : (h | 0x20) - 'a' + 10);
        ++pos_;
        ++digits;
      }
      if (digits > 0)
        Byte(static_cast<unsigned char>(b));
      break;
    }
    case '*':
      // The star alone makes the group skipped. The flag lets Word tell "{\*\pn" in the text from
      // a \pn inside a destination that was being skipped already.
      state_.starred = true;
      state_.dest = Dest::Skip;
      break;
    case '~':
      Special(QChar(0x00A0));
      break;
    case '_':
      Special(QChar(0x2011));
      break;
    case '-': // an optional hyphen shows nothing
      break;
    // For a backslash before "\r\n" only the "\r" is taken here; the main loop ignores the "\n",
    // so one paragraph ends, not two.
    case '\r':
    case '\n': // a backslash before a line end is \par
      if (skipChars_ > 0)
        --skipChars_;
      else if (state_.dest == Dest::Text)
        EndParagraph();
      break;
    default:
      break;
    }
  }

  // A character named by a control word: counts as one of the characters \uN skips.
  void Special(QChar c) {
    if (skipChars_ > 0) {
      --skipChars_;
      return;
    }
    if (!c.isNull())
      Char(c);
  }

  void Word(const QByteArray &w, bool hasParam, int value) {
    // Destinations and the bullet marks first: they decide what the rest of the group is.
    if (w == "pn" || w == "pntext") {
      // Only a mark met in the text itself: a \pn inside a skipped destination describes lists
      // elsewhere.
      if (!stack_.empty() && stack_.back().dest == Dest::Text &&
          (state_.dest == Dest::Text || state_.starred))
        MarkBullet();
      state_.dest = Dest::Skip;
      return;
    }
    // ControlWord has already taken the delimiting blank, so the position is at the first data
    // byte. A negative length counts as 0, and one too long stops at the end of the input.
    if (w == "bin") {
      // Binary data, also in a skipped group: its length is counted, never read as text or braces.
      pos_ = std::min(in_.size(), pos_ + qsizetype(std::max(0, value)));
      return;
    }
    // Nothing but the closing brace leaves a skipped group, by restoring the outer destination.
    if (state_.dest == Dest::Skip)
      return;
    if (w == "fonttbl") {
      state_.dest = Dest::FontTable;
      return;
    }
    if (w == "colortbl") {
      state_.dest = Dest::ColorTable;
      return;
    }
    // Without an entry here, the characters of such a group would be read as text. The instruction
    // of a field is listed but its result is not, so the result stays in the text. The last three
    // occur inside font entries, where their characters would join the font's name.
    static const QList<QByteArray> skipped = {"stylesheet",   "info",      "pict",
                                              "object",       "header",    "headerl",
                                              "headerr",      "headerf",   "footer",
                                              "footerl",      "footerr",   "footerf",
                                              "footnote",     "listtable", "listoverridetable",
                                              "revtbl",       "rsidtbl",   "generator",
                                              "xmlnstbl",     "themedata", "colorschememapping",
                                              "latentstyles", "datastore", "fldinst",
                                              "filetbl",      "pgdsctbl",  "nonshppict",
                                              "shp",          "shpinst",   "bkmkstart",
                                              "bkmkend",      "txe",       "annotation",
                                              "atnid",        "atnauthor", "template",
                                              "userprops",    "mmathPr",   "fname",
                                              "panose",       "falt"};
    if (skipped.contains(w)) {
      state_.dest = Dest::Skip;
      return;
    }
    if (state_.dest == Dest::FontTable) {
      if (w == "f") {
        // A new number also ends an entry that was not closed by a semicolon.
        if (fontNumber_ >= 0 && !fontName_.trimmed().isEmpty())
          EndFontEntry();
        fontNumber_ = value;
        fontName_.clear();
        fontCharset_ = -1;
      } else if (w == "fcharset") {
        fontCharset_ = value;
      }
      return;
    }
    if (state_.dest == Dest::ColorTable) {
      const int component = std::clamp(value, 0, 255);
      if (w == "red")
        red_ = component, colorSet_ = true;
      else if (w == "green")
        green_ = component, colorSet_ = true;
      else if (w == "blue")
        blue_ = component, colorSet_ = true;
      return;
    }
    // Document settings.
    if (w == "ansicpg") {
      // Only the single-byte pages we can read; any other leaves 1250, the system's own.
      if (value == 874 || (value >= 1250 && value <= 1258))
        codePage_ = value;
    } else if (w == "deff") {
      defaultFont_ = value;
    } else if (w == "uc") {
      state_.uc = std::clamp(value, 0, 10);
    } else if (w == "u") {
      if (skipChars_ > 0) {
        --skipChars_;
        return;
      }
      const char16_t unit = char16_t(value < 0 ? value + 65536 : value);
      Char(QChar(unit));
      skipChars_ = state_.uc;
      return;
    }
    // Character format.
    else if (w == "plain") {
      state_.font = -1;
      state_.halfPoints = 24;
      state_.color = 0;
      state_.bold = state_.italic = state_.underline = false;
    } else if (w == "f") {
      state_.font = value;
    } else if (w == "fs") {
      // A size that is missing, zero or negative falls back to 12 points.
      state_.halfPoints = hasParam && value > 0 ? std::min(value, kMaxHalfPoints) : 24;
    } else if (w == "cf") {
      state_.color = std::max(0, value);
    } else if (w == "b") {
      // "\b" and "\b1" switch bold on and "\b0" switches it off; italic and underline follow the
      // same rule.
      state_.bold = !hasParam || value != 0;
    } else if (w == "i") {
      state_.italic = !hasParam || value != 0;
    } else if (w == "ul" || w == "uld" || w == "uldb" || w == "ulw" || w == "uldash" || w == "ulth") {
      state_.underline = !hasParam || value != 0;
    } else if (w == "ulnone") {
      state_.underline = false;
    }
    // Paragraph format.
    else if (w == "pard") {
      // Clears the bullet as well, so a list ends here unless the next paragraph brings its own
      // mark.
      state_.para = ParaState();
    } else if (w == "ql") {
      state_.para.alignment = RtfAlignment::Left;
    } else if (w == "qc") {
      state_.para.alignment = RtfAlignment::Center;
    } else if (w == "qr") {
      state_.para.alignment = RtfAlignment::Right;
    } else if (w == "qj") {
      state_.para.alignment = RtfAlignment::Justify;
    } else if (w == "li") {
      state_.para.leftIndent = std::clamp(value, -kMaxIndent, kMaxIndent);
    } else if (w == "ri") {
      state_.para.rightIndent = std::clamp(value, -kMaxIndent, kMaxIndent);
    } else if (w == "fi") {
      state_.para.firstIndent = std::clamp(value, -kMaxIndent, kMaxIndent);
    }
    // Text named by a word.
    else if (w == "par" || w == "sect" || w == "page" || w == "row") {
      if (skipChars_ > 0) {
        --skipChars_;
        return;
      }
      // A table row becomes one paragraph, its cells separated by the tabs that \cell leaves.
      EndParagraph();
    } else if (w == "line") {
      Special(u'\n');
    } else if (w == "tab" || w == "cell") {
      Special(u'\t');
    } else if (w == "emdash") {
      Special(QChar(0x2014));
    } else if (w == "endash") {
      Special(QChar(0x2013));
    } else if (w == "bullet") {
      Special(QChar(0x2022));
    } else if (w == "lquote") {
      Special(QChar(0x2018));
    } else if (w == "rquote") {
      Special(QChar(0x2019));
    } else if (w == "ldblquote") {
      Special(QChar(0x201C));
    } else if (w == "rdblquote") {
      Special(QChar(0x201D));
    } else if (w == "emspace" || w == "enspace" || w == "qmspace") {
      Special(u' ');
    }
  }

  const QByteArray &in_;
  qsizetype pos_ = 0;
  State state_;
  std::vector<State> stack_;
  int codePage_ = 1250;
  int defaultFont_ = 0;
  // Kept outside the group state, since braces reset the count instead of saving it.
  int skipChars_ = 0;
  std::map<int, FontEntry> fonts_;
  int fontNumber_ = -1;
  int fontCharset_ = -1;
  QString fontName_;
  // The index is the number that \cf uses, so entries without a colour must be stored too.
  std::vector<QColor> colors_;
  int red_ = 0, green_ = 0, blue_ = 0;
  bool colorSet_ = false;
  // The runs of the paragraph being read. They are not part of the group state because a paragraph
  // may run across several groups.
  std::vector<RtfRun> runs_;
  RtfDocument doc_;
};

// ---- QTextDocument -------------------------------------------------------------------------------

constexpr double kTwipsPerPixel = 15.0;

QTextCharFormat CharFormatOf(const RtfCharFormat &f) {
  QTextCharFormat cf;
  // Without a family the text takes the document's default font.
  if (!f.font.isEmpty())
    cf.setFontFamilies({f.font});
  cf.setFontPointSize(f.halfPoints / 2.0);
  cf.setFontWeight(f.bold ? QFont::Bold : QFont::Normal);
  cf.setFontItalic(f.italic);
  cf.setFontUnderline(f.underline);
  if (f.color.isValid())
    cf.setForeground(f.color);
  return cf;
}

Qt::Alignment AlignmentOf(RtfAlignment a) {
  switch (a) {
  case RtfAlignment::Center:
    return Qt::AlignHCenter;
  case RtfAlignment::Right:
    // Without AlignAbsolute, Qt swaps left and right in paragraphs that run from right to left.
    return Qt::AlignRight | Qt::AlignAbsolute;
  case RtfAlignment::Justify:
    return Qt::AlignJustify;
  case RtfAlignment::Left:
    break;
  }
  return Qt::AlignLeft | Qt::AlignAbsolute;
}

RtfAlignment RtfAlignmentOf(Qt::Alignment a) {
  if (a & Qt::AlignHCenter)
    return RtfAlignment::Center;
  if (a & Qt::AlignRight)
    return RtfAlignment::Right;
  if (a & Qt::AlignJustify)
    return RtfAlignment::Justify;
  return RtfAlignment::Left;
}

RtfCharFormat RtfFormatOf(const QTextCharFormat &cf, const QFont &defaultFont) {
  RtfCharFormat f;
  const QStringList families = cf.fontFamilies().toStringList();
  f.font = !families.isEmpty() && !families.first().isEmpty() ? families.first() : defaultFont.family();
  // An unset size reads as 0 and gives way to the default font's. That one is -1 when the font is
  // sized in pixels, and then 24 half points are used.
  const double points = cf.fontPointSize() > 0 ? cf.fontPointSize() : defaultFont.pointSizeF();
  f.halfPoints = points > 0 ? std::clamp(int(std::lround(points * 2)), 1, kMaxHalfPoints) : 24;
  // The format knows only bold or not bold, so weights from DemiBold up count as bold.
  f.bold = cf.fontWeight() >= QFont::DemiBold;
  f.italic = cf.fontItalic();
  f.underline = cf.fontUnderline();
  if (cf.hasProperty(QTextFormat::ForegroundBrush) && cf.foreground().style() != Qt::NoBrush)
    f.color = cf.foreground().color();
  return f;
}

} // namespace

RtfDocument ReadRtf(const QByteArray &bytes) {
  return Parser(bytes).Run();
}

void RtfToTextDocument(const RtfDocument &rtf, QTextDocument &document) {
  document.clear();
  QTextCursor cursor(&document);
  // Groups the changes into one edit, so the document is not laid out again after each insertion.
  cursor.beginEditBlock();
  QTextList *list = nullptr;
  bool first = true;
  for (const RtfParagraph &p : rtf.paragraphs) {
    QTextBlockFormat bf;
    bf.setAlignment(AlignmentOf(p.alignment));
    // At 15 twips a pixel, 96 pixels make an inch: an indent of 720 twips, half an inch, becomes
    // 48 pixels.
    bf.setLeftMargin(p.leftIndent / kTwipsPerPixel);
    bf.setRightMargin(p.rightIndent / kTwipsPerPixel);
    bf.setTextIndent(p.firstIndent / kTwipsPerPixel);
    const QTextCharFormat blockChars =
        p.runs.empty() ? QTextCharFormat() : CharFormatOf(p.runs.front().format);
    // A cleared document still has one block, which the first paragraph takes over; inserting a
    // block for it would leave an empty line on top.
    if (first)
      cursor.setBlockFormat(bf), cursor.setBlockCharFormat(blockChars);
    else
      cursor.insertBlock(bf, blockChars);
    first = false;
    // Bulleted paragraphs in a row share one list, and a plain paragraph between them makes the
    // next bullet start a new list.
    if (p.bullet) {
      if (list)
        list->add(cursor.block());
      else
        list = cursor.createList(QTextListFormat::ListDisc);
    } else {
      list = nullptr;
    }
    for (const RtfRun &run : p.runs) {
      QString text = run.text;
      // insertText would start a new block at "\n", so a line break within the paragraph has to be
      // a line separator.
      text.replace(u'\n', QChar::LineSeparator);
      cursor.insertText(text, CharFormatOf(run.format));
    }
  }
  cursor.endEditBlock();
}

RtfDocument RtfFromTextDocument(const QTextDocument &document) {
  RtfDocument rtf;
  // An empty document has one empty block and gives no paragraphs at all. A lone empty list item
  // is kept, since its bullet shows.
  if (document.isEmpty() && document.blockCount() <= 1 && !document.firstBlock().textList())
    return rtf;
  const QFont defaultFont = document.defaultFont();
  for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
    RtfParagraph p;
    const QTextBlockFormat bf = block.blockFormat();
    p.alignment = RtfAlignmentOf(bf.alignment());
    // Rounds to whole twips: 48 pixels give 720 again.
    p.leftIndent = int(std::lround(bf.leftMargin() * kTwipsPerPixel));
    p.rightIndent = int(std::lround(bf.rightMargin() * kTwipsPerPixel));
    p.firstIndent = int(std::lround(bf.textIndent() * kTwipsPerPixel));
    // Membership of a list of whatever style counts as a bullet.
    p.bullet = block.textList() != nullptr;
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextFragment fragment = it.fragment();
      if (!fragment.isValid() || fragment.length() == 0)
        continue;
      QString text = fragment.text();
      text.replace(QChar::LineSeparator, u'\n');
      const RtfCharFormat f = RtfFormatOf(fragment.charFormat(), defaultFont);
      // Neighbouring fragments may differ only in properties that the run format does not hold;
      // they are joined into one run here.
      if (!p.runs.empty() && p.runs.back().format == f)
        p.runs.back().text += text;
      else
        p.runs.push_back({text, f});
    }
    rtf.paragraphs.push_back(std::move(p));
  }
  return rtf;
}

} // namespace dz
