// The transfer register's printouts and exports with the hooks given by the test (offscreen,
// scripted answers): the print menu by the row's form and "Brak pozycji" on an empty period, the
// printer family chosen by the kind's configuration with the first-print notice and the forms kept
// by the window, the collective order's question, the print parameters, the export menu and the
// clearing of the export mark with a Break half-way.
#include "data/bank_systems.h"
#include "data/przdm_fixture.h"

#include "foundation/files.h"
#include "foundation/messages.h"
#include "foundation/progress.h"
#include "lists/list_hooks.h"
#include "platform/db_database.h"
#include "platform/db_errors.h"
#include "platform/error.h"
#include "registers/ui/transfer_window.h"
#include "support/breaking_progress.h"
#include "support/window_checks.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QToolButton>

#include <map>

namespace dz::test {
namespace {

// A configuration whose family fields are set per kind; it records its loads and saves.
class FamilyConfig : public TransferPrintConfig {
public:
  void Load(int kind, bool perUser) override {
    kind_ = kind;
    loads.push_back({kind, perUser});
  }
  bool Loaded() const override { return kind_ >= 0; }
  bool AmountInWordsShort() const override { return false; }
  bool FullPrint() const override { return families.count(kind_) ? families.at(kind_).first : false; }
  int Layout() const override { return families.count(kind_) ? families.at(kind_).second : 0; }
  void Save() override { ++saves; }

  std::map<int, std::pair<bool, int>> families; // kind → (full print, layout)
  std::vector<std::pair<int, bool>> loads;
  int saves = 0;

private:
  int kind_ = -1;
};

class TransferActionsTest : public PrzdmTest {
protected:
  void SetUp() override {
    PrzdmTest::SetUp();
    Database &firm = Db(QStringLiteral("DANE.1"));
    Statement st = firm.prepare(u("INSERT INTO \"NPrzelew.DB\" (\"Rodzaj\", \"WP\", \"Data\", \"Kwota\", "
                                  "\"Waluta\", \"Nazwa odbiorcy 1\", "
                                  "\"ZLk\", \"Nr rachunku zleceniodawcy\", \"Zus\", \"Wyeksportowany\") "
                                  "VALUES (?, ?, ?, 10000, 'PLN', ?, ?, "
                                  "?, ?, ?)"));
    struct Row {
      int kind;
      const char *wp, *date, *payee, *zlk, *payer;
      QVariant exported;
    } rows[] = {
        {0, "P", "2011-03-10", "Odbiorca", "94", "1090 1522 0000 0000 5225 5177", true},
        {1, "P", "2011-03-11", "Urząd Skarbowy", "11", "1111 1111 1111 1111 1111 1111", true},
        {2, "P", "2011-03-12", "ZUS", "94", "1090 1522 0000 0000 5225 5177", QVariant()},
        {0, "W", "2011-03-13", "Kasa", "", "", false},
        {0, "P", "2011-02-28", "Poza okresem", "", "", true},
    };
    for (const Row &r : rows) {
      st.bindAll({qint64(r.kind), u(r.wp), u(r.date), u(r.payee), u(r.zlk), u(r.payer), qint64(r.kind == 2),
                  r.exported});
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
      // A configuration of the test's own in place of the program's, given before the window shows.
      auto cfg = std::make_unique<FamilyConfig>();
      config = cfg.get();
      window->PrintCfg = std::move(cfg);
      window->resize(900, 600);
      window->ShowModeless();
    }
    return *window;
  }
  ZTable &T() { return Przdm().NPrzelewT; }
  void Go(const char *payee) { ASSERT_TRUE(T().locate(u("Nazwa odbiorcy 1"), u(payee))); }
  // "Wyeksportowany" of every transfer by payee ("-" for an empty one).
  std::map<QString, QString> Marks() {
    std::map<QString, QString> out;
    Statement st = Db(QStringLiteral("DANE.1"))
                       .prepare(u("SELECT \"Nazwa odbiorcy 1\", \"Wyeksportowany\" FROM \"NPrzelew.DB\""));
    while (st.step())
      out[st.column(0).toString()] = st.column(1).isNull() ? u("-") : st.column(1).toString();
    return out;
  }

