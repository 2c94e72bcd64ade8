// The update's logic: the service's addresses, the daily look's comparison and question, the
// description window's version states, the description's adaptation and links, the manual's
// installation (parked as ".ch_" when it cannot be replaced, swapped in at the next opening), and
// the package another workstation left in BIN.
#include "shell/program_update.h"

#include "foundation/update_package.h"
#include "platform/error.h"
#include "support/update_service.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using namespace dz;
using namespace dz::test;

// The time of the installed program file in the tests below; the texts with 10-12-2026 12:00 name
// the same moment.
const QDateTime kFileTime(QDate(2026, 12, 10), QTime(12, 0, 0));

TEST(ProgramUpdate, ServiceAddresses) {
  // The address uses the program name without its extension and the folder 4.0 for 4.01. In the
  // second call the true flag adds .tmp to the program's folder.
  EXPECT_EQ(UpdateFileUrl("https://serwis.example.pl", "DEzozore.exe", "4.01", false, "ver.txt"),
            "https://serwis.example.pl/Service/DEzozore/4.0/ver.txt");
  EXPECT_EQ(UpdateFileUrl("http://h:8080", "DEzozore.exe", "4.01", true, "update.zip"),
            "http://h:8080/Service/DEzozore.tmp/4.0/update.zip");
}

TEST(ProgramUpdate, TheDailyLookComparesKeysThenTimes) {
  // The same minute as the manual's time below, so within the loop the manual is never newer.
  const QString help = "z dnia 10-12-2026 godz.12:00";
  const QDateTime manual(QDate(2026, 12, 10), QTime(12, 0));
  // The last field is the expected answer. The last part of a key is compared as a number: 78 is
  // older than 100, although as text it would sort after it. The dates of 2020 and 2030 show that
  // the time counts only when the keys are equal.
  struct Case {
    const char *local;
    const char *ver;
    bool program;
  } cases[] = {
      {"4.01.78", "4.01.100 z dnia 01-01-2020 godz.00:00:00 (data", true},
      {"4.01.9", "4.01.10 z dnia 01-01-2020 godz.00:00:00 (data", true},
      {"4.01.080", "4.01.080 z dnia 10-12-2026 godz.12:01:00 (data", true},  // a minute later
      {"4.01.080", "4.01.080 z dnia 10-12-2026 godz.11:59:00 (data", false}, // a minute earlier
      {"4.01.080", "4.01.080 z dnia 10-12-2026 godz.12:00:00 (data", false},
      {"4.01.080", "4.01.079 z dnia 10-12-2030 godz.12:00:00 (data", false},
  };
  for (const Case &c : cases) {
    // The two service lines come first, then what is installed: the program's key, its file time
    // and the manual's time.
    const UpdateNews n = CompareWithService(c.ver, help, c.local, kFileTime, manual);
    EXPECT_EQ(n.program, c.program) << c.local << " / " << c.ver;
    EXPECT_FALSE(n.manual);
    EXPECT_FALSE(n.invalid);
  }
  // Nothing on the service: no question.
  EXPECT_TRUE(CompareWithService("", "", "4.01.080", kFileTime, manual).question.isEmpty());
  // No manual installed: any valid help line is newer.
  const UpdateNews m = CompareWithService("", help, "4.01.080", kFileTime, QDateTime());
  EXPECT_TRUE(m.manual);
  // The question names only what is newer, here the manual alone, with carriage returns as line
  // breaks.
  EXPECT_EQ(m.question, "Jest już dostępna nowa wersja:\r- instrukcji obsługi: z dnia 10-12-2026 godz.12:00"
                        "\r\rWykonać teraz aktualizację?");
  // With both newer the program is named before the manual, and its text is cut before the
  // bracket: "(data x)" does not reach the question.
  const UpdateNews both = CompareWithService("4.01.081 z dnia 10-12-2026 godz.12:00:00 (data x)", help,
                                             "4.01.080", kFileTime, QDateTime());
  EXPECT_EQ(both.question,
            "Jest już dostępna nowa wersja:\r- programu: 4.01.081 z dnia 10-12-2026 godz.12:00:00"
            "\r- instrukcji obsługi: z dnia 10-12-2026 godz.12:00\r\rWykonać teraz aktualizację?");
  // A portal's page in place of a version file: no update information.
  const UpdateNews html = CompareWithService("<html>", "<html>", "4.01.080", kFileTime, QDateTime());
  // A line that cannot be read as a version sets invalid and asks nothing, so a network's login
  // page is not offered as an update.
  EXPECT_TRUE(html.invalid);
  EXPECT_TRUE(html.question.isEmpty());

  // The look is due when it is switched on and the last one was on an earlier day: the 13th
  // against the 14th is due, the same day is not, and switched off it is not due even after 13
  // days.
  EXPECT_TRUE(DailyLookDue(true, QDate(2026, 12, 13), QDate(2026, 12, 14)));
  EXPECT_FALSE(DailyLookDue(true, QDate(2026, 12, 14), QDate(2026, 12, 14)));
  EXPECT_FALSE(DailyLookDue(false, QDate(2026, 12, 1), QDate(2026, 12, 14)));
}

