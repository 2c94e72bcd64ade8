// The program started offscreen from its entry up to the first idle moment, on a database folder
// of the test: a fresh start from an empty folder to ADMIN logged on in the default firm, the logon
// by "/U:" and through the dialog with its three tries, a cancelled logon, the damaged-folder and
// refused-logon messages, a second copy refused while another holds sole use, folders that cannot
// hold a database, and the book-keeping choice kept from one opening to the next.
#include "program_environment.h"
#include "quiet_logon_users.h"

#include "app/global_instances.h"
#include "bankexport/export_options.h"
#include "bankexport/export_record.h"
#include "bankexport/export_run.h"
#include "data/database_folder.h"
#include "data/przdm.h"
#include "data/users.h"
#include "foundation/folder_databases.h"
#include "foundation/ini_file.h"
#include "foundation/paths.h"
#include "platform/db_database.h"
#include "platform/held_file.h"
#include "shell/database_root.h"
#include "shell/exclusive_use.h"
#include "shell/ui/database_folder_dialog.h"
#include "shell/ui/logon_dialog.h"
#include "shell/ui/program_entry.h"
#include "shell/ui/transfer_main_window.h"
#include "support/read_only_folder.h"
#include "support/scripted_user.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <optional>

#include <sys/stat.h>
#include "support/patience.h"

namespace {

using namespace dz;

// What the user types into the logon dialog, one entry per showing; an empty name cancels.
struct Typing {
  QString name;
  QString password;
  bool cancel = false;
};

// The run as the test saw it at its first idle moment.
struct Seen {
  bool firstIdle = false;
  int userNo = 0;
  QString userName;
  int firmNo = 0;
  QString firmDir;
  QString caption;
  bool broken = false;
  QStringList userBox;
  QStringList firmBox;
  bool folderChangeEnabled = false;
};

class DatabaseOpening : public test::ProgramEnvironment {
protected:
  std::deque<Typing> typing;
  int dialogsShown = 0;
  Seen seen;
  // Run at the first idle moment, before the program is closed.
  std::function<void()> atIdle;
  // Answers a modal window other than the logon dialog (each one once).
  std::function<void(QWidget *)> otherDialog;
  QStringList otherDialogs;

  // A database made as a fresh start makes it, with users added: (name, password).
  void MakeDatabase(const std::vector<std::pair<QString, QString>> &users = {}) {
    CreateNewDatabase(db, SeedDir());
    int id = 2;
    for (const auto &[name, password] : users)
      AddUser(id++, name, password);
  }

  std::vector<GlobalInstance> Instances() {
    return InstancesWatching([this] { OnFirstIdle(); });
  }

  // A new database made in the empty folder by the program's first start, its databases closed after.
  void MakeNewDatabase(ScriptedUser &user) {
    QDir().mkpath(db);
    user.Answer(IdYes, "nie ma jeszcze bazy danych");
    ASSERT_EQ(Run({"/DB:" + db}), 0);
    ASSERT_TRUE(seen.firstIdle);
    CloseFolderDatabases();
  }
  void OnFirstIdle() {
    const ProgramVars &v = Vars();
    seen.firstIdle = true;
    seen.userNo = v.UserNo;
    seen.userName = v.UserName;
    seen.firmNo = v.FirmNo;
    seen.firmDir = v.FirmDir;
    seen.caption = PMainF->windowTitle();
    seen.broken = PMainF->DatabaseBroken;
    for (int i = 0; i < PMainF->UserComboBis->count(); ++i)
      seen.userBox << PMainF->UserComboBis->itemText(i);
    for (int i = 0; i < PMainF->FirmComboBis->count(); ++i)
      seen.firmBox << PMainF->FirmComboBis->itemText(i);
    seen.folderChangeEnabled = PMainF->BazaDanychMenuItem->isEnabled();
    if (atIdle)
      atIdle();
    QTimer::singleShot(20, PMainF, [] { PMainF->close(); });
  }

