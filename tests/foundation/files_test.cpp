// File, folder and disk routines: paths, masks, free space, copies over removable volumes, the
// program's own folders and the guards of folder deletion.
#include "foundation/files.h"
#include "foundation/ini_file.h"
#include "foundation/record_ids.h"
#include "platform/db_locks.h"
#include "platform/private_files.h"

#include "foundation/progress.h"
#include "foundation/progvars.h"
#include "platform/error.h"
#include "platform/zip_archive.h"
#include "support/scripted_user.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

#include "support/file_helpers.h"
#include <map>
#include <sys/stat.h>

namespace dz {
namespace {

// The generator is seeded, so the same size and seed give the same bytes on a second run and a
// failing copy can be repeated. The buffer starts uninitialized; the loop sets each byte to a
// value from 0 to 255.
QByteArray RandomData(int size, quint32 seed) {
  QRandomGenerator gen(seed);
  QByteArray data(size, Qt::Uninitialized);
  for (char &c : data)
    c = char(gen.bounded(256));
  return data;
}

using test::ErrorText;
using test::Get;
using test::Put;

// Volumes of a given capacity at given folders; every other folder has plenty of room, or
// none is known when `unknown` is set.
class FakeDisks : public DiskInfo {
public:
  // The capacity is the size of the empty volume, not what is left on it. The removable flag
  // decides whether RemovableRoots lists the volume.
  struct Volume {
    int64_t capacity;
    bool removable;
  };
  // The room is worked out anew at each call from the files lying in the folder, so removing them
  // is the same as putting in an empty diskette. Example: capacity 50000 with one file of 2 bytes
  // gives 49998. Volumes are looked at first, so `unknown` and `fixedFree` matter only for folders
  // outside them.
  std::optional<int64_t> FreeBytes(const QString &folder) override {
    const QString abs = QFileInfo(folder).absoluteFilePath();
    // The slash is added before the prefix is compared so that a folder such as "floppy2" does not
    // count as lying on the volume "floppy".
    for (const auto &[root, volume] : volumes)
      if (abs == root || abs.startsWith(root + QLatin1Char('/')))
        return volume.capacity - Used(root);
    if (unknown)
      return std::nullopt;
    return fixedFree;
  }
  QStringList RemovableRoots() override {
    QStringList roots;
    for (const auto &[root, volume] : volumes)
      if (volume.removable)
        roots << root;
    return roots;
  }
  // Counts the files directly in the root, hidden ones included. Files in subfolders take no room
  // here, so a test that fills a volume must put its files at the top.
  static int64_t Used(const QString &root) {
    int64_t used = 0;
    for (const QFileInfo &f : QDir(root).entryInfoList(QDir::Files | QDir::Hidden))
      used += f.size();
    return used;
  }
  // The keys must be absolute paths without a trailing slash, because FreeBytes compares them with
  // absoluteFilePath().
  std::map<QString, Volume> volumes;
  // One tebibyte. The shift is done in 64 bits, since 1 << 40 does not fit an int.
  int64_t fixedFree = int64_t(1) << 40;
  bool unknown = false;
};

// The scripted user who also swaps diskettes when asked to.
class DisketteUser : public ScriptedUser {
public:
  // The hook runs before the scripted answer is given back, so by the time the copy sees OK the
  // diskette has been changed and it finds the new content. Boxes of other kinds do not call it,
  // and an empty hook is skipped, because calling an empty std::function throws.
  int Show(const MessageRequest &request) override {
    if (onQuestion && request.kind == MsgKind::Confirm)
      onQuestion(request.text);
    return ScriptedUser::Show(request);
  }
  std::function<void(const QString &)> onQuestion;
};

class FilesTest : public ::testing::Test {
protected:
  // The program variables are reset before MainDir is set, so that what an earlier test left does
  // not mix with this one's folder. The former disk source is kept for TearDown.
  void SetUp() override {
    ASSERT_TRUE(tmp.isValid());
    ResetProgramVars();
    Vars().MainDir = tmp.path();
    previousDisks = SetDiskInfo(&disks);
  }
  // `disks` is a member of the fixture and dies with it, so the former source must be back in
  // place before that or the routines would hold a dangling pointer. The progress is reset here
  // too, for a test that an ASSERT ends before its ProgressEnd.
  void TearDown() override {
    SetDiskInfo(previousDisks);
    ResetProgress();
  }
  QString P(const QString &relative) const { return tmp.filePath(relative); }

