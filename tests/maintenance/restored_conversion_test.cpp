// A restored archive of the earlier program (Paradox tables, not our database) goes through the
// in-program conversion, driven by its switch line, into the restore's own folder: the live folder
// gets converted data, never the archive's tables as they are; a conversion that does not end
// leaves the folder as it was.
#include "archive_fixture.h"

#include "converter/ui/start_page.h"
#include "foundation/archive_zpk.h"
#include "foundation/ini_file.h"
#include "foundation/paths.h"
#include "maintenance/archive_restore.h"
#include "maintenance/earlier_version.h"
#include "maintenance/ui/earlier_version_wizard.h"
#include "platform/error.h"
#include "support/paradox_writer.h"

#include <QPushButton>

namespace {

using namespace dz;
using namespace dz::test;

class RestoredConversionTest : public ArchiveTest {
protected:
  void SetUp() override {
    ArchiveTest::SetUp();
    Database &bin = Db("BIN");
    bin.exec("DELETE FROM \"GMN.DB\"");
    bin.exec("INSERT INTO \"GMN.DB\" (\"IGMN\", \"NGMN\") VALUES (1, 'Gmina żywa')");
    // The conversion's start finds the current firm by its folder.
    bin.exec("UPDATE \"FIRM.DB\" SET \"Katalog\" = 'DANE.' || \"@I\"");
    CloseFolderDatabases();
  }

  // The general data of the earlier program packed at test time: Paradox tables and its ini files,
  // under our own header (version 4.01), so only the content tells it apart.
  QString EarlierZpk() {
    const QString old = Path("stary");
    QDir().mkpath(old);
    QDir().mkpath(Path("pusty"));
    WriteParadox(old + "/USERS.DB", {{"@I", pxfLong, 4}, {"Nazwa", pxfAlpha, 20}}, {{1, QByteArray("jan")}});
    WriteParadox(old + "/FIRM.DB", {{"@I", pxfLong, 4}, {"Nazwa", pxfAlpha, 50}, {"Katalog", pxfAlpha, 40}},
                 {{1, QByteArray("Stara Alfa"), QByteArray("DANE.1")}});
    IniFile(old + "/program.ini").WriteString("Ogólne", "Wersja", "3.30");
    const QString zpk = Path("Bin.zpk");
    int64_t counter = 0;
    PackFilesToArchive(zpk, old + "/*.*", HeaderNewGeneral, 1, {}, {}, {}, 0, counter, nullptr);
    PackFilesToArchive(zpk, Path("pusty/*.inc"), HeaderCompleteGeneral, 1, {}, {}, {}, 0, counter, nullptr);
    AppendFileChecksum(zpk);
    EXPECT_EQ(ReadArchiveHeaderValue(zpk, 1).left(4), "4.01");
    return zpk;
  }
  RestoreRequest General(const QString &zpk) {
    RestoreRequest r;
    r.kind = 1;
    r.folder = Path("BIN");
    r.container = zpk;
    r.version = "4.01";
    return r;
  }
  // The hook as the program wires it, the wizard's pages answered by `page`.
  RestoreHooks Hooks(const std::function<void(QWidget *)> &page) {
    RestoreHooks h;
    h.closeConnections = [this](int) {
      ++closed;
      CloseFolderDatabases();
    };
    h.convert = [this, page](int kind, const QString &unpacked, const QString &target) {
      ConvertRestoredData(
          [&](const QString &line) {
            switches = line;
            return RunMigratWizard(line, nullptr, host, page);
          },
          kind, unpacked, target, false);
      leftUnpacked = QDir(unpacked).entryList(QDir::Files);
    };
    return h;
  }
  int Firms() { return Database(Path("BIN"), false).scalar("SELECT COUNT(*) FROM \"FIRM.DB\"").toInt(); }

