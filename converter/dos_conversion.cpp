// What the conversions of the DOS programs share: questions, deletion, memo lines, progress and
// the contractor rows.
#include "converter/dos_conversion.h"

#include "converter/dos_files.h"
#include "data/contractor_names.h"
#include "data/kdm.h"
#include "data/library_rows.h"
#include "data/tdm.h"
#include "data/transfer_fields.h"
#include "foundation/account_numbers.h"
#include "foundation/common_tables.h"
#include "foundation/messages.h"
#include "foundation/polish_text.h"
#include "foundation/progvars.h"
#include "foundation/table_helpers.h"
#include "platform/db_database.h"

#include <cmath>

namespace dz {

namespace {

const QString kSkrot = QStringLiteral("Skrot");
const QString kDane = QStringLiteral("Dane");
const QString kNazwa1 = QStringLiteral("Nazwa 1");
const QString kNazwa2 = QStringLiteral("Nazwa 2");
const QString kNip = QStringLiteral("Nip");
const QString kNip1 = QStringLiteral("Nip1");
const QString kIWaluta = QStringLiteral("@IWaluta");
const QString kBankName = QStringLiteral("Nazwa");
const QString kBankNumber = QStringLiteral("Nr banku");

// Every character up to and including the space counts as empty, so a line of tabs or control
// characters is blank, and so is a line with no characters.
bool Blank(const QString &line) {
  for (const QChar c : line)
    if (c > QLatin1Char(' '))
      return false;
  return true;
}

// The stored name of a table as this connection sees it, with its schema; empty when missing.
QString SchemaTable(Database &db, const QString &name) {
  // The table's name is quoted because names such as KONTRADR.DB hold a dot, which SQL would
  // otherwise read as the mark between schema and table.
  const auto ref = db.resolveTable(name);
  return ref ? ref->schema + QLatin1Char('.') + QuoteIdentifier(ref->name) : QString();
}

} // namespace

QString ConversionEndText(const ConversionOutcome &outcome) {
  QString text = QStringLiteral("Konwersja zakończona");
  if (outcome.kept > 0)
    text +=
        QStringLiteral("\r\nPozostawiono pozycje, do których odwołują się inne dane: %1.").arg(outcome.kept);
  return text;
}

// Only the last line kept loses its outer blanks; the others stay as they came. The texts "A CR LF
// CR LF" and " B " give "A", CR LF, "B": the empty pieces are dropped and the blanks around "B"
// go.
QString MemoLines(const QStringList &texts) {
  QStringList lines;
  for (const QString &text : texts)
    for (const QString &line : text.split(QStringLiteral("\r\n")))
      if (!Blank(line))
        lines << line;
  // The guard matters: back() on an empty list is undefined, and a list of blank texts leaves no
  // lines at all.
  if (!lines.isEmpty())
    lines.back() = lines.back().trimmed();
  return lines.join(QStringLiteral("\r\n"));
}

// A size of 0 or less means the field sets no limit, and the text passes whole.
QString FitToField(const Field &field, const QString &text) {
  return field.size() > 0 ? text.left(field.size()) : text;
}

QString RowsThereQuestion(const QString &where, qint64 rows) {
  return where + QStringLiteral(" jest już ") + QString::number(rows) + QLatin1Char(' ') +
         NounNominativeForCount(QStringLiteral("pozycja"), rows) +
         (rows == 1 ? QStringLiteral(".\r\nUsunąć tę pozycję przed konwersją?")
                    : QStringLiteral(".\r\nUsunąć te pozycje przed konwersją?"));
}

QString DeletionQuestion(const QString &of, qint64 rows) {
  return RowsThereQuestion(QStringLiteral("W pliku z ") + of, rows);
}

QString RecordPlace(const QString &fileName, int64_t number) {
  return QStringLiteral("Plik ") + fileName.toUpper() + QStringLiteral(", rekord nr ") +
         QString::number(number);
}

// A part not chosen, an empty table or a host without Ask gives Keep with no question put. An
// answer other than Yes or No counts as Cancelled, which makes the Prepare methods return false.
Deletion AskDeletion(const ConversionHost &host, bool chosen, const QString &of, qint64 rows) {
  if (!chosen || rows <= 0 || !host.Ask)
    return Deletion::Keep;
  switch (host.Ask(DeletionQuestion(of, rows))) {
  case IdYes:
    return Deletion::Delete;
  case IdNo:
    return Deletion::Keep;
  default:
    return Deletion::Cancelled;
  }
}

// ------------------------------------------------------------------------ progress

RecordProgress::RecordProgress(const ConversionHost &host, int64_t count, QList<int> parts)
    : host_(host), count_(count), parts_(std::move(parts)) {}

void RecordProgress::Set(int percent) {
  if (host_.Bar)
    for (int part : parts_)
      host_.Bar(part, percent);
}

// With 250 records, index 10 sets the bar to 4 (10 * 100 / 250) and index 20 to 8. Index 0 sets
// nothing, and a count of 0 is kept away from the division.
void RecordProgress::Before(int64_t index) {
  if (index > 0 && index % 10 == 0 && count_ > 0)
    Set(int(std::lround(double(index) * 100.0 / double(count_))));
}

// The break leaves as an exception, so when it is raised within the rows given to InTransaction,
// it ends the set through the same path as a failed row.
void RecordProgress::After() {
  if (host_.BreakRequested && host_.BreakRequested())
    throw ConversionError(kConversionBroken);
}

void RecordProgress::Finish() {
  Set(count_ > 0 ? 100 : 0);
}

// ------------------------------------------------------------------------ contractors

ContractorTarget::ContractorTarget(T_KDM &kdm) : kdm_(kdm) {}

ZTable &ContractorTarget::Table() {
  return kdm_.KontrT;
}

Database &ContractorTarget::Db() {
  return *kdm_.KontrT.database();
}

// Only the answer is stored here; DeleteAsked acts on it later, inside the transaction. The guard
// made at the end is a member, so posts stay silent for as long as this target lives.
bool ContractorTarget::Prepare(const ConversionHost &host, bool chosen) {
  ZTable &t = kdm_.KontrT;
  t.EnsureOpen();
  t.BeforePostConfirmation = false;
  deletion_ = AskDeletion(host, chosen, QStringLiteral("kontrahentami"), t.recordCount());
  if (deletion_ == Deletion::Cancelled)
    return false;
  // No confirmation, no stamp of the last editor, no notification for each row.
  silentPost_ = std::make_unique<ZTable::FlagGuard>(t, ZTable::FlagGuard::Post, true);
  return true;
}

// Returns 0 when no deletion was asked for, and otherwise the number of rows still in the table,
// which are those a transfer names as its contractor.
int ContractorTarget::DeleteAsked() {
  if (deletion_ != Deletion::Delete)
    return 0;
  Database &db = Db();
  const QString contractors = SchemaTable(db, kdm_.KontrT.tableName());
  const QString transfers = SchemaTable(db, QStringLiteral("NPrzelew.DB"));
  const QString addresses = SchemaTable(db, QStringLiteral("KONTRADR.DB"));
  // Nothing of the data reaches the statements: every name is the program's own.
  const QString unused =
      transfers.isEmpty()
          ? QStringLiteral("1")
          : QStringLiteral("NOT EXISTS (SELECT 1 FROM %1 P WHERE P.%2 = K.\"@I\" AND P.%3)")
                .arg(transfers, QuoteIdentifier(tf::PayeeId), QuoteIdentifier(tf::IsContractor));
  // The addresses go first: their statement finds its contractors by reading the contractor rows,
  // and once those were deleted it would match nothing and leave the addresses behind.
  if (!addresses.isEmpty())
    db.exec(QStringLiteral("DELETE FROM %1 WHERE \"@IKontr\" IN (SELECT K.\"@I\" FROM %2 K WHERE %3)")
                .arg(addresses, contractors, unused));
  db.exec(QStringLiteral("DELETE FROM %1 WHERE \"@I\" IN (SELECT K.\"@I\" FROM %1 K WHERE %2)")
              .arg(contractors, unused));
  // The rows were deleted by SQL past the open table, which has to read them again.
  kdm_.KontrT.refresh();
  return int(db.scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(contractors)).toLongLong());
}

