// The end of the real program, started offscreen on a database of the test: the archive reminder
// at the close (Cancel keeps the window open, No closes, Yes archives first), what the close
// leaves behind for the next start (the last user's name, no logon mark, no held log, the open
// windows' section), and a second start that asks nothing about a blocked user.
#include "program_environment.h"

#include "app/global_instances.h"
#include "data/users.h"
#include "foundation/ini_file.h"
#include "foundation/user_log.h"
#include "platform/db_database.h"
#include "shell/archive_reminder.h"
#include "shell/database_root.h"
#include "shell/ui/logon_dialog.h"
#include "shell/ui/program_entry.h"
#include "shell/ui/transfer_main_window.h"
#include "support/scripted_user.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include "support/patience.h"

namespace {

using namespace dz;

class Shutdown : public test::ProgramEnvironment {
protected:
  // What the test does at the first idle moment of a run (default: close the window).
  std::function<void()> atFirstIdle;
  // Passwords typed into the logon dialogs, one per showing; the name the dialog offered.
  std::deque<QString> passwords;
  QStringList offeredNames;
  // Typed when the dialog offers no name.
  QString nameWhenEmpty;
  bool firstIdle = false;

  void SetUp() override {
    ProgramEnvironment::SetUp();
    CreateNewDatabase(db, SeedDir());
    CloseFolderDatabases();
  }

  void Exec(const QString &sql, const QVariantList &params = {}) {
    Database bin(db + "/BIN", false);
    bin.exec(sql, params);
  }
  QVariant Scalar(const QString &sql, const QVariantList &params = {}) {
    Database bin(db + "/BIN", false);
    return bin.scalar(sql, params);
  }
  IniFile ProgramIni() { return IniFile(db + "/BIN/program.ini"); }
  QString LastUserKey() { return QString::number(GetSystemVolumeSerial()) + "_LastUserName"; }

  std::vector<GlobalInstance> Instances() {
    return InstancesWatching([this] {
      firstIdle = true;
      QTimer::singleShot(20, PMainF, [this] {
        if (atFirstIdle)
          atFirstIdle();
        else
          PMainF->close();
      });
    });
  }

