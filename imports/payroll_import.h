// Import of transfer orders from the payroll program's export file: a text file in code page 852,
// one transfer a line, 20 fields each in double quotes. ReadPayrollLine turns one line into the
// values of a transfer (or the reason it cannot be read); ImportPayrollFile reads the whole file
// into the transfers module's NPrzelew.DB in one transaction, so that a broken line, a refused
// transfer or a break leaves the table as it was.
#pragma once

#include "foundation/money.h"
#include "platform/error.h"

#include <QByteArray>
#include <QDate>
#include <QString>

#include <functional>
#include <variant>

namespace dz {

class T_PrzDM;

inline constexpr int kPayrollFieldCount = 20;
// A longer line is not the payroll program's: it is refused before it is converted.
inline constexpr int kPayrollMaxLineBytes = 4096;
// Field 15 of a payment to the social insurance.
QString PayrollZusMarker(); // "10101023-26-139-"

// What one line of the file says, already in the form of the transfer's fields.
struct PayrollTransfer {
  QString ordererName1;     // field 1, cut to leave room for the NIP
  QString payerNip;         // "NIP płatnika": field 2's digits, or the tax form's NIP
  QString ordererName2;     // fields 6 and 7
  QString ordererAccount;   // fields 8 and 9
  QString recipientName1;   // fields 10–12 ("US …" for a tax office)
  QString recipientName2;   // fields 13 and 14
  int kind = 0;             // "Rodzaj": 0 ordinary, 1 tax, 2 ZUS
  QString recipientAccount; // fields 15 and 16 (not ZUS)
  QString zusCode;          // "Nr rachunku ZUS": field 16 (ZUS)
  Money amount;             // field 17
  QString title1, title2;   // "Tytułem 1", "Tytułem 2" (not ZUS)
  // ZUS: fields 18 and 19.
  QString paymentType, declaration, declarationNo, supplementaryIdType, supplementaryId;
  // Tax: the period of the form.
  QString periodNo;
  int year = 0;
  QDate date; // field 20

  bool zus() const { return kind == 2; }
};

// The values of a line, or why it cannot be read (a Polish text for the message).
using PayrollLine = std::variant<PayrollTransfer, QString>;
// One line as read from the file, without its line end, in code page 852.
PayrollLine ReadPayrollLine(const QByteArray &cp852Line);
// A line with nothing to import (blank, or the DOS end-of-file mark).
bool IsBlankPayrollLine(const QByteArray &line);

// "Błąd. Import przerwany. Nie znaleziono pliku o podanej nazwie".
class PayrollFileMissing : public Error {
public:
  PayrollFileMissing();
};

struct PayrollImportOptions {
  bool defaultOrderer = true; // "Domyślne dane i nr rachunku zleceniodawcy"
  bool highlight = true;      // "Podświetl zaimportowane pozycje"
};

// Called after each line with the lines done and counted; false breaks the import.
using PayrollStep = std::function<bool(int done, int total)>;

// "Zły format pliku z danymi lub inny błąd" + CR LF + "(" + cause + ")".
QString PayrollLineError(const QString &cause);
// "Import przerwany przez użytkownika".
QString PayrollBreakText();
// "Nie zaimportowano żadnego przelewu.": the line added to every failure of a run that had opened
// its file, since the run keeps all lines or none.
QString PayrollNothingImportedText();

// Fills the transfer module's new record (inserted, with its defaults) from a line's values.
void FillPayrollTransfer(T_PrzDM &przdm, const PayrollTransfer &line, const PayrollImportOptions &options);

// Imports the file into przdm.NPrzelewT (open), all lines or none. Raises PayrollFileMissing, an
// Error with PayrollLineError for a broken line or a transfer the module refuses (the cause naming
// the line), and an Error with PayrollBreakText when `step` answers false; every failure after the
// file was opened ends with CR LF and PayrollNothingImportedText. Returns the transfers made; an
// empty file makes none.
int ImportPayrollFile(T_PrzDM &przdm, const QString &fileName, const PayrollImportOptions &options,
                      const PayrollStep &step = {});

} // namespace dz
