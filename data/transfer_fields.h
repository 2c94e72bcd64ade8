// The vocabulary of a transfer row (NPrzelew.DB): its stored and calculated column names and its
// kinds. Every reader of the register (the data module, the windows, printing, the bank export, the
// imports) spells a column through these names, so a misspelt one fails to compile.
#pragma once

#include <QString>

namespace dz {

// "Rodzaj" of a transfer.
enum TransferKind : int { KindOrdinary = 0, KindTax = 1, KindZus = 2 };

namespace tf {

// Stored columns, in the table's order.
inline const QString Id = QStringLiteral("@I");
inline const QString Owner = QStringLiteral("@P");
inline const QString ModifiedBy = QStringLiteral("@F7");
inline const QString Lk = QStringLiteral("Lk");
inline const QString BankNo = QStringLiteral("Nr banku");
inline const QString WP = QStringLiteral("WP");
inline const QString Currency = QStringLiteral("Waluta");
inline const QString Amount = QStringLiteral("Kwota");
inline const QString PayerAccount = QStringLiteral("Nr rachunku zleceniodawcy");
inline const QString Zus = QStringLiteral("Zus");
inline const QString PayeeName1 = QStringLiteral("Nazwa odbiorcy 1");
inline const QString PayeeName2 = QStringLiteral("Nazwa odbiorcy 2");
inline const QString PayerName1 = QStringLiteral("Nazwa zleceniodawcy 1");
inline const QString PayerName2 = QStringLiteral("Nazwa zleceniodawcy 2");
inline const QString Title1 = QStringLiteral("Tytułem 1");
inline const QString Date = QStringLiteral("Data");
inline const QString Title2 = QStringLiteral("Tytułem 2");
inline const QString ZusCode = QStringLiteral("Nr rachunku ZUS");
inline const QString SupplementaryIdType = QStringLiteral("Typ ident.uzupełn.");
inline const QString PaymentType = QStringLiteral("Typ wpłaty");
inline const QString ZLk = QStringLiteral("ZLk");
inline const QString PayerNip = QStringLiteral("NIP płatnika");
inline const QString SupplementaryId = QStringLiteral("Identyfikator uzupełn.");
inline const QString Declaration = QStringLiteral("Deklaracja");
inline const QString DeclarationNo = QStringLiteral("Numer deklaracji");
inline const QString Exported = QStringLiteral("Wyeksportowany");
inline const QString PayeeAccount = QStringLiteral("Nr rachunku odbiorcy");
inline const QString PayeeId = QStringLiteral("@IOdbiorca");
inline const QString PayerId = QStringLiteral("@IZleceniodawca");
inline const QString IsContractor = QStringLiteral("@Kontrahent");
inline const QString Kind = QStringLiteral("Rodzaj");
inline const QString Year = QStringLiteral("Rok");
inline const QString PeriodType = QStringLiteral("Typ okresu");
inline const QString PeriodNo = QStringLiteral("Nr okresu");
inline const QString IdType = QStringLiteral("Typ identyfikatora");
inline const QString AccountKind = QStringLiteral("@IRodzajRachunku");

// Calculated and lookup columns the data module adds.
inline const QString PayeeAccountShort = QStringLiteral("Konto odbiorcy");
inline const QString Payee = QStringLiteral("Odbiorca");
inline const QString Payer = QStringLiteral("Zleceniodawca");
inline const QString PayeeNip = QStringLiteral("Nip odbiorcy");
inline const QString ZusAccount = QStringLiteral("Nr rachunku bankowego ZUS");
inline const QString RowNo = QStringLiteral("Lp");

} // namespace tf
} // namespace dz
