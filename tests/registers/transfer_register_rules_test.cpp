// The transfer register's rules without its window: the check-digit and bank-name hints, the red
// rows, the panels by kind and date, the captions, the amount in words, the firm's own names, the
// export and import actions by the right and the rows, and the orderings offered.
#include "foundation/account_numbers.h"
#include "lists/filter_rules.h"
#include "registers/transfer_register_rules.h"

#include <gtest/gtest.h>

#include <map>

using namespace dz;

namespace {

// Turns the source's UTF-8 literals with Polish letters into QStrings.
QString U(const char *s) {
  return QString::fromUtf8(s);
}

const QString kBank = "10901522";
const QString kRest = "0000000052255177";
// Built from the two constants above, so it must stay below them: namespace-scope objects in one
// source file are initialised in the order they are written.
const QString kGood = NrbCheckDigits(kBank + kRest, 0); // "94"
// The same bank number and account as kBank and kRest, only grouped with blanks. Payer and payee
// cases therefore expect the same check digits.
const QString kOrderer = "10901522 0000 0000 5225 5177";

TEST(TransferHints, CheckDigitHintsNameTheExpectedDigitsAndAnErrorOnlyForWrongOnes) {
  // The table below spells "94" out, so the computed digits are pinned first; if they differed,
  // the test stops here instead of failing in case after case.
  ASSERT_EQ(kGood, "94");
  const QString payee = "Liczba kontrolna rachunku odbiorcy (",
                payer = "Liczba kontrolna rachunku zleceniodawcy (";
  const QString error = U("BŁĄD! Prawidłowa liczba kontrolna to: ");
  // The hint is given only the ending "51", while these digits come from the full older number
  // "10101023-26-139-51". The cases match only if the rule puts the same prefix before the ending.
  const QString zusDigits = NrbCheckDigits("10101023-26-139-51", 0);
  struct Case {
    const char *what;
    QString hint, expected;
  } cases[] = {
      {"payee, empty", PayeeCheckDigitHint("", kBank, kRest), payee + "94)"},
      {"payee, right", PayeeCheckDigitHint("94", kBank, kRest), payee + "94)"},
      {"payee, wrong", PayeeCheckDigitHint("95", kBank, kRest), error + "94"},
      {"payer, empty", PayerCheckDigitHint("", kOrderer), payer + "94)"},
      {"payer, right", PayerCheckDigitHint("94", kOrderer), payer + "94)"},
      {"payer, wrong", PayerCheckDigitHint("11", kOrderer), error + "94"},
      {"older ZUS, empty", OldZusCheckDigitHint("", "51"), payee + zusDigits + ")"},
      {"older ZUS, right", OldZusCheckDigitHint(zusDigits, "51"), payee + zusDigits + ")"},
      {"older ZUS, wrong", OldZusCheckDigitHint("00", "51"), error + zusDigits},
  };
  for (const Case &c : cases)
    EXPECT_EQ(c.hint, c.expected) << c.what;
}

// The tax panel's account says where it came from when it is the firm's own micro-account.
TEST(TransferRegisterRules, MicroAccountHint) {
  // The digits run as 56, then 10100071, then 2222783191636600, which are the three parts the hint
  // receives separately. Blanks in the last part or in the firm's account must not matter.
  const QString micro = "56101000712222783191636600";
  const QString says = QString::fromUtf8("Mikrorachunek podatkowy firmy (wyliczony z jej numeru NIP)");
  EXPECT_EQ(MicroAccountHint("56", "10100071", "2222 7831 9163 6600", micro), says);
  EXPECT_EQ(MicroAccountHint("56", "10100071", "2222783191636600", micro), says);
  // The firm's account as the transfers module gives it, grouped.
  EXPECT_EQ(MicroAccountHint("56", "10100071", "2222 7831 9163 6600", "56 1010 0071 2222 7831 9163 6600"),
            says);
  EXPECT_EQ(MicroAccountHint("57", "10100071", "2222 7343 5705 3900", micro), QString());
  // A firm with no known micro-account gives an empty hint, even for an account that matched
  // above.
  EXPECT_EQ(MicroAccountHint("56", "10100071", "2222 7831 9163 6600", QString()), QString());
}

TEST(TransferHints, BankNamesAreFoundInAnyOfTheFourWrittenForms) {
  // Two banks are stored under a single odd spelling, so "12345678" is found only through its form
  // with a blank and "22223333" only through its form with a dash.
  const std::map<QString, QString> banks = {
      {"1234 5678", "Bank Spacja"}, {"22223333-", "Bank Kreska"}, {"10901522", "Bank Zwykly"}};
  // An empty answer means that this form is not in the table. The unknown-bank text is due once
  // none of the forms has given a name.
  auto lookup = [&](const QString &form) {
    const auto it = banks.find(form);
    return it == banks.end() ? QString() : it->second;
  };
  EXPECT_EQ(BankNameHint("12345678", lookup), "Bank Spacja");
  EXPECT_EQ(BankNameHint("22223333", lookup), "Bank Kreska");
  EXPECT_EQ(BankNameHint("10901522", lookup), "Bank Zwykly");
  EXPECT_EQ(BankNameHint("99999999", lookup), UnknownBankText());
  EXPECT_EQ(BankNameHint("1090152", lookup), U("Nieokreślony lub nieznany numer banku"));
  EXPECT_EQ(BankNumberForms("12345678"), QStringList({"12345678", "12345678-", "1234 5678", "1234 5678-"}));
  // The payer's bank number is the first 8 digits of the account, whatever separates them.
  EXPECT_EQ(PayerBankNumber("1090-1522 0000"), "10901522");
  EXPECT_EQ(BankNameHint(PayerBankNumber("10901522 0000 0000 5225 5177"), lookup), "Bank Zwykly");
}

TEST(TransferRows, RedRowsByThePayeeAndOnTransferOrdersThePayerDigits) {
  struct Case {
    const char *what;
    // The values run: payee check digits, bank number, rest of the account, "P" or "W", payer
    // check digits, payer account. Empty digits never make a row wrong, and on "W" the payer's
    // digits are not judged.
    TransferAccountsRow row;
    bool wrong;
  } cases[] = {
      {"all right", {"94", kBank, kRest, "P", "94", kOrderer}, false},
      {"empty digits", {"", kBank, kRest, "P", "", kOrderer}, false},
      {"payee wrong", {"95", kBank, kRest, "P", "94", kOrderer}, true},
      {"payee wrong on W", {"95", kBank, kRest, "W", "", ""}, true},
      {"payer wrong on P", {"94", kBank, kRest, "P", "11", kOrderer}, true},
      {"payer wrong on W is ignored", {"94", kBank, kRest, "W", "11", kOrderer}, false},
      {"payer empty on P", {"94", kBank, kRest, "P", "", kOrderer}, false},
  };
  for (const Case &c : cases)
    EXPECT_EQ(TransferRowWrong(c.row), c.wrong) << c.what;
}

TEST(TransferPanels, KindAndDateChooseThePanelAndTheCaptions) {
  EXPECT_EQ(PanelFor(0, QDate(2011, 3, 1)), TransferPanel::Ordinary);
  EXPECT_EQ(PanelFor(1, QDate(2003, 3, 1)), TransferPanel::Tax);
  // The two dates are neighbours, 31 March and 1 April 2004, so they fix the exact day on which
  // the newer ZUS panel takes over.
  EXPECT_EQ(PanelFor(2, QDate(2004, 3, 31)), TransferPanel::OldZus);
  EXPECT_EQ(PanelFor(2, QDate(2004, 4, 1)), TransferPanel::NewZus);
  EXPECT_EQ(TransferCaption(0, RecordCaptionKind::Insert), U("Nowa pozycja - ZWYKŁY"));
  EXPECT_EQ(TransferCaption(1, RecordCaptionKind::Edit), "Poprawa danych - PODATKI");
  EXPECT_EQ(TransferCaption(2, RecordCaptionKind::Browse), U("Przegląd danych - ZUS"));
  // The help context is asked through a pointer, so named constants are needed to take addresses
  // from. A null pointer stands for no panel and gives the general 50000.
  const TransferPanel tax = TransferPanel::Tax, zus = TransferPanel::NewZus, old = TransferPanel::OldZus,
                      ordinary = TransferPanel::Ordinary;
  EXPECT_EQ(PanelHelpContext(&ordinary), 50100);
  EXPECT_EQ(PanelHelpContext(&tax), 50200);
  EXPECT_EQ(PanelHelpContext(&zus), 50300);
  EXPECT_EQ(PanelHelpContext(&old), 50300);
  EXPECT_EQ(PanelHelpContext(nullptr), 50000);
}

TEST(TransferPanels, AmountInWordsInBothFormsAndTheFirmsOwnNames) {
  const Money amount = Money::Parse("123,45");
  // The short form writes one syllable per digit of the whole part: 1, 2, 3 become jed, dwa, trz,
  // each after a star, and the fraction follows as 45/100.
  EXPECT_EQ(AmountInWordsText(amount, true), "*jed*dwa*trz*45/100");
  EXPECT_EQ(AmountInWordsText(amount, false), U("sto dwadzieścia trzy 45/100"));
  EXPECT_TRUE(SameNames(U("Firma Łąka"), "ul. Krótka 1", U("FIRMA ŁĄKA"), "UL. KRÓTKA 1"));
  // The first line still matches here regardless of case; the differing second line alone is
  // enough to refuse the names.
  EXPECT_FALSE(SameNames(U("Firma Łąka"), "ul. Krótka 1", U("FIRMA ŁĄKA"), "UL. DŁUGA 1"));
}

TEST(TransferActions, ExportNeedsTheRightAndARowImportTheRightAlone) {
  // The trailing underscore is needed because export is a C++ keyword.
  struct Case {
    bool right, rows, export_, import;
  } cases[] = {{false, false, false, false},
               {false, true, false, false},
               {true, false, false, true},
               {true, true, true, true}};
  for (const Case &c : cases) {
    EXPECT_EQ(ExportActionEnabled(c.right, c.rows), c.export_) << c.right << c.rows;
    EXPECT_EQ(ImportActionEnabled(c.right), c.import) << c.right;
  }
}

TEST(TransferOrderingsTest, ParcelsAndKindsAreNeverOffered) {
  // The items carry nothing but their texts, so the two unwanted orderings have to be recognised
  // by caption. The remaining ones must keep their order.
  std::vector<OrderingItem> items = {{"Wg daty"}, {"Wg paczek"}, {U("Wg rodzajów")}, {"Wg odbiorcy"}};
  std::vector<QString> left;
  for (const OrderingItem &i : TransferOrderings(items))
    left.push_back(i.text);
  EXPECT_EQ(left, (std::vector<QString>{"Wg daty", "Wg odbiorcy"}));
}

} // namespace
