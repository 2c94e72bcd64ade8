/*
 * Checks text helpers for Polish: letter case, conversion between old code pages, padding,
 * cleaning, splitting, noun forms and the translation of field values to text. The functions take
 * their input as arguments, so the tests share nothing and can run in any order. A few helpers
 * change the string or list passed to them as well as returning a result, and those tests check
 * both. Many expectations fix edge behaviour that callers may depend on, such as counting from one
 * or cutting text that is too long.
 */
#include "foundation/codepage.h"
#include "foundation/polish_text.h"

#include <gtest/gtest.h>

using namespace dz;

namespace {
// Turns UTF-8 literals into QString, so the Polish letters in the expectations do not depend on
// the system's locale.
QString u(const char *s) {
  return QString::fromUtf8(s);
}
} // namespace

TEST(PolishText, CaseChangesOnlyLatinAndPolishLetters) {
  EXPECT_EQ(UpperCasePL(u("zażółć gęślą jaźń")), u("ZAŻÓŁĆ GĘŚLĄ JAŹŃ"));
  EXPECT_EQ(LowerCasePL(u("ZAŻÓŁĆ GĘŚLĄ JAŹŃ")), u("zażółć gęślą jaźń"));
  // Letters outside the Polish alphabet keep their case, as in code page 1250 comparisons.
  EXPECT_EQ(UpperCasePL(u("müller 1-ß")), u("MüLLER 1-ß"));
  EXPECT_EQ(LowerCasePL(u("ÜBER")), u("Über"));
}

TEST(PolishText, Detection) {
  EXPECT_TRUE(HasPolishLetters(u("ŁÓDŹ")));
  EXPECT_TRUE(HasPolishLetters(u("x ż")));
  EXPECT_FALSE(HasPolishLetters(u("Lodz")));
  // A letter with a diaeresis is not Polish, although it is outside ASCII.
  EXPECT_FALSE(HasPolishLetters(u("Müller")));
  EXPECT_TRUE(HasLetters(u("12ą")));
  EXPECT_FALSE(HasLetters(u("12-34 ./")));
  EXPECT_TRUE(IsDigitChar(QLatin1Char('7')));
  EXPECT_FALSE(IsDigitChar(QLatin1Char('a')));
  // Superscript two is a digit-like character in Unicode but must not count as a digit.
  EXPECT_FALSE(IsDigitChar(QChar(0x00B2)));
}

TEST(PolishText, CodePageTablesChangeOnlyPolishLetters) {
  const QString letters = u("ĄąĆćĘęŁłŃńÓóŚśŹźŻż");
  const QByteArray cp1250 = ToCp1250(letters);
  // Nine letters in two cases, one byte each. A letter that failed to convert to a single byte
  // would shift the comparisons below.
  ASSERT_EQ(cp1250.size(), 18);
  const struct {
    // The pointer type also selects the QByteArray overload of StripPolishLetters; the QString one
    // is called separately below.
    QByteArray (*convert)(const QByteArray &);
    const char *expected;
  } cases[] = {
      {Cp1250ToCp852, "\xA4\xA5\x8F\x86\xA8\xA9\x9D\x88\xE3\xE4\xE0\xA2\x97\x98\x8D\xAB\xBD\xBE"},
      {Cp1250ToMazovia, "\x8F\x86\x95\x8D\x90\x91\x9C\x92\xA5\xA4\xA3\xA2\x98\x9E\xA0\xA6\xA1\xA7"},
      {Cp1250ToIso88592, "\xA1\xB1\xC6\xE6\xCA\xEA\xA3\xB3\xD1\xF1\xD3\xF3\xA6\xB6\xAC\xBC\xAF\xBF"},
      {StripPolishLetters, "AaCcEeLlNnOoSsZzZz"},
  };
  // Every byte that is not a Polish letter, including those with another meaning elsewhere
  // (section sign 0xA7, u with diaeresis 0xFC).
  QByteArray others;
  // The counter is an int because an unsigned byte would wrap to 0 and never reach 256.
  for (int b = 0; b < 256; ++b)
    if (!cp1250.contains(static_cast<char>(b)))
      others.append(static_cast<char>(b));
  ASSERT_EQ(others.size(), 256 - 18);
  for (const auto &c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(c.convert(cp1250), QByteArray(c.expected));
    EXPECT_EQ(c.convert(others), others);
  }
  // The way back is checked for the 18 letters alone.
  EXPECT_EQ(Cp852ToCp1250(Cp1250ToCp852(cp1250)), cp1250);
  EXPECT_EQ(Iso88592ToCp1250(Cp1250ToIso88592(cp1250)), cp1250);
  EXPECT_EQ(Cp1250ToCp852(QByteArray("\xA7\xFC")), QByteArray("\xA7\xFC"));
  EXPECT_EQ(Cp1250ToCp852Char(0xB9), 0xA5);
  EXPECT_EQ(StripPolishLetters(u("Źdźbło Łódź")), u("Zdzblo Lodz"));
}

