// The conversion of the DOS sales/invoices/cash program 3.8x.
#include "converter/sales_conversion.h"

#include "converter/dos_files.h"
#include "data/kdm.h"
#include "foundation/bulk_insert.h"
#include "foundation/messages.h"
#include "platform/db_database.h"
#include "platform/db_errors.h"

#include <QHash>
#include <array>

namespace dz {

namespace {

using namespace invoicing;

// Converts the DOS sales data in two stages: the contractors through their own target and
// transaction, then the units, SWW/KU codes, groups and assortment with prices through SQL in one
// transaction. The public entry checks the data version, settles what is to be deleted and hands
// over to the two converters. The lookup files are written before the assortment, because each
// leaves a map from DOS code to row identifier that the articles need for their links. Duplicate
// and empty names get counters, while a refused record ends its stage with the record's place in
// the message.
const QString kVersionError = QStringLiteral("Błąd rozpoznania wersji danych");

// Shortens the table list below. Size 0 serves the types that take no length; only the Alpha
// fields are given one.
FieldDef F(const QString &name, FieldType type, int size = 0, bool required = false) {
  return FieldDef{name, type, size, required};
}
// The index has no name of its own and is built on "@I"; each of the seven tables needs such a
// column.
IndexDef Primary() {
  return IndexDef{QString(), {QStringLiteral("@I")}, true, false, false, true};
}
// Named after its field. It is what makes a second equal name fail with a key violation, on which
// PostWithDuplicate relies.
IndexDef Unique(const QString &field) {
  return IndexDef{field, {field}, true, false, false, false};
}

// The longest DOS text of a name with room for "dbl " and a counter.
constexpr int kSuffixRoom = 14;

// The Alpha sizes follow from the renaming of duplicates: 16 characters of a unit plus 14 make 30,
// enough for "dbl " and the 10 digits of the largest int. "Nr" has no such room, so its renamed
// keys are cut to 17. The assortment's "@I" is a plain required Long, not AutoInc, since the
// conversion numbers the articles itself.
std::vector<TableDef> InvoicingTables() {
  const auto A = FieldType::Alpha;
  const auto L = FieldType::Long;
  const auto S = FieldType::Short;
  const auto I = FieldType::AutoInc;
  return {
      {kUnits,
       {F("@I", I), F("@P", L), F("Jednostka", A, 16 + kSuffixRoom, true)},
       {Primary(), Unique(QStringLiteral("Jednostka"))}},
      {kSww,
       {F("@I", I), F("@P", L), F("Nr", A, 17, true), F("Nazwa", A, 25), F("@IVat", L)},
       {Primary(), Unique(QStringLiteral("Nr"))}},
      {kGroups,
       {F("@I", I), F("@P", L), F("Grupa", A, 16 + kSuffixRoom, true)},
       {Primary(), Unique(QStringLiteral("Grupa"))}},
      {kVat, {F("@I", I), F("Vat%", A, 8), F("@Order", S), F("@Active", FieldType::Logical)}, {Primary()}},
      {kAssortment,
       {F("@I", L, 0, true), F("@P", L), F("Indeks", A, 26 + kSuffixRoom, true), F("Nazwa", A, 43, true),
        F("@IJedn", L), F("@ISww", L), F("@IGrupa", L), F("NazwaOpis", FieldType::Memo),
        F("Staly", FieldType::Logical), F("TPU", S), F("Precyzja", S)},
       {Primary(), Unique(QStringLiteral("Indeks"))}},
      {kPrices,
       {F("@I", I), F("@IAsort", L, 0, true), F("Netto", FieldType::Money), F("Brutto", FieldType::Money),
        F("@IRodzaj", L, 0, true)},
       {Primary(), IndexDef{QStringLiteral("@IAsort"), {QStringLiteral("@IAsort")}}}},
      {kPriceKinds, {F("@I", I), F("Rodzaj", A, 10, true)}, {Primary()}},
  };
}

// The default rates in their order ("Vat%", "@Order"), all active.
const std::array<const char *, 7> kDefaultRates = {"np", "zw", "0", "3", "5", "7", "22"};
// The rate text of an SWW/KU record's VAT index.
const std::array<const char *, 7> kRateOfIndex = {"", "zw", "0", "7", "22", "3", "12"};

// Keeps an absent text as NULL, so that the tables hold no empty strings from optional fields.
QVariant TextOrNull(const QString &text) {
  return text.isEmpty() ? QVariant() : QVariant(text);
}
// A DOS code that no converted record carried gives NULL, so the article is kept without that
// link.
QVariant IdOrNull(const QHash<uint16_t, qint64> &map, uint16_t code) {
  const auto it = map.constFind(code);
  return it == map.constEnd() ? QVariant() : QVariant(*it);
}
// Table names such as "JEDN.DB" contain a dot and would not parse as one SQL name unquoted.
QString Q(const QString &name) {
  return QuoteIdentifier(name);
}

// One set of the assortment tables in the firm's database, written through prepared statements.
class InvoicingWriter {
public:
  // Holds a reference only, so the database must outlive the writer. The cache of rates lives and
  // ends with the writer too.
  explicit InvoicingWriter(Database &db) : db_(db) {}

