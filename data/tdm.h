// The central data module TDM: one instance for the run (the global DM), owner of every table that
// is common to all firms and all windows (users, firms, banks, the firms' bank accounts, owners, tax
// offices, report definitions, address dictionaries, highlight definitions), of the routines that
// every data module shares (the highlight record filter, row numbers, the lowest free identifier),
// of the database folder's setting and the preparation of firm folders, and of the structure and
// one-time data upgrades that bring an older database up to date while its tables open.
//
// All tables lie in the common folder <MainDir>/BIN and open lazily (ZTable::EnsureOpen) in the
// folder MainDir names at that time. Rules of the single tables (before-post checks, defaults) are
// installed on the tables' event handlers by the modules of their own subsystems; handlers set
// here (the upgrades run before a table opens) must be chained, not replaced.
#pragma once

#include "data/data_module.h"
#include "data/dictionaries.h"
#include "foundation/ztable.h"
#include "platform/db_database.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace dz {

class Settings;

// What the central data module needs of the main window. The shell gives its main window; tests
// give their own.
class TDMShell {
public:
  virtual ~TDMShell() = default;
  // A conditional message (number, text, storage CondStorageProgram/CondStorageUser, window kind);
  // returns the answer or the remembered one.
  virtual int ShowCondMessage(int number, const QString &text, int storage, int kind) = 0;
  // Switches a silenced conditional message on again.
  virtual void ReenableCondMessage(int number, int storage) {
    (void)number;
    (void)storage;
  }
  // Raises or lowers the busy flag that holds back the first-idle work; returns the former value.
  virtual bool SetBusy(bool busy) {
    (void)busy;
    return false;
  }
  // Whether the database-folder dialog exists and is visible.
  virtual bool DatabaseDialogVisible() const { return false; }
  // The folder of the program file.
  virtual QString ProgramFolder() const;
  // Compares the program file with its copy in the database's BIN; false when the application is
  // ending because of it.
  virtual bool CheckBinProgramVersion() { return true; }
  // Installs the help file of the database.
  virtual void InstallHelpFile() {}
  // Moves dictionary files left in BIN into PREFILES; runs before the tax offices are refreshed.
  virtual void UpdatePrefiles() {}
};

// Field-type codes of TDM::AddMissingField and the column each gives.
enum FieldTypeCode : int {
  ftString = 1,    // CHAR(n)
  ftSmallint = 2,  // SMALLINT
  ftInteger = 3,   // INTEGER
  ftBoolean = 5,   // BOOLEAN
  ftFloat = 6,     // NUMERIC
  ftCurrency = 7,  // MONEY
  ftDate = 9,      // DATE
  ftTime = 10,     // TIME
  ftDateTime = 11, // TIMESTAMP
  ftBlob = 15,     // BLOB(n,1)
  ftMemo = 16,     // BLOB(n,1)
};

// The field a type code adds (nullopt for a code that gives no column).
std::optional<FieldDef> FieldForTypeCode(const QString &name, int size, int typeCode);

class TDM : public DataModule {
public:
  // The converter's profile leaves out the upgrades and the rules of the firms' accounts and owners.
  TDM(Settings &settings, TDMShell &shell, TableProfile profile = TableProfile::Program);
  ~TDM() override;

  // ---- datasets, in the order of the module's description (all in the common folder)
  ZTable UserT;      // USERS.DB "UŻYTKOWNICY"
  ZTable FirmT;      // FIRM.DB "FIRMY", post confirmation on
  ZTable BankT;      // BANK.DB "BANKI", index "Nazwa banku"
  ZTable BankAccT;   // BANKACC.DB "RACHUNKI BANKOWE FIRMY", detail of FirmT ("@I" -> "@IFirma")
  ZTable ZestawT;    // ZESTAW.DB "ZESTAWIENIA"
  ZTable UrzSkarbT;  // URZSKARB.DB "URZĘDY SKARBOWE"
  ZTable OwnerT;     // Owners.DB "WŁAŚCICIELE", detail of FirmT
  ZTable ZawodT;     // Zawod.DB "ZAWODY"
  ZTable tblMSC;     // MSC.DB "MIEJSCOWOŚCI", index "Nazwa miejscowości", read-only
  ZTable tblGMN;     // GMN.DB "GMINY", read-only
  ZTable tblPOW;     // POW.DB "POWIATY", read-only
  ZTable tblZusy;    // ZUSY.DB "ODDZIAŁY ZUS", index "Nazwa oddziału"
  ZTable tblFirmTMP; // Firm.db "FIRMY": a second cursor on the firms
  ZTable tblADRMPD;  // ADRMPD.DB, detail of FirmT
  ZTable tblWOJ;     // WOJ.DB "WOJEWÓDZTWA", read-only
  ZTable tblKOD;     // KOD.DB "KODY POCZTOWE"
  ZTable tblKraj;    // KRAJ.DB "KRAJE", read-only
  ZTable DefPodswT;  // DEFPODSW.DB "DEFINICJE_PODŚWIETLEŃ", no delete confirmation
  Dataset TmpT;      // a plain table for passes over a table's file

