// The transfer register's printouts and exports as they really run (offscreen, scripted answers,
// the print dialog answered to "Plik PDF" and the file read back with pdftotext): the print menu by
// the row's form and "Brak pozycji" on an empty period, the printer family chosen by the kind's
// configuration with the first-print notice and the forms kept by the window, the collective
// order's question, the print parameters' editor, the export menu with a bank file and the control
// list, and the clearing of the export mark with a Break half-way.
#include "data/bank_systems.h"
#include "data/przdm_fixture.h"

#include "bankexport/ui/export_bank_dialog.h"
#include "foundation/files.h"
#include "foundation/messages.h"
#include "foundation/progress.h"
#include "lists/list_hooks.h"
#include "platform/db_database.h"
#include "platform/db_errors.h"
#include "platform/error.h"
#include "platform/printers.h"
#include "printing/form_pictures.h"
#include "printing/pdf_printing.h"
#include "printing/ui/full_print_forms.h"
#include "printing/ui/list_printout_forms.h"
#include "printing/ui/overprint_forms.h"
#include "printing/ui/print_config_message.h"
#include "printing/ui/print_ops_dialog.h"
#include "printing/ui/print_range_dialog.h"
#include "registers/ui/transfer_window.h"
#include "support/breaking_progress.h"
#include "support/cups_test_server.h"
#include "support/modal_script.h"
#include "support/pdf_text.h"
#include "support/window_checks.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScreen>
#include <QTemporaryDir>
#include <QToolButton>

#include <map>

namespace dz::test {
namespace {

// The program's configuration with the family fields set per kind after each load; it records its
// loads and saves.
class FamilyConfig : public TransferPrintCfg {
public:
  using TransferPrintCfg::TransferPrintCfg;
  // The family is put in after the base load, since that load fills Cfg and would otherwise
  // overwrite it. A kind without an entry in families keeps what was loaded. The call is recorded
  // last, so a load that throws leaves no entry.
  void Load(int kind, bool perUser) override {
    TransferPrintCfg::Load(kind, perUser);
    if (families.count(kind)) {
      Cfg.PelnyTypWydruku = families.at(kind).first;
      Cfg.RodzajNadruku = families.at(kind).second;
    }
    loads.push_back({kind, perUser});
  }
  // Counts the call without passing it to the base, so a family forced by families is not written
  // to the settings through here.
  void Save() override { ++saves; }

