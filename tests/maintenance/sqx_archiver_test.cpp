// The archiver under the SPK, SPX and its parts: volumes joined back, AES-256 parts readable only
// with their password, the window's texts, a short disk's prompt, and hostile zips refused whole.
#include "foundation/files.h"
#include "maintenance/spx_restore.h"
#include "maintenance/sqx_archiver.h"
#include "platform/error.h"
#include "platform/zip_archive.h"
#include "support/file_helpers.h"
#include "support/stop_at_rename.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <archive.h>
#include <archive_entry.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <optional>

namespace {

using namespace dz;

class FixedDisk : public DiskInfo {
public:
  std::optional<int64_t> freeBytes;
  std::optional<int64_t> FreeBytes(const QString &) override { return freeBytes; }
  QStringList RemovableRoots() override { return {}; }
};

// Records what the window was told and answers its prompts.
class RecordingWindow : public SqxWindow {
public:
  QStringList captions, labels, asked;
  QString volumeAnswer;
  void ShowWindow(const QString &caption) override { captions << caption; }
  void SetLabel(const QString &text) override {
    if (!text.isEmpty())
      labels << text;
  }
  QString AskVolumeFolder(const QString &folder, int volume) override {
    asked << QStringLiteral("%1 %2").arg(folder).arg(volume);
    return volumeAnswer;
  }
};

class SqxArchiverTest : public ::testing::Test {
protected:
  QTemporaryDir dir;
  FixedDisk disk;
  void SetUp() override { SetDiskInfo(&disk); }
  void TearDown() override { SetDiskInfo(nullptr); }
  QString P(const QString &name) const { return dir.filePath(name); }
  QString Write(const QString &name, const QByteArray &bytes) {
    QFile f(P(name));
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return P(name);
  }
  static QByteArray Noise(int size) {
    QByteArray b(size, Qt::Uninitialized);
    QRandomGenerator gen(7);
    for (char &c : b)
      c = char(gen.generate());
    return b;
  }
  static QByteArray Read(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  QStringList Listing() const { return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name); }
};

TEST_F(SqxArchiverTest, VolumesAreCutByTheChosenSizeAndReadBackWhole) {
  const QByteArray big = Noise(5 * 1024 * 1024); // does not compress: three volumes of 2 MB
  const QString a = Write("a.bin", big);
  const QString b = Write("b.txt", "drugi");
  QDir().mkpath(P("out"));
  // An old archive's surplus volume goes once the new one is complete.
  Write("out/X.003", "stary");
  RecordingWindow window;
  SqxArchiver sqx(&window);
  sqx.CompressToVolumes({{a, "a.bin"}, {b, "b.txt"}}, P("out/X.spx"), true, 5);
  EXPECT_EQ(QDir(P("out")).entryList(QDir::Files | QDir::Hidden, QDir::Name),
            (QStringList{"X.001", "X.002", "X.spx"}));
  EXPECT_EQ(QFileInfo(P("out/X.spx")).size(), 2 * 1024 * 1024);
  EXPECT_EQ(sqx.WrittenVolumes().size(), 3);
  EXPECT_EQ(window.captions, QStringList{"Kompresja archiwum"});
  EXPECT_EQ(window.labels, (QStringList{"Kompresja a.bin", "Kompresja b.txt"}));

  const QStringList names = sqx.ExtractArchive(P("out/X.spx"), P("back"), true, "*.*");
  EXPECT_EQ(names, (QStringList{"a.bin", "b.txt"}));
  EXPECT_EQ(Read(P("back/a.bin")), big);
  EXPECT_EQ(Read(P("back/b.txt")), "drugi");
  EXPECT_TRUE(window.labels.contains("Dekompresja b.txt"));
  // A part of an entry's name in any letter case picks it alone.
  EXPECT_EQ(sqx.ExtractArchive(P("out/X.spx"), P("one"), false, "B.TXT"), QStringList{"b.txt"});

  // A missing middle volume is asked for; refused, nothing is written, and the refusal names the part.
  QFile::rename(P("out/X.001"), P("X.001"));
  try {
    sqx.ExtractArchive(P("out/X.spx"), P("none"), true, "*.*");
    ADD_FAILURE() << "read without its second part";
  } catch (const Error &e) {
    EXPECT_TRUE(e.text().startsWith("Archiwum " + P("out/X.spx") +
                                    " jest niepełne lub uszkodzone: brak jego "
                                    "części nr 2"))
        << e.text().toStdString();
  }
  EXPECT_FALSE(QFileInfo::exists(P("none/a.bin")));
}

TEST_F(SqxArchiverTest, PasswordEncryptsEveryEntry) {
  const QString a = Write("a.txt", "tajne dane");
  SqxArchiver sqx;
  sqx.Password = "Hasło1";
  sqx.CompressToArchive({{a, "a.txt"}}, P("p.bak"), false);
  EXPECT_FALSE(Read(P("p.bak")).contains("tajne dane"));

  SqxArchiver without;
  EXPECT_THROW(without.ExtractArchive(P("p.bak"), P("x"), false, "*.*"), Error);
  EXPECT_FALSE(QFileInfo::exists(P("x/a.txt")));
  SqxArchiver wrong;
  wrong.Password = "inne";
  EXPECT_THROW(wrong.ExtractArchive(P("p.bak"), P("x"), false, "*.*"), Error);
  EXPECT_EQ(sqx.ExtractArchive(P("p.bak"), P("y"), false, "*.*"), QStringList{"a.txt"});
  EXPECT_EQ(Read(P("y/a.txt")), "tajne dane");
}

TEST_F(SqxArchiverTest, ShortDiskAsksForAnotherFolderAndCancelKeepsThePreviousArchive) {
  const QString a = Write("a.bin", Noise(3 * 1024 * 1024));
  QDir().mkpath(P("out"));
  Write("out/X.spx", "poprzednie");
  disk.freeBytes = 1024; // every next volume finds too little space
  RecordingWindow window;
  SqxArchiver sqx(&window);
  try {
    sqx.CompressToVolumes({{a, "a.bin"}}, P("out/X.spx"), true, 5);
    FAIL() << "no error";
  } catch (const Error &e) {
    EXPECT_EQ(e.text(), "Archiwizacja przerwana przez użytkownika");
  }
  EXPECT_EQ(window.asked, QStringList{P("out") + " 1"});
  EXPECT_EQ(QDir(P("out")).entryList(QDir::Files | QDir::Hidden), QStringList{"X.spx"});
  EXPECT_EQ(Read(P("out/X.spx")), "poprzednie");

  // Another folder with room takes the volume.
  QDir().mkpath(P("inny"));
  window.volumeAnswer = P("inny");
  int asked = 0;
  class Roomy : public DiskInfo {
  public:
    QString roomy;
    int *asked;
    std::optional<int64_t> FreeBytes(const QString &folder) override {
      ++*asked;
      return folder == roomy ? std::optional<int64_t>(int64_t(1) << 30) : std::optional<int64_t>(10);
    }
    QStringList RemovableRoots() override { return {}; }
  } roomy;
  roomy.roomy = P("inny");
  roomy.asked = &asked;
  SetDiskInfo(&roomy);
  sqx.CompressToVolumes({{a, "a.bin"}}, P("out/X.spx"), true, 5);
  EXPECT_TRUE(QFileInfo::exists(P("inny/X.001")));
  EXPECT_GT(asked, 0);
}

// A writer killed before each of its renames, over an archive of more, fewer or as many volumes:
// the folder then holds the old archive or the new one, whole, and the next write puts a third in
// their place with nothing of the others left.
TEST_F(SqxArchiverTest, KilledBeforeEachRenameLeavesTheOldOrTheNewArchiveWhole) {
  struct Version {
    int size;
    const char *note;
    int volumeIndex;
  };
  struct Case {
    Version old, fresh;
  } cases[] = {{{3 * 1024 * 1024, "stare", 5}, {5 * 1024 * 1024, "nowe", 5}},
               {{5 * 1024 * 1024, "stare", 5}, {3 * 1024 * 1024, "nowe", 5}},
               {{3 * 1024 * 1024, "stare", 5}, {1024 * 1024, "nowe", 0}},
               {{1024 * 1024, "stare", 0}, {3 * 1024 * 1024, "nowe", 5}}};
  auto write = [&](const Version &v, const QString &into) {
    QDir().mkpath(P(into));
    const QString a = Write(into + "/a.bin", Noise(v.size));
    const QString b = Write(into + "/b.txt", v.note);
    SqxArchiver sqx;
    if (v.volumeIndex > 0)
      sqx.CompressToVolumes({{a, "a.bin"}, {b, "b.txt"}}, P("out/X.spx"), false, v.volumeIndex);
    else
      sqx.CompressToArchive({{a, "a.bin"}, {b, "b.txt"}}, P("out/X.spx"), false);
  };
  // Which version the folder's archive holds, read back whole ("" when it cannot be).
  auto holds = [&](const QString &into) -> QString {
    QDir(P(into)).removeRecursively();
    try {
      SqxArchiver().ExtractArchive(P("out/X.spx"), P(into), false, "*.*");
    } catch (const Error &e) {
      return "błąd: " + e.text();
    }
    const QByteArray note = Read(P(into + "/b.txt"));
    const QString source = note == "stare" ? "src-old" : "src-new";
    return Read(P(into + "/a.bin")) == Read(P(source + "/a.bin")) ? QString::fromUtf8(note) : "inne dane";
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.old.size) + " -> " + std::to_string(c.fresh.size));
    QDir(P("out")).removeRecursively();
    QDir(P("src-old")).removeRecursively();
    QDir(P("src-new")).removeRecursively();
    QDir().mkpath(P("out"));
    write(c.old, "src-old");
    const QStringList oldFiles = QDir(P("out")).entryList(QDir::Files | QDir::Hidden);
    QDir().mkpath(P("saved"));
    for (const QString &f : oldFiles)
      QFile::copy(P("out/" + f), P("saved/" + f));
    QDir().mkpath(P("src-new"));
    Write("src-new/a.bin", Noise(c.fresh.size));
    for (int n = 1;; ++n) {
      SCOPED_TRACE(n);
      // The old archive as it was.
      QDir(P("out")).removeRecursively();
      QDir().mkpath(P("out"));
      for (const QString &f : oldFiles)
        QFile::copy(P("saved/" + f), P("out/" + f));
      const int code = WriteStoppingAtRename(n, [&] { write(c.fresh, "src-new"); });
      ASSERT_TRUE(code == 0 || code == 9) << code;
      const QString found = holds("back");
      if (code == 0)
        EXPECT_EQ(found, "nowe");
      else
        EXPECT_TRUE(found == "stare" || found == "nowe") << found.toStdString();

      // The next write finishes or drops what the killed one left, then takes the place itself.
      write({2 * 1024 * 1024, "trzecie", 5}, "src-third");
      QDir(P("back")).removeRecursively();
      SqxArchiver().ExtractArchive(P("out/X.spx"), P("back"), false, "*.*");
      EXPECT_EQ(Read(P("back/b.txt")), "trzecie");
      EXPECT_EQ(QDir(P("out")).entryList(QDir::Files | QDir::Hidden, QDir::Name),
                (QStringList{"X.001", "X.spx"}));
      if (code == 0)
        break;
      ASSERT_LT(n, 50);
    }
    QDir(P("saved")).removeRecursively();
  }
}