void ContractorTarget::Insert() {
  kdm_.KontrT.insert();
}

void ContractorTarget::SetText(const QString &field, const QString &text) {
  Field &f = kdm_.KontrT.fieldByName(field);
  f.setString(FitToField(f, text));
}

void ContractorTarget::SetMemo(const QString &field, const QStringList &texts) {
  SaveTextToBlob(MemoLines(texts), kdm_.KontrT.fieldByName(field));
}

void ContractorTarget::SetDosFields(const QString &shortName, const QString *feature, const QString &nip,
                                    const QString &remarks, const QString &nameBlock, int &unnamed) {
  // The counter belongs to the caller and moves only for a record without a short name: from 0,
  // the first such record becomes "NN1" and the next "NN2".
  SetText(QStringLiteral("Skrot"), shortName.isEmpty() ? QStringLiteral("NN%1").arg(++unnamed) : shortName);
  if (feature != nullptr)
    SetText(QStringLiteral("Cecha1"), *feature);
  SetText(QStringLiteral("Nip"), nip);
  // The flag is only ever set here; without a tax number the field keeps what the inserted row
  // gave it.
  if (!nip.isEmpty())
    kdm_.KontrT.fieldByName(QStringLiteral("PlatnikVat")).setBoolean(true);
  SetMemo(QStringLiteral("Uwagi"), {remarks});
  SetMemo(QStringLiteral("Dane"), {nameBlock});
}

