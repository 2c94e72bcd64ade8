// The database commands of the tools menu in the running program: another database folder chosen
// in its dialog, and a new database made in an empty folder, each opened at once with the user
// logged off the database left behind.
#include "main_window_fixture.h"

#include "shell/ui/database_folder_dialog.h"

#include <QAction>
#include <QLineEdit>

namespace {

using namespace dz;
using namespace dz::test;

class DatabaseMenu : public MainWindowRun {};

TEST_F(DatabaseMenu, AnotherDatabaseFolderIsOpenedInPlaceOfTheCurrentOne) {
  MakeDatabase();
  // Run({}) below passes no "/DB:", so the start must find the folder as the remembered one. A
  // folder forced by "/DB:" would also leave the folder change disabled.
  RememberDatabaseFolder();
  const QString other = root.filePath("druga");
  CreateNewDatabase(other, SeedDir());
  ScriptedUser user;
  // Queued before the run because trigger() does not return until the modal dialog is closed. The
  // ASSERT leaves only this lambda, not the test.
  modalAnswers.push_back([other](QWidget *w) {
    auto *dialog = qobject_cast<TBazaDanF *>(w);
    ASSERT_NE(dialog, nullptr);
    dialog->Edit1->setText(other);
    dialog->accept();
  });
  QString mainDir;
  int userNo = 0, firmNo = 0;
  // Starts as true so that the check after the run fails if the lambda never got to read the mark.
  bool oldInUseDuring = true;
  Run({}, [&] {
    ASSERT_TRUE(PMainF->BazaDanychMenuItem->isEnabled());
    PMainF->BazaDanychMenuItem->trigger();
    // The values are copied while the program is still running on the new folder; the checks come
    // after Run has returned.
    mainDir = Vars().MainDir;
    userNo = Vars().UserNo;
    firmNo = Vars().FirmNo;
    // Read before the program closes, because the end of a session clears the mark too and would
    // hide a user left logged on during the switch.
    oldInUseDuring = UserField("ADMIN", "@InUse").toBool();
  });
  ASSERT_TRUE(firstIdle);
  // Compared as QDir, so a different separator or a trailing slash in the text does not count as
  // another folder.
  EXPECT_EQ(QDir(mainDir), QDir(other));
  EXPECT_EQ(userNo, 1);
  EXPECT_EQ(firmNo, 1);
  EXPECT_FALSE(oldInUseDuring);
  EXPECT_EQ(modalsAnswered, 1);
  // The next start opens the chosen folder.
  EXPECT_EQ(
      QDir(
          IniFile(root.filePath("config/DEzozore/DEzozore.ini")).ReadString("Katalog główny", "Katalog", "")),
      QDir(other));
}

TEST_F(DatabaseMenu, ANewDatabaseIsMadeWithTheCurrentSettingsAndOpened) {
  MakeDatabase();
  RememberDatabaseFolder();
  // The current database's state, pictures and manuals.
  IniFile(ResolvePathNoCase(db + "/BIN", "program.ini"))
      .WriteString("Ogólne", "Ostatnia archiwizacja BIN", "01-05-2026 09:00:00");
  // Empty files are enough: the test only asks whether files of these names turn up in the new
  // folder.
  for (const QString &f : {db + "/IMAGES/logo.png", db + "/BIN/DEzozore.pdf", db + "/BIN/DEzozore.chm"}) {
    QFile file(f);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  }
  const QString fresh = root.filePath("nowa");
  ScriptedUser user;
  // The answers stand in the order of the questions, the general one before the dialog and the one
  // naming the chosen folder after it.
  user.Answer(IdYes, "Program utworzy dodatkową pustą bazę danych.");
  user.Answer(IdYes, "Czy na pewno utworzyć nową bazę danych w folderze " + QDir::toNativeSeparators(fresh));
  modalAnswers.push_back([fresh](QWidget *w) {
    auto *dialog = qobject_cast<TfrmNewDBase *>(w);
    ASSERT_NE(dialog, nullptr);
    // The folder is typed with a trailing slash, yet the question scripted above names it without
    // one.
    dialog->DirectoryEdit->setText(fresh + "/");
    dialog->accept();
  });
  QString mainDir, firmName;
  int userNo = 0;
  Run({}, [&] {
    ASSERT_TRUE(PMainF->miNowaBaza->isEnabled());
    PMainF->miNowaBaza->trigger();
    mainDir = Vars().MainDir;
    userNo = Vars().UserNo;
    firmName = Vars().FirmName;
  });
  ASSERT_TRUE(firstIdle);
  EXPECT_EQ(QDir(mainDir), QDir(fresh));
  EXPECT_EQ(userNo, 1);
  EXPECT_EQ(firmName, "Nazwa Twojej Firmy");
  DatabaseProgram found;
  EXPECT_TRUE(CheckDbFolder(fresh, false, found));
  // The settings of the database it was made from came along.
  EXPECT_EQ(
      IniFile(ResolvePathNoCase(fresh + "/BIN", "program.ini")).ReadString("Zaawansowane", "ArchRemain", ""),
      "1");
  // Not its state: the new database was never archived.
  EXPECT_FALSE(
      IniFile(ResolvePathNoCase(fresh + "/BIN", "program.ini")).ValueExists("Ogólne", "Ostatnia archiwizacja BIN"));
  // The first three are the files put into the current database above; PreKOD.ini is not made by
  // this test and has to come with the new database itself.
  for (const char *f : {"IMAGES/logo.png", "BIN/DEzozore.pdf", "BIN/DEzozore.chm", "PREFILES/PreKOD.ini"})
    EXPECT_TRUE(QFileInfo::exists(fresh + "/" + f)) << f;
  // The program has closed by now, so this shows that no mark is left behind, not at which moment
  // it was cleared.
  EXPECT_FALSE(UserField("ADMIN", "@InUse").toBool());
}

TEST_F(DatabaseMenu, ANewDatabaseIsRefusedInAFolderThatIsNotEmpty) {
  MakeDatabase();
  RememberDatabaseFolder();
  const QString busy = root.filePath("zajety");
  QDir().mkpath(busy);
  // A name with a leading dot is hidden on Unix and missing from a plain folder listing, so the
  // emptiness check has to ask for hidden entries as well.
  QFile f(busy + "/.ukryty");
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.close();
  ScriptedUser user;
  user.Answer(IdYes, "Program utworzy");
  user.Answer(IdYes, "Czy na pewno");
  modalAnswers.push_back([busy](QWidget *w) {
    auto *dialog = qobject_cast<TfrmNewDBase *>(w);
    ASSERT_NE(dialog, nullptr);
    dialog->DirectoryEdit->setText(busy);
    dialog->accept();
  });
  QString mainDir;
  Run({}, [&] {
    PMainF->miNowaBaza->trigger();
    // Read after the refused command: the program must still be on the database it started with.
    mainDir = Vars().MainDir;
  });
  ASSERT_TRUE(firstIdle);
  EXPECT_EQ(QDir(mainDir), QDir(db));
  // contains() on the list matches a whole text, so the refusal must read exactly like this, while
  // the questions asked before it may stand in the list too.
  EXPECT_TRUE(user.texts().contains("Podany folder nie jest pusty")) << qPrintable(user.texts().join("\n"));
  // The refusal has to come before anything is created in the folder, so not even BIN may be
  // there.
  EXPECT_FALSE(QFileInfo::exists(busy + "/BIN"));
}

} // namespace
