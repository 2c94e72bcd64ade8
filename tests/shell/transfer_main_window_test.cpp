// The program's main window over a test database with the central data module: its menu entries,
// the own documents' menu, the book-keeping choice in program.ini, the registers opened by their
// buttons (toggle, failure, modal browse), the windows reopened at start, the rights of the main
// buttons and the reference relations.
#include "data/rdm.h"
#include "data/tdm_fixture.h"
#include "foundation/codepage.h"
#include "foundation/files.h"
#include "foundation/ini_file.h"
#include "foundation/progvars.h"
#include "platform/error.h"
#include "lists/ui/list_window.h"
#include "shell/ui/transfer_main_window.h"
#include "support/file_helpers.h"
#include "support/scripted_user.h"

#include <QApplication>
#include <QLayout>
#include <QMenu>
#include <QPointer>
#include <QShortcut>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include "support/patience.h"

namespace {

using namespace dz;

// The firms and rights of the tests: a group that holds the listed columns only.
class TestStartData : public StartData {
public:
  // The module has one firm, number 1. InsertDefaultFirm returns the same number, and FirmFolder
  // answers DANE.1 whatever number it is asked for, so code that walks from firm to folder always
  // lands in one place.
  std::vector<std::pair<int, QString>> Firms() override { return {{1, QStringLiteral("Firma")}}; }
  int InsertDefaultFirm() override { return 1; }
  QString FirmFolder(int) override { return QStringLiteral("DANE.1"); }
  QString FirmName(int) override { return QStringLiteral("Firma"); }
  bool FirmHasData(int) override { return true; }
  void PrepareFirmFolder(int) override {}
  UserGroupInfo GroupOf(int) override { return {}; }
  void LoadTableRights() override {}
  void CloseAllTables() override {}
  // Rights are given by exclusion: a column is granted unless it stands in denied, so the empty
  // set a test starts with means full rights.
  bool GroupRight(const QString &column) override { return !denied.contains(column); }
  bool CheckForcedLogout() override { return forcedLogout; }

  QSet<QString> denied;
  bool forcedLogout = false;
};

// A register of the tests: a window with its own cursor over the banks of BIN.
class TestRegister : public QWidget, public ListWindow {
public:
  // The name becomes the object name. The reopening test stores the same name under HasFocus to
  // say which window gets the focus back.
  TestRegister(const QString &name, bool failOnShow) : failOnShow_(failOnShow) {
    setObjectName(name);
    table_.Bin = true;
    table_.setTableName(QStringLiteral("BANK.DB"));
  }
  QWidget *Widget() override { return this; }
  ZTable *Table() override { return &table_; }
  bool ChooseMode() const override { return false; }
  bool Modal() const override { return isModal(); }
  void ReloadSettingsOnShow() override {}
  // The flag is set in showEvent, so it reads false until the window has been shown; asking before
  // show says nothing about the opening.
  bool OpeningFailed() const override { return failed_; }
  void RefreshPeriod() override { ++periodRefreshes; }

