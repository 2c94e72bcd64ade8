// An earlier version's root moved into the database in use: its general folder and firm folders
// converted, the settings carried over, the live folders replaced only when all converted; a
// failure or a lock file held by a running program leaving the database as it was; the version
// checks and their questions; the switch line's caption; and the ledger run that shows no page.
#include "archive_fixture.h"

#include "converter/source_folders.h"
#include "converter/ui/folder_page.h"
#include "data/kdm.h"
#include "foundation/ini_file.h"
#include "foundation/paths.h"
#include "foundation/settings.h"
#include "maintenance/earlier_version.h"
#include "maintenance/ui/earlier_version_wizard.h"
#include "platform/error.h"
#include "support/paradox_writer.h"
#include "support/scripted_user.h"

#include <QCryptographicHash>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include "support/patience.h"

using namespace dz;
using namespace dz::test;

namespace {

// Table text goes in as Windows code page bytes, not UTF-8: "D\xB3uga" written through this is
// expected back from the converted table as "Długa".
QByteArray B(const char *bytes) {
  return QByteArray(bytes);
}

// A file that cannot be opened gives an empty array, while an empty file that opens gives a full
// 20-byte digest, so a snapshot tells the two apart.
QByteArray Hash(const QString &file) {
  QFile f(file);
  return f.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha1)
                                     : QByteArray();
}

// Two database roots side by side: the live one from ArchiveTest, reached through Path, and the
// earlier version's one in oldDir. Both hold values under the same names but with different
// contents, so a test can tell from a value which root it came from.
class EarlierVersion : public ArchiveTest {
public:
  QTemporaryDir oldDir, home;
  QString old;

  // The base class goes first, since it makes the live root that the lines below change. "klucz"
  // in "Inne" is "nowy" here and "stary" in the old root, while "nowy klucz", the "FTP" section
  // and urzskarb.ini exist on the live side alone, to show what a conversion keeps, replaces or
  // removes.
  void SetUp() override {
    ArchiveTest::SetUp();
    CloseFolderDatabases();
    old = oldDir.path();
    IniFile live(ResolvePathNoCase(Path("BIN"), "program.ini"));
    live.WriteString("Ogólne", "Wersja", "4.01");
    live.WriteString("Ogólne", "Nazwa programu", "RIzuvodiz");
    live.WriteString("Inne", "klucz", "nowy");
    live.WriteString("Firma_2", "klucz", "firmy");
    live.WriteString("FTP", "Host", "ftp.serwis.pl");
    live.WriteString("Inne", "nowy klucz", "tylko nowa wersja");
    Put("BIN/urzskarb.ini", "[urzędy]");

    // DANE.0 and DANE.X1 are decoys: they get a contractors table like the real firm folders, but
    // their names are not firm folder names and FIRM.DB has no row for them.
    for (const char *f : {"BIN", "DB", "IMAGES", "DANE.1", "DANE.3", "DANE.0", "DANE.X1"})
      QDir().mkpath(old + "/" + f);
    WriteParadox(old + "/BIN/USERS.DB", {{"@I", pxfLong, 4}, {"Nazwa", pxfAlpha, 20}}, {{1, B("jan")}});
    WriteParadox(old + "/BIN/FIRM.DB",
                 {{"@I", pxfLong, 4}, {"Nazwa", pxfAlpha, 50}, {"Katalog", pxfAlpha, 40}},
                 {{1, B("Stara Alfa"), B("DANE.1")}, {3, B("Stara Gamma"), B("DANE.3")}});
    // Each contractor has the same key 5 and carries its folder's name in its text, so rows that
    // ended up in the wrong firm would show.
    for (const char *f : {"DANE.1", "DANE.3", "DANE.0", "DANE.X1"})
      WriteParadox(old + "/" + f + "/KONTRAH.DB", {{"@I", pxfLong, 4}, {"Nazwa 1", pxfAlpha, 54}},
                   {{5, QByteArray("Kontrahent z ") + f}});
    IniFile ini(old + "/BIN/program.ini");
    ini.WriteString("Ogólne", "Wersja", "3.30");
    ini.WriteString("Ogólne", "Nazwa programu", "RIzuvodiz");
    ini.WriteString("Inne", "klucz", "stary");
    // The live BIN has a file of this name too, with other contents, so the tests can see which of
    // the two wins.
    OldFile("BIN/1024x768.ini", "[stary układ]");
    OldFile("BIN/0902.zml", "<stary szablon>");
    OldFile("BIN/bank.ini", "[banki]");
    OldFile("DANE.1/firma.ini", "[firma]");
    OldFile("DANE.1/paradox.lck", ""); // left by an old program that ended: goes
  }
  // The folder must exist already, as nothing creates it here. An existing file is truncated,
  // which is how a later test turns a good table into a broken one.
  void OldFile(const QString &relative, const QByteArray &bytes) {
    QFile f(old + "/" + relative);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  }
  // Leaves the other members at their defaults, which carry the settings over and convert the
  // tables; a test wanting otherwise changes the returned request.
  EarlierVersionConversion::Request Request() {
    EarlierVersionConversion::Request r;
    r.oldFolder = old;
    r.newRoot = root.path();
    return r;
  }
  // Every file of the live root with its contents' hash.
  std::map<QString, QByteArray> Snapshot() {
    std::map<QString, QByteArray> files;
    // Looks one level down: files lying directly in the root or deeper, as in BIN/ARCHIWUM, are
    // not in the map. Hidden folders are included, so files in a leftover working folder would
    // also make two snapshots differ.
    for (const QString &folder :
         QDir(root.path()).entryList(QDir::AllDirs | QDir::Hidden | QDir::NoDotAndDotDot))
      for (const QString &f : QDir(Path(folder)).entryList(QDir::Files | QDir::Hidden))
        files[folder + "/" + f] = Hash(Path(folder + "/" + f));
    return files;
  }
  // The conversion's working folders in the live root. Their names begin with a dot, so without
  // the Hidden flag the list would be empty whether they were there or not. They have to be gone
  // after a failure as well as after a success.
  QStringList Staging() { return QDir(root.path()).entryList({".zpk-*"}, QDir::AllEntries | QDir::Hidden); }
};

