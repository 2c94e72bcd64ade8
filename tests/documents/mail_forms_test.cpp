// The mail and save-all forms of the preview against a real mail server on loopback: a printout
// of two page files sent as HTML to two recipients (subject, body lines in ISO 8859-2, the program
// line and the relay's notice), a refusal after DATA told by the server's line and never as
// success, the per-document run (a document without an address skipped, a filled "Adres DO", the
// page itself as the body), and the save-all run kept inside its target folder.
#include "documents/mail_sending.h"
#include "documents/ui/save_all_dialog.h"
#include "documents/ui/send_all_dialog.h"
#include "documents/ui/send_dialog.h"

#include "foundation/codepage.h"
#include "foundation/polish_text.h"
#include "foundation/progvars.h"
#include "foundation/settings.h"
#include "foundation/system_helpers.h"
#include "foundation/user_secrets.h"
#include "platform/error.h"
#include "support/scripted_user.h"
#include "support/smtp_server.h"

#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

using namespace dz;
using dz::test::LocalSmtpServer;

QString U(const char *s) {
  return QString::fromUtf8(s);
}

const QString kMaker = QStringLiteral("https://www.producent.example.pl");

// Runs the forms against a server on loopback, with a temporary folder as the program's main
// folder. The ScriptedUser member gathers the messages the forms show, which the tests read back
// through texts() and shown().
class MailFormsTest : public ::testing::Test {
protected:
  // The order matters: the variables are reset before they are filled, the folders and the user's
  // number are in place before the user's files are opened, and the server runs before OwnServer
  // asks for its port. If the server fails to start, the assertion ends SetUp and the test's body
  // is not run.
  void SetUp() override {
    ResetProgramVars();
    QDir(dir.path()).mkpath("BIN");
    QDir(dir.path()).mkpath("work");
    Vars().MainDir = dir.path();
    Vars().WorkDir = dir.filePath("work");
    Vars().UserNo = 1;
    settings.OpenUserFiles(1);
    // The forms are told there is an internet connection, so the result doesn't depend on the
    // machine's network.
    SetInternetProbe([] { return true; });
    ASSERT_TRUE(server.Start());
    SetMailTrustedCa(server.CaFile());
    OwnServer();
  }
  void TearDown() override {
    // The trusted certificate and the probe are set outside the fixture and would outlive it, so
    // both are put back to empty for the tests that follow.
    SetMailTrustedCa({});
    SetInternetProbe({});
    settings.CloseUserFiles();
    ResetProgramVars();
  }
  // The user's own server with its login.
  void OwnServer() {
    // False picks the user's own server; the relay test below sets it to true.
    settings.WriteUserBool("SMTP", "ZT", 1, false);
    settings.WriteUserString("SMTP", "Host", 1, "127.0.0.1");
    settings.WriteUserString("SMTP", "Port", 1, QString::number(server.Port()));
    settings.WriteUserString("SMTP", "User", 1, LocalSmtpServer::kUser);
    settings.WriteUserBool("SMTP", "Auth", 1, true);
    settings.WriteUserString("SMTP", "Email", 1, "biuro@firma.pl");
    settings.WriteUserString("SMTP", "Name", 1, U("Biuro Łącki"));
    // The password goes in through the secrets' own function, not as a plain setting like the
    // values above.
    WriteUserSecret(settings, "SMTP", "Password", LocalSmtpServer::kPassword);
  }
  // The document's number has four digits and the page's number follows at once: document 1, page
  // 2 is _zest00012.htm, and document 5, page 1 is _zest00051.htm.
  QString Page(int n, int p) const {
    return QDir(Vars().WorkDir)
        .filePath(QStringLiteral("_zest%1%2.htm").arg(n, 4, 10, QLatin1Char('0')).arg(p));
  }
  // `extra` lands between the head and the body, where the tests put the marks for the
  // contractor's address and code. Neither `extra` nor `title` may hold a place marker such as %1,
  // because the later arg(n) would fill it in. The assertion ends just this helper, not the
  // calling test.
  void WritePage(int n, int p, const QString &extra = {}, const QString &title = {}) {
    QFile f(Page(n, p));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(ToCp1250(
        QStringLiteral("<HTML><HEAD><TITLE>%1</TITLE></HEAD>\r\n%2\r\n<BODY>Strona %3.%4</BODY></HTML>\r\n")
            .arg(title.isEmpty() ? U("Zestawienie płatności") : title, extra)
            .arg(n)
            .arg(p)));
  }
  // The page file is always the first page of document 1; a test with another page replaces it
  // afterwards. An empty `run` stands for a single printout, a filled one lists the documents of a
  // run.
  MailPrintout Printout(int kind, int pages, const QStringList &run = {}) const {
    MailPrintout p;
    p.kind = kind;
    p.pageFile = Page(1, 1);
    p.pages = pages;
    p.runItems = run;
    p.productPrefix = QStringLiteral("RIzuvodiz");
    p.firmName = QStringLiteral("Firma");
    p.makerPage = kMaker;
    return p;
  }
  static QStringList Run(int n) {
    QStringList items;
    for (int i = 1; i <= n; ++i)
      items << QStringLiteral("[%1] Dokument").arg(i, 4, 10, QLatin1Char('0'));
    return items;
  }

