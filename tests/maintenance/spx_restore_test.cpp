// Restores from SPX archives: the information file's rules, the parts restored from the last listed
// to the first with their k/m suffixes, the data equal to the archived ones with the live
// dictionaries, layouts and program.ini's own values kept, the password, and a listed part the
// archive lacks refusing the run with every folder unchanged.
#include "archive_fixture.h"

#include "foundation/archive_zpk.h"
#include "foundation/codepage.h"
#include "foundation/ini_file.h"
#include "foundation/paths.h"
#include "maintenance/spx_archive.h"
#include "maintenance/spx_restore.h"
#include "maintenance/sqx_archiver.h"
#include "platform/error.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace dz;

// Archives the fixture's folders, changes the live data and restores, telling the two states apart
// by their values: "dane firmy Alfa" and three firms come from the archive, "zmienione" and four
// firms are the live ones. Captions is a window that only records its captions, from which a test
// reads the order of the parts. The usual path is Archive, ChangeLive, ReadSpxInfo and
// RunSpxRestore, and the checks reopen the folders afterwards. Failures are provoked by a repacked
// archive, a killed child process or a folder in the way, and must leave the live state behind.
class Captions : public SqxWindow {
public:
  QStringList shown;
  void ShowWindow(const QString &caption) override { shown << caption; }
};

class SpxRestoreTest : public test::ArchiveTest {
protected:
  // General data, firm 3 and firm 1, in that list order, under a password.
  QString Archive() {
    SpxRequest r;
    r.target = Path("kopia.spx");
    // Place 1 holds firm 3 and place 2 firm 1, so code that mixes up the place with the firm
    // number gives a wrong result here.
    r.items = {{0, 0, "Dane ogólne"}, {1, 3, "Dane firmy (3) [Gamma]"}, {2, 1, "Dane firmy (1) [Alfa]"}};
    r.password = "tajne";
    // Written before the archive is made, so the archived program.ini has "z archiwum" under this
    // key while ChangeLive later writes "żywy".
    IniFile(ResolvePathNoCase(Path("BIN"), "program.ini")).WriteString("Firma_1", "X", "z archiwum");
    RunSpxArchive(host, r, nullptr);
    return r.target;
  }
  // The parts unpacked into "rozpak" packed again as `name`, the live data changed, and a restore of
  // it run with the given parts ticked: its refusal, with whether it closed any connection.
  QString RefusalOfRepacked(const QString &name, std::vector<bool> ticked, bool &closed) {
    SqxArchiver sqx;
    // The parts go in as they are, still under their own password, and the outer archive is packed
    // without one.
    sqx.CompressToArchive({{Path("rozpak/ainfo.bak"), "ainfo.bak"},
                           {Path("rozpak/bin.bak"), "bin.bak"},
                           {Path("rozpak/dane3.bak"), "dane3.bak"},
                           {Path("rozpak/dane1.bak"), "dane1.bak"}},
                          Path(name), false);
    ChangeLive();
    SpxRestoreRequest r;
    r.archive = Path(name);
    r.info = ReadSpxInfo(r.archive, Path("TEMP/work/ARCHIWUM"), nullptr);
    r.ticked = std::move(ticked);
    r.password = "tajne";
    RestoreHooks h;
    // The hook runs when the restore is about to take the folders over, so a refusal that leaves
    // the flag false came before that point.
    h.closeConnections = [&](int) { closed = true; };
    try {
      RunSpxRestore(host, r, h, nullptr);
    } catch (const Error &e) {
      return e.text();
    }
    // Reached only if the restore went through. ADD_FAILURE does not leave the function, so an
    // empty text is returned after it.
    ADD_FAILURE() << "restored";
    return {};
  }
  void ChangeLive() {
    // The fourth firm exists only in the live data, so counting the firms tells the states apart:
    // 4 live, 3 archived.
    Db("BIN").exec("INSERT INTO \"FIRM.DB\" (\"@I\", \"Nazwa\") VALUES (4, 'Delta')");
    Db("DANE.1").exec("UPDATE \"DANE.DB\" SET a = 'zmienione'");
    Db("DANE.3").exec("UPDATE \"DANE.DB\" SET a = 'zmienione'");
    IniFile ini(ResolvePathNoCase(Path("BIN"), "program.ini"));
    ini.WriteString("Firma_1", "X", "żywy");
    // This key lies outside the firm's section; it has to keep its live value even when the
    // general data are restored.
    ini.WriteString("Ogólne", "Klucz", "żywy");
    Put("BIN/1024x768.ini", "[zmieniony]");
    // The test's own connections are closed so that none still points at a database file the
    // restore is about to replace.
    CloseFolderDatabases();
  }
  // A run in this process needs the test's cached connections closed at the moment the restore
  // asks for it.
  RestoreHooks Hooks() {
    RestoreHooks h;
    h.closeConnections = [](int) { CloseFolderDatabases(); };
    return h;
  }
  // Opens the database anew on each call, so the answer comes from the file now in the folder and
  // not from one that was replaced.
  QString Firm(int n) {
    return Database(Path("DANE." + QString::number(n)), false).scalar("SELECT a FROM \"DANE.DB\"").toString();
  }
  int Firms() { return Database(Path("BIN"), false).scalar("SELECT COUNT(*) FROM \"FIRM.DB\"").toInt(); }
};