TEST_F(EarlierVersion, TheGeneralAndFirmFoldersConvertAndTheSettingsComeAlong) {
  EarlierVersionConversion run(host);
  QStringList captions;
  // The callbacks are set before Run, which calls them as it goes; the captions then show which
  // folders were taken.
  run.FolderCaption = [&](const QString &c) { captions << c; };
  int replaced = 0;
  run.BeforeReplace = [&] { ++replaced; };
  run.Run(Request());

  // Three captions for BIN, DANE.1 and DANE.3, so neither decoy was taken. The general folder must
  // come first; the order of the firms is left open.
  ASSERT_EQ(captions.size(), 3) << captions.join(',').toStdString();
  EXPECT_EQ(captions.first(), "Migrater (BIN)");
  EXPECT_TRUE(captions.contains("Migrater (DANE.1)") && captions.contains("Migrater (DANE.3)"));
  EXPECT_GE(replaced, 1);
  {
    // The block closes these databases before the plain files of the same folders are looked at.
    Database bin(Path("BIN"), false);
    EXPECT_EQ(bin.scalar("SELECT Nazwa FROM \"USERS.DB\"").toString(), "jan");
    EXPECT_EQ(bin.scalar("SELECT COUNT(*) FROM \"FIRM.DB\"").toInt(), 2);
    Database one(Path("DANE.1"), false), three(Path("DANE.3"), false);
    EXPECT_EQ(one.scalar("SELECT \"Nazwa 1\" FROM \"KONTRAH.DB\" WHERE \"@I\" = 5").toString(),
              "Kontrahent z DANE.1");
    EXPECT_EQ(three.scalar("SELECT \"Nazwa 1\" FROM \"KONTRAH.DB\" WHERE \"@I\" = 5").toString(),
              "Kontrahent z DANE.3");
    // A firm folder of the live database the old one does not have stays as it was.
    Database two(Path("DANE.2"), false);
    EXPECT_EQ(two.scalar("SELECT a FROM \"DANE.DB\"").toString(), "dane firmy Beta");
  }
  // The decoys must not arrive in the live root even as plain copies.
  EXPECT_FALSE(QFileInfo::exists(Path("DANE.0")));
  EXPECT_FALSE(QFileInfo::exists(Path("DANE.X1")));
  // A lock file that nobody holds does not stop the run and is deleted from the old root.
  EXPECT_FALSE(QFileInfo::exists(old + "/DANE.1/paradox.lck"));

  // "Ogólne" stays the running one's; the other sections, the templates and the library files come.
  IniFile live(ResolvePathNoCase(Path("BIN"), "program.ini"));
  EXPECT_EQ(live.ReadString("Ogólne", "Wersja", ""), "4.01");
  EXPECT_EQ(live.ReadString("Inne", "klucz", ""), "stary");
  // Settings the old version never had stay.
  EXPECT_EQ(live.ReadString("FTP", "Host", ""), "ftp.serwis.pl");
  EXPECT_EQ(live.ReadString("Inne", "nowy klucz", ""), "tylko nowa wersja");
  // The screen layout stays the live one although the old root has a file of the same name.
  EXPECT_EQ(Read(Path("BIN/1024x768.ini")), "[układ]");
  // Templates from both sides meet in BIN: 0902.zml comes from the old root, and 0901.zml, which
  // the old root lacks, stays.
  EXPECT_EQ(Read(Path("BIN/0902.zml")), "<stary szablon>");
  EXPECT_EQ(Read(Path("BIN/0901.zml")), "<szablon>");
  EXPECT_EQ(Read(Path("BIN/bank.ini")), "[banki]");
  // The live root had this file and the old one does not. Unlike a template it does not stay, so
  // the folder is not left with a library file that the old data did not have.
  EXPECT_FALSE(QFileInfo::exists(Path("BIN/urzskarb.ini")));
  EXPECT_EQ(Read(Path("DANE.1/firma.ini")), "[firma]");
  EXPECT_TRUE(Staging().isEmpty());
}