TEST(PolishText, Padding) {
  // The number is an exact width, not a minimum. Text that is too long loses its end even when
  // padding on the left, so "12345" at width 3 gives "123". Zero or a negative width gives an
  // empty string. Width counts characters, not UTF-8 bytes.
  const struct {
    QString (*pad)(const QString &, int);
    const char *text;
    int n;
    const char *expected;
  } cases[] = {
      {PadLeft, "12345", 3, "123"},  {PadLeft, "12", 5, "   12"},   {PadRight, "12", 5, "12   "},
      {PadRight, "abcdef", 2, "ab"}, {PadLeftZeros, "7", 3, "007"}, {PadLeftZeros, "1234", 3, "123"},
      {PadRight, "x", 0, ""},        {PadLeft, "x", -1, ""},        {PadRight, "ąę", 3, "ąę "},
  };
  for (const auto &c : cases)
    EXPECT_EQ(c.pad(u(c.text), c.n), u(c.expected)) << c.text << " " << c.n;
}

TEST(PolishText, Cleaning) {
  // Spaces at the end disappear, but a run at the start shrinks to one space, as the third check
  // shows.
  EXPECT_EQ(CollapseSpaces(u("A  B C  ")), u("A B C"));
  EXPECT_EQ(CollapseSpaces(u("A B C")), u("A B C"));
  EXPECT_EQ(CollapseSpaces(u("  A")), u(" A"));
  EXPECT_EQ(DigitsOnly(u("PL 61-109")), u("61109"));
  EXPECT_EQ(LettersOnly(u("a1ż-B")), u("ażB"));
  EXPECT_EQ(RemoveSpaces(u(" a b ")), u("ab"));
  EXPECT_EQ(RemoveChar(u("a-b-c"), QLatin1Char('-')), u("abc"));
  QString v = u("1.2.3");
  // Changes its argument and also returns the result.
  EXPECT_EQ(RemoveCharInPlace(v, QLatin1Char('.')), u("123"));
  EXPECT_EQ(v, u("123"));
  EXPECT_EQ(ReplaceChar(u("a/b"), QLatin1Char('/'), QLatin1Char('|')), u("a|b"));
  // The result of a replacement is searched again: aaab becomes aab, ab and then b. The next check
  // makes sure that a replacement containing the searched text, "," to ",,", still ends after one
  // pass. An empty search text changes nothing.
  EXPECT_EQ(ReplaceAll(u("aaab"), u("ab"), u("b")), u("b"));
  EXPECT_EQ(ReplaceAll(u("x,y"), u(","), u(",,")), u("x,,y"));
  EXPECT_EQ(ReplaceAll(u("abc"), u(""), u("x")), u("abc"));
  // One quote is taken from each end and the inner ones stay.
  EXPECT_EQ(StripOuterQuotes(u("\"a \"b\"\"")), u("a \"b\""));
  EXPECT_EQ(StripOuterQuotes(u("\"")), u(""));
  // Dashes, dots and both kinds of space go; the slash stays.
  EXPECT_EQ(StripNumberSeparators(u("123-45 6.7\u00A08/9")), u("12345678/9"));
  EXPECT_EQ(SlashesToDashes(u("1/2/3")), u("1-2-3"));
  // Just the CR LF pair is replaced, and a lone LF passes through.
  EXPECT_EQ(ReplaceLineBreaks(u("a\r\nb\nc"), u("@$%")), u("a@$%b\nc"));
  EXPECT_EQ(RestoreLineBreaks(u("a@$%b"), u("@$%")), u("a\r\nb"));
}

