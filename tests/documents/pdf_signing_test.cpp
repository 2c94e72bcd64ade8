// Signing PDF files over SoftHSM2 tokens (tests/support/softhsm_tokens.h), checked with pdfsig: the
// "e-Podpis" dialog's list and session, and SignPdf's refusals, which leave the file as it was.
#include "documents/pdf_signer.h"
#include "documents/ui/ask_pdf_dialog.h"
#include "documents/ui/browse_window.h"
#include "documents/ui/podpis_pdf_dialog.h"

#include "foundation/codepage.h"
#include "foundation/progvars.h"
#include "foundation/settings.h"
#include "platform/pdf_protection.h"
#include "platform/printers.h"
#include "support/cups_test_server.h"
#include "support/scripted_user.h"
#include "support/softhsm_tokens.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include "support/patience.h"

namespace {

using namespace dz;

const QString kModule = test::SoftHsmTokens::kModule;

// Both channels are merged so that a tool's error text appears in the failure message. A crash or
// a non-zero exit code is reported as a failure, but the output is still returned and the test
// goes on.
QString RunTool(const QString &program, const QStringList &args) {
  QProcess p;
  p.setProcessChannelMode(QProcess::MergedChannels);
  p.start(program, args);
  p.waitForFinished(dz::test::kPatienceMs);
  const QString out = QString::fromUtf8(p.readAll());
  if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
    ADD_FAILURE() << program.toStdString() << " " << args.join(' ').toStdString() << ": "
                  << out.toStdString();
  return out;
}

QByteArray Read(const QString &file) {
  QFile f(file);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The tokens are made once for the whole suite, while each test gets its own folder, settings and
// user. A test may therefore change the settings freely but must leave the tokens as they are.
class PdfSigningTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    test::UseNoPrintServer();
    tokens = new test::SoftHsmTokens;
    // Add returns an error text, empty on success. The label "Karta A" later appears in the
    // dialog's list, and the O= part in the owner's and issuer's fields.
    EXPECT_EQ(tokens->Add("Karta A", "/CN=Jan Kowalski/O=Firma A"), "");
    EXPECT_EQ(tokens->Add("Karta B", "/CN=Anna Nowak/O=Firma B"), "");
  }
  static void TearDownTestSuite() {
    delete tokens;
    tokens = nullptr;
  }
  void SetUp() override {
    ResetProgramVars();
    ResetCurrentPrinter();
    QDir(dir.path()).mkpath("BIN");
    QDir(dir.path()).mkpath("work");
    Vars().MainDir = dir.path();
    Vars().WorkDir = dir.filePath("work");
    Vars().UserNo = 1;
    settings.OpenUserFiles(1);
    // The dialog takes the path of the card's module from this user setting. The test of a missing
    // module overwrites it.
    settings.WriteUserString("eDeklaracja", "PodpisDLL", 1, kModule);
  }
  void TearDown() override {
    settings.CloseUserFiles();
    ResetProgramVars();
  }
  // Makes an unprotected one-page A4 file with text that pdftotext can find again. At QPdfWriter's
  // default 1200 dpi, 500 units are about 10.6 mm from the painter's origin.
  QString MakePdf(const QString &name) {
    const QString file = dir.filePath(name);
    QPdfWriter w(file);
    w.setPageSize(QPageSize(QPageSize::A4));
    QPainter p(&w);
    p.drawText(QPointF(500, 500), QString::fromUtf8("Polecenie przelewu"));
    // Ending the painter finishes the document, so the file is complete before its path is
    // returned.
    p.end();
    return file;
  }
  // The dialog shown and confirmed with the last certificate and the PIN.
  void Confirm(TfrmPodpisPDF &d, const QString &pin) {
    // The hook takes the place of the modal loop: it fills in the PIN, presses OK through the
    // handler and hands back the dialog's own result. The certificate is not touched, so the
    // preselected last one is used.
    d.ShowModalHook = [&](TfrmPodpisPDF &shown) {
      shown.edPin->setText(pin);
      shown.btnOKClick();
      return shown.result();
    };
    // ASSERT_EQ needs a void function and leaves only this helper when it fails; the calling test
    // carries on.
    ASSERT_EQ(d.Execute(), int(QDialog::Accepted));
  }

