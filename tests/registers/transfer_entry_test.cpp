// Entering transfers in the register (offscreen): the key table of the lookups, the firm data check,
// every insert through the kind menu (also the paste, which keeps the copied kind), the defaults of
// each kind and the remembered tax office, the lookups with their start record, a row locked by
// another process, and the post's refusal and warning.
#include "data/przdm_fixture.h"

#include "foundation/table_helpers.h"
#include "foundation/ui/db_edits.h"
#include "foundation/ui/dbx_navigator.h"
#include "registers/transfer_entry_rules.h"
#include "registers/ui/contractor_window.h"
#include "registers/ui/firm_window.h"
#include "registers/ui/transfer_window.h"
#include "support/modal_script.h"
#include "support/scripted_user.h"
#include "transfer_row_lock.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>
#include "support/patience.h"

namespace dz::test {
namespace {

// ---------------------------------------------------------------- the rules

TEST(TransferEntryRules, KeysRunTheirLookupByModifiersAndVisibleButtons) {
  using R = TransferEditRole;
  using L = TransferLookup;
  const Qt::KeyboardModifiers ctrl = Qt::ControlModifier, ctrlShift = Qt::ControlModifier | Qt::ShiftModifier,
                              none = Qt::NoModifier;
  const OwnAccountButtons hidden{}, all{true, true, true}, payeeOnly{true, false, false},
      ordinaryOnly{false, true, false};
  struct Case {
    R role;
    int key;
    Qt::KeyboardModifiers mods;
    OwnAccountButtons buttons;
    L expected;
  } cases[] = {
      {R::PayeeNames, Qt::Key_Return, ctrl, hidden, L::Payee},
      {R::PayeeNames, Qt::Key_Return, ctrlShift, hidden, L::Payee}, // Ctrl among the modifiers
      {R::PayeeNames, Qt::Key_Return, none, all, L::None},
      {R::PayeeNames, Qt::Key_A, ctrl, all, L::None},
      {R::PayerNames, Qt::Key_Enter, ctrl | Qt::KeypadModifier, hidden, L::Payer},
      {R::OrdinaryTitles, Qt::Key_Return, ctrlShift, hidden, L::Title},
      {R::Titles, Qt::Key_Return, ctrl, hidden, L::Title},
      {R::BankNumber, Qt::Key_Return, ctrl, hidden, L::None}, // a foreign payee
      {R::BankNumber, Qt::Key_Return, ctrl, payeeOnly, L::OwnPayee},
      {R::BankNumber, Qt::Key_Return, ctrlShift, payeeOnly, L::None}, // not exactly Ctrl
      {R::PayerAccount, Qt::Key_Return, ctrl, ordinaryOnly, L::OwnPayer},
      {R::PayerAccount, Qt::Key_Return, ctrl, payeeOnly, L::None},
      {R::ZusPayerAccount, Qt::Key_Return, ctrl, ordinaryOnly, L::None}, // the older ZUS button decides
      {R::ZusPayerAccount, Qt::Key_Return, ctrl, OwnAccountButtons{false, false, true}, L::OwnPayer},
      {R::TaxOfficeNames, Qt::Key_Return, ctrl, hidden, L::TaxOffice},
      {R::TaxOfficeNames, Qt::Key_Return, ctrl | Qt::AltModifier, hidden, L::None},
      {R::Symbol, Qt::Key_Return, ctrl, hidden, L::Symbol},
      {R::Identification, Qt::Key_Enter, ctrl | Qt::KeypadModifier, hidden, L::Identification},
      {R::Other, Qt::Key_Return, ctrl, all, L::None},
  };
  for (const Case &c : cases)
    EXPECT_EQ(ShortcutLookup(c.role, c.key, c.mods, c.buttons), c.expected)
        << int(c.role) << " key " << c.key << " mods " << int(c.mods);
  EXPECT_EQ(DoubleClickLookup(R::OrdinaryTitles), L::Title);
  EXPECT_EQ(DoubleClickLookup(R::Symbol), L::Symbol);
  EXPECT_EQ(DoubleClickLookup(R::Identification), L::Identification);
  EXPECT_EQ(DoubleClickLookup(R::Titles), L::None);
  EXPECT_EQ(DoubleClickLookup(R::PayeeNames), L::None);
}

TEST(TransferEntryRules, FirmDataCheckNamesEachMissingItem) {
  const QString noAccount = u("-nieokreślony rachunek bankowy"),
                noDefault = u("-nieokreślony rachunek domyślny"),
                noNumber = u("-nieokreślony numer konta w domyślnym rachunku firmy"),
                noName = u("-nieokreślona nazwa i adres firmy");
  struct Case {
    FirmTransferData data;
    QStringList lines;
  } cases[] = {
      {{true, true, "94 1090", "Firma"}, {}},
      {{false, false, "", "Firma"}, {noAccount, noDefault}},
      {{true, false, "", "Firma"}, {noDefault}},
      {{true, true, " ", "Firma"}, {noNumber}},
      {{true, true, "94", u("Pełna nazwa i adres")}, {noName}},
      {{false, false, "", ""}, {noAccount, noDefault, noName}},
  };
  for (const Case &c : cases)
    EXPECT_EQ(FirmDataProblems(c.data), c.lines) << c.data.name1.toStdString();
  EXPECT_EQ(FirmDataQuestion({noDefault, noName}),
            u("Nie określiłeś danych własnej firmy niezbędnych do wystawienia przelewu:\r\n") + noDefault +
                "\r\n" + noName + u("\r\n\r\nChcesz teraz wprowadzić te dane?"));
}

TEST(TransferEntryRules, TitlesAndNamesAreCutByCharacters) {
  const QString title = QString(50, QChar(u'ż')) + u("ąęół") + QString(60, QChar(u'x'));
  const auto [first, second] = SplitTitle(title);
  EXPECT_EQ(first, QString(50, QChar(u'ż')) + u("ąęół"));
  EXPECT_EQ(second, QString(54, QChar(u'x')));
  EXPECT_EQ(SplitTitle(u("Krótki")), std::make_pair(u("Krótki"), QString()));
  EXPECT_EQ(FirstLine(QString(60, QChar(u'ś'))).size(), 54);
}

// ---------------------------------------------------------------- the window

class TransferEntryTest : public PrzdmTest {
protected:
  void SetUp() override {
    PrzdmTest::SetUp();
    Db(QStringLiteral("BIN")).exec(u("UPDATE \"FIRM.DB\" SET \"Nazwa\" = 'PHU WIELKA' WHERE \"@I\" = 1"));
    Database &bin = Db(QStringLiteral("BIN"));
    bin.exec(
        u("INSERT INTO \"URZSKARB.DB\" (\"Nazwa\", \"Nazwa 1\", \"Nazwa 2\", \"CIT\", \"VAT\", \"Domyślny\", "
          "\"@UC\") VALUES ('US Testowy', 'Urząd Skarbowy Testowy', 'ul. Skarbowa 1', "
          "'11 1010 1010 0000 1111 2222 3333', '83 1010 1010 0000 1111 2222 3333', 1, 0)"));
    office = bin.scalar(u("SELECT \"@I\" FROM \"URZSKARB.DB\" WHERE \"Nazwa\" = 'US Testowy'")).toInt();
    Insert({{"Skrot", u("KOWALSKI")},
            {"Nazwa 1", u("Jan Kowalski Zakład Ślusarski Obsługujący Całe Województwo Mazowieckie")},
            {"Nazwa 2", u("ul. Polna 3")},
            {"BankKonto", u("27 1140 2004 0000 3002 0135 5387")},
            {"Nip", u("123-456-78-90")}});
    contractor = Kontr().fieldByName(QStringLiteral("@I")).asInteger();
    Insert({{"Skrot", u("NOWAK")},
            {"Nazwa 1", u("Anna Nowak")},
            {"BankKonto", u("11 1020 1026 0000 1102 0012 3456")}});
    second = Kontr().fieldByName(QStringLiteral("@I")).asInteger();
    TransferHooks().newContractorWindow = [this]() -> TLForm * { return new TPrzKontrF(Kdm()); };
  }
  void TearDown() override {
    w_.reset();
    TransferHooks() = {};
    PrzdmTest::TearDown();
  }
  TPrzelewF &W() {
    if (!w_) {
      w_ = std::make_unique<TPrzelewF>(Przdm(), settings);
      w_->resize(900, 600);
      w_->ShowModeless();
      // The menu answers with the kind the test chose.
      w_->PopInsertMenu = [this](QMenu &menu, const QPoint &) -> QAction * {
        ++menus;
        return menuChoice < 0 ? nullptr : menu.actions().value(menuChoice);
      };
    }
    return *w_;
  }
  ZTable &T() { return Przdm().NPrzelewT; }
  QString S(const char *name) { return T().fieldByName(u(name)).asString(); }
  // A contractor chosen in the chooser that opens next.
  void ChooseContractor(ModalScript &script, int id) {
    script.Then("dz::TPrzKontrF", [id](QWidget *w) {
      auto *k = static_cast<TPrzKontrF *>(w);
      k->Table()->locate(QStringLiteral("@I"), id);
      k->ZamknijBtnClick();
    });
  }
  QString Remembered(const char *key) { return settings.ReadUserString("Veririv", u(key), 1, "?"); }
  // A new ordinary transfer whose payee the lookup fills; the window active again, as a window
  // manager brings it back after the chooser. False when the window never comes back.
  bool NewTransferWithLookedUpPayee(int id) {
    TPrzelewF &w = W();
    if (!InsertInActiveWindow(0))
      return false;
    {
      ModalScript script;
      ChooseContractor(script, id);
      w.NazwaOdbiorcyBtnClick();
    }
    w.activateWindow();
    return QTest::qWaitForWindowActive(&w, dz::test::kPatienceMs);
  }
  // A new transfer of the kind chosen in the menu, typed in the register as the active window.
  bool InsertInActiveWindow(int kind) {
    TPrzelewF &w = W();
    w.activateWindow();
    if (!QTest::qWaitForWindowActive(&w, dz::test::kPatienceMs))
      return false;
    menuChoice = kind;
    w.F7BtnClick();
    return T().state() == DatasetState::Insert;
  }