  // Answers every logon dialog from the typing queue.
  void DriveDialogs(QTimer &timer) {
    QObject::connect(&timer, &QTimer::timeout, [this] {
      QWidget *modal = QApplication::activeModalWidget();
      auto *dialog = qobject_cast<T_UserPass *>(modal);
      if (dialog == nullptr && modal != nullptr && modal->isVisible() &&
          !modal->property("answered").toBool()) {
        modal->setProperty("answered", true);
        otherDialogs << modal->metaObject()->className();
        if (!otherDialog) {
          ADD_FAILURE() << "unexpected window " << modal->metaObject()->className();
          QTimer::singleShot(0, modal, [modal] { modal->close(); });
          return;
        }
        QTimer::singleShot(0, modal, [this, modal] { otherDialog(modal); });
        return;
      }
      if (dialog == nullptr || !dialog->isVisible() || dialog->property("answered").toBool())
        return;
      dialog->setProperty("answered", true);
      ++dialogsShown;
      if (typing.empty()) {
        ADD_FAILURE() << "unexpected logon dialog";
        dialog->CancelBtn->click();
        return;
      }
      const Typing t = typing.front();
      typing.pop_front();
      QTimer::singleShot(0, dialog, [dialog, t] {
        dialog->setProperty("answered", false);
        if (t.cancel) {
          dialog->CancelBtn->click();
          return;
        }
        if (dialog->UserNameEdit->isEnabled())
          dialog->UserNameEdit->setText(t.name);
        dialog->PasswordEdit->setText(t.password);
        dialog->OkBtn->click();
      });
    });
    timer.start(10);
  }