  FamilyConfig *config = nullptr;
  std::unique_ptr<TNPrzelewF> window;
};

TEST_F(TransferActionsTest, PrintMenuFollowsTheRowsFormAndAnEmptyPeriodOpensNone) {
  TNPrzelewF &w = Window();
  const QList<QAction *> items = w.PrintMenu->actions();
  ASSERT_GE(items.size(), 3);
  EXPECT_EQ(items[0], w.miPrzelew_Wplata);
  EXPECT_EQ(items[1], w.miZbiorczepolecenieprzelewu);
  EXPECT_TRUE(items[2]->isSeparator());

  Go("Odbiorca");
  w.PrintMenuPopup();
  EXPECT_EQ(w.miPrzelew_Wplata->text(), u("&Polecenie przelewu"));
  EXPECT_TRUE(w.miZbiorczepolecenieprzelewu->isVisible());
  EXPECT_FALSE(w.miZbiorczepolecenieprzelewu->isEnabled()); // nothing prints it yet
  TransferHooks().collectiveOrder = [](TLForm &) {};
  Go("Kasa");
  w.PrintMenuPopup();
  EXPECT_EQ(w.miPrzelew_Wplata->text(), u("&Wpłata gotówkowa"));
  EXPECT_FALSE(w.miZbiorczepolecenieprzelewu->isVisible());
  Go("ZUS");
  w.PrintMenuPopup();
  EXPECT_EQ(w.miPrzelew_Wplata->text(), u("&Polecenie przelewu"));
  EXPECT_TRUE(w.miZbiorczepolecenieprzelewu->isVisible());
  EXPECT_TRUE(w.miZbiorczepolecenieprzelewu->isEnabled());
  EXPECT_TRUE(user.texts().isEmpty());
  // Each Alt letter of the menu once.
  for (const QString &fault : MenuKeyFaults(w.PrintMenu->actions(), QStringLiteral("Wydruki")))
    EXPECT_FALSE(fault.contains(QStringLiteral("twice"))) << fault.toStdString();

  SetPeriod(QDate(2012, 1, 15), 1, 2012, QDate(2012, 1, 1), QDate(2012, 1, 31));
  w.RefreshPeriod();
  ASSERT_TRUE(T().isEmpty());
  w.ToolButtons[PrnBtn]->click();
  EXPECT_FALSE(w.PrintMenu->isVisible());
  EXPECT_EQ(user.texts(), QStringList{u("Brak pozycji")});
}

TEST_F(TransferActionsTest, TheKindsConfigurationChoosesTheFamilyAndTheWindowKeepsItsForms) {
  TNPrzelewF &w = Window();
  std::vector<std::pair<int, QString>> printed; // family, payee of the current row
  std::vector<QObject *> made;
  auto family = [&](int f) {
    return [&, f](TLForm &owner, QPointer<QObject> &form, TransferPrintConfig &) {
      if (form.isNull()) {
        form = new QObject(&owner);
        made.push_back(form);
      }
      printed.push_back({f, T().fieldByName(u("Nazwa odbiorcy 1")).asString()});
    };
  };
  TransferRegisterHooks &h = TransferHooks();
  h.printFull2 = family(0);
  h.printFull4 = family(1);
  h.printOverprint4 = family(2);
  h.printOverprint2 = family(3);
  h.printOverprint42 = family(4);
  int notices = 0;
  h.printConfigNotice = [&](TLForm &, TransferPrintConfig &) { ++notices; };
  settings.WriteUserBool("Veririv", "ShowPrintConfigMessage", 1, false);

  struct Case {
    bool full;
    int layout;
    int family; // -1: nothing printed
  } cases[] = {{true, 0, 0},  {true, 1, 1},  {false, 0, 2}, {false, 1, 3},
               {false, 2, 4}, {true, 2, -1}, {false, 3, -1}};
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "full " << c.full << " layout " << c.layout);
    config->families[1] = {c.full, c.layout};
    Go("Urząd Skarbowy");
    printed.clear();
    config->loads.clear();
    w.miPrzelew_Wplata->trigger();
    if (c.family < 0)
      EXPECT_TRUE(printed.empty());
    else
      EXPECT_EQ(printed, (std::vector<std::pair<int, QString>>{{c.family, u("Urząd Skarbowy")}}));
    // First without the user's own values (program.ini does not allow them), then with them.
    EXPECT_EQ(config->loads, (std::vector<std::pair<int, bool>>{{1, false}, {1, true}}));
  }
  EXPECT_EQ(notices, 0);
  EXPECT_EQ(config->saves, 0);
  // Each family's form was made once and kept.
  EXPECT_EQ(made.size(), 5u);
  config->families[1] = {false, 0};
  w.miPrzelew_Wplata->trigger();
  EXPECT_EQ(made.size(), 5u);

