// Sole use of a database: granted only while nobody else works, its marks written only once it is
// granted (after the question for a damaged users table), refused to a second copy while the holder
// lives, and cleared at the next logon when the holder died without giving it back.
#include "quiet_logon_users.h"

#include "foundation/files.h"
#include "foundation/ini_file.h"
#include "foundation/messages.h"
#include "foundation/progvars.h"
#include "foundation/settings.h"
#include "platform/error.h"
#include "shell/exclusive_use.h"
#include "support/scripted_user.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace dz;

// The users table as the count reads it: a list of rows, or a damaged table.
class SessionRows : public test::QuietLogonUsers {
public:
  std::vector<UserSession> rows;
  bool damaged = false;
  std::vector<UserSession> Sessions() override {
    if (damaged)
      throw Error(QStringLiteral("Corrupt table USERS.DB"));
    return rows;
  }
  int UserCount() override { return int(rows.size()); }
  int FirstUser() override { return 1; }
};

class ExclusiveUseTest : public ::testing::Test {
protected:
  QTemporaryDir tmp;
  Settings settings;
  SessionRows users;

  void SetUp() override {
    ResetProgramVars();
    Vars().MainDir = tmp.path();
    QDir().mkpath(tmp.filePath("BIN"));
  }
  QString Mark() const {
    return IniFile(tmp.filePath("BIN/program.ini")).ReadString("Ogólne", "DisableAnyLogins", "(brak)");
  }
  static UserSession Row(int id, const char *name, bool inUse, bool ended = false, const char *conn = "") {
    return {id, name, inUse, ended, conn};
  }
};

TEST_F(ExclusiveUseTest, GrantedAloneMarksAndHoldsUntilReleased) {
  ScriptedUser user;
  users.rows = {Row(1, "ADMIN", true, false, "ABC1234"), Row(2, "JAN", false)};
  ExclusiveUse mine(settings);
  ASSERT_TRUE(mine.TryExclusiveUse(users, 1, "ABC1234", false));
  EXPECT_EQ(Mark(), "Tak");
  EXPECT_EQ(IniFile(tmp.filePath("BIN/program.ini")).ReadString("Ogólne", "AdminVolumeSerial", ""),
            QString::number(GetSystemVolumeSerial()));

  // Another copy, whoever logs on there, is refused while this one holds sole use.
  Settings otherSettings;
  ExclusiveUse other(otherSettings);
  for (int kind : {0, 1}) {
    try {
      other.CheckDatabaseLock(kind);
      FAIL() << "logon not refused";
    } catch (const Error &e) {
      EXPECT_EQ(e.text(), DatabaseLockedText());
    }
  }
  EXPECT_NO_THROW(other.CheckDatabaseLock(3));
  EXPECT_FALSE(other.TryExclusiveUse(users, 2, "XYZ1000", false));

  mine.ReleaseExclusiveUse();
  EXPECT_EQ(Mark(), "Nie");
  EXPECT_NO_THROW(other.CheckDatabaseLock(0));
}

TEST_F(ExclusiveUseTest, OthersWorkingRefuseAndWriteNothing) {
  ScriptedUser user;
  struct Case {
    std::vector<UserSession> rows;
    QString names;
  } cases[] = {
      {{Row(1, "ADMIN", true), Row(2, "JAN", true), Row(3, "EWA", true)}, "JAN\r\nEWA\r\n"},
      // A session that ended but was not cleared still counts.
      {{Row(1, "ADMIN", true), Row(2, "JAN", false, true)}, "JAN\r\n"},
      // The same user name marked by another run is a second copy.
      {{Row(1, "ADMIN", true, false, "OTH2222")}, "ADMIN\r\n"},
  };
  for (const Case &c : cases) {
    users.rows = c.rows;
    const QString before = Mark();
    ExclusiveUse mine(settings);
    EXPECT_FALSE(mine.TryExclusiveUse(users, 1, "ABC1234", false));
    EXPECT_EQ(mine.WorkingNames(), c.names);
    EXPECT_EQ(mine.RefusalText(),
              "Wybrałeś funkcję, którą można wykonać tylko jeśli nikt inny nie pracuje w programie.\r\n"
              "Aktualnie w programie pracują użytkownicy:\r\n\r\n" +
                  c.names + "\r\nPoproś ich żeby opuścili program i spróbuj ponownie");
    EXPECT_EQ(Mark(), before);
    EXPECT_FALSE(mine.Holding());
    EXPECT_THROW(mine.RequireExclusiveUse(users, 1, "ABC1234", false, true), Error);
    // A broken database is worked on alone whatever the rows say.
    EXPECT_TRUE(mine.TryExclusiveUse(users, 1, "ABC1234", true));
    mine.ReleaseExclusiveUse();
  }
}

TEST_F(ExclusiveUseTest, DamagedUsersTableAsksBeforeAnyMark) {
  users.damaged = true;
  {
    ScriptedUser user;
    user.Answer(IdNo, "Wybrałeś funkcję, która działa prawidłowo");
    ExclusiveUse mine(settings);
    EXPECT_FALSE(mine.TryExclusiveUse(users, 1, "ABC1234", false));
    EXPECT_EQ(mine.RefusalText(), "Operacja przerwana.");
    EXPECT_EQ(Mark(), "(brak)");
  }
  {
    ScriptedUser user;
    user.Answer(IdYes, "Wybrałeś funkcję, która działa prawidłowo");
    ExclusiveUse mine(settings);
    EXPECT_TRUE(mine.TryExclusiveUse(users, 1, "ABC1234", false));
    EXPECT_EQ(Mark(), "Tak");
    mine.ReleaseExclusiveUse();
  }
}

TEST_F(ExclusiveUseTest, HolderThatDiedLeavesAMarkTheNextLogonClears) {
  ScriptedUser user;
  users.rows = {Row(1, "ADMIN", true)};
  int ready[2], go[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(go), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    Settings childSettings;
    ExclusiveUse holder(childSettings);
    const char ok = holder.TryExclusiveUse(users, 1, "CHI1111", false) ? 'y' : 'n';
    (void)!write(ready[1], &ok, 1);
    char c;
    (void)!read(go[0], &c, 1);
    // Never released: the process dies with sole use taken.
    ::kill(getpid(), SIGKILL);
  }
  char ok = 0;
  ASSERT_EQ(read(ready[0], &ok, 1), 1);
  ASSERT_EQ(ok, 'y');
  ExclusiveUse mine(settings);
  EXPECT_THROW(mine.CheckDatabaseLock(0), Error);
  EXPECT_FALSE(mine.TryExclusiveUse(users, 1, "ABC1234", false));
  (void)!write(go[1], "x", 1);
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(Mark(), "Tak");
  EXPECT_NO_THROW(mine.CheckDatabaseLock(0));
  EXPECT_EQ(Mark(), "Nie");
  EXPECT_TRUE(mine.TryExclusiveUse(users, 1, "ABC1234", false));
  mine.ReleaseExclusiveUse();
}

} // namespace
