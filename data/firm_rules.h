// The firms of a database (FIRM.DB in BIN): the code fields and their texts, the defaults of a new
// firm, the rules while a firm row is edited, posted and deleted with their messages, the copying
// of a firm's identity into the accounting-office ("B") fields of the firms that name it, the
// one-time upgrades of firm rows, and the emptying and deleting of a firm's data folder.
//
// FirmRules works on tables and services it is given: the central data module hands it its
// FIRM.DB cursors and fills the hooks with its own routines, the main window the one that saves
// and closes its list windows. A firm's folder is only ever a plain folder directly below the
// database root that no other firm row names, never one of the root's own folders.
#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace dz {

class Dataset;
class Field;
class Settings;
class ZTable;

// The message the owning window of FIRM.DB gets when "NazwaPelna" of the row changed (the firms
// register then fills empty "Nazwa 1" and "Nazwa 2" from the full name's first two lines).
inline constexpr int UM_FIRMFULLNAMECHANGED = 0x420;

// ---- code fields

// A code field shows texts[value] and stores the index; "highest" is the last index with a text.
struct FirmCodeList {
  QStringList fields;
  QStringList texts;
  int highest = 0;
};
// Every code field of FIRM.DB with its list ("@ExportDok" has none).
const std::vector<FirmCodeList> &FirmCodeLists();
const FirmCodeList *FindFirmCodeList(const QString &fieldName);
// The 16 voivodeships; index = the stored value of the "Województwo" fields.
const QStringList &VoivodeshipNames();
// The text of a stored code: empty for null, "<błędna wartość>" beyond the list; "Ksiegowosc" 4
// (full books) has no text, and neither has "@ExportDok".
QString FirmCodeText(const QString &fieldName, const QVariant &value);
// The code of a text; nothing for a text not in the list (it is then not stored).
std::optional<int> FirmCodeFromText(const QString &fieldName, const QString &text);

// ---- the default firm and the firm as a sender

// Whether a value is still the text the default firm of a new database starts with in the field
// ("Nazwa", "Nazwa 1", "Nazwa 2", "NazwaPelna", "NIP", "Regon", "Miejscowosc"); blanks around the
// value do not count.
bool IsDefaultFirmText(const QString &fieldName, const QString &value);

// The current firm row as the sender of envelopes: the lines of "NazwaPelna" when the user gave
// one; else the name lines "Nazwa 1" and "Nazwa 2"; else "Nazwa" with the street and the postal
// code and town. Empty lines and the default firm's texts are left out.
QStringList FirmSenderLines(Dataset &firm);

// ---- structure and defaults

// A column an older FIRM.DB lacks, with the value its existing rows get (null: none).
struct FirmColumnUpgrade {
  QString name;
  int typeCode; // the field-type codes of the structure upgrade (1 text, 2 short, 5 logical, 7 money …)
  int size;
  QVariant fill; // money as units of 1/10000
};
// In the order they are added.
const std::vector<FirmColumnUpgrade> &FirmColumnUpgrades();

// The fixed defaults of a new firm row ("W roku", "@I" and "@IKraj" are set from the run).
// Money values as units of 1/10000.
const std::vector<std::pair<QString, QVariant>> &FirmNewRecordDefaults();

// The accounting-office copy: posted firm's field -> "B" field of the firms that name it.
const std::vector<std::pair<QString, QString>> &FirmOfficeFieldPairs();

// ---- messages
QString FirmVatRuleText();
QString FirmTaxpayerKindText(); // the refusal of a taxpayer kind other than 0 under "Ksiegowosc" 3
QString FirmMarginQuestion();
QString FirmDeleteRightsText();
QString FirmClosedText(const QDate &closeDate);
QString FirmClosedDiagnosticQuestion(const QDate &closeDate);
QString FirmNotDeletableQuestion(bool current);
QString FirmEmptyQuestion(const QString &name);
QString FirmDeleteQuestion(const QString &name);
QString FirmDeleteAgainQuestion(const QString &name);

// ---- program.ini

// Erases every "Firma_<n>" section of program.ini whose digits are the firm's number.
void EraseFirmSections(int firmNo);

