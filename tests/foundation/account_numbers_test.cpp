/*
 * Checks the handling of Polish bank account numbers: their two check digits, the layouts they are
 * written in, the part after the bank number, the messages for a bad number, and the tax accounts
 * built from a NIP or PESEL. The table tests print the failing input with the assertion, because
 * one loop line serves a whole table. NrbCheckDigits feeds the other checks: its result is put
 * before a bare number to make input for IsValidNrb, and is passed as the expected digits to
 * AccountNumberProblem and CheckAccountNumber.
 */
#include "foundation/account_numbers.h"
#include "foundation/scripted_messages.h"
#include "platform/error.h"

#include <gtest/gtest.h>

using namespace dz;

namespace {
QString u(const char *s) {
  return QString::fromUtf8(s);
}
} // namespace

// Mode 0 takes the whole text as the part that follows the check digits. Mode 1 first drops the
// two leading digits, so numbers starting with 94 and with 99 both give 94: the digits already
// present have no influence on the result. Seven characters are too few in either mode and give an
// empty text.
TEST(AccountNumbers, CheckDigits) {
  const struct {
    const char *number;
    int mode;
    const char *digits;
  } cases[] = {
      {"109015220000000052255177", 0, "94"},
      {"10901522 0000 0000 5225 5177", 0, "94"},
      {"94 1090 1522 0000 0000 5225 5177", 1, "94"},
      {"99 1090 1522 0000 0000 5225 5177", 1, "94"},
      {"9910901522-0000000052255177", 1, "94"}, // ten digits, then a separator: two dropped
      {"94109015220000000052255177", 1, "94"},
      {"1234567", 0, ""},
      {"1234567", 1, ""},
      {"", 1, ""},
      // A result below 10 keeps its leading zero.
      {"102010260000042270201111", 0, "60"},
      {"124000000000000000000006", 0, "08"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(NrbCheckDigits(u(c.number), c.mode), u(c.digits)) << c.number << " mode " << c.mode;
  // Every valid number checks out against its own digits, also with a single-digit result.
  for (const char *rest : {"102010260000042270201111", "109015220000000052255177", "124000000000000000000006",
                           "000000000000000000000000", "999999999999999999999999"}) {
    // For the number of 24 zeros only the appended country code counts: 252100 mod 97 is 94 and 98
    // - 94 is 4, so the number tested here is 04 followed by the zeros.
    const QString nrb = NrbCheckDigits(u(rest), 0) + u(rest);
    EXPECT_TRUE(IsValidNrb(nrb)) << qPrintable(nrb);
    EXPECT_EQ(NrbCheckDigits(u(rest), 0).size(), 2);
  }
}

// The check digits of any text are those of its IBAN digits (letters as two digits each, letters of
// other alphabets by their lower case, other characters left out).
TEST(AccountNumbers, CheckDigitsOfAnyTextFollowItsIbanDigits) {
  // The Kelvin sign lower-cases to the plain letter k, so a character outside ASCII ends up as an
  // IBAN letter, unlike Ą, whose lower case is still outside a-z.
  const QString kelvin = QString(QChar(0x212A)) + u("12345678901234");
  for (const QString &text :
       {u("PL61109010140000071219812874"), u("ab12 CD34 ef56 78zz"), u("Ąb 12345678 żółw 9"), kelvin,
        u("12-34-56-78-90-12"), u("........"), u("00000000")}) {
    // The remainder is carried digit by digit because the whole number would overflow any integer
    // type; r stays at 96 or less, so r * 10 + 9 is at most 969. The country code and two zeros go
    // to the end, as the IBAN rule wants.
    int r = 0;
    for (const QChar c : IbanLettersToDigits(text + u("PL00")))
      r = (r * 10 + (c.unicode() - u'0')) % 97;
    // 98 - r lies between 2 and 98, so two places are enough; a remainder of 90 gives 8, which has
    // to be written as 08.
    EXPECT_EQ(NrbCheckDigits(text, 0), QStringLiteral("%1").arg(98 - r, 2, 10, QLatin1Char('0')))
        << qPrintable(text);
  }
}

TEST(AccountNumbers, Validity) {
  const struct {
    const char *text;
    bool valid;
  } cases[] = {
      {"94109015220000000052255177", true},
      {"94 1090 1522 0000 0000 5225 5177", true},
      {"94 10901522 00000000 52255177", true},
      {"94-1090-1522-0000-0000-5225-5177", false},
      {"95109015220000000052255177", false},
      {"9410901522000000005225517", false},
      {"", false},
  };
  for (const auto &c : cases)
    EXPECT_EQ(IsValidNrb(u(c.text)), c.valid) << c.text;
  // 19 digits: no dash, or the first dash right after the bank number.
  const QString rest = u("12345678123456789");
  const QString cd = NrbCheckDigits(rest, 0);
  // Two check digits and 17 further ones make the 19. The dash is accepted at one place only,
  // after 2 + 8 digits; in the last case another dash already stands after the check digits, so
  // the text is refused.
  EXPECT_TRUE(IsValidNrb(cd + rest));
  EXPECT_TRUE(IsValidNrb(cd + u("12345678-123456789")));
  EXPECT_FALSE(IsValidNrb(cd + u("-12345678-123456789")));
}

// Spacing and dashes decide the layout, but an unbroken run of 26 digits also needs matching check
// digits: the run starting with 94 is recognised, while the same run starting with 95 is unknown.
TEST(AccountNumbers, Layouts) {
  const struct {
    const char *text;
    int layout;
  } cases[] = {
      {"10901522-1699986-128-00-0-999", AccountLayoutOld},
      {"94109015220000000052255177", AccountLayoutValidNrb},
      {"94 10901522 00000000 52255177", AccountLayoutCheckBankRest},
      {"94 1090 1522 0000 0000 5225 5177", AccountLayoutNrbGrouped},
      {"10901522-0000-0000-5225-5177", AccountLayoutWithoutCheckDigits},
      {"0000-0000-5225-5177", AccountLayoutWithoutCheckDigits},
      {"1090 1522 0000 0000 5225 5177", AccountLayoutBankAndAccountGrouped},
      {"95109015220000000052255177", AccountLayoutUnknown},
      {"1090152", AccountLayoutUnknown},
      {"abc", AccountLayoutUnknown},
  };
  for (const auto &c : cases)
    EXPECT_EQ(AccountNumberLayout(u(c.text)), c.layout) << c.text;
}

// The account beside its bank number (the MultiCash contractors file writes them apart), from
// every layout an account is kept in.
TEST(AccountNumbers, AccountAfterTheBankNumber) {
  // With 8 digits in front of the separator the remainder is returned as written, inner spaces and
  // dashes included. A full number loses 2 check digits and 8 bank digits and comes back as 16
  // joined digits: 19 1050 1445 0000 9999 0000 1234 gives 0000999900001234. A text without a bank
  // number, such as 1234, is kept.
  const struct {
    const char *stored;
    const char *account;
  } cases[] = {
      {"10501445-123456789", "123456789"},
      {"10901522-1699986-128-00-0-999", "1699986-128-00-0-999"},
      {"10901522 0000 0000 5225 5177", "0000 0000 5225 5177"},
      {"10501445-", ""},
      {"19 1050 1445 0000 9999 0000 1234", "0000999900001234"},
      {"19105014450000999900001234", "0000999900001234"},
      {"  19105014450000999900001234 ", "0000999900001234"},
      {"PL19 1050 1445 0000 9999 0000 1234", "0000999900001234"},
      {"94 10901522 00000000 52255177", "0000000052255177"},
      {"9910901522-0000000052255177", "0000000052255177"}, // a wrong check digit still splits
      {"94-10901522-5225", "5225"},
      {"1090 1522 0000 0000 5225 5177", "0000000052255177"},
      {"0000-0000-5225-5177", "0000000052255177"},
      {"1234", "1234"},
      {"", ""},
  };
  for (const auto &c : cases)
    EXPECT_EQ(AccountAfterBankNumber(u(c.stored)), u(c.account)) << c.stored;
}

TEST(AccountNumbers, FieldCheckMessages) {
  const QString layoutMsg = AccountNumberProblem(u("xyz"), u(""));
  EXPECT_TRUE(
      layoutMsg.startsWith(u("Nieprawidłowy numer rachunku bankowego lub zła liczba kontrolna\r\n\r\n")));
  EXPECT_TRUE(layoutMsg.endsWith(u("94 1090 1522 0000 0000 5225 5177")));
  const QString good = u("94 1090 1522 0000 0000 5225 5177");
  const QString bad = u("99 1090 1522 0000 0000 5225 5177");
  EXPECT_EQ(AccountNumberProblem(u(""), u("")), u(""));
  EXPECT_EQ(AccountNumberProblem(good, NrbCheckDigits(good, 1)), u(""));
  EXPECT_EQ(
      AccountNumberProblem(bad, NrbCheckDigits(bad, 1)),
      u("Nieprawidłowy numer rachunku bankowego\r\n\r\nLiczba kontrolna (pierwsze 2 cyfry) nie zgadza się z "
        "dalszą częścią numeru rachunku."));
  // The old layout carries no check digits to compare.
  EXPECT_EQ(AccountNumberProblem(u("10901522-1699986-128-00-0-999"), u("12")), u(""));

  ScriptedMessages user([](const QString &fault) { ADD_FAILURE() << fault.toStdString(); });
  // The scope holds a pointer to user, so it is declared after it and destroyed before it.
  ScopedUserMessages scope(&user);
  // The last argument picks the way of reporting: 0 shows a warning and returns the text, 2 only
  // returns it, 1 throws it as an Error.
  EXPECT_EQ(CheckAccountNumber(bad, NrbCheckDigits(bad, 1), 0), AccountNumberProblem(bad, u("94")));
  ASSERT_EQ(user.count(MsgKind::Warning), 1);
  EXPECT_EQ(user.shown()[0].request.caption, u("Uwaga"));
  EXPECT_EQ(user.shown()[0].request.text, AccountNumberProblem(bad, u("94")));
  EXPECT_EQ(CheckAccountNumber(bad, NrbCheckDigits(bad, 1), 2), AccountNumberProblem(bad, u("94")));
  EXPECT_EQ(CheckAccountNumber(good, u("94"), 0), u(""));
  // Still the single warning from the first call: neither the silent mode nor the good number has
  // shown anything.
  EXPECT_EQ(user.shown().size(), 1u);
  try {
    CheckAccountNumber(bad, NrbCheckDigits(bad, 1), 1);
    FAIL() << "no exception";
  } catch (const Error &e) {
    EXPECT_EQ(e.text(), AccountNumberProblem(bad, u("94")));
  }
  EXPECT_NO_THROW(CheckAccountNumber(good, u("94"), 1));
}

TEST(AccountNumbers, IbanLettersAndNip) {
  EXPECT_EQ(IbanLettersToDigits(u("PL 61")), u("252161"));
  EXPECT_EQ(IbanLettersToDigits(u("PL61")), u("252161"));
  // a is 10 and z or Z is 35, while the dash is left out: 10, 35, 35.
  EXPECT_EQ(IbanLettersToDigits(u("az-Z")), u("103535"));
  EXPECT_EQ(NormalizeNip(u("PL 123-456-32-18")), u("1234563218"));
  EXPECT_EQ(NormalizeNip(u("123.456.32.18")), u("1234563218"));
  // Only a prefix in capitals is removed; with small letters the text comes back unchanged.
  EXPECT_EQ(NormalizeNip(u("pl1234563218")), u("pl1234563218"));
  EXPECT_EQ(NormalizeNip(u("PL")), u(""));
}

// The micro-accounts below are ones published for real taxpayers' NIPs; the PESEL case follows the
// published layout (kind 1, the PESEL, one zero) with the check digits of the NRB rule.
TEST(AccountNumbers, TaxMicroAccountFromNipOrPesel) {
  struct Case {
    const char *identifier;
    const char *account;
  };
  // The first result reads 57, 10100071, 222, kind 2, the NIP 7343570539 and two zeros. A NIP has
  // 10 digits and a PESEL 11, so the PESEL gets one zero less and both accounts end up with 26
  // digits.
  const Case cases[] = {
      {"7343570539", "57101000712222734357053900"},
      {"783-191-63-66", "56101000712222783191636600"},
      {"PL 7831916366", "56101000712222783191636600"},
      {"44051401458", "69101000712221440514014580"},
      {"7831916367", ""},  // wrong check digit
      {"44051401459", ""}, // wrong check digit
      {"123456789", ""},
      {"", ""},
      {"78319163a6", ""},
  };
  for (const Case &c : cases) {
    const QString account = TaxMicroAccount(u(c.identifier));
    EXPECT_EQ(account, u(c.account)) << c.identifier;
    // An empty result is the expected answer to a bad identifier and would fail the NRB check, so
    // it is left out here.
    if (!account.isEmpty())
      EXPECT_TRUE(IsValidNrb(account)) << c.identifier;
  }
  EXPECT_TRUE(IsValidNip(u("123-456-32-18")));
  EXPECT_FALSE(IsValidNip(u("1234563219")));
  EXPECT_TRUE(IsValidPesel(u("44051401458")));
  EXPECT_FALSE(IsValidPesel(u("4405140145")));
}