  int closed = 0;
  QString switches;
  QStringList leftUnpacked{"(nie uruchomiono)"};
};

TEST_F(RestoredConversionTest, EarlierProgramsTablesAreConvertedNotCopied) {
  const QString zpk = EarlierZpk();
  QStringList pages;
  RestoreFolderFromZpk(host, General(zpk), Hooks([&](QWidget *w) {
                         if (auto *start = qobject_cast<TMigrat0F *>(w)) {
                           pages << "start";
                           start->NextButton()->click();
                           if (start->isVisible()) {
                             ADD_FAILURE() << user.texts().join('|').toStdString();
                             start->hide();
                           }
                         } else if (auto *conversion = dynamic_cast<TMigrat6F *>(w)) {
                           pages << "konwersja";
                           conversion->StartButton()->click();
                           // A conversion that stopped keeps its page: said, then closed.
                           if (conversion->isVisible()) {
                             ADD_FAILURE() << user.texts().join('|').toStdString();
                             conversion->hide();
                           }
                         }
                       }));

  EXPECT_EQ(pages, QStringList({"start", "konwersja"}));
  const ConverterSwitches s = ReadConverterSwitchString(switches);
  EXPECT_TRUE(switches.contains("/AM:BIN")) << switches.toStdString();
  EXPECT_EQ(s.archiveKind, 1);
  // From the restore's own unpacked folder into its own target, both inside its staging.
  EXPECT_TRUE(QDir::fromNativeSeparators(s.archiveDir).contains("/BIN/.odtw-")) << switches.toStdString();
  EXPECT_TRUE(QDir::fromNativeSeparators(s.targetDir).endsWith("/konwersja")) << switches.toStdString();
  EXPECT_TRUE(leftUnpacked.isEmpty()) << leftUnpacked.join(' ').toStdString();
  EXPECT_EQ(closed, 1);
  {
    Database bin(Path("BIN"), false);
    EXPECT_EQ(bin.scalar("SELECT Nazwa FROM \"USERS.DB\"").toString(), "jan");
    EXPECT_EQ(bin.scalar("SELECT Nazwa FROM \"FIRM.DB\"").toString(), "Stara Alfa");
    EXPECT_EQ(bin.scalar("SELECT COUNT(*) FROM \"FIRM.DB\"").toInt(), 1);
    // The live dictionary is carried into the converted data.
    EXPECT_EQ(bin.scalar("SELECT NGMN FROM \"GMN.DB\"").toString(), "Gmina żywa");
  }
  // The archive's Paradox files never reach the live folder.
  for (const char *table : {"USERS.DB", "FIRM.DB"})
    EXPECT_FALSE(FindPathNoCase(Path("BIN"), table)) << table;
  EXPECT_EQ(IniFile(ResolvePathNoCase(Path("BIN"), "program.ini")).ReadString("Ogólne", "Wersja", ""),
            "4.01");
  EXPECT_TRUE(QDir(Path("BIN")).entryList({".odtw-*", ".zpk-*"}, QDir::AllEntries | QDir::Hidden).isEmpty());
}

TEST_F(RestoredConversionTest, AConversionThatDoesNotEndLeavesTheFolderAsItWas) {
  const QString zpk = EarlierZpk();
  try {
    // The user closes the wizard's first page.
    user.Answer(IdYes, "Zakończyć MIGRATER przed zakończeniem konwersji danych?");
    RestoreFolderFromZpk(host, General(zpk), Hooks([](QWidget *w) { w->close(); }));
    FAIL() << "restored";
  } catch (const Error &e) {
    EXPECT_EQ(e.text(), "Niewykonana konwersja danych");
  }
  EXPECT_EQ(closed, 0);
  EXPECT_EQ(Firms(), 3);
  EXPECT_EQ(Read(Path("BIN/0901.zml")), "<szablon>");
  EXPECT_TRUE(QDir(Path("BIN")).entryList({".odtw-*", ".zpk-*"}, QDir::AllEntries | QDir::Hidden).isEmpty());
}

} // namespace
