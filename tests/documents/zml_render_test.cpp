// Rendering templates into page files: one golden page (code page 1250 bytes) per family of the
// language, check mode and its messages, every error of the language, and $Oblicz formulas.
#include "documents/zml_engine.h"
#include "foundation/amount_in_words.h"
#include "zml_fixture.h"

#include <QFile>

namespace dz::test {
namespace {

using ZmlRenderTest = ZmlTest;

// Compares the page file with golden/<name>; DZ_WRITE_GOLDEN=1 writes it (review before committing).
void ExpectGolden(const QString &page, const char *name) {
  // Bytes are compared, not decoded text, so a wrong code page or line ending fails as well;
  // decoding serves the failure message. When the variable is set the reference is rewritten
  // first, and the comparison then passes by itself.
  const QString golden = QStringLiteral(DZ_GOLDEN_DIR "/") + QString::fromUtf8(name);
  const QByteArray bytes = Get(page);
  if (qEnvironmentVariableIsSet("DZ_WRITE_GOLDEN"))
    Put(golden, bytes);
  EXPECT_EQ(bytes, Get(golden)) << name << ":\n" << FromCp1250(bytes).toStdString();
}

// Returns the path of the page, as ExpectGolden needs the file; the fixture's Render returns its
// text instead.
QString RenderFile(ZMLUserDefined &doc, const QStringList &lines, const QString &path) {
  TZMLCfg cfg;
  return doc.Render(TZML::Normal, TZML::FromLines, path, lines, cfg, true, {});
}

TEST_F(ZmlRenderTest, StandardTemplate) {
  // The standard template is first written to BIN and then read back, so this test covers
  // FromFile; the line list stays empty. The configuration comes back through cfg, where the
  // description proves that the header was read.
  doc_->WriteStandardTemplate();
  TZMLCfg cfg;
  const QString page = doc_->Render(TZML::Normal, TZML::FromFile, Bin("0900.zml"), {}, cfg, true, {});
  EXPECT_EQ(page, QDir::toNativeSeparators(Work("_pu09001.htm")));
  EXPECT_EQ(cfg.Description, "Standard");
  ExpectGolden(page, "standard.htm");
  // One rendering binds the data once, however many tags the template holds.
  EXPECT_EQ(store_.BindCount(), 1);
  // A rendering re-enables all four conditional messages, so one silenced earlier can show again.
  // CheckMode shows 7, 8 and 9, and an unknown condition tag gives 10.
  EXPECT_EQ(reenabled_, std::vector<int>({7, 8, 9, 10}));
}

// Each condition prints a line naming its case, and conditions.htm holds which lines survive. The
// current amount is 1 200,00, on either side of the 1000 tests. 5<"10" tells numbers from texts: 5
// is the smaller number, but as text "5" sorts after "10".
TEST_F(ZmlRenderTest, Conditions) {
  const QString page = RenderFile(*doc_,
                                  Template({
                                      "#IF KON_Nip#",
                                      "Nip: Tak",
                                      "#ELSE#",
                                      "Nip: inaczej",
                                      "#ENDIF#",
                                      "#IF KON_Skrót#",
                                      "Skrót: Tak",
                                      "#ELSE#",
                                      "Skrót: inaczej",
                                      "#ELSE#",
                                      "Skrót: drugi ELSE odwraca znowu",
                                      "#ENDIF#",
                                      "#IF PRZ_Kwota>\"1000\"#",
                                      "kwota ponad 1000",
                                      "#ENDIF#",
                                      "#IF PRZ_Kwota<\"1000\"#",
                                      "kwota poniżej 1000",
                                      "#ENDIF#",
                                      "#IF 5<\"10\"#",
                                      "5 mniej niż 10",
                                      "#ENDIF#",
                                      "#IF KON_Uwagi=\"\"#",
                                      "brak uwag",
                                      "#ENDIF#",
                                      "#IF KON_Skrót=\"tak\"#",
                                      "wielkość liter bez znaczenia",
                                      "#ELSE#",
                                      "teksty porównane z wielkością liter",
                                      "#ENDIF#",
                                      "#IF KON_Nip#",
                                      "#IF KON_Skrót#",
                                      "zagnieżdżony fałsz",
                                      "#ENDIF#",
                                      "zagnieżdżona prawda",
                                      "#ENDIF#",
                                  }),
                                  Bin("0900.zml"));
  ExpectGolden(page, "conditions.htm");
}

TEST_F(ZmlRenderTest, LoopsAndCounters) {
  // Without contractors, the second loop of the template has a body but no rows; the third has
  // rows but no body. The text after them shows that the page goes on.
  store_.SetRows(37, {});
  // An #IF may stand inside a #LOOP, whereas LanguageErrors expects an error for a #LOOP inside an
  // #IF. Of the three amounts just -3,25 meets PRZ_Kwota<"0", and together they make 1 209,25.
  const QString page =
      RenderFile(*doc_,
                 Template({
                     "<TABLE>",
                     "#LOOP Veririv#",
                     "#INC(Lp)",
                     "<TR><TD>#Lp#</TD><TD>#PRZ_Nazwa_odbiorcy_1#</TD><TD>#PRZ_Kwota#</TD></TR>",
                     "#IF PRZ_Kwota<\"0\"#",
                     "<TR><TD>ujemna</TD></TR>",
                     "#ENDIF#",
                     "#ENDLOOP#",
                     "</TABLE>",
                     "Razem: #PRZ_Kwota#$Suma, pozycji: #Lp#",
                     "#LOOP Kontrahenci#",
                     "<P>#KON_Nazwa_1#</P>",
                     "#ENDLOOP#",
                     "#LOOP Veririv#",
                     "#ENDLOOP#",
                     "po pustych pętlach",
                 }),
                 Bin("0900.zml"));
  ExpectGolden(page, "loops.htm");
}

TEST_F(ZmlRenderTest, CounterInAFalseBranch) {
  // The counter is printed before its first #INC, after it, after an #INC in a branch that is
  // false for Skrót "TAK", and after an #INC in a comment line, so counters.htm shows what each
  // step did. A comment has to start in the first column; after a space the slashes are ordinary
  // text.
  const QString page = RenderFile(*doc_,
                                  Template({
                                      "#Lp# przed pierwszym INC",
                                      "#INC(Lp)",
                                      "po pierwszym: #Lp#",
                                      "#IF KON_Skrót#",
                                      "#INC(Lp)",
                                      "#ENDIF#",
                                      "po fałszywej gałęzi: #Lp#",
                                      "#INC(Lp)",
                                      "// komentarz #INC(Lp)",
                                      "",
                                      " // widoczny, bo po odstępie",
                                      "na końcu: #Lp#",
                                  }),
                                  Bin("0900.zml"));
  ExpectGolden(page, "counters.htm");
}

// Runs the modifiers over the first transfer, 1 200,00. The pair at the top differs by one space,
// which separates $Dużymi from its tag, and $Nieznany is a modifier that the language does not
// know.
TEST_F(ZmlRenderTest, Modifiers) {
  const QString page = RenderFile(*doc_,
                                  Template({
                                      "#KON_Nazwa_1#$Dużymi",
                                      "#KON_Nazwa_1# $Dużymi",
                                      "#PRZ_Kwota#$J zł",
                                      "#PRZ_Kwota#$Słownie",
                                      "#PRZ_Kwota#$BezZłSłownie",
                                      "#PRZ_Kwota#$Abs",
                                      "#PRZ_Kwota#$Zaokrąglij",
                                      "#PRZ_Kwota#$Suma",
                                      "#PRZ_Kwota#$Nieznany",
                                      "<TITLE>#HTMLTitle#</TITLE> #TytułDokumentu# #AktualnaData#",
                                      "<TD#bgJasny#>#SON#mała#SOF#</TD> #txtPIC#",
                                  }),
                                  Bin("0900.zml"));
  ExpectGolden(page, "modifiers.htm");
}

TEST_F(ZmlRenderTest, DataValuesAreText) {
  // The values look like template language: a command, a control tag, markup, a formula. They must
  // reach the page as text and not be interpreted when inserted. The condition further down
  // compares with the value as stored, before escaping, with its inner quotes included.
  store_.SetRows(37, {{"#IF x", "#AON#", "<b>gruby</b> & \"cytat\"", "linia 1<br>linia 2 #$Oblicz{1+1}"}});
  const QString page = RenderFile(*doc_,
                                  Template({
                                      "#KON_Nazwa_1#",
                                      "<P>#KON_Nip#</P>",
                                      "<P>#KON_Skrót#</P>",
                                      "<P>#KON_Uwagi#</P>",
                                      "#KON_Skrót#$Dużymi",
                                      "#IF KON_Skrót=\"<b>gruby</b> & \"cytat\"\"#",
                                      "warunek czyta własny tekst wartości",
                                      "#ENDIF#",
                                  }),
                                  Bin("0900.zml"));
  ExpectGolden(page, "inert.htm");
}

TEST_F(ZmlRenderTest, CheckMode) {
  // A colour in an attribute and the entity &#160; also contain "#", yet must not be reported as
  // tags. That leaves three mistakes: an unknown tag, an unclosed one and a loop over an unknown
  // table.
  QStringList body = {
      "#LOOP Veririv#",
      "<TR><TD>#PRZ_Kwota#</TD></TR>",
      "#ENDLOOP#",
      "#IF KON_Skrót#",
      "pierwsza gałąź",
      "#ELSE#",
      "druga gałąź",
      "#ENDIF#",
      "<TD bgcolor=#A0B0C0\">#bgJasny# #Nieznany# #abc def #AktualnaData#</TD>",
      "#LOOP Nieznana#",
      "x",
      "#ENDLOOP#",
      "&#160; #KON_Nazwa_1#",
  };
  TZMLCfg cfg;
  const QString page =
      doc_->Render(TZML::Check, TZML::FromLines, Bin("0900a.zml"), Template(body), cfg, true, "pomijany");
  // In check mode the page is named after the template file, and the suffix passed in has no
  // effect.
  EXPECT_EQ(page, QDir::toNativeSeparators(Work("_0900a.zml")));
  const QString text = FromCp1250(Get(page));
  // Three transfers exist, but the loop body appears once, and of the condition just the first
  // branch is kept, since no data is bound to decide either.
  EXPECT_EQ(text.count("<TR><TD>#PRZ_Kwota#</TD></TR>"), 1) << text.toStdString();
  EXPECT_TRUE(text.contains("pierwsza gałąź"));
  EXPECT_FALSE(text.contains("druga gałąź"));
  EXPECT_TRUE(text.contains("#AktualnaData#")) << "own tags stay in check mode";
  EXPECT_FALSE(doc_->AllTagsKnown());
  EXPECT_EQ(store_.BindCount(), 0) << "no data in check mode";
  std::vector<int> numbers;
  for (const auto &m : cond_)
    numbers.push_back(m.number);
  // The messages come in the order of the template's lines, and within a line from left to right:
  // the unknown tag, the unclosed tag, then the loop.
  EXPECT_EQ(numbers, std::vector<int>({7, 9, 8}));
  // Stops the test here if the count differs, because the checks below index the vector.
  ASSERT_EQ(cond_.size(), 3u);
  EXPECT_EQ(cond_[0].text,
            "Błąd składni - nieznany tag (#Nieznany#) w makiecie 0900A.ZML dokumentu NOWY DOKUMENT");
  EXPECT_EQ(cond_[1].text,
            "Błąd składni - niezamknięty tag (#abc) w makiecie 0900A.ZML dokumentu NOWY DOKUMENT");
  EXPECT_EQ(cond_[2].text,
            "Błąd składni - pętla po nieznanym tagu (Nieznana) w makiecie 0900A.ZML dokumentu NOWY DOKUMENT");

  // A clean template keeps AllTagsKnown; without reporting nothing is shown.
  cond_.clear();
  // The argument false silences the messages but not the check itself: AllTagsKnown still turns
  // false. The rendering after it turns the flag true again, so it describes the last rendering.
  doc_->Render(TZML::Check, TZML::FromLines, Bin("0900a.zml"), Template({"#Nieznany#"}), cfg, false, {});
  EXPECT_TRUE(cond_.empty());
  EXPECT_FALSE(doc_->AllTagsKnown());
  doc_->Render(TZML::Check, TZML::FromLines, Bin("0900a.zml"), Template({"#KON_Nazwa_1# #AON#"}), cfg, true,
               {});
  EXPECT_TRUE(doc_->AllTagsKnown());
}

TEST_F(ZmlRenderTest, UnknownConditionTagReportedInNormalMode) {
  // The unknown condition tag counts as false, so the #ELSE branch is printed, and unlike an error
  // the message does not stop the rendering.
  const QString text = Render({"#IF KON_Brak#", "nie", "#ELSE#", "tak", "#ENDIF#"});
  EXPECT_TRUE(text.contains("tak"));
  ASSERT_EQ(cond_.size(), 1u);
  EXPECT_EQ(cond_[0].number, 10);
  EXPECT_EQ(cond_[0].text,
            "Błąd składni - nieznany tag warunkowy (#KON_Brak#) w makiecie 0900.ZML dokumentu NOWY DOKUMENT");
  EXPECT_TRUE(doc_->AllTagsKnown()) << "condition tags leave it";
}

TEST_F(ZmlRenderTest, LanguageErrors) {
  const QString where = " w makiecie 0900.ZML dokumentu NOWY DOKUMENT";
  // Errors about a command's place in its line carry just the command, while most syntax errors
  // also name the template and the document in capitals. A modifier for amounts quotes the value
  // it could not read, so the empty remarks appear there as a no-break space.
  const struct {
    QStringList body;
    QString error;
  } cases[] = {
      {{"x #IF KON_Nip#"}, "Polecenie #IF musi występować na początku linii"},
      {{"x #INC(a)"}, "Polecenie #INC musi występować na początku linii"},
      {{"#IF KON_Nip#", "x #ELSE#", "#ENDIF#"}, "Polecenie #ELSE musi występować na początku linii"},
      {{"#IF KON_Nip#", "x #ENDIF#"}, "Polecenie #ENDIF musi występować na początku linii"},
      {{"x #LOOP Veririv#"}, "Polecenie #LOOP musi występować na początku linii"},
      {{"#LOOP Veririv#", "#PRZ_Kwota#", "x #ENDLOOP#"},
       "Polecenie #ENDLOOP musi występować na początku linii"},
      {{"#ELSE#"}, "Błąd składni - zagubione polecenie #ELSE#" + where},
      {{"#ENDIF#"}, "Błąd składni - zagubione polecenie #ENDIF#" + where},
      {{"#ENDLOOP#"}, "Błąd składni - zagubione polecenie #ENDLOOP#" + where},
      {{"#LOOP Veririv#", "#LOOP Kontrahenci#", "#ENDLOOP#"},
       "Błąd składni - zagnieżdżone polecenie pętli (#LOOP Kontrahenci#)" + where},
      {{"#IF KON_Nip#", "#LOOP Veririv#", "#ENDLOOP#", "#ENDIF#"},
       "Błąd składni makiety. W obecnej wersji programu pętla i instrukcja warunkowa muszą być rozdzielne."},
      {{"#IF KON_Nip#", "x"}, "Niezamknięte polecenie warunkowe (brak #ENDIF)"},
      {{"#LOOP Veririv#", "#PRZ_Kwota#", "reszta makiety"}, "Niezamknięta pętla (brak #ENDLOOP#)"},
      {{"$Oblicz{1+2"}, "Błąd składni funkcji Oblicz()"},
      {{"$Oblicz (1+2)"}, "Błąd składni funkcji Oblicz()"},
      {{"$Oblicz x{1+2}"}, "Błąd składni funkcji Oblicz()"},
      {{"$Oblicz{1+{2}}"}, "Błąd składni funkcji Oblicz()"},
      {{"#KON_Nazwa_1#$Abs"}, "Wartość Firma Łódź taga #KON_Nazwa_1# nie jest kwotą"},
      {{"#KON_Uwagi#$Słownie"}, QString("Wartość ") + QChar(0xA0) + " taga #KON_Uwagi# nie jest kwotą"},
  };
  for (const auto &c : cases) {
    // Removes a page left by an earlier rendering, so that the check below speaks of this case
    // alone.
    QFile::remove(Work("_pu09001.htm"));
    EXPECT_EQ(RenderError(c.body), c.error) << c.body.join(" | ").toStdString();
    EXPECT_FALSE(QFile::exists(Work("_pu09001.htm"))) << "no page file after " << c.error.toStdString();
  }
}

TEST_F(ZmlRenderTest, LoopWithoutLoopTagsShowsItsErrorAndRendersOn) {
  // Has to exist before the rendering, as it receives the error box. The loop's body holds no tag
  // of the looped table, so nothing could differ between rows; the body is left out and the page
  // continues after the loop.
  ScriptedUser user;
  const QString text = Render({"#LOOP Veririv#", "stały tekst", "#ENDLOOP#", "po pętli"});
  EXPECT_EQ(user.texts(), QStringList({"Błąd instrukcji LOOP..ENDLOOP - nie znaleziono żadnego taga z "
                                       "wielokrotnymi wartościami"}));
  EXPECT_EQ(user.count(MsgKind::Error), 1);
  EXPECT_FALSE(text.contains("stały tekst"));
  EXPECT_TRUE(text.contains("po pętli"));
  // Check mode shows the body once and no box.
  user.Clear();
  EXPECT_TRUE(Render({"#LOOP Veririv#", "stały tekst", "#ENDLOOP#"}, TZML::Check).contains("stały tekst"));
  EXPECT_TRUE(user.texts().isEmpty());
}

TEST_F(ZmlRenderTest, Formulas) {
  // The amount "x" is no number and counts as 0, so the total is 12,50 + 1 000,00 + 0 = 1 012,50.
  // The short name "$Abs" looks like a modifier and is used in the last case.
  store_.SetRows(8, {{"12,50", "A", "1"}, {"1 000,00", "B", "2"}, {"x", "C", "3"}});
  store_.SetRows(37, {{"Firma", "Tak", "$Abs", ""}});
  // Within one formula $Suma also governs the other mentions of its tag: 1012.50 - 1012.50 * 0.5 =
  // 506.25. A comparison gives 1 or 0, and division by zero, an empty formula and a text operand
  // all count as 0. Results round halves away from zero, but round(2.5) gives 2.
  const struct {
    const char *line;
    QString expected;
  } cases[] = {
      {"$Oblicz{#PRZ_Kwota#*2}", "25,00"},
      {"$Oblicz{#PRZ_Kwota#*2}$Słownie", AmountInWords(3, Money::FromUnits(250000))},
      {"$Oblicz{#PRZ_Kwota#*2}$BezZłSłownie", AmountInWords(2, Money::FromUnits(250000))},
      {"$Oblicz{#PRZ_Kwota#$Suma}", QString("1") + QChar(0xA0) + "012,50"},
      {"$Oblicz{#PRZ_Kwota#$Suma-#PRZ_Kwota#*0.5}", "506,25"},
      {"$Oblicz{#PRZ_Kwota#>100}", "0,00"},
      {"$Oblicz{#PRZ_Kwota#>10}", "1,00"},
      {"$Oblicz{1/0} $Oblicz{}", "0,00 0,00"},
      {"$Oblicz{2.005} $Oblicz{-2.005}", "2,01 -2,01"},
      {"$Oblicz{round(2.5)} $Oblicz{ceil(2.001)}", "2,00 3,00"},
      {"$Oblicz{#KON_Nazwa_1#+1}", "1,00"},
      {"a$Oblicz{1+1}b$Oblicz{2*3}c", "a2,00b6,00c"},
      // A value placed right after a tag is no modifier of it.
      {"#PRZ_Kwota##KON_Skrót#", "12,50&#36;Abs"},
  };
  for (const auto &c : cases) {
    const QString text = Render({QString::fromUtf8(c.line)});
    // A rendered line ends with CR LF, so the check includes it and nothing may follow the
    // expected text.
    EXPECT_TRUE(text.endsWith(c.expected + "\r\n")) << c.line << " -> " << text.toStdString();
  }
  // In a loop a tag is the row's value, and with $Suma the total.
  const QString loop =
      Render({"#LOOP Veririv#", "#PRZ_Nazwa_odbiorcy_1#: $Oblicz{#PRZ_Kwota#} z $Oblicz{#PRZ_Kwota#$Suma}",
              "#ENDLOOP#"});
  // The row's value and the total stand in separate formulas here, so $Suma in the second leaves
  // the first with the amount of its own row.
  const QString total = QString("1") + QChar(0xA0) + "012,50";
  EXPECT_TRUE(loop.contains("A: 12,50 z " + total)) << loop.toStdString();
  EXPECT_TRUE(loop.contains("B: 1" + QString(QChar(0xA0)) + "000,00 z " + total));
  EXPECT_TRUE(loop.contains("C: 0,00 z " + total));

  // $Zaokrąglij halves away from zero.
  store_.SetRows(8, {{"2,005", "A", "1"}, {"-2,005", "B", "2"}});
  EXPECT_TRUE(
      Render({"#LOOP Veririv#", "#PRZ_Kwota#$Zaokrąglij", "#ENDLOOP#"}).endsWith("2,01\r\n-2,01\r\n"));

  EXPECT_EQ(RenderError({"$Oblicz{0,5}"}),
            "Nie można przeliczyć wyrażenia\r\n0,5\r\n\r\nBłąd: Brak operatora między wartościami");
  // 130 times "1+" and a final "1" make 261 characters, above the limit of 254; the message quotes
  // the whole formula.
  const QString longFormula = QString("1+").repeated(130) + "1";
  EXPECT_TRUE(RenderError({"$Oblicz{" + longFormula + "}"})
                  .startsWith("Nie można przeliczyć wyrażenia\r\n" + longFormula +
                              "\r\n\r\nBłąd: Wyrażenie jest "
                              "dłuższe niż 254 znaki"));
}

TEST_F(ZmlRenderTest, LinesAndPages) {
  // Twenty lines give an empty page; the configuration is never output.
  EXPECT_EQ(Render({}), "");
  TZMLCfg cfg;
  // The suffix takes the place of the number in the page's name: _pu_7.htm instead of
  // _pu09001.htm.
  const QString page =
      doc_->Render(TZML::Normal, TZML::FromLines, Bin("0900.zml"), Template({"x"}), cfg, true, "_7");
  EXPECT_EQ(page, QDir::toNativeSeparators(Work("_pu_7.htm")));
  QStringList tooMany = Template({});
  // The loop stops one line above the limit, the smallest template that is refused; the 20
  // configuration lines count towards it.
  while (tooMany.size() <= kMaxTemplateLines)
    tooMany << "x";
  EXPECT_EQ(ErrorText([&] {
              doc_->Render(TZML::Normal, TZML::FromLines, Bin("0900.zml"), tooMany, cfg, true, {});
            }),
            "Makieta jest za duża (ponad 100000 linii)");
  // A line of many tags each holding a long value.
  store_.SetRows(37, {{QString(60000, 'x'), "Tak", "TAK", ""}});
  EXPECT_TRUE(RenderError({QString("#KON_Nazwa_1#").repeated(40)}).startsWith("Linia wydruku jest za długa"));
}

} // namespace
} // namespace dz::test
