// Switching the firm and the user in the running program: the open list window is recorded and
// closed, the tables close and open again in the other firm's folder and the window comes back; an
// administrator changes the user without a password, anybody else through the logon dialog with the
// chosen name fixed; a firm that vanished under the choice is refused and chosen again.
#include "main_window_fixture.h"

#include "data/tdm.h"
#include "foundation/ztable.h"
#include "lists/ui/lform.h"
#include "lists/ui/list_window.h"
#include "registers/ui/firm_window.h"
#include "shell/ui/logon_dialog.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QInputDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

using namespace dz;
using namespace dz::test;

// A register window as the main window sees one: it shows a firm table, opened at its showing in
// the current firm's folder and closed with the window.
class FirmTableWindow : public QWidget, public ListWindow {
public:
  explicit FirmTableWindow(QStringList *folders) : folders_(folders) {
    setObjectName(QStringLiteral("TestKontrahF"));
    table_.setTableName(QStringLiteral("KONTRAH.DB"));
  }
  QWidget *Widget() override { return this; }
  ZTable *Table() override { return &table_; }
  bool ChooseMode() const override { return false; }
  bool Modal() const override { return false; }
  void ReloadSettingsOnShow() override {}

protected:
  void showEvent(QShowEvent *event) override {
    QWidget::showEvent(event);
    table_.EnsureOpen();
    folders_->append(QDir(table_.TableFolder()).dirName());
  }
  void closeEvent(QCloseEvent *event) override {
    table_.close();
    QWidget::closeEvent(event);
  }

private:
  ZTable table_;
  QStringList *folders_;
};

// Chooses the firm of that name in the firms register choosing.
std::function<void(QWidget *)> ChooseInList(const QString &text) {
  return [text](QWidget *w) {
    auto *firms = qobject_cast<TFirmF *>(w);
    if (firms == nullptr || !firms->ChooseMode()) {
      ADD_FAILURE() << "the firms register choosing was expected, not " << w->metaObject()->className();
      w->close();
      return;
    }
    ASSERT_TRUE(firms->Table()->locate(QStringLiteral("Nazwa"), text)) << qPrintable(text);
    QTest::keyClick(firms->LGrid, Qt::Key_Return);
  };
}

// Picks the text in the box and closes its list on it, as the user does.
void ChooseInBox(QComboBox *box, const QString &text) {
  const int index = box->findText(text);
  ASSERT_GE(index, 0) << qPrintable(text);
  box->setCurrentIndex(index);
  emit box->activated(index);
}

class FirmSwitch : public MainWindowRun {
protected:
  QStringList folders; // where the test window's table opened, showing after showing
  int windowsMade = 0;

  std::function<void(TPMainF &)> WithTestRegister() {
    return [this](TPMainF &main) {
      main.SetRegisterFactory(RegisterKind::Kontrahenci, [this]() -> ListWindow * {
        ++windowsMade;
        return new FirmTableWindow(&folders);
      });
    };
  }
};

TEST_F(FirmSwitch, TheOpenWindowIsClosedAndReopenedOnTheOtherFirmsTables) {
  MakeDatabase();
  RememberDatabaseFolder();
  AddFirm(1, "Pierwsza firma");
  AddFirm(2, "Druga firma");
  StartInFirm(1, 1);
  ScriptedUser user;
  bool centralTableClosed = false;
  QString firmDir, firmName, boxText;
  int firmNo = 0;
  EXPECT_EQ(Run(
                {},
                [&] {
                  ASSERT_EQ(Vars().FirmNo, 1);
                  PMainF->KontrahenciClick();
                  ASSERT_EQ(folders, QStringList{"DANE.1"});
                  DM->BankT.EnsureOpen();
                  ChooseInBox(PMainF->FirmComboBis, "Druga firma");
                  // Nothing of the previous firm stays open: the central module's tables were closed.
                  centralTableClosed = !DM->BankT.isOpen();
                  firmNo = Vars().FirmNo;
                  firmDir = Vars().FirmDir;
                  firmName = Vars().FirmName;
                  boxText = PMainF->FirmCombo->currentText();
                },
                WithTestRegister()),
            0);
  ASSERT_TRUE(firstIdle);
  EXPECT_EQ(firmNo, 2);
  EXPECT_EQ(QDir(firmDir), QDir(db + "/DANE.2"));
  EXPECT_EQ(firmName, "Druga firma");
  EXPECT_EQ(boxText, "Druga firma");
  EXPECT_TRUE(centralTableClosed);
  // The window came back, this time on the second firm's table.
  EXPECT_EQ(folders, QStringList({"DANE.1", "DANE.2"}));
  // The new firm's folder got its default data, with the warning.
  ASSERT_EQ(user.texts().size(), 2) << qPrintable(user.texts().join("\n"));
  EXPECT_TRUE(user.texts().back().contains("Brak danych firmy DRUGA FIRMA!"));
  // The window was recorded in the user's settings.
  IniFile ini(db + "/BIN/user1.ini");
  EXPECT_EQ(ini.ReadString("ActiveForms", "KONTRAH.DB", ""), "1");
}

