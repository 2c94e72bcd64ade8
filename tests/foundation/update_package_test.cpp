// The update package and the service's version lines: the lines read at their fixed places (an
// HTML page is no version line), the maker's signature (a changed byte, another key, no signature
// or no trusted key refuse the file), the manifest (read alone), the unpacking of plain files only,
// a zip without its central directory refused, the all-or-nothing replacement of the program's
// files that keeps the old ones as "<name>.old", and the journal that undoes an installation cut off.
#include "foundation/update_package.h"
#include "platform/error.h"
#include "support/update_service.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

using namespace dz;
using namespace dz::test;

TEST(UpdateVersionLines, KeysAndLinesAreReadAtTheirPlaces) {
  EXPECT_EQ(VersionKey("4.01.78 z dnia"), "4.01.078");
  EXPECT_EQ(VersionKey("4.01.100 z dnia"), "4.01.100");
  EXPECT_EQ(VersionKey("4.01.9"), "4.01.009");
  EXPECT_LT(VersionKey("4.01.9"), VersionKey("4.01.10"));

  const auto v = ParseVersionLine("4.01.080 z dnia 12-12-2026 godz.10:20:30 (data wydania)");
  ASSERT_TRUE(v);
  EXPECT_EQ(v->text, "4.01.080 z dnia 12-12-2026 godz.10:20:30");
  EXPECT_EQ(v->key, "4.01.080");
  EXPECT_EQ(v->when, QDateTime(QDate(2026, 12, 12), QTime(10, 20, 30)));

  const char *bad[] = {
      "<html><body>Strona portalu</body></html>",
      "4.01.080 z dnia 12-12-2026 godz.10:20:30",       // no "(data"
      "4.01.080 z dnia 31-02-2026 godz.10:20:30 (data", // no such day
      "4.01.080 z dnia 1x-12-2026 godz.10:20:30 (data",
      "wersja z dnia 12-12-2026 godz.10:20:30 (data",
      "4.01.080 godz.10:20:30 (data",
      "(data",
  };
  for (const char *line : bad)
    EXPECT_FALSE(ParseVersionLine(QString::fromUtf8(line))) << line;

  EXPECT_EQ(ParseHelpLine("z dnia 05-11-2026 godz.08:15"), QDateTime(QDate(2026, 11, 5), QTime(8, 15)));
  EXPECT_FALSE(ParseHelpLine("<!DOCTYPE html>"));
  EXPECT_FALSE(ParseHelpLine("z dnia 05-11-2026 godz.8:15"));
  EXPECT_FALSE(ParseHelpLine("z dnia 05-13-2026 godz.08:15"));
}

TEST(UpdateVersionLines, OnlyTheLastLineCounts) {
  QTemporaryDir dir;
  PutFile(dir.filePath("ver.txt"), "stara linia\r\nnowa linia\r\n");
  EXPECT_EQ(LastLineOfFile(dir.filePath("ver.txt")), "nowa linia");
  PutFile(dir.filePath("pusty.txt"), "");
  EXPECT_EQ(LastLineOfFile(dir.filePath("pusty.txt")), "");
  EXPECT_EQ(LastLineOfFile(dir.filePath("brak.txt")), "");
  PutFile(dir.filePath("cp.txt"), "z dnia \xb3\xb9ka\n"); // code page 1250
  EXPECT_EQ(LastLineOfFile(dir.filePath("cp.txt")), QStringLiteral("z dnia łąka"));
}

class UpdatePackageTest : public ::testing::Test {
protected:
  QTemporaryDir dir;
  TestSigner signer;
  QString P(const QString &name) const { return dir.filePath(name); }
};

TEST_F(UpdatePackageTest, OnlyTheMakersUntouchedSignatureIsTrusted) {
  const QString file = P("update.zip");
  MakePackage(file, {{"dezozore*", "program"}}, "4.01.080");
  signer.Sign(file);
  EXPECT_EQ(SignatureProblem(file), "");

  // One byte changed.
  QByteArray bytes = FileBytes(file);
  bytes[bytes.size() / 2] = char(bytes[bytes.size() / 2] ^ 1);
  PutFile(P("zmieniony.zip"), bytes);
  QFile::copy(SignatureFileOf(file), SignatureFileOf(P("zmieniony.zip")));
  EXPECT_EQ(SignatureProblem(P("zmieniony.zip")),
            "Plik zmieniony.zip nie ma ważnego podpisu producenta programu.");

  // Signed by a key nobody trusts; unsigned; a cut signature.
  signer.Sign(file, true);
  EXPECT_FALSE(SignatureProblem(file).isEmpty());
  QFile::remove(SignatureFileOf(file));
  EXPECT_EQ(SignatureProblem(file),
            "Plik update.zip nie ma ważnego podpisu producenta programu (brak pliku podpisu).");
  signer.Sign(file);
  PutFile(SignatureFileOf(file), FileBytes(SignatureFileOf(file)).left(63));
  EXPECT_FALSE(SignatureProblem(file).isEmpty());

  // Without any trusted key (a build without the maker's key) nothing passes.
  if (!UpdateKeyBuiltIn()) {
    signer.Sign(file);
    TrustUpdateKeyForTests({});
    EXPECT_EQ(
        SignatureProblem(file),
        "Plik update.zip nie ma ważnego podpisu producenta programu (program nie ma klucza producenta).");
    TrustUpdateKeyForTests(signer.key.publicKey);
  }
}