  ZTable table_;
  int periodRefreshes = 0;
  // The row when the window was hidden, and whether it was modal then.
  int idAtHide = -1;
  bool modalAtHide = false;

protected:
  // The table is opened on show and not in the constructor. A register told to fail raises its
  // flag instead of throwing and leaves the table closed, which is a different case from a factory
  // that throws.
  void showEvent(QShowEvent *event) override {
    QWidget::showEvent(event);
    if (failOnShow_)
      failed_ = true;
    else
      table_.EnsureOpen();
  }
  // A modal browse has already ended when the test gets control back, so the row and the modality
  // are recorded here, while they can still be seen.
  void hideEvent(QHideEvent *event) override {
    // 0 stands for a table that was not open and the initial -1 for a window never hidden, so
    // neither can pass for one of the bank rows 1 to 4.
    idAtHide = table_.isOpen() ? table_.CurrentId() : 0;
    modalAtHide = isModal();
    QWidget::hideEvent(event);
  }

private:
  bool failOnShow_;
  bool failed_ = false;
};

// Only widens access: the using declarations make members of the main window callable from the
// tests and change no behaviour.
class TestPMainF : public TPMainF {
public:
  using TPMainF::DefaultToolbars;
  using TPMainF::FirmChanged;
  using TPMainF::ReadBookkeepingChoice;
  using TPMainF::RegisterReferences;
  using TPMainF::SaveBookkeepingChoice;
  using TPMainF::UpdateMenus;
  using TPMainF::UpdateSettingsMenus;
  using TPMainF::WorkingDateChanged;
};

// Builds the main window over a test database with four banks and lets the tests replace the real
// registers by TestRegister windows. What the factories were asked for ends up in created, and the
// living windows in made.
class TransferMainWindow : public test::TdmTest {
protected:
  void SetUp() override {
    TdmTest::SetUp();
    MakeDatabase();
    main = std::make_unique<TestPMainF>();
    // The window's creation starts without a database; the test's database is the current one.
    Vars().MainDir = root.path();
    SetCurrentUserNo(1);
    main->settings().OpenUserFiles(1);
    // The window gets the address of data, so data has to outlive it: it is declared before main,
    // and TearDown destroys main first.
    main->SetStartData(nullptr, &data);
    DM = &Dm();
    // Rows 1 to 4, for example id 3 with "Bank 3" and number 10203. The test registers all read
    // this table, whatever their kind, so a row saved for any of them is one of these ids.
    for (int id = 1; id <= 4; ++id)
      Exec("BIN", "INSERT INTO \"BANK.DB\" (\"@I\", \"Nazwa\", \"Nr banku\") VALUES (?, ?, ?)",
           {id, QStringLiteral("Bank %1").arg(id), QStringLiteral("1020%1").arg(id)});
  }
  void TearDown() override {
    // GoogleTest runs TearDown even after a fatal failure in SetUp, so the window may not exist
    // yet. When it does, its user files are closed before it is destroyed, and DM is cleared only
    // after that.
    if (main)
      main->settings().CloseUserFiles();
    main.reset();
    other.reset();
    DM = nullptr;
    RemoveTempDir();
    TdmTest::TearDown();
  }

  // Installs a register whose windows are counted and kept in `made`; the ones in `failing` fail to
  // open, the ones in `throwing` cannot even be made.
  void Install(RegisterKind kind, const QString &name) {
    main->SetRegisterFactory(kind, [this, kind, name]() -> ListWindow * {
      // Noted before the possible throw, so created counts attempts and not windows: a kind in
      // throwing still leaves its name here but gets no entry in made.
      created << name;
      if (throwing.count(kind) > 0)
        throw Error(QStringLiteral("Nie można otworzyć tabeli"));
      // The failing set is read when the window is made. Changing it later affects the next window
      // of that kind, not one that already exists.
      auto *w = new TestRegister(name, failing.count(kind) > 0);
      made[kind] = w;
      return w;
    });
  }
  // The buttons stay disabled while their kind has no factory, so the menus are updated after the
  // installing; without that, triggering a disabled action would do nothing. The title library is
  // left out because its test installs it alone.
  void InstallAll() {
    Install(RegisterKind::Przelewy, QStringLiteral("PrzelewF"));
    Install(RegisterKind::Kontrahenci, QStringLiteral("PrzKontrF"));
    Install(RegisterKind::Urzedy, QStringLiteral("UrzSkarbF"));
    Install(RegisterKind::Banki, QStringLiteral("BankF"));
    main->UpdateMenus(false);
    main->UpdateSettingsMenus();
  }
  // Waits until the window system confirms the activation, because the register buttons act
  // differently on the last active window and on one behind it.
  void Activate(QWidget *w) {
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w, dz::test::kPatienceMs));
  }
  // Closes the next modal register shortly after it shows.
  void CloseModalSoon() {
    // Must be called before the action that opens the register: the modal window runs its own
    // event loop, and the timer fires inside it. The shot works once, so each modal opening needs
    // its own call.
    QTimer::singleShot(10, [] {
      if (QWidget *w = QApplication::activeModalWidget())
        w->close();
    });
  }
  QAction *Action(const char *name) {
    QAction *a = main->findChild<QAction *>(QString::fromLatin1(name));
    EXPECT_NE(a, nullptr) << name;
    return a;
  }

  TestStartData data;
  std::unique_ptr<TestPMainF> main;
  std::unique_ptr<QWidget> other;
  QStringList created;
  std::set<RegisterKind> failing, throwing;
  // QPointer turns null when its window is destroyed, which is how a test can tell a freed
  // register from a hidden one.
  std::map<RegisterKind, QPointer<TestRegister>> made;
};

