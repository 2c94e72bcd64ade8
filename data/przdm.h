// The transfers data module: the firm's register of transfer orders (NPrzelew.DB) and its library of
// transfer titles (Tresc.DB), with every rule of a transfer row: the defaults of a new transfer from
// the working date and the firm's default account and those of its kind (the last tax transfer
// remembered for the next one), what a lookup of the record page writes into the transfer, the
// checks before a transfer is stored (refusals raised as one message, problems shown as a warning or
// asked about in a batch), the recipient of a social-insurance transfer, the texts of the coded
// fields, the working period as a range of the register, the closed period, the one-shot upgrade of
// older rows and the seeding of the title library.
//
// T_PrzDM is the generic module and TPrzDM this program's, which adds nothing. One instance, the
// global PrzDM, lives for the whole run; the converter makes its own. What the module needs of the
// main window comes through PrzDMShell, so it runs without one.
//
// None of the rules counts or reads the whole register: a transfer reaches only the rows it names
// (its firm, the firm's default account, its recipient), and the period is a range on "Wg daty".
#pragma once

#include "data/data_module.h"
#include "data/transfer_accounts.h"
#include "data/transfer_fields.h"
#include "foundation/ztable.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>
#include <vector>

namespace dz {

class Settings;
class TDM;
class T_KDM;

// What the module sends to the owning window of NPrzelew.DB (both parameters 0).
inline constexpr int UM_RECIPIENTACCOUNTCHANGED = 0x424; // "Lk", "Nr banku", "Nr rachunku odbiorcy"
inline constexpr int UM_ZUSACCOUNTCHANGED = 0x425;       // "Lk", "Nr rachunku ZUS"
inline constexpr int UM_ORDERERACCOUNTCHANGED = 0x426;   // "ZLk", "Nr rachunku zleceniodawcy"
inline constexpr int UM_TAXACCOUNTCHANGED = 0x427;       // "Lk", "Nr banku", "Nr rachunku odbiorcy"
// Sent to the same window by the transfer configuration window after "UserCanChange" was stored: the
// register reads its choices again.
inline constexpr int UM_PRINTSETTINGSCHANGED = 0x428;

// What the module needs of the main window; the converter and the tests give their own.
class PrzDMShell {
public:
  virtual ~PrzDMShell() = default;
  // Everything that follows a change of the working period (the open transfer register applies it).
  virtual void WorkingDateChanged() {}
};

// ---- the rules as functions of their values

// Texts of the coded fields.
const QStringList &TransferKindNames();        // "Rodzaj": "Zwykły", "Podatki", "ZUS"
const QStringList &ZusAccountCodes();          // "US", "UZ", "FP", "FE"
const QStringList &ZusAccountNames();          // their texts
const QStringList &TitleGroupTexts(int group); // the seeded titles of group 16 or 17
// The social-insurance account of a code ("US" … "FE", "51" … "53"); empty for another.
QString ZusAccountOf(const QString &code);

// Defaults that follow the working date: the social-insurance code ("51" before 1 April 2004, else
// "US"), the declaration period (YYYYMM before that day, else MMYYYY), and the tax period, the
// month before (its year as two digits and the month as "01" … "12").
QString DefaultZusCode(const QDate &workingDate);
QString DefaultDeclarationPeriod(const QDate &workingDate);
struct TaxPeriod {
  int year = 0;
  QString month;
};
TaxPeriod DefaultTaxPeriod(const QDate &workingDate);

// The account kind a tax form's title requires is met: a title naming CIT needs kind 0, VAT or AKC
// kind 1, PIT kind 2 (case ignored), a title naming none of them kind 3.
bool FormSymbolMatches(const QString &title, int accountKind);
// The orderer's account after the bank-number check: a blank or dash after the fourth digit is
// dropped; false when the first 8 characters are not digits or the ninth is missing or neither a
// digit, a dash nor a blank.
bool CheckOrdererBankNumber(QString &account);

// Names and title lines of a transfer hold 54 characters (counted as characters, not bytes).
constexpr int kTransferLineLength = 54;
QString FirstLine(const QString &text);
// A title from the library: the first 54 characters and the next 54.
std::pair<QString, QString> SplitTitle(const QString &text);

// The last tax transfer, kept in the user's settings file 1: the section, and the keys with the
// field each comes from ("PodatkiUs1" … "PodatkiIdentyfikacja"; "PodatkiRRach" is the integer one).
QString TaxDefaultsSection(); // "Veririv"
struct TaxDefaultKey {
  QString key;
  QString field;
};
const std::vector<TaxDefaultKey> &TaxDefaultKeys();

// The period range of the register by the period code: nullopt for no range; a null end is open.
struct DateRange {
  QDate from;
  QDate to;
  bool operator==(const DateRange &) const = default;
};
std::optional<DateRange> RegisterPeriodRange(int periodCode, const QDate &begin, const QDate &end,
                                             const QDate &today = QDate::currentDate());
// Whether the date lies in the working period (a null bound is open; no year means no period).
bool DateInPeriod(const QDate &date, int year, const QDate &begin, const QDate &end);
// The question of CheckDateInPeriod.
QString PeriodQuestion(const QDate &date, const QDate &workingDate, const QDate &begin, const QDate &end);

// Texts of the coded fields of NPrzelew.DB, usable on any field (also the one-field table of the
// selection dialog): a code outside the list shows "<błędna wartość>", a text that names no code
// changes nothing; the social-insurance code shows other codes as stored and takes other texts as
// typed; "Wyeksportowany" shows "X" and is set only by "X". "@IRodzajRachunku" takes the tax offices'
// TaxAccountKindText and SetTaxAccountKindText (dictionary_rules.h).
QString TransferKindText(const Field &field);
void SetTransferKindText(Field &field, const QString &text);
QString ZusAccountText(const Field &field);
void SetZusAccountText(Field &field, const QString &text);
QString ExportedText(const Field &field);
void SetExportedText(Field &field, const QString &text);

class T_PrzDM : public DataModule {
public:
  // The converter's profile leaves out the checks of a transfer before it is stored.
  T_PrzDM(TDM &dm, T_KDM &kdm, Settings &settings, PrzDMShell &shell,
          TableProfile profile = TableProfile::Program);
  ~T_PrzDM() override;

