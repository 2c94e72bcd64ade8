/*
 * Prepares the parts of a mailed printout: server values from the settings, the list of page
 * files, recipients and titles read out of the pages, the body text and the attachments.
 * ReadSmtpServer chooses between the relay and the user's own server, and SmtpClientFor turns its
 * values into a client, adding the certificate file, which therefore has to be set beforehand. The
 * page readers look for a marker line by line and give an empty text when there is none. Body
 * lines go out in ISO 8859-2.
 */
#include "documents/mail_sending.h"

#include "documents/preview_files.h"
#include "documents/zml_registry.h"
#include "foundation/codepage.h"
#include "foundation/polish_text.h"
#include "foundation/settings.h"
#include "foundation/user_secrets.h"
#include "foundation/version.h"
#include "platform/error.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTextDocumentFragment>

namespace dz {

namespace {

const QString kSmtp = QStringLiteral("SMTP");

// ReadSmtpServer and MailServerMissing both read through this, so a host of blanks only counts as
// missing.
QString RelayHost(const Settings &s) {
  return s.ReadProgramString(kSmtp, kRelayHostKey, {}).trimmed();
}
QString RelayDomain(const Settings &s) {
  return s.ReadProgramString(kSmtp, kRelayDomainKey, {}).trimmed();
}

// "&amp;", "&#64;" and the like as the page's reader would show them.
QString DecodeReferences(const QString &text) {
  // Text without a reference skips the HTML reader, which would also collapse its runs of spaces.
  if (!text.contains(QLatin1Char('&')))
    return text;
  // Everything is escaped first so that tags stay plain text, then only the ampersands are
  // restored so that references work again: "A&amp;B" becomes "A&amp;amp;B", goes back to
  // "A&amp;B" and is read as "A&B".
  return QTextDocumentFragment::fromHtml(
             text.toHtmlEscaped().replace(QStringLiteral("&amp;"), QStringLiteral("&")))
      .toPlainText();
}

} // namespace

SmtpServerValues ReadSmtpServer(const Settings &s, const QString &productPrefix, const QString &firmName) {
  SmtpServerValues v;
  // The relay is the default when nothing is stored. Its branch returns early, so the user's own
  // server entries are not read at all.
  v.relay = s.ReadUserBool(kSmtp, QStringLiteral("ZT"), 1, true);
  if (v.relay) {
    v.host = RelayHost(s);
    v.port = 25;
    v.user = productPrefix;
    v.password = s.ReadProgramSecret(kSmtp, kRelayPasswordKey);
    v.auth = true;
    v.email = productPrefix + QLatin1Char('@') + RelayDomain(s);
    v.name = productPrefix + QLatin1Char('/') + firmName;
    return v;
  }
  v.host = s.ReadUserString(kSmtp, QStringLiteral("Host"), 1, {}).trimmed();
  bool ok = false;
  v.port = s.ReadUserString(kSmtp, QStringLiteral("Port"), 1, {}).trimmed().toInt(&ok);
  // An empty entry, a text that is no number and a value such as 70000 all end up as port 25.
  if (!ok || v.port <= 0 || v.port > 65535)
    v.port = 25;
  v.user = s.ReadUserString(kSmtp, QStringLiteral("User"), 1, {});
  v.password = ReadUserSecret(s, kSmtp, QStringLiteral("Password"));
  v.auth = s.ReadUserBool(kSmtp, QStringLiteral("Auth"), 1, false);
  v.email = s.ReadUserString(kSmtp, QStringLiteral("Email"), 1, QStringLiteral("@")).trimmed();
  v.name = s.ReadUserString(kSmtp, QStringLiteral("Name"), 1, {});
  return v;
}

// Has to make the same choice, with the same default, as ReadSmtpServer. The relay needs its
// domain too, because the sender's address is built from it; an own server needs only a host,
// since the port has a fallback.
bool MailServerMissing(const Settings &s) {
  if (s.ReadUserBool(kSmtp, QStringLiteral("ZT"), 1, true))
    return RelayHost(s).isEmpty() || RelayDomain(s).isEmpty();
  return s.ReadUserString(kSmtp, QStringLiteral("Host"), 1, {}).trimmed().isEmpty();
}

// One object for the whole program, made at the first call. The reference lets a change by one
// caller be seen by the others.
MailPdfOutput &PdfOutputForMail() {
  static MailPdfOutput output;
  return output;
}

namespace {
QString &TrustedCa() {
  static QString file;
  return file;
}
} // namespace

void SetMailTrustedCa(const QString &pemFile) {
  TrustedCa() = pemFile;
}
const QString &MailTrustedCa() {
  return TrustedCa();
}

// Run items take precedence over the page count, and with neither the page file stands alone.
// Files keep the order of items and, within an item, of pages: two items of one and three pages
// give four files.
QStringList PrintoutPageFiles(const MailPrintout &p) {
  QStringList files;
  if (!p.runItems.isEmpty()) {
    for (const QString &item : p.runItems) {
      const QString first = SelectDocumentFile(p.pageFile, item);
      const int pages = CountPageFiles(first);
      // A count of 0 or 1 takes the item's file as it is, without asking for a numbered page.
      if (pages <= 1)
        files << first;
      else
        for (int page = 1; page <= pages; ++page)
          files << SelectPageFile(first, page);
    }
  } else if (p.pages > 0) {
    for (int page = 1; page <= p.pages; ++page)
      files << SelectPageFile(p.pageFile, page);
  } else {
    files << p.pageFile;
  }
  return files;
}

SmtpClient SmtpClientFor(const SmtpServerValues &server) {
  SmtpClient c;
  c.caFile = MailTrustedCa();
  c.host = server.host;
  c.port = server.port;
  c.user = server.user;
  c.password = server.password;
  c.authLogin = server.auth;
  return c;
}

// In a list, pieces without "@" are dropped silently, so a trailing separator or a bare name does
// no harm. A text without separators is checked whole. One refused address raises and no list is
// returned; duplicates are kept.
QStringList ParseRecipients(const QString &text) {
  QStringList out;
  const auto check = [&out](const QString &piece) {
    if (!IsPlainMailAddress(piece))
      throw Error(QStringLiteral("nieprawidłowy adres e-mail: ") + piece);
    out << piece;
  };
  if (text.contains(QLatin1Char(',')) || text.contains(QLatin1Char(';'))) {
    for (const QString &raw : text.split(QRegularExpression(QStringLiteral("[,;]")))) {
      const QString piece = raw.trimmed();
      if (piece.contains(QLatin1Char('@')))
        check(piece);
    }
  } else if (!text.trimmed().isEmpty()) {
    check(text.trimmed());
  }
  return out;
}

QString ProgramLine(const QString &productPrefix, const QString &makerPage) {
  return QStringLiteral("E-mail wysłany z programu ") + UpperCasePL(productPrefix) + QStringLiteral(" w.") +
         kProgramVersion + QStringLiteral(", ") + makerPage;
}

QByteArray ToIso88592(const QString &text) {
  return Cp1250ToIso88592(ToCp1250(text));
}

QByteArray PrintoutMailBody(const QStringList &lines, int ruleLength, const QString &programLine,
                            bool relay) {
  QStringList all = lines;
  all << QString(ruleLength, QLatin1Char('-')) << programLine;
  // Mail through the relay comes from the program's address, not the user's, so the reader is
  // asked not to reply.
  if (relay)
    all << QString(67, QLatin1Char('-')) << QStringLiteral("PROSZĘ NA NIEGO NIE ODPOWIADAĆ")
        << QString(67, QLatin1Char('-'));
  QByteArray body;
  for (const QString &line : all)
    body += ToIso88592(line) + "\r\n";
  return body;
}

// Marker and line are compared in upper case, but the value is cut from the original line by the
// same positions, so the upper-casing must not change the length. The first line holding the
// marker decides, even when its value is empty, and the end mark has to be on that same line.
QString ReadPageMarker(const QString &pageFile, const QString &marker, const QString &end) {
  const QString upperMarker = UpperCasePL(marker);
  const QString upperEnd = UpperCasePL(end);
  for (const QString &line : ReadPageFile(pageFile).split(QLatin1Char('\n'))) {
    const QString upper = UpperCasePL(line);
    const qsizetype at = upper.indexOf(upperMarker);
    if (at < 0)
      continue;
    const qsizetype from = at + marker.size();
    // Without an end mark the value runs to the end of the line; the trimming below also takes off
    // a CR left by the split.
    qsizetype to = end.isEmpty() ? line.size() : upper.indexOf(upperEnd, from);
    if (to < 0)
      to = end.isEmpty() ? line.size() : from; // an unclosed marker gives nothing
    return DecodeReferences(line.mid(from, to - from).trimmed());
  }
  return {};
}

QString ReadPageTitle(const QString &pageFile) {
  const QString upperStart = QStringLiteral("<TITLE>");
  for (const QString &line : ReadPageFile(pageFile).split(QLatin1Char('\n'))) {
    const QString upper = UpperCasePL(line);
    const qsizetype at = upper.indexOf(upperStart);
    if (at < 0)
      continue;
    const qsizetype to = upper.indexOf(QStringLiteral("</TITLE>"), at);
    // 7 is the length of the opening tag. In "<title>Faktura</title>" the closing tag is found at
    // 14, so 7 characters are taken from position 7. Unlike a marker's value, the title is neither
    // trimmed nor decoded.
    return to < 0 ? QString() : line.mid(at + 7, to - at - 7);
  }
  return {};
}

QString ReadDocumentRecipient(const QString &pageFile, int kind) {
  // This kind carries the recipient as visible text with no end mark; the others keep it in an
  // HTML comment.
  if (kind == 270)
    return ReadPageMarker(pageFile, QStringLiteral("Wysłano na e-mail:"), {});
  return ReadPageMarker(pageFile, QStringLiteral("<!-- EMAIL KONTRAHENTA: "), QStringLiteral(" -->"));
}

QString ReadContractorCode(const QString &pageFile) {
  return ReadPageMarker(pageFile, QStringLiteral("<!-- KOD KONTRAHENTA: "), QStringLiteral(" -->"));
}

QString SafeFileNameComponent(const QString &text) {
  QString out = SlashesToDashes(text);
  out.replace(QLatin1Char('\\'), QLatin1Char('-'));
  QString clean;
  for (const QChar c : out)
    if (c.unicode() >= 0x20 && c.unicode() != 0x7f && !QStringLiteral(":*?\"<>|").contains(c))
      clean += c;
  // One pass is not enough for longer runs: four dots become two, and only the next pass makes
  // them one.
  while (clean.contains(QStringLiteral("..")))
    clean.replace(QStringLiteral(".."), QStringLiteral("."));
  while (!clean.isEmpty() && (clean.front() == QLatin1Char('.') || clean.front().isSpace()))
    clean.remove(0, 1);
  while (!clean.isEmpty() && (clean.back() == QLatin1Char('.') || clean.back().isSpace()))
    clean.chop(1);
  // A name with nothing left becomes "_", so callers always get a usable part.
  return clean.isEmpty() ? QStringLiteral("_") : clean.left(200);
}

// Each file is read whole into memory. One that cannot be opened raises, so no partial list comes
// back. Only the bare file name is kept, without its folder.
QList<MailAttachment> AttachFiles(const QStringList &files) {
  QList<MailAttachment> out;
  for (const QString &file : files) {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
      throw Error(QStringLiteral("Nie można odczytać pliku ") + file);
    out.push_back({QFileInfo(file).fileName(), f.readAll()});
  }
  return out;
}

// The index counts from 0 and the name from 1: index 1 of 3 ends in " (2).pdf". The number is
// added after the cleaning, so the length limit cannot cut it off.
QString PrintoutPdfName(int kind, int index, int count) {
  QString name = SafeFileNameComponent(ShownDocumentName(kind));
  if (count > 1)
    name += QStringLiteral(" (%1)").arg(index + 1);
  return name + QStringLiteral(".pdf");
}

} // namespace dz
