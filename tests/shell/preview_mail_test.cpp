// The preview's mail and save-all commands in the running program: a printout of two page files sent
// as HTML to two recipients, as one protected PDF and as a PDF signed on a SoftHSM2 token through
// the user's own server (a real one on loopback, STARTTLS and a login); a run of documents mailed
// each to its contractor and saved each in its contractor's folder; and the missing-server message
// when neither an own server nor the relay is set.
#include "main_window_fixture.h"

#include "documents/mail_sending.h"
#include "documents/ui/browse_window.h"
#include "documents/ui/podpis_pdf_dialog.h"
#include "documents/ui/save_all_dialog.h"
#include "documents/ui/send_all_dialog.h"
#include "documents/ui/send_dialog.h"
#include "foundation/codepage.h"
#include "foundation/progvars.h"
#include "foundation/system_helpers.h"
#include "foundation/user_secrets.h"
#include "support/smtp_server.h"
#include "support/softhsm_tokens.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include "support/patience.h"

namespace {

using namespace dz;
using namespace dz::test;

// Decodes a literal as UTF-8, so the Polish texts below compare letter for letter with what the
// program shows.
QString U(const char *s) {
  return QString::fromUtf8(s);
}

// A tool's standard output and exit code for a file.
std::pair<QString, int> RunTool(const QString &program, const QStringList &args) {
  // Only standard output is collected. When the tool cannot be started the output is empty, so a
  // caller has to look for a text in it and not rely on the exit code alone.
  QProcess p;
  p.start(program, args);
  // Both the output and the exit code are complete only once the process has ended, hence the wait
  // before either is read.
  p.waitForFinished(dz::test::kPatienceMs);
  return {QString::fromUtf8(p.readAllStandardOutput()), p.exitCode()};
}

// An attachment as the mail reader gives it (no charset: its bytes as Latin-1) written to a file.
QString SaveAttachment(const QJsonObject &part, const QString &file) {
  // Latin-1 maps each character back to the one byte it was read from: U+00E2 becomes the byte E2
  // again, where UTF-8 would write two bytes and spoil the offsets and the signature of a PDF. The
  // file is closed when f goes out of scope, so another process can read it as soon as the caller
  // has the path.
  QFile f(file);
  if (f.open(QIODevice::WriteOnly))
    f.write(part["text"].toString().toLatin1());
  return file;
}

// The active modal window as the form expected, or a failure and the window closed.
template <typename Form> Form *Expect(QWidget *w) {
  // The cast gives null for a window of another class, so callers work on the form only inside an
  // if.
  auto *form = qobject_cast<Form *>(w);
  if (form == nullptr) {
    ADD_FAILURE() << "expected " << Form::staticMetaObject.className() << ", not "
                  << w->metaObject()->className();
    // An unexpected window is closed because a modal window left open would keep the program
    // waiting and the run would not end.
    w->close();
  }
  return form;
}

// Each test queues its answers to the modal windows first, then calls Run with the steps to do in
// the program, and checks the results after Run has returned. Settings and the preview are reached
// through PMainF and BrowseF, so the helpers that use them are called from inside the steps.
class PreviewMail : public MainWindowRun {
protected:
  void SetUp() override {
    MainWindowRun::SetUp();
    MakeDatabase();
    RememberDatabaseFolder();
    // A constant answer keeps the tests independent of whether the machine has a network; the
    // server is on loopback anyway.
    SetInternetProbe([] { return true; });
  }
  void TearDown() override {
    // The probe and the trusted CA are set through free functions and not held by the fixture, so
    // they are reset here or they would carry over into the next test.
    SetInternetProbe({});
    SetMailTrustedCa({});
    MainWindowRun::TearDown();
  }
  // Needs a started server, because the port is asked from it, and a living PMainF, whose settings
  // are written.
  static void UseOwnServer(const LocalSmtpServer &server) {
    Settings &s = PMainF->settings();
    s.WriteUserBool("SMTP", "ZT", 1, false);
    s.WriteUserString("SMTP", "Host", 1, "127.0.0.1");
    s.WriteUserString("SMTP", "Port", 1, QString::number(server.Port()));
    s.WriteUserString("SMTP", "User", 1, LocalSmtpServer::kUser);
    s.WriteUserBool("SMTP", "Auth", 1, true);
    s.WriteUserString("SMTP", "Email", 1, "biuro@firma.pl");
    // The password goes through WriteUserSecret, unlike the plain user settings above it.
    WriteUserSecret(s, "SMTP", "Password", LocalSmtpServer::kPassword);
  }
  // A printout of two page files in the preview.
  static void ShowPrintout() {
    // The page number is the last digit of the name: page 1 is _zest00011.htm and page 2 is
    // _zest00012.htm. The mail test expects these same names on the attachments.
    for (int p = 1; p <= 2; ++p) {
      QFile f(QDir(Vars().WorkDir).filePath(QStringLiteral("_zest0001%1.htm").arg(p)));
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      // The page is written in code page 1250. The title carries ą and ł on purpose: the message
      // subject is made from it, and the test expects them there as plain a and l.
      f.write(ToCp1250(
          U("<HTML><HEAD><TITLE>Przelewy ą i ł</TITLE></HEAD>\r\n<BODY>Strona %1</BODY></HTML>\r\n").arg(p)));
    }
    BrowseF->SetPageDefaults(774, 10, 10, 10, 10, 0, "Arial", 10, 1, 2, 3, 0, false);
    // The count 2 matches the two files written above, and the path is that of the first page;
    // ShowRun passes 1 for its one-page documents.
    BrowseF->ShowDocument(774, 2, QDir(Vars().WorkDir).filePath("_zest00011.htm"), 0);
  }
  // A run of one-page documents of kind 774, each with its contractor's address and code markers.
  struct RunDocument {
    // Bare pointers without ownership, filled from string literals in the tests and decoded as
    // UTF-8 by U.
    const char *title, *email, *code;
  };
  static void ShowRun(const std::vector<RunDocument> &docs) {
    BrowseF->SetPageDefaults(774, 10, 10, 10, 10, 0, "Arial", 10, 1, 2, 3, 0, false);
    for (size_t i = 0; i < docs.size(); ++i) {
      // The document number is padded to four digits and followed by the page number 1, so i = 0
      // gives _zest00011.htm and i = 2 gives _zest00031.htm.
      const QString number = QStringLiteral("%1").arg(i + 1, 4, 10, QLatin1Char('0'));
      QFile f(QDir(Vars().WorkDir).filePath("_zest" + number + "1.htm"));
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      // All three values are put in by one arg call, so a percent sign inside a value is not taken
      // for a placeholder. The code appears both in the marker and in the body, and the body text
      // later shows whose document ended up in a message or a file.
      f.write(ToCp1250(U("<HTML><HEAD><TITLE>%1</TITLE></HEAD>\r\n<!-- EMAIL KONTRAHENTA: %2 -->\r\n"
                         "<!-- KOD KONTRAHENTA: %3 -->\r\n<BODY>Dokument dla %3</BODY></HTML>\r\n")
                           .arg(U(docs[i].title), U(docs[i].email), U(docs[i].code))));
      // The entry begins with the same four digits as the file name, for example "[0002] BETA" for
      // _zest00021.htm. The whole list is filled before the first document is shown.
      BrowseF->AddDocument("[" + number + "] " + U(docs[i].code));
    }
    BrowseF->ShowDocument(774, 1, QDir(Vars().WorkDir).filePath("_zest00011.htm"), 0);
  }
};

TEST_F(PreviewMail, APrintoutIsSentByMailFromThePreview) {
  LocalSmtpServer server;
  ASSERT_TRUE(server.Start());
  // The server's own CA file is handed to the mail code before anything is sent, since the
  // connection is switched to TLS by STARTTLS.
  SetMailTrustedCa(server.CaFile());
  // Records the program's message boxes, which are checked through texts(); it has to exist before
  // Run starts.
  ScriptedUser user;
  const QString expectedBox = U("Wydruk został wysłany");
  bool enabled = false;
  modalAnswers.push_back([](QWidget *w) {
    auto *form = qobject_cast<TfrmSend *>(w);
    if (form == nullptr) {
      ADD_FAILURE() << "the mail form was expected, not " << w->metaObject()->className();
      w->close();
      return;
    }
    // A semicolon separates the addresses; both become recipients of one message, as the checks on
    // the message count and on rcpt show. The format is left as it stands, and the pages go out as
    // HTML.
    form->Email->setText("a@x.pl;b@y.pl");
    form->btWyslij->click();
  });
  Run({}, [&] {
    UseOwnServer(server);
    ShowPrintout();
    // The button's state is copied into a local variable while the preview is open, because it is
    // checked only after the run.
    enabled = BrowseF->SendBtn->isEnabled();
    BrowseF->SendBtn->trigger();
    BrowseF->close();
  });
  // Without the first idle moment the steps did not take place, and the later checks would only
  // report consequences of that.
  ASSERT_TRUE(firstIdle);
  EXPECT_TRUE(enabled);
  EXPECT_EQ(modalsAnswered, 1);
  EXPECT_EQ(user.texts(), QStringList({expectedBox}));
  const QJsonArray messages = server.Messages();
  ASSERT_EQ(messages.size(), 1);
  const QJsonObject m = messages[0].toObject();
  EXPECT_EQ(m["rcpt"].toArray(), QJsonArray({"a@x.pl", "b@y.pl"}));
  EXPECT_EQ(m["subject"].toString(), "Przelewy a i l");
  const QJsonArray parts = m["parts"].toArray();
  // The text of the message comes first, then one attachment for each page file.
  ASSERT_EQ(parts.size(), 3);
  EXPECT_TRUE(
      parts[0].toObject()["text"].toString().contains(U("E-mail wysłany z programu RIZUVODIZ w.4.01, http")));
  EXPECT_EQ(parts[1].toObject()["filename"].toString(), "_zest00011.htm");
  EXPECT_EQ(parts[2].toObject()["filename"].toString(), "_zest00012.htm");
}

TEST_F(PreviewMail, AsPdfThePrintoutGoesAsOneProtectedPdf) {
  LocalSmtpServer server;
  ASSERT_TRUE(server.Start());
  SetMailTrustedCa(server.CaFile());
  ScriptedUser user;
  modalAnswers.push_back([](QWidget *w) {
    auto *form = qobject_cast<TfrmSend *>(w);
    if (form == nullptr) {
      ADD_FAILURE() << "the mail form was expected, not " << w->metaObject()->className();
      w->close();
      return;
    }
    form->Email->setText("a@x.pl");
    // Index 1 is PDF, and index 2 in the next test is signed PDF.
    form->cmbFormat->setCurrentIndex(1);
    form->btWyslij->click();
  });
  Run({}, [&] {
    UseOwnServer(server);
    ShowPrintout();
    BrowseF->SendBtn->trigger();
    BrowseF->close();
  });
  ASSERT_TRUE(firstIdle);
  EXPECT_EQ(user.texts(), QStringList({U("Wydruk został wysłany")}));
  const QJsonArray messages = server.Messages();
  ASSERT_EQ(messages.size(), 1);
  const QJsonArray parts = messages[0].toObject()["parts"].toArray();
  // The text and a single attachment: both pages are in one PDF file.
  ASSERT_EQ(parts.size(), 2);
  const QJsonObject pdf = parts[1].toObject();
  EXPECT_TRUE(pdf["filename"].toString().endsWith(".pdf")) << pdf["filename"].toString().toStdString();
  EXPECT_TRUE(pdf["text"].toString().startsWith("%PDF-"));
  // The /Encrypt entry marks a protected PDF and stands in the file unencrypted itself, so it can
  // be searched for in the raw bytes.
  EXPECT_TRUE(pdf["text"].toString().contains("/Encrypt"));
}

TEST_F(PreviewMail, AsASignedPdfThePrintoutCarriesASignatureThatVerifies) {
  SoftHsmTokens tokens;
  // An empty result means the token was made; a failure comes back as text, which the assertion
  // then prints.
  ASSERT_EQ(tokens.Add("Karta", "/CN=Jan Kowalski/O=Firma"), "");
  LocalSmtpServer server;
  ASSERT_TRUE(server.Start());
  SetMailTrustedCa(server.CaFile());
  ScriptedUser user;
  modalAnswers.push_back([](QWidget *w) {
    if (auto *form = Expect<TfrmSend>(w)) {
      form->Email->setText("a@x.pl");
      form->cmbFormat->setCurrentIndex(2);
      form->btWyslij->click();
    }
  });
  // The second answer is for the signing dialog, which opens after the mail form; the answers are
  // used in the order they were queued.
  modalAnswers.push_back([](QWidget *w) {
    if (auto *signing = Expect<TfrmPodpisPDF>(w)) {
      signing->edPin->setText(SoftHsmTokens::kPin);
      signing->btnOK->click();
    }
  });
  Run({}, [&] {
    UseOwnServer(server);
    PMainF->settings().WriteUserString("eDeklaracja", "PodpisDLL", 1, SoftHsmTokens::kModule);
    ShowPrintout();
    BrowseF->SendBtn->trigger();
    BrowseF->close();
  });
  ASSERT_TRUE(firstIdle);
  EXPECT_EQ(modalsAnswered, 2);
  // The list is compared in order: the reminder about the card comes first, the confirmation last.
  EXPECT_EQ(user.texts(),
            QStringList({U("Upewnij się, czy karta z certyfikatem jest podłączona do komputera!"),
                         U("Wydruk został wysłany")}))
      << user.texts().join('|').toStdString();
  const QJsonArray messages = server.Messages();
  ASSERT_EQ(messages.size(), 1);
  const QJsonArray parts = messages[0].toObject()["parts"].toArray();
  ASSERT_EQ(parts.size(), 2);
  const QString pdf = SaveAttachment(parts[1].toObject(), root.filePath("podpisany.pdf"));
  // The signature is checked by an outside tool on the attachment as it was received, so damage
  // done on the way through the mail would show as well.
  const auto [check, code] = RunTool("pdfsig", {pdf});
  EXPECT_EQ(code, 0) << check.toStdString();
  EXPECT_EQ(check.count("Signature #"), 1) << check.toStdString();
  EXPECT_TRUE(check.contains("Signature is Valid.")) << check.toStdString();
  EXPECT_TRUE(check.contains("Common Name: Jan Kowalski")) << check.toStdString();
  // This line of pdfsig means that the signature covers the whole file, so nothing was added to
  // the PDF after signing.
  EXPECT_TRUE(check.contains("Total document signed")) << check.toStdString();
  // The signed format is not protected, unlike the plain PDF of the previous test.
  EXPECT_FALSE(parts[1].toObject()["text"].toString().contains("/Encrypt"));
}

// A run of three documents mailed each to the address in its page, as PDF: one message each, with
// the PDF of that very document.
TEST_F(PreviewMail, EachDocumentOfARunIsMailedToItsContractor) {
  LocalSmtpServer server;
  ASSERT_TRUE(server.Start());
  SetMailTrustedCa(server.CaFile());
  ScriptedUser user;
  QString log;
  modalAnswers.push_back([&log](QWidget *w) {
    if (auto *form = Expect<TfrmSendAllFakt>(w)) {
      form->cmbFormat->setCurrentIndex(1);
      form->btWyslij->click();
      // The log is copied while the form still exists. By the time the click returns the whole run
      // is expected to be sent, so the line of the third document is already there.
      log = form->memLog->toPlainText();
      form->Button2->click();
    }
  });
  bool shown = false;
  Run({}, [&] {
    UseOwnServer(server);
    ShowRun({{"Faktura 1/2024", "alfa@x.pl", "ALFA"},
             {"Faktura 2/2024", "beta@y.pl", "BETA"},
             {"Faktura 3/2024", "gamma@z.pl", "GAMMA"}});
    shown = BrowseF->SendAllBtn->isVisible() && BrowseF->SendAllBtn->isEnabled();
    BrowseF->SendAllBtn->trigger();
    BrowseF->close();
  });
  ASSERT_TRUE(firstIdle);
  EXPECT_TRUE(shown);
  // The summary counts sent and skipped documents; all three have an address in their page, so
  // none is skipped.
  EXPECT_EQ(user.texts(), QStringList({U("Wysyłanie e-maili zakończone.\nWysłano: 3\nPominięto: 0")}));
  EXPECT_TRUE(log.contains("Faktura 3/2024 > OK")) << log.toStdString();
  const QJsonArray messages = server.Messages();
  ASSERT_EQ(messages.size(), 3);
  const char *to[] = {"alfa@x.pl", "beta@y.pl", "gamma@z.pl"};
  const char *code[] = {"ALFA", "BETA", "GAMMA"};
  // Messages are expected in the order of the documents: i = 1 must be the one to BETA with the
  // subject "Faktura 2/2024".
  for (int i = 0; i < 3; ++i) {
    const QJsonObject m = messages[i].toObject();
    EXPECT_EQ(m["rcpt"].toArray(), QJsonArray({to[i]}));
    EXPECT_EQ(m["subject"].toString(), QStringLiteral("Faktura %1/2024").arg(i + 1));
    const QJsonArray parts = m["parts"].toArray();
    ASSERT_EQ(parts.size(), 2);
    const QString pdf = SaveAttachment(parts[1].toObject(), root.filePath(QStringLiteral("%1.pdf").arg(i)));
    // The dash makes pdftotext write to standard output, which is what RunTool reads. Finding the
    // contractor's code in the text proves that the PDFs were not swapped between recipients.
    EXPECT_TRUE(RunTool("pdftotext", {pdf, "-"}).first.contains(QStringLiteral("Dokument dla ") + code[i]))
        << i;
  }
}

// Saving the run twice, as HTML and as PDF, into a folder typed with quotes and a trailing
// separator: one file of each kind in every contractor's folder, each with its own document.
TEST_F(PreviewMail, EachDocumentOfARunIsSavedInItsContractorsFolder) {
  ScriptedUser user;
  const QString target = root.filePath("wydruki");
  QDir().mkpath(target);
  // Queues one answer for each of the two saves. Target and format are captured by value, since
  // the answers run long after the loop has ended.
  for (int format : {0, 1})
    modalAnswers.push_back([target, format](QWidget *w) {
      if (auto *form = Expect<TfrmSaveAllFakt>(w)) {
        form->dirTarget->setText("\"" + target + "/\"");
        form->cmbFormat->setCurrentIndex(format);
        form->btnSave->click();
      }
    });
  Run({}, [&] {
    // A slash cannot stand in a file name, so "Faktura 1/2024" is saved as "Faktura 1-2024"; the
    // third title has none and stays as it is.
    ShowRun({{"Faktura 1/2024", "alfa@x.pl", "ALFA"},
             {"Faktura 2/2024", "beta@y.pl", "BETA"},
             {"Faktura", "gamma@z.pl", "GAMMA"}});
    // The first save takes the HTML answer and the second the PDF answer, into the same folders.
    BrowseF->miSaveAll->trigger();
    BrowseF->miSaveAll->trigger();
    BrowseF->close();
  });
  ASSERT_TRUE(firstIdle);
  EXPECT_EQ(modalsAnswered, 2);
  EXPECT_EQ(user.texts(), QStringList({U("Zapisywanie zakończone."), U("Zapisywanie zakończone.")}));
  QStringList all;
  // Sorting by name at both levels makes the list independent of the file system's order.
  for (const QFileInfo &folder : QDir(target).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name))
    for (const QString &f : QDir(folder.filePath()).entryList(QDir::Files, QDir::Name))
      all << folder.fileName() + "/" + f;
  // Three documents in two formats give six files, and an additional file in a contractor's folder
  // would fail the comparison too.
  EXPECT_EQ(all, QStringList({"ALFA/Faktura 1-2024.htm", "ALFA/Faktura 1-2024.pdf", "BETA/Faktura 2-2024.htm",
                              "BETA/Faktura 2-2024.pdf", "GAMMA/Faktura.htm", "GAMMA/Faktura.pdf"}));
  QFile html(target + "/BETA/Faktura 2-2024.htm");
  ASSERT_TRUE(html.open(QIODevice::ReadOnly));
  EXPECT_TRUE(html.readAll().contains("Dokument dla BETA"));
  const QString pdf = target + "/GAMMA/Faktura.pdf";
  EXPECT_TRUE(RunTool("pdftotext", {pdf, "-"}).first.contains("Dokument dla GAMMA"));
}

