// The two bank accounts of a transfer, kept in pieces: the recipient's as check digits ("Lk"), the
// 8-digit bank number ("Nr banku") and the rest ("Nr rachunku odbiorcy"); the orderer's as check
// digits ("ZLk") and the bank number with the rest in one field ("Nr rachunku zleceniodawcy").
// An account arrives as one text in one of the layouts AccountNumberLayout tells apart; these
// functions split it into the pieces and put the pieces together again for printing. They work on
// values only; the transfers module binds them to a transfer's fields.
#pragma once

#include <QString>

namespace dz {

// Widths of the stored pieces.
inline constexpr int kCheckDigitsWidth = 2;       // "Lk", "ZLk"
inline constexpr int kBankNumberWidth = 8;        // "Nr banku"
inline constexpr int kRecipientAccountWidth = 44; // "Nr rachunku odbiorcy"
inline constexpr int kOrdererAccountWidth = 52;   // "Nr rachunku zleceniodawcy"

struct RecipientAccountParts {
  QString lk;
  QString bankNumber;
  QString account;
  bool operator==(const RecipientAccountParts &) const = default;
};

struct OrdererAccountParts {
  QString zlk;
  QString account;
  bool operator==(const OrdererAccountParts &) const = default;
};

// The recipient's pieces of an account text, by its layout; the rest after the bank number holds at
// most `restLength` characters (RecipientAccountLength) and every piece is cut to its field's width.
// In the older layouts the rest begins after the separator that follows the bank number; a ninth
// character that is a digit (a number with wrong check digits written without blanks) is kept.
RecipientAccountParts SplitRecipientAccount(const QString &text, int restLength = 42);
// The orderer's pieces; `length` (OrdererAccountLength) bounds the part after the bank number.
OrdererAccountParts SplitOrdererAccount(const QString &text, int length = 50);

// A valid account number (by IsValidNrb of `source` itself) grouped for printing: 26 digits as
// "CC BBBB BBBB AAAA AAAA AAAA AAAA", the shorter valid form as "CC BBBBBBBB AAAA…". False and an
// empty text for anything else.
bool GroupAccountForPrint(const QString &source, QString &text);
// Any account text grouped for display when its digits form a valid number; otherwise unchanged.
QString FormatAccountNumber(const QString &text);

// Layout classes the check-digit operations give.
enum : int { OldLayoutGrouped = 0, OldLayoutSeparated = 2, OldLayoutNone = 5 };
// The orderer's older layouts preceded by computed check digits: class 0 (bank number, a separator,
// four groups of 4 digits: the bank number is split in two by a blank), class 2 (8 digits and a
// separator), else class 5 with both texts left as they were.
int OrdererAccountWithCheckDigits(const QString &account, QString &withCheckDigits, QString &plain);
// The same for the recipient's "Nr banku" and "Nr rachunku odbiorcy" (joined by a blank; class 2
// puts a dash after the bank number).
int RecipientAccountWithCheckDigits(const QString &bankNumber, const QString &account,
                                    QString &withCheckDigits, QString &plain);

} // namespace dz