  int Run(const QStringList &args) {
    QTimer guard;
    FailIfRunHangs(guard);
    QTimer dialogs;
    DriveDialogs(dialogs);
    return RunProgram(args, Instances());
  }
};

TEST_F(DatabaseOpening, FreshStartFromAnEmptyFolderReachesAdminInTheDefaultFirm) {
  QDir().mkpath(db);
  ScriptedUser user;
  user.Answer(IdYes, "nie ma jeszcze bazy danych");
  EXPECT_EQ(Run({"/DB:" + db}), 0);
  ASSERT_TRUE(seen.firstIdle);
  EXPECT_EQ(user.texts().size(), 1) << qPrintable(user.texts().join("\n"));
  EXPECT_FALSE(seen.broken);
  EXPECT_EQ(seen.userNo, 1);
  EXPECT_EQ(seen.userName, "ADMIN");
  EXPECT_EQ(seen.firmNo, 1);
  EXPECT_EQ(QDir(seen.firmDir), QDir(db + "/DANE.1"));
  EXPECT_EQ(seen.userBox, QStringList{"ADMIN"});
  EXPECT_EQ(seen.firmBox, QStringList{"Nazwa Twojej Firmy"});
  EXPECT_EQ(dialogsShown, 0);
  // The new database passes the program's own check and holds the firm's tables.
  DatabaseProgram found;
  EXPECT_TRUE(CheckDbFolder(db, false, found));
  EXPECT_EQ(found.name, "RIzuvodiz");
  EXPECT_TRUE(QFileInfo(db + "/DANE.0").isDir());
  Database firm(db + "/DANE.1", false);
  EXPECT_TRUE(firm.tableExists("NPrzelew.DB"));
  // The session was marked while it lasted and cleared at the end.
  EXPECT_FALSE(UserField("ADMIN", "@InUse").toBool());
}

TEST_F(DatabaseOpening, SecondStartOpensSilentlyAndMarksTheSession) {
  MakeDatabase();
  ScriptedUser user;
  EXPECT_EQ(Run({"/DB:" + db}), 0);
  EXPECT_TRUE(user.texts().isEmpty()) << qPrintable(user.texts().join("\n"));
  EXPECT_EQ(seen.userName, "ADMIN");
  // A second start of the same database finds no stale mark and asks nothing.
  seen = {};
  EXPECT_EQ(Run({"/DB:" + db}), 0);
  EXPECT_TRUE(user.texts().isEmpty()) << qPrintable(user.texts().join("\n"));
  EXPECT_EQ(seen.firmNo, 1);
}

TEST_F(DatabaseOpening, LogonByCommandLineUser) {
  MakeDatabase({{"JAN", "TAJNE1"}});
  ScriptedUser user;
  EXPECT_EQ(Run({"/U:jan", "/H:" + PasswordFile("TAJNE1"), "/DB:" + db}), 0);
  EXPECT_TRUE(user.texts().isEmpty()) << qPrintable(user.texts().join("\n"));
  EXPECT_EQ(dialogsShown, 0);
  EXPECT_EQ(seen.userName, "JAN");
  EXPECT_EQ(seen.userNo, 2);
  EXPECT_FALSE(UserField("JAN", "@InUse").toBool());
}

TEST_F(DatabaseOpening, WrongCommandLinePasswordFallsToTheDialog) {
  MakeDatabase({{"JAN", "TAJNE1"}});
  ScriptedUser user;
  typing = {{"JAN", "ZLE123"}, {"JAN", "TAJNE1"}};
  EXPECT_EQ(Run({"/U:JAN", "/H:" + PasswordFile("ZLE"), "/DB:" + db}), 0);
  EXPECT_EQ(dialogsShown, 2);
  EXPECT_EQ(user.texts(), QStringList{"Błędne hasło"});
  EXPECT_EQ(seen.userName, "JAN");
}

TEST_F(DatabaseOpening, DialogLogonWithAWrongNameFirstMarksTheUser) {
  MakeDatabase({{"JAN", "TAJNE1"}});
  ScriptedUser user;
  typing = {{"JANEK", "TAJNE1"}, {"administrator", ""}};
  EXPECT_EQ(Run({"/DB:" + db}), 0);
  EXPECT_EQ(user.texts(), QStringList{"Błędna nazwa użytkownika: JANEK"});
  EXPECT_EQ(seen.userName, "ADMIN");
  EXPECT_EQ(seen.userBox, QStringList({"ADMIN", "JAN"}));
}

TEST_F(DatabaseOpening, ThreeWrongPasswordsEndTheStartQuietly) {
  MakeDatabase({{"JAN", "TAJNE1"}});
  ScriptedUser user;
  typing = {{"JAN", "A"}, {"JAN", "B"}, {"JAN", "C"}};
  Run({"/DB:" + db});
  EXPECT_EQ(dialogsShown, 3);
  EXPECT_EQ(user.texts(), QStringList({"Błędne hasło", "Błędne hasło", "Błędne hasło"}));
  EXPECT_FALSE(seen.firstIdle);
  EXPECT_FALSE(UserField("JAN", "@InUse").toBool());
}

TEST_F(DatabaseOpening, CancelAtStartEndsWithoutAMessage) {
  MakeDatabase({{"JAN", "TAJNE1"}});
  ScriptedUser user;
  typing = {{{}, {}, true}};
  Run({"/DB:" + db});
  EXPECT_EQ(dialogsShown, 1);
  EXPECT_TRUE(user.texts().isEmpty()) << qPrintable(user.texts().join("\n"));
  EXPECT_FALSE(seen.firstIdle);
}

TEST_F(DatabaseOpening, DamagedFolderIsReportedAndTheProgramRunsBroken) {
  QDir().mkpath(db + "/BIN");
  QDir().mkpath(db + "/DB");
  ScriptedUser user;
  EXPECT_EQ(Run({"/DB:" + db}), 0);
  ASSERT_EQ(user.texts().size(), 1);
  EXPECT_EQ(user.texts()[0].toStdString(),
            ("BŁĄD W BAZIE DANYCH: \r\n\r\nNieprawidłowy katalog bazy danych (" +
             QDir::toNativeSeparators(db) + ")")
                .toStdString());
  ASSERT_TRUE(seen.firstIdle);
  EXPECT_TRUE(seen.broken);
  EXPECT_TRUE(seen.caption.endsWith(" - BŁĄD BAZY DANYCH!")) << qPrintable(seen.caption);
  EXPECT_EQ(seen.userNo, 0);
}

TEST_F(DatabaseOpening, SecondCopyIsRefusedWhileAnotherHoldsSoleUse) {
  MakeDatabase();
  // Another copy of the program holds sole use of the database.
  Vars().MainDir = QDir::toNativeSeparators(db);
  Settings otherSettings;
  test::QuietLogonUsers nobody;
  ExclusiveUse other(otherSettings);
  ASSERT_TRUE(other.TryExclusiveUse(nobody, 1, "OTH1234", false));
  Vars().MainDir.clear();

  ScriptedUser user;
  EXPECT_NE(Run({"/DB:" + db}), 0);
  ASSERT_EQ(user.texts().size(), 1);
  EXPECT_TRUE(user.texts()[0].contains(DatabaseLockedText())) << qPrintable(user.texts()[0]);
  EXPECT_FALSE(seen.firstIdle);
  EXPECT_FALSE(UserField("ADMIN", "@InUse").toBool());

  // Once the holder gives sole use back, the same start logs on.
  Vars().MainDir = QDir::toNativeSeparators(db);
  other.ReleaseExclusiveUse();
  Vars().MainDir.clear();
  EXPECT_EQ(Run({"/DB:" + db}), 0);
  EXPECT_EQ(seen.userName, "ADMIN");
}

TEST_F(DatabaseOpening, BookkeepingChoiceIsKeptFromOneOpeningToTheNext) {
  MakeDatabase();
  const QString ini = ResolvePathNoCase(db + "/BIN", "program.ini");
  ScriptedUser user;
  atIdle = [] { PMainF->GLFK->trigger(); };
  EXPECT_EQ(Run({"/DB:" + db}), 0);
  EXPECT_EQ(IniFile(ini).ReadString("Ksiegowanie", "Wspolpraca z", ""), "GLFK");

  QStringList checked;
  atIdle = [&checked] {
    for (QAction *a : {PMainF->GKS, PMainF->GKSEw, PMainF->GLFK, PMainF->YumaFK})
      if (a->isChecked())
        checked << a->objectName();
  };
  EXPECT_EQ(Run({"/DB:" + db}), 0);
  EXPECT_EQ(checked, QStringList{"GLFK"});
  // The close of the second run stores what the menu shows, not the default over the choice.
  EXPECT_EQ(IniFile(ini).ReadString("Ksiegowanie", "Wspolpraca z", ""), "GLFK");
  EXPECT_TRUE(user.texts().isEmpty()) << qPrintable(user.texts().join("\n"));
}

// A start on a folder that cannot hold a database names the reason, asks nothing about making a
// database, and offers the folder dialog; cancelling it ends the start.
TEST_F(DatabaseOpening, FolderThatCannotHoldADatabaseIsNamedAndTheFolderDialogOffered) {
  const QString file = root.filePath("plik.txt");
  {
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("x");
  }
  const QString locked = root.filePath("zablokowany");
  QDir().mkpath(locked);
  const QString shownFile = QDir::toNativeSeparators(file);
  struct Case {
    QString path;
    QString message;
    bool readOnly;
  };
  const std::vector<Case> cases = {
      {file, "Podana ścieżka bazy danych " + shownFile + " wskazuje plik, a nie katalog.", false},
      {file + "/baza",
       "Nie można utworzyć katalogu bazy danych " + shownFile + "/baza (część ścieżki nie jest katalogiem).",
       false},
      {locked + "/nowy/baza",
       "Nie można utworzyć katalogu bazy danych " + QDir::toNativeSeparators(locked) +
           "/nowy/baza (brak dostępu).",
       true},
      {locked,
       "Nie można zapisywać w katalogu bazy danych " + QDir::toNativeSeparators(locked) + " (brak dostępu).",
       true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.path.toStdString());
    std::optional<test::ReadOnlyFolder> readOnly;
    if (c.readOnly)
      readOnly.emplace(locked);
    ScriptedUser user;
    otherDialogs.clear();
    seen = {};
    otherDialog = [](QWidget *w) {
      auto *dialog = qobject_cast<TBazaDanF *>(w);
      ASSERT_NE(dialog, nullptr) << w->metaObject()->className();
      dialog->BitBtn2->click();
    };
    EXPECT_NE(Run({"/DB:" + c.path}), 0);
    EXPECT_EQ(otherDialogs, QStringList{"dz::TBazaDanF"});
    ASSERT_EQ(user.texts().size(), 2) << qPrintable(user.texts().join("\n"));
    EXPECT_EQ(user.texts()[0].toStdString(), c.message.toStdString());
    EXPECT_EQ(user.texts()[1], "Błąd uruchomienia programu: \r\nNieokreślony katalog bazy danych");
    EXPECT_FALSE(seen.firstIdle);
  }
  // Nothing was made on the way.
  EXPECT_FALSE(QFileInfo::exists(locked + "/nowy"));
  EXPECT_TRUE(QFileInfo(file).isFile());
}

TEST_F(DatabaseOpening, FolderDialogAfterABadPathOpensTheChosenDatabase) {
  MakeDatabase();
  CloseFolderDatabases();
  const QString file = root.filePath("plik.txt");
  {
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  ScriptedUser user;
  otherDialog = [this](QWidget *w) {
    auto *dialog = qobject_cast<TBazaDanF *>(w);
    ASSERT_NE(dialog, nullptr) << w->metaObject()->className();
    dialog->Edit1->setText(QDir::toNativeSeparators(db));
    EXPECT_TRUE(dialog->OkBtn->isEnabled());
    dialog->OkBtn->click();
  };
  EXPECT_EQ(Run({"/DB:" + file}), 0);
  ASSERT_EQ(user.texts().size(), 1) << qPrintable(user.texts().join("\n"));
  EXPECT_TRUE(user.texts()[0].contains("wskazuje plik, a nie katalog"));
  ASSERT_TRUE(seen.firstIdle);
  EXPECT_FALSE(seen.broken);
  EXPECT_EQ(seen.userName, "ADMIN");
  EXPECT_EQ(QDir(Vars().MainDir), QDir(db));
}

TEST_F(DatabaseOpening, ADatabaseFileThatIsNoDatabaseIsNamed) {
  MakeDatabase();
  CloseFolderDatabases();
  const QString file = db + "/BIN/" + Database::fileName();
  {
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(QByteArray(4096, 'x'));
  }
  ScriptedUser user;
  Run({"/DB:" + db});
  ASSERT_FALSE(user.texts().isEmpty());
  const QString shown = user.texts()[0];
  EXPECT_TRUE(shown.contains(QDir::toNativeSeparators(file))) << qPrintable(shown);
  // No table is named as if it were a file of its own.
  EXPECT_FALSE(shown.contains("/BIN/USERS.DB", Qt::CaseInsensitive)) << qPrintable(shown);
}

// A firm's database that is there but cannot be opened is never taken for a missing one: the start
// names it with the reason and the way out, leaves it as it was, and goes on without the firm's
// data. Each cause: damaged (cut short, no database at all), unreadable, a folder in its place, and
// held by another connection that writes.
TEST_F(DatabaseOpening, FirmDatabaseThatCannotBeOpenedIsNamedAndKept) {
  ScriptedUser user;
  ASSERT_NO_FATAL_FAILURE(MakeNewDatabase(user));
  const QString folder = db + "/DANE.1";
  const QString file = folder + "/" + Database::fileName();
  QFile sound(file);
  ASSERT_TRUE(sound.open(QIODevice::ReadOnly));
  const QByteArray soundBytes = sound.readAll();
  sound.close();
  ASSERT_GT(soundBytes.size(), 8192);
  const auto put = [&file](const QByteArray &bytes) {
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
  };
  // What the place of the file holds: its bytes, or the names inside a folder.
  const auto state = [&file]() -> QByteArray {
    if (QFileInfo(file).isDir())
      return "katalog:" + QDir(file).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).join(',').toUtf8();
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("?");
  };

  struct Case {
    const char *name;
    std::function<void()> make; // damages the file
    const char *reason;
    std::function<void()> during = {}; // set up for the run only
  };
  std::optional<test::UnreadableFile> unreadable;
  std::optional<Database> writer;
  const std::vector<Case> cases = {
      {"ucięty", [&] { put(soundBytes.left(8192)); }, "plik jest uszkodzony"},
      {"nie baza", [&] { put(QByteArray(8192, 'x')); }, "plik jest uszkodzony"},
      {"nieczytelny", [&] { put(soundBytes); }, "brak dostępu", [&] { unreadable.emplace(file); }},
      {"katalog",
       [&] {
         QFile::remove(file);
         QDir().mkpath(file);
         QFile inside(file + "/notatka.txt");
         ASSERT_TRUE(inside.open(QIODevice::WriteOnly));
       },
       "w miejscu pliku jest katalog"},
      {"zajęty", [&] { put(soundBytes); }, "plik jest zajęty przez inny program",
       [&] {
         writer.emplace(folder, false);
         writer->exec("BEGIN EXCLUSIVE");
         writer->exec("DELETE FROM \"Tresc.DB\"");
       }},
  };
  const int busyTimeout = BusyTimeoutMs();
  SetBusyTimeoutMs(300);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    if (QFileInfo(file).isDir())
      QDir(file).removeRecursively();
    c.make();
    const QByteArray before = state();
    user.Clear();
    seen = {};
    if (c.during)
      c.during();
    EXPECT_EQ(Run({"/DB:" + db}), 0);
    if (writer) {
      writer->exec("ROLLBACK");
      writer.reset();
    }
    unreadable.reset();
    CloseFolderDatabases();
    EXPECT_EQ(state(), before);
    ASSERT_EQ(user.texts().size(), 1) << qPrintable(user.texts().join("\n"));
    const QString shown = user.texts()[0];
    EXPECT_EQ(user.count(MsgKind::Error), 1);
    for (const QString &part : {QStringLiteral("BŁĄD W BAZIE DANYCH"), QStringLiteral("NAZWA TWOJEJ FIRMY"),
                                QDir::toNativeSeparators(file), QString::fromUtf8(c.reason),
                                QStringLiteral("Menu-Narzędzia-Odtwarzanie"),
                                QStringLiteral("Menu-Narzędzia-Weryfikacja bazy danych")})
      EXPECT_TRUE(shown.contains(part)) << qPrintable(part) << "\n" << qPrintable(shown);
    // The program goes on, with the database tools and without the firm's data.
    ASSERT_TRUE(seen.firstIdle);
    EXPECT_TRUE(seen.broken);
    EXPECT_EQ(seen.userName, "ADMIN");
    EXPECT_TRUE(seen.caption.endsWith(" - BŁĄD BAZY DANYCH!")) << qPrintable(seen.caption);
  }
  SetBusyTimeoutMs(busyTimeout);

