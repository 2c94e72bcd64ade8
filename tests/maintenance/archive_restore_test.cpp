// Restores from ZPK archives: the round trip of general and firm data (the live dictionaries,
// program.ini's own sections and the ARCHIWUM folder kept), the header checks with their questions,
// a restored database that is refused before anything changes, and a restore killed at each of its
// steps leaving the folder wholly old or wholly new.
#include "archive_fixture.h"

#include "data/schema_catalogue.h"
#include "foundation/archive_zpk.h"
#include "foundation/ini_file.h"
#include "foundation/paths.h"
#include "maintenance/archive_restore.h"
#include "maintenance/sqx_archiver.h"
#include "maintenance/zpk_archive.h"
#include "platform/error.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace dz;

// The general data in BIN exist in two distinguishable states, archived and live. SetUp plants the
// archived values, ArchiveThenChange archives them and alters the live side, and each test then
// checks which state every kind of content ended in.
class ArchiveRestoreTest : public test::ArchiveTest {
protected:
  void SetUp() override {
    ArchiveTest::SetUp();
    Database &bin = Db("BIN");
    // One dictionary row goes into the archive and a second is added to the live data later, so a
    // count of 2 after a restore means the live dictionary was kept.
    bin.exec("DELETE FROM \"GMN.DB\"");
    bin.exec("INSERT INTO \"GMN.DB\" (\"IGMN\", \"NGMN\") VALUES (1, 'Gmina stara')");
    // The sections stand for different merge rules: the firm's section comes from the archive,
    // while "Ogólne" keeps its live values.
    Program().WriteString("Firma_1", "X", "z archiwum");
    Program().WriteString("Zestaw", "A", "1");
    Program().WriteString("Ogólne", "Klucz", "archiwalny");
  }
  // A new IniFile at each call, so a test reads through an object made after the restore rather
  // than one opened before it. The file name is matched without regard to case.
  IniFile Program() { return IniFile(ResolvePathNoCase(Path("BIN"), "program.ini")); }

  // The general data archived, then the live data changed after it.
  QString ArchiveThenChange() {
    // The order matters: the archive has to be written before any change below, or both states
    // would hold the same values and the checks would prove nothing.
    ArchiveToFile(host, 1, Path("BIN"), false, true, {}, nullptr);
    QDir().mkpath(Path("recv"));
    // The restore reads a copy outside BIN, so its source isn't inside the folder being replaced.
    // QFile::copy doesn't overwrite, so a second call in one test would fail here.
    EXPECT_TRUE(QFile::copy(Path("BIN/ARCHIWUM/Bin.zpk"), Path("recv/Bin.zpk")));
    Database &bin = Db("BIN");
    // From here the live data have four firms against three in the archive; Firms() tells the two
    // states apart by that number.
    bin.exec("INSERT INTO \"FIRM.DB\" (\"@I\", \"Nazwa\") VALUES (4, 'Delta')");
    bin.exec("INSERT INTO \"GMN.DB\" (\"IGMN\", \"NGMN\") VALUES (2, 'Gmina nowa')");
    Program().WriteString("Firma_1", "X", "żywy");
    // This section is missing from the archive, so it shows whether a restore also removes firm
    // sections and doesn't merely overwrite them.
    Program().WriteString("Firma_7", "Y", "żywy");
    Program().WriteString("Ogólne", "Klucz", "żywy");
    Put("BIN/1024x768.ini", "[zmieniony]");
    // Written after the archiving, so no archive contains it; it survives only if the restore
    // leaves the ARCHIWUM folder alone.
    Put("BIN/ARCHIWUM/Dane1.zpk", "kopia sprzed odtworzenia");
    // The fixture's connections are closed so that the restore, or a forked child, starts with no
    // open handles on the databases.
    CloseFolderDatabases();
    return Path("recv/Bin.zpk");
  }
  RestoreRequest General(const QString &container) {
    RestoreRequest r;
    r.kind = 1;
    r.folder = Path("BIN");
    r.container = container;
    // The restore writes this version into program.ini under "Ogólne", where the round trip test
    // looks for it.
    r.version = "4.01";
    return r;
  }
  RestoreHooks Hooks() {
    RestoreHooks h;
    // The hook closes the connections that Db() opened in this process; without it they would
    // still refer to the replaced database files.
    h.closeConnections = [](int) { CloseFolderDatabases(); };
    return h;
  }
  int Firms() { return Database(Path("BIN"), false).scalar("SELECT COUNT(*) FROM \"FIRM.DB\"").toInt(); }
  QStringList Staging() {
    // The working folders' names begin with a dot, which makes them hidden on Unix. Without
    // QDir::Hidden the list would be empty even when something was left behind.
    return QDir(Path("BIN")).entryList({".odtw-*", ".zpk-*"}, QDir::AllEntries | QDir::Hidden);
  }
};

