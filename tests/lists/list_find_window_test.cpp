// A list window's find dialog, ordering, properties dialog, filter, status bar indicators, row
// counts and working-period key, over the five-row search table.
#include "find_fixture.h"

#include "lists/list_hooks.h"
#include "lists/ui/find_dialog.h"
#include "lists/ui/lform.h"
#include "lists/ui/properties_dialog.h"
#include "support/patience.h"
#include "lists/ui/row_counts_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QKeyEvent>
#include <QFile>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>

// GoogleTest finds this overload through QString's own namespace, the global one, so a failed
// comparison prints the text itself instead of raw bytes.
inline void PrintTo(const QString &s, std::ostream *os) {
  *os << '"' << s.toStdString() << '"';
}

using namespace dz;
using namespace dz::test;

namespace {

// A list window over a table the test owns. It counts the settings callbacks it receives and feeds
// the table a property filter chosen by the test, so the base class can be checked from outside.
class TestFindF : public TLForm {
public:
  explicit TestFindF(ZTable *t) : table(t) {
    setObjectName(QStringLiteral("TestFindF"));
    IniSection = QStringLiteral("TestFind");
    SetGridColumns({{QStringLiteral("Nazwa"), {}, 0}, {QStringLiteral("Ilość"), {}, 0}});
  }
  ZTable *table;
  // Set it before ShowModeless: the filter test expects this text to be part of the table's filter
  // as soon as the window is open, with no dialog run.
  QString property;
  int cancels = 0, befores = 0;
  void AfterCallStatus() override { table->PropertyFilter = property; }
  void BeforeCallStatus() override { ++befores; }
  void CancelCallStatus() override { ++cancels; }

protected:
  void BeforeShow() override { SetTable(table); }
};

// Runs the action inside the next modal run.
void During(std::function<void()> action) {
  // A zero timer fires in the next event loop to run, which is the one the modal dialog starts. So
  // this must be called before the line that opens the dialog, because that line blocks until the
  // dialog closes. Actions that capture locals by reference rely on the dialog being opened and
  // closed within the same scope.
  QTimer::singleShot(0, std::move(action));
}

// Gives null both when no modal window is active and when the active one is of another type, so a
// wrong dialog shows up as a failed null check.
template <class T> T *Modal() {
  return qobject_cast<T *>(QApplication::activeModalWidget());
}

// Keeps the user's settings in memory by standing in for the read and write hooks, so a window can
// be closed, destroyed and built again within one test and still find what it stored.
class ListFindWindowTest : public SearchTableTest {
protected:
  void SetUp() override {
    SearchTableTest::SetUp();
    // Keys are joined as section/key, for example "TestFind/IndexName". A key that was never
    // written, or was removed, gives back the caller's default.
    ListHooks().readUserString = [this](const QString &s, const QString &k, int kind, const QString &def) {
      EXPECT_EQ(kind, 1);
      return stored.value(s + QLatin1Char('/') + k, def);
    };
    ListHooks().writeUserString = [this](const QString &s, const QString &k, int kind, const QString &v) {
      EXPECT_EQ(kind, 1);
      stored[s + QLatin1Char('/') + k] = v;
    };
    PrepareSearch(t);
  }
  // The hooks capture this fixture, so they are emptied before it goes away. The find dialog
  // outlives a single search and remembers its field and search mode, so it is deleted to keep
  // them from reaching the next test.
  void TearDown() override {
    ListHooks() = {};
    delete FindRecDlg();
    t.close();
    SearchTableTest::TearDown();
  }
  // Fills the find dialog when it shows and presses one of its buttons.
  void AnswerFind(const QString &text, const QString &fieldLabel, bool quick,
                  QPushButton *TFindRecDlg::*button, std::function<void(TFindRecDlg &)> more = {}) {
    // Captured by value, since the action runs after AnswerFind has returned and its parameters
    // are gone.
    During([=] {
      TFindRecDlg *d = Modal<TFindRecDlg>();
      ASSERT_NE(d, nullptr);
      d->TextCombo->setEditText(text);
      // An unknown label makes findText return -1, which leaves the combo with nothing selected.
      // The refusal test passes an empty label to get exactly that.
      d->FieldCombo->setCurrentIndex(d->FieldCombo->findText(fieldLabel));
      // A click toggles the box, so it is made only when the state differs. It is a click and not
      // setChecked so that handlers of the clicked signal run as they would for a user.
      if (d->LocateBox->isChecked() != quick)
        d->LocateBox->click();
      if (more)
        more(*d);
      (d->*button)->click();
    });
  }

