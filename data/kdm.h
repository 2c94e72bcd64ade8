// The contractors data module: the firm's register of contractors (KONTRAH.DB) with its notes
// (UWAGI.DB), the history of the contractors' addresses (KONTRADR.DB), the contractor groups
// (GRKONTR.DB) and a plain second view of the contractors for the group lookups. It holds the
// rules of a contractor row (defaults, the unique short name, the full data text, the normalised
// tax number, the postal code and voivodeship read from the address, the bank of the account, the
// check digits) and the one-shot upgrades of stored rows and of the table's structure.
//
// T_KDM is the generic module, TKDM this program's, which only adds to the opening of the
// contractors. One instance, the global KDM, lives for the whole run; the converter makes its own.
// What the module needs of the main window comes through KDMShell, so it runs without one.
//
// The address history (address_history.cpp) runs only while the shell says it is on. The address
// rows a contractor's save writes are posted inside the contractor's own transaction, and a
// contractor's delete removes its address rows inside the delete's, so a failed save or delete
// leaves no address row behind.
#pragma once

#include "data/data_module.h"
#include "foundation/ztable.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace dz {

class Settings;
class TDM;

// What the contractors module sends to the owning window of KONTRAH.DB (both parameters 0).
inline constexpr int UM_CONTRACTORDATACHANGED = 0x465;     // "Dane" changed
inline constexpr int UM_CONTRACTORNIPCHANGED = 0x466;      // "Nip" changed and has digits
inline constexpr int UM_CONTRACTORADDRESSSCROLLED = 0x46C; // another address row became current
inline constexpr int UM_CONTRACTORBEFOREPOST = 0x46E;      // the before-post rules filled "Dane"

// What the module needs of the main window; the converter and the tests give their own.
class KDMShell {
public:
  virtual ~KDMShell() = default;
  // Whether the history of the contractors' addresses is kept.
  virtual bool AddressHistoryOn() const = 0;
  // The current firm's section of program.ini, where the one-shot upgrades are marked done.
  virtual QString FirmSection() const;
  // The marker file that makes the address history initialise at every open ("/testowanieadresow").
  virtual bool AddressTestingMarker() const;
  // The computer's date and time (the start and end of an address's validity).
  virtual QDateTime Now() const { return QDateTime::currentDateTime(); }
};

// ---- the rules as functions of their values

// The postal code DD-DDD inside a text: blanks removed, the first dash with two digits before and
// three after it, searching on after each dash that does not fit; empty when none fits.
QString ExtractPostalCode(const QString &text);
// The 27 countries of the "Kraj" code and the tax-number prefixes of the same codes.
const QStringList &ContractorCountryNames();
const QStringList &ContractorNipPrefixes();
// The tax number after the country of the code was chosen: the country's prefix in front (two
// leading letters of another prefix replaced), a blank after it. Codes outside 0 … 26 and a number
// that begins with the prefix already change nothing.
QString NipWithCountryPrefix(const QString &nip, int kraj);
// The validity line of an address row from its "DataOd" and "DataDo" (null, invalid or the zero
// date count as empty).
QString AddressValidityLine(const QDateTime &from, const QDateTime &to);
// The question asked when a contractor is saved with another address.
QString AddressChangeQuestion();

// ---- the contractors' addresses in a folder's database (KONTRAH.DB under `contractorsTable`,
// KONTRADR.DB beside it)

// What the register looks for when it opens: contractors (Skrot other than "!!!") whose "Dane" is
// null, and with the address history also address rows without "Dane" of such contractors and
// such contractors without any address row.
struct AddressFaults {
  bool contractors = false;
  bool rows = false;
  bool Any() const { return contractors || rows; }
};
AddressFaults FindAddressFaults(Database &db, const QString &contractorsTable, bool historyOn);
// The repair, in one transaction: an address row for every contractor without one, the
// contractor's "Dane" from its last address row or its names, and (with `repairRows`) the empty
// address rows from the contractor's "Dane". `step` runs once per contractor.
struct AddressRepair {
  int added = 0;
  int repaired = 0;
};
AddressRepair RepairAddressRows(Database &db, const QString &contractorsTable, bool repairRows,
                                const std::function<void()> &step = {});
// After converted data arrived in a folder: its contractors and address rows left as the register
// expects them, with KONTRADR.DB made when the folder has contractors but no address table.
void MakeAddressesConsistent(Database &db);

// Texts of the coded fields of KONTRAH.DB, usable on any field (also the one-field table of the
// selection dialog): a code outside the list shows "<błędna wartość>", a text that names no code
// changes nothing.
QString ContractorCountryText(const Field &field);
void SetContractorCountryText(Field &field, const QString &text);
QString ContractorVoivodeshipText(const Field &field);
void SetContractorVoivodeshipText(Field &field, const QString &text);
QString ContractorCurrencyText(const Field &field);
void SetContractorCurrencyText(Field &field, const QString &text);

// KONTRAH.DB's table: the module's work that must commit with a row's post or delete.
class ContractorTable : public ZTable {
public:
  std::function<void(qint64 rowid)> WithinPost;
  std::function<void(qint64 rowid)> WithinDelete;

protected:
  void doWithinPost(qint64 rowid) override;
  void doWithinDelete(qint64 rowid) override;
};

