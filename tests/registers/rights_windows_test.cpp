// The user groups window, the table rights window of a group and the password dialog, over a new
// database's common tables with the seed set's groups and rights rows and a second user of another
// group.
#include "data/users_fixture.h"

#include "foundation/system_helpers.h"
#include "foundation/table_helpers.h"
#include "foundation/ui/db_check_box.h"
#include "foundation/ui/db_edits.h"
#include "foundation/ui/db_radio_group.h"
#include "lists/list_hooks.h"
#include "registers/ui/group_rights_window.h"
#include "registers/ui/password_dialog.h"
#include "registers/ui/table_rights_window.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

using namespace dz;
using namespace dz::test;

namespace {

// Expected twice in one test: once for the Insert key in the grid and once for an insert that
// reaches the table itself.
const QString kRefusal = QStringLiteral("Pozycje w tym oknie tworzone są automatycznie");

// Puts two groups in play: group 1, the administrators, which refuses changes, and group 2,
// "Kasjerzy", which the tests may alter freely. User 2, JAN, belongs to group 2 and has the
// password TAJNE1.
class RightsWindows : public UsersTest {
protected:
  void SetUp() override {
    UsersTest::SetUp();
    // A second group, its rights rows made when the module opens, and a user of it.
    Exec(QStringLiteral("INSERT INTO \"RIGHTS.DB\" (\"@I\", \"NAZWA\", \"PRZELEWY\", \"NAD\") VALUES (2, "
                        "'Kasjerzy', 2, 0)"));
    AddUserRow(2, QStringLiteral("JAN"), 2, HashPassword(QStringLiteral("TAJNE1")), true);
    // Has to follow both inserts: the rights rows of group 2 are made while the module opens, and
    // the tests below update and read them without inserting any themselves.
    Make();
    RDM = rdm.get();
    // The list windows open with a firm chosen, as the program's always do.
    Vars().FirmNo = 1;
    rdm->RightsT.EnsureOpen();
    dm->UserT.EnsureOpen();
  }
  void TearDown() override {
    // The global pointer is dropped before the base fixture tears down, so nothing that runs there
    // can reach the module through it.
    RDM = nullptr;
    // The hooks outlive a single test, so they go back to their defaults here and cannot carry
    // over into the next one.
    ListHooks() = {};
    UsersTest::TearDown();
  }
  // Gives the flags of one group and table as numbers in the order of the SELECT, so positions 5
  // and 6 are F and FF. A missing row gives an empty list, which cannot be mistaken for a row of
  // seven zeros.
  QVariantList RightsRow(int group, const QString &table) {
    Statement st = Db().prepare(
        QStringLiteral("SELECT \"F7\", \"F6\", \"F8\", \"F6A\", \"F8A\", \"F\", \"FF\" FROM \"TBRIGHTS.DB\" "
                       "WHERE \"@I_WZOR\" = ? AND \"TABLENAME\" = ?"));
    st.bind(1, group);
    st.bind(2, table);
    QVariantList out;
    if (st.step())
      for (int c = 0; c < 7; ++c)
        out << st.column(c).toInt();
    return out;
  }
  // Runs the action on the table rights window once it is shown modally.
  static void WhenRightsWindowShows(std::function<void(TfrmRights &)> drive) {
    // Must be called before the click that opens the window, since that click does not return
    // while the modal window is up; the timer then fires inside the modal event loop. The action
    // is captured by value because this function has already returned by that time.
    QTimer::singleShot(0, [drive] {
      for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *r = qobject_cast<TfrmRights *>(w); r && r->isVisible()) {
          drive(*r);
          // Closing ends the modal loop and lets the blocked click return. It runs even when an
          // expectation inside the action has failed.
          r->close();
          return;
        }
      // Reached only when no visible window of the type was found, so a window that never opens is
      // reported plainly.
      ADD_FAILURE() << "the table rights window was not shown";
    });
  }
};

