// The user's log and the diagnostics log: bytes on disk, the held log as the mark of a working
// user seen from other processes, its release when the holder ends or is killed, and the crash line.
#include "foundation/codepage.h"
#include "foundation/progvars.h"
#include "foundation/user_log.h"
#include "platform/error.h"
#include "platform/held_file.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>
#include "support/patience.h"

namespace dz {
namespace {

// Runs the log functions on a temporary main folder with user number 3, so the files under test
// are BIN/log3.txt and BIN/diag3.txt. A typical test opens a log, writes entries, closes it and
// compares the bytes read back from disk; the tests of the hold fork children or start a program
// to look at the same file from outside. The open logs and the user live in global state shared by
// all tests, so TearDown closes both logs before it resets the variables.
class UserLogTest : public ::testing::Test {
protected:
  void SetUp() override {
    ResetProgramVars();
    ASSERT_TRUE(dir_.isValid());
    QDir(dir_.path()).mkdir(QStringLiteral("BIN"));
    Vars().MainDir = dir_.path();
    SetCurrentUserNo(3);
    // Mixed case with Polish letters, so that the name line shows both the upper-casing and the
    // code page.
    Vars().UserName = QStringLiteral("Łucja Żak");
    SetLogVersionText(QStringLiteral("4.01 28-04-2011 12:00:00"));
  }
  void TearDown() override {
    CloseUserLog();
    CloseDiagLog();
    SetLogVersionText({});
    ResetProgramVars();
  }
  QString Path(const QString &name) const { return dir_.path() + QStringLiteral("/BIN/") + name; }
  // A file that cannot be opened gives the same empty result as an empty one, so a missing log
  // shows up as a failed comparison of text.
  QByteArray Bytes(const QString &name) const {
    QFile f(Path(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  // Runs the probe in a forked child that opens the file anew; its answer comes back by exit code.
  static bool InUseSeenByAnotherProcess(int userNo) {
    // The child leaves by _exit, which skips destructors; otherwise it could remove the temporary
    // folder its parent still uses.
    const pid_t pid = fork();
    if (pid == 0)
      _exit(IsUserLogInUse(userNo) ? 1 : 0);
    int status = 0;
    waitpid(pid, &status, 0);
    // Only a normal exit with code 1 means "in use"; a child ended by a signal counts as "not in
    // use".
    return WIFEXITED(status) && WEXITSTATUS(status) == 1;
  }
  QTemporaryDir dir_;
};

TEST_F(UserLogTest, FirstStartWritesNameLineAndStartedEntry) {
  OpenUserLog();
  ASSERT_TRUE(Vars().UserLogOpen);
  const QString text = FromCp1250(Bytes(QStringLiteral("log3.txt")));
  // Anchored at both ends: a first start must write these four lines and nothing more.
  const QRegularExpression started(
      QStringLiteral("^ŁUCJA ŻAK\r\n"
                     "------------ STARTED ---------- \\d\\d-\\d\\d-\\d{4} \\d\\d:\\d\\d:\\d\\d\r\n"
                     "        OS: \\d+\\.\\d+\\.\\d+\r\n"
                     "   Version: 4\\.01 28-04-2011 12:00:00\r\n$"));
  EXPECT_TRUE(started.match(text).hasMatch()) << text.toStdString();
  // Checked on raw bytes, since the decoding above could hide a wrong encoding: Ł is A3 and Ż is
  // AF. The literal is split before "AK" because the A would otherwise be read as part of the hex
  // escape.
  EXPECT_TRUE(Bytes(QStringLiteral("log3.txt"))
                  .startsWith("\xA3UCJA \xAF"
                              "AK\r\n")); // code page 1250

  CloseUserLog();
  EXPECT_FALSE(Vars().UserLogOpen);
  // Set after the first closing, so the ActiveForm line can come only from the second session.
  Vars().ActiveFormName = QStringLiteral("TBankF");
  OpenUserLog(); // the file exists: no second name line
  CloseUserLog();
  const QString again = FromCp1250(Bytes(QStringLiteral("log3.txt")));
  EXPECT_EQ(again.count(QStringLiteral("ŁUCJA ŻAK")), 1);
  EXPECT_EQ(again.count(QStringLiteral("------------ STOPPED ---------- ")), 2);
  EXPECT_TRUE(again.contains(QStringLiteral("\r\nActiveForm: TBankF\r\n        OS: ")));
}

TEST_F(UserLogTest, AdministratorWithoutNameAndEntriesWhileOpen) {
  Vars().UserName.clear();
  OpenUserLog();
  LogErrorMsg(QStringLiteral("Brak kursu"));
  // The two flags end up as words in the entry, in this order: false gives "Terminate: Nie", true
  // gives "RaiseAgain: Tak".
  LogException(QStringLiteral("Key violation"), QStringLiteral("Taka pozycja już istnieje"), false, true);
  CloseUserLog();
  const QString text = FromCp1250(Bytes(QStringLiteral("log3.txt")));
  EXPECT_TRUE(text.startsWith(QStringLiteral("ADMINISTRATOR\r\n")));
  EXPECT_TRUE(text.contains(QStringLiteral("------------ ERRORMSG --------- ")));
  EXPECT_TRUE(text.contains(QStringLiteral("\r\n       Msg: Brak kursu\r\n")));
  EXPECT_TRUE(text.contains(QStringLiteral("------------ EXCEPTION -------- ")));
  EXPECT_TRUE(text.contains(
      QStringLiteral("\r\n  Original: Key violation\r\n    Polish: Taka pozycja już istnieje\r\n"
                     " Terminate: Nie\r\nRaiseAgain: Tak\r\n")));
  // While the user's log is open, entries must not reach the common log, not even by creating it.
  EXPECT_FALSE(QFile::exists(Path(QStringLiteral("log.txt"))));
  // Closed: entries go to the common log again.
  LogErrorMsg(QStringLiteral("Po wylogowaniu"));
  EXPECT_TRUE(FromCp1250(Bytes(QStringLiteral("log.txt"))).contains(QStringLiteral("Msg: Po wylogowaniu")));
}

TEST_F(UserLogTest, HeaderLengths) {
  // The event name padded with dashes to 31 characters, then a blank and the date and time.
  const QRegularExpression tail(QStringLiteral("^ \\d\\d-\\d\\d-\\d{4} \\d\\d:\\d\\d:\\d\\d\r\n$"));
  struct Case {
    const char *event;
    int dashes;
  } cases[] = {{"STARTED", 10}, {"STOPPED", 10}, {"EXCEPTION", 8}, {"ERRORMSG", 9}};
  // For STARTED: 12 dashes and a blank, 7 letters and a blank make 21, and 10 dashes bring it to
  // 31. EXCEPTION has 9 letters, so 8 dashes are left.
  for (const Case &c : cases) {
    const QString header = QString::fromLatin1(LogEntryHeader(QString::fromLatin1(c.event)));
    EXPECT_EQ(header.left(31), QStringLiteral("------------ ") + c.event + QLatin1Char(' ') +
                                   QString(c.dashes, QLatin1Char('-')));
    EXPECT_TRUE(tail.match(header.mid(31)).hasMatch()) << header.toStdString();
  }
}

TEST_F(UserLogTest, HeldLogIsSeenByAnotherProcessAndByThisOne) {
  EXPECT_FALSE(IsUserLogInUse(3)); // no file yet
  EXPECT_FALSE(InUseSeenByAnotherProcess(3));
  OpenUserLog();
  // The holder's own process must get the same answer as a foreign one, hence both probes.
  EXPECT_TRUE(IsUserLogInUse(3));
  EXPECT_TRUE(InUseSeenByAnotherProcess(3));
  EXPECT_TRUE(IsAnyUserLogInUse());
  CloseUserLog();
  EXPECT_FALSE(IsUserLogInUse(3));
  EXPECT_FALSE(InUseSeenByAnotherProcess(3));
  EXPECT_FALSE(IsAnyUserLogInUse());
}

TEST_F(UserLogTest, LogOfAKilledHolderIsReleased) {
  // The child reports through this pipe once it has tried to open the log, so the parent does not
  // probe too early.
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  // Set before the fork, so that parent and child mean the same log.
  SetCurrentUserNo(7);
  const pid_t pid = fork();
  if (pid == 0) {
    OpenUserLog();
    const char c = Vars().UserLogOpen ? 'y' : 'n';
    [[maybe_unused]] ssize_t n = write(ready[1], &c, 1);
    for (;;)
      pause();
  }
  char c = 0;
  ASSERT_EQ(read(ready[0], &c, 1), 1);
  ASSERT_EQ(c, 'y');
  EXPECT_TRUE(IsUserLogInUse(7));
  EXPECT_TRUE(IsAnyUserLogInUse());
  // The same user cannot start a second session while the first holds the log.
  OpenUserLog();
  EXPECT_FALSE(Vars().UserLogOpen);
  kill(pid, SIGKILL);
  // kill only sends the signal; the hold is sure to be gone once the child has ended, so the
  // probes wait for that.
  waitpid(pid, nullptr, 0);
  EXPECT_FALSE(IsUserLogInUse(7));
  EXPECT_FALSE(IsAnyUserLogInUse());
  close(ready[0]);
  close(ready[1]);
}

TEST_F(UserLogTest, ProgramStartedFromOursDoesNotKeepTheLogHeld) {
  OpenUserLog();
  QProcess child;
  // The child starts while the log is held and outlives CloseUserLog. Had it inherited the open
  // file, the probe below could still see the log as held.
  child.start(QStringLiteral("sleep"), {QStringLiteral("5")});
  ASSERT_TRUE(child.waitForStarted(dz::test::kPatienceMs));
  CloseUserLog();
  EXPECT_FALSE(InUseSeenByAnotherProcess(3));
  child.kill();
  child.waitForFinished(dz::test::kPatienceMs);
}

TEST_F(UserLogTest, CrashSignalWritesTheLastLine) {
  const pid_t pid = fork();
  if (pid == 0) {
    OpenUserLog();
    InstallCrashSignalHandlers();
    // The handler has to write its line and still let the signal end the process; _exit(0) would
    // be reached only if the child survived, and the WIFSIGNALED check would then fail.
    raise(SIGSEGV);
    _exit(0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGSEGV);
  const QString text = FromCp1250(Bytes(QStringLiteral("log3.txt")));
  // SIGSEGV is 11 on Linux. The line must be the very last, with no STOPPED entry after it.
  EXPECT_TRUE(
      text.endsWith(QStringLiteral("------------ CRASHED ---------- Program przerwany, sygnał 11\r\n")))
      << text.toStdString();
}

TEST_F(UserLogTest, DiagnosticsOnlyWhenSwitchedOn) {
  OpenDiagLog();
  WriteDiag(QStringLiteral("nic"));
  EXPECT_FALSE(Vars().DiagLogOpen);
  EXPECT_FALSE(QFile::exists(Path(QStringLiteral("diag3.txt"))));

  Vars().DiagnosticsOn = true;
  OpenDiagLog();
  ASSERT_TRUE(Vars().DiagLogOpen);
  WriteDiag(QStringLiteral("Zamknięcie tabeli BANK"));
  CloseDiagLog();
  // Written after closing, so it must be lost; the pattern below allows only the opening line and
  // the one entry.
  WriteDiag(QStringLiteral("po zamknięciu"));
  const QString text = FromCp1250(Bytes(QStringLiteral("diag3.txt")));
  const QRegularExpression lines(
      QStringLiteral("^\\d+ - Otwarcie pliku\\*{90}\r\n\\d+ - Zamknięcie tabeli BANK\r\n$"));
  EXPECT_TRUE(lines.match(text).hasMatch()) << text.toStdString();
}

TEST_F(UserLogTest, MissingFolderLosesEntriesSilently) {
  // With no such folder nothing can be opened: the calls must neither throw nor mark a log as
  // open, and the probes must answer "not in use".
  Vars().MainDir = dir_.path() + QStringLiteral("/brak");
  OpenUserLog();
  EXPECT_FALSE(Vars().UserLogOpen);
  LogErrorMsg(QStringLiteral("x"));
  Vars().DiagnosticsOn = true;
  OpenDiagLog();
  EXPECT_FALSE(Vars().DiagLogOpen);
  EXPECT_FALSE(IsUserLogInUse(3));
  EXPECT_FALSE(IsAnyUserLogInUse());
}

TEST_F(UserLogTest, BinFolderFoundWithoutRegardToCase) {
  // rmdir removes only an empty folder, so this has to happen before any log is opened. The check
  // below spells out the path because Path() always uses "BIN".
  QDir(dir_.path()).rmdir(QStringLiteral("BIN"));
  QDir(dir_.path()).mkdir(QStringLiteral("bin"));
  OpenUserLog();
  EXPECT_TRUE(QFile::exists(dir_.path() + QStringLiteral("/bin/log3.txt")));
}

} // namespace
} // namespace dz
