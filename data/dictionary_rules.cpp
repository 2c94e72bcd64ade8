/*
 * Brings the register tables of a common folder up to the rows of a dictionary, and holds the
 * field rules for banks and tax offices. An empty table is filled by InstallDictionary and a whole
 * one is exchanged by ReplaceDictionaryTable, while MergeBanks and MergeTaxOffices work new data
 * into rows the users may have changed. Each pass does its work on the common database in one
 * transaction and stamps the table just before the commit, so data and stamp appear together.
 * MergeTaxOffices links offices only to banks already in the bank table, so new banks must be
 * merged before it.
 */
#include "data/dictionary_rules.h"

#include "data/firm_rules.h"
#include "data/seed_set.h"
#include "data/table_stamps.h"
#include "foundation/account_numbers.h"
#include "foundation/folder_databases.h"
#include "foundation/ini_file.h"
#include "foundation/paths.h"
#include "foundation/polish_text.h"
#include "foundation/progress.h"
#include "foundation/ztable.h"
#include "platform/db_database.h"
#include "platform/error.h"
#include "platform/polish_collation.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>
#include <map>

namespace dz {

namespace {

QString U(const char *s) {
  return QString::fromUtf8(s);
}

const QString kVersionSection = QStringLiteral("Wersja");
const QString kCaption = QStringLiteral("Konwersja danych do aktualnej wersji");
const QString kId = QStringLiteral("@I");
// A bank row's use counter: MoveUseCount raises it when an office takes the bank and lowers it
// when the office leaves. A table may lack the column, so it is looked for before use.
const QString kUC = QStringLiteral("@UC");
const QString kBankNumber = QStringLiteral("Nr banku");

// A table of the common folder's own database, quoted for SQL; nullopt when it has none.
std::optional<QString> OwnTable(Database &db, const QString &name) {
  // A name can resolve to a table in another schema; accepting only "main" keeps the passes from
  // writing to a table that is not this folder's own.
  const auto ref = db.resolveTable(name);
  if (!ref || ref->schema != QLatin1String("main"))
    return std::nullopt;
  return QStringLiteral("main.") + QuoteIdentifier(ref->name);
}

QString RequireOwnTable(Database &db, const QString &name) {
  const auto t = OwnTable(db, name);
  if (!t)
    throw Error(QStringLiteral("Brak tabeli ") + name);
  return *t;
}

// Does not look at the schema, so callers first make sure through OwnTable or RequireOwnTable that
// the table is the folder's own.
bool HasColumn(Database &db, const QString &table, const QString &column) {
  const auto ref = db.resolveTable(table);
  return ref && db.tableDef(ref->name).findField(column);
}

QString Q(const QString &column) {
  return QuoteIdentifier(column);
}

// ---- banks

struct BankRow {
  // A bank as stored; the number may still hold hyphens or other characters.
  qint64 id;
  QString number;
};

// One step of the normalisation pass: a number cut to its digits, or a row deleted for the
// surviving row that holds that number already.
struct BankStep {
  qint64 id;
  QString number;      // the new number
  qint64 survivor = 0; // > 0: the row goes, its users move to this one
};

// The order by "@I" matters: PlanNormalisation lets the lowest id hold a repeated number, and
// MergeBanks walks the rows and the plan side by side.
std::vector<BankRow> ReadBanks(Database &db, const QString &table) {
  std::vector<BankRow> rows;
  Statement st =
      db.prepare(QStringLiteral("SELECT %1, %2 FROM %3 ORDER BY %1").arg(Q(kId), Q(kBankNumber), table));
  while (st.step())
    rows.push_back({st.column(0).toLongLong(), st.column(1).toString()});
  return rows;
}

// Walks the rows first to last as the engine would post them; the numbers held change on the way.
std::vector<BankStep> PlanNormalisation(const std::vector<BankRow> &rows, QHash<QString, qint64> &numbers) {
  numbers.clear();
  for (const BankRow &r : rows)
    if (!numbers.contains(r.number))
      numbers.insert(r.number, r.id);
  std::vector<BankStep> steps;
  for (const BankRow &r : rows) {
    const QString digits = DigitsOnly(r.number);
    // A number made of digits only is left alone, whatever its length, and so are two rows that
    // share such a number.
    if (r.number == digits)
      continue;
    const QString cut = digits.left(8);
    // With row 1 "10201026-" and row 2 "10201026", row 1 is cut to a number row 2 holds, so row 1
    // goes although it comes first. With "1020-1026" and then "10201026-" and no clean row, the
    // first is renamed and the second goes in its favour. A survivor holds a digits-only number by
    // then and is not removed by a later step, so there are no chains to follow.
    const auto holder = numbers.constFind(cut);
    if (holder != numbers.constEnd() && *holder != r.id) {
      steps.push_back({r.id, cut, *holder});
      // The old text is released only if this row was registered for it; with repeated texts the
      // entry belongs to the first row.
      if (numbers.value(r.number) == r.id)
        numbers.remove(r.number);
      continue;
    }
    steps.push_back({r.id, cut, 0});
    if (numbers.value(r.number) == r.id)
      numbers.remove(r.number);
    numbers.insert(cut, r.id);
  }
  return steps;
}

// The users of a bank in the common folder: table and column.
const std::vector<std::pair<QString, QString>> &CommonBankUsers() {
  static const std::vector<std::pair<QString, QString>> users = {
      {QStringLiteral("BANKACC.DB"), QStringLiteral("@IBank")},
      {QStringLiteral("URZSKARB.DB"), QStringLiteral("@IBank")},
      {QStringLiteral("Owners.DB"), QStringLiteral("@IBank")}};
  return users;
}

// A folder whose table or column is absent has no users to move, so that is not an error.
void MoveUsers(Database &db, const QString &table, const QString &column, qint64 from, qint64 to) {
  const auto t = OwnTable(db, table);
  if (!t || !HasColumn(db, table, column))
    return;
  db.exec(QStringLiteral("UPDATE %1 SET %2 = ? WHERE %2 = ?").arg(*t, Q(column)), {to, from});
}

// ---- tax offices

// The columns the merge takes from the dictionary, in the order of the register.
const QStringList &MergedTaxOfficeColumns() {
  // "Kod" is not in the list: the merge matches offices by it but does not write it.
  static const QStringList columns = {QStringLiteral("Nazwa"),
                                      U("Nazwa 1"),
                                      U("Nazwa 2"),
                                      U("Kierunkowy"),
                                      U("Centrala"),
                                      U("Bezpośredni"),
                                      U("Fax"),
                                      U("Wew."),
                                      U("CIT"),
                                      U("VAT"),
                                      U("PIT"),
                                      U("INNE"),
                                      U("Domyślny")};
  return columns;
}

// A copy in memory of a register row. MergeTaxOffices keeps it in step with its writes, so later
// dictionary rows are matched against the merged state.
struct OfficeRow {
  qint64 id = 0;
  QString code;
  QString foldedName;
  QVariant bank;
  std::map<QString, QVariant> values; // storage form, by column
};

// If several banks share the number, the lowest id is taken, so repeated runs choose the same one.
// An empty number gives null without a query.
QVariant BankIdOfNumber(Database &db, const QString &banks, const QString &number) {
  if (number.isEmpty())
    return {};
  return db.scalar(
      QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ? ORDER BY %1 LIMIT 1").arg(Q(kId), banks, Q(kBankNumber)),
      {number});
}

// Either side may be null: a new office has no former bank, and an account whose bank is unknown
// has no new one. Going from bank 3 to bank 7 lowers the counter of 3 and raises that of 7.
void MoveUseCount(Database &db, const std::optional<QString> &banks, bool hasUC, const QVariant &from,
                  const QVariant &to) {
  if (!banks || !hasUC)
    return;
  // A null counter counts as 0, and the result is held at 0 or above even if the counter was too
  // low before.
  if (!from.isNull())
    db.exec(QStringLiteral("UPDATE %1 SET %2 = MAX(COALESCE(%2, 0) - 1, 0) WHERE %3 = ?")
                .arg(*banks, Q(kUC), Q(kId)),
            {from});
  if (!to.isNull())
    db.exec(QStringLiteral("UPDATE %1 SET %2 = COALESCE(%2, 0) + 1 WHERE %3 = ?").arg(*banks, Q(kUC), Q(kId)),
            {to});
}

// Two missing stamps are equal, so a table that had no stamp when it was read and still has none
// counts as unchanged.
bool SameStamp(const std::optional<QDateTime> &a, const std::optional<QDateTime> &b) {
  if (a.has_value() != b.has_value())
    return false;
  return !a || *a == *b;
}

} // namespace

// ------------------------------------------------------------------------ banks

bool IsValidBankNumber(const QString &bankNumber) {
  const QString s = bankNumber.left(8);
  return s.size() == 8 && DigitsOnly(s) == s;
}

QString BankNumberMessage() {
  return U("Nr banku musi się składać z ośmiu cyfr");
}

// A valid NRB starts with two check digits and the bank's eight digits follow, so digits 61 1090
// 1014 … give "10901014". Other account texts are taken to start with the bank number, so
// "10901014-270" gives the same.
QString BankNumberOfAccount(const QString &account) {
  const QString digits = DigitsOnly(account);
  return IsValidNrb(account) ? digits.mid(2, 8) : digits.left(8);
}

// Gives the bank's "@I", or null when the account has no digits or no bank matches. On success the
// banks table is left standing on the bank found.
QVariant LocateBankOfAccount(ZTable &banks, const QString &account, bool withHyphenFallback) {
  const QString number = BankNumberOfAccount(account);
  if (number.isEmpty())
    return {};
  banks.EnsureOpen();
  if (banks.RefreshAndLocate(kBankNumber, {number}))
    return banks.fieldByName(kId).value();
  // Finds a bank still stored with a trailing hyphen, such as "10901014-", which MergeBanks has
  // not yet cut to its digits.
  if (withHyphenFallback && banks.RefreshAndLocate(kBankNumber, {number + QLatin1Char('-')}))
    return banks.fieldByName(kId).value();
  return {};
}

void SetBankOfAccount(ZTable &banks, Dataset &row, const QString &bankField, const QString &account,
                      bool withHyphenFallback, bool *guard) {
  // Puts the caller's flag back on leaving the function, also when the lookup or the field write
  // throws. The former value is restored and not plain false, so a call made while the flag is
  // already up leaves it up.
  struct GuardBack {
    bool *flag;
    bool saved;
    ~GuardBack() {
      if (flag)
        *flag = saved;
    }
  } back{guard, guard ? *guard : false};
  if (guard)
    *guard = true;
  const QVariant bank = LocateBankOfAccount(banks, account, withHyphenFallback);
  Field &f = row.fieldByName(bankField);
  // An unknown bank clears the field, so the row does not keep the bank of its former account.
  if (bank.isNull())
    f.clear();
  else
    f.setValue(bank);
}

// ------------------------------------------------------------------------ tax offices

QString SpaceHyphens(const QString &name) {
  QString out;
  out.reserve(name.size() + 8);
  for (qsizetype i = 0; i < name.size(); ++i) {
    const QChar c = name[i];
    const bool inner = c == QLatin1Char('-') && i > 0 && i + 1 < name.size() &&
                       name[i - 1] != QLatin1Char(' ') && name[i + 1] != QLatin1Char(' ');
    if (inner)
      out += QStringLiteral(" - ");
    else
      out += c;
  }
  return out;
}

QString ExpandTaxChamberSuffix(const QString &name) {
  const QString suffix = QStringLiteral(" IS");
  // Finds the first " IS", which must also be the end of the name: "Kraków IS" becomes
  // "Kraków-Izba Skarbowa", while a name with an earlier " IS" is returned unchanged.
  const qsizetype at = name.indexOf(suffix);
  if (at < 0 || at + suffix.size() != name.size())
    return name;
  return name.left(at) + U("-Izba Skarbowa");
}

// The order matters to the two conversions below; "VAT" is at index 1, the value a new office gets
// in "Domyślny".
const QStringList &TaxAccountKindNames() {
  static const QStringList names = {QStringLiteral("CIT"), QStringLiteral("VAT"), QStringLiteral("PIT"),
                                    QStringLiteral("INNE")};
  return names;
}

const QStringList &TaxOfficeAccountFields() {
  static const QStringList fields = {QStringLiteral("CIT"), QStringLiteral("VAT"), QStringLiteral("PIT"),
                                     QStringLiteral("INNE"), QStringLiteral("DJB")};
  return fields;
}

QString TaxAccountKindText(const Field &field) {
  return FieldToEnumText(field.value(), TaxAccountKindNames(), 3);
}

// A text outside the list leaves the field as it was.
void SetTaxAccountKindText(Field &field, const QString &text) {
  if (const auto code = EnumTextToField(text, TaxAccountKindNames(), 3))
    field.setInteger(*code);
}

QString VoivodeshipCodeText(const Field &field) {
  if (field.isNull())
    return {};
  const int v = field.asInteger();
  // The limits keep v / 2 - 1 within 0 to 15. Code 14 gives index 6, and the odd 15 gives 6 as
  // well through the integer division.
  if (v < 2 || v > 33)
    return {};
  return VoivodeshipNames().value(v / 2 - 1);
}

// The reverse of VoivodeshipCodeText: index 6 is stored as 14. A text that is not in the list, an
// empty one for instance, leaves the field unchanged.
void SetVoivodeshipCodeText(Field &field, const QString &text) {
  const qsizetype index = VoivodeshipNames().indexOf(text);
  if (index >= 0)
    field.setInteger(2 * (index + 1));
}

// ------------------------------------------------------------------------ files and versions

std::optional<QString> DictionaryFile(const QString &mainDir, Dictionary d) {
  if (mainDir.isEmpty())
    return std::nullopt;
  // The voivodeships have an empty CSV name, so the path is then just the PREFILES folder, which
  // the isFile test below turns away.
  const auto path = FindPathNoCase(mainDir, QStringLiteral("PREFILES/") + DictionaryCsvName(d));
  if (!path || !QFileInfo(*path).isFile())
    return std::nullopt;
  return path;
}

// Reading may write: when "PreBank.db" has no "PreBank.ini" beside it, one is created with
// defaultVersion. An existing file without the entry reads as 0 and not as defaultVersion.
int ReadDictionaryVersion(const QString &tablePath, int defaultVersion) {
  const QFileInfo info(tablePath);
  const QString folder = info.absolutePath();
  const QString name = info.completeBaseName() + QStringLiteral(".ini");
  QString ini = FindPathNoCase(folder, name).value_or(QString());
  if (ini.isEmpty()) {
    ini = JoinPath(folder, name);
    IniFile(ini).WriteInteger(kVersionSection, kVersionSection, defaultVersion);
  }
  return IniFile(ini).ReadInteger(kVersionSection, kVersionSection, 0);
}

// An existing target is found in any letter case and overwritten under its own name, so no second
// file appears that differs only in case.
void CopyVersionFile(const QString &sourceIni, const QString &targetFolder, const QString &targetName) {
  const QString target =
      FindPathNoCase(targetFolder, targetName).value_or(JoinPath(targetFolder, targetName));
  QFile in(sourceIni);
  if (!in.open(QIODevice::ReadOnly))
    throw Error(QStringLiteral("Nie można odczytać pliku \"%1\"").arg(NativePath(sourceIni)),
                in.errorString());
  const QByteArray bytes = in.readAll();
  // QSaveFile replaces the target only at commit(), so a failed write leaves the former version
  // file in place.
  QSaveFile out(target);
  if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit())
    throw Error(QStringLiteral("Nie można zapisać pliku \"%1\"").arg(NativePath(target)), out.errorString());
}

