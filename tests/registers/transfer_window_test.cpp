// The transfer register over the transfers module (offscreen): the panel and captions follow the
// row's kind and a ZUS row's date, W and P switch the form with the amount in words of the row's
// own kind, the own-account buttons by the firm's names, the hints of the check digits and bank
// names (also after the module's messages), the red rows of the grid, the actions by the right
// "NA_EI" and the rows, and the settings reloaded by the print settings' message.
#include "data/przdm_fixture.h"

#include "foundation/dates.h"
#include "foundation/table_helpers.h"
#include "foundation/ui/date_edits.h"
#include "foundation/ui/db_check_box.h"
#include "foundation/ui/db_edits.h"
#include "lists/list_hooks.h"
#include "registers/ui/transfer_window.h"
#include "support/statement_log.h"

#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QStackedWidget>
#include <QToolButton>

#include <map>

namespace dz::test {
namespace {

// A print configuration whose short form of the amount in words is set per kind.
class FakePrintConfig : public TransferPrintConfig {
public:
  explicit FakePrintConfig(std::map<int, bool> shortByKind) : short_(std::move(shortByKind)) {}
  void Load(int kind, bool) override {
    loaded_ = true;
    kind_ = kind;
  }
  bool Loaded() const override { return loaded_; }
  bool AmountInWordsShort() const override { return loaded_ && short_.count(kind_) && short_.at(kind_); }
  bool FullPrint() const override { return false; }
  int Layout() const override { return 0; }
  void Save() override {}

private:
  std::map<int, bool> short_;
  bool loaded_ = false;
  int kind_ = -1;
};

class TransferWindowTest : public PrzdmTest {
protected:
  void SetUp() override {
    PrzdmTest::SetUp();
    SetPeriod(QDate(2011, 3, 15), PeriodEverything, 0, QDate(), QDate());
    Db(QStringLiteral("BIN"))
        .exec(u("INSERT INTO \"BANK.DB\" (\"Nazwa\", \"Nr banku\", \"@UC\") VALUES ('Bank Testowy', '1234 5678', "
                "0)"));
    Database &firm = Db(QStringLiteral("DANE.1"));
    Statement st = firm.prepare(
        u("INSERT INTO \"NPrzelew.DB\" (\"Rodzaj\", \"WP\", \"Data\", \"Kwota\", \"Waluta\", \"Tytułem 1\", "
          "\"Nazwa odbiorcy 1\", \"Nazwa odbiorcy 2\", \"Lk\", \"Nr banku\", \"Nr rachunku odbiorcy\", "
          "\"Nazwa zleceniodawcy 1\", \"Nazwa zleceniodawcy 2\", \"ZLk\", \"Nr rachunku zleceniodawcy\", "
          "\"Zus\", \"Nr rachunku ZUS\", \"Wyeksportowany\") VALUES (?, ?, ?, ?, 'PLN', ?, ?, ?, ?, "
          "'10901522', '0000 0000 5225 5177', ?, ?, '94', '10901522 0000 0000 5225 5177', ?, ?, ?)"));
    struct Row {
      int kind;
      const char *wp, *date;
      qint64 units;
      const char *title, *payee1, *payee2, *lk, *payer1, *payer2, *zusCode;
      bool exported;
    } rows[] = {
        {2, "P", "2004-03-31", 500000, "Składki", "ZUS", "", "", kFirmName1, "ul. Długa 5", "51", false},
        {0, "P", "2011-03-10", 1234500, "Faktura 1", kFirmName1, "ul. Długa 5", "94", kFirmName1,
         "ul. Długa 5", "", true},
        {1, "P", "2011-03-11", 50000, "PIT-4", "Urząd Skarbowy", "", "95", kFirmName1, "ul. Długa 5", "", false},
        {2, "P", "2011-03-12", 70000, "Składki", "ZUS", "", "", kFirmName1, "ul. Długa 5", "US", false},
        {0, "W", "2011-03-13", 1234500, "Wpłata", "Odbiorca", "", "94", "Obcy Zleceniodawca", "", "", false},
    };
    for (const Row &r : rows) {
      st.bindAll({qint64(r.kind), u(r.wp), u(r.date), r.units, u(r.title), u(r.payee1), u(r.payee2), u(r.lk),
                  u(r.payer1), u(r.payer2), qint64(r.kind == 2), u(r.zusCode), qint64(r.exported)});
      st.step();
      st.reset();
    }
  }
  void TearDown() override {
    window.reset();
    TransferHooks() = {};
    ListHooks() = {};
    PrzdmTest::TearDown();
  }
  TNPrzelewF &Window() {
    if (!window) {
      window = std::make_unique<TNPrzelewF>(Przdm(), settings);
      if (printConfig)
        window->PrintCfg = printConfig();
      window->resize(900, 600);
      window->ShowModeless();
    }
    return *window;
  }
  ZTable &T() { return Przdm().NPrzelewT; }
  // The row of that date made current.
  void Go(const char *date) { ASSERT_TRUE(T().locate(QStringLiteral("Data"), QDate::fromString(date, Qt::ISODate))); }
  QString Title() { return Window().PGroupBox->title(); }
  QWidget *Shown() { return Window().PanelStack->currentWidget(); }