  int Run(const QStringList &args) {
    firstIdle = false;
    QTimer guard;
    FailIfRunHangs(guard);
    // The logon dialog: the offered name is kept, the password typed.
    QTimer dialogs;
    QObject::connect(&dialogs, &QTimer::timeout, [this] {
      auto *dialog = qobject_cast<T_UserPass *>(QApplication::activeModalWidget());
      if (dialog == nullptr || !dialog->isVisible() || dialog->property("answered").toBool())
        return;
      dialog->setProperty("answered", true);
      offeredNames << dialog->UserNameEdit->text();
      if (passwords.empty()) {
        ADD_FAILURE() << "unexpected logon dialog";
        dialog->CancelBtn->click();
        return;
      }
      const QString password = passwords.front();
      passwords.pop_front();
      QTimer::singleShot(0, dialog, [this, dialog, password] {
        dialog->setProperty("answered", false);
        if (dialog->UserNameEdit->text().isEmpty())
          dialog->UserNameEdit->setText(nameWhenEmpty);
        dialog->PasswordEdit->setText(password);
        dialog->OkBtn->click();
      });
    });
    dialogs.start(10);
    return RunProgram(args, Instances());
  }
};

TEST_F(Shutdown, SecondStartOffersTheLastUserAndFindsNoStaleMark) {
  AddUser(2, "JAN", "TAJNE1");
  ScriptedUser user;
  // The first start offers no name; JAN types his.
  atFirstIdle = [] {
    Vars().ActiveFormName = QStringLiteral("TBankF");
    PMainF->close();
  };
  passwords = {"TAJNE1"};
  nameWhenEmpty = "JAN";
  EXPECT_EQ(Run({"/DB:" + db}), 0);
  EXPECT_EQ(offeredNames, QStringList{""});
  EXPECT_TRUE(firstIdle);
  EXPECT_TRUE(user.texts().isEmpty()) << qPrintable(user.texts().join("\n"));

  // What the close left: the name for the next logon, no session mark, the log let go, the
  // workspace section of the user's settings.
  EXPECT_EQ(ProgramIni().ReadString("Ogólne", LastUserKey(), ""), "JAN");
  EXPECT_FALSE(Scalar("SELECT \"@InUse\" FROM \"USERS.DB\" WHERE \"@I\" = 2").toBool());
  Vars().MainDir = QDir::toNativeSeparators(db);
  EXPECT_FALSE(IsUserLogInUse(2));
  EXPECT_FALSE(Vars().UserLogOpen);
  IniFile userIni(db + "/BIN/user2.ini");
  EXPECT_EQ(userIni.ReadString("ActiveForms", "HasFocus", ""), "TBankF");
  Vars().MainDir.clear();

  // The second start offers JAN and asks nothing about a blocked user.
  atFirstIdle = {};
  offeredNames.clear();
  nameWhenEmpty.clear();
  passwords = {"TAJNE1"};
  EXPECT_EQ(Run({"/DB:" + db}), 0);
  EXPECT_TRUE(firstIdle);
  EXPECT_EQ(offeredNames, QStringList{"JAN"});
  EXPECT_EQ(Vars().UserName, "JAN");
  EXPECT_TRUE(user.texts().isEmpty()) << qPrintable(user.texts().join("\n"));
}

class ShutdownReminder : public Shutdown {
protected:
  void SetUp() override {
    Shutdown::SetUp();
    if (QFileInfo::exists(ArchiveReminderMarkerFile()))
      GTEST_SKIP() << "the marker file silences the reminder on this machine";
    atFirstIdle = [this] {
      NameTheFirm();
      InstallArchiving();
      PMainF->close();
    };
  }
  // The reminder speaks only while the program can archive.
  void InstallArchiving() {
    PMainF->ArchiveCommand = [this] { ++archived; };
  }
  int archived = 0;
  // The start made the default firm; the user gives it a name of his own, and the reminder speaks up.
  void NameTheFirm() {
    Exec("UPDATE \"FIRM.DB\" SET \"Nazwa\" = 'Alfa'");
    Vars().FirmName = QStringLiteral("Alfa");
  }
};

TEST_F(ShutdownReminder, CancelKeepsTheProgramOpenAndNoCloses) {
  ScriptedUser user;
  user.Answer(IdCancel, "Archiwizować dane?");
  user.Answer(IdNo, "Archiwizować dane?");
  bool stayedOpen = false;
  atFirstIdle = [&] {
    NameTheFirm();
    InstallArchiving();
    EXPECT_FALSE(PMainF->close());
    stayedOpen = PMainF->isVisible() && !PMainF->FormClosed;
    QTimer::singleShot(10, PMainF, [] { PMainF->close(); });
  };
  EXPECT_EQ(Run({"/DB:" + db}), 0);
  EXPECT_TRUE(stayedOpen);
  ASSERT_EQ(user.texts().size(), 2);
  EXPECT_EQ(user.shown()[0].request.buttons, MbYesNoCancel);
  EXPECT_EQ(user.texts()[0].toStdString(), "Ostatnia archiwizacja danych odbyła się:\r\r"
                                           "- DANE OGÓLNE: jeszcze się nie odbyła\r"
                                           "- ALFA: jeszcze się nie odbyła\r"
                                           "\rArchiwizować dane?");
  EXPECT_EQ(ProgramIni().ReadString("Ogólne", LastUserKey(), ""), "ADMIN");
  EXPECT_FALSE(Scalar("SELECT \"@InUse\" FROM \"USERS.DB\" WHERE \"@I\" = 1").toBool());
}

TEST_F(ShutdownReminder, YesArchivesAndCloses) {
  ScriptedUser user;
  user.Answer(IdYes, "Archiwizować dane?");
  EXPECT_EQ(Run({"/DB:" + db}), 0);
  EXPECT_EQ(archived, 1);
  EXPECT_EQ(user.texts().size(), 1);
}

// Without the archiving installed nothing reminds of it: the close asks nothing and closes.
TEST_F(ShutdownReminder, WithoutTheArchivingNothingIsAskedAndTheProgramCloses) {
  ScriptedUser user;
  bool closed = false;
  atFirstIdle = [&] {
    NameTheFirm();
    PMainF->ArchiveCommand = nullptr; // the program's own is installed with its data modules
    closed = PMainF->close();
  };
  EXPECT_EQ(Run({"/DB:" + db}), 0);
  EXPECT_TRUE(closed);
  EXPECT_TRUE(user.texts().isEmpty()) << qPrintable(user.texts().join("\n"));
}

// The reminder leads to "Archiwizacja": a user whose group lacks that right, and so finds the menu
// command disabled, is not asked either, and the program closes.
TEST_F(ShutdownReminder, AUserWithoutTheArchivingRightIsNotAsked) {
  Exec("UPDATE \"RIGHTS.DB\" SET \"NA_AR\" = 0");
  ScriptedUser user;
  bool closed = false, menuEnabled = true;
  atFirstIdle = [&] {
    NameTheFirm();
    InstallArchiving();
    menuEnabled = PMainF->miNowaArchiwizacja->isEnabled();
    closed = PMainF->close();
  };
  EXPECT_EQ(Run({"/DB:" + db}), 0);
  EXPECT_FALSE(menuEnabled);
  EXPECT_TRUE(closed);
  EXPECT_EQ(archived, 0);
  EXPECT_TRUE(user.texts().isEmpty()) << qPrintable(user.texts().join("\n"));
}

TEST_F(ShutdownReminder, RecentArchivesOrTheSwitchAskNothing) {
  ProgramIni().WriteString("Ogólne", "Ostatnia archiwizacja BIN",
                           QDate::currentDate().toString("dd-MM-yyyy"));
  atFirstIdle = [this] {
    NameTheFirm();
    InstallArchiving();
    Exec("UPDATE \"FIRM.DB\" SET \"LastArchiveDate\" = ?", {QDate::currentDate().toString("yyyy-MM-dd")});
    PMainF->close();
  };
  ScriptedUser user;
  EXPECT_EQ(Run({"/DB:" + db}), 0);
  EXPECT_TRUE(user.texts().isEmpty()) << qPrintable(user.texts().join("\n"));

  ProgramIni().DeleteKey("Ogólne", "Ostatnia archiwizacja BIN");
  ProgramIni().WriteBool("Zaawansowane", "ArchRemain", true);
  EXPECT_EQ(Run({"/DB:" + db}), 0);
  EXPECT_TRUE(user.texts().isEmpty()) << qPrintable(user.texts().join("\n"));
}

} // namespace