TEST_F(RightsWindows, AdministratorsShowAndSilentlyStoreOnlyTheAutomaticClosingDate) {
  TfrmGrpRights w(*rdm);
  w.ShowModeless();
  ZTable &g = rdm->RightsT;
  EXPECT_EQ(w.windowTitle(), QStringLiteral("GRUPY UŻYTKOWNIKÓW"));
  EXPECT_EQ(g.fieldByName(QStringLiteral("NAZWA")).asString(), QStringLiteral("Administratorzy"))
      << "the window opens on the logged-on user's group";
  EXPECT_FALSE(w.seAutoData->isHidden());
  EXPECT_FALSE(w.lblAutoData->isHidden());
  // Setting the value is enough: the number is in the database at once, with no OK pressed and the
  // group still in Browse.
  w.seAutoData->setValue(7);
  EXPECT_EQ(Scalar(QStringLiteral("SELECT \"CloseDateAutoInc\" FROM \"RIGHTS.DB\" WHERE \"@I\" = 1")).toInt(), 7);
  EXPECT_EQ(g.state(), DatasetState::Browse);
  // Any other change of the group is refused.
  w.chkNadzor->click();
  EXPECT_EQ(g.state(), DatasetState::Browse);
  EXPECT_EQ(Scalar(QStringLiteral("SELECT \"NAD\" FROM \"RIGHTS.DB\" WHERE \"@I\" = 1")).toInt(), 1);
  // The list holds exactly one text, which also proves that storing the 7 above showed no message.
  EXPECT_EQ(user.texts(), QStringList{QStringLiteral("Nie wolno zmieniać właściwości grupy \"Administratorzy\"")});

  ASSERT_TRUE(g.locate(QStringLiteral("@I"), 2));
  EXPECT_TRUE(w.seAutoData->isHidden()) << "only the administrators' group shows it";
  EXPECT_TRUE(w.lblAutoData->isHidden());
  EXPECT_EQ(w.rgDostep->itemIndex(), 2);
  w.close();
}