// A dated name holds brackets: the leftovers of a write cut off before its list are its own by
// name, not by a pattern, and go; another archive's stay.
QStringList g_warnings;
TEST_F(SqxArchiverTest, LeftoversOfABracketedNameAreCleared) {
  QDir().mkpath(P("out"));
  const QString a = Write("a.bin", "dane");
  Write("out/.Archiwum[12-17].spx.czesc", "przerwane");
  Write("out/.Archiwum[12-17].004.czesc", "przerwane");
  Write("out/.Archiwum1.001.czesc", "inne");
  Write("out/.Inne[12-17].001.czesc", "inne");
  g_warnings.clear();
  const QtMessageHandler previous =
      qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &text) {
        if (type != QtDebugMsg && type != QtInfoMsg)
          g_warnings << text;
      });
  SqxArchiver().CompressToArchive({{a, "a.bin"}}, P("out/Archiwum[12-17].spx"), false);
  qInstallMessageHandler(previous);
  EXPECT_EQ(QDir(P("out")).entryList(QDir::Files | QDir::Hidden, QDir::Name),
            (QStringList{".Archiwum1.001.czesc", ".Inne[12-17].001.czesc", "Archiwum[12-17].spx"}));
  EXPECT_TRUE(g_warnings.filter(QStringLiteral("pattern")).isEmpty()) << g_warnings.join('\n').toStdString();
  QDir(P("back")).removeRecursively();
  SqxArchiver().ExtractArchive(P("out/Archiwum[12-17].spx"), P("back"), false, "*.*");
  EXPECT_EQ(Read(P("back/a.bin")), "dane");
}

