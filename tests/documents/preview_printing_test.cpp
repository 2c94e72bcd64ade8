// Printing from the preview to "Plik PDF" (read back with pdftotext and pdfinfo): the page header
// with the firm's name and "Strona n/total", the footer and its date at the right, flags that
// suppress both; the print dialog (the band of document pages hidden for one page file, its
// settings, silent mode, the sheet count, the PDF entry choosing one job, a missing page file);
// the page properties dialog and the printer's paper.
#include "documents/ui/browse_window.h"
#include "documents/ui/envelope_dialog.h"
#include "documents/ui/page_see_dialog.h"
#include "documents/ui/preview_pager.h"
#include "documents/ui/print_dialog.h"

#include "foundation/codepage.h"
#include "foundation/files.h"
#include "foundation/ini_file.h"
#include "foundation/progvars.h"
#include "foundation/settings.h"
#include "platform/error.h"
#include "platform/pdf_protection.h"
#include "platform/printer_open.h"
#include "platform/printers.h"
#include "support/cups_test_server.h"
#include "support/scripted_user.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include "support/patience.h"

namespace {

using namespace dz;

QString U(const char *s) {
  return QString::fromUtf8(s);
}

QString RunTool(const QString &program, const QStringList &args) {
  QProcess p;
  p.start(program, args);
  p.waitForFinished(dz::test::kPatienceMs);
  return QString::fromUtf8(p.readAllStandardOutput());
}

class PreviewPrintingTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() { test::UseNoPrintServer(); }
  void SetUp() override {
    ResetProgramVars();
    ResetCurrentPrinter();
    QDir(dir.path()).mkpath("BIN");
    QDir(dir.path()).mkpath("work");
    Vars().MainDir = dir.path();
    Vars().WorkDir = dir.filePath("work");
    Vars().UserNo = 1;
    settings.OpenUserFiles(1);
  }
  void TearDown() override {
    settings.CloseUserFiles();
    ResetProgramVars();
  }
  QString Page(int p) const {
    return QDir(Vars().WorkDir).filePath(QStringLiteral("_zest0001%1.htm").arg(p));
  }
  void WritePage(int p, const QString &body) {
    QFile f(Page(p));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(ToCp1250(QStringLiteral("<HTML><BODY>") + body + QStringLiteral("</BODY></HTML>")));
  }
  // The preview with a document of `files` page files, printed to "Plik PDF" through the dialog
  // (changed by `choose`); returns pdftotext's text.
  QString PrintToPdf(TBrowseF &w, int files, uint16_t flags,
                     const std::function<void(TStronyF &)> &choose = {}) {
    for (int p = 1; p <= files; ++p)
      WritePage(p, U("Zażółć treść strony %1").arg(p));
    w.SetPageDefaults(761, 10, 10, 10, 10, 0, "Arial", 10, 1, 2, 3, 0, false);
    w.ShowDocument(761, files, Page(1), flags);
    ProgramPdfPrinting().SetAsker(&asker);
    asker.answers = {pdf()};
    w.ShowPrintDialog = [&](TStronyF &d) {
      shownDialogs++;
      if (choose)
        choose(d);
      return d.OKBtnClick() ? int(QDialog::Accepted) : int(QDialog::Rejected);
    };
    w.DrukujClick();
    return RunTool("pdftotext", {"-layout", pdf(), "-"});
  }
  QString pdf() const { return dir.filePath("wydruk.pdf"); }

  QTemporaryDir dir;
  Settings settings;
  ScriptedUser user;
  ScriptedPdfFileAsker asker;
  int shownDialogs = 0;
};

