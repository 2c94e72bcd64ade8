// The overprint run over the transfers module of a fixture firm, through the real print dialog and
// the "Plik PDF" output read back with poppler-utils: the page and the places of the words, the
// register's range back after a print, a failed print and a preview, an empty range, an amount
// the form cannot hold, and the row as the printouts read it.
#include "data/przdm_fixture.h"
#include "foundation/ini_file.h"
#include "platform/error.h"
#include "platform/printers.h"
#include "printing/overprint_run.h"
#include "printing/pdf_printing.h"
#include "printing/print_config.h"
#include "printing/ui/overprint_forms.h"
#include "printing/ui/print_range_dialog.h"
#include "sample_pages.h"
#include "support/cups_test_server.h"

#include <QApplication>
#include <QComboBox>
#include <QPrintPreviewDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

namespace dz::test {
namespace {

const QString kNoError = QStringLiteral("<no error>");

class OverprintPrintTest : public PrzdmTest {
protected:
  static void SetUpTestSuite() { UseNoPrintServer(); }
  void SetUp() override {
    PrzdmTest::SetUp();
    ResetCurrentPrinter();
    dialog = std::make_unique<TPrnRangeF>(settings);
    hooks.SetSettings(&settings);
    cfg.Load(0, TPrintPrzelCfg::kBaseSection, false);
    cfg.PelnyTypWydruku = false;
    // Payees "Odbiorca A" … of 1234,50 zł, 10,00 zł and 20,00 zł.
    Statement st =
        Db(QStringLiteral("DANE.1"))
            .prepare(u("INSERT INTO \"NPrzelew.DB\" (\"Rodzaj\", \"WP\", \"Data\", \"Kwota\", \"Waluta\", "
                       "\"Tytułem 1\", \"Nazwa zleceniodawcy 1\", \"Nr rachunku zleceniodawcy\", \"ZLk\", "
                       "\"Nazwa odbiorcy 1\", \"Nr banku\", \"Nr rachunku odbiorcy\", \"Lk\", \"Zus\") "
                       "VALUES (0, 'P', '2011-03-15', ?, 'PLN', 'Faktura', 'Firma', "
                       "'1020 1026 0000 1102 0012 3456', '45', ?, '10901522', '0000 0000 5225 5177', "
                       "'94', 0)"));
    const std::pair<qint64, const char *> rows[] = {
        {12345000, "Odbiorca A"}, {100000, "Odbiorca B"}, {200000, "Odbiorca C"}};
    for (const auto &[units, payee] : rows) {
      st.bindAll({units, u(payee)});
      st.step();
      st.reset();
    }
  }
  void TearDown() override {
    dialog.reset();
    PrzdmTest::TearDown();
  }

  OverprintServices Services() { return OverprintServices{settings, *dialog, Prz(), Dm(), hooks}; }
  QString Current() { return Prz().fieldByName(u("Nazwa odbiorcy 1")).asString(); }
  void GoTo(const char *payee) { ASSERT_TRUE(Prz().locate(u("Nazwa odbiorcy 1"), u(payee))); }
  void Highlight(const QString &where) {
    Db(QStringLiteral("DANE.1")).exec(u("UPDATE \"NPrzelew.DB\" SET \"@P\" = 1 WHERE ") + where);
    Prz().refresh();
  }

  // Answers the print dialog from within its loop: the range, "Plik PDF", then the button.
  void Answer(int range, QPushButton *TPrnRangeF::*button) {
    QTimer::singleShot(0, dialog.get(), [this, range, button] {
      QRadioButton *radios[] = {dialog->RangeCurrentBtn, dialog->RangeHighlightedBtn, dialog->RangeAllBtn};
      radios[range]->setChecked(true);
      dialog->ComboBox1->setCurrentIndex(dialog->ComboBox1->findText(PdfPrinterName()));
      ((*dialog).*button)->click();
    });
  }
  // One run of a layout's form with the dialog answered; the error text, or "<no error>".
  QString Run(int layout, int range, QPushButton *TPrnRangeF::*button = &TPrnRangeF::PrintBtn) {
    Answer(range, button);
    const OverprintServices services = Services();
    std::unique_ptr<TOverprintForm> form;
    if (layout == LayoutFourLarge)
      form = std::make_unique<TPrzNadr4F>(services);
    else if (layout == LayoutTwoSmallTwoLarge)
      form = std::make_unique<TPrzNadr2F>(services);
    else
      form = std::make_unique<TPrzNadr42F>(services);
    return ErrorText([&] { form->PrintTransfers(cfg); });
  }
  void ExpectRegisterAsBefore(const char *payee, const char *what) {
    EXPECT_FALSE(Prz().HighlightedOnly) << what;
    EXPECT_FALSE(Prz().filtered()) << what;
    EXPECT_EQ(Current(), u(payee)) << what;
    EXPECT_EQ(Prz().recordCount(), 3) << what;
  }
  QString Pdf(const char *name) const { return QDir(out.path()).filePath(QLatin1String(name)); }
  // Kept for a look when DZ_TEST_SHOTS names a folder.
  static void Keep(const QString &pdf) {
    const QString folder = qEnvironmentVariable("DZ_TEST_SHOTS");
    if (!folder.isEmpty())
      QFile::copy(pdf, QDir(folder).filePath(QFileInfo(pdf).fileName()));
  }

