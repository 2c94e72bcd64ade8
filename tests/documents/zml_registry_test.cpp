// The template registry over the program's own tables: the tags the firm, transfer and contractor
// tables give (a contract with stored templates), the values bound from their rows, the binding of
// only the tables a template mentions, looped binding over the register's view with its progress
// and Break, own documents from Dokument.ini, the header and footer flags, the contractor card and
// the template variants of a print-menu item.
#include "data/firm_wiring.h"
#include "data/przdm_fixture.h"
#include "documents/program_template_data.h"
#include "documents/ui/browse_window.h"
#include "documents/ui/zml_template_menu.h"
#include "documents/zml_registry.h"
#include "foundation/codepage.h"
#include "foundation/ztable.h"
#include "support/breaking_progress.h"
#include "support/file_helpers.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <gtest/gtest.h>

namespace dz::test {
namespace {

const QString kNbsp(QChar(0xA0));

// Puts a registry over the real firm, transfer and contractor tables. A test inserts its rows and
// writes Dokument.ini first, then calls Registry(), and then renders or binds; the tables' current
// rows decide which values appear.
class TemplateData : public PrzdmTest {
protected:
  void SetUp() override {
    PrzdmTest::SetUp();
    QDir(root.path()).mkpath(QStringLiteral("work"));
    Vars().WorkDir = Path("work");
    // The loop tests count progress windows and break through them, so progress has to be on.
    Vars().ProgressEnabled = true;
    // The firm table with the labels the program gives it.
    firmRules = MakeFirmRules(Dm());
  }
  void TearDown() override {
    // The global pointer goes first, so that it does not point at a destroyed registry; the rules
    // go before the base class takes down the data module they were made from.
    ZMLObjF = nullptr;
    registry.reset();
    firmRules.reset();
    PrzdmTest::TearDown();
  }

  // The registry as the main window loads it.
  TZMLObjF &Registry() {
    // A second call in one test would destroy the earlier registry, and references taken from it
    // would dangle. Own documents are loaded in this method, so Dokument.ini has to be written
    // before it; template files may follow later, as HeaderFooterModes does.
    registry = std::make_unique<TZMLObjF>();
    // The firm table is needed open just while its tags are declared. It is closed again if this
    // call opened it, and a table that was already open stays open.
    const bool opened = Dm().FirmT.EnsureOpen();
    firmTags = registry->DeclareTableTags(2, Dm().FirmT);
    if (opened)
      Dm().FirmT.close();
    registry->RegisterDataKind(1, 1);
    registry->RegisterDataKind(2, 3);
    registry->RegisterDataKind(8, 3);
    registry->RegisterDataKind(37, 3);
    tables = {&Dm().FirmT, &Przdm().NPrzelewT, &Kdm().KontrT};
    // The callback reads registry and tables through this at the time of binding, not now. It
    // receives the template's lines as well as the kinds, which lets the binding skip tables that
    // the template does not mention.
    registry->SetBindData([this](const QStringList &lines, const DataKindSet &kinds) {
      BindTemplateData(*registry, tables, lines, kinds);
    });
    RegisterTemplateData(*registry, tables);
    registry->LoadOwnDocuments();
    ZMLObjF = registry.get();
    return *registry;
  }
  // An unknown name gives a shared placeholder with an empty value, so a comparison with an
  // expected text fails with a readable message instead of crashing. The reference points into the
  // registry and is valid as long as its tags are.
  const TTag &Tag(const QString &name) {
    for (const TTag &t : registry->CommonTags())
      if (t.Name == name)
        return t;
    static const TTag none{QStringLiteral("<brak>"), {}, {}, {}};
    return none;
  }
  // `count` transfers of March 2011, amounts 1,00, 2,00 …, payees "Odbiorca <n>".
  void AddTransfers(int count) {
    // Amounts are stored as whole ten-thousandths, so i * 10000 is i,00: the third transfer holds
    // 30000 and shows as 3,00. The rows go in by SQL, past the open table, hence the refresh after
    // the commit.
    Database &firm = Db(QStringLiteral("DANE.1"));
    Database::Transaction tr(firm);
    for (int i = 1; i <= count; ++i)
      firm.exec(u("INSERT INTO \"NPrzelew.DB\" (\"Kwota\", \"Nazwa odbiorcy 1\", \"Tytułem 1\", \"Data\", "
                  "\"Rodzaj\") VALUES (?, ?, 'Faktura', '2011-03-10', 0)"),
                {qint64(i) * 10000, QStringLiteral("Odbiorca %1").arg(i)});
    tr.commit();
    Prz().RefreshKeepPosition();
  }
  // The section names contain Polish letters, so the text has to be stored in code page 1250 for
  // them to be found.
  void WriteDokumentIni(const QString &text) { Put(Path("BIN/Dokument.ini"), ToCp1250(text)); }
  // A template file of the document in BIN: the standard comment with the given header/footer
  // letters, menu flag and description, then the body.
  void WriteTemplate(const QString &file, const QStringList &body, const QString &headerFooter = "HF",
                     bool inMenu = true, const QString &description = "Standard") {
    TZMLCfg cfg;
    cfg.HeaderFooter = headerFooter;
    cfg.InMenu = inMenu;
    cfg.Description = description;
    QStringList lines;
    // The name in the header does not become the document's name: own document 905 is still called
    // "Zestawienie", as its entry in Dokument.ini says.
    WriteConfigHeader(lines, cfg, QStringLiteral("Dokument"));
    WriteTemplateLines(Path("BIN/") + file, lines + body);
  }
  // RenderDocument returns the path of the page file, so the text is read back from disk. The last
  // argument, false, renders without the preview.
  QString RenderOwn(int number) { return FromCp1250(Get(registry->RenderDocument(number, {}, false))); }