TEST_F(SpxRestoreTest, PartsFromTheLastListedWithTheirSuffixesAndTheLiveSettingsKept) {
  const QString spx = Archive();
  ChangeLive();
  const SpxInfo info = ReadSpxInfo(spx, Path("TEMP/work/ARCHIWUM"), nullptr);
  ASSERT_EQ(info.items.size(), 3u);
  EXPECT_EQ(info.items[1].firmId, 3);
  // The information alone is enough to turn a wrong password away, before any part is unpacked.
  EXPECT_FALSE(SpxPasswordMatches(info, "zle"));
  ASSERT_TRUE(SpxPasswordMatches(info, "tajne"));

  SpxRestoreRequest r;
  r.archive = spx;
  r.info = info;
  r.ticked = {true, true, true};
  r.password = "tajne";
  Captions window;
  // Making the archive has already closed and reopened the connections, so the counters start
  // again for the restore.
  host.closes = host.reopens = 0;
  RunSpxRestore(host, r, Hooks(), &window);
  EXPECT_EQ(host.closes, 1);
  EXPECT_EQ(host.reopens, 1);
  // Only captions with a slash carry the k/m suffix; the window shows others as well.
  QStringList suffixes;
  for (const QString &c : window.shown)
    if (c.contains('/'))
      suffixes << c;
  ASSERT_EQ(suffixes.size(), 3) << window.shown.join('|').toStdString();
  EXPECT_TRUE(suffixes[0].endsWith("1/3"));
  EXPECT_TRUE(suffixes[2].endsWith("3/3"));

  EXPECT_EQ(Firm(1), "dane firmy Alfa");
  EXPECT_EQ(Firm(3), "dane firmy Gamma");
  // The count falls from 4 to 3 because the restored table replaces the live one and is not merged
  // with it.
  EXPECT_EQ(Firms(), 3);
  IniFile ini(ResolvePathNoCase(Path("BIN"), "program.ini"));
  // The firm's section comes from the archive, while the general section keeps its live value. The
  // layout and the code file below stay live as well.
  EXPECT_EQ(ini.ReadString("Firma_1", "X", ""), "z archiwum");
  EXPECT_EQ(ini.ReadString("Ogólne", "Klucz", ""), "żywy");
  EXPECT_EQ(Read(Path("BIN/1024x768.ini")), "[zmieniony]");
  EXPECT_EQ(Read(Path("BIN/kod.ini")), "[kody]");
}

TEST_F(SpxRestoreTest, OrderOfTheTickedItems) {
  // Items 0, 2 and 3 are ticked and taken from the end: item 3 gets 1/3, item 2 gets 2/3 and item
  // 0 gets 3/3. The unticked item is not counted in the total.
  const std::vector<SpxStep> order = SpxRestoreOrder({true, false, true, true});
  ASSERT_EQ(order.size(), 3u);
  EXPECT_EQ(order[0].item, 3);
  EXPECT_EQ(order[0].suffix, "1/3");
  EXPECT_EQ(order[1].item, 2);
  EXPECT_EQ(order[2].item, 0);
  EXPECT_EQ(order[2].suffix, "3/3");
}

TEST_F(SpxRestoreTest, APartTheArchiveLacksRefusesTheRunWithNothingChanged) {
  const QString spx = Archive();
  // The same archive with firm 2 listed but not there.
  SqxArchiver sqx;
  sqx.ExtractArchive(spx, Path("rozpak"), false, "*.*");
  QFile ainfo(Path("rozpak/ainfo.bak"));
  ASSERT_TRUE(ainfo.open(QIODevice::Append));
  ainfo.write("Zawartosc3=Dane firmy (2) [Beta]\r\n");
  // The added line must be on disk before the file is packed again.
  ainfo.close();
  bool closed = false;
  const QString refusal = RefusalOfRepacked("braki.spx", {true, true, true, true}, closed);
  EXPECT_EQ(refusal, "Archiwum nie zawiera części: Dane firmy (2) [Beta]");
  // The missing part was noticed while the connections were still open, so no folder had been
  // touched.
  EXPECT_FALSE(closed);
  EXPECT_EQ(Firm(1), "zmienione");
  EXPECT_EQ(Firm(3), "zmienione");
  EXPECT_EQ(Firms(), 4);
  // Archiving moved both counters as well, so the test asks only that each close was followed by a
  // reopening.
  EXPECT_EQ(host.closes, host.reopens);
}