TEST_F(TransferMainWindow, MenusOfTheProgram) {
  EXPECT_EQ(main->PrzelewyBtn->text(), "&Przelewy");
  EXPECT_EQ(main->PrzelewyBtn->toolTip(), "Polecenia przelewów i dowody wpłaty");
  EXPECT_EQ(main->UrzedyBtn->text(), "Urzęd&y");
  EXPECT_EQ(main->UrzedyBtn->toolTip(), "Urzędy skarbowe i inne organy podatkowe");
  QStringList buttons;
  // The toolbar may hold separators and other actions, so only those with Btn in their object name
  // are compared, in toolbar order.
  for (QAction *a : main->tlbMain->actions())
    if (a->objectName().contains(QStringLiteral("Btn")))
      buttons << a->objectName();
  EXPECT_EQ(buttons, QStringList({"PrzelewyBtn", "KontrahenciBtn", "BankiBtn", "UrzedyBtn"}));

  QStringList settingsItems;
  for (QAction *a : main->mnuUstawienia->actions())
    if (a->isVisible())
      settingsItems << (a->isSeparator() ? QStringLiteral("-") : a->text());
  EXPECT_EQ(settingsItems,
            QStringList({"&Daty", "-", "&Hasło użytkownika", "&Środowisko", "&Przelewy", "&Makiety dokumentów",
                         "&Księgowanie", "Domyślne konfiguracje &okien", "&Zamknij wszystkie okna"}));
  QStringList books;
  for (QAction *a : main->mnuKsiegowanie->actions())
    books << a->text();
  EXPECT_EQ(books,
            QStringList({"ZENTOR / Glimor &Księga (Księga Przychodów i Rozchodów)",
                         "ZENTOR / Glimor Księga (Ewidencja Przychodów - &Ryczałt)",
                         "ZENTOR / Glimor &FK (System Finansowo-Księgowy)", "&Yuma / FK", "&PIK / FK"}));
  QStringList windows;
  for (QAction *a : main->mnuOkna->actions())
    windows << a->text();
  EXPECT_EQ(windows, QStringList({"&Przelewy", "&Kontrahenci", "&Urzędy skarbowe", "&Banki"}));
  EXPECT_FALSE(main->miSzybkiStart->isVisible());
  EXPECT_FALSE(main->miWeryfikacjaSpojnosci->isVisible());
  EXPECT_EQ(main->mnuImport->actions().value(0)->text(), "&Przelewy z programu glimorPłace");
  // Above the separator before "&Zamknij".
  const QList<QAction *> zbiory = main->mnuZbiory->actions();
  EXPECT_EQ(zbiory.indexOf(main->miImport) + 2, zbiory.indexOf(main->miZamknij));

  // Full rights, no register installed: nothing of the registers, the import or the templates works;
  // the transfer configuration does.
  main->UpdateMenus(false);
  main->UpdateSettingsMenus();
  for (QAction *a :
       {main->PrzelewyBtn, main->KontrahenciBtn, main->BankiBtn, main->UrzedyBtn,
        main->miOknaPrzelewy, main->miOknaBanki, main->miImport, main->miMakietyDokumentow})
    EXPECT_FALSE(a->isEnabled()) << a->objectName().toStdString();
  EXPECT_TRUE(main->miUstPrzelewy->isEnabled());
  EXPECT_TRUE(main->miKsiegowanie->isEnabled());
  EXPECT_TRUE(main->GKS->isEnabled());
}

TEST_F(TransferMainWindow, WebPagesFromProgramIni) {
  EXPECT_TRUE(main->miStronaWInternecie->isEnabled());
  EXPECT_EQ(main->ProgramWebPage(), "https://www.glimor.pl/dezozore/");
  main->settings().WriteProgramString("Ogólne", "StronaProgramu", "https://example.org/przelewy");
  // The address is read again at each call, so a change in program.ini counts at once without a
  // new window.
  EXPECT_EQ(main->ProgramWebPage(), "https://example.org/przelewy");
  // The shared file names web pages only, never a local file or program.
  for (const char *refused : {"file:///etc/passwd", "/usr/bin/xterm", "javascript:alert(1)", "http://"}) {
    // Each value replaces the one before, and the answer falls back to the built-in page, not to
    // the last accepted one. The last value has a web scheme but no host, so the scheme alone is
    // not enough.
    main->settings().WriteProgramString("Ogólne", "StronaProgramu", refused);
    EXPECT_EQ(main->ProgramWebPage(), "https://www.glimor.pl/dezozore/") << refused;
  }
}

