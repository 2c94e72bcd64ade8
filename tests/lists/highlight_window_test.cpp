// A list window's highlight commands: the keys of the "Podświetlenia" menu, the highlighted-only view
// with its caption, a definition saved and read back through the window's menu, and the definitions
// dialog with its two modes, warnings and delete rights.
#include "data/tdm_fixture.h"

#include "foundation/highlight_rules.h"
#include "lists/list_hooks.h"
#include "lists/saved_highlights.h"
#include "lists/ui/highlight_definitions_dialog.h"
#include "lists/ui/lform.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

// GoogleTest finds PrintTo through the namespace of the argument's type. QString lives in the
// global namespace, so this has to stand outside dz::test; failures then show the text in quotes.
inline void PrintTo(const QString &s, std::ostream *os) {
  *os << '"' << s.toStdString() << '"';
}

namespace dz::test {
namespace {

const QString kList = QStringLiteral("Lista.DB");

// "@P" holds the highlight bits, so a table made with withP false is one that cannot be
// highlighted.
TableDef ListTable(const QString &name, bool withP) {
  TableDef t;
  t.name = name;
  t.fields = {{QStringLiteral("@I"), FieldType::AutoInc, 0, false}, {QStringLiteral("Nazwa"), FieldType::Alpha, 40, false}};
  if (withP)
    t.fields.push_back({QStringLiteral("@P"), FieldType::Long, 0, false});
  t.indexes = {{QString(), {QStringLiteral("@I")}, true, false, false, true}};
  return t;
}

// The smallest list window that can be shown. Its object name is the key under which definitions
// are stored and looked up, so it has to match the window name the tests pass to Define and
// Execute. The table stays with the caller and has to outlive the window.
class HighlightListF : public TLForm {
public:
  explicit HighlightListF(ZTable *t) : table(t) {
    setObjectName(QStringLiteral("HighlightListF"));
    IniSection = QStringLiteral("Test");
    NeedsFirm = false;
    SetGridColumns({{QStringLiteral("Nazwa"), {}, 0}});
    setWindowTitle(QStringLiteral("Żółte pozycje"));
  }
  ZTable *table;

protected:
  // The table is handed over as the window is being shown. SetUp leaves it closed, and the tests
  // check after ShowModeless that it is open.
  void BeforeShow() override { SetTable(table); }
};

// Runs the action inside the next modal run.
void During(std::function<void()> action) {
  // A zero timer fires when an event loop next runs, which here is the dialog's own. During
  // therefore has to come before the call that opens the dialog, since that call does not return
  // until the dialog closes, and the action has to close it.
  QTimer::singleShot(0, std::move(action));
}

TfrmPodswOdczyt *Dialog() {
  // Null when no modal window is up and also when the modal window is of another type.
  return qobject_cast<TfrmPodswOdczyt *>(QApplication::activeModalWidget());
}

// The tests begin as user 1, ADMIN, with six rows in each of two tables and nothing highlighted.
// Other users are played by Define and SetCurrentUserNo.
class HighlightWindowTest : public TdmTest {
protected:
  void SetUp() override {
    TdmTest::SetUp();
    MakeDatabase();
    Database &bin = Db(QStringLiteral("BIN"));
    bin.createTable(ListTable(kList, true));
    bin.createTable(ListTable(QStringLiteral("BezP.DB"), false));
    // Each table is filled in the same order, so "@I" runs from 1 to 6 and the tests can name rows
    // by it.
    for (int i = 1; i <= 6; ++i) {
      bin.exec(QStringLiteral("INSERT INTO \"Lista.DB\" (\"Nazwa\", \"@P\") VALUES (?, 0)"), {QStringLiteral("W%1").arg(i)});
      bin.exec(QStringLiteral("INSERT INTO \"BezP.DB\" (\"Nazwa\") VALUES (?)"), {QStringLiteral("B%1").arg(i)});
    }
    DM = &Dm(); // the program's central data module, as the windows reach it
    // Define appends to this table directly, so it has to be open before any window or dialog asks
    // for it.
    Dm().DefPodswT.EnsureOpen();
    t.Bin = true;
    t.setName(QStringLiteral("ListaT"));
    t.setTableName(kList);
  }
  void TearDown() override {
    // The dialog is one shared instance that keeps its state between runs, such as the ticked box
    // for all users, so it is removed before the next test.
    delete frmPodswOdczyt();
    ListHooks() = {};
    // The table is a member and outlives TearDown, so it is closed here, before the base class
    // takes its own part down.
    t.close();
    TdmTest::TearDown();
  }
  // Reads the stored bits with a statement of its own, past the window's table and its filters, so
  // the result is what has been saved and not what the grid shows. A row counts when the given
  // user's bit is set, whatever other bits "@P" holds.
  std::vector<int> Marked(int userNo = 1) {
    std::vector<int> out;
    Statement st = Db(QStringLiteral("BIN"))
                       .prepare(QStringLiteral("SELECT \"@I\" FROM \"Lista.DB\" WHERE (\"@P\" & ?) <> 0 ORDER BY 1"));
    st.bind(1, QVariant::fromValue<qint64>(HighlightBit(userNo)));
    while (st.step())
      out.push_back(st.column(0).toInt());
    return out;
  }
  // A definition stored as its author's program stores it ("Name (AUTHOR)").
  void Define(const QString &window, int userNo, const QString &name) {
    const QString was = Vars().UserName;
    // "Cudze (JAN)" gives "JAN)" after the bracket and "JAN" once the last character is cut. The
    // name therefore needs exactly one "(" and has to end with ")". The user name is switched for
    // the length of the post and put back afterwards.
    Vars().UserName = name.section(QLatin1Char('('), 1).chopped(1);
    ZTable &d = Dm().DefPodswT;
    d.append();
    d.fieldByName(QStringLiteral("FormName")).setString(window);
    d.fieldByName(QStringLiteral("UserId")).setInteger(userNo);
    d.fieldByName(QStringLiteral("Nazwa")).setString(name);
    d.fieldByName(QStringLiteral("@Memo")).setValue(QByteArray(","));
    d.post();
    Vars().UserName = was;
  }
  static QStringList Items(QComboBox *c) {
    QStringList out;
    for (int i = 0; i < c->count(); ++i)
      out << c->itemText(i);
    return out;
  }
  ZTable t;
};

TEST_F(HighlightWindowTest, MenuKeysAndTheHighlightedOnlyView) {
  HighlightListF w(&t);
  w.ShowModeless();
  ASSERT_TRUE(t.isOpen());
  // Plus and minus on the numeric pad arrive with the keypad modifier besides Ctrl, so both are
  // passed.
  const Qt::KeyboardModifiers ctrlPad = Qt::ControlModifier | Qt::KeypadModifier;
  EXPECT_TRUE(w.GridKey(Qt::Key_A, Qt::ControlModifier));
  EXPECT_EQ(Marked().size(), 6u);
  EXPECT_TRUE(w.GridKey(Qt::Key_N, Qt::ControlModifier));
  EXPECT_TRUE(Marked().empty());
  t.first();
  // Shift+Down marks the row it leaves and then steps down: two presses from row 1 mark rows 1 and
  // 2, not 3.
  w.GridKey(Qt::Key_Down, Qt::ShiftModifier);
  w.GridKey(Qt::Key_Down, Qt::ShiftModifier);
  EXPECT_EQ(Marked(), (std::vector<int>{1, 2}));
  // Ctrl+C inverts the marks, so 1 and 2 become 3, 4, 5 and 6.
  EXPECT_TRUE(w.GridKey(Qt::Key_C, Qt::ControlModifier));
  EXPECT_EQ(Marked(), (std::vector<int>{3, 4, 5, 6}));

  w.GridKey(Qt::Key_Plus, ctrlPad);
  EXPECT_EQ(w.windowTitle(), QStringLiteral("Żółte pozycje - TYLKO PODŚWIETLONE"));
  EXPECT_TRUE(t.HighlightedOnly);
  EXPECT_EQ(t.recordCount(), 4);
  w.GridKey(Qt::Key_Plus, ctrlPad); // already on: nothing
  EXPECT_EQ(w.windowTitle(), QStringLiteral("Żółte pozycje - TYLKO PODŚWIETLONE"));
  w.GridKey(Qt::Key_Minus, ctrlPad);
  EXPECT_EQ(w.windowTitle(), QStringLiteral("Żółte pozycje"));
  EXPECT_EQ(t.recordCount(), 6);

  // With a caption base the caption returns to it; the view's filter sits on the window's own.
  w.CaptionBase = QStringLiteral("Baza");
  t.PropertyFilter = QStringLiteral("[@I] > 3");
  w.ApplyFilter(false);
  // 0 switches the highlighted-only view on and 1 switches it off. Rows 3 to 6 are highlighted and
  // the window's filter keeps those above 3, which leaves 4, 5 and 6.
  w.ShowHighlighted(0);
  EXPECT_EQ(w.windowTitle(), QStringLiteral("Baza - TYLKO PODŚWIETLONE"));
  EXPECT_EQ(t.recordCount(), 3);
  // The "(maj)" shows which way the caption is restored: cutting the suffix would leave "Baza
  // (maj)", while going back to the base gives "Baza".
  w.setWindowTitle(QStringLiteral("Baza (maj) - TYLKO PODŚWIETLONE"));
  w.ShowHighlighted(1);
  EXPECT_EQ(w.windowTitle(), QStringLiteral("Baza"));
  // Still three, now by the window's own filter alone, which the switch must not take away.
  EXPECT_EQ(t.recordCount(), 3);

  // The close switches the view off.
  w.ShowHighlighted(0);
  w.close();
  EXPECT_FALSE(t.HighlightedOnly);
}

TEST_F(HighlightWindowTest, CaptionCutByCharactersAndATableWithoutHighlights) {
  // Declared before the window, so that it is destroyed after it.
  ZTable plain;
  plain.Bin = true;
  plain.setTableName(QStringLiteral("BezP.DB"));
  HighlightListF w(&plain);
  w.ShowModeless();
  ASSERT_TRUE(plain.isOpen());
  // Without "@P" only the flag and the caption change: no suffix added, no row hidden.
  w.ShowHighlighted(0);
  EXPECT_TRUE(plain.HighlightedOnly);
  EXPECT_EQ(w.windowTitle(), QStringLiteral("Żółte pozycje"));
  EXPECT_EQ(plain.recordCount(), 6);
  // Even with filtering turned on by hand, the highlighted-only flag must not hide rows of a table
  // without "@P".
  plain.setFiltered(true);
  EXPECT_EQ(plain.recordCount(), 6);
  // A suffix without a caption base is cut as 21 characters, Polish letters or not.
  w.setWindowTitle(QStringLiteral("Źródła - TYLKO PODŚWIETLONE"));
  // The caption was written by hand because switching on adds no suffix here. It has 27
  // characters, and 27 - 21 leaves the six of "Źródła"; in UTF-8 the suffix takes 22 bytes, so a
  // cut by bytes would go wrong.
  w.ShowHighlighted(1);
  EXPECT_FALSE(plain.HighlightedOnly);
  EXPECT_EQ(w.windowTitle(), QStringLiteral("Źródła"));
  w.close();
  plain.close();
}

TEST_F(HighlightWindowTest, DefinitionSavedAndReadBackThroughTheMenu) {
  HighlightListF w(&t);
  w.ShowModeless();
  t.first();
  w.GridKey(Qt::Key_Down, Qt::ShiftModifier);
  w.GridKey(Qt::Key_Down, Qt::ShiftModifier);
  ASSERT_EQ(Marked(), (std::vector<int>{1, 2}));
  // The menu's items are enabled on a table with "@P" (a shortcut key refreshes the menu).
  w.GridKey(Qt::Key_F5, Qt::ControlModifier);
  EXPECT_TRUE(w.MenuItems[size_t(GridMenuItem::ZapiszPodswietlenia)]->isEnabled());
  EXPECT_TRUE(w.MenuItems[size_t(GridMenuItem::OdczytajPodswietlenia)]->isEnabled());
  QString label, caption;
  // Starts as true, so that the check below fails if the action never reaches the dialog.
  bool listShown = true;
  During([&] {
    TfrmPodswOdczyt *d = Dialog();
    ASSERT_NE(d, nullptr);
    label = d->lblRejestr->text();
    caption = d->windowTitle();
    listShown = d->cbDefinicja->isVisible() || d->chkUserAll->isVisible() || d->btnKasuj->isVisible();
    // "Pierwsze dwie" has 13 characters, so its last letter is not accepted. The author is then
    // added to the name, which gives "Pierwsze dwi (ADMIN)".
    QTest::keyClicks(d->eNazwa, QStringLiteral("Pierwsze dwie"));
    d->btnOk->click();
  });
  w.RunAction(ListAction::SaveHighlights, 0);
  EXPECT_EQ(label, QStringLiteral("Podaj nazwę"));
  EXPECT_EQ(caption, QStringLiteral("Zapis definicji podświetlenia"));
  EXPECT_FALSE(listShown);
  ASSERT_TRUE(LocateDefinition(Dm().DefPodswT, w.objectName(), QStringLiteral("Pierwsze dwi (ADMIN)"), false, 1))
      << "the name edit takes 12 characters";

  // The marks are cleared so that finding 1 and 2 again can come from the stored definition alone.
  w.GridKey(Qt::Key_N, Qt::ControlModifier);
  ASSERT_TRUE(Marked().empty());
  QStringList offered;
  During([&] {
    TfrmPodswOdczyt *d = Dialog();
    ASSERT_NE(d, nullptr);
    offered = Items(d->cbDefinicja);
    caption = d->windowTitle();
    // OK is pressed without choosing anything: the single definition on offer is already the
    // selected one.
    d->btnOk->click();
  });
  w.RunAction(ListAction::ReadHighlights, 0);
  EXPECT_EQ(offered, QStringList{QStringLiteral("Pierwsze dwi (ADMIN)")});
  EXPECT_EQ(caption, QStringLiteral("Odczyt definicji podświetlenia"));
  EXPECT_EQ(Marked(), (std::vector<int>{1, 2}));
  // The marks have to reach the open grid as well as the database.
  EXPECT_TRUE(w.LGrid->model()->index(0, 0).data(TGridModel::HighlightRole).toBool());
  w.close();
}

TEST_F(HighlightWindowTest, ReadModeWarningsAndTheAllUsersBox) {
  Define(QStringLiteral("HighlightListF"), 2, QStringLiteral("Cudze (JAN)"));
  TfrmPodswOdczyt *d = TfrmPodswOdczyt::Instance(Dm().DefPodswT);
  QStringList before, after;
  During([&] {
    ASSERT_EQ(Dialog(), d);
    before = Items(d->cbDefinicja);
    EXPECT_FALSE(d->btnKasuj->isEnabled());
    // Ticking the box refills the list while the dialog is running, and user 2's definition
    // appears.
    d->chkUserAll->click();
    after = Items(d->cbDefinicja);
    EXPECT_TRUE(d->btnKasuj->isEnabled()) << "user 1 deletes any user's definition";
    d->btnCancel->click();
  });
  EXPECT_EQ(d->Execute(QStringLiteral("HighlightListF"), false), QDialog::Rejected);
  // The warning does not keep the dialog from opening, since the box can still bring up
  // definitions of other users.
  EXPECT_EQ(user.texts(), QStringList{"Brak definicji podświetleń w tym oknie dla bieżącego użytkownika."});
  EXPECT_TRUE(before.isEmpty());
  EXPECT_EQ(after, QStringList{"Cudze (JAN)"});

  // The box stays ticked: a window without any definition warns and shows nothing.
  user.Clear();
  bool shown = false;
  During([&] { shown = Dialog() != nullptr; });
  EXPECT_EQ(d->Execute(QStringLiteral("InneF"), false), QDialog::Rejected);
  // No modal loop ran, so the queued action is still waiting. It is run here, while the variable
  // it refers to exists, and finds no dialog.
  QCoreApplication::processEvents();
  EXPECT_FALSE(shown);
  EXPECT_EQ(user.texts(), QStringList{"Brak definicji podświetleń w tym oknie."});
  d->chkUserAll->setChecked(false);
}

TEST_F(HighlightWindowTest, DeletingDefinitionsByTheirAuthorsOrAnAdministrator) {
  Define(QStringLiteral("HighlightListF"), 1, QStringLiteral("Moja (ADMIN)"));
  Define(QStringLiteral("HighlightListF"), 2, QStringLiteral("Cudza (JAN)"));
  TfrmPodswOdczyt *d = TfrmPodswOdczyt::Instance(Dm().DefPodswT);

  // User 3, a plain user: another's definition cannot be deleted.
  SetCurrentUserNo(3);
  d->chkUserAll->setChecked(true);
  During([&] {
    // The change handler is called by hand after the selection, so the button's state is worked
    // out for the chosen definition before it is checked.
    d->cbDefinicja->setCurrentIndex(d->cbDefinicja->findText(QStringLiteral("Cudza (JAN)")));
    d->cbDefinicjaChange();
    EXPECT_FALSE(d->btnKasuj->isEnabled());
    d->btnCancel->click();
  });
  d->Execute(QStringLiteral("HighlightListF"), false);

  // User 2 deletes his own, the last of his list.
  SetCurrentUserNo(2);
  d->chkUserAll->setChecked(false);
  QStringList left;
  During([&] {
    EXPECT_EQ(Items(d->cbDefinicja), QStringList{"Cudza (JAN)"});
    ASSERT_TRUE(d->btnKasuj->isEnabled());
    // The answer has to be laid ready before the click, because the question is asked inside it.
    // After No the definition stays in the list; after Yes it is gone and the button is disabled.
    user.Answer(IdNo, QStringLiteral("Na pewno chcesz usunąć definicję Cudza (JAN)?"));
    d->btnKasuj->click();
    EXPECT_EQ(d->cbDefinicja->count(), 1);
    user.Answer(IdYes, QStringLiteral("Na pewno chcesz usunąć definicję Cudza (JAN)?"));
    d->btnKasuj->click();
    left = Items(d->cbDefinicja);
    EXPECT_FALSE(d->btnKasuj->isEnabled());
    d->btnCancel->click();
  });
  d->Execute(QStringLiteral("HighlightListF"), false);
  EXPECT_TRUE(left.isEmpty());
  // Read for all users, the table still holds the definition of user 1, so the deletion touched
  // nothing but the chosen one.
  EXPECT_EQ(DefinitionNames(Dm().DefPodswT, QStringLiteral("HighlightListF"), true, 1), QStringList{"Moja (ADMIN)"});

  // An administrator may delete another user's definition.
  Define(QStringLiteral("HighlightListF"), 2, QStringLiteral("Druga (JAN)"));
  SetCurrentUserNo(4);
  // User 4 is neither the author nor user 1, so the right to delete can come from this flag alone.
  Vars().UserIsAdmin = true;
  d->chkUserAll->setChecked(true);
  During([&] {
    d->cbDefinicja->setCurrentIndex(d->cbDefinicja->findText(QStringLiteral("Druga (JAN)")));
    d->cbDefinicjaChange();
    EXPECT_TRUE(d->btnKasuj->isEnabled());
    d->btnCancel->click();
  });
  d->Execute(QStringLiteral("HighlightListF"), false);
  d->chkUserAll->setChecked(false);
}

} // namespace
} // namespace dz::test
