// TPrnPrze4F over the transfers module of a fixture firm, through the real print dialog, on a queue
// of a private print server whose driver description declares 5 mm edges: one ordinary transfer
// arrives as one landscape A4 page with its parts inside 6 mm margins, and the queue becomes the
// current printer. To "Plik PDF" the sheet reaches 1 mm from the edge and the file is proposed as
// "Veririv.pdf". A printer whose edges cannot be measured stops the run with the register as it was.
#include "data/przdm_fixture.h"
#include "platform/error.h"
#include "platform/printers.h"
#include "printing/form_pictures.h"
#include "printing/pdf_printing.h"
#include "printing/print_config.h"
#include "printing/ui/full_print_forms.h"
#include "printing/ui/print_range_dialog.h"
#include "sample_pages.h"
#include "support/cups_test_server.h"
#include "support/fixed_printer_margins.h"

#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

namespace dz::test {
namespace {

const QString kNoError = QStringLiteral("<no error>");
const QString kQueue = QStringLiteral("piec_mm");

class FourPartQueueTest : public PrzdmTest {
protected:
  static void SetUpTestSuite() {
    server = new CupsTestServer;
    started = server->Start() && server->AddQueue(kQueue, CupsTestServer::A4Ppd(14.17));
  }
  static void TearDownTestSuite() {
    delete server;
    server = nullptr;
  }
  void SetUp() override {
    PrzdmTest::SetUp();
    ASSERT_TRUE(started) << server->error().toStdString();
    ResetCurrentPrinter();
    QFile::remove(server->JobFile(kQueue));
    dialog = std::make_unique<TPrnRangeF>(settings);
    hooks.SetSettings(&settings);
    cfg.Load(0, TPrintPrzelCfg::kBaseSection, false);
    cfg.PelnyTypWydruku = true;
    cfg.RodzajNadruku = 1;
    WriteFormPictures(Path(QStringLiteral("IMAGES")));
    Db(QStringLiteral("DANE.1"))
        .exec(
            u("INSERT INTO \"NPrzelew.DB\" (\"Rodzaj\", \"WP\", \"Data\", \"Kwota\", \"Waluta\", "
              "\"Tytułem 1\", \"Nazwa zleceniodawcy 1\", \"Nr rachunku zleceniodawcy\", \"ZLk\", "
              "\"Nazwa odbiorcy 1\", \"Nr banku\", \"Nr rachunku odbiorcy\", \"Lk\", \"Zus\") VALUES "
              "(0, 'P', '2011-03-15', 12345000, 'PLN', 'Faktura', 'Firma', '1020 1026 0000 1102 0012 3456', "
              "'45', 'Odbiorca A', '10901522', '0000 0000 5225 5177', '94', 0), "
              "(0, 'P', '2011-03-16', 10000, 'PLN', 'Zaliczka', 'Firma', '1020 1026 0000 1102 0012 3456', "
              "'45', 'Odbiorca B', '10901522', '0000 0000 5225 5177', '94', 0)"));
    Prz().refresh();
    ASSERT_TRUE(Prz().locate(u("Nazwa odbiorcy 1"), u("Odbiorca A")));
  }
  void TearDown() override {
    dialog.reset();
    ResetCurrentPrinter();
    PrzdmTest::TearDown();
  }

  QString Run(const QString &printer, const PrinterMarginSource *margins = nullptr) {
    QTimer::singleShot(0, dialog.get(), [this, printer] {
      dialog->RangeCurrentBtn->setChecked(true);
      dialog->ComboBox1->setCurrentIndex(dialog->ComboBox1->findText(printer));
      dialog->PrintBtn->click();
    });
    TPrnPrze4F form(OverprintServices{settings, *dialog, Prz(), Dm(), hooks}, root.path());
    form.SetMarginSource(margins);
    return ErrorText([&] { form.PrintTransfers(cfg); });
  }
  QString Current() { return Prz().fieldByName(u("Nazwa odbiorcy 1")).asString(); }