TEST_F(TransferMainWindow, OwnDocumentsMenu) {
  const QString ini = Path("BIN/Dokument.ini");
  // Four entries for two rules: the key must be a number and its list must hold MEN. 901 and 920
  // pass, x fails the first rule and 905 the second. The text is stored in code page 1250, as the
  // section name has a Polish letter.
  test::Put(ini, ToCp1250(QStringLiteral(
                     "[WJakichOknach]\r\n901=;PRZ;MEN;\r\nx=;MEN;\r\n905=;PRZ;\r\n920=;MEN;\r\n"
                     "[NazwyDokumentów]\r\n901=Umowa\r\nx=Zły\r\n905=Nota\r\n920=Wezwanie\r\n")));
  main->BuildDocumentsMenu();
  QStringList items;
  for (QAction *a : main->mnuDokumenty->actions()) {
    items << a->text();
    // Printing needs the template registry: listed, not usable.
    EXPECT_FALSE(a->isEnabled());
  }
  EXPECT_EQ(items, QStringList({"Umowa", "Wezwanie"}));
  EXPECT_TRUE(main->miDokumenty->isVisible());
  EXPECT_TRUE(main->miDokumentySeparator->isVisible());

  // Without an entry for MEN the rebuilt menu has to lose its old items too, and the menu and its
  // separator disappear together.
  test::Put(ini,
            ToCp1250(QStringLiteral("[WJakichOknach]\r\n905=;PRZ;\r\n[NazwyDokumentów]\r\n905=Nota\r\n")));
  main->BuildDocumentsMenu();
  EXPECT_TRUE(main->mnuDokumenty->actions().isEmpty());
  EXPECT_FALSE(main->miDokumenty->isVisible());
  EXPECT_FALSE(main->miDokumentySeparator->isVisible());
}

TEST_F(TransferMainWindow, OwnDocumentsPrintThroughTheTemplates) {
  test::Put(
      Path("BIN/Dokument.ini"),
      ToCp1250(QStringLiteral("[WJakichOknach]\r\n905=;PRZ;MEN;\r\n[NazwyDokumentów]\r\n905=Nota\r\n")));
  QList<int> printed;
  int prepared = 0;
  main->DocumentPrinter = [&](int number) { printed << number; };
  // Stands in for the template code that prepares an item: it receives the item, the document
  // number and the action that prints it, and decides how the item is wired.
  main->DocumentItemPreparer = [&](QAction *item, int, std::function<void()> print) {
    ++prepared;
    // Drops the earlier connections of the item. The same item is prepared again when the menu
    // opens, and without this one click would print twice.
    item->disconnect();
    QObject::connect(item, &QAction::triggered, item, print);
  };
  main->BuildDocumentsMenu();
  ASSERT_EQ(main->mnuDokumenty->actions().size(), 1);
  QAction *item = main->mnuDokumenty->actions().first();
  EXPECT_TRUE(item->isEnabled());
  item->trigger();
  EXPECT_EQ(printed, QList<int>({905}));
  // Opening the menu prepares the items again (the variants may have changed).
  emit main->mnuDokumenty->aboutToShow();
  // One item prepared by BuildDocumentsMenu and once more by aboutToShow makes 2.
  EXPECT_EQ(prepared, 2);

  // PrintOwnDocument keeps the cause: its own sentence comes first, then a carriage return and the
  // text of the error thrown by the printer.
  main->DocumentPrinter = [](int) { throw Error(QStringLiteral("Brak makiety")); };
  EXPECT_EQ(test::ErrorText([&] { main->PrintOwnDocument(905); }), "Błąd wydruku dokumentu.\rBrak makiety");
}

TEST_F(TransferMainWindow, TemplatesLoadedOnceAndFreedWithReplacedData) {
  int loads = 0, frees = 0;
  main->TemplatesLoader = [&] { ++loads; };
  main->TemplatesFreer = [&] { ++frees; };
  main->LoadTemplates();
  main->LoadTemplates();
  EXPECT_EQ(loads, 1);
  EXPECT_TRUE(main->TemplatesLoaded());
  // The same call is made twice and only ReplacingGeneralData differs: frees stays 0 the first
  // time and becomes 1 the second. Once freed, the next LoadTemplates loads again, so loads goes
  // from 1 to 2.
  main->CloseAllTables(true);
  EXPECT_EQ(frees, 0) << "an ordinary close keeps them";
  main->ReplacingGeneralData = true;
  main->CloseAllTables(true);
  main->ReplacingGeneralData = false;
  EXPECT_EQ(frees, 1);
  main->LoadTemplates();
  EXPECT_EQ(loads, 2);
}

