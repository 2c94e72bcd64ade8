/*
 * Fills empty name fields of a contractor from its memo, turns stored address texts into mail and
 * web links, and words the refusal to delete an address. MemoLines serves both the name filling
 * and the HTML address block. One field text can hold either kind of address: an "@" marks it as
 * mail, and the web functions turn such a text away. The two link builders throw Error on text
 * they cannot accept, while the two enabling checks only return false.
 */
#include "lists/contractor_rules.h"

#include "platform/db_dataset.h"
#include "platform/error.h"

#include <QRegularExpression>
#include <QUrl>

namespace dz {

namespace {

QString U(const char *s) {
  return QString::fromUtf8(s);
}

bool Editing(const Dataset &ds) {
  return ds.state() == DatasetState::Insert || ds.state() == DatasetState::Edit;
}

} // namespace

QStringList MemoLines(const QString &text) {
  // The pair goes first: replacing a lone "\r" earlier would turn "a\r\nb" into three lines with
  // an empty one in the middle.
  QString t = text;
  t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  // Splitting an empty text would give one empty line, so it is answered with no lines at all.
  return t.isEmpty() ? QStringList() : t.split(QLatin1Char('\n'));
}

void NamesFromContractorData(Dataset &contractors) {
  if (!Editing(contractors))
    return;
  const QStringList lines = MemoLines(contractors.fieldByName(QStringLiteral("Dane")).asString());
  // value() gives an empty string past the end, so a memo of one line or none needs no check.
  const QString first = lines.value(0), second = lines.value(1);
  Field &skrot = contractors.fieldByName(QStringLiteral("Skrot"));
  if (skrot.asString().isEmpty())
    skrot.setString(first);
  Field &nazwa1 = contractors.fieldByName(QStringLiteral("Nazwa 1"));
  // "Nazwa 2" follows "Nazwa 1": both are written when the first is empty, and neither when it is
  // filled.
  if (nazwa1.asString().isEmpty()) {
    nazwa1.setString(first);
    contractors.fieldByName(QStringLiteral("Nazwa 2")).setString(second);
  }
}

QString ContractorMailAddress(const QString &stored) {
  const QString address = stored.trimmed();
  static const QRegularExpression forbidden(QStringLiteral("[\\s?&,;]"));
  const qsizetype at = address.indexOf(QLatin1Char('@'));
  // at <= 0 covers both a missing "@" (-1) and one with nothing before it; an empty text fails
  // here too.
  if (at <= 0 || at == address.size() - 1 || address.count(QLatin1Char('@')) != 1 ||
      address.contains(forbidden))
    throw Error(U("Nieokreślony lub nieprawidłowy adres e-mail"));
  return QStringLiteral("mailto:") + QString::fromLatin1(QUrl::toPercentEncoding(address, "@"));
}

QString ContractorWebAddress(const QString &stored) {
  const Error refused(U("Nieokreślony lub nieprawidłowy adres www"));
  QString address = stored.trimmed();
  if (address.isEmpty() || address.contains(QLatin1Char('@')))
    throw refused;
  // A scheme: letters first, then letters, digits, "+", "-" or "."; a colon followed by digits is a
  // port of a host written without one.
  static const QRegularExpression scheme(QStringLiteral("^([A-Za-z][A-Za-z0-9+.-]*):(?!\\d)"));
  const QRegularExpressionMatch m = scheme.match(address);
  if (m.hasMatch()) {
    const QString name = m.captured(1).toLower();
    if (name != QLatin1String("http") && name != QLatin1String("https"))
      throw refused;
  } else {
    address.prepend(QStringLiteral("http://"));
  }
  const QUrl url(address, QUrl::StrictMode);
  // A matched scheme does not promise a host: "http:abc" parses as a path alone and is refused
  // here.
  if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty() ||
      (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")))
    throw refused;
  return url.toString(QUrl::FullyEncoded);
}

// Looks for "@" only; ContractorMailAddress can still throw for an enabled text such as "a@".
bool MailItemEnabled(const QString &stored) {
  return !stored.isEmpty() && stored.contains(QLatin1Char('@'));
}

bool WebItemEnabled(const QString &stored) {
  return !stored.isEmpty() && !stored.contains(QLatin1Char('@'));
}

void ContractorAddressBlock(Dataset &dataset, QString &text) {
  QString memo = dataset.fieldByName(QStringLiteral("Dane do korespondencji")).asString();
  if (memo.isEmpty())
    memo = dataset.fieldByName(QStringLiteral("Dane")).asString();
  // Escaping comes before the joining, so markup typed in the memo shows as text while the added
  // <BR> tags stay tags.
  text = QStringLiteral("<div class=\"adres\">") +
         MemoLines(memo.toHtmlEscaped()).join(QStringLiteral("<BR>")) + QStringLiteral("</div>");
}

QString AddressInUseMessage() {
  return U("Tego adresu nie można usunąć.");
}

QString AddressInUseDetails(int documents) {
  return U("Tego adresu nie można usunąć, ponieważ w bazie danych znajdują się dokumenty kontrahenta, na "
           "których figuruje ten adres (łączna liczba dokumentów: ") +
         QString::number(documents) + QStringLiteral(")") + QStringLiteral("\r\n") +
         U("Aby upewnić się czy powyższe wyjaśnienie jest prawidłowe, można skorzystać z polecenia menu ") +
         QLatin1Char('"') + U("Zbiory-Narzędzia-Weryfikacja bazy danych-Odbudowa powiązań relacyjnych") +
         QLatin1Char('"') + QStringLiteral(".") + QStringLiteral("\r\n") +
         U("Po wykonaniu weryfikacji należy ponownie spróbować usunąć żądaną pozycję.");
}

} // namespace dz