  std::unique_ptr<TPrzelewF> w_;
  int menus = 0;
  int menuChoice = 0;
  int office = 0, contractor = 0, second = 0;
};

TEST_F(TransferEntryTest, EveryInsertGoesThroughTheKindMenuAndGetsTheKindsDefaults) {
  TPrzelewF &w = W();
  EXPECT_EQ(w.ppmInsert->actions().size(), 3);
  EXPECT_EQ(w.ppmInsert->actions().at(1)->text(), "&2. Podatki");
  // No choice: nothing inserted, the navigator's own insert never runs.
  menuChoice = -1;
  w.F7BtnClick();
  EXPECT_EQ(menus, 1);
  EXPECT_EQ(T().state(), DatasetState::Browse);
  EXPECT_FALSE(w.Navigator->button(nbxInsert)->isDown());

  menuChoice = 2;
  w.Navigator->BtnClick(nbxInsert);
  EXPECT_EQ(menus, 2);
  ASSERT_EQ(T().state(), DatasetState::Insert);
  EXPECT_EQ(T().fieldByName("Rodzaj").asInteger(), 2);
  EXPECT_TRUE(T().fieldByName("Zus").asBoolean());
  EXPECT_EQ(S("Nazwa zleceniodawcy 1"), "PHU WIELKA");
  EXPECT_EQ(S("Nazwa zleceniodawcy 2"), "");
  EXPECT_EQ(S("Lk"), "");
  EXPECT_EQ(S("Typ identyfikatora"), "1");
  EXPECT_EQ(w.PanelStack->currentWidget(), w.Zus1Panel);
  EXPECT_EQ(w.PGroupBox->title(), "Nowa pozycja - ZUS");
  T().cancel();

  menuChoice = 0;
  w.F7BtnClick();
  EXPECT_EQ(T().fieldByName("Rodzaj").asInteger(), 0);
  EXPECT_FALSE(T().fieldByName("Zus").asBoolean());
  EXPECT_EQ(w.PanelStack->currentWidget(), w.ZwyklyPanel);
  // Alt+W and Alt+P switch the form.
  w.PozycjaKeyDown(Qt::Key_W, KeyMods{.alt = true});
  EXPECT_EQ(S("WP"), "W");
  w.PozycjaKeyDown(Qt::Key_P, KeyMods{.alt = true});
  EXPECT_EQ(S("WP"), "P");
  T().cancel();
}

TEST_F(TransferEntryTest, MissingFirmDataAsksAndYesOpensTheFirmsInsteadOfTheInsert) {
  Db(QStringLiteral("BIN")).exec(u("UPDATE \"BANKACC.DB\" SET \"Domyślny\" = 0"));
  TPrzelewF &w = W();
  user.Answer(IdNo, u("-nieokreślony rachunek domyślny\r\n\r\nChcesz teraz"));
  w.F7BtnClick();
  EXPECT_EQ(T().state(), DatasetState::Insert);
  T().cancel();

  ModalScript script;
  bool onPage = false;
  script.Then("dz::TFirmF", [&onPage](QWidget *f) {
    auto *firms = static_cast<TFirmF *>(f);
    onPage = firms->ActivePage() == firms->Pozycja;
    firms->close();
  });
  user.Answer(IdYes, u("Nie określiłeś danych własnej firmy"));
  w.F7BtnClick();
  EXPECT_TRUE(onPage);
  EXPECT_EQ(T().state(), DatasetState::Browse);
  EXPECT_EQ(Transfers(), 0);
  EXPECT_EQ(user.count(MsgKind::Error), 0);
}

TEST_F(TransferEntryTest, RowsOfAPayrollImportAreLeftToTheImport) {
  Db(QStringLiteral("BIN")).exec(u("UPDATE \"BANKACC.DB\" SET \"Domyślny\" = 0"));
  W();
  Przdm().ImportMode = true;
  T().insert();
  T().fieldByName("Rodzaj").setInteger(1);
  T().fieldByName("Kwota").setMoneyUnits(100);
  T().fieldByName(u("Tytułem 1")).setString("PIT-4");
  T().post();
  Przdm().ImportMode = false;
  // No firm question (the default account is missing), nothing remembered.
  EXPECT_EQ(user.count(MsgKind::Confirm), 0) << user.texts().join("|").toStdString();
  EXPECT_EQ(Remembered("PodatkiSymbol"), "?");
}

TEST_F(TransferEntryTest, ATaxTransferIsRememberedWhenInsertedAndStartsTheNextOne) {
  // An ordinary row stands current when the tax one is inserted.
  Post({{"Nazwa odbiorcy 1", u("Obcy")}});
  TPrzelewF &w = W();
  T().first();
  w.SetActivePage(w.Lista);
  menuChoice = 1;
  w.F7BtnClick();
  // Nothing remembered yet: the names start empty.
  EXPECT_EQ(S("Nazwa odbiorcy 1"), "");
  EXPECT_EQ(w.PanelStack->currentWidget(), w.PodatkiPanel);
  T().fieldByName("@IOdbiorca").setInteger(office);
  T().fieldByName("@Kontrahent").setBoolean(false);
  T().fieldByName("Nazwa odbiorcy 1").setString(u("Urząd Skarbowy Testowy"));
  T().fieldByName("Nazwa odbiorcy 2").setString(u("ul. Skarbowa 1"));
  T().fieldByName("@IRodzajRachunku").setInteger(1);
  T().fieldByName("Kwota").setMoneyUnits(10000);
  T().fieldByName(u("Tytułem 1")).setString("VAT-7");
  T().fieldByName(u("Tytułem 2")).setString("Za marzec");
  T().post();
  EXPECT_EQ(Remembered("PodatkiUs1"), u("Urząd Skarbowy Testowy"));
  EXPECT_EQ(Remembered("PodatkiNrBanku"), "10101010");
  EXPECT_EQ(Remembered("PodatkiRRach"), "1");
  EXPECT_EQ(Remembered("PodatkiSymbol"), "VAT-7");

  // The next one finds the office again and takes its account of the remembered kind.
  Db(QStringLiteral("BIN"))
      .exec(u("UPDATE \"URZSKARB.DB\" SET \"VAT\" = '10 1010 1010 0000 4444 5555 6666'"));
  w.F7BtnClick();
  EXPECT_EQ(T().fieldByName("@IOdbiorca").asInteger(), office);
  EXPECT_FALSE(T().fieldByName("@Kontrahent").asBoolean());
  EXPECT_EQ(T().fieldByName("@IRodzajRachunku").asInteger(), 1);
  EXPECT_EQ(S("Nr rachunku odbiorcy"), "0000 4444 5555 6666");
  EXPECT_EQ(S("Tytułem 1"), "VAT-7");
  EXPECT_EQ(S("Tytułem 2"), "Za marzec");
  T().cancel();

  // Editing a tax transfer leaves the remembered keys alone.
  EditWithRetry(T());
  T().fieldByName(u("Tytułem 2")).setString("Inny okres");
  T().post();
  EXPECT_EQ(Remembered("PodatkiIdentyfikacja"), "Za marzec");
  // An office gone from the register: the remembered texts themselves.
  Db(QStringLiteral("BIN")).exec(u("DELETE FROM \"URZSKARB.DB\""));
  w.F7BtnClick();
  EXPECT_EQ(S("Nazwa odbiorcy 1"), u("Urząd Skarbowy Testowy"));
  EXPECT_EQ(S("Nr banku"), "10101010");
  EXPECT_EQ(S("Nr rachunku odbiorcy"), "0000 1111 2222 3333");
  T().cancel();
}

TEST_F(TransferEntryTest, APastedTransferKeepsItsKindNamesAndAccountsWithTheWorkingDate) {
  Post({{"Rodzaj", 1},
        {"Data", QDate(2011, 3, 2)},
        {"Wyeksportowany", true},
        {"Nazwa odbiorcy 1", u("Urząd X")},
        {"Lk", u("")},
        {"Nr banku", u("10101010")},
        {"Nr rachunku odbiorcy", u("0000 1111 2222 3333")},
        {"Tytułem 1", u("CIT-8")}});
  TPrzelewF &w = W();
  T().first();
  w.CopyRecord();
  menuChoice = 0; // whatever is chosen
  w.PasteRecord();
  ASSERT_EQ(T().state(), DatasetState::Insert);
  EXPECT_FALSE(T().PastePending);
  EXPECT_EQ(T().fieldByName("Rodzaj").asInteger(), 1);
  EXPECT_EQ(S("Nazwa odbiorcy 1"), u("Urząd X"));
  EXPECT_EQ(S("Nr rachunku odbiorcy"), "0000 1111 2222 3333");
  EXPECT_EQ(S("Tytułem 1"), "CIT-8");
  EXPECT_EQ(T().fieldByName("Data").asDate(), QDate(2011, 3, 15));
  EXPECT_FALSE(T().fieldByName("Wyeksportowany").asBoolean());
  EXPECT_EQ(w.PGroupBox->title(), "Nowa pozycja - PODATKI");
  T().cancel();
}

TEST_F(TransferEntryTest, ThePayeeFromTheContractorsMakesTheRowAContractorsAndItsStartChangesNothing) {
  // A tax transfer to an office.
  Post({{"Rodzaj", 1},
        {"@Kontrahent", false},
        {"@IOdbiorca", office},
        {"Nazwa odbiorcy 1", u("Urząd X")},
        {"Tytułem 1", u("CIT-8")}});
  TPrzelewF &w = W();
  T().first();
  EXPECT_EQ(S("Nip odbiorcy"), "");
  {
    ModalScript script;
    ChooseContractor(script, contractor);
    w.NazwaOdbiorcyBtnClick();
  }
  ASSERT_EQ(T().state(), DatasetState::Edit);
  EXPECT_EQ(T().fieldByName("@IOdbiorca").asInteger(), contractor);
  EXPECT_TRUE(T().fieldByName("@Kontrahent").asBoolean());
  EXPECT_EQ(S("Nazwa odbiorcy 1"), u("Jan Kowalski Zakład Ślusarski Obsługujący Całe Wojewód"));
  EXPECT_EQ(S("Nazwa odbiorcy 2"), u("ul. Polna 3"));
  EXPECT_EQ(S("Lk"), "27");
  EXPECT_EQ(S("Nr banku"), "11402004");
  T().post();
  EXPECT_EQ(S("Nip odbiorcy"), "123-456-78-90");
  EXPECT_EQ(S("Odbiorca"), "KOWALSKI");

  // The chooser starts on the payee's contractor; choosing it again changes nothing.
  int startedOn = 0;
  {
    ModalScript script;
    script.Then("dz::TPrzKontrF", [&startedOn](QWidget *wnd) {
      auto *k = static_cast<TPrzKontrF *>(wnd);
      startedOn = k->Table()->fieldByName("@I").asInteger();
      k->ZamknijBtnClick();
    });
    w.NazwaOdbiorcyBtnClick();
  }
  EXPECT_EQ(startedOn, contractor);
  EXPECT_EQ(T().state(), DatasetState::Browse);

  // The payer: names, account and the tax number's digits.
  {
    ModalScript script;
    ChooseContractor(script, contractor);
    w.NazwaZleceniodawcyBtnClick();
  }
  EXPECT_EQ(T().fieldByName("@IZleceniodawca").asInteger(), contractor);
  EXPECT_EQ(S("NIP płatnika"), "1234567890");
  EXPECT_EQ(S("ZLk"), "27");
  EXPECT_EQ(S("Typ identyfikatora"), "N");
  T().cancel();
}

TEST_F(TransferEntryTest, ALookupOnARowLockedByAnotherProcessAsksAndGivingUpLeavesTheRow) {
  Post({{"Nazwa odbiorcy 1", u("Anna Nowak")}});
  TPrzelewF &w = W();
  T().first();
  const qint64 id = T().fieldByName("@I").asInteger();
  RowLockHolder other(Path("DANE.1"), id);
  user.Answer(IdNo, u("Ponowić próbę?"));
  {
    ModalScript script;
    ChooseContractor(script, contractor);
    w.NazwaOdbiorcyBtnClick();
  }
  EXPECT_EQ(user.pendingAnswers(), 0);
  EXPECT_EQ(user.count(MsgKind::Error), 0);
  EXPECT_EQ(T().state(), DatasetState::Browse);
  EXPECT_EQ(S("Nazwa odbiorcy 1"), u("Anna Nowak"));
}

TEST_F(TransferEntryTest, ThePostAsksThenRefusesAHardErrorAndWarnsOfTheRest) {
  T().BeforePostConfirmation = true;
  TPrzelewF &w = W();
  w.F7BtnClick();
  ASSERT_EQ(T().state(), DatasetState::Insert);
  T().fieldByName("Kwota").setMoneyUnits(5000);
  T().fieldByName("Lk").setString("");
  T().fieldByName("Nr banku").setString("1090");
  // The field's own account warning is not the post's.
  user.Clear();
  user.Answer(IdYes, u("Zatwierdzić nową pozycję w oknie PRZELEWY?"));
  w.OKBtn->click();
  EXPECT_EQ(T().state(), DatasetState::Insert);
  ASSERT_EQ(user.count(MsgKind::Error), 1);
  EXPECT_TRUE(user.texts().last().contains(u("Nieprawidłowy nr banku odbiorcy")));
  EXPECT_EQ(w.ActivePage(), w.Pozycja);

  // Without a title: one warning, and the row is stored.
  T().fieldByName("Nr banku").setString("10901522");
  user.Answer(IdYes, u("Zatwierdzić nową pozycję w oknie PRZELEWY?"));
  w.OKBtn->click();
  EXPECT_EQ(T().state(), DatasetState::Browse);
  EXPECT_EQ(user.count(MsgKind::Warning), 1) << user.texts().join("|").toStdString();
  EXPECT_TRUE(user.texts().last().contains(u("Nieokreślony tytuł")));
  EXPECT_EQ(Transfers(), 1);
}

// A new transfer starts in the payee's first line with the firm's name it got by default selected:
// the first name typed replaces it instead of being added after it.
TEST_F(TransferEntryTest, TheFirstNameTypedInANewTransferReplacesTheDefaultPayee) {
  TPrzelewF &w = W();
  ASSERT_TRUE(InsertInActiveWindow(0));
  auto *first = qobject_cast<QLineEdit *>(QApplication::focusWidget());
  ASSERT_NE(first, nullptr);
  ASSERT_EQ(first, w.Panels[0].focusControl);
  ASSERT_FALSE(first->text().isEmpty());
  EXPECT_EQ(first->selectedText(), first->text());
  QTest::keyClicks(first, "Jan Kowalski");
  EXPECT_EQ(first->text(), "Jan Kowalski");
  T().cancel();
}

// The focus a lookup or a list choice gives an edit selects its whole text, so that what is typed
// replaces the default; a refused amount brings the focus back with its text selected.
TEST_F(TransferEntryTest, AnAmountTypedAfterALookupReplacesTheDefault) {
  TPrzelewF &w = W();
  ASSERT_TRUE(NewTransferWithLookedUpPayee(second));
  ZDBEdit *amount = w.Panels[0].KwotaEdit;
  ASSERT_EQ(QApplication::focusWidget(), amount);
  EXPECT_EQ(amount->selectedText(), "0,00");
  QTest::keyClicks(QApplication::focusWidget(), "1234,56");
  EXPECT_EQ(amount->text(), "1234,56");
  EXPECT_EQ(T().fieldByName("Kwota").asMoneyUnits(), 12345600);

  // A text the amount does not take: the error, then the amount again, ready to be typed over.
  amount->selectAll();
  QTest::keyClicks(amount, "12,3,4");
  w.ZwTytul1->setFocus(Qt::TabFocusReason);
  EXPECT_EQ(QApplication::focusWidget(), amount) << qPrintable(user.texts().join("\n"));
  EXPECT_EQ(amount->selectedText(), "12,3,4");
  QTest::keyClicks(QApplication::focusWidget(), "99");
  EXPECT_EQ(amount->text(), "99");
  w.ZwTytul1->setFocus(Qt::TabFocusReason);
  EXPECT_EQ(T().fieldByName("Kwota").asMoneyUnits(), 990000);
  T().cancel();

  // The tax office's lookup ends in the tax amount the same way.
  menuChoice = 1;
  w.F7BtnClick();
  ASSERT_EQ(T().state(), DatasetState::Insert);
  {
    ModalScript script;
    script.Then("dz::TUrzSkarbF", [this](QWidget *wnd) {
      auto *u = static_cast<TLForm *>(wnd);
      u->Table()->locate(QStringLiteral("@I"), office);
      u->ZamknijBtnClick();
    });
    w.UrzSkarbBtnClick();
  }
  w.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&w, dz::test::kPatienceMs));
  ZDBEdit *taxAmount = w.Panels[1].KwotaEdit;
  ASSERT_EQ(QApplication::focusWidget(), taxAmount);
  QTest::keyClicks(QApplication::focusWidget(), "500");
  EXPECT_EQ(taxAmount->text(), "500");
  T().cancel();
}

