// The conversions of the DOS programs' data without their windows. Each conversion asks its
// questions first, then writes its set of target tables in one transaction of the firm's
// connection and commits at the set's end: a break, a refused row, a broken record or a file error
// rolls the whole set back, so a later start neither deletes nor duplicates anything of it.
//
// What every conversion shares lies here once: the deletion question, the deletion of the rows
// nothing refers to, the memo lines, the progress every tenth record with its break, and the
// contractor rows written with the contractors module's own routines in place of its before-post
// rules (unique short name, names, tax number, postal code, currency).
#pragma once

#include "converter/source_folders.h"
#include "foundation/ztable.h"
#include "platform/db_database.h"
#include "platform/error.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace dz {

class Database;
class Field;
class T_KDM;

// A conversion that stopped (a break, a refused row, a failed version test); nothing of its set
// stays written.
class ConversionError : public Error {
public:
  using Error::Error;
};

// What a conversion needs of its page; anything unset is left out (a question unset answers No).
struct ConversionHost {
  // The Yes/No/Cancel question; answers IdYes, IdNo or IdCancel.
  std::function<int(const QString &question)> Ask;
  // The label of a part ("Kontrahenci (5)").
  std::function<void(int part, const QString &text)> Label;
  // The bar of a part, 0 to 100.
  std::function<void(int part, int percent)> Bar;
  // After each record: lets the pending work of the window through and tells whether Break was
  // asked for.
  std::function<bool()> BreakRequested;
};

// How a conversion ended.
struct ConversionOutcome {
  bool done = false; // false: a question was cancelled and nothing changed
  int kept = 0;      // rows a deletion answered Yes kept because other data refer to them
};

// "Konwersja zakończona", and the line of the rows kept when there are any.
QString ConversionEndText(const ConversionOutcome &outcome);
inline const QString kConversionBroken = QStringLiteral("Konwersja przerwana");

// The texts split at their CR LF pairs, the lines empty after trimming blanks and control
// characters dropped, the rest joined with CR LF; the last line is trimmed at both ends.
QString MemoLines(const QStringList &texts);
// The text cut to the field's size.
QString FitToField(const Field &field, const QString &text);
// "<where> jest już <n> pozycja|pozycje|pozycji." CR LF "Usunąć te pozycje przed konwersją?" (for
// one row "Usunąć tę pozycję"). Every such question has "Nie" as its default.
QString RowsThereQuestion(const QString &where, qint64 rows);
// RowsThereQuestion of "W pliku z <of>".
QString DeletionQuestion(const QString &of, qint64 rows);
// The line of a refused row's message: "Plik <FILE>, rekord nr <n>".
QString RecordPlace(const QString &fileName, int64_t number);

// A file's record count as a count of rows to reserve identifiers for.
inline int RowCount(int64_t records) {
  return records > 0x7fffffff ? 0x7fffffff : int(records);
}

// What the deletion question decided.
enum class Deletion { Keep, Delete, Cancelled };
// Asks the deletion question when the part is chosen and the table holds rows.
Deletion AskDeletion(const ConversionHost &host, bool chosen, const QString &of, qint64 rows);

// The bars of a file's parts: set before every tenth record is read to the position in the file;
// after each record the break check.
class RecordProgress {
public:
  RecordProgress(const ConversionHost &host, int64_t count, QList<int> parts);
  // Before the record `index` (from 0) is read.
  void Before(int64_t index);
  // After the record: raises ConversionError "Konwersja przerwana" when Break was asked for.
  void After();
  // The final position: 100, or 0 for an empty file.
  void Finish();

private:
  void Set(int percent);
  const ConversionHost &host_;
  int64_t count_;
  QList<int> parts_;
};

struct DosContractorRecord;
struct DosLedgerContractorRecord;

// KONTRAH.DB of the current firm as a conversion writes it.
class ContractorTarget {
public:
  explicit ContractorTarget(T_KDM &kdm);
  ContractorTarget(const ContractorTarget &) = delete;
  ContractorTarget &operator=(const ContractorTarget &) = delete;

