// The list window and the record-page window over a firm table: choosing, open errors, the delete
// question, row dragging in own order, the record page's questions and the history buttons.
#include "foundation/ztable_fixture.h"

#include "foundation/records_fixture.h"
#include "foundation/ui/db_edits.h"
#include "foundation/ui/dbx_navigator.h"
#include "lists/list_hooks.h"
#include "lists/own_order_drag.h"
#include "lists/ui/lprform.h"
#include "platform/db_catalog.h"
#include "platform/polish_collation.h"

#include <QGroupBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

// GoogleTest finds PrintTo by argument-dependent lookup, so it has to be in QString's own
// namespace, the global one, and not in the unnamed namespace below. Without it a failed
// comparison would not print the strings as readable text.
inline void PrintTo(const QString &s, std::ostream *os) {
  *os << '"' << s.toStdString() << '"';
}

using namespace dz;
using namespace dz::test;

namespace {

// The smallest usable list window: a section name, one column and a table. Tests change IniSection
// or Tools between construction and showing to provoke a particular case.
class TestListF : public TLForm {
public:
  explicit TestListF(ZTable *t) : table(t) {
    setObjectName(QStringLiteral("TestListF"));
    IniSection = QStringLiteral("Test");
    SetGridColumns({{QStringLiteral("Nazwa"), {}, 0}});
  }
  // The window does not own the table, which has to outlive it. Null is allowed and is how the
  // missing-table error is produced.
  ZTable *table;

protected:
  // The table is bound when the window is about to show, not in the constructor, so a null table
  // turns up as an opening error and not during construction.
  void BeforeShow() override { SetTable(table); }
};

class TestRecordF : public TLPRForm {
public:
  explicit TestRecordF(ZTable *t) : table(t) {
    setObjectName(QStringLiteral("TestRecordF"));
    IniSection = QStringLiteral("Test");
    SetGridColumns({{QStringLiteral("Nazwa"), {}, 0}});
    // The edit is placed in the record page's group box, so it is the control the tests send
    // record-page keys to, while LGrid receives the list's keys.
    NazwaEdit = new ZDBEdit(PGroupBox);
    NazwaEdit->setGeometry(10, 30, 200, 22);
    FocusControl = NazwaEdit;
  }
  ZTable *table;
  ZDBEdit *NazwaEdit;

protected:
  void BeforeShow() override {
    SetTable(table);
    // The edit is tied to its field at the same point where the window gets the table, so the grid
    // and the record page show the same current row.
    NazwaEdit->setDataSource(table, QStringLiteral("Nazwa"));
  }
};

class ListWindowTest : public ZTableTest {
protected:
  void SetUp() override {
    ZTableTest::SetUp();
    // Each test of this fixture starts from these three rows. Choosing returns 1 for Alfa and 2
    // for Beta, and the next inserted row gets 4.
    AddRows("DANE.1",
            {{QStringLiteral("Alfa"), 1}, {QStringLiteral("Beta"), 1}, {QStringLiteral("Gamma"), 1}});
    Prepare(t);
    t.OwnerWindow = nullptr;
  }
  void TearDown() override {
    // A test's hook may hold references to its local variables, so the hooks are emptied first.
    // The table is closed before the base fixture takes down what it set up.
    ListHooks() = {};
    t.close();
    ZTableTest::TearDown();
  }
  // Runs the action inside the next modal run.
  static void During(std::function<void()> action) { QTimer::singleShot(0, std::move(action)); }

