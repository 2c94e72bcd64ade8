// Super-journals left by a commit over two databases that was killed: a child process runs the
// commit through a file layer that ends the process at a chosen write, so the files are exactly
// what a kill at that moment leaves. A super-journal no journal names goes; one a journal still
// names stays until the engine's rollback is done with it, so both databases come back as before
// the commit; nothing goes while another connection writes.
#include "platform/db_super_journals.h"

#include "platform/db_database.h"

#include <sqlite3.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace dz;

// ---- A file layer over the system's that ends the process at the first write to one file made
// after a super-journal was opened.
struct Kill {
  sqlite3_vfs *real = nullptr;
  std::string target; // the path's ending
  bool superOpened = false;
};
Kill g_kill;

struct ShimFile {
  sqlite3_file base;
  sqlite3_file *real;
  bool target;
};

sqlite3_file *Real(sqlite3_file *f) {
  return reinterpret_cast<ShimFile *>(f)->real;
}

int ShimClose(sqlite3_file *f) {
  return Real(f)->pMethods->xClose(Real(f));
}
int ShimRead(sqlite3_file *f, void *p, int n, sqlite3_int64 at) {
  return Real(f)->pMethods->xRead(Real(f), p, n, at);
}
int ShimWrite(sqlite3_file *f, const void *p, int n, sqlite3_int64 at) {
  if (reinterpret_cast<ShimFile *>(f)->target && g_kill.superOpened)
    ::_exit(0);
  return Real(f)->pMethods->xWrite(Real(f), p, n, at);
}
int ShimTruncate(sqlite3_file *f, sqlite3_int64 size) {
  return Real(f)->pMethods->xTruncate(Real(f), size);
}
int ShimSync(sqlite3_file *f, int flags) {
  return Real(f)->pMethods->xSync(Real(f), flags);
}
int ShimFileSize(sqlite3_file *f, sqlite3_int64 *size) {
  return Real(f)->pMethods->xFileSize(Real(f), size);
}
int ShimLock(sqlite3_file *f, int level) {
  return Real(f)->pMethods->xLock(Real(f), level);
}
int ShimUnlock(sqlite3_file *f, int level) {
  return Real(f)->pMethods->xUnlock(Real(f), level);
}
int ShimCheckReserved(sqlite3_file *f, int *out) {
  return Real(f)->pMethods->xCheckReservedLock(Real(f), out);
}
int ShimFileControl(sqlite3_file *f, int op, void *arg) {
  return Real(f)->pMethods->xFileControl(Real(f), op, arg);
}
int ShimSectorSize(sqlite3_file *f) {
  return Real(f)->pMethods->xSectorSize(Real(f));
}
int ShimDevice(sqlite3_file *f) {
  return Real(f)->pMethods->xDeviceCharacteristics(Real(f));
}

const sqlite3_io_methods kShimMethods = {
    1,        ShimClose,  ShimRead,          ShimWrite,       ShimTruncate,   ShimSync,   ShimFileSize,
    ShimLock, ShimUnlock, ShimCheckReserved, ShimFileControl, ShimSectorSize, ShimDevice, nullptr,
    nullptr,  nullptr,    nullptr,           nullptr,         nullptr};

int ShimOpen(sqlite3_vfs *, sqlite3_filename name, sqlite3_file *file, int flags, int *outFlags) {
  auto *s = reinterpret_cast<ShimFile *>(file);
  s->real = reinterpret_cast<sqlite3_file *>(s + 1);
  const int rc = g_kill.real->xOpen(g_kill.real, name, s->real, flags, outFlags);
  if (rc != SQLITE_OK || s->real->pMethods == nullptr) {
    s->base.pMethods = nullptr;
    return rc;
  }
  s->base.pMethods = &kShimMethods;
  const std::string path = name ? name : "";
  const size_t slash = path.rfind('/');
  if (path.find("-mj", slash == std::string::npos ? 0 : slash) != std::string::npos)
    g_kill.superOpened = true;
  s->target = path.size() >= g_kill.target.size() &&
              path.compare(path.size() - g_kill.target.size(), g_kill.target.size(), g_kill.target) == 0;
  return SQLITE_OK;
}

// ---- The two databases: A's connection changes both in one commit.
class SuperJournals : public ::testing::Test {
protected:
  QTemporaryDir root;
  QString a, b;

  void SetUp() override {
    a = root.filePath("A");
    b = root.filePath("B");
    for (const QString &folder : {a, b}) {
      QDir().mkpath(folder);
      Database db(folder, true);
      db.exec("CREATE TABLE t (v INTEGER)");
      db.exec("INSERT INTO t VALUES (1)");
    }
  }

