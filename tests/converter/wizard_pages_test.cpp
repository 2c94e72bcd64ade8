// The converter's wizard as the separate program runs it, offscreen: start, program and folder pages
// over a fixture folder, the hand-over to a stand-in conversion page and back, the search of the
// drive with its result, break and nothing found, and the pages' failure messages.
#include "converter/ui/migrat_pages.h"
#include "data/tdm_fixture.h"
#include "foundation/progvars.h"
#include "support/file_helpers.h"
#include "support/scripted_user.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

#include <algorithm>

namespace dz::test {
namespace {

// Drives the converter's wizard by clicking its real buttons and checks which page is visible,
// what was handed over and which messages came up. A ScriptedUser collects the messages, and a
// callback in place of the conversion page collects the requests, so a test can follow one run
// from the start page to the hand-over and back. The pages share the choice of source through the
// global Vars(), which SetUp resets first. HOME points at a temporary folder holding two cash
// folders and one transfer folder, and the searches are expected to find just those.
class WizardPages : public TdmTest {
protected:
  void SetUp() override {
    TdmTest::SetUp();
    MakeDatabase();
    ASSERT_TRUE(QDir(root.path()).mkdir(QStringLiteral("DANE.1")));
    Db(QStringLiteral("BIN"))
        .exec(QStringLiteral(
            "INSERT INTO \"FIRM.DB\" (\"@I\", \"Nazwa\", \"Katalog\") VALUES (1, 'Firma', 'DANE.1')"));
    // The reset comes before the prefix, which would otherwise be lost; the window title is later
    // checked as this prefix followed by the version.
    ResetProgramVars();
    Vars().ProductPrefix = QStringLiteral("Migrater");
    // HOME belongs to the whole process, so its value is kept here before it is overwritten and
    // put back in TearDown.
    oldHome = qgetenv("HOME");
    qputenv("HOME", QFile::encodeName(home.path()));
    // The two cash files differ in the case of their names, and the program page asks for
    // "Kasa.rsf", so the search finds both only if it ignores case. PRZELEW has no such file and
    // serves as the folder that is refused.
    Put(Home(QStringLiteral("dos/KASA/KASA.RSF")), QByteArray(126, '\0'));
    Put(Home(QStringLiteral("dos/kasa2/kasa.rsf")), QByteArray(126, '\0'));
    Put(Home(QStringLiteral("dos/PRZELEW/EVID.DBX")), "e");
    Put(Home(QStringLiteral("dos/PRZELEW/VERSION")), "6.2b");
  }
  void TearDown() override {
    qputenv("HOME", oldHome);
    TdmTest::TearDown();
  }
  QString Home(const QString &name) const { return home.filePath(name); }
  // Builds the arguments from a filled ConverterSwitches, so the wizard gets them in the form it
  // has to parse itself. The version is read from Vars(), so call this after SetUp.
  QStringList Arguments(const QString &caller, const QString &kind = QStringLiteral("DOS")) const {
    ConverterSwitches s;
    s.mainDir = root.path();
    s.firmDir = Path(QStringLiteral("DANE.1"));
    s.version = Vars().ProgramVersion;
    s.prefix = caller;
    s.sourceKind = kind;
    return ConverterArguments(s);
  }
  // Lists the option texts in the order shown, whether ticked or not.
  static QStringList Options(TMigrat1F &page) {
    QStringList out;
    for (int i = 0; i < page.OptionList()->count(); ++i)
      out << page.OptionList()->item(i)->text();
    return out;
  }
  // The conversion pages the wizard hands over to, kept in `handed` instead of shown.
  static void KeepHandedRequests(MigratPages &wizard, std::vector<ConversionRequest> &handed) {
    // The callback keeps a reference to `handed`, so the vector must live as long as a page can
    // still hand over. It answers true, after which the tests expect the page that handed over to
    // be hidden.
    wizard.ShowConversionPage = [&handed](const ConversionRequest &r) {
      handed.push_back(r);
      return true;
    };
  }
  QTemporaryDir home;
  QByteArray oldHome;
};

// One continuous run: each step starts from the page, choice and message count the step before it
// left, so steps can't be moved or dropped on their own.
TEST_F(WizardPages, ProgramFolderAndSearchHandOverAndComeBack) {
  ScriptedUser script;
  MigratPages wizard(Arguments(QStringLiteral("DOZORE")), Vars().ProgramVersion);
  std::vector<ConversionRequest> handed;
  KeepHandedRequests(wizard, handed);
  wizard.Start().show();
  ASSERT_TRUE(script.texts().isEmpty()) << script.texts().join(QLatin1Char('|')).toStdString();
  wizard.Start().NextButton()->click();
  TMigrat1F &program = wizard.Program();
  ASSERT_TRUE(program.isVisible());
  EXPECT_FALSE(wizard.Start().isVisible());
  EXPECT_EQ(program.windowTitle(), QStringLiteral("Migrater w.") + Vars().ProgramVersion);
  EXPECT_EQ(program.DosPrograms()->count(), 5);
  EXPECT_EQ(program.DosPrograms()->currentText(), QStringLiteral("Glimor Kasa dla DOS w.3.8x"));
  EXPECT_EQ(Options(program), (QStringList{QStringLiteral("Kontrahenci"), QStringLiteral("Kasa")}));

  // A text that is no item empties the options and is refused; so is a choice of nothing.
  program.DosPrograms()->setEditText(QStringLiteral("Glimor Kasa"));
  EXPECT_TRUE(Options(program).isEmpty());
  program.NextButton()->click();
  // Choosing a real item must fill the option list again: the loop below uses item(0) and item(1),
  // and item() gives null for a row that isn't there.
  program.DosPrograms()->setCurrentIndex(4);
  for (int i = 0; i < 2; ++i)
    program.OptionList()->item(i)->setCheckState(Qt::Unchecked);
  program.NextButton()->click();
  EXPECT_EQ(script.texts(),
            (QStringList{QStringLiteral("Błąd. Nieokreślony program, z którego chcesz przenieść dane"),
                         QStringLiteral("Błąd. Nie wiadomo co ma być przeniesione")}));
  EXPECT_TRUE(program.isVisible());
  program.OptionList()->item(1)->setCheckState(Qt::Checked);
  program.NextButton()->click();
  // The accepted choice is left in Vars(). From here on a folder counts as source data only if it
  // fits this kind and file, which is why PRZELEW is refused below.
  EXPECT_EQ(Vars().ConvSourceKind, QStringLiteral("KASA"));
  EXPECT_EQ(Vars().ConvSourceFile, QStringLiteral("Kasa.rsf"));

  TMigrat2F &folder = wizard.Folder();
  ASSERT_TRUE(folder.isVisible());
  EXPECT_EQ(folder.Folder(), root.path()); // no ".33X" ending: the root itself
  folder.DirEdit()->setText(Home(QStringLiteral("dos/PRZELEW")));
  folder.NextButton()->click();
  EXPECT_EQ(script.texts().last(), QStringLiteral("Błąd. Wybrany katalog nie zawiera danych źródłowych"));
  EXPECT_TRUE(handed.empty());
  folder.DirEdit()->setText(Home(QStringLiteral("dos/KASA")));
  folder.NextButton()->click();
  ASSERT_EQ(handed.size(), 1u);
  EXPECT_EQ(handed[0].kind, QStringLiteral("KASA"));
  EXPECT_EQ(handed[0].folder, Home(QStringLiteral("dos/KASA")));
  // Only the second row of the list was ticked, yet the fourth flag is set: the flags follow the
  // meaning of an option, not its row.
  EXPECT_EQ(handed[0].options, (ConversionOptions{false, false, false, true}));
  EXPECT_EQ(handed[0].returnPage, &folder);
  EXPECT_FALSE(folder.isVisible());

  // The conversion page's "<< &Cofnij": the folder page as it was; then the search of the drive.
  ShowConverterReturnPage(handed[0].returnPage);
  ASSERT_TRUE(folder.isVisible());
  EXPECT_EQ(folder.Folder(), Home(QStringLiteral("dos/KASA")));
  folder.SearchButton()->click();
  TMigrat3F &search = wizard.Search();
  ASSERT_TRUE(search.isVisible());
  // Before a search has run there is no result to choose from, so the grid is hidden and "&Dalej
  // >>" is off. The folder is taken over from the page before.
  EXPECT_FALSE(search.Grid()->isVisible());
  EXPECT_FALSE(search.NextButton()->isEnabled());
  EXPECT_EQ(search.FolderEdit()->text(), Home(QStringLiteral("dos/KASA")));
  // The click returns only when the whole search is over, so the rows can be read straight away.
  // The size is an ASSERT because row 1 is indexed below.
  search.SearchButton()->click();
  ASSERT_EQ(search.Rows().size(), 2);
  EXPECT_TRUE(search.Grid()->isVisible());
  EXPECT_TRUE(search.NextButton()->isEnabled());
  EXPECT_FALSE(search.BreakButton()->isEnabled());
  // Moving to a row copies its folder into the edit. The expected folder is read from the row
  // itself, so the test does not depend on the order in which the walk meets the two folders.
  search.Grid()->setCurrentCell(1, 0);
  const QString chosen = search.Rows()[1].folder;
  EXPECT_EQ(search.FolderEdit()->text(), chosen);
  search.NextButton()->click();
  ASSERT_EQ(handed.size(), 2u);
  EXPECT_EQ(handed[1].folder, chosen);
  // The request names the page that made it, now the search page and not the folder page, so that
  // "<< &Cofnij" returns to where the user was.
  EXPECT_EQ(handed[1].returnPage, &search);
  EXPECT_FALSE(search.isVisible());

  // Back from the conversion: the search page with its result; back again: the folder page.
  ShowConverterReturnPage(handed[1].returnPage);
  ASSERT_TRUE(search.isVisible());
  // Returning must not start a fresh search: the result mode, the grid and both rows are still
  // there.
  EXPECT_TRUE(search.ResultMode());
  EXPECT_TRUE(search.Grid()->isVisible());
  EXPECT_TRUE(search.NextButton()->isEnabled());
  EXPECT_EQ(search.Rows().size(), 2);
  search.BackButton()->click();
  EXPECT_TRUE(folder.isVisible());
  folder.BackButton()->click();
  EXPECT_TRUE(program.isVisible());
  EXPECT_EQ(program.DosPrograms()->currentIndex(), 4); // the choice kept
  // Two refusals on the program page and one on the folder page; the search and the ways back
  // added none.
  EXPECT_EQ(script.texts().size(), 3);
}

// Every page keeps one order of its buttons, "<< &Cofnij", "&Dalej >>", "&Zakończ", and Enter that no
// control takes presses "&Dalej >>".
TEST_F(WizardPages, OneOrderOfButtonsAndEnterGoesOn) {
  ScriptedUser script;
  MigratPages wizard(Arguments(QStringLiteral("DOZORE")), Vars().ProgramVersion);
  std::vector<ConversionRequest> handed;
  KeepHandedRequests(wizard, handed);
  // Gives the texts of the buttons from left to right as laid out, whatever order they are passed
  // in. It compares x(), which is relative to the parent, so the buttons must share one parent.
  // isVisibleTo leaves out a button hidden on its own account.
  auto order = [](QWidget *page, std::initializer_list<QPushButton *> buttons) {
    QStringList shown;
    std::vector<QPushButton *> row(buttons);
    std::sort(row.begin(), row.end(), [](QPushButton *a, QPushButton *b) { return a->x() < b->x(); });
    for (QPushButton *b : row)
      if (b->isVisibleTo(page))
        shown << b->text();
    return shown.join(QStringLiteral(" | "));
  };
  const QString all = QStringLiteral("<< &Cofnij | &Dalej >> | &Zakończ");

  TMigrat0F &start = wizard.Start();
  start.show();
  EXPECT_EQ(order(&start, {start.NextButton(), start.CloseButton()}), QStringLiteral("&Dalej >> | &Zakończ"));
  // The key goes to a control that has no use for Enter, so it must travel up to the page and
  // press the default button there.
  QTest::keyClick(start.Pages()->tabBar(), Qt::Key_Return);
  TMigrat1F &program = wizard.Program();
  ASSERT_TRUE(program.isVisible());
  EXPECT_EQ(order(&program, {program.BackButton(), program.NextButton(), program.CloseButton()}), all);
  EXPECT_TRUE(program.NextButton()->isDefault());
  // The options are left as the page set them. That is enough to go on, so at least one is ticked
  // from the start.
  QTest::keyClick(program.OptionList(), Qt::Key_Return);
  TMigrat2F &folder = wizard.Folder();
  ASSERT_TRUE(folder.isVisible());
  EXPECT_EQ(order(&folder, {folder.BackButton(), folder.NextButton(), folder.CloseButton()}), all);
  folder.DirEdit()->setText(Home(QStringLiteral("dos/KASA")));
  // Enter in the folder moves to "&Dalej >>", a second one goes on.
  QTest::keyClick(folder.DirEdit(), Qt::Key_Return);
  EXPECT_TRUE(handed.empty());
  // focusWidget() of the page tells which child has the focus within it, even when the window is
  // not the active one, as can happen offscreen.
  ASSERT_EQ(folder.focusWidget(), folder.NextButton());
  QTest::keyClick(folder.focusWidget(), Qt::Key_Return);
  ASSERT_EQ(handed.size(), 1u);
  EXPECT_EQ(handed[0].folder, Home(QStringLiteral("dos/KASA")));

  ShowConverterReturnPage(handed[0].returnPage);
  folder.SearchButton()->click();
  TMigrat3F &search = wizard.Search();
  ASSERT_TRUE(search.isVisible());
  EXPECT_EQ(order(&search, {search.BackButton(), search.NextButton(), search.CloseButton()}), all);
  EXPECT_TRUE(script.texts().isEmpty()) << script.texts().join(QLatin1Char('|')).toStdString();
}

// With an unknown caller the list of programs is empty, and "&Dalej >>" must give the same refusal
// as for a text that is no item.
TEST_F(WizardPages, ACallerOutsideTheThreeHasNoProgramToChoose) {
  ScriptedUser script;
  MigratPages wizard(Arguments(QStringLiteral("Inny")), Vars().ProgramVersion);
  wizard.Start().show();
  wizard.Start().NextButton()->click();
  TMigrat1F &program = wizard.Program();
  EXPECT_EQ(program.DosPrograms()->count(), 0);
  EXPECT_TRUE(Options(program).isEmpty());
  program.NextButton()->click();
  EXPECT_EQ(script.texts(),
            QStringList{QStringLiteral("Błąd. Nieokreślony program, z którego chcesz przenieść dane")});
  EXPECT_FALSE(wizard.Folder().isVisible());
}

// This program moves no Windows data: a folder that passes the check gets the pointer to the main
// program's command, and the page stays.
TEST_F(WizardPages, AWindowsFolderIsLeftToTheMainProgram) {
  // An older installation as the check expects it: the users' table in BIN, and the folders DB and
  // Images, which may be empty. The file is in capitals while the page looks for "Users.db", so
  // case must not matter here either.
  Put(Home(QStringLiteral("stara/BIN/USERS.DB")), "u");
  QDir().mkpath(Home(QStringLiteral("stara/DB")));
  QDir().mkpath(Home(QStringLiteral("stara/Images")));
  ScriptedUser script;
  MigratPages wizard(Arguments(QStringLiteral("RIzuvodiz"), QStringLiteral("WINDOWS")),
                     Vars().ProgramVersion);
  bool handed = false;
  wizard.ShowConversionPage = [&](const ConversionRequest &) { return handed = true; };
  wizard.Start().show();
  wizard.Start().NextButton()->click();
  TMigrat1F &program = wizard.Program();
  // For a Windows source the first tab is hidden, and the program is taken from the Windows list.
  EXPECT_FALSE(program.Tabs()->isTabVisible(0));
  EXPECT_EQ(program.WindowsPrograms()->currentText(), QStringLiteral("RIZUVODIZ dla Windows w.") +
                                                          Vars().ProgramVersion +
                                                          QStringLiteral(" lub wcześniejsza"));
  program.NextButton()->click();
  EXPECT_EQ(Vars().ConvSourceFile, QStringLiteral("Users.db"));
  TMigrat2F &folder = wizard.Folder();
  folder.DirEdit()->setText(Home(QStringLiteral("stara")));
  folder.NextButton()->click();
  EXPECT_EQ(script.texts(),
            QStringList{QStringLiteral("Dane z wcześniejszej wersji programu przenosi polecenie "
                                       "„Konwersja danych z wcześniejszej wersji” programu głównego.")});
  EXPECT_FALSE(handed);
  EXPECT_TRUE(folder.isVisible());
}

// Uses the search page without the wizard, so the test itself must set the source kind and file in
// Vars() that the program page would have left there.
TEST_F(WizardPages, SearchFindingNothingAndABreakHalfWay) {
  for (int i = 0; i < 6; ++i)
    ASSERT_TRUE(QDir().mkpath(Home(QStringLiteral("pusty/f%1").arg(i))));
  ConverterSwitches s = ReadConverterArguments(Arguments(QStringLiteral("RIzuvodiz")));
  Vars().ConvSourceKind = kSourceLedger;
  Vars().ConvSourceFile = QStringLiteral("Kontr.rsf");
  TMigrat3F search(s);
  {
    ScriptedUser script;
    // The fixture holds no Kontr.rsf, so the walk runs to its end without a result.
    search.ShowSearchMode(Home(QStringLiteral("pusty")));
    search.SearchButton()->click();
    EXPECT_EQ(search.FolderEdit()->text(), QStringLiteral("Nie znaleziono danych źródłowych"));
    EXPECT_EQ(script.texts(),
              QStringList{QStringLiteral("Na wybranym dysku nie znaleziono danych źródłowych.\r\n"
                                         "Zmień dysk i spróbuj jeszcze raz")});
    EXPECT_TRUE(search.BackButton()->isEnabled());
    EXPECT_FALSE(search.NextButton()->isEnabled());
  }
  // "&Przerwij" pressed while the walk goes (the window's events run once a folder): in the fourth
  // folder (dos/kasa2, after dos/KASA was found), and in the first.
  Vars().ConvSourceKind = kSourceCash;
  Vars().ConvSourceFile = QStringLiteral("Kasa.rsf");
  // The same page is searched twice. The first pass leaves one row, so the empty list after the
  // second also shows that a new search drops the old result.
  for (int at : {4, 1}) {
    int steps = 0;
    // Counts its calls and posts itself again until the wanted one, which presses the button and
    // posts nothing more; so `steps` ends at exactly `at`. With 4, three calls repost and the
    // fourth breaks the search.
    std::function<void()> step = [&] {
      if (++steps == at)
        search.BreakButton()->click();
      else
        QMetaObject::invokeMethod(qApp, step, Qt::QueuedConnection);
    };
    // Posted before the click, because the click does not return until the search has ended.
    QMetaObject::invokeMethod(qApp, step, Qt::QueuedConnection);
    ScriptedUser script;
    search.SearchButton()->click();
    EXPECT_EQ(steps, at);
    EXPECT_EQ(script.texts(), QStringList{QStringLiteral("Wyszukiwanie przerwane")});
    EXPECT_TRUE(search.SearchButton()->isEnabled());
    EXPECT_FALSE(search.BreakButton()->isEnabled());
    // A break keeps what was found so far, and the user may go on with it. Only with no rows does
    // the folder edit show the message and "&Dalej >>" stay off.
    if (at == 4) {
      ASSERT_EQ(search.Rows().size(), 1);
      EXPECT_EQ(search.Rows()[0].folder, Home(QStringLiteral("dos/KASA")));
      EXPECT_TRUE(search.NextButton()->isEnabled());
    } else {
      EXPECT_TRUE(search.Rows().isEmpty());
      EXPECT_EQ(search.FolderEdit()->text(), QStringLiteral("Wyszukiwanie przerwane"));
      EXPECT_FALSE(search.NextButton()->isEnabled());
    }
  }
}

} // namespace
} // namespace dz::test
