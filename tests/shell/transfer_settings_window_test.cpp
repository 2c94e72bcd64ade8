// "&Ustawienia" → "Przelewy" of the main window over a test database: the transfer configuration
// window opened through the menu edits the ordinary kind's parameters into program.ini, refuses a
// user without the right, returns every user to the common parameters (keeping the layout keys),
// restores the defaults, and tells the transfer register after storing "UserCanChange".
#include "data/tdm_fixture.h"
#include "foundation/codepage.h"
#include "foundation/help.h"
#include "foundation/ini_file.h"
#include "foundation/progvars.h"
#include "lists/ui/list_window.h"
#include "printing/print_config.h"
#include "printing/set_przel.h"
#include "printing/ui/print_ops_dialog.h"
#include "printing/ui/set_przel_window.h"
#include "shell/ui/transfer_main_window.h"
#include "support/file_helpers.h"
#include "support/modal_script.h"
#include "support/scripted_user.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

using namespace dz;

// Drives the transfer configuration window against real ini files in a temporary program folder.
// The fixture builds a main window over a fake start-up source whose rights are switched by a set
// of denied columns. Tests either open the window through the main window, queueing the answers to
// its modal dialogs beforehand, or construct it directly with callbacks in place of the main
// window's wiring. Results are mostly checked by reading program.ini and the userN.ini files back
// from disk, so a value held just in memory does not pass.
class TestStartData : public StartData {
public:
  std::vector<std::pair<int, QString>> Firms() override { return {{1, QStringLiteral("Firma")}}; }
  int InsertDefaultFirm() override { return 1; }
  QString FirmFolder(int) override { return QStringLiteral("DANE.1"); }
  QString FirmName(int) override { return QStringLiteral("Firma"); }
  bool FirmHasData(int) override { return true; }
  void PrepareFirmFolder(int) override {}
  UserGroupInfo GroupOf(int) override { return {}; }
  void LoadTableRights() override {}
  void CloseAllTables() override {}
  bool GroupRight(const QString &column) override { return !denied.contains(column); }
  bool CheckForcedLogout() override { return false; }
  QSet<QString> denied;
};

// The transfer register as the main window sees it, its table owned by a window that records the
// messages it gets.
class TestTransfers : public QWidget, public ListWindow, public TableOwner {
public:
  // The table reports to its OwnerWindow, so pointing it at this object is what brings messages
  // into TableMessage, which keeps the codes in order of arrival and drops the parameters.
  TestTransfers() {
    setObjectName(QStringLiteral("PrzelewF"));
    table_.OwnerWindow = this;
  }
  QWidget *Widget() override { return this; }
  ZTable *Table() override { return &table_; }
  bool ChooseMode() const override { return false; }
  bool Modal() const override { return false; }
  void ReloadSettingsOnShow() override {}
  void TableMessage(ZTable &, int message, std::intptr_t, std::intptr_t) override {
    messages.push_back(message);
  }

  ZTable table_;
  std::vector<int> messages;
};

// Republishes the two menu updates so that tests can call them directly on the main window.
class TestPMainF : public TPMainF {
public:
  using TPMainF::UpdateMenus;
  using TPMainF::UpdateSettingsMenus;
};

class TransferSettingsWindow : public test::TdmTest {
protected:
  // MainDir and the current user number are set before OpenUserFiles, so that user 1's file is the
  // one under the test root. The print parameters dialog is created here over main's settings,
  // with the full-books question answered by a fixed no.
  void SetUp() override {
    TdmTest::SetUp();
    MakeDatabase();
    main = std::make_unique<TestPMainF>();
    Vars().MainDir = root.path();
    SetCurrentUserNo(1);
    main->settings().OpenUserFiles(1);
    main->SetStartData(nullptr, &data);
    DM = &Dm();
    TPrintOpsF::Instance(main->settings())->FirmKeepsFullBooks = [] { return false; };
  }
  // The order matters: the print parameters dialog was built on main's settings, so it goes while
  // main still exists, and the user files are closed before main is destroyed. The check on main
  // covers a SetUp that stopped before creating it.
  void TearDown() override {
    delete PrintOpsF();
    if (main)
      main->settings().CloseUserFiles();
    main.reset();
    DM = nullptr;
    TdmTest::TearDown();
  }
  QString Program() const { return Path("BIN/program.ini"); }
  QString UserFile(int n) const { return Path(QStringLiteral("BIN/user%1.ini").arg(n)); }
  IniDocument Read(const QString &path) const { return IniFile(path).Read(); }
  // Ini text is stored in code page 1250, so Polish letters in a seeded file must pass through
  // this conversion.
  void Write(const QString &path, const QString &text) { test::Put(path, ToCp1250(text)); }

