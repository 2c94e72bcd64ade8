// The main window's workspace over a real database with the central data module: list windows
// recorded in the user's settings, closed and reopened at their rows; "Zamknij wszystkie okna";
// the damaged-database message of a failed reopening; and the nested close and reopen of every
// table around maintenance.
#include "data/tdm_fixture.h"
#include "foundation/files.h"
#include "foundation/ini_file.h"
#include "foundation/messages.h"
#include "foundation/progvars.h"
#include "platform/error.h"
#include "lists/ui/list_window.h"
#include "shell/ui/main_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QWidget>
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>

namespace {

using namespace dz;

// A list window of the tests: its own cursor over a table of BIN.
class TestListWindow : public QWidget, public ListWindow {
public:
  // An id of 0 or below seeks no row, so the cursor stays where opening left it.
  // RegisterReferences aside, this is the path a reopened window takes: TestMainF passes the
  // recorded id, or 0 when none was stored.
  explicit TestListWindow(const QString &table, int id = 0, bool choose = false) : choose_(choose) {
    // Bin and the table name say what is to be opened, so both are set before EnsureOpen, and the
    // row is sought after it.
    table_.Bin = true;
    table_.setTableName(table);
    table_.EnsureOpen();
    if (id > 0)
      table_.locate(QStringLiteral("@I"), id);
  }
  QWidget *Widget() override { return this; }
  ZTable *Table() override { return &table_; }
  bool ChooseMode() const override { return choose_; }
  bool Modal() const override { return isModal(); }
  // Does no reloading, but counts the calls, so a test can tell the windows that a close dealt
  // with (1) from those it passed over (0).
  void ReloadSettingsOnShow() override { ++reloadMarks; }

  ZTable table_;
  int reloadMarks = 0;

private:
  bool choose_;
};

class TestQueryWindow : public QWidget, public QueryWindow {
public:
  QWidget *Widget() override { return this; }
};

// The program's window reopens the recorded windows; this one does the same from the settings.
class TestMainF : public TMainF {
public:
  using TMainF::UpdateMenus;
  void RegisterReferences() override {}
  void WorkspaceHook() override { ++hookCalls; }
  void ReopenSavedWindows() override {
    // Thrown before any setting is read, so a failed reopening leaves `reopened` and `focus`
    // untouched.
    if (reopenFailure)
      throw Error(*reopenFailure);
    IniFile *ini = settings().UserIni();
    // ActiveForms holds the table names together with the key HasFocus, which is no table and is
    // skipped here and read on its own below. The table name is also the key in ActiveFormsIde,
    // where a missing entry gives id 0.
    for (const QString &table : ini->ReadSection(QStringLiteral("ActiveForms"))) {
      if (table == QStringLiteral("HasFocus") || !ini->ReadBool(QStringLiteral("ActiveForms"), table, false))
        continue;
      reopened.push_back(std::make_unique<TestListWindow>(
          table, ini->ReadInteger(QStringLiteral("ActiveFormsIde"), table, 0)));
      reopened.back()->show();
    }
    focus = ini->ReadString(QStringLiteral("ActiveForms"), QStringLiteral("HasFocus"), QString());
  }

