// The environment services as plain logic: footers, manuals, the network mounts that make a shared
// database unsafe, the write test of the database folder, the Polish order of the indexes of a
// database file, packing a folder's file and the dictionaries that arrive in BIN.
#include "foundation/folder_databases.h"
#include "foundation/progress.h"
#include "foundation/progvars.h"
#include "platform/db_database.h"
#include "platform/db_dataset.h"
#include "platform/error.h"
#include "platform/polish_collation.h"
#include "shell/environment.h"
#include "support/scripted_user.h"

#include <sqlite3.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using namespace dz;

// Creates the file or empties an existing one. QFile closes and flushes when it goes out of scope,
// so the data is on disk once the helper returns. A failed ASSERT leaves just this helper, and the
// calling test goes on.
void WriteFile(const QString &path, const QByteArray &data) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << qPrintable(path);
  f.write(data);
}

// Gives each test its own temporary folder. TearDown runs before the members are destroyed, so the
// folder databases are closed before the folder under them is removed.
class Environment : public ::testing::Test {
protected:
  QTemporaryDir tmp;
  // The program variables outlive a single test. Without the reset, a test that sets one, as the
  // break test does with ProgressEnabled, would change the tests that run after it.
  void SetUp() override { ResetProgramVars(); }
  void TearDown() override {
    CloseFolderDatabases();
    // Puts the wait back to 10000 ms after the tests that cut it to 50 ms; the setting is not part
    // of the fixture and would otherwise stay short.
    SetBusyTimeoutMs(10000);
  }
};

TEST_F(Environment, PrintFooters) {
  // A fixed moment makes the date footer comparable as exact text: day, month, hour, minute and
  // second are padded to two digits, so month 4 prints as 04 and minute 5 as 05.
  const QDateTime at(QDate(2011, 4, 28), QTime(12, 5, 0));
  // Kind 0 joins program name, version and address and ignores the custom text "x". Kind 2 prints
  // the moment, and kind 1 gives the custom text back unchanged.
  EXPECT_EQ(PrintFooterText(0, "x", "RIzuvodiz", "4.01", "https://www.example.pl", at),
            "Druk: RIzuvodiz 4.01, https://www.example.pl");
  EXPECT_EQ(PrintFooterText(2, "x", "RIzuvodiz", "4.01", "", at), "Data: 28-04-2011 Czas: 12:05:00");
  EXPECT_EQ(PrintFooterText(1, "bez zmian", "RIzuvodiz", "4.01", "", at), "bez zmian");
}

