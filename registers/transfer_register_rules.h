// The rules of the transfer register and its record page without widgets: which rows are painted as
// wrong, the hints of the check digits and of the bank names, the panel and caption of a row's kind,
// the amount in words of a cash payment form, the firm's own names, the enabling of the export and
// import actions, the help context by panel and the orderings the register offers.
#pragma once

#include "foundation/money.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace dz {

class Dataset;
struct OrderingItem;

// The prefix of the older social-insurance accounts ("Nr rachunku ZUS" follows it).
QString OldZusAccountPrefix(); // "10101023-26-139-"

// ---- the red rows

// The stored pieces a row's check is made from.
struct TransferAccountsRow {
  QString lk, bankNumber, recipient; // "Lk", "Nr banku", "Nr rachunku odbiorcy"
  QString wp;                        // "WP"
  QString zlk, orderer;              // "ZLk", "Nr rachunku zleceniodawcy"
};
TransferAccountsRow TransferAccountsOf(const Dataset &row);
// "Lk" not empty and unlike the digits computed from the bank number and the account, or, on a
// transfer order ("P"), "ZLk" not empty and unlike the digits computed from the payer's account.
bool TransferRowWrong(const TransferAccountsRow &row);

// ---- hints of the record page

// The hint of a check-digit edit: "BŁĄD! Prawidłowa liczba kontrolna to: " + expected when the
// stored digits are not empty and differ, else `base` + " (" + expected + ")".
QString CheckDigitHint(const QString &stored, const QString &expected, const QString &base);
QString PayeeCheckDigitHint(const QString &lk, const QString &bankNumber, const QString &recipient);
QString OldZusCheckDigitHint(const QString &lk, const QString &zusCode);
QString PayerCheckDigitHint(const QString &zlk, const QString &orderer);
// The hint of the tax panel's account edit: says the account is the firm's own tax micro-account
// when the check digits, bank number and account together are that account, else empty.
QString MicroAccountHint(const QString &lk, const QString &bankNumber, const QString &recipient,
                         const QString &firmMicroAccount);
// "Nieokreślony lub nieznany numer banku".
QString UnknownBankText();
// The four written forms a bank number is looked up in: unchanged, with "-", as "NNNN NNNN", and
// that with "-".
QStringList BankNumberForms(const QString &bankNumber);
// The bank's name for the hint: a number shorter than 8 characters or one no form of which is
// found gives UnknownBankText; `bankName` gives the name stored under a form (empty: none).
QString BankNameHint(const QString &bankNumber, const std::function<QString(const QString &)> &bankName);
// The payer's bank number: the first 8 digits of the account.
QString PayerBankNumber(const QString &orderer);

// ---- panels and captions

enum class TransferPanel { Ordinary, Tax, OldZus, NewZus };
// Kind 1 the tax panel, kind 2 the older ZUS panel before 1 April 2004 and the newer one from that
// day on, anything else the ordinary panel.
TransferPanel PanelFor(int kind, const QDate &date);
enum class RecordCaptionKind { Insert, Edit, Browse };
// "Nowa pozycja - ZWYKŁY" … "Przegląd danych - ZUS".
QString TransferCaption(int kind, RecordCaptionKind which);
// The help context of a panel (50100, 50200, 50300); 50000 outside every panel.
int PanelHelpContext(const TransferPanel *panel);

// ---- the cash payment form

// The amount in words on the record page: the short form of digit syllables or full words.
QString AmountInWordsText(const Money &amount, bool shortForm);

// ---- the firm's own names

// Both lines equal after Polish upper-casing.
bool SameNames(const QString &a1, const QString &a2, const QString &b1, const QString &b2);

// ---- actions by rights

// "Eksport do systemów bankowych": the right "NA_EI" and at least one row.
bool ExportActionEnabled(bool right, bool hasRows);
// "Import z programu glimorPłace": the right alone.
bool ImportActionEnabled(bool right);

// ---- printing

// The printer families of a transfer printout: the whole form two or four parts a sheet, and the
// overprint of the three pre-printed layouts.
enum class TransferPrintFamily { Full2, Full4, Overprint4, Overprint2, Overprint42 };
inline constexpr int kTransferPrintFamilies = 5;
// The family of "PelnyTypWydruku" and "RodzajNadruku"; none for any other combination.
std::optional<TransferPrintFamily> PrintFamilyOf(bool fullPrint, int layout);
// The question before the collective order of the transfers of a day from one of the firm's accounts.
QString CollectiveOrderQuestion(const QString &date, const QString &account, const QString &accountName);

// ---- orderings

// The list window's orderings without "Wg paczek" and "Wg rodzajów".
std::vector<OrderingItem> TransferOrderings(std::vector<OrderingItem> items);

} // namespace dz