  // ---- datasets (both in the firm folder)
  ZTable TrescT;    // Tresc.DB "BIBLIOTEKA"
  ZTable NPrzelewT; // NPrzelew.DB "PRZELEWY", index "Wg daty", post and delete confirmed
  Dataset TmpT;     // a plain table of the firm folder for the upgrades

  // Set by the payroll import while it creates transfers: the completeness and layout checks stay off.
  bool ImportMode = false;

  // ---- operations
  virtual void UpgradeData();
  virtual void ApplyPeriodRange();
  virtual void CloseTables();
  // Moves the working period to the date's month when the user agrees; a No aborts silently.
  void CheckDateInPeriod(const QDate &date);
  // The title groups 16 and 17 seeded once, the rows without a group moved to 18, the old name
  // index dropped.
  void SeedTransferTitles();

  // ---- a transfer as a user enters it on the record page
  // The kind's part of a new transfer being inserted, after the defaults of every transfer: "Rodzaj"
  // and "Zus", and unless a copied row is being pasted (it keeps what it was copied with), a tax
  // transfer starts from the last one remembered (its tax office found again by its names, with
  // the account of the remembered kind; else the remembered texts), and a ZUS one takes the firm's
  // short name as its payer, no check digits and identifier type "1".
  void NewTransferDefaults(TransferKind kind);
  // A tax transfer being inserted is remembered for the next one (the user's settings file 1).
  void RememberTaxTransfer();
  // What a lookup writes into the transfer being edited. A contractor as the payee (the row becomes
  // a contractor's) or as the payer (with the payer's tax number; a tax transfer's identifier type
  // becomes "N" when it has one); the tax office UrzSkarbT stands on as the payee, with its account
  // of the kind; a text of the title library as the two title lines.
  struct ContractorChoice {
    int id = 0;
    QString name1, name2, account, nip;
  };
  // The contractor's row; nullopt when it is gone.
  std::optional<ContractorChoice> ChosenContractor(int id);
  void TakePayee(const ContractorChoice &contractor);
  void TakePayer(const ContractorChoice &contractor);
  void TakeTaxOffice(int accountKind);
  // The current tax office's account of `accountKind`; when the office has none for a tax paid to
  // the taxpayer's micro-account (CIT, VAT, PIT), the firm's own micro-account from its NIP.
  QString TaxAccountOfKind(int accountKind);
  // The firm's tax micro-account, empty when its NIP is missing or not valid.
  QString FirmTaxMicroAccount();
  void TakeTitle(const QString &text);