  QTemporaryDir out;
  std::unique_ptr<TPrnRangeF> dialog;
  ScriptedPdfFileAsker asker;
  PdfPrinting hooks{[](int i) { return AvailablePrinters().value(i); }, &asker};
  TPrintPrzelCfg cfg{settings};
};

// Layout 0, the current transfer of 1234,50 zł in machine mode, to "Plik PDF": one landscape A4
// page, the amount line at 83.34 / 29.10 mm and the payee's name at its home position.
TEST_F(OverprintPrintTest, CurrentTransferToAPdfFile) {
  GoTo("Odbiorca A");
  const QString pdf = Pdf("przelew.pdf");
  asker.answers << pdf;
  EXPECT_EQ(Run(LayoutFourLarge, RangeCurrent), kNoError);
  ASSERT_EQ(asker.proposed.size(), 1);
  EXPECT_TRUE(asker.proposed[0].endsWith(QStringLiteral("Veririv.pdf"))) << asker.proposed[0].toStdString();
  Keep(pdf);
  EXPECT_EQ(PdfPageCount(pdf), 1);
  const QString info = PdfInfo(pdf);
  EXPECT_TRUE(info.contains(QRegularExpression(R"(Page size:\s+84[12](\.\d+)? x 595(\.\d+)? pts \(A4\))")))
      << info.toStdString();
  const auto words = PdfWords(pdf);
  auto find = [&](const QString &start, double left, double top) {
    for (const PdfWord &w : words)
      if (w.text.startsWith(start) && std::abs(w.boxMm.left() - left) < 0.3 &&
          std::abs(w.boxMm.top() - top) < 0.3)
        return true;
    return false;
  };
  EXPECT_TRUE(find(QStringLiteral("**1234,50**"), 83.34, 29.10));
  EXPECT_TRUE(find(QStringLiteral("Odbiorca"), 8.47, 4.233));
  EXPECT_TRUE(find(QStringLiteral("**1234,50**"), 148.5 + 83.34, 105 + 29.10)); // the fourth quarter
  ExpectRegisterAsBefore("Odbiorca A", "after the print");
  // The run keeps the program's "Podatki2Odc".
  const IniDocument program = IniFile(Path(QStringLiteral("BIN/program.ini"))).Read();
  EXPECT_EQ(program.Value(QStringLiteral("Veririv"), QStringLiteral("Podatki2Odc")).value_or("-"), "0");
}

// Layout 2 with the first part's date on: each narrow part prints the date on the line it leaves
// free, 33.6 mm below its payee account line (54.24 against 20.64 mm), clear of every other word, so
// the amount in words stays readable.
TEST_F(OverprintPrintTest, NarrowPartsPrintTheDateOnTheirFreeLine) {
  GoTo("Odbiorca A");
  cfg.Date1 = true;
  const QString pdf = Pdf("waskie.pdf");
  asker.answers << pdf;
  EXPECT_EQ(Run(LayoutFourSmallTwoLarge, RangeCurrent), kNoError);
  Keep(pdf);
  const auto words = PdfWords(pdf);
  int dates = 0;
  for (const PdfWord &date : words) {
    if (date.text != QStringLiteral("15-03-2011"))
      continue;
    ++dates;
    bool belowAccount = false;
    for (const PdfWord &w : words) {
      if (&w == &date)
        continue;
      EXPECT_FALSE(w.boxMm.intersects(date.boxMm))
          << w.text.toStdString() << " over the date at " << date.boxMm.left() << ", " << date.boxMm.top();
      belowAccount = belowAccount ||
                     (w.text == QStringLiteral("94") && std::abs(w.boxMm.left() - date.boxMm.left()) < 0.3 &&
                      std::abs(date.boxMm.top() - w.boxMm.top() - 33.6) < 0.3);
    }
    EXPECT_TRUE(belowAccount) << "the date at " << date.boxMm.left() << ", " << date.boxMm.top();
  }
  EXPECT_EQ(dates, 2);
}

// The highlighted range prints and the register comes back, after a print and after a failure; an
// empty range says "Brak pozycji" and writes nothing; an amount the boxes cannot hold is refused
// before the file is asked for.
TEST_F(OverprintPrintTest, RangeBackAfterPrintsFailuresAndRefusals) {
  Highlight(u("\"Nazwa odbiorcy 1\" <> 'Odbiorca B'"));
  GoTo("Odbiorca B");
  const QString pdf = Pdf("zaznaczone.pdf");
  asker.answers << pdf;
  EXPECT_EQ(Run(LayoutFourSmallTwoLarge, RangeHighlighted), kNoError);
  Keep(pdf);
  EXPECT_EQ(PdfPageCount(pdf), 1);
  QStringList payees;
  for (const PdfWord &w : PdfWords(pdf))
    if (w.text == QStringLiteral("A") || w.text == QStringLiteral("B") || w.text == QStringLiteral("C"))
      payees << w.text;
  EXPECT_TRUE(payees.contains(QStringLiteral("A")) && payees.contains(QStringLiteral("C")));
  EXPECT_FALSE(payees.contains(QStringLiteral("B")));
  ExpectRegisterAsBefore("Odbiorca B", "after the print");

  // A file that cannot be written: the error reaches the caller, the register is as it was.
  const QString bad = Pdf("brak/plik.pdf");
  asker.answers << bad;
  EXPECT_EQ(Run(LayoutFourSmallTwoLarge, RangeHighlighted),
            QStringLiteral("Nie można zapisać pliku: ") + bad);
  ExpectRegisterAsBefore("Odbiorca B", "after the failure");

  // The preview shows the range and returns when closed.
  bool previewed = false;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (auto *preview = qobject_cast<QPrintPreviewDialog *>(QApplication::activeModalWidget())) {
      previewed = true;
      EXPECT_TRUE(Prz().filtered() == false && Current() == u("Odbiorca B"));
      preview->reject();
    }
  });
  poll.start(20);
  EXPECT_EQ(Run(LayoutTwoSmallTwoLarge, RangeAll, &TPrnRangeF::Button4), kNoError);
  poll.stop();
  EXPECT_TRUE(previewed);
  ExpectRegisterAsBefore("Odbiorca B", "after the preview");

