// The users window opened from the program's main window: two users highlighted with Shift+Down, the
// set saved under a name, every highlight cleared with Ctrl+N and the set read back; Ctrl with the
// keypad's + shows only the highlighted users under the caption's suffix, Ctrl with − all again.
#include "main_window_fixture.h"

#include "lists/ui/highlight_definitions_dialog.h"
#include "registers/ui/user_window.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

namespace {

using namespace dz;
using namespace dz::test;

// Two users are added to the ADMIN that the new database already has, so the grid shows three rows
// and two highlights are a real part of them.
class UsersWindowHighlights : public MainWindowRun {
protected:
  void SetUp() override {
    MainWindowRun::SetUp();
    MakeDatabase();
    RememberDatabaseFolder();
    AddGroup(2, "Kasjerzy", {"GO_FI"});
    AddUser(2, "JAN", "TAJNE1", 2);
    AddUser(3, "ZOFIA", "TAJNE2", 2);
  }
  // The users that user 1 highlighted, by name.
  QStringList Highlighted() {
    QStringList out;
    // Reads the table itself and not the window's data, so the lists show what was really stored
    // at that moment.
    Database bin = Bin();
    // The lowest bit of "@P" belongs to user 1: a value of 3 is listed, since 3 & 1 is 1, and a
    // value of 2 is not. The fixed order lets two of these lists be compared directly.
    Statement st = bin.prepare("SELECT \"Nazwa\" FROM \"USERS.DB\" WHERE (\"@P\" & 1) <> 0 ORDER BY \"Nazwa\"");
    while (st.step())
      out << st.column(0).toString();
    return out;
  }
};

// The definitions dialog answered, ready for its next showing (one instance serves every call).
std::function<void(QWidget *)> AnswerDefinitions(std::function<void(TfrmPodswOdczyt *)> fill) {
  // fill is captured by copy, because the returned function is kept and called long after this one
  // has ended.
  return [fill](QWidget *w) {
    auto *d = qobject_cast<TfrmPodswOdczyt *>(w);
    if (d == nullptr) {
      ADD_FAILURE() << "the definitions dialog was expected, not " << w->metaObject()->className();
      // An unexpected window is closed, since a modal one left open would hold up the run.
      w->close();
      return;
    }
    fill(d);
    d->setProperty("answered", false);
    d->btnOk->click();
  };
}

TEST_F(UsersWindowHighlights, SavedHighlightsReadBackAndShownAlone) {
  ScriptedUser user;
  LogOnAtStart("ADMIN", "");
  const QString pictures = qEnvironmentVariable("DZ_SCREENSHOT_DIR");
  QStringList marked, cleared, readBack, shownAlone, shownAll;
  QString captionAlone, captionAll, offered;
  // The answers are used in the order they are pushed. This one is still running when its two menu
  // items open the definitions dialog, so the answers for saving and for reading back come after
  // it.
  modalAnswers.push_back([&](QWidget *w) {
    auto *u = qobject_cast<TUserF *>(w);
    ASSERT_NE(u, nullptr) << w->metaObject()->className();
    ZTable &t = *u->Table();
    u->LGrid->setFocus();
    t.first();
    // Each press highlights one row, so two presses starting from the first row give the two users
    // expected in marked.
    QTest::keyClick(u->LGrid, Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(u->LGrid, Qt::Key_Down, Qt::ShiftModifier);
    marked = Highlighted();
    u->MenuItems[size_t(GridMenuItem::ZapiszPodswietlenia)]->trigger();
    QTest::keyClick(u->LGrid, Qt::Key_N, Qt::ControlModifier);
    cleared = Highlighted();
    u->MenuItems[size_t(GridMenuItem::OdczytajPodswietlenia)]->trigger();
    readBack = Highlighted();
    QTest::keyClick(u->LGrid, Qt::Key_Plus, Qt::ControlModifier | Qt::KeypadModifier);
    captionAlone = u->windowTitle();
    // Walks the window's own table, so it meets just the rows that the grid shows at this moment.
    for (t.first(); !t.eof(); t.next())
      shownAlone << t.fieldByName(QStringLiteral("Nazwa")).asString();
    if (!pictures.isEmpty())
      u->grab().save(pictures + "/users_highlighted_only.png");
    QTest::keyClick(u->LGrid, Qt::Key_Minus, Qt::ControlModifier | Qt::KeypadModifier);
    captionAll = u->windowTitle();
    for (t.first(); !t.eof(); t.next())
      shownAll << t.fieldByName(QStringLiteral("Nazwa")).asString();
    u->close();
  });
  modalAnswers.push_back(AnswerDefinitions([](TfrmPodswOdczyt *d) { QTest::keyClicks(d->eNazwa, "Dwaj"); }));
  modalAnswers.push_back(AnswerDefinitions([&](TfrmPodswOdczyt *d) { offered = d->cbDefinicja->currentText(); }));
  Run({}, [&] { PMainF->tlbUserBis->click(); });
  ASSERT_TRUE(firstIdle);
  // The three answers pushed here and one more for the start of the program.
  EXPECT_EQ(modalsAnswered, 4);
  EXPECT_EQ(marked.size(), 2);
  EXPECT_TRUE(cleared.isEmpty());
  EXPECT_EQ(offered, QStringLiteral("Dwaj (ADMIN)"));
  EXPECT_EQ(readBack, marked);
  EXPECT_TRUE(captionAlone.endsWith(QStringLiteral(" - TYLKO PODŚWIETLONE"))) << captionAlone.toStdString();
  // The window has its own ordering while marked is sorted by name, so the list is sorted before
  // the two are compared.
  shownAlone.sort();
  EXPECT_EQ(shownAlone, marked);
  EXPECT_FALSE(captionAll.contains(QStringLiteral("TYLKO"))) << captionAll.toStdString();
  EXPECT_EQ(shownAll.size(), 3);
  EXPECT_TRUE(user.texts().isEmpty()) << qPrintable(user.texts().join("\n"));
}

} // namespace
