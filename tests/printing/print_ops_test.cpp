// The parameter dialog's values apart from its widgets: the copies between a configuration and the
// controls, the parts that are never all off, the layout taken from the chosen print type, the
// colour and letter items, the narrow part's defaults and the millimetres stored by truncation, the
// show rules, and the coordinate editors' defaults and scales.
#include "foundation/progvars.h"
#include "foundation/settings.h"
#include "printing/print_config.h"
#include "printing/print_ops.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace dz::test {
namespace {

// The value tests need no widgets: a configuration at its built-in defaults, loaded from an empty
// folder, is copied to a plain PrintOpsValues and back.
class PrintOpsTest : public ::testing::Test {
protected:
  void SetUp() override {
    ResetProgramVars();
    ASSERT_TRUE(QDir(db.path()).mkdir(QStringLiteral("BIN")));
    Vars().MainDir = db.path();
    // MainDir has to be set before this, or Load would look for the program file somewhere other
    // than the empty temporary folder.
    cfg.Load(0, TPrintPrzelCfg::kBaseSection, false);
  }
  void TearDown() override { ResetProgramVars(); }

  // The configuration through the controls and back.
  void RoundTrip(TPrintPrzelCfg &c) {
    // A fresh set of values for each trip: a field that LoadControls forgot would come back with
    // the default of PrintOpsValues instead of its own value, and the comparison would show it.
    PrintOpsValues v;
    LoadControls(c, v);
    StoreControls(v, c);
  }