  // Declared first and so destroyed last: the settings and the server are gone before the folder
  // with their files is deleted.
  QTemporaryDir dir;
  Settings settings;
  ScriptedUser user;
  LocalSmtpServer server;
};

TEST_F(MailFormsTest, APrintoutOfTwoPagesGoesToTwoRecipientsAsHtml) {
  WritePage(1, 1);
  WritePage(1, 2);
  // The form takes its subject and text from the page's title, so the pages have to be written
  // before it is made.
  TfrmSend form(Printout(774, 2), settings);
  EXPECT_EQ(form.Temat->text(), U("Zestawienie płatności"));
  EXPECT_EQ(form.Opis->toPlainText(), U("W załączniku: ZESTAWIENIE PŁATNOŚCI"));
  // The blanks around the list and the semicolon inside it are part of the test: the server must
  // still see two separate recipients.
  form.Email->setText(" a@x.pl;b@y.pl ");
  form.cmbFormat->setCurrentIndex(0);
  form.btWyslijClick();
  EXPECT_EQ(form.result(), QDialog::Accepted);
  EXPECT_EQ(user.texts(), QStringList({U("Wydruk został wysłany")}));

  const QJsonArray messages = server.Messages();
  ASSERT_EQ(messages.size(), 1);
  const QJsonObject m = messages[0].toObject();
  EXPECT_EQ(m["rcpt"].toArray(), QJsonArray({"a@x.pl", "b@y.pl"}));
  // The subject and the sender's name lose their Polish letters (płatności becomes platnosci,
  // Łącki becomes Lacki), while the body keeps them and names its character set.
  EXPECT_EQ(m["subject"].toString(), "Zestawienie platnosci");
  EXPECT_EQ(m["from"].toString(), "\"Biuro Lacki\" <biuro@firma.pl>");
  const QJsonArray parts = m["parts"].toArray();
  // One part for the text and one for each of the two pages.
  ASSERT_EQ(parts.size(), 3);
  EXPECT_EQ(parts[0].toObject()["charset"].toString(), "iso-8859-2");
  EXPECT_EQ(parts[0].toObject()["text"].toString(),
            U("W załączniku: ZESTAWIENIE PŁATNOŚCI\r\n") + QString(69, '-') +
                U("\r\nE-mail wysłany z programu RIZUVODIZ w.4.01, ") + kMaker + "\r\n");
  EXPECT_EQ(parts[1].toObject()["filename"].toString(), "_zest00011.htm");
  EXPECT_EQ(parts[2].toObject()["filename"].toString(), "_zest00012.htm");
  EXPECT_TRUE(parts[2].toObject()["text"].toString().contains("Strona 1.2"));
  // The recipients typed in are kept in the user's settings after the send.
  EXPECT_EQ(settings.ReadUserString("SMTP", "EmailToSend", 1, {}).trimmed(), "a@x.pl;b@y.pl");
}

// The relay: its host and domain from program.ini, its password a program secret; the body ends
// with the notice. Without them (and no own host) the commands stop with the missing-server text.
TEST_F(MailFormsTest, TheRelayComesFromTheSettingsAndItsBodyEndsWithTheNotice) {
  settings.WriteUserBool("SMTP", "ZT", 1, true);
  // At this point the user's own host is still filled in, but with the relay chosen it does not
  // count.
  EXPECT_TRUE(MailServerMissing(settings));
  settings.WriteProgramString("SMTP", kRelayHostKey, "127.0.0.1");
  settings.WriteProgramString("SMTP", kRelayDomainKey, "poczta.example.pl");
  EXPECT_FALSE(MailServerMissing(settings));
  // The address is the product prefix at the relay's domain and the name is prefix/firm. The port
  // is 25, not the one OwnServer stored for the user's own server.
  const SmtpServerValues v = ReadSmtpServer(settings, "RIzuvodiz", "Firma");
  EXPECT_EQ(v.email, "RIzuvodiz@poczta.example.pl");
  EXPECT_EQ(v.name, "RIzuvodiz/Firma");
  EXPECT_EQ(v.port, 25);
  EXPECT_TRUE(v.auth);
  const QByteArray body = PrintoutMailBody({"Opis"}, 69, "linia", true);
  // The bytes \xCA and \xC6 are Ę and Ć in ISO 8859-2. The line of 69 dashes parts the text from
  // the program line; the notice has its own two lines of 67.
  EXPECT_EQ(body, "Opis\r\n" + QByteArray(69, '-') + "\r\nlinia\r\n" + QByteArray(67, '-') +
                      "\r\nPROSZ\xCA NA NIEGO NIE ODPOWIADA\xC6\r\n" + QByteArray(67, '-') + "\r\n");
  settings.WriteUserBool("SMTP", "ZT", 1, false);
  // A host of blanks alone counts as no host.
  settings.WriteUserString("SMTP", "Host", 1, " ");
  EXPECT_TRUE(MailServerMissing(settings));
}