  QTemporaryDir tmp;
  FakeDisks disks;
  DiskInfo *previousDisks = nullptr;
};

// One table drives two routines. Just the last extension is cut, so "raport.2010.txt" gives
// "raport.2010", and a dot in a folder name, as in "DANE.1", does not count. A path that ends in a
// separator has no file name, and "/" strips down to nothing.
TEST_F(FilesTest, PathRoutines) {
  struct Case {
    const char *in, *strip, *noExt;
  } cases[] = {
      {"C:\\DANE\\\\", "C:\\DANE", ""},
      {"/data/DANE.1/NPRZELEW.DB", "/data/DANE.1/NPRZELEW.DB", "NPRZELEW"},
      {"C:\\X\\raport.2010.txt", "C:\\X\\raport.2010.txt", "raport.2010"},
      {"bez_rozszerzenia", "bez_rozszerzenia", "bez_rozszerzenia"},
      {"/", "", ""},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(StripTrailingBackslash(QString::fromUtf8(c.in)), QString::fromUtf8(c.strip)) << c.in;
    EXPECT_EQ(ExtractFileNameNoExt(QString::fromUtf8(c.in)), QString::fromUtf8(c.noExt)) << c.in;
  }
  // A drive letter gives the drive with a backslash even when the path has none, as in
  // "a:plik.zpk". The root of a network path is server and share together, closed with the kind of
  // slash the path itself uses, also when the path ends at the share.
  struct Root {
    const char *in, *root;
  } roots[] = {
      {"C:\\DANE\\BIN", "C:\\"},
      {"a:plik.zpk", "a:\\"},
      {"\\\\serwer\\udzial\\DANE\\BIN", "\\\\serwer\\udzial\\"},
      {"\\\\serwer\\udzial", "\\\\serwer\\udzial\\"},
      {"//serwer/udzial/x", "//serwer/udzial/"},
  };
  for (const Root &r : roots)
    EXPECT_EQ(ExtractRootDir(QString::fromUtf8(r.in)), QString::fromUtf8(r.root)) << r.in;
  // The folder does not exist, and a root must come back all the same. Which one it is depends on
  // how the machine is mounted, so the test checks just that it ends in a slash and is a prefix of
  // the temporary folder.
  const QString local = ExtractRootDir(P(QStringLiteral("nie/ma/takiego")));
  EXPECT_TRUE(local.endsWith(QLatin1Char('/')));
  EXPECT_TRUE(P(QString()).startsWith(local)) << local.toStdString();

  Put(P(QStringLiteral("Dane/Plik.TXT")), "x");
  // Two spellings count as one path when they differ in letter case or go through "..", also on a
  // file system that tells the cases apart.
  EXPECT_TRUE(SamePath(P(QStringLiteral("Dane/Plik.TXT")), P(QStringLiteral("dane/plik.txt"))));
  EXPECT_TRUE(SamePath(P(QStringLiteral("Dane/../Dane/Plik.TXT")), P(QStringLiteral("Dane/Plik.TXT"))));
  EXPECT_FALSE(SamePath(P(QStringLiteral("Dane/Plik.TXT")), P(QStringLiteral("Dane/Inny.TXT"))));
  EXPECT_FALSE(IsLocalPath(QStringLiteral("\\\\serwer\\udzial\\DANE")));
  EXPECT_TRUE(IsLocalPath(P(QStringLiteral("Dane"))));
  EXPECT_EQ(GetFileSizeByName(P(QStringLiteral("Dane/Plik.TXT"))), 1);
  // A missing file gives 0, the same as an empty one, so a caller cannot tell them apart by size.
  EXPECT_EQ(GetFileSizeByName(P(QStringLiteral("Dane/brak"))), 0);
}

// The sizes 100, 10, 1000 and 1 each fill their own decimal place, so a sum tells which files were
// matched: 1100 is NPRZELEW.DB and Banki.db, 110 is the two nprzelew files.
TEST_F(FilesTest, MasksMatchWithoutLetterCase) {
  Put(P(QStringLiteral("Dane/NPRZELEW.DB")), QByteArray(100, 'a'));
  Put(P(QStringLiteral("Dane/nprzelew.px")), QByteArray(10, 'a'));
  Put(P(QStringLiteral("Dane/Banki.db")), QByteArray(1000, 'a'));
  Put(P(QStringLiteral("Dane/README")), QByteArray(1, 'a'));
  // A folder whose name fits "*.db". The counts of 2 and 4 below hold only if folders are passed
  // over.
  QDir().mkpath(P(QStringLiteral("Dane/SUB.DB")));
  // "*.*" takes README too, though it has no dot. Letter case is ignored in the folder part of the
  // mask as well as in the file name, and five question marks fit "Banki".
  struct Case {
    const char *mask;
    int count;
    int64_t sum;
  } cases[] = {{"dane/*.db", 2, 1100},     {"DANE/*.*", 4, 1111},       {"Dane/*", 4, 1111},
               {"Dane/?????.DB", 1, 1000}, {"Dane/nprzelew.*", 2, 110}, {"Dane/[ab].db", 0, 0}};
  for (const Case &c : cases) {
    const QString mask = P(QString::fromUtf8(c.mask));
    EXPECT_EQ(CountFiles(mask), c.count) << c.mask;
    EXPECT_EQ(SumFileSizes(mask, {}), c.sum) << c.mask;
  }
  // A list item that ends in a dot covers the name with whatever extension: both nprzelew files
  // drop out, and 1111 - 110 leaves 1001.
  EXPECT_EQ(SumFileSizes(P(QStringLiteral("Dane/*.*")), QStringLiteral(";nprzelew.;")), 1001);

  // Files can be spared in two ways at once, by the single name "readme" and by the list with
  // "BANKI.", both without regard to case. The two nprzelew files fit neither and go. The list
  // works here without a closing semicolon.
  DeleteFilesExcept(P(QStringLiteral("Dane/*.*")), QStringLiteral("readme"), QStringLiteral(";BANKI."));
  QStringList left = QDir(P(QStringLiteral("Dane"))).entryList(QDir::Files);
  left.sort();
  EXPECT_EQ(left, (QStringList{QStringLiteral("Banki.db"), QStringLiteral("README")}));
  // Clears the files but leaves folders standing, so SUB.DB is still there afterwards.
  DeleteAllFilesInDir(P(QStringLiteral("Dane")));
  EXPECT_TRUE(QDir(P(QStringLiteral("Dane"))).entryList(QDir::Files).isEmpty());
  EXPECT_TRUE(QFileInfo(P(QStringLiteral("Dane/SUB.DB"))).isDir());
}

// The same missing file is opened twice. With the third argument true the failure is just a false
// result; with false it shows an error box and raises. The count of one box after both calls
// proves that the first was silent.
TEST_F(FilesTest, OpenRenameDeleteWithMessages) {
  ScriptedUser user;
  QFile f;
  const QString missing = P(QStringLiteral("brak/plik.dat"));
  EXPECT_FALSE(OpenFileChecked(f, missing, true, FileMode::ReadShared));
  EXPECT_FALSE(QFileInfo::exists(missing));
  EXPECT_EQ(ErrorText([&] { OpenFileChecked(f, missing, false, FileMode::ReadShared); }),
            QStringLiteral("Błąd otwarcia zbioru: %1 (brak zbioru lub katalogu)").arg(missing));
  ASSERT_EQ(user.count(MsgKind::Error), 1);
  EXPECT_EQ(user.shown().back().request.caption, QStringLiteral("Błąd"));

  // Opening for writing creates the file and never truncates it.
  const QString path = P(QStringLiteral("plik.dat"));
  Put(path, "abcdef");
  // Writing starts at the beginning of the old content, so two bytes replace "ab" and the other
  // four stay.
  ASSERT_TRUE(OpenFileChecked(f, path, false, FileMode::WriteShared));
  f.write("XY");
  f.close();
  EXPECT_EQ(Get(path), QByteArray("XYcdef"));

  // An exclusive open shuts out every other open, a shared one only exclusive ones.
  QFile a, b;
  ASSERT_TRUE(OpenFileChecked(a, path, true, FileMode::ReadShared));
  // Both handles belong to one process, so the sharing rules must hold per open file. Locks owned
  // by the process, such as the classic fcntl ones, would let the exclusive open below succeed.
  EXPECT_TRUE(OpenFileChecked(b, path, true, FileMode::ReadWriteShared));
  b.close();
  EXPECT_FALSE(OpenFileChecked(b, path, true, FileMode::ReadWriteExclusive));
  a.close();
  ASSERT_TRUE(OpenFileChecked(a, path, true, FileMode::ReadWriteExclusive));
  EXPECT_FALSE(OpenFileChecked(b, path, true, FileMode::ReadShared));
  a.close();

  Put(P(QStringLiteral("cel/nowy.dat")), "stary");
  // The target exists and is replaced by the renamed file. The next rename goes into folders that
  // do not exist yet and must create them.
  RenameFileChecked(path, P(QStringLiteral("cel/nowy.dat")));
  EXPECT_EQ(Get(P(QStringLiteral("cel/nowy.dat"))), QByteArray("XYcdef"));
  EXPECT_FALSE(QFileInfo::exists(path));
  RenameFileChecked(P(QStringLiteral("cel/nowy.dat")), P(QStringLiteral("x/y/z.dat")));
  EXPECT_TRUE(QFileInfo::exists(P(QStringLiteral("x/y/z.dat"))));

  // The renames above moved this file away, so both the delete and the rename below meet a missing
  // file.
  EXPECT_EQ(ErrorText([&] { DeleteFileChecked(path); }),
            QStringLiteral("Nie można skasować zbioru %1").arg(path));
  // Taken after the failed delete, so that the check below counts the box of the rename alone.
  const int errors = user.count(MsgKind::Error);
  EXPECT_EQ(ErrorText([&] { RenameFileChecked(path, P(QStringLiteral("a.dat"))); }),
            QStringLiteral("Błąd zmiany nazwy zbioru: %1 (brak zbioru lub katalogu)").arg(path));
  EXPECT_EQ(user.count(MsgKind::Error), errors + 1);
}

// Unit 3 takes the need in megabytes of 1048576 bytes and names the drive in the message; unit 2
// takes bytes and names the folder. Example: 157810688 / 1048576 is 150.5, shown as "150,5 MB",
// while a whole 150 has no decimals. Equal need and room pass. When the room is unknown, the
// result is true with a text in the out message if `raise` is set, and false without a text if it
// is not. Unit 7 gives false and no text.
TEST_F(FilesTest, FreeSpaceChecks) {
  disks.fixedFree = 200 * 1048576LL;
  struct Case {
    bool unknown, raise;
    int unit;
    int64_t need, free;
    bool result;
    const char *message; // the out message, or the raised text
  } cases[] = {
      {false, false, 3, 500, 200 * 1048576LL, false, ""},
      {false, true, 3, 500, 200 * 1048576LL, false,
       "Za mało miejsca na dysku D:\\\r\npowinno być przynajmniej 500 MB a jest 200 MB"},
      {false, true, 3, 150, 200 * 1048576LL, true, ""},
      {false, true, 3, 300, 1572864000LL / 10, false,
       "Za mało miejsca na dysku D:\\\r\npowinno być przynajmniej 300 MB a jest 150 MB"},
      {false, true, 3, 300, 157810688LL, false,
       "Za mało miejsca na dysku D:\\\r\npowinno być przynajmniej 300 MB a jest 150,5 MB"},
      {false, true, 2, 2000000, 1234567, false,
       "Za mało miejsca na dysku D:\\DANE\r\npowinno być przynajmniej 2 000 000 a jest 1 234 567 bajtów"},
      {false, false, 2, 2000000, 1234567, false, ""},
      {false, true, 2, 1234567, 1234567, true, ""},
      {true, true, 2, 1, 0, true, "Nie można określić ilości wolnego miejsca w katalogu D:\\DANE"},
      {true, false, 2, 1, 0, false, ""},
      {false, false, 7, 0, 1000, false, ""},
  };
  for (const Case &c : cases) {
    disks.unknown = c.unknown;
    disks.fixedFree = c.free;
    QString message;
    // Starts as the opposite of what the row expects, so a call that returns without giving a
    // result cannot pass by luck.
    bool result = !c.result;
    const QString raised = ErrorText(
        [&] { result = CheckDiskFreeSpace(message, QStringLiteral("D:\\DANE"), c.raise, c.unit, c.need); });
    // The row's text is looked for in one of two places. If an error was raised, the row must be
    // one that expects failure and the text is the error's; otherwise it is compared with the out
    // message, where a refused check without `raise` leaves nothing.
    if (raised != QStringLiteral("<no error>")) {
      EXPECT_FALSE(c.result);
      EXPECT_EQ(raised, QString::fromUtf8(c.message));
    } else {
      EXPECT_EQ(result, c.result) << c.need;
      EXPECT_EQ(message, QString::fromUtf8(c.message)) << c.need;
    }
  }
}

TEST_F(FilesTest, SpannedCopyOverRemovableVolumes) {
  const QString floppy = P(QStringLiteral("floppy"));
  QDir().mkpath(floppy);
  // A first part of 32768 bytes fits, but a second block of that size would make 65536 and go over
  // 50000. That leaves 67232 bytes, more than one diskette holds, so the copy takes three
  // diskettes although 100000 is just twice the capacity.
  disks.volumes[floppy] = {50000, true};
  const QByteArray data = RandomData(100000, 7);
  Put(P(QStringLiteral("src/DANE.ZPK")), data);
  Put(floppy + QStringLiteral("/disk.9"), "zz"); // a stale marker goes away

  // Diskettes taken out of the drive, by their order.
  std::vector<std::map<QString, QByteArray>> shelf;
  // Puts the diskette's files on the shelf and empties the drive, which gives the next diskette
  // its full room in FakeDisks. The order of removal is the numbering: shelf[0] is diskette 1.
  auto takeOut = [&] {
    std::map<QString, QByteArray> content;
    // The list of names is complete before the loop starts, so removing files does not disturb it.
    // The comma operator guarantees that a file is read before it is removed.
    for (const QString &name : QDir(floppy).entryList(QDir::Files))
      content[name] = Get(floppy + QLatin1Char('/') + name), QFile::remove(floppy + QLatin1Char('/') + name);
    shelf.push_back(content);
  };
  // Diskettes are numbered from 1, and the number must be one already on the shelf. What lies in
  // the drive is thrown away, not shelved, since the shelf keeps its own copy of the bytes.
  auto putIn = [&](int number) {
    for (const QString &name : QDir(floppy).entryList(QDir::Files))
      QFile::remove(floppy + QLatin1Char('/') + name);
    for (const auto &[name, bytes] : shelf[number - 1])
      Put(floppy + QLatin1Char('/') + name, bytes);
  };

  DisketteUser user;
  // Asked for a target diskette, the user takes out the full one and leaves the drive empty.
  // Otherwise the number is read from the prompt: the text after "nr " up to the next space, so
  // "nr 2 i naciśnij" gives 2.
  user.onQuestion = [&](const QString &text) {
    if (text.contains(QStringLiteral("docelową")))
      takeOut();
    else
      putIn(text.section(QStringLiteral("nr "), 1).section(QLatin1Char(' '), 0, 0).toInt());
  };
  // Two answers serve three diskettes, because the first is already in the drive and the prompts
  // start at nr 2.
  user.Answer(IdOk, QStringLiteral("Włóż dyskietkę docelową nr 2 i naciśnij 'OK' aby kontynuować"));
  user.Answer(IdOk, QStringLiteral("Włóż dyskietkę docelową nr 3"));
  Vars().ProgressEnabled = true;
  ProgressBegin(1, data.size(), QStringLiteral("Kopiowanie"), false, QStringLiteral("Kopiowanie"));
  int64_t counter = 0;
  CopyFileSpanned(P(QStringLiteral("src/DANE.ZPK")), floppy + QStringLiteral("/DANE.ZPK"), false, 0, counter,
                  Progress());
  // The position is a percentage of the size given to ProgressBegin, so 100000 copied bytes show
  // as 100.
  EXPECT_EQ(Progress()->Position(), 100);
  ProgressEnd();
  // No prompt follows the last diskette, so it is still in the drive and has to be shelved by hand
  // before the checks.
  takeOut();
  EXPECT_EQ(counter, data.size());
  ASSERT_EQ(shelf.size(), 3u);
  // The first two markers hold the diskette's number, low byte first, and the last one holds zero,
  // which tells a reader that nothing follows. The length is given because the bytes include
  // zeros, at which a plain C string would end.
  const QByteArray marks[] = {QByteArray("\x01\x00", 2), QByteArray("\x02\x00", 2),
                              QByteArray("\x00\x00", 2)};
  QByteArray joined;
  for (int i = 0; i < 3; ++i) {
    const QString marker = QStringLiteral("disk.%1").arg(i + 1);
    // Exactly two files, the part and its marker. This also proves that the stale disk.9 was
    // removed from the first diskette.
    ASSERT_EQ(shelf[i].size(), 2u) << i;
    EXPECT_EQ(shelf[i][marker], marks[i]) << i;
    joined += shelf[i][QStringLiteral("DANE.ZPK")];
  }
  EXPECT_EQ(shelf[0][QStringLiteral("DANE.ZPK")].size(), 32768);
  EXPECT_EQ(joined, data);

  // Back from the diskettes, following their markers.
  putIn(1);
  user.Answer(IdOk, QStringLiteral("Włóż dyskietkę źródłową nr 2"));
  user.Answer(IdOk, QStringLiteral("Włóż dyskietkę źródłową nr 3"));
  counter = 0;
  CopyFileSpanned(floppy + QStringLiteral("/DANE.ZPK"), P(QStringLiteral("back/DANE.ZPK")), true, 0, counter,
                  nullptr);
  EXPECT_EQ(Get(P(QStringLiteral("back/DANE.ZPK"))), data);
  EXPECT_EQ(user.pendingAnswers(), 0);
  // The markers steer the copy and are not carried over to the target folder.
  EXPECT_FALSE(QFileInfo::exists(P(QStringLiteral("back/disk.1"))));

  // Cancel at the prompt breaks the copy.
  putIn(1);
  // The hook is emptied so that the prompt no longer moves files to the shelf; this part is about
  // the Cancel answer alone.
  user.onQuestion = {};
  user.Answer(IdCancel, QStringLiteral("docelową nr 2"));
  EXPECT_EQ(ErrorText([&] {
              CopyFileSpanned(P(QStringLiteral("src/DANE.ZPK")), floppy + QStringLiteral("/DANE.ZPK"), false,
                              0, counter, nullptr);
            }),
            QStringLiteral("Kopiowanie przerwane przez użytkownika"));
}

// The volume is as short of room as a diskette, 10000 bytes for a file of 40000, but it is not
// removable. Changing it is no way out, so the copy must raise at once, without a prompt and
// without leaving a marker.
TEST_F(FilesTest, SpannedCopyToAFullHardDiskAsksNothing) {
  disks.volumes[P(QStringLiteral("hdd"))] = {10000, false};
  QDir().mkpath(P(QStringLiteral("hdd")));
  Put(P(QStringLiteral("src/A.DB")), RandomData(40000, 1));
  ScriptedUser user;
  int64_t counter = 0;
  const QString target = P(QStringLiteral("hdd/A.DB"));
  EXPECT_EQ(
      ErrorText([&] { CopyFileSpanned(P(QStringLiteral("src/A.DB")), target, false, 0, counter, nullptr); }),
      QStringLiteral("Na dysku jest za mało miejsca (%1)").arg(target));
  EXPECT_TRUE(user.shown().empty());
  EXPECT_FALSE(QFileInfo::exists(P(QStringLiteral("hdd/disk.1"))));
}

TEST_F(FilesTest, CopyAndMoveByMask) {
  Put(P(QStringLiteral("src/A.DB")), "aaaa");
  Put(P(QStringLiteral("src/B.DB")), "bb");
  Put(P(QStringLiteral("src/PDOXUSRS.NET")), "n");
  Put(P(QStringLiteral("dst/A.DB")), "old");
  int64_t counter = 0;
  // Matches the two .DB files, 4 + 2 bytes, hence the counter of 6. The older A.DB in the target
  // is replaced.
  CopyFilesByMask(P(QStringLiteral("src/*.db")), P(QStringLiteral("dst/")), nullptr, counter);
  EXPECT_EQ(counter, 6);
  EXPECT_EQ(Get(P(QStringLiteral("dst/A.DB"))), QByteArray("aaaa"));

  counter = 0;
  // The files named by the two lists are not carried over, but they leave the source as well, and
  // their bytes count: 4 + 2 + 1 gives 7 although A.DB alone arrives.
  MoveFilesByMask(P(QStringLiteral("src/*.*")), P(QStringLiteral("moved/")), nullptr,
                  QStringLiteral(";pdoxusrs.net;"), QStringLiteral("b.db"), counter);
  EXPECT_EQ(counter, 7);
  EXPECT_TRUE(QDir(P(QStringLiteral("src"))).entryList(QDir::Files).isEmpty());
  EXPECT_EQ(QDir(P(QStringLiteral("moved"))).entryList(QDir::Files), QStringList{QStringLiteral("A.DB")});

  // A break seen by the copy loop stops it with the message.
  ScriptedUser user;
  Vars().ProgressEnabled = true;
  ProgressBegin(1, 10, QStringLiteral("Kopiowanie"), false, QStringLiteral("Kopiowanie"));
  // The Yes has to be waiting before the break is requested, for the question whether to stop.
  user.Answer(IdYes);
  Progress()->RequestBreak();
  EXPECT_EQ(ErrorText([&] {
              CopyFilesByMask(P(QStringLiteral("dst/*.*")), P(QStringLiteral("x/")), Progress(), counter);
            }),
            QStringLiteral("Kopiowanie przerwane przez użytkownika"));
  ProgressEnd();
}

TEST_F(FilesTest, CopyWithReport) {
  Put(P(QStringLiteral("src/A.DB")), "new-a");
  Put(P(QStringLiteral("src/B.PX")), "new-b");
  Put(P(QStringLiteral("dst/A.DB")), "old-a");
  {
    ScriptedUser user;
    // With the fourth argument true a file that is already in the target is left as it is. That
    // counts as success: the call returns true and the box says that everything was copied, while
    // A.DB keeps its old content.
    EXPECT_TRUE(CopyFilesWithReport(P(QStringLiteral("src/")), P(QStringLiteral("dst")),
                                    QStringLiteral("*.*"), true, {}, true));
    EXPECT_EQ(user.texts(), QStringList{QStringLiteral("OK. Wszystkie pliki skopiowane")});
  }
  EXPECT_EQ(Get(P(QStringLiteral("dst/A.DB"))), QByteArray("old-a"));
  EXPECT_EQ(Get(P(QStringLiteral("dst/B.PX"))), QByteArray("new-b"));

  // The given name replaces the base name and the extension stays, so A.DB becomes KOPIA.DB and
  // B.PX becomes KOPIA.PX. With the last argument false no box is shown.
  EXPECT_TRUE(CopyFilesWithReport(P(QStringLiteral("src")), P(QStringLiteral("dst")), QStringLiteral("*.*"),
                                  false, QStringLiteral("KOPIA"), false));
  EXPECT_EQ(Get(P(QStringLiteral("dst/KOPIA.DB"))), QByteArray("new-a"));
  EXPECT_EQ(Get(P(QStringLiteral("dst/KOPIA.PX"))), QByteArray("new-b"));

  // A file that cannot be replaced is a failure, told or not.
  QDir().mkpath(P(QStringLiteral("dst2/B.PX/x")));
  EXPECT_FALSE(CopyFilesWithReport(P(QStringLiteral("src")), P(QStringLiteral("dst2")), QStringLiteral("*.*"),
                                   false, {}, false));
  ScriptedUser user;
  EXPECT_FALSE(CopyFilesWithReport(P(QStringLiteral("src")), P(QStringLiteral("dst2")), QStringLiteral("*.*"),
                                   false, {}, true));
  EXPECT_EQ(user.texts(),
            QStringList{QStringLiteral("Nie wszystkie pliki skopiowane\r\n\r\nBłąd kopiowania pliku: B.PX")});
}

TEST_F(FilesTest, TempFoldersAreNewAndPrivate) {
  const QByteArray saved = qgetenv("TMPDIR");
  // Leads the new folders into the fixture's own folder, which is deleted with the test. The
  // variable belongs to the whole process, so it is set back before the first check.
  qputenv("TMPDIR", QFile::encodeName(P(QStringLiteral("t"))));
  QDir().mkpath(P(QStringLiteral("t")));
  const QString a = CreateTempDir();
  const QString b = CreatePrivateDir();
  qputenv("TMPDIR", saved);
  EXPECT_NE(a, b);
  // Under the temporary folder comes one folder for each user, ending in the numeric user id, and
  // in it a folder named with eight random letters from A to Y.
  EXPECT_TRUE(QRegularExpression(QStringLiteral("/dezozore-\\d+/[A-Y]{8}$")).match(a).hasMatch())
      << a.toStdString();
  struct stat st {};
  ASSERT_EQ(::stat(QFile::encodeName(a).constData(), &st), 0);
  // No rights for group or others: working files stay unreadable for other users of the machine.
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_EQ(RandomLetters().size(), 8);

  Put(a + QStringLiteral("/sub/x.txt"), "x");
  // RemoveTempDir takes no argument and deletes the folder named by WorkDir with its content, so
  // WorkDir must point at the new folder first. It is cleared afterwards because that folder is
  // gone.
  Vars().WorkDir = a;
  RemoveTempDir();
  Vars().WorkDir.clear();
  EXPECT_FALSE(QFileInfo::exists(a));
  RemovePrivateDir(b);
  EXPECT_FALSE(QFileInfo::exists(b));

  // A base folder that is not ours alone is refused.
  QDir().mkpath(P(QStringLiteral("u")));
  // A symbolic link stands under the very name the user's base folder would have. Following it
  // would put the private files wherever the link leads, so the call must fail instead.
  ASSERT_TRUE(
      QFile::link(P(QStringLiteral("elsewhere")), P(QStringLiteral("u/dezozore-%1").arg(::getuid()))));
  qputenv("TMPDIR", QFile::encodeName(P(QStringLiteral("u"))));
  const QString text = ErrorText([] { CreateTempDir(); });
  qputenv("TMPDIR", saved);
  EXPECT_TRUE(text.startsWith(QStringLiteral("Błąd utworzenia katalogu tymczasowego (")))
      << text.toStdString();
}

// The limit folder "/" contains the rooted paths of the table, so a refusal must come from the
// guard for roots or for system folders and not from the limit. Home, /usr and /etc are real
// folders: with a guard loosened, this test would go on to delete them on the machine that runs
// it.
TEST_F(FilesTest, DeleteDirTreeGuards) {
  struct Case {
    QString folder, message;
  } refused[] = {
      {QStringLiteral("C:\\"), QStringLiteral("Nie można usunąć katalogu głównego na dysku C:")},
      {QStringLiteral("d:"), QStringLiteral("Nie można usunąć katalogu głównego na dysku D:")},
      {QStringLiteral("c:\\windows\\"), QStringLiteral("Are you crazy?!")},
      {QStringLiteral("/"), QStringLiteral("Nie można usunąć katalogu głównego na dysku /")},
      {QDir::homePath(), QStringLiteral("Are you crazy?!")},
      {QStringLiteral("/usr"), QStringLiteral("Are you crazy?!")},
      {QStringLiteral("/etc/"), QStringLiteral("Are you crazy?!")},
  };
  for (const Case &c : refused)
    EXPECT_EQ(ErrorText([&] { DeleteDirTree(c.folder, QStringLiteral("/")); }), c.message)
        << c.folder.toStdString();
  // A file system mounted inside the allowed folder is a root too and is refused as one. The check
  // is skipped on systems without this folder.
  if (QFileInfo(QStringLiteral("/dev/shm")).isDir()) {
    EXPECT_EQ(ErrorText([] { DeleteDirTree(QStringLiteral("/dev/shm"), QStringLiteral("/dev")); }),
              QStringLiteral("Nie można usunąć katalogu głównego na dysku /dev/shm"));
  }

  Put(P(QStringLiteral("work/a.txt")), "a");
  Put(P(QStringLiteral("work/sub/deep/b.txt")), "b");
  Put(P(QStringLiteral("keep/k.txt")), "k");
  // Two links to the same folder: one lies inside the tree to be deleted, the other is itself
  // passed as the folder to delete.
  ASSERT_TRUE(QFile::link(P(QStringLiteral("keep")), P(QStringLiteral("work/link"))));
  ASSERT_TRUE(QFile::link(P(QStringLiteral("keep")), P(QStringLiteral("worklink"))));
  EXPECT_EQ(ErrorText([&] { DeleteDirTree(P(QStringLiteral("keep")), P(QStringLiteral("work"))); }),
            QStringLiteral("Nie można usunąć katalogu %1 (leży poza katalogiem %2)")
                .arg(P(QStringLiteral("keep")), P(QStringLiteral("work"))));
  // A link given as the folder is refused although it lies within the limit. Just the refusal is
  // checked, not its wording.
  EXPECT_NE(ErrorText([&] { DeleteDirTree(P(QStringLiteral("worklink")), P(QString())); }),
            QStringLiteral("<no error>"));
  // The folder is the limit itself, written with a trailing slash. It is emptied but stays, as the
  // program goes on using it.
  DeleteDirTree(P(QStringLiteral("work/")), P(QStringLiteral("work")));
  EXPECT_TRUE(QFileInfo(P(QStringLiteral("work"))).isDir());
  // QDir::System makes the listing include broken links, so a leftover link would be noticed too.
  EXPECT_TRUE(QDir(P(QStringLiteral("work")))
                  .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System)
                  .isEmpty());
  EXPECT_EQ(Get(P(QStringLiteral("keep/k.txt"))), QByteArray("k")); // the link went, not its target
  DeleteDirTree(QString(), QString());                              // an empty path does nothing
}

TEST_F(FilesTest, SmallConversions) {
  // The result is pixels * dpi / 96, with halves going to the even number: 110 * 120 / 96 = 137.5
  // gives 138, but 3 * 144 / 96 = 4.5 gives 4. 7 * 72 / 96 = 5.25 gives 5.
  struct Scale {
    int pixels, dpi, result;
  } scales[] = {{110, 120, 138}, {3, 144, 4}, {1, 144, 2}, {100, 96, 100}, {7, 72, 5}};
  for (const Scale &s : scales)
    EXPECT_EQ(ScaleToScreen(s.pixels, s.dpi), s.result) << s.pixels << "@" << s.dpi;
  SetScreenPixelsPerInch(120);
  EXPECT_EQ(ScaleToScreen(110), 138);
  // The setting outlives the test, so it goes back to 96, the value at which sizes do not change.
  SetScreenPixelsPerInch(96);

  // Day, month and year in that order, with dashes. Single digits and spaces around the text are
  // accepted; 29 February passes in 2012 but not in 2011. An invalid QDate marks a row that must
  // raise.
  struct Date {
    const char *text;
    QDate date;
  } dates[] = {{"05-11-2010", QDate(2010, 11, 5)},
               {"5-1-2010", QDate(2010, 1, 5)},
               {" 29-02-2012 ", QDate(2012, 2, 29)},
               {"29-02-2011", QDate()},
               {"2010-11-05", QDate()},
               {"05.11.2010", QDate()},
               {"", QDate()}};
  for (const Date &d : dates) {
    const QString text = QString::fromUtf8(d.text);
    if (d.date.isValid()) {
      EXPECT_EQ(StrToDateDMY(text), d.date) << d.text;
    } else {
      EXPECT_EQ(ErrorText([&] { StrToDateDMY(text); }),
                QStringLiteral("'%1' nie jest poprawną datą").arg(text));
    }
  }

  EXPECT_EQ(GetFileVersion(P(QStringLiteral("nie-ma"))), QString());
  Put(P(QStringLiteral("plik.exe")), "MZ");
  // The file begins like a program but holds nothing more. Having no version is not an error and
  // gives an empty text, the same as a missing file.
  EXPECT_EQ(GetFileVersion(P(QStringLiteral("plik.exe"))), QString());
  EXPECT_FALSE(GetFileVersion(QStringLiteral("/proc/self/exe")).isEmpty());
  // The version part is empty for this file, which is why the expected text begins with the space
  // that separates it from the date.
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^ \\d\\d-\\d\\d-\\d{4} \\d\\d:\\d\\d:\\d\\d$"))
                  .match(FileVersionAndDate(P(QStringLiteral("plik.exe"))))
                  .hasMatch());
  // The number differs between machines, so the test asks just that it is not negative and comes
  // out the same twice.
  EXPECT_GE(GetSystemVolumeSerial(), 0);
  EXPECT_EQ(GetSystemVolumeSerial(), GetSystemVolumeSerial());
}

