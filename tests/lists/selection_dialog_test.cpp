// The selection dialog "SELEKCJA" over a list window: the keypad + and the "Filtr" button open it in
// their modes, the command group follows the conditions, a run highlights the rows found and shows
// only the highlighted ones, a refused row keeps the dialog's text, the conditions stay for the next
// call, and the report mode reads back triples whose values hold a double quote.
#include "data/tdm_fixture.h"

#include "foundation/highlight_rules.h"
#include "lists/ui/lform.h"
#include "lists/ui/selection_dialog.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

// Drives the real dialog through its widgets and checks the outcome in the window, the table
// object and the database. A window test queues its scripted answers and an action for the dialog,
// then presses a key or button on the list window; that call returns once the modal run is over,
// so the checks after it see the finished state. The fixture builds two tables with the same five
// rows, one with the @P column and one without. The dialog is one shared object that keeps its
// conditions between calls, so it is deleted after each test.
inline void PrintTo(const QString &s, std::ostream *os) {
  *os << '"' << s.toStdString() << '"';
}

namespace dz::test {
namespace {

TableDef ListTable(const QString &name, bool withP) {
  TableDef t;
  t.name = name;
  t.fields = {{QStringLiteral("@I"), FieldType::AutoInc, 0, false},
              {QStringLiteral("Nazwa"), FieldType::Alpha, 40, false},
              {QStringLiteral("Ilosc"), FieldType::Long, 0, false}};
  // The lowest bit of @P is the row's highlight; a table without this column gets the dialog's
  // highlight group disabled.
  if (withP)
    t.fields.push_back({QStringLiteral("@P"), FieldType::Long, 0, false});
  t.indexes = {{QString(), {QStringLiteral("@I")}, true, false, false, true}};
  return t;
}

class SelectionListF : public TLForm {
public:
  explicit SelectionListF(ZTable *t) : table(t) {
    setObjectName(QStringLiteral("SelectionListF"));
    IniSection = QStringLiteral("Test");
    NeedsFirm = false;
    SetGridColumns({{QStringLiteral("Nazwa"), {}, 0}});
    setWindowTitle(QStringLiteral("Pozycje"));
  }
  // Not owned: it points at a table of the test, which has to outlive the window.
  ZTable *table;

protected:
  // The table is attached at show time. SetUp() does not open it, so the isOpen() checks after
  // ShowModeless() confirm that this step worked.
  void BeforeShow() override { SetTable(table); }
};

// Runs the action inside the dialog's modal run.
void During(std::function<void(TQueryF &)> action) {
  // The zero timer fires once an event loop runs, here the dialog's modal one, so During() has to
  // be called before the key or click that opens the dialog. The action is captured by copy
  // because During() has returned by then; the test's locals it refers to are still alive, since
  // the opening call is still on the stack.
  QTimer::singleShot(0, [action] {
    auto *d = qobject_cast<TQueryF *>(QApplication::activeModalWidget());
    if (!d) {
      ADD_FAILURE() << "no selection dialog";
      return;
    }
    action(*d);
    // An action that leaves the dialog open, or an ASSERT that ends the action early, would
    // otherwise keep the modal run going and hang the test.
    if (d->isVisible())
      d->reject();
  });
}

QStringList VisibleCommands(TQueryF &d) {
  QStringList out;
  // isVisibleTo() asks whether the button would show if its group did, so the answer depends on
  // the button's own hidden state and not on whether the dialog is on screen.
  for (QRadioButton *b : d.HighlightItems)
    if (b->isVisibleTo(d.HighlightBox))
      out << b->text();
  return out;
}

class SelectionDialogTest : public TdmTest {
protected:
  void SetUp() override {
    TdmTest::SetUp();
    MakeDatabase();
    Database &bin = Db(QStringLiteral("BIN"));
    bin.createTable(ListTable(QStringLiteral("Lista.DB"), true));
    bin.createTable(ListTable(QStringLiteral("BezP.DB"), false));
    // Inserted in this order, the rows get @I 1 to 5 and Ilosc 0 to 4. "ad" as a prefix finds 1, 2
    // and 5; the quotes inside the last name serve the report test.
    const char *names[] = {"Adam", "Adrian", "Beata", "Celina", "Ada \"Mała\""};
    for (int i = 0; i < 5; ++i) {
      bin.exec(QStringLiteral("INSERT INTO \"Lista.DB\" (\"Nazwa\", \"Ilosc\", \"@P\") VALUES (?, ?, 0)"),
               {QString::fromUtf8(names[i]), i});
      bin.exec(QStringLiteral("INSERT INTO \"BezP.DB\" (\"Nazwa\", \"Ilosc\") VALUES (?, ?)"),
               {QString::fromUtf8(names[i]), i});
    }
    t.Bin = true;
    t.setName(QStringLiteral("ListaT"));
    t.setTableName(QStringLiteral("Lista.DB"));
  }
  void TearDown() override {
    // Conditions left in the shared dialog would show up in the next test, which expects a query
    // without WHERE at its start.
    delete TQueryF::Instance();
    t.close();
    TdmTest::TearDown();
  }
  std::vector<int> Marked() {
    std::vector<int> out;
    // Reads the stored rows directly, not through the window's filtered view. The mask leaves
    // other bits of @P out of account, and the ordering lets the tests compare whole vectors.
    Statement st =
        Db(QStringLiteral("BIN"))
            .prepare(QStringLiteral("SELECT \"@I\" FROM \"Lista.DB\" WHERE (\"@P\" & 1) <> 0 ORDER BY 1"));
    while (st.step())
      out.push_back(st.column(0).toInt());
    return out;
  }
  ZTable t;
};

TEST_F(SelectionDialogTest, KeypadPlusHighlightsTheRowsFoundAndShowsThemAlone) {
  SelectionListF w(&t);
  w.ShowModeless();
  ASSERT_TRUE(t.isOpen());
  user.Clear();
  user.Answer(IdYes, QStringLiteral("Podświetlić znalezione pozycje i pokazać TYLKO PODŚWIETLONE?"));
  QStringList before, after;
  // Each flag starts as the opposite of what is expected, so the test also fails if the action
  // does not run.
  bool wyzerujBefore = true, wyzerujAfter = false;
  QString sqlBefore, sqlAfter;
  During([&](TQueryF &d) {
    EXPECT_EQ(d.Mode(), 0);
    EXPECT_EQ(d.windowTitle(), QStringLiteral("SELEKCJA"));
    before = VisibleCommands(d);
    wyzerujBefore = d.WyzerujBtn->isEnabled();
    sqlBefore = d.QueryString->toPlainText();
    EXPECT_TRUE(d.HighlightItems[0]->isChecked());
    const int row = d.RowOf(QStringLiteral("Nazwa"));
    ASSERT_GE(row, 0);
    // Column 2 holds the operator's combo box and column 3 the value. The query text and the
    // commands are read right after these edits, with no run in between, so they must follow each
    // edit at once.
    qobject_cast<QComboBox *>(d.Grid->cellWidget(row, 2))->setCurrentText(QStringLiteral("zaczyna się od"));
    d.Grid->item(row, 3)->setText(QStringLiteral("ad"));
    after = VisibleCommands(d);
    wyzerujAfter = d.WyzerujBtn->isEnabled();
    sqlAfter = d.QueryString->toPlainText();
    d.Zaznaczone->click();
    EXPECT_FALSE(d.isVisible());
  });
  QTest::keyClick(w.LGrid, Qt::Key_Plus, Qt::KeypadModifier);
  EXPECT_EQ(before, (QStringList{"Podświetl", "Odświetl", "Nie zmieniaj"}));
  EXPECT_FALSE(wyzerujBefore);
  EXPECT_EQ(sqlBefore, QStringLiteral("SELECT A.'@I' FROM Lista.DB A"));
  EXPECT_EQ(after, (QStringList{"Podświetl", "Odświetl"}));
  EXPECT_TRUE(wyzerujAfter);
  // The value is upper-cased to match UPPER() on the field, and the prefix operator adds % at the
  // end only: "ad" becomes "AD%".
  EXPECT_EQ(sqlAfter, QStringLiteral("SELECT A.'@I' FROM Lista.DB A WHERE UPPER(A.'Nazwa') LIKE \"AD%\""));
  EXPECT_EQ(Marked(), (std::vector<int>{1, 2, 5}));
  EXPECT_TRUE(t.HighlightedOnly);
  EXPECT_EQ(t.recordCount(), 3);
  EXPECT_TRUE(w.windowTitle().endsWith(QStringLiteral(" - TYLKO PODŚWIETLONE")));

  // The "Filtr" button: the conditions kept, "Nie zmieniaj" not offered with them; "Odświetl" and
  // "&Wszystkie" clear the rows found and show all rows.
  user.Answer(IdYes, QStringLiteral("Odświetlić znalezione pozycje i pokazać WSZYSTKIE?"));
  QString kept;
  During([&](TQueryF &d) {
    EXPECT_EQ(d.Mode(), 2);
    kept = d.QueryString->toPlainText();
    EXPECT_EQ(VisibleCommands(d), (QStringList{"Podświetl", "Odświetl"}));
    // In this mode with conditions kept, the command is picked explicitly; the scripted question
    // above contains its name, so a wrong choice would leave that answer unused.
    d.HighlightItems[1]->setChecked(true);
    d.Wszystkie->click();
  });
  w.ToolButtons[QueryBtn]->click();
  EXPECT_EQ(kept, sqlAfter);
  EXPECT_TRUE(Marked().empty());
  EXPECT_FALSE(t.HighlightedOnly);
  EXPECT_EQ(t.recordCount(), 5);
  EXPECT_EQ(user.pendingAnswers(), 0);
  // One message for each run. Both count 3 because the second run finds the same rows and clears
  // the highlight the first one set.
  EXPECT_EQ(user.texts().filter(QStringLiteral("OK. Znaleziono")),
            (QStringList{"OK. Znaleziono 3 pozycje.\nZmieniono podświetlenie 3 pozycji.",
                         "OK. Znaleziono 3 pozycje.\nZmieniono podświetlenie 3 pozycji."}));
}

// "Filtr" without conditions: the three commands shown whole, inside their group and the dialog;
// choosing "Podświetl" leaves "Nie zmieniaj" there.
TEST_F(SelectionDialogTest, TheCommandsAreShownWholeAndStayWhileChosen) {
  SelectionListF w(&t);
  w.ShowModeless();
  ASSERT_TRUE(t.isOpen());
  QStringList cut, shown;
  During([&](TQueryF &d) {
    EXPECT_EQ(d.Mode(), 2);
    EXPECT_TRUE(d.HighlightItems[2]->isChecked());
    // rect() and a child's geometry() share the parent's coordinates, so contains() detects a
    // button cut off by the group's edge. The width check catches a caption squeezed inside it.
    const QRect inside = d.HighlightBox->rect();
    for (QRadioButton *b : d.HighlightItems)
      if (b->width() < b->sizeHint().width() || !inside.contains(b->geometry()))
        cut << b->text();
    if (!d.rect().contains(d.HighlightBox->geometry()) || !d.rect().contains(d.ShowBox->geometry()))
      cut << d.HighlightBox->title();
    d.HighlightItems[0]->click();
    shown = VisibleCommands(d);
  });
  w.ToolButtons[QueryBtn]->click();
  EXPECT_TRUE(cut.isEmpty()) << cut.join(',').toStdString();
  EXPECT_EQ(shown, (QStringList{"Podświetl", "Odświetl", "Nie zmieniaj"}));
}

TEST_F(SelectionDialogTest, ClearingRefusalsAndNoConditions) {
  SelectionListF w(&t);
  w.ShowModeless();
  user.Clear();
  user.Answer(IdYes, QStringLiteral("Wyzerować wszystkie warunki i wartości?"));
  // The same question is answered twice, No and then Yes, to match the two clicks on Zaznaczone
  // below.
  user.Answer(IdNo, QStringLiteral("Odświetlić WSZYSTKIE pozycje i pokazać TYLKO PODŚWIETLONE?"));
  user.Answer(IdYes, QStringLiteral("Odświetlić WSZYSTKIE pozycje i pokazać TYLKO PODŚWIETLONE?"));
  // All five rows start highlighted, so an empty Marked() at the end proves that the run cleared
  // the whole table.
  Db(QStringLiteral("BIN")).exec(QStringLiteral("UPDATE \"Lista.DB\" SET \"@P\" = 1"));
  During([&](TQueryF &d) {
    const int ilosc = d.RowOf(QStringLiteral("Ilosc"));
    EXPECT_EQ(d.Grid->item(ilosc, 3)->text(), QStringLiteral("0"));
    // "12a" is no whole number, so the row is refused with a message and the next call can still
    // commit 2 to the same row.
    EXPECT_FALSE(d.CommitRow(ilosc, QStringLiteral(">"), QStringLiteral("12a")));
    EXPECT_TRUE(d.CommitRow(ilosc, QStringLiteral(">"), QStringLiteral("2")));
    EXPECT_EQ(d.QueryString->toPlainText(),
              QStringLiteral("SELECT A.'@I' FROM Lista.DB A WHERE A.'Ilosc'>2"));
    d.WyzerujBtnClick();
    EXPECT_EQ(d.Grid->item(ilosc, 3)->text(), QStringLiteral("0"));
    EXPECT_EQ(d.QueryString->toPlainText(), QStringLiteral("SELECT A.'@I' FROM Lista.DB A"));
    EXPECT_FALSE(d.WyzerujBtn->isEnabled());
    // No keeps the dialog open; Yes with no conditions handles the whole table.
    d.Zaznaczone->click();
    EXPECT_TRUE(d.isVisible());
    d.Zaznaczone->click();
  });
  // The action picks no command, yet the question says "Odświetlić": the keypad minus opens the
  // dialog with that one chosen.
  QTest::keyClick(w.LGrid, Qt::Key_Minus, Qt::KeypadModifier);
  EXPECT_TRUE(Marked().empty());
  EXPECT_TRUE(user.texts().contains(QStringLiteral("Niedozwolona wartość: 12a")))
      << qPrintable(user.texts().join("|"));
  EXPECT_EQ(user.pendingAnswers(), 0);
}

TEST_F(SelectionDialogTest, ATableWithoutHighlightsOnlyShows) {
  ZTable plain;
  plain.Bin = true;
  plain.setTableName(QStringLiteral("BezP.DB"));
  SelectionListF w(&plain);
  w.ShowModeless();
  user.Clear();
  // With no highlight to change, the question names only the rows to show.
  user.Answer(IdYes, QStringLiteral("Pokazać WSZYSTKIE pozycje?"));
  bool enabled = true;
  During([&](TQueryF &d) {
    enabled = d.HighlightBox->isEnabled();
    d.CommitRow(d.RowOf(QStringLiteral("Nazwa")), QStringLiteral("="), QStringLiteral("beata"));
    d.Wszystkie->click();
  });
  w.ToolButtons[QueryBtn]->click();
  EXPECT_FALSE(enabled);
  EXPECT_EQ(user.pendingAnswers(), 0);
  w.close();
  plain.close();
}

TEST_F(SelectionDialogTest, ReportModeReadsAndWritesTriples) {
  // No list window is shown in this test, so nothing else opens the table before the dialog reads
  // its fields.
  t.EnsureOpen();
  TQueryF *d = TQueryF::Instance();
  d->ListForm = nullptr;
  d->ReportTable = &t;
  // Each triple is operator, value, field, with every item quoted and followed by a comma, the
  // last one too. A quote inside a value is doubled, so the second item reads as "Mała" with its
  // quotes being part of the value.
  d->ReportConditions = QStringLiteral("\"zawiera\",\"\"\"Mała\"\"\",\"Nazwa\",\">=\",\"1\",\"Ilosc\",");
  bool sqlShown = true, okShown = false;
  QString triples, sql;
  QTimer::singleShot(0, [&] {
    sqlShown = d->QueryString->isVisible();
    okShown = d->OkBtn->isVisible();
    triples = d->Conditions.Triples();
    sql = d->QueryString->toPlainText();
    d->OkBtn->click();
  });
  EXPECT_EQ(d->Execute(3), QDialog::Accepted);
  EXPECT_FALSE(sqlShown);
  EXPECT_TRUE(okShown);
  EXPECT_EQ(triples, d->ReportConditions);
  EXPECT_EQ(sql,
            QStringLiteral("SELECT A.'@I' FROM Lista.DB A WHERE UPPER(A.'Nazwa') LIKE \"%\"\"MAŁA\"\"%\" AND "
                           "A.'Ilosc'>=1"));
  // Only the last row passes both conditions: its name contains the quoted word and its Ilosc is
  // 4, so the result is @I 5.
  std::vector<qint64> found = RunSelectionQuery(t, sql);
  EXPECT_EQ(found, std::vector<qint64>{5});
}

} // namespace
} // namespace dz::test