// A click into the amount the lookup left selected keeps it selected, as after Tab: what is typed
// replaces "0,00". A second click places the caret.
TEST_F(TransferEntryTest, AClickIntoTheAmountAfterALookupKeepsItSelected) {
  TPrzelewF &w = W();
  ASSERT_TRUE(NewTransferWithLookedUpPayee(second));
  ZDBEdit *amount = w.Panels[0].KwotaEdit;
  ASSERT_EQ(QApplication::focusWidget(), amount);
  const QPoint end(amount->width() - 4, amount->height() / 2);
  QTest::mouseClick(amount, Qt::LeftButton, {}, end);
  EXPECT_EQ(amount->selectedText(), "0,00");
  QTest::keyClicks(amount, "99,99");
  EXPECT_EQ(amount->text(), "99,99");
  QTest::mouseClick(amount, Qt::LeftButton, {}, end);
  EXPECT_EQ(amount->selectedText(), "");

  // Tab into a default selects it; a click then keeps the selection.
  T().cancel();
  w.F7BtnClick();
  ASSERT_EQ(T().state(), DatasetState::Insert);
  w.ZwTytul1->setFocus(Qt::TabFocusReason);
  amount->setFocus(Qt::TabFocusReason);
  QTest::mouseClick(amount, Qt::LeftButton, {}, end);
  EXPECT_EQ(amount->selectedText(), "0,00");
  T().cancel();
}

