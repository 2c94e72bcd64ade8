// The transfer register's printouts and bank export reached as the user reaches them in the running
// program: "Polecenie przelewu" prints the current transfer through the printer family of its
// kind's configuration into "Plik PDF" (read back with pdftotext), the first-print notice until the
// user switches it off, a configuration naming no family prints nothing; an export entry writes
// its system's file and marks the rows "X", and "Wyzeruj znacznik" clears them.
#include "main_window_fixture.h"

#include "bankexport/ui/export_bank_dialog.h"
#include "foundation/folder_databases.h"
#include "foundation/messages.h"
#include "lists/ui/grid_model.h"
#include "lists/ui/list_grid.h"
#include "platform/pdf_protection.h"
#include "platform/printers.h"
#include "printing/form_pictures.h"
#include "printing/pdf_printing.h"
#include "printing/print_config.h"
#include "printing/ui/print_config_message.h"
#include "printing/ui/print_range_dialog.h"
#include "registers/ui/transfer_window.h"
#include "support/cups_test_server.h"
#include "support/pdf_text.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QToolButton>

namespace {

using namespace dz;
using namespace dz::test;

QString U(const char *s) {
  return QString::fromUtf8(s);
}

class TransferPrintExport : public MainWindowRun {
protected:
  static void SetUpTestSuite() { UseNoPrintServer(); }
  void SetUp() override {
    MainWindowRun::SetUp();
    MakeDatabase();
    RememberDatabaseFolder();
    WriteFormPictures(QDir(db).filePath(QStringLiteral("IMAGES")));
  }
  // A transfer of each kind on the working date.
  static void AddTransfers() {
    Database &firm = FolderDatabase(Vars().FirmDir);
    const QString date = Vars().mainCurDate.toString(Qt::ISODate);
    firm.exec(
        U("INSERT INTO \"NPrzelew.DB\" (\"Rodzaj\", \"WP\", \"Data\", \"Kwota\", \"Waluta\", \"Tytułem 1\", "
          "\"Nazwa zleceniodawcy 1\", \"Nr rachunku zleceniodawcy\", \"ZLk\", \"Nazwa odbiorcy 1\", "
          "\"Nr banku\", \"Nr rachunku odbiorcy\", \"Lk\", \"NIP płatnika\", \"Typ identyfikatora\", "
          "\"Rok\", \"Typ okresu\", \"Nr okresu\", \"Zus\", \"Nr rachunku ZUS\", \"Typ wpłaty\", "
          "\"Deklaracja\", \"Numer deklaracji\", \"Wyeksportowany\") VALUES "
          "(0, 'P', ?, 1234500, 'PLN', 'Faktura', 'Firma', '1020 1026 0000 1102 0012 3456', '45', "
          "'Hurtownia Zieleń', '10901522', '0000 0000 5225 5177', '94', '', '', NULL, '', '', 0, '', '', "
          "'', '', 0), "
          "(1, 'P', ?, 250000, 'PLN', 'VAT-7', 'Firma', '1020 1026 0000 1102 0012 3456', '45', "
          "'Urząd Skarbowy Śródmieście', '10100010', '0000 0000 0000 0001', '', '5250001234', 'N', 11, "
          "'M', '03', 0, '', '', '', '', 0), "
          "(2, 'P', ?, 80000, 'PLN', '', 'Firma', '1020 1026 0000 1102 0012 3456', '45', 'ZUS', '', '', '', "
          "'5250001234', '', NULL, '', '', 1, 'US', 'S', '122009', '01', 0)"),
        {date, date, date});
  }
  // The kind's printer family in program.ini.
  static void Configure(int kind, bool full, int layout) {
    TPrintPrzelCfg cfg(PMainF->settings());
    cfg.Load(kind, TPrintPrzelCfg::kBaseSection, false);
    cfg.PelnyTypWydruku = full;
    cfg.RodzajNadruku = layout;
    cfg.Save();
  }
  // The print dialog answered: the current row to "Plik PDF".
  void PrintCurrentToPdf(int *dialogs) {
    modalAnswers.push_back([dialogs](QWidget *w) {
      auto *d = qobject_cast<TPrnRangeF *>(w);
      ASSERT_NE(d, nullptr) << w->metaObject()->className();
      ++*dialogs;
      d->RangeCurrentBtn->setChecked(true);
      d->ComboBox1->setCurrentIndex(d->ComboBox1->findText(PdfPrinterName()));
      d->PrintBtn->click();
      // The program keeps one print dialog: it is to be answered again next time.
      d->setProperty("answered", false);
    });
  }
  static TPrzelewF *OpenRegister() {
    PMainF->PrzelewyBtn->trigger();
    ListWindow *list = PMainF->RegisterWindow(RegisterKind::Przelewy);
    return list ? qobject_cast<TPrzelewF *>(list->Widget()) : nullptr;
  }
  // The grid's text of "Wyeksportowany" on each row, top to bottom.
  static QStringList ExportMarks(TPrzelewF &w) {
    TGridModel *m = w.LGrid->gridModel();
    int column = -1;
    for (int c = 0; c < m->columnCount(); ++c)
      if (m->columnField(c) == QLatin1String("Wyeksportowany"))
        column = c;
    QStringList out;
    for (int r = 0; column >= 0 && r < m->rowCount(); ++r)
      out << m->data(m->index(r, column), Qt::DisplayRole).toString().trimmed();
    return out;
  }

