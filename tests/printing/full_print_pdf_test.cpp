// TPrnPrze2F over the transfers module of a fixture firm, through the real print dialog and the
// "Plik PDF" output read back with poppler-utils: an ordinary transfer on two A4 portrait pages with
// the payee's name at its line, the register as it was; a missing side strip stops the run before
// a file is asked for.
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

#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

namespace dz::test {
namespace {

// The text Run gives back when the print raised no error, so that a failed comparison shows the
// actual message.
const QString kNoError = QStringLiteral("<no error>");

// Each test starts with one ordinary transfer in the register. Run clicks through the dialog,
// asker supplies the file name and records what was proposed, and the finished PDF in out is read
// back. The form's colour and shade stay as cfg loads them; the missing-strip test relies on these
// giving the "1_..._r.wmf" pictures.
class FullPrintPdfTest : public PrzdmTest {
protected:
  static void SetUpTestSuite() { UseNoPrintServer(); }
  void SetUp() override {
    PrzdmTest::SetUp();
    ResetCurrentPrinter();
    dialog = std::make_unique<TPrnRangeF>(settings);
    hooks.SetSettings(&settings);
    cfg.Load(0, TPrintPrzelCfg::kBaseSection, false);
    cfg.PelnyTypWydruku = true;
    WriteFormPictures(Path(QStringLiteral("IMAGES")));
    // Rodzaj 0 with Zus 0 makes this the ordinary kind; ThreeKindsInOneRun adds kinds 1 and 2
    // beside it.
    Statement st =
        Db(QStringLiteral("DANE.1"))
            .prepare(u("INSERT INTO \"NPrzelew.DB\" (\"Rodzaj\", \"WP\", \"Data\", \"Kwota\", \"Waluta\", "
                       "\"Tytułem 1\", \"Nazwa zleceniodawcy 1\", \"Nr rachunku zleceniodawcy\", \"ZLk\", "
                       "\"Nazwa odbiorcy 1\", \"Nr banku\", \"Nr rachunku odbiorcy\", \"Lk\", \"Zus\") "
                       "VALUES (0, 'P', '2011-03-15', 12345000, 'PLN', 'Faktura', 'Firma', "
                       "'1020 1026 0000 1102 0012 3456', '45', 'Odbiorca A', '10901522', "
                       "'0000 0000 5225 5177', '94', 0)"));
    st.step();
    // The row went in by SQL, past the transfers dataset, which has to be read again before a run
    // can find it.
    Prz().refresh();
  }
  void TearDown() override {
    dialog.reset();
    PrzdmTest::TearDown();
  }

  // The clicks are queued before PrintTransfers starts, because that call returns only when the
  // run is over; the zero timer fires once an event loop is running. The argument indexes the
  // radios array, whose order must therefore match the Range constants.
  QString Run(int range) {
    QTimer::singleShot(0, dialog.get(), [this, range] {
      QRadioButton *radios[] = {dialog->RangeCurrentBtn, dialog->RangeHighlightedBtn, dialog->RangeAllBtn};
      radios[range]->setChecked(true);
      // findText gives -1 for a name not in the list, which would leave the combo box with no
      // printer chosen.
      dialog->ComboBox1->setCurrentIndex(dialog->ComboBox1->findText(PdfPrinterName()));
      dialog->PrintBtn->click();
    });
    TPrnPrze2F form(OverprintServices{settings, *dialog, Prz(), Dm(), hooks}, root.path());
    return ErrorText([&] { form.PrintTransfers(cfg); });
  }
  QString Current() { return Prz().fieldByName(u("Nazwa odbiorcy 1")).asString(); }
  QString Pdf(const char *name) const { return QDir(out.path()).filePath(QLatin1String(name)); }
  // Does nothing unless DZ_TEST_SHOTS names a folder. QFile::copy does not overwrite, so a file
  // kept from an earlier run stays as it was.
  static void Keep(const QString &pdf) {
    const QString folder = qEnvironmentVariable("DZ_TEST_SHOTS");
    if (!folder.isEmpty())
      QFile::copy(pdf, QDir(folder).filePath(QFileInfo(pdf).fileName()));
  }