  static test::SoftHsmTokens *tokens;
  QTemporaryDir dir;
  Settings settings;
  ScriptedUser user;
};

test::SoftHsmTokens *PdfSigningTest::tokens = nullptr;

TEST_F(PdfSigningTest, TheDialogListsTheCertificatesOfEveryToken) {
  TfrmPodpisPDF d(&settings);
  d.FormShow();
  // The tokens' slots follow their serial numbers, so either may come first.
  ASSERT_EQ(d.cbCert->count(), 2);
  QStringList texts{d.cbCert->itemText(0), d.cbCert->itemText(1)};
  // Sorting takes the slot order out of the comparison; the checks below work from the item's text
  // for the same reason.
  texts.sort();
  EXPECT_EQ(texts, (QStringList{"Anna Nowak (Karta B)", "Jan Kowalski (Karta A)"}));
  // Turns an item's text into the expected name field: "Anna Nowak (Karta B)" becomes "Anna Nowak
  // (Firma B)". The brackets hold the token's label in the list but the organisation in the field.
  auto owner = [](const QString &item) {
    return item.startsWith("Anna") ? QString("Anna Nowak (Firma B)") : QString("Jan Kowalski (Firma A)");
  };
  // The last certificate is preselected; the other tests of this suite rely on that when they look
  // at Items().back().
  EXPECT_EQ(d.cbCert->currentIndex(), 1);
  EXPECT_EQ(d.edSubjectName->text(), owner(d.cbCert->itemText(1)));
  // Issuer and subject are expected to be the same, as the test certificates name their owner as
  // issuer too.
  EXPECT_EQ(d.edIssuerName->text(), owner(d.cbCert->itemText(1)));
  EXPECT_FALSE(d.edValidFrom->text().isEmpty());
  EXPECT_FALSE(d.edValidTo->text().isEmpty());
  // The open session must belong to the selected certificate's token. The slot is kept so that the
  // check after the change can show that the session really moved.
  const int lastSlot = d.Signer().SessionSlot();
  EXPECT_EQ(lastSlot, d.Signer().Items()[1].slot);
  d.cbCert->setCurrentIndex(0);
  // The selection handler is called by hand after the index is set from code; it refills the name
  // fields and moves the session to the other token's slot.
  d.cbCertSelect();
  EXPECT_EQ(d.edSubjectName->text(), owner(d.cbCert->itemText(0)));
  EXPECT_NE(d.Signer().SessionSlot(), lastSlot);
  EXPECT_EQ(d.Signer().SessionSlot(), d.Signer().Items()[0].slot);
  EXPECT_TRUE(d.btnOK->isEnabled());
  // No PIN: the dialog stays.
  d.edPin->clear();
  try {
    // With an empty PIN the handler throws instead of closing the dialog. Returning normally would
    // mean it was accepted.
    d.btnOKClick();
    ADD_FAILURE() << "accepted without a PIN";
  } catch (const Error &e) {
    EXPECT_EQ(e.text(), QString::fromUtf8("Nieokreślony PIN"));
  }
}