TEST_F(MailFormsTest, ARefusalAfterDataIsTheServersLineAndNeverSuccess) {
  WritePage(1, 1);
  TfrmSend form(Printout(774, 1), settings);
  // The test server takes this address but refuses the message after DATA.
  form.Email->setText("odmowa@x.pl");
  form.btWyslijClick();
  EXPECT_NE(form.result(), QDialog::Accepted);
  // Sending again is barred after a failure until the address is edited, as the PDF test below
  // shows; the form can still be left with Button2.
  EXPECT_FALSE(form.btWyslij->isEnabled());
  EXPECT_TRUE(form.Button2->isEnabled());
  EXPECT_EQ(user.texts(),
            QStringList({U("Przerwano wysyłanie wydruku (554 5.7.1 Message refused by policy)")}));
  EXPECT_EQ(server.MessageCount(), 0);
}

// "&Przerwij" while the server never answers: the send ends at once, nothing is told, the form stays.
TEST_F(MailFormsTest, StoppingASendThatHangsShowsNothingAndKeepsTheForm) {
  WritePage(1, 1);
  TfrmSend form(Printout(774, 1), settings);
  // For this address the test server falls silent, so nothing but the stop button can end the send
  // early.
  form.Email->setText("cisza@x.pl");
  bool stopEnabled = false;
  // The timer is set before the send, because btWyslijClick returns only when the send is over and
  // the click has to come from the events handled meanwhile. The button's state is noted inside
  // the timer, since it is disabled again by the time the call returns.
  QTimer::singleShot(500, &form, [&] {
    stopEnabled = form.Button3->isEnabled();
    form.Button3->click();
  });
  QElapsedTimer clock;
  clock.start();
  form.btWyslijClick();
  EXPECT_LT(clock.elapsed(), 45000); // the server timeout would take a minute
  EXPECT_TRUE(stopEnabled);
  EXPECT_NE(form.result(), QDialog::Accepted);
  EXPECT_FALSE(form.btWyslij->isEnabled());
  EXPECT_FALSE(form.Button3->isEnabled());
  EXPECT_TRUE(user.shown().empty());
}

