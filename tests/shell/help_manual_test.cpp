// The manual that ships with the program: every help context the code uses has its page and place
// in the one table (found by reading the source tree, so a window added without a page fails here),
// every link of every page leads somewhere, the table's reader refuses what it cannot read, the
// copy into the database's BIN takes only what is newer, and the printable manual holds every page
// after its table of contents.
#include "shell/help_manual.h"

#include "foundation/help.h"

#include "support/file_helpers.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include <unistd.h>
#include "support/patience.h"

namespace {

using namespace dz;

const QString kSource = QStringLiteral(DZ_SOURCE_DIR);
const QString kManual = kSource + QStringLiteral("/data/help");


HelpContextTable ShippedTable() {
  QStringList errors;
  const HelpContextTable table = ReadHelpContexts(kManual + QStringLiteral("/konteksty.txt"), &errors);
  EXPECT_TRUE(errors.isEmpty()) << qPrintable(errors.join('\n'));
  return table;
}

// The help contexts the program's code names, each with the first file that names it: the
// windows' context constants and fields (a statement "...HelpContext... = n;"), and the contexts
// passed straight to a help call.
std::map<int, QString> ContextsOfTheCode() {
  static const QRegularExpression patterns[] = {
      QRegularExpression(QStringLiteral("\\b\\w*HelpContext\\w*\\s*=\\s*(\\d+)\\s*;")),
      QRegularExpression(QStringLiteral("\\b\\w*[Hh]elp\\w*\\s*\\((?:[^()]*,)?\\s*(\\d+)\\s*\\)")),
      QRegularExpression(QStringLiteral("\"helpContext\"\\s*,\\s*(\\d+)")),
  };
  const QStringList skipped = {"tests", "bench", "tools"};
  std::map<int, QString> found;
  for (const QString &top : QDir(kSource).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    if (skipped.contains(top) || top.startsWith('.') || top.startsWith(QLatin1String("build")))
      continue;
    QDirIterator it(kSource + '/' + top, {"*.cpp", "*.h"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
      const QString file = it.next();
      const QString text = dz::test::GetText(file);
      for (const QRegularExpression &p : patterns)
        for (auto m = p.globalMatch(text); m.hasNext();)
          found.emplace(m.next().captured(1).toInt(), QDir(kSource).relativeFilePath(file));
    }
  }
  return found;
}

QStringList Pages() {
  return QDir(kManual).entryList({"*.html"}, QDir::Files, QDir::Name);
}

QSet<QString> PlacesOf(const QString &page) {
  static const QRegularExpression id(QStringLiteral("\\bid=\"([^\"]+)\""));
  QSet<QString> places;
  for (auto m = id.globalMatch(dz::test::GetText(kManual + '/' + page)); m.hasNext();)
    places << m.next().captured(1);
  return places;
}

TEST(ShippedManual, EveryHelpContextOfTheCodeHasItsPlaceInTheTable) {
  const std::map<int, QString> code = ContextsOfTheCode();
  // The reading of the source finds the windows at all.
  for (int known : {0, 20, 10000, 30300, 50000, 50100, 50200, 50300, 50500, 140100})
    EXPECT_TRUE(code.count(known)) << known;
  ASSERT_GE(code.size(), 40u);
  const HelpContextTable table = ShippedTable();
  for (const auto &[context, file] : code)
    EXPECT_TRUE(table.contains(context))
        << "context " << context << " of " << qPrintable(file) << " has no line in data/help/konteksty.txt";
  // And the table names no context that no window uses any more.
  for (auto it = table.cbegin(); it != table.cend(); ++it)
    EXPECT_TRUE(code.count(it.key())) << "context " << it.key() << " is used by no window";
}

TEST(ShippedManual, EveryContextOpensItsPageAtAPlaceThatExists) {
  const HelpContextTable table = ShippedTable();
  ASSERT_FALSE(table.isEmpty());
  QList<int> contents;
  for (auto it = table.cbegin(); it != table.cend(); ++it) {
    const HelpPlace place = HelpPlaceFor(table, HelpContext, it.key());
    ASSERT_TRUE(QFileInfo::exists(kManual + '/' + place.page)) << it.key() << " " << qPrintable(place.page);
    if (!place.anchor.isEmpty()) {
      EXPECT_TRUE(PlacesOf(place.page).contains(place.anchor))
          << it.key() << " " << qPrintable(place.page + '#' + place.anchor);
    }
    if (place.page == kManualContentsPage)
      contents << it.key();
  }
  // By design only these open the contents: no context of its own (0) and "Instrukcja obsługi".
  std::sort(contents.begin(), contents.end());
  EXPECT_EQ(contents, QList<int>({0, 10000}));
  EXPECT_EQ(HelpPlaceFor(table, HelpContext, 20), (HelpPlace{"szybki_start.html", {}}));
  // A context the table does not know, and the contents command, open the contents page.
  EXPECT_EQ(HelpPlaceFor(table, HelpContext, 140200), (HelpPlace{kManualContentsPage, {}}));
  EXPECT_EQ(HelpPlaceFor(table, HelpContents, 50500), (HelpPlace{kManualContentsPage, {}}));
}

TEST(ShippedManual, EveryLinkOfEveryPageLeadsToAPageAndPlaceThatExist) {
  static const QRegularExpression link(QStringLiteral("\\b(?:href|src)=\"([^\"]*)\""));
  const QStringList pages = Pages();
  ASSERT_GE(pages.size(), 10);
  const QString contents = dz::test::GetText(kManual + QStringLiteral("/index.html"));
  for (const QString &page : pages) {
    const QString text = dz::test::GetText(kManual + '/' + page);
    SCOPED_TRACE(page.toStdString());
    EXPECT_FALSE(text.contains(QChar::ReplacementCharacter));
    EXPECT_TRUE(text.contains(QLatin1String("<meta charset=\"utf-8\">")));
    EXPECT_TRUE(text.contains(QLatin1String("<html lang=\"pl\">")));
    EXPECT_EQ(text.count(QLatin1String("<h1")), 1);
    // Every page is reached from the contents, which also gives the printable manual its order.
    if (page != kManualContentsPage) {
      EXPECT_TRUE(contents.contains("href=\"" + page + '"')) << "not in the contents";
    }
    QStringList ids;
    for (auto m = QRegularExpression(QStringLiteral("\\bid=\"([^\"]+)\"")).globalMatch(text); m.hasNext();)
      ids << m.next().captured(1);
    EXPECT_EQ(ids.size(), QSet<QString>(ids.begin(), ids.end()).size()) << "a place named twice";
    for (auto m = link.globalMatch(text); m.hasNext();) {
      const QString target = m.next().captured(1);
      ASSERT_FALSE(target.contains(QLatin1String("://")) || target.startsWith(QLatin1String("mailto:")))
          << "a page leads outside the manual: " << qPrintable(target);
      const qsizetype hash = target.indexOf('#');
      const QString file = hash < 0 ? target : target.left(hash);
      const QString to = file.isEmpty() ? page : file;
      ASSERT_TRUE(QFileInfo::exists(kManual + '/' + to)) << qPrintable(target);
      if (hash >= 0) {
        EXPECT_TRUE(PlacesOf(to).contains(target.mid(hash + 1))) << qPrintable(target);
      }
    }
  }
}

TEST(HelpContextTable, ReadsItsLinesAndLeavesOutWhatItCannotRead) {
  QStringList errors;
  const HelpContextTable table = ParseHelpContexts(QStringLiteral("; uwaga\n"
                                                                  "\n"
                                                                  "20 szybki_start.html\n"
                                                                  "  50100   przelewy.html#zwykly  \n"
                                                                  "50100 inna.html\n"
                                                                  "x przelewy.html\n"
                                                                  "7 ../poza.html\n"
                                                                  "8 /etc/passwd.html\n"
                                                                  "9 strona.htm\n"
                                                                  "10 a.html#\n"
                                                                  "11\n"),
                                                   &errors);
  EXPECT_EQ(table.size(), 2);
  EXPECT_EQ(table.value(20), (HelpPlace{"szybki_start.html", {}}));
  EXPECT_EQ(table.value(50100), (HelpPlace{"przelewy.html", "zwykly"}));
  EXPECT_EQ(errors.size(), 7) << qPrintable(errors.join('\n'));
  EXPECT_TRUE(errors.value(0).startsWith(QLatin1String("wiersz 5:")));
  // A missing table reads as an empty one: every context then opens the contents.
  QStringList missing;
  EXPECT_TRUE(ReadHelpContexts(QStringLiteral("/nie/ma/takiego/pliku.txt"), &missing).isEmpty());
  EXPECT_EQ(missing.size(), 1);
}

TEST(HelpRedirect, NamesTheWholeAddressWithItsPlace) {
  const QUrl url = HelpPlaceUrl(QStringLiteral("/baza/BIN/pomoc"), HelpPlace{"przelewy.html", "zus"});
  EXPECT_EQ(url.toString(), QStringLiteral("file:///baza/BIN/pomoc/przelewy.html#zus"));
  // The address is written as the browser reads it: encoded, with the HTML's own characters escaped.
  const QString page = HelpRedirectPage(HelpPlaceUrl("/baza ł/a&b", HelpPlace{"x.html", "y"}));
  EXPECT_TRUE(page.contains("url=file:///baza%20%C5%82/a&amp;b/x.html#y\"")) << qPrintable(page);
  EXPECT_TRUE(page.contains("<a href=\"file:///baza%20%C5%82/a&amp;b/x.html#y\">"));
}

class ManualCopy : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    shipped = dir.filePath("help");
    bin = dir.filePath("BIN");
    QDir().mkpath(shipped);
    QDir().mkpath(bin);
    Write(shipped + "/index.html", "spis", old);
    Write(shipped + "/przelewy.html", "przelewy", old);
    Write(shipped + "/instrukcja.pdf", "%PDF", old);
  }
  static void Write(const QString &path, const QByteArray &text, const QDateTime &when) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
    f.flush();
    f.setFileTime(when, QFileDevice::FileModificationTime);
  }
  QTemporaryDir dir;
  QString shipped, bin;
  const QDateTime old = QDateTime(QDate(2026, 1, 2), QTime(10, 0, 0));
};