TEST_F(FirmSwitch, ChoosingTheCurrentFirmChangesNothing) {
  MakeDatabase();
  RememberDatabaseFolder();
  AddFirm(1, "Pierwsza firma");
  AddFirm(2, "Druga firma");
  StartInFirm(1, 1);
  ScriptedUser user;
  EXPECT_EQ(Run(
                {},
                [&] {
                  PMainF->KontrahenciClick();
                  ChooseInBox(PMainF->FirmCombo, "Pierwsza firma");
                  EXPECT_EQ(Vars().FirmNo, 1);
                },
                WithTestRegister()),
            0);
  // Shown once, never closed and reopened.
  EXPECT_EQ(folders, QStringList{"DANE.1"});
  EXPECT_EQ(user.texts().size(), 1) << qPrintable(user.texts().join("\n"));
}

TEST_F(FirmSwitch, TheMenuChoosesFromTheFirmList) {
  MakeDatabase();
  RememberDatabaseFolder();
  AddFirm(1, "Pierwsza firma");
  AddFirm(2, "Druga firma");
  StartInFirm(1, 1);
  ScriptedUser user;
  modalAnswers.push_back(ChooseInList("Druga firma"));
  int firmNo = 0;
  Run({}, [&] {
    PMainF->miWyborFirmy->trigger();
    firmNo = Vars().FirmNo;
  });
  EXPECT_EQ(firmNo, 2);
  EXPECT_EQ(modalsAnswered, 1);
}

TEST_F(FirmSwitch, AFirmThatVanishedIsRefusedAndChosenAgain) {
  MakeDatabase();
  RememberDatabaseFolder();
  AddFirm(1, "Pierwsza firma");
  AddFirm(2, "Druga firma");
  AddFirm(3, "Trzecia firma");
  ScriptedUser user;
  // Several firms and none remembered: the start asks which one.
  user.Answer(IdYes, "Nieokreślona firma");
  modalAnswers.push_back(ChooseInList("Pierwsza firma"));
  modalAnswers.push_back(ChooseInList("Trzecia firma"));
  int firmNo = 0;
  QString firmName;
  Run({}, [&] {
    ASSERT_EQ(Vars().FirmNo, 1);
    // Another copy deleted the current firm; its name is still in the box.
    Bin().exec("DELETE FROM \"FIRM.DB\" WHERE \"@I\" = 1");
    ChooseInBox(PMainF->FirmComboBis, "Pierwsza firma");
    firmNo = Vars().FirmNo;
    firmName = Vars().FirmName;
  });
  ASSERT_TRUE(firstIdle);
  EXPECT_EQ(firmNo, 3);
  EXPECT_EQ(firmName, "Trzecia firma");
  EXPECT_EQ(modalsAnswered, 2);
  EXPECT_TRUE(user.texts().contains("Nieokreślona firma")) << qPrintable(user.texts().join("\n"));
}

class UserSwitch : public MainWindowRun {
protected:
  void SetUp() override {
    MainWindowRun::SetUp();
    MakeDatabase();
    RememberDatabaseFolder();
    AddGroup(2, "Kasjerzy", {"GO_FI"});
    AddUser(2, "JAN", "TAJNE1", 2);
  }
};

TEST_F(UserSwitch, AnAdministratorChangesTheUserWithoutAPassword) {
  ScriptedUser user;
  LogOnAtStart("ADMIN", "");
  int userNo = 0;
  bool adminInUse = true, janInUse = false;
  Run({}, [&] {
    ASSERT_EQ(Vars().UserNo, 1);
    ChooseInBox(PMainF->UserCombo, "JAN");
    userNo = Vars().UserNo;
    adminInUse = UserField("ADMIN", "@InUse").toBool();
    janInUse = UserField("JAN", "@InUse").toBool();
  });
  ASSERT_TRUE(firstIdle);
  EXPECT_EQ(userNo, 2);
  EXPECT_FALSE(adminInUse);
  EXPECT_TRUE(janInUse);
  EXPECT_EQ(modalsAnswered, 1);
  EXPECT_TRUE(user.texts().isEmpty()) << qPrintable(user.texts().join("\n"));
}