  // Members are destroyed in reverse order, so the scripted user is still there while the table
  // goes away.
  ScriptedUser user;
  ZTable t;
};

TEST_F(ListWindowTest, ChooseReturnsByStartKeyAndEnd) {
  // Enter returns the current row, Esc gives back the start value even if no such row exists, and
  // Shift+Esc returns 0. Start 999 therefore gives 1, 999 and 0. The one case that adds a row is
  // last, so the cases before it see just the three original rows.
  struct Case {
    int start;
    int key;
    int end; // the closing key
    Qt::KeyboardModifiers endMods;
    bool insertAllowed;
    int expected;
  } cases[] = {
      {0, 0, Qt::Key_Return, Qt::NoModifier, true, 1},
      {0, 0, Qt::Key_Escape, Qt::NoModifier, true, 0},
      {0, 0, Qt::Key_Escape, Qt::ShiftModifier, true, 0},
      {2, 0, Qt::Key_Return, Qt::NoModifier, true, 2},
      {2, 0, Qt::Key_Escape, Qt::NoModifier, true, 2},
      {2, 0, Qt::Key_Escape, Qt::ShiftModifier, true, 0},
      {999, 0, Qt::Key_Return, Qt::NoModifier, true, 1},
      {999, 0, Qt::Key_Escape, Qt::NoModifier, true, 999},
      {999, 0, Qt::Key_Escape, Qt::ShiftModifier, true, 0},
      {-1, 0, Qt::Key_Return, Qt::NoModifier, true, 1},
      {-1, 0, Qt::Key_Escape, Qt::NoModifier, true, -1},
      {-1, Qt::Key_Insert, Qt::Key_Return, Qt::NoModifier, true, 1},
      {0, Qt::Key_Insert, Qt::Key_Return, Qt::NoModifier, false, 1},
      {2, Qt::Key_F6, Qt::Key_Return, Qt::NoModifier, true, 2},
      {2, Qt::Key_F6, Qt::Key_Escape, Qt::NoModifier, true, 2},
      {0, Qt::Key_Insert, Qt::Key_Return, Qt::NoModifier, true, 4},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "start " << c.start << " key " << c.key << " end " << c.end);
    // The table stays open from one case to the next, and the cursor with it. Going to the first
    // row makes Enter give 1 when the start value finds nothing; otherwise the row left by the
    // case before could be returned.
    if (t.isOpen())
      t.first();
    auto *w = new TestListF(&t);
    w->Tools.insertAllowed = c.insertAllowed;
    bool inserting = false, editing = false;
    // This runs while the window is open. The state has to be noted now, since the table is back
    // in Browse once the call returns. The window is captured by value because the caller's
    // pointer is cleared.
    During([&, w] {
      inserting = t.state() == DatasetState::Insert;
      editing = t.state() == DatasetState::Edit;
      // Nazwa is required, so without a value the closing Enter could not post the new row.
      if (inserting)
        t.fieldByName(QStringLiteral("Nazwa")).setString(QStringLiteral("Delta"));
      QTest::keyClick(w->LGrid, Qt::Key(c.end), c.endMods);
    });
    TLForm *held = w;
    // The window is freed by the call, which is why it is created with new and never touched
    // afterwards. The pointer is passed by reference and comes back null.
    EXPECT_EQ(TLForm::ChooseAndFree(held, c.key, c.start), c.expected);
    EXPECT_EQ(held, nullptr);
    // A negative start value suppresses the insert even when the Insert key is given and inserting
    // is allowed.
    EXPECT_EQ(inserting, c.key == Qt::Key_Insert && c.start >= 0 && c.insertAllowed);
    EXPECT_EQ(editing, c.key == Qt::Key_F6);
    EXPECT_EQ(t.state(), DatasetState::Browse);
    EXPECT_EQ(t.OwnerWindow, nullptr);
  }
  EXPECT_EQ(Names("DANE.1"), (QStringList{"Alfa", "Beta", "Gamma", "Delta"}));
}