TEST_F(TransferMainWindow, TemplateFontKeysOfTheUser) {
  main->settings().WriteUserString("ZML", "SON", 1, "<small>");
  main->ReadTemplateFontKeys();
  // The keys are read back with an empty fallback, so a default text found here must have been
  // written to the user's settings by ReadTemplateFontKeys. The value set beforehand is kept.
  const Settings &s = main->settings();
  EXPECT_EQ(s.ReadUserString("ZML", "SON", 1, ""), "<small>");
  EXPECT_EQ(s.ReadUserString("ZML", "SOF", 1, ""), "</FONT>") << "written back with its default";
  EXPECT_EQ(s.ReadUserString("ZML", "AON", 1, ""), "<FONT Face=\"Arial\"><b>");
  EXPECT_EQ(s.ReadUserString("ZML", "AOF", 1, ""), "</b></FONT>");
}

TEST_F(TransferMainWindow, BookkeepingChoiceInProgramIni) {
  // Lists the checked items in the fixed order of the loop, not in the order they were clicked.
  auto checked = [this] {
    QStringList on;
    for (QAction *a : {main->GKS, main->GKSEw, main->GLFK, main->YumaFK, main->PikFK})
      if (a->isChecked())
        on << a->objectName();
    return on;
  };
  // Before any database is read the default stands; a stamp then stores it.
  EXPECT_EQ(checked(), QStringList{"GKS"});
  main->SaveBookkeepingChoice();
  EXPECT_EQ(main->settings().ReadProgramString("Ksiegowanie", "Wspolpraca z", ""), "GKS");
  // The key is removed first, so the GKS seen after the next read cannot come from the value just
  // stored. GLFK is triggered to show that the read really changes the choice back.
  main->settings().DeleteProgramKey("Ksiegowanie", "Wspolpraca z");
  main->GLFK->trigger();
  main->ReadBookkeepingChoice(false);
  EXPECT_EQ(checked(), QStringList{"GKS"});

  main->YumaFK->trigger();
  // The item is independent of the other four: checking it leaves YumaFK checked, while GKS,
  // GKSEw, GLFK and YumaFK exclude each other.
  main->PikFK->trigger();
  EXPECT_EQ(checked(), QStringList({"YumaFK", "PikFK"}));
  main->SaveBookkeepingChoice();
  EXPECT_EQ(main->settings().ReadProgramString("Ksiegowanie", "Wspolpraca z", ""), "YumaFK");

  main->GKSEw->trigger();
  main->GKSEw->trigger(); // a checked radio item stays checked
  // The unsaved GKSEw gives way to the stored YumaFK.
  main->ReadBookkeepingChoice(true);
  // "PIK / FK" is outside the stored choice.
  EXPECT_EQ(checked(), QStringList({"YumaFK", "PikFK"}));

  // An unknown code checks none of them, and none stores the empty code.
  main->settings().WriteProgramString("Ksiegowanie", "Wspolpraca z", "gks");
  // The code is compared with its case: "gks" does not match GKS, and the read clears the earlier
  // YumaFK rather than keeping it.
  main->ReadBookkeepingChoice(true);
  EXPECT_EQ(checked(), QStringList{"PikFK"});
  main->SaveBookkeepingChoice();
  // The fallback "?" would come back for a missing key, so this shows that the key was overwritten
  // and not deleted.
  EXPECT_EQ(main->settings().ReadProgramString("Ksiegowanie", "Wspolpraca z", "?"), "");
}

TEST_F(TransferMainWindow, RegisterButtonToggles) {
  InstallAll();
  ASSERT_TRUE(main->PrzelewyBtn->isEnabled());
  ASSERT_TRUE(main->miOknaPrzelewy->isEnabled());

  main->PrzelewyBtn->trigger();
  TestRegister *transfers = made[RegisterKind::Przelewy];
  ASSERT_NE(transfers, nullptr);
  EXPECT_TRUE(transfers->isVisible());
  EXPECT_TRUE(main->PrzelewyBtn->isChecked());
  EXPECT_EQ(main->RegisterWindow(RegisterKind::Przelewy), transfers);

  // Open behind another window: it comes forward.
  other = std::make_unique<QWidget>();
  other->show();
  Activate(other.get());
  // The button is checkable, so the click itself would uncheck it. The main window has to set it
  // back to match the register, which is still open.
  main->PrzelewyBtn->trigger();
  EXPECT_TRUE(QTest::qWaitForWindowActive(transfers, dz::test::kPatienceMs));
  EXPECT_TRUE(transfers->isVisible());
  EXPECT_TRUE(main->PrzelewyBtn->isChecked());

  // The last active window: the click closes it, and the menu item does the same.
  main->miOknaPrzelewy->trigger();
  // Closing only hides the window. It must still exist here, because the next click shows it again
  // and created keeps its single entry.
  EXPECT_FALSE(transfers->isVisible());
  EXPECT_FALSE(main->PrzelewyBtn->isChecked());

  // Shown again: the same window.
  main->PrzelewyBtn->trigger();
  EXPECT_TRUE(transfers->isVisible());
  EXPECT_EQ(created, QStringList{"PrzelewF"});

  // A working date change renews its period.
  main->WorkingDateChanged();
  EXPECT_EQ(transfers->periodRefreshes, 1);

  // A session ended by the administrator opens nothing.
  data.forcedLogout = true;
  // The logout is checked before the factory is called: created would have gained a second name
  // otherwise.
  main->KontrahenciBtn->trigger();
  EXPECT_EQ(created, QStringList{"PrzelewF"});
}