TEST_F(ArchiveRestoreTest, GeneralDataRoundTripKeepsDictionariesProgramIniAndArchiveFolder) {
  const QString zpk = ArchiveThenChange();
  RestoreFolderFromZpk(host, General(zpk), Hooks());

  EXPECT_EQ(Firms(), 3);
  Database bin(Path("BIN"), false);
  EXPECT_EQ(bin.scalar("SELECT COUNT(*) FROM \"GMN.DB\"").toInt(), 2); // the live dictionary
  EXPECT_EQ(bin.scalar("PRAGMA integrity_check").toString(), "ok");
  IniFile ini = Program();
  EXPECT_EQ(ini.ReadString("Ogólne", "Klucz", ""), "żywy");
  // "Klucz" and "Wersja" share a section but not a source: the first is the live value, the second
  // is set from the request.
  EXPECT_EQ(ini.ReadString("Ogólne", "Wersja", ""), "4.01");
  EXPECT_EQ(ini.ReadString("Firma_1", "X", ""), "z archiwum");
  EXPECT_FALSE(ini.SectionExists("Firma_7"));
  EXPECT_EQ(ini.ReadString("Zestaw", "A", ""), "1");
  // The file restore replaces the default layouts.
  EXPECT_EQ(Read(Path("BIN/1024x768.ini")), "[układ]");
  EXPECT_EQ(Read(Path("BIN/ARCHIWUM/Dane1.zpk")), "kopia sprzed odtworzenia");
  EXPECT_TRUE(Staging().isEmpty()) << Staging().join(' ').toStdString();
}

TEST_F(ArchiveRestoreTest, FolderRestoreKeepsTheLayouts) {
  RestoreRequest r = General(ArchiveThenChange());
  // The scenario is that of the round trip with this flag alone changed. Three firms show that the
  // restore did run, so the kept layout isn't just the sign of a restore that did nothing.
  r.keepLayouts = true;
  RestoreFolderFromZpk(host, r, Hooks());
  EXPECT_EQ(Firms(), 3);
  EXPECT_EQ(Read(Path("BIN/1024x768.ini")), "[zmieniony]");
}

TEST_F(ArchiveRestoreTest, FirmFileRestoreAsksReportsAndReopensOnce) {
  ArchiveToFile(host, 2, Path("DANE.2"), false, true, {}, nullptr);
  QDir().mkpath(Path("recv"));
  ASSERT_TRUE(QFile::copy(Path("DANE.2/ARCHIWUM/Dane2.zpk"), Path("recv/Dane2.zpk")));
  Db("DANE.2").exec("UPDATE \"DANE.DB\" SET a = 'zmienione'");
  CloseFolderDatabases();
  // Archiving uses the same host, so its closes and reopens must not count towards the restore's.
  host.closes = host.reopens = 0;

  // The scripted Yes is tied to the text of the expected question, which gives the firm's name in
  // capitals.
  user.Answer(IdYes, "Dane z firmy: BETA\r\nzarchiwizowane przez: ADMIN");
  FileRestoreRequest f;
  f.kind = 2;
  f.folder = Path("DANE.2");
  f.file = Path("recv/Dane2.zpk");
  EXPECT_TRUE(RestoreArchiveFile(host, f, Hooks(), nullptr));
  EXPECT_EQ(user.texts().last(), "OK. Odtwarzanie zakończone pomyślnie");
  EXPECT_EQ(host.closes, 1);
  EXPECT_EQ(host.reopens, 1);
  // The folder the file came from is remembered as the archive folder, in the platform's own
  // separators.
  EXPECT_EQ(host.archiveDir, QDir::toNativeSeparators(Path("recv")));
  EXPECT_EQ(Database(Path("DANE.2"), false).scalar("SELECT a FROM \"DANE.DB\"").toString(),
            "dane firmy Beta");

  // An encoded archive is no full archive.
  ASSERT_TRUE(QFile::copy(Path("recv/Dane2.zpk"), Path("recv/Dane2.apk")));
  // The bytes are those of the archive just restored and only the extension differs, so the
  // refusal rests on the file's name.
  f.file = Path("recv/Dane2.apk");
  EXPECT_FALSE(RestoreArchiveFile(host, f, Hooks(), nullptr));
  EXPECT_TRUE(
      user.texts().last().startsWith("Błąd. Odtwarzanie nie zakończyło się pomyślnie.\r\nWybrane archiwum "
                                     "zawiera dane anonimowe"));
  // Still 1 from the first restore: the refusal came before the tables were closed.
  EXPECT_EQ(host.closes, 1);
  EXPECT_EQ(host.reopens, 1);
}