TEST_F(Environment, ManualsOpenThroughTheViewerOrSayWhatIsWrong) {
  const QString root = tmp.path();
  QDir().mkpath(root + "/BIN");
  // The name is the program's file name with its extension exchanged. At this point BIN is empty,
  // and the path still comes back with the spelling that was asked for.
  const QString pdf = ManualPath(root, "DEzozore.exe", "pdf");
  EXPECT_EQ(pdf, QDir::toNativeSeparators(root + "/BIN/DEzozore.pdf"));
  QStringList opened;
  // The fake viewer records each path and reports success; its return value tells OpenManualFile
  // whether the manual was shown.
  auto viewer = [&](const QString &path) {
    opened << path;
    return true;
  };
  // Turns the outcome of a call into text, so a single comparison checks both that an Error was
  // thrown and what it says. A call that does not throw gives "no error", which matches none of
  // the expected messages.
  auto failure = [](const std::function<void()> &open) {
    try {
      open();
    } catch (const Error &e) {
      return e.text();
    }
    return QStringLiteral("no error");
  };
  const QString subject = "instrukcję obsługi do wydrukowania";
  EXPECT_EQ(failure([&] { OpenManualFile(pdf, subject, viewer); }), "Brak pliku " + pdf);
  // Found whatever the letter case on disk.
  WriteFile(root + "/BIN/dezozore.PDF", "%PDF");
  // The path has to be asked for again now that the file exists, because the spelling found on
  // disk, dezozore.PDF, replaces the one built from the program name.
  const QString found = ManualPath(root, "DEzozore.exe", "pdf");
  OpenManualFile(found, subject, viewer);
  // Compares the whole list, so it also proves that the earlier call for the missing file did not
  // reach the viewer.
  EXPECT_EQ(opened, QStringList{QDir::toNativeSeparators(root + "/BIN/dezozore.PDF")});
  // A page that leads to the file is opened in its place.
  OpenManualFile(found, subject, viewer, "/tmp/pomoc.htm");
  EXPECT_EQ(opened.last(), "/tmp/pomoc.htm");
  // A file there and readable that nothing could show is not called unreadable.
  EXPECT_EQ(failure([&] { OpenManualFile(found, subject, [](const QString &) { return false; }); }),
            "Nie można wyświetlić pliku " + found +
                " zawierającego instrukcję obsługi do wydrukowania: brak programu do jego przeglądania lub "
                "program ten nie dał się uruchomić.");
  // A null viewer is reported like one that failed. The 27 characters are the start of the message
  // up to and including the blank after "pliku", counted in QString characters and not in UTF-8
  // bytes.
  EXPECT_EQ(failure([&] { OpenManualFile(found, subject, nullptr); }).left(27), "Nie można wyświetlić pliku ");
  // A file that cannot be read says so and is not handed to the viewer. The administrator reads
  // whatever the rights say, but not a write-only kernel setting.
  QString locked = root + "/BIN/zamkniety.pdf";
  WriteFile(locked, "%PDF");
  QFile::setPermissions(locked, QFileDevice::WriteOwner);
  // The probe opens the file for real instead of asking for its rights, since an administrator
  // passes the rights check. The probe is closed again at the end of the if statement.
  if (QFile probe(locked); probe.open(QIODevice::ReadOnly))
    locked = "/proc/sys/vm/compact_memory";
  // Skipping leaves the test body, so this case has to stay the last one: the checks above have
  // already run by then.
  if (QFile probe(locked); !QFileInfo(locked).isFile() || probe.open(QIODevice::ReadOnly))
    GTEST_SKIP() << "no file here that cannot be read";
  // Drops the paths recorded earlier, so the final check for an empty list speaks of the locked
  // file alone.
  opened.clear();
  EXPECT_EQ(failure([&] { OpenManualFile(QDir::toNativeSeparators(locked), subject, viewer); }),
            "Odczytanie pliku " + QDir::toNativeSeparators(locked) +
                " zawierającego instrukcję obsługi do wydrukowania jest niemożliwe.");
  EXPECT_TRUE(opened.isEmpty());
}

TEST_F(Environment, UnsafeNetworkMountsAreNamedSafeOnesAndLocalFoldersAreNot) {
  // Each line has the form of the system's mount table: device, mount point, file system type,
  // options separated by commas, and two numbers.
  struct Case {
    const char *line;
    const char *option; // "" when no warning
  } cases[] = {
      {"//serwer/dane /mnt/baza cifs rw,relatime,vers=3.0,cache=strict,nobrl 0 0", "nobrl"},
      {"//serwer/dane /mnt/baza cifs rw,relatime,vers=3.0,cache=loose 0 0", "cache=loose"},
      {"//serwer/dane /mnt/baza smb3 rw,cache=strict 0 0", ""},
      {"serwer:/dane /mnt/baza nfs rw,vers=3,nolock,proto=tcp 0 0", "nolock"},
      {"serwer:/dane /mnt/baza nfs4 rw,vers=4.2,local_lock=flock 0 0", "local_lock=flock"},
      {"serwer:/dane /mnt/baza nfs4 rw,vers=4.2,local_lock=none 0 0", ""},
      {"/dev/sda1 /mnt/baza ext4 rw,relatime 0 0", ""},
  };
  // Put before each case, so two mounts contain the folder, / and /mnt/baza. The longer one has to
  // win, or the option on the second line would go unnoticed.
  const QString rootLine = "/dev/sda2 / ext4 rw 0 0\n";
  for (const Case &c : cases) {
    SCOPED_TRACE(c.line);
    const QString warning = NetworkFolderWarning("/mnt/baza/RIzuvodiz", rootLine + c.line + "\n");
    // An empty option text marks a mount that must give no warning at all; the other cases must
    // name both the mount point and the exact option.
    if (*c.option == '\0') {
      EXPECT_TRUE(warning.isEmpty()) << qPrintable(warning);
    } else {
      EXPECT_TRUE(warning.contains("punkt montowania /mnt/baza, opcja \"" + QString(c.option) + "\""))
          << qPrintable(warning);
      EXPECT_TRUE(warning.contains("Należy zamontować udział ponownie bez tej opcji."));
    }
  }
  // The mount that holds the folder counts, not one beside it; escaped blanks are read.
  const QString table = rootLine + "//s/d /mnt/baza cifs rw,nobrl 0 0\n" +
                        "//s/e /mnt/baza\\040firmy cifs rw,cache=loose 0 0\n";
  // The folder ends in "baza" too but lies on the root mount, which is local, so the nobrl mount
  // beside it must not count.
  EXPECT_TRUE(NetworkFolderWarning("/home/jan/baza", table).isEmpty());
  // The table writes a blank as the octal escape \040. If it were not decoded, the mount point
  // would not match the folder, the root mount would be taken and no warning would come.
  EXPECT_TRUE(NetworkFolderWarning("/mnt/baza firmy/x", table).contains("/mnt/baza firmy, opcja \"cache=loose\""));
  // A common beginning is not enough: "/mnt/bazaX" starts with "/mnt/baza" but is not inside it,
  // so the match must end at a path separator.
  EXPECT_TRUE(NetworkFolderWarning("/mnt/bazaX", table).isEmpty());
  // The running system's own table is readable and names the root.
  EXPECT_NE(MountOfFolder("/", ParseMountTable(ReadMountTable())), nullptr);
}