// The contractors register the main window shares is open: the lookup closes it, chooses in it and
// shows it again. A window manager then activates the transfer window (the chooser closed), the
// register (shown again) and the transfer window once more, all after the focus was set; the test
// gives the same activations before anything is typed. The amount keeps the focus and what is typed
// goes into it, not into the payee's name; a click into a default amount selects it as well.
TEST_F(TransferEntryTest, TheAmountKeepsTheFocusWhenTheSharedRegisterComesBack) {
  TPrzKontrF shared(Kdm());
  TransferHooks().sharedContractorWindow = [&shared]() -> TLForm * { return &shared; };
  shared.ShowModeless();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&shared, dz::test::kPatienceMs));
  TPrzelewF &w = W();
  ASSERT_TRUE(InsertInActiveWindow(0));
  ZDBEdit *amount = w.Panels[0].KwotaEdit;
  for (int round = 0; round < 2; ++round) {
    {
      ModalScript script;
      ChooseContractor(script, round == 0 ? second : contractor);
      w.NazwaOdbiorcyBtnClick();
    }
    EXPECT_TRUE(shared.isVisible());
    for (QWidget *next :
         {static_cast<QWidget *>(&w), static_cast<QWidget *>(&shared), static_cast<QWidget *>(&w)}) {
      next->activateWindow();
      ASSERT_TRUE(QTest::qWaitForWindowActive(next, dz::test::kPatienceMs));
    }
    ASSERT_EQ(QApplication::focusWidget(), amount) << round;
    EXPECT_EQ(amount->selectedText(), round == 0 ? "0,00" : "1234,56");
    QTest::keyClicks(QApplication::focusWidget(), "1234,56");
    EXPECT_EQ(amount->text(), "1234,56");
  }
  EXPECT_EQ(S("Nazwa odbiorcy 1"), u("Jan Kowalski Zakład Ślusarski Obsługujący Całe Wojewód"));

  // Once the user moved on, a later activation no longer pulls the focus to the amount.
  w.ZwTytul1->setFocus(Qt::TabFocusReason);
  shared.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&shared, dz::test::kPatienceMs));
  w.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&w, dz::test::kPatienceMs));
  EXPECT_NE(QApplication::focusWidget(), amount);
  EXPECT_EQ(T().fieldByName("Kwota").asMoneyUnits(), 12345600);
  T().cancel();

  // A click into the default amount of a new row selects it: typing replaces "0,00".
  w.F7BtnClick();
  ASSERT_EQ(T().state(), DatasetState::Insert);
  w.ZwTytul1->setFocus(Qt::TabFocusReason);
  QTest::mouseClick(amount, Qt::LeftButton, {}, QPoint(amount->width() - 4, amount->height() / 2));
  ASSERT_EQ(QApplication::focusWidget(), amount);
  EXPECT_EQ(amount->selectedText(), "0,00");
  QTest::keyClicks(amount, "75");
  EXPECT_EQ(amount->text(), "75");
  // Once typed, a click places the caret as usual.
  w.ZwTytul1->setFocus(Qt::TabFocusReason);
  QTest::mouseClick(amount, Qt::LeftButton, {}, QPoint(amount->width() - 4, amount->height() / 2));
  EXPECT_EQ(amount->selectedText(), "");
  T().cancel();
  w.close();
  shared.close();
}

