// Template files: the configuration comment read by position, the standard template written from
// the program, the active template resolved from Dokument.ini, and the names of page files.
#include "documents/zml_config.h"
#include "foundation/ini_file.h"
#include "zml_fixture.h"

#include <QFile>

namespace dz::test {
namespace {

// Gives a valid header for the tests to spoil one line at a time. WriteConfigHeader pads the empty
// list to twenty lines, so indexes 0 to 19 exist, and index 3, for example, holds the left margin.
// The description "Opis" is set here so that a test can tell a value read from the lines from one
// the class starts with.
QStringList StandardHeader() {
  QStringList lines;
  TZMLCfg cfg;
  cfg.Description = QStringLiteral("Opis");
  WriteConfigHeader(lines, cfg, QStringLiteral("Dokument"));
  return lines;
}

// Each case replaces one line of a valid header and reads the result into a fresh TZMLCfg. The
// value is what follows the first '#', so "#a#b" gives "a#b". Blanks before a number and around a
// font name are dropped. The flag words are compared exactly: "Tak" sets NoGreys, "tak" does not.
// The header/footer field takes letters as they stand, while "Tak" becomes "HF" and "Nie" becomes
// empty.
TEST(ZmlConfig, ReadByPosition) {
  const struct {
    int line;
    const char *text;
    std::function<bool(const TZMLCfg &)> check;
  } cases[] = {
      {3, "  lewy_margines   # 12", [](const TZMLCfg &c) { return c.LeftMargin == 12; }},
      {3, "  lewy_margines   #-3", [](const TZMLCfg &c) { return c.LeftMargin == -3; }},
      // No '#': the field keeps what it had (the class default on a first load).
      {3, "  lewy_margines    40", [](const TZMLCfg &c) { return c.LeftMargin == 15; }},
      {8, "  styl czcionki   #  Arial  ", [](const TZMLCfg &c) { return c.FontName == "Arial"; }},
      {14, "  bez szarości    #Tak", [](const TZMLCfg &c) { return c.NoGreys; }},
      {14, "  bez szarości    #tak", [](const TZMLCfg &c) { return !c.NoGreys; }},
      {16, "  menu drukowania #Nie", [](const TZMLCfg &c) { return !c.InMenu; }},
      {17, "  nagłówek/stopka #Tak", [](const TZMLCfg &c) { return c.HeaderFooter == "HF"; }},
      {17, "  nagłówek/stopka #Nie", [](const TZMLCfg &c) { return c.HeaderFooter.isEmpty(); }},
      {17, "  nagłówek/stopka #F", [](const TZMLCfg &c) { return c.HeaderFooter == "F"; }},
      {2, "  opis            #a#b", [](const TZMLCfg &c) { return c.Description == "a#b"; }},
      // Lines 0, 1, 15, 18 and 19 are not read.
      {15, "bez znaku", [](const TZMLCfg &c) { return c.Description == "Opis"; }},
  };
  for (const auto &c : cases) {
    QStringList lines = StandardHeader();
    // The index alone decides which field is replaced. The table holds UTF-8 because the labels
    // have Polish letters.
    lines[c.line] = QString::fromUtf8(c.text);
    TZMLCfg cfg;
    ReadConfigHeader(lines, cfg);
    EXPECT_TRUE(c.check(cfg)) << c.text;
  }
}

// Number fields are strict after the '#': a trailing blank, no digits, a decimal comma or a letter
// all end in an error, although a leading blank is accepted (see "# 12" above).
TEST(ZmlConfig, StructureErrors) {
  const char *badValues[] = {"  lewy_margines   #12 ", "  lewy_margines   #", "  lewy_margines   #1,5",
                             "  lewy_margines   #x"};
  for (const char *text : badValues) {
    QStringList lines = StandardHeader();
    lines[3] = QString::fromUtf8(text);
    TZMLCfg cfg;
    // Seven is neither the class default of 15 nor a number in the bad lines, so a partial or
    // default assignment would show.
    cfg.LeftMargin = 7;
    EXPECT_EQ(ErrorText([&] { ReadConfigHeader(lines, cfg); }),
              "Błędna struktura sekcji z konfiguracją wydruku (pierwsze 20 linii)")
        << text;
    EXPECT_EQ(cfg.LeftMargin, 7) << "a failed read changes nothing";
  }
  // Line 17 missing.
  QStringList shortFile = StandardHeader().mid(0, 17);
  TZMLCfg cfg;
  // mid(0, 17) leaves indexes 0 to 16, and the last field read, the header/footer letters, stands
  // at index 17.
  EXPECT_THROW(ReadConfigHeader(shortFile, cfg), Error);
  // Eighteen lines carry the whole configuration.
  QStringList eighteen = StandardHeader().mid(0, 18);
  // Indexes 18 and 19 hold only the closing lines of the comment, so the reader can do without
  // them even though the writer always produces them.
  EXPECT_NO_THROW(ReadConfigHeader(eighteen, cfg));
}

TEST(ZmlConfig, WritingIntoAShortFilePads) {
  // Five lines are fewer than the header needs. The writer overwrites them by position and adds
  // fifteen more, so none of the letters survives.
  QStringList lines = {"a", "b", "c", "d", "e"};
  TZMLCfg cfg;
  cfg.HeaderFooter = "H";
  WriteConfigHeader(lines, cfg, QStringLiteral("Umowa"));
  ASSERT_EQ(lines.size(), 20);
  EXPECT_EQ(lines[0],
            "<!-- Konfiguracja wydruku (UWAGA: w razie modyfikacji zachować tą samą składnię i liczbę "
            "linii)");
  EXPECT_EQ(lines[1], "  nazwa dokumentu #Umowa");
  // The windows line is written with an empty value and ignored on reading; the windows of a
  // document come from Dokument.ini, as ConfigurationThroughTheObject shows.
  EXPECT_EQ(lines[15], "  w jakich oknach #");
  EXPECT_EQ(lines[17], "  nagłówek/stopka #H");
  // The dash appears only where the writer had to create the line.
  EXPECT_EQ(lines[18], "  -");
  EXPECT_EQ(lines[19], "-->");
  // The document after the comment stays; line 18 keeps what it held.
  QStringList longer = StandardHeader();
  longer[18] = "  własna linia";
  longer << "<P>treść</P>";
  WriteConfigHeader(longer, cfg, QStringLiteral("Umowa"));
  EXPECT_EQ(longer[18], "  własna linia");
  EXPECT_EQ(longer.last(), "<P>treść</P>");
}

// A template name is the document number padded to four digits, then up to four letters or digits,
// Polish ones included, then ".zml". So "0900ab12.zml" passes with four and "0900abcde.zml" fails
// with five. Separators, blanks and a second extension fail too.
TEST(ZmlConfig, TemplateNames) {
  const struct {
    const char *name;
    bool ok;
  } cases[] = {
      {"0900.zml", true},       {"0900a.zml", true},   {"0900ab12.zml", true},   {"0900żółw.zml", true},
      {"0900abcde.zml", false}, {"0901a.zml", false},  {"0900.txt", false},      {"0900/../x.zml", false},
      {"../0900.zml", false},   {"0900 a.zml", false}, {"0900a.zml.zml", false}, {"", false},
  };
  for (const auto &c : cases)
    EXPECT_EQ(IsDocumentTemplateName(900, QString::fromUtf8(c.name)), c.ok) << c.name;
  EXPECT_EQ(StandardTemplateName(800), "0800.zml");
  // Three ways to name a page. With no name part given it is prefix, four-digit number and a 1:
  // "_ko" + "0800" + "1". A given part such as "_0003" takes the place of number and 1. With the
  // flag set, prefix and part are ignored and the page is the template's file name behind an
  // underscore.
  EXPECT_EQ(PageFileName("/w", "_ko", 800, {}, false, "0800.zml"),
            QDir::toNativeSeparators("/w/_ko08001.htm"));
  EXPECT_EQ(PageFileName("/w", "_pu", 901, "_0003", false, "0901.zml"),
            QDir::toNativeSeparators("/w/_pu_0003.htm"));
  EXPECT_EQ(PageFileName("/w", "_ko", 800, "x", true, "0800a.zml"),
            QDir::toNativeSeparators("/w/_0800a.zml"));
}

// CRLF counts as one break, and a lone CR or LF as one each. A break at the very end closes the
// last line without starting another, so "a\r\n\r\n" is two lines, not three. Bytes are decoded as
// code page 1250, where B9 and E6 are ą and ć.
TEST(ZmlConfig, LinesReadWithAnyLineEnd) {
  EXPECT_EQ(SplitTemplateText("a\r\nb\rc\nd"), QStringList({"a", "b", "c", "d"}));
  EXPECT_EQ(SplitTemplateText("a\r\n\r\n"), QStringList({"a", ""}));
  EXPECT_EQ(SplitTemplateText("\xb9\xe6"), QStringList({"ąć"}));
}

using ZmlFilesTest = ZmlTest;

// The return value is the bare file name, not a path. The file is compared byte for byte because
// its line ends and code page are part of the format, which a comparison of decoded lines would
// not notice.
TEST_F(ZmlFilesTest, StandardTemplateOfAnOwnDocument) {
  EXPECT_EQ(doc_->WriteStandardTemplate(), "0900.zml");
  const QByteArray expected = ToCp1250(QStringLiteral(
      "<!-- Konfiguracja wydruku (UWAGA: w razie modyfikacji zachować tą samą składnię i liczbę linii)\r\n"
      "  nazwa dokumentu #Nowy dokument\r\n"
      "  opis            #Standard\r\n"
      "  lewy_margines   #15\r\n"
      "  prawy_margines  #15\r\n"
      "  górny_margines  #10\r\n"
      "  dolny_margines  #10\r\n"
      "  orientacja      #0\r\n"
      "  styl czcionki   #Times New Roman\r\n"
      "  rozmiar czcionki#8\r\n"
      "  jasny           #1\r\n"
      "  normalny        #2\r\n"
      "  ciemny          #3\r\n"
      "  linia           #0\r\n"
      "  bez szarości    #Nie\r\n"
      "  w jakich oknach #\r\n"
      "  menu drukowania #Tak\r\n"
      "  nagłówek/stopka #HF\r\n"
      "  -\r\n"
      "-->\r\n"
      "<HTML>\r\n"
      "<HEAD> \r\n"
      "  <META HTTP-EQUIV=\"content-type\" CONTENT=\"text/html; charset=windows-1250\"> \r\n"
      "  <TITLE>#HTMLTitle#</TITLE>\r\n"
      "</HEAD>\r\n"
      "<BODY>\r\n"
      "<!-- TU MOŻNA ZACZĄĆ WŁAŚCIWĄ TREŚĆ DOKUMENTU -->\r\n"
      "\r\n"
      "<CENTER><font SIZE=\"+2\"><B>#TytułDokumentu#</B></font></CENTER>\r\n"
      "\r\n"
      "<!-- TU NALEŻY ZAKOŃCZYĆ WŁAŚCIWĄ TREŚĆ DOKUMENTU -->\r\n"
      "</BODY>\r\n"
      "</HTML>\r\n"));
  const QByteArray written = Get(Bin("0900.zml"));
  EXPECT_EQ(written, expected);
  EXPECT_TRUE(written.contains("g\xf3rny_margines")) << "code page 1250 on disk";

  // The user's own from then on; a system document's is written anew every time.
  Put(Bin("0900.zml"), "zmieniona przez użytkownika");
  // The file already exists, so for the user's own document this call must leave it alone.
  doc_->WriteStandardTemplate();
  EXPECT_EQ(Get(Bin("0900.zml")), "zmieniona przez użytkownika");
  ZMLUserDefined card(store_, 800, {}, QStringLiteral("Pełne dane kontrahenta"));
  Put(Bin("0800.zml"), "stara");
  card.WriteStandardTemplate();
  EXPECT_TRUE(Get(Bin("0800.zml")).startsWith("<!-- Konfiguracja"));
  // Into a given folder.
  card.WriteStandardTemplate(Work({}));
  EXPECT_TRUE(QFile::exists(Work("0800.zml")));
}

// The name in the ini file differs in case from the file on disk; the resolved name comes back in
// lower case. When the file is gone, loading warns, writes the standard name back to the ini file
// and reads the standard template.
TEST_F(ZmlFilesTest, MissingActiveVariantWarnsOnceAndFallsBack) {
  ScriptedUser user;
  IniFile ini(Bin("Dokument.ini"));
  ini.WriteString("AktywneMakiety", "0900", "0900A.zml");
  QStringList variant = Template({"<P>wariant A</P>"});
  variant[2] = "  opis            #Wariant A";
  WriteTemplateLines(Bin("0900a.zml"), variant);

  EXPECT_EQ(doc_->ActiveTemplateFile(), "0900a.zml");
  EXPECT_EQ(doc_->ActiveTemplateDescription(), "Wariant A");
  EXPECT_TRUE(user.texts().isEmpty());

  QFile::remove(Bin("0900a.zml"));
  const TZMLCfg cfg = doc_->LoadActiveTemplate();
  EXPECT_EQ(user.texts(),
            QStringList({"Makieta 0900A.ZML wybrana dla dokumentu NOWY DOKUMENT nie istnieje.\r\n"
                         "Zostanie użyta makieta standardowa."}));
  EXPECT_EQ(user.count(MsgKind::Warning), 1);
  EXPECT_EQ(ini.ReadString("AktywneMakiety", "0900", {}), "0900.zml");
  EXPECT_EQ(cfg.Description, "Standard");
  EXPECT_EQ(doc_->ChosenTemplate(), "0900.zml");

  // Rendering the chosen template gives the standard page, and no second warning.
  TZMLCfg out;
  const QString page =
      doc_->Render(TZML::Normal, TZML::FromFile, Bin(doc_->ChosenTemplate()), {}, out, true, {});
  // The title tag renders the document's name in capitals.
  EXPECT_TRUE(FromCp1250(Get(page)).contains("<B>NOWY DOKUMENT</B>"));
  EXPECT_EQ(doc_->ActiveTemplateFile(), "0900.zml");
  // Still one message: the ini file was put right by the first fallback, so the later lookups find
  // a template that exists.
  EXPECT_EQ(user.texts().size(), 1);
}

TEST_F(ZmlFilesTest, ActiveNameOutsideTheDocumentsPatternIsMissing) {
  ScriptedUser user;
  IniFile ini(Bin("Dokument.ini"));
  Put(dir_.path() + "/tajne.zml", "x");
  // One name leads out of the folder, one is well formed but belongs to document 901, and one has
  // a six-letter suffix. Each must be treated like a missing file: one warning, then the standard
  // name in the ini file.
  for (const char *name : {"../tajne.zml", "0901.zml", "0900abcdef.zml"}) {
    ini.WriteString("AktywneMakiety", "0900", QString::fromUtf8(name));
    // Cleared for each name, so the count below is one per name and not a running total.
    user.Clear();
    EXPECT_EQ(doc_->ActiveTemplateFile(), "0900.zml") << name;
    EXPECT_EQ(user.count(MsgKind::Warning), 1) << name;
    EXPECT_EQ(ini.ReadString("AktywneMakiety", "0900", {}), "0900.zml");
  }
  // The standard name without its file: written, no warning.
  QFile::remove(Bin("0900.zml"));
  // Without an entry the standard name applies. Its file can be produced at any time, so its
  // absence is no reason to warn; the warning is for a chosen name that cannot be used.
  ini.DeleteKey("AktywneMakiety", "0900");
  user.Clear();
  EXPECT_EQ(doc_->ActiveTemplateFile(), "0900.zml");
  EXPECT_TRUE(user.texts().isEmpty());
  EXPECT_TRUE(QFile::exists(Bin("0900.zml")));
}

// Works through the document object: configuration is taken from lines, changed, put back into
// lines or straight into a file, and the body below the header stays as it was.
TEST_F(ZmlFilesTest, ConfigurationThroughTheObject) {
  QStringList lines = Template({"<P>x</P>"});
  TZMLCfg cfg = doc_->LoadConfigFromLines(lines);
  cfg.LeftMargin = 30;
  cfg.HeaderFooter = "F";
  doc_->ApplyConfigToLines(lines, cfg);
  EXPECT_EQ(lines[3], "  lewy_margines   #30");
  EXPECT_EQ(lines.last(), "<P>x</P>");
  WriteTemplateLines(Bin("0900b.zml"), lines);
  cfg.TopMargin = 25;
  doc_->SaveConfigToFile(Bin("0900b.zml"), cfg);
  EXPECT_EQ(doc_->LoadConfigFromFile(Bin("0900b.zml")).TopMargin, 25);

  lines[4] = "  prawy_margines  #x";
  // The object wraps the reader's message in its own; the variant that reads a file also puts the
  // file name in front. WriteTemplateLines does not check the header, so the bad line reaches the
  // disk.
  EXPECT_EQ(ErrorText([&] { doc_->LoadConfigFromLines(lines); }),
            "Błąd odczytu makiety: \r\n(Błędna struktura sekcji z konfiguracją wydruku (pierwsze 20 linii))");
  WriteTemplateLines(Bin("0900c.zml"), lines);
  EXPECT_EQ(
      ErrorText([&] { doc_->LoadConfigFromFile(Bin("0900c.zml")); }),
      "Błąd odczytu makiety 0900c.zml: \r\n(Błędna struktura sekcji z konfiguracją wydruku (pierwsze 20 "
      "linii))");
  // The list is keyed by the four-digit document number and comes back exactly as stored,
  // semicolons included.
  IniFile(Bin("Dokument.ini")).WriteString("WJakichOknach", "0900", ";MEN;PRZ;");
  EXPECT_EQ(doc_->DocumentWindows(), ";MEN;PRZ;");
}

} // namespace
} // namespace dz::test