TEST_F(Environment, WriteTestOfTheDatabaseFolder) {
  EXPECT_TRUE(FolderWritable(tmp.path(), 10, 1));
  // The folder was empty before, so an empty list shows that the write test removed its trial
  // files. Hidden files would not be listed here.
  EXPECT_TRUE(QDir(tmp.path()).entryList(QDir::Files).isEmpty());
  // Nobody, not even the administrator, may create a file here.
  EXPECT_FALSE(FolderWritable("/proc", 3, 1));
  EXPECT_TRUE(FolderAccessMessage("/proc").contains("ograniczonym dostępem do katalogu /proc"));
  // The message must do without the word "root", although the folder refuses even the
  // administrator.
  EXPECT_FALSE(FolderAccessMessage("/proc").contains("root"));
}

// A reversed order registered under the program's collation names, as another build of the order
// would leave a file's indexes.
int ReversedNoCase(void *, int la, const void *a, int lb, const void *b) {
  // Negating the comparison reverses the sequence but keeps equal names equal, so it is still a
  // valid order for SQLite. The lengths are passed on because SQLite's collation texts need not
  // end with a zero.
  return -ComparePolish({static_cast<const char *>(a), size_t(la)}, {static_cast<const char *>(b), size_t(lb)},
                        false);
}

// A database file whose index of names was built under another order of the same name.
void BuildUnderOtherOrder(const QString &folder, int identity) {
  // Opened through plain SQLite, so in this connection the reversed function stands behind
  // PL_NOCASE instead of the program's own. Opening creates the file when it is missing.
  sqlite3 *db = nullptr;
  ASSERT_EQ(sqlite3_open(QFile::encodeName(folder + "/" + Database::fileName()).constData(), &db), SQLITE_OK);
  // A collation belongs to the connection, and the file stores just its name. The index is
  // therefore sorted by this function, while a later connection compares with its own. It has to
  // be registered before the SQL runs, since building the index calls it.
  sqlite3_create_collation(db, "PL_NOCASE", SQLITE_UTF8, nullptr, ReversedNoCase);
  // The identity goes into user_version, the number the order check compares. The names mix upper
  // and lower case and Polish letters, so the two orders place them differently.
  const QByteArray sql =
      QStringLiteral("CREATE TABLE \"Proba\" (\"@I\" INTEGER PRIMARY KEY, \"Nazwa\" TEXT);"
                     "CREATE INDEX \"wg Nazwy\" ON \"Proba\" (\"Nazwa\" COLLATE PL_NOCASE);"
                     "INSERT INTO \"Proba\" (\"Nazwa\") VALUES ('Łódź'), ('lublin'), ('Ząbki'), ('Żary'), ('Lębork'),"
                     " ('ostrów'), ('Opole'), ('Ćmielów'), ('Zakopane'), ('Alwernia');"
                     "PRAGMA user_version=%1;")
          .arg(identity)
          .toUtf8();
  char *err = nullptr;
  EXPECT_EQ(sqlite3_exec(db, sql.constData(), nullptr, nullptr, &err), SQLITE_OK) << (err ? err : "");
  sqlite3_free(err);
  sqlite3_close(db);
}