  // Declared before main because main keeps a pointer to it: members are destroyed in reverse
  // order, so data outlives the window.
  TestStartData data;
  std::unique_ptr<TestPMainF> main;
};

TEST_F(TransferSettingsWindow, MenuOpensTheWindowAndTheOrdinaryKindIsSavedIntoProgramIni) {
  main->UpdateMenus(false);
  main->UpdateSettingsMenus();
  ASSERT_TRUE(main->miUstPrzelewy->isEnabled());
  // The steps are queued before the menu is triggered, as the dialogs run inside that call: the
  // configuration window, the parameters dialog opened from it by ZwyklyBtn, then the
  // configuration window again to be closed.
  test::ModalScript script;
  script.Then("dz::TSetPrzelF", [](QWidget *w) {
    auto *s = static_cast<TSetPrzelF *>(w);
    EXPECT_EQ(s->windowTitle(), "Konfiguracja przelewów");
    EXPECT_FALSE(s->UserCanChange->isChecked());
    EXPECT_FALSE(s->UsersBtn->isVisible());
    s->ZwyklyBtn->click();
  });
  script.Then("dz::TPrintOpsF", [](QWidget *w) {
    auto *d = static_cast<TPrintOpsF *>(w);
    EXPECT_EQ(d->windowTitle(), "Parametry wydruku ZWYKŁY");
    // The text must match the entry exactly; findText gives -1 otherwise and the combo box would
    // lose its selection.
    d->TypWydruku->setCurrentIndex(d->TypWydruku->findText("nadruk (na kartce z gotowym formularzem)"));
    // The layout is found by its caption, ampersand included. A changed caption clicks nothing
    // here and shows up as a failed "_7" check below.
    for (QAbstractButton *b : d->Uklad.buttons->buttons())
      if (b->text() == "4 &małe + 2 duże odcinki (poziomo)")
        b->click();
    d->OkBtn->click();
  });
  script.Then(
      "dz::TSetPrzelF", [](QWidget *w) { static_cast<TSetPrzelF *>(w)->ZamknijBtn->click(); }, true);
  main->miUstPrzelewy->trigger();
  const IniDocument saved = Read(Program());
  EXPECT_EQ(saved.Value("Veririv", "_9"), "0");
  EXPECT_EQ(saved.Value("Veririv", "_7"), "2");
  EXPECT_EQ(saved.Value("Veririv", "UserCanChange"), "0");
  // Saving the ordinary kind must not create the section of another kind.
  EXPECT_FALSE(saved.SectionExists("Przelew_PIT"));
  // Saved in common, the user's own file keeps no parameters; the notice is off for him.
  EXPECT_FALSE(Read(UserFile(1)).ValueExists("Veririv", "_9"));
  EXPECT_EQ(Read(UserFile(1)).Value("Veririv", "ShowPrintConfigMessage"), "0");
}

TEST_F(TransferSettingsWindow, WithoutTheRightTheWindowDoesNotOpen) {
  data.denied << QStringLiteral("NA_PS");
  main->UpdateSettingsMenus();
  EXPECT_FALSE(main->miUstPrzelewy->isEnabled());
  // The handler is called directly because triggering a disabled action does nothing; this proves
  // that the handler checks the right itself.
  main->miUstPrzelewyClick();
  EXPECT_EQ(user.texts(), QStringList{"Nie masz praw do zmiany ustawień przelewów"});
  // Holds both when program.ini was never created and when it exists without the section; the file
  // is read in the first case not at all.
  EXPECT_FALSE(QFile::exists(Program()) && Read(Program()).SectionExists("Veririv"));
}