TEST_F(FilesTest, CompressFolderLeavesOutListedExtensions) {
  Put(P(QStringLiteral("dane/A.DB")), "aaa");
  Put(P(QStringLiteral("dane/PROGRAM.EXE")), "exe");
  Put(P(QStringLiteral("dane/strona.html")), "<p>");
  Put(P(QStringLiteral("dane/strona.htm")), "<p>");
  Put(P(QStringLiteral("dane/SUB/B.DB")), "bb");
  const QString archive = P(QStringLiteral("arch/kopia.sqx"));
  // The extensions are compared whole and without regard to case: ".exe" drops PROGRAM.EXE, but
  // ".htm" does not drop strona.html. The archive's folder does not exist yet and is created by
  // the call. Subfolders are packed too and get an entry of their own.
  CompressFolderSqx(P(QStringLiteral("dane")), archive, QStringLiteral(";.exe;.ex_;.htm;.pdf;"));
  QStringList names;
  QByteArray b;
  for (const ZipEntry &e : ReadZipEntries(archive)) {
    names << e.name;
    if (e.name == QLatin1String("SUB/B.DB"))
      b = e.data;
  }
  names.sort();
  EXPECT_EQ(names, (QStringList{QStringLiteral("A.DB"), QStringLiteral("SUB"), QStringLiteral("SUB/B.DB"),
                                QStringLiteral("strona.html")}));
  EXPECT_EQ(b, QByteArray("bb"));

  // A backup that cannot be made says so.
  QDir().mkpath(P(QStringLiteral("arch/zajete.sqx/w_srodku")));
  EXPECT_THROW(CompressFolderSqx(P(QStringLiteral("dane")), P(QStringLiteral("arch/zajete.sqx")), QString()),
               Error);
}

