#include "platform/mail_message.h"

#include "platform/error.h"

#include <QLocale>
#include <QRandomGenerator>

namespace dz {

namespace {

// Header text: line breaks and other controls become blanks; anything beyond plain printable
// ASCII goes as an RFC 2047 encoded word, in pieces short enough for a header line.
QByteArray HeaderText(const QString &text) {
  QString clean;
  clean.reserve(text.size());
  bool plain = true;
  for (const QChar c : text) {
    if (c.unicode() < 0x20 || c.unicode() == 0x7f)
      clean += QLatin1Char(' ');
    else
      clean += c;
    if (c.unicode() > 0x7e)
      plain = false;
  }
  clean = clean.trimmed();
  // "=?" in plain text could be taken for an encoded word by the reader; encode it too.
  if (plain && !clean.contains(QLatin1String("=?")))
    return clean.toLatin1();
  QByteArray out;
  QString rest = clean;
  while (!rest.isEmpty()) {
    // At most 30 characters a word keeps each under the 75 the standard allows.
    QString piece = rest.left(30);
    if (piece.size() == 30 && piece.back().isHighSurrogate())
      piece.chop(1);
    rest.remove(0, piece.size());
    if (!out.isEmpty())
      out += "\r\n ";
    out += "=?UTF-8?B?" + piece.toUtf8().toBase64() + "?=";
  }
  return out;
}

// "Name <address>" with the name encoded or quoted.
QByteArray NamedAddress(const QString &name, const QString &address) {
  const QByteArray encoded = HeaderText(name);
  if (encoded.isEmpty())
    return address.toLatin1();
  if (encoded.startsWith("=?"))
    return encoded + " <" + address.toLatin1() + ">";
  QByteArray quoted = encoded;
  quoted.replace('\\', "\\\\").replace('"', "\\\"");
  return "\"" + quoted + "\" <" + address.toLatin1() + ">";
}

void CheckAddress(const QString &address) {
  if (!IsPlainMailAddress(address))
    throw Error(QStringLiteral("nieprawidłowy adres e-mail: ") + address);
}

QByteArray AddressList(const QStringList &addresses) {
  QByteArray out;
  for (const QString &a : addresses) {
    CheckAddress(a);
    if (!out.isEmpty())
      out += ",\r\n ";
    out += a.toLatin1();
  }
  return out;
}

QByteArray Base64Lines(const QByteArray &data) {
  const QByteArray b = data.toBase64();
  QByteArray out;
  out.reserve(b.size() + b.size() / 76 * 2 + 2);
  for (qsizetype i = 0; i < b.size(); i += 76)
    out += b.mid(i, 76) + "\r\n";
  return out;
}

// Quoted-printable of the body, its line ends made CR LF.
QByteArray QuotedPrintable(const QByteArray &body) {
  QByteArray text = body;
  text.replace("\r\n", "\n");
  QByteArray out;
  static const char hex[] = "0123456789ABCDEF";
  for (const QByteArray &line : text.split('\n')) {
    QByteArray encoded;
    int column = 0;
    for (qsizetype i = 0; i < line.size(); ++i) {
      const uchar c = uchar(line[i]);
      const bool last = i == line.size() - 1;
      QByteArray piece;
      if ((c >= 33 && c <= 126 && c != '=') || ((c == ' ' || c == '\t') && !last))
        piece = QByteArray(1, char(c));
      else
        piece = QByteArray("=") + hex[c >> 4] + hex[c & 15];
      if (column + piece.size() > 75) {
        encoded += "=\r\n";
        column = 0;
      }
      encoded += piece;
      column += int(piece.size());
    }
    out += encoded + "\r\n";
  }
  return out;
}

QByteArray ContentTypeOf(const QString &fileName) {
  const QString lower = fileName.toLower();
  if (lower.endsWith(QLatin1String(".pdf")))
    return "application/pdf";
  if (lower.endsWith(QLatin1String(".htm")) || lower.endsWith(QLatin1String(".html")))
    return "text/html";
  return "application/octet-stream";
}

// A file name as a header parameter: plain ASCII quoted, anything else encoded.
QByteArray FileNameParameter(const QString &fileName) {
  const QByteArray encoded = HeaderText(fileName);
  if (encoded.startsWith("=?"))
    return "\"" + QByteArray(encoded).replace("\r\n ", "") + "\"";
  QByteArray quoted = encoded;
  quoted.replace('\\', "\\\\").replace('"', "\\\"");
  return "\"" + quoted + "\"";
}

} // namespace

bool IsPlainMailAddress(const QString &address) {
  if (address.isEmpty() || address.size() > 254)
    return false;
  const qsizetype at = address.indexOf(QLatin1Char('@'));
  if (at <= 0 || at == address.size() - 1 || address.indexOf(QLatin1Char('@'), at + 1) >= 0)
    return false;
  for (const QChar c : address) {
    const ushort u = c.unicode();
    if (u <= 0x20 || u >= 0x7f || QStringLiteral("<>\"(),;:[]\\").contains(c))
      return false;
  }
  return true;
}

QByteArray BuildMailMessage(const MailMessage &m, const QByteArray &givenBoundary) {
  CheckAddress(m.fromAddress);
  if (!m.receiptTo.isEmpty())
    CheckAddress(m.receiptTo);
  QByteArray boundary = givenBoundary;
  if (boundary.isEmpty()) {
    QByteArray random(16, '\0');
    for (char &c : random)
      c = char(QRandomGenerator::global()->bounded(256));
    boundary = "=_" + random.toHex();
  }
  const QDateTime date = m.date.isValid() ? m.date : QDateTime::currentDateTime();
  QByteArray out;
  out += "From: " + NamedAddress(m.fromName, m.fromAddress) + "\r\n";
  if (!m.to.isEmpty())
    out += "To: " + AddressList(m.to) + "\r\n";
  if (!m.cc.isEmpty())
    out += "Cc: " + AddressList(m.cc) + "\r\n";
  out += "Subject: " + HeaderText(m.subject) + "\r\n";
  const int offset = date.offsetFromUtc() / 60;
  const int absOffset = offset < 0 ? -offset : offset;
  out += "Date: " + QLocale::c().toString(date, QStringLiteral("ddd, dd MMM yyyy HH:mm:ss ")).toLatin1() +
         (offset < 0 ? "-" : "+") +
         QByteArray::number(absOffset / 60 * 100 + absOffset % 60).rightJustified(4, '0') + "\r\n";
  if (!m.receiptTo.isEmpty())
    out += "Disposition-Notification-To: " + m.receiptTo.toLatin1() + "\r\n";
  out += "MIME-Version: 1.0\r\n";
  const QByteArray textType =
      (m.html ? "text/html" : "text/plain") + QByteArray("; charset=\"") + m.charset + "\"";
  const QByteArray textPart = "Content-Type: " + textType +
                              "\r\nContent-Transfer-Encoding: quoted-printable\r\n\r\n" +
                              QuotedPrintable(m.body);
  if (m.attachments.isEmpty()) {
    out += textPart;
    return out;
  }
  out += "Content-Type: multipart/mixed; boundary=\"" + boundary + "\"\r\n\r\n";
  out += "--" + boundary + "\r\n" + textPart;
  for (const MailAttachment &a : m.attachments) {
    const QByteArray name = FileNameParameter(a.fileName);
    out += "--" + boundary + "\r\n";
    out += "Content-Type: " + ContentTypeOf(a.fileName) + "; name=" + name + "\r\n";
    out += "Content-Transfer-Encoding: base64\r\n";
    out += "Content-Disposition: attachment; filename=" + name + "\r\n\r\n";
    out += Base64Lines(a.data);
  }
  out += "--" + boundary + "--\r\n";
  return out;
}

} // namespace dz