  // The notice comes while the user has not switched it off, and the configuration is stored.
  settings.WriteUserBool("Veririv", "ShowPrintConfigMessage", 1, true);
  w.miPrzelew_Wplata->trigger();
  EXPECT_EQ(notices, 1);
  EXPECT_EQ(config->saves, 1);

  // A failing printout is reported and the cursor comes back.
  h.printOverprint4 = [](TLForm &, QPointer<QObject> &, TransferPrintConfig &) {
    throw Error(u("Drukarka nie przyjęła wydruku"));
  };
  w.miPrzelew_Wplata->trigger();
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  EXPECT_EQ(user.texts(), QStringList{u("Drukarka nie przyjęła wydruku")});

  // Closing frees the two-part full print and the two portrait-and-landscape overprints only.
  w.close();
  EXPECT_TRUE(w.PrintForms[size_t(TransferPrintFamily::Full2)].isNull());
  EXPECT_TRUE(w.PrintForms[size_t(TransferPrintFamily::Overprint4)].isNull());
  EXPECT_TRUE(w.PrintForms[size_t(TransferPrintFamily::Overprint2)].isNull());
  EXPECT_FALSE(w.PrintForms[size_t(TransferPrintFamily::Full4)].isNull());
  EXPECT_FALSE(w.PrintForms[size_t(TransferPrintFamily::Overprint42)].isNull());
}

TEST_F(TransferActionsTest, CollectiveOrderAsksWithTheFirmsAccountOrTheRowsOwn) {
  TNPrzelewF &w = Window();
  int printed = 0;
  TransferHooks().collectiveOrder = [&printed](TLForm &) { ++printed; };
  Go("ZUS");
  // In the program's own date format, as every date it shows.
  const QString date = T().fieldByName(u("Data")).asDate().toString(u("dd-MM-yyyy"));
  ASSERT_FALSE(date.isEmpty());
  user.Answer(IdNo);
  w.miZbiorczepolecenieprzelewu->trigger();
  EXPECT_EQ(printed, 0);
  Go("Urząd Skarbowy");
  user.Answer(IdYes);
  w.miZbiorczepolecenieprzelewu->trigger();
  EXPECT_EQ(printed, 1);
  ASSERT_EQ(user.shown().size(), 2u);
  EXPECT_EQ(user.shown()[0].request.buttons, MbYesNo);
  EXPECT_EQ(user.texts()[0], u("Drukujesz zbiorcze polecenie przelewu do przelewów\r\nz dnia ") + date +
                                 u("\r\nz rachunku nr ") + kFirmAccount + u(" (Główny)"));
  EXPECT_TRUE(user.texts()[1].endsWith(u("z rachunku nr 1111 1111 1111 1111 1111 1111 ()")))
      << user.texts()[1].toStdString();
}

TEST_F(TransferActionsTest, PrintParametersEditTheChosenKindAndStoreIt) {
  settings.WriteProgramBool("Veririv", "UserCanChange", true);
  TNPrzelewF &w = Window();
  w.BeforeCallStatus();
  EXPECT_FALSE(w.PrintParamButtons[0]->isEnabled());
  std::vector<int> edited;
  TransferHooks().editPrintConfig = [&edited](TLForm &, int kind, TransferPrintConfig &) {
    edited.push_back(kind);
  };
  w.BeforeCallStatus();
  ASSERT_TRUE(w.PrintParamButtons[2]->isEnabled());
  config->loads.clear();
  w.PrintParamButtons[2]->click();
  w.PrintParamButtons[0]->click();
  EXPECT_EQ(edited, (std::vector<int>{2, 0}));
  EXPECT_EQ(config->loads, (std::vector<std::pair<int, bool>>{{2, true}, {0, true}}));
  EXPECT_EQ(config->saves, 2);
}

