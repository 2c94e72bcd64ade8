// The banks, the tax offices and the firm's bank accounts reached through the program's main
// window: a bank typed in the grid of the modal banks register (and one refused), a tax office
// entered on its record page with its bank taken from the accounts, and the accounts window
// choosing a bank through its lookup and moving the default account within one currency.
#include "main_window_fixture.h"

#include "foundation/account_numbers.h"
#include "foundation/ui/db_edits.h"
#include "foundation/ui/db_lookup_combo_box.h"
#include "registers/ui/bank_accounts_window.h"
#include "registers/ui/bank_window.h"
#include "registers/ui/tax_office_window.h"

#include <QAction>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

namespace {

using namespace dz;
using namespace dz::test;

// Reads the literal as UTF-8, for texts with Polish letters.
QString U(const char *s) {
  return QString::fromUtf8(s);
}

// Keys go where the user's keys go: to the open cell editor, else to the grid.
void Key(TLForm &w, int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
  // The cast gives both branches of the conditional the same pointer type.
  QWidget *to = w.LGrid->cellEditor() ? static_cast<QWidget *>(w.LGrid->cellEditor()) : w.LGrid;
  QTest::keyClick(to, Qt::Key(key), mods);
}
// The target is looked up again for each character, because the first one may open a cell editor,
// and the rest then belong to that editor and not to the grid.
void Type(TLForm &w, const QString &text) {
  for (const QChar c : text) {
    QWidget *to = w.LGrid->cellEditor() ? static_cast<QWidget *>(w.LGrid->cellEditor()) : w.LGrid;
    QTest::keyClicks(to, QString(c));
  }
}

// A database for each test, with direct access to the bank table to prepare rows and to check what
// the windows stored.
class BankRegisters : public MainWindowRun {
protected:
  void SetUp() override {
    MainWindowRun::SetUp();
    MakeDatabase();
    RememberDatabaseFolder();
  }
  // A column name cannot be bound as a parameter, so it is put into the statement; the number is
  // bound. The tests take a null result as no such bank.
  QVariant BankField(const QString &number, const QString &field) {
    return Bin().scalar("SELECT \"" + field + "\" FROM \"BANK.DB\" WHERE \"Nr banku\" = ?", {number});
  }
  // A bank with this number is deleted first, so the number is unique when the new row's "@I" is
  // read back and returned. The tests compare that key with the "@IBank" the windows store.
  qint64 AddBank(const QString &number, const QString &name) {
    Database bin = Bin();
    bin.exec("DELETE FROM \"BANK.DB\" WHERE \"Nr banku\" = ?", {number});
    bin.exec("INSERT INTO \"BANK.DB\" (\"Nazwa\", \"Nr banku\", \"@UC\") VALUES (?, ?, 0)", {name, number});
    return bin.scalar("SELECT \"@I\" FROM \"BANK.DB\" WHERE \"Nr banku\" = ?", {number}).toLongLong();
  }
};

TEST_F(BankRegisters, TheBanksOpenModallyAndTakeABankTypedInTheGrid) {
  ScriptedUser user;
  QString caption;
  bool extraButton = false, menuFirst = false, storedWhileOpen = false, refusedKept = false;
  // Runs while the register is open inside trigger(). It has to close the window on each path, or
  // trigger() would not return.
  modalAnswers.push_back([&](QWidget *w) {
    auto *b = qobject_cast<TBankF *>(w);
    if (b == nullptr) {
      ADD_FAILURE() << "the banks register was expected, not " << w->metaObject()->className();
      w->close();
      return;
    }
    caption = b->windowTitle();
    // A picture for a person to look at, when asked for.
    if (const QString pictures = qEnvironmentVariable("DZ_SCREENSHOT_DIR"); !pictures.isEmpty())
      b->grab().save(pictures + "/banks.png");
    extraButton = b->ExtraButtons[0]->isVisibleTo(b) &&
                  b->ExtraButtons[0]->toolTip() == U("Pobierz aktualną listę banków z internetu");
    // value(0) gives a null pointer for an empty menu, so the check fails without reading past the
    // list.
    menuFirst = b->GridPopupMenu->actions().value(0) == b->OdczytBankow;
    // Insert starts a new row, filled here by name in column 0 and number in column 1.
    Key(*b, Qt::Key_Insert);
    b->LGrid->setCurrentColumn(0);
    Type(*b, "Bank Probny");
    Key(*b, Qt::Key_Tab);
    b->LGrid->setCurrentColumn(1);
    Type(*b, "99990001");
    // Moving off the row is what stores it; no button is pressed.
    Key(*b, Qt::Key_Up);
    // Read from the database and not from the grid, to show that the row was stored before the
    // window closed.
    storedWhileOpen = BankField("99990001", "Nazwa").toString() == "Bank Probny";
    // Seven digits: the data module's refusal, the row still pending until Esc.
    Key(*b, Qt::Key_Insert);
    b->LGrid->setCurrentColumn(0);
    Type(*b, "Siedem");
    b->LGrid->setCurrentColumn(1);
    Type(*b, "9999000");
    Key(*b, Qt::Key_Up);
    // A table still in Insert state means that leaving the row was refused and the typed values
    // were kept.
    refusedKept = b->Table()->state() == DatasetState::Insert;
    Key(*b, Qt::Key_Escape);
    Key(*b, Qt::Key_Escape);
    // Covers both outcomes of the Esc keys, so that the modal call ends.
    if (b->isVisible())
      b->close();
  });
  bool enabled = false;
  Run({}, [&] {
    enabled = PMainF->BankiBtn->isEnabled() && PMainF->miOknaBanki->isEnabled();
    PMainF->BankiBtn->trigger();
  });
  // Shows that the action really ran; otherwise the variables below would only hold their starting
  // values.
  ASSERT_TRUE(firstIdle);
  EXPECT_TRUE(enabled);
  EXPECT_EQ(caption, "BANKI");
  EXPECT_TRUE(extraButton);
  EXPECT_TRUE(menuFirst);
  EXPECT_TRUE(storedWhileOpen) << qPrintable(user.texts().join("\n"));
  EXPECT_TRUE(refusedKept);
  EXPECT_TRUE(user.texts().join("\n").contains(U("Nr banku musi się składać z ośmiu cyfr")))
      << qPrintable(user.texts().join("\n"));
  // After Esc the refused seven-digit bank must not be in the table.
  EXPECT_TRUE(BankField("9999000", "@I").isNull());
}

TEST_F(BankRegisters, ATaxOfficeEnteredOnItsPageTakesItsBankFromTheAccounts) {
  // The number matches the eight digits that follow the check digits in the accounts typed below,
  // by which the bank is found.
  const qint64 bank = AddBank("10100039", "NBP O/Okr. Warszawa");
  ScriptedUser user;
  QString caption;
  bool modeless = false, fkHidden = false;
  QStringList stored;
  // With the 8 digits of the bank and a two-digit ending, these 14 make 24, and two check digits
  // in front complete the 26 of an account number.
  const QString rest = "22230000000000";
  Run({}, [&] {
    PMainF->UrzedyBtn->trigger();
    ListWindow *list = PMainF->RegisterWindow(RegisterKind::Urzedy);
    // RegisterWindow may give nothing, so the pointer is tested before the cast. ASSERT_NE leaves
    // only this function, so the checks after Run still take place.
    auto *u = list ? qobject_cast<TUrzSkarbF *>(list->Widget()) : nullptr;
    ASSERT_NE(u, nullptr);
    caption = u->windowTitle();
    // The window is not modal: trigger() has returned with it open, so the test works on it here
    // and needs no modal answer.
    modeless = u->isVisible() && !u->isModal();
    fkHidden = !u->PageControl->isTabVisible(u->PageControl->indexOf(u->tsFK));
    QTest::keyClick(u->LGrid, Qt::Key_Insert);
    QTest::keyClicks(u->NazwaEdit, "US Testowy");
    QTest::keyClicks(u->PrzNazwa1, "Urzad Skarbowy Testowy");
    u->PageControl->setCurrentWidget(u->tsRachunki);
    for (int i = 0; i < 4; ++i) {
      // The endings 10 to 13 make the four accounts differ, so a value stored in the wrong column
      // would show. The first is 10100039, then rest, then 10.
      const QString account = "10100039" + rest + QString::number(10 + i);
      QTest::keyClicks(u->AccountEdits[i], NrbCheckDigits(account, 0) + account);
    }
    if (const QString pictures = qEnvironmentVariable("DZ_SCREENSHOT_DIR"); !pictures.isEmpty())
      u->grab().save(pictures + "/tax_office_accounts.png");
    u->OKBtn->click();
    Database bin = Bin();
    Statement st =
        bin.prepare(U("SELECT \"Nazwa\", \"Nazwa 1\", \"CIT\", \"VAT\", \"PIT\", \"INNE\", \"@IBank\", "
                      "\"Domyślny\" FROM \"URZSKARB.DB\" WHERE \"Nazwa\" = 'US Testowy'"));
    // If no row was stored, the list stays empty and the size check after the run fails with the
    // messages shown.
    if (st.step())
      for (int c = 0; c < 8; ++c)
        stored << st.column(c).toString();
    u->close();
  });
  ASSERT_TRUE(firstIdle);
  EXPECT_EQ(caption, U("URZĘDY SKARBOWE"));
  EXPECT_TRUE(modeless);
  EXPECT_TRUE(fkHidden);
  ASSERT_EQ(stored.size(), 8) << qPrintable(user.texts().join("\n"));
  EXPECT_EQ(stored[1], "Urzad Skarbowy Testowy");
  // Places 2 to 5 hold CIT, VAT, PIT and INNE, in the order of the edits. Only the end is
  // compared, as the check digits and the bank come before it.
  for (int i = 0; i < 4; ++i)
    EXPECT_TRUE(stored[2 + i].endsWith(rest + QString::number(10 + i))) << stored[2 + i].toStdString();
  // No step chose a bank, so this key can only come from the typed account numbers.
  EXPECT_EQ(stored[6], QString::number(bank));
  EXPECT_EQ(stored[7], "1");
}

// Covers two things on one row: making B the default, and choosing its bank through the modal
// register. The answer queued first is used only when the lookup opens that register.
TEST_F(BankRegisters, TheAccountsChooseABankAndMoveTheDefaultWithinOneCurrency) {
  ScriptedUser user;
  QString caption, firmName;
  QVariant chosenBank;
  QString chosenAccount;
  QStringList defaults;
  qint64 bank = 0;
  modalAnswers.push_back([&](QWidget *w) {
    auto *b = qobject_cast<TBankF *>(w);
    if (b == nullptr || !b->ChooseMode()) {
      ADD_FAILURE() << "the banks register choosing was expected";
      w->close();
      return;
    }
    // bank is captured by reference and still 0 when this is queued; it gets its value at the
    // start of the run, before the register opens.
    b->Table()->locate(QStringLiteral("@I"), bank);
    // Alt+Enter takes the current row as the choice and returns to the accounts.
    Key(*b, Qt::Key_Return, Qt::AltModifier);
  });
  Run({}, [&] {
    bank = AddBank("10100039", "NBP O/Okr. Warszawa");
    DM->FirmT.EnsureOpen();
    const QVariant firm = DM->FirmT.fieldByName("@I").value();
    firmName = DM->FirmT.fieldByName("Nazwa").asString();
    {
      Database bin = Bin();
      // A and B have no currency and C has currency 99. A and C start as the defaults of their
      // groups, so making B the default may change A but not C.
      for (const auto &[name, isDefault, currency] :
           {std::tuple{"A", 1, QVariant()}, std::tuple{"B", 0, QVariant()},
            std::tuple{"C", 1, QVariant(99)}}) {
        // The letter's character code gives the last two digits: 'A' is 65, so the accounts end in
        // 65, 66 and 67, and 22 digits become 24.
        const QString digits = QStringLiteral("1010003922230000000000") + QString::number(int(name[0]));
        bin.exec(U("INSERT INTO \"BANKACC.DB\" (\"@IFirma\", \"Nazwa\", \"Konto\", \"Domyślny\", "
                   "\"@IWaluta\", \"Wroku\", \"Wmiesiacu\", \"Pierwszy\", \"Uklad\") VALUES "
                   "(?, ?, ?, ?, ?, 1, 1, 1, '$N')"),
                 {firm, QString::fromLatin1(name), NrbCheckDigits(digits, 0) + digits, isDefault, currency});
      }
    }
    TBankAccountsF *a = NewBankAccountsWindow();
    ASSERT_NE(a, nullptr);
    a->ShowModeless();
    caption = a->windowTitle();
    if (const QString pictures = qEnvironmentVariable("DZ_SCREENSHOT_DIR"); !pictures.isEmpty())
      a->grab().save(pictures + "/bank_accounts.png");
    ZTable &t = *a->Table();
    ASSERT_TRUE(t.locate(QStringLiteral("Nazwa"), QStringLiteral("B")));
    a->Ustawjakodomylny1->trigger();
    // B is looked up again, so the next step does not depend on where the action left the current
    // row.
    ASSERT_TRUE(t.locate(QStringLiteral("Nazwa"), QStringLiteral("B")));
    // The chosen bank goes into the row, and its number starts the account typed next.
    a->BankCombo->CallLibrary(0);
    // Both values are read from the row while it is still being edited, before the cancel below
    // drops them.
    chosenBank = t.fieldByName("@IBank").value();
    chosenAccount = t.fieldByName("Konto").asString();
    // The lookup's changes are given up, so the query below sees only what the default command
    // stored.
    t.cancel();
    Database bin = Bin();
    Statement st = bin.prepare(U("SELECT \"Nazwa\", \"Domyślny\" FROM \"BANKACC.DB\" ORDER BY \"Nazwa\""));
    while (st.step())
      defaults << st.column(0).toString() + "=" + st.column(1).toString();
    // The test made this window itself and deletes it after closing, while the program is still
    // running.
    a->close();
    delete a;
  });
  ASSERT_TRUE(firstIdle);
  EXPECT_EQ(caption, "RACHUNKI BANKOWE - " + firmName);
  // B took the default from A, and C kept its own because its currency differs.
  EXPECT_EQ(defaults, QStringList({"A=0", "B=1", "C=1"})) << qPrintable(user.texts().join("\n"));
  EXPECT_EQ(chosenBank.toLongLong(), bank);
  // Only the bank's eight digits are in the account, without check digits, ready for the rest to
  // be typed.
  EXPECT_EQ(chosenAccount, "10100039");
}

} // namespace