TEST_F(UserSwitch, TheAdministratorsMenuChoosesInTheUsersWindow) {
  ScriptedUser user;
  LogOnAtStart("ADMIN", "");
  modalAnswers.push_back([](QWidget *w) {
    auto *users = dynamic_cast<TLForm *>(w);
    if (users == nullptr || users->Table() == nullptr) {
      ADD_FAILURE() << "the users window was expected, not " << w->metaObject()->className();
      w->close();
      return;
    }
    users->Table()->locate(QStringLiteral("Nazwa"), QStringLiteral("JAN"));
    users->ZamknijBtn->click();
  });
  int userNo = 0;
  QString boxText;
  Run({}, [&] {
    PMainF->miUzytkownicy->trigger();
    userNo = Vars().UserNo;
    boxText = PMainF->UserComboBis->currentText();
  });
  EXPECT_EQ(userNo, 2);
  EXPECT_EQ(boxText, "JAN");
  EXPECT_EQ(modalsAnswered, 2);
}

TEST_F(UserSwitch, AnyOtherUserLogsOnAsTheChosenUserThroughTheDialog) {
  AddUser(3, "EWA", "HASLO22", 2);
  ScriptedUser user;
  QString shownName;
  bool nameFixed = false;
  modalAnswers.push_back([&](QWidget *w) {
    auto *dialog = qobject_cast<T_UserPass *>(w);
    ASSERT_NE(dialog, nullptr);
    shownName = dialog->UserNameEdit->text();
    nameFixed = !dialog->UserNameEdit->isEnabled() || dialog->UserNameEdit->isReadOnly();
    dialog->PasswordEdit->setText("HASLO22");
    dialog->OkBtn->click();
  });
  int afterOwnName = 0, afterOther = 0;
  Run({"/U:JAN", "/H:" + PasswordFile("TAJNE1")}, [&] {
    ASSERT_EQ(Vars().UserNo, 2);
    // His own name: nothing happens, no dialog.
    ChooseInBox(PMainF->UserCombo, "JAN");
    afterOwnName = Vars().UserNo;
    EXPECT_EQ(modalsAnswered, 0);
    ChooseInBox(PMainF->UserCombo, "EWA");
    afterOther = Vars().UserNo;
  });
  ASSERT_TRUE(firstIdle);
  EXPECT_EQ(afterOwnName, 2);
  EXPECT_EQ(afterOther, 3);
  EXPECT_EQ(shownName, "EWA");
  EXPECT_TRUE(nameFixed);
  EXPECT_EQ(modalsAnswered, 1);
  EXPECT_FALSE(UserField("JAN", "@InUse").toBool());
}

TEST_F(UserSwitch, TheNewUsersFirmReplacesTheTablesOfThePreviousOne) {
  AddFirm(1, "Pierwsza firma");
  AddFirm(2, "Druga firma");
  StartInFirm(1, 1);
  StartInFirm(2, 2);
  ScriptedUser user;
  LogOnAtStart("ADMIN", "");
  QStringList folders;
  int firmNo = 0;
  QString firmDir;
  bool centralTableClosed = false;
  Run(
      {},
      [&] {
        ASSERT_EQ(Vars().FirmNo, 1);
        PMainF->KontrahenciClick();
        DM->BankT.EnsureOpen();
        ChooseInBox(PMainF->UserComboBis, "JAN");
        firmNo = Vars().FirmNo;
        firmDir = Vars().FirmDir;
        centralTableClosed = !DM->BankT.isOpen();
      },
      [&folders](TPMainF &main) {
        main.SetRegisterFactory(RegisterKind::Kontrahenci,
                                [&folders]() -> ListWindow * { return new FirmTableWindow(&folders); });
      });
  ASSERT_TRUE(firstIdle);
  EXPECT_EQ(firmNo, 2);
  EXPECT_EQ(QDir(firmDir), QDir(db + "/DANE.2"));
  EXPECT_TRUE(centralTableClosed);
  // The window the administrator had open is not his successor's: nothing was recorded for JAN.
  EXPECT_EQ(folders, QStringList{"DANE.1"});
}

TEST_F(UserSwitch, ACancelledLogonKeepsTheUserAndHisWindows) {
  ScriptedUser user;
  modalAnswers.push_back([](QWidget *w) {
    auto *dialog = qobject_cast<T_UserPass *>(w);
    ASSERT_NE(dialog, nullptr);
    dialog->CancelBtn->click();
  });
  QStringList folders;
  int userNo = 0;
  Run(
      {"/U:JAN", "/H:" + PasswordFile("TAJNE1")},
      [&] {
        PMainF->KontrahenciClick();
        ChooseInBox(PMainF->UserCombo, "ADMIN");
        userNo = Vars().UserNo;
      },
      [&folders](TPMainF &main) {
        main.SetRegisterFactory(RegisterKind::Kontrahenci,
                                [&folders]() -> ListWindow * { return new FirmTableWindow(&folders); });
      });
  ASSERT_TRUE(firstIdle);
  EXPECT_EQ(userNo, 2);
  EXPECT_EQ(modalsAnswered, 1);
  // Closed for the change and back again.
  EXPECT_EQ(folders, QStringList({"DANE.1", "DANE.1"}));
  EXPECT_TRUE(user.texts().isEmpty()) << qPrintable(user.texts().join("\n"));
}

} // namespace