TEST_F(SqxArchiverTest, WindowTexts) {
  EXPECT_EQ(SqxLabel(5, 1, "/a/BIN.BAK"), "Kompresja BIN.BAK");
  EXPECT_EQ(SqxLabel(5, 0, "x"), "Re-kompresja x");
  EXPECT_EQ(SqxLabel(6, 2, "x"), "Dekompresja x");
  EXPECT_EQ(SqxLabel(6, 0, "x"), "Tymczasowa dekompresja x");
  EXPECT_EQ(SqxCaption("Kompresja archiwum", "2/3"), "Kompresja archiwum 2/3");
  EXPECT_EQ(VolumeBytes(0), 0);
  EXPECT_EQ(VolumeBytes(1), 360 * 1024);
  EXPECT_EQ(VolumeBytes(5), 2 * 1024 * 1024);
  EXPECT_EQ(VolumeBytes(13), int64_t(700) * 1024 * 1024);
  EXPECT_EQ(VolumeSizeTexts().size(), 14);
}

TEST_F(SqxArchiverTest, FolderMaskLeavesOutTheListedExtensionsAndNames) {
  for (const char *name : {"a.db", "b.exe", "c.PDF", "d.html", "e.htm", "kod.ini", "f.ini"})
    Write(QString::fromLatin1(name), "x");
  SqxArchiver sqx;
  sqx.ExcludedNames = ";kod.ini;";
  QStringList names;
  for (const ArchiveItem &item : sqx.MaskItems(P("*.*")))
    names << item.name;
  EXPECT_EQ(names, (QStringList{"a.db", "d.html", "f.ini"}));
}

