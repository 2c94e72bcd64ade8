/*
 * Fills in contractor names, turns stored mail and web texts into addresses that can be opened,
 * and finds contractors whose printed address would be incomplete. The opening functions return a
 * checked URL or throw, so callers need no second test of the result. ContractorAddressLines feeds
 * both the printed block and the completeness check, which keeps the warning in step with what is
 * printed. Functions taking a Dataset work on its current row; only ContractorsWithoutAddress
 * walks the rows, and it goes back afterwards.
 */
#include "registers/contractor_rules.h"

#include "data/kdm.h"
#include "foundation/messages.h"
#include "foundation/polish_text.h"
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

void NamesFromContractorData(Dataset &contractors) {
  if (!Editing(contractors))
    return;
  const QStringList lines = MemoLines(contractors.fieldByName(QStringLiteral("Dane")).asString());
  // value() gives an empty text for a line that is not there, so one-line or empty data needs no
  // separate case.
  const QString first = lines.value(0), second = lines.value(1);
  Field &skrot = contractors.fieldByName(QStringLiteral("Skrot"));
  if (skrot.asString().isEmpty())
    skrot.setString(first);
  Field &nazwa1 = contractors.fieldByName(QStringLiteral("Nazwa 1"));
  // A filled "Nazwa 1" protects both name fields, while an empty one lets "Nazwa 2" be overwritten
  // even if it holds text. With both empty, data of "Firma A" and "ul. Długa 1" gives these as
  // first and second name, and "Firma A" also as an empty "Skrot".
  if (nazwa1.asString().isEmpty()) {
    nazwa1.setString(first);
    contractors.fieldByName(QStringLiteral("Nazwa 2")).setString(second);
  }
}