  // The table must exist already: ConvertSalesProgram creates the missing ones before it counts.
  qint64 Count(const QString &table) {
    return db_.scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(Q(table))).toLongLong();
  }
  // Opens no transaction; ConvertAssortment calls it inside its own, so the deletion stands or
  // falls with the new rows.
  void Empty(const QString &table) { db_.exec(QStringLiteral("DELETE FROM %1").arg(Q(table))); }
  // Answers for the connection's latest insert into whatever table, so it must be read before
  // another insert runs.
  qint64 LastId() { return db_.scalar(QStringLiteral("SELECT last_insert_rowid()")).toLongLong(); }

  // The seven default rates present, equal rows left alone.
  void DefaultRates() {
    // One statement serves the seven searches. The lowest "@I" is taken when a rate is there more
    // than once, the same choice as in Rate, so both speak of the same row.
    Statement find = db_.prepare(
        QStringLiteral(
            "SELECT \"@I\", \"@Order\", \"@Active\" FROM %1 WHERE \"Vat%\" IS ? ORDER BY \"@I\" LIMIT 1")
            .arg(Q(kVat)));
    for (int i = 0; i < int(kDefaultRates.size()); ++i) {
      const QString rate = QString::fromLatin1(kDefaultRates[i]);
      find.bindAll({rate});
      const bool found = find.step();
      const QVariant id = found ? find.column(0) : QVariant();
      // The order is the position counted from 1: "np" gets 1 and "22" gets 7. A NULL order or
      // flag counts as different and is put right by the update.
      const bool same = found && !find.column(1).isNull() && find.column(1).toInt() == i + 1 &&
                        !find.column(2).isNull() && find.column(2).toBool();
      // Ends the read before the same table is written, and readies the statement for the next
      // rate.
      find.reset();
      if (same)
        continue;
      // An existing row keeps its "@I", so codes already linked to the rate stay linked.
      if (found)
        db_.exec(
            QStringLiteral("UPDATE %1 SET \"@Order\" = ?, \"@Active\" = 1 WHERE \"@I\" = ?").arg(Q(kVat)),
            {i + 1, id});
      else
        db_.exec(QStringLiteral("INSERT INTO %1 (\"Vat%\", \"@Order\", \"@Active\") VALUES (?, ?, 1)")
                     .arg(Q(kVat)),
                 {rate, i + 1});
    }
  }

  // The "@I" of the rate; a rate not there is added. The empty rate is stored as NULL.
  qint64 Rate(const QString &rate) {
    // Many codes share a few rates; after the first search a rate is answered from memory.
    const auto known = rates_.constFind(rate);
    if (known != rates_.constEnd())
      return *known;
    const QVariant value = TextOrNull(rate);
    // IS finds the NULL row of the empty rate, which "=" would never match; without it each
    // conversion would add another such row.
    QVariant id = db_.scalar(
        QStringLiteral("SELECT \"@I\" FROM %1 WHERE \"Vat%\" IS ? ORDER BY \"@I\" LIMIT 1").arg(Q(kVat)),
        {value});
    if (id.isNull()) {
      // Only the text is given; "@Order" and "@Active" are not set. The "12" of the index table
      // comes in this way when it is missing, as it is not a default rate.
      db_.exec(QStringLiteral("INSERT INTO %1 (\"Vat%\") VALUES (?)").arg(Q(kVat)), {value});
      id = LastId();
    }
    rates_.insert(rate, id.toLongLong());
    return id.toLongLong();
  }