TEST_F(TransferActionsTest, ExportMenuListsTheSystemsAndPopsBelowTheButton) {
  ListHooks().groupRight = [](const QString &column) { return column == "NA_EI"; };
  TNPrzelewF &w = Window();
  QStringList captions;
  for (QAction *a : w.ppmExport->actions())
    captions << a->text();
  QStringList expected = BankSystemNames();
  expected << QString() << u("Lista kontrolna") << QString() << u("Wyzeruj znacznik");
  EXPECT_EQ(captions, expected);

  // The clearing needs nothing from above: the action is there with the right and a row.
  w.UpdateActions();
  EXPECT_TRUE(w.ExportAction->isEnabled());
  QPoint poppedAt;
  std::vector<std::pair<QString, bool>> offered;
  QString choose = BankSystemNames().at(4);
  w.PopExportMenu = [&](QMenu &menu, const QPoint &at) -> QAction * {
    poppedAt = at;
    offered.clear();
    QAction *chosen = nullptr;
    for (QAction *a : menu.actions()) {
      offered.push_back({a->text(), a->isEnabled()});
      if (a->text() == choose)
        chosen = a;
    }
    return chosen;
  };
  w.ExtraButtons[1]->click();
  const QToolButton *b = w.ExtraButtons[1];
  EXPECT_EQ(poppedAt.y(), b->mapToGlobal(QPoint(0, b->height())).y() - ScaleToScreen(2));
  EXPECT_EQ(poppedAt.x(),
            std::max(b->mapToGlobal(QPoint(ScaleToScreen(2), 0)).x(), b->screen()->geometry().left()));
  // Without the export and the control list their entries are offered disabled.
  for (const auto &[text, enabled] : offered) {
    if (!text.isEmpty()) {
      EXPECT_EQ(enabled, text == u("Wyzeruj znacznik")) << text.toStdString();
    }
  }

  std::vector<int> exported;
  int lists = 0;
  TransferHooks().bankExport = [&exported](TLForm &, int system) { exported.push_back(system); };
  TransferHooks().controlList = [&lists](TLForm &owner, QPointer<QObject> &form) {
    if (form.isNull())
      form = new QObject(&owner);
    ++lists;
  };
  w.ExtraButtons[1]->click();
  choose = BankSystemNames().at(19);
  w.ExtraButtons[1]->click();
  choose = u("Lista kontrolna");
  w.ExtraButtons[1]->click();
  EXPECT_EQ(exported, (std::vector<int>{4, 19}));
  EXPECT_EQ(lists, 1);
  EXPECT_FALSE(w.KontroForm.isNull());
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(TransferActionsTest, ClearingTheExportMarkAsksAndTreatsTheRowsOfTheView) {
  TNPrzelewF &w = Window();
  Go("Kasa");
  user.Answer(IdNo).Answer(IdCancel);
  w.WyzerujZnacznikClick();
  w.WyzerujZnacznikClick();
  ASSERT_EQ(user.shown().size(), 2u);
  EXPECT_EQ(user.texts()[0], u("Na pewno wyzerować znacznik 'Wyeksportowany' z każdego przelewu"));
  EXPECT_EQ(user.shown()[0].request.buttons, MbYesNoCancel | MbDefButton2);
  const std::map<QString, QString> before = Marks();
  EXPECT_EQ(before.at(u("Odbiorca")), u("1"));

  user.Answer(IdYes);
  w.WyzerujZnacznikClick();
  const std::map<QString, QString> after = Marks();
  for (const char *payee : {"Odbiorca", "Urząd Skarbowy", "ZUS", "Kasa"})
    EXPECT_EQ(after.at(u(payee)), u("0")) << payee;
  EXPECT_EQ(after.at(u("Poza okresem")), u("1")); // outside the working period
  // The list back at its row, attached, not silent.
  EXPECT_EQ(T().fieldByName(u("Nazwa odbiorcy 1")).asString(), u("Kasa"));
  EXPECT_EQ(T().DisableDepth(), 0);
  EXPECT_FALSE(T().Silent());
}

TEST_F(TransferActionsTest, ABreakHalfWayLeavesExactlyTheTreatedRowsCleared) {
  Database &firm = Db(QStringLiteral("DANE.1"));
  firm.exec(u("UPDATE \"NPrzelew.DB\" SET \"Wyeksportowany\" = 1"));
  for (int i = 0; i < 16; ++i)
    firm.exec(u("INSERT INTO \"NPrzelew.DB\" (\"Rodzaj\", \"WP\", \"Data\", \"Kwota\", \"Waluta\", "
                "\"Nazwa odbiorcy 1\", \"Zus\", \"Wyeksportowany\") VALUES (0, 'P', ?, 100, 'PLN', ?, 0, 1)"),
              {QDate(2011, 3, 14).addDays(i).toString(Qt::ISODate),
               u("Odbiorca %1").arg(i, 2, 10, QLatin1Char('0'))});
  TNPrzelewF &w = Window();
  ZTable &t = T();
  // The list's order, as the run walks it.
  QStringList order;
  for (t.first(); !t.eof(); t.next())
    order << t.fieldByName(u("Nazwa odbiorcy 1")).asString();
  ASSERT_EQ(order.size(), 20);
  t.first();
  t.next();
  t.next();
  const QString current = t.fieldByName(u("Nazwa odbiorcy 1")).asString();

  user.Answer(IdYes).Answer(IdYes, u("Przerwać operację?"));
  {
    Vars().ProgressEnabled = true;
    BreakingUi ui(7);
    w.WyzerujZnacznikClick();
    EXPECT_EQ(ui.windows, 1);
  }
  const std::map<QString, QString> marks = Marks();
  int cleared = 0;
  while (cleared < order.size() && marks.at(order[cleared]) == u("0"))
    ++cleared;
  EXPECT_GT(cleared, 0);
  EXPECT_LT(cleared, order.size());
  for (int i = cleared; i < order.size(); ++i)
    EXPECT_EQ(marks.at(order[i]), u("1")) << order[i].toStdString();
  EXPECT_EQ(marks.at(u("Poza okresem")), u("1"));
  EXPECT_EQ(t.fieldByName(u("Nazwa odbiorcy 1")).asString(), current);
  EXPECT_EQ(t.DisableDepth(), 0);
  EXPECT_FALSE(t.Silent());
  EXPECT_EQ(Progress(), nullptr);
}

TEST_F(TransferActionsTest, ARowLockedElsewhereEndsTheClearingWithEverythingRestored) {
  Db(QStringLiteral("DANE.1")).exec(u("UPDATE \"NPrzelew.DB\" SET \"Wyeksportowany\" = 1"));
  TNPrzelewF &w = Window();
  ZTable &t = T();
  QStringList order;
  qint64 third = 0;
  for (t.first(); !t.eof(); t.next()) {
    order << t.fieldByName(u("Nazwa odbiorcy 1")).asString();
    if (order.size() == 3)
      third = t.fieldByName(u("@I")).asInteger();
  }
  t.first();
  // Another connection holds the third row in edit.
  Database other(Path(QStringLiteral("DANE.1")), false, QStringLiteral("ANNA"));
  Dataset held(&other);
  held.setTableName(QStringLiteral("NPrzelew.DB"));
  held.open();
  ASSERT_TRUE(held.locate(QStringLiteral("@I"), third));
  held.edit();

  user.Answer(IdYes).Answer(IdNo, u("Ponowić próbę?"));
  EXPECT_THROW(w.WyzerujZnacznikClick(), RecordLockedError);
  const std::map<QString, QString> marks = Marks();
  EXPECT_EQ(marks.at(order[0]), u("0"));
  EXPECT_EQ(marks.at(order[1]), u("0"));
  EXPECT_EQ(marks.at(order[2]), u("1"));
  EXPECT_EQ(marks.at(order[3]), u("1"));
  EXPECT_EQ(t.fieldByName(u("Nazwa odbiorcy 1")).asString(), order[0]);
  EXPECT_EQ(t.state(), DatasetState::Browse);
  EXPECT_EQ(t.DisableDepth(), 0);
  EXPECT_FALSE(t.Silent());
  EXPECT_EQ(Vars().ProgressDepth, 0);
  held.cancel();
}

} // namespace
} // namespace dz::test
