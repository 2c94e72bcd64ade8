/*
 * Mails each document of a preview run as its own message and keeps a log with one line per
 * document. btWyslijClick stores the choices, checks the connection and the PDF callbacks, then
 * passes the file of each run item to SendDocument, which builds the message, sends it and says
 * whether to go on. Log opens a document's line and SetLastLog replaces it with the outcome, while
 * Sent and Skipped collect the totals. stop_ is set by Button3Click and looked at between
 * documents, and running_ blocks a second start and closing.
 */
#include "documents/ui/send_all_dialog.h"

#include "documents/preview_files.h"
#include "documents/ui/mail_dialog_parts.h"
#include "foundation/files.h"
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
#include <QLabel>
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
const QString kSection = QStringLiteral("SendAllFakt");
// Serves both as the combo box entry and as the text BodyOnly compares with, so the two cannot
// drift apart.
const QString kBodyOnly = QStringLiteral("treść (bez załącznika)");
} // namespace

// Copies the printout but keeps only a reference to the settings, which must outlive the dialog.
// FormShow comes last, since it needs the widgets to exist.
TfrmSendAllFakt::TfrmSendAllFakt(const MailPrintout &printout, Settings &settings, QWidget *parent)
    : QDialog(parent), printout_(printout), settings_(settings) {
  setObjectName(QStringLiteral("frmSendAllFakt"));
  setWindowTitle(QStringLiteral("Wysyłanie wydruku"));
  cmbFormat = NewMailFormatBox(this);
  chkMailConfirm = new QCheckBox(QStringLiteral("Żądanie potwierdzenia"), this);
  eDO = new QLineEdit(this);
  eDO->setObjectName(QStringLiteral("eDO"));
  eDO->setToolTip(QStringLiteral("Adres mailowy (jeżeli pozostanie pusty, to zostanie przyjęty adres \n"
                                 "adresata danego wydruku)"));
  eCC = new QLineEdit(this);
  eCC->setObjectName(QStringLiteral("eCC"));
  eCC->setToolTip(QStringLiteral("Do wiadomości"));
  btWyslij = new QPushButton(QStringLiteral("&Wyślij"), this);
  Button3 = new QPushButton(QStringLiteral("&Przerwij"), this);
  Button3->setEnabled(false);
  Button2 = new QPushButton(QStringLiteral("&Zamknij"), this);
  ProgressBar = new QProgressBar(this);
  ProgressBarAll = new QProgressBar(this);
  for (QProgressBar *bar : {ProgressBar, ProgressBarAll}) {
    bar->setRange(0, 100);
    bar->setValue(0);
  }
  memLog = new QPlainTextEdit(this);
  memLog->setObjectName(QStringLiteral("memLog"));
  memLog->setReadOnly(true);
  StatusBar = new QStatusBar(this);
  StatusBar->setSizeGripEnabled(false);

  auto *form = new QFormLayout;
  form->addRow(QStringLiteral("Format"), cmbFormat);
  form->addRow(QString(), chkMailConfirm);
  form->addRow(QStringLiteral("Adres DO"), eDO);
  form->addRow(QStringLiteral("Adres DW"), eCC);
  form->addRow(QStringLiteral("Bieżący"), ProgressBar);
  form->addRow(QStringLiteral("Razem"), ProgressBarAll);
  auto *buttons = new QHBoxLayout;
  buttons->addWidget(btWyslij);
  buttons->addWidget(Button3);
  buttons->addWidget(Button2);
  auto *layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(memLog);
  layout->addLayout(buttons);
  layout->addWidget(StatusBar);

  connect(btWyslij, &QPushButton::clicked, this, [this] { btWyslijClick(); });
  connect(Button3, &QPushButton::clicked, this, [this] { Button3Click(); });
  connect(Button2, &QPushButton::clicked, this, [this] { reject(); });
  FormShow();
}

void TfrmSendAllFakt::FormShow() {
  // Kind 270 has a fourth entry that sends the page as the message itself. The order matters,
  // because the rest of the code works with the index: 0 attaches the page, 1 a PDF, 2 a signed
  // PDF.
  ShowMailFormats(*cmbFormat,
                  printout_.kind == 270 ? QStringList{QStringLiteral("HTML"), QStringLiteral("PDF"),
                                                      QStringLiteral("PDF (e-Podpis)"), kBodyOnly}
                                        : MailFormats(),
                  settings_);
  chkMailConfirm->setChecked(settings_.ReadUserBool(kSection, QStringLiteral("MailConfirm"), 1, false));
  if (settings_.ReadUserBool(kSmtp, QStringLiteral("SaveCC"), 1, false))
    eCC->setText(settings_.ReadUserString(kSection, QStringLiteral("CC"), 1, {}));
  // Read when the form is set up, so server settings changed later take effect only after another
  // FormShow.
  server_ = ReadSmtpServer(settings_, printout_.productPrefix, printout_.firmName);
  StatusBar->showMessage(QStringLiteral("Rozłączony"));
  btWyslij->setEnabled(true);
  Button2->setEnabled(true);
  Button3->setEnabled(false);
}