// What the program makes in a database folder the second user of the group must be able to write,
// also when the session that started the program had the usual mask 022.
TEST(FileModes, TheProgramsFilesAndFoldersAreTheGroupsWhateverTheMask) {
  // Under the mask 022 new files would be 0644 and folders 0755, and the expected modes would
  // fail. The wanted 0660 and 0770 are what the mask 007 leaves of 0666 and 0777. What is to be
  // checked has to be made before the masks are put back.
  const mode_t before = ::umask(022);
  const unsigned session = RestrictNewFilesToOwnerAndGroup();
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString root = dir.path();
  ASSERT_TRUE(QDir().mkpath(root + QStringLiteral("/DANE.1/ARCHIWUM")));
  ASSERT_TRUE(QDir().mkpath(root + QStringLiteral("/TEMP/1")));
  ASSERT_TRUE(QDir().mkpath(root + QStringLiteral("/BIN")));
  IniFile(root + QStringLiteral("/BIN/program.ini"))
      .WriteString(QStringLiteral("A"), QStringLiteral("b"), QStringLiteral("c"));
  DrawCounterId(root + QStringLiteral("/DANE.1"), QStringLiteral("KONTRAH.DB"), 0, 1);
  { LockFile lock(root + QStringLiteral("/DANE.1/dane.lck"), QStringLiteral("ADMIN")); }
  // The one exception: a file marked private before its first write stays closed to the group as
  // well, hence 0600 below.
  IniFile secret(root + QStringLiteral("/BIN/hasla.ini"));
  secret.SetPrivate(true);
  secret.WriteString(QStringLiteral("A"), QStringLiteral("b"), QStringLiteral("c"));
  RestoreNewFileMask(session);
  ::umask(before);

  // A missing file gives -1, which equals no expected mode, so it fails under its own name. The
  // mask 07777 keeps the set-id and sticky bits, and a mode with one of them set does not pass
  // either.
  auto mode = [&](const char *name) {
    struct stat st {};
    if (::stat(QFile::encodeName(root + QLatin1Char('/') + QLatin1String(name)).constData(), &st) != 0)
      return -1;
    return int(st.st_mode & 07777);
  };
  const std::pair<const char *, int> expected[] = {{"BIN/program.ini", 0660}, {"DANE.1/KONTRAH.INC", 0660},
                                                   {"DANE.1/dane.lck", 0660}, {"DANE.1/dane.lck.who", 0660},
                                                   {"DANE.1/ARCHIWUM", 0770}, {"TEMP", 0770},
                                                   {"TEMP/1", 0770},          {"BIN/hasla.ini", 0600}};
  for (const auto &[name, want] : expected)
    EXPECT_EQ(mode(name), want) << name << " " << std::oct << mode(name);
}

} // namespace
} // namespace dz
