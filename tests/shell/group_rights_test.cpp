// The user groups window and the password dialog reached through the program's main window, and the
// logon of users whose passwords an older version stored scrambled.
#include "main_window_fixture.h"

#include "data/rdm.h"
#include "foundation/system_helpers.h"
#include "foundation/ui/db_edits.h"
#include "foundation/ui/db_radio_group.h"
#include "registers/ui/group_rights_window.h"
#include "registers/ui/password_dialog.h"
#include "registers/ui/table_rights_window.h"

#include <QAction>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>

namespace {

using namespace dz;
using namespace dz::test;

class GroupRights : public MainWindowRun {
protected:
  // The base is set up first and the database made before rows are added to it. JAN belongs to
  // group 2, whose only right is GO_FI, so menu items that need another right are disabled for
  // him.
  void SetUp() override {
    MainWindowRun::SetUp();
    MakeDatabase();
    RememberDatabaseFolder();
    AddGroup(2, "Kasjerzy", {"GO_FI"});
    AddUser(2, "JAN", "TAJNE1", 2);
  }
  // A refused logon: the same dialog comes back for the next try, to be answered again.
  void LogOnRefused(const QString &name, const QString &password) {
    // LogOnAtStart() queues its answer last, and that entry is then wrapped. The old answer is
    // captured by value because its place in the queue is overwritten.
    LogOnAtStart(name, password);
    auto answer = modalAnswers.back();
    modalAnswers.back() = [answer](QWidget *w) {
      answer(w);
      w->setProperty("answered", false);
    };
  }
  // The next modal window, of the class expected, driven and then closed.
  template <class W> void WhenShown(std::function<void(W &)> drive) {
    // The queue outlives this call, so drive is captured by value. What drive itself captures by
    // reference must live until Run() returns.
    modalAnswers.push_back([drive](QWidget *w) {
      auto *window = qobject_cast<W *>(w);
      // The wrong window is closed as well as reported, or its modal loop would keep the test
      // waiting.
      if (window == nullptr) {
        ADD_FAILURE() << "another window was expected, not " << w->metaObject()->className();
        w->close();
        return;
      }
      drive(*window);
      // The drive may have closed the window already, for example with its OK button.
      if (window->isVisible())
        window->close();
    });
  }
};

TEST_F(GroupRights, TheAdministratorShapesGroupsAndRightsStandWhereTheyStood) {
  ScriptedUser user;
  LogOnAtStart("ADMIN", "");
  QString firstGroup;
  bool spinShown = false;
  int newGroup = 0, rightsRows = 0;
  // Starts as true, the opposite of what is expected, so the check fails if the rights window
  // never appears.
  bool rightsF6A = true;
  const QString pictures = qEnvironmentVariable("DZ_SCREENSHOT_DIR");
  WhenShown<TfrmGrpRights>([&](TfrmGrpRights &w) {
    ZTable &g = *w.Table();
    firstGroup = g.fieldByName("NAZWA").asString();
    w.PageControl->setCurrentWidget(w.tsNadzor);
    w.MainPage->setCurrentWidget(w.Pozycja);
    w.PageControl->setCurrentWidget(w.tsNadzor);
    // isHidden() tells whether the spin box itself was hidden; isVisible() would also depend on
    // the pages around it.
    spinShown = !w.seAutoData->isHidden();
    // No save button is pressed between this and F7BtnClick(), yet the row with "@I" 1 must hold 4
    // at the end.
    w.seAutoData->setValue(4);
    if (!pictures.isEmpty())
      w.grab().save(pictures + "/groups_record.png");
    w.F7BtnClick();
    QTest::keyClicks(w.NazwaEdit, "Kadry");
    // The access level is chosen before UstawPrawaBtn is clicked, since that click gives the
    // group's table rows the chosen level.
    w.rgDostep->button(AccessEnter)->click();
    w.UstawPrawaBtn->click();
    w.OKBtn->click();
    newGroup = g.CurrentId();
    // The rights of the group current here; the grid left on another table than the first.
    QTimer::singleShot(0, [&] {
      // Queued before the click on ZaawansowaneBtn, because a modal window would keep that click
      // from returning until it is closed. The window is looked up among the top-level ones, as
      // the test holds no pointer to it.
      for (QWidget *top : QApplication::topLevelWidgets())
        if (auto *r = qobject_cast<TfrmRights *>(top); r && r->isVisible()) {
          rightsRows = r->Table()->recordCount();
          rightsF6A = r->Table()->fieldByName("F6A").asBoolean();
          if (!pictures.isEmpty())
            r->grab().save(pictures + "/table_rights.png");
          r->close();
        }
    });
    w.ZaawansowaneBtn->click();
  });
  int groupAfter = 0;
  bool enabled = false;
  Run({}, [&] {
    enabled = PMainF->miGrupyUzytkownikow->isEnabled();
    PMainF->miGrupyUzytkownikow->trigger();
    // Read after trigger() has come back, when the groups window has added a group and closed.
    groupAfter = RDM->RightsT.CurrentId();
  });
  // Without a first idle the steps given to Run() never ran, and the checks below would only see
  // starting values.
  ASSERT_TRUE(firstIdle);
  EXPECT_TRUE(enabled);
  EXPECT_EQ(firstGroup, QStringLiteral("Administratorzy"));
  EXPECT_TRUE(spinShown);
  EXPECT_EQ(Bin().scalar("SELECT \"CloseDateAutoInc\" FROM \"RIGHTS.DB\" WHERE \"@I\" = 1").toInt(), 4);
  // Groups 1 and 2 exist already, so a new one must have a higher number; 0 would mean that the
  // drive never ran.
  ASSERT_GT(newGroup, 2);
  EXPECT_EQ(rightsRows, 5);
  EXPECT_FALSE(rightsF6A) << "\"Wprowadzanie\": other users' rows are not changed";
  EXPECT_EQ(Bin().scalar("SELECT COUNT(*) FROM \"TBRIGHTS.DB\" WHERE \"@I_WZOR\" = ? AND \"F7\" = 1 AND \"F6\" = 1 "
                         "AND \"F8\" = 1 AND \"F6A\" = 0 AND \"F8A\" = 0",
                         {newGroup})
                .toInt(),
            5);
  EXPECT_EQ(groupAfter, 1) << "RIGHTS.DB stands on the group it stood on before";
  EXPECT_TRUE(user.texts().isEmpty()) << qPrintable(user.texts().join("\n"));
}

TEST_F(GroupRights, AChangedPasswordLogsOnAndTheDemandIsCleared) {
  Bin().exec("UPDATE \"USERS.DB\" SET \"@PassChange\" = 1 WHERE \"Nazwa\" = 'JAN'");
  ScriptedUser user;
  LogOnAtStart("JAN", "TAJNE1");
  WhenShown<TfrmPass>([](TfrmPass &d) {
    // The password was given as TAJNE1, so letter case must not matter here either.
    QTest::keyClicks(d.OldEdit, "tajne1");
    // keyClicks() adds to what the field holds, so the field is emptied first.
    d.NewEdit->clear();
    QTest::keyClicks(d.NewEdit, "kot123");
    d.RepeatEdit->clear();
    QTest::keyClicks(d.RepeatEdit, "kot123");
    d.OKBtn->click();
  });
  bool enabled = false, groupsEnabled = true;
  Run({}, [&] {
    enabled = PMainF->miHaslo->isEnabled();
    groupsEnabled = PMainF->miGrupyUzytkownikow->isEnabled();
    PMainF->miHaslo->trigger();
  });
  ASSERT_TRUE(firstIdle);
  EXPECT_TRUE(enabled);
  EXPECT_FALSE(groupsEnabled) << "a group without \"NA_GU\"";
  EXPECT_EQ(user.texts(), QStringList{"Hasło zostało pomyślnie zmienione"});
  EXPECT_EQ(UserField("JAN", "@PassChange").toInt(), 0);

  // The new password, typed in lower case, logs on; the old one no more.
  user.Clear();
  // Counted from zero for the second start: one refused answer and one accepted make the 2
  // expected below.
  modalsAnswered = 0;
  LogOnRefused("JAN", "tajne1");
  LogOnAtStart("JAN", "kot123");
  int userNo = 0;
  Run({}, [&] { userNo = Vars().UserNo; });
  EXPECT_EQ(userNo, 2);
  EXPECT_EQ(modalsAnswered, 2);
  EXPECT_EQ(user.texts(), QStringList{"Błędne hasło"});
}

TEST_F(GroupRights, AnOldScrambledPasswordLogsOnAndBecomesAVerifier) {
  // Puts the scrambled form in place of what AddUser() stored, as if the row came from an older
  // version.
  Bin().exec("UPDATE \"USERS.DB\" SET \"Haslo\" = ? WHERE \"Nazwa\" = 'JAN'",
             {ScrambleString(QStringLiteral("STARE1"))});
  ScriptedUser user;
  // The wrong password goes first: a refused try must leave the stored value usable, as the right
  // one has to work straight after it.
  LogOnRefused("JAN", "zle123");
  LogOnAtStart("JAN", "stare1");
  int userNo = 0;
  Run({}, [&] { userNo = Vars().UserNo; });
  EXPECT_EQ(userNo, 2);
  EXPECT_EQ(user.texts(), QStringList{"Błędne hasło"});
  EXPECT_TRUE(IsPasswordHash(UserField("JAN", "Haslo").toString()));

  // The same password still logs on, now against its verifier.
  user.Clear();
  LogOnAtStart("JAN", "STARE1");
  // Reset, or the 2 from the run before would pass the check even if this logon failed.
  userNo = 0;
  Run({}, [&] { userNo = Vars().UserNo; });
  EXPECT_EQ(userNo, 2);
  EXPECT_TRUE(user.texts().isEmpty()) << qPrintable(user.texts().join("\n"));
}

} // namespace