TEST_F(PreviewPrintingTest, APrintoutCarriesItsHeaderAndFooter) {
  TBrowseF w(&settings);
  w.FirmName = [] { return U("Firma Żółw"); };
  w.PrintFooter = [](int kind) { return kind == 0 ? U("Stopka programu") : U("15.12.2026 10:11"); };
  const QString text = PrintToPdf(w, 2, 0);
  EXPECT_TRUE(text.contains(U("Firma Żółw"))) << text.toStdString();
  EXPECT_TRUE(text.contains("Strona 1/2")) << text.toStdString();
  EXPECT_TRUE(text.contains("Strona 2/2")) << text.toStdString();
  EXPECT_TRUE(text.contains(U("Zażółć treść strony 2")));
  EXPECT_EQ(text.count("Stopka programu"), 2);
  // The date at the right only when "DataICzasWStopce" is on.
  EXPECT_FALSE(text.contains("15.12.2026"));
  EXPECT_EQ(RunTool("pdfinfo", {pdf()}).contains(QRegularExpression("Pages:\\s+2\\n")), true);
  w.hide();

  settings.WriteProgramBool("Wydruki HTML", "DataICzasWStopce", true);
  TBrowseF dated(&settings);
  dated.PrintFooter = w.PrintFooter;
  const QString withDate = PrintToPdf(dated, 1, 0);
  EXPECT_TRUE(withDate.contains(QRegularExpression("Stopka programu\\s+15\\.12\\.2026 10:11")))
      << withDate.toStdString();
  dated.hide();
}

// "Drukuj" and "Drukuj wszystko" to "Plik PDF" leave the file protected (print only) and show it
// in the program's viewer, as the PDF export does.
TEST_F(PreviewPrintingTest, PrintsToThePdfFileAreProtectedAndShown) {
  QStringList shown;
  ProgramPdfPrinting().SetViewer([&](const QString &file) { shown << file; });
  TBrowseF w(&settings);
  const QString text = PrintToPdf(w, 1, 0);
  EXPECT_TRUE(text.contains(U("Zażółć treść strony 1"))) << text.toStdString();
  EXPECT_TRUE(RunTool("pdfinfo", {pdf()})
                  .contains(QRegularExpression(
                      "Encrypted:\\s+yes \\(print:yes copy:no change:no addNotes:no algorithm:AES\\)")))
      << RunTool("pdfinfo", {pdf()}).toStdString();
  EXPECT_EQ(shown, QStringList{pdf()});

  // A run of two documents printed whole.
  QFile::remove(pdf());
  for (int n = 1; n <= 2; ++n) {
    QFile f(QDir(Vars().WorkDir)
                .filePath(QStringLiteral("_zest%1%2.htm").arg(n, 4, 10, QLatin1Char('0')).arg(1)));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(ToCp1250(U("<HTML><BODY>Dokument serii %1</BODY></HTML>").arg(n)));
  }
  w.SetPageDefaults(761, 10, 10, 10, 10, 0, "Arial", 10, 1, 2, 3, 0, false);
  for (int n = 1; n <= 2; ++n)
    w.AddDocument(QStringLiteral("[%1] Dokument %2").arg(n, 4, 10, QLatin1Char('0')).arg(n));
  w.ShowDocument(761, 1, Page(1), 0);
  asker.answers = {pdf()};
  w.ShowPrintDialog = [](TStronyF &d) {
    return d.OKBtnClick() ? int(QDialog::Accepted) : int(QDialog::Rejected);
  };
  w.DrukujAllClick();
  const QString all = RunTool("pdftotext", {"-layout", pdf(), "-"});
  EXPECT_TRUE(all.contains(U("Dokument serii 2"))) << all.toStdString();
  EXPECT_TRUE(IsEncryptedPdf(pdf()));
  EXPECT_EQ(shown, (QStringList{pdf(), pdf()}));
  ProgramPdfPrinting().SetViewer(nullptr);
  w.hide();
}

TEST_F(PreviewPrintingTest, FlagsSixLeaveHeaderAndFooterOut) {
  TBrowseF w(&settings);
  w.FirmName = [] { return QStringLiteral("Firma"); };
  w.PrintFooter = [](int) { return QStringLiteral("Stopka"); };
  const QString text = PrintToPdf(w, 1, 6);
  EXPECT_TRUE(text.contains(U("Zażółć treść strony 1")));
  EXPECT_FALSE(text.contains("Strona"));
  EXPECT_FALSE(text.contains("Firma"));
  EXPECT_FALSE(text.contains("Stopka"));
  w.hide();
}

