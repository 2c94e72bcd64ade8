// The library of transfer titles and notes over the transfers module of a test firm: a lookup of
// one group shows only that group and stamps it on a text added there; the size a lookup gives
// limits only its own editor, so a long title is stored whole afterwards; a lookup hands over to the
// notes window for a memo field and back for a text field; closing without a choice, or choosing
// the text the field holds, changes neither the field nor its dataset's state.
#include "data/przdm_fixture.h"

#include "lists/list_hooks.h"
#include "registers/title_library.h"
#include "registers/ui/title_library_window.h"

#include <QApplication>
#include <QTest>
#include <QTimer>

namespace dz::test {
namespace {

class TitleLibraryTest : public PrzdmTest {
protected:
  void SetUp() override {
    PrzdmTest::SetUp();
    PrzDM = &Przdm();
    Przdm().TrescT.EnsureOpen();
    // A table of the test's own with a text and a memo field to fill.
    TableDef def;
    def.name = u("CEL.DB");
    def.fields = {{u("@I"), FieldType::AutoInc, 0}, {u("Tekst"), FieldType::Alpha, 40}, {u("Notatka"), FieldType::Memo, 0}};
    Database &firm = Db(u("DANE.1"));
    firm.createTable(def);
    firm.exec(u("INSERT INTO \"CEL.DB\" (\"Tekst\") VALUES ('')"));
    target.setDatabase(&firm);
    target.setTableName(def.name);
    target.open();
  }
  void TearDown() override {
    target.close();
    ListHooks() = {};
    if (PrzDM == przdm.get())
      PrzDM = nullptr;
    PrzdmTest::TearDown();
  }
  // Runs the action on the modal library window of the next lookup (once it is shown).
  void During(std::function<void(TLForm &)> action, int tries = 200) {
    QTimer::singleShot(10, [this, action, tries] {
      auto *w = qobject_cast<TLForm *>(QApplication::activeModalWidget());
      if (w == nullptr || !w->isVisible()) {
        if (tries > 0)
          During(action, tries - 1);
        else
          ADD_FAILURE() << "no library window: " << user.texts().join("\n").toStdString();
        return;
      }
      opened = QString::fromLatin1(w->metaObject()->className());
      action(*w);
    });
  }
  static void Key(TLForm &w, int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QWidget *to = w.LGrid->cellEditor() ? static_cast<QWidget *>(w.LGrid->cellEditor()) : w.LGrid;
    QTest::keyClick(to, Qt::Key(key), mods);
  }
  static void Type(TLForm &w, const QString &text) {
    for (const QChar c : text)
      QTest::keyClicks(w.LGrid->cellEditor() ? static_cast<QWidget *>(w.LGrid->cellEditor()) : w.LGrid,
                       QString(c));
  }
  QVariant Library(const QString &sql, const QVariantList &params = {}) { return Firm(sql, params); }