TEST_F(TransferSettingsWindow, AllUsersGetTheCommonParametersAndKeepTheirLayouts) {
  Exec("BIN", "INSERT INTO \"USERS.DB\" (\"@I\", \"Nazwa\") VALUES (2, 'JAN'), (3, 'EWA')");
  // Mixes parameters with layout keys. Of the nine keys in the first section, "_9", "_7",
  // "ShowPrintConfigMessage" and "Okres" must go, and the five from "CCount" to "CW0" must stay.
  const QString own = "[Veririv]\r\n_9=0\r\n_7=1\r\nShowPrintConfigMessage=0\r\nOkres=3\r\nCCount=12\r\n"
                      "Left=10\r\nWidth=640\r\nTC0=Data\r\nCW0=80\r\n[Przelew_PIT]\r\n_9=0\r\n";
  for (int n = 1; n <= 3; ++n)
    Write(UserFile(n), own);
  main->settings().WriteProgramBool("Veririv", "UserCanChange", true);
  DM->UserT.EnsureOpen();
  // Puts the cursor on user 1 so that the check after the run can tell whether the window restored
  // it.
  DM->UserT.locate(QStringLiteral("@I"), 1);

  // Two answers to the same question, used in order: the first click is refused and must leave the
  // files alone, the second is confirmed.
  user.Answer(IdNo, "Na pewno ustawić takie parametry wszystkim użytkownikom?");
  user.Answer(IdYes, "Na pewno ustawić takie parametry wszystkim użytkownikom?");
  TSetPrzelF window(
      main->settings(),
      {.clearWindowSettings = [this](const QString &s, int n) { main->ClearWindowSettings(s, n); },
       .users = &DM->UserT});
  window.show();
  EXPECT_TRUE(window.UserCanChange->isChecked());
  EXPECT_TRUE(window.UsersBtn->isVisible());
  window.UsersBtn->click(); // refused
  EXPECT_EQ(Read(UserFile(2)).Value("Veririv", "_9"), "0");
  window.UsersBtn->click();
  for (int n = 1; n <= 3; ++n) {
    const IniDocument doc = Read(UserFile(n));
    EXPECT_EQ(doc.Keys("Veririv"), QStringList({"CCount", "Left", "Width", "TC0", "CW0"})) << n;
    EXPECT_EQ(doc.Value("Przelew_PIT", "_9"), "0") << n;
  }
  // The users table is back on the current user.
  EXPECT_EQ(DM->UserT.CurrentId(), 1);
  // And a user who loads his own parameters gets the common ones, and the notice again.
  TPrintPrzelCfg cfg(main->settings());
  // Loading with true asks for the user's own values. His file said "_9=0", which would mean no
  // full print, so a true PelnyTypWydruku shows that his key is gone and no longer overrides the
  // common value.
  cfg.Load(0, "Veririv", true);
  EXPECT_TRUE(cfg.PelnyTypWydruku);
  // The default passed is true, so the erased key reads as true, where the seeded 0 would have
  // given false.
  EXPECT_TRUE(main->settings().ReadUserBool("Veririv", "ShowPrintConfigMessage", 1, true));
}

