#include "foundation/progvars.h"
#include "foundation/settings.h"
#include "platform/error.h"
#include "platform/pdf_protection.h"
#include "printing/page_render.h"
#include "printing/pdf_printing.h"
#include "printing/ui/page_output.h"
#include "printing/ui/pdf_file_dialog.h"
#include "sample_pages.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QPrintPreviewDialog>
#include <QTimer>
#include <gtest/gtest.h>

using namespace dz;
using namespace dz::test;

namespace {

class PageOutputTest : public ::testing::Test {
protected:
  void SetUp() override { sample = MakeSamplePrintout(dir.path()); }
  QString Path(const QString &name) const { return dir.filePath(name); }

  QTemporaryDir dir;
  SamplePrintout sample;
};

bool Near(QRgb a, QRgb b) {
  return std::abs(qRed(a) - qRed(b)) < 40 && std::abs(qGreen(a) - qGreen(b)) < 40 &&
         std::abs(qBlue(a) - qBlue(b)) < 40;
}

} // namespace

// The sample in a PDF file: A4 pages in their orientations, each word where the display list put
// it, Liberation Sans embedded for "Arial".
TEST_F(PageOutputTest, PdfFileHoldsThePagesAsComposed) {
  const QString pdf = Path(QStringLiteral("próba.pdf"));
  WritePdfFile(sample.document, pdf);
  EXPECT_EQ(PdfPageCount(pdf), 2);
  const QString sizes = PdfInfo(pdf, {"-f", "1", "-l", "2"});
  EXPECT_TRUE(
      sizes.contains(QRegularExpression(R"(Page\s+1 size:\s+595(\.\d+)? x 84[12](\.\d+)? pts \(A4\))")))
      << sizes.toStdString();
  EXPECT_TRUE(
      sizes.contains(QRegularExpression(R"(Page\s+2 size:\s+84[12](\.\d+)? x 595(\.\d+)? pts \(A4\))")))
      << sizes.toStdString();
  EXPECT_TRUE(PdfInfo(pdf).contains(QStringLiteral("Próbny wydruk")));
  ExpectSampleWords(sample, PdfWords(pdf));
  // The wrapped text breaks inside its 15 mm box: its words lie on separate lines.
  const auto words = PdfWords(pdf);
  auto top = [&](const QString &w) {
    for (const PdfWord &p : words)
      if (p.text == w)
        return p.boxMm.top();
    return -1.0;
  };
  EXPECT_GT(top(QStringLiteral("jaźń")), top(QStringLiteral("Zażółć")) + 3);

  const QString fonts = RunTool(QStringLiteral("pdffonts"), {pdf});
  bool regular = false, boldFont = false;
  for (const QString &line : fonts.split(QLatin1Char('\n'))) {
    const QStringList cols = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (cols.size() < 5 || !line.contains(QStringLiteral("LiberationSans")))
      continue;
    EXPECT_TRUE(line.contains(QStringLiteral(" yes "))) << line.toStdString();
    (line.contains(QStringLiteral("Bold")) ? boldFont : regular) = true;
  }
  EXPECT_TRUE(regular && boldFont) << fonts.toStdString();
}

// Copies on "Plik PDF": the file holds the document that many times, collated.
TEST_F(PageOutputTest, PdfCopiesRepeatTheDocument) {
  const QString pdf = Path(QStringLiteral("kopie.pdf"));
  PrintPages(sample.document, QStringLiteral("Plik PDF"), 3, pdf);
  EXPECT_EQ(PdfPageCount(pdf), 6);
  const auto words = PdfWords(pdf);
  ExpectSampleWords(sample, words, 2);
  ExpectSampleWords(sample, words, 4);
  // A file that cannot be written is reported and leaves nothing behind.
  const QString bad = Path(QStringLiteral("brak/plik.pdf"));
  EXPECT_EQ(ErrorText([&] { WritePdfFile(sample.document, bad); }),
            QStringLiteral("Nie można zapisać pliku: ") + bad);
  EXPECT_FALSE(QFile::exists(bad));
}