TEST(ProgramUpdate, VersionStatesOfTheDescriptionWindow) {
  using C = VersionColour;
  // Green is newer and already ticked, black is the same and may be chosen, red is older and
  // cannot be chosen. As in the daily look the key goes before the time: 4.01.081 is green though
  // five days older, 4.01.079 is red though five days newer.
  struct Case {
    const char *newKey;
    QDateTime newTime;
    C colour;
    bool checked, enabled, same;
  } cases[] = {
      {"4.01.081", kFileTime.addDays(-5), C::Green, true, true, false},
      {"4.01.080", kFileTime.addSecs(60), C::Green, true, true, false},
      {"4.01.080", kFileTime, C::Black, false, true, true},
      {"4.01.080", kFileTime.addSecs(-60), C::Red, false, false, false},
      {"4.01.079", kFileTime.addDays(5), C::Red, false, false, false},
  };
  for (const Case &c : cases) {
    const ChoiceState s = ProgramChoice("4.01.080", kFileTime, c.newKey, c.newTime);
    EXPECT_EQ(s.colour, c.colour) << c.newKey;
    EXPECT_EQ(s.checked, c.checked) << c.newKey;
    EXPECT_EQ(s.enabled, c.enabled) << c.newKey;
    EXPECT_EQ(s.same, c.same) << c.newKey;
  }
  // A null time stands for a manual that is not installed, so the offered one counts as newer and
  // is ticked.
  EXPECT_EQ(ManualChoice(QDateTime(), kFileTime).colour, C::Green); // "brak pliku"
  EXPECT_TRUE(ManualChoice(QDateTime(), kFileTime).checked);
  EXPECT_TRUE(ManualChoice(kFileTime, kFileTime).same);
  EXPECT_FALSE(ManualChoice(kFileTime, kFileTime.addSecs(-60)).enabled);
}

TEST(ProgramUpdate, TheDescriptionIsAdaptedAndOnlyWebLinksLeave) {
  // The sizes are replaced by fixed ones: 10px becomes 7pt, 12px becomes 8pt and 14pt becomes
  // 12pt. The comment marks around the error text are dropped, so text that was hidden becomes
  // visible.
  EXPECT_EQ(
      AdaptDescriptionLine("font: 10px; 12px 14pt margin-top: 10; <a class=error1><!--error ukryte error-->"),
      "font: 7pt; 8pt 12pt margin-top: -5; <a class=error> ukryte ");
  QTemporaryDir dir;
  PutFile(dir.filePath("opis.html"), QStringLiteral("<p>Zmiany: łączność</p>\n<p>10px</p>\n").toUtf8());
  Utf8FileToAnsi(dir.filePath("opis.htm"), dir.filePath("opis.html"));
  // Each Polish letter becomes one byte of code page 1250, and each line feed becomes CR LF. The
  // letter c is written as \x63 because a plain c after \xb9 would be read as another hexadecimal
  // digit of that escape.
  EXPECT_EQ(FileBytes(dir.filePath("opis.htm")),
            QByteArray("<p>Zmiany: \xb3\xb9\x63zno\x9c\xe6</p>\r\n<p>10px</p>\r\n"));
  const QString text = AdaptDescriptionFile(dir.filePath("opis1.htm"), dir.filePath("opis.htm"));
  EXPECT_EQ(text, QStringLiteral("<p>Zmiany: łączność</p>\r\n<p>7pt</p>\r\n"));

  EXPECT_TRUE(BrowserLink("https://www.example.pl/zmiany"));
  // The scheme is recognised in any letter case, but only at the start: the two links below
  // contain http further on and are still refused.
  EXPECT_TRUE(BrowserLink("HTTP://www.example.pl"));
  EXPECT_FALSE(BrowserLink("file:///tmp/HTTP:/x"));
  EXPECT_FALSE(BrowserLink("javascript:alert('http://x')"));
}