  // A folder with no database at all still gets the default data.
  ASSERT_TRUE(QFile::remove(file));
  user.Clear();
  seen = {};
  EXPECT_EQ(Run({"/DB:" + db}), 0);
  ASSERT_EQ(user.texts().size(), 1) << qPrintable(user.texts().join("\n"));
  EXPECT_EQ(user.texts()[0], "Brak danych firmy NAZWA TWOJEJ FIRMY! Zostaną utworzone dane domyślne.");
  EXPECT_FALSE(seen.broken);
  EXPECT_TRUE(FolderHasTables(folder));
}

// What killed runs left in the database folder goes at the next start: restore working folders,
// journals of joint restores, archive snapshots and unfinished volumes, a super-journal no journal
// names. A folder a run still holds, and anything of another naming, stays; so does everything
// while another copy holds sole use (it may be archiving or restoring right now).
TEST_F(DatabaseOpening, LeftoversOfKilledRunsGoAtTheNextStart) {
  ScriptedUser user;
  ASSERT_NO_FATAL_FAILURE(MakeNewDatabase(user));
  const auto touch = [](const QString &path, const QByteArray &bytes = {}) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  };
  const QString super = "BIN/" + Database::fileName() + "-mj0A1B2C93F";
  const QStringList leftovers = {"DANE.1/.odtw-Ab12Cd",
                                 "BIN/.odtw-XyZ789",
                                 ".razem-ABCDEFGH",
                                 "DANE.1/ARCHIWUM/.migawka",
                                 "DANE.1/ARCHIWUM/.dane1.bak.czesc",
                                 "BIN/ARCHIWUM/.bin.bak.czesc",
                                 super};
  const QStringList others = {"DANE.1/ARCHIWUM/dane1.bak",
                              "DANE.1/ARCHIWUM/notatka.czesc",
                              "DANE.1/.odtwarzanie/plik.txt",
                              "DANE.1/odtw-abcdef/plik.txt",
                              "BIN/" + Database::fileName() + "-mjinny",
                              "DANE.1/.odtw-Held01/plik.txt"};
  const auto make = [&] {
    for (const QString &path : leftovers)
      if (path.contains(".czesc"))
        touch(db + "/" + path);
      else if (path != super)
        touch(db + "/" + path + (path.startsWith(".razem") ? "/foldery" : "/archiwum/dane.sqlite"));
    for (const QString &path : others)
      touch(db + "/" + path);
    // The journals it names are gone.
    touch(db + "/" + super, (db + "/BIN/" + Database::fileName() + "-journal").toUtf8() + '\0' +
                                (db + "/DANE.1/" + Database::fileName() + "-journal").toUtf8() + '\0');
  };
  const auto present = [&](const QStringList &paths) {
    QStringList there;
    for (const QString &path : paths)
      if (QFileInfo::exists(db + "/" + path))
        there << path;
    return there;
  };

  // Another copy holds sole use: nothing is touched, and its logon check refuses this start.
  make();
  Vars().MainDir = QDir::toNativeSeparators(db);
  Settings otherSettings;
  test::QuietLogonUsers nobody;
  ExclusiveUse other(otherSettings);
  ASSERT_TRUE(other.TryExclusiveUse(nobody, 1, "OTH1234", false));
  Vars().MainDir.clear();
  user.Clear();
  EXPECT_NE(Run({"/DB:" + db}), 0);
  EXPECT_EQ(present(leftovers), leftovers);
  Vars().MainDir = QDir::toNativeSeparators(db);
  other.ReleaseExclusiveUse();
  Vars().MainDir.clear();
  CloseFolderDatabases();

  // A run still working in one of the folders holds it.
  FolderHold running;
  ASSERT_TRUE(running.TryExclusive(db + "/DANE.1/.odtw-Held01"));
  user.Clear();
  seen = {};
  EXPECT_EQ(Run({"/DB:" + db}), 0);
  ASSERT_TRUE(seen.firstIdle);
  EXPECT_TRUE(user.texts().isEmpty()) << qPrintable(user.texts().join("\n"));
  EXPECT_EQ(present(leftovers), QStringList());
  EXPECT_EQ(present(others), others);
}

