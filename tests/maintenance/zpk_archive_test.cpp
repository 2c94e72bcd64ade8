// ZPK archives of the general and firm data: the header's firm line, the snapshot first and the
// files in mask order, no dictionary or lock file, the SPK holding the same ZPK, what is copied out
// and stamped, and one reopen of the tables for each close whatever happens.
#include "archive_fixture.h"

#include "foundation/archive_zpk.h"
#include "foundation/progress.h"
#include "maintenance/sqx_archiver.h"
#include "maintenance/zpk_archive.h"
#include "platform/error.h"

#include <QRandomGenerator>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace dz;

// A progress window that ends the process, as a kill would, at its first move while an archive is
// copied out.
class KillingView : public ProgressView {
public:
  // A run's opening text goes through the same test as later messages, so copying_ is right from
  // the first one.
  void ShowRun(const QString &, const QString &message, bool) override { SetMessage(message); }
  // Each message sets the flag afresh: any other text clears it, so the bar's moves while the
  // archive is still being built do not end the process.
  void SetMessage(const QString &message) override { copying_ = message.startsWith("Kopiowanie archiwum"); }
  void SetBar(int position) override {
    // Position 0 is let through, so the process ends only once the bar has moved during the copy.
    // _exit runs no destructors, so no cleanup in the code under test can tidy up; status 9 is
    // what the parent looks for.
    if (copying_ && position > 0)
      ::_exit(9);
  }
  void SetPercent(const QString &) override {}
  void SetRemaining(const QString &) override {}
  void SetElapsed(const QString &) override {}
  void ProcessPendingEvents() override {}
  void ProcessOwnEvent() override {}
  void HideWindow() override {}

private:
  bool copying_ = false;
};

// Installs itself as the progress interface on construction and does not put the earlier one back.
// It is created only in the forked child, so the parent's interface is untouched.
class KillingUi : public ProgressUi {
public:
  KillingUi() { SetProgressUi(this); }
  std::unique_ptr<ProgressView> CreateView(TProgress &, int) override {
    return std::make_unique<KillingView>();
  }
  bool CursorIsDefault() override { return true; }
  void SetBusyCursor(Cursor) override {}
  void RestoreDefaultCursor() override {}
};

class ZpkArchiveTest : public test::ArchiveTest {
protected:
  // Unpacks into a subfolder of the test's own folder and returns its full path, ready for Rows,
  // Database or QDir. The counter is required by the call but its value is dropped.
  QString Unpacked(const QString &container, const QString &into) {
    int64_t counter = 0;
    UnpackArchive(container, Path(into), nullptr, counter);
    return Path(into);
  }
};

TEST_F(ZpkArchiveTest, GeneralDataWithTheFirmCountSnapshotFirstAndCountersLast) {
  // The chooser is empty, so this run has to finish without asking for a target.
  ArchiveToFile(host, 1, Path("BIN"), false, true, {}, nullptr);
  EXPECT_EQ(host.closes, 1);
  EXPECT_EQ(host.reopens, 1);
  EXPECT_EQ(host.soleUse, 1);
  EXPECT_EQ(host.released, 1);
  EXPECT_TRUE(host.packed.isEmpty()); // the service exchange packs nothing
  EXPECT_TRUE(host.archiveDir.isEmpty());
  EXPECT_TRUE(host.program.empty());

  const QString zpk = Path("BIN/ARCHIWUM/Bin.zpk");
  EXPECT_EQ(ReadArchiveHeaderValue(zpk, 2), "Dane ogólne (3)");
  const QByteArray raw = Read(zpk);
  // The names are looked for in the raw bytes, where their offsets show the order of the entries.
  // A missing name gives -1, which breaks the chain of comparisons below, so the chain also proves
  // that all four are present.
  const qsizetype snapshot = raw.indexOf("dane.sqlite");
  const qsizetype ini = raw.indexOf("program.ini");
  const qsizetype zml = raw.indexOf("0901.zml");
  const qsizetype inc = raw.indexOf("USERS.INC");
  EXPECT_GT(snapshot, 0);
  EXPECT_LT(snapshot, ini);
  EXPECT_LT(ini, zml);
  EXPECT_LT(zml, inc);

  const QString back = Unpacked(zpk, "back");
  // Hidden files are listed too, so a dot file that slipped into the archive would be seen.
  QStringList names = QDir(back).entryList(QDir::Files | QDir::Hidden, QDir::Name);
  // The ini mask excludes nothing (kod.ini enters); locks, programs and subfolders never do.
  EXPECT_TRUE(names.contains("kod.ini"));
  EXPECT_TRUE(names.contains("1024x768.ini"));
  for (const QString &n : names)
    EXPECT_FALSE(n.endsWith(".LCK", Qt::CaseInsensitive) || n.endsWith(".lock") || n.endsWith(".exe") ||
                 n == "plik.txt")
        << n.toStdString();
  // The three rows of the unpacked table agree with the "(3)" in the header line.
  EXPECT_EQ(Rows(back, "FIRM.DB"), 3);
  EXPECT_FALSE(Database(back, false).tableExists("GMN.DB"));
}