  static constexpr const char *kFirmName1 = "Przedsiębiorstwo Handlowo-Usługowe Wielka Nazwa Która Się Nie Mieści";
  // The window's print configuration in place of the program's, given before it shows.
  std::function<std::unique_ptr<TransferPrintConfig>()> printConfig;
  std::unique_ptr<TNPrzelewF> window;
};

TEST_F(TransferWindowTest, RowsOfEachKindShowTheirPanelAndCaptionsAndAZusRowFollowsItsDate) {
  TNPrzelewF &w = Window();
  EXPECT_EQ(w.windowTitle(), "PRZELEWY");
  Go("2004-03-31");
  EXPECT_EQ(Shown(), w.ZusPanel);
  EXPECT_EQ(w.ZuPrefixLabel->text(), "10101023-26-139-");
  EXPECT_EQ(w.ZuNrRachCombo->currentText(), "51");
  EXPECT_EQ(Title(), u("Przegląd danych - ZUS"));
  Go("2011-03-11");
  EXPECT_EQ(Shown(), w.PodatkiPanel);
  EXPECT_EQ(Title(), u("Przegląd danych - PODATKI"));
  EditWithRetry(T());
  EXPECT_EQ(Title(), "Poprawa danych - PODATKI");
  T().cancel();
  Go("2011-03-12");
  EXPECT_EQ(Shown(), w.Zus1Panel);
  EXPECT_EQ(w.Zu1RodzajSkladkiCombo->currentText(), u("Ubezpieczenie społeczne"));
  Go("2011-03-10");
  EXPECT_EQ(Shown(), w.ZwyklyPanel);
  EXPECT_EQ(Title(), u("Przegląd danych - ZWYKŁY"));
  // A picture of each panel for a person to look at, when asked for.
  if (const QString pictures = qEnvironmentVariable("DZ_SCREENSHOT_DIR"); !pictures.isEmpty()) {
    w.SetActivePage(w.Pozycja);
    w.MySetFocus();
    for (const char *date : {"2011-03-10", "2011-03-11", "2004-03-31", "2011-03-12"}) {
      Go(date);
      w.grab().save(pictures + "/transfer_" + date + ".png");
    }
    w.SetActivePage(w.Lista);
    w.MySetFocus();
    w.grab().save(pictures + "/transfer_list.png");
  }

  // The older ZUS row moved to 1 April 2004 takes the newer panel once it is reached again.
  Go("2004-03-31");
  Przdm().ImportMode = true; // the row's own checks are the module's tests' business
  EditWithRetry(T());
  T().fieldByName("Data").setDate(QDate(2004, 4, 1));
  T().post();
  Przdm().ImportMode = false;
  Go("2011-03-10");
  EXPECT_EQ(Shown(), w.ZwyklyPanel);
  Go("2004-04-01");
  EXPECT_EQ(Shown(), w.Zus1Panel);
}

TEST_F(TransferWindowTest, WAndPSwitchTheFormAndTheWordsFollowTheRowsOwnKind) {
  // Only the ordinary kind's configuration writes the amount in digit syllables.
  printConfig = [] { return std::make_unique<FakePrintConfig>(std::map<int, bool>{{0, true}, {1, false}}); };
  TNPrzelewF &w = Window();
  const TransferPanelControls &ordinary = w.Panels[0];
  Go("2011-03-13");
  EXPECT_TRUE(ordinary.WBtn->isChecked());
  EXPECT_TRUE(ordinary.SlownieEdit->isVisibleTo(ordinary.panel));
  EXPECT_FALSE(ordinary.OrdererEdit->isVisibleTo(ordinary.panel));
  EXPECT_EQ(ordinary.SlownieEdit->text(), "*jed*dwa*trz*45/100");
  EXPECT_EQ(ordinary.PayerLabel->text(), u("kwota słownie"));

  // "P" makes it a transfer order in the pending row.
  ordinary.PBtn->click();
  EXPECT_EQ(T().state(), DatasetState::Edit);
  EXPECT_EQ(T().fieldByName("WP").asString(), "P");
  EXPECT_TRUE(ordinary.PBtn->isChecked());
  EXPECT_TRUE(ordinary.OrdererEdit->isVisibleTo(ordinary.panel));
  EXPECT_FALSE(ordinary.SlownieEdit->isVisibleTo(ordinary.panel));
  EXPECT_EQ(ordinary.PayerLabel->text(), "nr rachunku zleceniodawcy");
  T().cancel();

  // On a tax row "W" loads the tax kind's configuration: full words, as its printout has them.
  Go("2011-03-11");
  const TransferPanelControls &tax = w.Panels[1];
  tax.WBtn->click();
  EXPECT_EQ(T().fieldByName("WP").asString(), "W");
  EXPECT_TRUE(tax.SlownieEdit->isVisibleTo(tax.panel));
  EXPECT_EQ(tax.SlownieEdit->text(), AmountInWordsText(Money::FromUnits(50000), false));
  EXPECT_EQ(tax.ZLkLabel->text(), u("kwota słownie"));
  EXPECT_TRUE(tax.PayerLabel->text().isEmpty());
  T().cancel();

  // "&Wyeksportowany" shows only on an exported transfer order.
  Go("2011-03-10");
  EXPECT_TRUE(w.WyeksportowanyCheck->isVisibleTo(w.PGroupBox));
  Go("2011-03-12");
  EXPECT_FALSE(w.WyeksportowanyCheck->isVisibleTo(w.PGroupBox));
}

TEST_F(TransferWindowTest, OwnAccountButtonsShowForTheFirmsOwnNamesOnly) {
  TNPrzelewF &w = Window();
  const TransferPanelControls &ordinary = w.Panels[0];
  Go("2011-03-10");
  EXPECT_TRUE(w.ZwOdbOwnBtn->isVisibleTo(ordinary.panel));
  EXPECT_TRUE(ordinary.OrdererOwnBtn->isVisibleTo(ordinary.panel));
  Go("2011-03-13");
  EXPECT_FALSE(w.ZwOdbOwnBtn->isVisibleTo(ordinary.panel));
  EXPECT_FALSE(ordinary.OrdererOwnBtn->isVisibleTo(ordinary.panel));
  // The tax office's account kind waits for a chosen office.
  Go("2011-03-11");
  EXPECT_FALSE(w.PoRodzajRachCombo->isEnabled());
}

TEST_F(TransferWindowTest, HintsNameTheDigitsAndTheBankAndFollowTheModulesMessages) {
  TNPrzelewF &w = Window();
  Go("2011-03-10");
  EXPECT_EQ(w.ZwLkEdit->toolTip(), "Liczba kontrolna rachunku odbiorcy (94)");
  const QString seeded = Db("BIN").scalar("SELECT \"Nazwa\" FROM \"BANK.DB\" WHERE \"Nr banku\" = '10901522'").toString();
  ASSERT_FALSE(seeded.isEmpty());
  EXPECT_EQ(w.ZwNrBankuEdit->toolTip(), seeded);
  EXPECT_EQ(w.Panels[0].ZLkEdit->toolTip(), "Liczba kontrolna rachunku zleceniodawcy (94)");
  EXPECT_EQ(w.Panels[0].OrdererEdit->toolTip(), seeded);
  // A bank the table holds only with a blank after its fourth digit, typed on the page (0x424).
  EditWithRetry(T());
  T().fieldByName("Nr banku").setString("12345678");
  EXPECT_EQ(w.ZwNrBankuEdit->toolTip(), "Bank Testowy");
  EXPECT_TRUE(w.ZwLkEdit->toolTip().startsWith(u("BŁĄD! Prawidłowa liczba kontrolna to: ")));
  T().cancel();
  Go("2011-03-11");
  EXPECT_EQ(w.PoLkEdit->toolTip(), u("BŁĄD! Prawidłowa liczba kontrolna to: 94"));
  // Typing a bank number the banks table does not know.
  EditWithRetry(T());
  T().fieldByName("Nr banku").setString("99999999");
  EXPECT_EQ(w.PoNrBankuEdit->toolTip(), u("Nieokreślony lub nieznany numer banku"));
  T().cancel();
  Go("2004-03-31");
  EXPECT_TRUE(w.ZuLkEdit->toolTip().startsWith("Liczba kontrolna rachunku odbiorcy ("));
}

// Moving through the rows reads the firm's and the banks' names once; again only after their table
// changed, in this copy of the program or in another one.
TEST_F(TransferWindowTest, FirmAndBankNamesAreReadAgainOnlyAfterTheirTablesChanged) {
  TNPrzelewF &w = Window();
  const TransferPanelControls &ordinary = w.Panels[0];
  Database &bin = Db(QStringLiteral("BIN"));
  Go("2011-03-13");
  Go("2011-03-10");
  {
    StatementLog log(bin.handle());
    Go("2011-03-13");
    Go("2011-03-10");
    Go("2011-03-11");
    EXPECT_EQ(log.Count(QStringLiteral("\"FIRM.DB\"")), 0)
        << log.Take().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(log.Count(QStringLiteral("\"BANK.DB\"")), 0)
        << log.Take().join(QLatin1Char('\n')).toStdString();
  }
  Go("2011-03-10");
  EXPECT_TRUE(w.ZwOdbOwnBtn->isVisibleTo(ordinary.panel));
  {
    Database other(bin.folder());
    other.exec(u("UPDATE \"FIRM.DB\" SET \"Nazwa 1\" = 'Inna Firma' WHERE \"@I\" = 1"));
  }
  Go("2011-03-13");
  Go("2011-03-10");
  EXPECT_FALSE(w.ZwOdbOwnBtn->isVisibleTo(ordinary.panel));
  bin.exec(u("UPDATE \"BANK.DB\" SET \"Nazwa\" = 'Bank Zmieniony' WHERE \"Nr banku\" = '10901522'"));
  Go("2011-03-13");
  Go("2011-03-10");
  EXPECT_EQ(w.ZwNrBankuEdit->toolTip(), "Bank Zmieniony");
  bin.exec(u("UPDATE \"FIRM.DB\" SET \"Nazwa 1\" = ? WHERE \"@I\" = 1"), {u(kFirmName1)});
  Go("2011-03-13");
  Go("2011-03-10");
  EXPECT_TRUE(w.ZwOdbOwnBtn->isVisibleTo(ordinary.panel));
  // A firm without a second name line: a payee "Nazwa 1" + "Nazwa 1" is not the firm.
  bin.exec(u("UPDATE \"FIRM.DB\" SET \"Nazwa 2\" = NULL WHERE \"@I\" = 1"));
  Db(QStringLiteral("DANE.1"))
      .exec(u("UPDATE \"NPrzelew.DB\" SET \"Nazwa odbiorcy 2\" = \"Nazwa odbiorcy 1\" WHERE \"Data\" = '2011-03-10'"));
  T().refresh();
  Go("2011-03-13");
  Go("2011-03-10");
  EXPECT_FALSE(w.ZwOdbOwnBtn->isVisibleTo(ordinary.panel));
}

TEST_F(TransferWindowTest, RowsWithWrongDigitsAreMarkedRedAndCarryTheirKind) {
  TNPrzelewF &w = Window();
  T().first();
  TGridModel *model = w.LGrid->gridModel();
  model->reload();
  std::vector<int> marks;
  for (int row = 0; row < model->rowCount(); ++row)
    marks.push_back(model->index(row, 0).data(TGridModel::RowMarkRole).toInt());
  // Rows in date order: ZUS 2004, ordinary, tax with wrong "Lk", ZUS, ordinary W.
  EXPECT_EQ(marks, (std::vector<int>{3 << 1, 1 << 1, (2 << 1) | 1, 3 << 1, 1 << 1}));
}

TEST_F(TransferWindowTest, TheImportAndExportNameTheirWorkInTheirHints) {
  TNPrzelewF &w = Window();
  EXPECT_EQ(w.ImportAction->text(), u("Import z programu glimorPłace"));
  EXPECT_EQ(w.ImportAction->toolTip(), u("Import przelewów z programu glimorPłace"));
  EXPECT_EQ(w.ExtraButtons[0]->toolTip(), u("Import przelewów z programu glimorPłace"));
  EXPECT_EQ(w.ExportAction->toolTip(), u("Eksport do systemów bankowych"));
  EXPECT_EQ(w.ExtraButtons[1]->toolTip(), u("Eksport do systemów bankowych"));
}

TEST_F(TransferWindowTest, ActionsFollowTheRightTheRowsAndTheirHandlers) {
  bool right = false;
  ListHooks().groupRight = [&right](const QString &column) { return column == "NA_EI" && right; };
  TNPrzelewF &w = Window();
  w.UpdateActions();
  EXPECT_FALSE(w.ExportAction->isEnabled());
  EXPECT_FALSE(w.ImportAction->isEnabled());
  // With the right both are on: the export menu has entries that need nothing from above, and the
  // register opens the payroll import itself.
  right = true;
  int exports = 0;
  w.PopExportMenu = [&exports](QMenu &, const QPoint &) -> QAction * {
    ++exports;
    return nullptr;
  };
  w.UpdateActions();
  EXPECT_TRUE(w.ExportAction->isEnabled());
  EXPECT_TRUE(w.ImportAction->isEnabled());
  EXPECT_TRUE(w.ExtraButtons[1]->isEnabled());
  w.ExtraButtons[1]->click();
  EXPECT_EQ(exports, 1);
  // An empty period: the import only.
  SetPeriod(QDate(2012, 1, 15), 1, 2012, QDate(2012, 1, 1), QDate(2012, 1, 31));
  w.RefreshPeriod();
  EXPECT_TRUE(T().isEmpty());
  EXPECT_FALSE(w.ExportAction->isEnabled());
  EXPECT_TRUE(w.ImportAction->isEnabled());
  right = false;
  w.UpdateActions();
  EXPECT_FALSE(w.ImportAction->isEnabled());
}

TEST_F(TransferWindowTest, ThePrintSettingsMessageReloadsTheWindowsSettings) {
  TNPrzelewF &w = Window();
  EXPECT_TRUE(w.SearchLib);
  settings.WriteUserBool("Veririv", "SearchLib", 1, false);
  NotifyTableWindow(T(), &w, UM_PRINTSETTINGSCHANGED);
  EXPECT_FALSE(w.SearchLib);
  w.SearchLib = true;
  w.SavePeriod();
  EXPECT_TRUE(settings.ReadUserBool("Veririv", "SearchLib", 1, false));
}

} // namespace
} // namespace dz::test