TEST_F(EarlierVersion, ConvertedContractorsPassTheRegistersAddressCheck) {
  // One contractor with its data, one without (an older table had no "Dane"), and an address row
  // whose data the old program lost.
  WriteParadox(
      old + "/DANE.1/KONTRAH.DB",
      {{"@I", pxfLong, 4}, {"Skrot", pxfAlpha, 30}, {"Nazwa 1", pxfAlpha, 54}, {"Dane", pxfMemoBLOb, 10}},
      {{5, B("ALFA"), B("Alfa"), B("Alfa\r\nul. D\xB3uga 1")}, {6, B("BETA"), B("Beta"), QVariant()}});
  // The single address row belongs to contractor 5 and is empty; contractor 6 has no address row
  // at all, so the conversion has to fill one and add the other.
  WriteParadox(old + "/DANE.1/KONTRADR.DB",
               {{"@I", pxfAutoInc, 4}, {"@IKontr", pxfLong, 4}, {"Dane", pxfMemoBLOb, 10}},
               {{1, 5, QVariant()}});
  EarlierVersionConversion(host).Run(Request());
  // DANE.3 still has the table from SetUp, without any "Dane" column, so the check also covers
  // contractors whose data must be made from nothing but the name.
  for (const char *firm : {"DANE.1", "DANE.3"}) {
    SCOPED_TRACE(firm);
    Database db(Path(firm), false);
    // The check is asked both with and without history, as the converted data has to satisfy it
    // either way.
    for (bool historyOn : {false, true}) {
      const AddressFaults faults = FindAddressFaults(db, "KONTRAH.DB", historyOn);
      EXPECT_FALSE(faults.contractors) << historyOn;
      EXPECT_FALSE(faults.rows) << historyOn;
    }
  }
  Database one(Path("DANE.1"), false);
  // An inner join, so a contractor left without an address row would be missing from the result
  // instead of showing an empty text.
  Statement s = one.prepare("SELECT K.\"@I\", K.Dane, A.Dane FROM \"KONTRAH.DB\" K JOIN \"KONTRADR.DB\" A "
                            "ON A.\"@IKontr\" = K.\"@I\" ORDER BY 1");
  QStringList rows;
  while (s.step())
    rows << s.column(0).toString() + "|" + s.column(1).toString() + "|" + s.column(2).toString();
  // Contractor 5's address row has taken the contractor's own text. Contractor 6 had no text, so
  // its name with a line end, "Beta\r\n", stands in both tables.
  EXPECT_EQ(rows, QStringList({QString::fromUtf8("5|Alfa\r\nul. Długa 1|Alfa\r\nul. Długa 1"),
                               "6|Beta\r\n|Beta\r\n"}));
}