  std::map<int, std::pair<bool, int>> families; // kind → (full print, layout)
  // (kind, perUser) pairs in the order of the calls; tests clear it just before the step whose
  // loads they compare.
  std::vector<std::pair<int, bool>> loads;
  int saves = 0;
};

// The fixture keeps the print dialog, the file asker and the recording configuration, and lends
// them to the register through hooks and plain pointers. The window is made by the first call of
// Window(), so a test can set hooks, settings and rows before it opens.
class TransferActionsTest : public PrzdmTest {
protected:
  static void SetUpTestSuite() { UseNoPrintServer(); }
  void SetUp() override {
    PrzdmTest::SetUp();
    ResetCurrentPrinter();
    WriteFormPictures(Path(QStringLiteral("IMAGES")));
    // Made for every test but not yet known to the register: until GiveDialog() sets the hook, the
    // window behaves as in a program without a print dialog.
    dialog = std::make_unique<TPrnRangeF>(settings);
    PdfPrinting &pdf = ProgramPdfPrinting();
    // The PDF printing object outlives the test, while the asker and settings it receives here
    // belong to the fixture. TearDown takes the pointers back for that reason.
    pdf.SetAsker(&asker);
    pdf.SetSettings(&settings);
    pdf.SetPrinterNames([](int i) { return AvailablePrinters().value(i); });
    Database &firm = Db(QStringLiteral("DANE.1"));
    // Every row gets the amount 10000, which the collective order prints as 1,00 zł, so the column
    // counts ten-thousandths of a złoty. The placeholders skip the amount and the currency, and
    // bindAll below must follow the same order.
    Statement st = firm.prepare(u("INSERT INTO \"NPrzelew.DB\" (\"Rodzaj\", \"WP\", \"Data\", \"Kwota\", "
                                  "\"Waluta\", \"Nazwa odbiorcy 1\", "
                                  "\"ZLk\", \"Nr rachunku zleceniodawcy\", \"Zus\", \"Wyeksportowany\") "
                                  "VALUES (?, ?, ?, 10000, 'PLN', ?, ?, "
                                  "?, ?, ?)"));
    // Four transfers fall in March 2011, one for each kind plus a cash deposit ("W"). The fifth,
    // of 28 February, lies outside the period and shows whether an action strays beyond the view.
    // Payees are unique because Go() and Marks() identify rows by them.
    struct Row {
      int kind;
      const char *wp, *date, *payee, *zlk, *payer;
      // A QVariant rather than a bool, so that the mark can be true, false or NULL; the ZUS row
      // has the NULL.
      QVariant exported;
    } rows[] = {
        {0, "P", "2011-03-10", "Odbiorca", "94", "1090 1522 0000 0000 5225 5177", true},
        {1, "P", "2011-03-11", "Urząd Skarbowy", "11", "1111 1111 1111 1111 1111 1111", true},
        {2, "P", "2011-03-12", "ZUS", "94", "1090 1522 0000 0000 5225 5177", QVariant()},
        {0, "W", "2011-03-13", "Kasa", "", "", false},
        {0, "P", "2011-02-28", "Poza okresem", "", "", true},
    };
    for (const Row &r : rows) {
      // "Zus" is derived from the kind: 1 for kind 2 and 0 for the others.
      st.bindAll({qint64(r.kind), u(r.wp), u(r.date), u(r.payee), u(r.zlk), u(r.payer), qint64(r.kind == 2),
                  r.exported});
      st.step();
      // The statement is prepared once and run for each row; the reset readies it for the next set
      // of values.
      st.reset();
    }
  }
  void TearDown() override {
    // The window goes first, while the hooks, the dialog and the data module it works with still
    // exist. The hooks are cleared before the dialog is destroyed, because the printDialog hook
    // hands out a plain pointer to it. The base TearDown comes last.
    window.reset();
    TransferHooks() = {};
    ListHooks() = {};
    PdfPrinting &pdf = ProgramPdfPrinting();
    pdf.SetAsker(nullptr);
    pdf.SetSettings(nullptr);
    pdf.SetPrinterNames(nullptr);
    dialog.reset();
    PrzdmTest::TearDown();
  }
  // The program's print dialog given to the register.
  void GiveDialog() {
    // The fixture stays the owner of the dialog. The lambda holds this, so the hook must not
    // outlive the test.
    TransferHooks().printDialog = [this] { return dialog.get(); };
  }
  // The print dialog, when it comes, answered: the current row to "Plik PDF" at `pdf`.
  void PrintCurrentTo(ModalScript &script, const QString &pdf) {
    // The file name is queued before the dialog comes, to be taken when the PDF printer asks where
    // to write. Each call queues one name and one dialog step, so call it once per expected
    // printout; a name left over would answer the next one. The script must live until the
    // printing action returns.
    asker.answers << pdf;
    script.Then(
        "dz::TPrnRangeF",
        [this](QWidget *w) {
          auto *d = static_cast<TPrnRangeF *>(w);
          ++dialogs;
          d->RangeCurrentBtn->setChecked(true);
          // findText gives -1 for a missing name, which would leave the box with no printer
          // chosen.
          d->ComboBox1->setCurrentIndex(d->ComboBox1->findText(PdfPrinterName()));
          d->PrintBtn->click();
        },
        true);
  }
  // The folder is temporary and goes with the fixture. A name with a subfolder does not create
  // that folder, which the failing printout below relies on.
  QString Pdf(const QString &name) const { return out.filePath(name); }
  // Makes and shows the window on the first call and returns the same one afterwards. Hooks or
  // rows that must be there when it opens have to be set before that call.
  TNPrzelewF &Window() {
    if (!window) {
      window = std::make_unique<TNPrzelewF>(Przdm(), settings);
      // The program's configuration, recording, given before the window shows.
      auto cfg = std::make_unique<FamilyConfig>(settings);
      // The pointer is taken before the move, as cfg is empty after it. The configuration then
      // belongs to the window, so config is valid as long as its owner lives.
      config = cfg.get();
      window->PrintCfg = std::move(cfg);
      window->resize(900, 600);
      window->ShowModeless();
    }
    return *window;
  }
  // The table of the same data module the window was made with, so moving its cursor chooses the
  // row that the window's actions work on.
  ZTable &T() { return Przdm().NPrzelewT; }
  // A failed ASSERT leaves this helper but not the calling test, which then runs on with the
  // cursor on another row. The search sees the rows of the current view, so "Poza okresem" is not
  // to be looked for here.
  void Go(const char *payee) { ASSERT_TRUE(T().locate(u("Nazwa odbiorcy 1"), u(payee))); }
  // "Wyeksportowany" of every transfer by payee ("-" for an empty one).
  std::map<QString, QString> Marks() {
    // Reads the database by SQL instead of through T(), so it also sees rows outside the period
    // and leaves the list's cursor alone. Two transfers to one payee would collapse into a single
    // entry.
    std::map<QString, QString> out;
    Statement st = Db(QStringLiteral("DANE.1"))
                       .prepare(u("SELECT \"Nazwa odbiorcy 1\", \"Wyeksportowany\" FROM \"NPrzelew.DB\""));
    while (st.step())
      out[st.column(0).toString()] = st.column(1).isNull() ? u("-") : st.column(1).toString();
    return out;
  }