// The start command of a new user names no "/DB:": the folder is the one the program remembers.
// Declining the new database is no error: the program runs without a database, and its caption
// points at the folder change.
TEST_F(DatabaseOpening, DecliningTheNewDatabaseOnTheRememberedFolderLeavesTheFolderChange) {
  QDir().mkpath(db);
  const QString own = root.filePath("config/DEzozore");
  QDir().mkpath(own);
  IniFile(own + "/DEzozore.ini").WriteString(QStringLiteral("Katalog główny"), QStringLiteral("Katalog"), db);
  ScriptedUser user;
  user.Answer(IdNo, "nie ma jeszcze bazy danych");
  EXPECT_EQ(Run({}), 0);
  ASSERT_TRUE(seen.firstIdle);
  EXPECT_TRUE(seen.broken);
  EXPECT_TRUE(seen.folderChangeEnabled);
  EXPECT_TRUE(seen.caption.endsWith(
      QStringLiteral(" - brak bazy danych (wskaż ją: Zbiory - Narzędzia - Zmiana bazy danych)")))
      << qPrintable(seen.caption);
  // With the folder forced by "/DB:" the same answer leaves no way out but the close.
  seen = {};
  user.Answer(IdNo, "nie ma jeszcze bazy danych");
  EXPECT_EQ(Run({"/DB:" + db}), 0);
  ASSERT_TRUE(seen.firstIdle);
  EXPECT_FALSE(seen.folderChangeEnabled);
  EXPECT_TRUE(seen.caption.endsWith(QStringLiteral(" - brak bazy danych"))) << qPrintable(seen.caption);
  EXPECT_EQ(user.count(MsgKind::Error), 0) << qPrintable(user.texts().join("\n"));
}