TEST_F(PreviewPrintingTest, APageRangeAndParityReachTheFile) {
  TBrowseF w(&settings);
  // One page file laid out into many printed pages.
  QString rows;
  for (int i = 1; i <= 300; ++i)
    rows += QStringLiteral("<TR><TD>Wiersz %1</TD></TR>").arg(i);
  w.SetPageDefaults(761, 10, 10, 10, 10, 0, "Arial", 10, 1, 2, 3, 0, false);
  WritePage(1, "<TABLE>" + rows + "</TABLE>");
  w.ShowDocument(761, 0, Page(1), 6);
  ProgramPdfPrinting().SetAsker(&asker);
  asker.answers = {pdf()};
  int printout = 0;
  w.ShowPrintDialog = [&](TStronyF &d) {
    printout = d.PrintoutPages;
    d.RadioButton4->setChecked(true);
    d.Edit3->setText("2");
    d.Edit4->setText("5");
    d.RangeButtons[1]->setChecked(true);
    EXPECT_EQ(d.Label7->text(), "2");
    return d.OKBtnClick() ? int(QDialog::Accepted) : int(QDialog::Rejected);
  };
  w.DrukujClick();
  // Laid out on the printer (1200 dpi) the table takes more than one page.
  EXPECT_GE(printout, 5);
  EXPECT_TRUE(RunTool("pdfinfo", {pdf()}).contains(QRegularExpression("Pages:\\s+2\\n")));
  w.hide();
}

TEST_F(PreviewPrintingTest, ThePrintDialog) {
  // One page file: the band of document pages is hidden and everything below it moves up.
  TStronyF one(&settings), many(&settings);
  one.ShowModalHook = many.ShowModalHook = [](TStronyF &) {
    ADD_FAILURE() << "shown in silent mode";
    return int(QDialog::Rejected);
  };
  one.DocPages = 1;
  many.DocPages = 2;
  EXPECT_EQ(one.Execute(true), QDialog::Accepted);
  EXPECT_EQ(many.Execute(true), QDialog::Accepted);
  const int band = ScaleToScreen(73);
  EXPECT_TRUE(one.GroupBox1->isHidden());
  EXPECT_FALSE(many.GroupBox1->isHidden());
  EXPECT_EQ(many.height() - one.height(), band);
  for (auto [a, b] :
       {std::pair<QWidget *, QWidget *>{many.GroupBox2, one.GroupBox2}, {many.OKBtn, one.OKBtn}})
    EXPECT_EQ(a->y() - b->y(), band);
  // Text mode is never offered; the duplex filler only for a run.
  EXPECT_TRUE(one.chkPinPrinter->isHidden());
  EXPECT_TRUE(one.CheckBox2->isHidden());

  // Sheets: 2-6 even pages are 3 (2, 4, 6); 1-5 with 2 copies 4 even and 6 odd.
  TStronyF d(&settings);
  d.PrintoutPages = 6;
  d.Caption = "Wydruk seryjny";
  d.Execute(true);
  d.Edit3->setText("2");
  d.Edit4->setText("6");
  d.RangeButtons[1]->setChecked(true);
  EXPECT_EQ(d.Label7->text(), "3");
  d.Edit3->setText("1");
  d.Edit4->setText("5");
  d.RxSpinEdit1->setValue(2);
  EXPECT_EQ(d.Label7->text(), "4");
  d.RangeButtons[2]->setChecked(true);
  EXPECT_EQ(d.Label7->text(), "6");
  // The PDF entry asks for one job and so allows the duplex filler.
  EXPECT_FALSE(d.chkAsOneDoc->isChecked());
  EXPECT_FALSE(d.CheckBox2->isEnabled());
  d.cmbPrinterChange(d.cmbPrinter->findText(PdfPrinterName()));
  EXPECT_TRUE(d.chkAsOneDoc->isChecked());
  EXPECT_TRUE(d.CheckBox2->isEnabled());
  d.CheckBox2->setChecked(true);
  ASSERT_TRUE(d.OKBtnClick());
  EXPECT_EQ(d.Copies, 2);
  EXPECT_EQ(d.Range, 2);
  // Kept for the next dialog.
  TStronyF again(&settings);
  again.Caption = "Wydruk seryjny";
  again.Execute(true);
  EXPECT_TRUE(again.chkAsOneDoc->isChecked());
  EXPECT_TRUE(again.CheckBox2->isChecked());
  // A page edit that is no number stops the confirmation.
  again.Edit3->setText("x");
  EXPECT_FALSE(again.OKBtnClick());
  EXPECT_EQ(user.count(MsgKind::Error), 1);
}