  // ---- module state
  int NextFreeId = 0;                  // the identifier prepared for the next new user or firm row
  QVariant EditMargin;                 // the firm's "Marza" when its row went into edit
  int AdminGroupId = 0;                // "@I" of the rights group "Administratorzy"
  bool ConvertingPasswords = false;    // suspends the password rule while stored passwords convert
  bool InAccountingKindChange = false; // the pair of guards between the firm's kind handlers
  bool InTaxpayerKindChange = false;
  // Once-per-run and re-entrancy guards of the dictionary refreshes, by name.
  QHash<QString, bool> Guards;
  // Set from the command line's /NO_CREATEFIELD: no column is added to any table.
  bool NoCreateField = false;
  // The "@I" of the home currency's row of WALUTY.DB, opening the currencies as needed; -1 when
  // there is none. The currencies module installs its own; the default reads the row with code 0.
  std::function<int()> HomeCurrencyId;

  // ---- general routines
  // The record number into the calculated field "Lp".
  static void SetRowNumber(Dataset &dataset);
  // Makes the folder the database main folder (MainDir) and reads the current firm's folder and
  // name from it. Advice messages 2 and 1 on the way. A failure leaves MainDir as it was and
  // raises "Błąd katalogu bazy danych.\r<reason>".
  void OpenDatabaseDir(const QString &folder);
  // The current row's firm folder below MainDir is created when missing and, when it holds no
  // tables, given the empty firm tables (DB), the firm template (DANE.0) and the catalogue's
  // missing tables with the seed set's default rows. Copy failures end it silently; a "Katalog"
  // that is no plain folder name raises.
  void PrepareFirmFolder(Dataset &firms);
  // Closes every open dataset of every data module whose folder is exactly this one.
  static void CloseTablesInFolder(const QString &folder);
  // The lowest identifier >= 1 that no stored row of the dataset's table holds.
  static int FirstFreeId(Dataset &dataset);
  // A closed dataset goes to the current firm's folder (when there is one).
  static void PlaceInFirmFolder(Dataset &dataset);
  // The field of the current firm's row (FirmNo); a null value leaves `value` alone, a firm not
  // found makes it the empty text. Opens FIRM.DB when needed.
  void ReadFirmField(const QString &fieldName, QVariant &value);
  // While one lives, ReadFirmField finds the firm's row once and answers from what it read: for a
  // run of new records inside one transaction (an import), where no other copy can change the row.
  class FirmRowHold {
  public:
    FirmRowHold();
    ~FirmRowHold();
    FirmRowHold(const FirmRowHold &) = delete;
    FirmRowHold &operator=(const FirmRowHold &) = delete;
    // The number of the innermost hold that lives (0: none); what was read under one number may be
    // kept while it is the current one.
    static quint64 Current();

  private:
    quint64 outer_;
  };
  // The display format of a quantity by "PrecyzjaIle" 0 … 4; empty for any other value.
  static QString QuantityFormat(int precision);
  // Sets the field's display format from the current firm's "PrecyzjaIle".
  void SetQuantityFormat(Dataset &dataset, const QString &fieldName);
  // The current FIRM.DB row keeps full books ("Ksiegowosc" 4).
  bool FirmKeepsFullBooks();
  // The folders of the firms of FIRM.DB that exist on disk, each once.
  QStringList FirmFolders();