  // The tops (mm) of the payee's name in a PDF whose left edge lies `left` mm from the sheet's.
  static std::vector<double> PayeeTops(const QString &pdf, double left) {
    std::vector<double> tops;
    for (const PdfWord &w : PdfWords(pdf))
      if (w.text == QStringLiteral("Odbiorca") && std::abs(w.boxMm.left() - left) < 0.3)
        tops.push_back(w.boxMm.top());
    std::sort(tops.begin(), tops.end());
    return tops;
  }
  static void Keep(const QString &pdf, const QString &name) {
    const QString folder = qEnvironmentVariable("DZ_TEST_SHOTS");
    if (!folder.isEmpty())
      QFile::copy(pdf, QDir(folder).filePath(name));
  }
  static void ExpectLandscapeA4(const QString &pdf) {
    const QString info = PdfInfo(pdf);
    EXPECT_TRUE(info.contains(QRegularExpression(R"(Page size:\s+84[12](\.\d+)? x 595(\.\d+)? pts)")))
        << info.toStdString();
  }

  static CupsTestServer *server;
  static bool started;
  QTemporaryDir out;
  std::unique_ptr<TPrnRangeF> dialog;
  ScriptedPdfFileAsker asker;
  PdfPrinting hooks{[](int i) { return AvailablePrinters().value(i); }, &asker};
  TPrintPrzelCfg cfg{settings};
};
CupsTestServer *FourPartQueueTest::server = nullptr;
bool FourPartQueueTest::started = false;

const double kUnit = 25.4 / 96;

// 6 mm margins: a part of 142.5 × 99 mm; the payee's line 29 × 16 units into parts 1 and 2 (left
// column) and 3 and 4 (right column).
TEST_F(FourPartQueueTest, OneTransferArrivesAsOneLandscapePage) {
  EXPECT_EQ(Run(kQueue), kNoError);
  const QByteArray job = server->WaitForJob(kQueue);
  ASSERT_FALSE(job.isEmpty()) << server->ErrorLog().toStdString();
  const QString pdf = QDir(out.path()).filePath(QStringLiteral("zadanie.pdf"));
  Put(pdf, job);
  Keep(pdf, QStringLiteral("cztery_odcinki_kolejka.pdf"));
  EXPECT_EQ(PdfPageCount(pdf), 1);
  ExpectLandscapeA4(pdf);
  const double top = 6 + 16 * kUnit;
  for (double left : {6 + 29 * kUnit, 6 + 142.5 + 29 * kUnit}) {
    const std::vector<double> tops = PayeeTops(pdf, left);
    ASSERT_EQ(tops.size(), 2u) << left;
    EXPECT_NEAR(tops[0], top, 0.3);
    EXPECT_NEAR(tops[1], top + 99, 0.3);
  }
  EXPECT_EQ(CurrentPrinterName(), kQueue);
  EXPECT_EQ(Current(), u("Odbiorca A"));
}

TEST_F(FourPartQueueTest, PdfFileReachesTheWholeSheet) {
  const QString pdf = QDir(out.path()).filePath(QStringLiteral("Veririv.pdf"));
  asker.answers << pdf;
  EXPECT_EQ(Run(PdfPrinterName()), kNoError);
  Keep(pdf, QStringLiteral("cztery_odcinki_plik.pdf"));
  ASSERT_EQ(asker.proposed.size(), 1);
  EXPECT_EQ(QFileInfo(asker.proposed[0]).fileName(), QStringLiteral("Veririv.pdf"));
  EXPECT_EQ(PdfPageCount(pdf), 1);
  ExpectLandscapeA4(pdf);
  const std::vector<double> tops = PayeeTops(pdf, 1 + 30 * kUnit);
  ASSERT_EQ(tops.size(), 2u);
  EXPECT_NEAR(tops[0], 1 + 17 * kUnit, 0.3);
  EXPECT_NEAR(tops[1], 1 + 104 + 17 * kUnit, 0.3);
  EXPECT_EQ(CurrentPrinterName(), PdfPrinterName());
}

TEST_F(FourPartQueueTest, UnmeasuredPrinterStopsTheRun) {
  const FixedPrinterMargins none;
  EXPECT_EQ(Run(kQueue, &none), QStringLiteral("Nie znaleziono drukarki: ") + kQueue);
  EXPECT_TRUE(server->WaitForJob(kQueue, 1500).isEmpty());
  EXPECT_EQ(Current(), u("Odbiorca A"));
}

} // namespace
} // namespace dz::test