// ------------------------------------------------------------------------ passes

DictionaryTableState ReadDictionaryTableState(Database &db, Dictionary d) {
  const QString table = RequireOwnTable(db, DictionaryTargetTable(d));
  DictionaryTableState s;
  s.rows = db.scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)).toLongLong();
  s.appliedAt = TableAppliedAt(db, DictionaryTargetTable(d));
  return s;
}

// Returns false and writes nothing when the table has rows, so the users' own entries are not
// mixed with the dictionary's.
bool InstallDictionary(Database &db, Dictionary d, const std::vector<RowData> &rows) {
  const QString target = DictionaryTargetTable(d);
  Database::Transaction tx(db);
  const QString table = RequireOwnTable(db, target);
  // Another copy may have filled it since the count was read.
  if (db.scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)).toLongLong() > 0)
    return false;
  // The result of resolveTable is used unchecked because RequireOwnTable has already raised an
  // error for a missing table.
  InsertRows(db, db.resolveTable(target)->name, rows);
  SetTableAppliedAt(db, target, QDateTime::currentDateTime());
  tx.commit();
  return true;
}

bool ReplaceDictionaryTable(Database &db, Dictionary d, const std::vector<RowData> &rows,
                            const std::optional<QDateTime> &seenStamp) {
  const QString target = DictionaryTargetTable(d);
  Database::Transaction tx(db);
  const QString table = RequireOwnTable(db, target);
  // A different stamp means another pass has applied a dictionary since the caller looked; its
  // work is kept and the caller learns of it from the false.
  if (!SameStamp(TableAppliedAt(db, target), seenStamp))
    return false;
  std::vector<RowData> out = rows;
  // Countries keep their former "@I" by code, so a stored id still means the same country after
  // the exchange. With 1 PL and 2 DE in the table, a dictionary of DE, PL, FR gets the ids 2, 1
  // and 3. The other dictionaries keep the numbers their rows came with.
  if (d == Dictionary::Countries) {
    QHash<QString, qint64> former;
    qint64 highest = 0;
    Statement st =
        db.prepare(QStringLiteral("SELECT %1, %2 FROM %3").arg(Q(kId), Q(QStringLiteral("Kod")), table));
    while (st.step()) {
      const qint64 id = st.column(0).toLongLong();
      // Taken over all former rows, also those without a code, so a new country does not get the
      // id of one that was dropped.
      highest = std::max(highest, id);
      const QString code = st.column(1).toString();
      if (!code.isEmpty() && !former.contains(code))
        former.insert(code, id);
    }
    st.reset();
    qint64 next = highest + 1;
    for (RowData &r : out) {
      const QString code = r.value(QStringLiteral("Kod")).toString();
      const auto kept = former.constFind(code);
      if (!code.isEmpty() && kept != former.constEnd()) {
        r.insert(kId, *kept);
        // An id is given out once: a second dictionary row with the same code finds no entry and
        // gets a new number, which avoids two rows with one "@I".
        former.erase(kept);
      } else {
        r.insert(kId, next++);
      }
    }
  }
  db.exec(QStringLiteral("DELETE FROM %1").arg(table));
  InsertRows(db, db.resolveTable(target)->name, out);
  SetTableAppliedAt(db, target, QDateTime::currentDateTime());
  tx.commit();
  return true;
}