  Dataset target;
  QString opened;
};

TEST_F(TitleLibraryTest, AGroupShowsOnlyItsTextsAndStampsThoseAddedThere) {
  const int before = Library(u("SELECT COUNT(*) FROM \"Tresc.DB\" WHERE \"@Owner\" <> 16")).toInt();
  ASSERT_GT(before, 0) << "the seeded groups";
  QList<int> owners;
  During([&](TLForm &w) {
    ZTable &t = *w.Table();
    EXPECT_EQ(w.windowTitle(), "BIBLIOTEKA");
    for (t.first(); !t.eof(); t.next())
      owners << t.fieldByName(u("@Owner")).asInteger();
    Key(w, Qt::Key_Insert);
    w.LGrid->setCurrentColumn(0);
    Type(w, u("Symbol probny"));
    Key(w, Qt::Key_Up);
    t.locate(u("Nazwa"), u("Symbol probny"));
    Key(w, Qt::Key_Return, Qt::AltModifier);
  });
  ChooseFromLibrary(target, kLibraryFormSymbols, u("Symbol"), 0, false, u("Tekst"), 0, 0);
  EXPECT_EQ(opened, "dz::TTrescF");
  ASSERT_FALSE(owners.isEmpty());
  EXPECT_EQ(owners.count(16), owners.size());
  EXPECT_EQ(Library(u("SELECT \"@Owner\" FROM \"Tresc.DB\" WHERE \"Nazwa\" = ?"), {u("Symbol probny")}).toInt(), 16)
      << qPrintable(user.texts().join("\n"));
  EXPECT_EQ(target.fieldByName(u("Tekst")).asString(), u("Symbol probny"));
  EXPECT_EQ(target.state(), DatasetState::Edit);
  target.cancel();
}

TEST_F(TitleLibraryTest, ASizeGivenToALookupLimitsOnlyItsEditor) {
  int editorLimit = 0;
  During([&](TLForm &w) {
    Key(w, Qt::Key_Insert);
    w.LGrid->setCurrentColumn(0);
    Type(w, u("X"));
    if (w.LGrid->cellEditor())
      editorLimit = w.LGrid->cellEditor()->maxLength();
    Key(w, Qt::Key_Escape);
    Key(w, Qt::Key_Escape);
    Key(w, Qt::Key_Escape);
  });
  ChooseFromLibrary(target, kLibraryFormSymbols, u("Symbol"), 0, false, u("Tekst"), 6, 0);
  EXPECT_EQ(editorLimit, 6);
  ZTable &t = Przdm().TrescT;
  EXPECT_EQ(t.fieldByName(u("Nazwa")).size(), 255);
  const QString title = QString(100, QLatin1Char('T'));
  t.cancelRange();
  t.insert();
  t.fieldByName(u("Nazwa")).setString(title);
  t.post();
  EXPECT_EQ(Library(u("SELECT \"Nazwa\" FROM \"Tresc.DB\" WHERE \"Nazwa\" LIKE 'TTT%'")).toString(), title);
}

TEST_F(TitleLibraryTest, ALookupTakesTheWindowOfTheFieldsKind) {
  During([](TLForm &w) { Key(w, Qt::Key_Escape); });
  ChooseFromLibrary(target, 0, u("Notatka"), 0, false, QString(), 0, 0);
  EXPECT_EQ(opened, "dz::TMTrescF");
  During([](TLForm &w) { Key(w, Qt::Key_Escape); });
  ChooseNoteFromLibrary(target, 0, u("Tekst"), 0, false, QString(), 0, 0);
  EXPECT_EQ(opened, "dz::TTrescF");
  // Closed without a choice: nothing changed.
  EXPECT_EQ(target.state(), DatasetState::Browse);
  EXPECT_TRUE(target.fieldByName(u("Tekst")).asString().isEmpty());
  EXPECT_TRUE(target.fieldByName(u("Notatka")).asString().isEmpty());

  // A note chosen goes into the memo whole.
  ZTable &t = Przdm().TrescT;
  t.cancelRange();
  t.insert();
  t.fieldByName(u("Nazwa")).setString(u("Notka"));
  t.fieldByName(u("Opis")).setString(u("Linia 1\r\nLinia 2"));
  t.post();
  During([&](TLForm &w) {
    w.Table()->locate(u("Nazwa"), u("Notka"));
    QTest::keyClick(w.LGrid, Qt::Key_Return);
  });
  ChooseNoteFromLibrary(target, 0, u("Notatka"), 100, false, QString(), 0, 200);
  EXPECT_EQ(target.fieldByName(u("Notatka")).asString(), u("Linia 1\r\nLinia 2"));
  target.cancel();
}

TEST_F(TitleLibraryTest, ChoosingTheTextTheFieldHoldsChangesNothing) {
  const QString held = TitleGroupTexts(16).value(0);
  ASSERT_FALSE(held.isEmpty());
  const struct {
    QString value;
    bool locate;
    DatasetState state;
  } cases[] = {{held.toLower(), true, DatasetState::Browse},
               {held, false, DatasetState::Browse},
               {held.toLower(), false, DatasetState::Edit}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.value.toStdString() + (c.locate ? " located" : ""));
    target.edit();
    target.fieldByName(u("Tekst")).setString(c.value);
    target.post();
    int startRow = 0;
    During([&](TLForm &w) {
      startRow = w.Table()->fieldByName(u("@I")).asInteger();
      w.Table()->locate(u("Nazwa"), held);
      Key(w, Qt::Key_Return, Qt::AltModifier);
    });
    ChooseFromLibrary(target, kLibraryFormSymbols, u("Tekst"), 0, c.locate, QString(), 0, 0);
    if (c.locate) {
      EXPECT_EQ(startRow, FindLibraryText(Przdm().TrescT, held));
    }
    EXPECT_EQ(target.state(), c.state);
    EXPECT_EQ(target.fieldByName(u("Tekst")).asString(), c.state == DatasetState::Edit ? held : c.value);
    if (target.state() != DatasetState::Browse)
      target.cancel();
  }
}

} // namespace
} // namespace dz::test