bool TfrmSendAllFakt::BodyOnly() const {
  return cmbFormat->currentText() == kBodyOnly;
}

// The log is kept as a list and the whole text is set again each time, which is what lets
// SetLastLog swap the final line.
void TfrmSendAllFakt::Log(const QString &line) {
  log_ << line;
  memLog->setPlainText(log_.join(QLatin1Char('\n')));
}

void TfrmSendAllFakt::SetLastLog(const QString &line) {
  if (log_.isEmpty())
    log_ << line;
  else
    log_.last() = line;
  memLog->setPlainText(log_.join(QLatin1Char('\n')));
}

TransferEvents TfrmSendAllFakt::Events() {
  return MailDialogEvents(*StatusBar, *ProgressBar, expected_, stop_);
}

void TfrmSendAllFakt::btWyslijClick() {
  if (running_)
    return;
  // Stored before the connection is tried, so the choices are kept even if the run never starts.
  settings_.WriteUserString(kSection, QStringLiteral("CC"), 1, eCC->text());
  settings_.WriteUserBool(kSection, QStringLiteral("MailConfirm"), 1, chkMailConfirm->isChecked());
  settings_.WriteUserInteger(kSmtp, QStringLiteral("Format"), 1, cmbFormat->currentIndex());
  if (!ConnectInternet())
    return;
  // In the kind 270 list the body-only entry has index 3, so a test for an index above 0 alone
  // would take it for a PDF format.
  const bool pdfMode = cmbFormat->currentIndex() > 0 && !BodyOnly();
  const MailPdfOutput &pdf = PdfOutputForMail();
  if (pdfMode && (!pdf.checkPrinter || !pdf.savePdf || !pdf.checkPrinter()))
    return;
  // Asked once for the whole run, before any state is changed.
  if (cmbFormat->currentIndex() == 2 && (!pdf.askSignature || !pdf.askSignature()))
    return;
  running_ = true;
  QApplication::setOverrideCursor(Qt::BusyCursor);
  btWyslij->setEnabled(false);
  Button2->setEnabled(false);
  Button3->setEnabled(true);
  stop_ = false;
  log_.clear();
  Log(QStringLiteral("Rozpoczęcie wysyłania"));
  Sent = Skipped = 0;
  ProgressBarAll->setValue(0);
  const int count = int(printout_.runItems.size());
  for (int i = 0; i < count; ++i) {
    ProgressBarAll->setValue(int(std::lround(double(i + 1) / count * 100)));
    if (printout_.selectDocument)
      printout_.selectDocument(i);
    const QString file = SelectDocumentFile(printout_.pageFile, printout_.runItems[i]);
    // For kind 270 a document with no recipient of its own, and nothing typed in eDO, is logged
    // and skipped without entering SendDocument. For other kinds a missing address is caught there
    // by the test for @.
    if (printout_.kind == 270 && ReadDocumentRecipient(file, printout_.kind).isEmpty() &&
        eDO->text().trimmed().isEmpty()) {
      Log(ReadPageTitle(file) + QStringLiteral(" > Błąd: brak adresu e-mail"));
      ++Skipped;
      continue;
    }
    // Handles waiting clicks first, so a press of Button3 takes effect before the next document is
    // started.
    QApplication::processEvents();
    if (stop_ || !SendDocument(file))
      break;
  }
  Log(QStringLiteral("Wysyłanie e-maili zakończone."));
  // Documents never reached are in neither total: five documents stopped before the third, with
  // two sent, give 2 sent and 0 skipped.
  Log(QStringLiteral("Wysłano: ") + QString::number(Sent));
  Log(QStringLiteral("Pominięto: ") + QString::number(Skipped));
  QApplication::restoreOverrideCursor();
  InfoMsg(QStringLiteral("Wysyłanie e-maili zakończone.\nWysłano: ") + QString::number(Sent) +
          QStringLiteral("\nPominięto: ") + QString::number(Skipped));
  // Sending stays disabled after a finished run; FormShow is what enables it again.
  btWyslij->setEnabled(false);
  Button2->setEnabled(true);
  Button3->setEnabled(false);
  // Cleared last, so done() still refuses to close the dialog until the call showing the summary
  // has returned.
  running_ = false;
}

