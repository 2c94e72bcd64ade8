/*
 * Sends the current printout, one document or a whole run, as a single message with attachments.
 * FormShow fills the fields from the settings and the page title; btWyslijClick checks the
 * connection and the PDF callbacks, builds the message with the files from Attachments and hands
 * it to the SMTP client. Failures thrown on the way and those reported by the client end in the
 * same closing code. sending_ is set for that whole time and blocks a second send and closing,
 * while stop_ carries the user's wish to break off.
 */
#include "documents/ui/send_dialog.h"

#include "documents/preview_files.h"
#include "documents/ui/mail_dialog_parts.h"
#include "foundation/messages.h"
#include "foundation/polish_text.h"
#include "foundation/settings.h"
#include "foundation/system_helpers.h"
#include "platform/error.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace dz {

namespace {
const QString kSmtp = QStringLiteral("SMTP");
} // namespace

// Holds its own copy of the printout and a reference to the settings, which must outlive the
// dialog. The last step is FormShow, which writes into the widgets made above it.
TfrmSend::TfrmSend(const MailPrintout &printout, Settings &settings, QWidget *parent)
    : QDialog(parent), printout_(printout), settings_(settings) {
  setObjectName(QStringLiteral("frmSend"));
  setWindowTitle(QStringLiteral("Wysyłanie wydruku"));
  Email = new QLineEdit(QStringLiteral("@"), this);
  Email->setObjectName(QStringLiteral("Email"));
  eCC = new QLineEdit(this);
  eCC->setObjectName(QStringLiteral("eCC"));
  Temat = new QLineEdit(this);
  Temat->setObjectName(QStringLiteral("Temat"));
  Opis = new QPlainTextEdit(this);
  Opis->setObjectName(QStringLiteral("Opis"));
  cmbFormat = NewMailFormatBox(this);
  chkMailConfirm = new QCheckBox(QStringLiteral("Żądanie potwierdzenia"), this);
  chkMailConfirm->setObjectName(QStringLiteral("chkMailConfirm"));
  btWyslij = new QPushButton(QStringLiteral("&Wyślij"), this);
  btWyslij->setObjectName(QStringLiteral("btWyslij"));
  Button3 = new QPushButton(QStringLiteral("&Przerwij"), this);
  Button3->setObjectName(QStringLiteral("Button3"));
  Button3->setEnabled(false);
  Button2 = new QPushButton(QStringLiteral("&Zamknij"), this);
  Button2->setObjectName(QStringLiteral("Button2"));
  ProgressBar = new QProgressBar(this);
  ProgressBar->setRange(0, 100);
  ProgressBar->setValue(0);
  StatusBar = new QStatusBar(this);
  StatusBar->setSizeGripEnabled(false);

  auto *form = new QFormLayout;
  form->addRow(QStringLiteral("Adres DO"), Email);
  form->addRow(QStringLiteral("DW"), eCC);
  form->addRow(QStringLiteral("Temat"), Temat);
  form->addRow(QStringLiteral("Opis"), Opis);
  form->addRow(QStringLiteral("Format"), cmbFormat);
  form->addRow(QString(), chkMailConfirm);
  auto *buttons = new QHBoxLayout;
  buttons->addWidget(btWyslij);
  buttons->addWidget(Button3);
  buttons->addWidget(Button2);
  auto *layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(ProgressBar);
  layout->addLayout(buttons);
  layout->addWidget(StatusBar);

  connect(btWyslij, &QPushButton::clicked, this, [this] { btWyslijClick(); });
  // After a refusal a corrected address may be sent.
  for (QLineEdit *address : {Email, eCC})
    connect(address, &QLineEdit::textEdited, this, [this] {
      // Typing during a send must not turn the button back on. The signal is textEdited, so
      // setting the text from code does not count as a correction.
      if (!sending_)
        btWyslij->setEnabled(true);
    });
  connect(Button3, &QPushButton::clicked, this, [this] { Button3Click(); });
  connect(Button2, &QPushButton::clicked, this, [this] { reject(); });
  FormShow();
}