// Every kind of item at its pixels on an image of 10 pixels a millimetre.
TEST_F(PageOutputTest, ImageShowsItemsAtTheirPixels) {
  const QImage img = RenderPageImage(sample.document.pages[0], 254);
  EXPECT_EQ(img.size(), QSize(2100, 2970));
  EXPECT_EQ(qGray(img.pixel(1000, 1700)), 0) << "line at 170 mm";
  EXPECT_TRUE(Near(img.pixel(1000, 1800), qRgb(192, 192, 192))) << "filled rectangle";
  EXPECT_TRUE(Near(img.pixel(500, 2150), qRgb(0, 0, 255))) << "metafile stretched over its box";
  EXPECT_TRUE(Near(img.pixel(795, 2150), qRgb(0, 0, 255)));
  EXPECT_TRUE(Near(img.pixel(500, 2310), qRgb(255, 255, 255))) << "nothing below the metafile";
  // The 10 mm image sits in the middle of its 60 x 40 mm box at its own size.
  EXPECT_TRUE(Near(img.pixel(1270, 2170), qRgb(0, 200, 0))) << "image's top-left quarter";
  EXPECT_TRUE(Near(img.pixel(1330, 2230), qRgb(255, 0, 0))) << "image's bottom-right quarter";
  EXPECT_TRUE(Near(img.pixel(1200, 2100), qRgb(255, 255, 255))) << "box outside the centred image";
  // Text: dark pixels inside the box of "Alfa" and none just above it; the red "Gamma".
  int dark = 0, above = 0, red = 0;
  for (int y = 300; y < 380; ++y)
    for (int x = 200; x < 400; ++x)
      dark += qGray(img.pixel(x, y)) < 80;
  for (int y = 280; y < 298; ++y)
    for (int x = 200; x < 400; ++x)
      above += qGray(img.pixel(x, y)) < 200;
  for (int y = 1000; y < 1080; ++y)
    for (int x = 500; x < 1100; ++x)
      red += Near(img.pixel(x, y), qRgb(218, 37, 29));
  EXPECT_GT(dark, 300);
  EXPECT_EQ(above, 0);
  EXPECT_GT(red, 300);
  EXPECT_EQ(RenderPageImage(sample.document.pages[1], 25.4).size(), QSize(297, 210));
}

// A text reaching beyond its box is cut at the box's edge, on an image and in a PDF file; a text
// inside its box is drawn whole, as when nothing clips it.
TEST_F(PageOutputTest, TextIsCutOnlyAtItsBoxEdge) {
  PageDocument doc;
  doc.pages.push_back(Page{PageOrientation::Portrait, {}});
  PageCanvas c(doc.pages.back(), QPointF(0, 0), QSizeF(210, 297));
  const QString text = QStringLiteral("WWWWWWWWWW"); // about 40 mm
  TextStyle clipped;
  clipped.font = PageFont{QStringLiteral("Arial"), 12};
  c.Text(QRectF(20, 20, 15, 8), text, clipped);
  c.Text(QRectF(20, 40, 60, 8), text, clipped);
  TextStyle free = clipped;
  free.sizing = TextSizing::AutoSize;
  c.Text(QRectF(20, 60, 0, 8), text, free);
  const QString pdf = Path(QStringLiteral("cięcie.pdf"));
  WritePdfFile(doc, pdf);
  RunTool(QStringLiteral("pdftoppm"),
          {"-r", "254", "-gray", "-singlefile", pdf, Path(QStringLiteral("cięcie"))});
  const QImage fromPdf(Path(QStringLiteral("cięcie.pgm")));
  ASSERT_FALSE(fromPdf.isNull());
  for (const QImage &img : {RenderPageImage(doc.pages[0], 254), fromPdf}) {
    auto dark = [&](int x0, int x1, int y0) {
      int n = 0;
      for (int y = y0; y < y0 + 80; ++y)
        for (int x = x0; x < x1; ++x)
          n += qGray(img.pixel(x, y)) < 128;
      return n;
    };
    EXPECT_GT(dark(200, 350, 200), 500);
    EXPECT_EQ(dark(352, 700, 195), 0) << "nothing beyond the box's right edge at 35 mm";
    const int fits = dark(190, 800, 400), unclipped = dark(190, 800, 600);
    EXPECT_GT(dark(352, 700, 400), 500);
    EXPECT_NEAR(fits, unclipped, unclipped / 100);
  }
}