TEST_F(EarlierVersion, TheFolderPageRefusesTheDatabaseInUse) {
  QDir().mkpath(Path("IMAGES"));
  // A link to the live root under another name: comparing the paths as text would take it for a
  // different folder, so the page has to compare where they lead.
  ASSERT_TRUE(QFile::link(root.path(), home.filePath("baza")));
  ConverterSwitches s;
  s.mainDir = QDir::toNativeSeparators(root.path());
  s.sourceKind = "WINDOWS";
  // Global state that the page works with, so it is set before the page is made.
  Vars().ConvSourceFile = kWindowsMarker;
  TMigrat2F folder(s);
  QStringList handed;
  // Stands in for the conversion step: it notes the folder handed on and reports success, so no
  // data is converted in this test.
  folder.ShowConversion = [&](const QString &f, QWidget *) {
    handed << f;
    return true;
  };
  const QString refused = QString::fromUtf8("Błąd. Wybrany katalog zawiera aktualną bazę danych programu.\r\n"
                                            "Wskaż katalog z danymi wcześniejszej wersji");
  // Four spellings of one folder: plain, with a closing slash, by way of BIN and back up, and
  // through the link.
  for (const QString &live : {root.path(), root.path() + "/", Path("BIN/.."), home.filePath("baza")}) {
    SCOPED_TRACE(live.toStdString());
    // Drops the previous round's message, so each spelling must bring exactly one error of its
    // own.
    user.Clear();
    folder.DirEdit()->setText(live);
    folder.NextBtnClick();
    EXPECT_EQ(user.texts(), QStringList{refused});
    EXPECT_EQ(user.count(MsgKind::Error), 1);
  }
  // None of the refused spellings got as far as the conversion.
  EXPECT_TRUE(handed.isEmpty());
  user.Clear();
  // The same page then accepts the old root, which shows that a refusal does not leave it stuck.
  folder.DirEdit()->setText(old);
  folder.NextBtnClick();
  EXPECT_TRUE(user.texts().isEmpty()) << user.texts().join("|").toStdString();
  EXPECT_EQ(handed, QStringList{old});
}

TEST_F(EarlierVersion, StartAsksOnceNamingTheReplacedFolderWithNoAsTheDefault) {
  ConversionWizardState state;
  state.switches.mainDir = QDir::toNativeSeparators(root.path());
  state.switches.prefix = "RIzuvodiz";
  state.switches.sourceKind = "WINDOWS";
  TMigrat6F page(host, state);
  page.OldFolder = old;
  page.FormShow();
  ASSERT_TRUE(page.StartButton()->isEnabled());
  const auto before = Snapshot();
  // Built here in full because the user must see exactly what will be lost. The firms named are
  // those to be replaced: DANE.2, which the old root lacks, and the two decoys are not listed.
  const QString question =
      QString::fromUtf8("Konwersja zastąpi dane ogólne (BIN) i dane firm (DANE.1, DANE.3) w katalogu\r\n") +
      QDir::toNativeSeparators(root.path()) + QString::fromUtf8("\r\ndanymi z katalogu\r\n") +
      QDir::toNativeSeparators(old) + QString::fromUtf8(".\r\n\r\nDotychczasowe dane z katalogu ") +
      QDir::toNativeSeparators(root.path()) +
      QString::fromUtf8(" zostaną bezpowrotnie utracone.\r\n\r\nKontynuować?");

  // Enter takes the default.
  user.Answer(IdNo, question);
  page.StartBtnClick();
  ASSERT_EQ(user.count(MsgKind::Confirm), 1);
  const ButtonSet buttons = ButtonsOf(user.shown().back().request);
  EXPECT_EQ(buttons.ids, (std::vector<int>{IdYes, IdNo}));
  // defaultIndex is a position in ids, not a button's id, so it is looked up there: with Yes and
  // No in that order it has to be 1.
  EXPECT_EQ(buttons.ids[size_t(buttons.defaultIndex)], IdNo);
  // Refusing leaves every file in the snapshot with its old contents, and the page stays open with
  // Start enabled for another try.
  EXPECT_EQ(Snapshot(), before);
  EXPECT_FALSE(state.done);
  EXPECT_TRUE(page.Running());
  EXPECT_TRUE(page.StartButton()->isEnabled());

  // Empties the record of the first question, so the count of one below belongs to the second
  // press alone.
  user.Clear();
  user.Answer(IdYes, question);
  page.StartBtnClick();
  EXPECT_EQ(user.count(MsgKind::Confirm), 1);
  // The wizard learns of the finished run through the shared state, which the refusal above left
  // untouched.
  EXPECT_TRUE(state.done);
  Database one(Path("DANE.1"), false);
  EXPECT_EQ(one.scalar("SELECT \"Nazwa 1\" FROM \"KONTRAH.DB\" WHERE \"@I\" = 5").toString(),
            "Kontrahent z DANE.1");
}