  int hookCalls = 0;
  std::optional<QString> reopenFailure;
  std::vector<std::unique_ptr<TestListWindow>> reopened;
  QString focus;
};

class Workspace : public test::TdmTest {
protected:
  void SetUp() override {
    TdmTest::SetUp();
    MakeDatabase();
    main = std::make_unique<TestMainF>();
    // The window's creation starts without a database; the test's database is the current one.
    Vars().MainDir = root.path();
    // UserIni() below dereferences the settings' pointer without a check, so the user files are
    // opened here, ahead of every test body.
    main->settings().OpenUserFiles(1);
    Dm();
    // Row id and bank number go together: bank 3 is "Bank 3" with number 10200003. A test that
    // needs a duplicate takes 10200002, the number of bank 2.
    for (int id = 1; id <= 4; ++id) {
      Exec("BIN", "INSERT INTO \"BANK.DB\" (\"@I\", \"Nazwa\", \"Nr banku\") VALUES (?, ?, ?)",
           {id, QStringLiteral("Bank %1").arg(id), QStringLiteral("1020000%1").arg(id)});
      Exec("BIN", "INSERT INTO \"Zawod.DB\" (\"@I\", \"Nazwa\") VALUES (?, ?)",
           {id, QStringLiteral("Zawód %1").arg(id)});
    }
    for (int id = 2; id <= 3; ++id)
      Exec("BIN", "INSERT INTO \"USERS.DB\" (\"@I\", \"Nazwa\") VALUES (?, ?)",
           {id, QStringLiteral("U%1").arg(id)});
  }
  // The order matters. The windows hold open tables, so they go before the database's folder is
  // removed, and the user files are closed while the main window that owns the settings still
  // exists. The check of `main` covers a SetUp that ended before creating it.
  void TearDown() override {
    windows.clear();
    if (main) {
      main->reopened.clear();
      main->settings().CloseUserFiles();
    }
    main.reset();
    RemoveTempDir();
    TdmTest::TearDown();
  }
  // The fixture keeps the ownership and the caller gets a plain pointer, taken before the move and
  // valid until TearDown clears `windows`.
  template <class W, class... A> W *Window(A &&...args) {
    auto w = std::make_unique<W>(std::forward<A>(args)...);
    W *made = w.get();
    windows.push_back(std::move(w));
    made->show();
    return made;
  }
  IniFile &UserIni() { return *main->settings().UserIni(); }

