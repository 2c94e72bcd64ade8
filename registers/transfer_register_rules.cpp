/*
 * Computes what the transfer register and its record page show or allow, from stored texts, dates
 * and flags passed in. The row check and the check-digit hints both compare stored digits with
 * NrbCheckDigits over the same kind of account text, so a row painted as wrong and its error hint
 * follow one calculation. Bank names are found through a callback that is tried with several
 * spellings of the number, and the remaining functions map a kind, panel, layout or right to a
 * caption, help context, printout or enabled state. Nothing is kept between calls.
 */
#include "registers/transfer_register_rules.h"

#include "data/transfer_fields.h"
#include "foundation/account_numbers.h"
#include "foundation/amount_in_words.h"
#include "foundation/polish_text.h"
#include "lists/filter_rules.h"
#include "platform/db_dataset.h"

#include <algorithm>

namespace dz {

namespace {

QString U(const char *s) {
  return QString::fromUtf8(s);
}

// A field the row lacks reads as empty text, which for the check digits means that the side is not
// checked.
QString Text(const Dataset &row, const QString &name) {
  const Field *f = row.findField(name);
  return f != nullptr ? f->asString() : QString();
}

} // namespace

QString OldZusAccountPrefix() {
  return QStringLiteral("10101023-26-139-");
}

TransferAccountsRow TransferAccountsOf(const Dataset &row) {
  // The values fill the struct by position, so their order must stay that of its members.
  return {Text(row, tf::Lk), Text(row, tf::BankNo), Text(row, tf::PayeeAccount),
          Text(row, tf::WP), Text(row, tf::ZLk),    Text(row, tf::PayerAccount)};
}

// Empty check digits are never wrong: they count as not entered. The payer's side is compared only
// when WP is "P", so on other rows a differing ZLk is ignored.
bool TransferRowWrong(const TransferAccountsRow &row) {
  if (!row.lk.isEmpty() && row.lk != NrbCheckDigits(row.bankNumber + row.recipient, 0))
    return true;
  return row.wp == QLatin1String("P") && !row.zlk.isEmpty() && row.zlk != NrbCheckDigits(row.orderer, 0);
}

QString CheckDigitHint(const QString &stored, const QString &expected, const QString &base) {
  // With expected "34", a stored "12" gives the error text, while a stored "34" or an empty one
  // gives the base text followed by " (34)".
  if (!stored.isEmpty() && stored != expected)
    return U("BŁĄD! Prawidłowa liczba kontrolna to: ") + expected;
  return base + QStringLiteral(" (") + expected + QStringLiteral(")");
}

QString MicroAccountHint(const QString &lk, const QString &bankNumber, const QString &recipient,
                         const QString &firmMicroAccount) {
  // Both sides are reduced to digits, so spaces and dashes in either do not matter. Without the
  // test for an empty micro-account, a blank account edit would equal it and get the hint.
  const QString micro = DigitsOnly(firmMicroAccount);
  if (micro.isEmpty() || DigitsOnly(lk + bankNumber + recipient) != micro)
    return {};
  return U("Mikrorachunek podatkowy firmy (wyliczony z jej numeru NIP)");
}

QString PayeeCheckDigitHint(const QString &lk, const QString &bankNumber, const QString &recipient) {
  return CheckDigitHint(lk, NrbCheckDigits(bankNumber + recipient, 0),
                        QStringLiteral("Liczba kontrolna rachunku odbiorcy"));
}

QString OldZusCheckDigitHint(const QString &lk, const QString &zusCode) {
  return CheckDigitHint(lk, NrbCheckDigits(OldZusAccountPrefix() + zusCode, 0),
                        QStringLiteral("Liczba kontrolna rachunku odbiorcy"));
}

QString PayerCheckDigitHint(const QString &zlk, const QString &orderer) {
  return CheckDigitHint(zlk, NrbCheckDigits(orderer, 0),
                        QStringLiteral("Liczba kontrolna rachunku zleceniodawcy"));
}

QString UnknownBankText() {
  return U("Nieokreślony lub nieznany numer banku");
}

QStringList BankNumberForms(const QString &bankNumber) {
  // For "10101023" the forms are "10101023", "10101023-", "1010 1023" and "1010 1023-".
  const QString split = bankNumber.left(4) + QLatin1Char(' ') + bankNumber.mid(4, 4);
  return {bankNumber, bankNumber + QLatin1Char('-'), split, split + QLatin1Char('-')};
}

QString BankNameHint(const QString &bankNumber, const std::function<QString(const QString &)> &bankName) {
  // An empty callback has to be caught here, because calling an empty std::function throws.
  if (bankNumber.size() < 8 || !bankName)
    return UnknownBankText();
  // The first form that yields a name wins, so the order of the forms is also their priority.
  for (const QString &form : BankNumberForms(bankNumber)) {
    const QString name = bankName(form);
    if (!name.isEmpty())
      return name;
  }
  return UnknownBankText();
}

QString PayerBankNumber(const QString &orderer) {
  // "10101023-26-139-" gives "10101023". An account with fewer than 8 digits gives a shorter text,
  // which BankNameHint answers with the unknown-bank text.
  return DigitsOnly(orderer).left(8);
}

TransferPanel PanelFor(int kind, const QDate &date) {
  if (kind == KindTax)
    return TransferPanel::Tax;
  if (kind == KindZus)
    return date.isValid() && date < QDate(2004, 4, 1) ? TransferPanel::OldZus : TransferPanel::NewZus;
  return TransferPanel::Ordinary;
}

QString TransferCaption(int kind, RecordCaptionKind which) {
  static const char *const kinds[] = {"ZWYKŁY", "PODATKI", "ZUS"};
  const QString head = which == RecordCaptionKind::Insert ? QStringLiteral("Nowa pozycja")
                       : which == RecordCaptionKind::Edit ? QStringLiteral("Poprawa danych")
                                                          : U("Przegląd danych");
  // The clamp keeps the index inside the array for a kind out of range.
  return head + QStringLiteral(" - ") + U(kinds[std::clamp<int>(kind, KindOrdinary, KindZus)]);
}

int PanelHelpContext(const TransferPanel *panel) {
  constexpr int kListHelpContext = 50000;
  constexpr int kOrdinaryHelpContext = 50100;
  constexpr int kTaxHelpContext = 50200;
  constexpr int kZusHelpContext = 50300;
  if (panel == nullptr)
    return kListHelpContext;
  switch (*panel) {
  case TransferPanel::Ordinary:
    return kOrdinaryHelpContext;
  case TransferPanel::Tax:
    return kTaxHelpContext;
  case TransferPanel::OldZus:
  case TransferPanel::NewZus:
    return kZusHelpContext;
  }
  return kListHelpContext;
}

QString AmountInWordsText(const Money &amount, bool shortForm) {
  return AmountInWords(shortForm ? 0 : AmountAsWords, amount);
}

bool SameNames(const QString &a1, const QString &a2, const QString &b1, const QString &b2) {
  return UpperCasePL(a1) == UpperCasePL(b1) && UpperCasePL(a2) == UpperCasePL(b2);
}

bool ExportActionEnabled(bool right, bool hasRows) {
  return right && hasRows;
}

bool ImportActionEnabled(bool right) {
  return right;
}

// The layout numbers mean different things in the two branches: 0 is the two-part sheet for a full
// print but Overprint4 for an overprint.
std::optional<TransferPrintFamily> PrintFamilyOf(bool fullPrint, int layout) {
  if (fullPrint) {
    switch (layout) {
    case 0:
      return TransferPrintFamily::Full2;
    case 1:
      return TransferPrintFamily::Full4;
    default:
      return std::nullopt;
    }
  }
  switch (layout) {
  case 0:
    return TransferPrintFamily::Overprint4;
  case 1:
    return TransferPrintFamily::Overprint2;
  case 2:
    return TransferPrintFamily::Overprint42;
  default:
    return std::nullopt;
  }
}

QString CollectiveOrderQuestion(const QString &date, const QString &account, const QString &accountName) {
  return QStringLiteral("Drukujesz zbiorcze polecenie przelewu do przelewów\r\nz dnia ") + date +
         QStringLiteral("\r\nz rachunku nr ") + account + QStringLiteral(" (") + accountName +
         QStringLiteral(")");
}

std::vector<OrderingItem> TransferOrderings(std::vector<OrderingItem> items) {
  const QString parcels = QStringLiteral("Wg paczek"), kinds = U("Wg rodzajów");
  // An ordering goes only when its whole text matches, in any letter case; the others keep their
  // order. The list was taken by value, so a caller that passes a copy keeps its own intact.
  std::erase_if(items, [&](const OrderingItem &i) {
    return i.text.compare(parcels, Qt::CaseInsensitive) == 0 ||
           i.text.compare(kinds, Qt::CaseInsensitive) == 0;
  });
  return items;
}

} // namespace dz