  QTemporaryDir out;
  std::unique_ptr<TPrnRangeF> dialog;
  ScriptedPdfFileAsker asker;
  // asker is declared before hooks, which gets its address, and so is destroyed after it.
  PdfPrinting hooks{[](int i) { return AvailablePrinters().value(i); }, &asker};
  TPrintPrzelCfg cfg{settings};
};

TEST_F(FullPrintPdfTest, OrdinaryTransferToAPdfFile) {
  const QString pdf = Pdf("przelew.pdf");
  asker.answers << pdf;
  EXPECT_EQ(Run(RangeCurrent), kNoError);
  Keep(pdf);
  EXPECT_EQ(PdfPageCount(pdf), 2);
  const QString info = PdfInfo(pdf);
  EXPECT_TRUE(info.contains(QRegularExpression(R"(Page size:\s+595(\.\d+)? x 84[12](\.\d+)? pts \(A4\))")))
      << info.toStdString();
  const double unit = 25.4 / 96;
  int found = 0;
  // The name line starts 78 units across and 16 down in its part: 17.5 + 20.64 = 38.14 mm from the
  // left, and 46.72 or 152.22 mm from the top. Position is tested as well as text, so the same
  // word elsewhere on the page is not counted.
  for (const PdfWord &w : PdfWords(pdf))
    if (w.text == QStringLiteral("Odbiorca") && std::abs(w.boxMm.left() - (17.5 + 78 * unit)) < 0.3 &&
        (std::abs(w.boxMm.top() - (42.49 + 16 * unit)) < 0.3 || std::abs(w.boxMm.top() - (147.99 + 16 * unit)) < 0.3))
      ++found;
  EXPECT_EQ(found, 4); // two parts a page
  EXPECT_EQ(Current(), u("Odbiorca A"));
}

TEST_F(FullPrintPdfTest, MissingStripStopsBeforeTheFile) {
  // This strip belongs to part 3, on the second sheet, so the run has to check beyond the first
  // page before it asks for a file.
  const QString strip = Path(QStringLiteral("IMAGES/1_odz_r.wmf"));
  ASSERT_TRUE(QFile::remove(strip));
  const QString pdf = Pdf("brak.pdf");
  // An answer is ready although none should be taken: if the question did come, the run would go
  // on and the checks on proposed and on the file would fail.
  asker.answers << pdf;
  const QString error = Run(RangeCurrent);
  EXPECT_TRUE(error.startsWith(QStringLiteral("Brak pliku: ") + QDir::toNativeSeparators(strip))) << error.toStdString();
  EXPECT_TRUE(asker.proposed.isEmpty());
  EXPECT_FALSE(QFileInfo::exists(pdf));
  EXPECT_EQ(Current(), u("Odbiorca A"));
}

// The three kinds in one run over "Wszys&tkie": the ordinary transfer on two sheets, the tax payment
// on two ("Podatki2Odc" off), the ZUS payment of 2010 on one; each row read with its Zus2010 flag.
TEST_F(FullPrintPdfTest, ThreeKindsInOneRun) {
  Db(QStringLiteral("DANE.1"))
      .exec(u("INSERT INTO \"NPrzelew.DB\" (\"Rodzaj\", \"WP\", \"Data\", \"Kwota\", \"Waluta\", "
              "\"Nazwa odbiorcy 1\", \"Nazwa zleceniodawcy 1\", \"NIP płatnika\", \"Typ identyfikatora\", "
              "\"Rok\", \"Typ okresu\", \"Nr okresu\", \"Tytułem 1\", \"Zus\", \"Nr rachunku ZUS\", "
              "\"Typ wpłaty\", \"Deklaracja\", \"Numer deklaracji\") VALUES "
              "(1, 'P', '2011-03-16', 250000, 'PLN', 'Urząd Skarbowy', 'Firma', '5250001234', 'N', 11, 'M', "
              "'03', 'VAT-7', 0, '', '', '', ''), "
              "(2, 'P', '2010-01-04', 80000, 'PLN', 'ZUS', 'Firma', '5250001234', '', NULL, '', '', '', 1, 'US', "
              "'S', '122009', '01')"));
  Prz().refresh();
  // The cursor is put on the ZUS row, not the first one, so the last check can tell a restored
  // position from a cursor left at the start.
  ASSERT_TRUE(Prz().locate(u("Nazwa odbiorcy 1"), u("ZUS")));
  EXPECT_TRUE(ReadRow(Prz()).Zus2010);
  const QString pdf = Pdf("trzy.pdf");
  asker.answers << pdf;
  EXPECT_EQ(Run(RangeAll), kNoError);
  Keep(pdf);
  EXPECT_EQ(PdfPageCount(pdf), 5);
  QStringList words;
  for (const PdfWord &w : PdfWords(pdf))
    words << w.text;
  // The symbol may be printed as one text or a character to a box; in boxes the PDF yields single
  // letters, hence the lone V.
  EXPECT_TRUE(words.contains(QStringLiteral("VAT-7")) || words.contains(QStringLiteral("V")));
  // None of the three inserted rows holds this word, so it has to come from what the print itself
  // adds to a ZUS payment.
  EXPECT_TRUE(words.contains(QStringLiteral("SPOŁECZNYCH")));
  EXPECT_EQ(Current(), u("ZUS"));
}

} // namespace
} // namespace dz::test