// The shown ZUS account is the new row's own from the start and follows the contribution chosen.
TEST_F(TransferEntryTest, TheZusAccountIsShownWhileTheTransferIsTyped) {
  TPrzelewF &w = W();
  ASSERT_TRUE(InsertInActiveWindow(2));
  ASSERT_EQ(w.PanelStack->currentWidget(), w.Zus1Panel);
  EXPECT_EQ(w.Zu1NrRachBankowyEdit->text(), "83 1010 1023 0000 2613 9510 0000");
  const int health = w.Zu1RodzajSkladkiCombo->findText(u("Ubezpieczenie zdrowotne"));
  ASSERT_GE(health, 0);
  w.Zu1RodzajSkladkiCombo->setCurrentIndex(health);
  emit w.Zu1RodzajSkladkiCombo->activated(health);
  EXPECT_EQ(S("Nr rachunku ZUS"), "UZ");
  EXPECT_EQ(w.Zu1NrRachBankowyEdit->text(), "78 1010 1023 0000 2613 9520 0000");
  // The choice goes on to the amount, its "0,00" selected.
  ZDBEdit *amount = w.Panels[3].KwotaEdit;
  ASSERT_EQ(QApplication::focusWidget(), amount);
  QTest::keyClicks(QApplication::focusWidget(), "250");
  EXPECT_EQ(amount->text(), "250");
  T().cancel();
}

TEST_F(TransferEntryTest, KeysAndListChoicesOfTheRecordPage) {
  Post({{"Nazwa odbiorcy 1", u("Obcy")}, {"Nazwa odbiorcy 2", u("")}});
  TPrzelewF &w = W();
  T().first();
  w.SetActivePage(w.Pozycja);
  // A foreign payee: Ctrl+Enter in "Nr banku" opens no chooser and changes nothing.
  ASSERT_TRUE(w.ZwOdbOwnBtn->isHidden());
  QTest::keyClick(w.ZwNrBankuEdit, Qt::Key_Return, Qt::ControlModifier);
  EXPECT_EQ(T().state(), DatasetState::Browse);
  // Ctrl+Enter in the payee names runs the payee lookup.
  {
    ModalScript script;
    ChooseContractor(script, second);
    QTest::keyClick(w.ZwNazwaOdb1, Qt::Key_Return, Qt::ControlModifier);
  }
  EXPECT_EQ(S("Nazwa odbiorcy 1"), "Anna Nowak");
  T().cancel();
}

} // namespace
} // namespace dz::test