// Returns true to go on with the next document, which does not mean this one was sent. Failures
// inside the try are thrown as Error and meet in one handler, which writes the log line and counts
// the document as skipped.
bool TfrmSendAllFakt::SendDocument(const QString &pageFile) {
  const int format = cmbFormat->currentIndex();
  const bool bodyOnly = BodyOnly();
  const bool pdfMode = format > 0 && !bodyOnly;
  const QString title = ReadPageTitle(pageFile);
  Log(title + QStringLiteral(" > ..."));
  QString address = ReadDocumentRecipient(pageFile, printout_.kind);
  // A typed address replaces the document's own one for every document of the run.
  if (!eDO->text().trimmed().isEmpty())
    address = eDO->text();
  // Cleared so that the size of the previous document is not carried over; it stays 0 when nothing
  // is attached.
  expected_ = 0;
  try {
    MailMessage m;
    m.html = bodyOnly;
    m.subject = StripPolishLetters(title);
    m.fromAddress = server_.email.isEmpty() ? QStringLiteral("@") : server_.email;
    m.fromName = StripPolishLetters(server_.name);
    if (chkMailConfirm->isChecked())
      m.receiptTo = m.fromAddress;
    if (!address.contains(QLatin1Char('@')))
      throw Error(QStringLiteral("nieprawidłowy adres e-mail: ") + address);
    m.to = ParseRecipients(address);
    m.cc = ParseRecipients(eCC->text());
    m.date = QDateTime::currentDateTime();
    const QString programLine = ProgramLine(printout_.productPrefix, printout_.makerPage);
    if (printout_.kind == 270 && bodyOnly) {
      for (const QString &raw : ReadPageFile(pageFile).split(QLatin1Char('\n'))) {
        QString line = raw;
        // Each line gets its own CR LF below, so a CR left over from the split would be doubled.
        if (line.endsWith(QLatin1Char('\r')))
          line.chop(1);
        // The program line goes in just before the line holding this marker, escaped because the
        // body is HTML. A page without the marker is sent without it.
        if (line.contains(QStringLiteral("<!--Wysłano na e-mail")))
          for (const QString &inserted : {QStringLiteral("<hr><span style=\"font-size: xx-small\">"),
                                          programLine.toHtmlEscaped(), QStringLiteral("</span>")})
            m.body += ToIso88592(inserted) + "\r\n";
        m.body += ToIso88592(line) + "\r\n";
      }
    } else {
      m.body = PrintoutMailBody({QStringLiteral("W załączniku: ") + UpperCasePL(title)}, 67, programLine,
                                server_.relay);
    }
    QStringList files;
    if (pdfMode) {
      const MailPdfOutput &pdf = PdfOutputForMail();
      const QString made = pdf.savePdf(pageFile, format == 2, false);
      if (format == 2) {
        // An unsigned document is not sent: it is counted as skipped, and the answer only decides
        // whether the run goes on.
        if (!(pdf.sign && pdf.sign(made))) {
          SetLastLog(title + QStringLiteral(" > NIE UDAŁO SIĘ PODPISAĆ!!!"));
          ++Skipped;
          return ConfirmMsg(QStringLiteral("Nie udało się podpisać dokumentu nr ") +
                                ExtractFileNameNoExt(pageFile) + QStringLiteral(" - kontynuować?"),
                            MbYesNo | MbDefButton2) == IdYes;
        }
        SetLastLog(title + QStringLiteral(" > PODPISANO"));
      }
      files << made;
    } else if (!bodyOnly) {
      files << pageFile;
    }
    for (const QString &f : files)
      expected_ += QFileInfo(f).size();
    // Adds a tenth to the size of the files as the expected transfer size: 10000 bytes give 11000.
    // It has to be set before Events() hands it to the progress display.
    expected_ = std::llround(double(expected_) * 1.1);
    m.attachments = AttachFiles(files);
    const QByteArray wire = BuildMailMessage(m);
    const SmtpResult r = SmtpClientFor(server_).Send(m.fromAddress, m.to + m.cc, wire, Events());
    if (r.ok) {
      ++Sent;
      SetLastLog(title + QStringLiteral(" > OK"));
      return true;
    }
    throw Error(r.errorText);
  } catch (const Error &e) {
    SetLastLog(title + QStringLiteral(" > Błąd: ") + e.text());
    ++Skipped;
    // With signed PDFs an error ends the run. In the other formats the next document follows
    // unless stop_ has been set.
    return format != 2 || bodyOnly ? !stop_ : false;
  }
}

// Only asks for the stop; the buttons and the summary are dealt with by btWyslijClick when its
// loop ends.
void TfrmSendAllFakt::Button3Click() {
  StatusBar->showMessage(QStringLiteral("Przerwany"));
  Button3->setEnabled(false);
  stop_ = true;
}

// Esc and the window's close button also arrive here through reject(), and are ignored during a
// run.
void TfrmSendAllFakt::done(int result) {
  if (running_)
    return;
  QDialog::done(result);
}

} // namespace dz
