// The program's own MIME builder: one message with a text (or HTML) part in a given character set
// and files attached in base64 under their names. Every header text is encoded so that nothing a
// user types (a subject, a name, a file name) can end a header line and add one of its own, and
// every address must be one plain address.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

namespace dz {

struct MailAttachment {
  QString fileName; // the name the recipient sees (the path's last part)
  QByteArray data;
};

struct MailMessage {
  QString subject;
  QString fromAddress;
  QString fromName;
  // The "Disposition-Notification-To" address (a read receipt asked for); empty: none.
  QString receiptTo;
  QStringList to;
  QStringList cc;
  QDateTime date;
  // The body as bytes in `charset`, lines ending in LF or CR LF.
  QByteArray body;
  QByteArray charset = "ISO-8859-2";
  bool html = false; // the body is a page ("text/html") rather than plain text
  QList<MailAttachment> attachments;
};

// One address "local@domain": no blanks, controls, "<", ">", quotes, commas or semicolons, one "@"
// with text on both sides.
bool IsPlainMailAddress(const QString &address);

// The whole message (CR LF lines) ready for SMTP's DATA. An address that is not plain raises
// dz::Error with "nieprawidłowy adres e-mail: " + the address. `boundary` is for tests; empty: made
// from random bytes.
QByteArray BuildMailMessage(const MailMessage &message, const QByteArray &boundary = {});

} // namespace dz