// A part whose database is an empty file holds no tables: the run is refused naming the part, with
// every folder unchanged.
TEST_F(SpxRestoreTest, APartWithoutTheTablesOfItsKindRefusesTheRunWithNothingChanged) {
  const QString spx = Archive();
  SqxArchiver sqx;
  sqx.ExtractArchive(spx, Path("rozpak"), false, "*.*");
  QDir().mkpath(Path("pusta"));
  // SQLite opens a file of zero bytes as a valid database without tables, so only a check for the
  // tables themselves can find this part out.
  Put("pusta/dane.sqlite", "");
  SqxArchiver part;
  // The same password as the other parts, so that the refusal cannot be put down to a wrong one.
  part.Password = "tajne";
  ASSERT_TRUE(QFile::remove(Path("rozpak/dane3.bak")));
  part.CompressToArchive({{Path("pusta/dane.sqlite"), "dane.sqlite"}}, Path("rozpak/dane3.bak"), false);
  bool closed = false;
  const QString refusal = RefusalOfRepacked("pusta.spx", {true, true, true}, closed);
  EXPECT_TRUE(refusal.startsWith("Część archiwum \"Dane firmy (3) [Gamma]\" nie zawiera tabel danych "
                                 "firmy (brak: NPrzelew.DB"))
      << refusal.toStdString();
  EXPECT_FALSE(closed);
  EXPECT_EQ(Firm(1), "zmienione");
  EXPECT_EQ(Firm(3), "zmienione");
  // The folder of firm 3 still has its tables: the empty database did not take their place.
  EXPECT_TRUE(Database(Path("DANE.3"), false).tableExists("NPrzelew.DB"));
  EXPECT_EQ(Firms(), 4);
  EXPECT_EQ(host.closes, host.reopens);
}

// The child restores and kills itself at the step; the folders then hold all the old data or all
// the new, whichever folder was replaced when the kill came.
TEST_F(SpxRestoreTest, KilledBetweenFoldersLeavesEveryFolderOldOrEveryFolderNew) {
  const QString spx = Archive();
  ChangeLive();
  SpxRestoreRequest r;
  r.archive = spx;
  r.info = ReadSpxInfo(spx, Path("TEMP/work/ARCHIWUM"), nullptr);
  r.ticked = {true, true, true};
  r.password = "tajne";
  struct Case {
    const char *step;
    // The kill comes when the step is reported for the nth time. Three folders report "na miejscu"
    // once each, so 1 to 3 cover a kill after every single replacement.
    int nth;
    // Even with all three folders replaced the old data must come back, until the step "wszystkie
    // na miejscu" has been reached; from then on the new data stay.
    bool restored;
  } cases[] = {{"na miejscu", 1, false},
               {"na miejscu", 2, false},
               {"na miejscu", 3, false},
               {"wszystkie na miejscu", 1, true}};
  const QStringList folders{"BIN", "DANE.1", "DANE.3"};
  // The live data are changed only once, before the loop. A case that ends with the old data
  // leaves them ready for the next one, so the case that ends with the new data has to be last.
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.step) + " " + std::to_string(c.nth));
    // SQLite connections must not be carried over a fork, so the parent closes its own first.
    CloseFolderDatabases();
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      int seen = 0;
      RestoreHooks h = Hooks();
      h.step = [&](const QString &step) {
        // The counter goes up only when the name of the step matches, because the right side of &&
        // is not evaluated otherwise.
        if (step == QString::fromUtf8(c.step) && ++seen == c.nth)
          ::raise(SIGKILL);
      };
      // The child leaves through _exit on either path, so it does not go on with the remaining
      // tests or run the clean-up of the parent's fixture. Code 2 means the restore threw, 3 that
      // it ended without the kill.
      try {
        RunSpxRestore(host, r, h, nullptr);
      } catch (...) {
        ::_exit(2);
      }
      ::_exit(3);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    // The folders say something about the kill only if the child really died of it; an ordinary
    // exit with 2 or 3 stops the test here.
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
    // Each folder settles on its own, as its database is next opened.
    for (const QString &f : folders)
      FinishInterruptedRestore(Path(f));
    EXPECT_EQ(Firm(1), c.restored ? "dane firmy Alfa" : "zmienione");
    EXPECT_EQ(Firm(3), c.restored ? "dane firmy Gamma" : "zmienione");
    EXPECT_EQ(Firms(), c.restored ? 3 : 4);
    EXPECT_EQ(IniFile(ResolvePathNoCase(Path("BIN"), "program.ini")).ReadString("Firma_1", "X", ""),
              c.restored ? "z archiwum" : "żywy");
    // Settling a folder must also remove its hidden working folders, not just bring the right data
    // back.
    for (const QString &f : folders)
      EXPECT_TRUE(QDir(Path(f)).entryList({".zpk-*"}, QDir::Dirs | QDir::Hidden).isEmpty())
          << f.toStdString();
  }
  // The journals the killed runs left go at the next run's start.
  FinishInterruptedJointRestores(root.path());
  EXPECT_TRUE(QDir(root.path()).entryList({".razem-*"}, QDir::Dirs | QDir::Hidden).isEmpty());
}