void TfrmSend::FormShow() {
  ShowMailFormats(*cmbFormat, MailFormats(), settings_);
  chkMailConfirm->setChecked(
      settings_.ReadUserBool(QStringLiteral("Send"), QStringLiteral("MailConfirm"), 1, false));
  // The server values are a snapshot taken here; later changes to the settings need another
  // FormShow.
  server_ = ReadSmtpServer(settings_, printout_.productPrefix, printout_.firmName);
  eCC->clear();
  Email->setText(settings_.ReadUserString(kSmtp, QStringLiteral("EmailToSend"), 1, QStringLiteral("@")));
  // The subject gets the title as it stands and the description gets it in upper case; the user
  // can change both before sending.
  const QString title = ReadPageTitle(printout_.pageFile);
  Temat->setText(title);
  Opis->setPlainText(QStringLiteral("W załączniku: ") + UpperCasePL(title));
  StatusBar->showMessage(QStringLiteral("Rozłączony"));
}

TransferEvents TfrmSend::Events() {
  // The handler from MailDialogEvents is moved into the new one and runs first, so its own display
  // is kept. The new handler captures this, so the events must not outlive the dialog.
  TransferEvents e = MailDialogEvents(*StatusBar, *ProgressBar, expected_, stop_);
  // After the connection ends the message may be sent again or the window closed.
  e.disconnected = [this, shown = std::move(e.disconnected)] {
    shown();
    btWyslij->setEnabled(true);
    Button2->setEnabled(true);
  };
  return e;
}

// Makes the files to attach and sets expected to their size plus a tenth, for example 22000 for
// 20000 bytes. Format 0 attaches the page files themselves, the other formats a PDF made from each
// source. The caller must have checked that savePdf is set, since it is called here without a
// test.
QList<MailAttachment> TfrmSend::Attachments(int format, int64_t &expected) {
  expected = 0;
  QStringList files;
  if (format == 0) {
    files = PrintoutPageFiles(printout_);
  } else {
    const MailPdfOutput &pdf = PdfOutputForMail();
    // One document: one PDF of the printout; a run: a PDF of each document's first page file, and
    // of each page file when the pages were counted.
    QStringList sources;
    if (printout_.runItems.isEmpty()) {
      sources << printout_.pageFile;
    } else {
      // Sources are ordered by document and then by page, with pages counted from 1: two items
      // with pages at 3 give six PDFs, and with pages at 0 they give two.
      for (const QString &item : printout_.runItems) {
        const QString first = SelectDocumentFile(printout_.pageFile, item);
        if (printout_.pages > 0)
          for (int page = 1; page <= printout_.pages; ++page)
            sources << SelectPageFile(first, page);
        else
          sources << first;
      }
    }
    for (const QString &source : sources) {
      const QString made = pdf.savePdf(source, format == 2, false);
      // One failed signature, or no sign callback, stops the whole message: the error reaches
      // btWyslijClick before anything is sent.
      if (format == 2 && !(pdf.sign && pdf.sign(made)))
        throw Error(QStringLiteral("Nie udało się podpisać dokumentu"));
      files << made;
    }
  }
  for (const QString &f : files)
    expected += QFileInfo(f).size();
  expected = std::llround(double(expected) * 1.1);
  QList<MailAttachment> attachments = AttachFiles(files);
  // The recipient sees the document's name, not the preview's scratch file.
  if (format > 0)
    for (qsizetype i = 0; i < attachments.size(); ++i)
      attachments[i].fileName = PrintoutPdfName(printout_.kind, int(i), int(attachments.size()));
  return attachments;
}