TEST_F(ArchiveRestoreTest, RestoredDatabaseWithOtherObjectsIsRefusedBeforeAnythingChanges) {
  // The trigger has to exist while the archive is made and be dropped from the live data
  // afterwards, so that only the archived database carries the forbidden object.
  Db("BIN").exec("CREATE TRIGGER \"t\" AFTER UPDATE ON \"FIRM.DB\" BEGIN SELECT 1; END");
  const QString zpk = ArchiveThenChange();
  Db("BIN").exec("DROP TRIGGER \"t\"");
  CloseFolderDatabases();
  bool closed = false;
  RestoreHooks h = Hooks();
  // This hook only records the call. If it stays false, the restore gave up before reaching the
  // point where it would touch live files.
  h.closeConnections = [&](int) { closed = true; };
  try {
    RestoreFolderFromZpk(host, General(zpk), h);
    FAIL() << "restored";
  } catch (const Error &e) {
    EXPECT_TRUE(e.text().contains("niedozwolony obiekt trigger t")) << e.text().toStdString();
  }
  EXPECT_FALSE(closed);
  // Four firms and the changed layout are the live state, so neither the database nor the loose
  // files were replaced.
  EXPECT_EQ(Firms(), 4);
  EXPECT_EQ(Read(Path("BIN/1024x768.ini")), "[zmieniony]");
  EXPECT_TRUE(Staging().isEmpty());
}

// A firm archive must hold the tables of every firm folder; those the program makes where missing
// (later versions' tables) may be absent. A refusal names the archive and changes nothing.
TEST_F(ArchiveRestoreTest, FirmArchiveWithoutTheFirmTablesIsRefusedAndOneOfAnEarlierVersionIsNot) {
  struct Case {
    const char *name;
    QStringList dropped; // from the catalogue's firm tables; empty list with `only`: only that table
    const char *only;
    const char *missing; // in the refusal; null: restored
  } cases[] = {{"inna tabela", {}, "INNA.DB", "NPrzelew.DB"},
               {"bez kontrahentów", {"KONTRAH.DB"}, nullptr, "KONTRAH.DB"},
               {"wcześniejsza wersja", {"GRKONTR.DB", "KONTRADR.DB", "Query.db"}, nullptr, nullptr}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const QString folder = Path(QString("wariant/") + c.name);
    QDir().mkpath(folder);
    {
      // The block closes this connection before the folder is archived. The folder is new for each
      // case, so the variants' tables don't mix.
      Database db(folder, true);
      // With `only` set, the catalogue's tables are never created and `dropped` isn't looked at.
      if (c.only) {
        db.exec(QString("CREATE TABLE \"%1\" (a TEXT)").arg(c.only));
      } else {
        CreateMissingTables(db, TableFolder::Firm);
        for (const QString &t : c.dropped)
          db.dropTable(t);
      }
      // The marker table isn't among the catalogue's firm tables, or this plain CREATE TABLE would
      // fail after CreateMissingTables. Its text tells restored data from live data.
      db.exec("CREATE TABLE \"DANE.DB\" (a TEXT)");
      db.exec("INSERT INTO \"DANE.DB\" VALUES ('z wariantu')");
    }
    ArchiveToFile(host, 2, folder, false, true, {}, nullptr);
    // Set again in each pass, so a result can't be carried over from the case before.
    Db("DANE.2").exec("UPDATE \"DANE.DB\" SET a = 'żywe'");
    CloseFolderDatabases();
    host.closes = host.reopens = 0;

    // The header is valid in all three variants, so the question is answered Yes and the later
    // check of the tables decides.
    user.Answer(IdYes, "Dane z firmy: BETA");
    FileRestoreRequest f;
    f.kind = 2;
    f.folder = Path("DANE.2");
    f.file = folder + "/ARCHIWUM/Dane2.zpk";
    bool closed = false;
    RestoreHooks h;
    // It records the call and also closes the connections, because the last case really does
    // replace the database.
    h.closeConnections = [&](int) {
      closed = true;
      CloseFolderDatabases();
    };
    const bool restored = RestoreArchiveFile(host, f, h, nullptr);
    // Whether the restore succeeds or is refused, tables that were closed must be opened again.
    EXPECT_EQ(host.closes, host.reopens);
    Database live(Path("DANE.2"), false);
    if (!c.missing) {
      EXPECT_TRUE(restored);
      EXPECT_EQ(live.scalar("SELECT a FROM \"DANE.DB\"").toString(), "z wariantu");
      continue;
    }
    EXPECT_FALSE(restored);
    EXPECT_FALSE(closed);
    const QString text = user.texts().last();
    EXPECT_TRUE(text.startsWith("Błąd. Odtwarzanie nie zakończyło się pomyślnie.\r\nCzęść archiwum "
                                "\"Dane2.zpk\" nie zawiera tabel danych firmy"))
        << text.toStdString();
    // In the first case every catalogue table is absent, yet one name is enough to show that the
    // message lists what is missing.
    EXPECT_TRUE(text.contains(c.missing)) << text.toStdString();
    EXPECT_EQ(live.scalar("SELECT a FROM \"DANE.DB\"").toString(), "żywe");
    // A refusal must not cost the live folder any table, so the whole catalogue is checked, not
    // just the table named in the message.
    for (const CatalogueTable *t : CatalogueTablesIn(TableFolder::Firm))
      EXPECT_TRUE(live.tableExists(t->def.name)) << t->def.name.toStdString();
    EXPECT_TRUE(
        QDir(Path("DANE.2")).entryList({".odtw-*", ".zpk-*"}, QDir::AllEntries | QDir::Hidden).isEmpty());
  }
}