TEST_F(RightsWindows, ANewGroupGetsTheDerivedRightsThatTheTableRightsWindowShows) {
  TfrmGrpRights w(*rdm);
  w.ShowModeless();
  // Another tab is brought forward first, so that the check after Insert proves a new group goes
  // back to the main windows tab.
  w.PageControl->setCurrentWidget(w.tsNadzor);
  QTest::keyClick(w.LGrid, Qt::Key_Insert);
  ZTable &g = rdm->RightsT;
  ASSERT_EQ(g.state(), DatasetState::Insert);
  EXPECT_EQ(w.ActivePage(), w.Pozycja);
  EXPECT_EQ(w.PageControl->currentWidget(), w.tsGlowneOkna);
  EXPECT_TRUE(w.seAutoData->isHidden());
  QTest::keyClicks(w.NazwaEdit, "Kadry");
  w.rgDostep->button(AccessEnter)->click();
  // A click toggles, so this relies on the box being ticked when a new group starts.
  w.chkNadzor->click(); // no supervision
  // Fills in the detailed rights from the access level and supervision chosen above; the boxes
  // change before anything is posted, which is why they are checked ahead of OK.
  w.UstawPrawaBtn->click();
  EXPECT_TRUE(w.chkPrzelewy->isChecked());
  EXPECT_FALSE(w.chkGrupy->isChecked());
  w.OKBtn->click();
  ASSERT_EQ(g.state(), DatasetState::Browse) << qPrintable(user.texts().join("\n"));
  const int id = g.CurrentId();
  EXPECT_EQ(Scalar(QStringLiteral("SELECT \"NAZWA\" FROM \"RIGHTS.DB\" WHERE \"@I\" = ?"), {id}).toString(),
            QStringLiteral("Kadry"));
  // In the order of RightsRow: F7, F6 and F8 granted, while F6A, F8A, F and FF stay 0. The same
  // seven values are expected for each table name.
  const QVariantList entering{1, 1, 1, 0, 0, 0, 0};
  for (const QString &table : TRDM::RightsTableNames())
    EXPECT_EQ(RightsRow(id, table), entering) << qPrintable(table);
  EXPECT_EQ(Scalar(QStringLiteral("SELECT \"NA_GU\" + \"NA_PS\" + \"Zamykanie\" FROM \"RIGHTS.DB\" WHERE \"@I\" = ?"),
                   {id})
                .toInt(),
            0);

  // The starting values are the opposite of what is expected, or impossible, so the checks after
  // the click fail if the action never ran.
  int rows = 0, inserted = -1;
  bool f6aOn = true, insertOffered = true;
  QStringList names;
  WhenRightsWindowShows([&](TfrmRights &r) {
    ZTable &t = *r.Table();
    rows = t.recordCount();
    for (t.first(); !t.eof(); t.next())
      names << t.fieldByName(QStringLiteral("TABLENAME")).asString();
    f6aOn = r.chkF6A->isChecked();
    insertOffered = r.Tools.insertAllowed;
    QTest::keyClick(r.LGrid, Qt::Key_Insert);
    // An insert that reaches the table is vetoed with the same box.
    rdm->InsertLocked = false;
    EXPECT_THROW(t.insert(), std::exception);
    rdm->InsertLocked = true;
    // Counted after both attempts; five rows, the same number as the window listed, means neither
    // of them added one.
    inserted = Scalar(QStringLiteral("SELECT COUNT(*) FROM \"TBRIGHTS.DB\" WHERE \"@I_WZOR\" = ?"), {id}).toInt();
  });
  // Blocks until the action queued above has closed the window, so the captured results are
  // complete on the next line.
  w.ZaawansowaneBtn->click();
  EXPECT_EQ(rows, 5);
  EXPECT_EQ(names.size(), 5);
  EXPECT_FALSE(f6aOn);
  EXPECT_FALSE(insertOffered);
  EXPECT_EQ(inserted, 5);
  EXPECT_EQ(user.texts(), (QStringList{kRefusal, kRefusal}));
  w.close();
}