  std::unique_ptr<FirmRules> firmRules;
  std::unique_ptr<TZMLObjF> registry;
  TemplateTables tables;
  QStringList firmTags;
};

// Builds the expected names with the same function as the program, so the golden lists can keep
// the readable column labels: "Nazwa odbiorcy" under PRZ becomes #PRZ_Nazwa_odbiorcy#.
QStringList Tags(const char *prefix, const std::vector<const char *> &labels) {
  QStringList out;
  for (const char *l : labels)
    out << CommonTagName(QString::fromLatin1(prefix), QString::fromUtf8(l));
  return out;
}

TEST_F(TemplateData, GoldenTagLists) {
  // Called for what it leaves behind: firmTags and the filled registry, both checked at the end of
  // the test.
  TZMLObjF &r = Registry();
  (void)r;
  // An empty registry of its own makes the two returned lists independent of the tags that
  // Registry() has already declared.
  TZMLObjF fresh;
  const QStringList transfers = fresh.DeclareTableTags(8, Prz());
  const QStringList contractors = fresh.DeclareTableTags(37, Kontr());
  const QStringList goldenTransfers = Tags("PRZ", {"Lk",
                                                   "Nr banku",
                                                   "WP",
                                                   "Waluta",
                                                   "Kwota",
                                                   "Nr rach.zleceniod.",
                                                   "Nazwa odbiorcy",
                                                   "Nazwa odbiorcy 2",
                                                   "Nazwa zleceniod.1",
                                                   "Nazwa zleceniod.2",
                                                   "Tytułem",
                                                   "Data",
                                                   "Tytułem 2",
                                                   "Nr rachunku ZUS",
                                                   "Typ ident.uzupełn.",
                                                   "Typ wpłaty",
                                                   "Lk rach.zleceniod.",
                                                   "NIP płatnika",
                                                   "Identyfikator uzup.",
                                                   "Deklaracja",
                                                   "Numer deklaracji",
                                                   "Wyeksportowany",
                                                   "Nr rach.odbiorcy",
                                                   "Konto odbiorcy",
                                                   "Odbiorca",
                                                   "Zleceniodawca",
                                                   "Nip odbiorcy",
                                                   "Rodzaj",
                                                   "Rok",
                                                   "Typ okresu",
                                                   "Nr okresu",
                                                   "Typ identyfikatora",
                                                   "Nr rach.ZUS"});
  const QStringList goldenContractors = Tags("KON", {"Skrót",
                                                     "Dane",
                                                     "Tel1",
                                                     "Tel2",
                                                     "Tel3",
                                                     "Tel4",
                                                     "Osoba",
                                                     "PlatnikVat",
                                                     "Nip",
                                                     "Uwagi",
                                                     "LimitKredytu",
                                                     "Rabat",
                                                     "Termin",
                                                     "Cecha1",
                                                     "Cecha2",
                                                     "BankNazwa",
                                                     "BankNr",
                                                     "Dane do korespondencji",
                                                     "E-mail",
                                                     "Www",
                                                     "Nazwa 1",
                                                     "Nazwa 2",
                                                     "Konto odb.",
                                                     "Konto sprz.",
                                                     "BankLk",
                                                     "Dni po terminie",
                                                     "Niezapłacone odsetki",
                                                     "Kraj",
                                                     "Nip1",
                                                     "Województwo",
                                                     "Kod poczt.",
                                                     "Waluta",
                                                     "Forma",
                                                     "BankPrefix",
                                                     "BankKonto",
                                                     "BankSwift",
                                                     "Konto zak.",
                                                     "Konto dost.",
                                                     "Grupa"});
  // These sizes guard the golden lists themselves against a label lost in editing; the total at
  // the end of the test relies on the same 33 and 39.
  ASSERT_EQ(goldenTransfers.size(), 33);
  ASSERT_EQ(goldenContractors.size(), 39);
  // The templates rely on the names; the order is the editor's. Differences are named both ways.
  auto differences = [](const QStringList &made, const QStringList &golden) {
    // A name made but not expected is listed with "+", an expected one not made with "-", so a
    // renamed column shows up as a pair.
    QStringList out;
    for (const QString &t : made)
      if (!golden.contains(t))
        out << "+" + t;
    for (const QString &t : golden)
      if (!made.contains(t))
        out << "-" + t;
    return out.join(' ').toStdString();
  };
  EXPECT_EQ(differences(transfers, goldenTransfers), "");
  // A name declared twice would pass the comparison in both directions, so the sizes are compared
  // too.
  EXPECT_EQ(transfers.size(), goldenTransfers.size());
  EXPECT_EQ(differences(contractors, goldenContractors), "");
  EXPECT_EQ(contractors.size(), goldenContractors.size());
  // The firm's tags are checked by presence, not as a full list, so further firm columns do not
  // fail the test.
  for (const char *label : {"Nazwa", "Pełna nazwa", "NIP", "Regon", "Ulica", "Nr domu", "Kod pocztowy",
                            "Miejscowość", "Telefon", "Email"})
    EXPECT_TRUE(firmTags.contains(CommonTagName("F", QString::fromUtf8(label))))
        << label << " among " << firmTags.join(' ').toStdString();
  for (const QString &tag : firmTags)
    EXPECT_FALSE(tag.contains(QLatin1Char('@'))) << tag.toStdString();
  // Every tag once in the registry.
  EXPECT_EQ(registry->CommonTags().size(), 33 + 39 + firmTags.size());
}

TEST_F(TemplateData, ValuesOfTheFieldKinds) {
  Insert({{"Skrot", u("ŁÓDŹ & SYN")}, {"Uwagi", u("Pierwsza\r\nDruga")}, {"PlatnikVat", true}});
  Insert({{"Skrot", u("PUSTY")}, {"Uwagi", QString()}, {"PlatnikVat", false}});
  AddTransfers(1);
  // There is one transfer, so no WHERE is needed. 12345000 ten-thousandths are 1234.50, expected
  // below as 1 234,50 with a no-break space between the thousands.
  Db(QStringLiteral("DANE.1")).exec(u("UPDATE \"NPrzelew.DB\" SET \"Kwota\" = 12345000"));
  Prz().RefreshKeepPosition();
  Prz().first();
  TZMLObjF &r = Registry();
  // BindTable takes the values of the table's current row, so the row is located before each
  // binding.
  ASSERT_TRUE(Kontr().locate(u("Skrot"), u("ŁÓDŹ & SYN")));
  r.BindTable(37, Kontr(), ";KON;", ";", {});
  // The line break CR LF of the stored text becomes <br> in the bound value.
  EXPECT_EQ(Tag("#KON_Uwagi#").Value, "Pierwsza<br>Druga");
  EXPECT_EQ(Tag("#KON_PlatnikVat#").Value, "Tak");
  EXPECT_EQ(Tag("#KON_Skrót#").Value, u("ŁÓDŹ & SYN")) << "the engine escapes values as it writes them";
  // Without clearing, values left from the first contractor could satisfy the checks made for the
  // second.
  r.ClearCommonTagValues();
  ASSERT_TRUE(Kontr().locate(u("Skrot"), u("PUSTY")));
  r.BindTable(37, Kontr(), ";KON;", ";", {});
  // An empty text is bound as a no-break space, not as an empty string.
  EXPECT_EQ(Tag("#KON_Uwagi#").Value, kNbsp);
  EXPECT_EQ(Tag("#KON_PlatnikVat#").Value, "Nie");
  r.BindTable(8, Prz(), ";PRZ;", ";", {});
  EXPECT_EQ(Tag("#PRZ_Kwota#").Value, "1" + kNbsp + "234,50");
  // Comparing with the field's own display text ties the tag to the field's formatting without
  // repeating its wording here.
  EXPECT_EQ(Tag("#PRZ_Rodzaj#").Value, P("Rodzaj").displayText()) << "through the field's display text";
}

TEST_F(TemplateData, OnlyTheTablesATemplateMentionsAreBound) {
  Insert({{"Skrot", u("KOWALSKI")}});
  AddTransfers(3);
  WriteDokumentIni(u("[AktywneMakiety]\r\n0905=0905.zml\r\n09x5=0905.zml\r\n"
                     "[NazwyDokumentów]\r\n0905=Zestawienie\r\n09x5=Zły klucz\r\n"));
  WriteTemplate("0905.zml", {"#KON_Skrót#"});
  TZMLObjF &r = Registry();
  ASSERT_NE(r.FirstTemplate(905), nullptr);
  EXPECT_EQ(r.FirstTemplate(905)->DocumentName(), "Zestawienie");
  EXPECT_EQ(r.Templates().size(), 2u) << "the card and 0905; the key 09x5 is skipped";
  // Outside a loop the tags take the current row, so the test has to choose one.
  Kontr().first();
  EXPECT_TRUE(RenderOwn(905).contains("KOWALSKI"));
  // The table holds three transfers, yet the template names no PRZ tag, so nothing of them is
  // bound; the same goes for the firm.
  EXPECT_TRUE(Tag("#PRZ_Kwota#").Value.isEmpty());
  EXPECT_TRUE(Tag("#PRZ_Kwota#").Values.isEmpty());
  EXPECT_TRUE(Tag("#F_Nazwa#").Value.isEmpty());
  // A condition names the table as well as a tag does.
  WriteTemplate("0905.zml", {"#IF PRZ_Kwota>\"0\"#", "dodatnia", "#ENDIF#"});
  // The first transfer is 1,00, which makes the condition PRZ_Kwota>"0" true. The rewritten
  // template takes effect without loading the registry again, because the file is read when
  // rendering.
  Prz().first();
  EXPECT_TRUE(RenderOwn(905).contains("dodatnia"));
  EXPECT_EQ(Tag("#PRZ_Kwota#").Value, "1,00");
  EXPECT_EQ(Tag("#PRZ_Kwota#").Values.size(), 1) << "the current transfer only";
}

// Renders one template twice, over the whole register and then under a filter. Both times the loop
// has to cover the visible rows and put the table back on the row it started from.
TEST_F(TemplateData, LoopWalksTheRegistersViewAndKeepsItsRow) {
  AddTransfers(150);
  WriteDokumentIni(u("[AktywneMakiety]\r\n0905=0905.zml\r\n[NazwyDokumentów]\r\n0905=Zestawienie\r\n"));
  WriteTemplate("0905.zml", {"#LOOP Veririv#", "<p>#PRZ_Nazwa_odbiorcy#</p>", "#ENDLOOP#",
                             "Razem $Oblicz{#PRZ_Kwota#$Suma}"});
  TZMLObjF &r = Registry();
  ZTable &t = Prz();
  // A row from the middle is chosen, so a walk that ended on the first or the last transfer would
  // be noticed.
  t.locate(u("Nazwa odbiorcy 1"), u("Odbiorca 77"));
  const int current = t.CurrentId();
  {
    // The rendering runs to its end under this object, which here serves to count progress
    // windows. Its block ends before the second rendering, so that one counts from zero.
    BreakingUi ui(0);
    const QString page = RenderOwn(905);
    EXPECT_EQ(ui.windows, 1) << "150 rows show the progress window";
    EXPECT_EQ(page.count("<p>"), 150);
    // The amounts 1 to 150 add up to 150 * 151 / 2 = 11325, so the formula after the loop covers
    // the rows that the loop walked.
    EXPECT_TRUE(page.contains("Razem 11" + kNbsp + "325,00"));
  }
  EXPECT_EQ(t.CurrentId(), current);
  EXPECT_EQ(Tag("#PRZ_Nazwa_odbiorcy#").Value, "Odbiorca 77") << "the current row's value";

  // Under the window's filter only its rows, and 50 rows only the hourglass.
  t.SetFilter(u("[Kwota] <= 50"));
  // The current row has to pass the filter as well. The filter compares amounts, not stored units,
  // so [Kwota] <= 50 leaves transfers 1 to 50.
  t.locate(u("Nazwa odbiorcy 1"), u("Odbiorca 7"));
  {
    BreakingUi ui(0);
    const QString page = RenderOwn(905);
    EXPECT_EQ(ui.windows, 0);
    EXPECT_EQ(page.count("<p>"), 50);
  }
  EXPECT_EQ(t.fieldByName(u("Nazwa odbiorcy 1")).asString(), "Odbiorca 7");
  t.RestoreFilter();
  (void)r;
}

// The error leaves the loop in the middle of its walk. The table's row and its grid must be
// restored on that way out too, not just after a complete walk.
TEST_F(TemplateData, BreakLeavesTheRegisterOnItsRow) {
  AddTransfers(150);
  WriteDokumentIni(u("[AktywneMakiety]\r\n0905=0905.zml\r\n[NazwyDokumentów]\r\n0905=Zestawienie\r\n"));
  WriteTemplate("0905.zml", {"#LOOP Veririv#", "#PRZ_Kwota#", "#ENDLOOP#"});
  TZMLObjF &r = Registry();
  ZTable &t = Prz();
  t.locate(u("Nazwa odbiorcy 1"), u("Odbiorca 120"));
  const int current = t.CurrentId();
  // The answer has to be queued before rendering, since the question is asked while the loop runs.
  user.Answer(IdYes, QStringLiteral("Przerwać operację?"));
  BreakingUi ui(5);
  // Breaking reaches the caller as an error with this text; RenderDocument does not return a
  // partly written page as its result.
  EXPECT_EQ(ErrorText([&] { r.RenderDocument(905, {}, false); }),
            "Przygotowywanie wydruku przerwane przez użytkownika");
  EXPECT_EQ(t.CurrentId(), current);
  EXPECT_EQ(t.DisableDepth(), 0) << "the window's grid is attached again";
}

// Checks how the letters of the configuration comment become a number: for an own document a
// missing footer gives 4 and both missing give 6, while the words "Tak" and "Nie" stand for both
// and neither.
TEST_F(TemplateData, HeaderFooterModes) {
  WriteDokumentIni(u("[AktywneMakiety]\r\n0800=0800a.zml\r\n0905=0905.zml\r\n"
                     "[NazwyDokumentów]\r\n0905=Zestawienie\r\n"));
  TZMLObjF &r = Registry();
  struct Case {
    int number;
    const char *letters;
    int mode;
  };
  // The same "H" gives 0 for the contractor card 800 and 4 for own document 905, so the letters do
  // not count for the card.
  const Case cases[] = {{800, "H", 0},   {905, "H", 4},   {905, "", 6},
                        {905, "Tak", 0}, {905, "Nie", 6}, {905, "HF", 0}};
  for (const Case &c : cases) {
    // Each case overwrites the template after the registry was loaded, so the mode has to be read
    // from the file at the time of the question.
    WriteTemplate(c.number == 800 ? "0800a.zml" : "0905.zml", {"x"}, c.letters);
    EXPECT_EQ(r.HeaderFooterMode(c.number), c.mode) << c.number << " " << c.letters;
  }
  EXPECT_EQ(r.HeaderFooterMode(901), 0) << "no object of that number";
  // An unknown number gives an empty path, not an error.
  EXPECT_EQ(r.RenderDocument(901, {}, false), "");
}

// The test writes neither Dokument.ini nor a template file, so the card is rendered from its
// standard template. The inserted row brings a null second name and angle brackets in the remarks.
TEST_F(TemplateData, ContractorCard) {
  Insert({{"Skrot", u("KOWALSKI")},
          {"Nip", u("525-000-12-34")},
          {"Nazwa 1", u("Jan Kowalski")},
          {"Nazwa 2", QString()},
          {"Tel1", u("22 123 45 67")},
          {"Uwagi", u("Stały <klient>")}});
  TZMLObjF &r = Registry();
  Kontr().first();
  const QString file = r.RenderDocument(800, {}, false);
  // The file name is made of the document's prefix, its four-digit number and a closing 1.
  EXPECT_TRUE(file.endsWith("_ko08001.htm")) << file.toStdString();
  const QString page = FromCp1250(Get(file));
  // DZ_WRITE_GOLDEN=1 writes the reference (review before committing).
  const QString golden = QStringLiteral(DZ_GOLDEN_DIR "/_ko08001.htm");
  // With the variable set, the reference is overwritten by this very page, so the comparison below
  // passes whatever the page holds.
  if (qEnvironmentVariableIsSet("DZ_WRITE_GOLDEN"))
    Put(golden, Get(file));
  EXPECT_EQ(page, FromCp1250(Get(golden))) << page.toStdString();
  EXPECT_TRUE(page.contains("<TITLE>NAZWA KOWALSKI</TITLE>"));
  // The control tags are taken by position, so a new order in their list changes what is expected
  // here. Between them stands the no-break space bound for the null "Nazwa 2".
  EXPECT_TRUE(page.contains("<td>" + r.ControlTags()[2].Value + kNbsp + r.ControlTags()[3].Value + "</td>"))
      << "an empty second name line";
  EXPECT_EQ(r.HeaderFooterMode(800), 0) << "the standard card prints both";
}

// Three template files exist for the card: the active 0800a, 0800b kept out of menus, and the
// standard 0800. The test follows the item from a submenu of variants back to a plain item.
TEST_F(TemplateData, TemplateVariantsInAPrintMenu) {
  Insert({{"Skrot", u("KOWALSKI")}});
  WriteDokumentIni(u("[AktywneMakiety]\r\n0800=0800a.zml\r\n"));
  WriteTemplate("0800a.zml", {"<p>WARIANT A #KON_Skrót#</p>"}, "HF", true, "Wariant A");
  WriteTemplate("0800b.zml", {"<p>WARIANT B</p>"}, "HF", false, "Ukryty");
  TZMLObjF &r = Registry();
  r.FirstTemplate(800)->WriteStandardTemplate();
  Kontr().first();
  QMenu menu;
  QAction *item = menu.addAction(u("Pełne dane &kontrahenta"));
  QStringList printed;
  // Stands for the moment before the menu is shown. The callback names no template, so what it
  // prints shows which one is chosen at that time.
  auto fill = [&] {
    PrepareDocumentItem(&r, item, 800, [&] { printed << FromCp1250(Get(r.RenderDocument(800, {}, false))); });
  };
  fill();
  ASSERT_NE(item->menu(), nullptr);
  QStringList captions;
  for (QAction *a : item->menu()->actions())
    captions << (a->isSeparator() ? QStringLiteral("-") : a->text());
  EXPECT_EQ(captions, QStringList({"Wariant A", "-", "Standard"})) << "the active first, then a separator";
  // The last entry is "Standard". Triggering it first records the choice and then runs the
  // callback, so the callback already prints the chosen template.
  item->menu()->actions().last()->trigger();
  ASSERT_EQ(printed.size(), 1);
  EXPECT_TRUE(printed[0].contains("KOWALSKI"));
  EXPECT_FALSE(printed[0].contains("WARIANT A")) << "the chosen standard template";
  // The choice holds for later renderings, until the menu holds at most one template.
  EXPECT_EQ(r.FirstTemplate(800)->ChosenTemplate(), "0800.zml");
  // With the variant out of the menus only the standard template is offered there.
  WriteTemplate("0800a.zml", {"<p>WARIANT A #KON_Skrót#</p>"}, "HF", false, "Wariant A");
  // With a single template left to offer, filling removes the submenu and also drops the earlier
  // choice of 0800.zml. That is why the item prints 0800a again, although it is now out of the
  // menus.
  fill();
  EXPECT_EQ(item->menu(), nullptr);
  item->trigger();
  ASSERT_EQ(printed.size(), 2);
  EXPECT_TRUE(printed[1].contains("WARIANT A")) << "the item prints the active template itself";
}

TEST_F(TemplateData, PreviewNamesTheOwnDocument) {
  WriteDokumentIni(u("[AktywneMakiety]\r\n0905=0905.zml\r\n[NazwyDokumentów]\r\n0905=Zestawienie\r\n"));
  WriteTemplate("0905.zml", {"<p>x</p>"});
  TZMLObjF &r = Registry();
  // The function takes no registry as an argument, so it depends on the global state that
  // Registry() has set up.
  EXPECT_EQ(ShownDocumentName(905), "Zestawienie");
  EXPECT_EQ(ShownDocumentName(800), u("Pełne dane kontrahenta"));
  TBrowseF preview(nullptr);
  // The hook hands out a window local to this test, so it must not be used after the test body
  // ends.
  r.Preview = [&preview]() -> DocumentPreview * { return &preview; };
  const QString file = r.RenderDocument(905, {}, true);
  // The window is given the page file together with the header and footer mode, and takes the name
  // for its status panel from the document number.
  preview.ShowDocument(905, 1, file, uint16_t(r.HeaderFooterMode(905)));
  EXPECT_EQ(preview.StatusPanels[0]->text(), "Zestawienie");
  EXPECT_EQ(SaveFileNameFor(905, 1, 1), "Zestawienie (1 z 1)");
  preview.close();
}

} // namespace
} // namespace dz::test