TEST_F(TransferMainWindow, FailedOpeningIsFreedAndMadeAgain) {
  InstallAll();
  // Set after InstallAll, which works because the factory looks into the set each time it makes a
  // window.
  failing.insert(RegisterKind::Kontrahenci);
  main->KontrahenciBtn->trigger();
  EXPECT_EQ(made[RegisterKind::Kontrahenci], nullptr); // freed
  EXPECT_EQ(main->RegisterWindow(RegisterKind::Kontrahenci), nullptr);
  EXPECT_FALSE(main->KontrahenciBtn->isChecked());

  failing.clear();
  main->KontrahenciBtn->trigger();
  ASSERT_NE(made[RegisterKind::Kontrahenci], nullptr);
  EXPECT_TRUE(made[RegisterKind::Kontrahenci]->isVisible());
  // Two entries: the failed window was not kept, so the second click had to ask the factory again.
  EXPECT_EQ(created, QStringList({"PrzKontrF", "PrzKontrF"}));
  made[RegisterKind::Kontrahenci]->close();
}

TEST_F(TransferMainWindow, BankRegisterIsBrowsedModally) {
  InstallAll();
  // The timer is set before the trigger, which returns only when the browse is over.
  CloseModalSoon();
  main->BankiBtn->trigger();
  ASSERT_NE(made[RegisterKind::Banki], nullptr);
  EXPECT_TRUE(made[RegisterKind::Banki]->modalAtHide);
  EXPECT_FALSE(made[RegisterKind::Banki]->isVisible());
  EXPECT_FALSE(main->BankiBtn->isChecked());
  // Kept for the next time.
  CloseModalSoon();
  main->miOknaBanki->trigger();
  EXPECT_EQ(created, QStringList{"BankF"});
}

TEST_F(TransferMainWindow, TitleLibraryNeedsAFirm) {
  Install(RegisterKind::Tresci, QStringLiteral("TrescF"));
  Vars().FirmNo = 0;
  // Abort leaves the click before the factory is asked, so created stays empty. The method is
  // called directly, so no menu update is needed after the installing.
  EXPECT_THROW(main->TresciClick(), Abort);
  EXPECT_TRUE(created.isEmpty());
  Vars().FirmNo = 1;
  CloseModalSoon();
  main->TresciClick();
  ASSERT_NE(made[RegisterKind::Tresci], nullptr);
  EXPECT_TRUE(made[RegisterKind::Tresci]->modalAtHide);
}

TEST_F(TransferMainWindow, SavedWindowsReopenInOrderAtTheirRows) {
  InstallAll();
  throwing.insert(RegisterKind::Kontrahenci);
  IniFile &ini = *main->settings().UserIni();
  // The keys are table names, written in another order than the expected opening order.
  // "urzskarb.db" shows that their case does not matter, and Zawod.DB, which has no register here,
  // is passed over.
  for (const auto &[table, id] : std::vector<std::pair<QString, int>>{
           {"BANK.DB", 4}, {"urzskarb.db", 2}, {"KONTRAH.DB", 1}, {"Zawod.DB", 1}, {"NPrzelew.DB", 3}}) {
    ini.WriteBool("ActiveForms", table, true);
    ini.WriteInteger("ActiveFormsIde", table, id);
  }
  // The transfers are opened first and others come after them, so they would not be in front at
  // the end without this entry.
  ini.WriteString("ActiveForms", "HasFocus", "PrzelewF");
  // The bank register is browsed modally even during the reopening, which would wait for the user
  // without this.
  CloseModalSoon();

  main->ReopenSavedWindows();

  // The contractors failed; the others still came, in their fixed order.
  EXPECT_EQ(created, QStringList({"PrzelewF", "PrzKontrF", "UrzSkarbF", "BankF"}));
  EXPECT_EQ(made[RegisterKind::Przelewy]->table_.CurrentId(), 3);
  EXPECT_EQ(made[RegisterKind::Urzedy]->table_.CurrentId(), 2);
  // The bank register was at its row before it was browsed.
  EXPECT_EQ(made[RegisterKind::Banki]->idAtHide, 4);
  EXPECT_TRUE(QTest::qWaitForWindowActive(made[RegisterKind::Przelewy], dz::test::kPatienceMs));
  // A kind that threw never got an entry and a freed window reads as null, so only living windows
  // are closed.
  for (auto &[kind, w] : made)
    if (w)
      w->close();
}

