// The transfer register reached through the program's main window: "&Przelewy" opens PRZELEWY on
// the working month, moving between rows of the three kinds switches the record page's panel and
// captions, a ZUS row of 31 March 2004 moved to 1 April 2004 takes the newer panel, and closing the
// register hides it for the next click.
#include "main_window_fixture.h"

#include "foundation/dates.h"
#include "foundation/folder_databases.h"
#include "foundation/messages.h"
#include "foundation/table_helpers.h"
#include "registers/ui/transfer_window.h"

#include <QAction>
#include <QGroupBox>
#include <QStackedWidget>

namespace {

using namespace dz;
using namespace dz::test;

QString U(const char *s) {
  return QString::fromUtf8(s);
}

class TransferRegister : public MainWindowRun {
protected:
  void SetUp() override {
    MainWindowRun::SetUp();
    MakeDatabase();
    RememberDatabaseFolder();
  }
  // Transfers of the three kinds in the working month and a ZUS one of 31 March 2004.
  static void AddTransfers() {
    Database &firm = FolderDatabase(Vars().FirmDir);
    const QDate today = Vars().mainCurDate;
    const QDate month(today.year(), today.month(), 1);
    struct Row {
      int kind;
      QDate date;
      const char *payee, *zusCode;
    } rows[] = {{0, month, "Odbiorca", ""},
                {1, month.addDays(1), "Urząd Skarbowy", ""},
                {2, month.addDays(2), "ZUS", "US"},
                {2, QDate(2004, 3, 31), "ZUS", "51"}};
    for (const Row &r : rows)
      firm.exec(U("INSERT INTO \"NPrzelew.DB\" (\"Rodzaj\", \"WP\", \"Data\", \"Kwota\", \"Waluta\", \"Nazwa "
                  "odbiorcy 1\", \"Zus\", \"Nr rachunku ZUS\", \"Wyeksportowany\") VALUES (?, 'P', ?, 10000, "
                  "'PLN', ?, ?, ?, 0)"),
                {qint64(r.kind), r.date.toString(Qt::ISODate), U(r.payee), qint64(r.kind == 2), U(r.zusCode)});
  }
};

TEST_F(TransferRegister, PrzelewyOpensTheWorkingMonthAndThePanelsFollowTheRows) {
  ScriptedUser user;
  user.Answer(IdYes, U("Wprowadzić zmiany w oknie PRZELEWY?"));
  QString caption;
  int monthRows = -1;
  QStringList captions;
  std::vector<QWidget *> panels, expected;
  bool kept = false, newerAfterMove = false, olderBefore = false;
  Run({}, [&] {
    AddTransfers();
    PMainF->PrzelewyBtn->trigger();
    ListWindow *list = PMainF->RegisterWindow(RegisterKind::Przelewy);
    auto *w = list ? qobject_cast<TPrzelewF *>(list->Widget()) : nullptr;
    ASSERT_NE(w, nullptr);
    caption = w->windowTitle();
    ZTable &t = *w->Table();
    monthRows = t.recordCount();
    w->SetActivePage(w->Pozycja);
    w->MySetFocus();
    expected = {w->ZwyklyPanel, w->PodatkiPanel, w->Zus1Panel};
    for (t.first(); !t.eof(); t.next()) {
      panels.push_back(w->PanelStack->currentWidget());
      captions << w->PGroupBox->title();
    }
    // The whole register: the ZUS row of 31 March 2004 and its move to 1 April.
    Vars().mainCurMonth = PeriodEverything;
    w->RefreshPeriod();
    t.first();
    olderBefore = w->PanelStack->currentWidget() == w->ZusPanel;
    PrzDM->ImportMode = true; // the row's own checks are the module's tests' business
    EditWithRetry(t);
    t.fieldByName("Data").setDate(QDate(2004, 4, 1));
    t.post();
    PrzDM->ImportMode = false;
    t.last();
    t.first();
    newerAfterMove = w->PanelStack->currentWidget() == w->Zus1Panel;
    w->close();
    kept = PMainF->RegisterWindow(RegisterKind::Przelewy) == list && !w->isVisible();
  });
  ASSERT_TRUE(firstIdle);
  EXPECT_EQ(caption, "PRZELEWY");
  EXPECT_EQ(monthRows, 3);
  EXPECT_EQ(panels, expected);
  EXPECT_EQ(captions, QStringList({U("Przegląd danych - ZWYKŁY"), U("Przegląd danych - PODATKI"),
                                   U("Przegląd danych - ZUS")}));
  EXPECT_TRUE(olderBefore);
  EXPECT_TRUE(newerAfterMove);
  EXPECT_TRUE(kept);
}

} // namespace