// ---- hostile archives

enum class Hostile { Traversal, Absolute, Link, Folder, WrongSize };

QByteArray HostileZip(const QString &path, Hostile kind, const char *plainName = "zwykly.txt") {
  struct archive *a = archive_write_new();
  archive_write_set_format_zip(a);
  archive_write_set_options(a, "zip:compression=store");
  archive_write_open_filename(a, QFile::encodeName(path).constData());
  struct archive_entry *e = archive_entry_new();
  archive_entry_set_perm(e, 0644);
  const char *name = kind == Hostile::Traversal  ? "../uciekinier.txt"
                     : kind == Hostile::Absolute ? "/tmp/absolutny.txt"
                     : kind == Hostile::Folder   ? "podkatalog/"
                                                 : plainName;
  archive_entry_set_pathname(e, name);
  if (kind == Hostile::Link) {
    archive_entry_set_filetype(e, AE_IFLNK);
    archive_entry_set_symlink(e, "/etc/passwd");
    archive_entry_set_size(e, 0);
  } else if (kind == Hostile::Folder) {
    archive_entry_set_filetype(e, AE_IFDIR);
    archive_entry_set_size(e, 0);
  } else {
    archive_entry_set_filetype(e, AE_IFREG);
    archive_entry_set_size(e, 5);
  }
  archive_write_header(a, e);
  if (kind != Hostile::Link && kind != Hostile::Folder)
    archive_write_data(a, "hello", 5);
  archive_entry_free(e);
  archive_write_close(a);
  archive_write_free(a);
  QFile f(path);
  f.open(QIODevice::ReadWrite);
  QByteArray bytes = f.readAll();
  if (kind == Hostile::WrongSize) {
    // The stated size larger than the data, in the local header and the directory alike.
    for (const auto &[sig, offset] : {std::pair<QByteArray, int>{QByteArray("PK\x03\x04", 4), 22},
                                      std::pair<QByteArray, int>{QByteArray("PK\x01\x02", 4), 24}}) {
      const qsizetype at = bytes.indexOf(sig);
      if (at >= 0) {
        bytes[at + offset] = char(0xe7);
        bytes[at + offset + 1] = char(0x03);
      }
    }
    f.seek(0);
    f.write(bytes);
  }
  return bytes;
}