  // Null until Window() has run; owned through the window's PrintCfg.
  FamilyConfig *config = nullptr;
  std::unique_ptr<TNPrzelewF> window;
  std::unique_ptr<TPrnRangeF> dialog;
  ScriptedPdfFileAsker asker;
  QTemporaryDir out;
  int dialogs = 0; // print dialogs answered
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
  EXPECT_FALSE(w.miZbiorczepolecenieprzelewu->isEnabled()); // no print dialog to print it yet
  // Given after the window was made and the menu popped once: the hook is consulted again at the
  // next popup, so the collective order becomes available without a new window.
  GiveDialog();
  Go("Kasa");
  w.PrintMenuPopup();
  EXPECT_EQ(w.miPrzelew_Wplata->text(), u("&Wpłata gotówkowa"));
  EXPECT_FALSE(w.miZbiorczepolecenieprzelewu->isVisible());
  // Going back to a transfer after the deposit shows that the caption and the visibility are set
  // anew at each popup, not just hidden once.
  Go("ZUS");
  w.PrintMenuPopup();
  EXPECT_EQ(w.miPrzelew_Wplata->text(), u("&Polecenie przelewu"));
  EXPECT_TRUE(w.miZbiorczepolecenieprzelewu->isVisible());
  EXPECT_TRUE(w.miZbiorczepolecenieprzelewu->isEnabled());
  EXPECT_TRUE(user.texts().isEmpty());
  // Each Alt letter of the menu once.
  for (const QString &fault : MenuKeyFaults(w.PrintMenu->actions(), QStringLiteral("Wydruki")))
    EXPECT_FALSE(fault.contains(QStringLiteral("twice"))) << fault.toStdString();