  // The "@I" of each price kind "1", "2", "3", each added when missing.
  std::array<qint64, 3> PriceKinds() {
    // Position k holds the row of kind k + 1, the same order in which the three prices of a DOS
    // record are read.
    std::array<qint64, 3> ids{};
    for (int k = 0; k < 3; ++k) {
      const QString kind = QString::number(k + 1);
      QVariant id =
          db_.scalar(QStringLiteral("SELECT \"@I\" FROM %1 WHERE \"Rodzaj\" = ? ORDER BY \"@I\" LIMIT 1")
                         .arg(Q(kPriceKinds)),
                     {kind});
      if (id.isNull()) {
        db_.exec(QStringLiteral("INSERT INTO %1 (\"Rodzaj\") VALUES (?)").arg(Q(kPriceKinds)), {kind});
        id = LastId();
      }
      ids[k] = id.toLongLong();
    }
    return ids;
  }

private:
  Database &db_;
  QHash<QString, qint64> rates_;
};

// Posts a row whose key may be taken: a key violation retries once with the key the caller gives
// for the raised duplicate counter; a second refusal, or any other, ends the set.
void PostWithDuplicate(Statement &insert, QVariantList values, int keyColumn, int &duplicates,
                       const std::function<QString(int)> &renamed) {
  // The first try uses the name as it is, so the usual row costs one insert. Only a key violation
  // is caught; other errors go straight to the caller.
  try {
    insert.bindAll(values);
    insert.step();
    insert.reset();
    return;
  } catch (const KeyViolationError &) {
    // A failed statement has to be reset before new values can be bound to it.
    insert.reset();
  }
  // The counter is raised first and is shared by the whole file, not kept per name: "szt", "szt",
  // "kg", "kg" become "szt", "sztdbl 1", "kg", "kgdbl 2". Only the key column changes; the other
  // values are sent again.
  values[keyColumn] = renamed(++duplicates);
  insert.bindAll(values);
  insert.step();
  insert.reset();
}

// For names that have no "NN" substitute: an empty one stops the conversion instead of being
// stored.
void Require(const QString &field, const QString &value) {
  if (value.isEmpty())
    throw RequiredFieldError(field);
}

// A record's refusal with its place as the second line.
template <class Fn> void AtRecord(const DosRecordFile &file, int64_t index, Fn &&fn) {
  // The two handlers that rethrow stand before the general one, so a break or an error already
  // worded for the user leaves unchanged. The index counts from 0 and the place from 1: index 0 is
  // reported as record 1.
  try {
    fn();
  } catch (const Abort &) {
    throw;
  } catch (const ConversionError &) {
    throw;
  } catch (const Error &e) {
    throw ConversionError(e.text() + QStringLiteral("\r\n") + RecordPlace(file.FileName(), index + 1),
                          e.detail());
  }
}

// Cuts to the column's size in characters; a shorter text comes back whole.
QString Fit(const QString &text, int size) {
  return text.left(size);
}

// Runs after ContractorTarget::Prepare has agreed, and writes all records in one transaction. The
// "NN" counter is passed by reference, so unnamed contractors count on in the next run.
void ConvertContractors(const QString &folder, ContractorTarget &contractors, const ConversionHost &host,
                        SalesCounters &counters) {
  const DosRecordFile file(folder, DosContractorRecord::kFile, DosContractorRecord::kSize);
  if (host.Label)
    host.Label(kSalesContractors, QStringLiteral("Kontrahenci (%1)").arg(file.Count()));
  RecordProgress progress(host, file.Count(), {kSalesContractors});
  contractors.InTransaction([&] {
    // The deletion stands inside the transaction, before the first new row, so that it cannot take
    // rows written here.
    contractors.DeleteAsked();
    // Must stay alive through the loop: the rows inserted there take their identifiers from this
    // block, sized by the record count.
    BulkIdBlock ids(contractors.Table(), RowCount(file.Count()));
    ZTable &t = contractors.Table();
    for (int64_t i = 0; i < file.Count(); ++i) {
      progress.Before(i);
      const DosContractorRecord r = DosContractorRecord::Decode(file.Read(i));
      contractors.Insert();
      contractors.SetDosRecord(r, counters.contractors);
      // The DOS record sets none of these four here; every converted contractor gets the same
      // fixed values, set between Insert and Post.
      t.fieldByName(QStringLiteral("Staly")).setBoolean(true);
      t.fieldByName(QStringLiteral("Odbiorca")).setBoolean(true);
      t.fieldByName(QStringLiteral("Dostawca")).setBoolean(false);
      t.fieldByName(QStringLiteral("Inny")).setBoolean(false);
      contractors.Post(RecordPlace(file.FileName(), i + 1));
      progress.After();
    }
    progress.Finish();
  });
}

// The units, codes or groups of a file: the DOS code to the row's "@I".
using CodeMap = QHash<uint16_t, qint64>;

// Expects the tables to exist and the question of deletion to be answered, with Cancelled already
// handled by the caller. `assortmentHeld` tells whether articles were counted before, and so
// whether there are prices and articles to empty.
void ConvertAssortment(const QString &folder, Database &db, const ConversionHost &host,
                       SalesCounters &counters, Deletion deletion, bool assortmentHeld) {
  InvoicingWriter w(db);
  // The four files are opened before the transaction starts and anything is deleted.
  const DosRecordFile units(folder, DosUnitRecord::kFile, DosUnitRecord::kSize);
  const DosRecordFile sww(folder, DosSwwRecord::kFile, DosSwwRecord::kSize);
  const DosRecordFile groups(folder, DosGroupRecord::kFile, DosGroupRecord::kSize);
  const DosRecordFile assortment(folder, DosAssortmentRecord::kFile, DosAssortmentRecord::kSize);

  Database::Transaction set(db);
  // Rows that refer go before the rows they refer to: prices, then articles, then units, codes and
  // groups. The rates and price kinds are not emptied; they are completed instead.
  if (deletion == Deletion::Delete) {
    if (assortmentHeld) {
      w.Empty(kPrices);
      w.Empty(kAssortment);
    }
    w.Empty(kUnits);
    w.Empty(kSww);
    w.Empty(kGroups);
  }
  // Has to come before the codes, so that Rate finds the default rows with their order and flag
  // instead of adding bare ones.
  w.DefaultRates();
  int duplicates = 0;

  // Units.
  CodeMap unitIds;
  {
    if (host.Label)
      host.Label(kSalesUnits, QStringLiteral("Jednostki (%1)").arg(units.Count()));
    RecordProgress progress(host, units.Count(), {kSalesUnits});
    Statement insert =
        db.prepare(QStringLiteral("INSERT INTO %1 (\"@P\", \"Jednostka\") VALUES (0, ?)").arg(Q(kUnits)));
    for (int64_t i = 0; i < units.Count(); ++i) {
      progress.Before(i);
      AtRecord(units, i, [&] {
        const DosUnitRecord r = DosUnitRecord::Decode(units.Read(i));
        // The first unnamed unit of a page's run becomes "NN1", the next "NN2". The counter
        // belongs to the caller and is not reset here.
        const QString name = r.name.isEmpty() ? QStringLiteral("NN%1").arg(++counters.units) : r.name;
        PostWithDuplicate(insert, {name}, 0, duplicates,
                          [&](int n) { return name + QStringLiteral("dbl ") + QString::number(n); });
        // When two records share a code, both rows are written but articles link to the first.
        // LastId is read directly after the insert, before anything else is added.
        if (!unitIds.contains(r.code))
          unitIds.insert(r.code, w.LastId());
      });
      progress.After();
    }
    progress.Finish();
  }

  // SWW/KU codes.
  CodeMap swwIds;
  // Numbering starts again, so the first repeated code gets 1 whatever the units needed.
  duplicates = 0;
  {
    if (host.Label)
      host.Label(kSalesSww, QStringLiteral("Sww/Ku (%1)").arg(sww.Count()));
    RecordProgress progress(host, sww.Count(), {kSalesSww});
    Statement insert =
        db.prepare(QStringLiteral("INSERT INTO %1 (\"@P\", \"Nr\", \"Nazwa\", \"@IVat\") VALUES (0, ?, ?, ?)")
                       .arg(Q(kSww)));
    for (int64_t i = 0; i < sww.Count(); ++i) {
      progress.Before(i);
      AtRecord(sww, i, [&] {
        const DosSwwRecord r = DosSwwRecord::Decode(sww.Read(i));
        // Records without a symbol share "-", so the second becomes "-1" and the third "-2", if no
        // other duplicate comes between. Of the VAT index, 3 gives "7", 0 gives the empty rate
        // stored as NULL text, and 7 or more gives no link at all.
        const QString symbol = r.symbol.isEmpty() ? QStringLiteral("-") : r.symbol;
        // An index beyond the rates has no rate text: the code keeps no rate.
        const QVariant vat = r.vatIndex < kRateOfIndex.size()
                                 ? QVariant(w.Rate(QString::fromLatin1(kRateOfIndex[r.vatIndex])))
                                 : QVariant();
        // The rate was looked up, and perhaps inserted, before this call; the code's row is
        // therefore the latest insert when LastId is read below.
        PostWithDuplicate(insert, {Fit(symbol, 17), TextOrNull(Fit(r.name, 25)), vat}, 0, duplicates,
                          [&](int n) { return Fit(symbol + QString::number(n), 17); });
        if (!swwIds.contains(r.code))
          swwIds.insert(r.code, w.LastId());
      });
      progress.After();
    }
    progress.Finish();
  }

  // Groups: the duplicate counter goes on from the codes.
  CodeMap groupIds;
  {
    if (host.Label)
      host.Label(kSalesGroups, QStringLiteral("Grupy (%1)").arg(groups.Count()));
    RecordProgress progress(host, groups.Count(), {kSalesGroups});
    Statement insert =
        db.prepare(QStringLiteral("INSERT INTO %1 (\"@P\", \"Grupa\") VALUES (0, ?)").arg(Q(kGroups)));
    for (int64_t i = 0; i < groups.Count(); ++i) {
      progress.Before(i);
      AtRecord(groups, i, [&] {
        const DosGroupRecord r = DosGroupRecord::Decode(groups.Read(i));
        // Unlike a unit, a group without a name gets no "NN" text: the error ends the whole
        // assortment stage.
        Require(QStringLiteral("Grupa"), r.name);
        // With two duplicates among the codes, the first repeated group here ends in "dbl 3".
        PostWithDuplicate(insert, {r.name}, 0, duplicates,
                          [&](int n) { return r.name + QStringLiteral("dbl ") + QString::number(n); });
        if (!groupIds.contains(r.code))
          groupIds.insert(r.code, w.LastId());
      });
      progress.After();
    }
    progress.Finish();
  }

  // Assortment with three prices each, numbered after the rows kept.
  duplicates = 0;
  {
    const std::array<qint64, 3> kinds = w.PriceKinds();
    // An empty table gives 0 and so a first article 1; with 40 as the highest kept identifier the
    // first is 41. The number is read once, inside the transaction, and counted on in memory.
    qint64 id =
        db.scalar(QStringLiteral("SELECT COALESCE(MAX(\"@I\"), 0) FROM %1").arg(Q(kAssortment))).toLongLong();
    if (host.Label)
      host.Label(kSalesAssortment, QStringLiteral("Asortymenty (%1)").arg(assortment.Count()));
    RecordProgress progress(host, assortment.Count(), {kSalesAssortment});
    // "@P" and "Precyzja" are fixed at 0 and "Staly" at 1; the nine other columns are bound in the
    // order of the list.
    Statement insert = db.prepare(
        QStringLiteral(
            "INSERT INTO %1 (\"@I\", \"@P\", \"Indeks\", \"Nazwa\", \"@IJedn\", \"@ISww\", \"@IGrupa\", "
            "\"NazwaOpis\", \"Staly\", \"TPU\", \"Precyzja\") VALUES (?, 0, ?, ?, ?, ?, ?, ?, 1, ?, 0)")
            .arg(Q(kAssortment)));
    Statement price = db.prepare(
        QStringLiteral(
            "INSERT INTO %1 (\"@IAsort\", \"Netto\", \"Brutto\", \"@IRodzaj\") VALUES (?, ?, ?, ?)")
            .arg(Q(kPrices)));
    for (int64_t i = 0; i < assortment.Count(); ++i) {
      progress.Before(i);
      AtRecord(assortment, i, [&] {
        const DosAssortmentRecord r = DosAssortmentRecord::Decode(assortment.Read(i));
        ++id;
        const QString index = r.index.isEmpty() ? QStringLiteral("NN%1").arg(++counters.indexes) : r.index;
        const QString name = Fit(r.name, 43);
        Require(QStringLiteral("Nazwa"), name);
        // Built from the full name, while "Nazwa" holds 43 characters at most. The comparison
        // below is with the cut name, so a longer name stays readable in the memo even without a
        // description.
        QString description = MemoLines({r.name, r.description});
        // A description that only repeats the name is none.
        if (description == name)
          description.clear();
        // Only 0, 1 and 2 are stored in "TPU"; a higher value becomes NULL.
        const QVariant kind = r.kind <= 2 ? QVariant(int(r.kind)) : QVariant();
        // The key is column 1, after the identifier, so a renamed article keeps its "@I" and the
        // prices below still fit it.
        PostWithDuplicate(insert,
                          {id, index, name, IdOrNull(unitIds, r.unitCode), IdOrNull(swwIds, r.swwCode),
                           IdOrNull(groupIds, r.groupCode), TextOrNull(description), kind},
                          1, duplicates,
                          [&](int n) { return index + QStringLiteral("dbl ") + QString::number(n); });
        // The prices after their article, which they refer to.
        for (int k = 0; k < 3; ++k) {
          // All three rows are written, also for a zero price. The amounts go in as the integer
          // units of the money type, not as fractions.
          price.bindAll(
              {id, qlonglong(r.netPrices[k].units()), qlonglong(r.grossPrices[k].units()), kinds[k]});
          price.step();
          price.reset();
        }
      });
      progress.After();
    }
    progress.Finish();
  }
  // Until here nothing of the stage is final; an exception from any record above skips this line.
  set.commit();
}

} // namespace

