/*
 * Provides text helpers for Polish data: letter case, conversion between 8-bit code pages,
 * padding, cutting and replacing, noun forms for counts, and texts for database fields. One table
 * of the 18 Polish letters drives both the byte conversions, through 256-entry lookup tables built
 * from it on first use, and the letter functions on QString, which search its Unicode column. The
 * functions keep no state between calls beyond those tables. Most return a new string, but a few
 * change their argument, and callers must expect that: RemoveCharInPlace, CutDelimited and
 * SaveLinesToBlob.
 */
#include "foundation/polish_text.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace dz {
namespace {

// The 18 Polish letters: 1250, 852, Mazovia, ISO 8859-2, plain letter, Unicode.
struct PolishLetter {
  unsigned char cp1250, cp852, mazovia, iso88592;
  char plain;
  char16_t unicode;
};

// Capitals must stay at even indices with their small letter right after; polishUpper and
// polishLower step by one between them.
constexpr PolishLetter kLetters[18] = {
    {165, 164, 143, 161, 'A', u'Ą'}, {185, 165, 134, 177, 'a', u'ą'}, {198, 143, 149, 198, 'C', u'Ć'},
    {230, 134, 141, 230, 'c', u'ć'}, {202, 168, 144, 202, 'E', u'Ę'}, {234, 169, 145, 234, 'e', u'ę'},
    {163, 157, 156, 163, 'L', u'Ł'}, {179, 136, 146, 179, 'l', u'ł'}, {209, 227, 165, 209, 'N', u'Ń'},
    {241, 228, 164, 241, 'n', u'ń'}, {211, 224, 163, 211, 'O', u'Ó'}, {243, 162, 162, 243, 'o', u'ó'},
    {140, 151, 152, 166, 'S', u'Ś'}, {156, 152, 158, 182, 's', u'ś'}, {143, 141, 160, 172, 'Z', u'Ź'},
    {159, 171, 166, 188, 'z', u'ź'}, {175, 189, 161, 175, 'Z', u'Ż'}, {191, 190, 167, 191, 'z', u'ż'},
};

using ByteTable = std::array<unsigned char, 256>;

// Starts from the identity and overrides the 18 letters, so other bytes pass unchanged. The result
// need not be one to one: from 1250 to 852, byte 165 becomes 164, while 164 itself also stays 164,
// so converting back may not restore every byte.
template <typename From, typename To> ByteTable makeTable(From from, To to) {
  ByteTable t{};
  for (int i = 0; i < 256; ++i)
    t[i] = static_cast<unsigned char>(i);
  for (const auto &l : kLetters)
    t[from(l)] = to(l);
  return t;
}

const ByteTable &toCp852() {
  // A function-local static: built once, at the first call, even if several threads arrive
  // together.
  static const ByteTable t = makeTable([](auto &l) { return l.cp1250; }, [](auto &l) { return l.cp852; });
  return t;
}
const ByteTable &toMazovia() {
  static const ByteTable t = makeTable([](auto &l) { return l.cp1250; }, [](auto &l) { return l.mazovia; });
  return t;
}
const ByteTable &toIso() {
  static const ByteTable t = makeTable([](auto &l) { return l.cp1250; }, [](auto &l) { return l.iso88592; });
  return t;
}
// Not reversible: "Ź" and "Ż" both become "Z", which is why there is no table for the way back.
const ByteTable &toPlain() {
  static const ByteTable t = makeTable([](auto &l) { return l.cp1250; },
                                       [](auto &l) { return static_cast<unsigned char>(l.plain); });
  return t;
}
const ByteTable &fromCp852() {
  static const ByteTable t = makeTable([](auto &l) { return l.cp852; }, [](auto &l) { return l.cp1250; });
  return t;
}
const ByteTable &fromIso() {
  static const ByteTable t = makeTable([](auto &l) { return l.iso88592; }, [](auto &l) { return l.cp1250; });
  return t;
}

QByteArray mapBytes(const QByteArray &text, const ByteTable &t) {
  QByteArray out(text);
  // The cast to unsigned matters: where char is signed, a byte above 127 would give a negative
  // index.
  for (char &c : out)
    c = static_cast<char>(t[static_cast<unsigned char>(c)]);
  return out;
}

const PolishLetter *polishLetter(QChar c) {
  for (const auto &l : kLetters)
    if (l.unicode == c.unicode())
      return &l;
  return nullptr;
}

// Lower-case and capital Polish letters stand in pairs in the table.
QChar polishUpper(QChar c) {
  for (int i = 1; i < 18; i += 2)
    if (kLetters[i].unicode == c.unicode())
      return QChar(kLetters[i - 1].unicode);
  return c;
}

QChar polishLower(QChar c) {
  for (int i = 0; i < 18; i += 2)
    if (kLetters[i].unicode == c.unicode())
      return QChar(kLetters[i + 1].unicode);
  return c;
}

// Fixes the length at exactly n. Longer text keeps its first n characters even when padding on the
// left, so PadLeft of "12345" to 3 gives "123".
QString padded(const QString &text, int n, QChar fill, bool left) {
  if (n <= 0)
    return {};
  if (text.size() >= n)
    return text.left(n);
  const QString pad(n - text.size(), fill);
  return left ? pad + text : text + pad;
}

} // namespace