  // ---- account numbers of a transfer (any dataset with the transfer's fields)
  void SetRecipientAccount(const QString &account, Dataset &dataset);
  void SetOrdererAccount(const QString &account, Dataset &dataset);
  bool FormatOrdererAccount(Dataset &dataset, QString &text);
  bool FormatRecipientAccount(Dataset &dataset, QString &text);
  int OrdererAccountWithCheckDigits(Dataset &dataset, QString &withCheckDigits, QString &plain);
  int RecipientAccountWithCheckDigits(Dataset &dataset, QString &withCheckDigits, QString &plain);
  static QString FormatAccountNumber(const QString &text);

  // ---- handlers of the tables and fields (bound at creation)
  void TrescTBeforeOpen();
  void TrescTAfterOpen();
  void TrescTNAZWAChange();
  void NPrzelewTBeforeOpen();
  void NPrzelewTAfterOpen();
  void NPrzelewTBeforeInsert();
  void NPrzelewTNewRecord();
  void NPrzelewTBeforeEdit();
  void NPrzelewTBeforePost();
  void NPrzelewTBeforeDelete();
  void NPrzelewTCalcFields();
  void NPrzelewTIRodzajRachunkuChange();

  TDM &Dm() const { return dm_; }
  T_KDM &Kdm() const { return kdm_; }
  PrzDMShell &Shell() const { return shell_; }

private:
  void DeclareTransferFields();
  void BindAccountKindField();
  void FillFirmDefaults();
  void FillDefaultAccount();
  void FillNewTransfer(const QDate &today);
  QStringList RefusalLines();
  QStringList ProblemLines();
  void NormaliseRow();
  QStringList CheckDigitLines();
  void ReportProblems(const QStringList &lines);
  void RecipientFromRegisters();
  void TaxTransferDefaults();
  void ZusTransferDefaults();
  void DropOldTitleIndex();

  // The firm's default account as FillDefaultAccount found it under a firm row hold.
  struct DefaultAccountRead {
    quint64 hold = 0;
    int firmNo = 0;
    bool found = false;
    QString account;
  } defaultAccountRead_;
  // What a new transfer takes under a firm row hold in import mode (the firm's fields, its default
  // account, the working date's periods): made for the first row, copied for the next ones.
  struct ImportRowDefaults {
    quint64 hold = 0;
    int firmNo = 0;
    QDate today;
    Dataset::StoredValues values;
  } importRowDefaults_;

  TDM &dm_;
  T_KDM &kdm_;
  Settings &settings_;
  PrzDMShell &shell_;
};

class TPrzDM : public T_PrzDM {
public:
  using T_PrzDM::T_PrzDM;
  ~TPrzDM() override;
};

// The run's transfers module; created by the program entry after KDM.
extern TPrzDM *PrzDM;

} // namespace dz