TEST(PolishText, ShortenCutAndFind) {
  EXPECT_EQ(ShortenMiddle(u("short"), 10), u("short"));
  EXPECT_EQ(ShortenMiddle(u("/home/user/dane/archiwum/plik.spx"), 20), u("/home/user.../plik.spx"));
  // The limit decides whether to shorten, not how long the result is: 10 characters of the start,
  // 3 dots and the 9 of "/plik.spx" make 22 for a limit of 20. Without a slash the result is the
  // first ten characters and dots, whatever the limit.
  EXPECT_EQ(ShortenMiddle(u("/home/user/dane/archiwum/plik.spx"), 20).size(), 22);
  EXPECT_EQ(ShortenMiddle(u("0123456789ABCDEF"), 11), u("0123456789..."));
  EXPECT_EQ(ShortenMiddle(u("0123456789ABCDEF"), 5), u("0123456789..."));

  QString src = u("a;b;c;d");
  // Returns the text between the first and second delimiter and cuts the source after the second.
  // With one delimiter left it returns the rest but leaves the source alone, so a loop waiting for
  // an empty source would not end.
  EXPECT_EQ(CutDelimited(src, u(";")), u("b"));
  EXPECT_EQ(src, u("c;d"));
  EXPECT_EQ(CutDelimited(src, u(";")), u("d"));
  EXPECT_EQ(src, u("c;d"));
  QString none = u("abc");
  EXPECT_EQ(CutDelimited(none, u(";")), u("abc"));
  EXPECT_EQ(none, u("abc"));

  // Positions count from 1, and 0 means not found. A start of 0 works like 1, and a start past the
  // end finds nothing.
  EXPECT_EQ(PosFrom(0, u("b"), u("abcb")), 2);
  EXPECT_EQ(PosFrom(3, u("b"), u("abcb")), 4);
  EXPECT_EQ(PosFrom(5, u("b"), u("abcb")), 0);
  EXPECT_EQ(PosFrom(1, u("x"), u("abcb")), 0);
  EXPECT_EQ(TextBeforeN(u("**N zł")), u("**"));
  EXPECT_EQ(TextAfterN(u("**N zł")), u(" zł"));
  // Without an N the whole text counts as lying after it.
  EXPECT_EQ(TextBeforeN(u("abc")), u(""));
  EXPECT_EQ(TextAfterN(u("abc")), u("abc"));
  EXPECT_EQ(JoinWithSlash(u("12"), u("3")), u("12/3"));
  EXPECT_EQ(JoinWithSlash(u("12"), u("")), u("12"));
  // The dot in the folder name a.b must not be taken for the start of the extension.
  EXPECT_EQ(PdfFileName(u("/tmp/a.b/raport.htm")), u("/tmp/a.b/raport.pdf"));
  EXPECT_EQ(PdfFileName(u("/tmp/a.b/raport")), u("/tmp/a.b/raport.pdf"));
}

TEST(PolishText, WordsAndNumbers) {
  EXPECT_EQ(BoolToTakNie(true), u("Tak"));
  EXPECT_EQ(BoolToTakNie(false), u("Nie"));
  EXPECT_EQ(BoolToTrueFalse(true), u("True"));
  EXPECT_TRUE(TakNieToBool(u("Tak")));
  EXPECT_FALSE(TakNieToBool(u("tak")));
  // Form 0 is the nominative and 1 the genitive; another form or month gives an empty string.
  EXPECT_EQ(MonthName(1, 0), u("Styczeń"));
  EXPECT_EQ(MonthName(10, 1), u("października"));
  EXPECT_EQ(MonthName(13, 0), u(""));
  EXPECT_EQ(MonthName(5, 2), u(""));
  // Accusative forms. A last digit of 2 to 4 takes "pozycje" unless the last two digits are 12 to
  // 14, so 22 and 112 differ. The singular is for exactly 1, not 21, and negative counts take
  // "pozycji".
  const struct {
    int count;
    const char *form;
  } counts[] = {{1, "pozycję"},  {2, "pozycje"},   {4, "pozycje"},  {5, "pozycji"},
                {11, "pozycji"}, {12, "pozycji"},  {22, "pozycje"}, {0, "pozycji"},
                {-2, "pozycji"}, {112, "pozycji"}, {21, "pozycji"}, {104, "pozycje"}};
  for (const auto &c : counts)
    EXPECT_EQ(NounFormForCount(u("pozycja"), c.count), u(c.form)) << c.count;
  const struct {
    // The count is 64-bit: 5000000002 does not fit in 32 bits and must still be judged by its last
    // digits.
    qint64 count;
    const char *form;
  } subjects[] = {{1, "pozycja"},    {2, "pozycje"},    {4, "pozycje"},         {5, "pozycji"},
                  {12, "pozycji"},   {14, "pozycji"},   {22, "pozycje"},        {21, "pozycji"},
                  {0, "pozycji"},    {-2, "pozycji"},   {101, "pozycji"},       {112, "pozycji"},
                  {3156, "pozycji"}, {3152, "pozycje"}, {5000000002, "pozycje"}};
  for (const auto &c : subjects)
    EXPECT_EQ(NounNominativeForCount(u("pozycja"), c.count), u(c.form)) << c.count;
  EXPECT_EQ(NounFormY(u("plik"), 1), u("plik"));
  EXPECT_EQ(NounFormY(u("plik"), 3), u("pliky"));
  // The second argument is the power of ten to round to, -2 for hundredths and 2 for hundreds.
  // Halves go away from zero: 1250 is 12,5 hundreds and becomes 1300.
  EXPECT_DOUBLE_EQ(RoundToPowerOf10(-2.345, -2), -2.35);
  EXPECT_DOUBLE_EQ(RoundToPowerOf10(2.344, -2), 2.34);
  EXPECT_DOUBLE_EQ(RoundToPowerOf10(1250, 2), 1300);
}