  QMap<QString, QString> stored;
  ScriptedUser user;
  ZTable t;
};

// Covers three ways to search: the dialog opened by a shortcut, the dialog opened by typing a
// letter, and Ctrl+L, which repeats the last search without a dialog.
TEST_F(ListFindWindowTest, SearchByNameAndTypedLetterAndAgain) {
  TestFindF w(&t);
  w.ShowModeless();
  ASSERT_TRUE(w.ToolButtons[SearchBtn]->isEnabled());
  AnswerFind(QStringLiteral("gam"), QStringLiteral("Nazwa"), true, &TFindRecDlg::OKBtn);
  QTest::keyClick(w.LGrid, Qt::Key_F, Qt::ControlModifier);
  EXPECT_EQ(RowName(t), QStringLiteral("Gamma"));
  EXPECT_EQ(w.SearchField, QStringLiteral("Nazwa"));
  EXPECT_EQ(TLForm::LastSearchWindow(), &w);

  // A letter typed in the grid opens the dialog with it, the caret after it.
  QString typed;
  int caret = -1;
  QStringList offered;
  During([&] {
    TFindRecDlg *d = Modal<TFindRecDlg>();
    ASSERT_NE(d, nullptr);
    typed = d->TextCombo->currentText();
    caret = d->TextCombo->lineEdit()->cursorPosition();
    for (int i = 0; i < d->FieldCombo->count(); ++i)
      offered << d->FieldCombo->itemText(i);
    d->FieldCombo->setCurrentIndex(d->FieldCombo->findText(QStringLiteral("Nazwa")));
    // Unchecking first guarantees that the click below ends with the box checked, whatever state
    // the previous search left it in.
    d->LocateBox->setChecked(false);
    d->LocateBox->click(); // quick again, the rule applied
    d->OKBtn->click();
  });
  QTest::keyClick(w.LGrid, 'b');
  EXPECT_EQ(typed, QStringLiteral("b"));
  EXPECT_EQ(caret, 1);
  EXPECT_EQ(w.SearchKey, 0);
  EXPECT_EQ(RowName(t), QStringLiteral("Beta"));
  // Boolean fields and "@" labels are not offered; the table's own calculated columns are.
  EXPECT_EQ(offered, (QStringList{"Cena", "Data", "Dopiski", "Ilość", "Kwota", "Lp", "Nazwa", "Opis"}));

  // Ctrl+L: the next match from the scan, only in the window that searched last.
  AnswerFind(QStringLiteral("a"), QStringLiteral("Nazwa"), false, &TFindRecDlg::OKBtn);
  QTest::keyClick(w.LGrid, Qt::Key_F7, Qt::ControlModifier);
  // The current row, Beta, contains an "a" as well, so landing on Alfa shows that the search
  // starts from the top of the table. Ctrl+L then goes on from the row reached, to XABCY and later
  // to Beta, and the match ignores case.
  EXPECT_EQ(RowName(t), QStringLiteral("Alfa"));
  QTest::keyClick(w.LGrid, Qt::Key_L, Qt::ControlModifier);
  EXPECT_EQ(RowName(t), QStringLiteral("XABCY"));
  // The second window needs a table object of its own: with a shared one, a move made through
  // either window would change the same current row.
  ZTable other;
  PrepareSearch(other);
  TestFindF second(&other);
  second.ShowModeless();
  QTest::keyClick(second.LGrid, Qt::Key_L, Qt::ControlModifier);
  EXPECT_EQ(RowName(other), QStringLiteral("Alfa")) << "not the last searching window";
  second.close();
  w.activateWindow();
  QTest::keyClick(w.LGrid, Qt::Key_L, Qt::ControlModifier);
  EXPECT_EQ(RowName(t), QStringLiteral("Beta"));
  EXPECT_TRUE(user.texts().isEmpty());
  w.close();
  other.close();
}

// A word typed quickly into the list: the first letter opens the dialog, the rest reach the list
// before the dialog is in front, and every letter arrives in the text box in its order.
TEST_F(ListFindWindowTest, AWordTypedQuicklyArrivesWholeInTheSearchBox) {
  t.insert();
  t.fieldByName(QStringLiteral("Nazwa")).setString(QStringLiteral("Urząd Skarbowy"));
  t.post();
  // Back to the first row, so that reaching the new row later can only come from the search.
  t.first();
  TestFindF w(&t);
  w.ShowModeless();
  // This first search only prepares the dialog. The second opening chooses neither field nor mode;
  // it reads the text and presses OK, relying on what was chosen here.
  AnswerFind(QStringLiteral("gam"), QStringLiteral("Nazwa"), true, &TFindRecDlg::OKBtn);
  QTest::keyClick(w.LGrid, Qt::Key_F, Qt::ControlModifier); // the field and the quick search chosen
  ASSERT_EQ(RowName(t), QStringLiteral("Gamma"));

  QString typed;
  // Queued behind the keys: it runs once they have all been delivered.
  std::function<void()> answer = [&] {
    TFindRecDlg *d = Modal<TFindRecDlg>();
    // The dialog may not be the active modal window yet, so the check is repeated every 10 ms
    // until it is.
    if (d == nullptr) {
      QTimer::singleShot(10, answer);
      return;
    }
    typed = d->TextCombo->currentText();
    d->OKBtn->click();
  };
  // The letter "ą" has an upper-case key code but lower-case text and no Shift: the search box
  // must receive the event's text, not a letter worked out from the key code.
  const struct {
    int key;
    Qt::KeyboardModifiers mods;
    QString text;
  } keys[] = {{Qt::Key_U, Qt::ShiftModifier, QStringLiteral("U")},
              {Qt::Key_R, Qt::NoModifier, QStringLiteral("r")},
              {Qt::Key_Z, Qt::NoModifier, QStringLiteral("z")},
              {0x0104, Qt::NoModifier, QStringLiteral("ą")}, // "Ą", the key X11 gives for it
              {Qt::Key_D, Qt::NoModifier, QStringLiteral("d")}};
  for (const auto &k : keys) {
    // Posted rather than sent, so the whole word is queued for the list before the first letter is
    // handled. A sent key would block inside the dialog and the remaining letters would never be
    // addressed to the list. The event queue takes ownership of the events.
    QCoreApplication::postEvent(w.LGrid, new QKeyEvent(QEvent::KeyPress, k.key, k.mods, k.text));
    QCoreApplication::postEvent(w.LGrid, new QKeyEvent(QEvent::KeyRelease, k.key, k.mods, k.text));
  }
  QMetaObject::invokeMethod(qApp, [&] { answer(); }, Qt::QueuedConnection);
  // Runs the event loop that delivers the queued keys; nothing has reached the list before this
  // line.
  QTRY_VERIFY_WITH_TIMEOUT(!typed.isEmpty(), kPatienceMs);
  EXPECT_EQ(typed, QStringLiteral("Urząd"));
  EXPECT_EQ(RowName(t), QStringLiteral("Urząd Skarbowy"));
  w.close();
}

TEST_F(ListFindWindowTest, RefusalsAndNothingFound) {
  TestFindF w(&t);
  w.ShowModeless();
  // Starting on the second row makes a kept position distinguishable from a jump back to the first
  // one.
  t.next(); // XABCY
  // No field chosen.
  AnswerFind(QStringLiteral("x"), QString(), true, &TFindRecDlg::OKBtn);
  QTest::keyClick(w.LGrid, Qt::Key_F, Qt::ControlModifier);
  ASSERT_EQ(user.texts().size(), 1);
  EXPECT_EQ(user.texts().front(), QStringLiteral("Wybierz najpierw wg jakiego pola chcesz wyszukiwać"));
  user.Clear();
  // Letters into a number with the quick search.
  AnswerFind(QStringLiteral("abc"), QStringLiteral("Ilość"), true, &TFindRecDlg::OKBtn);
  QTest::keyClick(w.LGrid, Qt::Key_F, Qt::ControlModifier);
  ASSERT_EQ(user.texts().size(), 1);
  EXPECT_EQ(user.texts().front(), QStringLiteral("Wpisz poprawnie poszukiwaną wartość pola"));
  EXPECT_EQ(RowName(t), QStringLiteral("XABCY"));
  user.Clear();
  // Nothing found: the warning and the position back.
  AnswerFind(QStringLiteral("zzz"), QStringLiteral("Nazwa"), false, &TFindRecDlg::BitBtn1);
  QTest::keyClick(w.LGrid, Qt::Key_F, Qt::ControlModifier);
  ASSERT_EQ(user.texts().size(), 1);
  EXPECT_EQ(user.texts().front(), QStringLiteral("Nie znaleziono szukanej pozycji"));
  EXPECT_EQ(user.count(MsgKind::Warning), 1);
  EXPECT_EQ(RowName(t), QStringLiteral("XABCY"));
  EXPECT_FALSE(w.Searching);
  user.Clear();
  // The history beside the table, newest last.
  QFile f(QDir(Folder("DANE.1")).filePath(QStringLiteral("Szukaj.FRC")));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  // The texts of the two refused searches are here too, so the history records what was entered,
  // whether or not a search could be run with it.
  EXPECT_EQ(f.readAll(), QByteArray("x\r\nabc\r\nzzz\r\n"));
  w.close();
}

TEST_F(ListFindWindowTest, OrderingChosenSurvivesReopeningAndPerTable) {
  auto *w = new TestFindF(&t);
  w->ShowModeless();
  ASSERT_TRUE(w->ToolButtons[StLocBtn]->isEnabled());
  QStringList items;
  During([&] {
    ASSERT_NE(Modal<TStatusDlg>(), nullptr);
    for (int i = 0; i < w->IndexCombo->count(); ++i)
      items << w->IndexCombo->itemText(i);
    EXPECT_EQ(w->IndexCombo->currentText(), QStringLiteral("Kolejność wprowadzania"));
    // Backspace keeps the ordering.
    w->IndexCombo->setFocus();
    QTest::keyClick(w->IndexCombo, Qt::Key_Backspace);
    EXPECT_EQ(w->IndexCombo->currentText(), QStringLiteral("Kolejność wprowadzania"));
    w->IndexCombo->setCurrentIndex(w->IndexCombo->findText(QStringLiteral("wg Nazwy")));
    Modal<TStatusDlg>()->OKBtn->click();
  });
  QTest::keyClick(w->LGrid, Qt::Key_F4);
  EXPECT_EQ(items, (QStringList{"Alfabet", "Kolejność wprowadzania", "wg Nazwy"}));
  EXPECT_EQ(t.indexName(), QStringLiteral("wg Nazwy"));
  // The settings panel belongs to the window and is only lent to the dialog while that is open.
  EXPECT_EQ(w->UPanel->parent(), w->Ustawienia) << "the panel given back";
  w->close();
  EXPECT_EQ(stored.value(QStringLiteral("TestFind/IndexName")), QStringLiteral("wg Nazwy"));
  delete w;
  // Clears the order on the table itself, which outlives the window. Otherwise the next check
  // would pass without the stored value being read.
  t.setIndexName(QString());
  w = new TestFindF(&t);
  w->ShowModeless();
  EXPECT_EQ(t.indexName(), QStringLiteral("wg Nazwy"));
  w->close();
  // A stored ordering the table no longer has is ignored.
  stored[QStringLiteral("TestFind/IndexName")] = QStringLiteral("Usunięty");
  w->ShowModeless();
  EXPECT_EQ(t.indexName(), QStringLiteral("wg Nazwy"));
  EXPECT_TRUE(user.texts().isEmpty());
  // Fixed order: the combo disabled.
  w->FixedOrder = true;
  w->ShowSettingsPanel(false);
  EXPECT_FALSE(w->IndexCombo->isEnabled());
  w->close();
  delete w;

  // A detail table: "Automatyczne", disabled; its ordering never read.
  ZTable master;
  PrepareSearch(master);
  ZTable detail;
  // Linking the table to itself on "@I" is enough to make it a detail; no second table is needed.
  detail.setName(QStringLiteral("SzukajD"));
  detail.setTableName(QStringLiteral("Szukaj.DB"));
  detail.setMasterSource(&master, QStringLiteral("@I"), QStringLiteral("@I"));
  detail.EnsureOpen();
  TestFindF d(&detail);
  d.ShowModeless();
  d.ShowSettingsPanel(false);
  EXPECT_EQ(d.IndexCombo->currentText(), QStringLiteral("Automatyczne"));
  EXPECT_FALSE(d.IndexCombo->isEnabled());
  d.close();
  // The detail is closed first, while the master it is linked to is still open.
  detail.close();
  master.close();
}

TEST_F(ListFindWindowTest, PropertiesDialogSizingCancelAndDefaults) {
  TestFindF w(&t);
  w.ShowModeless();
  // Cancel runs CancelCallStatus and changes nothing.
  int width = 0;
  During([&] {
    TStatusDlg *d = Modal<TStatusDlg>();
    ASSERT_NE(d, nullptr);
    // Read while the dialog is running, because it may be gone once CallStatus returns.
    width = d->width();
    EXPECT_EQ(d->windowTitle(), QStringLiteral("Właściwości"));
    d->CancelBtn->click();
  });
  w.CallStatus();
  EXPECT_GE(width, 291);
  EXPECT_EQ(w.cancels, 1);
  EXPECT_EQ(t.indexName(), QString());

  // "Do&myślne": Yes clears the window's parameters and reloads them; the dialog ends cancelled.
  QString cleared;
  ListHooks().clearWindowSettings = [&](const QString &section) {
    cleared = section;
    stored.remove(QStringLiteral("TestFind/IndexName"));
  };
  // The stored order differs from the one set on the table, so a reload that still saw the old
  // setting would switch the table to "Alfabet".
  stored[QStringLiteral("TestFind/IndexName")] = QStringLiteral("Alfabet");
  t.setIndexName(QStringLiteral("wg Nazwy"));
  const int befores = w.befores;
  During([&] {
    // The answer has to be in place before the click, which asks the question before it returns.
    user.Answer(IdYes, QStringLiteral("Na pewno przywrócić domyślne ustawienia parametrów?"));
    Modal<TStatusDlg>()->DefaultBtn->click();
  });
  w.CallStatus();
  EXPECT_EQ(cleared, QStringLiteral("TestFind"));
  EXPECT_EQ(t.indexName(), QStringLiteral("wg Nazwy")) << "no stored ordering: the order left alone";
  // Restoring the defaults passes through BeforeCallStatus once more than a plain run does. The
  // cancel count of 2 below includes the Cancel pressed earlier in this test.
  EXPECT_EQ(w.befores, befores + 2);
  EXPECT_EQ(w.cancels, 2);
  user.Clear();

  // A narrow panel still gives 291 pixels.
  w.IndexLbl->hide();
  w.IndexCombo->hide();
  auto *narrow = new QCheckBox(QStringLiteral("T"), w.UPanel);
  w.UPanel->layout()->addWidget(narrow);
  {
    TStatusDlg d(&w);
    // The dialog is built directly here, so the panel is lent by hand. It must return to its owner
    // before the dialog is destroyed, since Qt deletes child widgets together with their parent.
    w.UPanel->setParent(d.Panel);
    During([&] {
      width = d.width();
      d.reject();
    });
    EXPECT_EQ(d.Execute(), QDialog::Rejected);
    w.UPanel->setParent(w.Ustawienia);
  }
  EXPECT_EQ(width, 291);
  // A panel with nothing visible: only the information.
  narrow->hide();
  {
    TStatusDlg d(&w);
    w.UPanel->setParent(d.Panel);
    // No action is scheduled to close this dialog, because it must return without ever starting a
    // modal run.
    EXPECT_EQ(d.Execute(), TStatusDlg::NotShown);
    w.UPanel->setParent(w.Ustawienia);
  }
  ASSERT_EQ(user.texts().size(), 1);
  EXPECT_EQ(user.texts().front(),
            QStringLiteral("Okno SZUKANE nie posiada żadnych właściwości do ustawienia"));
  w.close();
}

TEST_F(ListFindWindowTest, FilterTextsIndicatorsAndRowCounts) {
  // Empty parts are skipped and the others are each put in brackets and joined in the order base,
  // rights, property. The flags p and f say which status bar indicators should be lit: p for the
  // rights filter, f for the property filter. The third case shows that a base filter alongside a
  // property filter lights only f.
  struct Case {
    const char *base, *rights, *property, *filter;
    bool p, f;
  } cases[] = {
      {"", "", "", "", false, false},
      {"", "[@F7]=1", "", "([@F7]=1)", true, false},
      {"[Ilość]>10", "", "[Ilość]<50", "([Ilość]>10)AND([Ilość]<50)", false, true},
      {"[Ilość]>10", "[@F7]=1", "[Ilość]<50", "([Ilość]>10)AND([@F7]=1)AND([Ilość]<50)", true, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.filter);
    t.BaseFilter = QString::fromUtf8(c.base);
    t.RightsFilter = QString::fromUtf8(c.rights);
    TestFindF w(&t);
    w.property = QString::fromUtf8(c.property);
    w.ShowModeless();
    EXPECT_EQ(t.filtered() ? t.filter() : QString(), QString::fromUtf8(c.filter));
    EXPECT_EQ(w.StatusP->maximumWidth(), c.p ? 18 : 0);
    EXPECT_EQ(w.StatusF->maximumWidth(), c.f ? 20 : 0);
    // When both filters are on, as in the last case, the hint about restricted rights wins.
    EXPECT_EQ(w.StatusBarHint(1),
              !c.p ? (c.f ? QStringLiteral("Filtr właściwości jest włączony") : QStringLiteral("Właściwości"))
                   : QStringLiteral("Ograniczone prawa dostępu"));
    if (!c.p && !c.f) {
      // Nothing to click: no dialog.
      w.StatusBarMouseDown(0);
      EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    }
    // OK with a rights filter warns.
    user.Clear();
    During([] { Modal<TStatusDlg>()->OKBtn->click(); });
    w.CallStatus();
    EXPECT_EQ(user.texts(),
              c.p ? QStringList{QStringLiteral("Twoje prawa do przeglądania tabeli SZUKANE są ograniczone.")}
                  : QStringList{});
    // Pressing OK builds the filter again from its parts, so the conditions must not pile up on
    // those already set.
    EXPECT_EQ(t.filtered() ? t.filter() : QString(), QString::fromUtf8(c.filter)) << "the same after OK";
    w.close();
  }

  // Row counts with a rights filter: hidden = all − after the rights.
  t.BaseFilter.clear();
  t.RightsFilter = QStringLiteral("[@F7]=1");
  // A new window with an empty property text also clears the PropertyFilter left on the table by
  // the last case.
  TestFindF w(&t);
  w.ShowModeless();
  QStringList values;
  // Only schedules the reading, so it is called before the status bar click that opens the dialog.
  auto readCounts = [&] {
    During([&] {
      auto *d = Modal<TfrmFilters>();
      ASSERT_NE(d, nullptr);
      values = {d->AllValue->text(),       d->RightsValue->text(), d->PropertyValue->text(),
                d->HighlightValue->text(), d->ShownValue->text(),  d->HiddenValue->text()};
      EXPECT_EQ(d->PropertyCaption->text(), QStringLiteral("Po ograniczeniu przez filtr właściwości:"));
      d->accept();
    });
  };
  readCounts();
  w.StatusBarMouseDown(5);
  // Of the five rows three pass the rights filter, and nothing narrows them further, so 5 - 3 = 2
  // are hidden.
  EXPECT_EQ(values, (QStringList{"5", "3", "3", "3", "3", "2"}));

  // The highlighted-only view: counted with it off, on again afterwards.
  t.RightsFilter.clear();
  w.ShowHighlighted(0);
  w.ApplyFilter(false);
  EXPECT_EQ(w.StatusP->maximumWidth(), 0);
  // The highlighted-only view lights the same indicator as a property filter, although no property
  // filter is set here.
  EXPECT_EQ(w.StatusF->maximumWidth(), 20);
  EXPECT_EQ(w.StatusBarHint(3), QStringLiteral("Filtr właściwości jest włączony"));
  readCounts();
  w.StatusBarMouseDown(3);
  // Two rows are highlighted: the first three counts ignore that view and stay at 5, the next two
  // give 2, and 5 - 2 = 3 are hidden.
  EXPECT_EQ(values, (QStringList{"5", "5", "5", "2", "2", "3"}));
  EXPECT_TRUE(t.HighlightedOnly);
  EXPECT_EQ(t.recordCount(), 2);
  w.ShowHighlighted(1);
  w.close();
}

TEST_F(ListFindWindowTest, WorkingPeriodKeyOnlyInAPeriodWindow) {
  int asked = 0;
  ListHooks().selectDates = [&] {
    ++asked;
    return 1;
  };
  TestFindF plain(&t);
  plain.ShowModeless();
  QTest::keyClick(plain.LGrid, Qt::Key_F12);
  EXPECT_EQ(asked, 0);
  plain.close();

  TestFindF period(&t);
  // This is the only difference from the window above, where the default value leaves F12 without
  // effect.
  period.periodKind = 1;
  period.ShowModeless();
  // Moves to the third row, Beta, so that a position lost while the dates change would show.
  t.first();
  t.next();
  t.next();
  QTest::keyClick(period.LGrid, Qt::Key_F12);
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(RowName(t), QStringLiteral("Beta")) << "found again after the dates";
  // The table must not stay detached from its window once the key has been handled.
  EXPECT_FALSE(t.controlsDisabled());
  period.close();
}

} // namespace