class T_KDM : public DataModule {
public:
  // The converter's profile keeps only the new-row, "Skrot", "BankKonto" and "@IB" rules.
  T_KDM(TDM &dm, Settings &settings, KDMShell &shell, TableProfile profile = TableProfile::Program);
  ~T_KDM() override;

  // ---- datasets (all in the firm folder)
  ContractorTable KontrT; // KONTRAH.DB "KONTRAHENCI", post and delete confirmed
  ZTable UwagaT;          // UWAGI.DB "UWAGI", index "NazwaIdx"
  ZTable AdresKontrT;     // KONTRADR.DB "ADRESY KONTRAHENTÓW", detail of KontrT by "@I"
  ZTable AllAdresKontrT;  // KONTRADR.DB, every contractor's rows
  ZTable GrKontrT;        // GRKONTR.DB "GRUPY KONTRAHENTÓW"
  Dataset LkKontrTAll;    // KONTRAH.DB as a plain table in KontrT's folder
  Dataset WalutyLk;       // WALUTY.DB as a plain table: the currency lookup of the contractors

  // Set while a change of "BankKonto" chooses the bank.
  bool BankAccountChanging = false;

  // ---- operations
  virtual void UpgradeData();
  virtual void UpgradeStructure(ZTable &contractors);
  virtual void CloseTables();
  // The validity line of AdresKontrT's current row; empty while the history is off.
  void AddressValidityText(QString &text);
  QString AddressValidityText();

  // ---- handlers of the tables and fields (bound at creation)
  void KontrTBeforeOpen();
  virtual void KontrTAfterOpen();
  void KontrTAfterClose();
  void KontrTNewRecord();
  void KontrTBeforePost();
  void KontrTBeforeDelete();
  void KontrTCalcFields();
  void KontrTSkrotChange();
  void KontrTDaneChange();
  void KontrTNipChange();
  void KontrTIBChange();
  void KontrTBankKontoChange();
  void KontrTKrajChange();
  void KontrTKodPocztowyChange();
  void KontrTIWalutaValidate(const QVariant &value);
  void UwagaTNazwaChange();
  void AdresKontrTBeforeOpen();
  void AdresKontrTAfterOpen();
  void AdresKontrTAfterScroll();
  void GrKontrTBeforeOpen();
  void LkKontrTAllBeforeOpen();

  // ---- the rules behind them
  // "KodPocztowy" from "Dane", and the voivodeship of the code when the dictionary has it.
  void UpdatePostalCode();
  // Refuses the post when another row of the table's folder has the short name.
  void CheckUniqueSkrot();
  // The voivodeship 0 … 15 of a postal code in KOD.DB; nothing when the code is not there.
  std::optional<int> VoivodeshipOfPostalCode(const QString &code);

  // ---- one-shot upgrades (kdm_upgrades.cpp)
  void UpgradeNamesFromDane();
  void UpgradeNip1();
  void UpgradePostalCodes();
  void UpgradeHomeCurrency();
  void UpgradeEuFlags();
  // GRKONTR.DB where it is missing: the firm folder, DB, BIN and DB\BIN.
  void CreateGroupTable();

  // ---- address history (address_history.cpp)
  void PrepareAddressTable();
  void CreateAddressTable(const QString &folder, const QString &fileName);
  void InitAddressHistory();
  // Decides what a save does to the contractor's address rows (asking when `ask`, else taking
  // `answer`); the rows are written with the contractor's post.
  void RecordAddressHistory(bool ask, int answer);
  // Contractors without their full data and broken address rows, mended when the user agrees.
  void RepairAddresses();

  TDM &Dm() const { return dm_; }
  KDMShell &Shell() const { return shell_; }

protected:
  // The folder of KontrT: the contractors' folder.
  QString ContractorsFolder() const;
  // Creates the table in the folder's database unless it has one of that name: through the run's
  // connection for a live folder, a passing one for a template; nothing without a database there.
  static void CreateTableInFolder(const QString &folder, bool live, const TableDef &def);

private:
  void DeclareContractorFields();
  void FollowContractorsFolder(Dataset &t);
  void EnsureHiddenIndexes();
  bool FirmForeignTransactions();
  int HomeCurrency() const;
  bool UpgradeDone(const QString &key) const;
  void MarkUpgradeDone(const QString &key);
  void WriteAddressRows(qint64 rowid);
  void DeleteAddressRows(qint64 rowid);

  // What the save in progress writes to the address rows.
  struct AddressPlan {
    enum Kind { CloseAndOpen, Overwrite, Open } kind = Open;
    int kontrId = 0;
    int lastRowId = 0; // "@I" of the newest address row (Close and Overwrite)
    QString dane;
    QDateTime now;
  };
  std::optional<AddressPlan> addressPlan_;
  struct PendingDelete {
    qint64 rowid = -1;
    int kontrId = 0;
  };
  std::optional<PendingDelete> pendingDelete_;

  TDM &dm_;
  Settings &settings_;
  KDMShell &shell_;
  TableProfile profile_;
  bool foreignTransactions_ = false;
};

class TKDM : public T_KDM {
public:
  using T_KDM::T_KDM;
  ~TKDM() override;
  // The generic opening, then the postal codes open again.
  void KontrTAfterOpen() override;
};

// The run's contractors module; created by the program entry after DM.
extern TKDM *KDM;

} // namespace dz
