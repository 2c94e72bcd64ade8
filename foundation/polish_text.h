// Polish text helpers: case and detection of the Polish letters, the byte tables that carry text
// to the code pages of bank systems and DOS programs, padding and cleaning of strings for
// fixed-width files and printouts, Polish words for Booleans, months and counts, and the logic of
// moving text between code fields and memo fields. Text is a QString in memory; the code-page
// routines work on bytes of code page 1250 (see foundation/codepage.h for the file edge).
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>

namespace dz {

// Case and detection. Only a-z and the Polish letters change case; every other character stays.
QString UpperCasePL(const QString &text);
QString LowerCasePL(const QString &text);
bool HasPolishLetters(const QString &text);
bool HasLetters(const QString &text);
bool IsDigitChar(QChar c);

// Code pages. Each changes only the 18 Polish letters; every other byte passes unchanged.
unsigned char Cp1250ToCp852Char(unsigned char c);
unsigned char Cp1250ToMazoviaChar(unsigned char c);
unsigned char Cp1250ToIso88592Char(unsigned char c);
unsigned char StripPolishLetterChar(unsigned char c);
unsigned char Cp852ToCp1250Char(unsigned char c);
unsigned char Iso88592ToCp1250Char(unsigned char c);
QByteArray Cp1250ToCp852(const QByteArray &text);
QByteArray Cp1250ToMazovia(const QByteArray &text);
QByteArray Cp1250ToIso88592(const QByteArray &text);
QByteArray StripPolishLetters(const QByteArray &text);
QByteArray Cp852ToCp1250(const QByteArray &text);
QByteArray Iso88592ToCp1250(const QByteArray &text);
// The same for text in memory: each Polish letter to its plain letter.
QString StripPolishLetters(const QString &text);

// Padding and cleaning; all return a new string.
QString PadRight(const QString &text, int n);
QString PadLeft(const QString &text, int n);
QString PadLeftZeros(const QString &text, int n);
QString DigitsOnly(const QString &text);
QString LettersOnly(const QString &text);
QString RemoveSpaces(const QString &text);
QString CollapseSpaces(const QString &text);
QString RemoveChar(const QString &text, QChar c);
QString RemoveCharInPlace(QString &text, QChar c);
QString ReplaceChar(const QString &text, QChar a, QChar b);
// Replaces again from the start after each replacement, so a replacement that forms a new
// occurrence with its neighbours is replaced too. A replacement that contains the searched text
// would never end that way: it is then replaced in one pass.
QString ReplaceAll(const QString &text, const QString &oldText, const QString &newText);
QString StripOuterQuotes(const QString &text);
QString StripNumberSeparators(const QString &text);
QString SlashesToDashes(const QString &text);
QString ReplaceLineBreaks(const QString &text, const QString &marker);
QString RestoreLineBreaks(const QString &text, const QString &marker);
QString ShortenMiddle(const QString &text, int width);
// Returns the text between the first and the second delimiter and leaves in `source` what follows
// the second one. Without a second delimiter: everything after the first one, source unchanged;
// without any delimiter: the whole source, unchanged.
QString CutDelimited(QString &source, const QString &delimiter);
// 1-based position of `part` in `text` from `start` (0 counts as 1); 0 when not found.
int PosFrom(int start, const QString &part, const QString &text);
QString TextBeforeN(const QString &pattern);
QString TextAfterN(const QString &pattern);
QString JoinWithSlash(const QString &a, const QString &b);
QString PdfFileName(const QString &fileName);

// Words and numbers.
QString BoolToTakNie(bool value);
QString BoolToTrueFalse(bool value);
bool TakNieToBool(const QString &text);
QString MonthName(int month, int form);
QString NounFormForCount(const QString &noun, int count);
// The noun ending in "a" as the subject after a count: "1 pozycja", "2 pozycje", "22 pozycje",
// "5 pozycji", "12 pozycji", "0 pozycji".
QString NounNominativeForCount(const QString &noun, qint64 count);
QString NounFormY(const QString &noun, int count);
double RoundToPowerOf10(double value, int n);

// Logic of the field helpers; the dataset wrappers bind them to fields.
// Text of a code field: empty for null, "<błędna wartość>" for a code outside 0..highest.
QString FieldToEnumText(const QVariant &value, const QStringList &texts, int highest);
// Code of the first text equal to `text` among texts[0..highest]; nothing when none is.
std::optional<int> EnumTextToField(const QString &text, const QStringList &texts, int highest);
// Removes blank lines from `lines`, joins the rest with CR LF (the last one trimmed). Nothing when
// no line is left: the memo is then left as it was.
std::optional<QString> SaveLinesToBlob(QStringList &lines);
// The memo's text up to its first zero character; with the flag every CR becomes `replacement`
// and every LF is dropped.
QString MemoFieldToString(const QString &memo, bool replaceBreaks, const QString &replacement);
// Line n (from 1) of a memo; lines end at CR, an LF after a CR is skipped.
QString MemoFieldLine(const QString &memo, int n);
// The lines of a memo whatever its line ends (CR LF, CR or LF); none for an empty memo.
QStringList MemoLines(const QString &text);
// The lines that are not blank, each trimmed: what an address or sender block prints.
QStringList FilledLines(const QStringList &lines);

} // namespace dz
