/*
 * Checks bank account numbers, recognises their layouts and takes them apart, and does the same
 * kind of checksum test for NIP and PESEL identifiers. Account check digits rest on a remainder
 * modulo 97, computed over the number followed by the country letters and two zeros. The layout
 * test compares digit patterns and falls back on that checksum, and the problem text is built on
 * the layout. The tax account builder joins both halves: it validates an identifier, then computes
 * check digits for the number made from it.
 */
#include "foundation/account_numbers.h"

#include "foundation/messages.h"
#include "foundation/polish_text.h"
#include "platform/error.h"

#include <initializer_list>

namespace dz {
namespace {

// 'D' a digit, 'N' any other character; the text must be as long as the pattern.
bool matchesAt(const QString &text, const QString &pattern) {
  // Longer text passes, since only its beginning is compared; matchesWhole adds the exact length.
  if (text.size() < pattern.size())
    return false;
  for (qsizetype i = 0; i < pattern.size(); ++i)
    if (IsDigitChar(text[i]) != (pattern[i] == QLatin1Char('D')))
      return false;
  return true;
}

bool matchesWhole(const QString &text, const QString &pattern) {
  return text.size() == pattern.size() && matchesAt(text, pattern);
}

// Does no bounds check, so callers must first make sure the text holds from + count characters.
bool allDigits(const QString &text, qsizetype from, qsizetype count) {
  for (qsizetype i = from; i < from + count; ++i)
    if (!IsDigitChar(text[i]))
      return false;
  return true;
}

// Remainder mod 97 of a long decimal digit string, nine digits at a time.
int mod97(const QString &digits) {
  QString rest = digits;
  int r = 0;
  while (!rest.isEmpty()) {
    // Works like long division: the remainder, at most two digits, is put before the rest. Each
    // round takes nine digits and returns no more than two, so the loop ends.
    const QString chunk = rest.left(9);
    rest = rest.mid(chunk.size());
    r = static_cast<int>(chunk.toLongLong() % 97);
    if (!rest.isEmpty())
      rest.prepend(QString::number(r));
  }
  return r;
}

// mod97 of IbanLettersToDigits(text), read in one walk where the text is plain ASCII (each
// account's check is made at every post of a transfer).
int Mod97OfLettersAndDigits(const QString &text) {
  int r = 0;
  for (const QChar c : text) {
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9') {
      r = (r * 10 + (u - u'0')) % 97;
    } else if ((u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z')) {
      // A letter stands for two digits, 'a' being 10, hence the factor 100; the 0x20 bit folds
      // case. "PL" thus counts as 2521.
      r = (r * 100 + ((u | 0x20) - u'a' + 10)) % 97;
    } else if (u >= 0x80) {
      // Other letters may fold to ASCII ones.
      return mod97(IbanLettersToDigits(text));
    }
  }
  return r;
}

const QString kLayoutMessage = QStringLiteral(
    "Nieprawidłowy numer rachunku bankowego lub zła liczba kontrolna\r\n\r\nNr rachunku powinien być "
    "wprowadzony w jednym z dwóch dozwolonych formatów:\r\n\r\n- starym: po obowiązkowych pierwszych 8 "
    "cyfrach i "
    "kresce następuje dowolny ciąg cyfr, np:\r\n10901522-1699986-128-00-0-999\r\n\r\n- nowym (NRB): pierwsze "
    "2 "
    "cyfry oznaczają liczbę kontrolną, kolejne 8 to nr banku a pozostałe, zwykle 16 cyfr, to właściwy nr "
    "rachunku, dodatkowo opcjonalnie można wprowadzić odstępy między grupami cyfr, np.:\r\n"
    "94109015220000000052255177 lub\r\n94 10901522 00000000 52255177 lub\r\n94 1090 1522 0000 0000 5225 "
    "5177");

const QString kCheckDigitsMessage = QStringLiteral(
    "Nieprawidłowy numer rachunku bankowego\r\n\r\nLiczba kontrolna (pierwsze 2 cyfry) nie zgadza się "
    "z dalszą częścią numeru rachunku.");

} // namespace

// Letters become two digits each and anything else but digits is dropped: "PL00" gives "252100".
QString IbanLettersToDigits(const QString &text) {
  QString out;
  for (QChar c : text.toLower()) {
    if (IsDigitChar(c))
      out += c;
    else if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
      out += QString::number(c.unicode() - 'a' + 10);
  }
  return out;
}

QString NrbCheckDigits(const QString &number, int mode) {
  if (number.size() < 8)
    return {};
  QString n = number;
  if (mode == 1) {
    if (IsValidNrb(n))
      return n.left(2);
    // In mode 1 the number may still carry check digits, which must not enter the sum. "94
    // 1090..." loses three characters, "9410901522-..." only two.
    if (n.size() >= 3 && allDigits(n, 0, 2) && !IsDigitChar(n[2]))
      n.remove(0, 3);
    else if (n.size() >= 11 && allDigits(n, 0, 10) && !IsDigitChar(n[10]))
      n.remove(0, 2);
  }
  const int r = Mod97OfLettersAndDigits(n + QStringLiteral("PL00"));
  // The remainder is 0 to 96, so the result is 98 down to 2 and needs padding: 96 gives "02".
  return QStringLiteral("%1").arg(98 - r, 2, 10, QLatin1Char('0'));
}

bool IsValidNrb(const QString &text) {
  // NrbCheckDigits of the digits after the first two counted in one walk, without copies (each
  // account is checked at every post): the digits, "PL" as 2521, "00".
  int count = 0, check = 0, r = 0;
  for (const QChar c : text) {
    if (!IsDigitChar(c))
      continue;
    const int digit = c.unicode() - u'0';
    if (++count <= 2)
      check = check * 10 + digit;
    else
      r = (r * 10 + digit) % 97;
  }
  // Separators are not counted, so grouping does not affect the length test.
  if (count != 26 && count != 19)
    return false;
  for (const int digit : {2, 5, 2, 1, 0, 0})
    r = (r * 10 + digit) % 97;
  if (check != 98 - r)
    return false;
  const bool shortNumber = count == 19;
  const qsizetype dash = text.indexOf(QLatin1Char('-'));
  // A 26-digit number may hold no dash. A 19-digit one may, if the first stands at index 10.
  return dash < 0 || (shortNumber && dash == 10);
}

int AccountNumberLayout(const QString &text) {
  // Must come before the old layout, whose shorter pattern of eight digits and a separator also
  // fits this text.
  if (matchesWhole(text, QStringLiteral("DDDDDDDDNDDDDNDDDDNDDDDNDDDD")))
    return AccountLayoutWithoutCheckDigits;
  if (matchesWhole(text, QStringLiteral("DDDDNDDDDNDDDDNDDDD")))
    return AccountLayoutWithoutCheckDigits;
  if (text.size() > 10 && matchesAt(text, QStringLiteral("DDDDDDDDN")))
    return AccountLayoutOld;
  if (text.size() > 13 && matchesAt(text, QStringLiteral("DDNDDDDDDDDN")))
    return AccountLayoutCheckBankRest;
  if (matchesWhole(text, QStringLiteral("DDDDNDDDDNDDDDNDDDDNDDDDNDDDD")))
    return AccountLayoutBankAndAccountGrouped;
  if (matchesWhole(text, QStringLiteral("DDNDDDDNDDDDNDDDDNDDDDNDDDDNDDDD")))
    return AccountLayoutNrbGrouped;
  // Only this last branch verifies a checksum; the patterns above judge shape alone.
  if (IsValidNrb(text))
    return AccountLayoutValidNrb;
  return AccountLayoutUnknown;
}

// Cases run from the most telling shape to the loosest: "10901522-1699986" gives "1699986", 26
// digits give the last 16, and unrecognised text comes back trimmed.
QString AccountAfterBankNumber(const QString &account) {
  const QString text = account.trimmed();
  if (text.size() > 8 && matchesAt(text, QStringLiteral("DDDDDDDDN")))
    return text.mid(9).trimmed();
  const QString digits = DigitsOnly(text);
  if (digits.size() == 26 || IsValidNrb(text))
    return digits.mid(10);
  if (text.size() > 11 && matchesAt(text, QStringLiteral("DDNDDDDDDDDN")))
    return text.mid(12).trimmed();
  // Twenty-four digits mean no check digits in front, so just the eight of the bank number are
  // cut.
  if (digits.size() == 24)
    return digits.mid(8);
  if (digits.size() == 16)
    return digits;
  return text;
}

QString AccountNumberProblem(const QString &account, const QString &checkDigits) {
  if (account.isEmpty())
    return {};
  if (AccountNumberLayout(account) == AccountLayoutUnknown)
    return kLayoutMessage;
  // Compares only where a separator follows the first two digits. An unbroken number has already
  // had its checksum tested by the layout check.
  if (account.size() >= 3 && allDigits(account, 0, 2) && !IsDigitChar(account[2]) &&
      account.left(2) != checkDigits)
    return kCheckDigitsMessage;
  return {};
}

QString CheckAccountNumber(const QString &account, const QString &checkDigits, int mode) {
  const QString problem = AccountNumberProblem(account, checkDigits);
  if (problem.isEmpty())
    return problem;
  // Any mode other than 0 and 1 stays silent and just returns the text.
  if (mode == 0)
    WarningMsg(problem, QStringLiteral("Uwaga"));
  else if (mode == 1)
    throw Error(problem);
  return problem;
}

QString NormalizeNip(const QString &text) {
  QString out = StripNumberSeparators(text);
  if (out.startsWith(QLatin1String("PL")))
    out.remove(0, 2);
  return out;
}

namespace {

bool WeightedCheckHolds(const QString &digits, std::initializer_list<int> weights, int divisor,
                        bool complement) {
  // The length test also guards digits.back() below against empty input.
  if (digits.size() != qsizetype(weights.size()) + 1 || !allDigits(digits, 0, int(digits.size())))
    return false;
  int sum = 0, i = 0;
  for (int w : weights)
    sum += w * digits[i++].digitValue();
  int check = sum % divisor;
  // The second % 10 turns a complement of 10 into 0: sum 126 gives 4, sum 130 gives 0.
  if (complement)
    check = (10 - check) % 10;
  // Modulo 11 can leave 10, which no single digit can match, so such numbers are rejected.
  return check < 10 && check == digits.back().digitValue();
}

} // namespace

bool IsValidNip(const QString &text) {
  return WeightedCheckHolds(NormalizeNip(text.trimmed()), {6, 5, 7, 2, 3, 4, 5, 6, 7}, 11, false);
}

bool IsValidPesel(const QString &text) {
  return WeightedCheckHolds(text.trimmed(), {1, 3, 7, 9, 1, 3, 7, 9, 1, 3}, 10, true);
}

QString TaxMicroAccount(const QString &identifier) {
  QString kind, digits;
  if (IsValidNip(identifier)) {
    kind = QStringLiteral("2");
    digits = NormalizeNip(identifier.trimmed());
  } else if (IsValidPesel(identifier)) {
    kind = QStringLiteral("1");
    digits = identifier.trimmed();
  } else {
    return {};
  }
  // Eleven fixed digits, one for the kind and twelve of padded identifier make 24; the check
  // digits bring it to 26.
  const QString rest = QStringLiteral("10100071222") + kind + digits.leftJustified(12, QLatin1Char('0'));
  return NrbCheckDigits(rest, 0) + rest;
}

} // namespace dz