  // ---- structure upgrades
  // Adds a column the live table lacks, first to the empty template table (DB/BIN or DB) and then
  // to the live one; true when it was missing from the live table and was added. Nothing with
  // NoCreateField or without MainDir. A table another user holds raises "Nie można wykonać
  // konwersji tabeli <table>.\rTabela jest zajęta przez użytkownika: <USER>"; other failures are
  // ignored.
  bool AddMissingField(ZTable &table, const QString &fieldName, bool firmFolder, int size, int typeCode);
  // The same, and every row gets the value in the new column.
  bool AddMissingIntField(int value, ZTable &table, bool firmFolder, int size, int typeCode,
                          const QString &fieldName);
  bool AddMissingBoolField(bool value, ZTable &table, bool firmFolder, int size, int typeCode,
                           const QString &fieldName);
  // The clause that adds the column: ADD "<table>"."<field>" <type>.
  static void AlterAddClause(const ZTable &table, const QString &fieldName, QString &clause, int size,
                             int typeCode);
  // Forgets the structures read and lets go of the template folders, so that the next upgrade reads
  // them again (after maintenance replaced the files).
  void ReleaseUpgradeTables();
  // Adds every column the schema catalogue declares for the table and the file lacks.
  void AddMissingCatalogueFields(ZTable &table, bool firmFolder = false);
  // Adds every secondary index the schema catalogue declares for the table and the file lacks, to
  // the template table and to the live one. An index that cannot be made now (a busy or read-only
  // file) is left for a later open: the table opens without that order.
  void AddMissingCatalogueIndexes(const ZTable &table, bool firmFolder = false);
  // Creates the table from the catalogue in the live folder and its template when it is missing.
  void EnsureCatalogueTable(ZTable &table, bool firmFolder = false);
  // "@IKraj"-like id fields filled from the country name through KRAJ.DB where still empty.
  void FillCountryIdFromName(ZTable &table, const QString &idField, const QString &nameField);

  // ---- banks, tax offices and the address dictionaries (tdm_dictionaries.cpp)
  // BANK.DB: the bank number check before a post; after open, the unforced refresh.
  void BankTBeforePost();
  void BankTAfterOpen();
  // Brings BANK.DB up to the bank dictionary of PREFILES: an empty table is filled with it, a
  // filled one merged when the dictionary is newer by version or date (always when forced).
  // Nothing without the dictionary.
  void RefreshBanks(bool force);
  // The version recorded beside a dictionary or table file (<base name>.ini, made when missing).
  static int ReadDictionaryVersion(const QString &tablePath, int defaultVersion);

  // URZSKARB.DB: "DJB" calculated when the file lacks it, the banks opened first; the unforced
  // refresh after open; "VAT" for a new office; row numbers and check digits; the bank of a changed
  // account.
  void UrzSkarbTBeforeOpen();
  void UrzSkarbTAfterOpen();
  void UrzSkarbTNewRecord();
  void UrzSkarbTCalcFields(Dataset &dataset);
  void UrzSkarbTCITChange(Field &field);
  static QString UrzSkarbTDomylnyGetText(const Field &field);
  static void UrzSkarbTDomylnySetText(Field &field, const QString &text);
  // The current office's account of kind 0 "CIT", 1 "VAT", 2 "PIT", 3 "INNE"; empty for another.
  QString TaxOfficeAccount(int kind);
  // Brings URZSKARB.DB up to the tax-office dictionary, after the main window's PREFILES clean-up.
  void RefreshTaxOffices(bool force);
  static QString SpaceHyphens(const QString &name);
  static QString ExpandTaxChamberSuffix(const QString &name);

  // KOD.DB, KRAJ.DB, WOJ.DB, POW.DB, GMN.DB and MSC.DB: their indexes before open, the
  // dictionaries after it; MSC.DB's lookups name a place's commune, county and voivodeship.
  // ZUSY.DB has no dictionary and stays as it is.
  void tblKODBeforeOpen();
  void tblKODAfterOpen();
  static QString tblKODIWOJGetText(const Field &field);
  static void tblKODIWOJSetText(Field &field, const QString &text);
  void tblKrajBeforeOpen();
  void tblKrajAfterOpen();
  void tblMSCBeforeOpen();
  void tblMSCAfterOpen();
  void tblWOJAfterOpen();
  void tblGMNAfterOpen();
  void tblPOWAfterOpen();
  void EnsurePostCodeTable();
  void RefreshPostCodes();
  void EnsureCountryTable();
  void RefreshCountries();
  // The voivodeships from the program's own list; the communes and places from the postal-code
  // dictionary. Each replaces its table whole when it is empty or older than its dictionary.
  void RefreshVoivodeships();
  void RefreshCommunes();
  void RefreshCounties();
  void RefreshPlaces();