TEST_F(UpdatePackageTest, TheManifestNamesProgramAndVersion) {
  MakePackage(P("a.zip"), {{"dezozore", "x"}}, "4.01.080");
  const PackageManifest m = ReadPackageManifest(P("a.zip"));
  EXPECT_EQ(m.program, "DEzozore");
  EXPECT_EQ(m.version, "4.01.080");

  MakePackage(P("b.zip"), {{"dezozore", "x"}}, "4.01.80");
  EXPECT_THROW(ReadPackageManifest(P("b.zip")), Error);
  MakePackage(P("c.zip"), {{"dezozore", "x"}}, "4.01.080", "DEzozore", false);
  EXPECT_THROW(ReadPackageManifest(P("c.zip")), Error);
  PutFile(P("d.zip"), "to nie jest archiwum");
  EXPECT_THROW(ReadPackageManifest(P("d.zip")), Error);
}

TEST_F(UpdatePackageTest, UnpackingTakesPlainRegularFilesOnly) {
  MakePackage(P("ok.zip"), {{"dezozore*", "program"}, {"DEzozore.txt", "opis"}}, "4.01.080");
  QDir().mkpath(P("stage"));
  const QStringList names = UnpackPackage(P("ok.zip"), P("stage"));
  EXPECT_EQ(names, (QStringList{"DEzozore.txt", "dezozore"}));
  EXPECT_EQ(FileBytes(P("stage/dezozore")), "program");
  EXPECT_TRUE(QFileInfo(P("stage/dezozore")).isExecutable());
  EXPECT_FALSE(QFileInfo(P("stage/DEzozore.txt")).isExecutable());

  // A link, a subfolder and a name climbing out are refused before anything is written.
  QTemporaryDir src;
  PutFile(src.filePath("pakiet.txt"), "Program=DEzozore\nWersja=4.01.080\n");
  PutFile(src.filePath("plik"), "x");
  QFile::link("/etc/passwd", src.filePath("link"));
  QDir().mkpath(src.filePath("kat"));
  PutFile(src.filePath("kat/w.txt"), "w");
  struct Case {
    const char *source;
    const char *entry;
  } cases[] = {{"link", "link"}, {"kat", "kat"}, {"plik", "../poza"}, {"plik", "plik.old"}};
  for (const Case &c : cases) {
    {
      ZipWriter zip(P("zly.zip"));
      zip.Add(src.filePath("pakiet.txt"), "pakiet.txt");
      zip.Add(src.filePath("plik"), "dobry");
      zip.Add(src.filePath(c.source), c.entry);
      zip.Close();
    }
    QDir(P("stage2")).removeRecursively();
    QDir().mkpath(P("stage2"));
    EXPECT_THROW(UnpackPackage(P("zly.zip"), P("stage2")), Error) << c.entry;
    EXPECT_TRUE(QDir(P("stage2")).isEmpty()) << c.entry;
    EXPECT_FALSE(QFileInfo::exists(P("poza")));
  }
  // A package of the manifest alone has nothing to install.
  MakePackage(P("pusty.zip"), {}, "4.01.080");
  EXPECT_THROW(UnpackPackage(P("pusty.zip"), P("stage2")), Error);
}

TEST_F(UpdatePackageTest, ReplacingKeepsTheOldFilesAndIsAllOrNothing) {
  QDir().mkpath(P("prog"));
  QDir().mkpath(P("stage"));
  PutFile(P("prog/dezozore"), "stary");
  PutFile(P("prog/dezozore.old"), "bardzo stary");
  PutFile(P("stage/dezozore"), "nowy");
  PutFile(P("stage/nowy.txt"), "dodany");
  ReplaceFilesFrom(P("stage"), P("prog"), {"dezozore", "nowy.txt"});
  EXPECT_EQ(FileBytes(P("prog/dezozore")), "nowy");
  EXPECT_EQ(FileBytes(P("prog/dezozore.old")), "stary");
  EXPECT_EQ(FileBytes(P("prog/nowy.txt")), "dodany");

  // The second file cannot take its place (a folder of its name is there): the first goes back.
  PutFile(P("stage/dezozore"), "najnowszy");
  PutFile(P("stage/blokada"), "b");
  PutFile(P("prog/blokada.old/zajete"), "folder");
  PutFile(P("prog/blokada"), "stara blokada");
  EXPECT_THROW(ReplaceFilesFrom(P("stage"), P("prog"), {"dezozore", "blokada"}), Error);
  EXPECT_EQ(FileBytes(P("prog/dezozore")), "nowy");
  EXPECT_EQ(FileBytes(P("prog/blokada")), "stara blokada");
}