TEST_F(PdfSigningTest, AMissingModuleIsNamed) {
  // An empty setting and a path to a file that does not exist are told apart by their messages.
  struct Case {
    QString module, message;
  } cases[] = {
      {"", QString::fromUtf8("Nieokreślony plik sterownika karty e-podpisu")},
      {dir.filePath("brak.so"), QString::fromUtf8("Brak pliku zawierającego sterownik karty e-podpisu")},
  };
  for (const Case &c : cases) {
    settings.WriteUserString("eDeklaracja", "PodpisDLL", 1, c.module);
    // Each round builds a new dialog after writing the setting, so nothing loaded through an
    // earlier path can be carried over.
    TfrmPodpisPDF d(&settings);
    user.Clear();
    d.FormShow();
    EXPECT_EQ(d.cbCert->count(), 0);
    EXPECT_FALSE(d.btnOK->isEnabled());
    ASSERT_EQ(user.texts().size(), 1);
    // Only the start of the message is compared, so it may go on after these words.
    EXPECT_TRUE(user.texts()[0].startsWith(c.message)) << user.texts()[0].toStdString();
  }
}

TEST_F(PdfSigningTest, ASignedFileIsValidAndReadable) {
  TfrmPodpisPDF d(&settings);
  Confirm(d, "1234");
  const QString pdf = MakePdf("dokument.pdf");
  // Signing needs the confirmed dialog: the certificate and PIN come from the Confirm call above,
  // made before the file even existed.
  ASSERT_TRUE(d.SignPdf(pdf));
  const QString check = RunTool("pdfsig", {pdf});
  EXPECT_TRUE(check.contains("Signature is Valid.")) << check.toStdString();
  // The signer's name must be that of the last item, the one Confirm leaves selected.
  EXPECT_TRUE(check.contains("Common Name: " + d.Signer().Items().back().subjectCommonName))
      << check.toStdString();
  // pdfsig says this when the signature covers the whole file, with nothing added after it.
  EXPECT_TRUE(check.contains("Total document signed")) << check.toStdString();
  EXPECT_FALSE(IsEncryptedPdf(pdf));
  EXPECT_TRUE(RunTool("pdftotext", {pdf, "-"}).contains("Polecenie przelewu"));
  // Nothing stays in the working folder; the PIN goes with the run.
  EXPECT_TRUE(QDir(Vars().WorkDir).entryList(QDir::Files).isEmpty());
  // The signer keeps the PIN after signing so that one run can sign more than one file; EndRun is
  // what drops it.
  d.EndRun();
  EXPECT_FALSE(d.Signer().HasPin());
}

TEST_F(PdfSigningTest, ARefusedSignatureLeavesTheFileAsItWas) {
  TfrmPodpisPDF d(&settings);
  // All rows go through the same dialog and differ only in the PIN, the file or the clock. The
  // file must be unchanged and the last message must name the reason.
  struct Case {
    const char *what;
    QString pin;
    bool encrypted, expired;
    QString message;
  } cases[] = {
      {"a wrong PIN", "9999", false, false, QString::fromUtf8("Nieprawidłowy PIN")},
      {"an encrypted file", "1234", true, false,
       QString::fromUtf8("Nie można podpisać zakodowanego dokumentu PDF")},
      {"an expired certificate", "1234", false, true,
       QString::fromUtf8("Certyfikat nie jest ważny: ważny od")},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    user.Clear();
    d.ShowModalHook = [&](TfrmPodpisPDF &shown) {
      shown.edPin->setText(c.pin);
      shown.btnOKClick();
      return shown.result();
    };
    // The dialog accepts "9999" as well, because it only refuses an empty PIN. The wrong PIN comes
    // to light in SignPdf.
    ASSERT_EQ(d.Execute(), int(QDialog::Accepted));
    QString pdf = MakePdf("zwykly.pdf");
    if (c.encrypted) {
      // ProtectPdf writes a second file, and it is that copy which is signed and compared.
      ProtectPdf(pdf, dir.filePath("chroniony.pdf"));
      pdf = dir.filePath("chroniony.pdf");
    }
    const QDateTime validTo = d.Signer().Items().back().validTo;
    // Expiry is played by moving the signer's clock to one day after the certificate's end, so no
    // expired certificate has to be made. The other rows use the real time.
    d.Signer().Now = [&] { return c.expired ? validTo.addDays(1) : QDateTime::currentDateTimeUtc(); };
    // Messages are cleared after the dialog, so those checked below come from SignPdf alone.
    user.Clear();
    const QByteArray before = Read(pdf);
    EXPECT_FALSE(d.SignPdf(pdf));
    EXPECT_EQ(Read(pdf), before);
    ASSERT_FALSE(user.texts().isEmpty());
    EXPECT_TRUE(user.texts().last().startsWith(c.message)) << user.texts().last().toStdString();
    // Drops this round's PIN, so the next row depends only on the one it enters itself.
    d.EndRun();
  }
}

