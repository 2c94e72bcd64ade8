// The database root: the folder check and the program/version check with their messages, a new
// database from the catalogue and the seed set passing the program's own check, and the first firm
// template that never replaces an existing common database.
#include "foundation/folder_databases.h"
#include "foundation/ini_file.h"
#include "foundation/messages.h"
#include "foundation/paths.h"
#include "foundation/progress.h"
#include "foundation/progvars.h"
#include "platform/db_database.h"
#include "platform/error.h"
#include "shell/database_root.h"
#include "support/breaking_progress.h"
#include "support/scripted_user.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using namespace dz;

// The seed set is found from DZ_TEST_DATA by going two folders up and then into data/seed.
// absolutePath() also folds the ".." steps, so /src/tests/data gives /src/data/seed.
QString SeedDir() {
  return QDir(qEnvironmentVariable("DZ_TEST_DATA") + QStringLiteral("/../../data/seed")).absolutePath();
}

// Each test gets its own temporary folder and freshly reset program variables. The folder
// databases are closed in TearDown, which runs before tmp is destroyed, so they are let go before
// the folder under them is deleted.
class DatabaseRoot : public ::testing::Test {
protected:
  QTemporaryDir tmp;
  void SetUp() override { ResetProgramVars(); }
  void TearDown() override { CloseFolderDatabases(); }

  // Builds just enough for the folder check: three subfolders and program.ini, with no tables. An
  // empty program or version leaves its key out, which is how a database of unknown origin is
  // made. TEMP is left out on purpose, so a test can tell whether the check created it.
  QString MakeStructure(const QString &name, const QString &program, const QString &version) {
    const QString root = tmp.filePath(name);
    for (const char *sub : {"BIN", "DB", "IMAGES"})
      QDir().mkpath(root + "/" + sub);
    IniFile ini(root + "/BIN/program.ini");
    if (!program.isEmpty())
      ini.WriteString("Ogólne", "Nazwa programu", program);
    if (!version.isEmpty())
      ini.WriteString("Ogólne", "Wersja", version);
    return root;
  }
};

TEST_F(DatabaseRoot, VersionsAgreeByFirstAndThirdCharacter) {
  // Against "4.01" the characters that count are '4' and '0'. "4.09" and the shorter "4.0" share
  // both, "4.11" has '1' in third place, "3.01" differs in the first, and "4" has no third
  // character to compare.
  struct Case {
    const char *stored;
    bool agree;
  } cases[] = {{"4.01", true}, {"4.09", true}, {"4.0", true}, {"4.11", false}, {"4", false}, {"3.01", false}};
  for (const Case &c : cases)
    EXPECT_EQ(VersionsAgree(c.stored, "4.01"), c.agree) << c.stored;
}

TEST_F(DatabaseRoot, FolderCheckAcceptsOwnDatabaseAndMakesTemp) {
  ScriptedUser user;
  // Neither value is the program's own spelling: the name is all lower case and 4.05 is not 4.01.
  // Both must still pass, and found must return them as stored, not as the program writes them.
  const QString root = MakeStructure("ok", "rizuvodiz", "4.05");
  DatabaseProgram found;
  EXPECT_TRUE(CheckDbFolder(root, true, found));
  EXPECT_EQ(found.name, "rizuvodiz");
  EXPECT_EQ(found.version, "4.05");
  EXPECT_TRUE(QFileInfo(root + "/TEMP").isDir());
}