BankMergeResult MergeBanks(Database &db, const std::vector<RowData> &dictionary,
                           const QStringList &firmFolders) {
  const QString bankTable = DictionaryTargetTable(Dictionary::Banks);
  BankMergeResult result;

  // The contractors of the firms first, each folder on its own: a bank that is going away is
  // replaced there by the bank that stays, which exists before and after the merge alike.
  {
    QHash<QString, qint64> numbers;
    // This plan serves only the firms and is made outside the transaction on the common database;
    // it is made again inside it below.
    const std::vector<BankStep> plan =
        PlanNormalisation(ReadBanks(db, RequireOwnTable(db, bankTable)), numbers);
    std::vector<const BankStep *> removals;
    for (const BankStep &s : plan)
      if (s.survivor > 0)
        removals.push_back(&s);
    // Plain renaming keeps a bank's id, so the firms' databases are opened only when some bank is
    // going away.
    if (!removals.empty()) {
      for (const QString &folder : firmFolders) {
        if (!FindPathNoCase(folder, Database::fileName()))
          continue;
        Database &firm = FolderDatabase(folder);
        const auto contractors = OwnTable(firm, QStringLiteral("KONTRAH.DB"));
        if (!contractors || !HasColumn(firm, QStringLiteral("KONTRAH.DB"), QStringLiteral("@IB")))
          continue;
        // One transaction per firm. If a later firm or the common pass fails, the firms already
        // done point to banks that stay, and a repeated run finds nothing left to move there.
        Database::Transaction tx(firm);
        for (const BankStep *s : removals)
          firm.exec(
              QStringLiteral("UPDATE %1 SET %2 = ? WHERE %2 = ?").arg(*contractors, Q(QStringLiteral("@IB"))),
              {s->survivor, s->id});
        tx.commit();
      }
    }
  }

  Database::Transaction tx(db);
  const QString table = RequireOwnTable(db, bankTable);
  const bool hasUC = HasColumn(db, bankTable, kUC);
  const std::vector<BankRow> rows = ReadBanks(db, table);
  QHash<QString, qint64> numbers;
  // Planned from rows read inside the transaction, and `numbers` now also tells the insert pass
  // below which banks exist.
  const std::vector<BankStep> plan = PlanNormalisation(rows, numbers);
  {
    ProgressRun run(100, static_cast<int64_t>(rows.size()), kCaption, true, U("Sprawdzanie banków"));
    size_t next = 0;
    for (const BankRow &r : rows) {
      ProgressStep();
      // The plan is a subsequence of the rows in the same order, so a single index is enough to
      // pair them.
      if (next >= plan.size() || plan[next].id != r.id)
        continue;
      const BankStep &s = plan[next++];
      if (s.survivor > 0) {
        // References and the counter are moved before the row is deleted: the counter's subquery
        // still has to read that row. With counters 2 and 3 the survivor ends at 5.
        for (const auto &[userTable, column] : CommonBankUsers())
          MoveUsers(db, userTable, column, s.id, s.survivor);
        if (hasUC)
          db.exec(QStringLiteral("UPDATE %1 SET %2 = COALESCE(%2, 0) + "
                                 "COALESCE((SELECT %2 FROM %1 WHERE %3 = ?), 0) WHERE %3 = ?")
                      .arg(table, Q(kUC), Q(kId)),
                  {s.id, s.survivor});
        db.exec(QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(table, Q(kId)), {s.id});
        ++result.removed;
      } else {
        db.exec(QStringLiteral("UPDATE %1 SET %2 = ? WHERE %3 = ?").arg(table, Q(kBankNumber), Q(kId)),
                {s.number, s.id});
        ++result.normalised;
      }
    }
  }
  {
    ProgressRun run(100, static_cast<int64_t>(dictionary.size()), kCaption, true, U("Konwersja banków"));
    // The dictionary's own "@I" is left out, since its numbers could collide with rows already in
    // the register. The counter starts at 0 because nothing uses the new bank yet.
    const QString insert = hasUC ? QStringLiteral("INSERT INTO %1 (%2, %3, %4) VALUES (?, ?, 0)")
                                       .arg(table, Q(QStringLiteral("Nazwa")), Q(kBankNumber), Q(kUC))
                                 : QStringLiteral("INSERT INTO %1 (%2, %3) VALUES (?, ?)")
                                       .arg(table, Q(QStringLiteral("Nazwa")), Q(kBankNumber));
    Statement st = db.prepare(insert);
    for (const RowData &d : dictionary) {
      ProgressStep();
      const QString number = d.value(kBankNumber).toString();
      // A bank already in the register keeps the name its users see; only unknown numbers are
      // added.
      if (number.isEmpty() || numbers.contains(number))
        continue;
      st.reset();
      st.bindAll({d.value(QStringLiteral("Nazwa")).toString(), number});
      st.step();
      st.reset();
      // The 0 is only a marker, as from here on `numbers` is asked just whether it contains a
      // number. It also stops a number repeated in the dictionary from being added twice.
      numbers.insert(number, 0);
      ++result.added;
    }
  }
  SetTableAppliedAt(db, bankTable, QDateTime::currentDateTime());
  tx.commit();
  return result;
}

