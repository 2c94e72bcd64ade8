// The rules behind the shipped dictionaries and the registers they fill: the bank number of
// BANK.DB and the bank of an account number, the name variants of the tax-office merge, the texts
// of the coded fields, the dictionary version files, and the passes that bring BANK.DB,
// URZSKARB.DB, KOD.DB and KRAJ.DB up to a dictionary. The passes work on the common folder's
// database alone and write every change of one pass in one transaction together with the table's
// "applied at" stamp, so a failure leaves the table as it was.
#pragma once

#include "data/dictionaries.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>
#include <vector>

namespace dz {

class Database;
class Dataset;
class Field;
class ZTable;

// ---- banks

// The first 8 characters of "Nr banku" are 8 digits; what follows them is free.
bool IsValidBankNumber(const QString &bankNumber);
QString BankNumberMessage(); // "Nr banku musi się składać z ośmiu cyfr"

// The bank number inside an account: digits 3 to 10 of a valid NRB, else its first 8 digits.
QString BankNumberOfAccount(const QString &account);

// Moves the banks table to the bank of the account (exact "Nr banku"; with the fallback, then to
// the number followed by "-") and returns its "@I"; null when there is none.
QVariant LocateBankOfAccount(ZTable &banks, const QString &account, bool withHyphenFallback);

// The bank of the account into the row's bank field ("@IBank", "@IB"), cleared when none is found.
// The guard is set while it runs, so the bank field's own change handler leaves the account alone.
void SetBankOfAccount(ZTable &banks, Dataset &row, const QString &bankField, const QString &account,
                      bool withHyphenFallback, bool *guard = nullptr);

// ---- tax offices

// Every "-" inside a word (not first or last, no blank on either side) becomes " - ".
QString SpaceHyphens(const QString &name);
// A name whose first " IS" ends it gets "-Izba Skarbowa" in place of that " IS".
QString ExpandTaxChamberSuffix(const QString &name);

// "CIT", "VAT", "PIT", "INNE": the kinds of a tax office's accounts (index = stored value).
const QStringList &TaxAccountKindNames();
// The account columns of URZSKARB.DB, "CIT" to "DJB".
const QStringList &TaxOfficeAccountFields();

// ---- texts of coded fields, usable on any field (also a one-field table of a selection dialog)

// "Domyślny" of URZSKARB.DB: the kind's name, "<błędna wartość>" outside 0 … 3, empty for null;
// a text that names no kind changes nothing.
QString TaxAccountKindText(const Field &field);
void SetTaxAccountKindText(Field &field, const QString &text);
// "IWOJ" of KOD.DB: 2 … 33 show the voivodeship (value ÷ 2) − 1, anything else nothing; a name of
// the list stores 2 × (index + 1), any other text changes nothing.
QString VoivodeshipCodeText(const Field &field);
void SetVoivodeshipCodeText(Field &field, const QString &text);

// ---- dictionary files and versions

// The dictionary's CSV file in the root's PREFILES folder (both found without regard to case).
std::optional<QString> DictionaryFile(const QString &mainDir, Dictionary d);
// The version recorded beside a dictionary or table file: <folder>/<base name>.ini, section and
// key "Wersja"; a missing file is first created holding the default. 0 when the key is absent.
int ReadDictionaryVersion(const QString &tablePath, int defaultVersion);
// Copies the version file, replacing the one in the target folder (any letter case).
void CopyVersionFile(const QString &sourceIni, const QString &targetFolder, const QString &targetName);

// ---- passes over the common folder's database

// The state of a dictionary's table as a refresh reads it before deciding.
struct DictionaryTableState {
  qint64 rows = 0;
  std::optional<QDateTime> appliedAt;
};
DictionaryTableState ReadDictionaryTableState(Database &db, Dictionary d);

// Fills the empty table with the dictionary's rows. Returns false, writing nothing, when the table
// holds rows by the time the transaction began (another copy filled it).
bool InstallDictionary(Database &db, Dictionary d, const std::vector<RowData> &rows);

// Replaces every row of KOD.DB or KRAJ.DB with the dictionary's. A country keeps the "@I" of the
// former row with its code, so the addresses that point at it stay right. Returns false, writing
// nothing, when the stamp differs from `seenStamp` by then (another copy replaced the table).
bool ReplaceDictionaryTable(Database &db, Dictionary d, const std::vector<RowData> &rows,
                            const std::optional<QDateTime> &seenStamp);

// What the bank merge did.
struct BankMergeResult {
  int normalised = 0; // numbers cut to their 8 digits
  int removed = 0;    // rows whose number another row already had
  int added = 0;      // dictionary banks inserted
};
// Bank numbers cut to their first 8 digits; a bank whose number another row has is deleted after
// the rows using it ("@IBank" of BANKACC.DB, URZSKARB.DB and Owners.DB, "@IB" of KONTRAH.DB in the
// firm folders) point at the surviving bank, which takes its use count; then every dictionary bank
// whose number is missing is added. Banks present keep their names. The firm folders' contractors
// are changed first, each folder in its own transaction, so a failure never leaves a contractor
// pointing at a deleted bank.
BankMergeResult MergeBanks(Database &db, const std::vector<RowData> &dictionary,
                           const QStringList &firmFolders);

// What the tax-office merge did.
struct TaxOfficeMergeResult {
  int updated = 0;
  int added = 0;
};
// Each dictionary office is found by "Kod", else by its name, its name with spaced hyphens or with
// the " IS" suffix expanded (without regard to case). A found office takes every column the
// dictionary fills and that differs, keeping its "@I", "Kod", "DJB" and "Domyślny"; one not found
// is added without "Kod", paying to "VAT" by default. The bank of each merged office follows its
// "CIT" account when it has one; use counts of the banks move along.
TaxOfficeMergeResult MergeTaxOffices(Database &db, const std::vector<RowData> &dictionary);

} // namespace dz