// The child restores and kills itself at the step; the folder then holds the one data or the other.
TEST_F(ArchiveRestoreTest, KilledAtEachStepLeavesTheFolderWhollyOldOrNew) {
  const QString zpk = ArchiveThenChange();
  // The changed layout is read before the first child runs, as the value to expect wherever the
  // old state should remain.
  const QByteArray liveLayout = Read(Path("BIN/1024x768.ini"));
  // The steps in the order a restore passes them. A kill at any of the first four must leave the
  // live data; at "na miejscu" the restored data count.
  struct Case {
    const char *step;
    bool restored;
  } cases[] = {{"rozpakowane", false},
               {"sprawdzone", false},
               {"słowniki", false},
               {"przygotowane", false},
               {"na miejscu", true}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.step);
    // SQLite connections must not be carried across a fork, so the parent closes its own before
    // each child starts.
    CloseFolderDatabases();
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      RestoreHooks h = Hooks();
      h.step = [&](const QString &step) {
        // SIGKILL can't be caught, so no destructor or handler tidies up. The folder stays exactly
        // as it was at that step.
        if (step == QString::fromUtf8(c.step))
          ::raise(SIGKILL);
      };
      // The child must never return into the test runner. It leaves through _exit, with 2 after an
      // exception and 3 if the restore finished without meeting the step, and the parent treats
      // both as failures.
      try {
        RestoreFolderFromZpk(host, General(zpk), h);
      } catch (...) {
        ::_exit(2);
      }
      ::_exit(3);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    // Death by SIGKILL also proves that the named step was reached; a renamed step would show up
    // here as exit code 3.
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
    // The folder is judged only after the recovery, which has to settle whatever the killed child
    // left half done.
    FinishInterruptedRestore(Path("BIN"));
    // Database, layout and program.ini must all tell the same story: 4 firms, "[zmieniony]" and
    // "żywy" before the switch, or 3, "[układ]" and "z archiwum" after it. A mix fails at least
    // one check.
    EXPECT_EQ(Firms(), c.restored ? 3 : 4);
    EXPECT_EQ(Read(Path("BIN/1024x768.ini")), c.restored ? QByteArray("[układ]") : liveLayout);
    EXPECT_EQ(Program().ReadString("Firma_1", "X", ""), c.restored ? "z archiwum" : "żywy");
    EXPECT_EQ(Database(Path("BIN"), false).scalar("PRAGMA integrity_check").toString(), "ok");
    EXPECT_EQ(Read(Path("BIN/ARCHIWUM/Dane1.zpk")), "kopia sprzed odtworzenia");
    // The next case would need the live data that this restore has just replaced. The cases before
    // it can share the folder because they leave it as they found it.
    if (c.restored)
      break;
  }
  // A later restore sweeps what the killed ones left.
  RestoreFolderFromZpk(host, General(zpk), Hooks());
  EXPECT_TRUE(Staging().isEmpty()) << Staging().join(' ').toStdString();
}