TEST_F(EarlierVersion, TheLiveFoldersKeepTheirArchivesAndOtherSubfolders) {
  for (const char *f : {"BIN/ARCHIWUM", "DANE.1/ARCHIWUM/stare"})
    ASSERT_TRUE(QDir().mkpath(Path(f)));
  // The old root has no ARCHIWUM in either folder, so replacing the live folders as a whole would
  // lose these copies. They have to be carried across, including the ones a level deeper.
  Put("BIN/ARCHIWUM/Bin.zpk", "kopia danych ogólnych");
  Put("DANE.1/ARCHIWUM/Dane1.zpk", "kopia firmy");
  Put("DANE.1/ARCHIWUM/stare/Dane1.spk", "starsza kopia");
  EarlierVersionConversion(host).Run(Request());
  EXPECT_EQ(Read(Path("BIN/ARCHIWUM/Bin.zpk")), "kopia danych ogólnych");
  EXPECT_EQ(Read(Path("DANE.1/ARCHIWUM/Dane1.zpk")), "kopia firmy");
  EXPECT_EQ(Read(Path("DANE.1/ARCHIWUM/stare/Dane1.spk")), "starsza kopia");
  EXPECT_TRUE(Staging().isEmpty());
}

TEST_F(EarlierVersion, WithoutTheSettingsTheFirmSectionsGoAndOnlyTheLanguageFileComes) {
  OldFile("BIN/polasys.ini", "[język]");
  // The same old root as elsewhere, so the differences below come from this one switch.
  EarlierVersionConversion::Request r = Request();
  r.carrySettings = false;
  EarlierVersionConversion(host).Run(r);
  IniFile live(ResolvePathNoCase(Path("BIN"), "program.ini"));
  EXPECT_EQ(live.ReadString("Inne", "klucz", ""), "nowy");
  // SetUp put this section into the live file, so it has been removed: it described a firm of the
  // database that was replaced, while the unrelated "Inne" keeps its live value.
  EXPECT_FALSE(live.SectionExists("Firma_2"));
  EXPECT_EQ(Read(Path("BIN/polasys.ini")), "[język]");
  // With the settings left behind, the firm's own settings file stays in the old root too.
  EXPECT_FALSE(QFileInfo::exists(Path("DANE.1/firma.ini")));
}

TEST_F(EarlierVersion, AFailureOrAHeldLockFileLeavesTheDatabaseAsItWas) {
  struct Case {
    const char *what;
    std::function<void(EarlierVersion &)> spoil;
    const char *message;
  };
  // Declared outside the cases because the process has to go on holding its lock after the step
  // that starts it has returned, through the whole conversion.
  QProcess holder;
  // The cases share one fixture and run in order, so the table broken by the first is still broken
  // in the second. The second expects the lock's message all the same, which means locks are
  // looked at before tables are converted.
  const std::vector<Case> cases = {
      {"broken table in DANE.3",
       [](EarlierVersion &t) { t.OldFile("DANE.3/KONTRAH.DB", QByteArray(3000, '\x7f')); },
       "Błąd konwersji danych"},
      {"lock file held by a running program",
       [&holder](EarlierVersion &t) {
         t.OldFile("DANE.3/pdoxusrs.lck", "");
         // Another process must hold the lock: fcntl locks belong to a process, so one taken by
         // the test itself would not get in the way of the conversion running in that same
         // process.
         holder.start("python3",
                      {"-c",
                       "import fcntl,sys,time\nf=open(sys.argv[1],'a')\nfcntl.lockf(f,fcntl.LOCK_EX)\n"
                       "print('held',flush=True)\ntime.sleep(60)",
                       t.old + "/DANE.3/pdoxusrs.lck"});
         // Waits for the word printed after the lock is taken. Without this the conversion could
         // start first and find the file free.
         ASSERT_TRUE(holder.waitForReadyRead(dz::test::kPatienceMs));
       },
       "Nie można wykonać konwersji danych znajdujących się w katalogu "},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    c.spoil(*this);
    // Taken after the spoiling, which touches the old root alone, and compared after the failure.
    // DANE.1 can be converted in both cases, so a run replacing each folder as soon as it was
    // ready would be caught here.
    const auto before = Snapshot();
    QString error;
    try {
      EarlierVersionConversion(host).Run(Request());
    } catch (const Error &e) {
      error = e.text();
    }
    // If nothing was thrown, error is still empty and does not begin with the message, so a run
    // that wrongly succeeds fails here too.
    EXPECT_TRUE(error.startsWith(QString::fromUtf8(c.message))) << error.toStdString();
    EXPECT_EQ(Snapshot(), before);
    EXPECT_TRUE(Staging().isEmpty());
  }
  // The held lock file stays, in contrast to the abandoned paradox.lck, which a successful run
  // deletes.
  EXPECT_TRUE(QFileInfo::exists(old + "/DANE.3/pdoxusrs.lck"));
  // Ends the holder at once instead of waiting out its 60 seconds, and waits until it is really
  // gone before the QProcess is destroyed.
  holder.kill();
  holder.waitForFinished(dz::test::kPatienceMs);
}