TEST_F(SpxRestoreTest, AFolderThatCannotBeReplacedPutsBackTheOnesAlreadyReplaced) {
  const QString spx = Archive();
  ChangeLive();
  // The general data go last; a folder where their file belongs stops them.
  ASSERT_TRUE(QFile::remove(Path("BIN/USERS.INC")));
  // A file cannot be put where a folder of the same name stands, so replacing the general data
  // fails.
  ASSERT_TRUE(QDir().mkpath(Path("BIN/USERS.INC")));
  SpxRestoreRequest r;
  r.archive = spx;
  r.info = ReadSpxInfo(spx, Path("TEMP/work/ARCHIWUM"), nullptr);
  r.ticked = {true, true, true};
  r.password = "tajne";
  int placed = 0;
  RestoreHooks h = Hooks();
  // The comparison adds 1 for a replaced folder and 0 for any other step.
  h.step = [&](const QString &step) { placed += step == "na miejscu"; };
  EXPECT_THROW(RunSpxRestore(host, r, h, nullptr), Error);
  // Firm 1 and firm 3 were already in place when the general data failed, so the old values below
  // show that both were put back.
  EXPECT_EQ(placed, 2);
  EXPECT_EQ(Firm(1), "zmienione");
  EXPECT_EQ(Firm(3), "zmienione");
  EXPECT_EQ(Firms(), 4);
  EXPECT_EQ(host.closes, host.reopens);
  for (const char *f : {"BIN", "DANE.1", "DANE.3"})
    EXPECT_TRUE(QDir(Path(f)).entryList({".zpk-*"}, QDir::Dirs | QDir::Hidden).isEmpty()) << f;
  EXPECT_TRUE(QDir(root.path()).entryList({".razem-*"}, QDir::Dirs | QDir::Hidden).isEmpty());
}

TEST(SpxInformation, ContentLinesAreCheckedAndAnotherProgramListsNothing) {
  const QByteArray head = "Program=RIzuvodiz\r\nWersja=4.01\r\n";
  const SpxInfo ok = ParseAinfo(head + "Zawartosc0=Dane og\xf3lne\r\nZawartosc1=Dane firmy (12) [A]\r\n"
                                       "Opis0=\xb3\xb9ka\r\n",
                                "RIzuvodiz");
  ASSERT_EQ(ok.items.size(), 2u);
  EXPECT_EQ(ok.items[0].text, "Dane ogólne");
  // The firm number is the one in the brackets, 12, and not the 1 of the line's name.
  EXPECT_EQ(ok.items[1].firmId, 12);
  EXPECT_EQ(ok.description, QStringList{"łąka"});

  // A file of another program is not an error: it is flagged and lists nothing, though its content
  // line is well formed.
  EXPECT_TRUE(ParseAinfo("Program=Inny\r\nZawartosc0=Dane og\xf3lne\r\n", "RIzuvodiz").otherProgram);
  EXPECT_TRUE(ParseAinfo("Program=Inny\r\nZawartosc0=Dane og\xf3lne\r\n", "RIzuvodiz").items.empty());
  // The numbers are zero, negative, no number at all and too large for a 32-bit integer; the last
  // line has no "=". Each one must refuse the whole file, since skipping the line would hide a
  // part from the user.
  for (const QByteArray &bad :
       {QByteArray("Zawartosc1=Dane firmy (0) [A]"), QByteArray("Zawartosc1=Dane firmy (-3) [A]"),
        QByteArray("Zawartosc1=Dane firmy (x) [A]"), QByteArray("Zawartosc1=Dane firmy (99999999999) [A]"),
        QByteArray("Zawartosc1")}) {
    SCOPED_TRACE(bad.toStdString());
    EXPECT_THROW(ParseAinfo(head + bad + "\r\n", "RIzuvodiz"), Error);
  }
  QByteArray many = head;
  // Each of the 402 lines is well formed and names a different firm, from 1 to 402, so it is their
  // number that gets the file refused.
  for (int i = 0; i < 402; ++i)
    many += "Zawartosc" + QByteArray::number(i) + "=Dane firmy (" + QByteArray::number(i + 1) + ") [A]\r\n";
  EXPECT_THROW(ParseAinfo(many, "RIzuvodiz"), Error);
}

} // namespace