TEST_F(ListWindowTest, OpenErrorsStayOrEndTheProgram) {
  // No table is given, so there is nothing to open. The message appears once, and the window is
  // left open instead of being marked or closed.
  TestListF none(nullptr);
  none.ShowModeless();
  ASSERT_EQ(user.texts().size(), 1);
  EXPECT_EQ(user.texts().front(), QStringLiteral("Błąd otwarcia okna:\r\n\r\nNieokreślony TABLE"));
  EXPECT_TRUE(none.isVisible()) << "the window stays";
  none.close();
  user.Clear();

  int terminations = 0;
  // The hook replaces the real end of the program with a counter, so the test process survives and
  // can check that the request was made exactly once.
  ListHooks().terminateProgram = [&] { ++terminations; };
  auto *modal = new TestListF(&t);
  modal->IniSection.clear();
  QTimer guard;
  // If the window failed to close itself, the modal call would block for good. The guard closes it
  // after three seconds, and as a single-shot timer it is then no longer active, which the check
  // below uses to tell the two endings apart.
  guard.setSingleShot(true);
  QObject::connect(&guard, &QTimer::timeout, modal, [modal] { modal->close(); });
  guard.start(3000);
  modal->ShowModalOnce();
  ASSERT_EQ(user.texts().size(), 1);
  EXPECT_EQ(user.texts().front(),
            QStringLiteral("Błąd otwarcia okna KONTRAHENCI:\r\n\r\nNieokreślony INISECTION"));
  EXPECT_EQ(terminations, 1);
  EXPECT_TRUE(guard.isActive()) << "the window closed itself";
  user.Clear();

  // Modeless: marked failed for the main window, nothing ends.
  TestListF modeless(&t);
  modeless.IniSection.clear();
  modeless.ShowModeless();
  // The same missing section in a modeless window sets a flag for the caller to read, and the
  // termination count stays at 1.
  EXPECT_TRUE(modeless.OpeningFailed());
  EXPECT_EQ(terminations, 1);
  modeless.close();
  user.Clear();
}

// A table another copy holds exclusively: the window names the holder in Polish and stays usable,
// though the holder's name has "TABLE" in it as an engine's damage message would.
TEST_F(ListWindowTest, BusyTableNamesItsHolderAndTheWindowStays) {
  // The table must not be open here, or the exclusive open below would compete with this test's
  // own handle.
  t.close();
  Database other(Folder("DANE.1"), false, QStringLiteral("Stablewski"));
  // Declared after its database, so it is destroyed first and gives up the table while the
  // database still exists.
  Dataset held(&other);
  held.setTableName(QStringLiteral("Kontrah.DB"));
  held.setExclusive(true);
  held.open();
  TestListF w(&t);
  w.ShowModeless();
  ASSERT_EQ(user.texts().size(), 1);
  const QString shown = user.texts().front();
  EXPECT_TRUE(shown.startsWith(QStringLiteral("Błąd otwarcia okna KONTRAHENCI:\r\n\r\n")))
      << shown.toStdString();
  EXPECT_TRUE(
      shown.endsWith(QStringLiteral("Plik KONTRAH.DB jest zablokowany przez użytkownika STABLEWSKI.")))
      << shown.toStdString();
  // The holder's name contains "TABLE", so a rule that searched the text for damage words would
  // add the advice to check the database. The user would then be sent to repair a table that is
  // merely in use.
  EXPECT_FALSE(shown.contains(QStringLiteral("WERYFIKACJA"))) << shown.toStdString();
  EXPECT_FALSE(w.OpeningFailed());
  EXPECT_TRUE(w.isVisible());
  w.close();
}