// A table of the same name that resolves to another schema than "main" counts as missing. Calling
// it again does no harm to tables already there.
void CreateInvoicingTables(Database &db) {
  for (const TableDef &def : InvoicingTables())
    if (!db.resolveTable(def.name) || db.resolveTable(def.name)->schema != QLatin1String("main"))
      db.createTable(def);
}

// Takes one sum over the three lookup tables, not a number for each.
QString SalesLookupDeletionQuestion(qint64 rows) {
  return RowsThereQuestion(QStringLiteral("W plikach z jednostkami, kodami SWW/KU i grupami"), rows);
}

// The version is checked before any table is touched. An early return on a refusal leaves `done`
// unset, which tells the caller that the conversion did not finish.
ConversionOutcome ConvertSalesProgram(const QString &folder, const ConversionOptions &options, T_KDM &kdm,
                                      const ConversionHost &host, SalesCounters &counters) {
  switch (SalesDataVersion(folder)) {
  case DosVersion::Missing:
    throw ConversionError(kVersionError);
  case DosVersion::Wrong:
    throw ConversionError(kVersionError +
                          QStringLiteral("\r\nMigrater potrafi przenieść tylko dane z programu\r\n"
                                         "Glimor Sprzedaż/Faktury/Kasa dla Dos wersja 3.8x"));
  case DosVersion::Accepted:
    break;
  }
  ConversionOutcome outcome;
  if (options.contractors) {
    ContractorTarget contractors(kdm);
    // A refusal here ends the run before the assortment too, even when both were ticked.
    if (!contractors.Prepare(host, true))
      return {};
    ConvertContractors(folder, contractors, host, counters);
  }
  if (!options.assortment) {
    outcome.done = true;
    return outcome;
  }

  // The table has to be open before its database pointer is followed. The assortment goes into
  // this same database.
  kdm.KontrT.EnsureOpen();
  Database &db = *kdm.KontrT.database();
  // Comes before the counts, which would fail on a missing table.
  CreateInvoicingTables(db);
  InvoicingWriter w(db);
  const qint64 articles = w.Count(kAssortment);
  // Stays Keep when the tables are empty, and also when lookup rows exist but the host gives no
  // way to ask.
  Deletion deletion = Deletion::Keep;
  if (articles > 0) {
    deletion = AskDeletion(host, true, QStringLiteral("asortymentami"), articles);
  } else {
    // Units, codes and groups left without articles are the user's own: asked, never taken unasked.
    const qint64 lookups = w.Count(kUnits) + w.Count(kSww) + w.Count(kGroups);
    if (lookups > 0 && host.Ask) {
      const int answer = host.Ask(SalesLookupDeletionQuestion(lookups));
      // An answer other than yes or no, such as closing the question, cancels the assortment
      // instead of choosing for the user.
      deletion = answer == IdYes ? Deletion::Delete : answer == IdNo ? Deletion::Keep : Deletion::Cancelled;
    }
  }
  // Contractors converted above are already committed and remain.
  if (deletion == Deletion::Cancelled)
    return {};
  ConvertAssortment(folder, db, host, counters, deletion, articles > 0);
  outcome.done = true;
  return outcome;
}

} // namespace dz
