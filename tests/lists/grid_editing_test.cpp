// The list grid as the user works it: a cell edited in place (posted when the row is left,
// cancelled by Esc, read-only columns, Enter by the window's Enter mode), Ctrl- and Shift-clicks
// toggling highlights, the mouse moves that clear the main window's last deactivated window, and
// the diagnostics' timing of a new row on the record page.
#include "foundation/ztable_fixture.h"

#include "foundation/ui/db_edits.h"
#include "lists/list_hooks.h"
#include "lists/ui/lprform.h"

#include <QGroupBox>
#include <QTest>
#include <QTimer>

using namespace dz;
using namespace dz::test;

namespace {

class GridListF : public TLForm {
public:
  GridListF(ZTable *t, std::vector<GridColumn> columns) : table(t) {
    setObjectName(QStringLiteral("GridListF"));
    IniSection = QStringLiteral("Test");
    CellEditing = true;
    SetEnterMode(false);
    SetGridColumns(columns);
    resize(600, 400);
  }
  ZTable *table;

protected:
  void BeforeShow() override { SetTable(table); }
};

class GridRecordF : public TLPRForm {
public:
  explicit GridRecordF(ZTable *t) : table(t) {
    setObjectName(QStringLiteral("GridRecordF"));
    IniSection = QStringLiteral("Test");
    SetGridColumns({{QStringLiteral("Nazwa"), {}, 0}});
    NazwaEdit = new ZDBEdit(PGroupBox);
    NazwaEdit->setGeometry(10, 30, 200, 22);
  }
  ZTable *table;
  ZDBEdit *NazwaEdit;

protected:
  void BeforeShow() override {
    SetTable(table);
    NazwaEdit->setDataSource(table, QStringLiteral("Nazwa"));
  }
};

const std::vector<GridColumn> kColumns = {{QStringLiteral("Nazwa"), {}, 0},
                                          {QStringLiteral("Miejscowość"), {}, 0},
                                          {QStringLiteral("@I"), {}, 0}};

class GridEditingTest : public ZTableTest {
protected:
  void SetUp() override {
    ZTableTest::SetUp();
    AddRows("DANE.1",
            {{QStringLiteral("Alfa"), 1}, {QStringLiteral("Beta"), 1}, {QStringLiteral("Gamma"), 1}});
    Prepare(t);
  }
  void TearDown() override {
    ListHooks() = {};
    t.close();
    ZTableTest::TearDown();
  }
  // Shows the window on its first row and first column.
  void Show(TLForm &w) {
    w.ShowModeless();
    ASSERT_TRUE(t.isOpen());
    t.first();
    w.LGrid->setCurrentColumn(0);
    w.LGrid->setFocus();
  }
  static QString Text(TLForm &w) { return w.LGrid->cellEditor() ? w.LGrid->cellEditor()->text() : QString(); }
  // Keys go where the user's keys go: to the open editor, else to the grid.
  static void Key(TLForm &w, int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QWidget *to = w.LGrid->cellEditor() ? static_cast<QWidget *>(w.LGrid->cellEditor()) : w.LGrid;
    QTest::keyClick(to, Qt::Key(key), mods);
  }
  static void Type(TLForm &w, const QString &text) {
    for (const QChar c : text) {
      QWidget *to = w.LGrid->cellEditor() ? static_cast<QWidget *>(w.LGrid->cellEditor()) : w.LGrid;
      QTest::keyClicks(to, QString(c));
    }
  }