  // Opens the table and asks about its rows (when chosen); false when the question was cancelled.
  bool Prepare(const ConversionHost &host, bool chosen);
  // The firm's connection, where the set's transaction runs.
  Database &Db();
  // Inside the transaction: when the question was answered Yes, deletes the contractors no
  // transfer names as its contractor, with their address rows; returns how many were kept.
  int DeleteAsked();

  ZTable &Table();
  void Insert();
  void SetText(const QString &field, const QString &text);
  // The memo lines of the texts into a memo field.
  void SetMemo(const QString &field, const QStringList &texts);
  // A DOS contractor record into the inserted row: "Skrot" ("NN<n>", counting on `unnamed`, when
  // the record has none), "Cecha1", "Nip" (with "PlatnikVat" when given), the memos "Uwagi" and
  // "Dane".
  void SetDosRecord(const DosContractorRecord &r, int &unnamed);
  // The ledger's record the same way; it has no "Cecha1".
  void SetDosRecord(const DosLedgerContractorRecord &r, int &unnamed);
  // Runs `rows` in one transaction on the firm's connection and commits after it; on any failure
  // the row being made is dropped (Discard), the transaction rolls back and the error passes on.
  void InTransaction(const std::function<void()> &rows);
  // The module's routines in place of its before-post rules, then the post; a refused row raises
  // ConversionError with `place` as its second line.
  void Post(const QString &place);
  // After the set was rolled back: the table shows what is stored.
  void Discard();

private:
  void UniqueShortName();
  void SetDosFields(const QString &shortName, const QString *feature, const QString &nip,
                    const QString &remarks, const QString &nameBlock, int &unnamed);

  T_KDM &kdm_;
  Deletion deletion_ = Deletion::Keep;
  int duplicates_ = 0;
  std::unique_ptr<ZTable::FlagGuard> silentPost_;
};

// Banks of BANK.DB as the transfer program's conversion writes them: on the firm's connection,
// so that they commit with the contractors and every lookup of the run sees them.
class BankTarget {
public:
  explicit BankTarget(T_KDM &kdm);
  ~BankTarget();
  BankTarget(const BankTarget &) = delete;
  BankTarget &operator=(const BankTarget &) = delete;

  // Opens BANK.DB (the library refresh runs first) and asks about its rows (when chosen).
  bool Prepare(const ConversionHost &host, bool chosen);
  // Inside the transaction: the table on the firm's connection, and the unused banks deleted when
  // the question was answered Yes; returns how many were kept.
  int Begin();
  // The bank of the name ("Nazwa" without regard to case, cut to 40): found, or the row of the
  // same "Nr banku", or inserted. Returns its "@I".
  qint64 FindOrInsert(const QString &name, const QString &number);
  void End();

private:
  T_KDM &kdm_;
  ZTable banks_;
  Deletion deletion_ = Deletion::Keep;
  // The two lookups, prepared once by Begin for every record of the run.
  std::optional<Statement> byName_, byNumber_;
};

// The transfer program 6.2: main2.dbx into KONTRAH.DB and BANK.DB.
ConversionOutcome ConvertTransferProgram(const QString &folder, const ConversionOptions &options, T_KDM &kdm,
                                         const ConversionHost &host);

// The ledger's contractor file of the folder: "kontr.rsf" for the global choice (`sourceFile` in
// Polish upper case "KONTR.RSF"), else the first of 0_ko.rsf to 300_ko.rsf there; empty when none.
QString LedgerContractorFile(const QString &folder, const QString &sourceFile);
// The ledger program 5.8x: its global or local contractors into KONTRAH.DB.
ConversionOutcome ConvertLedgerContractors(const QString &folder, const QString &sourceFile,
                                           const ConversionOptions &options, T_KDM &kdm,
                                           const ConversionHost &host);

} // namespace dz
