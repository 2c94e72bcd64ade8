// What the preview's mail and save-all commands rest on, without windows: the outgoing server of
// the user's settings or the maker's relay (its host and mail domain in program.ini, its password
// a program secret, nothing built in), the recipients typed by the user, the body's lines in
// ISO 8859-2, one message of a printout sent through the SMTP client, and the markers a page file
// may hold (the contractor's address and code) with the safe file names of the save-all run.
#pragma once

#include "platform/mail_message.h"
#include "platform/smtp_client.h"

#include <QString>
#include <QStringList>
#include <functional>

namespace dz {

class Settings;

// The relay's settings in program.ini (section "SMTP").
inline const QString kRelayHostKey = QStringLiteral("PrzekaznikHost");
inline const QString kRelayDomainKey = QStringLiteral("PrzekaznikDomena");
inline const QString kRelayPasswordKey = QStringLiteral("PrzekaznikHaslo"); // a program secret

inline const QString kMissingMailServer = QStringLiteral(
    "Proszę najpierw określić serwer poczty wychodzącej (w menu Ustawienia - Środowisko - Internet)");

// The server values the forms use (TfrmSend.SmtpSetting / SmtpFlag resolved once).
struct SmtpServerValues {
  bool relay = false; // "SMTP"/"ZT": the maker's relay
  QString host;
  int port = 25;
  QString user;
  QString password;
  bool auth = false;
  QString email; // the sender's address
  QString name;  // the sender's name
};
SmtpServerValues ReadSmtpServer(const Settings &settings, const QString &productPrefix,
                                const QString &firmName);
// Neither an own server nor a configured relay: the commands stop with kMissingMailServer.
bool MailServerMissing(const Settings &settings);
// The client for those values (a further trusted authority may be given for tests).
SmtpClient SmtpClientFor(const SmtpServerValues &server);

// "Adres DO" or "DW": pieces cut at "," and ";", each trimmed, those without "@" dropped; a text
// without separators is one address (empty: none). A piece that is not one plain address raises
// dz::Error "nieprawidłowy adres e-mail: " + the piece.
QStringList ParseRecipients(const QString &text);

// "E-mail wysłany z programu RIZUVODIZ w.4.01, " + the maker's page.
QString ProgramLine(const QString &productPrefix, const QString &makerPage);
// The body of a printout's message: the lines, a rule of `ruleLength` dashes, the program line,
// and with the relay the notice not to answer between two rules of 67 dashes; in ISO 8859-2.
QByteArray PrintoutMailBody(const QStringList &lines, int ruleLength, const QString &programLine, bool relay);
QByteArray ToIso88592(const QString &text);

// The text between "<TITLE>" and "</TITLE>" of the first line holding "<TITLE>" (any case).
QString ReadPageTitle(const QString &pageFile);
// The text after `marker` up to `end` (empty `end`: the line's end) on the first line holding the
// marker, the page's character references decoded; empty when no line holds it.
QString ReadPageMarker(const QString &pageFile, const QString &marker, const QString &end);
// The address a run's document is sent to: kind 270 after "Wysłano na e-mail:", otherwise the
// "<!-- EMAIL KONTRAHENTA: " marker.
QString ReadDocumentRecipient(const QString &pageFile, int kind);
QString ReadContractorCode(const QString &pageFile);
// One component of a path made of text from a page: separators to dashes, control characters,
// "..", leading dots and blanks out; empty gives "_".
QString SafeFileNameComponent(const QString &text);

// The attachments read from files (their last path part as the name). Raises dz::Error when a file
// cannot be read.
QList<MailAttachment> AttachFiles(const QStringList &files);
// The name the recipient sees on the printout's PDF number `index` of `count`: the document's name
// as the preview shows it ("Pełne dane kontrahenta.pdf"), numbered when the message holds several.
QString PrintoutPdfName(int kind, int index, int count);

// The preview's document as the mail and save-all forms see it.
struct MailPrintout {
  int kind = 0;
  QString pageFile;      // the current page file
  int pages = 0;         // its page files (0: not counted)
  QStringList runItems;  // the run's documents ("[0001] ..."); empty: one document
  QString productPrefix; // "RIzuvodiz"
  QString firmName;      // the current firm's "Nazwa"
  QString makerPage;     // the maker's web page
  // Makes the run's document of that index the preview's current one (its chooser follows the run).
  std::function<void(int index)> selectDocument;
};
// The page files of the printout to attach as HTML: a run's documents each with its page files,
// else the counted pages or the current file.
QStringList PrintoutPageFiles(const MailPrintout &printout);

// Where the PDF output of the preview plugs into the mail and save-all forms. While a member is
// unset the forms act as without a PDF printer: a PDF format ends the command before anything is
// sent or saved.
struct MailPdfOutput {
  // TBrowseF.CheckPdfPrinter: false when there is no PDF output (the command ends silently).
  std::function<bool()> checkPrinter;
  // The signing dialog (TfrmPodpisPDF.Execute): false when cancelled.
  std::function<bool()> askSignature;
  // TBrowseF.SaveAsPdf without a question into PdfFileName(pageFile), with the marks the run sets
  // (silent print, save-all run, security off for a signed one); raises dz::Error on failure.
  std::function<QString(const QString &pageFile, bool forSigning, bool saveAllRun)> savePdf;
  // TfrmPodpisPDF.SignPdf: false when the signature failed.
  std::function<bool(const QString &pdfFile)> sign;
};
MailPdfOutput &PdfOutputForMail();

// A further certificate authority the mail client trusts beside the system's (tests: their server's).
void SetMailTrustedCa(const QString &pemFile);
const QString &MailTrustedCa();

} // namespace dz