TEST_F(DatabaseRoot, FolderWithoutImagesIsRefusedWithTheDamageText) {
  ScriptedUser user;
  const QString root = MakeStructure("noimages", "RIzuvodiz", "4.01");
  // The name and version are valid, so the missing IMAGES folder is the one reason left for
  // refusing.
  QDir(root + "/IMAGES").removeRecursively();
  DatabaseProgram found;
  // With messages off, damage gives a plain false. With them on, it raises Error, unlike a wrong
  // program or version, which is told to the user and returns false.
  EXPECT_FALSE(CheckDbFolder(root, false, found));
  try {
    CheckDbFolder(root, true, found);
    // FAIL records the failure and returns from the test, so the handler below sees nothing but an
    // Error from the check.
    FAIL() << "no error";
  } catch (const Error &e) {
    EXPECT_EQ(e.text(), "BŁĄD W BAZIE DANYCH: \r\n\r\nNieprawidłowy katalog bazy danych (" +
                            QDir::toNativeSeparators(root) + ")");
  }
  // A refused folder must not be changed, so TEMP may appear only after the structure is accepted.
  EXPECT_FALSE(QFileInfo(root + "/TEMP").exists());
}

TEST_F(DatabaseRoot, OtherProgramOrVersionIsRefusedUnknownOnesAsk) {
  {
    ScriptedUser user;
    const QString other = MakeStructure("other", "Fakturka", "4.01");
    DatabaseProgram found;
    EXPECT_FALSE(CheckDbFolder(other, false, found));
    EXPECT_TRUE(user.texts().isEmpty());
    EXPECT_FALSE(CheckDbFolder(other, true, found));
    // ASSERT, because the next line reads element 0 and must not run on an empty list.
    ASSERT_EQ(user.texts().size(), 1);
    EXPECT_EQ(user.texts()[0], "Rodzaj bazy danych (FAKTURKA) różni się od rodzaju programu (RIZUVODIZ)");
  }
  {
    ScriptedUser user;
    // The name matches here, so the version message stands alone: the third character of 4.11 is
    // '1' against '0' in 4.01.
    const QString old = MakeStructure("old", "RIzuvodiz", "4.11");
    DatabaseProgram found;
    EXPECT_FALSE(CheckDbFolder(old, true, found));
    EXPECT_EQ(user.texts(), QStringList{"Wersja bazy danych (4.11) różni się od wersji programu (4.01)"});
  }
  {
    // No name at all: passes silently, asks with messages.
    ScriptedUser user;
    const QString unknown = MakeStructure("unknown", "", "");
    DatabaseProgram found;
    EXPECT_TRUE(CheckDbFolder(unknown, false, found));
    EXPECT_EQ(found.name, "program nieznany");
    // The questions come in this order, and the second is reached only because the first is
    // answered Yes. The No to the version then refuses the folder.
    user.Answer(IdYes, "NIEZNANY rodzaj bazy danych").Answer(IdNo, "NIEZNANA wersja bazy danych");
    EXPECT_FALSE(CheckDbFolder(unknown, true, found));
  }
}

TEST_F(DatabaseRoot, NewDatabasePassesTheFolderCheckAndHoldsTheCatalogue) {
  ScriptedUser user;
  // The parent "nowa" does not exist either, so the creation has to make the whole path.
  const QString root = tmp.filePath("nowa/baza");
  EXPECT_TRUE(NewDatabaseFolderProblem(root).isEmpty());
  CreateNewDatabase(root, SeedDir());
  DatabaseProgram found;
  EXPECT_TRUE(CheckDbFolder(root, true, found));
  EXPECT_EQ(found.name, "RIzuvodiz");
  EXPECT_EQ(found.version, "4.01");
  for (const char *sub : {"BIN", "DB", "DB/BIN", "EXPORT", "IMAGES", "PREFILES", "TEMP"})
    EXPECT_TRUE(QFileInfo(root + "/" + sub).isDir()) << sub;
  {
    // The inner scope ends both Database objects before the tree is removed further down.
    Database bin(root + "/BIN", false);
    EXPECT_TRUE(bin.tableExists("USERS.DB"));
    EXPECT_EQ(bin.scalar("SELECT COUNT(*) FROM \"USERS.DB\"").toInt(), 1);
    Database firms(root + "/DB", false);
    EXPECT_TRUE(firms.tableExists("NPrzelew.DB"));
  }
  EXPECT_FALSE(QDir(root + "/PREFILES").entryList(QDir::Files).isEmpty());
  EXPECT_FALSE(HasFirmFolders(root));
  // A second database is never made over the first.
  EXPECT_EQ(NewDatabaseFolderProblem(root), "Podany folder nie jest pusty");
  // The complete database is replaced by a BIN folder with nothing but program.ini. That is enough
  // for CreateNewDatabase to refuse by itself, naming the stored program and version.
  QDir(root).removeRecursively();
  QDir().mkpath(root + "/BIN");
  IniFile(root + "/BIN/program.ini").WriteString("Ogólne", "Nazwa programu", "Fakturka");
  IniFile(root + "/BIN/program.ini").WriteString("Ogólne", "Wersja", "2.10");
  try {
    CreateNewDatabase(root, SeedDir());
    FAIL() << "no error";
  } catch (const Error &e) {
    EXPECT_EQ(e.text(), "W folderze " + QDir::toNativeSeparators(root) +
                            " już znajduje się baza danych programu Fakturka w wersji 2.10");
  }
}