  // ---- one-time data upgrades, run while their tables open
  void UpgradeBankAccounts();
  void FillAccountCurrency();
  void UpgradeOwnerFlatNumbers();
  void FillAddressCountries();
  void MarkVatReports();

  // ---- firm bank accounts (bank_accounts.cpp)
  Dataset tblWalutyLookup; // WALUTY.DB read for the accounts' "Waluta"
  // Runs after a default account was posted: the transfer register installs its refresh here.
  std::function<void()> DefaultAccountPosted;
  bool InAccountBankRule = false; // the bank-of-account rule of an account is running
  void BankAccTBeforeOpen();
  void BankAccTAfterOpen();
  void BankAccTNewRecord();
  void BankAccTBeforePost();
  void BankAccTAfterPost();
  void BankAccTCalcFields(Dataset &dataset);
  void BankAccTKontoChange(Field &field);
  void BankAccTIBankChange(Field &field);
  static QString BankAccTSystemGetText(const Field &field);
  static void BankAccTSystemSetText(Field &field, const QString &text);
  static QString BankAccTWalutaGetText(const Field &field);
  static void BankAccTWalutaSetText(Field &field, const QString &text);
  static void BankAccTZbiorczeWyplatyPowyzejValidate(Field &field, const QVariant &value);
  // The firm's account written in the transfer's "ZLk" + "Nr rachunku zleceniodawcy" (digits
  // only); BankAccT stays on it, or past the last row when there is none.
  bool FindOrdererAccount(Dataset &transfer, QString &account, QString &name);
  bool IsFirmAccount(const QString &account);
  // The "Nazwa" of a bank number in the common BANK.DB; empty for none or an unreadable table.
  // Names read are kept until that database changes (here or in another copy) or the folder does.
  QString BankName(const QString &bankNumber) const;
  // The other default accounts of the firm in the posted account's currency lose their mark.
  void ClearOtherDefaultAccounts(qint64 keepRowId);
  // CR + " - " + "Nazwa" of each other row of the current firm whose field equals the value.
  void OtherAccountsWithValue(ZTable &table, const QString &fieldName, QString &names, int skipId,
                              const QString &value);
  void DefaultAccountTemplate();

  // ---- owners (owners.cpp)
  void OwnerTBeforeOpen();
  void OwnerTNewRecord();
  void OwnerTBeforePost();
  void OwnerTCalcFields(Dataset &dataset);
  void OwnerTRodzajChange(Field &field);
  void OwnerTImiChange(Field &field);
  void OwnerTKontoChange(Field &field);
  void OwnerTIBankChange(Field &field);
  void OwnerTZOpsChange(Field &field);
  static QString OwnerTZOpsGetText(const Field &field);
  static void OwnerTZOpsSetText(Field &field, const QString &text);
  static void OwnerTKOpsSetText(Field &field, const QString &text);
  // Kind 0 registered -> "Z ", 2 registered -> "K ", 3 "Z " -> "K "; other kinds copy nothing.
  static void CopyOwnerAddress(Dataset &dataset, int kind);
  static void CopyAddressFields(Dataset &dataset, const QString &sourcePrefix, const QString &targetPrefix);

  // ---- places of business (business_addresses.cpp)
  int PendingAddressFirm = -1; // the firm whose business address the posted address rewrites
  void tblADRMPDNewRecord();
  void tblADRMPDBeforePost();
  void tblADRMPDAfterPost();
  void tblADRMPDAfterDelete();
  static QString tblADRMPDWojewodztwoGetText(const Field &field);
  static void tblADRMPDWojewodztwoSetText(Field &field, const QString &text);
  bool FirmHasDefaultAddress(Dataset &firms, ZTable &addresses, int skipId);
  void ClearOtherDefaultAddresses(ZTable &addresses, qint64 keepRowId);

  // ---- highlight definitions (highlight_definitions.cpp)
  void DefPodswTBeforeOpen();
  void DefPodswTBeforePost();
  void EnsureHighlightTable(const QString &folder);