  QTemporaryDir db;
  Settings settings;
  // Declared after settings, which it is built from; members are initialised in this order.
  TPrintPrzelCfg cfg{settings};
};

// Every stored field as text, for comparing two configurations whole.
QStringList Fields(const TPrintPrzelCfg &c) {
  QStringList out;
  for (const bool b : {c.NWPAlways,
                       c.NPrintPLN,
                       c.Date1,
                       c.Date2,
                       c.Date3,
                       c.Date4,
                       c.Konto1,
                       c.Konto2,
                       c.Konto3,
                       c.Konto4,
                       c.nrwRachOdbOn,
                       c.nrwOdbiorcaOn,
                       c.nrwTytulemOn,
                       c.nrwKwotaOn,
                       c.nrwSlownieOn,
                       c.nrwZleceniodawcaOn,
                       c.nrwUwagaOn,
                       c.NadrukPelnyNrRachZus,
                       c.Print1,
                       c.Print2,
                       c.Print3,
                       c.Print4,
                       c.ABCD,
                       c.PrintO,
                       c.PrintBO,
                       c.PrintZ,
                       c.PrintBZ,
                       c.DateBO,
                       c.DateO,
                       c.DateZ,
                       c.DateBZ,
                       c.KontoBO,
                       c.KontoO,
                       c.KontoZ,
                       c.KontoBZ,
                       c.PrzelewWTrybieRecznym,
                       c.PelnyTypWydruku,
                       c.SlownieWSkrocie,
                       c.IBANPrintSpaceRecznyOdb,
                       c.IBANPrintSpaceRecznyZlec})
    out << QString::number(b);
  for (const int i : {c.Left1v,
                      c.Left2v,
                      c.Top1v,
                      c.Top2v,
                      c.Left1h,
                      c.Left2h,
                      c.Top1h,
                      c.Top2h,
                      c.Left1h3,
                      c.Left2h3,
                      c.Left3h3,
                      c.Top1h3,
                      c.Top2h3,
                      c.nrwRachOdbTop,
                      c.nrwOdbiorcaTop,
                      c.nrwTytulemTop,
                      c.nrwKwotaTop,
                      c.nrwSlownieTop,
                      c.nrwZleceniodawcaTop,
                      c.nrwUwagaTop,
                      c.nrwCzcionkaSize,
                      c.RodzajNadruku,
                      c.WPAlways,
                      c.Odcien,
                      c.Margines})
    out << QString::number(i);
  // Strings go in as they are. QString treats null and empty as equal, so a difference of that
  // kind is not seen.
  out << c.nrwUwaga << c.nrwCzcionka << c.KolorFormularza << c.odcinekO << c.odcinekBO << c.odcinekZ
      << c.odcinekBZ << c.FormatReczny << c.FormatMaszynowy << c.Ext;
  return out;
}

// Two trips, one with the defaults and one with changed values. The defaults alone would not do: a
// field that was never copied could still match by chance.
TEST_F(PrintOpsTest, ValuesPassThroughTheControlsUnchanged) {
  const QStringList defaults = Fields(cfg);
  RoundTrip(cfg);
  EXPECT_EQ(Fields(cfg), defaults);

  // Values away from the defaults, the "Konto" ones included (whatever the firm keeps).
  cfg.PelnyTypWydruku = false;
  // Survives because the print type is the overprint, whose own group holds the layout. With a
  // full print the value would come from the other group.
  cfg.RodzajNadruku = 1;
  cfg.KolorFormularza = QStringLiteral("czarny");
  cfg.Odcien = 3;
  cfg.Margines = -4;
  cfg.WPAlways = 0;
  // Some of each row are set and some left, so that two parts swapped on the way would be noticed.
  cfg.KontoBO = cfg.KontoO = cfg.KontoBZ = true;
  cfg.Konto1 = cfg.Konto3 = true;
  cfg.Print2 = false;
  cfg.odcinekO = QStringLiteral("A");
  cfg.nrwUwagaOn = true;
  cfg.nrwUwaga = QStringLiteral("Zażółć");
  cfg.nrwCzcionka = QStringLiteral("Liberation Serif");
  // The numbers are chosen to fit the decimals kept: 12340 is 12.34 mm with two decimals, while
  // 7550 and 18870 are 75.5 and 188.7 mm with one. A finer value would be rounded and not come
  // back the same.
  cfg.nrwKwotaTop = 12340;
  cfg.Left3h3 = 7550;
  cfg.Top2v = 18870;
  cfg.IBANPrintSpaceRecznyZlec = true;
  cfg.SlownieWSkrocie = false;
  cfg.NadrukPelnyNrRachZus = true;
  cfg.PrzelewWTrybieRecznym = true;
  const QStringList changed = Fields(cfg);
  RoundTrip(cfg);
  EXPECT_EQ(Fields(cfg), changed);
}

// With no part on, the first of each row is switched on. In the full print's row that is PrintBO,
// as the order is BO, O, Z, BZ.
TEST_F(PrintOpsTest, AllPartsOffComeBackWithTheFirstOn) {
  cfg.PrintO = cfg.PrintBO = cfg.PrintZ = cfg.PrintBZ = false;
  cfg.Print1 = cfg.Print2 = cfg.Print3 = cfg.Print4 = false;
  RoundTrip(cfg);
  EXPECT_TRUE(cfg.PrintBO);
  EXPECT_FALSE(cfg.PrintO || cfg.PrintZ || cfg.PrintBZ);
  EXPECT_TRUE(cfg.Print1);
  EXPECT_FALSE(cfg.Print2 || cfg.Print3 || cfg.Print4);
  // One part on is kept as it is.
  cfg.PrintBO = false;
  cfg.PrintZ = true;
  cfg.Print1 = false;
  cfg.Print4 = true;
  RoundTrip(cfg);
  EXPECT_FALSE(cfg.PrintBO);
  EXPECT_FALSE(cfg.Print1);
}

// Both layout groups are loaded from the one stored number, but only the group of the chosen print
// type is written back.
TEST_F(PrintOpsTest, LayoutIsStoredFromTheChosenPrintType) {
  struct Case {
    // A choose of -1 leaves the group as LoadControls set it, which tests the limits: 7 shows as
    // item 2 of the overprint group, 2 as item 1 of the two-item group, and -3 as item 0.
    int stored;
    int typ;      // chosen print type
    int choose;   // then the layout chosen in that type's group
    int expected; // RodzajNadruku stored
  } cases[] = {
      {2, 0, 0, 0},                  // overprint layout 2, then full print "&2 odcinki"
      {1, 1, 2, 2},                  // full print "&4 odcinki", then overprint layout 2
      {2, 0, -1, 1},                 // layout 2 shown on the two-item group as "&4 odcinki"
      {2, 1, -1, 2},  {7, 1, -1, 2}, // beyond the items: the nearest
      {-3, 0, -1, 0},
  };
  for (const Case &c : cases) {
    cfg.RodzajNadruku = c.stored;
    PrintOpsValues v;
    LoadControls(cfg, v);
    v.typWydruku = c.typ;
    // The conditional yields the field itself, so the assignment goes to the chosen type's group.
    // For {2, 0, 0, 0} pUklad becomes 0 while uklad still holds 2, and 0 is stored.
    if (c.choose >= 0)
      (c.typ == 0 ? v.pUklad : v.uklad) = c.choose;
    StoreControls(v, cfg);
    EXPECT_EQ(cfg.RodzajNadruku, c.expected) << c.stored << " " << c.typ << " " << c.choose;
  }
}

// Two lossy conversions. The colour is black for the exact lower-case word alone; other text,
// "Czarny" and the empty string included, selects item 1 and is saved as "czerwony".
TEST_F(PrintOpsTest, ColourAndLettersByItem) {
  struct Colour {
    const char *stored;
    int item;
    const char *saved;
  } colours[] = {{"czarny", 0, "czarny"},
                 {"czerwony", 1, "czerwony"},
                 {"Czarny", 1, "czerwony"},
                 {"szary", 1, "czerwony"},
                 {"", 1, "czerwony"}};
  for (const Colour &c : colours) {
    cfg.KolorFormularza = QString::fromUtf8(c.stored);
    PrintOpsValues v;
    LoadControls(cfg, v);
    EXPECT_EQ(v.kolorForm, c.item) << c.stored;
    StoreControls(v, cfg);
    EXPECT_EQ(cfg.KolorFormularza, QString::fromUtf8(c.saved)) << c.stored;
  }

  // Letters: the first letter selects; empty leaves the combo; others leave no selection.
  PrintOpsValues v;
  // Preset to item 3 so that an untouched entry can be told from a selected one.
  v.letter = {3, 3, 3, 3};
  cfg.odcinekBO = QStringLiteral("C");
  cfg.odcinekO = QString();
  cfg.odcinekZ = QStringLiteral("E");
  cfg.odcinekBZ = QStringLiteral("Bx");
  LoadControls(cfg, v);
  // "C" gives 2; the empty string leaves the preset 3; "E" is outside the four letters and gives
  // -1; "Bx" gives 1 by its first letter.
  EXPECT_EQ(v.letter, (std::array<int, 4>{2, 3, -1, 1}));
  // Storing goes by item, so the text changes where loading lost something: the untouched 3 is
  // saved as "D", -1 as an empty string, and "Bx" as plain "B".
  StoreControls(v, cfg);
  EXPECT_EQ(cfg.odcinekBO, "C");
  EXPECT_EQ(cfg.odcinekO, "D");
  EXPECT_EQ(cfg.odcinekZ, "");
  EXPECT_EQ(cfg.odcinekBZ, "B");
}

TEST_F(PrintOpsTest, NarrowDefaultsAndMillimetresStoredByTruncation) {
  PrintOpsValues v;
  LoadControls(cfg, v);
  v.narrow = NarrowDefaults();
  StoreControls(v, cfg);
  // Listed by position down the page, not in the order of the fields. The scale is 1000 to the
  // millimetre: 37.57 becomes 37570.
  EXPECT_EQ((std::array<int, 7>{cfg.nrwOdbiorcaTop, cfg.nrwRachOdbTop, cfg.nrwTytulemTop, cfg.nrwKwotaTop,
                                cfg.nrwSlownieTop, cfg.nrwZleceniodawcaTop, cfg.nrwUwagaTop}),
            (std::array<int, 7>{9000, 20640, 29100, 37570, 45770, 60000, 71170}));
  EXPECT_FALSE(cfg.nrwUwagaOn);
  EXPECT_TRUE(cfg.nrwOdbiorcaOn && cfg.nrwRachOdbOn && cfg.nrwKwotaOn);
  EXPECT_EQ(cfg.nrwCzcionka, "Arial");
  EXPECT_EQ(cfg.nrwCzcionkaSize, 8);

  // Values whose product with the scale lies just below a whole number in binary keep that number.
  v.coords[0] = {0.29, 148.6, 0, 2.3, 105.1};
  v.coords[2].left3 = 74.7;
  // The same 0.29 as above, but here two decimals count: 290 thousandths are stored, where the
  // coordinate was first rounded to 0.3 and became 30 hundredths.
  v.narrow.top[NarrowKwota] = 0.29;
  v.narrow.top[NarrowSlownie] = 20.63;
  StoreControls(v, cfg);
  EXPECT_EQ(cfg.Left1h, 30); // one decimal shown: 0.3
  EXPECT_EQ(cfg.Left2h, 14860);
  EXPECT_EQ(cfg.Top1h, 230);
  EXPECT_EQ(cfg.Top2h, 10510);
  EXPECT_EQ(cfg.Left3h3, 7470);
  EXPECT_EQ(cfg.nrwKwotaTop, 290);
  EXPECT_EQ(cfg.nrwSlownieTop, 20630);
}

// The rules are computed from the values alone, so they can be checked without a configuration or
// a window. The first call uses the full print, the second the overprint with the other choices
// changed too.
TEST(PrintOpsRules, ShowRulesFollowTheControls) {
  PrintOpsValues v;
  // The two rows differ in three of four places, so a mix-up between the full print's parts and
  // the overprint's would fail below.
  v.printPart = {true, false, true, false};
  v.print = {false, true, true, false};
  PrintOpsShow s = ShowRules(v, false);
  EXPECT_TRUE(s.fullTab);
  EXPECT_FALSE(s.overprintTab);
  EXPECT_TRUE(s.letters);
  EXPECT_EQ(s.fullPart, v.printPart);
  EXPECT_EQ(s.overprintPart, v.print);
  EXPECT_FALSE(s.kontoGroups);
  EXPECT_FALSE(s.marginEnabled);
  EXPECT_EQ(s.diagram, 0);
  EXPECT_FALSE(s.narrowButton);

  v.typWydruku = 1;
  v.abcd = false;
  // Enables the margin even though the overprint is the chosen type: the rule looks at the full
  // print's layout, not at which tab is shown.
  v.pUklad = 1;
  v.uklad = 2;
  s = ShowRules(v, true);
  EXPECT_FALSE(s.fullTab);
  EXPECT_TRUE(s.overprintTab);
  EXPECT_FALSE(s.letters);
  EXPECT_TRUE(s.kontoGroups);
  EXPECT_TRUE(s.marginEnabled);
  EXPECT_EQ(s.diagram, 2);
  EXPECT_TRUE(s.narrowButton);
  // The overprint is still chosen, so it is the layout that takes the button away: layout 2 is
  // needed.
  v.uklad = 1;
  EXPECT_FALSE(ShowRules(v, true).narrowButton);
}

// Both patterns must contain the letter, anywhere in the text: "xNx" passes, "n---" fails on its
// small letter although the other pattern is good, and an empty pattern on either side fails.
TEST(PrintOpsRules, AmountPatternsNeedACapitalN) {
  struct Case {
    const char *reczny, *maszynowy;
    bool valid;
  } cases[] = {{"N---", "**N**", true},
               {"", "**N**", false},
               {"N", "", false},
               {"n---", "N", false},
               {"xNx", "N", true}};
  for (const Case &c : cases) {
    PrintOpsValues v;
    v.formatReczny = QString::fromUtf8(c.reczny);
    v.formatMaszynowy = QString::fromUtf8(c.maszynowy);
    EXPECT_EQ(AmountPatternsValid(v), c.valid) << c.reczny << " / " << c.maszynowy;
  }
  EXPECT_EQ(kAmountPatternError, "W polach 'Format kwoty' na zakładce 'Ogólne' musi występować litera 'N'");
}

TEST(PrintOpsRules, DefaultsOfTheSubordinateDialogs) {
  NarrowOpsValues n = NarrowDefaults();
  EXPECT_FALSE(NarrowDiffersFromDefaults(n));
  // Each change alone must count as a difference, down to the smallest: 37.58 against 37.57, a
  // lone blank in the text, and "arial" against "Arial", so the text is not trimmed and the case
  // matters.
  const std::function<void(NarrowOpsValues &)> changes[] = {
      [](NarrowOpsValues &x) { x.top[NarrowKwota] = 37.58; },
      [](NarrowOpsValues &x) { x.on[NarrowUwaga] = true; },
      [](NarrowOpsValues &x) { x.uwaga = QStringLiteral(" "); },
      [](NarrowOpsValues &x) { x.font = QStringLiteral("arial"); },
      [](NarrowOpsValues &x) { x.size = 9; },
  };
  for (const auto &change : changes) {
    // Started again from the defaults for each change; otherwise the first one would make the
    // later checks pass by itself.
    NarrowOpsValues x = NarrowDefaults();
    change(x);
    EXPECT_TRUE(NarrowDiffersFromDefaults(x));
  }

  EXPECT_EQ(CoordsSpec(0).defaults, (CoordsValues{0, 148.5, 0, 0, 105}));
  EXPECT_EQ(CoordsSpec(1).defaults, (CoordsValues{0, 60, 0, 84, 190}));
  EXPECT_EQ(CoordsSpec(2).defaults, (CoordsValues{9.5, 139, 74, 0, 105}));
  EXPECT_FALSE(CoordsSpec(1).landscape);
  EXPECT_TRUE(CoordsSpec(2).hasLeft3);
  // The third left counts only where the layout has it.
  CoordsValues c = CoordsSpec(0).defaults;
  // Layout 0 has no third left, so this 50 must not make the defaults button appear for a value
  // the user cannot see.
  c.left3 = 50;
  EXPECT_FALSE(CoordsDifferFromDefaults(0, c));
  c = CoordsSpec(2).defaults;
  c.left3 = 74.1;
  EXPECT_TRUE(CoordsDifferFromDefaults(2, c));
  // Pixels at the editors' scales.
  EXPECT_EQ(CoordsPixels(148.5, 0.66), 225);
  EXPECT_EQ(CoordsPixels(105, 0.75), 140);
  EXPECT_EQ(CoordsPixels(60, 0.6625), 91);
  EXPECT_EQ(CoordsPixels(190, 0.7462), 255);
  EXPECT_EQ(PrintOpsCaption(0), "Parametry wydruku ZWYKŁY");
  EXPECT_EQ(PrintOpsCaption(1), "Parametry wydruku PODATKI");
  EXPECT_EQ(PrintOpsCaption(2), "Parametry wydruku ZUS");
}

} // namespace
} // namespace dz::test
