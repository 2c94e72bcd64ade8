// The template editor over the program's registry and templates in a test BIN.
#include "data/firm_wiring.h"
#include "data/przdm_fixture.h"
#include "documents/program_template_data.h"
#include "documents/ui/kind_pictures.h"
#include "documents/ui/zml_dialogs.h"
#include "documents/ui/zml_editor.h"
#include "documents/zml_registry.h"
#include "support/file_helpers.h"
#include "support/modal_script.h"
#include "support/scripted_user.h"

#include "foundation/codepage.h"
#include "foundation/print_shades.h"

#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextBrowser>
#include <QToolButton>

namespace dz::test {
namespace {

// Gives every test a registry with three data kinds and two copies of template 0800 in the work
// folder: the standard one, which opens read-only, and the variant 0800a, which can be changed.
class ZmlEditor : public PrzdmTest {
protected:
  void SetUp() override {
    // The base goes first because the folder and the data modules used below come from it.
    PrzdmTest::SetUp();
    QDir(root.path()).mkpath(QStringLiteral("work"));
    Vars().WorkDir = Path("work");
    firmRules = MakeFirmRules(Dm());
    registry = std::make_unique<TZMLObjF>();
    // The table has to be open while its tags are declared, and is closed again only if this call
    // opened it.
    const bool opened = Dm().FirmT.EnsureOpen();
    registry->DeclareTableTags(2, Dm().FirmT);
    if (opened)
      Dm().FirmT.close();
    for (const int kind : {2, 8, 37})
      registry->RegisterDataKind(kind, 3, DataKindPicture(kind));
    // Kept as a member because the callback below uses it whenever the editor binds data, long
    // after SetUp has returned.
    tables = {&Dm().FirmT, &Przdm().NPrzelewT, &Kdm().KontrT};
    registry->SetBindData([this](const QStringList &lines, const DataKindSet &kinds) {
      BindTemplateData(*registry, tables, lines, kinds);
    });
    RegisterTemplateData(*registry, tables);
    // Stands in for the template's questions and messages: every question is answered with 1 and
    // messages are dropped, so no window waits for a user.
    registry->SetCondMessages({[](int, const QString &) { return 1; }, [](int) {}});
    ZMLObjF = registry.get();
    // The editor is opened by position in the registry, not by document number, so the place of
    // 800 is looked up.
    for (size_t i = 0; i < registry->Templates().size(); ++i)
      if (registry->Templates()[i]->DocumentNumber() == 800)
        index = int(i);
    // Must hold before Card() is called, which would otherwise index the list with -1.
    ASSERT_GE(index, 0);
    Card().WriteStandardTemplate(Path("work"));
    standard = Path("work/0800.zml");
    own = Path("work/0800a.zml");
    QFile::copy(standard, own);
    TZMLCfg cfg = Card().LoadConfigFromFile(own);
    // Fixes the size, so that the tests can count steps from 8.
    cfg.FontSize = 8;
    Card().SaveConfigToFile(own, cfg);
  }
  void TearDown() override {
    // The global pointer is cleared before the registry it points to is destroyed; the rest goes
    // in the reverse order of SetUp.
    ZMLObjF = nullptr;
    registry.reset();
    firmRules.reset();
    PrzdmTest::TearDown();
  }
  TZML &Card() { return *registry->Templates()[size_t(index)]; }
  void Open(TZMLEditF &editor, const QString &file) {
    editor.Open(index, {}, 0, Card().LoadConfigFromFile(file), file);
  }
  QStringList Lines(TZMLEditF &editor) { return editor.SourceMemo->toPlainText().split('\n'); }
  // Line and column count from zero, so the line number matches an index into Lines(). The column
  // must lie within the line, or the caret ends up in a later one.
  void PutCaret(TZMLEditF &editor, int line, int column) {
    QTextCursor c(editor.SourceMemo->document()->findBlockByNumber(line));
    c.setPosition(c.position() + column);
    editor.SourceMemo->setTextCursor(c);
  }