// The conversion knows the program's references: the banks come before the accounts, and an
// account that names a bank the old data lost gets a made-up bank, which the report names.
TEST_F(EarlierVersion, AnAccountOfAVanishedBankGetsTheBankMadeUp) {
  // The banks have keys 3 and 7. The first account points to 3; the second points to 42, which is
  // not here.
  WriteParadox(old + "/BIN/BANK.DB", {{"@I", pxfAutoInc, 4}, {"Nazwa", pxfAlpha, 40}},
               {{3, B("Bank \x8Cl\xB9ski")}, {7, B("Bank Pomorski")}});
  WriteParadox(
      old + "/BIN/BANKACC.DB",
      {{"@I", pxfAutoInc, 4}, {"@IFirma", pxfLong, 4}, {"@IBank", pxfLong, 4}, {"Nazwa", pxfAlpha, 10}},
      {{1, 1, 3, B("Glowny")}, {2, 1, 42, B("Zapasowy")}});
  EarlierVersionConversion run(host);
  run.Run(Request());
  Database bin(Path("BIN"), false);
  EXPECT_EQ(bin.scalar("SELECT \"@IBank\" FROM \"BANKACC.DB\" WHERE \"@I\" = 1").toInt(), 3);
  // The made-up bank gets the next key after the highest, 7 + 1 = 8, and the account is moved to
  // it from 42; the first account keeps its 3.
  EXPECT_EQ(bin.scalar("SELECT \"@IBank\" FROM \"BANKACC.DB\" WHERE \"@I\" = 2").toInt(), 8);
  EXPECT_EQ(bin.scalar("SELECT COUNT(*) FROM \"BANK.DB\" WHERE \"@I\" = 8").toInt(), 1);
  // The report names both halves of the repair: the row added, with the table that needed it, and
  // the reference changed from 42 to 8.
  EXPECT_EQ(run.report().addedMasters, QStringList({"BANK.DB: @I=8 (dla BANKACC.DB)"}));
  EXPECT_EQ(run.report().replacedValues, QStringList({"BANKACC.DB.@IBank: 42 zamieniono na 8"}));
  EXPECT_TRUE(run.report().text().contains("Dopisane brakujące pozycje nadrzędne (1):\r\n  BANK.DB: @I=8"))
      << run.report().text().toStdString();
}