  QString Path(const QString &folder, const QString &name = Database::fileName()) const {
    return QDir(folder).filePath(name);
  }

  // The child commits v = 2 into both and is ended at the first write to the file whose path ends
  // in `target` after the super-journal was made.
  void KilledCommit(const QString &target) {
    const QByteArray pathA = QFile::encodeName(Path(a)), pathB = QFile::encodeName(Path(b));
    const std::string ending = QFile::encodeName(target).toStdString();
    const pid_t pid = ::fork();
    if (pid == 0) {
      g_kill.real = sqlite3_vfs_find(nullptr);
      g_kill.target = ending;
      static sqlite3_vfs shim;
      shim = *g_kill.real;
      shim.zName = "zabojca";
      shim.szOsFile = int(sizeof(ShimFile)) + g_kill.real->szOsFile;
      shim.xOpen = ShimOpen;
      sqlite3_vfs_register(&shim, 1);
      sqlite3 *db = nullptr;
      if (sqlite3_open_v2(pathA.constData(), &db, SQLITE_OPEN_READWRITE, "zabojca") != SQLITE_OK)
        ::_exit(2);
      const std::string sql = "PRAGMA journal_mode=DELETE; PRAGMA synchronous=FULL; ATTACH '" +
                              pathB.toStdString() +
                              "' AS b; BEGIN; UPDATE main.t SET v = 2; UPDATE b.t SET v = 2; COMMIT;";
      sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
      ::_exit(3); // the commit went through: the kill never came
    }
    ASSERT_GT(pid, 0);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0) << "the child was not ended at the write";
  }

  QStringList Supers(const QString &folder) const {
    return QDir(folder).entryList({Database::fileName() + "-mj*"}, QDir::Files | QDir::Hidden);
  }

  static int Value(const QString &folder) {
    Database db(folder, false);
    return db.scalar("SELECT v FROM t").toInt();
  }
};

TEST_F(SuperJournals, ASuperJournalNoJournalNamesGoes) {
  // Ended while the first journal was to get the name: the super-journal is made, no journal
  // names it, and each database's own rollback never looks at it.
  KilledCommit("/A/" + Database::fileName() + "-journal");
  ASSERT_EQ(Supers(a).size(), 1);
  const QString super = Path(a, Supers(a).first());

  EXPECT_EQ(RemoveOrphanSuperJournals(a), QStringList{super});
  EXPECT_TRUE(Supers(a).isEmpty());
  EXPECT_EQ(Value(a), 1);
  EXPECT_EQ(Value(b), 1);
  // Nothing more to do the next time.
  EXPECT_TRUE(RemoveOrphanSuperJournals(a).isEmpty());
}

TEST_F(SuperJournals, ASuperJournalTheOtherDatabasesJournalNamesStaysForItsRollback) {
  // Ended while writing B's pages: both journals name the super-journal; A's rollback (at the
  // check's own opening) leaves B's journal the only one that needs it.
  KilledCommit("/B/" + Database::fileName());
  ASSERT_EQ(Supers(a).size(), 1);
  ASSERT_TRUE(QFile::exists(Path(b, Database::fileName() + "-journal")));
  EXPECT_TRUE(JournalNamesSuperJournal(Path(b, Database::fileName() + "-journal"), Supers(a).first()));

  EXPECT_TRUE(RemoveOrphanSuperJournals(a).isEmpty());
  EXPECT_EQ(Supers(a).size(), 1);
  EXPECT_EQ(Value(a), 1);
  // B's rollback finds the super-journal and takes the commit back there too.
  EXPECT_EQ(Value(b), 1);
  EXPECT_TRUE(Supers(a).isEmpty());
}

TEST_F(SuperJournals, NothingGoesWhileAnotherConnectionWrites) {
  KilledCommit("/A/" + Database::fileName() + "-journal");
  ASSERT_EQ(Supers(a).size(), 1);
  Database writer(a, false);
  writer.exec("BEGIN IMMEDIATE");
  writer.exec("UPDATE t SET v = 5");
  EXPECT_TRUE(RemoveOrphanSuperJournals(a).isEmpty());
  EXPECT_EQ(Supers(a).size(), 1);
  writer.exec("ROLLBACK");
  // A file of another naming, or a database that is none, is never touched.
  QFile other(Path(a, Database::fileName() + "-mjnotours"));
  ASSERT_TRUE(other.open(QIODevice::WriteOnly));
  other.close();
  EXPECT_EQ(RemoveOrphanSuperJournals(a).size(), 1);
  EXPECT_TRUE(QFile::exists(other.fileName()));
}

} // namespace