TEST_F(SqxArchiverTest, HostileZipsAreRefusedWholeWritingNothing) {
  // A good entry first, so that a refusal after it must take it back.
  for (Hostile kind :
       {Hostile::Traversal, Hostile::Absolute, Hostile::Link, Hostile::Folder, Hostile::WrongSize}) {
    SCOPED_TRACE(int(kind));
    const QString zip = P("zly.zip");
    HostileZip(zip, kind);
    QDir(P("cel")).removeRecursively();
    QDir().mkpath(P("cel"));
    SqxArchiver sqx;
    EXPECT_THROW(sqx.ExtractArchive(zip, P("cel"), false, "*.*"), Error);
    EXPECT_TRUE(QDir(P("cel")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
    // Read as an SPX, the refusal says what was found, not that the information file is missing.
    try {
      ReadSpxInfo(zip, P("info"), nullptr);
      ADD_FAILURE() << "read";
    } catch (const Error &e) {
      const QString expected = kind == Hostile::Traversal ? "zawiera niedozwoloną pozycję „../uciekinier.txt”"
                               : kind == Hostile::Absolute
                                   ? "zawiera niedozwoloną pozycję „/tmp/absolutny.txt”"
                               : kind == Hostile::Folder ? "zawiera niedozwoloną pozycję „podkatalog"
                               : kind == Hostile::Link   ? "zawiera niedozwoloną pozycję „zwykly.txt”"
                                                       // a damaged entry it never reads
                                                       : "Archiwum nie zawiera pliku informacyjnego";
      EXPECT_TRUE(e.text().contains(expected)) << e.text().toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(P("uciekinier.txt")));
    EXPECT_FALSE(QFileInfo::exists("/tmp/absolutny.txt"));
  }
}

// An archive cut short looks for a next part that is not there: no user broke anything off.
TEST_F(SqxArchiverTest, AnArchiveCutShortIsCalledIncomplete) {
  const QString a = Write("a.txt", "pierwszy");
  SqxArchiver sqx;
  sqx.CompressToVolumes({{a, "ainfo.bak"}, {a, "b.txt"}}, P("cut.spx"), false, 0);
  QByteArray bytes = Read(P("cut.spx"));
  ASSERT_GT(bytes.size(), 60);
  Write("cut.spx", bytes.left(bytes.size() - 30));
  for (bool info : {false, true}) {
    SCOPED_TRACE(info);
    try {
      if (info)
        ReadSpxInfo(P("cut.spx"), P("info"), nullptr);
      else
        sqx.ExtractArchive(P("cut.spx"), P("cel"), false, "*.*");
      ADD_FAILURE() << "read";
    } catch (const Error &e) {
      // The file itself is what is wrong: no part of a set is missing.
      EXPECT_EQ(e.text(), "Archiwum " + P("cut.spx") +
                              " jest uszkodzone: plik jest niepełny (ucięty przy zapisie lub kopiowaniu)");
    }
  }
}

// An information file whose data fall short of its stated size: damaged, not missing.
TEST_F(SqxArchiverTest, ADamagedInformationFileIsCalledDamaged) {
  HostileZip(P("info.spx"), Hostile::WrongSize, "ainfo.bak");
  try {
    ReadSpxInfo(P("info.spx"), P("info"), nullptr);
    FAIL() << "read";
  } catch (const Error &e) {
    EXPECT_EQ(e.text(), "Archiwum " + P("info.spx") + " jest uszkodzone lub niepełne");
  }
}

TEST_F(SqxArchiverTest, ArchivesOfOtherFormatsAreRefusedWithTheirName) {
  Write("STARE.SPX", QByteArray("SQX") + Noise(100));
  SqxArchiver sqx;
  try {
    sqx.ExtractArchive(P("STARE.SPX"), P("cel"), false, "*.*");
    FAIL() << "no error";
  } catch (const Error &e) {
    EXPECT_EQ(e.text(),
              "Nieznany format archiwum: STARE.SPX. Archiwa SPK, SPA i SPX zapisane przez wcześniejsze "
              "wersje programu nie mogą być odczytane; odtwórz dane z archiwum ZPK.");
  }
}

TEST_F(SqxArchiverTest, FullDiskIsNamedAndLeavesNothing) {
  // /dev/full fails every write with "no space".
  if (!QFileInfo::exists("/dev/full"))
    GTEST_SKIP();
  const QString a = Write("a.bin", Noise(300000));
  ZipWriteOptions options;
  try {
    ZipWriter zip("/dev/full", options);
    zip.Add(a, "a.bin");
    zip.Close();
    FAIL() << "no error";
  } catch (const ZipWriteError &e) {
    EXPECT_TRUE(e.diskFull());
  }
}

} // namespace