TEST_F(ManualCopy, TakesOnlyWhatIsNewerAndKeepsTheProgramsTime) {
  Write(bin + "/DEzozore.chm", "pobrana", old);
  CopyShippedManual(shipped, bin, "DEzozore.pdf");
  EXPECT_EQ(dz::test::GetText(bin + "/pomoc/index.html"), "spis");
  EXPECT_EQ(dz::test::GetText(bin + "/pomoc/przelewy.html"), "przelewy");
  EXPECT_EQ(dz::test::GetText(bin + "/DEzozore.pdf"), "%PDF");
  EXPECT_FALSE(QFileInfo::exists(bin + "/pomoc/instrukcja.pdf"));
  EXPECT_EQ(QFileInfo(bin + "/pomoc/index.html").lastModified(), old);
  EXPECT_EQ(dz::test::GetText(bin + "/DEzozore.chm"), "pobrana");
  EXPECT_TRUE(QDir(bin + "/pomoc").entryList({"*.part"}, QDir::Files).isEmpty());

  // A copy as new as the program's stays; a newer program's page replaces it.
  Write(bin + "/pomoc/index.html", "zmieniona", old);
  Write(bin + "/pomoc/przelewy.html", "nowsza w bazie", old.addDays(1));
  Write(bin + "/DEzozore.pdf", "inny", old);
  Write(shipped + "/index.html", "spis 2", old.addSecs(60));
  CopyShippedManual(shipped, bin, "DEzozore.pdf");
  EXPECT_EQ(dz::test::GetText(bin + "/pomoc/index.html"), "spis 2");
  EXPECT_EQ(dz::test::GetText(bin + "/pomoc/przelewy.html"), "nowsza w bazie");
  EXPECT_EQ(dz::test::GetText(bin + "/DEzozore.pdf"), "inny");
}