void TfrmSend::btWyslijClick() {
  // sending_ is tested first, so a click during a send does not even try the connection.
  if (sending_ || !ConnectInternet())
    return;
  settings_.WriteUserBool(QStringLiteral("Send"), QStringLiteral("MailConfirm"), 1,
                          chkMailConfirm->isChecked());
  const int format = cmbFormat->currentIndex();
  const MailPdfOutput &pdf = PdfOutputForMail();
  // The PDF formats need both callbacks and a passed printer check. Attachments relies on this
  // test when it calls savePdf.
  if (format > 0 && (!pdf.checkPrinter || !pdf.savePdf || !pdf.checkPrinter()))
    return;
  if (format == 2 && (!pdf.askSignature || !pdf.askSignature()))
    return;
  sending_ = true;
  stop_ = false;
  QApplication::setOverrideCursor(Qt::BusyCursor);
  btWyslij->setEnabled(false);
  Button2->setEnabled(false);
  Button3->setEnabled(true);
  // Three outcomes are told apart below: sent, aborted, and failed with a text. An Error thrown
  // while the message is being built leaves sent and aborted false, so it is reported as a
  // failure.
  bool sent = false;
  QString failure;
  bool aborted = false;
  try {
    MailMessage m;
    m.subject = StripPolishLetters(Temat->text());
    m.fromAddress = server_.email.isEmpty() ? QStringLiteral("@") : server_.email;
    m.fromName = StripPolishLetters(server_.name);
    if (chkMailConfirm->isChecked())
      m.receiptTo = m.fromAddress;
    m.to = ParseRecipients(Email->text());
    m.cc = ParseRecipients(eCC->text());
    // Only the main address is required; an empty eCC is fine.
    if (m.to.isEmpty())
      throw Error(QStringLiteral("nieprawidłowy adres e-mail: ") + Email->text().trimmed());
    m.date = QDateTime::currentDateTime();
    m.body = PrintoutMailBody(Opis->toPlainText().split(QLatin1Char('\n')), 69,
                              ProgramLine(printout_.productPrefix, printout_.makerPage), server_.relay);
    // Must come before Events() is called, because it fills expected_, which the progress display
    // is given.
    m.attachments = Attachments(format, expected_);
    const QByteArray wire = BuildMailMessage(m);
    // The copy recipients are passed to the server together with the main ones, in one list.
    const SmtpResult r = SmtpClientFor(server_).Send(m.fromAddress, m.to + m.cc, wire, Events());
    sent = r.ok;
    aborted = r.aborted;
    failure = r.errorText;
  } catch (const Error &e) {
    failure = e.text();
  }
  QApplication::restoreOverrideCursor();
  Button3->setEnabled(false);
  // Has to be cleared before accept(), since done() returns at once while it is set.
  sending_ = false;
  if (sent) {
    InfoMsg(QStringLiteral("Wydruk został wysłany"));
    accept();
    return;
  }
  // A send that the client reports as aborted gets no message.
  if (!aborted)
    InfoMsg(QStringLiteral("Przerwano wysyłanie wydruku (") + failure + QLatin1Char(')'));
  // Sending stays off until one of the address fields is edited, even though the disconnected
  // handler may have enabled the button in the meantime.
  btWyslij->setEnabled(false);
  Button2->setEnabled(true);
}

// Sets the flag and shows the state at once; the window stays busy until Send returns to
// btWyslijClick.
void TfrmSend::Button3Click() {
  StatusBar->showMessage(QStringLiteral("Przerwany"));
  Button3->setEnabled(false);
  stop_ = true;
}

void TfrmSend::done(int result) {
  if (sending_)
    return; // the running send ends first ("&Przerwij")
  // Stored on sending and on cancelling alike. The confirmation box is not among these:
  // btWyslijClick saves it, so a change made without trying to send is not kept.
  settings_.WriteUserString(kSmtp, QStringLiteral("EmailToSend"), 1, Email->text());
  // The same key is written by the dialog that mails each document separately, so the two share
  // the last chosen format.
  settings_.WriteUserInteger(kSmtp, QStringLiteral("Format"), 1, cmbFormat->currentIndex());
  settings_.WriteUserString(kSmtp, QStringLiteral("CCToSend"), 1, eCC->text());
  QDialog::done(result);
}

} // namespace dz
