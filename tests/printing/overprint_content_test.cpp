// What the overprint writes into the parts of a pre-printed form: the large part's boxes and lines
// by kind, mode and the social-insurance date, the print rules of every label group, the amount
// that does not fit its field, and the small parts' texts, switches and fonts.
#include "foundation/amount_in_words.h"
#include "foundation/progvars.h"
#include "foundation/settings.h"
#include "platform/error.h"
#include "printing/overprint_content.h"
#include "printing/print_config.h"
#include "support/file_helpers.h"

#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

namespace dz::test {
namespace {

// A valid 26-digit payee account in pieces, the firm's account of the data tests.
const QString kLk = QStringLiteral("94");
const QString kBank = QStringLiteral("10901522");
const QString kRest = QStringLiteral("0000000052255177");
// Split like the payee's account above, 2 + 8 + 16 digits: 83, 10101023 and 0000261395100000. The
// ZUS cases look for these pieces in separate box groups.
const QString kZusNrb = QStringLiteral("83101010230000261395100000");

// Gives each test fresh global variables, a temporary main folder with an empty BIN in it, and a
// configuration loaded before the test changes anything. The two row builders are static and
// return copies, so a test may alter its row without touching another's.
class OverprintContentTest : public ::testing::Test {
protected:
  void SetUp() override {
    // Vars() outlives a test, so it is reset here as well as in TearDown, and before MainDir is
    // set.
    ResetProgramVars();
    // A fatal failure in SetUp keeps the test body from running, so no test goes on without its
    // BIN folder.
    ASSERT_TRUE(QDir(db.path()).mkdir(QStringLiteral("BIN")));
    Vars().MainDir = db.path();
    cfg.Load(0, TPrintPrzelCfg::kBaseSection, false);
  }
  void TearDown() override { ResetProgramVars(); }

  // An ordinary transfer order of 1234,50 zł to a valid account.
  static TOverprintRow Ordinary() {
    TOverprintRow r;
    r.Lk = kLk;
    r.NrBanku = kBank;
    r.NrRachOdb = kRest;
    // "P" leads to the X on XW_Label and "W" to the X on XP_Label: the X strikes out the choice
    // that does not apply.
    r.WP = QStringLiteral("P");
    r.Waluta = QStringLiteral("PLN");
    // A unit is a hundredth of a grosz: 12345000 / 10000 = 1234,50.
    r.Kwota = Money::FromUnits(12345000);
    // The blanks matter: the machine-mode line shows the number grouped in this way, while the
    // boxes of manual mode must get the digits alone.
    r.NrRachZlec = QStringLiteral("1020 1026 0000 1102 0012 3456");
    r.Zlk = QStringLiteral("45");
    r.NazwaOdb1 = QStringLiteral("Żółta Łódź sp. z o.o.");
    r.NazwaOdb2 = QStringLiteral("ul. Krótka 1, Gdańsk");
    r.NazwaZlec1 = QStringLiteral("Firma Zlecająca");
    r.NazwaZlec2 = QStringLiteral("Kraków");
    r.Tytulem1 = QStringLiteral("Faktura 1/2011");
    r.Tytulem2 = QStringLiteral("za usługi");
    r.Data = QDate(2011, 3, 15);
    r.Rok = QStringLiteral("11");
    r.NewZus = true;
    return r;
  }
  // Starts from the ordinary order, so payer, amount and names stay the same and only the
  // social-insurance fields differ. The date decides between the old and the new account and row
  // layout.
  static TOverprintRow Zus(const QDate &date) {
    TOverprintRow r = Ordinary();
    r.Zus = true;
    r.Data = date;
    // The tests use 31 March and 1 April 2004, the last day of the old rules and the first of the
    // new ones.
    r.NewZus = date >= kNewZusDate;
    // An old payment has no full account of its own here; its expected number is put together from
    // the code in NrRachZus, as in 26-139-51.
    r.ZusNrb = r.NewZus ? kZusNrb : QString();
    r.NrRachZus = QStringLiteral("51");
    // Differs from the 83 that opens kZusNrb, so a test can tell which source the first two boxes
    // came from: 27 before the change of date, 83 after it.
    r.Lk = QStringLiteral("27");
    r.NipPlatnika = QStringLiteral("525-000-12-34");
    r.TypIdentUzup = QStringLiteral("R");
    r.IdentUzup = QStringLiteral("012345678");
    r.TypWplaty = QStringLiteral("S");
    r.Deklaracja = QStringLiteral("032004");
    r.NrDeklaracji = QStringLiteral("01");
    // Expected only in the new layout, where "uwagi" closes the second title row; the old row ends
    // with the declaration number.
    r.Tytulem2 = QStringLiteral("uwagi");
    return r;
  }