void ContractorTarget::SetDosRecord(const DosContractorRecord &r, int &unnamed) {
  SetDosFields(r.shortName, &r.feature, r.nip, r.remarks, r.nameBlock, unnamed);
}

// The null pointer leaves "Cecha1" untouched, whereas an empty text would be written into it.
void ContractorTarget::SetDosRecord(const DosLedgerContractorRecord &r, int &unnamed) {
  SetDosFields(r.shortName, nullptr, r.nip, r.remarks, r.nameBlock, unnamed);
}

// A failing commit is handled like a failing row, and the caller receives the original error,
// since the handler rethrows it unchanged.
void ContractorTarget::InTransaction(const std::function<void()> &rows) {
  Database::Transaction set(Db());
  try {
    rows();
    set.commit();
  } catch (...) {
    Discard();
    throw;
  }
}

// The name is shortened to make room for the suffix: in a field of 10, a second "Kowalski" becomes
// "Kowaldbl 1". The number runs on for the life of this target, and each candidate is tested again
// because a stored row may already bear it.
void ContractorTarget::UniqueShortName() {
  Field &f = kdm_.KontrT.fieldByName(kSkrot);
  const QString name = f.asString();
  if (name.isEmpty() || !ContractorSkrotTaken(kdm_, name))
    return;
  // The main program refuses every later save of either of two rows with one short name.
  QString unique;
  do {
    const QString suffix = QStringLiteral("dbl ") + QString::number(++duplicates_);
    // Clamped at 0 because left() with a negative count returns the whole string.
    const int room = f.size() > 0 ? std::max<int>(0, f.size() - int(suffix.size())) : int(name.size());
    unique = name.left(room) + suffix;
  } while (ContractorSkrotTaken(kdm_, unique));
  f.setString(unique);
}

// The order of steps matters: the short name is made unique first, an empty "Dane" is then filled
// from it, and the names are read out of "Dane". So a record with nothing but a short name still
// ends with its names derived from it.
void ContractorTarget::Post(const QString &place) {
  ZTable &t = kdm_.KontrT;
  try {
    UniqueShortName();
    // A record without its name block takes the short name, as the contractors window does; an
    // empty "Dane" reads as damage to the main program's address check.
    if (t.fieldByName(kDane).asString().isEmpty())
      t.fieldByName(kDane).setString(t.fieldByName(kSkrot).asString());
    // A "Nazwa 1" already set is respected, and "Nazwa 2" is then left alone too.
    if (t.fieldByName(kNazwa1).asString().isEmpty()) {
      const auto [name1, name2] =
          NamesFromDane(MemoFieldToString(t.fieldByName(kDane), true, QStringLiteral(" ")));
      t.fieldByName(kNazwa1).setString(name1);
      t.fieldByName(kNazwa2).setString(name2);
    }
    // "Nip1" is derived from "Nip" at each post, so a value put there earlier is overwritten.
    Field &nip1 = t.fieldByName(kNip1);
    nip1.setString(FitToField(nip1, NormalizeNip(t.fieldByName(kNip).asString())));
    kdm_.UpdatePostalCode();
    // The new row's default when the module knows the home currency, else the run's.
    Field &currency = t.fieldByName(kIWaluta);
    if (currency.asInteger() <= 0 && Vars().HomeCurrencyId > 0)
      currency.setInteger(Vars().HomeCurrencyId);
    PostChecked(t);
  } catch (const Abort &) {
    // An Abort passes on as it is, without the place line that other errors receive below.
    throw;
  } catch (const Error &e) {
    throw ConversionError(e.text() + QStringLiteral("\r\n") + place, e.detail());
  }
}