TEST_F(DatabaseRoot, InitialFoldersKeepAnExistingCommonDatabase) {
  ScriptedUser user;
  const QString root = tmp.filePath("baza");
  CreateNewDatabase(root, SeedDir());
  {
    Database bin(root + "/BIN", false);
    // A fresh database holds one user, so this row makes two. If CreateInitialFolders rebuilt the
    // common database, the count below would fall back to 1.
    bin.exec("INSERT INTO \"USERS.DB\" (\"@I\", \"Nazwa\") VALUES (2, 'JAN')");
  }
  CreateInitialFolders(root, SeedDir());
  EXPECT_TRUE(HasFirmFolders(root));
  Database bin(root + "/BIN", false);
  EXPECT_EQ(bin.scalar("SELECT COUNT(*) FROM \"USERS.DB\"").toInt(), 2);
  Database firmTemplate(root + "/DANE.0", false);
  EXPECT_TRUE(firmTemplate.tableExists("NPrzelew.DB"));
  EXPECT_GT(firmTemplate.scalar("SELECT COUNT(*) FROM \"Tresc.DB\"").toInt(), 0);
}

// The database the new one is made from: its settings with an archive date and a sole-use mark,
// a picture, its own dictionary and the manuals.
QString MakeCurrentDatabase(const QString &root) {
  // The three settings written next have different fates in a database made from this one:
  // ArchDays is carried over, the archive date is dropped, and DisableAnyLogins turns from "Tak"
  // to "Nie".
  CreateNewDatabase(root, SeedDir());
  IniFile ini(root + "/BIN/program.ini");
  ini.WriteString("Zaawansowane", "ArchDays", "3");
  ini.WriteString("Ogólne", "Ostatnia archiwizacja BIN", "01-05-2026 09:00:00");
  ini.WriteString("Ogólne", "DisableAnyLogins", "Tak");
  auto write = [](const QString &path, const QByteArray &data) {
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly)) << qPrintable(path);
    f.write(data);
  };
  write(root + "/IMAGES/logo.png", "obraz");
  // Its dictionaries: one of its own in place of the shipped ones.
  for (const QFileInfo &f : QDir(root + "/PREFILES").entryInfoList(QDir::Files))
    QFile::remove(f.absoluteFilePath());
  write(root + "/PREFILES/PreKOD.ini", "[Wersja]\r\nData=2026\r\n");
  write(root + "/BIN/DEzozore.pdf", "%PDF-1.4");
  // The letter case differs from the program's name on purpose: the copy is expected as
  // DEzozore.chm, so the manual has to be found whatever its case.
  write(root + "/BIN/dezozore.CHM", "pomoc");
  return root;
}