TEST_F(ListWindowTest, DeleteAsksByTheTablesNameAndKeysThatDoNothing) {
  TestListF w(&t);
  w.ShowModeless();
  ASSERT_TRUE(t.isOpen());
  EXPECT_EQ(t.OwnerWindow, &w);
  // The answer is queued together with a part of the expected question before the key is sent,
  // because the question comes up inside the key handling.
  user.Answer(IdNo, QStringLiteral("Na pewno usunąć z okna KONTRAHENCI?"));
  QTest::keyClick(w.LGrid, Qt::Key_F8);
  EXPECT_EQ(Names("DANE.1").size(), 3);
  // No answer is queued for these two keys, as neither may ask anything. The row count stays at 3.
  QTest::keyClick(w.LGrid, Qt::Key_F8, Qt::ControlModifier);
  QTest::keyClick(w.LGrid, Qt::Key_Delete, Qt::ShiftModifier);
  EXPECT_EQ(Names("DANE.1").size(), 3);
  user.Answer(IdYes, QStringLiteral("Na pewno usunąć"));
  // The cursor is still on the first row, so Alfa is the one to go.
  QTest::keyClick(w.LGrid, Qt::Key_Delete);
  EXPECT_EQ(Names("DANE.1"), (QStringList{"Beta", "Gamma"}));
  // The flag is changed with the window already open and has to work for the very next key,
  // without a message to the user.
  w.Tools.deleteAllowed = false;
  QTest::keyClick(w.LGrid, Qt::Key_Delete, Qt::ControlModifier);
  EXPECT_EQ(Names("DANE.1").size(), 2) << "refused silently";
  w.close();
  EXPECT_EQ(t.OwnerWindow, nullptr);
}

TEST_F(ListWindowTest, ANarrowWindowHidesToolButtonsFromTheRight) {
  TestListF w(&t);
  w.Tools.extraUsed[0] = true;
  w.ExtraButtons[0]->setText(QStringLiteral("Dodatkowy"));
  w.resize(800, 300);
  w.ShowModeless();
  EXPECT_TRUE(w.ExtraButtons[0]->isVisible());
  EXPECT_TRUE(w.ToolButtons[ChgColsBtn]->isVisible());
  // The position is read while the window is wide. A width of just 10 beyond the button's left
  // edge is too little for it, yet the buttons to its left still fit.
  const int right = w.ExtraButtons[0]->x();
  w.resize(right + 10, 300);
  // Pending events are processed so that the new size has taken effect before the visibility is
  // read.
  QCoreApplication::processEvents();
  EXPECT_FALSE(w.ExtraButtons[0]->isVisible());
  EXPECT_TRUE(w.ToolButtons[PrnBtn]->isVisible());
  w.resize(800, 300);
  QCoreApplication::processEvents();
  EXPECT_TRUE(w.ExtraButtons[0]->isVisible()) << "widening shows it again";
  // The filter button opens the selection dialog over a table with rows.
  EXPECT_EQ(w.ToolButtons[QueryBtn]->isEnabled(), !t.isEmpty());
  w.close();
}

class OwnOrderDragTest : public RecordsTest {};

TEST_F(OwnOrderDragTest, DragMovesARowOnlyInOwnOrder) {
  // The names map to "@I" values 1 to 4, and "@J", the column that holds the own order, starts at
  // 0 for all four rows.
  for (const char *n : {"A", "B", "C", "D"})
    Exec("DANE.1", QStringLiteral("INSERT INTO \"Konta.DB\" (\"@I\", \"Nazwa\", \"@J\") VALUES (?, ?, 0)"),
         {qint64(n[0] - 'A' + 1), QString::fromLatin1(n)});
  ZTable t;
  Prepare(t, "Konta.DB", false);
  t.EnsureOpen();
  ASSERT_TRUE(SameNamePolish(t.indexName(), OwnOrderIndexName()));
  EXPECT_TRUE(RowDragAllowed(t));
  // The order is read from the database with a separate query, so the test sees what was really
  // stored and not what the table object has in memory.
  auto order = [this] {
    QStringList out;
    Statement st = FolderDatabase(Folder("DANE.1"))
                       .prepare(QStringLiteral("SELECT \"Nazwa\" FROM main.\"Konta.DB\" ORDER BY \"@J\""));
    while (st.step())
      out << st.column(0).toString();
    return out;
  };
  // B dropped two rows further down (on D).
  MoveDraggedRow(t, 2, 2);
  EXPECT_EQ(order(), (QStringList{"A", "C", "D", "B"}));
  // Row 2 is still B, now at place 4, and three places up makes it the first. Taken as a position,
  // 2 would mean C and give another order.
  MoveDraggedRow(t, 2, -3);
  EXPECT_EQ(order(), (QStringList{"B", "A", "C", "D"}));

  // Without the edit right while the rights apply: refused.
  t.RightsActive = true;
  t.CanEdit = false;
  EXPECT_FALSE(RowDragAllowed(t));
  // The right and later the index are put back after their checks, so that the next refusal can
  // come from its own cause alone.
  t.CanEdit = true;
  // Another ordering: not offered.
  t.setIndexName(QStringLiteral("wg Nazwy"));
  EXPECT_FALSE(RowDragOffered(t));
  t.setIndexName(OwnOrderIndexName());
  // One row left: refused.
  Exec("DANE.1", QStringLiteral("DELETE FROM \"Konta.DB\" WHERE \"@I\" > 1"));
  // The rows were deleted past the table object, which has to be refreshed before it can notice
  // that one row is left.
  t.refresh();
  EXPECT_FALSE(RowDragAllowed(t));
}

