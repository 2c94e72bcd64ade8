// The wizard's choices without windows: the programs a caller may convert from, the suggested
// folder, the check of a chosen folder, where a search of the drive starts, and the walk itself over a
// temporary tree (every program's folders, versions refused, empty files, a link loop, order by date,
// a break half-way, nothing found).
#include "converter/folder_walk.h"
#include "converter/source_folders.h"
#include "platform/db_database.h"
#include "support/file_helpers.h"

#include <QTemporaryDir>
#include <sys/stat.h>
#include <utime.h>

namespace dz::test {
namespace {

// Sets the access and the modification time to the same whole second. A failed ASSERT returns from
// this helper only, so the calling test runs on with the failure recorded.
void SetTime(const QString &path, const QDateTime &time) {
  const struct utimbuf t { time.toSecsSinceEpoch(), time.toSecsSinceEpoch() };
  ASSERT_EQ(::utime(QFile::encodeName(path).constData(), &t), 0) << path.toStdString();
}

TEST(DosPrograms, FiveForTheThreeCallersAndNoneForAnother) {
  EXPECT_TRUE(DosProgramsFor(QStringLiteral("INNY")).isEmpty());
  EXPECT_EQ(PreselectedDosProgram(QStringLiteral("INNY")), -1);
  // Each caller gets the same number of programs, but a different one is preselected: index 0, 1
  // or 4. The second program offers "Asortymenty" to ZTFAKTURY alone.
  for (auto [caller, first] : {std::pair{"RIZUVODIZ", 0}, {"ZTFAKTURY", 1}, {"DOZORE", 4}}) {
    const QList<DosProgram> list = DosProgramsFor(QString::fromLatin1(caller));
    ASSERT_EQ(list.size(), 5);
    EXPECT_EQ(PreselectedDosProgram(QString::fromLatin1(caller)), first);
    EXPECT_EQ(list[1].options.contains(QStringLiteral("Asortymenty")), QLatin1String(caller) == "ZTFAKTURY");
  }
  const QList<DosProgram> list = DosProgramsFor(QStringLiteral("DOZORE"));
  EXPECT_EQ(list[2].item, QStringLiteral("Glimor Księga dla DOS w.5.8x (kontrahenci LOKALNI)"));
  EXPECT_EQ(list[2].marker, QStringLiteral("?_ko.rsf"));
  EXPECT_EQ(list[4].options, (QStringList{QStringLiteral("Kontrahenci"), QStringLiteral("Kasa")}));

  // Ticks are positions in the list that this caller sees for this program, so the same position
  // can mean different options. The second tick sets the second option for program 0, the third
  // for program 1 under ZTFAKTURY and the fourth for program 4. A single empty tick equals a
  // default ConversionOptions.
  struct Case {
    int index;
    const char *caller;
    QList<bool> ticks;
    ConversionOptions options;
  } cases[] = {
      {0, "RIZUVODIZ", {true, false}, {true, false, false, false}},
      {0, "RIZUVODIZ", {false, true}, {false, true, false, false}},
      {1, "ZTFAKTURY", {false, true}, {false, false, true, false}},
      {1, "DOZORE", {true}, {true, false, false, false}},
      {3, "DOZORE", {false}, {}},
      {4, "DOZORE", {false, true}, {false, false, false, true}},
  };
  for (const Case &c : cases)
    EXPECT_EQ(OptionsFromTicks(c.index, QString::fromLatin1(c.caller), c.ticks), c.options) << c.index;
}

TEST(SuggestedSourceFolder, TheFolderOfThePreviousVersion) {
  // The new ending comes from the version, not from the root: 3.30 gives 33 and one less is 32,
  // 4.05 gives 40 and so 39, although the root says 33. The last digit of the version plays no
  // part, as 4.01 gives 39 too. A root that ends in Y, lacks the dot or has no such ending comes
  // back unchanged.
  struct Case {
    const char *root, *version, *suggested;
  } cases[] = {
      {"/dane/GLIMOR.33X", "3.30", "/dane/GLIMOR.32x"}, {"/dane/GLIMOR.33x", "4.05", "/dane/GLIMOR.39x"},
      {"/dane/GLIMOR.33X", "4.01", "/dane/GLIMOR.39x"}, {"/dane/GLIMOR.33Y", "3.30", "/dane/GLIMOR.33Y"},
      {"/dane/GLIMOR33X", "3.30", "/dane/GLIMOR33X"},   {"/dane/baza", "4.01", "/dane/baza"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(SuggestedSourceFolder(QString::fromLatin1(c.root), QString::fromLatin1(c.version)),
              QString::fromLatin1(c.suggested))
        << c.root << " " << c.version;
}

TEST(CheckSourceFolder, MarkersWithoutRegardToCaseAndNumberedFilesOneTo300) {
  QTemporaryDir t;
  // Makes a folder with one-byte files and returns its path. Only the folder itself is made here;
  // for names such as "bin/USERS.DB" the helper relies on Put to make the subfolder.
  auto folder = [&](const char *name, std::initializer_list<const char *> files) {
    const QString f = t.filePath(QString::fromLatin1(name));
    QDir().mkpath(f);
    for (const char *file : files)
      Put(f + QLatin1Char('/') + QString::fromLatin1(file), "x");
    return f;
  };
  // The question mark stands for a number here: 0 is below the range, 300 the last one taken and
  // 301 the first refused. A missing folder and an empty path give NoData as well. For Windows
  // sources the marker must lie in BIN: w2 has it but no Images folder, hence BadStructure, while
  // w3 has it in the root and gets NoData, although BIN is missing too.
  struct Case {
    QString folder;
    const char *marker;
    bool windows;
    SourceFolderCheck check;
  } cases[] = {
      {folder("a", {"EVID.DBX"}), "Evid.dbx", false, SourceFolderCheck::Ok},
      {folder("b", {"0_ko.rsf"}), "?_ko.rsf", false, SourceFolderCheck::NoData},
      {folder("c", {"300_KO.RSF"}), "?_ko.rsf", false, SourceFolderCheck::Ok},
      {folder("d", {"301_ko.rsf"}), "?_ko.rsf", false, SourceFolderCheck::NoData},
      {t.filePath(QStringLiteral("brak")), "Kasa.rsf", false, SourceFolderCheck::NoData},
      {QString(), "Kasa.rsf", false, SourceFolderCheck::NoData},
      {folder("w1", {"bin/USERS.DB", "DB/x", "Images/x"}), "Users.db", true, SourceFolderCheck::Ok},
      {folder("w2", {"BIN/Users.db", "DB/x"}), "Users.db", true, SourceFolderCheck::BadStructure},
      {folder("w3", {"DB/x", "IMAGES/x", "Users.db"}), "Users.db", true, SourceFolderCheck::NoData},
  };
  for (const Case &c : cases)
    EXPECT_EQ(CheckSourceFolder(c.folder, QString::fromLatin1(c.marker), c.windows), c.check)
        << c.folder.toStdString() << " " << c.marker;
  EXPECT_EQ(SourceFolderCheckText(SourceFolderCheck::NoData),
            QStringLiteral("Błąd. Wybrany katalog nie zawiera danych źródłowych"));
}

TEST(SearchStartFolder, TheHomeOrTheMountPointOfTheFoldersFileSystem) {
  QTemporaryDir t;
  const QString home = t.filePath(QStringLiteral("dom"));
  QDir().mkpath(home + QStringLiteral("/dane/stare"));
  // The results are compared in canonical form, since the temporary folder may itself be reached
  // through a symbolic link.
  const QString canonicalHome = QFileInfo(home).canonicalFilePath();
  // The last two folders do not exist, so the nearest existing parent, stare, decides. It lies
  // inside the home, and the search then starts at the home itself, not at stare.
  EXPECT_EQ(SearchStartFolder(home + QStringLiteral("/dane/stare/brak/jeszcze"), home), canonicalHome);
  EXPECT_EQ(SearchStartFolder(QString(), home), canonicalHome);
  // Outside the home: the top of the file system that holds the nearest existing parent.
  const QString other = t.filePath(QStringLiteral("inne/brak"));
  // Where the temporary folder is mounted differs between machines, so the checks below test what
  // must hold for the result instead of a fixed path.
  const QString start = SearchStartFolder(other, home);
  const QString parent = QFileInfo(t.path()).canonicalFilePath();
  // The slash is added so that a start of "/tm" would not pass as a parent of "/tmp"; the root
  // already ends in one.
  EXPECT_TRUE(parent == start ||
              parent.startsWith(start == QLatin1String("/") ? start : start + QLatin1Char('/')))
      << start.toStdString();
  // The word struct is needed because stat also names the function called below.
  struct stat a {
  }, b{};
  ASSERT_EQ(::stat(QFile::encodeName(start).constData(), &a), 0);
  ASSERT_EQ(::stat(QFile::encodeName(parent).constData(), &b), 0);
  // Equal device numbers mean that both folders lie on the same file system.
  EXPECT_EQ(a.st_dev, b.st_dev);
  // One level above a mount point the device number changes, which proves that start is the top of
  // its file system. The root has no parent to compare with.
  if (start != QLatin1String("/")) {
    ASSERT_EQ(::stat(QFile::encodeName(QFileInfo(start).path()).constData(), &b), 0);
    EXPECT_NE(a.st_dev, b.st_dev);
  }
}

// The search walks home, media and the places beside the data before the whole root file system.
TEST(FirstSearchPlaces, HomeMediaAndTheDataBeforeTheRoot) {
  QTemporaryDir t;
  // Makes the folder and returns its canonical path, the form in which the places are compared.
  auto made = [&](const char *name) {
    const QString path = t.filePath(QString::fromUtf8(name));
    QDir().mkpath(path);
    return QFileInfo(path).canonicalFilePath();
  };
  const QString home = made("dom"), usb = made("media/jan/PENDRIVE"), data = made("srv/firma/DB.34X");
  made("srv/firma/DB.33X");
  // Four inputs give three places: the medium "nosnik" lies inside the home and is already covered
  // by it, and the chosen folder DB.33X and the data folder DB.34X share one parent.
  const QStringList places = FirstSearchPlaces(t.filePath(QStringLiteral("srv/firma/DB.33X")), data, home,
                                               {usb, home + QStringLiteral("/nosnik")});
  EXPECT_FALSE(places.contains(QStringLiteral("/")));
  // An ASSERT, because the indexes 0 to 2 below need at least three entries.
  ASSERT_GE(places.size(), 3);
  EXPECT_EQ(places[0], home);
  EXPECT_EQ(places[1], usb);
  // Beside the chosen folder and the database: their common parent once (or their own disk's top).
  const QString beside = QFileInfo(t.filePath(QStringLiteral("srv/firma"))).canonicalFilePath();
  EXPECT_EQ(places.size(), 3);
  EXPECT_TRUE(beside == places[2] || beside.startsWith(places[2] + QLatin1Char('/')))
      << places[2].toStdString();
  // A folder in the home adds nothing; with no folder at all the home alone.
  EXPECT_EQ(FirstSearchPlaces(home + QStringLiteral("/stare/brak"), QString(), home, {}), QStringList{home});
}

TEST(MediaMountPoints, DisksAndSharesBelowTheMediaFolders) {
  QTemporaryDir t;
  const QString mounts = t.filePath(QStringLiteral("mounts"));
  // Lines in the form of the system's mount table: device, mount point, type and options. A blank
  // in a path is written there as \040, and it has to come back as a blank. The root and /home are
  // left out because of their place, /mnt/ram because tmpfs is no disk or share. /mnt itself
  // counts, and the result keeps the order of the lines.
  Put(mounts, "/dev/vda / ext4 rw 0 0\n"
              "/dev/sdb1 /media/jan/M\\040DYSK vfat rw 0 0\n"
              "tmpfs /mnt/ram tmpfs rw 0 0\n"
              "//serwer/dane /mnt/dane cifs rw 0 0\n"
              "/dev/sdc1 /run/media/ola/USB exfat rw 0 0\n"
              "/dev/sdd1 /mnt ext4 rw 0 0\n"
              "/dev/sde1 /home ext4 rw 0 0\n");
  EXPECT_EQ(MediaMountPoints(mounts),
            (QStringList{QStringLiteral("/media/jan/M DYSK"), QStringLiteral("/mnt/dane"),
                         QStringLiteral("/run/media/ola/USB"), QStringLiteral("/mnt")}));
  // A mount table that cannot be found gives an empty list, not a failure.
  EXPECT_TRUE(MediaMountPoints(t.filePath(QStringLiteral("brak"))).isEmpty());
}

TEST(MaskMatches, QuestionMarkIsOneCharacterAndCaseIsIgnored) {
  EXPECT_TRUE(MaskMatches(QStringLiteral("?_ko.rsf"), QStringLiteral("7_KO.RSF")));
  // The question mark takes a letter as well, so the mask alone does not prove that a file is
  // numbered.
  EXPECT_TRUE(MaskMatches(QStringLiteral("?_ko.rsf"), QStringLiteral("x_ko.rsf")));
  EXPECT_FALSE(MaskMatches(QStringLiteral("?_ko.rsf"), QStringLiteral("12_ko.rsf")));
  EXPECT_TRUE(MaskMatches(QStringLiteral("Evid.dbx"), QStringLiteral("EVID.DBX")));
  // The mask must cover the whole name; a longer name that merely begins with it does not match.
  EXPECT_FALSE(MaskMatches(QStringLiteral("Evid.dbx"), QStringLiteral("Evid.dbx.bak")));
  // As one question mark is exactly one character, a numbered marker is searched with one, two and
  // three of them, enough for numbers up to 300.
  EXPECT_EQ(
      SearchMasks(QStringLiteral("?_ko.rsf")),
      (QStringList{QStringLiteral("?_ko.rsf"), QStringLiteral("??_ko.rsf"), QStringLiteral("???_ko.rsf")}));
}

// A tree with folders of every program, and a few that must not be offered.
class SourceWalk : public ::testing::Test {
protected:
  void SetUp() override {
    // Two fixed dates make the order of the results predictable. Several folders that must be
    // refused carry the newer one, so they would come first if they were wrongly let in.
    const QDateTime older(QDate(2001, 5, 1), QTime(10, 0));
    const QDateTime newer(QDate(2003, 1, 1), QTime(9, 0));
    // Upper and lower case names are mixed on purpose for markers and version files alike. Of the
    // transfer folders those with version 6.2b are offered and the one with 6.2a is not.
    File(QStringLiteral("PRZELEW/EVID.DBX"), "e", older);
    File(QStringLiteral("PRZELEW/VERSION"), "6.2b");
    File(QStringLiteral("dane/przelew_male/evid.dbx"), "e", newer);
    File(QStringLiteral("dane/przelew_male/version"), "6.2b");
    File(QStringLiteral("stary62a/Evid.dbx"), "e", newer);
    File(QStringLiteral("stary62a/VERSION"), "6.2a");
    File(QStringLiteral("zz_przelew/EVID.DBX"), "e", older); // the same time, found later
    File(QStringLiteral("zz_przelew/VERSION"), "6.2b");
    File(QStringLiteral("SPRZEDAZ/ASORT.RSF"), "a", older);
    // The length is given because the content ends in a zero byte, which a QByteArray made from
    // the bare literal would drop. Version 3.8a is offered, 3.7a is not.
    File(QStringLiteral("SPRZEDAZ/PROGRAM.VER"), QByteArray("3.8a\0", 5));
    File(QStringLiteral("sprz37/asort.rsf"), "a", newer);
    File(QStringLiteral("sprz37/program.ver"), QByteArray("3.7a\0", 5));
    // KSIEGA must be listed with the older date of 12_KO.RSF; the newer date would show that the
    // empty 1_KO.RSF had been used.
    File(QStringLiteral("KSIEGA/12_KO.RSF"), "k", older);
    File(QStringLiteral("KSIEGA/1_KO.RSF"), "", newer); // empty: the next file decides
    File(QStringLiteral("ksiega3/123_ko.rsf"), "k", newer);
    // The only numbered file here is empty, so the folder must not be offered at all.
    File(QStringLiteral("ksiega0/3_ko.rsf"), "", newer);
    File(QStringLiteral("ksiega_glob/KONTR.RSF"), "k", older);
    File(QStringLiteral("KASA/KASA.RSF"), "k", older);
    File(QStringLiteral("kasa0/kasa.rsf"), "", newer);
    // A loop and a link to a data folder: neither is followed.
    ASSERT_TRUE(QFile::link(t.path(), t.filePath(QStringLiteral("dane/petla"))));
    ASSERT_TRUE(
        QFile::link(t.filePath(QStringLiteral("KASA")), t.filePath(QStringLiteral("dane/kasa_link"))));
  }
  // A default QDateTime is invalid, and the file then keeps the time of its writing. That suits
  // the version files, since the dates listed are those of the marker files.
  void File(const QString &name, const QByteArray &bytes, const QDateTime &time = {}) {
    Put(t.filePath(name), bytes);
    if (time.isValid())
      SetTime(t.filePath(name), time);
  }
  // The folders offered, relative to the tree, with their dates.
  QStringList Walk(const QString &kind, const QString &marker, bool *whole = nullptr,
                   const SourceFolderWalk::Progress &progress = {}) {
    SearchAcceptance how;
    how.kind = kind;
    // Set for ledger and cash, the two kinds whose folders in this tree include empty marker files
    // that must not count.
    const bool skip = kind == kSourceLedger || kind == kSourceCash;
    SourceFolderWalk walk(
        SearchMasks(marker), skip,
        [&](const QString &folder, const QString &) { return AcceptedSourceFolder(how, folder); }, progress);
    // Run tells whether the walk came to its end; it gives false when the progress callback
    // stopped it. What was found up to then is still in Found().
    const bool w = walk.Run(t.path());
    if (whole)
      *whole = w;
    QStringList out;
    for (const FoundSourceFolder &f : walk.Found())
      out << QDir(t.path()).relativeFilePath(f.folder) + QLatin1Char(' ') + FoundFolderDate(f.fileTime);
    return out;
  }
  QTemporaryDir t;
};

TEST_F(SourceWalk, EachProgramsFoldersNewestFirst) {
  // Folders come newest first, and with equal dates the one found later leads: zz_przelew stands
  // before PRZELEW. The ledger kind is searched with two markers, and each finds only its own
  // folders. A marker that matches nothing gives an empty list.
  struct Case {
    QString kind;
    const char *marker;
    QStringList found;
  } cases[] = {
      {kSourceTransfer,
       "Evid.dbx",
       {QStringLiteral("dane/przelew_male 01-01-2003"), QStringLiteral("zz_przelew 01-05-2001"),
        QStringLiteral("PRZELEW 01-05-2001")}},
      {kSourceSales, "Asort.rsf", {QStringLiteral("SPRZEDAZ 01-05-2001")}},
      {kSourceLedger,
       "?_ko.rsf",
       {QStringLiteral("ksiega3 01-01-2003"), QStringLiteral("KSIEGA 01-05-2001")}},
      {kSourceLedger, "Kontr.rsf", {QStringLiteral("ksiega_glob 01-05-2001")}},
      {kSourceCash, "Kasa.rsf", {QStringLiteral("KASA 01-05-2001")}},
      {kSourceCash, "nic.xyz", {}},
  };
  for (const Case &c : cases)
    EXPECT_EQ(Walk(c.kind, QString::fromLatin1(c.marker)), c.found) << c.marker;
}

TEST_F(SourceWalk, ABreakEndsTheWalkWithWhatWasFound) {
  QStringList seen;
  bool whole = true;
  // Subfolders in name order: KASA, KSIEGA, PRZELEW, SPRZEDAZ, dane, ...; no on the fourth.
  const QStringList found =
      Walk(kSourceTransfer, QStringLiteral("Evid.dbx"), &whole, [&](const QString &folder) {
        // The callback gets each folder as the walk reaches it, so the names recorded are the
        // order of the walk. It answers yes three times and no at SPRZEDAZ. PRZELEW was the third
        // and is therefore found, while dane and zz_przelew are not reached.
        seen << QFileInfo(folder).fileName();
        return seen.size() < 4;
      });
  EXPECT_FALSE(whole);
  EXPECT_EQ(seen, (QStringList{QStringLiteral("KASA"), QStringLiteral("KSIEGA"), QStringLiteral("PRZELEW"),
                               QStringLiteral("SPRZEDAZ")}));
  EXPECT_EQ(found, QStringList{QStringLiteral("PRZELEW 01-05-2001")});
}

TEST(AcceptedSourceFolder, WindowsFoldersByTheirProgramAndVersion) {
  QTemporaryDir t;
  // Builds a root with BIN and DB but without IMAGES. Some of these roots are still accepted, so
  // the acceptance in the search asks for less than CheckSourceFolder does.
  auto make = [&](const QString &name, const QByteArray &ini) {
    const QString root = t.filePath(name);
    Put(root + QStringLiteral("/BIN/Users.db"), "u");
    Put(root + QStringLiteral("/BIN/PROGRAM.INI"), ini);
    QDir().mkpath(root + QStringLiteral("/DB"));
    return root;
  };
  auto ini = [](const char *name, const char *version) {
    // The section name holds one byte above ASCII, as in an eight-bit Windows text. The escape
    // ends before the "l", which is no hexadecimal digit.
    return QByteArray("[Og\xF3lne]\r\nNazwa programu=") + name + "\r\nWersja=" + version + "\r\n";
  };
  SearchAcceptance how;
  how.windows = true;
  how.caller = QStringLiteral("RIZUVODIZ");
  how.version = QStringLiteral("4.01");
  const QString own = make(QStringLiteral("own"), ini("RIzuvodiz", "4.01"));
  // The program's own root would pass by name and version, so it can only be refused through this
  // path.
  how.ownBin = own + QStringLiteral("/BIN");
  // The caller is found in the name without regard to case and also after another word, as in
  // "Glimor RIzuvodiz". Against version 4.01, 4.00, 4.02 and 3.90 pass, while 4.10 and 10.0 are
  // too new. Case e has a version but neither the expected section nor a program name.
  struct Case {
    QString root;
    bool offered;
  } cases[] = {
      {make(QStringLiteral("a"), ini("Glimor RIzuvodiz", "4.00")), true},
      {make(QStringLiteral("b"), ini("RIzuvodiz", "4.10")), false},
      {make(QStringLiteral("c"), ini("RIzuvodiz", "3.90")), true},
      {make(QStringLiteral("d"), ini("ZTfaktury", "3.90")), false},
      {make(QStringLiteral("e"), "[Inne]\r\nWersja=3.90\r\n"), false},
      // Versions by number: 10.0 is newer than 4.01, 4.0x of the same family is not.
      {make(QStringLiteral("f"), ini("RIzuvodiz", "10.0")), false},
      {make(QStringLiteral("g"), ini("RIzuvodiz", "4.02")), true},
      {own, false},
  };
  // The function is given the BIN folder but answers with the root above it, or with an empty
  // string when the folder is not offered.
  for (const Case &c : cases)
    EXPECT_EQ(AcceptedSourceFolder(how, c.root + QStringLiteral("/BIN")), c.offered ? c.root : QString())
        << c.root.toStdString();
}

// A root of ours keeps the users' table in its database: it counts as holding the marker.
TEST(CheckSourceFolder, ARootOfOursByTheTableInItsDatabase) {
  QTemporaryDir t;
  for (const char *f : {"BIN", "DB", "IMAGES"})
    QDir().mkpath(t.filePath(QString::fromLatin1(f)));
  // All three folders are there, so only the missing users' table can be the reason for NoData.
  EXPECT_EQ(CheckSourceFolder(t.path(), kWindowsMarker, true), SourceFolderCheck::NoData);
  {
    // The block closes the connection before the folder is checked again.
    Database bin(t.filePath(QStringLiteral("BIN")), true);
    bin.exec(QStringLiteral("CREATE TABLE \"USERS.DB\" (a TEXT)"));
  }
  EXPECT_EQ(CheckSourceFolder(t.path(), kWindowsMarker, true), SourceFolderCheck::Ok);
  // The search has to look for the database file as well, or it would pass by a root that has no
  // separate users' file.
  EXPECT_EQ(SearchMasks(kWindowsMarker), QStringList({kWindowsMarker, Database::fileName()}));
}

} // namespace
} // namespace dz::test