TEST_F(ZpkArchiveTest, FirmArchiveCarriesTheFirmNameAndItsCompressedFormHoldsTheSameZpk) {
  host.compress = true;
  ArchiveToFile(host, 2, Path("DANE.2"), false, true, {}, nullptr);
  const QString zpk = Path("DANE.2/ARCHIWUM/Dane2.zpk");
  EXPECT_EQ(ReadArchiveHeaderValue(zpk, 2), "Beta");
  SqxArchiver sqx;
  EXPECT_EQ(sqx.ExtractArchive(Path("DANE.2/ARCHIWUM/Dane2.spk"), Path("spk"), false, "*.*"),
            QStringList{"Dane2.zpk"});
  EXPECT_EQ(Read(Path("spk/Dane2.zpk")), Read(zpk));
  EXPECT_EQ(Database(Unpacked(zpk, "back"), false).scalar("SELECT a FROM \"DANE.DB\"").toString(),
            "dane firmy Beta");
}

TEST_F(ZpkArchiveTest, InteractiveRunCopiesTheZpkOutAndStamps) {
  host.compress = true;
  QDir().mkpath(Path("cel"));
  QString askedTitle;
  // The chooser records the title and puts the proposed name under "cel"; the path it returns is
  // where the copy must land.
  ArchiveToFile(
      host, 2, Path("DANE.2"), true, false,
      [&](const QString &title, const QString &, const QString &name) {
        askedTitle = title;
        return Path("cel/" + name);
      },
      nullptr);
  EXPECT_EQ(askedTitle, "ARCHIWIZACJA DANYCH FIRMY: Wybierz plik archiwum");
  EXPECT_EQ(Read(Path("cel/Dane2.zpk")), Read(Path("DANE.2/ARCHIWUM/Dane2.zpk")));
  EXPECT_TRUE(QFileInfo::exists(Path("DANE.2/ARCHIWUM/Dane2.spk")));
  // What is remembered is the folder of the chosen path, without the file name.
  EXPECT_EQ(host.archiveDir, Path("cel"));
  EXPECT_EQ(host.program["stamped firm"], "2");
  EXPECT_EQ(host.packed, QStringList{Path("DANE.2") + "|Archiwizacja"});
  EXPECT_EQ(user.texts(), QStringList{"OK. Archiwizacja zakończona pomyślnie"});

  // A cancelled choice writes nothing and gives sole use back.
  ArchiveToFile(
      host, 1, Path("BIN"), true, false,
      [](const QString &, const QString &, const QString &) { return QString(); }, nullptr);
  // Nothing earlier in this test archives BIN, so a file here could only come from the cancelled
  // run.
  EXPECT_FALSE(QFileInfo::exists(Path("BIN/ARCHIWUM/Bin.zpk")));
  EXPECT_EQ(host.soleUse, host.released);
}