TEST_F(RightsWindows, TheTableRightsWindowShowsTheFilterOnlyForARowRestrictedByIt) {
  // An older version restricted the banks by a filter, and gave no right to edit.
  Exec(QStringLiteral("UPDATE \"TBRIGHTS.DB\" SET \"F\" = 1, \"FILTR\" = '[Nazwa]=''X''', \"F6\" = 0, "
                      "\"F6A\" = 0 WHERE \"@I_WZOR\" = 2 AND \"TABLENAME\" = 'BANKI'"));
  ZTable &g = rdm->RightsT;
  ASSERT_TRUE(g.locate(QStringLiteral("@I"), 2));
  // The row was changed by plain SQL behind the open table, so it is read again before the window
  // shows it.
  rdm->TbRightsT.refresh();
  TfrmRights r(*rdm);
  r.ShowModeless();
  ZTable &t = rdm->TbRightsT;
  EXPECT_EQ(r.windowTitle(), QStringLiteral("PRAWA DOSTĘPU"));
  EXPECT_TRUE(r.rgF->isHidden());
  EXPECT_FALSE(r.rgFF->isHidden());
  EXPECT_TRUE(r.StatusPanel->isHidden());
  EXPECT_EQ(r.ToolButtons[0]->toolTip(), QStringLiteral("Zapisz jako"));
  // The two moves compare a row with F left unset and the BANKI row with F set to 1; the filter
  // line appears only for the second.
  ASSERT_TRUE(t.locate(QStringLiteral("TABLENAME"), QStringLiteral("PRZELEWY")));
  EXPECT_TRUE(r.FiltrEdit->isHidden());
  ASSERT_TRUE(t.locate(QStringLiteral("TABLENAME"), QStringLiteral("BANKI")));
  EXPECT_FALSE(r.FiltrEdit->isHidden());
  EXPECT_FALSE(r.lblFiltr->isHidden());
  EXPECT_EQ(r.FiltrEdit->text(), QStringLiteral("[Nazwa]='X'"));

  // Ticking "Poprawianie rekordów" enables its box for other users' rows; unticking it clears that
  // box again.
  EXPECT_FALSE(r.chkF6A->isEnabled());
  r.chkF6->click();
  EXPECT_TRUE(r.chkF6A->isEnabled());
  r.chkF6A->click();
  EXPECT_TRUE(t.fieldByName(QStringLiteral("F6A")).asBoolean());
  // The third click takes F6 from 1 back to 0. F6A, ticked in between, must be cleared in the
  // field as well as on screen, or a right to other users' rows would outlive the right it depends
  // on.
  r.chkF6->click();
  EXPECT_FALSE(r.chkF6A->isEnabled());
  EXPECT_FALSE(r.chkF6A->isChecked());
  EXPECT_FALSE(t.fieldByName(QStringLiteral("F6A")).asBoolean());
  // Saving the row through this window takes the browsing right from the two-way group.
  r.rgFF->button(1)->click();
  r.OKBtn->click();
  // From position 5 on, the row gives F and FF: F went from 1 to 2 on saving, and FF holds the 1
  // just chosen.
  EXPECT_EQ(RightsRow(2, QStringLiteral("BANKI")).mid(5), (QVariantList{2, 1}));
  // The old condition on Nazwa is not kept: saving replaces it with the filter that hides all
  // rows, and the filter line disappears with it.
  EXPECT_EQ(Scalar(QStringLiteral("SELECT \"FILTR\" FROM \"TBRIGHTS.DB\" WHERE \"@I_WZOR\" = 2 AND "
                                  "\"TABLENAME\" = 'BANKI'"))
                .toString(),
            HideAllRowsFilter());
  EXPECT_TRUE(r.FiltrEdit->isHidden());
  r.close();
  EXPECT_TRUE(user.texts().isEmpty()) << qPrintable(user.texts().join("\n"));
}

// ---------------------------------------------------------------- the password dialog

class PasswordDialog : public RightsWindows {
protected:
  // The log-on comes second because JAN's row is added by the base set-up. The dialog takes its
  // user from the log-on, which TypeAndConfirm checks through UserNo.
  void SetUp() override {
    RightsWindows::SetUp();
    LogOn(2, QStringLiteral("JAN"));
  }
  // The dialog with the three edits typed (nullptr: left as they start), then OK.
  void TypeAndConfirm(const char *oldPassword, const char *newPassword, const char *repeated) {
    TfrmPass d(*users);
    EXPECT_EQ(d.UserNo, 2);
    EXPECT_EQ(d.OldEdit->echoMode(), QLineEdit::Password);
    for (auto [edit, text] : {std::pair{d.OldEdit, oldPassword}, std::pair{d.NewEdit, newPassword},
                              std::pair{d.RepeatEdit, repeated}})
      if (text != nullptr) {
        // The new and repeated edits start with text in them, so typing without clearing would add
        // to it.
        edit->clear();
        QTest::keyClicks(edit, QString::fromUtf8(text));
      }
    // Queued before exec(), which blocks; the click then arrives inside the dialog's own loop.
    QTimer::singleShot(0, &d, [&d] { d.OKBtn->click(); });
    d.exec();
    EXPECT_FALSE(d.isVisible()) << "the dialog closes after OK in every case";
  }
};