  std::unique_ptr<TestMainF> main;
  std::vector<std::unique_ptr<QWidget>> windows;
};

TEST_F(Workspace, ListWindowsRecordedClosedAndReopenedAtTheirRows) {
  UserIni().WriteBool("ActiveForms", "STARY.DB", true); // a window of an earlier session
  // Both sections get a leftover entry, so the test can tell a record written afresh from one
  // merged into the old: STARY.DB has to be gone from each after the close.
  UserIni().WriteInteger("ActiveFormsIde", "STARY.DB", 9);
  auto *banks = Window<TestListWindow>(QStringLiteral("BANK.DB"), 3);
  auto *trades = Window<TestListWindow>(QStringLiteral("Zawod.DB"), 2);
  auto *hidden = Window<TestListWindow>(QStringLiteral("USERS.DB"), 2);
  // A window that exists but is not visible must be neither recorded nor marked for reloading.
  hidden->hide();
  auto *query = Window<TestQueryWindow>();
  Vars().ActiveFormName = QStringLiteral("TZawodF");

  main->SaveAndCloseListWindows();

  EXPECT_FALSE(banks->isVisible());
  EXPECT_FALSE(trades->isVisible());
  EXPECT_FALSE(query->isVisible());
  EXPECT_EQ(banks->reloadMarks, 1);
  EXPECT_EQ(hidden->reloadMarks, 0);
  QStringList recorded = UserIni().ReadSection("ActiveForms");
  // Sorted because the order of keys in the section is not part of what is checked.
  recorded.sort();
  EXPECT_EQ(recorded, QStringList({"BANK.DB", "HasFocus", "Zawod.DB"}));
  EXPECT_EQ(UserIni().ReadString("ActiveForms", "BANK.DB", ""), "1");
  EXPECT_EQ(UserIni().ReadInteger("ActiveFormsIde", "BANK.DB", 0), 3);
  EXPECT_EQ(UserIni().ReadInteger("ActiveFormsIde", "Zawod.DB", 0), 2);
  EXPECT_FALSE(UserIni().ValueExists("ActiveFormsIde", "STARY.DB"));
  EXPECT_EQ(UserIni().ReadString("ActiveForms", "HasFocus", ""), "TZawodF");

  main->RestoreWorkspace();
  EXPECT_EQ(main->hookCalls, 1);
  // Keyed by table name, so the comparison does not depend on the order in which the windows were
  // reopened.
  std::map<QString, int> rows;
  for (const auto &w : main->reopened)
    rows[w->table_.tableName()] = w->table_.CurrentId();
  EXPECT_EQ(rows, (std::map<QString, int>{{"BANK.DB", 3}, {"Zawod.DB", 2}}));
  EXPECT_EQ(main->focus, "TZawodF");
  EXPECT_FALSE(main->DatabaseBroken);

  // With nothing open the next record leaves only the focus behind.
  main->reopened.clear();
  Vars().ActiveFormName.clear();
  main->SaveAndCloseListWindows();
  EXPECT_EQ(UserIni().ReadSection("ActiveForms"), QStringList({"HasFocus"}));
  EXPECT_TRUE(UserIni().ReadSection("ActiveFormsIde").isEmpty());
}

TEST_F(Workspace, CloseAllWindowsLeavesAChooserOpen) {
  auto *list = Window<TestListWindow>(QStringLiteral("BANK.DB"));
  // The third argument makes ChooseMode() true, the one difference from `list` that matters here;
  // id 0 leaves the row alone.
  auto *chooser = Window<TestListWindow>(QStringLiteral("Zawod.DB"), 0, true);
  auto *query = Window<TestQueryWindow>();
  main->CloseAllWindows();
  EXPECT_FALSE(list->isVisible());
  EXPECT_EQ(list->reloadMarks, 1);
  EXPECT_TRUE(chooser->isVisible());
  EXPECT_EQ(chooser->reloadMarks, 0);
  EXPECT_FALSE(query->isVisible());
}

TEST_F(Workspace, FailedReopeningMarksTheDatabaseBroken) {
  main->reopenFailure = QStringLiteral("Nie można otworzyć tabeli BANK.DB");
  main->RestoreWorkspace();
  ASSERT_EQ(user.texts().size(), 1);
  EXPECT_EQ(user.shown()[0].request.kind, MsgKind::Error);
  EXPECT_EQ(user.shown()[0].request.caption, "Błąd");
  // The text of the thrown error is carried into the message in brackets, between the heading line
  // and the advice.
  EXPECT_EQ(
      user.texts()[0].toStdString(),
      "Uszkodzona baza danych:\r\n(Nie można otworzyć tabeli BANK.DB)\r\n\r\n"
      "Aby kontynuować pracę, należy odtworzyć dane z ostatniej archiwizacji (Menu-Narzędzia-Odtwarzanie)."
      "\r\n\r\nMożna również wykonać weryfikację bazy danych (Menu-Narzędzia-Weryfikacja), która pozwoli "
      "na kontynuację pracy, ale bez niektórych danych.");
  EXPECT_TRUE(main->DatabaseBroken);
  EXPECT_TRUE(main->windowTitle().endsWith(" - BŁĄD BAZY DANYCH!")) << qPrintable(main->windowTitle());

  // A broken database reopens nothing.
  main->reopenFailure.reset();
  // With the failure taken away a second attempt could pass without a message, so the hook is
  // counted too: the two calls together have reached it once.
  main->RestoreWorkspace();
  EXPECT_EQ(main->hookCalls, 1);
  EXPECT_EQ(user.texts().size(), 1);
}

TEST_F(Workspace, NestedClosesReopenOnceAtTheRecordedRows) {
  TDM &central = Dm();
  central.UserT.EnsureOpen();
  ASSERT_TRUE(central.UserT.locate("@I", 2));
  central.BankT.EnsureOpen();
  ASSERT_TRUE(central.BankT.locate("@I", 3));
  // A pending change is posted by the close.
  central.BankT.edit();
  central.BankT.fieldByName("Nazwa").setString("Bank zmieniony");
  // ZawodT must start closed, so that the inner step is what opens it and the record of the outer
  // close cannot contain it.
  ASSERT_FALSE(central.ZawodT.isOpen());

  main->CloseAllTables(false);
  EXPECT_FALSE(central.UserT.isOpen());
  EXPECT_FALSE(central.BankT.isOpen());
  // Read by a separate query and not through the cursor, which shows that the edit reached the
  // database before the table closed.
  EXPECT_EQ(Scalar("BIN", "SELECT \"Nazwa\" FROM \"BANK.DB\" WHERE \"@I\" = 3").toString(), "Bank zmieniony");
  ASSERT_EQ(main->SavedTables.size(), 2u);
  EXPECT_EQ(main->SavedTables[0].tableName, "USERS.DB");
  EXPECT_EQ(main->SavedTables[0].id, 2);

  // A maintenance step inside: the inner close records nothing new.
  central.ZawodT.EnsureOpen();
  main->CloseAllTables(false);
  EXPECT_EQ(main->CloseTablesDepth, 2);
  EXPECT_TRUE(central.ZawodT.isOpen());
  // The inner close left ZawodT open, since at depth 2 it merely counts. The step therefore closes
  // its own table before the inner reopen, which takes the depth from 2 to 1 and opens nothing.
  central.ZawodT.close();
  main->ReopenTables(false);
  EXPECT_EQ(main->CloseTablesDepth, 1);
  EXPECT_FALSE(central.UserT.isOpen());
  EXPECT_FALSE(central.BankT.isOpen());

  // The outermost reopen brings the depth from 1 to 0. Now the recorded tables come back at rows 2
  // and 3, and the record is emptied so that a later pair starts anew.
  main->ReopenTables(true);
  EXPECT_EQ(main->CloseTablesDepth, 0);
  ASSERT_TRUE(central.UserT.isOpen());
  ASSERT_TRUE(central.BankT.isOpen());
  EXPECT_EQ(central.UserT.CurrentId(), 2);
  EXPECT_EQ(central.BankT.CurrentId(), 3);
  EXPECT_FALSE(central.ZawodT.isOpen());
  EXPECT_FALSE(central.tblFirmTMP.isOpen());
  EXPECT_TRUE(main->SavedTables.empty());

  // A reopen without its close changes nothing; a final close records nothing and keeps the depth.
  main->ReopenTables(false);
  EXPECT_EQ(main->CloseTablesDepth, 0);
  main->CloseAllTables(true);
  EXPECT_FALSE(central.UserT.isOpen());
  EXPECT_TRUE(main->SavedTables.empty());
  EXPECT_EQ(main->CloseTablesDepth, 0);
}

TEST_F(Workspace, ACloseStoppedByAPendingRowLeavesTheTablesAsTheyWere) {
  TDM &central = Dm();
  central.UserT.EnsureOpen();
  ASSERT_TRUE(central.UserT.locate("@I", 3));
  central.BankT.EnsureOpen();
  ASSERT_TRUE(central.BankT.locate("@I", 1));
  central.BankT.edit();
  central.BankT.fieldByName("Nr banku").setString("10200002"); // the number of bank 2: refused by its index
  // Posting the pending row fails on the duplicate number and the error reaches the caller. The
  // close must then undo itself: depth 0, nothing recorded, UserT open at row 3 and BankT still in
  // its edit.
  EXPECT_ANY_THROW(main->CloseAllTables(false));
  EXPECT_EQ(main->CloseTablesDepth, 0);
  EXPECT_TRUE(main->SavedTables.empty());
  ASSERT_TRUE(central.UserT.isOpen());
  EXPECT_EQ(central.UserT.CurrentId(), 3);
  EXPECT_EQ(central.BankT.state(), DatasetState::Edit);
  // Drops the refused value; with it still pending the next close would fail in the same way.
  central.BankT.cancel();
  // The next close works as the first one.
  main->CloseAllTables(false);
  EXPECT_EQ(main->CloseTablesDepth, 1);
  main->ReopenTables(false);
  EXPECT_EQ(central.BankT.CurrentId(), 1);
}

} // namespace