TEST_F(TransferSettingsWindow, RestoringTheDefaultsErasesTheThreeSections) {
  // The three transfer sections hold values other than the defaults, and they are surrounded by
  // two unrelated sections that must survive the reset.
  Write(Program(),
        "[Ksiegowanie]\r\nWspolpraca z=GLFK\r\n[Veririv]\r\nUserCanChange=1\r\n_9=0\r\n_73=3\r\n"
        "Podatki2Odc=1\r\n[Przelew_PIT]\r\n_9=1\r\n_10=1\r\n[Przelew_ZUS]\r\n_8=1\r\n[Inne]\r\nx=1\r\n");
  user.Answer(IdYes, "Na pewno przywrócić domyślne ustawienia parametrów?");
  int reloads = 0;
  // The callback counts its calls and still performs the real reload, which is what lets the GLFK
  // check below see the choice kept in "Ksiegowanie".
  TSetPrzelF window(main->settings(), {.reloadProgramChoices = [&] {
                      ++reloads;
                      main->ReloadProgramChoices(false);
                    }});
  window.show();
  EXPECT_TRUE(window.UsersBtn->isVisible());
  window.DefaultBtn->click();
  EXPECT_EQ(reloads, 1);
  EXPECT_TRUE(main->GLFK->isChecked());
  EXPECT_FALSE(window.UserCanChange->isChecked());
  EXPECT_FALSE(window.UsersBtn->isVisible());
  EXPECT_EQ(Read(Program()).Sections(), QStringList({"Ksiegowanie", "Inne"}));
  // Each of the three kinds is loaded from the common parameters after the erasure; a leftover
  // "_9=0" in the base section, for instance, would make the ordinary kind's full print false.
  for (int kind = 0; kind < 3; ++kind) {
    TPrintPrzelCfg cfg(main->settings());
    cfg.Load(kind, "Veririv", false);
    EXPECT_TRUE(cfg.PelnyTypWydruku) << kind;
    EXPECT_FALSE(cfg.PrzelewWTrybieRecznym) << kind;
    EXPECT_FALSE(cfg.NadrukPelnyNrRachZus) << kind;
    EXPECT_EQ(cfg.Odcien, 1) << kind;
  }
}

TEST_F(TransferSettingsWindow, UserCanChangeIsStoredByZamknijAloneAndTheRegisterIsTold) {
  // The factory must be in place before PrzelewyClick, which creates the register through it. The
  // main window hands back a ListWindow, hence the dynamic_cast to reach the recorded messages.
  main->SetRegisterFactory(RegisterKind::Przelewy, []() -> ListWindow * { return new TestTransfers; });
  main->UpdateMenus(false);
  main->PrzelewyClick();
  auto *transfers = dynamic_cast<TestTransfers *>(main->RegisterWindow(RegisterKind::Przelewy));
  ASSERT_NE(transfers, nullptr);

  // One step for each of the two openings below. The first ticks the box and leaves by the close
  // box, the second starts by checking that nothing was stored, then ticks again and leaves by
  // ZamknijBtn.
  test::ModalScript script;
  script.Then("dz::TSetPrzelF", [](QWidget *w) {
    auto *s = static_cast<TSetPrzelF *>(w);
    s->UserCanChange->click();
    // The button follows the check box at once, before anything is written.
    EXPECT_TRUE(s->UsersBtn->isVisible());
    s->close(); // the close box stores nothing
  });
  script.Then("dz::TSetPrzelF", [this](QWidget *w) {
    auto *s = static_cast<TSetPrzelF *>(w);
    EXPECT_FALSE(main->settings().ReadProgramBool("Veririv", "UserCanChange", false));
    EXPECT_FALSE(s->UserCanChange->isChecked());
    s->UserCanChange->click();
    s->ZamknijBtn->click();
  });
  main->miUstPrzelewyClick();
  // Checked between the two openings, so the single message found at the end can come from the
  // second one alone.
  EXPECT_TRUE(transfers->messages.empty());
  main->miUstPrzelewyClick();
  EXPECT_TRUE(main->settings().ReadProgramBool("Veririv", "UserCanChange", false));
  EXPECT_EQ(transfers->messages, std::vector<int>{UM_PRINTSETTINGSCHANGED});
  // Pins the numeric value of the message, so renumbering it fails here.
  EXPECT_EQ(UM_PRINTSETTINGSCHANGED, 0x428);
}

TEST_F(TransferSettingsWindow, HelpOnF1) {
  std::vector<int> contexts;
  // The hook captures the local vector by reference, so the previous hook has to be put back
  // before the test returns; otherwise a later help request would write to a destroyed vector.
  const HelpHook previous = SetHelpHook([&](int, int context) {
    contexts.push_back(context);
    return true;
  });
  TSetPrzelF window(main->settings(), {});
  window.show();
  QTest::keyClick(&window, Qt::Key_F1);
  SetHelpHook(previous);
  EXPECT_EQ(contexts, std::vector<int>{180900});
}

} // namespace