QString ContractorMailAddress(const QString &stored) {
  const QString address = stored.trimmed();
  static const QRegularExpression forbidden(QStringLiteral("[\\s?&,;]"));
  const qsizetype at = address.indexOf(QLatin1Char('@'));
  // indexOf gives -1 without an "@" and 0 when it comes first, so one test refuses both. In "jan@"
  // the position 3 equals size - 1, which is refused as well.
  if (at <= 0 || at == address.size() - 1 || address.count(QLatin1Char('@')) != 1 ||
      address.contains(forbidden))
    throw Error(U("Nieokreślony lub nieprawidłowy adres e-mail"));
  // "@" is exempt from the encoding so the address keeps its form, while a "+" becomes "%2B". The
  // encoded bytes are plain ASCII, so fromLatin1 loses nothing.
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
  // The rules are tested again on the parsed URL, since the text test alone passes "http:", which
  // has no host. StrictMode makes malformed text invalid instead of repairing it.
  if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty() ||
      (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")))
    throw refused;
  return url.toString(QUrl::FullyEncoded);
}

// A quick test for enabling a menu item, with no exception to handle. A non-empty text enables
// exactly one of the two items, split by "@"; "a@b@c" enables mail and is refused only by
// ContractorMailAddress.
bool MailItemEnabled(const QString &stored) {
  return !stored.isEmpty() && stored.contains(QLatin1Char('@'));
}

bool WebItemEnabled(const QString &stored) {
  return !stored.isEmpty() && !stored.contains(QLatin1Char('@'));
}

QStringList ContractorAddressLines(Dataset &dataset) {
  // The first source with a filled line is used whole; sources are never mixed. A field of blank
  // lines counts as empty and falls through to the next.
  QStringList lines =
      FilledLines(MemoLines(dataset.fieldByName(QStringLiteral("Dane do korespondencji")).asString()));
  if (!lines.isEmpty())
    return lines;
  // The record page shows and edits the name lines; "Dane" stays a copy of the short name there.
  lines = FilledLines({dataset.fieldByName(QStringLiteral("Nazwa 1")).asString(),
                       dataset.fieldByName(QStringLiteral("Nazwa 2")).asString()});
  if (!lines.isEmpty())
    return lines;
  return FilledLines(MemoLines(dataset.fieldByName(QStringLiteral("Dane")).asString()));
}

bool HasStreetAndTown(const QStringList &lines) {
  // Two lines pass whatever they say; a single line passes only when a postal code is found in it.
  return lines.size() > 1 || !ExtractPostalCode(lines.join(QLatin1Char(' '))).isEmpty();
}

void ContractorAddressBlock(Dataset &dataset, QString &text) {
  QStringList lines = ContractorAddressLines(dataset);
  // Escaped line by line before joining, otherwise the break tags put between the lines would be
  // escaped too.
  for (QString &line : lines)
    line = line.toHtmlEscaped();
  text =
      QStringLiteral("<div class=\"adres\">") + lines.join(QStringLiteral("<BR>")) + QStringLiteral("</div>");
}

namespace {

// The contractors without an address, named: twenty of them, the rest counted.
QString MissingAddressList(const QStringList &shortNames) {
  constexpr int kListed = 20;
  QString text = shortNames.size() == 1 ? U("Kontrahent bez adresu (ulicy i miejscowości):")
                                        : U("Kontrahenci bez adresu (ulicy i miejscowości):");
  text += QStringLiteral("\r\n");
  for (const QString &name : shortNames.mid(0, kListed))
    text += QStringLiteral("\r\n") + name;
  // With 23 names, 20 are listed and the last line counts the other 3; with exactly 20 there is no
  // such line.
  if (shortNames.size() > kListed)
    text += QStringLiteral("\r\n") + U("… i jeszcze ") + QString::number(shortNames.size() - kListed);
  return text;
}

} // namespace

QString MissingAddressQuestion(const QStringList &shortNames) {
  return MissingAddressList(shortNames) + U("\r\n\r\nDrukować mimo to?");
}

QString MissingAddressEnvelopesQuestion(const QStringList &shortNames) {
  return MissingAddressList(shortNames) +
         (shortNames.size() == 1 ? U("\r\n\r\nDrukować także jego kopertę?")
                                 : U("\r\n\r\nDrukować także ich koperty?")) +
         U("\r\nNie: koperty tylko kontrahentów z adresem.");
}

bool ContractorHasAddress(Dataset &contractors) {
  return HasStreetAndTown(ContractorAddressLines(contractors));
}

QStringList ContractorsWithoutAddress(Dataset &contractors, bool allRows) {
  QStringList missing;
  // A closed or empty table gives an empty list, so the Confirm functions return true without
  // asking.
  if (!contractors.isOpen() || contractors.isEmpty())
    return missing;
  auto check = [&] {
    if (!ContractorHasAddress(contractors))
      missing << contractors.fieldByName(QStringLiteral("Skrot")).asString();
  };
  if (!allRows) {
    check();
    return missing;
  }
  contractors.disableControls();
  const QByteArray row = contractors.bookmark();
  // Puts the table back on its row and turns the controls on again however the loop ends, even by
  // an exception. A failed return to the row is swallowed, because throwing from a destructor
  // would end the program, and enableControls stands outside the try so that it still runs.
  struct Back {
    Dataset &t;
    const QByteArray &row;
    ~Back() {
      try {
        if (t.bookmarkValid(row))
          t.gotoBookmark(row);
      } catch (const std::exception &) {
      }
      t.enableControls();
    }
  } back{contractors, row};
  for (contractors.first(); !contractors.eof(); contractors.next())
    check();
  return missing;
}

bool ConfirmContractorAddresses(Dataset &contractors, bool allRows) {
  const QStringList missing = ContractorsWithoutAddress(contractors, allRows);
  // "Nie" is the default button, so a hasty Enter does not start the printing.
  return missing.isEmpty() || ConfirmMsg(MissingAddressQuestion(missing), MbYesNo | MbDefButton2) == IdYes;
}

bool ConfirmEnvelopesWithoutAddress(Dataset &contractors, bool allRows) {
  const QStringList missing = ContractorsWithoutAddress(contractors, allRows);
  if (missing.isEmpty())
    return true;
  // The current contractor's envelope alone: "Nie" leaves nothing to print.
  const QString question = allRows ? MissingAddressEnvelopesQuestion(missing) : MissingAddressQuestion(missing);
  return ConfirmMsg(question, MbYesNo | MbDefButton2) == IdYes;
}

QString AddressInUseMessage() {
  return U("Tego adresu nie można usunąć.");
}

// The number stands after a colon, so the Polish noun needs no form to match it: 1 and 5 read
// equally well.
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