// "Od - do" outside the document is refused with the reason and nothing is printed; so is a parity
// that leaves no page.
TEST_F(PreviewPrintingTest, ARangeOutsideTheDocumentIsRefused) {
  TBrowseF w(&settings);
  struct Case {
    const char *from, *to;
    int parity;
    const char *refusal;
  };
  const Case cases[] = {
      {"2", "3", 0, "Wydruk ma tylko jedną stronę.\r\nPopraw zakres stron."},
      {"0", "1", 0, "Wydruk ma tylko jedną stronę.\r\nPopraw zakres stron."},
      {"1", "1", 1, "W zakresie stron od 1 do 1 nie ma stron parzystych."},
  };
  for (const Case &c : cases) {
    const qsizetype told = user.texts().size();
    QFile::remove(pdf());
    bool refused = false;
    // The dialog stays after the message; the user then cancels it.
    w.ShowPrintDialog = [&](TStronyF &d) {
      d.RadioButton4->setChecked(true);
      d.Edit3->setText(c.from);
      d.Edit4->setText(c.to);
      d.RangeButtons[c.parity]->setChecked(true);
      refused = !d.OKBtnClick();
      return refused ? int(QDialog::Rejected) : int(QDialog::Accepted);
    };
    WritePage(1, U("Jedna strona"));
    w.SetPageDefaults(761, 10, 10, 10, 10, 0, "Arial", 10, 1, 2, 3, 0, false);
    w.ShowDocument(761, 1, Page(1), 0);
    ProgramPdfPrinting().SetAsker(&asker);
    asker.answers = {pdf()};
    w.DrukujClick();
    EXPECT_TRUE(refused) << c.from << "-" << c.to;
    EXPECT_EQ(user.texts().mid(told), QStringList({U(c.refusal)}));
    EXPECT_FALSE(QFileInfo::exists(pdf()));
  }
  // Page files: "Od - do" of the document's pages too.
  TStronyF d(&settings);
  d.DocPages = 2;
  d.PrintoutPages = 2;
  d.Execute(true);
  d.RadioButton2->setChecked(true);
  d.Edit1->setText("1");
  d.Edit2->setText("3");
  const qsizetype told = user.texts().size();
  EXPECT_FALSE(d.OKBtnClick());
  EXPECT_EQ(user.texts().mid(told),
            QStringList({U("Dokument ma strony od 1 do 2.\r\nPopraw zakres stron.")}));
  d.Edit2->setText("2");
  EXPECT_TRUE(d.OKBtnClick());
  w.hide();
}