TEST_F(UpdatePackageTest, TheManifestIsReadAloneAndAZipWithoutItsDirectoryIsRefused) {
  // A program file whose data is damaged: the manifest still reads, the unpacking refuses.
  QByteArray program(4000, '\0');
  QRandomGenerator random(7);
  for (char &c : program)
    c = char(random.bounded(256));
  MakePackage(P("a.zip"), {{"dezozore", program}}, "4.01.080");
  QByteArray zip = FileBytes(P("a.zip"));
  const qsizetype at = zip.indexOf(program.mid(1000, 32));
  ASSERT_GT(at, 0);
  zip[at + 5] = char(~zip[at + 5]);
  PutFile(P("a.zip"), zip);
  EXPECT_EQ(ReadPackageManifest(P("a.zip")).version, "4.01.080");
  QDir().mkpath(P("stage"));
  EXPECT_THROW(UnpackPackage(P("a.zip"), P("stage")), Error);
  EXPECT_TRUE(QDir(P("stage")).isEmpty());

  // Local headers alone, the central directory cut off: refused by both, with nothing unpacked.
  MakePackage(P("b.zip"), {{"dezozore", "program"}}, "4.01.080");
  const QByteArray whole = FileBytes(P("b.zip"));
  const qsizetype directory = whole.indexOf(QByteArray("PK\x01\x02", 4));
  ASSERT_GT(directory, 0);
  PutFile(P("b.zip"), whole.left(directory));
  for (int step = 0; step < 2; ++step) {
    try {
      if (step == 0)
        ReadPackageManifest(P("b.zip"));
      else
        UnpackPackage(P("b.zip"), P("stage"));
      ADD_FAILURE() << "accepted without its central directory, step " << step;
    } catch (const Error &e) {
      EXPECT_TRUE(e.text().contains(QStringLiteral("brak spisu zawartości archiwum")))
          << e.text().toStdString();
    }
  }
  EXPECT_TRUE(QDir(P("stage")).isEmpty());
}

TEST_F(UpdatePackageTest, AnInstallationCutOffIsUndoneAndStagingFoldersGo) {
  // What a kill in the middle leaves: "a" replaced (its old file kept as "a.old"), "b" still
  // waiting in the staging folder, "c" new and placed; the list written, no "gotowe".
  const QString prog = P("prog");
  PutFile(prog + "/a", "nowy a");
  PutFile(prog + "/a.old", "stary a");
  PutFile(prog + "/b", "stary b");
  PutFile(prog + "/c", "nowe c");
  const QString cut = prog + "/" + kUpdateStagingPrefix + "przerwana";
  PutFile(cut + "/nowe/b", "nowy b");
  PutFile(cut + "/lista", "1/a/a\n1/b/b\n0/c/c\n");
  // Killed while unpacking (no list), and killed after its mark: both only go.
  PutFile(prog + "/" + kUpdateStagingPrefix + "rozpakowana/nowe/x", "x");
  PutFile(prog + "/" + kUpdateStagingPrefix + "gotowa/lista", "0/d/d\n");
  PutFile(prog + "/" + kUpdateStagingPrefix + "gotowa/gotowe", "");
  PutFile(prog + "/d", "nowe d");
  // One in use by another copy of the program stays.
  const QString busy = prog + "/" + kUpdateStagingPrefix + "w-toku";
  QDir().mkpath(busy);
  const int fd = ::open(QFile::encodeName(busy).constData(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::flock(fd, LOCK_EX), 0);

  FinishInterruptedUpdate(prog);
  EXPECT_EQ(FileBytes(prog + "/a"), "stary a");
  EXPECT_EQ(FileBytes(prog + "/b"), "stary b");
  EXPECT_FALSE(QFileInfo::exists(prog + "/c"));
  EXPECT_EQ(FileBytes(prog + "/d"), "nowe d");
  EXPECT_EQ(QDir(prog).entryList({kUpdateStagingPrefix + "*"}, QDir::Dirs | QDir::Hidden),
            QStringList{kUpdateStagingPrefix + "w-toku"});
  ::close(fd);
  FinishInterruptedUpdate(prog);
  EXPECT_TRUE(QDir(prog).entryList({kUpdateStagingPrefix + "*"}, QDir::Dirs | QDir::Hidden).isEmpty());

  // A whole installation: new files in place, the old ones kept, nothing of the journal left.
  MakePackage(P("u.zip"), {{"a", "najnowszy a"}, {"e", "nowe e"}}, "4.01.080");
  EXPECT_EQ(InstallPackageFiles(P("u.zip"), prog), (QStringList{"a", "e"}));
  EXPECT_EQ(FileBytes(prog + "/a"), "najnowszy a");
  EXPECT_EQ(FileBytes(prog + "/a.old"), "stary a");
  EXPECT_EQ(FileBytes(prog + "/e"), "nowe e");
  EXPECT_TRUE(QDir(prog).entryList({kUpdateStagingPrefix + "*"}, QDir::Dirs | QDir::Hidden).isEmpty());
}

} // namespace