// Gives the first row of the report: "ok" for a sound file, otherwise the first problem found,
// such as index entries out of sequence.
QString IntegrityCheck(Database &db) {
  return db.scalar("PRAGMA integrity_check").toString();
}

TEST_F(Environment, IndexesBuiltUnderAnotherOrderAreRebuiltOnceAndFindEveryRow) {
  const QString folder = tmp.filePath("BIN");
  QDir().mkpath(folder);
  BuildUnderOtherOrder(folder, 0);
  {
    Database db(folder, false);
    // Confirms the starting point: under the program's order the index is broken. The block closes
    // the connection before the check below needs the file.
    EXPECT_NE(IntegrityCheck(db), "ok");
  }
  QStringList warned;
  IndexOrderResult r = CheckIndexOrder({folder}, [&](const QString &file) { warned << file; });
  EXPECT_EQ(warned, QStringList{QDir::toNativeSeparators(folder + "/" + Database::fileName())});
  // The callback and the result must name the same file in the same spelling, with native
  // separators.
  EXPECT_EQ(r.rebuilt, warned);
  EXPECT_TRUE(r.failedFile.isEmpty());
  {
    Database db(folder, false);
    EXPECT_EQ(IntegrityCheck(db), "ok");
    // The rebuilt file now carries the identity of the program's order, which is why the second
    // run further down finds nothing to do.
    EXPECT_EQ(db.indexOrderIdentity(), PolishCollationIdentity());
    // Each name differs in letter case from the stored one, for example "LUBLIN" for "lublin".
    // INDEXED BY makes SQLite use this index or fail; a plain table scan would find the rows even
    // with a wrong index.
    for (const char *name : {"łódź", "LUBLIN", "ząbki", "żary", "lębork", "Ostrów", "opole", "ćmielów", "zakopane",
                             "alwernia"})
      EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM \"Proba\" INDEXED BY \"wg Nazwy\" WHERE \"Nazwa\" = ? COLLATE "
                          "PL_NOCASE",
                          {QString::fromUtf8(name)})
                    .toInt(),
                1)
          << name;
    // The index gives the Polish order.
    Statement s = db.prepare("SELECT \"Nazwa\" FROM \"Proba\" INDEXED BY \"wg Nazwy\" ORDER BY \"Nazwa\" COLLATE "
                             "PL_NOCASE");
    QStringList order;
    while (s.step())
      order << s.column(0).toString();
    // An accented letter follows its plain one and case does not matter: Zakopane comes before
    // Ząbki because ą follows a, and lublin stands before Łódź because ł follows l.
    EXPECT_EQ(order.join(","), "Alwernia,Ćmielów,Lębork,lublin,Łódź,Opole,ostrów,Zakopane,Ząbki,Żary");
  }
  // Emptied so that the second run's silence can be told from the first run's warning.
  warned.clear();
  r = CheckIndexOrder({folder}, [&](const QString &file) { warned << file; });
  EXPECT_TRUE(warned.isEmpty());
  EXPECT_TRUE(r.rebuilt.isEmpty());
  // A file made by the program records the order at once.
  const QString fresh = tmp.filePath("DB");
  QDir().mkpath(fresh);
  { Database made(fresh, true); }
  EXPECT_TRUE(CheckIndexOrder({fresh}, [&](const QString &file) { warned << file; }).rebuilt.isEmpty());
  EXPECT_TRUE(warned.isEmpty());
}

TEST_F(Environment, AFileHeldByAnotherCopyCannotBeRebuilt) {
  const QString folder = tmp.filePath("BIN");
  QDir().mkpath(folder);
  // Relies on 12345 differing from PolishCollationIdentity(); with the same number the file would
  // count as current and no rebuild would be tried.
  BuildUnderOtherOrder(folder, 12345);
  SetBusyTimeoutMs(50);
  Database other(folder, false);
  // Takes SQLite's write lock at once, before anything is written, so the rebuild from the other
  // connection waits 50 ms and gives up.
  other.exec("BEGIN IMMEDIATE");
  QStringList warned;
  const IndexOrderResult r = CheckIndexOrder({folder}, [&](const QString &file) { warned << file; });
  // The warning comes before the rebuild is tried, so it is given even when the rebuild fails. The
  // file then appears as failedFile and not among the rebuilt ones.
  EXPECT_EQ(warned.size(), 1);
  EXPECT_EQ(r.failedFile, warned.value(0));
  EXPECT_TRUE(r.rebuilt.isEmpty());
  other.exec("ROLLBACK");
}