TEST_F(PreviewPrintingTest, AMissingPageFileIsNamed) {
  TBrowseF w(&settings);
  w.SetPageDefaults(761, 10, 10, 10, 10, 0, "Arial", 10, 1, 2, 3, 0, false);
  WritePage(1, "Strona pierwsza");
  WritePage(2, "Strona druga");
  w.ShowDocument(761, 2, Page(1), 0);
  QString recounted;
  w.ShowPrintDialog = [&](TStronyF &d) {
    EXPECT_EQ(d.PrintoutPages, 2);
    d.RadioButton2->setChecked(true);
    d.Edit2->setText("3");
    emit d.Edit2->textEdited("3");
    recounted = d.Edit4->text();
    return int(QDialog::Rejected);
  };
  w.DrukujClick();
  ASSERT_EQ(user.count(MsgKind::Error), 1);
  EXPECT_TRUE(user.texts().join("|").contains("Brak strony o takim numerze"));
  EXPECT_EQ(recounted, "2");
  EXPECT_TRUE(w.StatusPanels[2]->text().isEmpty());
  w.hide();
}

TEST_F(PreviewPrintingTest, ThePagePropertiesDialog) {
  TBrowseF w(&settings);
  w.SetPageDefaults(761, 10, 10, 10, 10, 0, "Arial", 10, 1, 2, 3, 0, false);
  WritePage(1, "Strona");
  w.ShowDocument(761, 1, Page(1), 0);
  {
    TPageSeeF d(w);
    d.MargL->setValue(25);
    d.Pozioma->setChecked(true);
    d.RozmiarCzcionkiEdit->setValue(12);
    d.BitBtn1Click();
  }
  // Only the page changed: no message; the kind's section holds it.
  EXPECT_EQ(user.shown().size(), 0u);
  w.Page().Current() = PageSettings{};
  w.LoadPageSettings(761);
  EXPECT_EQ(w.Page().Current().left, 25);
  EXPECT_EQ(w.Page().Current().orientation, 1);
  EXPECT_EQ(w.Page().Current().fontSize, 12);
  {
    TPageSeeF d(w);
    EXPECT_EQ(d.MargL->value(), 25);
    d.ComboBox2->setCurrentIndex(4);
    d.ComboBox3->setCurrentIndex(0);
    d.BitBtn1Click();
  }
  EXPECT_EQ(user.count(MsgKind::Info), 1);
  EXPECT_TRUE(user.texts().join("|").contains(U("Zmiany w odcieniach szarości")));
  EXPECT_EQ(w.Page().Current().mediumShade, 4);
  // "Do&myślne" then "&Anuluj": the kind's defaults stay current.
  {
    TPageSeeF d(w);
    d.findChild<QPushButton *>("Button1")->click();
    EXPECT_EQ(d.MargL->value(), 10);
    d.reject();
  }
  EXPECT_EQ(w.Page().Current().left, 10);
  EXPECT_EQ(w.Page().Current().mediumShade, 2);
  w.hide();
}

TEST_F(PreviewPrintingTest, ThePrintersPaper) {
  TBrowseF w(&settings);
  // A4 by default: 14 × 21 cm.
  EXPECT_EQ(w.ShortPaperSideHeight(), 294);
  w.ShowPageSetup = [](QPrinter &printer) {
    printer.setPageSize(QPageSize(QPageSize::A5));
    return true;
  };
  w.wydrClick();
  EXPECT_EQ(w.ShortPaperSideHeight(), 14 * 15);
  // The envelope's paper replaces it for a while; closing the preview puts it back.
  w.SavePaperSize();
  KeepPaperSize(PdfPrinterName(), QPageSize(QPageSize::EnvelopeDL));
  EXPECT_EQ(w.ShortPaperSideHeight(), 14 * 11);
  w.show();
  w.close();
  EXPECT_EQ(w.ShortPaperSideHeight(), 14 * 15);
  ForgetPaperSize(PdfPrinterName());
  EXPECT_THROW(w.SelectPrinter("Nie ma takiej"), Error);
}

