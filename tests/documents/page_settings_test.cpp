// The page settings of the printout kinds: the kinds' names (the sections of Print.ini), the settings
// stored and read back over a kind's defaults, the shade texts the generators write into cells, the
// warnings on kinds printed the wrong way and the screen margin of a margin in millimetres.
#include "documents/page_settings.h"

#include "foundation/ini_file.h"
#include "foundation/print_shades.h"
#include "foundation/progvars.h"
#include "support/scripted_user.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using namespace dz;

QString U(const char *s) {
  return QString::fromUtf8(s);
}

class PageSettingsTest : public ::testing::Test {
protected:
  void SetUp() override {
    ResetProgramVars();
    SetHtmlPalette(DefaultShadePalette());
    QDir(dir.path()).mkpath("BIN");
    Vars().MainDir = dir.path();
  }
  void TearDown() override {
    ResetProgramVars();
    SetHtmlPalette(DefaultShadePalette());
  }
  IniFile Ini() { return IniFile(dir.path() + "/BIN/Print.ini"); }
  // The list renderer's defaults.
  static void ListDefaults(PreviewPageSetup &p, int kind) {
    p.SetPageDefaults(kind, 10, 10, 10, 10, 0, "Arial", 10, 1, 2, 3, 0, false);
  }

  QTemporaryDir dir;
  ScriptedUser user;
};

TEST(DocumentNames, KindsAreNamedFromTheTable) {
  EXPECT_EQ(DocumentNameCount(), 204);
  const std::pair<int, const char *> cases[] = {
      {1760, "Zestawienie"},
      {761, "Lista"},
      {775, "Adresy"},
      {900, "Nieznany typ dokumentu (0900)"},
      {7, "Nieznany typ dokumentu (0007)"},
      {784, "Dokument zakupu - korekta "},
      {223, "PIT-5/A Obliczenie dochodu z pozarolniczej działalności gospodarczej, oraz z najmu, podnajmu, "
            "dzierżawy i innych umów o podobnym charakterze"},
      {1001, "Umowa o pracę"},
  };
  for (const auto &[kind, name] : cases)
    EXPECT_EQ(DocumentName(kind), U(name)) << kind;
  // Kinds sharing a name share their section.
  EXPECT_EQ(DocumentName(201), DocumentName(300));
  EXPECT_EQ(DocumentName(787), DocumentName(788));
}

TEST_F(PageSettingsTest, StoredSettingsComeBackAndAKindWithoutASectionTakesItsDefaults) {
  PreviewPageSetup p;
  p.SetPageDefaults(761, 12, 13, 14, 15, 1, "Times", 9, 1, 2, 3, 0, false);
  // Nothing stored yet: every value is the default, and so are the shade texts.
  EXPECT_EQ(p.Current().left, 12);
  EXPECT_EQ(p.Current().right, 13);
  EXPECT_EQ(p.Current().top, 14);
  EXPECT_EQ(p.Current().bottom, 15);
  EXPECT_EQ(p.Current().orientation, 1);
  EXPECT_EQ(p.Current().fontName, "Times");
  EXPECT_EQ(ShadeAttrs()[1], " bgcolor=#ececec ");
  EXPECT_EQ(ShadeAttrs()[3], " bgcolor=#bcbcbc ");

  p.Current().left = 25;
  p.Current().fontSize = 8;
  p.Current().fontName = "Courier New";
  p.Current().lightShade = 0;
  p.Current().darkShade = 4;
  p.SavePageSettings(761);
  const IniDocument stored = Ini().Read();
  EXPECT_EQ(stored.Value("Lista", "lewy_marg").value_or(""), "25");
  EXPECT_EQ(stored.Value("Lista", "defaults").value_or(""), "1");
  EXPECT_EQ(stored.Value("Lista", "nogreys").value_or(""), "0");

  // A new document of the kind reads them over its defaults.
  PreviewPageSetup again;
  ListDefaults(again, 761);
  EXPECT_EQ(again.Current().left, 25);
  EXPECT_EQ(again.Current().right, 13);
  EXPECT_EQ(again.Current().fontSize, 8);
  EXPECT_EQ(again.Current().fontName, "Courier New");
  EXPECT_EQ(again.Current().orientation, 1);
  EXPECT_EQ(ShadeAttrs()[0], " bgcolor=#ffffff ");
  EXPECT_EQ(ShadeAttrs()[1], " bgcolor=#ffffff ");
  EXPECT_EQ(ShadeAttrs()[2], " bgcolor=#dcdcdc ");
  EXPECT_EQ(ShadeAttrs()[3], " bgcolor=#000000 ");
  EXPECT_EQ(ShadeAttrs()[4], " bgcolor=#000000 ");

  // Another kind has no section: the last defaults throughout.
  PreviewPageSetup other;
  ListDefaults(other, 760);
  EXPECT_EQ(other.Current(), other.Defaults());
  // Erased, the kind is back at its defaults.
  again.ErasePageSettings(761);
  EXPECT_FALSE(Ini().SectionExists("Lista"));
}

