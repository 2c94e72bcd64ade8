// The print configuration of the three transfer kinds over temporary BIN folders: defaults, the
// kind's section over "Veririv", the user's own values under "UserCanChange", saving, clearing,
// the overprint coordinates, and the millimetres typed in dialogs.
#include "foundation/codepage.h"
#include "foundation/ini_file.h"
#include "foundation/progvars.h"
#include "foundation/settings.h"
#include "printing/print_config.h"
#include "support/file_helpers.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace dz::test {
namespace {

// Every numbered key with the text the defaults are saved as, in the order of writing.
const std::vector<std::pair<const char *, QString>> kDefaults = {
    {"_1", "czerwony"},
    {"_73", "1"},
    {"_74", "0"},
    {"_2", "wmf"},
    {"_3", "1"},
    {"_4", "2"},
    {"_5", "0"},
    {"_6", "0"},
    {"_7", "0"},
    {"_8", "0"},
    {"_9", "1"},
    {"_10", "0"},
    {"_11", "0"},
    {"_12", "0"},
    {"_13", "0"},
    {"_14", "1"},
    {"_15", "0"},
    {"_16", "0"},
    {"_17", "0"},
    {"_18", "0"},
    {"_19", "0"},
    {"_20", "0"},
    {"_21", "0"},
    {"_22", "1"},
    {"_23", "0"},
    {"_24", "0"},
    {"_25", "1"},
    {"_26", "0"},
    {"_27", "0"},
    {"_28", "6000"},
    {"_29", "8400"},
    {"_30", "19000"},
    {"_31", "0"},
    {"_32", "14850"},
    {"_33", "0"},
    {"_34", "10500"},
    {"_35", "950"},
    {"_36", "13900"},
    {"_37", "7400"},
    {"_38", "0"},
    {"_39", "10500"},
    {"_40", "1"},
    {"_41", "20640"},
    {"_42", "1"},
    {"_43", "9000"},
    {"_44", "1"},
    {"_45", "29100"},
    {"_46", "1"},
    {"_47", "37570"},
    {"_48", "1"},
    {"_49", "45770"},
    {"_50", "1"},
    {"_51", "60000"},
    {"_52", "0"},
    {"_53", "71170"},
    {"_54", ""},
    {"_55", "Arial"},
    {"_56", "8"},
    {"_57", "C"},
    {"_58", "B"},
    {"_59", "D"},
    {"_60", "A"},
    {"_61", "1"},
    {"_62", "1"},
    {"_63", "1"},
    {"_64", "1"},
    {"_65", "1"},
    {"_66", "1"},
    {"_666", "1"},
    {"_67", "1"},
    {"_68", "0"},
    {"_69", "0"},
    {"_70", "N------------"},
    {"_71", "**N**" + QString(56, QLatin1Char('-'))},
    {"_72", "1"},
};

// Section names indexed by kind: 0 is "Veririv" itself, 1 is the PIT section, 2 the ZUS section.
// For kinds 1 and 2 "Veririv" also serves as the base layer beneath their own section.
const QString kVeririv = QStringLiteral("Veririv");
const QString kPit = QStringLiteral("Przelew_PIT");
const QString kZus = QStringLiteral("Przelew_ZUS");

// Gives each test an empty database folder with a BIN directory, where program.ini holds the
// common values and user3.ini those of user 3. Tests write these files directly, run
// TPrintPrzelCfg over them and read the files back.
class PrintConfigTest : public ::testing::Test {
protected:
  // The folder, its BIN directory and the user number are in place before the user's files are
  // opened. The number 3 has to agree with the file name in User(). A failed mkdir is a fatal
  // assertion, so the test body does not run.
  void SetUp() override {
    ResetProgramVars();
    ASSERT_TRUE(QDir(db.path()).mkdir(QStringLiteral("BIN")));
    Vars().MainDir = db.path();
    SetCurrentUserNo(3);
    settings.OpenUserFiles(3);
  }
  // The program variables are global, so they are reset here, while the temporary folder still
  // exists; otherwise the next test could start with a MainDir that has been deleted.
  void TearDown() override { ResetProgramVars(); }

  QString Bin(const char *name) const { return QDir(db.path()).filePath(QStringLiteral("BIN/") + name); }
  QString Program() const { return Bin("program.ini"); }
  QString User() const { return Bin("user3.ini"); }
  void Write(const QString &path, const QString &text) { Put(path, ToCp1250(text)); }
  // Builds a new IniFile on each call, so a check after Save or ClearStored sees what is on disk,
  // not what a configuration object holds in its fields.
  IniDocument Read(const QString &path) const { return IniFile(path).Read(); }