TEST_F(ListWindowTest, RecordPageQuestionsAndAFailedPostKeepsTheWindow) {
  TestRecordF w(&t);
  w.ShowModeless();
  ASSERT_EQ(w.ActivePage(), w.Lista);
  // Enter opens "Pozycja" without editing.
  QTest::keyClick(w.LGrid, Qt::Key_Return);
  EXPECT_EQ(w.ActivePage(), w.Pozycja);
  EXPECT_EQ(t.state(), DatasetState::Browse);
  // Esc in browse: back to the list.
  QTest::keyClick(w.NazwaEdit, Qt::Key_Escape);
  EXPECT_EQ(w.ActivePage(), w.Lista);

  // Insert: the record page; Esc asks; No keeps the row.
  QTest::keyClick(w.LGrid, Qt::Key_Insert);
  EXPECT_EQ(w.ActivePage(), w.Pozycja);
  EXPECT_EQ(t.state(), DatasetState::Insert);
  EXPECT_EQ(w.PGroupBox->title(), QStringLiteral("Nowa pozycja"));
  // The question names a new position because the row is being inserted. Answering No means not
  // giving up, so the row stays pending.
  user.Answer(IdNo, QStringLiteral("Zrezygnować z nowej pozycji w oknie KONTRAHENCI?"));
  QTest::keyClick(w.NazwaEdit, Qt::Key_Escape);
  EXPECT_EQ(t.state(), DatasetState::Insert);
  // PgDn posts; Nazwa is required, so the post fails and the row stays pending.
  QTest::keyClick(w.NazwaEdit, Qt::Key_PageDown);
  EXPECT_EQ(t.state(), DatasetState::Insert);
  // At least one error is expected and not an exact number, so the check does not depend on how
  // many messages a failed post shows.
  EXPECT_GE(user.count(MsgKind::Error), 1);

  // Closing: Cancel keeps the window; Yes with a failing post keeps it too, the row still pending.
  user.Answer(IdCancel, QStringLiteral("Zatwierdzić nową pozycję w oknie KONTRAHENCI?"));
  // close() returning false is Qt's sign that the window refused to close, and CloseRefused
  // records the same for other code.
  EXPECT_FALSE(w.close());
  EXPECT_TRUE(w.CloseRefused);
  user.Answer(IdYes, QStringLiteral("Zatwierdzić nową pozycję"));
  EXPECT_FALSE(w.close());
  EXPECT_EQ(t.state(), DatasetState::Insert);
  EXPECT_TRUE(w.isVisible());
  // Yes with a good row posts and closes.
  t.fieldByName(QStringLiteral("Nazwa")).setString(QStringLiteral("Omega"));
  user.Answer(IdYes, QStringLiteral("Zatwierdzić nową pozycję"));
  EXPECT_TRUE(w.close());
  EXPECT_EQ(Names("DANE.1").back(), QStringLiteral("Omega"));

  // No cancels.
  w.ShowModeless();
  QTest::keyClick(w.LGrid, Qt::Key_F6);
  EXPECT_EQ(t.state(), DatasetState::Edit);
  t.fieldByName(QStringLiteral("Nazwa")).setString(QStringLiteral("Zmiana"));
  // In this question No drops the changes and lets the window close, unlike Cancel, which keeps it
  // open.
  user.Answer(IdNo, QStringLiteral("Wprowadzić zmiany w oknie KONTRAHENCI?"));
  EXPECT_TRUE(w.close());
  EXPECT_FALSE(Names("DANE.1").contains(QStringLiteral("Zmiana")));
}

