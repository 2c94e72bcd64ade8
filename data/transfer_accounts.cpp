/*
 * Splits account texts into the stored pieces of a transfer and builds grouped texts or texts with
 * check digits in front. Both split functions let AccountNumberLayout choose the layout, cut at
 * fixed positions and then trim to the stored widths. Grouping applies to numbers IsValidNrb
 * accepts, while the check-digit functions recognise the older layouts by their own patterns.
 * Nothing is kept between calls.
 */
#include "data/transfer_accounts.h"

#include "foundation/account_numbers.h"
#include "foundation/polish_text.h"

namespace dz {

namespace {

// Characters from position `from` (1-based), at most `count` of them.
QString Chars(const QString &text, int from, int count = -1) {
  // A count of -1 takes the rest, and a start past the end gives an empty text, so short input
  // yields empty pieces.
  return text.mid(from - 1, count);
}

bool DigitAt(const QString &text, int position) {
  return position >= 1 && position <= text.size() && IsDigitChar(text[position - 1]);
}

// 'D' a digit, 'N' any other character, over the whole text.
bool Fits(const QString &text, const char *pattern) {
  const QString p = QString::fromLatin1(pattern);
  if (text.size() != p.size())
    return false;
  for (qsizetype i = 0; i < p.size(); ++i)
    if (IsDigitChar(text[i]) != (p[i] == QLatin1Char('D')))
      return false;
  return true;
}

// Bank number, a separator and four groups of 4 digits each after one separator.
bool OldGroupedLayout(const QString &text) {
  // The pattern is 28 characters long, and the separators may be any non-digits.
  return Fits(text, "DDDDDDDDNDDDDNDDDDNDDDDNDDDD");
}

// Ten characters at least, so something follows the separator.
bool EightDigitsAndSeparator(const QString &text) {
  if (text.size() < 10)
    return false;
  for (int i = 1; i <= 8; ++i)
    if (!DigitAt(text, i))
      return false;
  return !DigitAt(text, 9);
}

} // namespace

RecipientAccountParts SplitRecipientAccount(const QString &text, int restLength) {
  RecipientAccountParts p;
  const QString &t = text;
  switch (AccountNumberLayout(t)) {
  case AccountLayoutBankAndAccountGrouped:
    // "1234 5678 90…" gives bank number "12345678" and an account starting at "90".
    p.bankNumber = Chars(t, 1, 4) + Chars(t, 6, 4);
    p.account = Chars(t, 11, restLength);
    break;
  case AccountLayoutNrbGrouped:
    p.lk = Chars(t, 1, 2);
    p.bankNumber = Chars(t, 4, 4) + Chars(t, 9, 4);
    p.account = Chars(t, 14, restLength);
    break;
  case AccountLayoutCheckBankRest:
    p.lk = Chars(t, 1, 2);
    p.bankNumber = Chars(t, 4, 8);
    p.account = Chars(t, 13, restLength);
    break;
  case AccountLayoutValidNrb: {
    // Once separators are gone, the positions are fixed: 2 check digits, 8 of the bank number,
    // then the rest.
    const QString d = DigitsOnly(t);
    p.lk = Chars(d, 1, 2);
    p.bankNumber = Chars(d, 3, 8);
    p.account = Chars(d, 11, restLength);
    break;
  }
  default:
    p.bankNumber = Chars(t, 1, 8);
    // Only a separator after the bank number is left out: a digit there belongs to the account.
    p.account = Chars(t, DigitAt(t, 9) ? 9 : 10, restLength);
    break;
  }
  p.lk.truncate(kCheckDigitsWidth);
  p.bankNumber.truncate(kBankNumberWidth);
  p.account.truncate(kRecipientAccountWidth);
  return p;
}

OrdererAccountParts SplitOrdererAccount(const QString &text, int length) {
  OrdererAccountParts p;
  const QString &t = text;
  switch (AccountNumberLayout(t)) {
  case AccountLayoutBankAndAccountGrouped:
    p.account = Chars(t, 1, 4) + Chars(t, 6, 4) + QLatin1Char(' ') + Chars(t, 11, length);
    break;
  case AccountLayoutNrbGrouped:
    p.zlk = Chars(t, 1, 2);
    p.account = Chars(t, 4, 4) + Chars(t, 9, 4) + QLatin1Char(' ') + Chars(t, 14, length);
    break;
  case AccountLayoutCheckBankRest:
    p.zlk = Chars(t, 1, 2);
    // The extra 9 covers the 8-digit bank number and the separator after it.
    p.account = Chars(t, 4, length + 9);
    break;
  case AccountLayoutValidNrb: {
    const QString d = DigitsOnly(t);
    p.zlk = Chars(d, 1, 2);
    // Bank number and rest stay one run of digits without a blank: 26 digits leave 24 here.
    p.account = Chars(d, 3, length);
    break;
  }
  default:
    p.account = Chars(t, 1, length + 9);
    break;
  }
  p.zlk.truncate(kCheckDigitsWidth);
  p.account.truncate(kOrdererAccountWidth);
  return p;
}

namespace {

// The digits of a valid number in groups; the shorter form as check digits, bank number and rest.
QString GroupDigits(const QString &d) {
  if (d.size() == 26) {
    QString out = d.left(2);
    for (int i = 2; i < 26; i += 4)
      out += QLatin1Char(' ') + d.mid(i, 4);
    return out;
  }
  // Trimming removes the blank left over when nothing follows the bank number.
  return (d.left(2) + QLatin1Char(' ') + d.mid(2, 8) + QLatin1Char(' ') + d.mid(10, 16)).trimmed();
}

} // namespace

bool GroupAccountForPrint(const QString &source, QString &text) {
  if (!IsValidNrb(source)) {
    text.clear();
    return false;
  }
  text = GroupDigits(DigitsOnly(source));
  return true;
}

QString FormatAccountNumber(const QString &text) {
  const QString d = DigitsOnly(text);
  return IsValidNrb(d) ? GroupDigits(d) : text;
}

int OrdererAccountWithCheckDigits(const QString &account, QString &withCheckDigits, QString &plain) {
  // The grouped layout is tested first because it also passes the looser test below; in the other
  // order it would be reported as class 2.
  if (OldGroupedLayout(account)) {
    // "12345678-1234-…" becomes "1234 5678-1234-…"; the later separators are kept.
    plain = account.left(4) + QLatin1Char(' ') + account.mid(4);
    withCheckDigits = NrbCheckDigits(plain, 1) + QLatin1Char(' ') + plain;
    return OldLayoutGrouped;
  }
  if (EightDigitsAndSeparator(account)) {
    plain = account;
    // The account's own separator also follows the check digits, so "12345678/9" gets its two
    // digits and "/" in front.
    withCheckDigits = NrbCheckDigits(account, 1) + account[8] + account;
    return OldLayoutSeparated;
  }
  return OldLayoutNone;
}

int RecipientAccountWithCheckDigits(const QString &bankNumber, const QString &account,
                                    QString &withCheckDigits, QString &plain) {
  QString a = bankNumber + QLatin1Char(' ') + account;
  if (OldGroupedLayout(a)) {
    // With an 8-digit bank number this is already the joining blank. It changes something only
    // when bankNumber is longer and brings its own separator.
    a[8] = QLatin1Char(' ');
    plain = a.left(4) + QLatin1Char(' ') + a.mid(4);
    withCheckDigits = NrbCheckDigits(plain, 1) + QLatin1Char(' ') + plain;
    return OldLayoutGrouped;
  }
  if (EightDigitsAndSeparator(a)) {
    // The dash is set before the check digits are computed: "12345678" and "9" become
    // "12345678-9", then the digits and another dash go in front.
    a[8] = QLatin1Char('-');
    plain = a;
    withCheckDigits = NrbCheckDigits(a, 1) + QLatin1Char('-') + a;
    return OldLayoutSeparated;
  }
  return OldLayoutNone;
}

} // namespace dz
