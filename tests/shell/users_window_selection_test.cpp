// The users window opened from the program's main window: the numeric keypad's + opens the selection
// dialog, "Nazwa" "zaczyna się od" "ad" run with "&Podświetlone" highlights ADMIN alone and shows
// only the highlighted users, with the dialog's summary.
#include "main_window_fixture.h"

#include "lists/ui/selection_dialog.h"
#include "registers/ui/user_window.h"

#include <QComboBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>

namespace {

using namespace dz;
using namespace dz::test;

// ADMIN comes with the new database and JAN and ZOFIA are added, so of the three names only one
// begins with "ad".
class UsersWindowSelection : public MainWindowRun {
protected:
  void SetUp() override {
    MainWindowRun::SetUp();
    MakeDatabase();
    RememberDatabaseFolder();
    AddGroup(2, "Kasjerzy", {"GO_FI"});
    AddUser(2, "JAN", "TAJNE1", 2);
    AddUser(3, "ZOFIA", "TAJNE2", 2);
  }
  QStringList Highlighted() {
    QStringList out;
    Database bin = Bin();
    // Tests the lowest bit of "@P", the one of user 1: 1 and 3 are listed, 2 is not.
    Statement st =
        bin.prepare("SELECT \"Nazwa\" FROM \"USERS.DB\" WHERE (\"@P\" & 1) <> 0 ORDER BY \"Nazwa\"");
    while (st.step())
      out << st.column(0).toString();
    return out;
  }
};

TEST_F(UsersWindowSelection, KeypadPlusHighlightsTheUsersFound) {
  ScriptedUser user;
  LogOnAtStart("ADMIN", "");
  // Prepared before the run, because the question comes up while the selection dialog is being
  // carried out. "Yes" gives both effects checked below: the highlight and the restricted view.
  user.Answer(IdYes, QStringLiteral("Podświetlić znalezione pozycje i pokazać TYLKO PODŚWIETLONE?"));
  QStringList shown, highlighted;
  bool onlyHighlighted = false;
  QString sql;
  modalAnswers.push_back([&](QWidget *w) {
    auto *u = qobject_cast<TUserF *>(w);
    ASSERT_NE(u, nullptr) << w->metaObject()->className();
    u->LGrid->setFocus();
    // The key opens the selection dialog and returns only when that is finished, so the lines
    // after it already see the result. The dialog's answer is the second one pushed.
    QTest::keyClick(u->LGrid, Qt::Key_Plus, Qt::KeypadModifier);
    ZTable &t = *u->Table();
    onlyHighlighted = t.HighlightedOnly;
    for (t.first(); !t.eof(); t.next())
      shown << t.fieldByName(QStringLiteral("Nazwa")).asString();
    highlighted = Highlighted();
    u->close();
  });
  modalAnswers.push_back([&](QWidget *w) {
    auto *d = qobject_cast<TQueryF *>(w);
    ASSERT_NE(d, nullptr) << w->metaObject()->className();
    const int row = d->RowOf(QStringLiteral("Nazwa"));
    ASSERT_GE(row, 0);
    d->CommitRow(row, QStringLiteral("zaczyna się od"), QStringLiteral("ad"));
    // Read before the button is pressed, while the dialog still shows the query it built from the
    // row.
    sql = d->QueryString->toPlainText();
    d->Zaznaczone->click();
  });
  Run({}, [&] { PMainF->tlbUserBis->click(); });
  ASSERT_TRUE(firstIdle);
  EXPECT_EQ(modalsAnswered, 3);
  // The typed "ad" is turned into capitals and gets a % at the end, and the column is compared in
  // capitals too. ADMIN matches "AD%", JAN and ZOFIA do not.
  EXPECT_TRUE(sql.endsWith(QStringLiteral("WHERE UPPER(A.'Nazwa') LIKE \"AD%\""))) << sql.toStdString();
  EXPECT_EQ(highlighted, QStringList{"ADMIN"});
  EXPECT_TRUE(onlyHighlighted);
  EXPECT_EQ(shown, QStringList{"ADMIN"});
  EXPECT_TRUE(
      user.texts().contains(QStringLiteral("OK. Znaleziono 1 pozycję.\nZmieniono podświetlenie 1 pozycji.")))
      << qPrintable(user.texts().join("|"));
}

} // namespace