// The card sent as a PDF: the attachment carries the document's name, not the preview's page file;
// an address refused first is corrected and the same form sends.
TEST_F(MailFormsTest, ThePdfIsNamedAfterTheDocumentAndACorrectedAddressSends) {
  // This name does not follow Page(), so the printout's page file is replaced further down.
  const QString card = QDir(Vars().WorkDir).filePath("_ko08001.htm");
  QFile page(card);
  ASSERT_TRUE(page.open(QIODevice::WriteOnly));
  page.write(
      ToCp1250(U("<HTML><HEAD><TITLE>Pełne dane kontrahenta</TITLE></HEAD><BODY>Karta</BODY></HTML>")));
  // Closing writes out the buffered text; the form reads the title from this file.
  page.close();
  // The PDF functions are shared by the whole program. Resetting them in a destructor undoes the
  // change even when an ASSERT leaves the test early, and being declared before the form it runs
  // after the form is gone.
  struct ForgetPdf {
    ~ForgetPdf() { PdfOutputForMail() = MailPdfOutput(); }
  } forget;
  MailPdfOutput &pdf = PdfOutputForMail();
  pdf.checkPrinter = [] { return true; };
  // Stands in for the real PDF printer: it writes a few bytes to the name derived from the page
  // file and returns that name. The attachment must nevertheless be called after the page's title.
  pdf.savePdf = [](const QString &pageFile, bool, bool) {
    const QString made = PdfFileName(pageFile);
    QFile f(made);
    if (!f.open(QIODevice::WriteOnly))
      throw Error("PDF");
    f.write("%PDF-1.4\n%karta\n");
    return made;
  };
  MailPrintout printout = Printout(800, 0);
  printout.pageFile = card;
  TfrmSend form(printout, settings);
  form.cmbFormat->setCurrentIndex(1);
  // The blank makes this no address; the form refuses it before anything reaches the server.
  form.Email->setText("zly adres@x.pl");
  form.btWyslijClick();
  EXPECT_NE(form.result(), QDialog::Accepted);
  EXPECT_FALSE(form.btWyslij->isEnabled());
  EXPECT_EQ(server.MessageCount(), 0);

  form.Email->setFocus();
  // With the old text selected, the typed keys replace it. The edit enables the send button again,
  // and the send then goes through the button's own click.
  form.Email->selectAll();
  QTest::keyClicks(form.Email, "klient@x.pl");
  EXPECT_TRUE(form.btWyslij->isEnabled());
  form.btWyslij->click();
  EXPECT_EQ(form.result(), QDialog::Accepted);
  const QJsonArray messages = server.Messages();
  ASSERT_EQ(messages.size(), 1);
  const QJsonObject m = messages[0].toObject();
  EXPECT_EQ(m["rcpt"].toArray(), QJsonArray({"klient@x.pl"}));
  const QJsonArray parts = m["parts"].toArray();
  ASSERT_EQ(parts.size(), 2);
  EXPECT_EQ(parts[1].toObject()["filename"].toString(), U("Pełne dane kontrahenta.pdf"));
  // Within a run the name gets a number: 1 of 3 gives "(2)", so the position counts from zero.
  EXPECT_EQ(PrintoutPdfName(800, 1, 3), U("Pełne dane kontrahenta (2).pdf"));
}

TEST_F(MailFormsTest, RecipientsAreTrimmedAndAPieceThatIsNoAddressIsRefused) {
  // Commas and semicolons both part the list. A piece without an @ is dropped silently, whereas
  // one that has an @ but also blanks or angle brackets makes the whole list fail, as the loop
  // below checks.
  EXPECT_EQ(ParseRecipients("a@x.pl, b@y.pl;bez-malpy"), QStringList({"a@x.pl", "b@y.pl"}));
  EXPECT_EQ(ParseRecipients(" a@x.pl "), QStringList({"a@x.pl"}));
  EXPECT_TRUE(ParseRecipients("  ").isEmpty());
  for (const char *bad : {"a@x.pl;Jan <b@y.pl>", "a b@x.pl"})
    EXPECT_THROW(ParseRecipients(bad), Error) << bad;
}

TEST_F(MailFormsTest, EachDocumentOfARunGoesToItsContractorAndOneWithoutAnAddressIsSkipped) {
  for (int n = 1; n <= 5; ++n)
    WritePage(n, 1, n == 3 ? QString() : QStringLiteral("<!-- EMAIL KONTRAHENTA: k%1&#64;x.pl -->").arg(n),
              QStringLiteral("Faktura %1").arg(n));
  {
    TfrmSendAllFakt form(Printout(774, 1, Run(5)), settings);
    form.cmbFormat->setCurrentIndex(0);
    form.btWyslijClick();
    EXPECT_EQ(user.texts(), QStringList({U("Wysyłanie e-maili zakończone.\nWysłano: 4\nPominięto: 1")}));
    EXPECT_EQ(form.Sent, 4);
    EXPECT_EQ(form.Skipped, 1);
    const QStringList log = form.memLog->toPlainText().split('\n');
    EXPECT_EQ(log.value(0), U("Rozpoczęcie wysyłania"));
    EXPECT_EQ(log.value(1), "Faktura 1 > OK");
    EXPECT_EQ(log.value(3), U("Faktura 3 > Błąd: nieprawidłowy adres e-mail: "));
    EXPECT_EQ(log.mid(6),
              QStringList({U("Wysyłanie e-maili zakończone."), U("Wysłano: 4"), U("Pominięto: 1")}));
  }
  QJsonArray messages = server.Messages();
  ASSERT_EQ(messages.size(), 4);
  // Documents 1, 2, 4 and 5 were sent, so the message at index 3 is document 5.
  EXPECT_EQ(messages[3].toObject()["rcpt"].toArray(), QJsonArray({"k5@x.pl"}));
  EXPECT_EQ(messages[3].toObject()["subject"].toString(), "Faktura 5");
  EXPECT_EQ(messages[3].toObject()["parts"].toArray()[1].toObject()["filename"].toString(), "_zest00051.htm");

  // A filled "Adres DO" takes every document.
  TfrmSendAllFakt all(Printout(774, 1, Run(5)), settings);
  all.eDO->setText("zbiorczy@x.pl");
  all.btWyslijClick();
  // Document 3, skipped before for want of an address, now goes out as well.
  EXPECT_EQ(all.Sent, 5);
  messages = server.Messages();
  // The server keeps the first run's 4 messages, so the 5 of this run are at indexes 4 to 8.
  ASSERT_EQ(messages.size(), 9);
  for (int i = 4; i < 9; ++i)
    EXPECT_EQ(messages[i].toObject()["rcpt"].toArray(), QJsonArray({"zbiorczy@x.pl"}));
}