TEST_F(ArchiveRestoreTest, OldFormatFindsBothArchivesAsksTheDateAndRestoresFirmThenGeneral) {
  ArchiveToFile(host, 2, Path("DANE.2"), false, true, {}, nullptr);
  QDir().mkpath(Path("stary"));
  // Compressed, as the old archiving left them.
  SqxArchiver().CompressToArchive({{Path("DANE.2/ARCHIWUM/Dane2.zpk"), "Dane2.zpk"}}, Path("stary/Dane2.spk"),
                                  false);
  // ArchiveThenChange runs while the arguments are evaluated, so the live general data are already
  // altered when this call returns. The pair gives the source file and its name inside the
  // compressed archive.
  SqxArchiver().CompressToArchive({{ArchiveThenChange(), "Bin.zpk"}}, Path("stary/Bin.spk"), false);
  Db("DANE.2").exec("UPDATE \"DANE.DB\" SET a = 'zmienione'");
  CloseFolderDatabases();
  QFile firm(Path("stary/Dane2.spk"));
  ASSERT_TRUE(firm.open(QIODevice::ReadWrite));
  // setFileTime works only on an open file, hence the ReadWrite open above. Three days put the
  // firm's archive on another date than the general one, which OldFormatDatesDiffer must notice.
  ASSERT_TRUE(firm.setFileTime(QDateTime::currentDateTime().addDays(-3), QFileDevice::FileModificationTime));
  firm.close();

  const OldFormatFound found = FindOldFormatArchives(Path("stary"), 2);
  EXPECT_TRUE(found.general && found.firm);
  EXPECT_TRUE(OldFormatDatesDiffer(Path("stary"), 2));
  // The folder holds an archive for firm 2 only, so the search has to go by the firm's number.
  EXPECT_FALSE(FindOldFormatArchives(Path("stary"), 3).firm);

  OldFormatRequest r;
  r.folder = Path("stary");
  r.general = r.firm = true;
  host.closes = host.reopens = 0;
  const OldFormatOutcome outcome = RunOldFormatRestore(host, r, Hooks(), nullptr);
  EXPECT_TRUE(outcome.generalRestored);
  EXPECT_FALSE(outcome.generalConverted);
  // Two archives are restored within a single close and reopen of the tables.
  EXPECT_EQ(host.closes, 1);
  EXPECT_EQ(host.reopens, 1);
  EXPECT_EQ(Firms(), 3);
  EXPECT_EQ(Database(Path("DANE.2"), false).scalar("SELECT a FROM \"DANE.DB\"").toString(),
            "dane firmy Beta");
  // The folder restore keeps the live layouts.
  EXPECT_EQ(Read(Path("BIN/1024x768.ini")), "[zmieniony]");
}

// A folder taken for a removable volume (a diskette), with room enough everywhere.
class RemovableFolder : public DiskInfo {
public:
  explicit RemovableFolder(const QString &root) : root_(root) { previous_ = SetDiskInfo(this); }
  ~RemovableFolder() override { SetDiskInfo(previous_); }
  // 2 to the power of 40 bytes is 1 TiB, so no check of free space gets in the way. The cast comes
  // before the shift because a 32-bit int can't be shifted by 40.
  std::optional<int64_t> FreeBytes(const QString &) override { return int64_t(1) << 40; }
  QStringList RemovableRoots() override { return {root_}; }

private:
  QString root_;
  DiskInfo *previous_ = nullptr;
};

// The user who puts in the diskette a question asks for.
class DisketteUser : public ScriptedUser {
public:
  int Show(const MessageRequest &request) override {
    // The hook runs before the answer is returned, so the diskette has been changed by the time
    // the reader goes on.
    if (onQuestion && request.kind == MsgKind::Confirm)
      onQuestion(request.text);
    return ScriptedUser::Show(request);
  }
  std::function<void(const QString &)> onQuestion;
};