// "Nie" to the new database writes nothing into the folder, so the next start offers it again.
TEST_F(DatabaseOpening, NoToTheNewDatabaseLeavesTheFolderEmptyAndTheOfferComesBack) {
  QDir().mkpath(db);
  ScriptedUser user;
  user.Answer(IdNo, "nie ma jeszcze bazy danych");
  EXPECT_EQ(Run({"/DB:" + db}), 0);
  ASSERT_TRUE(seen.firstIdle);
  EXPECT_TRUE(seen.broken);
  EXPECT_EQ(QDir(db).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
            QStringList());

  seen = {};
  user.Clear();
  user.Answer(IdYes, "nie ma jeszcze bazy danych");
  EXPECT_EQ(Run({"/DB:" + db}), 0);
  ASSERT_TRUE(seen.firstIdle);
  EXPECT_EQ(user.texts().size(), 1) << qPrintable(user.texts().join("\n"));
  EXPECT_FALSE(seen.broken);
  EXPECT_EQ(seen.userName, "ADMIN");
}

// What an earlier run could leave in a folder without a database (the form pictures, the lock
// files of its checks) does not stop the offer; anything else does.
TEST_F(DatabaseOpening, FolderHoldingOnlyTheProgramsLeftoversIsStillOfferedTheDatabase) {
  const auto touch = [](const QString &path) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  };
  QDir().mkpath(db + "/IMAGES");
  touch(db + "/IMAGES/0_POD_R.WMF");
  touch(db + "/IMAGES/3_zus_b.wmf");
  touch(db + "/WUCHK17.LCK");
  touch(db + "/.program.ini.lock");
  EXPECT_TRUE(HoldsNoDatabaseYet(db));
  EXPECT_TRUE(NewDatabaseFolderProblem(db).isEmpty());
  const QString other = root.filePath("inny");
  QDir().mkpath(other + "/IMAGES");
  touch(other + "/IMAGES/zdjecie.jpg");
  EXPECT_FALSE(HoldsNoDatabaseYet(other));
  EXPECT_EQ(NewDatabaseFolderProblem(other), "Podany folder nie jest pusty");

  ScriptedUser user;
  user.Answer(IdYes, "nie ma jeszcze bazy danych");
  EXPECT_EQ(Run({"/DB:" + db}), 0);
  ASSERT_TRUE(seen.firstIdle);
  EXPECT_EQ(user.texts().size(), 1) << qPrintable(user.texts().join("\n"));
  EXPECT_FALSE(seen.broken);
  DatabaseProgram found;
  EXPECT_TRUE(CheckDbFolder(db, false, found));
}