TEST_F(TransferMainWindow, RightsOfTheMainButtons) {
  InstallAll();
  auto enabled = [this] {
    QStringList on;
    for (QAction *a :
         {main->PrzelewyBtn, main->KontrahenciBtn, main->BankiBtn, main->UrzedyBtn,
          main->miOknaPrzelewy, main->miOknaKontrahenci, main->miOknaUrzedy, main->miOknaBanki})
      if (a->isEnabled())
        on << a->objectName();
    return on;
  };
  EXPECT_EQ(enabled(), QStringList({"PrzelewyBtn", "KontrahenciBtn", "BankiBtn", "UrzedyBtn",
                                    "miOknaPrzelewy", "miOknaKontrahenci", "miOknaUrzedy", "miOknaBanki"}));
  // The denied columns take the contractors and the banks away both from the toolbar and from the
  // window menu. The bookkeeping and parameters items are checked after UpdateSettingsMenus.
  data.denied = {"GO_KO", "GO_BA", "NA_PS"};
  main->UpdateMenus(false);
  EXPECT_EQ(enabled(), QStringList({"PrzelewyBtn", "UrzedyBtn", "miOknaPrzelewy", "miOknaUrzedy"}));
  main->UpdateSettingsMenus();
  // The list is compared a second time because the settings update must not enable again what the
  // rights have disabled.
  EXPECT_EQ(enabled(), QStringList({"PrzelewyBtn", "UrzedyBtn", "miOknaPrzelewy", "miOknaUrzedy"}));
  EXPECT_FALSE(main->miKsiegowanie->isEnabled());
  EXPECT_FALSE(main->miParametry->isEnabled());

  // A broken database outweighs the rights: the transfers and the offices, still granted, are
  // disabled as well.
  main->DatabaseBroken = true;
  main->UpdateMenus(true);
  EXPECT_TRUE(enabled().isEmpty());
}

TEST_F(TransferMainWindow, ReferenceRelationsOnce) {
  TRDM rights;
  // The global points to a local object, so it is cleared again right after the registering and
  // cannot outlive it.
  RDM = &rights;
  main->RegisterReferences();
  // The second call must add nothing; a doubled relation would show below as a second entry in the
  // lists.
  main->RegisterReferences();
  RDM = nullptr;
  // Writes each relation as its field and the table it leads to, for example "@IBank->BANK.DB".
  auto refs = [](ZTable &t) {
    QStringList out;
    for (const TRIItem &r : t.References())
      out << r.detailField + QStringLiteral("->") + r.master->tableName();
    return out;
  };
  EXPECT_EQ(refs(DM->FirmT), QStringList{"@IUrzad->URZSKARB.DB"});
  EXPECT_EQ(refs(DM->BankAccT), QStringList{"@IBank->BANK.DB"});
  EXPECT_EQ(refs(DM->UrzSkarbT), QStringList{"@IBank->BANK.DB"});
  EXPECT_EQ(refs(DM->UserT), QStringList{"@IRights->RIGHTS.DB"});
  // The tables that refer to the banks, in the order they were bound.
  EXPECT_EQ(DM->BankT.UsageWindows().size(), 2);
  // The relations hold their master tables by pointer, so they are dropped while the local rights
  // module still exists.
  for (ZTable *t : {&DM->FirmT, &DM->BankAccT, &DM->UrzSkarbT, &DM->UserT})
    t->FreeReferences();
}