// A firm's ZPK written over two diskettes (each with its disk.<n> marker) is read whole from them,
// the second asked for, by the file restore and by the old-format folder restore alike.
TEST_F(ArchiveRestoreTest, AZpkOverTwoDiskettesIsReadWhole) {
  ArchiveToFile(host, 2, Path("DANE.2"), false, true, {}, nullptr);
  QFile whole(Path("DANE.2/ARCHIWUM/Dane2.zpk"));
  ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
  const QByteArray bytes = whole.readAll();
  whole.close();
  // A minimum size makes sure that each half holds a real share of the archive, at least 2000
  // bytes.
  ASSERT_GT(bytes.size(), 4000);
  const QString floppy = Path("dyskietka");
  // An odd length loses nothing: 5001 bytes give 2500 from left() and the remaining 2501 from
  // mid().
  const QByteArray parts[] = {bytes.left(bytes.size() / 2), bytes.mid(bytes.size() / 2)};
  const auto putIn = [&](int n) {
    // The folder is emptied first, so the previous part and its marker vanish as they would with a
    // diskette taken out of the drive.
    QDir(floppy).removeRecursively();
    QDir().mkpath(floppy);
    QFile part(floppy + "/Dane2.zpk"), marker(floppy + QString("/disk.%1").arg(n));
    ASSERT_TRUE(part.open(QIODevice::WriteOnly) && marker.open(QIODevice::WriteOnly));
    part.write(parts[n - 1]);
    // The length is given because the bytes include zeros; built from the bare literal, the array
    // would end at the first one.
    marker.write(n == 1 ? QByteArray("\x01\x00", 2) : QByteArray("\x00\x00", 2));
  };
  RemovableFolder diskette(floppy);
  const QString next = "Włóż dyskietkę źródłową nr 2 i naciśnij 'OK' aby kontynuować";
  for (const bool oldFormat : {false, true}) {
    SCOPED_TRACE(oldFormat ? "old format" : "file");
    // Changed back in each pass, or the second way of restoring could pass on the data left by the
    // first.
    Db("DANE.2").exec("UPDATE \"DANE.DB\" SET a = 'zmienione'");
    CloseFolderDatabases();
    putIn(1);
    DisketteUser u;
    u.onQuestion = [&](const QString &text) {
      // Only the exact request for number 2 swaps the folder; the question about the header leaves
      // the first part in place.
      if (text == next)
        putIn(2);
    };
    if (oldFormat) {
      // On a diskette a firm's archive alone is no old-format set.
      EXPECT_FALSE(FindOldFormatArchives(floppy, 2).firm);
      // The old-format restore is expected to ask for the second diskette alone, while the file
      // restore below first asks about the firm.
      u.Answer(IdOk, next);
      OldFormatRequest r;
      r.folder = floppy;
      r.firm = true;
      EXPECT_TRUE(RunOldFormatRestore(host, r, Hooks(), nullptr).restored);
    } else {
      u.Answer(IdYes, "Dane z firmy: BETA");
      u.Answer(IdOk, next);
      FileRestoreRequest f;
      f.kind = 2;
      f.folder = Path("DANE.2");
      f.file = floppy + "/Dane2.zpk";
      EXPECT_TRUE(RestoreArchiveFile(host, f, Hooks(), nullptr)) << u.texts().join(" / ").toStdString();
      EXPECT_EQ(u.texts().last(), "OK. Odtwarzanie zakończone pomyślnie");
    }
    // An answer left over would mean that a question never came, for instance that the second part
    // wasn't asked for.
    EXPECT_EQ(u.pendingAnswers(), 0);
    EXPECT_EQ(Database(Path("DANE.2"), false).scalar("SELECT a FROM \"DANE.DB\"").toString(),
              "dane firmy Beta");
    CloseFolderDatabases();
  }
}

TEST_F(ArchiveRestoreTest, OldFormatWithABrokenGeneralArchiveLeavesTheFirmAsWell) {
  ArchiveToFile(host, 2, Path("DANE.2"), false, true, {}, nullptr);
  QDir().mkpath(Path("stary"));
  ASSERT_TRUE(QFile::copy(Path("DANE.2/ARCHIWUM/Dane2.zpk"), Path("stary/Dane2.zpk")));
  Db("BIN").exec("CREATE TRIGGER \"t\" AFTER UPDATE ON \"FIRM.DB\" BEGIN SELECT 1; END");
  // The trigger is still in place when ArchiveThenChange archives BIN, so the general archive is
  // refused, while the firm's archive copied above is sound.
  ASSERT_TRUE(QFile::copy(ArchiveThenChange(), Path("stary/Bin.zpk")));
  Db("BIN").exec("DROP TRIGGER \"t\"");
  Db("DANE.2").exec("UPDATE \"DANE.DB\" SET a = 'zmienione'");
  CloseFolderDatabases();

  OldFormatRequest r;
  r.folder = Path("stary");
  r.general = r.firm = true;
  host.closes = host.reopens = 0;
  bool closed = false;
  RestoreHooks h = Hooks();
  h.closeConnections = [&](int) { closed = true; };
  // This restore passes the error on to its caller, unlike RestoreArchiveFile, which returns false
  // and shows a message.
  EXPECT_THROW(RunOldFormatRestore(host, r, h, nullptr), Error);
  EXPECT_FALSE(closed);
  // The tables are opened again although the run ended in an exception.
  EXPECT_EQ(host.reopens, 1);
  EXPECT_EQ(Firms(), 4);
  // The firm comes first in the order of restoring, so its unchanged text shows that both archives
  // are checked before either is installed.
  EXPECT_EQ(Database(Path("DANE.2"), false).scalar("SELECT a FROM \"DANE.DB\"").toString(), "zmienione");
  EXPECT_TRUE(Staging().isEmpty());
  EXPECT_TRUE(QDir(Path("DANE.2")).entryList({".odtw-*"}, QDir::AllEntries | QDir::Hidden).isEmpty());
}