TEST_F(ManualCopy, FindsTheFolderInAnyCaseAndRefusesOneItCannotWrite) {
  QDir().mkpath(bin + "/POMOC");
  CopyShippedManual(shipped, bin, "DEzozore.pdf");
  EXPECT_EQ(dz::test::GetText(bin + "/POMOC/index.html"), "spis");
  EXPECT_FALSE(QFileInfo::exists(bin + "/pomoc"));
  EXPECT_EQ(DatabaseManualFolder(dir.path()), bin + "/POMOC");

  // A folder without the contents page is no manual: nothing is copied from it.
  QTemporaryDir other;
  CopyShippedManual(dir.filePath("nic"), other.path(), "DEzozore.pdf");
  EXPECT_TRUE(QDir(other.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());

  if (getuid() == 0)
    GTEST_SKIP() << "the superuser writes everywhere";
  Write(shipped + "/index.html", "spis 3", old.addDays(2));
  QFile::setPermissions(bin + "/POMOC", QFileDevice::ReadOwner | QFileDevice::ExeOwner);
  EXPECT_THROW(CopyShippedManual(shipped, bin, "DEzozore.pdf"), std::exception);
  QFile::setPermissions(bin + "/POMOC",
                        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  EXPECT_EQ(dz::test::GetText(bin + "/POMOC/index.html"), "spis");
}

TEST(PrintableManual, HoldsTheContentsThenEveryPageOfTheManual) {
  const QString pdf = QStringLiteral(DZ_MANUAL_PDF);
  ASSERT_TRUE(QFileInfo::exists(pdf)) << qPrintable(pdf);
  QProcess text;
  text.start("pdftotext", {"-layout", pdf, "-"});
  ASSERT_TRUE(text.waitForFinished(dz::test::kPatienceMs));
  const QString all = QString::fromUtf8(text.readAllStandardOutput());
  const qsizetype contentsAt = all.indexOf(QStringLiteral("Spis treści"));
  ASSERT_GE(contentsAt, 0) << qPrintable(all.left(500));
  const QStringList printed = all.split(QChar('\f'));
  // Each page's heading is listed in the contents with a page number, and is printed after it.
  for (const QString &page : Pages()) {
    if (page == kManualContentsPage)
      continue;
    const QRegularExpression h1(QStringLiteral("<h1>(.*?)</h1>"));
    const QString title = h1.match(dz::test::GetText(kManual + '/' + page)).captured(1);
    ASSERT_FALSE(title.isEmpty()) << qPrintable(page);
    const QRegularExpression listed(
        QRegularExpression::escape(title).replace(QLatin1String("\\ "), QLatin1String("\\s+")) +
        QStringLiteral("\\s+(\\d+)\\n"));
    const QRegularExpressionMatch m = listed.match(all, contentsAt);
    ASSERT_TRUE(m.hasMatch()) << qPrintable(title);
    const int number = m.captured(1).toInt();
    EXPECT_GT(number, 1) << qPrintable(title);
    // The page the contents names carries the title: pages are split by form feeds.
    ASSERT_LE(number, printed.size());
    EXPECT_TRUE(printed[number - 1].simplified().contains(title))
        << qPrintable(title) << " not on page " << number;
  }
  EXPECT_TRUE(all.contains(QStringLiteral("Eksport do systemów bankowych")));
  EXPECT_TRUE(all.contains(QStringLiteral("Zatwierdzanie i komunikaty")));
}

} // namespace