TEST_F(Environment, TheFoldersOfTheOrderCheck) {
  const QString root = tmp.path();
  for (const char *sub : {"BIN", "DB/BIN", "DB", "DANE.1", "DANE.2"}) {
    QDir().mkpath(root + "/" + sub);
    // The temporary Database creates the file and closes it again at once. DANE.2 stays a folder
    // without a database file.
    if (QString(sub) != "DANE.2")
      Database(root + "/" + sub, true);
  }
  EXPECT_EQ(IndexOrderFolders(root, QDir::toNativeSeparators(root + "/DANE.1")),
            (QStringList{root + "/BIN", root + "/DB/BIN", root + "/DB", root + "/DANE.1"}));
  // With no database file in DANE.2 the firm's folder drops out, and the three shared folders
  // remain.
  EXPECT_EQ(IndexOrderFolders(root, root + "/DANE.2").size(), 3);
}

// A table with many rows, most of them deleted: its file holds free pages.
QString FolderWithFreeSpace(const QString &folder) {
  QDir().mkpath(folder);
  Database db(folder, true);
  db.exec("CREATE TABLE \"Duza\" (\"@I\" INTEGER PRIMARY KEY, \"Tekst\" TEXT)");
  {
    // One transaction around the 3000 inserts; without it each insert would be committed to disk
    // on its own.
    Database::Transaction tx(db);
    for (int i = 0; i < 3000; ++i)
      db.exec("INSERT INTO \"Duza\" (\"Tekst\") VALUES (?)", {QString(200, QChar('x' + i % 3))});
    tx.commit();
  }
  // The rows of the new table are numbered from 1, so those from 1 to 10 stay and 2990 go.
  db.exec("DELETE FROM \"Duza\" WHERE \"@I\" > 10");
  return folder + "/" + Database::fileName();
}

TEST_F(Environment, PackingShrinksTheFileAfterMassDeletes) {
  ScriptedUser user;
  const QString file = FolderWithFreeSpace(tmp.filePath("DANE.1"));
  // Kept as a number, because the file is about to change. The size afterwards is read through a
  // new QFileInfo.
  const qint64 before = QFileInfo(file).size();
  PackTables(tmp.filePath("DANE.1"), "Archiwizacja", ";gmn.db;kod.db;");
  EXPECT_LT(QFileInfo(file).size(), before / 4);
  Database db(tmp.filePath("DANE.1"), false);
  // Packing must not lose rows: the ten left by the delete are still there.
  EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM \"Duza\"").toInt(), 10);
  // A folder without a database file packs nothing.
  QDir().mkpath(tmp.filePath("pusty"));
  PackTables(tmp.filePath("pusty"), "Archiwizacja", QString());
}

