// Splitting an account text into a transfer's pieces and putting them together for printing.
#include "data/transfer_accounts.h"
#include "foundation/account_numbers.h"
#include "foundation/polish_text.h"

#include <gtest/gtest.h>

namespace dz {
namespace {

QString Q(const char *s) {
  return QString::fromUtf8(s);
}

// The number "PL" + check digits + the rest passes the IBAN rule: rest + "2521" + check digits ≡ 1 (mod 97).
bool CheckDigitsFit(const QString &checkDigits, const QString &rest) {
  const QString digits = DigitsOnly(rest) + QStringLiteral("2521") + checkDigits;
  int r = 0;
  for (QChar c : digits)
    r = (r * 10 + (c.unicode() - '0')) % 97;
  return r == 1;
}

struct SplitCase {
  const char *text;
  RecipientAccountParts recipient;
  OrdererAccountParts orderer;
};

TEST(TransferAccounts, SplitsEveryLayoutForBothParties) {
  const QString longRest = QString(60, QLatin1Char('7'));
  const SplitCase cases[] = {
      // class 1: check digits and six groups
      {"12 3456 7890 1234 5678 9012 3456",
       {"12", "34567890", "1234 5678 9012 3456"},
       {"12", "34567890 1234 5678 9012 3456"}},
      // class 6: a valid number in one run of digits
      {"94109015220000000052255177",
       {"94", "10901522", "0000000052255177"},
       {"94", "109015220000000052255177"}},
      // class 0: bank number in two groups, account in four
      {"1234-5678-0000-1111-2222-3333",
       {"", "12345678", "0000-1111-2222-3333"},
       {"", "12345678 0000-1111-2222-3333"}},
      // class 3: check digits, bank number, the rest
      {"94 10901522 0000000052255177",
       {"94", "10901522", "0000000052255177"},
       {"94", "10901522 0000000052255177"}},
      // class 2: the older layout
      {"10901522-1699986-128-00-0-999",
       {"", "10901522", "1699986-128-00-0-999"},
       {"", "10901522-1699986-128-00-0-999"}},
      // class 4: without check digits, and its 19-character form
      {"10901522 0000 0000 5225 5177",
       {"", "10901522", "0000 0000 5225 5177"},
       {"", "10901522 0000 0000 5225 5177"}},
      {"0000 0000 5225 5177", {"", "0000 000", "0 5225 5177"}, {"", "0000 0000 5225 5177"}},
      // class 5: 26 digits with wrong check digits keep every digit
      {"95109015220000000052255177",
       {"", "95109015", "220000000052255177"},
       {"", "95109015220000000052255177"}},
      // class 5: anything else
      {"abc", {"", "abc", ""}, {"", "abc"}},
      {"", {"", "", ""}, {"", ""}},
  };
  for (const SplitCase &c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(SplitRecipientAccount(Q(c.text)), c.recipient);
    EXPECT_EQ(SplitOrdererAccount(Q(c.text)), c.orderer);
  }
  // The rest is bounded by the program's lengths and then by the fields' widths.
  const QString old = QStringLiteral("10901522-") + longRest;
  EXPECT_EQ(SplitRecipientAccount(old).account, longRest.left(42));
  EXPECT_EQ(SplitRecipientAccount(old, 60).account, longRest.left(44));
  EXPECT_EQ(SplitOrdererAccount(old).account, old.left(52));
  EXPECT_EQ(SplitOrdererAccount(old, 10).account, old.left(19));
  EXPECT_EQ(SplitOrdererAccount(QStringLiteral("94 10901522 ") + longRest).account,
            (QStringLiteral("10901522 ") + longRest).left(52));
}

TEST(TransferAccounts, GroupsValidNumbersAndLeavesOthers) {
  QString text = QStringLiteral("stale");
  EXPECT_TRUE(GroupAccountForPrint(QStringLiteral("9410901522 0000 0000 5225 5177"), text));
  EXPECT_EQ(text, QStringLiteral("94 1090 1522 0000 0000 5225 5177"));
  EXPECT_FALSE(GroupAccountForPrint(QStringLiteral("9510901522 0000 0000 5225 5177"), text));
  EXPECT_EQ(text, QString());
  EXPECT_FALSE(GroupAccountForPrint(QStringLiteral("10101023-26-139-51"), text));

  // The shorter valid form: check digits, bank number, the rest.
  const QString rest = QStringLiteral("10901522123456789");
  const QString shortNumber = NrbCheckDigits(rest, 0) + rest;
  ASSERT_TRUE(IsValidNrb(shortNumber));
  EXPECT_TRUE(GroupAccountForPrint(shortNumber, text));
  EXPECT_EQ(text, shortNumber.left(2) + QStringLiteral(" 10901522 123456789"));

  EXPECT_EQ(FormatAccountNumber(QStringLiteral("83 1010-1023 0000 2613 9510 0000")),
            QStringLiteral("83 1010 1023 0000 2613 9510 0000"));
  EXPECT_EQ(FormatAccountNumber(QStringLiteral("10101023-26-139-51")), QStringLiteral("10101023-26-139-51"));
  EXPECT_EQ(FormatAccountNumber(shortNumber), text);
}

TEST(TransferAccounts, OlderLayoutsGetComputedCheckDigits) {
  QString with, plain;
  EXPECT_EQ(OrdererAccountWithCheckDigits(QStringLiteral("12345678 0000-1111-2222-3333"), with, plain),
            OldLayoutGrouped);
  EXPECT_EQ(plain, QStringLiteral("1234 5678 0000-1111-2222-3333"));
  EXPECT_EQ(with.mid(2), QStringLiteral(" ") + plain);
  EXPECT_TRUE(CheckDigitsFit(with.left(2), plain));

  EXPECT_EQ(OrdererAccountWithCheckDigits(QStringLiteral("10901522/1699986-128"), with, plain),
            OldLayoutSeparated);
  EXPECT_EQ(plain, QStringLiteral("10901522/1699986-128"));
  EXPECT_EQ(with.mid(2), QStringLiteral("/10901522/1699986-128"));
  EXPECT_TRUE(CheckDigitsFit(with.left(2), plain));

  with = QStringLiteral("w");
  plain = QStringLiteral("p");
  EXPECT_EQ(OrdererAccountWithCheckDigits(QStringLiteral("94109015220000000052255177"), with, plain),
            OldLayoutNone);
  EXPECT_EQ(with, QStringLiteral("w"));
  EXPECT_EQ(plain, QStringLiteral("p"));

  EXPECT_EQ(RecipientAccountWithCheckDigits(QStringLiteral("12345678"), QStringLiteral("0000-1111-2222-3333"),
                                            with, plain),
            OldLayoutGrouped);
  EXPECT_EQ(plain, QStringLiteral("1234 5678 0000-1111-2222-3333"));
  EXPECT_EQ(with, with.left(2) + QStringLiteral(" ") + plain);
  EXPECT_TRUE(CheckDigitsFit(with.left(2), plain));

  EXPECT_EQ(
      RecipientAccountWithCheckDigits(QStringLiteral("10901522"), QStringLiteral("1699986-128"), with, plain),
      OldLayoutSeparated);
  EXPECT_EQ(plain, QStringLiteral("10901522-1699986-128"));
  EXPECT_EQ(with, with.left(2) + QStringLiteral("-") + plain);
  EXPECT_TRUE(CheckDigitsFit(with.left(2), plain));

  with = QStringLiteral("w");
  EXPECT_EQ(RecipientAccountWithCheckDigits(QStringLiteral("1090"), QStringLiteral("1522"), with, plain),
            OldLayoutNone);
  EXPECT_EQ(with, QStringLiteral("w"));
}

} // namespace
} // namespace dz