// A picture that is missing or damaged stops the composition with its message.
TEST_F(PageOutputTest, MissingAndDamagedPictures) {
  PictureCache pictures;
  const QString missing = Path(QStringLiteral("Images/2_ZUS2_r.wmf"));
  EXPECT_EQ(ErrorText([&] { pictures.Load(missing); }),
            QStringLiteral("Nie można otworzyć pliku: ") + missing);
  const QString damaged = Path(QStringLiteral("zepsuty.wmf"));
  Put(damaged, Get(Path(QStringLiteral("niebieski.wmf"))).left(40));
  EXPECT_EQ(ErrorText([&] { pictures.Load(damaged); }),
            QStringLiteral("Nieprawidłowy plik obrazu: ") + damaged);
  const QString notImage = Path(QStringLiteral("tekst.png"));
  Put(notImage, "to nie jest obraz");
  EXPECT_EQ(ErrorText([&] { pictures.Load(notImage); }),
            QStringLiteral("Nieprawidłowy plik obrazu: ") + notImage);
  // A picture read once is shared.
  EXPECT_EQ(pictures.Load(Path(QStringLiteral("niebieski.wmf"))),
            pictures.Load(Path(QStringLiteral("niebieski.wmf"))));
}

// The modal preview opens offscreen and the call returns when it is closed.
TEST_F(PageOutputTest, PreviewIsModalAndReturnsWhenClosed) {
  QString seenTitle;
  bool seen = false;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (auto *dialog = qobject_cast<QPrintPreviewDialog *>(QApplication::activeModalWidget())) {
      seen = true;
      seenTitle = dialog->windowTitle();
      dialog->reject();
    }
  });
  poll.start(20);
  PreviewPages(sample.document, QStringLiteral("Plik PDF"));
  EXPECT_TRUE(seen);
  EXPECT_EQ(seenTitle, QStringLiteral("Próbny wydruk"));
}

namespace {

// A database folder whose user 1 has a settings file, and the hooks over a list of two printers.
class PdfHooksTest : public PageOutputTest {
protected:
  void SetUp() override {
    PageOutputTest::SetUp();
    ResetProgramVars();
    QDir(db.path()).mkdir(QStringLiteral("BIN"));
    Vars().MainDir = db.path();
    settings.OpenUserFiles(1);
    hooks.SetSettings(&settings);
  }
  void TearDown() override {
    settings.CloseUserFiles();
    ResetProgramVars();
  }
  QString SaveDir() const {
    return settings.ReadUserString(QStringLiteral("BrowseF"), QStringLiteral("SaveDir"), 1,
                                   QStringLiteral("-"));
  }

  QTemporaryDir db;
  Settings settings;
  ScriptedPdfFileAsker asker;
  PdfPrinting hooks{[](int i) { return i == 0 ? QStringLiteral("kolejka") : QStringLiteral("Plik PDF"); },
                    &asker};
};

} // namespace

// "Plik PDF" asks for the file (the document's name in the folder last used, else the home
// folder), writes it with the copies and keeps the folder; the next printout starts there.
TEST_F(PdfHooksTest, PdfEntryAsksForTheFileAndKeepsItsFolder) {
  const QString target = Path(QStringLiteral("zbiorcze.pdf"));
  asker.answers << target;
  PrintPagesWithHooks(hooks, 1, QStringLiteral("Zbiorcze polecenie przelewów"), sample.document, 2);
  ASSERT_EQ(asker.proposed.size(), 1);
  EXPECT_EQ(asker.proposed[0],
            QDir::toNativeSeparators(
                QDir(QDir::homePath()).filePath(QStringLiteral("Zbiorcze_polecenie_przelewów.pdf"))));
  EXPECT_EQ(PdfPageCount(target), 4);
  EXPECT_EQ(SaveDir(), QDir::toNativeSeparators(QFileInfo(target).absolutePath()));
  EXPECT_TRUE(hooks.TargetFile().isEmpty());

  asker.answers << Path(QStringLiteral("drugi.pdf"));
  PrintPagesWithHooks(hooks, 1, QStringLiteral("Dokument/A B"), sample.document, 1);
  EXPECT_EQ(asker.proposed[1], QDir::toNativeSeparators(dir.filePath(QStringLiteral("Dokument_A_B.pdf"))));
  EXPECT_EQ(PdfPageCount(Path(QStringLiteral("drugi.pdf"))), 2);
}

// A dialog not confirmed ends the printout silently with nothing written; a failed printout still
// closes the hooks; a queue asks nothing.
TEST_F(PdfHooksTest, CancelFailureAndQueue) {
  EXPECT_THROW(PrintPagesWithHooks(hooks, 1, QStringLiteral("Veririv"), sample.document, 1), Abort);
  EXPECT_EQ(asker.proposed.size(), 1);
  EXPECT_TRUE(QDir(dir.path()).entryList({"*.pdf"}).isEmpty());
  EXPECT_EQ(SaveDir(), QStringLiteral("-"));

  const QString bad = Path(QStringLiteral("nie ma/plik.pdf"));
  asker.answers << bad;
  EXPECT_EQ(ErrorText([&] { PrintPagesWithHooks(hooks, 1, QStringLiteral("Veririv"), sample.document, 1); }),
            QStringLiteral("Nie można zapisać pliku: ") + QFileInfo(bad).absoluteFilePath());
  EXPECT_TRUE(hooks.TargetFile().isEmpty());

  hooks.BeginPdfPrinting(0, QStringLiteral("Dokument"));
  EXPECT_TRUE(hooks.TargetFile().isEmpty());
  hooks.EndPdfPrinting(0, true);
  EXPECT_EQ(asker.proposed.size(), 2);
}