// Everything a new database, its first firm and one export made below the database folder is its
// owner's and his group's: the listing names whatever others may read, write or enter.
TEST_F(DatabaseOpening, NewDatabaseFirmAndExportAreClosedToOthers) {
  QDir().mkpath(db);
  ScriptedUser user;
  user.Answer(IdYes, "nie ma jeszcze bazy danych");
  QString exported;
  atIdle = [&] {
    const ProgramVars &v = Vars();
    FolderDatabase(v.FirmDir).exec(QString::fromUtf8(
        "INSERT INTO \"NPrzelew.DB\" (\"Rodzaj\", \"WP\", \"Data\", \"Kwota\", \"Waluta\", "
        "\"Tytułem 1\", \"Nazwa zleceniodawcy 1\", \"Nr rachunku zleceniodawcy\", \"ZLk\", "
        "\"Nazwa odbiorcy 1\", \"Nr banku\", \"Nr rachunku odbiorcy\", \"Lk\", \"Zus\", "
        "\"Wyeksportowany\") VALUES (0, 'P', '2011-04-28', 1234500, 'PLN', 'Faktura', 'Firma', "
        "'1090 1522 0000 0000 5225 5177', '94', 'Odbiorca', '10201026', '0000 1102 0012 3456', '45', "
        "0, 0)"));
    ZTable &t = PrzDM->NPrzelewT;
    t.EnsureOpen();
    t.refresh();
    BankExportRequest request;
    request.system = SysMulticash;
    request.target = JoinPath(v.ExportDir, "Eliksir.pli");
    request.options = LoadExportOptions(PMainF->settings(), SysMulticash);
    request.transfersTable = true;
    request.firmNo = v.FirmNo;
    try {
      EXPECT_EQ(RunBankExport(t, request, {}).written, 1);
      exported = request.target;
    } catch (const std::exception &e) {
      ADD_FAILURE() << e.what();
    }
  };
  EXPECT_EQ(Run({"/DB:" + db}), 0);
  ASSERT_TRUE(seen.firstIdle);
  ASSERT_FALSE(exported.isEmpty());
  ASSERT_TRUE(QFileInfo::exists(exported));

  QStringList open;
  QStringList seenPaths;
  const auto check = [&](const QString &path) {
    struct stat st {};
    ASSERT_EQ(::lstat(QFile::encodeName(path).constData(), &st), 0) << qPrintable(path);
    const QString relative = QDir(db).relativeFilePath(path);
    seenPaths << relative;
    if ((st.st_mode & S_IRWXO) != 0)
      open << QStringLiteral("%1 %2").arg(st.st_mode & 07777, 4, 8, QLatin1Char('0')).arg(relative);
  };
  check(db);
  QDirIterator it(db, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                  QDirIterator::Subdirectories);
  while (it.hasNext())
    check(it.next());
  EXPECT_EQ(open, QStringList()) << "open to others";
  // The listing did reach what the issue names.
  for (const char *made :
       {"BIN", "BIN/dane.sqlite", "BIN/program.ini", "DANE.0", "DANE.1", "DANE.1/dane.sqlite", "EXPORT",
        "EXPORT/1", "EXPORT/1/Eliksir.pli", "IMAGES", "PREFILES", "TEMP"})
    EXPECT_TRUE(seenPaths.contains(QString::fromUtf8(made))) << made;
  // The group shares the firm's data as it shares the common tables.
  for (const char *shared : {"DANE.1", "EXPORT/1"})
    EXPECT_EQ(QFileInfo(db + "/" + shared).permissions() &
                  (QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup),
              QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup)
        << shared;
  EXPECT_EQ(QFileInfo(db + "/DANE.1/dane.sqlite").permissions() & (QFile::ReadGroup | QFile::WriteGroup),
            QFile::ReadGroup | QFile::WriteGroup);
}

} // namespace