  ScriptedUser user;
  ZTable t;
};

TEST_F(GridEditingTest, ATypedCellIsWrittenIntoTheRowAndPostedWhenTheRowIsLeft) {
  GridListF w(&t, kColumns);
  Show(w);
  // A typed letter opens the editor with that letter in place of the cell's text.
  Type(w, QStringLiteral("Xy"));
  ASSERT_TRUE(w.LGrid->cellEditorOpen());
  EXPECT_EQ(Text(w), QStringLiteral("Xy"));
  EXPECT_EQ(t.state(), DatasetState::Edit);
  EXPECT_EQ(w.LGrid->gridModel()->index(0, 0).data().toString(), QStringLiteral("Xy")) << "the row shows it";
  // Down leaves the row: posted, the grid on the next one, the editor closed.
  Key(w, Qt::Key_Down);
  EXPECT_FALSE(w.LGrid->cellEditorOpen());
  EXPECT_EQ(t.state(), DatasetState::Browse);
  EXPECT_EQ(Name(t), QStringLiteral("Beta"));
  EXPECT_EQ(Names("DANE.1"), (QStringList{"Xy", "Beta", "Gamma"}));

  // Esc drops the edit.
  Type(w, QStringLiteral("Q"));
  ASSERT_TRUE(w.LGrid->cellEditorOpen());
  Key(w, Qt::Key_Escape);
  EXPECT_FALSE(w.LGrid->cellEditorOpen());
  EXPECT_EQ(t.state(), DatasetState::Browse);
  EXPECT_EQ(Name(t), QStringLiteral("Beta"));
  EXPECT_TRUE(w.isVisible()) << "Esc with the editor open does not close the window";

  // Delete deletes text in the editor, never the row.
  Type(w, QStringLiteral("Be"));
  Key(w, Qt::Key_Backspace);
  Key(w, Qt::Key_Home);
  Key(w, Qt::Key_Delete);
  EXPECT_EQ(Text(w), QStringLiteral(""));
  Type(w, QStringLiteral("Bravo"));
  // A click on another row leaves this one: posted.
  const QRect third = w.LGrid->visualRect(w.LGrid->model()->index(2, 0));
  QTest::mouseClick(w.LGrid->viewport(), Qt::LeftButton, Qt::NoModifier, third.center());
  EXPECT_EQ(Name(t), QStringLiteral("Gamma"));
  EXPECT_EQ(Names("DANE.1"), (QStringList{"Xy", "Bravo", "Gamma"}));

  // A read-only column (the identifier) opens no editor and leaves the row alone.
  w.LGrid->setCurrentColumn(2);
  Type(w, QStringLiteral("7"));
  EXPECT_FALSE(w.LGrid->cellEditorOpen());
  EXPECT_EQ(t.state(), DatasetState::Browse);
  w.close();
}

TEST_F(GridEditingTest, EnterOpensAndClosesTheEditorOrMovesAlongTheRowByTheEnterMode) {
  GridListF w(&t, kColumns);
  Show(w);
  // Enter does not move: it edits the row (F6) and opens the editor; the next closes it, the row
  // still pending until it is left.
  Key(w, Qt::Key_Return);
  ASSERT_TRUE(w.LGrid->cellEditorOpen());
  EXPECT_EQ(Text(w), QStringLiteral("Alfa"));
  Key(w, Qt::Key_End);
  Type(w, QStringLiteral("bet"));
  Key(w, Qt::Key_Return);
  EXPECT_FALSE(w.LGrid->cellEditorOpen());
  EXPECT_EQ(t.state(), DatasetState::Edit);
  Key(w, Qt::Key_Down);
  EXPECT_EQ(Names("DANE.1").front(), QStringLiteral("Alfabet"));

  // Enter moves between fields: along the row, and from the last field edited in the grid (the
  // identifier is not) back to the first, the row posted.
  w.SetEnterMode(true);
  Key(w, Qt::Key_Return);
  ASSERT_TRUE(w.LGrid->cellEditorOpen());
  EXPECT_EQ(Text(w), QStringLiteral("Beta"));
  Type(w, QStringLiteral("Baza"));
  Key(w, Qt::Key_Return);
  EXPECT_EQ(w.LGrid->currentColumn(), 1);
  ASSERT_TRUE(w.LGrid->cellEditorOpen());
  Type(w, QStringLiteral("Gdynia"));
  Key(w, Qt::Key_Return);
  EXPECT_EQ(w.LGrid->currentColumn(), 0);
  EXPECT_FALSE(w.LGrid->cellEditorOpen());
  EXPECT_EQ(t.state(), DatasetState::Browse);
  EXPECT_EQ(Name(t), QStringLiteral("Baza")) << "the grid stays on the row";
  EXPECT_EQ(Names("DANE.1")[1], QStringLiteral("Baza"));
  EXPECT_EQ(t.fieldByName(QStringLiteral("Miejscowość")).asString(), QStringLiteral("Gdynia"));
  w.close();
}

TEST_F(GridEditingTest, ARefusedPostKeepsTheRowPendingAndEditingFollowsTheWindowsOffer) {
  GridListF w(&t, kColumns);
  Show(w);
  // "Nazwa" is required: emptied, the row cannot be left.
  Type(w, QStringLiteral("x"));
  Key(w, Qt::Key_Backspace);
  Key(w, Qt::Key_Down);
  EXPECT_GE(user.count(MsgKind::Error), 1);
  EXPECT_EQ(t.state(), DatasetState::Edit);
  EXPECT_EQ(w.LGrid->gridModel()->currentRow(), 0) << "the grid stays on the row";
  user.Clear();
  // Typing again opens the editor on the pending row; Esc drops the edit.
  Type(w, QStringLiteral("Q"));
  ASSERT_TRUE(w.LGrid->cellEditorOpen());
  Key(w, Qt::Key_Escape);
  EXPECT_EQ(t.state(), DatasetState::Browse);
  EXPECT_EQ(Name(t), QStringLiteral("Alfa"));

  // A window that offers no editing opens no editor.
  w.Tools.editAllowed = false;
  w.ArrangeNavigator(w.width(), 0);
  Type(w, QStringLiteral("Z"));
  EXPECT_FALSE(w.LGrid->cellEditorOpen());
  EXPECT_EQ(t.state(), DatasetState::Browse);
  w.close();
  EXPECT_EQ(user.count(MsgKind::Error), 0);
}

TEST_F(GridEditingTest, AChooserWithCellEditingEditsOnEnterAndChoosesOnAltEnter) {
  auto *w = new GridListF(&t, kColumns);
  bool edited = false;
  QTimer::singleShot(0, [&, w] {
    w->LGrid->setCurrentColumn(0);
    Key(*w, Qt::Key_Return);
    edited = t.state() == DatasetState::Edit && w->LGrid->cellEditorOpen();
    Type(*w, QStringLiteral("Z"));
    Key(*w, Qt::Key_Return, Qt::AltModifier);
  });
  TLForm *held = w;
  EXPECT_EQ(TLForm::ChooseAndFree(held, 0, 2), 2);
  EXPECT_TRUE(edited);
  // The editor opened by Enter holds the cell's text selected: the typed letter replaced it.
  EXPECT_EQ(Names("DANE.1"), (QStringList{"Alfa", "Z", "Gamma"}));
}

TEST_F(GridEditingTest, MouseMovesOverTheWindowAndItsToolBarClearTheLastDeactivatedWindow) {
  QStringList names;
  ListHooks().setLastDeactivatedForm = [&](const QString &name) { names << name; };
  GridListF w(&t, kColumns);
  Show(w);
  names.clear();
  QTest::mouseMove(w.ToolBar, QPoint(w.ToolBar->width() - 5, 5));
  QMouseEvent move(QEvent::MouseMove, QPointF(5, 5), QPointF(5, 5), Qt::NoButton, Qt::NoButton,
                   Qt::NoModifier);
  QCoreApplication::sendEvent(w.ToolBar, &move);
  ASSERT_FALSE(names.isEmpty());
  EXPECT_TRUE(names.back().isEmpty());
  names.clear();
  QMouseEvent onForm(QEvent::MouseMove, QPointF(1, 1), QPointF(1, 1), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
  QCoreApplication::sendEvent(&w, &onForm);
  ASSERT_EQ(names.size(), 1);
  EXPECT_TRUE(names.front().isEmpty());
  w.close();
}

TEST_F(GridEditingTest, ANewRowOnTheRecordPageShowsItsTimingWhileDiagnosticsAreOn) {
  GridRecordF w(&t);
  w.ShowModeless();
  QTest::keyClick(w.LGrid, Qt::Key_Insert);
  EXPECT_EQ(w.PGroupBox->title(), QStringLiteral("Nowa pozycja")) << "diagnostics off";
  t.cancel();
  Vars().DiagnosticsOn = true;
  w.SetActivePage(w.Lista);
  QTest::keyClick(w.LGrid, Qt::Key_Insert);
  ASSERT_EQ(t.state(), DatasetState::Insert);
  const QString title = w.PGroupBox->title();
  EXPECT_TRUE(title.startsWith(QStringLiteral("Nowa pozycja ("))) << title.toStdString();
  EXPECT_TRUE(title.endsWith(QStringLiteral(" ms)"))) << title.toStdString();
  EXPECT_EQ(title.count(QStringLiteral(" ms)")), 1);
  t.cancel();
  w.close();
}

// ---------------------------------------------------------------- highlights by the mouse

class GridClicksTest : public ZTableTest {
protected:
  void SetUp() override {
    ZTableTest::SetUp();
    TableDef d;
    d.name = QStringLiteral("Zlecenia.DB");
    d.fields = {{QStringLiteral("@I"), FieldType::AutoInc, 0, false},
                {QStringLiteral("Nazwa"), FieldType::Alpha, 40, false},
                {QStringLiteral("@P"), FieldType::Long, 0, false},
                {QStringLiteral("@PS"), FieldType::Alpha, 40, false}};
    d.indexes = {{QString(), {QStringLiteral("@I")}, true, false, false, true}};
    Database &db = FolderDatabase(Folder("DANE.1"));
    db.createTable(d);
    for (int i = 0; i < 8; ++i)
      db.exec(QStringLiteral("INSERT INTO \"Zlecenia.DB\" (\"Nazwa\", \"@P\") VALUES (?, 0)"),
              {QStringLiteral("Z%1").arg(i)});
    t.setName(QStringLiteral("ZlecT"));
    t.setTableName(QStringLiteral("Zlecenia.DB"));
  }
  void TearDown() override {
    t.close();
    ZTableTest::TearDown();
  }
  // The rows highlighted for the current user, by name.
  QStringList Highlighted() {
    QStringList out;
    Statement st = FolderDatabase(Folder("DANE.1"))
                       .prepare(QStringLiteral("SELECT \"Nazwa\" FROM \"Zlecenia.DB\" WHERE \"@P\" & 1 "
                                               "ORDER BY \"@I\""));
    while (st.step())
      out << st.column(0).toString();
    return out;
  }
  static void Click(TLForm &w, int row, Qt::KeyboardModifiers mods) {
    const QRect r = w.LGrid->visualRect(w.LGrid->model()->index(row, 0));
    QTest::mouseClick(w.LGrid->viewport(), Qt::LeftButton, mods, r.center());
  }

  ScriptedUser user;
  ZTable t;
};

TEST_F(GridClicksTest, CtrlClickTogglesARowAndShiftClickTheRowsBackToThePreviousClick) {
  GridListF w(&t, {{QStringLiteral("Nazwa"), {}, 0}});
  w.CellEditing = false;
  w.ShowModeless();
  ASSERT_TRUE(t.isOpen());
  ASSERT_GE(w.LGrid->gridModel()->rowCount(), 8);
  Click(w, 1, Qt::NoModifier);
  EXPECT_TRUE(Highlighted().isEmpty()) << "a plain click highlights nothing";
  // Shift-click below the previous click: the rows between, both ends included.
  Click(w, 4, Qt::ShiftModifier);
  EXPECT_EQ(Highlighted(), (QStringList{"Z1", "Z2", "Z3", "Z4"}));
  EXPECT_EQ(Name(t), QStringLiteral("Z4")) << "the grid stays on the clicked row";
  // Ctrl-click toggles the clicked row alone.
  Click(w, 2, Qt::ControlModifier);
  EXPECT_EQ(Highlighted(), (QStringList{"Z1", "Z3", "Z4"}));
  // Shift-click above the previous (Ctrl-)click: rows 0 to 2 each toggled once.
  Click(w, 0, Qt::ShiftModifier);
  EXPECT_EQ(Highlighted(), (QStringList{"Z0", "Z2", "Z3", "Z4"}));
  EXPECT_EQ(Name(t), QStringLiteral("Z0"));
  // The grid paints what the table holds.
  EXPECT_TRUE(w.LGrid->model()->index(0, 0).data(TGridModel::HighlightRole).toBool());
  EXPECT_FALSE(w.LGrid->model()->index(1, 0).data(TGridModel::HighlightRole).toBool());
  w.close();
}

} // namespace