TEST_F(EarlierVersion, TheSameVersionOfOursIsCopiedWhole) {
  // The old root is a database of ours of the same version.
  QTemporaryDir ours;
  PrepareDatabaseFolder(ours.path(), SourceSeedDir());
  IniFile(ResolvePathNoCase(ours.path() + "/BIN", "program.ini")).WriteString("Ogólne", "Wersja", "4.01");
  IniFile(ResolvePathNoCase(ours.path() + "/BIN", "program.ini"))
      .WriteString("Ogólne", "Nazwa programu", "RIzuvodiz");
  {
    // The old root is left with a single firm whose name the live root does not have, so finding
    // it there later proves the copy. The block closes the database before its folder is checked
    // and copied.
    Database bin(ours.path() + "/BIN", false);
    bin.exec("DELETE FROM \"FIRM.DB\"");
    bin.exec("INSERT INTO \"FIRM.DB\" (\"@I\", \"Nazwa\") VALUES (9, 'Nasza')");
  }
  const ProgramFolderInfo oldInfo = ReadProgramFolder(ours.path());
  const ProgramFolderInfo newInfo = ReadProgramFolder(root.path());
  // Queued before the check, which asks this question while it runs.
  user.Answer(IdYes, "Dane z tej samej wersji programu. Przenieść dane bez konwersji?");
  const EarlierVersionCheck check = CheckEarlierVersion(ours.path(), root.path(), oldInfo, newInfo,
                                                        "RIzuvodiz", HoldsOurDatabase(ours.path() + "/BIN"));
  ASSERT_EQ(check.start, EarlierVersionStart::CopyOnly);
  EarlierVersionConversion::Request r = Request();
  r.oldFolder = ours.path();
  // The check merely returns its decision; the caller has to pass it on in the request, or the run
  // would be an ordinary conversion.
  r.copyOnly = true;
  EarlierVersionConversion(host).Run(r);
  Database bin(Path("BIN"), false);
  EXPECT_EQ(bin.scalar("SELECT Nazwa FROM \"FIRM.DB\"").toString(), "Nasza");
}

TEST(EarlierVersionChecks, VersionsAndProgramsDecideTheRun) {
  // Both folders are empty, so the decision rests on the versions, names and flag handed in and
  // not on anything read from disk.
  QTemporaryDir a, b;
  struct Case {
    const char *oldVersion;
    const char *oldName;
    bool ours;
    int answer; // to the question asked, 0 for none
    EarlierVersionStart start;
    const char *error;
  };
  const char *newer = "W katalogu źródłowym są dane w nowszej wersji niż w docelowym";
  // Versions are compared as numbers: "10.0" is newer than "4.01" although it sorts before it as
  // text, and "4.1" counts as 4.10. A missing version is treated as older. Of the two foreign
  // program names, one is converted without a question and the other needs the user's agreement.
  const std::vector<Case> cases = {
      {"5.00", "RIzuvodiz", false, 0, EarlierVersionStart::Stop, newer},
      {"10.0", "RIzuvodiz", false, 0, EarlierVersionStart::Stop, newer},
      {"4.1", "RIzuvodiz", false, 0, EarlierVersionStart::Stop, newer},
      {"4.02", "RIzuvodiz", true, 0, EarlierVersionStart::Stop, newer},
      {"", "RIzuvodiz", false, 0, EarlierVersionStart::Convert, ""},
      {"3.30", "RIzuvodiz", false, 0, EarlierVersionStart::Convert, ""},
      {"4.01", "RIzuvodiz", false, 0, EarlierVersionStart::Convert, ""}, // Paradox tables: always converted
      {"4.01", "RIzuvodiz", true, IdYes, EarlierVersionStart::CopyOnly, ""},
      {"4.01", "RIzuvodiz", true, IdNo, EarlierVersionStart::Stop, ""},
      {"3.30", "Glimor Veririv", false, 0, EarlierVersionStart::Convert, ""},
      {"3.30", "ZTFakturY", false, IdNo, EarlierVersionStart::Stop, ""},
      {"3.30", "ZTFakturY", false, IdYes, EarlierVersionStart::Convert, ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.oldVersion) + " " + c.oldName + (c.ours ? " ours" : ""));
    // A new user for each case, so an answer left over from one cannot serve the next.
    ScriptedUser user;
    if (c.answer)
      user.Answer(c.answer);
    const EarlierVersionCheck r = CheckEarlierVersion(a.path(), b.path(), {true, c.oldVersion, c.oldName},
                                                      {true, "4.01", "RIzuvodiz"}, "RIzuvodiz", c.ours);
    EXPECT_EQ(r.start, c.start);
    EXPECT_EQ(r.error, QString::fromUtf8(c.error));
    // Nothing left waiting means that the question was really asked in the cases that queue an
    // answer.
    EXPECT_EQ(user.pendingAnswers(), 0);
  }
  ScriptedUser user;
  // The second path is the first with "/." added: the same folder under a different text, which
  // must be refused even though the versions would allow a conversion.
  EXPECT_EQ(
      CheckEarlierVersion(a.path(), a.path() + "/.", {true, "3.30", "x"}, {true, "4.01", "x"}, "x", false)
          .error,
      "Wybrałeś takie same katalogi");
}