TEST_F(MailFormsTest, KindTwoSeventyCanSendThePageItselfWithTheProgramLine) {
  // The address is taken from the visible text here, not from the contractor's mark; the HTML
  // comment after it marks the place for the program line.
  WritePage(1, 1, U("Wysłano na e-mail: wlasciciel@x.pl\r\n<!--Wysłano na e-mail-->"), U("Informacja"));
  TfrmSendAllFakt form(Printout(270, 1, Run(1)), settings);
  // Kind 270 offers a fourth format, index 3, which sends the page as the mail's body.
  ASSERT_EQ(form.cmbFormat->count(), 4);
  form.cmbFormat->setCurrentIndex(3);
  form.btWyslijClick();
  EXPECT_EQ(form.Sent, 1);
  const QJsonArray messages = server.Messages();
  ASSERT_EQ(messages.size(), 1);
  const QJsonObject m = messages[0].toObject();
  EXPECT_EQ(m["rcpt"].toArray(), QJsonArray({"wlasciciel@x.pl"}));
  const QJsonArray parts = m["parts"].toArray();
  // A single part: the page is the body and nothing is attached.
  ASSERT_EQ(parts.size(), 1);
  EXPECT_EQ(parts[0].toObject()["type"].toString(), "text/html");
  const QString text = parts[0].toObject()["text"].toString();
  // The program line is put right before the mark, and the mark stays in the page.
  EXPECT_TRUE(text.contains(
      U("<hr><span style=\"font-size: xx-small\">\r\nE-mail wysłany z programu RIZUVODIZ w.4.01, ") + kMaker +
      U("\r\n</span>\r\n<!--Wysłano na e-mail-->")))
      << text.toStdString();
}

TEST_F(MailFormsTest, SavingAllStaysInsideTheTargetFolderAndKeepsEqualTitles) {
  // The code tries to climb out of the target folder and the title holds a slash; both are turned
  // into plain names, "-x" and "Faktura 1-2024". Documents 2 and 3 share code and title, so they
  // would land on the same file.
  WritePage(1, 1, "<!-- KOD KONTRAHENTA: ../x -->", "Faktura 1/2024");
  WritePage(2, 1, "<!-- KOD KONTRAHENTA: ALFA -->", "Faktura");
  WritePage(3, 1, "<!-- KOD KONTRAHENTA: ALFA -->", "Faktura");
  const QString target = dir.filePath("wyniki");
  QDir().mkpath(target);
  TfrmSaveAllFakt form(Printout(774, 1, Run(3)), settings);
  // The quotes and the closing slash are taken off before the folder is used.
  form.dirTarget->setText("\"" + target + "/\"");
  EXPECT_EQ(form.TargetFolder(), target);
  form.cmbFormat->setCurrentIndex(0);
  form.btnSaveClick();
  EXPECT_EQ(form.result(), QDialog::Accepted);
  EXPECT_EQ(user.texts(), QStringList({U("Zapisywanie zakończone.")}));
  QStringList all;
  for (const QFileInfo &fi : QDir(target).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot))
    for (const QString &f : QDir(fi.filePath()).entryList(QDir::Files))
      all << fi.fileName() + "/" + f;
  // Sorted so that the comparison doesn't hang on the order in which folders are listed. A blank
  // sorts before a dot, so "Faktura (2).htm" comes ahead of "Faktura.htm".
  all.sort();
  EXPECT_EQ(all, QStringList({"-x/Faktura 1-2024.htm", "ALFA/Faktura (2).htm", "ALFA/Faktura.htm"}));
  // This is where "../x" would have led from the target folder.
  EXPECT_FALSE(QFile::exists(dir.filePath("x")));
  EXPECT_EQ(SafeFileNameComponent(".."), "_");
  // Backslashes become dashes, the two dots shrink to one and the line end is dropped.
  EXPECT_EQ(SafeFileNameComponent("a\\..\\b\r\n"), "a-.-b");
}

} // namespace
