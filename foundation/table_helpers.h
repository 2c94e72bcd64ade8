// Routines over any dataset of the table layer: editing with retries against other users' locks,
// posting with a named missing field, copies of a table's cursor, touching a table before local
// SQL changes it, fields found by label, the auto-increment counter, one-line addresses, the
// account check of a record, code and memo fields, and the edit masks of date and time fields.
#pragma once

#include "platform/db_dataset.h"

#include <QStringList>
#include <vector>

namespace dz {

class ZTable;

// Puts the dataset into edit. A row locked by another user asks "Nie można wykonać operacji
// "<operation>" ze względu na wystąpienie błędu:" (without an operation: "Nie można wykonać żądanej
// operacji …"), the lock message and "Ponowić próbę?"; Yes tries again, No raises the lock error.
// Other errors are raised at once.
void EditWithRetry(Dataset &dataset, const QString &operation = {});

// Posts; a blank required field raises "Nieokreślone pole <NAME>" (RequiredFieldText).
void PostChecked(Dataset &dataset);
// "Nieokreślone pole " + the field's name in Polish upper case. The name is the text between the
// first and the last apostrophe of the message (at most 49 characters), or the whole message when
// it has none; a lookup field whose key fields are exactly that name names the field instead.
QString RequiredFieldText(const Dataset &dataset, const QString &message);

// Gives `table` the dataset's database, table, master link, index and filter, opens it and, with
// locate, moves it to the dataset's current "@I". A row that cannot be found raises (unless
// tolerateMissing) "W zbiorze danych <table> jest wstawiony rekord, który musi być zatwierdzony lub
// anulowany." for a dataset in insert state, else "Błąd w trakcie ustawiania pozycji w zbiorze
// danych: <table>".
Dataset &OpenTableCopy(Dataset &dataset, Dataset &table, bool locate, bool tolerateMissing);
// The text from its first "#" to the end; empty when it has none.
QString ExtractHashSuffix(const QString &text);

// Locate; the table layer's Locate fires the after-scroll step itself when it finds the row.
bool LocateAndScroll(Dataset &dataset, const QString &keyFields, const QVariantList &values,
                     LocateOptions options = {});

// Open and at once close a second cursor on the same table, ignoring every error: the common
// folder's (inBin) or the current firm's table of that name, the dataset's table, the ZTable's.
void OpenCloseTable(const QString &tableName, bool inBin);
void OpenCloseDataSetTable(Dataset &dataset);
void OpenCloseZTable(ZTable &table);

// The name of the field whose display label equals `label` (Polish upper case); empty for an empty
// label. Raises "Zdublowany DisplayLabel (<label>)" for two, "Brak pola o DisplayLabel=<label>" for
// none.
QString FieldNameByDisplayLabel(const Dataset &dataset, const QString &label);

// Sets the table's auto-increment counter (the next row gets value + 1), closing the table for the
// change and opening it again when it was open.
void SetTableAutoInc(Dataset &table, qint64 value);

// The one-line address of the fields prefix + "Ulica", "Nr domu", "Nr lokalu" (or "Nr lokalu_5"),
// "Kod pocztowy", "Miejscowość", "Poczta".
QString FormatAddress(const Dataset &dataset, const QString &prefix);

// The account check of the dataset's current record: the text of the account field against the
// check digits in its check-digit field (filled with NrbCheckDigits in mode 1). An empty account
// passes. Mode 0 shows the problem as a warning and lets the caller go on, mode 1 raises it, other
// modes stay silent. Returns the problem (empty: none).
QString CheckAccountNumberField(const QString &accountField, const QString &checkDigitsField,
                                const Dataset &dataset, int mode);

// Code fields shown as texts and memo fields.
QString FieldToEnumText(const Field &field, const QStringList &texts, int highest);
void EnumTextToField(Field &field, const QString &text, const QStringList &texts, int highest);
void SaveLinesToBlob(QStringList &lines, Field &field);
void SaveTextToBlob(const QString &text, Field &field);
QString MemoFieldToString(const Field &field, bool replaceBreaks, const QString &replacement);
QString MemoFieldLine(const Field &field, int n);

// Edit masks of every date field ("99/99/9999;1;_") or time field ("!90:00;1;_") of the datasets.
QString DateFieldMask();
QString TimeFieldMask();
void SetDateFieldMasks(const std::vector<Dataset *> &datasets);
void SetTimeFieldMasks(const std::vector<Dataset *> &datasets);

} // namespace dz
