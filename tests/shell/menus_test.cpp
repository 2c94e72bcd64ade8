// The main menus of the running program: their captions, which items a logged-on user may use by
// his group's rights, the database tools of a database that could not be opened, and the
// forced-logout check that runs whenever a main menu opens.
#include "main_window_fixture.h"

#include "foundation/exception_handler.h"
#include "shell/startup.h"

#include <QAction>
#include <QComboBox>
#include <QMenu>
#include <QMenuBar>

namespace {

using namespace dz;
using namespace dz::test;

class Menus : public MainWindowRun {};

// Needs the main window to exist, so it is called from inside the callback given to Run. The texts
// keep their "&" shortcut marks, which is why the expected captions are spelled with them.
QStringList TopCaptions() {
  QStringList captions;
  for (QAction *a : PMainF->menuBar()->actions())
    captions << a->text();
  return captions;
}

TEST_F(Menus, AdminGetsTheCommandsThatExistAndNothingElse) {
  MakeDatabase();
  RememberDatabaseFolder();
  ScriptedUser user;
  std::map<QString, bool> enabled;
  QStringList captions;
  // The callback only copies values out of the window, and the checks on menus and items follow
  // once Run has returned 0.
  EXPECT_EQ(Run({},
                [&] {
                  captions = TopCaptions();
                  // The search goes through the whole object tree, so items inside submenus are
                  // found too. Actions without an object name are left out because they would all
                  // share the empty key.
                  for (QAction *a : PMainF->findChildren<QAction *>())
                    if (!a->objectName().isEmpty())
                      enabled[a->objectName()] = a->isEnabled();
                  for (QComboBox *box : {PMainF->FirmCombo, PMainF->UserCombo})
                    EXPECT_TRUE(box->isEnabled());
                  EXPECT_TRUE(PMainF->GroupRight("GO_FI"));
                  // A name that is no right at all is refused even to the administrator, so his
                  // answer is not simply a constant true.
                  EXPECT_FALSE(PMainF->GroupRight("NIE_MA_TAKIEJ"));
                }),
            0);
  // Without this a callback that never ran would show up only as a long list of missing captions
  // and items.
  ASSERT_TRUE(firstIdle);
  // The framework's menus in their order (the program's own window may add its menus between them).
  qsizetype at = 0;
  for (const char *caption : {"&Zbiory", "&Okna", "&Raporty", "&Ustawienia", "Po&moc"}) {
    // Each search starts where the last caption was found, so a caption that stands too early
    // counts as missing. After a miss "at" is -1 and the next search begins at the last caption,
    // so the first failure reported is the telling one.
    at = captions.indexOf(QString::fromUtf8(caption), at);
    EXPECT_GE(at, 0) << caption << " in " << qPrintable(captions.join("|"));
  }
  // A name with no matching action reads as false from the map, so this loop checks that each item
  // exists as well as that it is enabled.
  for (const char *name : {"miWyborFirmy",
                           "miUzytkownicy",
                           "miNowaBaza",
                           "BazaDanychMenuItem",
                           "miZamknij",
                           "miZamknijOkna",
                           "mnuNarzedziaItem",
                           "miInstrukcja",
                           "miGrupyUzytkownikow",
                           "miHaslo",
                           "miAktualizacja",
                           "miOProgramie",
                           "miDomyslneKonfiguracje",
                           "miParametry",
                           "miMonitorBazy",
                           "miMonitorPamieci",
                           "miKonwersjaDos",
                           "miWeryfikacja",
                           "miKonwersja",
                           "miZestawieniaSQL",
                           "miWysylanie",
                           "miPobieranie",
                           "miOdtwarzanie",
                           "miOdtwarzanieStare"})
    EXPECT_TRUE(enabled[name]) << name;
  EXPECT_TRUE(user.texts().isEmpty()) << qPrintable(user.texts().join("\n"));
}

TEST_F(Menus, ADatabaseGivenOnTheCommandLineCannotBeChangedOrAddedFromTheMenu) {
  MakeDatabase();
  ScriptedUser user;
  // Each start value is the opposite of what is expected below, so the test fails if the callback
  // never runs.
  bool newDb = true, change = true, firm = false;
  EXPECT_EQ(Run({"/DB:" + db},
                [&] {
                  newDb = PMainF->miNowaBaza->isEnabled();
                  change = PMainF->BazaDanychMenuItem->isEnabled();
                  firm = PMainF->miWyborFirmy->isEnabled();
                }),
            0);
  EXPECT_FALSE(newDb);
  EXPECT_FALSE(change);
  EXPECT_TRUE(firm);
}

// A user of a group: which of the rights-bound items he may use.
struct GroupCase {
  // The same names are granted to the group in the database and compared with what GroupRight
  // answers.
  QStringList rightsOn;
  bool firmChoice;
  bool tools;
};

// A class of its own keeps the parameter away from the plain tests of Menus.
class RestrictedMenus : public Menus, public ::testing::WithParamInterface<GroupCase> {};

TEST_P(RestrictedMenus, ItemsFollowTheGroupsRights) {
  const GroupCase c = GetParam();
  MakeDatabase();
  RememberDatabaseFolder();
  AddGroup(2, "Kasjerzy", c.rightsOn);
  // The number 2 matters: the new-database and change-folder items checked below are refused to
  // anyone but user 1.
  AddUser(2, "JAN", "TAJNE1", 2);
  ScriptedUser user;
  std::map<QString, bool> enabled;
  EXPECT_EQ(Run({"/U:JAN", "/H:" + PasswordFile("TAJNE1")},
                [&] {
                  // Proves that the command line logged on JAN; with user 1 current, the checks
                  // below would say nothing about the group.
                  EXPECT_EQ(Vars().UserNo, 2);
                  for (QAction *a : PMainF->findChildren<QAction *>())
                    if (!a->objectName().isEmpty())
                      enabled[a->objectName()] = a->isEnabled();
                  for (const QString &right : {QStringLiteral("GO_FI"), QStringLiteral("NA_NA")})
                    EXPECT_EQ(PMainF->GroupRight(right), c.rightsOn.contains(right)) << qPrintable(right);
                }),
            0);
  ASSERT_TRUE(firstIdle);
  EXPECT_EQ(enabled["miWyborFirmy"], c.firmChoice);
  EXPECT_EQ(enabled["mnuNarzedziaItem"], c.tools);
  // Not user 1: no new database and no change of the database folder, whatever the group.
  EXPECT_FALSE(enabled["miNowaBaza"]);
  EXPECT_FALSE(enabled["BazaDanychMenuItem"]);
  EXPECT_TRUE(enabled["miUzytkownicy"]);
  EXPECT_TRUE(enabled["miZamknij"]);
  // None of the groups has "NA_GU"; every logged-on user changes his own password.
  EXPECT_FALSE(enabled["miGrupyUzytkownikow"]);
  EXPECT_TRUE(enabled["miHaslo"]);
}

// The firm choice follows "GO_FI" and the tools follow "NA_NA": with "GO_FI" alone the firm item
// is enabled and the tools stay disabled.
INSTANTIATE_TEST_SUITE_P(Groups, RestrictedMenus,
                         ::testing::Values(GroupCase{{}, false, false}, GroupCase{{"GO_FI"}, true, false},
                                           GroupCase{{"NA_NA", "GO_FI"}, true, true}));

TEST_F(Menus, ABrokenDatabaseLeavesOnlyTheDatabaseToolsAndMarksTheCaption) {
  // A folder that holds something, but no database of the program.
  QDir().mkpath(db);
  QFile f(db + "/notatka.txt");
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.close();
  // The folder is remembered and not passed as "/DB:", because a folder from the command line
  // disables the very item that must stay enabled here.
  RememberDatabaseFolder();
  ScriptedUser user;
  bool change = false, tools = false, firm = true, users = true, windows = true;
  QString caption;
  // Starts at -1 because 0 is the expected result: both boxes empty.
  int boxItems = -1;
  Run({}, [&] {
    change = PMainF->BazaDanychMenuItem->isEnabled();
    tools = PMainF->miNarzedzia->isEnabled();
    firm = PMainF->miWyborFirmy->isEnabled();
    users = PMainF->miUzytkownicy->isEnabled();
    windows = PMainF->miOkna->isEnabled();
    caption = PMainF->windowTitle();
    boxItems = PMainF->FirmCombo->count() + PMainF->UserCombo->count();
  });
  ASSERT_TRUE(firstIdle);
  EXPECT_TRUE(caption.endsWith(" - BŁĄD BAZY DANYCH!")) << qPrintable(caption);
  EXPECT_TRUE(change);
  EXPECT_TRUE(tools);
  EXPECT_FALSE(firm);
  EXPECT_FALSE(users);
  EXPECT_FALSE(windows);
  EXPECT_EQ(boxItems, 0);
  ASSERT_FALSE(user.texts().isEmpty());
  EXPECT_TRUE(user.texts().front().contains("Nieprawidłowy katalog bazy danych"))
      << qPrintable(user.texts().front());
}

TEST_F(Menus, OpeningAMenuEndsASessionTheAdministratorEnded) {
  MakeDatabase();
  RememberDatabaseFolder();
  ScriptedUser user;
  bool stillRunning = false;
  Run({}, [&] {
    // Nothing asked: opening a menu changes nothing.
    emit PMainF->mnuUstawienia->aboutToShow();
    EXPECT_TRUE(user.texts().isEmpty());
    Bin().exec("UPDATE \"USERS.DB\" SET \"@ForceEnd\" = 1 WHERE \"@I\" = 1");
    // The signal is emitted by hand, so the check runs without a popup waiting for input, and its
    // effect can be read on the next line.
    emit PMainF->mnuZbiory->aboutToShow();
    // Read inside the callback, since after Run returns the program has ended in either case.
    stillRunning = !ApplicationTerminating() && !TerminateRequested();
  });
  ASSERT_TRUE(firstIdle);
  EXPECT_FALSE(stillRunning);
  ASSERT_EQ(user.texts().size(), 1);
  EXPECT_TRUE(user.texts().front().contains("Zostałeś odłączony przez administratora"));
  // The mark set by hand above is cleared again in the course of the ending.
  EXPECT_FALSE(UserField("ADMIN", "@ForceEnd").toBool());
  EXPECT_FALSE(UserField("ADMIN", "@InUse").toBool());
}

TEST_F(Menus, AChoiceBoxOfASessionTheAdministratorEndedChangesNothing) {
  MakeDatabase();
  RememberDatabaseFolder();
  Bin().exec("INSERT INTO \"FIRM.DB\" (\"@I\", \"Nazwa\", \"Katalog\") VALUES (1, 'Pierwsza', 'DANE.1'), "
             "(2, 'Druga', 'DANE.2')");
  // Makes firm 1 the current one at the start, so that a switch to "Druga" would show as a change
  // from 1 to 2.
  IniFile(db + "/BIN/DEzozore.ini").WriteString("Użytkownik_1", "FirmaIde", "1");
  ScriptedUser user;
  int firmNo = 0;
  Run({}, [&] {
    // Set only after the start has finished, so that the logon itself goes through and the choice
    // box is what meets the mark.
    Bin().exec("UPDATE \"USERS.DB\" SET \"@ForceEnd\" = 1 WHERE \"@I\" = 1");
    QComboBox *box = PMainF->FirmComboBis;
    box->setCurrentIndex(box->findText("Druga"));
    // Setting the index from code does not emit activated, which Qt keeps for a choice made by the
    // user, so it is sent here.
    emit box->activated(box->currentIndex());
    firmNo = Vars().FirmNo;
  });
  ASSERT_TRUE(firstIdle);
  EXPECT_EQ(firmNo, 1);
  // The start made the first firm's folder; the second one was never touched.
  ASSERT_FALSE(user.texts().isEmpty());
  // Only the last message is looked at, as the start may have shown others before it.
  EXPECT_TRUE(user.texts().back().contains("Zostałeś odłączony przez administratora"))
      << qPrintable(user.texts().join("\n"));
  // "DANE.2" is the folder given to "Druga" in the INSERT above.
  EXPECT_FALSE(QFileInfo::exists(db + "/DANE.2"));
}

} // namespace