// ---- The header checks

class HeaderCheckTest : public test::ArchiveTest {
protected:
  // A container holding only a header, written as another program or version would.
  QString Header(const QString &name, bool general, const QString &prefix, const QString &version,
                 const QString &firm = "Beta", const QString &password = {}) {
    // WriteArchiveHeader takes the program, version and firm from the shared Vars(), so they are
    // swapped for the write and put back before returning; otherwise the check would compare the
    // header with itself.
    ProgramVars &v = Vars();
    const QString oldPrefix = v.ProductPrefix, oldVersion = v.ProgramVersion, oldFirm = v.FirmName;
    v.ProductPrefix = prefix;
    v.ProgramVersion = version;
    v.FirmName = firm;
    QDir().mkpath(QFileInfo(Path(name)).path());
    QFile f(Path(name));
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    // The 3 is the number of firms that the firm count case later sets against a current count of
    // 2.
    WriteArchiveHeader(f, 0, "opis", password, 3, general ? HeaderNewGeneral : HeaderNew, true);
    f.close();
    v.ProductPrefix = oldPrefix;
    v.ProgramVersion = oldVersion;
    v.FirmName = oldFirm;
    return Path(name);
  }
};

TEST_F(HeaderCheckTest, RefusalsQuestionsAndConversionAsATable) {
  struct Case {
    const char *name;
    HeaderCheck check;
    QList<std::pair<int, QString>> answers; // in order
    QString error;                          // empty: passes
    bool convert = false;
    bool aborted = false;
  };
  QDir().mkpath(Path("dyskietka"));
  // It has to live as long as the cases run. The same junk file is then refused in terms of files
  // in one folder and of diskettes in the other.
  RemovableFolder diskette(Path("dyskietka"));
  Put("junk.zpk", "to nie jest archiwum");
  Put("dyskietka/junk.zpk", "to nie jest archiwum");
  auto file = [](const QString &f, int kind, HeaderCheckMode mode = HeaderCheckMode::File) {
    HeaderCheck c;
    c.file = f;
    c.kind = kind;
    c.mode = mode;
    return c;
  };
  const QString summary = "zarchiwizowane przez:";
  HeaderCheck firmCount = file(Header("g.zpk", true, "RIzuvodiz", "4.01"), 1, HeaderCheckMode::Folder);
  // Two current firms against the three in the header bring up the question about the number of
  // firms.
  firmCount.currentFirmCount = 2;
  HeaderCheck firmName = file(Header("f.zpk", false, "RIzuvodiz", "4.01"), 2, HeaderCheckMode::Folder);
  firmName.currentFirmName = "Alfa";
  HeaderCheck anonymised =
      file(Header("p.zpk", false, "RIzuvodiz", "4.01", "Beta", "tajne"), 2, HeaderCheckMode::Folder);
  // The callback stands for the password prompt: returning true goes on with the typed text, here
  // "zle" against the header's "tajne".
  anonymised.askPassword = [](const ArchiveHeaderInfo &info, QString &typed) {
    EXPECT_TRUE(info.hasPassword);
    typed = "zle";
    return true;
  };
  std::vector<Case> cases = {
      {"no archive",
       file(Path("junk.zpk"), 1),
       {},
       "Wybrany zbiór nie zawiera archiwum lub jest kontynuacją archiwum (2 lub kolejną częścią).\r\n\r\n"
       "Wybierz inny zbiór i spróbuj ponownie."},
      {"no archive on a diskette",
       file(Path("dyskietka/junk.zpk"), 1, HeaderCheckMode::Folder),
       {},
       "Wybrany katalog nie zawiera archiwum lub jest kontynuacją archiwum (2 lub kolejną dyskietką).\r\n\r\n"
       "Zmień dyskietkę i spróbuj ponownie."},
      {"other program, No",
       file(Header("o.zpk", true, "ZTFaktury", "4.01"), 1),
       {{IdNo, "Archiwum z innego programu (ZTFAKTURY).\r\nOdtworzenie danych"}},
       {},
       false,
       true},
      {"newer",
       file(Header("n.zpk", true, "RIzuvodiz", "5.00"), 1),
       {},
       "Archiwum z nowszej wersji programu (5.00"},
      {"newer minor",
       file(Header("m.zpk", true, "RIzuvodiz", "4.10"), 1),
       {},
       "Archiwum z nowszej wersji programu (4.10"},
      {"same family", file(Header("s.zpk", true, "RIzuvodiz", "4.02"), 1), {{IdYes, summary}}, {}},
      {"older converts",
       file(Header("c.zpk", true, "RIzuvodiz", "3.30"), 1),
       {{IdYes, "Zbiór archiwalny z innej wersji programu (3.30"}, {IdYes, summary}},
       {},
       true},
      {"older refused",
       file(Header("c2.zpk", true, "RIzuvodiz", "3.30"), 1, HeaderCheckMode::Folder),
       {{IdNo, "DANE OGÓLNE:\r\nZbiór archiwalny z innej wersji programu (3.30"}},
       {},
       false,
       true},
      {"firm archive for general data",
       file(Header("k.zpk", false, "RIzuvodiz", "4.01"), 1),
       {},
       "Wybrane archiwum zawiera dane firmy BETA zamiast DANYCH OGÓLNYCH"},
      {"general archive for a firm",
       file(Header("k2.zpk", true, "RIzuvodiz", "4.01"), 2),
       {},
       "Wybrane archiwum zawiera DANE OGÓLNE zamiast DANYCH WYBRANEJ FIRMY"},
      {"firm count",
       firmCount,
       {{IdNo,
         "DANE OGÓLNE:\r\nLiczba firm w archiwum nie zgadza się liczbą firm aktualnie wprowadzonych (2)."}},
       {},
       false,
       true},
      {"firm name",
       firmName,
       {{IdYes,
         "DANE FIRMY:\r\nArchiwum zawiera dane firmy BETA, a aktualnie wybrana w programie firma to ALFA."}},
       {}},
      // The user's own No ends the restore quietly, with no error.
      {"firm name, No",
       firmName,
       {{IdNo, "DANE FIRMY:\r\nArchiwum zawiera dane firmy BETA, a aktualnie"}},
       {},
       false,
       true},
      {"password", anonymised, {}, "Niewłaściwe hasło"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Messages and unused answers of the case before must not count in this one.
    user.Clear();
    for (const auto &[id, text] : c.answers)
      user.Answer(id, text);
    QString error;
    bool convert = false, aborted = false;
    try {
      // There are three ways out: a returned flag for conversion, Abort when the user says No, and
      // Error for a refusal. Each is recorded separately, so a quiet end can't pass for an error.
      convert = CheckArchiveHeader(c.check);
    } catch (const Abort &) {
      aborted = true;
    } catch (const Error &e) {
      error = e.text();
    }
    // The expected texts of the two newer versions stop right after the number, so they are
    // compared as beginnings. All others, the empty one included, must match in full.
    if (c.error.endsWith("(5.00") || c.error.endsWith("(4.10")) {
      EXPECT_TRUE(error.startsWith(c.error)) << error.toStdString();
    } else {
      EXPECT_EQ(error, c.error);
    }
    EXPECT_EQ(convert, c.convert);
    EXPECT_EQ(aborted, c.aborted);
    // Together with the ordered answers this shows that each expected question was asked; a check
    // that passed without asking would leave one pending.
    EXPECT_EQ(user.pendingAnswers(), 0);
    // Each question leads on to replacing the current data: No is its default answer.
    for (const ScriptedMessages::Shown &shown : user.shown()) {
      if (shown.request.kind != MsgKind::Confirm)
        continue;
      const ButtonSet set = ButtonsOf(shown.request);
      EXPECT_EQ(set.ids.at(size_t(set.defaultIndex)), IdNo) << shown.request.text.toStdString();
    }
  }
}

TEST(ArchiveFamilies, VersionsCompareByMajorAndFirstDigit) {
  // Only the major number and the first digit after the dot count: 4.02 and 4.01 both give 4 and
  // 0, hence 0, and the text in brackets is ignored.
  EXPECT_EQ(CompareArchiveFamily("4.02 (1.0.0)", "4.01"), 0);
  EXPECT_EQ(CompareArchiveFamily("3.30", "4.01"), -1);
  EXPECT_EQ(CompareArchiveFamily("5.00", "4.01"), 1);
  // Here the majors are equal and the first digit decides: 1 against 0 makes 4.10 newer.
  EXPECT_EQ(CompareArchiveFamily("4.10", "4.01"), 1);
  // Majors compare as numbers; as text, "10" would sort before "4" and the archive would pass for
  // an older one.
  EXPECT_EQ(CompareArchiveFamily("10.0", "4.01"), 1);
  EXPECT_TRUE(ArchiveProgramKnown("RIzuvodiz", "RIzuvodiz"));
  // The known names go beyond the program's current one, so this can't be a plain comparison for
  // equality.
  EXPECT_TRUE(ArchiveProgramKnown("GLIMOR Przelewy", "RIzuvodiz"));
  EXPECT_FALSE(ArchiveProgramKnown("Inny", "RIzuvodiz"));
}

} // namespace