TEST_F(PreviewPrintingTest, TheEnvelopeDialog) {
  settings.SetFirmSection("Firma_3");
  TBrowseF w(&settings);
  QStringList names;
  {
    TKopertyDlg d(&settings, &w);
    // "Plik PDF" offers the standard envelope sizes only, under their Polish names (no sheet sizes,
    // whose codes lie among the envelopes').
    for (const FormatDruku &f : d.Sizes) {
      EXPECT_GE(f.code, 19);
      EXPECT_LE(f.code, 38);
      EXPECT_TRUE(f.code < 24 || f.code > 26) << f.code;
      EXPECT_TRUE(f.name.startsWith(U("Koperta "))) << f.name.toStdString();
      names << f.name;
    }
    EXPECT_GE(names.size(), 5);
    EXPECT_TRUE(names.contains(U("Koperta C5")));
    EXPECT_EQ(names.removeDuplicates(), 0);
    EXPECT_TRUE(d.cbxDaneFirmy->isChecked());
    EXPECT_TRUE(d.cbxAdres->isChecked());
    EXPECT_FALSE(d.cbxUmowa->isChecked());
    EXPECT_FALSE(d.memUmowa->isReadOnly());
    d.cbxUmowa->setChecked(true);
    d.cbxDaneFirmy->setChecked(false);
    d.memUmowa->setPlainText(U("OPŁATA POBRANA\nUmowa 1"));
    const int dl = d.cmbRozmiar->findText(U("Koperta DL"));
    ASSERT_GE(dl, 0);
    d.cmbRozmiar->setCurrentIndex(dl);
    d.Confirm();
    d.accept();
    EXPECT_EQ(d.ContractLines(), QStringList({U("OPŁATA POBRANA"), "Umowa 1"}));
  }
  EXPECT_EQ(settings.ReadProgramString("Firma_3", "Koperta_umowa", ""), U("OPŁATA POBRANA@$%Umowa 1"));
  // The envelope is the paper now (its short side 11 cm), until the preview closes.
  EXPECT_EQ(w.ShortPaperSideHeight(), 14 * 11);
  {
    TKopertyDlg d(&settings, &w);
    EXPECT_TRUE(d.cbxUmowa->isChecked());
    EXPECT_FALSE(d.cbxDaneFirmy->isChecked());
    EXPECT_TRUE(d.memUmowa->isReadOnly());
    EXPECT_EQ(d.cmbRozmiar->currentText(), U("Koperta DL"));
    d.reject();
  }
  w.show();
  w.close();
  EXPECT_EQ(w.ShortPaperSideHeight(), 294);
}

// The envelope's spacer row ("HEIGHT=294") holds the addressee down where the page puts it, on
// paper too: the rich-text layout keeps no cell height of its own.
TEST_F(PreviewPrintingTest, TheEnvelopesAddresseePrintsBelowItsSpacer) {
  const QString page = QDir(Vars().WorkDir).filePath("_ko00011.htm");
  ASSERT_TRUE(QFile::copy(QStringLiteral(DZ_GOLDEN_DIR "/envelope_full.htm"), page));
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(pdf());
  printer.setPageSize(QPageSize(QPageSize::A4));
  printer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
  printer.setPageOrientation(QPageLayout::Landscape);
  PageSettings margins;
  margins.left = margins.right = margins.top = margins.bottom = 3;
  {
    PreviewPager pager(printer, margins, PagerTexts{6, {}, {}, {}});
    QPainter painter(&printer);
    pager.PaintPage(painter, page, 0, 1, 1);
  }
  const QString words = RunTool("pdftotext", {"-bbox", pdf(), "-"});
  auto top = [&words](const char *word) {
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("yMin=\"([0-9.]+)\"[^>]*>%1</word>").arg(U(word))).match(words);
    return m.hasMatch() ? m.captured(1).toDouble() : -1.0;
  };
  const double margin = 3 * 72 / 25.4;
  const double spacer = 294 * 72 / 96.0; // points
  // The sender's and the contract's row at the top, the addressee below the spacer.
  EXPECT_GE(top("POBRANA"), 0) << words.toStdString();
  EXPECT_LT(top("POBRANA"), margin + 60);
  EXPECT_GT(top("Alfa"), margin + spacer);
  EXPECT_LT(top("Alfa"), margin + spacer + 80);
}

} // namespace