namespace dz::test {
namespace {

// Needs an item that already has a submenu; a separator is listed as "-", so the grouping is
// compared too.
QStringList Captions(QAction *item) {
  QStringList out;
  for (QAction *a : item->menu()->actions())
    out << (a->isSeparator() ? QStringLiteral("-") : a->text());
  return out;
}

} // namespace

TEST_F(TemplateData, EditorMenusOfTheContractorCard) {
  TZMLObjF &r = Registry();
  TZML *card = r.FirstTemplate(800);
  ASSERT_NE(card, nullptr);
  QAction data(QStringLiteral("Wstaw &dane")), control(QStringLiteral("Wstaw znaki &sterujące")),
      loop(QStringLiteral("Wstaw pętlę"));
  QStringList clicked;
  // Every menu below reports through this one handler, so clicked shows which item was triggered,
  // whichever menu it belongs to.
  const auto onClick = [&](QAction *a) { clicked << a->text(); };
  r.FillDataTagMenu(&data, *card, onClick);
  r.FillControlTagMenu(&control, onClick);
  r.FillLoopMenu(&loop, *card, onClick);
  EXPECT_EQ(Captions(&data),
            (QStringList{QStringLiteral("(&F) Firmy"), "-", QStringLiteral("(&PRZ) Veririv"),
                         QStringLiteral("(&KON) Kontrahenci"), "-", QStringLiteral("&Inne")}));
  // Index 3 counts the separator: firm, separator, transfers, contractors.
  QAction *contractors = data.menu()->actions()[3];
  EXPECT_TRUE(Captions(contractors).contains(QStringLiteral("#KON_Nip#")));
  for (const QString &c : Captions(contractors))
    EXPECT_TRUE(c.contains(QStringLiteral("#KON_"))) << c.toStdString();
  // The loop menu lists the table names that #LOOP accepts, not tags.
  EXPECT_EQ(Captions(&loop),
            (QStringList{QStringLiteral("Firmy"), QStringLiteral("Veririv"), QStringLiteral("Kontrahenci")}));
  EXPECT_TRUE(Captions(&control).contains(QStringLiteral("#AON# - Zmień czcionkę na ARIAL i wytłuść")));
  // The handler receives the tag's own item from the inner submenu, not the group it sits in.
  contractors->menu()->actions()[0]->trigger();
  ASSERT_EQ(clicked.size(), 1);
  EXPECT_TRUE(clicked[0].startsWith(QStringLiteral("#KON_")));
  // Refilling replaces the items; clearing frees them.
  r.FillLoopMenu(&loop, *card, onClick);
  EXPECT_EQ(Captions(&loop).size(), 3);
  // Clearing takes the submenu off the item altogether, so menu() is null afterwards and not an
  // empty menu.
  TZMLObjF::ClearMenu(&data);
  TZMLObjF::ClearMenu(&loop);
  TZMLObjF::ClearMenu(&control);
  EXPECT_EQ(data.menu(), nullptr);
}

} // namespace dz::test