  // January 2012 holds none of the seeded rows, so the list is empty after the refresh and the
  // button must give the message instead of the menu.
  SetPeriod(QDate(2012, 1, 15), 1, 2012, QDate(2012, 1, 1), QDate(2012, 1, 31));
  w.RefreshPeriod();
  ASSERT_TRUE(T().isEmpty());
  w.ToolButtons[PrnBtn]->click();
  EXPECT_FALSE(w.PrintMenu->isVisible());
  EXPECT_EQ(user.texts(), QStringList{u("Brak pozycji")});
}

TEST_F(TransferActionsTest, TheKindsConfigurationChoosesTheFamilyAndTheWindowKeepsItsForms) {
  GiveDialog();
  TNPrzelewF &w = Window();
  // With the notice switched off, the print dialog is the one modal window each case has to
  // answer.
  settings.WriteUserBool("Veririv", "ShowPrintConfigMessage", 1, false);

  // The layout number means different things for the two ways of printing: 0 is Full2 for a full
  // print but Overprint4 for an overprint. Full prints know layouts 0 and 1, overprints 0 to 2;
  // the last two cases go one beyond each range and must print nothing.
  struct Case {
    bool full;
    int layout;
    const char *form; // the family's form; null: nothing printed
    TransferPrintFamily family;
  } cases[] = {{true, 0, "dz::TPrnPrze2F", TransferPrintFamily::Full2},
               {true, 1, "dz::TPrnPrze4F", TransferPrintFamily::Full4},
               {false, 0, "dz::TPrzNadr4F", TransferPrintFamily::Overprint4},
               {false, 1, "dz::TPrzNadr2F", TransferPrintFamily::Overprint2},
               {false, 2, "dz::TPrzNadr42F", TransferPrintFamily::Overprint42},
               {true, 2, nullptr, {}},
               {false, 3, nullptr, {}}};
  int n = 0;
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "full " << c.full << " layout " << c.layout);
    // The key is 1 because "Urząd Skarbowy" is the row of kind 1. It must be set before the
    // trigger, as Load() applies it while the printout is being prepared.
    config->families[1] = {c.full, c.layout};
    Go("Urząd Skarbowy");
    config->loads.clear();
    const int before = dialogs;
    // A file of its own for each case, p0.pdf to p6.pdf, so that neither the text nor the check
    // for a missing file can meet the result of an earlier case.
    const QString pdf = Pdf(QStringLiteral("p%1.pdf").arg(n++));
    {
      ModalScript script;
      if (c.form != nullptr)
        PrintCurrentTo(script, pdf);
      w.miPrzelew_Wplata->trigger();
    }
    if (c.form == nullptr) {
      EXPECT_EQ(dialogs, before);
      EXPECT_FALSE(QFile::exists(pdf));
    } else {
      EXPECT_EQ(dialogs, before + 1);
      // The text is compared without its spaces, since the gaps pdftotext puts between words
      // depend on the layout of the form.
      EXPECT_TRUE(Squeezed(PdfText(pdf)).contains(u("UrządSkarbowy"))) << PdfText(pdf).toStdString();
      const QObject *form = w.PrintForms[size_t(c.family)];
      ASSERT_NE(form, nullptr);
      EXPECT_TRUE(form->inherits(c.form)) << form->metaObject()->className();
      // Being a child of the window, the form is deleted with it at the latest.
      EXPECT_EQ(form->parent(), &w);
    }
    // First without the user's own values (program.ini does not allow them), then with them.
    EXPECT_EQ(config->loads, (std::vector<std::pair<int, bool>>{{1, false}, {1, true}}));
  }
  EXPECT_EQ(config->saves, 0);
  EXPECT_TRUE(user.texts().isEmpty()) << user.texts().join(" | ").toStdString();
  // Each family's form was made once and is kept.
  const QObject *overprint = w.PrintForms[size_t(TransferPrintFamily::Overprint4)];
  config->families[1] = {false, 0};
  {
    ModalScript script;
    PrintCurrentTo(script, Pdf(QStringLiteral("again.pdf")));
    w.miPrzelew_Wplata->trigger();
  }
  // The same address as after the third case means that the second overprint reused the form
  // instead of making another.
  EXPECT_EQ(w.PrintForms[size_t(TransferPrintFamily::Overprint4)], overprint);

  // The notice comes while the user has not switched it off, and the configuration is stored.
  settings.WriteUserBool("Veririv", "ShowPrintConfigMessage", 1, true);
  int notices = 0;
  {
    ModalScript script;
    // The steps stand in the order the windows come: the notice first, then the print dialog.
    // Closing the notice does not stop the printout, as the file checked below shows.
    script.Then("dz::TPrintConfigMessageF", [&notices](QWidget *m) {
      ++notices;
      static_cast<TPrintConfigMessageF *>(m)->ZamknijBtn->click();
    });
    PrintCurrentTo(script, Pdf(QStringLiteral("notice.pdf")));
    w.miPrzelew_Wplata->trigger();
  }
  EXPECT_EQ(notices, 1);
  EXPECT_EQ(config->saves, 1);
  EXPECT_TRUE(QFile::exists(Pdf(QStringLiteral("notice.pdf"))));

  // A failing printout is reported and the cursor comes back.
  settings.WriteUserBool("Veririv", "ShowPrintConfigMessage", 1, false);
  // The folder "brak" does not exist in the temporary directory, so the file cannot be created.
  const QString bad = Pdf(QStringLiteral("brak/plik.pdf"));
  {
    ModalScript script;
    PrintCurrentTo(script, bad);
    w.miPrzelew_Wplata->trigger();
  }
  // The busy cursor is taken off on the failing path too; one left behind would stay over the
  // whole application.
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  EXPECT_EQ(user.texts(), QStringList{u("Nie można zapisać pliku: ") + bad});