  // Nothing highlighted: "Brak pozycji", no file asked for.
  Db(QStringLiteral("DANE.1")).exec(u("UPDATE \"NPrzelew.DB\" SET \"@P\" = 0"));
  Prz().refresh();
  GoTo("Odbiorca B");
  const int asked = asker.proposed.size();
  EXPECT_EQ(Run(LayoutFourLarge, RangeHighlighted), kNoError);
  EXPECT_TRUE(user.texts().contains(QStringLiteral("Brak pozycji"))) << user.texts().join("|").toStdString();
  EXPECT_EQ(asker.proposed.size(), asked);
  ExpectRegisterAsBefore("Odbiorca B", "after the empty range");

  // A billion złoty in the twelve boxes of manual mode: refused, nothing asked, nothing written.
  Db(QStringLiteral("DANE.1"))
      .exec(u("UPDATE \"NPrzelew.DB\" SET \"Kwota\" = 10000000000000 WHERE "
              "\"Nazwa odbiorcy 1\" = 'Odbiorca C'"));
  Prz().refresh();
  GoTo("Odbiorca B");
  cfg.PrzelewWTrybieRecznym = true;
  asker.answers << Pdf("miliard.pdf");
  EXPECT_EQ(Run(LayoutFourLarge, RangeAll),
            QStringLiteral("Kwota 1000000000,00 nie mieści się w polu kwoty formularza"));
  EXPECT_EQ(asker.proposed.size(), asked);
  EXPECT_FALSE(QFile::exists(Pdf("miliard.pdf")));
  asker.answers.clear();
  ExpectRegisterAsBefore("Odbiorca B", "after the refusal");

