// The database root: the folder check and the program/version check with their messages, a new
// database from the catalogue and the seed set passing the program's own check, and the first firm
// template that never replaces an existing common database.
#include "foundation/folder_databases.h"
#include "foundation/ini_file.h"
#include "foundation/messages.h"
#include "foundation/progvars.h"
#include "platform/db_database.h"
#include "platform/error.h"
#include "shell/database_root.h"
#include "support/scripted_user.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using namespace dz;

QString SeedDir() {
  return QDir(qEnvironmentVariable("DZ_TEST_DATA") + QStringLiteral("/../../data/seed")).absolutePath();
}

class DatabaseRoot : public ::testing::Test {
protected:
  QTemporaryDir tmp;
  void SetUp() override { ResetProgramVars(); }
  void TearDown() override { CloseFolderDatabases(); }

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
  struct Case {
    const char *stored;
    bool agree;
  } cases[] = {{"4.01", true}, {"4.09", true}, {"4.0", true}, {"4.11", false}, {"4", false}, {"3.01", false}};
  for (const Case &c : cases)
    EXPECT_EQ(VersionsAgree(c.stored, "4.01"), c.agree) << c.stored;
}

TEST_F(DatabaseRoot, FolderCheckAcceptsOwnDatabaseAndMakesTemp) {
  ScriptedUser user;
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
  QDir(root + "/IMAGES").removeRecursively();
  DatabaseProgram found;
  EXPECT_FALSE(CheckDbFolder(root, false, found));
  try {
    CheckDbFolder(root, true, found);
    FAIL() << "no error";
  } catch (const Error &e) {
    EXPECT_EQ(e.text(), "BŁĄD W BAZIE DANYCH: \r\n\r\nNieprawidłowy katalog bazy danych (" +
                            QDir::toNativeSeparators(root).toUpper() + ")");
  }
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
    ASSERT_EQ(user.texts().size(), 1);
    EXPECT_EQ(user.texts()[0], "Rodzaj bazy danych (FAKTURKA) różni się od rodzaju programu (RIZUVODIZ)");
  }
  {
    ScriptedUser user;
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
    user.Answer(IdYes, "NIEZNANY rodzaj bazy danych").Answer(IdNo, "NIEZNANA wersja bazy danych");
    EXPECT_FALSE(CheckDbFolder(unknown, true, found));
  }
}

TEST_F(DatabaseRoot, NewDatabasePassesTheFolderCheckAndHoldsTheCatalogue) {
  ScriptedUser user;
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

} // namespace