TEST_F(PdfSigningTest, AFileThatCannotBeReadIsTriedAgain) {
  PdfSigner signer(&settings);
  int waits = 0;
  // The wait is replaced by a counter, so the test does not spend real time between tries.
  signer.Wait = [&] { ++waits; };
  // A folder where the file should be: no try can read it.
  QDir(dir.path()).mkpath("zajety.pdf");
  EXPECT_FALSE(signer.SignPdf(dir.filePath("zajety.pdf")));
  // Nineteen waits fit twenty tries with a pause between each two and none after the last.
  EXPECT_EQ(waits, 19);
  // The repeated tries stay silent; the user is told once, when the signer gives up.
  ASSERT_EQ(user.texts().size(), 1);
  EXPECT_EQ(user.texts()[0], QString::fromUtf8("Nie udało się skopiować PDF do pliku tymczasowego"));
  EXPECT_TRUE(QFileInfo(dir.filePath("zajety.pdf")).isDir());
}

// Runs the whole path from the PDF button to the signed file with the real signing dialog and
// signer; only the two modal loops are scripted.
TEST_F(PdfSigningTest, ThePreviewExportsASignedFile) {
  TBrowseF w(&settings);
  QFile page(QDir(Vars().WorkDir).filePath("_zest00011.htm"));
  ASSERT_TRUE(page.open(QIODevice::WriteOnly));
  page.write(ToCp1250(QString::fromUtf8("<HTML><BODY>Zażółć treść wydruku</BODY></HTML>")));
  page.close();
  w.SetPageDefaults(761, 10, 10, 10, 10, 0, "Arial", 10, 1, 2, 3, 0, false);
  w.ShowDocument(761, 1, page.fileName(), 6);
  const QString target = dir.filePath("podpisany.pdf");
  w.ShowAskPdf = [&](TAskPDFF &d) {
    d.Filename->setText(target);
    d.chkPodpisPDF->setChecked(true);
    d.btZapiszClick();
    return d.result();
  };
  // The hook below captures this variable by reference, so changing it later gives the second
  // export a different PIN without a new hook.
  QString pin = "1234";
  w.SigningDialog().ShowModalHook = [&](TfrmPodpisPDF &shown) {
    shown.edPin->setText(pin);
    shown.btnOKClick();
    return shown.result();
  };
  w.btnPDF->trigger();
  const QString check = RunTool("pdfsig", {target});
  EXPECT_TRUE(check.contains("Signature is Valid.")) << check.toStdString();
  EXPECT_FALSE(IsEncryptedPdf(target));
  EXPECT_TRUE(RunTool("pdftotext", {target, "-"}).contains(QString::fromUtf8("Zażółć treść wydruku")));
  // The export ends the signing run itself, so the PIN is already gone and the next export asks
  // for it again.
  EXPECT_FALSE(w.SigningDialog().Signer().HasPin());
  // A failed signature keeps the signed file as it was.
  const QByteArray before = Read(target);
  // The second export goes to the same target with a wrong PIN. The page is printed again, but the
  // fresh file must not replace the signed one.
  pin = "0000";
  user.Clear();
  w.btnPDF->trigger();
  EXPECT_EQ(Read(target), before);
  EXPECT_TRUE(user.texts().contains(QString::fromUtf8("Nieprawidłowy PIN")))
      << user.texts().join('|').toStdString();
}

} // namespace