  // Closing frees the two-part full print and the two portrait-and-landscape overprints only.
  w.close();
  // The entries turn null when their form is deleted, so they can be read after close(). The
  // window object itself lives on in the fixture, and the two remaining forms with it.
  EXPECT_TRUE(w.PrintForms[size_t(TransferPrintFamily::Full2)].isNull());
  EXPECT_TRUE(w.PrintForms[size_t(TransferPrintFamily::Overprint4)].isNull());
  EXPECT_TRUE(w.PrintForms[size_t(TransferPrintFamily::Overprint2)].isNull());
  EXPECT_FALSE(w.PrintForms[size_t(TransferPrintFamily::Full4)].isNull());
  EXPECT_FALSE(w.PrintForms[size_t(TransferPrintFamily::Overprint42)].isNull());
}

TEST_F(TransferActionsTest, CollectiveOrderAsksWithTheFirmsAccountOrTheRowsOwn) {
  GiveDialog();
  TNPrzelewF &w = Window();
  Go("ZUS");
  // In the program's own date format, as every date it shows.
  const QString date = T().fieldByName(u("Data")).asDate().toString(u("dd-MM-yyyy"));
  ASSERT_FALSE(date.isEmpty());
  // No ends the action before any print dialog, so the count stays 0 without a script.
  user.Answer(IdNo);
  w.miZbiorczepolecenieprzelewu->trigger();
  EXPECT_EQ(dialogs, 0);
  Go("Urząd Skarbowy");
  user.Answer(IdYes);
  const QString pdf = Pdf(QStringLiteral("zbiorcze.pdf"));
  {
    ModalScript script;
    PrintCurrentTo(script, pdf);
    w.miZbiorczepolecenieprzelewu->trigger();
  }
  EXPECT_EQ(dialogs, 1);
  const QString text = PdfText(pdf);
  EXPECT_TRUE(text.contains(u("ZBIORCZE POLECENIE PRZELEWÓW"))) << text.toStdString();
  // The one transfer of that date and account, of 1,00 zł.
  EXPECT_TRUE(Squeezed(text).contains(u("sztuk1"))) << text.toStdString();
  EXPECT_TRUE(Squeezed(text).contains(u("1,00zł"))) << text.toStdString();
  // Both questions were recorded, the refused one first. Their texts differ in the account: the
  // ZUS row gives the firm's account with its name, the tax office row an account without a name,
  // hence the empty parentheses.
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
  // Without a print configuration there is nothing to edit.
  std::unique_ptr<TransferPrintConfig> kept = std::move(w.PrintCfg);
  // The buttons follow the configuration when the status is refreshed, so the call is needed after
  // each change of PrintCfg.
  w.BeforeCallStatus();
  EXPECT_FALSE(w.PrintParamButtons[0]->isEnabled());
  w.PrintCfg = std::move(kept);
  w.BeforeCallStatus();
  ASSERT_TRUE(w.PrintParamButtons[2]->isEnabled());
  config->loads.clear();
  QStringList edited;
  {
    ModalScript script;
    // One step for each of the two clicks below, in the same order; each click returns after its
    // editor is closed.
    for (int i = 0; i < 2; ++i)
      script.Then(
          "dz::TPrintOpsF",
          [&edited](QWidget *d) {
            edited << d->windowTitle();
            static_cast<TPrintOpsF *>(d)->OkBtn->click();
          },
          true);
    w.PrintParamButtons[2]->click();
    w.PrintParamButtons[0]->click();
  }
  EXPECT_EQ(edited, (QStringList{u("Parametry wydruku ZUS"), u("Parametry wydruku ZWYKŁY")}));
  // The button's index is the kind it edits, 2 for ZUS and 0 for the ordinary transfer. As users
  // may change the parameters here, each editor loads once, with the user's own values.
  EXPECT_EQ(config->loads, (std::vector<std::pair<int, bool>>{{2, true}, {0, true}}));
  EXPECT_EQ(config->saves, 2);
  for (QWidget *top : QApplication::topLevelWidgets())
    EXPECT_FALSE(top->isVisible() && top->inherits("dz::TPrintOpsF")) << "the editor stayed open";
}