// Every printout to "Plik PDF" ends protected (print only: AES-128, no copying, no changes) and is
// shown in the viewer; a run of the preview that knows its target (export, mail, save-all) is not
// shown, and one that signs afterwards is left unprotected; a failed printout shows nothing.
TEST_F(PdfHooksTest, APdfPrintoutIsProtectedAndShown) {
  QStringList shown;
  hooks.SetViewer([&](const QString &file) { shown << file; });
  const QString target = Path(QStringLiteral("forma.pdf"));
  asker.answers << target;
  PrintPagesWithHooks(hooks, 1, QStringLiteral("Veririv"), sample.document, 1);
  EXPECT_TRUE(IsEncryptedPdf(target));
  EXPECT_TRUE(PdfInfo(target).contains(
      QRegularExpression("Encrypted:\\s+yes \\(print:yes copy:no change:no addNotes:no algorithm:AES\\)")))
      << PdfInfo(target).toStdString();
  EXPECT_EQ(PdfPageCount(target), 2);
  EXPECT_EQ(shown, QStringList{QFileInfo(target).absoluteFilePath()});
  EXPECT_TRUE(QDir(dir.path()).entryList({QStringLiteral(".forma*")}, QDir::Files | QDir::Hidden).isEmpty());

  shown.clear();
  const QString mailed = Path(QStringLiteral("poczta.pdf"));
  hooks.Marks().mailRun = true;
  hooks.KnownTarget = mailed;
  PrintPagesWithHooks(hooks, 1, QStringLiteral("Veririv"), sample.document, 1);
  EXPECT_TRUE(IsEncryptedPdf(mailed));
  hooks.Marks().pdfSecurity = false;
  PrintPagesWithHooks(hooks, 1, QStringLiteral("Veririv"), sample.document, 1);
  EXPECT_FALSE(IsEncryptedPdf(mailed));
  hooks.Marks() = PdfRunMarks();
  hooks.KnownTarget.clear();
  EXPECT_TRUE(shown.isEmpty());

  asker.answers << Path(QStringLiteral("nie ma/plik.pdf"));
  EXPECT_THROW(PrintPagesWithHooks(hooks, 1, QStringLiteral("Veririv"), sample.document, 1), Error);
  EXPECT_TRUE(shown.isEmpty());
}

// The save dialog starts in the proposed folder with the proposed name, offers PDF files and adds
// the extension to a name typed without it; a dialog closed without choosing gives nothing.
TEST(PdfFileDialog, ProposesTheFileAndReturnsTheChoice) {
  QTemporaryDir dir;
  PdfFileDialog asker;
  QStringList filters, selected;
  QString suffix, folder;
  bool choose = true;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
    if (!dialog)
      return;
    filters = dialog->nameFilters();
    suffix = dialog->defaultSuffix();
    folder = dialog->directory().absolutePath();
    selected = dialog->selectedFiles();
    if (choose) {
      dialog->selectFile(QStringLiteral("wynik"));
      static_cast<QDialog *>(dialog)->accept(); // QFileDialog keeps its override protected
    } else {
      dialog->reject();
    }
  });
  poll.start(20);
  const QString chosen = asker.AskPdfFile(dir.filePath(QStringLiteral("Veririv.pdf")));
  EXPECT_EQ(filters, QStringList(QStringLiteral("Pliki PDF (*.pdf)")));
  EXPECT_EQ(suffix, QStringLiteral("pdf"));
  EXPECT_EQ(folder, QDir(dir.path()).absolutePath());
  EXPECT_EQ(selected, QStringList(dir.filePath(QStringLiteral("Veririv.pdf"))));
  EXPECT_EQ(chosen, dir.filePath(QStringLiteral("wynik.pdf")));
  choose = false;
  EXPECT_TRUE(asker.AskPdfFile(dir.filePath(QStringLiteral("Veririv.pdf"))).isEmpty());
}
