/*
 * Checks that a row being edited through one connection is refused to others, that the refusal
 * names the holder, and that the lock ends with the edit or with its process. The rival is a
 * forked process, a second Database in the same process, or a bare lock on the row's byte in the
 * lock file. Each test starts with two rows, and the contest is over the first.
 */
#include "db_fixture.h"

#include "platform/db_errors.h"

#include <QFile>
#include <chrono>
#include <fcntl.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace dz;
using namespace dz::test;

namespace {

class LocksTest : public DbTest {
protected:
  void SetUp() override {
    DbTest::SetUp();
    db->createTable(NamesTable());
    Fill(*db, QStringLiteral("Kontrah.DB"), {{1, "Zenon", "Łódź", 1}, {1, "Ala", "Kraków", 2}});
  }
  // A second program copy: a forked process that puts the first row into edit and waits.
  pid_t holdFirstRowInChild() {
    // The child reports through this pipe once its edit has succeeded or failed, so the parent
    // waits for the lock itself and not for a guessed time.
    int fds[2];
    EXPECT_EQ(pipe(fds), 0);
    pid_t pid = fork();
    if (pid == 0) {
      close(fds[0]);
      char ok = 'n';
      try {
        // The child opens its own connection, since an SQLite connection must not be used across a
        // fork.
        Database other(dir.path(), false, QStringLiteral("Ewa Nowak"));
        Dataset ds(&other);
        ds.setTableName(QStringLiteral("Kontrah.DB"));
        ds.open();
        ds.edit();
        ok = 'y';
        (void)!write(fds[1], &ok, 1);
        // pause() returns after a handled signal; the loop keeps the lock held until the process
        // is killed.
        for (;;)
          pause();
      } catch (...) {
      }
      (void)!write(fds[1], &ok, 1);
      _exit(1);
    }
    // With the parent's copy of the write end open, read() would hang if the child died without
    // writing.
    close(fds[1]);
    char ok = 0;
    EXPECT_EQ(read(fds[0], &ok, 1), 1);
    close(fds[0]);
    EXPECT_EQ(ok, 'y');
    return pid;
  }
};

TEST_F(LocksTest, RecordLockedByAnotherProcessNamesTheHolderAndDiesWithIt) {
  pid_t child = holdFirstRowInChild();
  Dataset ds(db.get());
  ds.setTableName(QStringLiteral("Kontrah.DB"));
  ds.open();
  try {
    ds.edit();
    ADD_FAILURE() << "edit of a locked row succeeded";
  } catch (const RecordLockedError &e) {
    EXPECT_EQ(e.user(), QStringLiteral("Ewa Nowak"));
    EXPECT_TRUE(e.text().contains(QStringLiteral("Użytkownik: Ewa Nowak")));
    EXPECT_TRUE(e.text().startsWith(QStringLiteral("Pozycja zablokowana przez innego użytkownika")));
  }
  EXPECT_EQ(ds.state(), DatasetState::Browse);
  ds.next(); // other rows stay free
  ds.edit();
  ds.cancel();
  kill(child, SIGKILL);
  // Waiting ensures that the child is gone, and its lock with it, before the row is tried again.
  waitpid(child, nullptr, 0);
  ds.first();
  ds.edit(); // the kernel dropped the dead process's lock
  ds.fieldByName(QStringLiteral("Nazwa")).setString(QStringLiteral("Zenon 2"));
  ds.post();
  EXPECT_EQ(ds.fieldByName(QStringLiteral("Nazwa")).asString(), QStringLiteral("Zenon 2"));
}

TEST_F(LocksTest, LockIsReleasedAtPostCancelAndClose) {
  Database other(dir.path(), false, QStringLiteral("Ewa"));
  Dataset mine(db.get()), theirs(&other);
  for (Dataset *d : {&mine, &theirs}) {
    d->setTableName(QStringLiteral("Kontrah.DB"));
    d->open();
  }
  mine.edit();
  EXPECT_THROW(theirs.edit(), RecordLockedError);
  mine.cancel();
  theirs.edit();
  EXPECT_THROW(mine.edit(), RecordLockedError);
  theirs.fieldByName(QStringLiteral("Nazwa")).setString(QStringLiteral("Zmiana"));
  theirs.post();
  mine.edit(); // sees the other's committed value at once
  EXPECT_EQ(mine.fieldByName(QStringLiteral("Nazwa")).asString(), QStringLiteral("Zmiana"));
  // mine is still in edit here, so the row cannot be deleted until close() gives up the lock.
  EXPECT_THROW(theirs.remove(), RecordLockedError);
  mine.close();
  theirs.remove();
  EXPECT_EQ(theirs.recordCount(), 1);
}

// The holder takes the record's byte a moment before its name reaches the holders file; a
// refusal in that moment still names it.
TEST_F(LocksTest, RefusalInTheMomentBeforeTheHolderIsNamedStillNamesIt) {
  const QString lockPath = db->filePath() + QStringLiteral(".lck");
  const int fd = ::open(QFile::encodeName(lockPath).constData(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  struct flock fl {};
  fl.l_type = F_WRLCK;
  fl.l_whence = SEEK_SET;
  // A row's byte lies at the table's base + 1 + rowid, here base + 2.
  fl.l_start = LockFile::tableBase(QStringLiteral("Kontrah.DB")) + 1 + 1; // the row with rowid 1
  fl.l_len = 1;
  // This kind of lock belongs to the open file, so it also conflicts within one process, where a
  // plain F_SETLK lock would not.
  ASSERT_EQ(fcntl(fd, F_OFD_SETLK, &fl), 0);
  std::thread naming([&] {
    // The delay lets edit() meet the lock while the holders table has no name for it yet.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    sqlite3 *who = nullptr;
    sqlite3_open(QFile::encodeName(lockPath + QStringLiteral(".who")).constData(), &who);
    sqlite3_busy_timeout(who, 5000);
    sqlite3_exec(who,
                 "INSERT INTO holders VALUES('KONTRAH.DB', 1, 'inny:1:1', 'Ewa Nowak', "
                 "'2011-02-01T10:00:00')",
                 nullptr, nullptr, nullptr);
    sqlite3_close(who);
  });
  Dataset ds(db.get());
  ds.setTableName(QStringLiteral("Kontrah.DB"));
  ds.open();
  try {
    ds.edit();
    ADD_FAILURE() << "edit of a locked row succeeded";
  } catch (const RecordLockedError &e) {
    EXPECT_EQ(e.user(), QStringLiteral("Ewa Nowak"));
  }
  // Joined before the end of the scope, because destroying a joinable std::thread ends the
  // program.
  naming.join();
  ::close(fd);
}

} // namespace