TEST(PolishText, FieldLogic) {
  const QStringList kinds = {u("Zwykły"), u("Podatki"), u("ZUS")};
  // The last argument is the highest index allowed, and the list length limits it as well: 4 is
  // within 5 but has no entry. A null field gives empty text, not the error text.
  EXPECT_EQ(FieldToEnumText(QVariant(), kinds, 2), u(""));
  EXPECT_EQ(FieldToEnumText(1, kinds, 2), u("Podatki"));
  EXPECT_EQ(FieldToEnumText(3, kinds, 2), u("<błędna wartość>"));
  EXPECT_EQ(FieldToEnumText(-1, kinds, 2), u("<błędna wartość>"));
  EXPECT_EQ(FieldToEnumText(2, kinds, 5), u("ZUS"));
  EXPECT_EQ(FieldToEnumText(4, kinds, 5), u("<błędna wartość>"));
  EXPECT_EQ(EnumTextToField(u("ZUS"), kinds, 2), 2);
  // ZUS has index 2, above the limit of 1, so it is treated as unknown.
  EXPECT_EQ(EnumTextToField(u("ZUS"), kinds, 1), std::nullopt);
  EXPECT_EQ(EnumTextToField(u("zus"), kinds, 2), std::nullopt);

  QStringList blank = {u(""), u("  "), u("\t")};
  // Blank lines are removed from the caller's list too. Nothing left gives no value instead of an
  // empty text.
  EXPECT_EQ(SaveLinesToBlob(blank), std::nullopt);
  EXPECT_TRUE(blank.isEmpty());
  QStringList lines = {u(" first "), u(""), u("second  ")};
  // Blanks are trimmed from the end of the whole text, so " first " keeps its own.
  EXPECT_EQ(SaveLinesToBlob(lines), u(" first \r\nsecond"));
  EXPECT_EQ(lines.size(), 2);

  const QString memo = u("one\r\ntwo\rthree\nx") + QChar(0) + u("junk");
  // The text ends at the null character, so "junk" is dropped in both modes.
  EXPECT_EQ(MemoFieldToString(memo, false, u(" ")), u("one\r\ntwo\rthree\nx"));
  // CR LF and a lone CR become the given separator, while a lone LF is removed, which joins
  // "three" and "x".
  EXPECT_EQ(MemoFieldToString(memo, true, u("<br>\n")), u("one<br>\ntwo<br>\nthreex"));
  // Lines count from 1, and a lone CR ends a line as well. A number outside the text gives an
  // empty string.
  EXPECT_EQ(MemoFieldLine(u("one\r\ntwo\rthree"), 1), u("one"));
  EXPECT_EQ(MemoFieldLine(u("one\r\ntwo\rthree"), 2), u("two"));
  EXPECT_EQ(MemoFieldLine(u("one\r\ntwo\rthree"), 3), u("three"));
  EXPECT_EQ(MemoFieldLine(u("one\r\ntwo\rthree"), 4), u(""));
  EXPECT_EQ(MemoFieldLine(u("one"), 0), u(""));
}