  QTemporaryDir db;
  Settings settings;
};

TEST_F(PrintConfigTest, NoKeysGiveTheBuiltInDefaultsForEveryKindAndSaveThemKeyByKey) {
  const QString sections[] = {kVeririv, kPit, kZus};
  for (int kind = 0; kind < 3; ++kind) {
    // The previous kind's Save left its section in program.ini. Without removing the file, the
    // check for exactly one section would fail from the second kind on.
    QFile::remove(Program());
    TPrintPrzelCfg cfg(settings);
    cfg.Load(kind, kVeririv, true);
    EXPECT_EQ(cfg.Section(), sections[kind]);
    EXPECT_EQ(cfg.Kind(), kind);
    EXPECT_TRUE(cfg.PelnyTypWydruku);
    // Coordinates loaded from the file stay in hundredths of a millimetre: 13900 is 139 mm.
    // SelectCoords does the conversion.
    EXPECT_EQ(cfg.Left2h3, 13900);
    EXPECT_EQ(cfg.nrwCzcionka, "Arial");

    // Saved to program.ini, the new section lists every key in the order of writing.
    TPrintPrzelCfg common(settings);
    common.Load(kind, kVeririv, false);
    common.Save();
    const IniDocument saved = Read(Program());
    QStringList expectedKeys;
    for (const auto &[key, text] : kDefaults) {
      expectedKeys << QLatin1String(key);
      EXPECT_EQ(saved.Value(sections[kind], QLatin1String(key)).value_or("<none>"), text)
          << "kind " << kind << " key " << key;
    }
    EXPECT_EQ(saved.Keys(sections[kind]), expectedKeys);
    EXPECT_EQ(saved.Sections(), QStringList{sections[kind]});
  }
}

TEST_F(PrintConfigTest, KindSectionWinsOverVeririvKeyByKey) {
  // The values differ from the built-in defaults, so each result shows its layer. For kind 1,
  // _4=abc is rejected and the result is 1 from "Veririv", not the default 2; _56=11 likewise
  // replaces the default 8 for all three kinds.
  Write(Program(), "[Veririv]\r\n_9=0\r\n_2=emf\r\n_4=1\r\n_56=11\r\n"
                   "[Przelew_PIT]\r\n_4=abc\r\n_54=\r\n");
  struct Case {
    int kind;
    bool full;
    QString ext;
    int wp;
  } cases[] = {{0, false, "emf", 1}, {1, false, "wmf", 1}, {2, false, "wmf", 1}};
  for (const Case &c : cases) {
    TPrintPrzelCfg cfg(settings);
    cfg.Load(c.kind, kVeririv, false);
    EXPECT_EQ(cfg.PelnyTypWydruku, c.full) << c.kind;
    // The picture extension is never taken from "Veririv" for the other kinds.
    EXPECT_EQ(cfg.Ext, c.ext) << c.kind;
    // A value that is no number keeps the one below it.
    EXPECT_EQ(cfg.WPAlways, c.wp) << c.kind;
    EXPECT_EQ(cfg.nrwCzcionkaSize, 11) << c.kind;
  }
  // The PIT section now turns _9 back on over the 0 in "Veririv". There is no ZUS section, so kind
  // 2 takes that 0 and keeps the default empty _54.
  Write(Program(), "[Veririv]\r\n_9=0\r\n[Przelew_PIT]\r\n_9=1\r\n_54=uwaga\r\n");
  TPrintPrzelCfg pit(settings), zus(settings);
  pit.Load(1, kVeririv, false);
  zus.Load(2, kVeririv, false);
  EXPECT_TRUE(pit.PelnyTypWydruku);
  EXPECT_EQ(pit.nrwUwaga, "uwaga");
  EXPECT_FALSE(zus.PelnyTypWydruku);
  EXPECT_EQ(zus.nrwUwaga, "");
}

TEST_F(PrintConfigTest, UsersOwnValuesApplyOnlyWhileUserCanChange) {
  // The user's _7=2 competes with _7=1 in program.ini, and the default is 0, so a result of 1
  // proves that the common value was read and the user's was passed over.
  Write(User(), "[Przelew_PIT]\r\n_7=2\r\n[Veririv]\r\n_8=1\r\n");
  struct Case {
    const char *userCanChange; // nullptr: no key
    bool perUser;
    int rodzaj;
  } cases[] = {
      {nullptr, true, 1}, {"0", true, 1}, {"1", false, 1}, {"1", true, 2}, {"x", true, 1},
  };
  for (const Case &c : cases) {
    QString text = "[Przelew_PIT]\r\n_7=1\r\n[Veririv]\r\n";
    if (c.userCanChange)
      text += QStringLiteral("UserCanChange=%1\r\n").arg(QLatin1String(c.userCanChange));
    Write(Program(), text);
    TPrintPrzelCfg cfg(settings);
    cfg.Load(1, kVeririv, c.perUser);
    EXPECT_EQ(cfg.RodzajNadruku, c.rodzaj) << (c.userCanChange ? c.userCanChange : "-") << c.perUser;
    // The user's "Veririv" is not the tax kind's section.
    EXPECT_FALSE(cfg.NadrukPelnyNrRachZus);
    // PerUser() reports the flag given to Load, even when UserCanChange kept the user's values
    // from being applied.
    EXPECT_EQ(cfg.PerUser(), c.perUser);
  }
}

TEST_F(PrintConfigTest, SavingKindTwoWritesOnlyItsSectionAndDropsNamedKeysThere) {
  // ABCD stands in both sections to show that dropping it is limited to the section being saved.
  // Obcy is a key the configuration does not know and has to survive.
  const QString before = "[Veririv]\r\nABCD=1\r\nUserCanChange=1\r\n"
                         "[Przelew_ZUS]\r\nABCD=0\r\nnrwUwaga=stare\r\nObcy=7\r\n";
  Write(Program(), before);
  Write(User(), "[Przelew_ZUS]\r\nABCD=0\r\n");

  TPrintPrzelCfg never(settings);
  // An object that was never loaded has no section to write to, so Save must leave the file's text
  // exactly as it was.
  never.Save();
  EXPECT_EQ(Read(Program()).Text(), before);

  TPrintPrzelCfg cfg(settings);
  cfg.Load(2, kVeririv, false);
  cfg.Margines = 3;
  cfg.nrwUwaga = QStringLiteral("Zażółć");
  cfg.Save();
  const IniDocument saved = Read(Program());
  EXPECT_EQ(saved.Value(kZus, "_74"), "3");
  EXPECT_EQ(saved.Value(kZus, "_54"), "Zażółć");
  EXPECT_FALSE(saved.ValueExists(kZus, "ABCD"));
  EXPECT_FALSE(saved.ValueExists(kZus, "nrwUwaga"));
  EXPECT_EQ(saved.Value(kZus, "Obcy"), "7");
  EXPECT_EQ(saved.Value(kVeririv, "ABCD"), "1");
  EXPECT_EQ(saved.Keys(kVeririv), QStringList({"ABCD", "UserCanChange"}));
  EXPECT_EQ(saved.Sections(), QStringList({kVeririv, kZus}));
  EXPECT_EQ(Read(User()).Keys(kZus), QStringList{"ABCD"});

  // The user's own copy goes to the user's file alone.
  TPrintPrzelCfg own(settings);
  // UserCanChange=1 is still in "Veririv", since the save above did not touch that section.
  own.Load(2, kVeririv, true);
  own.Odcien = 3;
  own.Save();
  EXPECT_EQ(Read(User()).Value(kZus, "_73"), "3");
  EXPECT_FALSE(Read(User()).ValueExists(kZus, "ABCD"));
  // This 1 is the default written by the common save above; the user's 3 must not reach
  // program.ini.
  EXPECT_EQ(Read(Program()).Value(kZus, "_73"), "1");
}

TEST_F(PrintConfigTest, ReloadReadsBothSectionsAgainAndKeepsTheKind) {
  TPrintPrzelCfg cfg(settings);
  cfg.Reload(); // never loaded: nothing
  EXPECT_TRUE(cfg.Section().isEmpty());
  cfg.Load(1, kVeririv, false);
  EXPECT_FALSE(cfg.NWPAlways);
  // One key is set in each section. Kind 1 has to pick up _5 from "Veririv" and _6 from its own
  // section, while _10 in the ZUS section must have no effect on it.
  Write(Program(), "[Veririv]\r\n_5=1\r\n[Przelew_PIT]\r\n_6=1\r\n[Przelew_ZUS]\r\n_10=1\r\n");
  cfg.Reload();
  EXPECT_EQ(cfg.Section(), kPit);
  EXPECT_EQ(cfg.Kind(), 1);
  EXPECT_TRUE(cfg.NWPAlways);
  EXPECT_TRUE(cfg.NPrintPLN);
  EXPECT_FALSE(cfg.PrzelewWTrybieRecznym);
}

TEST_F(PrintConfigTest, ClearStoredFallsBackOneLevel) {
  // _73 has a different value at each level: 0 for the user, 3 for the kind, 2 in "Veririv" and 1
  // built in. The number read after each clearing therefore names the level it came from.
  Write(Program(), "[Veririv]\r\nUserCanChange=1\r\n_73=2\r\n[Przelew_PIT]\r\n_73=3\r\nABCD=1\r\n");
  Write(User(), "[Przelew_PIT]\r\n_73=0\r\nABCD=1\r\nShowPrintConfigMessage=0\r\n");
  TPrintPrzelCfg own(settings);
  own.Load(1, kVeririv, true);
  EXPECT_EQ(own.Odcien, 0);
  own.ClearStored();
  own.Reload();
  EXPECT_EQ(own.Odcien, 3); // the common value of the kind
  // Clearing removes the configuration's own keys and the old ABCD, but not the section's other
  // settings.
  EXPECT_EQ(Read(User()).Keys(kPit), QStringList{"ShowPrintConfigMessage"});

  TPrintPrzelCfg common(settings);
  common.Load(1, kVeririv, false);
  common.ClearStored();
  common.Reload();
  EXPECT_EQ(common.Odcien, 2); // the value of "Veririv"
  EXPECT_FALSE(Read(Program()).ValueExists(kPit, "ABCD"));
  EXPECT_EQ(Read(Program()).Value(kVeririv, "_73"), "2");
}

TEST_F(PrintConfigTest, SelectCoordsCopiesOneLayoutInMillimetres) {
  TPrintPrzelCfg cfg(settings);
  cfg.Load(0, kVeririv, false);
  // Stored hundredths become millimetres here: 950 gives 9.5, 13900 gives 139 and 10500 gives 105.
  cfg.SelectCoords(6);
  EXPECT_DOUBLE_EQ(cfg.Left1, 9.5);
  EXPECT_DOUBLE_EQ(cfg.Left2, 139);
  EXPECT_DOUBLE_EQ(cfg.Left3, 74);
  EXPECT_DOUBLE_EQ(cfg.Top1, 0);
  EXPECT_DOUBLE_EQ(cfg.Top2, 105);
  cfg.SelectCoords(3);
  EXPECT_DOUBLE_EQ(cfg.Left1, 9.5);
  EXPECT_DOUBLE_EQ(cfg.Top2, 105);
  // The calls share one object and their order matters: this layout does not set Left3, so the 74
  // checked below is left over from an earlier call.
  cfg.SelectCoords(2);
  EXPECT_DOUBLE_EQ(cfg.Left1, 0);
  EXPECT_DOUBLE_EQ(cfg.Left2, 60);
  EXPECT_DOUBLE_EQ(cfg.Top1, 84);
  EXPECT_DOUBLE_EQ(cfg.Top2, 190);
  EXPECT_DOUBLE_EQ(cfg.Left3, 74); // kept from layout 2
  cfg.SelectCoords(4);
  EXPECT_DOUBLE_EQ(cfg.Left2, 148.5);
  EXPECT_DOUBLE_EQ(cfg.Top2, 105);
}

// Digits beyond the unit are cut towards zero, not rounded: 2.399 at 100 units gives 239, and
// -2.399 gives -239. Point and comma both work as the separator. Exponents, unit suffixes, a lone
// minus and empty text give no value, as does a result above 2147483647.
TEST(MillimetresTest, TypedMillimetresBecomeWholeUnitsByTruncation) {
  struct Case {
    const char *text;
    int units;
    std::optional<int> stored;
  } cases[] = {
      {"2.3", 100, 230},
      {"2,3", 100, 230},
      {"0,29", 100, 29},
      {"2.399", 100, 239},
      {"-2.399", 100, -239},
      {"139", 100, 13900},
      {" 9,5 ", 100, 950},
      {",5", 100, 50},
      {"20,64", 1000, 20640},
      {"0,0059", 1000, 5},
      {"71.17", 1000, 71170},
      {"", 100, {}},
      {"abc", 100, {}},
      {"1e3", 100, {}},
      {"2,3 mm", 100, {}},
      {"-", 100, {}},
      {"21474836.47", 100, 2147483647},
      {"21474836.48", 100, {}},
      {"99999999999", 1000, {}},
  };
  for (const Case &c : cases)
    EXPECT_EQ(StoredUnitsFromMillimetres(QString::fromUtf8(c.text), c.units), c.stored) << c.text;
  // A control's value is taken as it shows, not as the nearest binary fraction times the scale.
  EXPECT_EQ(StoredUnitsFromMillimetres(2.3, 2, 100), 230);
  // In binary, 0.29 * 100 comes out just under 29, and plain truncation would give 28. The second
  // argument is the number of decimals the control shows.
  EXPECT_EQ(StoredUnitsFromMillimetres(0.29, 2, 100), 29);
  EXPECT_EQ(StoredUnitsFromMillimetres(20.64, 3, 1000), 20640);
  // NaN has no integer counterpart, so it has to give no value instead of reaching a conversion to
  // int.
  EXPECT_EQ(StoredUnitsFromMillimetres(std::numeric_limits<double>::quiet_NaN(), 2, 100), std::nullopt);
}

} // namespace
} // namespace dz::test
