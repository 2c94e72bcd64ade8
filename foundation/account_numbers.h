// Polish bank account numbers (NRB: two check digits, the eight-digit bank number and the account,
// checked by the IBAN rule with country code PL) and tax identification numbers. Users type
// accounts in the older layout too (bank number, dash, free digits) and in several groupings;
// AccountNumberLayout tells which one a text follows.
#pragma once

#include <QString>

namespace dz {

// Lower case; digits kept, letters a-z as 10-35, everything else dropped.
QString IbanLettersToDigits(const QString &text);

// The check digits that make `number` a valid NRB, or an empty text for fewer than 8 characters.
// Mode 0: `number` is the part after the check digits. Mode 1: a whole number that may carry
// check digits already (its own are returned when it is valid, a leading group is dropped otherwise).
QString NrbCheckDigits(const QString &number, int mode);

bool IsValidNrb(const QString &text);

// Written layout of an account number.
enum AccountLayout : int {
  AccountLayoutBankAndAccountGrouped = 0, // 6 groups of 4 digits
  AccountLayoutNrbGrouped = 1,            // DD and 6 groups of 4 digits
  AccountLayoutOld = 2,                   // 8 digits, a separator, free digits
  AccountLayoutCheckBankRest = 3,         // DD, separator, 8 digits, separator, the rest
  AccountLayoutWithoutCheckDigits = 4,    // bank number and 16 digits, or the 16 digits alone
  AccountLayoutUnknown = 5,
  AccountLayoutValidNrb = 6, // none of the above but a valid NRB, e.g. 26 digits in one run
};
int AccountNumberLayout(const QString &text);

// The account part that follows the eight-digit bank number, whatever layout the account is kept
// in: the text after the separator of the older layout (and after the second one of "DD-bank-rest"),
// the digits after the bank number of an NRB (with or without blanks) or of a bank number written
// with its 16 account digits; 16 digits alone are the account itself; any other text as it stands.
QString AccountAfterBankNumber(const QString &account);

// The message for the account in `account` whose check-digit field holds `checkDigits` (filled with
// NrbCheckDigits in mode 1), or an empty text when the account is acceptable.
QString AccountNumberProblem(const QString &account, const QString &checkDigits);

// The account check of a record: mode 0 shows the problem as a warning ("Uwaga") and lets the caller
// go on, mode 1 throws it as dz::Error, other modes stay silent. Returns the problem (empty: none).
QString CheckAccountNumber(const QString &account, const QString &checkDigits, int mode);

// The tax number without separators and without a leading capital "PL".
QString NormalizeNip(const QString &text);

// A NIP (ten digits once NormalizeNip has taken the separators away) whose tenth digit is the
// weighted check digit; a PESEL (eleven digits) whose last digit is its check digit.
bool IsValidNip(const QString &text);
bool IsValidPesel(const QString &text);

// The taxpayer's own tax micro-account (26-digit NRB) for a valid NIP or PESEL: the central bank's
// number 10100071, then 222, the identifier's kind (1 PESEL, 2 NIP), the identifier filled up to
// twelve digits with zeros on the right, and the check digits of any NRB. Empty for anything else.
QString TaxMicroAccount(const QString &identifier);

} // namespace dz