  // Declared first and so destroyed last: the folder is still there while settings and cfg are
  // being destroyed.
  QTemporaryDir db;
  Settings settings;
  // Built from settings, so it has to stay declared after it.
  TPrintPrzelCfg cfg{settings};
};

// The printed characters of a box group: a box that does not print shows "#".
QString Group(const OverprintPart &p, const QString &prefix, int count) {
  QString out;
  for (int i = 1; i <= count; ++i) {
    const OverprintLabel *l = p.Find(prefix + QString::number(i));
    // A label that cannot be found reads the same as one that does not print. A label that prints
    // with no text becomes a blank below, which keeps "empty" apart from "hidden".
    if (!l || !l->prints)
      out += QLatin1Char('#');
    else
      out += l->text.isEmpty() ? QStringLiteral(" ") : l->text;
  }
  return out;
}

// Asks for the print switch alone, whatever the text; an unknown name counts as not printing.
bool Prints(const OverprintPart &p, const QString &name) {
  const OverprintLabel *l = p.Find(name);
  return l && l->prints;
}

// Blanks and Hashes spell out the expected runs of Group: boxes that print empty, and boxes that
// do not print. The pieces of an expectation must add up to its count.
QString Blanks(int n) {
  return QString(n, QLatin1Char(' '));
}
QString Hashes(int n) {
  return QString(n, QLatin1Char('#'));
}

TEST(OverprintTexts, FixedWidthCountsCharactersAndAmountMustFit) {
  // "Łódź" is four characters but seven bytes in UTF-8, so counting bytes would cut it at six
  // instead of adding two blanks.
  EXPECT_EQ(FixedWidth(QStringLiteral("Łódź"), 6), QStringLiteral("Łódź  "));
  EXPECT_EQ(FixedWidth(QStringLiteral("Zażółć gęślą"), 5), QStringLiteral("Zażół"));
  const Money amount = Money::FromUnits(12345050); // 1234,505 rounds half away from zero
  // The amount takes the place of "N". The result has 19 characters against a limit of 12 and
  // still passes, because text after the amount is not counted.
  EXPECT_EQ(OverprintAmountText(QStringLiteral("N------------"), amount, 12),
            QStringLiteral("1234,51------------"));
  EXPECT_EQ(OverprintAmountText(QStringLiteral("**N**"), amount, 50), QStringLiteral("**1234,51**"));
  // A pattern without "N" gets the amount in front of its text.
  EXPECT_EQ(OverprintAmountText(QStringLiteral("zł"), amount, 12), QStringLiteral("1234,51zł"));
  // Twelve boxes hold 999999999,99 but not a billion; the pattern's leading text counts.
  EXPECT_EQ(OverprintAmountText(QStringLiteral("N-"), Money::FromGrosze(99999999999), 12),
            QStringLiteral("999999999,99-"));
  // 1000000000,00 has 13 characters, one more than the twelve allowed; the 999999999,99 above
  // fills them exactly.
  EXPECT_EQ(ErrorText([] { OverprintAmountText(QStringLiteral("N-"), Money::FromZloty(1000000000), 12); }),
            QStringLiteral("Kwota 1000000000,00 nie mieści się w polu kwoty formularza"));
  // 100000000,00 would fit by itself with its 12 characters; the star before it makes 13.
  EXPECT_EQ(ErrorText([] { OverprintAmountText(QStringLiteral("*N"), Money::FromZloty(100000000), 12); }),
            QStringLiteral("Kwota 100000000,00 nie mieści się w polu kwoty formularza"));
}

// The fill cases of the large part over kind, mode, the ZUS date and account switch, WP and the
// dialog's Omit flags.
TEST_F(OverprintContentTest, LargePartFillCases) {
  // One row of the table: set changes an ordinary order, its configuration and the dialog's
  // options, and check reads the part made from them. A case names only what differs from the
  // plain machine-mode transfer.
  struct Case {
    const char *what;
    std::function<void(TOverprintRow &, TPrintPrzelCfg &, OverprintOptions &)> set;
    std::function<void(const OverprintPart &)> check;
  };
  // The amount with its stars takes 11 characters, so 39 of the dashes are left after the cut to
  // 50.
  const QString line50 = FixedWidth(QStringLiteral("**1234,50**") + QString(56, QLatin1Char('-')), 50);
  const Case cases[] = {
      {"machine mode, valid payee: whole lines, the account grouped",
       [](TOverprintRow &, TPrintPrzelCfg &, OverprintOptions &) {},
       [&](const OverprintPart &p) {
         // A valid number goes whole onto this one line, so the separate bank and account labels
         // below must stay empty.
         EXPECT_EQ(p.Printed("OLk"), QStringLiteral("94 1090 1522 0000 0000 5225 5177"));
         EXPECT_EQ(p.Printed("ONrBanku"), QString());
         EXPECT_EQ(p.Printed("ONrRachunku"), QString());
         EXPECT_EQ(p.Printed("Kwota"), line50);
         EXPECT_EQ(p.Printed("NazwaOdbiorcy"), QStringLiteral("Żółta Łódź sp. z o.o."));
         EXPECT_EQ(p.Printed("ZLk"), QStringLiteral("45 1020 1026 0000 1102 0012 3456"));
         EXPECT_EQ(p.Printed("Tytulem"), QStringLiteral("Faktura 1/2011"));
         EXPECT_EQ(p.Printed("XW_Label"), QStringLiteral("X"));
         EXPECT_EQ(p.Printed("XP_Label"), QString());
         EXPECT_EQ(p.Printed("Pln1"), QString());
         // In machine mode an ordinary transfer uses the whole lines, and the boxes for the same
         // data must not print over them.
         EXPECT_EQ(Group(p, "Nazwa_odb", 54), Hashes(54));
         EXPECT_EQ(Group(p, "Kwota", 12), Hashes(12));
         EXPECT_EQ(Group(p, "tresc", 54), Hashes(54));
         EXPECT_FALSE(Prints(p, "SlownieLbl"));
         EXPECT_EQ(p.Printed("DateLbl"), QString()); // the part's date switch is off
       }},
      {"machine mode, invalid payee: bank number and account on the bank line",
       [](TOverprintRow &r, TPrintPrzelCfg &, OverprintOptions &) {
         // 2 + 8 + 6 digits cannot make a 26-digit account, so the number is not grouped, and "00"
         // is left out of the bank line.
         r.Lk = QStringLiteral("00");
         r.NrBanku = QStringLiteral("12345678");
         r.NrRachOdb = QStringLiteral("123456");
       },
       [](const OverprintPart &p) {
         EXPECT_EQ(p.Printed("OLk"), QString());
         EXPECT_EQ(p.Printed("ONrBanku"), QStringLiteral("12345678-123456"));
       }},
      {"manual mode, a valid payee typed in groups: 2 + 8 + 16 boxes",
       [](TOverprintRow &r, TPrintPrzelCfg &c, OverprintOptions &) {
         c.PrzelewWTrybieRecznym = true;
         // Typed with blanks, yet the expected boxes hold digits alone: sixteen of them, then
         // eight empty boxes out of the 24.
         r.NrRachOdb = QStringLiteral("0000 0000 5225 5177");
       },
       [&](const OverprintPart &p) {
         EXPECT_EQ(Group(p, "LKRachOdb", 2), kLk);
         EXPECT_EQ(Group(p, "NrBankuOdb", 8), kBank);
         EXPECT_EQ(Group(p, "NrRachOdb", 24), kRest + Blanks(8));
         EXPECT_EQ(Group(p, "Nazwa_odb", 27), FixedWidth(QStringLiteral("Żółta Łódź sp. z o.o."), 27));
         // Seven characters of amount leave five boxes, which the pattern's dashes fill.
         EXPECT_EQ(Group(p, "Kwota", 12), QStringLiteral("1234,50-----"));
         EXPECT_EQ(Group(p, "NrRachZlec", 27), QStringLiteral("45102010260000110200123456 "));
         // Each name line has its own row of 27 boxes, so the second starts at box 28 however
         // short the first is. The title rows below work the same way.
         EXPECT_EQ(Group(p, "Nazwa_zlec", 54), FixedWidth(QStringLiteral("Firma Zlecająca"), 27) +
                                                   FixedWidth(QStringLiteral("Kraków"), 27));
         EXPECT_EQ(Group(p, "tresc", 54), FixedWidth(QStringLiteral("Faktura 1/2011"), 27) +
                                              FixedWidth(QStringLiteral("za usługi"), 27));
         // The reverse of machine mode: once the boxes carry the data, the whole-line labels must
         // not print.
         EXPECT_FALSE(Prints(p, "OLk"));
         EXPECT_FALSE(Prints(p, "NazwaOdbiorcy"));
         EXPECT_FALSE(Prints(p, "NazwaZleceniodawcy"));
         EXPECT_FALSE(Prints(p, "ZLk"));
         EXPECT_FALSE(Prints(p, "Tytulem"));
       }},
      {"manual mode, a payer of 8 digits, a dash and 13 digits: the dash is dropped",
       [](TOverprintRow &r, TPrintPrzelCfg &c, OverprintOptions &) {
         c.PrzelewWTrybieRecznym = true;
         r.Zlk = QStringLiteral("55");
         r.NrRachZlec = QStringLiteral("12345678-1234567890123");
       },
       [](const OverprintPart &p) {
         // 2 + 8 + 13 = 23 digits and four empty boxes; a dash left in would push the last 13
         // digits one box to the right.
         EXPECT_EQ(Group(p, "NrRachZlec", 27), QStringLiteral("55123456781234567890123    "));
       }},
      {"ZUS of 31 March 2004, short number: the code in boxes 8 and 9 only",
       [](TOverprintRow &r, TPrintPrzelCfg &, OverprintOptions &) { r = Zus(QDate(2004, 3, 31)); },
       [](const OverprintPart &p) {
         EXPECT_EQ(Group(p, "LKRachOdb", 2), QStringLiteral("27"));
         EXPECT_EQ(Group(p, "NrBankuOdb", 8), Hashes(8));
         // Boxes 1 to 7 are hidden, 8 and 9 hold "51", 10 prints empty, 11 is hidden and 12 to 24
         // print empty. The code stands where it falls in the full 26-139-51.
         EXPECT_EQ(Group(p, "NrRachOdb", 24), Hashes(7) + QStringLiteral("51 #") + Blanks(13));
         EXPECT_EQ(Group(p, "Nazwa_odb", 54), Blanks(54));
         // First row: the NIP without dashes, the type and the identifier, 22 characters filled up
         // to 27. Second row: payment type, two blanks, declaration, number.
         EXPECT_EQ(Group(p, "tresc", 54), QStringLiteral("5250001234 R 012345678     ") +
                                              QStringLiteral("S  032004 01") + Blanks(15));
         EXPECT_EQ(p.Printed("NazwaZleceniodawcy"), QStringLiteral("Firma Zlecająca")); // not manual
         EXPECT_EQ(Group(p, "NrRachZlec", 27), Hashes(27));
       }},
      {"ZUS of 31 March 2004, full number: 26-139- and the code",
       [](TOverprintRow &r, TPrintPrzelCfg &c, OverprintOptions &) {
         r = Zus(QDate(2004, 3, 31));
         c.NadrukPelnyNrRachZus = true;
       },
       [](const OverprintPart &p) {
         EXPECT_EQ(Group(p, "NrBankuOdb", 8), QStringLiteral("10101023"));
         EXPECT_EQ(Group(p, "NrRachOdb", 24), QStringLiteral("26-139-51") + Blanks(15));
       }},
      {"ZUS of 1 April 2004, short number: only box 11 of the new account",
       [](TOverprintRow &r, TPrintPrzelCfg &, OverprintOptions &) { r = Zus(QDate(2004, 4, 1)); },
       [](const OverprintPart &p) {
         EXPECT_EQ(Group(p, "LKRachOdb", 2), QStringLiteral("83"));
         // Box 11 holds the eleventh digit of 0000261395100000, which is "1". Boxes 1 to 10 and 12
         // to 17 are hidden, 18 to 24 print empty.
         EXPECT_EQ(Group(p, "NrRachOdb", 24), Hashes(10) + QStringLiteral("1") + Hashes(6) + Blanks(7));
         // The first row is as before the change of date; in the second the declaration number now
         // stands before the declaration, and the remark follows.
         EXPECT_EQ(Group(p, "tresc", 54), QStringLiteral("5250001234 R 012345678     ") +
                                              QStringLiteral("S 01 032004 uwagi          "));
       }},
      {"ZUS of 1 April 2004, full number",
       [](TOverprintRow &r, TPrintPrzelCfg &c, OverprintOptions &) {
         r = Zus(QDate(2004, 4, 1));
         c.NadrukPelnyNrRachZus = true;
       },
       [](const OverprintPart &p) {
         EXPECT_EQ(Group(p, "NrBankuOdb", 8), QStringLiteral("10101023"));
         EXPECT_EQ(Group(p, "NrRachOdb", 24), QStringLiteral("0000261395100000") + Blanks(8));
       }},
      {"tax payment: boxes whatever the mode, the identifier line with the year",
       [](TOverprintRow &r, TPrintPrzelCfg &, OverprintOptions &) {
         r.Tax = true;
         r.NipPlatnika = QStringLiteral("525-000-12-34");
         r.TypIdentyfikatora = QStringLiteral("N");
         r.Rok = QStringLiteral("05");
         r.TypOkresu = QStringLiteral("M");
         r.NrOkresu = QStringLiteral("03");
         r.Tytulem1 = QStringLiteral("VAT-7 marzec");
       },
       [](const OverprintPart &p) {
         // The type falls in box 16, the year in 20 and 21, the period type in 22 and its number
         // in 23 and 24. In the second row the first title has seven boxes, so "VAT-7 marzec" ends
         // at "VAT-7 m" and the second title follows at once.
         EXPECT_EQ(Group(p, "tresc", 54), QStringLiteral("5250001234     N   05M03   ") +
                                              QStringLiteral("VAT-7 mza usługi           "));
         EXPECT_EQ(Group(p, "Kwota", 12), QStringLiteral("1234,50-----"));
         // Only the amount and the title go to boxes for a tax payment; the names and the payer's
         // account still follow the mode.
         EXPECT_EQ(p.Printed("NazwaOdbiorcy"), QStringLiteral("Żółta Łódź sp. z o.o."));
         EXPECT_EQ(Group(p, "Nazwa_odb", 54), Hashes(54));
         EXPECT_EQ(p.Printed("ZLk"), QStringLiteral("45 1020 1026 0000 1102 0012 3456"));
         EXPECT_FALSE(Prints(p, "Kwota"));
       }},
      {"cash payment: the amount in words in row 5, the X on P, no payer account",
       [](TOverprintRow &r, TPrintPrzelCfg &c, OverprintOptions &) {
         r.WP = QStringLiteral("W");
         c.NPrintPLN = true;
       },
       [](const OverprintPart &p) {
         // The short wording, which the configuration gives as loaded; the next case turns
         // SlownieWSkrocie off to get the full words.
         EXPECT_EQ(p.Printed("SlownieLbl"), AmountInWords(0, Money::FromGrosze(123450)));
         EXPECT_EQ(p.Printed("XW_Label"), QString());
         EXPECT_EQ(p.Printed("XP_Label"), QStringLiteral("X"));
         EXPECT_FALSE(Prints(p, "ZLk"));
         EXPECT_EQ(p.Printed("Pln1") + p.Printed("Pln2") + p.Printed("Pln3"), QStringLiteral("PLN"));
       }},
      {"cash payment in full words; NWPAlways strikes nothing",
       [](TOverprintRow &r, TPrintPrzelCfg &c, OverprintOptions &) {
         r.WP = QStringLiteral("W");
         c.SlownieWSkrocie = false;
         c.NWPAlways = true;
       },
       [](const OverprintPart &p) {
         EXPECT_EQ(p.Printed("SlownieLbl"), AmountInWords(AmountAsWords, Money::FromGrosze(123450)));
         EXPECT_EQ(p.Printed("XW_Label") + p.Printed("XP_Label"), QString());
       }},
      {"without the amount: the line, the boxes and the words stay empty",
       [](TOverprintRow &r, TPrintPrzelCfg &, OverprintOptions &o) {
         o.omitAmount = true;
         // A cash payment, because a transfer does not print the words anyway and the check below
         // would then prove nothing about omitAmount.
         r.WP = QStringLiteral("W");
       },
       [](const OverprintPart &p) {
         EXPECT_EQ(p.Printed("Kwota"), QString());
         EXPECT_EQ(p.Printed("SlownieLbl"), QString());
       }},
      {"without the payer's account; the date and the ledger account by their switches",
       [](TOverprintRow &r, TPrintPrzelCfg &, OverprintOptions &o) {
         o.omitPayerAccount = true;
         // Also turns on the part's date and ledger account switches, which the loop below takes
         // from this flag.
         o.fullBooks = true;
         r.KontoOdb = QStringLiteral("201-7");
       },
       [](const OverprintPart &p) {
         EXPECT_EQ(p.Printed("ZLk"), QString());
         EXPECT_EQ(p.Printed("ZNrBanku"), QString());
         EXPECT_EQ(p.Printed("DateLbl"), QStringLiteral("15-03-2011"));
         EXPECT_EQ(p.Printed("KontoWn"), QStringLiteral("201-7"));
       }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    TOverprintRow row = Ordinary();
    // A new configuration for each case, so that a switch set by one does not carry over into the
    // next.
    TPrintPrzelCfg config{settings};
    config.Load(0, TPrintPrzelCfg::kBaseSection, false);
    OverprintOptions options;
    c.set(row, config, options);
    // Made after set, since it reads the options that set may have changed. The switches are, in
    // order, the part itself, its date and its ledger account.
    PartSwitches part{true, options.fullBooks, options.fullBooks};
    c.check(LargePartContent(row, config, options, part));
  }
}

// A part switched off prints nothing, however its labels are filled; a date left out of the dialog
// does not print whatever the switch says.
TEST_F(OverprintContentTest, SwitchedOffPartPrintsNothing) {
  // The date and ledger switches are on here, so the part's own switch has to win over them.
  const OverprintPart off = LargePartContent(Ordinary(), cfg, {}, PartSwitches{false, true, true});
  for (const OverprintLabel &l : off.labels)
    EXPECT_FALSE(l.prints) << l.name.toStdString();
  OverprintOptions noDate;
  noDate.omitDate = true;
  EXPECT_FALSE(Prints(LargePartContent(Ordinary(), cfg, noDate, PartSwitches{true, true, false}), "DateLbl"));
  // The same call without omitDate, to show that the date was missing above because of that flag.
  EXPECT_TRUE(Prints(LargePartContent(Ordinary(), cfg, {}, PartSwitches{true, true, false}), "DateLbl"));
  // The firm without full books prints no ledger account.
  EXPECT_FALSE(Prints(LargePartContent(Ordinary(), cfg, {}, PartSwitches{true, false, true}), "KontoWn"));
  // An amount the boxes cannot hold stops the part; on a part switched off it is not printed at all.
  TOverprintRow big = Ordinary();
  big.Kwota = Money::FromZloty(1000000000);
  // Manual mode sends the amount to the twelve boxes, where its 13 characters do not fit; the
  // 50-character line of machine mode would have room.
  cfg.PrzelewWTrybieRecznym = true;
  EXPECT_EQ(ErrorText([&] { LargePartContent(big, cfg, {}, PartSwitches{}); }),
            QStringLiteral("Kwota 1000000000,00 nie mieści się w polu kwoty formularza"));
  // The same amount and mode must not raise the error here, so the fit may be checked only for a
  // part that prints.
  EXPECT_NO_THROW(LargePartContent(big, cfg, {}, PartSwitches{false, false, false}));
}

TEST_F(OverprintContentTest, SmallPartTextsAndSwitches) {
  // The payee's account: grouped when valid, else as composed, with no leading dash without "Lk".
  TOverprintRow r = Ordinary();
  EXPECT_EQ(SmallPartAccountText(r), QStringLiteral("94 1090 1522 0000 0000 5225 5177"));
  r.Lk.clear();
  r.NrRachOdb = QStringLiteral("1234");
  EXPECT_EQ(SmallPartAccountText(r), QStringLiteral("10901522-1234"));
  TOverprintRow oldZus = Zus(QDate(2004, 3, 31));
  // The full old number, although the configuration's switch for it was not set: this text is made
  // from the row alone.
  EXPECT_EQ(SmallPartAccountText(oldZus), QStringLiteral("27-10101023-26-139-51"));
  EXPECT_EQ(SmallPartAccountText(Zus(QDate(2004, 4, 1))), QStringLiteral("83 1010 1023 0000 2613 9510 0000"));

  // The upright small part: Arial 9 wrapped, ZUS named, the amount line, the date by its switch.
  const OverprintPart upright =
      UprightSmallPartContent(Zus(QDate(2004, 4, 1)), cfg, {}, PartSwitches{true, true, false});
  // The fixed name replaces the payee of the row, which still holds "Żółta Łódź sp. z o.o." from
  // the ordinary order.
  EXPECT_EQ(upright.Printed("_Odbiorca"), QStringLiteral("Zakład Ubezpieczeń Społecznych"));
  EXPECT_EQ(upright.Printed("_Zleceniodawca"), QStringLiteral("Firma Zlecająca Kraków"));
  EXPECT_TRUE(upright.Printed("_Kwota").startsWith(QStringLiteral("**1234,50**---")));
  EXPECT_EQ(upright.Printed("_Data"), QStringLiteral("01-04-2004"));
  EXPECT_EQ(upright.Printed("_Konto"), QString());
  EXPECT_EQ(upright.Find("_Odbiorca")->style.font, (PageFont{QStringLiteral("Arial"), 9}));
  EXPECT_TRUE(upright.Find("_Odbiorca")->style.wordWrap);

  // The narrow parts: the options' switches and tops, the note only with the part on, the
  // configured font on every label.
  cfg.nrwKwotaOn = false;
  cfg.nrwUwagaOn = true;
  cfg.nrwUwaga = QStringLiteral("Uwaga: zapłacono");
  cfg.nrwCzcionkaSize = 6;
  // Both narrow parts have the same labels and differ in the prefix of their names, "_" or "__",
  // so one set of checks serves both.
  for (bool second : {false, true}) {
    const QString p = second ? QStringLiteral("__") : QStringLiteral("_");
    const OverprintPart n = NarrowPartContent(Ordinary(), cfg, {}, PartSwitches{}, second);
    EXPECT_EQ(n.labels.size(), 9u);
    EXPECT_EQ(n.Printed(p + "Kwota"), QString());
    EXPECT_EQ(n.Printed(p + "NrRachO"), QStringLiteral("94 1090 1522 0000 0000 5225 5177"));
    EXPECT_EQ(n.Printed(p + "Tytulem"), QStringLiteral("Faktura 1/2011 za usługi"));
    EXPECT_EQ(n.Printed(p + "Slownie"), AmountInWords(0, Money::FromGrosze(123450)));
    EXPECT_EQ(n.Printed(p + "Uwaga"), QStringLiteral("Uwaga: zapłacono"));
    // The test sets no tops, so these are the values the configuration has after loading; a
    // changed default shows up here.
    EXPECT_NEAR(n.Find(p + "NrRachO")->home.top(), 20.64, 1e-9);
    EXPECT_NEAR(n.Find(p + "Uwaga")->home.top(), 71.17, 1e-9);
    for (const OverprintLabel &l : n.labels)
      EXPECT_EQ(l.style.font, (PageFont{QStringLiteral("Arial"), 6})) << l.name.toStdString();
    // nrwUwagaOn is still on, so only the part's switch can keep the note from printing.
    const OverprintPart off = NarrowPartContent(Ordinary(), cfg, {}, PartSwitches{false, true, true}, second);
    EXPECT_EQ(off.Printed(p + "Uwaga"), QString());
  }
  // Without the amount the narrow parts show neither the amount nor the words.
  cfg.nrwKwotaOn = true;
  OverprintOptions noAmount;
  noAmount.omitAmount = true;
  const OverprintPart n = NarrowPartContent(Ordinary(), cfg, noAmount, PartSwitches{}, false);
  // The joined text is empty only if both labels are.
  EXPECT_EQ(n.Printed("_Kwota") + n.Printed("_Slownie"), QString());
}

} // namespace
} // namespace dz::test