TEST_F(TransferMainWindow, CombinedToolbarByDefault) {
  // A new window already has this program's layout.
  EXPECT_FALSE(main->tlbFirmsUsers->isHidden());
  EXPECT_TRUE(main->tlbFirms->isHidden());
  // The layout is disturbed first, so that the checks after DefaultToolbars cannot pass on the
  // state the window was created with.
  main->tlbFirmsUsers->hide();
  main->tlbFirms->show();
  main->DefaultToolbars();
  EXPECT_TRUE(main->tlbFirms->isHidden());
  EXPECT_FALSE(main->tlbFirmsUsers->isHidden());
  EXPECT_TRUE(main->miFirmsUsers->isChecked());
  EXPECT_EQ(main->toolBarArea(main->tlbFirmsUsers), Qt::TopToolBarArea);
  EXPECT_FALSE(main->toolBarBreak(main->tlbFirmsUsers));
  // The window is never shown in this test, so its layout has to be computed by hand before
  // positions and widths mean anything.
  main->layout()->activate();
  ASSERT_GT(main->tlbMain->width(), 0);
  EXPECT_EQ(main->tlbFirmsUsers->y(), main->tlbMain->y());
  // Same row and to the right: with a main toolbar at x 0 and 300 wide, the combined one must
  // start at 300 or further.
  EXPECT_GE(main->tlbFirmsUsers->x(), main->tlbMain->x() + main->tlbMain->width());
}

// A data module of the tests with a common table and one of another folder.
class TwoFolderModule : public DataModule {
public:
  // Both tables have the same file name and differ only in how they are bound: one through Bin,
  // the other to a given database with its folder fixed. What a firm change closes is thus not
  // decided by the name.
  explicit TwoFolderModule(Database &other) {
    common.Bin = true;
    common.setTableName(QStringLiteral("BANK.DB"));
    firm.setDatabase(&other);
    firm.FolderFixed = true;
    firm.setTableName(QStringLiteral("BANK.DB"));
    AddComponent(common);
    AddComponent(firm);
  }
  ZTable common, firm;
};

TEST_F(TransferMainWindow, FirmChangeClosesTheFirmTables) {
  // The module is not handed to the main window, so FirmChanged has to reach it by itself.
  TwoFolderModule module(Db("DB/BIN"));
  module.common.EnsureOpen();
  module.firm.EnsureOpen();
  // Without this a table that never opened would look like one closed by the firm change.
  ASSERT_TRUE(module.firm.isOpen());
  main->FirmChanged();
  EXPECT_TRUE(module.common.isOpen());
  EXPECT_FALSE(module.firm.isOpen());
}

// "Strona w internecie" without a browser and Ctrl+F3 without a calculator say so; a calculator on
// the search path is started.
TEST_F(TransferMainWindow, WebPageAndCalculatorWithoutTheirProgramsSayWhy) {
  QTemporaryDir bin;
  const QByteArray path = qgetenv("PATH");
  const QByteArray browser = qgetenv("BROWSER");
  // The search path now holds only an empty folder, so neither a browser nor a calculator can be
  // found there, whatever the machine has installed.
  qputenv("PATH", bin.path().toLocal8Bit());
  qunsetenv("BROWSER");
  qunsetenv("DEFAULT_BROWSER");
  // Messages are counted from here, so those shown during the set-up do not matter.
  const qsizetype before = user.texts().size();
  main->miStronaWInternecie->trigger();
  ASSERT_EQ(user.texts().size(), before + 1);
  const QString web = user.texts().back();
  EXPECT_TRUE(web.startsWith("Nie można otworzyć strony http")) << qPrintable(web);
  EXPECT_TRUE(web.endsWith(" – nie znaleziono przeglądarki internetowej."));

  auto *calculator = main->findChild<QShortcut *>("CtrlF3Calculator");
  ASSERT_NE(calculator, nullptr);
  EXPECT_EQ(calculator->key(), QKeySequence(Qt::ControlModifier | Qt::Key_F3));
  // The signal is emitted directly, since a real key press would need the window to have the
  // focus; the key itself is checked above.
  emit calculator->activated();
  ASSERT_EQ(user.texts().size(), before + 2);
  EXPECT_EQ(user.texts().back(), "Uruchomienie kalkulatora jest niemożliwe.");

  const QString marker = bin.filePath("uruchomiony");
  test::Put(bin.filePath("xcalc"), QByteArray("#!/bin/sh\n: > '") + marker.toLocal8Bit() + "'\n");
  QFile::setPermissions(bin.filePath("xcalc"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  emit calculator->activated();
  // The calculator runs as a process of its own, so the marker may appear some time after the
  // signal; the wait ends as soon as it exists.
  EXPECT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(marker); }, 10000));
  EXPECT_EQ(user.texts().size(), before + 2);

  qputenv("PATH", path);
  // qgetenv gives an empty value for an unset variable, so in that case BROWSER stays unset
  // instead of being set to an empty text.
  if (!browser.isEmpty())
    qputenv("BROWSER", browser);
}

} // namespace