// The copy to the chosen file killed halfway: the archive that was there stays whole, and the next
// run replaces it leaving nothing of the cut-off copy.
TEST_F(ZpkArchiveTest, CopyOutKilledHalfwayKeepsTheArchiveThatWasThere) {
  // Random bytes written as hex resist compression: 150000 bytes give 300000 digits of 4 bits
  // each, so the archive cannot shrink much below 150000 bytes. The fixed seed gives the same data
  // on each run.
  QByteArray noise(150000, Qt::Uninitialized);
  QRandomGenerator random(11);
  for (char &c : noise)
    c = char(random.generate());
  Db("DANE.2").exec("INSERT INTO \"DANE.DB\" VALUES (?)", {QString::fromLatin1(noise.toHex())});
  CloseFolderDatabases();
  QDir().mkpath(Path("cel"));
  const auto ask = [&](const QString &, const QString &, const QString &) { return Path("cel/Dane2.zpk"); };
  ArchiveToFile(host, 2, Path("DANE.2"), true, true, ask, nullptr);
  const QByteArray previous = Read(Path("cel/Dane2.zpk"));
  // The copy must be long enough to be cut in the middle; 3 * 32768 is 98304 bytes, well under
  // what the noise needs.
  ASSERT_GT(previous.size(), 3 * 32768);

  // The new content makes the next archive differ from the previous one. Without it, an
  // overwritten target could not be told from an untouched one.
  Db("DANE.2").exec("UPDATE \"DANE.DB\" SET a = 'zmienione'");
  // An open SQLite connection must not be carried across a fork, so the databases are closed
  // first.
  CloseFolderDatabases();
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  // The child works on its own copy of memory, so its changes to host and Vars do not reach the
  // parent. If it is not stopped during the copy it leaves with 0, which the parent's check
  // refuses.
  if (pid == 0) {
    Vars().ProgressEnabled = true;
    KillingUi ui;
    ArchiveToFile(host, 2, Path("DANE.2"), true, true, ask, nullptr);
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  // Status 9 proves that the child really ended inside the copy; otherwise the comparison below
  // would show nothing.
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 9) << status;
  EXPECT_EQ(Read(Path("cel/Dane2.zpk")), previous);

  ArchiveToFile(host, 2, Path("DANE.2"), true, true, ask, nullptr);
  EXPECT_EQ(Read(Path("cel/Dane2.zpk")), Read(Path("DANE.2/ARCHIWUM/Dane2.zpk")));
  EXPECT_NE(Read(Path("cel/Dane2.zpk")), previous);
  // Hidden files are included so that a leftover temporary copy would be found whatever its name.
  EXPECT_EQ(QDir(Path("cel")).entryList(QDir::Files | QDir::Hidden), QStringList{"Dane2.zpk"});
}

TEST_F(ZpkArchiveTest, OldArchiveCopiesTheCompressedFileAndKeepsItsVerifier) {
  host.compress = true;
  QDir().mkpath(Path("stare"));
  OldArchiveOptions options{Path("stare/"), "Opis archiwum", "hasło"};
  ArchiveToFolder(host, 1, Path("BIN"), true, options, nullptr);
  // Only the compressed form goes to the chosen folder; the ZPK stays in BIN/ARCHIWUM, where its
  // header is read below.
  EXPECT_TRUE(QFileInfo::exists(Path("stare/Bin.spk")));
  EXPECT_FALSE(QFileInfo::exists(Path("stare/Bin.zpk")));
  const QString zpk = Path("BIN/ARCHIWUM/Bin.zpk");
  EXPECT_EQ(ReadArchiveHeaderValue(zpk, 8), "Opis archiwum");
  EXPECT_TRUE(ArchivePasswordMatches(zpk, "hasło"));
  EXPECT_FALSE(ArchivePasswordMatches(zpk, "inne"));
  // The header can confirm the password, yet its text does not appear in the file.
  EXPECT_FALSE(Read(zpk).contains("hasło"));
  EXPECT_FALSE(host.program["Ogólne/Ostatnia archiwizacja BIN"].isEmpty());
  EXPECT_EQ(host.packed.size(), 1);
}

TEST_F(ZpkArchiveTest, NameTooLongStopsBeforeWritingAndStillReopens) {
  Put("BIN/ustawienia_okien.ini", "[x]");
  try {
    // Not interactive: the error reaches the caller as an exception, while the interactive run
    // below turns it into a message.
    ArchiveToFile(host, 1, Path("BIN"), false, true, {}, nullptr);
    FAIL() << "no error";
  } catch (const Error &e) {
    EXPECT_TRUE(e.text().contains("ustawienia_okien.ini")) << e.text().toStdString();
  }
  EXPECT_FALSE(QFileInfo::exists(Path("BIN/ARCHIWUM/Bin.zpk")));
  EXPECT_EQ(host.closes, 1);
  EXPECT_EQ(host.reopens, 1);
  EXPECT_EQ(host.released, 1);

  // Interactive, the failure is told and nothing is stamped.
  QDir().mkpath(Path("cel"));
  // The long-named file is still in the folder, so the same failure comes back. No exception is
  // expected here.
  ArchiveToFile(
      host, 1, Path("BIN"), true, true,
      [&](const QString &, const QString &, const QString &n) { return Path("cel/" + n); }, nullptr);
  ASSERT_EQ(user.texts().size(), 1);
  EXPECT_TRUE(user.texts()[0].startsWith("Błąd. Archiwizacja nie zakończyła się pomyślnie\r\nNazwa zbioru"));
  // The counts run on from the first attempt: one more close and one more reopen.
  EXPECT_EQ(host.closes, 2);
  EXPECT_EQ(host.reopens, 2);
  EXPECT_TRUE(host.program.empty());
}

} // namespace
