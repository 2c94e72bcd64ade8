// A new user enters transfers of the three kinds in the running program on a fresh database:
// "&Przelewy", the kind menu, the firm data question sending the user to the firms register first,
// the payee chosen from a contractor added in the chooser, a title from the library, a tax office of
// the shipped dictionary whose account is typed in the tax offices register, the symbol and the
// identification from their libraries, the remembered tax office of the next tax transfer, a ZUS
// contribution, a refused and a warned post; the program started again lists what was stored.
#include "main_window_fixture.h"

#include "foundation/account_numbers.h"
#include "foundation/settings.h"
#include "foundation/table_helpers.h"
#include "foundation/ui/db_edits.h"
#include "registers/ui/bank_accounts_window.h"
#include "registers/ui/contractor_window.h"
#include "registers/ui/firm_window.h"
#include "registers/ui/tax_office_window.h"
#include "registers/ui/title_library_window.h"
#include "registers/ui/transfer_window.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>

namespace {

using namespace dz;
using namespace dz::test;

QString U(const char *s) {
  return QString::fromUtf8(s);
}

void Type(QLineEdit *e, const QString &text) {
  e->selectAll();
  e->insert(text);
}

void Picture(QWidget *w, const char *name) {
  if (const QString pictures = qEnvironmentVariable("DZ_SCREENSHOT_DIR"); !pictures.isEmpty())
    w->grab().save(pictures + "/" + name);
}

const QString kTitle = U("Zapłata za fakturę FV 12/2026 z dnia 1 grudnia 2026 roku, zamówienie nr 4711");

class TransferEntryRun : public MainWindowRun {
protected:
  void SetUp() override {
    MainWindowRun::SetUp();
    MakeDatabase();
    RememberDatabaseFolder();
  }
  TPrzelewF *Open() {
    PMainF->PrzelewyBtn->trigger();
    ListWindow *list = PMainF->RegisterWindow(RegisterKind::Przelewy);
    auto *w = list ? qobject_cast<TPrzelewF *>(list->Widget()) : nullptr;
    if (w != nullptr)
      w->PopInsertMenu = [this](QMenu &menu, const QPoint &) { return menu.actions().value(kind); };
    return w;
  }
  template <class W> void Expect(std::function<void(W &)> work) {
    modalAnswers.push_back([work](QWidget *w) {
      auto *window = qobject_cast<W *>(w);
      if (window == nullptr) {
        ADD_FAILURE() << "another window came: " << w->metaObject()->className();
        w->close();
        return;
      }
      work(*window);
    });
  }
  QStringList Rows() {
    QStringList rows;
    Database firm(db + "/DANE.1", false);
    Statement st =
        firm.prepare(U("SELECT \"Rodzaj\", \"Nazwa odbiorcy 1\", \"Nr banku\", \"Tytułem 1\", \"Tytułem 2\", "
                       "\"@Kontrahent\", \"Nazwa zleceniodawcy 1\", \"Nr rachunku ZUS\" "
                       "FROM \"NPrzelew.DB\" ORDER BY \"@I\""));
    while (st.step()) {
      QStringList r;
      for (int c = 0; c < 8; ++c)
        r << st.column(c).toString();
      rows << r.join('|');
    }
    return rows;
  }
  int kind = 0;
};

// Raises of top-level windows: each raise the program asks for (the window system moves the window
// in front of the others).
class RaiseLog : public QObject {
public:
  QList<QObject *> raised;
  bool eventFilter(QObject *watched, QEvent *event) override {
    if (event->type() == QEvent::ZOrderChange && watched->isWidgetType() &&
        static_cast<QWidget *>(watched)->isWindow())
      raised << watched;
    return false;
  }
};

// The contractors chosen in a lookup come in front of the transfers that asked, whether their
// register was open or not, and the transfers come back in front after the choice.
TEST_F(TransferEntryRun, TheLookupsContractorsComeInFrontOfTheTransfers) {
  RaiseLog log;
  QList<bool> chooserRaised;
  for (int i = 0; i < 2; ++i)
    Expect<TPrzKontrF>([&](TPrzKontrF &k) {
      chooserRaised << log.raised.contains(&k);
      k.close();
    });
  bool entryBack = false;
  Run({}, [&] {
    TPrzelewF *w = Open();
    ASSERT_NE(w, nullptr);
    qApp->installEventFilter(&log);
    w->NazwaOdbiorcyBtnClick();
    // Now with the register open from the main window, behind the transfers.
    PMainF->KontrahenciBtn->trigger();
    w->raise();
    log.raised.clear();
    w->NazwaOdbiorcyBtnClick();
    entryBack = !log.raised.isEmpty() && log.raised.last() == w;
    qApp->removeEventFilter(&log);
    w->close();
  });
  ASSERT_TRUE(firstIdle);
  EXPECT_EQ(chooserRaised, QList<bool>({true, true}));
  EXPECT_TRUE(entryBack);
}

TEST_F(TransferEntryRun, ANewUserEntersTransfersOfEachKindWithTheLookups) {
  ScriptedUser user;
  // The firm's transfer data and its default account's number.
  bool firmOnPage = false;
  Expect<TFirmF>([&](TFirmF &f) {
    firmOnPage = f.ActivePage() == f.Pozycja;
    f.F6BtnClick();
    Type(f.Nazwa1, U("FIRMA TESTOWA SPÓŁKA Z O.O."));
    Type(f.Nazwa2, U("ul. Długa 1, 00-001 Warszawa"));
    Type(f.NazwaEdit, U("FIRMA TESTOWA"));
    f.Table()->fieldByName("NIP").setString("525-000-12-34");
    user.Answer(IdYes, U("Wprowadzić zmiany w oknie FIRMY?"));
    f.OKBtn->click();
    f.PrzBankAccountsBtn->click();
    if (TBankAccountsF *a = f.BankAccountsWindow()) {
      a->F6BtnClick();
      const QString digits = "109015220000000052255177";
      Type(a->KontoEdit, NrbCheckDigits(digits, 0) + digits);
      a->OKBtn->click();
      a->close();
    }
    f.close();
  });
  // A contractor added in the chooser and chosen.
  Expect<TPrzKontrF>([&](TPrzKontrF &k) {
    ZTable &t = *k.Table();
    t.insert();
    t.fieldByName("Skrot").setString("KOWALSKI");
    t.fieldByName("Nazwa 1").setString(U("Jan Kowalski Zakład Ślusarski"));
    t.fieldByName("Nazwa 2").setString(U("ul. Polna 3, 00-950 Warszawa"));
    t.fieldByName("BankKonto").setString("27 1140 2004 0000 3002 0135 5387");
    user.Answer(IdYes, U("Zatwierdzić nową pozycję w oknie KONTRAHENCI?"));
    t.post();
    k.ZamknijBtnClick();
  });
  // A title added to the library and chosen.
  Expect<TTrescF>([&](TTrescF &l) {
    ZTable &t = *l.Table();
    t.insert();
    t.fieldByName("Nazwa").setString(kTitle);
    t.post();
    l.ZamknijBtnClick();
  });
  // An office of the dictionary gets its VAT account, then is chosen.
  Expect<TUrzSkarbF>([&](TUrzSkarbF &o) {
    ZTable &t = *o.Table();
    t.first();
    EditWithRetry(t);
    t.fieldByName("VAT").setString("27 1140 2004 0000 3002 0135 5387");
    t.fieldByName(U("Domyślny")).setInteger(1);
    t.post();
    o.ZamknijBtnClick();
  });
  Expect<TTrescF>([&](TTrescF &l) {
    EXPECT_TRUE(l.Table()->locate("Nazwa", "VAT"));
    l.ZamknijBtnClick();
  });
  Expect<TTrescF>([&](TTrescF &l) {
    l.Table()->first();
    l.ZamknijBtnClick();
  });

  QStringList titles;
  bool sameOffice = false, keysKept = false, refusedStaysInEdit = false;
  QString office;
  std::vector<QWidget *> panels, expectedPanels;
  Run({}, [&] {
    TPrzelewF *w = Open();
    ASSERT_NE(w, nullptr);
    ZTable &t = *w->Table();
    expectedPanels = {w->ZwyklyPanel, w->PodatkiPanel, w->Zus1Panel};
    // The firm data first: the insert is withdrawn.
    user.Answer(IdYes, U("Nie określiłeś danych własnej firmy niezbędnych do wystawienia przelewu:"));
    kind = 0;
    w->F7BtnClick();
    EXPECT_EQ(t.state(), DatasetState::Browse);

    // Ordinary.
    w->F7BtnClick();
    titles << w->PGroupBox->title();
    panels.push_back(w->PanelStack->currentWidget());
    w->NazwaOdbiorcyBtnClick();
    w->TytulemBtnClick();
    Type(w->Panels[0].KwotaEdit, "1234,56");
    Picture(w, "transfer_entry_ordinary.png");
    user.Answer(IdYes, U("Zatwierdzić nową pozycję w oknie PRZELEWY?"));
    w->OKBtn->click();

    // Tax.
    kind = 1;
    w->F7BtnClick();
    titles << w->PGroupBox->title();
    panels.push_back(w->PanelStack->currentWidget());
    w->UrzSkarbBtnClick();
    office = t.fieldByName("Nazwa odbiorcy 1").asString();
    w->SymbolBtnClick();
    w->IdentyfikacjaBtnClick();
    Type(w->Panels[1].KwotaEdit, "500");
    Picture(w, "transfer_entry_tax.png");
    user.Answer(IdYes, U("Zatwierdzić nową pozycję w oknie PRZELEWY?"));
    w->OKBtn->click();
    // The next tax transfer starts with the same office, kind, symbol and identification.
    w->F7BtnClick();
    sameOffice = t.fieldByName("Nazwa odbiorcy 1").asString() == office &&
                 t.fieldByName("@IRodzajRachunku").asInteger() == 1 &&
                 t.fieldByName(U("Tytułem 1")).asString() == "VAT" &&
                 !t.fieldByName(U("Tytułem 2")).asString().isEmpty() &&
                 t.fieldByName("Nr banku").asString() == "11402004";
    user.Answer(IdYes, U("Zrezygnować z nowej pozycji"));
    w->AnulujBtn->click();
    // Editing it leaves the remembered keys alone.
    const QString before = PMainF->settings().ReadUserString("Veririv", "PodatkiIdentyfikacja", 1, "?");
    t.last();
    EditWithRetry(t);
    t.fieldByName(U("Tytułem 2")).setString("INNY");
    user.Answer(IdYes, U("Wprowadzić zmiany w oknie PRZELEWY?"));
    w->OKBtn->click();
    keysKept = PMainF->settings().ReadUserString("Veririv", "PodatkiIdentyfikacja", 1, "?") == before &&
               before != "INNY";

    // ZUS: the contribution chosen, the amount next.
    kind = 2;
    w->F7BtnClick();
    titles << w->PGroupBox->title();
    panels.push_back(w->PanelStack->currentWidget());
    w->Zu1RodzajSkladkiCombo->setCurrentIndex(1);
    emit w->Zu1RodzajSkladkiCombo->activated(1);
    Type(w->Panels[3].KwotaEdit, "800");
    Picture(w, "transfer_entry_zus.png");
    user.Answer(IdYes, U("Zatwierdzić nową pozycję w oknie PRZELEWY?"));
    w->OKBtn->click();

    // A wrong bank number is refused and the page stays in edit; no title is only a warning.
    kind = 0;
    w->F7BtnClick();
    t.fieldByName("Lk").setString("");
    t.fieldByName("Nr banku").setString("1090");
    Type(w->Panels[0].KwotaEdit, "10");
    user.Answer(IdYes, U("Zatwierdzić nową pozycję w oknie PRZELEWY?"));
    w->OKBtn->click();
    refusedStaysInEdit = t.state() == DatasetState::Insert && w->ActivePage() == w->Pozycja &&
                         user.texts().last().contains(U("Nieprawidłowy nr banku odbiorcy"));
    t.fieldByName("Nr banku").setString("10901522");
    user.Answer(IdYes, U("Zatwierdzić nową pozycję w oknie PRZELEWY?"));
    w->OKBtn->click();
    w->close();
  });
  ASSERT_TRUE(firstIdle);
  EXPECT_TRUE(firmOnPage);
  EXPECT_EQ(titles,
            QStringList({U("Nowa pozycja - ZWYKŁY"), U("Nowa pozycja - PODATKI"), U("Nowa pozycja - ZUS")}));
  EXPECT_EQ(panels, expectedPanels);
  EXPECT_TRUE(sameOffice);
  EXPECT_TRUE(keysKept);
  EXPECT_TRUE(refusedStaysInEdit);
  EXPECT_TRUE(user.texts().last().contains(U("Nieokreślony tytuł"))) << qPrintable(user.texts().join("\n"));
  EXPECT_EQ(user.pendingAnswers(), 0) << qPrintable(user.texts().join("\n"));
  const QStringList rows = Rows();
  ASSERT_EQ(rows.size(), 4) << qPrintable(rows.join("\n"));
  EXPECT_EQ(
      rows[0],
      U("0|Jan Kowalski Zakład Ślusarski|11402004|Zapłata za fakturę FV 12/2026 z dnia 1 grudnia 2026 ro|"
        "ku, zamówienie nr 4711|1|FIRMA TESTOWA SPÓŁKA Z O.O.|US"));
  EXPECT_TRUE(rows[1].startsWith("1|" + office + "|11402004|VAT|INNY|0|")) << qPrintable(rows[1]);
  EXPECT_TRUE(rows[2].startsWith("2|ZUS/UZ|10101023|")) << qPrintable(rows[2]);
  EXPECT_TRUE(rows[2].endsWith("|FIRMA TESTOWA|UZ")) << qPrintable(rows[2]);

  // The program started again lists them.
  int listed = -1;
  Run({}, [&] {
    TPrzelewF *w = Open();
    ASSERT_NE(w, nullptr);
    listed = w->Table()->recordCount();
    w->close();
  });
  EXPECT_EQ(listed, 4);
}

} // namespace