  // Cancel prints nothing and changes nothing.
  EXPECT_EQ(Run(LayoutFourLarge, RangeAll, &TPrnRangeF::AnulujBtn), kNoError);
  EXPECT_EQ(asker.proposed.size(), asked);
  ExpectRegisterAsBefore("Odbiorca B", "after cancel");
}

// "Wszystkie" over three transfers in layout 0: three sheets, each with one transfer four times, in
// the register's order; the run hands the pages, the printer and the copies to the output.
TEST_F(OverprintPrintTest, AllRowsOneSheetEach) {
  TPrnRangeModel answers(settings);
  answers.Outcome = OutcomePrint;
  answers.RangeKind = RangeAll;
  answers.Copies = 2;
  answers.PrinterIndex = 0;
  PageDocument printed;
  int copies = 0;
  GoTo("Odbiorca C");
  cfg.SelectCoords(OverprintCoordsCode(LayoutFourLarge));
  RunOverprint(LayoutFourLarge, cfg, answers,
               OverprintTargets{Prz(), Dm(),
                                [&](const PageDocument &doc, int, int n) {
                                  printed = doc;
                                  copies = n;
                                },
                                [](const PageDocument &, int) { ADD_FAILURE() << "no preview"; }});
  EXPECT_EQ(copies, 2);
  ASSERT_EQ(printed.pages.size(), 3u);
  const char *payees[] = {"Odbiorca A", "Odbiorca B", "Odbiorca C"};
  for (size_t i = 0; i < 3; ++i) {
    int found = 0;
    for (const PageItem &item : printed.pages[i].items)
      if (const auto *t = std::get_if<TextItem>(&item); t && t->text == u(payees[i]))
        ++found;
    EXPECT_EQ(found, 4) << payees[i];
  }
  ExpectRegisterAsBefore("Odbiorca C", "after the run");
}

// The row as the printouts read it: the tax year with two characters, the new social-insurance
// account's digits from 1 April 2004, nothing of it before.
TEST_F(OverprintPrintTest, RowReadThroughTheTransfersModule) {
  Database &firm = Db(QStringLiteral("DANE.1"));
  firm.exec(u(
      "INSERT INTO \"NPrzelew.DB\" (\"Rodzaj\", \"WP\", \"Data\", \"Kwota\", \"Nazwa odbiorcy 1\", \"Rok\", "
      "\"Zus\", \"Nr rachunku ZUS\") VALUES "
      "(1, 'P', '2011-03-16', 10000, 'Podatek', 5, 0, ''), "
      "(2, 'P', '2004-04-01', 10000, 'ZUS nowy', NULL, 1, 'US'), "
      "(2, 'P', '2004-03-31', 10000, 'ZUS stary', NULL, 1, '51')"));
  Prz().refresh();
  GoTo("Podatek");
  TOverprintRow r = ReadRow(Prz());
  EXPECT_TRUE(r.Tax);
  EXPECT_FALSE(r.Zus);
  EXPECT_EQ(r.Rok, QStringLiteral("05"));
  EXPECT_EQ(r.Kwota, Money::FromZloty(1));
  EXPECT_EQ(r.Data, QDate(2011, 3, 16));
  GoTo("ZUS nowy");
  r = ReadRow(Prz());
  EXPECT_TRUE(r.Zus && r.NewZus);
  EXPECT_EQ(r.Rok, QStringLiteral("0"));
  EXPECT_EQ(r.ZusNrb, QStringLiteral("83101010230000261395100000"));
  GoTo("ZUS stary");
  r = ReadRow(Prz());
  EXPECT_FALSE(r.NewZus);
  EXPECT_EQ(r.ZusNrb, QString());
  EXPECT_EQ(r.NrRachZus, QStringLiteral("51"));
  GoTo("Odbiorca A");
  r = ReadRow(Prz());
  EXPECT_EQ(r.NrRachOdb, QStringLiteral("0000 0000 5225 5177"));
  EXPECT_EQ(r.Lk + r.NrBanku, QStringLiteral("9410901522"));
  EXPECT_EQ(r.Kwota, Money::FromUnits(12345000));
}

} // namespace
} // namespace dz::test