// Called while another error is being handled, so nothing derived from std::exception may leave
// here: it would replace the error that stopped the conversion. An unfinished row is cancelled
// before the refresh.
void ContractorTarget::Discard() {
  ZTable &t = kdm_.KontrT;
  try {
    if (t.state() != DatasetState::Browse && t.isOpen())
      t.cancel();
    if (t.isOpen())
      t.refresh();
  } catch (const std::exception &) {
    // The table shows stale rows at worst; the program ends or starts again from the question.
  }
}

// ------------------------------------------------------------------------ banks

BankTarget::BankTarget(T_KDM &kdm) : kdm_(kdm) {
  banks_.setTableName(QStringLiteral("BANK.DB"));
  banks_.Bin = true;
  banks_.Profile = TableProfile::Converter;
  banks_.BeforePostConfirmation = false;
}

BankTarget::~BankTarget() {
  banks_.close();
}

bool BankTarget::Prepare(const ConversionHost &host, bool chosen) {
  ZTable &library = kdm_.Dm().BankT;
  // Opening runs the library refresh: an empty table already holds the library when asked about.
  library.EnsureOpen();
  library.BeforeDeleteConfirmation = false;
  deletion_ = AskDeletion(host, chosen, QStringLiteral("bankami"), library.recordCount());
  return deletion_ != Deletion::Cancelled;
}

// The table must be opened first, since the connection and both lookups come from it. The lookups
// are prepared before the early return because FindOrInsert needs them whether or not banks are
// deleted.
int BankTarget::Begin() {
  OpenCommonTableInFirm(banks_);
  banks_.SetSilentPost(true);
  Database &db = *banks_.database();
  const QString table = SchemaTable(db, banks_.tableName());
  byName_.emplace(db.prepare(QStringLiteral("SELECT \"@I\" FROM %1 WHERE %2 = ? COLLATE PL_NOCASE LIMIT 1")
                                 .arg(table, QuoteIdentifier(kBankName))));
  byNumber_.emplace(db.prepare(
      QStringLiteral("SELECT \"@I\" FROM %1 WHERE %2 = ? LIMIT 1").arg(table, QuoteIdentifier(kBankNumber))));
  if (deletion_ != Deletion::Delete)
    return 0;
  // The contractors of this firm are read through the same connection, after their own deletion.
  const QList<qint64> unused =
      UnusedRows(db, banks_.tableName(), CommonBankUsers(),
                 IdsUsedInFolders(kdm_.Dm().FirmFolders(), ContractorBankReference()), QStringLiteral("bin"));
  DeleteUnusedRows(db, banks_.tableName(), CommonBankUsers(), unused, QStringLiteral("bin"));
  banks_.refresh();
  return int(db.scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)).toLongLong());
}

// The name decides first, then the number, and only then is a row inserted. A bank found is
// returned as stored: a differing name or number in the record does not change it.
qint64 BankTarget::FindOrInsert(const QString &name, const QString &number) {
  auto first = [](Statement &s, const QString &value) {
    // The column is read before the reset, which ends the current row and readies the statement
    // for the next record.
    s.bindAll({value});
    const QVariant found = s.step() ? s.column(0) : QVariant();
    s.reset();
    return found;
  };
  // The name is cut before the search so that it is compared as it would be stored. An overlong
  // name searched whole would miss its own shortened row and be inserted again for each record.
  const QString fitted = FitToField(banks_.fieldByName(kBankName), name);
  QVariant id = first(*byName_, fitted);
  const QString fittedNumber = FitToField(banks_.fieldByName(kBankNumber), number);
  // One row per bank number: a bank known by another name is the same bank.
  if (id.isNull() && !fittedNumber.isEmpty())
    id = first(*byNumber_, fittedNumber);
  if (!id.isNull())
    return id.toLongLong();
  banks_.insert();
  banks_.fieldByName(kBankName).setString(fitted);
  banks_.fieldByName(kBankNumber).setString(fittedNumber);
  PostChecked(banks_);
  return banks_.fieldByName(QStringLiteral("@I")).value().toLongLong();
}

// The lookups are released before the table they were prepared for closes. A row left unfinished
// by a failed insert is cancelled, and an error in that is swallowed so that the close is still
// reached.
void BankTarget::End() {
  byName_.reset();
  byNumber_.reset();
  try {
    if (banks_.isOpen() && banks_.state() != DatasetState::Browse)
      banks_.cancel();
  } catch (const std::exception &) {
  }
  banks_.close();
  // The library table shows the rows as they are now.
  try {
    if (kdm_.Dm().BankT.isOpen())
      kdm_.Dm().BankT.refresh();
  } catch (const std::exception &) {
  }
}

} // namespace dz
