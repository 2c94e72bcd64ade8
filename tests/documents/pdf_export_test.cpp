// The preview's PDF export: the file asked in "Zapisywanie wydruku w formacie PDF", printed
// silently, protected (read back with pdfinfo and pdftotext) and put in place only when every step
// succeeded; the runs that know their target ask nothing.
#include "documents/ui/ask_pdf_dialog.h"
#include "documents/ui/browse_window.h"

#include "foundation/codepage.h"
#include "foundation/progvars.h"
#include "foundation/settings.h"
#include "platform/pdf_protection.h"
#include "platform/printers.h"
#include "support/cups_test_server.h"
#include "support/scripted_user.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include "support/patience.h"

namespace {

using namespace dz;

// Returns only what the tool writes to standard output and ignores its exit code. A tool that is
// missing or fails therefore gives an empty or short text, and it is the caller's contains() check
// that fails.
QString RunTool(const QString &program, const QStringList &args) {
  QProcess p;
  p.start(program, args);
  p.waitForFinished(dz::test::kPatienceMs);
  return QString::fromUtf8(p.readAllStandardOutput());
}

// A file that cannot be opened reads as empty bytes, so comparing it with non-empty expected bytes
// fails instead of stopping the run.
QByteArray Read(const QString &file) {
  QFile f(file);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class PdfExportTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() { test::UseNoPrintServer(); }
  void SetUp() override {
    ResetProgramVars();
    ResetCurrentPrinter();
    QDir(dir.path()).mkpath("BIN");
    QDir(dir.path()).mkpath("work");
    QDir(dir.path()).mkpath("out");
    Vars().MainDir = dir.path();
    Vars().WorkDir = dir.filePath("work");
    Vars().UserNo = 1;
    settings.OpenUserFiles(1);
    // The asker is set before the window is built and again after it, so the scripted one is in
    // place during construction and for every later run.
    ProgramPdfPrinting().SetAsker(&asker);
    w = std::make_unique<TBrowseF>(&settings);
    ProgramPdfPrinting().SetAsker(&asker);
    QFile page(QDir(Vars().WorkDir).filePath("_zest00011.htm"));
    ASSERT_TRUE(page.open(QIODevice::WriteOnly));
    // The page is written in code page 1250. The Polish letters looked for later in the PDF come
    // out right only if the window decodes the page as 1250.
    page.write(ToCp1250(QString::fromUtf8("<HTML><BODY>Zażółć treść wydruku</BODY></HTML>")));
    page.close();
    w->SetPageDefaults(761, 10, 10, 10, 10, 0, "Arial", 10, 1, 2, 3, 0, false);
    w->ShowDocument(761, 1, page.fileName(), 6);
    // Files to be shown are recorded here, so no viewer is started and the tests can check which
    // file was to be opened, if any.
    w->OpenPdfFile = [this](const QString &file) { opened << file; };
  }
  // The window holds a pointer to the settings, so it goes before their user files are closed.
  void TearDown() override {
    w.reset();
    settings.CloseUserFiles();
    ResetProgramVars();
  }
  // Answers TAskPDFF with the target and the two boxes (cancel: "&Anuluj").
  void Answer(const QString &file, bool sign, bool show, bool cancel = false) {
    // The hook runs later, when btnPDF is triggered and Answer has long returned, so file, sign,
    // show and cancel are captured by value. The proposed name is read before the answer
    // overwrites it.
    w->ShowAskPdf = [=, this](TAskPDFF &d) {
      proposed = d.Filename->text();
      d.Filename->setText(file);
      d.chkPodpisPDF->setChecked(sign);
      d.chkShowPDF->setChecked(show);
      if (cancel) {
        d.btAnuluj->click();
        return int(QDialog::Rejected);
      }
      // The dialog's own handler decides the result, so whatever it refuses reaches the window as
      // a refusal.
      d.btZapiszClick();
      return d.result();
    };
  }
  QString out(const QString &name) const { return dir.filePath("out/" + name); }
  QStringList OutFolder() const { return QDir(dir.filePath("out")).entryList(QDir::Files | QDir::Hidden); }

  QTemporaryDir dir;
  Settings settings;
  ScriptedUser user;
  ScriptedPdfFileAsker asker;
  std::unique_ptr<TBrowseF> w;
  QString proposed;
  QStringList opened;
};

TEST_F(PdfExportTest, TheExportWritesAProtectedFileAndShowsIt) {
  Answer(out("eksport.pdf"), false, true);
  w->btnPDF->trigger();
  EXPECT_EQ(proposed, QDir::toNativeSeparators(QDir::home().filePath("Lista.pdf")));
  const QString info = RunTool("pdfinfo", {out("eksport.pdf")});
  // pdfinfo opens the file without being given a password, so the protection only limits rights:
  // printing stays allowed, while copying, changing and adding notes are refused.
  EXPECT_TRUE(info.contains(
      QRegularExpression("Encrypted:\\s+yes \\(print:yes copy:no change:no addNotes:no algorithm:AES\\)")))
      << info.toStdString();
  EXPECT_TRUE(info.contains(QRegularExpression("Pages:\\s+1\\n"))) << info.toStdString();
  EXPECT_TRUE(
      RunTool("pdftotext", {out("eksport.pdf"), "-"}).contains(QString::fromUtf8("Zażółć treść wydruku")));
  EXPECT_EQ(opened, QStringList{out("eksport.pdf")});
  // Nothing left beside it; the folder is proposed next time; the marks are down.
  EXPECT_EQ(OutFolder(), QStringList{"eksport.pdf"});
  // The first run proposed the home folder because nothing was saved yet. The chosen folder is now
  // stored for user 1, and the second run below reads it back.
  EXPECT_EQ(settings.ReadUserString("BrowseF", "SaveDir", 1, ""),
            QDir::toNativeSeparators(dir.filePath("out")));
  EXPECT_FALSE(ProgramPdfPrinting().Marks().pdfExport);
  EXPECT_FALSE(ProgramPdfPrinting().Marks().silentPrint);
  // The scripted asker was never consulted, which shows that the printing step did not ask for a
  // file name of its own.
  EXPECT_TRUE(asker.proposed.isEmpty());
  Answer(out("drugi.pdf"), false, false);
  w->btnPDF->trigger();
  // Only the folder is remembered. The name goes back to Lista.pdf, although the last file was
  // called eksport.pdf.
  EXPECT_EQ(proposed, QDir::toNativeSeparators(out("Lista.pdf")));
}

TEST_F(PdfExportTest, AnExistingTargetStaysAsItWasUnlessEveryStepSucceeded) {
  const QByteArray before = "%PDF-1.4 plik użytkownika";
  // `chosen` is what the signing dialog answers and `signs` what the signing itself returns. In
  // the third row chosen is true and signs is false, so SignFile runs once, fails, and the old
  // file must survive.
  struct Case {
    const char *what;
    bool cancel, sign, chosen, signs;
  } cases[] = {
      {"the export dialog cancelled", true, false, false, false},
      {"the signing dialog cancelled", false, true, false, false},
      {"the signature failed", false, true, true, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    QFile f(out("stary.pdf"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(before);
    f.close();
    int signs = 0;
    w->ChooseSigning = [&] { return c.chosen; };
    w->SignFile = [&](const QString &) {
      ++signs;
      return c.signs;
    };
    Answer(out("stary.pdf"), c.sign, true, c.cancel);
    w->btnPDF->trigger();
    EXPECT_EQ(Read(out("stary.pdf")), before);
    // SignFile may run only after a certificate was chosen: not at all in the first two rows, once
    // in the third.
    EXPECT_EQ(signs, c.chosen ? 1 : 0);
    // This also catches a temporary file left beside the target, hidden ones included.
    EXPECT_EQ(OutFolder(), QStringList{"stary.pdf"});
    // Every row asks for the file to be shown, so an empty list proves that a failed export opens
    // nothing.
    EXPECT_TRUE(opened.isEmpty());
  }
  // A file to be signed is written without protection and replaces the old one once signed.
  QString signedFile;
  w->ChooseSigning = [] { return true; };
  w->SignFile = [&](const QString &file) {
    signedFile = file;
    return !IsEncryptedPdf(file);
  };
  Answer(out("stary.pdf"), true, false);
  w->btnPDF->trigger();
  EXPECT_NE(Read(out("stary.pdf")), before);
  EXPECT_FALSE(IsEncryptedPdf(out("stary.pdf")));
  // The file handed over for signing already lies in the target's folder.
  EXPECT_EQ(QFileInfo(signedFile).absolutePath(), dir.filePath("out"));
  EXPECT_TRUE(settings.ReadUserBool("WydrukPDF", "e-Podpis", 1, false));
}

TEST_F(PdfExportTest, ARunThatKnowsItsTargetAsksNothing) {
  // The marks are held by reference in the program-wide printing object, so the test puts back the
  // ones it changes once the run is over.
  PdfRunMarks &marks = ProgramPdfPrinting().Marks();
  marks.mailRun = true;
  marks.pdfSecurity = false;
  // Any call of the dialog is a failure here, since the target is passed to SaveAsPdf directly.
  w->ShowAskPdf = [](TAskPDFF &) {
    ADD_FAILURE() << "asked";
    return int(QDialog::Rejected);
  };
  EXPECT_EQ(w->SaveAsPdf(false, out("poczta.pdf")), out("poczta.pdf"));
  marks.mailRun = false;
  marks.pdfSecurity = true;
  EXPECT_TRUE(asker.proposed.isEmpty());
  EXPECT_FALSE(IsEncryptedPdf(out("poczta.pdf")));
  EXPECT_TRUE(RunTool("pdftotext", {out("poczta.pdf"), "-"}).contains(QString::fromUtf8("Zażółć")));
  // The target of a run must not outlive it; otherwise the next export could take it over without
  // asking.
  EXPECT_TRUE(ProgramPdfPrinting().KnownTarget.isEmpty());
}

} // namespace