// The rules of FIRM.DB.
class FirmRules {
public:
  // The central data module's tables. Only firms is required; a table left null is not used
  // (its lookups are not declared, its rows not deleted with a firm).
  struct Tables {
    ZTable *firms = nullptr;          // FIRM.DB, the cursor the register window edits
    ZTable *firmsTmp = nullptr;       // a second cursor on FIRM.DB
    ZTable *countries = nullptr;      // KRAJ.DB
    ZTable *taxOffices = nullptr;     // URZSKARB.DB
    ZTable *bankAccounts = nullptr;   // BANKACC.DB: a firm's rows go with it
    ZTable *owners = nullptr;         // Owners.DB: likewise
    ZTable *placeAddresses = nullptr; // ADRMPD.DB: likewise
  };
  // Routines of the central data module and the main window. Unset hooks do nothing, except
  // firstFreeId, which is required for inserts.
  struct Hooks {
    std::function<void()> checkForcedLogout;
    std::function<int(Dataset &)> firstFreeId;
    // Creates and fills the firm folder named by the current row's "Katalog".
    std::function<void(Dataset &)> prepareFirmFolder;
    std::function<void(const QString &)> closeTablesInFolder;
    // The main window saves and closes its list windows (filled when the main window exists).
    std::function<void()> saveAndCloseListWindows;
    // Adds a missing column of FIRM.DB, first in the template and then in the live table, and
    // fills the existing rows with the value when one is given.
    std::function<void(ZTable &, const FirmColumnUpgrade &)> addMissingColumn;
    // Runs after the accounting kind changed (empty in this program).
    std::function<void()> accountingKindChanged;
  };

  FirmRules(Settings &settings, const Tables &tables, Hooks hooks);
  FirmRules(const FirmRules &) = delete;
  FirmRules &operator=(const FirmRules &) = delete;

  // Binds the rules to the tables' events and fields. Handlers the tables already have are kept:
  // the firm's structure upgrade runs before the one already bound to opening, everything else
  // after the handler already there.
  void Install();

  Hooks &hooks() { return hooks_; }

  // ---- accessors on the current firm row
  // "Transakcje zagraniczne" of the current row.
  bool FirmForeignTransactions() const;
  // Today's date and time into "LastArchiveDate"/"LastArchiveTime" of the current firm (FirmNo),
  // posted without the post confirmation.
  void StampFirmArchiveDate();

  // ---- the work behind the handlers, callable on their own
  // The one-time data upgrades of FIRM.DB, each once per firm section of program.ini.
  void RunOneTimeUpgrades();
  // Removes the rows of the firm in the common tables keyed by its number (bank accounts,
  // owners, business addresses), all of them or, when one is refused, none. A firm's delete does
  // it inside the transaction that removes the firm row.
  void DeleteFirmRows(int firmNo);
  // Refills the folder of the current row from the templates; other subfolders than ARCHIWUM
  // are kept. When the new folder cannot be made, the old one is put back and the call raises.
  void EmptyFirmFolder();

  // The folder of a firm row's "Katalog" below MainDir, refused (raises) when it is one of the
  // database's own folders or another firm row names it too (except the row `firmNo` itself).
  QString OwnFirmFolder(const QString &katalog, int firmNo) const;

private:
  void BeforeOpen();
  void AfterOpen();
  void BeforeClose();
  void BeforeInsert();
  void NewRecord();
  void BeforeEdit();
  void BeforePost();
  void AfterPost();
  void BeforeDelete();
  void AfterDelete();
  void WithinDelete();
  void RefreshDetails(const std::vector<ZTable *> &details);
  void InstallFields();
  void CopyIdentityToOffices(int firmNo);
  void RemoveFirmFolder(const QString &folder);
  QString FirmSection() const;
  int CountFirms() const;

  Settings &settings_;
  Tables t_;
  Hooks hooks_;
  int nextId_ = 0;
  QVariant editMargin_;
  bool inAccountingKindChange_ = false;
  bool inTaxpayerKindChange_ = false;
  bool upgrading_ = false;
  // What a delete in progress must finish once the row is gone.
  struct PendingDelete {
    int firmNo = 0;
    QString folder;           // empty: the folder stays (none, or not the firm's own)
    qint64 rowId = -1;        // the firm row, locked by this cursor before its data began to go
    bool rowsTouched = false; // the firm's rows are gone within the delete
  };
  void ReleasePendingDelete();
  std::optional<PendingDelete> pendingDelete_;
};

} // namespace dz
