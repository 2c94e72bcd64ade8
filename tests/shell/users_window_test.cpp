// The users window reached through the program's main window: a user inserted, changed and deleted
// on the record page under the users module's rules, the table rights refusing an insert, the check
// of the logged-on users, and who may open the window.
#include "main_window_fixture.h"

#include "foundation/ui/db_edits.h"
#include "foundation/ui/db_lookup_combo_box.h"
#include "registers/ui/user_window.h"

#include <QAction>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

namespace {

using namespace dz;
using namespace dz::test;

// The database starts with ADMIN as user 1, and JAN is added as user 2. The tests rely on these
// numbers: two rows in the table, and 2 as the current user once JAN is chosen.
class UsersWindow : public MainWindowRun {
protected:
  void SetUp() override {
    MainWindowRun::SetUp();
    MakeDatabase();
    RememberDatabaseFolder();
    AddGroup(2, "Kasjerzy", {"GO_FI"});
    AddUser(2, "JAN", "TAJNE1", 2);
  }
  // Drives the users window when it is shown, then closes it.
  void WhenUsersWindowShows(std::function<void(TUserF &)> drive) {
    // drive is captured by copy, as it is called only later, when the window appears during Run. A
    // different window is closed and reported, so that the run does not wait for it.
    modalAnswers.push_back([drive](QWidget *w) {
      auto *window = qobject_cast<TUserF *>(w);
      if (window == nullptr) {
        ADD_FAILURE() << "the users window was expected, not " << w->metaObject()->className();
        w->close();
        return;
      }
      drive(*window);
      // drive may have closed the window already, as choosing a user with Return does.
      if (window->isVisible())
        window->close();
    });
  }
};

// The window's part of the test only collects values and the checks follow after the run. After
// each step the row is read from the database again, so the test sees what was stored and not just
// what the page shows.
TEST_F(UsersWindow, AUserInsertedChangedAndDeletedOnTheRecordPage) {
  ScriptedUser user;
  LogOnAtStart("ADMIN", "");
  QString caption, shownPassword, storedPassword, firstName;
  // These start with the opposite of what is expected, so a step that did not run cannot pass.
  bool adminDisconnect = true, adminGroupChoice = true, onRecordPage = false, gone = false,
       stillEditing = false;
  QVariant inserted;
  // Pictures of the list and of the record page for a person to look at, when asked for.
  const QString pictures = qEnvironmentVariable("DZ_SCREENSHOT_DIR");
  WhenUsersWindowShows([&](TUserF &u) {
    if (!pictures.isEmpty())
      u.grab().save(pictures + "/users_list.png");
    caption = u.windowTitle();
    adminDisconnect = u.DisconnectBtn->isVisibleTo(&u);
    adminGroupChoice = u.cmbRights->isEnabled();
    QTest::keyClick(u.LGrid, Qt::Key_Insert);
    onRecordPage = u.ActivePage() == u.Pozycja;
    QTest::keyClicks(u.NazwaEdit, "nowak");
    QTest::keyClicks(u.HasloEdit, "sekret1");
    if (!pictures.isEmpty())
      u.grab().save(pictures + "/users_record.png");
    // The rights group, as chosen in its list.
    u.Table()->fieldByName(QStringLiteral("@IRights")).setInteger(2);
    u.OKBtn->click();
    // The name was typed as "nowak" but is looked up in capitals, so this also shows that the
    // field turned it into capitals.
    inserted = UserField("NOWAK", "@I");
    storedPassword = UserField("NOWAK", "Haslo").toString();
    // Taken after the record is stored: the field must then show neither the password nor the
    // verifier kept in its place.
    shownPassword = u.HasloEdit->text();
    // Changed: a first name.
    QTest::keyClick(u.LGrid, Qt::Key_F6);
    QTest::keyClicks(u.ImieEdit, "Jan");
    // The two-second refresh leaves a row being edited alone.
    u.TimerTimer();
    // Both are checked: the table is still in its edit state, and the name typed but not yet
    // stored has not been overwritten by the refresh.
    stillEditing = u.Table()->state() == DatasetState::Edit && u.ImieEdit->text() == "Jan";
    // Page Down stores the changed row; the next line reads the new first name from the database.
    QTest::keyClick(u.ImieEdit, Qt::Key_PageDown);
    firstName = UserField("NOWAK", "Imie").toString();
    // Deleted after the question.
    user.Answer(IdYes, "Na pewno usunąć z okna UŻYTKOWNICY?");
    QTest::keyClick(u.LGrid, Qt::Key_F8);
    // With the row gone there is no number to find, so the value is null.
    gone = UserField("NOWAK", "@I").isNull();
  });
  bool enabled = false;
  QStringList boxUsers;
  Run({}, [&] {
    enabled = PMainF->tlbUserBis->isEnabled() && PMainF->tlbUser->isEnabled();
    // Returns only after the users window is closed, so the box is read when NOWAK has been both
    // added and deleted again.
    PMainF->tlbUserBis->click();
    for (int i = 0; i < PMainF->UserComboBis->count(); ++i)
      boxUsers << PMainF->UserComboBis->itemText(i);
  });
  ASSERT_TRUE(firstIdle);
  EXPECT_TRUE(enabled);
  EXPECT_EQ(modalsAnswered, 2);
  EXPECT_EQ(caption, QStringLiteral("UŻYTKOWNICY - ADMIN"));
  EXPECT_FALSE(adminDisconnect) << "\"O&dłącz\" is hidden on ADMIN's row";
  EXPECT_FALSE(adminGroupChoice) << "user 1 stays an administrator";
  EXPECT_TRUE(onRecordPage);
  EXPECT_TRUE(stillEditing);
  EXPECT_FALSE(inserted.isNull()) << qPrintable(user.texts().join("\n"));
  // The password was typed as "sekret1" and is checked as "SEKRET1".
  EXPECT_EQ(CheckPassword(storedPassword, "SEKRET1"), PasswordCheck::Match)
      << "typed in capitals, kept as a verifier";
  EXPECT_NE(shownPassword, storedPassword);
  EXPECT_FALSE(shownPassword.contains("SEKRET1"));
  EXPECT_EQ(firstName, "Jan");
  EXPECT_TRUE(gone);
  EXPECT_TRUE(boxUsers.contains("ADMIN"));
  EXPECT_FALSE(boxUsers.contains("NOWAK"));
}

TEST_F(UsersWindow, ARightsRowRefusesAnInsertWhileTheWindowIsActive) {
  // Written before the logon, so that it is in place when the window opens. Of F6, F7 and F8 only
  // F7 is 0, and the row carries the window's name, UŻYTKOWNICY.
  Bin().exec(
      "INSERT INTO \"TBRIGHTS.DB\" (\"@I_WZOR\", \"TABLENAME\", \"F6\", \"F7\", \"F8\", \"F6A\", \"F8A\", "
      "\"F\", \"FF\") VALUES (1, ?, 1, 0, 1, 1, 1, 0, 0)",
      {QStringLiteral("UŻYTKOWNICY")});
  ScriptedUser user;
  LogOnAtStart("ADMIN", "");
  bool active = false, inserting = true;
  int users = 0;
  WhenUsersWindowShows([&](TUserF &u) {
    active = u.Table()->RightsActive;
    QTest::keyClick(u.LGrid, Qt::Key_Insert);
    inserting = u.Table()->state() == DatasetState::Insert;
    // Counted in the database itself: ADMIN and JAN alone, so no half-made row was left behind.
    users = Bin().scalar("SELECT COUNT(*) FROM \"USERS.DB\"").toInt();
  });
  Run({}, [&] { PMainF->tlbUser->click(); });
  EXPECT_TRUE(active);
  EXPECT_FALSE(inserting);
  EXPECT_EQ(users, 2);
  EXPECT_FALSE(user.texts().isEmpty()) << "the refusal is told";
}

TEST_F(UsersWindow, CheckingTheLoggedOnUsersClearsTheMarksOfOneWhoLeft) {
  // Gives JAN the marks of a user at work, with a connection that nobody in the test holds. The
  // check has to clear all three fields and count ADMIN alone, hence the 1 in its message.
  Bin().exec("UPDATE \"USERS.DB\" SET \"@InUse\" = 1, \"@ConnectionId\" = 'XYZ', \"@ForceEnd\" = 1 WHERE "
             "\"Nazwa\" = 'JAN'");
  ScriptedUser user;
  LogOnAtStart("ADMIN", "");
  WhenUsersWindowShows([&](TUserF &u) { u.miCheckLoggedUsers->trigger(); });
  QVariant janInUse, janForce, janConnection, adminInUse;
  Run({}, [&] {
    PMainF->tlbUser->click();
    // Read while the program is still running, because adminInUse has to show a user who is logged
    // on at that moment.
    janInUse = UserField("JAN", "@InUse");
    janForce = UserField("JAN", "@ForceEnd");
    janConnection = UserField("JAN", "@ConnectionId");
    adminInUse = UserField("ADMIN", "@InUse");
  });
  EXPECT_TRUE(user.texts().contains(
      "Sprawdzanie zakończone. Liczba użytkowników pracujących aktualnie w programie: 1."))
      << qPrintable(user.texts().join("\n"));
  EXPECT_FALSE(janInUse.toBool());
  EXPECT_FALSE(janForce.toBool());
  EXPECT_TRUE(janConnection.toString().isEmpty());
  EXPECT_TRUE(adminInUse.toBool());
}

// Opened from the menu, the window is there to choose a user: Return on JAN's row closes it and
// makes JAN the current user, without a second logon in the test.
TEST_F(UsersWindow, TheUserMenuChoosesInTheUsersWindow) {
  ScriptedUser user;
  LogOnAtStart("ADMIN", "");
  bool choosing = false;
  WhenUsersWindowShows([&](TUserF &u) {
    choosing = u.ChooseMode() && u.ZamknijBtn->isVisibleTo(&u);
    // Moves to JAN first, since Return takes the current row. If JAN were not found, the ASSERT
    // would leave this function before the key is pressed.
    ASSERT_TRUE(u.Table()->locate(QStringLiteral("Nazwa"), QStringLiteral("JAN")));
    QTest::keyClick(u.LGrid, Qt::Key_Return);
  });
  int userNo = 0;
  Run({}, [&] {
    PMainF->miUzytkownicy->trigger();
    userNo = Vars().UserNo;
  });
  EXPECT_TRUE(choosing);
  EXPECT_EQ(userNo, 2);
}

TEST_F(UsersWindow, TheButtonsAreOnlyForAnAdministrator) {
  ScriptedUser user;
  LogOnAtStart("JAN", "TAJNE1");
  // Both start as true, so the test passes only if the buttons were really read and found
  // disabled.
  bool enabled = true, bisEnabled = true;
  Run({}, [&] {
    enabled = PMainF->tlbUser->isEnabled();
    bisEnabled = PMainF->tlbUserBis->isEnabled();
  });
  ASSERT_TRUE(firstIdle);
  EXPECT_FALSE(enabled);
  EXPECT_FALSE(bisEnabled);
}

} // namespace
