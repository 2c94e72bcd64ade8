// Sessions between program copies on one database folder: a second copy is a forked process with
// its own connections that logs a user on (marks the row and holds his log open) and then waits, or
// watches for an administrator's request to end. The first copy is the test itself.
#include "users_fixture.h"

#include "platform/error.h"

#include <QThread>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace dz::test {
namespace {

class SessionsTest : public UsersTest {
protected:
  enum class ChildWork { Hold, ObeyForcedLogout };

  // Starts the second copy with user n logged on; returns once he is marked and his log is held.
  // No connection of this process may be open across the fork.
  void StartSecondCopy(int userNo, const QString &name, ChildWork work) {
    Drop();
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    child_ = fork();
    ASSERT_GE(child_, 0);
    if (child_ == 0) {
      close(ready[0]);
      _exit(RunSecondCopy(userNo, name, work, ready[1]));
    }
    close(ready[1]);
    char c = 0;
    const bool ok = read(ready[0], &c, 1) == 1 && c == 'r';
    close(ready[0]);
    ASSERT_TRUE(ok) << "the second copy did not log on";
  }
  // Exit code: 0 done as asked, 2 logon failed, 3 the request to end never came, 4 no warning.
  int RunSecondCopy(int userNo, const QString &name, ChildWork work, int readyFd) {
    try {
      Vars().ConnectionId = QStringLiteral("XYZ5678");
      Vars().UserName = name;
      Make();
      host.SetCurrentUser(userNo);
      users->SetUserSessionState(SessionLoggedOn, userNo);
      if (write(readyFd, "r", 1) != 1)
        return 2;
      if (work == ChildWork::Hold) {
        for (;;)
          pause();
      }
      for (int i = 0; i < 500; ++i) {
        if (users->CheckForcedLogout())
          return host.terminations == 1 && user.count(MsgKind::Warning) == 1 ? 0 : 4;
        QThread::msleep(20);
      }
      return 3;
    } catch (...) {
      return 2;
    }
  }
  int WaitForChild() {
    int status = 0;
    waitpid(child_, &status, 0);
    child_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  void KillChild() {
    kill(child_, SIGKILL);
    WaitForChild();
  }
  void TearDown() override {
    if (child_ > 0)
      KillChild();
    UsersTest::TearDown();
  }
  pid_t child_ = -1;
};

TEST_F(SessionsTest, SecondLogonOfAWorkingUserIsRefusedAndAKilledCopysMarkIsReleased) {
  Make();
  AddUserRow(2, QStringLiteral("JAN"), 0);
  StartSecondCopy(2, QStringLiteral("JAN"), ChildWork::Hold);
  Make();
  EXPECT_EQ(UserField(2, QStringLiteral("@InUse")).toInt(), 1);
  EXPECT_EQ(UserField(2, QStringLiteral("@ConnectionId")).toString(), QStringLiteral("XYZ5678"));

  // The logon of JAN in this copy: his row is marked and his log is held by the other copy.
  ASSERT_TRUE(users->LocateUserByName(QStringLiteral("jan")));
  try {
    users->ReleaseStaleLogon();
    ADD_FAILURE() << "a working user was let in twice";
  } catch (const Error &e) {
    EXPECT_EQ(e.text(), QStringLiteral("Użytkownik JAN jest zablokowany"));
  }
  EXPECT_TRUE(host.madeCurrent.empty());
  EXPECT_EQ(UserField(2, QStringLiteral("@InUse")).toInt(), 1);

  // The other copy dies without logging off: its mark stays, its log lock goes with it.
  KillChild();
  EXPECT_EQ(UserField(2, QStringLiteral("@InUse")).toInt(), 1);
  ASSERT_TRUE(users->LocateUserByName(QStringLiteral("JAN")));
  users->ReleaseStaleLogon();
  EXPECT_EQ(host.madeCurrent, std::vector<int>{2});
  EXPECT_EQ(UserField(2, QStringLiteral("@InUse")).toInt(), 0);
  users->SetUserSessionState(SessionLoggedOn, 2);
  EXPECT_EQ(UserField(2, QStringLiteral("@InUse")).toInt(), 1);
  EXPECT_EQ(UserField(2, QStringLiteral("@ConnectionId")).toString(), QStringLiteral("ABC1234"));
}

TEST_F(SessionsTest, ForcedLogoutReachesTheOtherCopyWhichClearsItsMarks) {
  Make();
  AddUserRow(2, QStringLiteral("JAN"), 0);
  StartSecondCopy(2, QStringLiteral("JAN"), ChildWork::ObeyForcedLogout);
  Make();
  users->SetUserSessionState(SessionEndRequested, 2);
  EXPECT_EQ(WaitForChild(), 0);
  EXPECT_EQ(UserField(2, QStringLiteral("@ForceEnd")).toInt(), 0);
  EXPECT_EQ(UserField(2, QStringLiteral("@InUse")).toInt(), 0);
  EXPECT_TRUE(UserField(2, QStringLiteral("@ConnectionId")).isNull());
  // This copy's own user was not asked to end.
  EXPECT_FALSE(users->CheckForcedLogout());
  EXPECT_EQ(host.terminations, 0);
}

TEST_F(SessionsTest, SessionStatesWriteTheirMarks) {
  Make();
  AddUserRow(2, QStringLiteral("JAN"), 0);
  auto marks = [&] {
    return QVariantList{UserField(2, QStringLiteral("@InUse")), UserField(2, QStringLiteral("@ConnectionId")),
                        UserField(2, QStringLiteral("@ForceEnd")),
                        UserField(2, QStringLiteral("@SessionEnded"))};
  };
  Exec(QStringLiteral("UPDATE \"USERS.DB\" SET \"@SessionEnded\" = 1 WHERE \"@I\" = 2"));
  users->SetUserSessionState(SessionLoggedOn, 2);
  EXPECT_EQ(marks(), (QVariantList{1, QStringLiteral("ABC1234"), 0, 0}));
  users->SetUserSessionState(SessionEndRequested, 2);
  EXPECT_EQ(marks(), (QVariantList{1, QStringLiteral("ABC1234"), 1, 0}));
  users->SetUserSessionState(SessionLoggedOff, 2);
  EXPECT_EQ(marks(), (QVariantList{0, QVariant(), 0, 0}));
  users->SetUserSessionState(SessionLoggedOn, 0);
  users->SetUserSessionState(SessionLoggedOn, 42);
  EXPECT_EQ(marks(), (QVariantList{0, QVariant(), 0, 0}));
  EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM \"USERS.DB\" WHERE \"@InUse\" = 1")).toInt(), 0);

  users->SetUserSessionState(SessionLoggedOn, 1);
  users->SetUserSessionState(SessionLoggedOn, 2);
  users->ClearAllUserSessions();
  EXPECT_EQ(
      Scalar(QStringLiteral("SELECT COUNT(*) FROM \"USERS.DB\" WHERE \"@InUse\" = 1 OR \"@ConnectionId\" IS "
                            "NOT NULL"))
          .toInt(),
      0);

  // The check stays away from a broken database and obeys otherwise.
  users->SetUserSessionState(SessionEndRequested, 1);
  host.broken = true;
  EXPECT_FALSE(users->CheckForcedLogout());
  host.broken = false;
  EXPECT_TRUE(users->CheckForcedLogout());
  EXPECT_EQ(host.terminations, 1);
  EXPECT_EQ(user.texts(), QStringList{QStringLiteral(
                              "Zostałeś odłączony przez administratora. Program zostanie zamknięty")});
  // A new user is not started by a copy told to end.
  users->SetUserSessionState(SessionEndRequested, 1);
  dm->UserT.EnsureOpen();
  EXPECT_THROW(dm->UserT.insert(), Abort);
}

TEST_F(SessionsTest, AdminMarkedInUseIsFreedOnlyAfterTheQuestion) {
  Make();
  users->SetUserSessionState(SessionLoggedOn, 1);
  ASSERT_TRUE(users->LocateUserByName(QStringLiteral("ADMIN")));
  user.Answer(IdNo, QStringLiteral("Użytkownik ADMIN jest zablokowany\r\nOdblokować?"));
  try {
    users->ReleaseStaleLogon();
    ADD_FAILURE() << "unblocked without consent";
  } catch (const Error &e) {
    EXPECT_EQ(e.text(), QStringLiteral("Użytkownik ADMIN jest zablokowany"));
  }
  EXPECT_EQ(UserField(1, QStringLiteral("@InUse")).toInt(), 1);
  user.Answer(IdYes, QStringLiteral("Odblokować?"));
  users->ReleaseStaleLogon();
  EXPECT_EQ(UserField(1, QStringLiteral("@InUse")).toInt(), 0);
  EXPECT_EQ(host.madeCurrent, std::vector<int>{1});
  // A row not marked is left alone.
  users->ReleaseStaleLogon();
  EXPECT_EQ(host.madeCurrent, std::vector<int>{1});
}

} // namespace
} // namespace dz::test