  std::unique_ptr<FirmRules> firmRules;
  std::unique_ptr<TZMLObjF> registry;
  TemplateTables tables;
  int index = -1;
  QString standard, own;
};

} // namespace

TEST_F(ZmlEditor, StandardTemplateIsReadOnly) {
  TZMLEditF editor;
  Open(editor, standard);
  EXPECT_TRUE(editor.ReadOnly());
  EXPECT_TRUE(editor.windowTitle().endsWith("(makieta standardowa - tylko do odczytu) - Edytor makiet"));
  const QString before = editor.SourceMemo->toPlainText();
  // A tag, a loop and a font step take different ways into the text; on a read-only template each
  // must leave it unchanged.
  editor.InsertTag(QStringLiteral("#AON# - x"));
  editor.InsertLoop(QStringLiteral("Veririv"));
  editor.FontPlus();
  EXPECT_EQ(editor.SourceMemo->toPlainText(), before);
  EXPECT_FALSE(editor.PlusBtn->isEnabled());
}

TEST_F(ZmlEditor, FontSizeAndInsertions) {
  TZMLEditF editor;
  Open(editor, own);
  EXPECT_FALSE(editor.ReadOnly());
  EXPECT_EQ(editor.windowTitle(), QStringLiteral("0800A.ZML - Edytor makiet"));
  ASSERT_EQ(editor.Cfg().FontSize, 8);
  editor.FontPlus();
  editor.FontPlus();
  // The font size is kept in the text itself, at index 9 of the header, so two steps from 8 show
  // up there as 10.
  EXPECT_EQ(Lines(editor)[9], QStringLiteral("  rozmiar czcionki#10"));
  EXPECT_TRUE(editor.Modified());
  EXPECT_TRUE(editor.SaveBtn->isEnabled());

  const QString line = Lines(editor)[22];
  // The line is split after two characters, and something must remain on both sides for the checks
  // below.
  ASSERT_GE(line.size(), 4);
  PutCaret(editor, 22, 2);
  editor.InsertLoop(QStringLiteral("Veririv"));
  const QStringList lines = Lines(editor);
  // The loop takes three lines of its own, 23 to 25, which pushes the second half of the split
  // line down to 26.
  EXPECT_EQ(lines[22], line.left(2));
  EXPECT_EQ(lines[23], QStringLiteral("#LOOP Veririv#<!-- POCZĄTEK PĘTLI -->"));
  EXPECT_EQ(lines[25], QStringLiteral("#ENDLOOP#<!-- KONIEC PĘTLI -->"));
  EXPECT_EQ(lines[26], line.mid(2));
  editor.InsertCondition(true);
  EXPECT_EQ(editor.SourceMemo->textCursor().selectedText(), QStringLiteral("TuWstawOdpowiedniePole"));
  // The placeholder is still selected from the step before, so the function replaces it and lands
  // inside the #IF tag.
  editor.InsertFunction(QStringLiteral("Zaokrąglij (do 2 miejsca po przecinku)"));
  EXPECT_TRUE(editor.SourceMemo->toPlainText().contains("#IF $Zaokrąglij#<!-- JEŚLI"));
}

// "Wstaw dane" and "Wstaw pętlę" show each data kind with its picture.
TEST_F(ZmlEditor, DataKindsCarryTheirPicturesInTheMenus) {
  TZMLEditF editor;
  Open(editor, own);
  int kinds = 0;
  ASSERT_NE(editor.miDokument->menu(), nullptr);
  // The menu holds other entries too; those of the data kinds are recognised by their "(&"
  // beginning.
  for (QAction *a : editor.miDokument->menu()->actions())
    if (a->text().startsWith(QStringLiteral("(&"))) {
      ++kinds;
      EXPECT_FALSE(a->icon().isNull()) << a->text().toStdString();
    }
  // The three kinds registered in SetUp.
  EXPECT_EQ(kinds, 3);
  ASSERT_NE(editor.miLoop->menu(), nullptr);
  ASSERT_FALSE(editor.miLoop->menu()->actions().isEmpty());
  for (QAction *a : editor.miLoop->menu()->actions())
    EXPECT_FALSE(a->icon().isNull()) << a->text().toStdString();
  // A kind without a picture gives a null one, so the icon checks above can really fail.
  EXPECT_TRUE(DataKindPicture(1).isNull());
}

TEST_F(ZmlEditor, ThePreviewTabShowsTheTextAsItStandsNow) {
  TZMLEditF editor;
  Open(editor, own);
  // Starts from the source tab, so that going to the viewer later is a real change of tab.
  editor.Pages->setCurrentWidget(editor.SourceMemo);
  QString text = editor.SourceMemo->toPlainText();
  // The marker goes inside the body, or at the end if there is no closing tag. Nothing is saved,
  // so the viewer can only have it from the editor's text.
  const qsizetype end = text.lastIndexOf(QStringLiteral("</body>"), -1, Qt::CaseInsensitive);
  text.insert(end >= 0 ? end : text.size(), QStringLiteral("ZNACZNIKPODGLADU"));
  editor.SourceMemo->setPlainText(text);
  editor.Pages->setCurrentWidget(editor.HTMLViewer);
  EXPECT_TRUE(editor.HTMLViewer->toPlainText().contains(QStringLiteral("ZNACZNIKPODGLADU")));
}

// Saving asks about errors, and closing asks about changes first and may then lead to the error
// question. Each Answer names the start of the message it belongs to, and they are given in the
// order the questions come.
TEST_F(ZmlEditor, SavingAskedAboutErrorsAndClosing) {
  TZMLEditF editor;
  Open(editor, own);
  const QByteArray before = Get(own);
  // The misspelt field makes the template fail the check, which brings up the error question.
  editor.SourceMemo->appendPlainText(QStringLiteral("#PRZ_Kwotaa#"));
  ASSERT_TRUE(editor.Modified());
  user.Answer(IdNo, "Makieta zawiera błędy. Zapisać mimo to?");
  EXPECT_EQ(editor.Save(), TZMLEditF::NotSaved);
  EXPECT_EQ(Get(own), before);
  editor.show();
  user.Answer(IdCancel, "Makieta została zmieniona. Chcesz zapamiętać zmiany?");
  editor.reject();
  EXPECT_TRUE(editor.isVisible());
  user.Answer(IdYes, "Makieta została zmieniona").Answer(IdCancel, "Makieta zawiera błędy");
  editor.reject();
  EXPECT_TRUE(editor.isVisible()) << "the error question's Cancel keeps it open";
  user.Answer(IdYes, "Makieta została zmieniona").Answer(IdYes, "Makieta zawiera błędy");
  editor.reject();
  EXPECT_FALSE(editor.isVisible());
  // Saved despite the error, in code page 1250 and with CRLF line ends.
  EXPECT_TRUE(FromCp1250(Get(own)).contains("#PRZ_Kwotaa#\r\n"));
  EXPECT_FALSE(editor.Modified());
  // No closes without saving.
  Open(editor, own);
  editor.show();
  editor.SourceMemo->appendPlainText(QStringLiteral("x"));
  const QByteArray saved = Get(own);
  // Only one answer is needed: without saving, the text is not checked, although the misspelt
  // field is still in it.
  user.Answer(IdNo, "Makieta została zmieniona");
  editor.reject();
  EXPECT_FALSE(editor.isVisible());
  EXPECT_EQ(Get(own), saved);
}

// The search goes through the dialog once and FindNext repeats it without one. Saving under a new
// name writes the current, still unsaved text with the new description, and the editor then works
// on the new file.
TEST_F(ZmlEditor, FindWrapsAndSaveAsGoesOnWithTheNewVariant) {
  TZMLEditF editor;
  Open(editor, own);
  // Two spellings in one line give two matches, so the third search has to wrap.
  editor.SourceMemo->appendPlainText(QStringLiteral("Razem ZŁ, dalej zł"));
  ModalScript script;
  script.Then("dz::TZMLFindF", [](QWidget *w) {
    auto *d = static_cast<TZMLFindF *>(w);
    d->TextCombo->setEditText(QStringLiteral("zł"));
    d->accept();
  });
  editor.FindText(true);
  const QString text = editor.SourceMemo->toPlainText();
  const int first = text.indexOf(QStringLiteral("ZŁ"));
  EXPECT_EQ(editor.SourceMemo->textCursor().selectionStart(), first);
  editor.FindNext();
  EXPECT_EQ(editor.SourceMemo->textCursor().selectionStart(), text.lastIndexOf(QStringLiteral("zł")));
  editor.FindNext();
  EXPECT_EQ(editor.SourceMemo->textCursor().selectionStart(), first) << "wraps to the first";

  script.Then("dz::TZMLSaveAsF", [](QWidget *w) {
    auto *d = static_cast<TZMLSaveAsF *>(w);
    d->Edit1->setText(QStringLiteral("b"));
    d->OpisEdit->setText(QStringLiteral("Moja wersja"));
    d->accept();
  });
  editor.SaveAs();
  const QString variant = Path("work/0800b.zml");
  EXPECT_EQ(editor.File(), variant);
  ASSERT_TRUE(QFileInfo::exists(variant));
  const QStringList lines = ReadTemplateLines(variant);
  // The description from the dialog goes into the header, at index 2.
  EXPECT_TRUE(lines[2].endsWith(QStringLiteral("#Moja wersja"))) << lines[2].toStdString();
  EXPECT_TRUE(lines.contains(QStringLiteral("Razem ZŁ, dalej zł")));
  EXPECT_EQ(editor.windowTitle(), QStringLiteral("0800B.ZML - Edytor makiet"));
  EXPECT_FALSE(editor.Modified());
}

// With the grey-shade switch on the preview's cells are all white, black ones included.
TEST_F(ZmlEditor, WithoutGreysMakesEveryCellShadeWhite) {
  TZMLEditF editor;
  Open(editor, own);
  QStringList lines = Lines(editor);
  // Index 22 lies below the twenty header lines, so the configuration is still read correctly.
  lines.insert(22, QStringLiteral("<table><tr><td#bgCzarny#>a</td><td#bgCiemny#>b</td></tr></table>"));
  editor.SourceMemo->setPlainText(lines.join('\n'));
  // Renders the editor's present lines into a new configuration each time, so the switch can reach
  // the page only through the header text.
  auto rendered = [&] {
    TZMLCfg cfg;
    const QString page = Card().Render(TZML::Check, TZML::FromLines, own, Lines(editor), cfg, false, {});
    return FromCp1250(Get(page));
  };
  EXPECT_TRUE(rendered().contains(QStringLiteral("<td bgcolor=") + HtmlPalette()[4]));
  editor.SetWithoutGreys(true);
  const QString page = rendered();
  // The shade attribute brings a blank on both sides, hence the one before the closing bracket.
  const QString white = QStringLiteral("<td bgcolor=") + HtmlPalette()[0] + QStringLiteral(" >");
  EXPECT_TRUE(page.contains(white + QStringLiteral("a</td>") + white + QStringLiteral("b</td>")))
      << page.toStdString();
  // The attribute table is shared and not part of the editor, so the render above must have set
  // all five entries to white.
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ(ShadeAttrs()[size_t(i)], QStringLiteral(" bgcolor=") + HtmlPalette()[0] + QLatin1Char(' '));
  // Switching back must bring the colour back on the next render, which shows that the white
  // entries do not stick.
  editor.SetWithoutGreys(false);
  EXPECT_TRUE(rendered().contains(QStringLiteral("<td bgcolor=") + HtmlPalette()[4]));
}

} // namespace dz::test