TaxOfficeMergeResult MergeTaxOffices(Database &db, const std::vector<RowData> &dictionary) {
  const QString officeTable = DictionaryTargetTable(Dictionary::TaxOffices);
  TaxOfficeMergeResult result;
  Database::Transaction tx(db);
  const QString table = RequireOwnTable(db, officeTable);
  const TableDef def = db.tableDef(db.resolveTable(officeTable)->name);
  // The bank table is optional here; without it the offices are merged and their bank links stay
  // as they are.
  const auto banks = OwnTable(db, DictionaryTargetTable(Dictionary::Banks));
  const bool banksHaveUC = banks && HasColumn(db, DictionaryTargetTable(Dictionary::Banks), kUC);
  const bool hasCode = def.findField(QStringLiteral("Kod")) != nullptr;
  const QString cit = QStringLiteral("CIT");
  const QString bankField = QStringLiteral("@IBank");

  // Only columns the table really has are read and written, so a table that lacks some of them can
  // still be merged.
  QStringList columns;
  for (const QString &c : MergedTaxOfficeColumns())
    if (const FieldDef *f = def.findField(c))
      columns << f->name;

  std::vector<OfficeRow> rows;
  {
    // The first three places are fixed and the merged columns follow from place 3. NULL stands in
    // for a missing "Kod" so that the places do not shift.
    QStringList select = {Q(kId), hasCode ? Q(QStringLiteral("Kod")) : QStringLiteral("NULL"), Q(bankField)};
    for (const QString &c : columns)
      select << Q(c);
    Statement st = db.prepare(
        QStringLiteral("SELECT %1 FROM %2 ORDER BY %3").arg(select.join(QLatin1Char(',')), table, Q(kId)));
    while (st.step()) {
      OfficeRow r;
      r.id = st.column(0).toLongLong();
      r.code = st.column(1).toString();
      r.bank = st.column(2);
      for (int i = 0; i < columns.size(); ++i)
        r.values[columns[i]] = st.column(3 + i);
      r.foldedName = FoldPolish(r.values[QStringLiteral("Nazwa")].toString());
      rows.push_back(std::move(r));
    }
  }
  // Returns the first match in id order. The pointer leads into `rows` and is valid only until the
  // next push_back, which comes at the end of a pass of the loop.
  auto findByName = [&rows](const QString &name) -> OfficeRow * {
    const QString folded = FoldPolish(name);
    for (OfficeRow &r : rows)
      if (r.foldedName == folded)
        return &r;
    return nullptr;
  };

  ProgressRun run(100, static_cast<int64_t>(dictionary.size()), kCaption, true,
                  U("Konwersja urzędów skarbowych"));
  for (const RowData &d : dictionary) {
    ProgressStep();
    const QString code = d.value(QStringLiteral("Kod")).toString();
    const QString name = d.value(QStringLiteral("Nazwa")).toString();
    OfficeRow *found = nullptr;
    // The code decides first, as it survives a change of name. Then the name is tried as given,
    // with spaced hyphens and with the suffix written out, and the first hit ends the search.
    if (!code.isEmpty())
      for (OfficeRow &r : rows)
        if (r.code == code) {
          found = &r;
          break;
        }
    if (!found)
      found = findByName(name);
    if (!found)
      found = findByName(SpaceHyphens(name));
    if (!found)
      found = findByName(ExpandTaxChamberSuffix(name));

    // The dictionary's values in storage form; an empty one is no value.
    std::map<QString, QVariant> given;
    // A column the dictionary lacks or leaves empty does not get into `given`, so the merge cannot
    // blank out what a user has entered there.
    for (const QString &c : columns) {
      const auto v = d.constFind(c);
      if (v == d.constEnd())
        continue;
      const QVariant stored = ToStorage(*def.findField(c), *v);
      if (!stored.isNull())
        given[c] = stored;
    }

    if (found) {
      QStringList sets;
      QVariantList params;
      for (const auto &[c, v] : given) {
        // Which account an office pays to by default is the user's choice, not the dictionary's.
        if (c == U("Domyślny") || found->values[c] == v)
          continue;
        sets << Q(c) + QStringLiteral(" = ?");
        params << v;
        found->values[c] = v;
      }
      // Read after the new values were copied into the row, so the bank follows the merged CIT
      // account. An empty account leaves the bank link alone.
      const QString account = found->values[cit].toString();
      if (!account.isEmpty() && banks) {
        const QVariant bank = BankIdOfNumber(db, *banks, BankNumberOfAccount(account));
        // A bank that is not in the register gives null here, and the office's former link is then
        // cleared.
        if (bank != found->bank) {
          sets << Q(bankField) + QStringLiteral(" = ?");
          params << bank;
          MoveUseCount(db, banks, banksHaveUC, found->bank, bank);
          found->bank = bank;
        }
      }
      // Offices that already agree with the dictionary are not written and not counted as updated.
      if (!sets.isEmpty()) {
        params << found->id;
        db.exec(QStringLiteral("UPDATE %1 SET %2 WHERE %3 = ?")
                    .arg(table, sets.join(QStringLiteral(", ")), Q(kId)),
                params);
        ++result.updated;
      }
      // The name may just have changed, so its folded form is renewed for the searches of later
      // dictionary rows.
      found->foldedName = FoldPolish(found->values[QStringLiteral("Nazwa")].toString());
      continue;
    }

    // A new office, without its code as the merge has always added them; it is found again by name.
    OfficeRow r;
    QStringList names, marks;
    QVariantList params;
    given[U("Domyślny")] = qint64(1);
    // "Domyślny" was put in without asking the table, so it is checked against the columns here.
    for (const auto &[c, v] : given) {
      if (!columns.contains(c))
        continue;
      names << Q(c);
      marks << QStringLiteral("?");
      params << v;
      r.values[c] = v;
    }
    const QString account = r.values[cit].toString();
    if (!account.isEmpty() && banks) {
      r.bank = BankIdOfNumber(db, *banks, BankNumberOfAccount(account));
      // With no such bank the column is left out of the insert and no counter is raised.
      if (!r.bank.isNull()) {
        names << Q(bankField);
        marks << QStringLiteral("?");
        params << r.bank;
        MoveUseCount(db, banks, banksHaveUC, QVariant(), r.bank);
      }
    }
    if (def.findField(kUC)) {
      names << Q(kUC);
      marks << QStringLiteral("0");
    }
    db.exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                .arg(table, names.join(QLatin1Char(',')), marks.join(QLatin1Char(','))),
            params);
    // Must directly follow the insert, since another insert on this connection would change the
    // value. The id is needed if a later dictionary row matches this office and updates it.
    r.id = db.scalar(QStringLiteral("SELECT last_insert_rowid()")).toLongLong();
    r.foldedName = FoldPolish(name);
    rows.push_back(std::move(r));
    ++result.added;
  }
  // Set even when no office changed, as the stamp records that the dictionary was applied.
  SetTableAppliedAt(db, officeTable, QDateTime::currentDateTime());
  tx.commit();
  return result;
}

} // namespace dz