// Changes only a-z and the nine small Polish letters; others, such as "é", stay as they are. Each
// character maps to one character, so the length is kept.
QString UpperCasePL(const QString &text) {
  QString out(text);
  for (QChar &c : out) {
    if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
      c = QChar(c.unicode() - 'a' + 'A');
    else
      c = polishUpper(c);
  }
  return out;
}

QString LowerCasePL(const QString &text) {
  QString out(text);
  for (QChar &c : out) {
    if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
      c = QChar(c.unicode() - 'A' + 'a');
    else
      c = polishLower(c);
  }
  return out;
}

bool HasPolishLetters(const QString &text) {
  for (QChar c : text)
    if (polishLetter(c))
      return true;
  return false;
}

bool HasLetters(const QString &text) {
  for (QChar c : text)
    if (c.isLetter())
      return true;
  return false;
}

// Accepts ASCII digits only, unlike QChar::isDigit, which also takes digits of other scripts.
bool IsDigitChar(QChar c) {
  return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

unsigned char Cp1250ToCp852Char(unsigned char c) {
  return toCp852()[c];
}
unsigned char Cp1250ToMazoviaChar(unsigned char c) {
  return toMazovia()[c];
}
unsigned char Cp1250ToIso88592Char(unsigned char c) {
  return toIso()[c];
}
unsigned char StripPolishLetterChar(unsigned char c) {
  return toPlain()[c];
}
unsigned char Cp852ToCp1250Char(unsigned char c) {
  return fromCp852()[c];
}
unsigned char Iso88592ToCp1250Char(unsigned char c) {
  return fromIso()[c];
}

QByteArray Cp1250ToCp852(const QByteArray &text) {
  return mapBytes(text, toCp852());
}
QByteArray Cp1250ToMazovia(const QByteArray &text) {
  return mapBytes(text, toMazovia());
}
QByteArray Cp1250ToIso88592(const QByteArray &text) {
  return mapBytes(text, toIso());
}
QByteArray StripPolishLetters(const QByteArray &text) {
  return mapBytes(text, toPlain());
}
QByteArray Cp852ToCp1250(const QByteArray &text) {
  return mapBytes(text, fromCp852());
}
QByteArray Iso88592ToCp1250(const QByteArray &text) {
  return mapBytes(text, fromIso());
}

// Works on Unicode text by searching the letter table, so it does not depend on a code page;
// accented letters outside Polish are kept.
QString StripPolishLetters(const QString &text) {
  QString out(text);
  for (QChar &c : out)
    if (const PolishLetter *l = polishLetter(c))
      c = QLatin1Char(l->plain);
  return out;
}

QString PadRight(const QString &text, int n) {
  return padded(text, n, QLatin1Char(' '), false);
}
QString PadLeft(const QString &text, int n) {
  return padded(text, n, QLatin1Char(' '), true);
}
QString PadLeftZeros(const QString &text, int n) {
  return padded(text, n, QLatin1Char('0'), true);
}

QString DigitsOnly(const QString &text) {
  // Written in place in room for all: account numbers are cut to their digits at every post.
  QString out(text.size(), Qt::Uninitialized);
  // Serves as the write position; it never passes the end, since at most one character is written
  // for each one read.
  QChar *end = out.data();
  for (QChar c : text)
    if (IsDigitChar(c))
      *end++ = c;
  if (end == out.data())
    return {};
  // Cuts off the tail that was never written and holds undefined characters.
  out.truncate(end - out.data());
  return out;
}

QString LettersOnly(const QString &text) {
  QString out;
  for (QChar c : text)
    if (c.isLetter())
      out += c;
  return out;
}

QString RemoveSpaces(const QString &text) {
  return RemoveChar(text, QLatin1Char(' '));
}

QString CollapseSpaces(const QString &text) {
  QString out;
  out.reserve(text.size());
  // A space is added only if the output does not already end in one, so a leading run shrinks to a
  // single space. The trailing one is removed afterwards: "  a  b " becomes " a b".
  for (QChar c : text)
    if (c != QLatin1Char(' ') || !out.endsWith(QLatin1Char(' ')))
      out += c;
  while (out.endsWith(QLatin1Char(' ')))
    out.chop(1);
  return out;
}

QString RemoveChar(const QString &text, QChar c) {
  QString out(text);
  out.remove(c);
  return out;
}

// Changes the caller's string and also returns a copy of the result.
QString RemoveCharInPlace(QString &text, QChar c) {
  text.remove(c);
  return text;
}

QString ReplaceChar(const QString &text, QChar a, QChar b) {
  QString out(text);
  out.replace(a, b);
  return out;
}

QString ReplaceAll(const QString &text, const QString &oldText, const QString &newText) {
  if (oldText.isEmpty())
    return text;
  QString out(text);
  // If the new text holds the old one, each replacement would bring it back and the loop below
  // would never end, so a single pass is made.
  if (newText.contains(oldText))
    return out.replace(oldText, newText);
  // Searches from the start again each time, because a replacement can form a new match with its
  // neighbours: four spaces, with two replaced by one, shrink to 3, 2 and 1, where a single pass
  // would leave two.
  for (qsizetype p = out.indexOf(oldText); p >= 0; p = out.indexOf(oldText))
    out.replace(p, oldText.size(), newText);
  return out;
}

// Takes at most one quote from each end, and each end on its own, so an unpaired quote goes too.
QString StripOuterQuotes(const QString &text) {
  QString out(text);
  if (out.startsWith(QLatin1Char('"')))
    out.remove(0, 1);
  if (out.endsWith(QLatin1Char('"')))
    out.chop(1);
  return out;
}

// Drops minus signs along with the grouping characters, so "-1.234" becomes "1234"; a comma is
// kept.
QString StripNumberSeparators(const QString &text) {
  QString out;
  for (QChar c : text)
    if (c != QLatin1Char('-') && c != QLatin1Char(' ') && c != QChar(0x00A0) && c != QLatin1Char('.'))
      out += c;
  return out;
}

QString SlashesToDashes(const QString &text) {
  return ReplaceChar(text, QLatin1Char('/'), QLatin1Char('-'));
}

// Only CR LF pairs are replaced; a lone CR or LF stays in the text.
QString ReplaceLineBreaks(const QString &text, const QString &marker) {
  QString out(text);
  return out.replace(QStringLiteral("\r\n"), marker);
}

QString RestoreLineBreaks(const QString &text, const QString &marker) {
  // Replacing an empty string would insert a line break around every character.
  if (marker.isEmpty())
    return text;
  QString out(text);
  return out.replace(marker, QStringLiteral("\r\n"));
}

QString ShortenMiddle(const QString &text, int width) {
  if (text.size() <= width)
    return text;
  QString out = text.left(10) + QStringLiteral("...");
  if (width > 11)
    out += text.right(width - 11);
  return out;
}

// Returns the text between the first two delimiters and cuts the source after the second: "|ab|cd"
// gives "ab" and leaves "cd". Anything before the first delimiter is lost from the source. With
// only one delimiter the rest after it is returned, with none the whole text, and in both cases
// the source stays unchanged, so a loop over it needs its own way to stop.
QString CutDelimited(QString &source, const QString &delimiter) {
  const qsizetype first = delimiter.isEmpty() ? -1 : source.indexOf(delimiter);
  if (first < 0)
    return source;
  const qsizetype start = first + delimiter.size();
  const qsizetype second = source.indexOf(delimiter, start);
  if (second < 0)
    return source.mid(start);
  const QString result = source.mid(start, second - start);
  source = source.mid(second + delimiter.size());
  return result;
}

// Positions count from 1, and 0 means not found, which comes from adding 1 to indexOf's -1.
// Searching "a" in "abca" from 3 gives 4.
int PosFrom(int start, const QString &part, const QString &text) {
  if (start <= 0)
    start = 1;
  if (part.isEmpty() || start > text.size())
    return 0;
  return static_cast<int>(text.indexOf(part, start - 1)) + 1;
}

// Splits at the first "N", together with TextAfterN: "FV/N/2" gives "FV/" and "/2". Without an "N"
// the whole pattern counts as the part after it, and this part is empty.
QString TextBeforeN(const QString &pattern) {
  const qsizetype p = pattern.indexOf(QLatin1Char('N'));
  return p < 0 ? QString() : pattern.left(p);
}

QString TextAfterN(const QString &pattern) {
  const qsizetype p = pattern.indexOf(QLatin1Char('N'));
  return p < 0 ? pattern : pattern.mid(p + 1);
}

QString JoinWithSlash(const QString &a, const QString &b) {
  return b.isEmpty() ? a : a + QLatin1Char('/') + b;
}

QString PdfFileName(const QString &fileName) {
  // The extension is what follows the last dot of the name itself, not of a folder.
  const qsizetype slash =
      std::max(fileName.lastIndexOf(QLatin1Char('/')), fileName.lastIndexOf(QLatin1Char('\\')));
  // With no dot or slash both positions are -1, so the name is kept whole. "a.b/c" becomes
  // "a.b/c.pdf", since its dot lies before the slash.
  const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
  const QString base = dot > slash ? fileName.left(dot) : fileName;
  return base + QStringLiteral(".pdf");
}

QString BoolToTakNie(bool value) {
  return value ? QStringLiteral("Tak") : QStringLiteral("Nie");
}
QString BoolToTrueFalse(bool value) {
  return value ? QStringLiteral("True") : QStringLiteral("False");
}
// Matches exactly, including case; every other text, empty or "tak" as well, is false.
bool TakNieToBool(const QString &text) {
  return text == QLatin1String("Tak");
}

// Form 0 is the nominative with a capital, form 1 the genitive used in dates; a month or form out
// of range gives an empty text.
QString MonthName(int month, int form) {
  static const char16_t *const names[2][12] = {
      {u"Styczeń", u"Luty", u"Marzec", u"Kwiecień", u"Maj", u"Czerwiec", u"Lipiec", u"Sierpień", u"Wrzesień",
       u"Październik", u"Listopad", u"Grudzień"},
      {u"stycznia", u"lutego", u"marca", u"kwietnia", u"maja", u"czerwca", u"lipca", u"sierpnia", u"września",
       u"października", u"listopada", u"grudnia"}};
  if (month < 1 || month > 12 || form < 0 || form > 1)
    return {};
  return QString::fromUtf16(names[form][month - 1]);
}

// Replaces the last letter of a noun such as "pozycja", giving the accusative: 1 "pozycję", 2
// "pozycje", 5 "pozycji", 22 "pozycje". Zero and negative counts take the "i" form. The noun must
// be one whose stem is left by dropping a single letter.
QString NounFormForCount(const QString &noun, int count) {
  const QString stem = noun.left(noun.size() - 1);
  if (count == 1)
    return stem + QStringLiteral("ę");
  // 12-14 take the genitive like 11-19, also in 112, 212 and so on.
  const int lastTwo = count % 100;
  if (count <= 0 || (lastTwo >= 11 && lastTwo <= 19))
    return stem + QLatin1Char('i');
  const int last = count % 10;
  return stem + (last >= 2 && last <= 4 ? QLatin1Char('e') : QLatin1Char('i'));
}

// Differs from NounFormForCount at 1, where the noun stays as given. Of the numbers ending in 2-4,
// those ending in 12-14 are excluded: 22 takes "e", 112 takes "i".
QString NounNominativeForCount(const QString &noun, qint64 count) {
  if (count == 1)
    return noun;
  const QString stem = noun.left(noun.size() - 1);
  const qint64 lastTwo = count % 100;
  const qint64 last = count % 10;
  const bool few = count > 0 && last >= 2 && last <= 4 && !(lastTwo >= 12 && lastTwo <= 14);
  return stem + (few ? QLatin1Char('e') : QLatin1Char('i'));
}

QString NounFormY(const QString &noun, int count) {
  return count == 1 ? noun : noun + QLatin1Char('y');
}

double RoundToPowerOf10(double value, int n) {
  const double scale = std::pow(10.0, n);
  // Rounds the magnitude, so halves move away from zero for both signs. The excess over 0.5 lifts
  // halves that binary division leaves slightly too low. With n = 2, 1250 gives 12.5 + 0.5000001,
  // cut to 13, hence 1300; a negative n rounds to decimals.
  const double magnitude = std::trunc(std::fabs(value) / scale + 0.5000001) * scale;
  return value < 0 ? -magnitude : magnitude;
}

QString FieldToEnumText(const QVariant &value, const QStringList &texts, int highest) {
  if (value.isNull() || !value.isValid())
    return {};
  bool ok = false;
  const qlonglong code = value.toLongLong(&ok);
  // The highest code is inclusive, and the list length is checked as well, so a list shorter than
  // the codes cannot be read past its end. With four texts and highest 2, code 3 is already an
  // error.
  if (!ok || code < 0 || code > highest || code >= texts.size())
    return QStringLiteral("<błędna wartość>");
  return texts.at(static_cast<qsizetype>(code));
}

// The reverse of FieldToEnumText under the same two bounds. The comparison is exact, and the first
// of equal texts wins.
std::optional<int> EnumTextToField(const QString &text, const QStringList &texts, int highest) {
  for (int i = 0; i <= highest && i < texts.size(); ++i)
    if (texts.at(i) == text)
      return i;
  return std::nullopt;
}

std::optional<QString> SaveLinesToBlob(QStringList &lines) {
  // Removes blank lines from the caller's own list, not just from the stored text.
  lines.erase(
      std::remove_if(lines.begin(), lines.end(), [](const QString &l) { return l.trimmed().isEmpty(); }),
      lines.end());
  if (lines.isEmpty())
    return std::nullopt;
  // A copy, so that trimming the last line affects only the stored text; the other lines keep
  // their outer spaces.
  QStringList parts = lines;
  parts.last() = parts.last().trimmed();
  return parts.join(QStringLiteral("\r\n"));
}

// Cuts at the first NUL character if there is one. With breaks replaced, CR LF yields one
// replacement, while a lone LF simply disappears.
QString MemoFieldToString(const QString &memo, bool replaceBreaks, const QString &replacement) {
  QString out = memo.left(memo.indexOf(QChar(0)) < 0 ? memo.size() : memo.indexOf(QChar(0)));
  if (replaceBreaks) {
    // LFs go first so that a replacement holding one keeps it.
    out.remove(QLatin1Char('\n'));
    out.replace(QLatin1Char('\r'), replacement);
  }
  return out;
}

// Counts lines from 1 and splits at CR only; a number out of range gives an empty text.
QString MemoFieldLine(const QString &memo, int n) {
  if (n <= 0)
    return {};
  const QStringList lines = memo.split(QLatin1Char('\r'));
  if (n > lines.size())
    return {};
  QString line = lines.at(n - 1);
  // The LF belongs to the CR that ended the previous line; the first line has none before it, so
  // an LF there is content.
  if (n > 1 && line.startsWith(QLatin1Char('\n')))
    line.remove(0, 1);
  return line;
}

QStringList MemoLines(const QString &text) {
  QString t = text;
  // Pairs go first; otherwise each CR LF would become two breaks and add an empty line.
  t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  // Splitting an empty text would give one empty line instead of none.
  return t.isEmpty() ? QStringList() : t.split(QLatin1Char('\n'));
}

// Unlike SaveLinesToBlob, this leaves its input alone and trims every line it keeps.
QStringList FilledLines(const QStringList &lines) {
  QStringList out;
  for (const QString &line : lines)
    if (!line.trimmed().isEmpty())
      out << line.trimmed();
  return out;
}

} // namespace dz