TEST_F(PageSettingsTest, StoredValuesAreReadAsThePrinterKnewThem) {
  Ini().Update([](IniDocument &d) {
    d.SetValue("Lista", "font_styl", "Arial CE");
    d.SetValue("Lista", "bklightcell", "7");
    d.SetValue("Lista", "bknormalcell", "-1");
    d.SetValue("Lista", "bkdarkcell", "4");
    d.SetValue("Lista", "gorny_marg", "dużo");
    d.SetValue("Zestawienie", "nogreys", "1");
    d.SetValue("Zestawienie", "bklightcell", "3");
    d.SetValue("Zestawienie", "bktable", "1");
  });
  PreviewPageSetup p;
  ListDefaults(p, 761);
  EXPECT_EQ(p.Current().fontName, "Arial");
  // A shade the palette does not have takes the kind's default, and the kind still shows.
  EXPECT_EQ(p.Current().lightShade, 1);
  EXPECT_EQ(p.Current().mediumShade, 2);
  EXPECT_EQ(p.Current().darkShade, 4);
  EXPECT_EQ(p.Current().top, 10);
  EXPECT_EQ(ShadeAttrs()[1], " bgcolor=#ececec ");

  // No greys: white cells whatever the indexes, and the dark-grey line.
  ListDefaults(p, 760);
  EXPECT_TRUE(p.Current().noGreys);
  EXPECT_EQ(p.Colours().light, "#ffffff");
  EXPECT_EQ(p.Colours().medium, "#ffffff");
  EXPECT_EQ(p.Colours().dark, "#ffffff");
  EXPECT_EQ(p.Colours().line, "#bcbcbc");
  for (int i : {1, 2, 3})
    EXPECT_EQ(ShadeAttrs()[i], " bgcolor=#ffffff ") << i;
}

TEST_F(PageSettingsTest, WithoutADatabaseNothingIsReadOrWritten) {
  Vars().MainDir.clear();
  PreviewPageSetup p;
  ListDefaults(p, 761);
  p.Current().left = 40;
  p.SavePageSettings(761);
  EXPECT_FALSE(QFile::exists(dir.path() + "/BIN/Print.ini"));
}

TEST_F(PageSettingsTest, KindsPrintedTheWrongWayAreWarnedAbout) {
  PreviewPageSetup p;
  // Portrait for the book, warned on its defaults and again on the values loaded over them.
  p.SetPageDefaults(212, 10, 10, 10, 10, 0, "Arial", 10, 1, 2, 3, 0, false);
  const QString book =
      U("Wydruk KSIĘGA PRZYCHODÓW I ROZCHODÓW powinien być drukowany w orientacji poziomej.\r"
        "Wydruk w orientacji pionowej może być nieczytelny.");
  EXPECT_EQ(user.texts(), QStringList({book, book}));
  user.Clear();
  p.SetPageDefaults(402, 10, 10, 10, 10, 0, "Arial", 12, 1, 2, 3, 0, false);
  const QString balances = U("Największa czcionka dozwolona dla wydruku ZESTAWIENIE OBROTÓW I SALD to 10.\r"
                             "Przy czcionce o podanym rozmiarze (12) wydruk może być nieczytelny.");
  EXPECT_EQ(user.texts(), QStringList({balances, balances}));
  user.Clear();
  // Landscape with a small font, and kinds without the rule, say nothing.
  p.SetPageDefaults(212, 10, 10, 10, 10, 1, "Arial", 10, 1, 2, 3, 0, false);
  p.SetPageDefaults(761, 10, 10, 10, 10, 0, "Arial", 14, 1, 2, 3, 0, false);
  EXPECT_TRUE(user.texts().isEmpty()) << user.texts().join("\n").toStdString();
}

TEST(ScreenMargins, MillimetresAreScreenPixelsOfThe25375Inch) {
  EXPECT_EQ(ScreenMargin(25, 96), 95);
  EXPECT_EQ(ScreenMargin(10, 96), 38);
  EXPECT_EQ(ScreenMargin(0, 120), 0);
}

} // namespace