TEST_F(TransferActionsTest, ExportMenuListsTheSystemsAndPopsBelowTheButton) {
  // Grants the right "NA_EI" alone, which the export action needs to be enabled.
  ListHooks().groupRight = [](const QString &column) { return column == "NA_EI"; };
  TNPrzelewF &w = Window();
  QStringList captions;
  for (QAction *a : w.ppmExport->actions())
    captions << a->text();
  // Separators have an empty caption, so each stands in the expected list as an empty string.
  QStringList expected = BankSystemNames();
  expected << QString() << u("Lista kontrolna") << QString() << u("Wyzeruj znacznik");
  EXPECT_EQ(captions, expected);

  // The clearing needs nothing from above: the action is there with the right and a row.
  w.UpdateActions();
  EXPECT_TRUE(w.ExportAction->isEnabled());
  QPoint poppedAt;
  std::vector<std::pair<QString, bool>> offered;
  QString choose = BankSystemNames().at(4);
  // Stands in for popping the menu: it notes the place and the entries and returns the action as
  // if the user had clicked it. It reads choose by reference, so setting choose before a click
  // decides which entry runs.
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
  // Each system's entry opens its export; the first writes its file.
  const QString file = Pdf(QStringLiteral("citi.txt"));
  QStringList titles;
  {
    ModalScript script;
    script.Then("dz::TExportBankF", [&titles, &file](QWidget *m) {
      auto *d = static_cast<TExportBankF *>(m);
      titles << d->windowTitle();
      d->FileNameEdit()->setText(file);
      d->StartBtn()->click();
      // Start may have closed the dialog already, so Close is clicked just when it is still shown.
      if (d->isVisible())
        d->CloseBtn()->click();
    });
    script.Then("dz::TExportBankF", [&titles](QWidget *m) {
      titles << m->windowTitle();
      static_cast<TExportBankF *>(m)->CloseBtn()->click();
    });
    w.ExtraButtons[1]->click();
    const QToolButton *b = w.ExtraButtons[1];
    // The menu overlaps the button's lower edge slightly: with ScaleToScreen(2) equal to 2 and the
    // edge at 124, it opens at 122. Sideways it starts 2 in from the button's left edge, but not
    // left of the screen.
    EXPECT_EQ(poppedAt.y(), b->mapToGlobal(QPoint(0, b->height())).y() - ScaleToScreen(2));
    EXPECT_EQ(poppedAt.x(),
              std::max(b->mapToGlobal(QPoint(ScaleToScreen(2), 0)).x(), b->screen()->geometry().left()));
    // Without a print dialog only the control list is offered disabled.
    for (const auto &[text, enabled] : offered) {
      if (!text.isEmpty()) {
        EXPECT_EQ(enabled, text != u("Lista kontrolna")) << text.toStdString();
      }
    }
    choose = BankSystemNames().at(19);
    w.ExtraButtons[1]->click();
  }
  QFile written(file);
  ASSERT_TRUE(written.open(QIODevice::ReadOnly)) << "no bank file written";
  EXPECT_TRUE(written.readAll().contains("Odbiorca"));
  EXPECT_EQ(titles, (QStringList{u("Eksport danych do systemu \"Citibank\""),
                                 u("Eksport danych do systemu \"Zorba PKO BP\"")}));

  GiveDialog();
  choose = u("Lista kontrolna");
  const QString list = Pdf(QStringLiteral("lista.pdf"));
  {
    ModalScript script;
    PrintCurrentTo(script, list);
    w.ExtraButtons[1]->click();
  }
  // One dialog, for the control list; the two bank exports before it asked for none.
  EXPECT_EQ(dialogs, 1);
  EXPECT_TRUE(PdfText(list).contains(u("Lista kontrolna do rachunku nr:"))) << PdfText(list).toStdString();
  ASSERT_FALSE(w.KontroForm.isNull());
  EXPECT_TRUE(w.KontroForm->inherits("dz::TLKontroF"));
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(TransferActionsTest, ClearingTheExportMarkAsksAndTreatsTheRowsOfTheView) {
  TNPrzelewF &w = Window();
  Go("Kasa");
  // Neither No nor Cancel may clear anything; the marks read below still show "1" for "Odbiorca"
  // after both.
  user.Answer(IdNo).Answer(IdCancel);
  w.WyzerujZnacznikClick();
  w.WyzerujZnacznikClick();
  ASSERT_EQ(user.shown().size(), 2u);
  EXPECT_EQ(user.texts()[0], u("Na pewno wyzerować znacznik 'Wyeksportowany' z każdego przelewu"));
  // The second button, No, is the default, so a hasty Enter does not clear the marks.
  EXPECT_EQ(user.shown()[0].request.buttons, MbYesNoCancel | MbDefButton2);
  const std::map<QString, QString> before = Marks();
  EXPECT_EQ(before.at(u("Odbiorca")), u("1"));

  user.Answer(IdYes);
  w.WyzerujZnacznikClick();
  const std::map<QString, QString> after = Marks();
  // All four rows of the period end with 0, whether they started as true, false or NULL.
  for (const char *payee : {"Odbiorca", "Urząd Skarbowy", "ZUS", "Kasa"})
    EXPECT_EQ(after.at(u(payee)), u("0")) << payee;
  EXPECT_EQ(after.at(u("Poza okresem")), u("1")); // outside the working period
  // The list back at its row, attached, not silent.
  EXPECT_EQ(T().fieldByName(u("Nazwa odbiorcy 1")).asString(), u("Kasa"));
  // The depth counts nested disabling, so 0 means that every one made during the run was undone.
  EXPECT_EQ(T().DisableDepth(), 0);
  EXPECT_FALSE(T().Silent());
}

TEST_F(TransferActionsTest, ABreakHalfWayLeavesExactlyTheTreatedRowsCleared) {
  Database &firm = Db(QStringLiteral("DANE.1"));
  // Every mark starts at 1, so a 0 found later can come from this run alone.
  firm.exec(u("UPDATE \"NPrzelew.DB\" SET \"Wyeksportowany\" = 1"));
  // Sixteen more rows dated 14 to 29 March, all inside the period: with the four seeded ones the
  // list has 20, enough for a break to fall in the middle. The two-digit numbers keep the payees
  // unique.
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
  // The cursor is left on the third row, so that a list returned to its first or last row would
  // not pass as restored.
  t.first();
  t.next();
  t.next();
  const QString current = t.fieldByName(u("Nazwa odbiorcy 1")).asString();

  // The first Yes starts the clearing, the second confirms the break.
  user.Answer(IdYes).Answer(IdYes, u("Przerwać operację?"));
  {
    Vars().ProgressEnabled = true;
    BreakingUi ui(7);
    w.WyzerujZnacznikClick();
    EXPECT_EQ(ui.windows, 1);
  }
  const std::map<QString, QString> marks = Marks();
  int cleared = 0;
  // Counts the unbroken run of cleared rows from the top of the list. The loop below then demands
  // 1 for all the rest, so together they prove that no row was skipped. How many were treated is
  // left open, beyond more than none and fewer than all.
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
  // The key of the third row in the list's own order, so that exactly two rows come before the
  // locked one.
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
  // Going into edit takes the lock, which is held until the cancel at the end of the test.
  held.edit();

  // Yes starts the clearing; No declines to retry the locked row, and the error then leaves the
  // handler.
  user.Answer(IdYes).Answer(IdNo, u("Ponowić próbę?"));
  EXPECT_THROW(w.WyzerujZnacznikClick(), RecordLockedError);
  const std::map<QString, QString> marks = Marks();
  // The two rows treated before the error stay cleared: the run is not undone as a whole. The
  // locked row and the one after it keep their mark.
  EXPECT_EQ(marks.at(order[0]), u("0"));
  EXPECT_EQ(marks.at(order[1]), u("0"));
  EXPECT_EQ(marks.at(order[2]), u("1"));
  EXPECT_EQ(marks.at(order[3]), u("1"));
  EXPECT_EQ(t.fieldByName(u("Nazwa odbiorcy 1")).asString(), order[0]);
  EXPECT_EQ(t.state(), DatasetState::Browse);
  EXPECT_EQ(t.DisableDepth(), 0);
  EXPECT_FALSE(t.Silent());
  // The progress must be closed on the way out of the exception as well, or the depth would stay
  // above 0 for whatever runs next.
  EXPECT_EQ(Vars().ProgressDepth, 0);
  held.cancel();
}

} // namespace
} // namespace dz::test