// Saved as signed PDF files: the signing dialog once for the run, and every saved file verifies.
TEST_F(PreviewMail, ARunSavedAsSignedPdfFilesHasEveryFileSigned) {
  SoftHsmTokens tokens;
  ASSERT_EQ(tokens.Add("Karta", "/CN=Jan Kowalski/O=Firma"), "");
  ScriptedUser user;
  const QString target = root.filePath("podpisane");
  QDir().mkpath(target);
  modalAnswers.push_back([target](QWidget *w) {
    if (auto *form = Expect<TfrmSaveAllFakt>(w)) {
      form->dirTarget->setText(target);
      form->cmbFormat->setCurrentIndex(2);
      form->btnSave->click();
    }
  });
  modalAnswers.push_back([](QWidget *w) {
    if (auto *signing = Expect<TfrmPodpisPDF>(w)) {
      signing->edPin->setText(SoftHsmTokens::kPin);
      signing->btnOK->click();
    }
  });
  Run({}, [&] {
    PMainF->settings().WriteUserString("eDeklaracja", "PodpisDLL", 1, SoftHsmTokens::kModule);
    ShowRun({{"Faktura 1", "alfa@x.pl", "ALFA"}, {"Faktura 2", "beta@y.pl", "BETA"}});
    BrowseF->miSaveAll->trigger();
    BrowseF->close();
  });
  ASSERT_TRUE(firstIdle);
  // One save form and one signing dialog for two documents: the PIN is not asked for again with
  // the second file.
  EXPECT_EQ(modalsAnswered, 2);
  EXPECT_EQ(user.texts(),
            QStringList({U("Upewnij się, czy karta z certyfikatem jest podłączona do komputera!"),
                         U("Zapisywanie zakończone.")}))
      << user.texts().join('|').toStdString();
  // Each file is verified by itself, because a signature in the first says nothing about the
  // second.
  for (const char *file : {"ALFA/Faktura 1.pdf", "BETA/Faktura 2.pdf"}) {
    const auto [check, code] = RunTool("pdfsig", {target + "/" + file});
    EXPECT_EQ(code, 0) << file << ": " << check.toStdString();
    EXPECT_TRUE(check.contains("Signature is Valid.")) << file << ": " << check.toStdString();
  }
}

TEST_F(PreviewMail, WithoutAServerTheCommandSaysWhereToSetItUp) {
  ScriptedUser user;
  const QString expectedBox = kMissingMailServer;
  Run({}, [&] {
    // No host is written here, which leaves the program without a mail server.
    PMainF->settings().WriteUserBool("SMTP", "ZT", 1, false);
    ShowPrintout();
    BrowseF->SendBtn->trigger();
    BrowseF->close();
  });
  ASSERT_TRUE(firstIdle);
  // The mail form must not open at all. The message itself goes to the scripted user and is not
  // counted among the modal windows.
  EXPECT_EQ(modalsAnswered, 0);
  EXPECT_EQ(user.texts(), QStringList({expectedBox}));
}

} // namespace