  // ---- report definitions (report_definitions.cpp)
  // Set only while ConvertReportColumns runs: its posts skip the unique-name check.
  bool ConvertingReports = false;
  void ZestawTBeforeOpen();
  void ZestawTNewRecord();
  void ZestawTBeforePost();
  void ZestawTAfterScroll();
  void ZestawTAfterEdit();
  void ZestawTWarunek1Change(Field &field);
  // Refuses "Zestawienie o takiej nazwie już istnieje." when another definition of the owner table
  // has the name (and, while the firm's "EnableVat" is set, its VAT variant or none).
  void CheckReportNameUnique();
  // The index "Nazwa" + no-break space where it is missing and no index "Tabela", in BIN and in the
  // template DB/BIN. Failures (the table in another user's hands, no template) are raised.
  void EnsureReportIndexes();
  // The one-time conversion of the definitions written by versions up to 3.30: field names in the
  // break, ordering, row and column fields become the owner table's display labels. A failure
  // ends the conversion of that owner's definitions only. Marks program.ini "Zestaw"/"NPRZELEW.DB".
  void ConvertReportColumns();
  // The table of the list window that owns definitions of this "OwnerTableName"; null for another.
  ZTable *TableOfReportOwner(const QString &ownerTableName);
  // One break, ordering or row field of ZestawT's current row: a field name becomes its label and
  // the row is posted. False when the row counts as converted already (the owner's rows stop).
  bool ConvertDefinitionField(const QString &fieldName, const QStringList &names, const QStringList &labels,
                              bool &rowConverted);
  // "Suma_Kwota" -> "Suma_" + the column form of Kwota's label; empty when no aggregate of a field.
  static QString ConvertAggregateColumn(const QString &column, const QStringList &names,
                                        const QStringList &labels);
  // The column form of a label: blank, "-", "." and "@" -> "_", "%" -> "Procent", Polish letters plain.
  static QString ColumnNameFromLabel(const QString &label);
  // "PlatnikVat" := the firm's "EnableVat" for the sales and book-keeping owners, else cleared.
  void SetReportVatVariant(const QString &ownerTableName);

  Settings &settings() const { return settings_; }
  TDMShell &shell() const { return shell_; }
  TableProfile profile() const { return profile_; }

private:
  // The firm's row as ReadFirmField found it under the FirmRowHold of that number.
  struct FirmRowRead {
    quint64 hold = 0;
    int firmNo = 0;
    bool found = false;
    std::vector<std::optional<QVariant>> values; // stored fields by index of FirmT; nullopt: null
  };
  FirmRowRead firmRowRead_;
  struct BankNamesRead {
    Database::ChangeStamp stamp;
    QHash<QString, QString> names;
  };
  mutable BankNamesRead bankNamesRead_;

  struct UpgradeTable {
    QString table;
    QString folder;
    std::optional<TableDef> def; // nullopt: no such table (or no database) there
  };
  enum class AddResult { Present, Added, Failed };

  void InstallUpgradeHandlers();
  void InstallDictionaryHandlers();
  void InstallAccountHandlers();
  void InstallOwnerHandlers();
  void InstallAddressHandlers();
  void InstallHighlightDefinitionHandlers();
  void InstallReportDefinitionHandlers();
  void EnsureReportIndex(Database *db, const QString &folder);
  int CurrentFirmId();
  void PlaceFirmOnCurrent();
  void ReplaceAddressDictionary(ZTable &table, Dictionary dictionary);
  void UpgradeOnOpen(ZTable &t);
  bool AddField(ZTable &t, const FieldDef &field, bool firmFolder, const std::optional<QVariant> &fill);
  AddResult AddToFolder(UpgradeTable &cache, const QString &tableName, const QString &folder, bool live,
                        const FieldDef &field, const std::optional<QVariant> &fill);
  Database *UpgradeDatabase(const QString &folder, bool live);
  QString TemplateFolderOf(const ZTable &t, bool firmFolder) const;
  QString LiveFolderOf(const ZTable &t, bool firmFolder) const;
  QString FirmMarkSection() const;
  int DefaultHomeCurrencyId() const;

  Settings &settings_;
  TDMShell &shell_;
  TableProfile profile_;
  UpgradeTable templateTable_; // the template-structure table
  UpgradeTable liveTable_;     // the live-structure table
  QHash<const ZTable *, bool> upgrading_;
  std::map<QString, std::unique_ptr<Database>> templateDbs_;
};

// The run's central data module; created by the program entry.
extern TDM *DM;

} // namespace dz
