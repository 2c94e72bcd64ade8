// "Makiety dokumentów" through the program: the manager opens modally under sole use, an own
// document made there reaches Dokument.ini, the main menu and the preview, a variant of the
// contractor card edited there is what the card prints, and another user's session refuses it.
#include "main_window_fixture.h"

#include "documents/ui/browse_window.h"
#include "documents/ui/zml_editor.h"
#include "documents/ui/zml_manager_window.h"
#include "documents/zml_registry.h"
#include "foundation/codepage.h"
#include "foundation/ini_file.h"
#include "support/file_helpers.h"

#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTest>

namespace {

using namespace dz;
using namespace dz::test;

// The tests here call Run without arguments, while the toolbar tests pass "/DB:" with the folder.
// The database folder remembered in SetUp takes the place of that argument, so both calls must
// come before Run.
class TemplateManager : public MainWindowRun {
protected:
  void SetUp() override {
    MainWindowRun::SetUp();
    MakeDatabase();
    RememberDatabaseFolder();
  }
  QString Ini(const QString &section, const QString &key) {
    return IniFile(db + "/BIN/Dokument.ini").ReadString(section, key, QStringLiteral("<none>"));
  }
};

// Answers the manager with `act`; a conditional message fails the test.
void AnswerManager(std::deque<std::function<void(QWidget *)>> &answers,
                   std::function<void(TZMLObjForm &)> act) {
  // The act is captured by value because it runs later, inside Run, when AnswerManager has long
  // returned. The acts themselves hold the test's locals by reference, so those must outlive the
  // run.
  answers.push_back([act](QWidget *w) {
    auto *m = qobject_cast<TZMLObjForm *>(w);
    if (m == nullptr) {
      ADD_FAILURE() << "the template manager was expected, not " << w->metaObject()->className();
      w->close();
      return;
    }
    act(*m);
    // Ends the modal loop even when the act left the manager open; otherwise the run would wait
    // here.
    m->close();
  });
  // Thirty spare answers follow for further modal windows. Each closes its window so the run
  // cannot hang, and one that carries a message label also fails the test with the label's text.
  for (int i = 0; i < 30; ++i)
    answers.push_back([](QWidget *w) {
      if (auto *label = w->findChild<QLabel *>("MsgLbl"))
        ADD_FAILURE() << label->text().toStdString();
      w->close();
    });
}

TEST_F(TemplateManager, OwnDocumentMadeInTheManagerIsInTheMenuAndPrints) {
  ScriptedUser user;
  QString caption;
  QStringList documents;
  bool modal = false, windowsShown = false;
  QStringList pictured; // the kinds shown with their picture
  AnswerManager(modalAnswers, [&](TZMLObjForm &m) {
    modal = m.isModal() || m.windowModality() != Qt::NonModal;
    caption = m.windowTitle();
    ZTable &t = m.Store().Table();
    // Collected before the append below, so the list holds the documents that were there already,
    // not the new one.
    for (t.first(); !t.eof(); t.next())
      documents << t.fieldByName("Dokument").asString();
    // A new own document offered in the main menu and the transfers.
    t.append();
    t.fieldByName("Dokument").setString(QStringLiteral("Mój raport"));
    // isVisibleTo asks whether the list would show once the manager does, so the result does not
    // depend on the manager's own state on the screen.
    windowsShown = m.CollectionBox->isVisibleTo(&m) && m.CollectionBox->count() > 0;
    for (int i = 0; i < m.CollectionBox->count(); ++i) {
      QListWidgetItem *item = m.CollectionBox->item(i);
      if (!item->icon().isNull())
        pictured << item->text();
      if (item->text() == QStringLiteral("Przelewy") ||
          item->text() == QStringLiteral("Menu główne - Raporty"))
        item->setCheckState(Qt::Checked);
    }
    // The reply is queued before the click, because the question comes up while click() is still
    // running.
    user.Answer(IdYes, QStringLiteral("Zatwierdzić nową pozycję"));
    m.OKBtn->click();
  });
  bool menuListed = false;
  QString printed;
  Run({}, [&] {
    ASSERT_TRUE(PMainF->miMakietyDokumentow->isEnabled());
    PMainF->miMakietyDokumentow->trigger();
    for (QAction *a : PMainF->mnuDokumenty->actions())
      menuListed = menuListed || a->text().remove('&') == QStringLiteral("Mój raport");
    // The new document is expected under number 900. The same number, padded to four digits, gives
    // the key "0900" and the file name 0900.zml checked after the run.
    PMainF->PrintOwnDocument(900);
    if (BrowseF != nullptr)
      printed = FromCp1250(Get(BrowseF->PageFile));
  });
  ASSERT_TRUE(firstIdle);
  EXPECT_TRUE(modal);
  EXPECT_EQ(caption, QStringLiteral("MAKIETY DOKUMENTÓW"));
  EXPECT_TRUE(documents.contains(QStringLiteral("Pełne dane kontrahenta")));
  EXPECT_TRUE(windowsShown);
  // Firms, transfers and contractors carry their pictures; the main menu's reports have none.
  EXPECT_EQ(pictured.size(), 3) << pictured.join(", ").toStdString();
  EXPECT_FALSE(pictured.contains(QStringLiteral("Menu główne - Raporty")));
  EXPECT_TRUE(pictured.contains(QStringLiteral("Przelewy")));
  EXPECT_EQ(Ini("AktywneMakiety", "0900"), QStringLiteral("0900.zml"));
  EXPECT_EQ(Ini("NazwyDokumentów", "0900"), QStringLiteral("Mój raport"));
  // The two ticked windows are stored as three-letter codes with a semicolon before, between and
  // after them.
  EXPECT_EQ(Ini("WJakichOknach", "0900"), QStringLiteral(";MEN;PRZ;"));
  EXPECT_TRUE(menuListed);
  EXPECT_TRUE(printed.contains(QStringLiteral("MÓJ RAPORT")) ||
              printed.contains(QStringLiteral("Mój raport")))
      << printed.toStdString();
}

TEST_F(TemplateManager, CardVariantEditedInTheManagerIsWhatTheCardPrints) {
  ScriptedUser user;
  QString editedFile;
  AnswerManager(modalAnswers, [&](TZMLObjForm &m) {
    // Puts the table on the contractor card's row; the calls on the manager below name no document
    // and work from this position.
    m.Store().Table().locate("@NrDokumentu", 800);
    // Stands in for the dialog that asks for the name of the new variant: it fills in path and
    // description, and true means the user accepted.
    m.AskNewName = [&](const QString &, QString &path, QString &description) {
      path = db + "/BIN/0800a.zml";
      description = QStringLiteral("moja");
      return true;
    };
    // Stands in for the editor's modal run. It opens the given file, changes the source text,
    // saves and closes, so the edit is finished when NewTemplate goes on.
    m.RunEditor = [&](TZMLEditF &editor, int index, const QString &page, int first, const TZMLCfg &cfg,
                      const QString &file) {
      editedFile = file;
      editor.Open(index, page, first, cfg, file);
      QString text = editor.SourceMemo->toPlainText();
      // The replacement is case-sensitive. A template without an upper-case closing tag would stay
      // unchanged, and the checks for the added paragraph would then fail.
      text.replace(QStringLiteral("</BODY>"), QStringLiteral("<p>Zmieniona karta</p>\n</BODY>"));
      editor.SourceMemo->setPlainText(text);
      editor.Save();
      editor.close();
    };
    user.Answer(IdYes, QStringLiteral("Utworzyć nową makietę na bazie makiety 0800.zml"));
    m.NewTemplate();
    user.Answer(IdYes, QStringLiteral("Ustawić makietę 0800a.zml (moja)"));
    // The variant must exist before it can be made active, and the choice is confirmed with OK at
    // the end. Each step asks its own question, so its reply is queued just before it.
    m.SetAsActive();
    user.Answer(IdYes, QStringLiteral("Wprowadzić zmiany"));
    m.OKBtn->click();
  });
  QString card;
  Run({}, [&] {
    PMainF->miMakietyDokumentow->trigger();
    // Rendered in the same run after the manager has closed, so the new choice must take effect
    // without a restart.
    card = FromCp1250(Get(ZMLObjF->RenderDocument(800, {}, false)));
  });
  ASSERT_TRUE(firstIdle);
  EXPECT_EQ(Ini("AktywneMakiety", "0800"), QStringLiteral("0800a.zml"));
  EXPECT_TRUE(editedFile.endsWith("work/0800a.zml") || editedFile.endsWith("0800a.zml"));
  EXPECT_TRUE(card.contains(QStringLiteral("Zmieniona karta")));
  EXPECT_TRUE(FromCp1250(Get(db + "/BIN/0800a.zml")).contains(QStringLiteral("Zmieniona karta")));
}

TEST_F(TemplateManager, AnotherUserWorkingRefusesTheManager) {
  ScriptedUser user;
  Run({}, [&] {
    // A user row with "@InUse" set to 1 stands for somebody else at work in the same database.
    Bin().exec("INSERT INTO \"USERS.DB\" (\"@I\", \"Nazwa\", \"@InUse\") VALUES (7, 'JAN', 1)");
    PMainF->miMakietyDokumentow->trigger();
  });
  ASSERT_TRUE(firstIdle);
  EXPECT_EQ(modalsAnswered, 0);
  // last() needs a non-empty list, so this has to stop the test before the text is looked at.
  ASSERT_FALSE(user.texts().isEmpty());
  EXPECT_TRUE(
      user.texts().last().contains(QStringLiteral("Aktualnie w programie pracują użytkownicy:\r\n\r\nJAN")))
      << user.texts().join("\n").toStdString();
  // The refusal must also leave no trace in Dokument.ini: the section that the first test's new
  // document is written to does not exist.
  EXPECT_FALSE(IniFile(db + "/BIN/Dokument.ini").SectionExists("NazwyDokumentów"));
}

} // namespace
