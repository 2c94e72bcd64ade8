// The converter's switches as the launch writes them and the converter and the conversion inside
// the program read them, the start checks, the start page and the switch list.
#include "converter/start_checks.h"
#include "converter/ui/start_page.h"
#include "data/tdm_fixture.h"
#include "foundation/converter_switches.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>

namespace dz::test {
namespace {

// Gives the tests a database with two firms and the switches of a correct launch, which each test
// then changes in one place. The launch names DANE.2, so a FirmNo of 2 shows that the firm was
// found by its folder and not simply taken as the first.
class ConverterStart : public TdmTest {
protected:
  void SetUp() override {
    TdmTest::SetUp();
    MakeDatabase();
    Database &bin = Db(QStringLiteral("BIN"));
    // A firm needs both its folder on disk and its row in FIRM.DB; DANE.9 in a later test has only
    // the folder.
    for (int n : {1, 2}) {
      ASSERT_TRUE(QDir(root.path()).mkdir(QStringLiteral("DANE.%1").arg(n)));
      bin.exec(QStringLiteral("INSERT INTO \"FIRM.DB\" (\"@I\", \"Nazwa\", \"Katalog\") VALUES (?, ?, ?)"),
               {n, QStringLiteral("Firma %1").arg(n), QStringLiteral("DANE.%1").arg(n)});
    }
    // Comes before the prefix is set, so that the reset cannot undo it.
    ResetProgramVars();
    Vars().ProductPrefix = QStringLiteral("Migrater"); // as the converter's entry sets it
  }
  // What the main program's DOS item passes.
  ConverterSwitches Launch() const {
    ConverterSwitches s;
    s.mainDir = root.path();
    s.firmDir = Path(QStringLiteral("DANE.2"));
    s.version = QStringLiteral("4.01");
    s.prefix = QStringLiteral("RIzuvodiz");
    s.sourceKind = QStringLiteral("DOS");
    return s;
  }
};

TEST(ConverterSwitchString, TheInProgramSplitterReadsTheWritersLineBack) {
  ConverterSwitches s;
  s.firmDir = QStringLiteral("/home/ala/dane/DANE.1");
  s.version = QStringLiteral("4.01");
  s.prefix = QStringLiteral("RIzuvodiz");
  s.sourceKind = QStringLiteral("WINDOWS");
  s.archiveKind = 2;
  s.archiveDir = QStringLiteral("/tmp/arch");
  s.targetDir = QStringLiteral("/home/ala/dane/DANE.1");
  s.ledgerRequested = true;
  // The quotes inside a value cannot survive the one-line form; the rest comes back whole.
  s.mainDir = QStringLiteral("/home/ala/dane z odstępem");
  // Blanks and the letters outside ASCII in mainDir must survive, as must the slashes inside the
  // paths, which would otherwise look like the start of a new switch.
  EXPECT_EQ(ReadConverterSwitchString(ConverterSwitchString(s)), s);

  // The order of the switches is free and a blank after the colon is dropped. Text before the
  // first switch is ignored. An unquoted value ends where the next switch begins, so "/D:x/V:4.0"
  // gives "x" and "4.0". The bare "/FK:" is enough to ask for the ledger conversion, even without
  // a value.
  struct Case {
    const char *line;
    const char *firmDir, *version, *nonTemplate;
    bool ledger;
  } cases[] = {
      {R"(/D:"/a/b/DANE.1" /V:4.01)", "/a/b/DANE.1", "4.01", "", false},
      {R"(/V: 4.01 /D:"C:\DANE")", "C:\\DANE", "4.01", "", false},
      {R"(/N:""/FK:)", "", "", "", true},
      {R"(śmieci /D:x/V:4.0)", "x", "4.0", "", false},
  };
  for (const Case &c : cases) {
    const ConverterSwitches r = ReadConverterSwitchString(QString::fromUtf8(c.line));
    EXPECT_EQ(r.firmDir, QString::fromUtf8(c.firmDir)) << c.line;
    EXPECT_EQ(r.version, QString::fromUtf8(c.version)) << c.line;
    EXPECT_EQ(r.nonTemplate, QString::fromUtf8(c.nonTemplate)) << c.line;
    EXPECT_EQ(r.LedgerConversion(), c.ledger) << c.line;
  }
  // Thirty switches are cut down to the limit, so further items in an overlong line are dropped.
  EXPECT_EQ(SplitConverterSwitchString(QStringLiteral("/X:").repeated(30)).size(), kMaxSwitchItems);
}

TEST(ConverterArguments, TheConverterReadsEachArgumentWhole) {
  ConverterSwitches s;
  // The value contains quotes, a blank and what looks like a second /P: switch. As each argument
  // is read on its own, all of it belongs to mainDir and the prefix set below stays as it is.
  s.mainDir = QStringLiteral("/dane/\"x\" /P:zły");
  s.firmDir = QStringLiteral("/dane/DANE.1");
  s.version = QStringLiteral("4.01");
  s.prefix = QStringLiteral("RIzuvodiz");
  s.sourceKind = QStringLiteral("DOS");
  s.archiveKind = 1;
  s.archiveDir = QStringLiteral("/a");
  s.targetDir = QStringLiteral("/t");
  EXPECT_EQ(ReadConverterArguments(ConverterArguments(s)), s);
  // Keys exactly, by case; the later item wins; others ignored.
  const ConverterSwitches r = ReadConverterArguments(
      {QStringLiteral("/m:/x"), QStringLiteral("/P:A"), QStringLiteral("/P:B"), QStringLiteral("/?")});
  EXPECT_TRUE(r.mainDir.isEmpty());
  EXPECT_EQ(r.prefix, QStringLiteral("B"));
  // The list is wanted when there are no arguments or "/?" stands alone; with any real switch
  // beside it the program starts normally.
  EXPECT_TRUE(ConverterWantsSwitchList({}));
  EXPECT_TRUE(ConverterWantsSwitchList({QStringLiteral("/?")}));
  EXPECT_FALSE(ConverterWantsSwitchList({QStringLiteral("/?"), QStringLiteral("/M:x")}));
}

TEST_F(ConverterStart, EveryFailedCheckShowsItsMessageAndBlocksNext) {
  ASSERT_TRUE(QDir(root.path()).mkdir(QStringLiteral("pusty")));
  // This folder exists but no row in FIRM.DB names it, so existing on disk is not enough to pass.
  ASSERT_TRUE(QDir(root.path()).mkdir(QStringLiteral("DANE.9")));
  struct Case {
    const char *name;
    std::function<void(QStringList &)> change;
    QString message;
  };
  // Finds the switch by its key, so its position does not matter. The returned function keeps
  // copies of key and value, because it is called long after the parameters are gone.
  auto replace = [](const QString &key, const QString &value) {
    return [key, value](QStringList &args) {
      for (QString &a : args)
        if (a.startsWith(key))
          a = key + value;
    };
  };
  const QString version = QStringLiteral("Niewłaściwa wersja migratera (4.01)");
  // An empty message means that the start must pass. Cases that use index 0 or removeFirst rely on
  // /M: being the first argument. The empty /P: inserted at 3 comes before the real one and is
  // overruled by it; appended at the end it wins and blanks the program's name.
  const std::vector<Case> cases = {
      {"no /M:", [](QStringList &a) { a.removeFirst(); },
       QStringLiteral("MIGRATER musi być wywołany\r\nz menu Zbiory-Narzędzia-Migrater głównego programu")},
      {"/m:", [](QStringList &a) { a[0].replace(QStringLiteral("/M:"), QStringLiteral("/m:")); },
       QStringLiteral("MIGRATER musi być wywołany\r\nz menu Zbiory-Narzędzia-Migrater głównego programu")},
      {"4.0", replace(QStringLiteral("/V:"), QStringLiteral("4.0")), {}},
      {"4.11", replace(QStringLiteral("/V:"), QStringLiteral("4.11")), version},
      {"4", replace(QStringLiteral("/V:"), QStringLiteral("4")), version},
      {"no /P:", replace(QStringLiteral("/P:"), QString()),
       QStringLiteral("Błędne wywołanie - nieokreślona nazwa programu")},
      {"/S:dos", replace(QStringLiteral("/S:"), QStringLiteral("dos")),
       QStringLiteral("Błędne wywołanie - nieokreślone środowisko żródłowych danych")},
      {"no database", replace(QStringLiteral("/M:"), Path(QStringLiteral("pusty"))),
       QStringLiteral("Błędne wywołanie - nieprawidłowy katalog bazy danych (") +
           Path(QStringLiteral("pusty")) + QStringLiteral(")")},
      {"no firm", replace(QStringLiteral("/D:"), Path(QStringLiteral("DANE.9"))),
       QStringLiteral("Błędne wywołanie - nieprawidłowy katalog danych firmy (") +
           Path(QStringLiteral("DANE.9")) + QStringLiteral(")")},
      {"two /P:", [](QStringList &a) { a.insert(3, QStringLiteral("/P:")); }, {}},
      {"two /P:, the later empty", [](QStringList &a) { a.append(QStringLiteral("/P:")); },
       QStringLiteral("Błędne wywołanie - nieokreślona nazwa programu")},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from fresh arguments, so the changes do not add up.
    QStringList args = ConverterArguments(Launch());
    c.change(args);
    // The version "4.0" is three characters of "4.01": it passes.
    if (QLatin1String(c.name) == QLatin1String("4.0")) {
      EXPECT_TRUE(CheckConverterStart(ReadConverterArguments(args), QStringLiteral("4.01")).Passed());
      continue;
    }
    ScriptedUser script;
    TMigrat0F page(args, QStringLiteral("4.01"));
    // Called directly, so the start checks run without a window on the screen.
    page.FormShow();
    if (c.message.isEmpty()) {
      EXPECT_TRUE(script.texts().isEmpty()) << script.texts().join(QLatin1Char('|')).toStdString();
      EXPECT_EQ(Vars().FirmNo, 2);
      continue;
    }
    EXPECT_EQ(script.texts(), QStringList{c.message});
    // After a failed start there is no conversion to lose, so closing must not ask.
    EXPECT_FALSE(page.AskOnClose());
    bool went = false;
    // Takes the place of the real step to the next page. Both clicks have to repeat the message
    // and leave went false, which with the one from FormShow makes three texts.
    page.ShowNextPage = [&] { went = true; };
    page.NextBtnClick();
    page.NextBtnClick();
    EXPECT_FALSE(went);
    EXPECT_EQ(script.texts(), (QStringList{c.message, c.message, c.message}));
  }
}

TEST_F(ConverterStart, VersionsComparedByTheirFirstThreeCharacters) {
  ConverterSwitches s = Launch();
  // Only the first three characters count: "3.30" and "3.31" both give "3.3" and pass. "3." is too
  // short to match, and "4.0" differs from "3.3".
  for (auto [caller, own, passes] : {std::tuple{"3.30", "3.31", true},
                                     {"3.3", "3.30", true},
                                     {"3.", "3.30", false},
                                     {"4.01", "3.30", false}}) {
    s.version = QString::fromUtf8(caller);
    EXPECT_EQ(CheckConverterStart(s, QString::fromUtf8(own)).Passed(), passes) << caller << " " << own;
  }
}

TEST_F(ConverterStart, ARootWithBlanksAndAQuoteOpensTheDosTab) {
  // Blanks and quotes in the root's name would break a command line that is split again; here the
  // path must arrive in Vars().MainDir unchanged.
  const QString odd = Path(QStringLiteral("baza z \"cudzysłowem\""));
  ASSERT_TRUE(QDir().mkdir(odd));
  PrepareDatabaseFolder(odd, SourceSeedDir());
  ASSERT_TRUE(QDir().mkdir(odd + QStringLiteral("/DANE.2")));
  // The firm's row has to be there before FormShow, which looks up the number for DANE.2.
  FolderDatabase(odd + QStringLiteral("/BIN"))
      .exec(QStringLiteral(
          "INSERT INTO \"FIRM.DB\" (\"@I\", \"Nazwa\", \"Katalog\") VALUES (2, 'F', 'DANE.2')"));
  ConverterSwitches s = Launch();
  s.mainDir = odd;
  s.firmDir = odd + QStringLiteral("/DANE.2");
  ScriptedUser script;
  TMigrat0F page(ConverterArguments(s), QStringLiteral("4.01"));
  page.FormShow();
  EXPECT_TRUE(script.texts().isEmpty()) << script.texts().join(QLatin1Char('|')).toStdString();
  EXPECT_EQ(page.windowTitle(), QStringLiteral("Migrater w.4.01"));
  // Tab 0 is for DOS sources and tab 1 for Windows; the one that does not fit /S: is hidden.
  EXPECT_TRUE(page.Pages()->isTabVisible(0));
  EXPECT_FALSE(page.Pages()->isTabVisible(1));
  EXPECT_EQ(page.Pages()->currentIndex(), 0);
  EXPECT_EQ(Vars().MainDir, odd);
  EXPECT_EQ(Vars().FirmNo, 2);
  EXPECT_TRUE(page.AskOnClose());
}

TEST_F(ConverterStart, WindowsTabWarnsOfAllFirmsUnlessAnArchiveIsConverted) {
  ConverterSwitches s = Launch();
  s.sourceKind = QStringLiteral("WINDOWS");
  // 0 means that no archive is converted, so the warning must end with the words about all firms;
  // with 1 it must not.
  for (int archive : {0, 1}) {
    s.archiveKind = archive;
    ScriptedUser script;
    TMigrat0F page(ConverterArguments(s), QStringLiteral("4.01"));
    page.FormShow();
    EXPECT_FALSE(page.Pages()->isTabVisible(0));
    EXPECT_EQ(page.Pages()->currentIndex(), 1);
    EXPECT_EQ(page.WindowsWarning()->text().endsWith(QStringLiteral("aktualnych danych WSZYSTKICH FIRM!")),
              archive == 0);
  }
}

TEST_F(ConverterStart, ClosingAsksWhileTheConversionIsNotDone) {
  ScriptedUser script;
  TMigrat0F page(ConverterArguments(Launch()), QStringLiteral("4.01"));
  page.show();
  // A page whose start checks failed would close without a question, so this has to hold before
  // the answers below make sense.
  ASSERT_TRUE(page.AskOnClose());
  // The answer is prepared before the click, since the question is asked inside it. "No" keeps the
  // page open, and the same button can then be used again for "Yes".
  script.Answer(IdNo, QStringLiteral("Zakończyć MIGRATER przed zakończeniem konwersji danych?"));
  page.CloseButton()->click();
  EXPECT_TRUE(page.isVisible());
  script.Answer(IdYes, QStringLiteral("Zakończyć MIGRATER"));
  page.CloseButton()->click();
  EXPECT_FALSE(page.isVisible());
}

TEST(ConverterSwitchList, NoArgumentOrOnlyAQuestionShowsTheListAndEnds) {
  for (const QStringList &args : {QStringList{}, QStringList{QStringLiteral("/?")}}) {
    bool shown = false;
    // RunMigrat stays in the modal list until it is closed, so the timer set beforehand has to
    // accept it from within. If another window were active, shown would stay false and the test
    // would fail.
    QTimer::singleShot(0, [&] {
      if (auto *list = qobject_cast<TSwitchesF *>(QApplication::activeModalWidget())) {
        shown = true;
        list->accept();
      }
    });
    EXPECT_EQ(RunMigrat(args), 0);
    EXPECT_TRUE(shown);
  }
}

TEST(ConverterSwitchList, TellsTheUserHowTheProgramIsCalled) {
  TSwitchesF list;
  const QStringList lines = list.Lines();
  EXPECT_EQ(list.windowTitle(), QStringLiteral("Migrater"));
  EXPECT_EQ(lines.at(3),
            QStringLiteral("Program powinien zostać wywołany przez program, który będzie pracował na "
                           "przeniesionych danych."));
  // The number of lines and the last of them are fixed here, so adding a switch to the list means
  // changing this test too.
  EXPECT_EQ(lines.size(), 15);
  EXPECT_EQ(lines.back(), QStringLiteral("/AT - przy konwersji archiwum danych - katalog docelowy"));
}

} // namespace
} // namespace dz::test