  QTemporaryDir out;
  ScriptedPdfFileAsker asker;
};

TEST_F(TransferPrintExport, EachKindPrintsThroughItsFamilyIntoAPdfFile) {
  ScriptedUser user;
  struct Case {
    const char *payee;
    int kind;
    bool full;
    int layout;
    const char *amount;
    const char *printedPayee; // the ZUS form names the institution in full
  } cases[] = {{"Hurtownia Zieleń", 0, true, 0, "123,45", "Hurtownia Zieleń"},
               {"Urząd Skarbowy Śródmieście", 1, false, 0, "25,00", "Urząd Skarbowy Śródmieście"},
               {"ZUS", 2, false, 2, "8,00", "Zakład Ubezpieczeń Społecznych"},
               {"Hurtownia Zieleń", 0, false, 1, "123,45", "Hurtownia Zieleń"},
               {"Hurtownia Zieleń", 0, true, 1, "123,45", "Hurtownia Zieleń"}};
  std::vector<QString> texts;
  std::vector<bool> encrypted;
  int dialogs = 0;
  bool noticeShown = false, noticeOff = false, nothingForFull2 = false;
  Run({}, [&] {
    AddTransfers();
    ProgramPdfPrinting().SetAsker(&asker);
    TPrzelewF *w = OpenRegister();
    ASSERT_NE(w, nullptr);
    ZTable &t = *w->Table();
    int n = 0;
    for (const Case &c : cases) {
      Configure(c.kind, c.full, c.layout);
      ASSERT_TRUE(t.locate(QStringLiteral("Nazwa odbiorcy 1"), U(c.payee)));
      if (n == 0)
        // The first printout's notice, switched off for the next ones.
        modalAnswers.push_back([&](QWidget *m) {
          auto *notice = qobject_cast<TPrintConfigMessageF *>(m);
          ASSERT_NE(notice, nullptr) << m->metaObject()->className();
          noticeShown = true;
          notice->NiePokazujBox->setChecked(true);
          notice->ZamknijBtn->click();
        });
      PrintCurrentToPdf(&dialogs);
      const QString pdf = out.filePath(QStringLiteral("p%1.pdf").arg(n++));
      asker.answers << pdf;
      w->PrintMenuPopup();
      w->miPrzelew_Wplata->trigger();
      texts.push_back(PdfText(pdf));
      encrypted.push_back(IsEncryptedPdf(pdf));
    }
    noticeOff = !PMainF->settings().ReadUserBool(QStringLiteral("Veririv"),
                                                 QStringLiteral("ShowPrintConfigMessage"), 1, true);
    // Full print of layout 2 is no family: no dialog, no file.
    Configure(0, true, 2);
    asker.answers.clear();
    const int before = dialogs;
    w->miPrzelew_Wplata->trigger();
    nothingForFull2 = dialogs == before && asker.proposed.size() == int(std::size(cases));
  });
  ASSERT_TRUE(firstIdle);
  EXPECT_TRUE(noticeShown);
  EXPECT_TRUE(noticeOff);
  EXPECT_EQ(dialogs, int(std::size(cases)));
  ASSERT_EQ(texts.size(), std::size(cases));
  for (size_t i = 0; i < texts.size(); ++i) {
    SCOPED_TRACE(cases[i].payee);
    // Overprinted boxes space the characters out: compared without blanks.
    EXPECT_TRUE(Squeezed(texts[i]).contains(Squeezed(U(cases[i].printedPayee)))) << texts[i].toStdString();
    EXPECT_TRUE(Squeezed(texts[i]).contains(U(cases[i].amount))) << texts[i].toStdString();
    // Protected as every PDF printout.
    EXPECT_TRUE(encrypted[i]);
  }
  EXPECT_TRUE(nothingForFull2);
  EXPECT_TRUE(user.texts().isEmpty()) << user.texts().join(" | ").toStdString();
}

TEST_F(TransferPrintExport, AnExportEntryWritesTheFileAndWyzerujZnacznikClearsTheMarks) {
  ScriptedUser user;
  const QString target = out.filePath(QStringLiteral("citi.txt"));
  QStringList afterExport, afterClearing;
  bool dialogSeen = false;
  Run({}, [&] {
    AddTransfers();
    TPrzelewF *w = OpenRegister();
    ASSERT_NE(w, nullptr);
    QString choose = QStringLiteral("Citibank");
    w->PopExportMenu = [&choose](QMenu &menu, const QPoint &) -> QAction * {
      for (QAction *a : menu.actions())
        if (a->text() == choose)
          return a;
      return nullptr;
    };
    modalAnswers.push_back([&](QWidget *m) {
      auto *d = qobject_cast<TExportBankF *>(m);
      ASSERT_NE(d, nullptr) << m->metaObject()->className();
      dialogSeen = true;
      d->FileNameEdit()->setText(target);
      d->StartBtn()->click();
    });
    ASSERT_TRUE(w->ExtraButtons[1]->isEnabled());
    w->ExtraButtons[1]->click();
    afterExport = ExportMarks(*w);
    choose = QStringLiteral("Wyzeruj znacznik");
    user.Answer(IdYes, QStringLiteral("Wyeksportowany"));
    w->ExtraButtons[1]->click();
    afterClearing = ExportMarks(*w);
  });
  ASSERT_TRUE(firstIdle);
  EXPECT_TRUE(dialogSeen);
  QFile file(target);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_TRUE(file.readAll().contains("Hurtownia"));
  // Citibank takes ordinary transfers only: the first row is marked.
  EXPECT_EQ(afterExport, QStringList({QStringLiteral("X"), QString(), QString()}));
  EXPECT_EQ(afterClearing, QStringList({QString(), QString(), QString()}));
}

// "Lista kontrolna" from the export menu and "Z&biorcze polecenie przelewu" from the print menu,
// each through its print dialog into "Plik PDF": the control list sums the three transfers of the
// one payer account, the collective order asks first and covers them on one sheet.
TEST_F(TransferPrintExport, ControlListAndCollectiveOrderPrintIntoPdfFiles) {
  ScriptedUser user;
  QString controlList, collective;
  bool protectedFiles = false;
  int dialogs = 0;
  Run({}, [&] {
    AddTransfers();
    ProgramPdfPrinting().SetAsker(&asker);
    TPrzelewF *w = OpenRegister();
    ASSERT_NE(w, nullptr);
    w->PopExportMenu = [](QMenu &menu, const QPoint &) -> QAction * {
      for (QAction *a : menu.actions())
        if (a->text() == QStringLiteral("Lista kontrolna"))
          return a;
      return nullptr;
    };
    PrintCurrentToPdf(&dialogs);
    asker.answers << out.filePath(QStringLiteral("lista.pdf"));
    ASSERT_TRUE(w->ExtraButtons[1]->isEnabled());
    w->ExtraButtons[1]->click();
    controlList = PdfText(out.filePath(QStringLiteral("lista.pdf")));

    ASSERT_TRUE(w->Table()->locate(QStringLiteral("Nazwa odbiorcy 1"), U("Hurtownia Zieleń")));
    user.Answer(IdYes, U("Drukujesz zbiorcze polecenie przelewu"));
    PrintCurrentToPdf(&dialogs);
    asker.answers << out.filePath(QStringLiteral("zbiorcze.pdf"));
    w->PrintMenuPopup();
    ASSERT_TRUE(w->miZbiorczepolecenieprzelewu->isVisible());
    w->miZbiorczepolecenieprzelewu->trigger();
    collective = PdfText(out.filePath(QStringLiteral("zbiorcze.pdf")));
    protectedFiles = IsEncryptedPdf(out.filePath(QStringLiteral("lista.pdf"))) &&
                     IsEncryptedPdf(out.filePath(QStringLiteral("zbiorcze.pdf")));
  });
  ASSERT_TRUE(firstIdle);
  EXPECT_EQ(dialogs, 2);
  EXPECT_TRUE(controlList.contains(QStringLiteral("Lista kontrolna do rachunku nr:")))
      << controlList.toStdString();
  EXPECT_TRUE(Squeezed(controlList).contains(U("156,45"))) << controlList.toStdString();
  EXPECT_TRUE(collective.contains(U("ZBIORCZE POLECENIE PRZELEWÓW"))) << collective.toStdString();
  EXPECT_TRUE(Squeezed(collective).contains(U("156,45zł"))) << collective.toStdString();
  EXPECT_TRUE(user.texts().join(' ').contains(U("Drukujesz zbiorcze polecenie przelewu")));
  EXPECT_TRUE(protectedFiles);
}

} // namespace