TEST_F(Environment, PackingRefusesWhileHeldAndStopsOnBreak) {
  const QString folder = tmp.filePath("DANE.1");
  FolderWithFreeSpace(folder);
  const QString path = QDir::toNativeSeparators(folder + "/" + Database::fileName());
  // Another copy reads the file.
  SetBusyTimeoutMs(50);
  {
    Database other(folder, false);
    other.exec("BEGIN");
    // BEGIN alone locks nothing in SQLite; this read takes the shared lock, and the open
    // transaction keeps it until ROLLBACK.
    other.scalar("SELECT COUNT(*) FROM \"Duza\"");
    try {
      PackTable(folder, Database::fileName());
      FAIL() << "packed a held file";
    } catch (const Error &e) {
      EXPECT_EQ(e.text(), "Plik jest używany przez inny komponent lub program.\r\nPlik: " + path +
                              "\r\n\r\nPoproś wszystkich użytkowników aby opuścili program i spróbuj ponownie.");
    }
    other.exec("ROLLBACK");
  }
  // A table of the folder open in this program.
  {
    // Uses the program's own connection to the folder, so the refusal has another cause and
    // another text than the one for a file held elsewhere.
    Dataset open(&FolderDatabase(folder));
    open.setTableName("Duza");
    open.open();
    try {
      PackTable(folder, Database::fileName());
      FAIL() << "packed under an open table";
    } catch (const Error &e) {
      EXPECT_TRUE(e.text().contains("jego tabele są otwarte w programie")) << qPrintable(e.text());
    }
    open.close();
  }
  // Both holders are gone, so the same call now succeeds; an Error here would fail the test.
  PackTable(folder, Database::fileName());
  // Break in the progress window.
  Vars().ProgressEnabled = true;
  ScriptedUser user;
  user.Answer(IdYes, "Przerwać operację?");
  // A progress window that shows nothing and asks for a break as soon as the work lets it handle
  // events.
  class BreakAtOnce : public ProgressUi {
  public:
    class View : public ProgressView {
    public:
      explicit View(TProgress &p) : p_(p) {}
      void ShowRun(const QString &, const QString &, bool) override {}
      void SetMessage(const QString &) override {}
      void SetBar(int) override {}
      void SetPercent(const QString &) override {}
      void SetRemaining(const QString &) override {}
      void SetElapsed(const QString &) override {}
      // The place where a click on the break button would arrive. The condition avoids a second
      // request while one is pending.
      void ProcessPendingEvents() override {
        if (!p_.BreakRequested)
          p_.RequestBreak();
      }
      void ProcessOwnEvent() override {}
      void HideWindow() override {}

    private:
      TProgress &p_;
    };
    std::unique_ptr<ProgressView> CreateView(TProgress &p, int) override { return std::make_unique<View>(p); }
    bool CursorIsDefault() override { return true; }
    void SetBusyCursor(Cursor) override {}
    void RestoreDefaultCursor() override {}
  } ui;
  // The ui object is local to this test, so the previous interface is remembered and put back
  // below.
  ProgressUi *previous = SetProgressUi(&ui);
  try {
    PackTables(folder, "Archiwizacja", QString());
    FAIL() << "no break";
  } catch (const Error &e) {
    // The confirmed break leaves PackTables as an Error with its own text, not as a normal return.
    EXPECT_EQ(e.text(), "Pakowanie plików przerwane przez użytkownika");
  }
  ResetProgress();
  SetProgressUi(previous);
}

TEST_F(Environment, DictionariesArrivedInBinMoveToPrefiles) {
  const QString root = tmp.path();
  QDir().mkpath(root + "/BIN");
  QDir().mkpath(root + "/PREFILES");
  // The old files differ from the new ones in letter case. On a file system that tells case apart
  // they would stay beside the new ones if the names were compared exactly.
  WriteFile(root + "/PREFILES/prekod.INI", "stary");
  WriteFile(root + "/PREFILES/kody_pocztowe.csv", "stary");
  WriteFile(root + "/BIN/PreKOD.ini", "nowy");
  WriteFile(root + "/BIN/KODY_POCZTOWE.CSV", "nowy");
  WriteFile(root + "/BIN/PreLANG.db", "j");
  WriteFile(root + "/BIN/PreLANGP.px", "j");
  WriteFile(root + "/BIN/program.ini", "[Ogólne]");
  WriteFile(root + "/BIN/PreBank.ini", "b");
  QStringList moved = UpdatePrefiles(root);
  // Sorted because the order in which files are moved is not part of the expectation.
  moved.sort();
  EXPECT_EQ(moved, (QStringList{"KODY_POCZTOWE.CSV", "PreKOD.ini", "PreLANG.db", "PreLANGP.px"}));
  QStringList left = QDir(root + "/BIN").entryList(QDir::Files);
  // program.ini and PreBank.ini stay: neither being an ini file nor starting with "Pre" is enough
  // to be moved.
  EXPECT_EQ(left, (QStringList{"PreBank.ini", "program.ini"}));
  QStringList there = QDir(root + "/PREFILES").entryList(QDir::Files);
  there.sort();
  // Exactly four files, so prekod.INI and kody_pocztowe.csv in their old spelling are gone.
  EXPECT_EQ(there, (QStringList{"KODY_POCZTOWE.CSV", "PreKOD.ini", "PreLANG.db", "PreLANGP.px"}));
  QFile f(root + "/PREFILES/PreKOD.ini");
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  // The content shows that the new file took the old one's place, and that the old one was not
  // merely given the new name.
  EXPECT_EQ(f.readAll(), "nowy");
  // Nothing new: nothing moves.
  EXPECT_TRUE(UpdatePrefiles(root).isEmpty());
}

} // namespace
