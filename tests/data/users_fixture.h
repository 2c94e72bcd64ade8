// A new database's common folder (the catalogue's tables with the seed set's default rows) and the
// three modules over it: rights, central data and user accounts, made on demand and dropped before
// the folder's connections close. The main window is a test double that records what it is asked.
#pragma once

#include "data/rdm.h"
#include "data/schema_catalogue.h"
#include "data/seed_set.h"
#include "data/tdm.h"
#include "data/users.h"
#include "foundation/folder_databases.h"
#include "foundation/paths.h"
#include "foundation/progvars.h"
#include "foundation/settings.h"
#include "foundation/user_log.h"
#include "platform/db_database.h"
#include "support/scripted_user.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace dz::test {

inline QString SeedSourceDir() {
  QString tests = qEnvironmentVariable("DZ_TEST_DATA");
  if (tests.isEmpty())
    tests = QFileInfo(QString::fromUtf8(__FILE__)).absolutePath();
  return QDir(tests + QStringLiteral("/../../data/seed")).absolutePath();
}

class NoCondShell : public TDMShell {
public:
  int ShowCondMessage(int, const QString &, int, int) override { return 1; }
};

// The main window as the sessions see it. Making a user current holds his log open, as the real
// one does.
class TestSessionHost : public UserSessionHost {
public:
  void TerminateApplication() override { ++terminations; }
  void SetCurrentUser(int userNo) override {
    CloseUserLog();
    madeCurrent.push_back(userNo);
    SetCurrentUserNo(userNo);
    OpenUserLog();
  }
  bool DatabaseBroken() const override { return broken; }
  int terminations = 0;
  bool broken = false;
  std::vector<int> madeCurrent;
};

class UsersTest : public ::testing::Test {
protected:
  void SetUp() override {
    ResetProgramVars();
    ASSERT_TRUE(root.isValid());
    ASSERT_TRUE(QDir(root.path()).mkdir(QStringLiteral("BIN")));
    {
      Database db(Bin(), true);
      CreateMissingTables(db, TableFolder::Common);
      InstallSeedRows(db, SeedSourceDir(), TableFolder::Common);
    }
    Vars().MainDir = root.path();
    Vars().ConnectionId = QStringLiteral("ABC1234");
    Vars().OpenRetryPauseMs = 1;
    LogOn(1, QStringLiteral("ADMIN"));
  }
  void TearDown() override {
    Drop();
    CloseUserLog();
    ResetProgramVars();
  }
  static void LogOn(int userNo, const QString &name) {
    SetCurrentUserNo(userNo);
    Vars().UserName = name;
  }
  QString Bin() const { return JoinPath(root.path(), QStringLiteral("BIN")); }
  void Make() {
    if (users)
      return;
    rdm = std::make_unique<TRDM>();
    dm = std::make_unique<TDM>(settings, shell);
    users = std::make_unique<UserAccounts>(*dm, *rdm, host);
    rdm->UserTable = &dm->UserT;
    rdm->AddMissingColumns = [this](ZTable &t) { dm->AddMissingCatalogueFields(t); };
  }
  // Drops the modules and closes every connection, as a program copy does when it ends.
  void Drop() {
    users.reset();
    dm.reset();
    rdm.reset();
    CloseFolderDatabases();
  }
  Database &Db() { return FolderDatabase(Bin()); }
  QVariant Scalar(const QString &sql, const QVariantList &params = {}) { return Db().scalar(sql, params); }
  void Exec(const QString &sql, const QVariantList &params = {}) { Db().exec(sql, params); }
  // A user row written directly, as another program or an older version left it.
  void AddUserRow(int id, const QString &name, int group, const QVariant &password = {},
                  const QVariant &encrypted = true) {
    Exec(QStringLiteral("INSERT INTO \"USERS.DB\" (\"@I\", \"Nazwa\", \"@IRights\", \"Haslo\", "
                        "\"PasswordEncrypted\", \"@InUse\", \"@PassChange\", \"Symbol\") VALUES (?, ?, ?, ?, "
                        "?, 0, 0, ?)"),
         {id, name, group, password, encrypted, QString::number(id)});
  }
  QVariant UserField(int id, const QString &field) {
    return Scalar(QStringLiteral("SELECT \"%1\" FROM \"USERS.DB\" WHERE \"@I\" = ?").arg(field), {id});
  }

  ScriptedUser user;
  QTemporaryDir root;
  Settings settings;
  NoCondShell shell;
  TestSessionHost host;
  std::unique_ptr<TRDM> rdm;
  std::unique_ptr<TDM> dm;
  std::unique_ptr<UserAccounts> users;
};

} // namespace dz::test