TEST(EarlierVersionChecks, NumbersNamesAndCaptions) {
  EXPECT_GT(CompareProgramVersions("10.0", "4.01"), 0);
  EXPECT_GT(CompareProgramVersions("4.1", "4.01"), 0);
  // A single digit after the point stands for tens, so 4.1 equals 4.10 and is above 4.01.
  EXPECT_EQ(CompareProgramVersions("4.1", "4.10"), 0);
  EXPECT_LT(CompareProgramVersions("3.30", "4.01"), 0);
  EXPECT_LT(CompareProgramVersions("4.01", "4.02"), 0);

  // Case does not matter, and "DANE" without a number is accepted. After a dot there must be
  // digits and nothing else, with a value above zero, so "DANE.00" fails as "DANE.0" does.
  for (const auto &[name, firm] : std::vector<std::pair<const char *, bool>>{{"DANE.1", true},
                                                                             {"dane.12", true},
                                                                             {"DANE", true},
                                                                             {"DANE.0", false},
                                                                             {"DANE.00", false},
                                                                             {"DANE.X1", false},
                                                                             {"DANE.1A", false},
                                                                             {"DANE.", false},
                                                                             {"BIN", false}})
    EXPECT_EQ(IsSourceFirmFolderName(name), firm) << name;

  ConverterSwitches s;
  s.mainDir = "/dane/baza";
  // A Windows path on purpose: the caption has to find DANE.3 after the last backslash on this
  // platform too.
  s.firmDir = "C:\\baza\\DANE.3";
  s.version = "4.01";
  s.prefix = "RIzuvodiz";
  s.sourceKind = "WINDOWS";
  const std::vector<std::pair<int, const char *>> captions = {
      {1, "Migrater (BIN)"}, {2, "Migrater (DANE.3)"}, {0, "Migrater"}};
  for (const auto &[kind, caption] : captions) {
    s.archiveKind = kind;
    // The two folders go with a restored archive, so they are filled for kinds 1 and 2 and emptied
    // for 0.
    if (kind) {
      s.archiveDir = "/tmp/arch";
      s.targetDir = "/tmp/cel";
    } else {
      s.archiveDir.clear();
      s.targetDir.clear();
    }
    // The switches go out to a string and back before the caption is made, so a value lost or
    // damaged on the way would show as a wrong caption.
    EXPECT_EQ(ConverterCaption(ReadConverterSwitchString(ConverterSwitchString(s))), caption);
  }
  // With no separator in firmDir no folder name is found, and the parentheses stay empty.
  s.firmDir = "DANE.3";
  s.archiveKind = 2;
  EXPECT_EQ(ConverterCaption(s), "Migrater ()");
}

TEST_F(EarlierVersion, TheLedgerSwitchWithARestoredFolderRunsWithoutAPage) {
  // A restore's general data, unpacked, converted into the restore's own folder.
  QTemporaryDir target;
  ConverterSwitches s;
  s.mainDir = root.path();
  s.firmDir = Path("DANE.2");
  s.version = "4.01";
  s.prefix = "RIzuvodiz";
  s.sourceKind = "WINDOWS";
  // Kind 1 is the general data, so the source is the old BIN and not the firm folder named above.
  s.archiveKind = 1;
  s.archiveDir = old + "/BIN";
  s.targetDir = target.path();
  s.ledgerRequested = true;
  // Counts the calls that would show a page; the run has to finish and return true without making
  // one.
  int pages = 0;
  EXPECT_TRUE(RunMigratWizard(ConverterSwitchString(s), nullptr, host, [&](QWidget *) { ++pages; }));
  EXPECT_EQ(pages, 0);
  EXPECT_EQ(host.program["Ogólne/Wersja"], Vars().ProgramVersion);
  // The tables lie directly in the target folder, with no BIN below it, and the template is placed
  // beside them.
  Database bin(target.path(), false);
  EXPECT_EQ(bin.scalar("SELECT Nazwa FROM \"USERS.DB\"").toString(), "jan");
  EXPECT_EQ(Read(target.path() + "/0902.zml"), "<stary szablon>");
}

} // namespace