TEST_F(ListWindowTest, HistoryButtonsWalkTheHistoryTable) {
  {
    Database &db = FolderDatabase(Folder("DANE.1"));
    TableDef h;
    h.name = QStringLiteral("Historia.DB");
    // The rows are numbered automatically in the order they are added, so Trzecia is the newest.
    // All of them get a date in DataDo, so that the empty one at the end of the test can only come
    // from the deletion.
    h.fields = {{QStringLiteral("@I"), FieldType::AutoInc, 0, false},
                {QStringLiteral("Nazwa"), FieldType::Alpha, 40, false},
                {QStringLiteral("DataDo"), FieldType::Date, 0, false}};
    h.indexes = {{QString(), {QStringLiteral("@I")}, true, false, false, true}};
    db.createTable(h);
    for (const char *n : {"Pierwsza", "Druga", "Trzecia"})
      db.exec(QStringLiteral("INSERT INTO \"Historia.DB\" (\"Nazwa\", \"DataDo\") VALUES (?, '2020-01-01')"),
              {QString::fromLatin1(n)});
  }
  ZTable history;
  history.setName(QStringLiteral("HistT"));
  history.setTableName(QStringLiteral("Historia.DB"));
  TestRecordF w(&t);
  // The history table is set before the window is shown, and it is declared before the window so
  // that it outlives it.
  w.HistoryTable = &history;
  w.ShowModeless();
  QTest::keyClick(w.LGrid, Qt::Key_Return);
  ASSERT_EQ(w.ActivePage(), w.Pozycja);
  EXPECT_TRUE(w.H_Panel->isVisibleTo(&w));
  EXPECT_FALSE(w.BtnDown->isEnabled());
  EXPECT_EQ(w.BtnDown->toolTip(), QStringLiteral("To są aktualne dane"));
  // The walk begins at the newest of the three rows, so the first click lands on Druga and the
  // second on Pierwsza, the oldest, where the button goes off. The edit is locked meanwhile,
  // because old data must not be changed.
  w.BtnUp->click();
  EXPECT_TRUE(w.HistoryMode);
  EXPECT_FALSE(w.NazwaEdit->isEnabled());
  EXPECT_EQ(history.fieldByName(QStringLiteral("Nazwa")).asString(), QStringLiteral("Druga"));
  w.BtnUp->click();
  EXPECT_EQ(history.fieldByName(QStringLiteral("Nazwa")).asString(), QStringLiteral("Pierwsza"));
  EXPECT_FALSE(w.BtnUp->isEnabled());
  EXPECT_EQ(w.BtnUp->toolTip(), QStringLiteral("Nie ma wcześniejszych danych"));
  w.BtnCenter->click();
  EXPECT_FALSE(w.HistoryMode);
  EXPECT_TRUE(w.NazwaEdit->isEnabled());
  // Deleting the newest history row gives the one before an empty "DataDo".
  user.Answer(IdYes, QStringLiteral("Usunąć tę pozycję z historii zmian?"));
  // After the return to the current data the button removes Trzecia, so the count falls from 3 to
  // 2 and Druga becomes the newest.
  w.BtnDel->click();
  EXPECT_EQ(history.recordCount(), 2);
  history.last();
  EXPECT_EQ(history.fieldByName(QStringLiteral("Nazwa")).asString(), QStringLiteral("Druga"));
  EXPECT_TRUE(history.fieldByName(QStringLiteral("DataDo")).isNull());
  // A pending edit would make close() ask its question, and no answer is queued for one, so it is
  // dropped first.
  t.cancel();
  w.close();
}

} // namespace