TEST_F(PasswordDialog, RefusalsChangeNothingAndASuccessClearsTheDemandedChange) {
  // The demand matters twice: refusals must leave it at 1 and the success must set it to 0. While
  // it is on, a new password equal to the old one is refused.
  Exec(QStringLiteral("UPDATE \"USERS.DB\" SET \"@PassChange\" = 1 WHERE \"@I\" = 2"));
  const QString stored = UserField(2, QStringLiteral("Haslo")).toString();
  struct Case {
    const char *oldPassword, *newPassword, *repeated;
    const char *message;
  } cases[] = {
      // The two edits left as they start differ.
      {"tajne1", nullptr, nullptr, "Nieprawidłowe powtórzenie hasła"},
      {"zle123", "nowe12", "nowe12", "Nieprawidłowe stare hasło"},
      {"tajne1", "tajne1", "tajne1", "Nowe hasło musi różnić się od starego"},
      {"tajne1", "nowe12", "nowe13", "Nieprawidłowe powtórzenie hasła"},
      {"tajne1", "abc", "abc",
       "Hasło powinno składać się z co najmniej sześciu znaków i zawierać jakiekolwiek litery"},
  };
  // Each typed case breaks a single rule and keeps the others, so the message tells which check
  // refused it. The stored password and the demand are compared after every one.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.message);
    user.Clear();
    TypeAndConfirm(c.oldPassword, c.newPassword, c.repeated);
    EXPECT_EQ(user.texts(), QStringList{QString::fromUtf8(c.message)});
    EXPECT_EQ(UserField(2, QStringLiteral("Haslo")).toString(), stored);
    EXPECT_EQ(UserField(2, QStringLiteral("@PassChange")).toInt(), 1);
  }
  user.Clear();
  // The new password and its repetition differ only in case and still count as equal.
  TypeAndConfirm("tajne1", "nowe12", "NOWE12");
  EXPECT_EQ(user.texts(), QStringList{QStringLiteral("Hasło zostało pomyślnie zmienione")});
  EXPECT_EQ(users->CheckUserPassword(2, QStringLiteral("NOWE12")), PasswordCheck::Match)
      << "typed in lower case, kept in capitals";
  EXPECT_TRUE(IsPasswordHash(UserField(2, QStringLiteral("Haslo")).toString()));
  EXPECT_EQ(UserField(2, QStringLiteral("@PassChange")).toInt(), 0);
  EXPECT_EQ(UserField(2, QStringLiteral("@LastPassDate")).toDate(), QDate::currentDate());
}

TEST_F(PasswordDialog, NewAndRepeatedStartDifferentAndAnOldScrambledPasswordIsAccepted) {
  // This dialog is never run; it only shows the starting state.
  TfrmPass d(*users);
  EXPECT_EQ(d.windowTitle(), QStringLiteral("Zmiana hasła użytkownika"));
  EXPECT_EQ(d.NewEdit->text().size(), 10);
  EXPECT_EQ(d.RepeatEdit->text().size(), 10);
  // Equal in length but different in text, so pressing OK without touching them ends in the wrong
  // repetition message, as in the first case of the test above.
  EXPECT_NE(d.NewEdit->text(), d.RepeatEdit->text());
  EXPECT_TRUE(d.OldEdit->text().isEmpty());
  for (QLineEdit *e : {d.OldEdit, d.NewEdit, d.RepeatEdit})
    EXPECT_EQ(e->echoMode(), QLineEdit::Password);

  // The same password the other way: the demand is off, so the same password is taken again.
  Exec(QStringLiteral("UPDATE \"USERS.DB\" SET \"Haslo\" = ? WHERE \"@I\" = 2"),
       {ScrambleString(QStringLiteral("STARE1"))});
  TypeAndConfirm("stare1", "stare1", "stare1");
  EXPECT_EQ(user.texts(), QStringList{QStringLiteral("Hasło zostało pomyślnie zmienione")});
  // The success rewrites the password as a hash even though its text is unchanged, so the
  // scrambled form is gone after one change.
  EXPECT_TRUE(IsPasswordHash(UserField(2, QStringLiteral("Haslo")).toString()));
  EXPECT_EQ(users->CheckUserPassword(2, QStringLiteral("STARE1")), PasswordCheck::Match);
}

} // namespace