TEST(ProgramUpdate, AManualThatCannotBeReplacedIsParkedAndSwappedInLater) {
  QTemporaryDir dir;
  const QString bin = dir.filePath("BIN");
  const QString installed = bin + "/DEzozore.chm";
  const QDateTime when(QDate(2026, 11, 5), QTime(8, 15));
  PutFile(dir.filePath("nowa.chm"), "nowa instrukcja");
  PutFile(installed, "stara");
  EXPECT_TRUE(InstallManual(dir.filePath("nowa.chm"), installed, when));
  EXPECT_EQ(FileBytes(installed), "nowa instrukcja");
  // The installed file takes the given time instead of the time of copying, since ManualTime reads
  // the installed manual's time from it.
  EXPECT_EQ(QFileInfo(installed).lastModified(), when);
  EXPECT_EQ(ManualTime(installed), when);

  // A folder in the manual's place stands for a manual that is held open.
  QFile::remove(installed);
  // The subfolder keeps the folder from being empty, so it can be neither removed nor overwritten
  // like a file.
  QDir().mkpath(installed + "/zajete");
  EXPECT_FALSE(InstallManual(dir.filePath("nowa.chm"), installed, when));
  // The new manual is not lost when it cannot be put in place: it waits beside the old one, with
  // the last letter of the extension replaced by an underscore.
  EXPECT_EQ(FileBytes(bin + "/DEzozore.ch_"), "nowa instrukcja");
  QDir(installed).removeRecursively();
  PutFile(installed, "stara");
  // The swap replaces a manual that is already there, and the parked file is gone afterwards, so
  // the next opening finds nothing to swap.
  SwapParkedManual(installed);
  EXPECT_EQ(FileBytes(installed), "nowa instrukcja");
  EXPECT_FALSE(QFileInfo::exists(bin + "/DEzozore.ch_"));
}

TEST(ProgramUpdate, ThePackageInBinIsCheckedInTheWorkFolder) {
  TestSigner signer;
  QTemporaryDir dir;
  const QString bin = dir.filePath("BIN");
  const QString work = dir.filePath("work");
  QDir().mkpath(bin);
  QDir().mkpath(work);
  // An empty BIN is an ordinary case and not an error.
  EXPECT_EQ(CheckBinPackage(bin, work, "DEzozore", "4.01.080").kind, BinPackage::Nothing);

  MakePackage(bin + "/update.zip", {{"dezozore*", "nowy"}}, "4.01.081");
  // The package is signed after it has been made, because the signature covers its finished
  // contents.
  signer.Sign(bin + "/update.zip");
  BinPackage p = CheckBinPackage(bin, work, "DEzozore", "4.01.080");
  ASSERT_EQ(p.kind, BinPackage::Newer);
  EXPECT_EQ(p.version, "4.01.081");
  // The caller goes on with the copy in the work folder and not with the file in BIN, which other
  // workstations can change.
  EXPECT_TRUE(p.workCopy.startsWith(work));
  // The same version is no news, so the result is Nothing and not Refused.
  EXPECT_EQ(CheckBinPackage(bin, work, "DEzozore", "4.01.081").kind, BinPackage::Nothing);
  // The package does not hold this program, and that alone refuses it: its version 4.01.081 would
  // be newer than 4.01.001.
  EXPECT_EQ(CheckBinPackage(bin, work, "Migrat", "4.01.001").kind, BinPackage::Refused);

  // Changed after signing: refused, and the work copy is gone.
  PutFile(bin + "/update.zip", FileBytes(bin + "/update.zip") + "x");
  p = CheckBinPackage(bin, work, "DEzozore", "4.01.080");
  EXPECT_EQ(p.kind, BinPackage::Refused);
  EXPECT_TRUE(p.reason.contains("nie ma ważnego podpisu producenta programu"));
  // The whole folder has to be empty, so copies from the earlier calls count as well.
  EXPECT_TRUE(QDir(work).isEmpty());

  // A package may not take the program back to an older version.
  MakePackage(dir.filePath("stary.zip"), {{"dezozore", "x"}}, "4.01.079");
  EXPECT_THROW(CheckPackageFor(dir.filePath("stary.zip"), "DEzozore", "4.01.080"), Error);
  // An equal version passes and is returned; only an older one throws, as 4.01.079 does above
  // against 4.01.080.
  EXPECT_EQ(CheckPackageFor(dir.filePath("stary.zip"), "dezozore", "4.01.079"), "4.01.079");
}

} // namespace
