// The SPX archive: ainfo.bak first and byte for byte, one part per chosen kind with the tables as a
// snapshot, nothing of the locks or dictionaries, the stamps of the live tables, volumes read back
// whole, single-firm general data, passwords, a short disk, and the date mark of the file name.
#include "archive_fixture.h"

#include "foundation/archive_zpk.h"
#include "foundation/codepage.h"
#include "maintenance/spx_archive.h"
#include "maintenance/sqx_archiver.h"
#include "platform/error.h"
#include "platform/zip_archive.h"

#include <QRandomGenerator>

namespace {

using namespace dz;

// Archives the fixture's folders with RunSpxArchive and then opens the result to compare it with
// the live data. An SPX file is an archive of archives: ainfo.bak and one .bak per part, each part
// packed on its own, so a test calls Unpack once for the file and again for a part. Request
// supplies the items and a fixed clock, and a test changes only the fields it is about. The host
// counts closed and reopened connections and keeps the program settings written during the run.
// The rules of the date mark are plain functions and need no fixture.
class SpxArchiveTest : public test::ArchiveTest {
protected:
  SpxRequest Request(const QString &target) {
    SpxRequest r;
    r.target = target;
    // The first number is the place in the list and the second the firm, with 0 for the general
    // data.
    r.items = {{0, 0, "Dane ogólne"},
               {1, 1, "Dane firmy (1) [Alfa]"},
               {2, 2, "Dane firmy (2) [Beta]"},
               {3, 3, "Dane firmy (3) [Gamma]"}};
    r.description = {"Kopia tygodniowa", "łąka"};
    // A fixed time makes the date lines of ainfo.bak and the stamps in the tables predictable.
    r.now = QDateTime(QDate(2026, 5, 12), QTime(14, 5, 9));
    return r;
  }
  // Unpacks an archive and its part into folders of the test.
  QString Unpack(const QString &archive, const QString &into, const QString &password = {}) {
    SqxArchiver sqx;
    sqx.Password = password;
    sqx.ExtractArchive(archive, Path(into), false, "*.*");
    return Path(into);
  }
};

TEST_F(SpxArchiveTest, ThreeFirmsInOneFileWithTheInformationFirst) {
  const QString target = Path("kopia.spx");
  RunSpxArchive(host, Request(target), nullptr);
  EXPECT_EQ(host.closes, 1);
  EXPECT_EQ(host.reopens, 1);

  const std::vector<ZipEntry> entries = ReadZipDirectory(target, -1, [](const QString &) { return true; });
  // Five entries are the information, the general data and three firms. The information comes
  // first so that it can be read without going through the parts.
  ASSERT_EQ(entries.size(), 5u);
  EXPECT_EQ(entries[0].name, "ainfo.bak");
  EXPECT_EQ(entries[1].name, "bin.bak");
  EXPECT_EQ(entries[4].name, "dane3.bak");
  const ProgramVars &v = Vars();
  // The bytes are spelled out in code page 1250: \xf3 is "ó", and \xb3\xb9 is "łą". Haslo stays
  // empty because the request has no password.
  const QByteArray expected = "Program=" + v.ProductPrefix.toUtf8() +
                              "\r\nWersja=" + v.ProgramVersion.toUtf8() +
                              "\r\nUzytkownik=ADMIN\r\nHaslo=\r\nData=12-05-2026\r\nCzas=14:05:09\r\n"
                              "Zawartosc0=Dane og\xf3lne\r\nZawartosc1=Dane firmy (1) [Alfa]\r\n"
                              "Zawartosc2=Dane firmy (2) [Beta]\r\nZawartosc3=Dane firmy (3) [Gamma]\r\n"
                              "Opis0=Kopia tygodniowa\r\nOpis1=\xb3\xb9ka\r\n";
  EXPECT_EQ(entries[0].data, expected);

  const QString all = Unpack(target, "spx");
  const QString bin = Unpack(all + "/bin.bak", "bin");
  // Hidden entries are listed too, otherwise a lock file whose name starts with a dot could slip
  // into the archive unnoticed.
  QStringList names = QDir(bin).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
  // Tables as one snapshot; the dictionaries, layouts, programs, leftovers, locks and subfolders stay out.
  EXPECT_TRUE(names.contains("dane.sqlite"));
  EXPECT_TRUE(names.contains("USERS.INC"));
  EXPECT_TRUE(names.contains("0901.zml"));
  for (const QString &n : names)
    EXPECT_FALSE(n.endsWith(".lck", Qt::CaseInsensitive) || n.endsWith(".who") || n.endsWith(".lock") ||
                 n.startsWith(".") || n == "kod.ini" || n == "1024x768.ini" || n == "podreczny.exe" ||
                 n == "BACKUP.DB" || n == "PODKATALOG")
        << n.toStdString();
  EXPECT_EQ(Rows(bin, "FIRM.DB"), 3);
  // The dictionaries are left out as tables as well: the snapshot holds the firms but not these
  // two.
  EXPECT_FALSE(Database(bin, false).tableExists("GMN.DB"));
  EXPECT_FALSE(Database(bin, false).tableExists("KOD.DB"));
  // The leftover of a repair went before the run.
  EXPECT_FALSE(QFileInfo::exists(Path("BIN/BACKUP.DB")));

  const QString firm = Unpack(all + "/dane2.bak", "firma");
  // The list is exact, so anything more in a firm's part fails the test.
  EXPECT_EQ(QDir(firm).entryList(QDir::Files | QDir::Hidden, QDir::Name),
            (QStringList{"NPRZELEW.INC", "dane.sqlite"}));
  // The row shows that dane2.bak was made from the folder of firm 2 and not merely named after it.
  EXPECT_EQ(Database(firm, false).scalar("SELECT a FROM \"DANE.DB\"").toString(), "dane firmy Beta");

  // The live tables carry the stamps.
  for (int i = 1; i <= 3; ++i)
    EXPECT_EQ(
        Db("BIN").scalar("SELECT \"LastArchiveDate\" FROM \"FIRM.DB\" WHERE \"@I\" = ?", {i}).toString(),
        "2026-05-12");
  // The setting has the day first and includes the time, while the table column above holds the
  // date alone as 2026-05-12.
  EXPECT_EQ(host.program["Ogólne/Ostatnia archiwizacja BIN"], "12-05-2026 14:05:09");
}

TEST_F(SpxArchiveTest, VolumesOfTwoMegabytesReadBackWhole) {
  // Random bytes hardly compress, so 3 MB stay more than one 2 MB volume can take. The fixed seed
  // gives the same bytes on each run.
  QByteArray big(3 * 1024 * 1024, Qt::Uninitialized);
  QRandomGenerator gen(3);
  for (char &c : big)
    c = char(gen.generate());
  Put("DANE.1/ZALACZ.ZML", big);
  SpxRequest r = Request(Path("X.spx"));
  r.volumeIndex = 5;
  RunSpxArchive(host, r, nullptr);
  EXPECT_TRUE(QFileInfo::exists(Path("X.001")));
  // The first volume keeps the .spx name and is filled to exactly 2097152 bytes; the rest goes on
  // in X.001.
  EXPECT_EQ(QFileInfo(Path("X.spx")).size(), 2 * 1024 * 1024);
  const QString all = Unpack(Path("X.spx"), "spx");
  const QString firm = Unpack(all + "/dane1.bak", "firma");
  // The attachment is larger than a volume, so equal bytes show that it was joined correctly
  // across the break.
  EXPECT_EQ(Read(firm + "/ZALACZ.ZML"), big);
  // The information is read from the first volume alone.
  const ZipEntry info = ReadFirstZipEntry(Path("X.spx"), 65536);
  EXPECT_EQ(info.name, "ainfo.bak");
  EXPECT_EQ(info.data, Read(all + "/ainfo.bak"));
}

TEST_F(SpxArchiveTest, SingleFirmKeepsOneFirmInTheGeneralDataAndStampsTheLiveRow) {
  SpxRequest r = Request(Path("jedna.spx"));
  // The chosen firm keeps its place 2 although place 1 is not in the request, so the places may
  // have gaps.
  r.items = {{0, 0, "Dane ogólne"}, {2, 2, "Dane firmy (2) [Beta]"}};
  r.singleFirm = true;
  RunSpxArchive(host, r, nullptr);
  const QString all = Unpack(Path("jedna.spx"), "spx");
  EXPECT_FALSE(QFileInfo::exists(all + "/dane1.bak"));
  const QString bin = Unpack(all + "/bin.bak", "bin");
  for (const char *table : {"FIRM.DB", "BANKACC.DB", "Owners.DB", "ADRMPD.DB"}) {
    SCOPED_TRACE(table);
    // FIRM.DB identifies a firm by its own key; the other tables point to it through "@IFirma".
    const QString key = QString(table) == "FIRM.DB" ? "\"@I\"" : "\"@IFirma\"";
    // Two counts are needed: one row in total, and that row belonging to firm 2. Either alone
    // would let a wrong result through.
    EXPECT_EQ(Rows(bin, table), 1);
    EXPECT_EQ(Rows(bin, table, key + " = 2"), 1);
  }
  // The live tables keep every firm; the chosen one is stamped there.
  EXPECT_EQ(Db("BIN").scalar("SELECT COUNT(*) FROM \"FIRM.DB\"").toInt(), 3);
  EXPECT_EQ(Db("BIN").scalar("SELECT \"LastArchiveDate\" FROM \"FIRM.DB\" WHERE \"@I\" = 2").toString(),
            "2026-05-12");
  // A firm that was not archived must not look as if it had been.
  EXPECT_TRUE(Db("BIN").scalar("SELECT \"LastArchiveDate\" FROM \"FIRM.DB\" WHERE \"@I\" = 1").isNull());
}

TEST_F(SpxArchiveTest, PasswordProtectsThePartsAndIsKeptNowhere) {
  SpxRequest r = Request(Path("tajne.spx"));
  r.password = "Sekret#1";
  RunSpxArchive(host, r, nullptr);
  // The outer file opens without a password, so the information can be read before the user is
  // asked for one.
  const QString all = Unpack(Path("tajne.spx"), "spx");
  EXPECT_THROW(Unpack(all + "/bin.bak", "bez"), Error);
  // The password differs only in its first letter, which shows that case matters.
  EXPECT_THROW(Unpack(all + "/dane1.bak", "zle", "sekret#1"), Error);
  EXPECT_NO_THROW(Unpack(all + "/bin.bak", "bin", "Sekret#1"));
  const QByteArray info = Read(all + "/ainfo.bak");
  EXPECT_FALSE(info.contains("Sekret#1"));
  // The 6 is the length of "Haslo=", so the verifier runs from there to the end of that line.
  const qsizetype at = info.indexOf("Haslo=") + 6;
  const QByteArray verifier = info.mid(at, info.indexOf("\r\n", at) - at);
  // ainfo.bak holds a value a password can be checked against, not the password itself.
  EXPECT_TRUE(ArchiveVerifierMatches(verifier, "Sekret#1"));
  EXPECT_FALSE(ArchiveVerifierMatches(verifier, "sekret#1"));
}

TEST_F(SpxArchiveTest, ShortDiskCancelledKeepsThePreviousArchiveAndReopens) {
  QByteArray big(3 * 1024 * 1024, Qt::Uninitialized);
  QRandomGenerator gen(5);
  for (char &c : big)
    c = char(gen.generate());
  Put("DANE.1/ZALACZ.ZML", big);
  Put("X.spx", "poprzednie archiwum");
  // The small free space holds as long as this object lives, so it must stay in scope during the
  // run.
  test::FixedFreeDisk disk(1024);
  SpxRequest r = Request(Path("X.spx"));
  r.volumeIndex = 5;
  try {
    RunSpxArchive(host, r, nullptr); // without a window the volume prompt is refused
    FAIL() << "no error";
  } catch (const Error &e) {
    EXPECT_EQ(e.text(),
              "Błąd. Archiwizacja nie została wykonana.\r(Archiwizacja przerwana przez użytkownika)");
  }
  // The earlier archive must survive a run that fails, so the target may not be overwritten before
  // the new archive is complete.
  EXPECT_EQ(Read(Path("X.spx")), "poprzednie archiwum");
  EXPECT_FALSE(QFileInfo::exists(Path("X.001")));
  // The connections are reopened after a failure too, otherwise the program would be left without
  // its database.
  EXPECT_EQ(host.closes, 1);
  EXPECT_EQ(host.reopens, 1);
  // Neither the firm's row nor the settings may claim an archive that was not made.
  EXPECT_TRUE(Db("BIN").scalar("SELECT \"LastArchiveDate\" FROM \"FIRM.DB\" WHERE \"@I\" = 1").isNull());
  EXPECT_TRUE(host.program.empty());
}

TEST_F(SpxArchiveTest, FirmWithoutItsFolderIsLeftOutOfTheInformation) {
  QDir(Path("DANE.3")).removeRecursively();
  RunSpxArchive(host, Request(Path("k.spx")), nullptr);
  const QString all = Unpack(Path("k.spx"), "spx");
  EXPECT_FALSE(QFileInfo::exists(all + "/dane3.bak"));
  // The missing folder does not stop the run: firm 3 disappears both from the parts and from the
  // list, so a restore is not offered something the file lacks.
  EXPECT_FALSE(Read(all + "/ainfo.bak").contains("Zawartosc3"));
  EXPECT_TRUE(Read(all + "/ainfo.bak").contains("Zawartosc2"));
}

TEST(SpxDateMark, MarkRules) {
  const QDate may12(2026, 5, 12);
  EXPECT_EQ(DateMark(may12), "[05-12]");
  struct Case {
    QString name, expected;
  };
  // An old mark is replaced, not followed by a second one. A name without an extension gets the
  // mark at its end, and the letter case of an extension is kept.
  for (const Case &c : std::initializer_list<Case>{
           {"C:\\DEzozore.spx", "C:\\DEzozore[05-12].spx"},
           {"C:\\DEzozore[04-30].spx", "C:\\DEzozore[05-12].spx"},
           {"/arch/kopia", "/arch/kopia[05-12]"},
           {"/arch/KOPIA.SPX", "/arch/KOPIA[05-12].SPX"},
           {"/arch/[abc].spx", "/arch/[abc][05-12].spx"}, // brackets without the mark's dash
       })
    EXPECT_EQ(PutDateMark(c.name, may12), c.expected) << c.name.toStdString();
  EXPECT_TRUE(HasDateMark("a[04-30].spx"));
  EXPECT_FALSE(HasDateMark("a.spx"));
  // Today's or the working date's mark is kept as it is.
  EXPECT_EQ(NameWithTodaysMark("a[05-12].spx", may12, QDate(2026, 4, 30)), "a[05-12].spx");
  EXPECT_EQ(NameWithTodaysMark("a[04-30].spx", may12, QDate(2026, 4, 30)), "a[04-30].spx");
  // With today 05-12 and the working date 04-30, a mark of 04-29 fits neither and is replaced by
  // today's.
  EXPECT_EQ(NameWithTodaysMark("a[04-29].spx", may12, QDate(2026, 4, 30)), "a[05-12].spx");
}

} // namespace