TEST_F(DatabaseRoot, ANewDatabaseTakesTheCurrentSettingsPicturesDictionariesAndManuals) {
  ScriptedUser user;
  Vars().ProgressEnabled = true;
  // With 0 the creation runs to its end, while the 2 used in the next test brings up the question
  // about breaking off.
  BreakingUi ui(0);
  const QString current = MakeCurrentDatabase(tmp.filePath("biezaca"));
  const QString fresh = tmp.filePath("nowa");
  CreateDatabaseFromCurrent(fresh, current, SeedDir(), "DEzozore.exe");
  EXPECT_EQ(ui.windows, 1);
  DatabaseProgram found;
  EXPECT_TRUE(CheckDbFolder(fresh, true, found));
  IniFile ini(ResolvePathNoCase(fresh + "/BIN", "program.ini"));
  EXPECT_EQ(ini.ReadString("Zaawansowane", "ArchDays", ""), "3");
  EXPECT_FALSE(ini.ValueExists("Ogólne", "Ostatnia archiwizacja BIN"));
  EXPECT_EQ(ini.ReadString("Ogólne", "DisableAnyLogins", ""), "Nie");
  EXPECT_TRUE(QFileInfo::exists(fresh + "/IMAGES/logo.png"));
  EXPECT_TRUE(QFileInfo::exists(fresh + "/BIN/DEzozore.pdf"));
  EXPECT_TRUE(QFileInfo::exists(fresh + "/BIN/DEzozore.chm"));
  // The current database's dictionaries, not the shipped ones.
  EXPECT_EQ(QDir(fresh + "/PREFILES").entryList(QDir::Files), QStringList{"PreKOD.ini"});
  // No template sets of the earlier engine.
  EXPECT_FALSE(QFileInfo::exists(fresh + "/DEF1"));
  EXPECT_FALSE(QFileInfo::exists(fresh + "/DEF2"));
}

TEST_F(DatabaseRoot, ACreationBrokenOffOrFailedLeavesNothingAndASecondTryWorks) {
  const QString current = MakeCurrentDatabase(tmp.filePath("biezaca"));
  Vars().ProgressEnabled = true;
  // An empty folder given: it stays, empty.
  const QString empty = tmp.filePath("pusty");
  QDir().mkpath(empty);
  // A folder with missing parents: none of them stays.
  const QString deep = tmp.filePath("a/b/nowa");
  // Each target is used twice: the first creation is broken off and its remains are checked, then
  // a second one in the same place must succeed.
  for (const QString &target : {empty, deep}) {
    SCOPED_TRACE(qPrintable(target));
    {
      // This scope ends the first scripted user and progress window before the second try sets up
      // its own.
      ScriptedUser user;
      user.Answer(IdYes, "Przerwać operację?");
      BreakingUi ui(2);
      try {
        CreateDatabaseFromCurrent(target, current, SeedDir(), "DEzozore.exe");
        FAIL() << "no break";
      } catch (const Error &e) {
        EXPECT_EQ(e.text(), "Tworzenie nowej bazy danych przerwane przez użytkownika");
      }
    }
    if (target == empty) {
      // Hidden and system entries are counted too, so a leftover dot file would also fail the
      // test.
      EXPECT_TRUE(QDir(empty).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot));
    } else {
      // Checking the topmost parent is enough: with "a" gone, "a/b" and "a/b/nowa" cannot exist.
      EXPECT_FALSE(QFileInfo::exists(tmp.filePath("a")));
    }
    ScriptedUser user;
    BreakingUi ui(0);
    CreateDatabaseFromCurrent(target, current, SeedDir(), "DEzozore.exe");
    DatabaseProgram found;
    EXPECT_TRUE(CheckDbFolder(target, true, found));
  }
  // A failure after the folders were made (seed data that cannot be read) cleans up the same way.
  ScriptedUser user;
  BreakingUi ui(0);
  const QString broken = tmp.filePath("zla");
  EXPECT_THROW(CreateDatabaseFromCurrent(broken, current, tmp.filePath("brak-wzorcow"), "DEzozore.exe"), Error);
  // This target did not exist before the call, so it must vanish entirely, unlike the empty folder
  // above, which was there first and stays.
  EXPECT_FALSE(QFileInfo::exists(broken));
}

} // namespace
