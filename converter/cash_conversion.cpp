// The conversion of the DOS cash program.
#include "converter/cash_conversion.h"

#include "converter/dos_files.h"
#include "data/kdm.h"
#include "data/transfer_fields.h"
#include "foundation/messages.h"
#include "foundation/polish_text.h"
#include "platform/db_database.h"

#include <QScopedValueRollback>
#include <limits>

namespace dz {

namespace {

// Moves the DOS program's contractors, cash kinds, cash documents and cash reports into the firm's
// database. ConvertCashProgram runs the contractors' set first and then, when cash is chosen, asks
// about existing rows and does the cash part in one transaction. There the tables are completed,
// old rows are deleted if asked, and the three files are read. Kinds come before reports, because
// reports find their new kind ids in state.kinds. DeriveCashCounters comes last, since it computes
// counts, links and numbering from the stored rows.
const QString kI = QStringLiteral("@I");
const QString kRodzaj = QStringLiteral("Rodzaj");

FieldDef F(const char *name, FieldType type, int size = 0) {
  return FieldDef{QString::fromUtf8(name), type, size, false};
}

// The primary index stays without a name; EnsureCashTables therefore tells it apart by its flag
// and not by name.
IndexDef Primary(const char *field) {
  IndexDef ix;
  ix.fields = QStringList{QString::fromUtf8(field)};
  ix.unique = true;
  ix.primary = true;
  return ix;
}

IndexDef Secondary(const char *name, QStringList fields) {
  IndexDef ix;
  ix.name = QString::fromUtf8(name);
  ix.fields = std::move(fields);
  return ix;
}

// The explicit schema matters because SQLite looks up an unqualified name among temporary tables
// first.
QString Main(const QString &table) {
  return QStringLiteral("main.") + QuoteIdentifier(table);
}

// The stored name of a table this connection sees, with its schema; empty when missing.
QString Resolved(Database &db, const QString &name) {
  // The schema comes from the lookup, so unlike Main this also reaches a table outside the main
  // schema.
  const auto ref = db.resolveTable(name);
  return ref ? ref->schema + QLatin1Char('.') + QuoteIdentifier(ref->name) : QString();
}

// A table that is missing or lies outside main counts as 0 rows. AskCashDeletion needs this, as it
// runs before EnsureCashTables has made the tables. The where text is appended as it stands and
// must begin with a space.
qint64 CountIn(Database &db, const QString &table, const QString &where = {}) {
  if (!db.resolveTable(table) || db.resolveTable(table)->schema != QLatin1String("main"))
    return 0;
  return db.scalar(QStringLiteral("SELECT COUNT(*) FROM ") + Main(table) + where).toLongLong();
}

// The kinds table also holds other document types, so counting, deleting and renumbering of cash
// kinds go through this filter. The leading space lets it follow a table name directly.
const QString kCashKindsOnly = QStringLiteral(" WHERE \"Rodzaj\" = %1").arg(kCashKindType);

// Each missing table made, and what an older table lacks of the declaration added.
void EnsureCashTables(Database &db) {
  for (const TableDef &def : CashTableDefs()) {
    const auto ref = db.resolveTable(def.name);
    // A table of this name in another schema does not count: the inserts address main, so the
    // table is made there.
    if (!ref || ref->schema != QLatin1String("main")) {
      for (const QString &sql : CreateTableSql(def, QStringLiteral("main")))
        db.exec(sql);
      continue;
    }
    // Columns are added before indexes, because a missing index may cover a column that was
    // missing too, as IDoc does with @IDoc. Fields are compared by name alone; a stored column of
    // another type or size stays as it is.
    const TableDef stored = db.tableDef(ref->name);
    for (const FieldDef &f : def.fields)
      if (!stored.findField(f.name))
        db.addField(ref->name, f);
    // The primary key is passed over, since SQLite cannot add one to an existing table.
    for (const IndexDef &ix : def.indexes)
      if (!ix.primary && !stored.findIndex(ix.name))
        db.addIndex(ref->name, ix);
  }
}

// A value in its stored form for a field of a table's declaration.
class Binder {
public:
  // Keeps a reference, so the declaration has to outlive the Binder.
  explicit Binder(const TableDef &def) : def_(def) {}
  QVariant operator()(const char *field, const QVariant &value) const {
    const FieldDef *f = def_.findField(QString::fromUtf8(field));
    // The field must be part of the declaration; the check is compiled into debug builds only.
    Q_ASSERT(f);
    return ToStorage(*f, value);
  }

private:
  const TableDef &def_;
};

// Returns a reference into the given list, which the caller has to keep alive. The name must match
// exactly, letter case included.
const TableDef &DefOf(const QList<TableDef> &defs, const QString &name) {
  for (const TableDef &d : defs)
    if (d.name == name)
      return d;
  throw Error(QStringLiteral("Brak deklaracji zbioru ") + name);
}

// The reset after the step ends the read and lets the same statement be bound again for the next
// record.
bool Exists(Statement &s, const QVariant &key) {
  s.bindAll({key});
  const bool found = s.step();
  s.reset();
  return found;
}

// The stored texts of the dates hold four-digit years.
QDate StorableDate(const QDate &date, const QString &fileName, int64_t record, const QString &field) {
  // Year 9999 passes and year 10000 is refused. An invalid QDate reports year 0 and so passes
  // through unchanged, which lets a record without a date be stored.
  if (date.year() > 9999)
    throw DosFileError(QStringLiteral("Błąd w pliku %1, rekord nr %2: niepoprawna data (%3)")
                           .arg(fileName)
                           .arg(record)
                           .arg(field));
  return date;
}

// Runs one record's work; an error of the table layer or of an amount becomes the set's error with
// the record's place.
template <class Work> void ForRecord(const QString &fileName, int64_t record, Work work) {
  // The first three handlers rethrow as they are, so an error that already names its place is not
  // given a second one and an Abort stays an Abort. They have to stand before the Error handler,
  // which would otherwise take any type derived from it.
  try {
    work();
  } catch (const ConversionError &) {
    throw;
  } catch (const DosFileError &) {
    throw;
  } catch (const Abort &) {
    throw;
  } catch (const Error &e) {
    throw ConversionError(e.text() + QStringLiteral("\r\n") + RecordPlace(fileName, record), e.detail());
  }
}

// The contractors' set: the file is read whatever is chosen; rows are written when chosen.
ConversionOutcome ConvertContractors(const QString &folder, const ConversionOptions &options, T_KDM &kdm,
                                     const ConversionHost &host, CashPageState &state, bool &cancelled) {
  ConversionOutcome outcome;
  ContractorTarget contractors(kdm);
  // The flag tells the caller that the set was called off, which the returned outcome alone would
  // not show.
  if (!contractors.Prepare(host, options.contractors)) {
    cancelled = true;
    return outcome;
  }
  const DosRecordFile file(folder, DosContractorRecord::kFile, DosContractorRecord::kSize);
  const QString fileName = file.FileName().toUpper();
  if (host.Label)
    host.Label(0, QStringLiteral("Kontrahenci (%1)").arg(file.Count()));
  RecordProgress progress(host, file.Count(), {0});
  ZTable &t = contractors.Table();
  Database &db = contractors.Db();
  contractors.InTransaction([&] {
    // Deletion comes before the number checks, so these look at the rows that remain.
    outcome.kept = contractors.DeleteAsked();
    // The rows take their DOS numbers; the counter file catches up at the next drawing.
    const QScopedValueRollback byCaller(t.NewIdSource, ZTable::IdDrawing::ByCaller);
    const QString table = Resolved(db, t.tableName());
    Statement held = db.prepare(QStringLiteral("SELECT 1 FROM %1 WHERE \"@I\" = ? LIMIT 1").arg(table));
    // A database without the transfers table leaves the second check out: the optional statement
    // stays empty.
    const QString transfers = Resolved(db, QStringLiteral("NPrzelew.DB"));
    std::optional<Statement> named;
    if (!transfers.isEmpty())
      named.emplace(
          db.prepare(QStringLiteral("SELECT 1 FROM %1 WHERE %2 = ? AND %3 LIMIT 1")
                         .arg(transfers, QuoteIdentifier(tf::PayeeId), QuoteIdentifier(tf::IsContractor))));
    for (int64_t i = 0; i < file.Count(); ++i) {
      progress.Before(i);
      const DosContractorRecord r = DosContractorRecord::Decode(file.Read(i));
      // Decoding stands outside this condition, so a record that cannot be decoded stops the run
      // even when contractors are not chosen.
      if (options.contractors) {
        if (Exists(held, r.number))
          throw ConversionError(NumberInUseText(r.number, fileName, UpperCasePL(t.tableName())));
        // A transfer marked as a contractor's may still carry this number although no contractor
        // row does. Taking the number would tie that old transfer to a different contractor, so
        // the conversion stops.
        if (named && Exists(*named, r.number))
          throw ConversionError(NumberInUseText(r.number, fileName, QStringLiteral("NPRZELEW.DB")));
        contractors.Insert();
        Field &id = t.fieldByName(kI);
        {
          // The id field is opened for writing just for this assignment and then gets back the
          // state it had, whichever that was.
          const bool readOnly = id.readOnly();
          id.setReadOnly(false);
          id.setInteger(r.number);
          id.setReadOnly(readOnly);
        }
        contractors.SetDosRecord(r, state.unnamed);
        contractors.Post(RecordPlace(file.FileName(), i + 1));
      }
      progress.After();
    }
    progress.Finish();
  });
  return outcome;
}

// The question about the rows of the cash tables; Keep when there is nothing to ask about.
Deletion AskCashDeletion(Database &db, const ConversionHost &host) {
  // Reports stand for the whole cash set: if there are some, the question names them and the other
  // tables are not counted.
  const qint64 reports = CountIn(db, kCashReportTable);
  if (reports > 0)
    return AskDeletion(host, true, QStringLiteral("raportami kasowymi"), reports);
  // Without reports the documents and kinds would otherwise go unasked.
  const qint64 rows = CountIn(db, kCashDocumentTable) + CountIn(db, kCashPaymentTable) +
                      CountIn(db, kCashKindTable, kCashKindsOnly);
  // Without a way to ask, rows are kept. Numbers that clash with kept documents or reports then
  // stop the conversion later.
  if (rows <= 0 || !host.Ask)
    return Deletion::Keep;
  // Answers other than yes and no, such as a closed question, cancel.
  switch (host.Ask(CashDocumentsQuestion(rows))) {
  case IdYes:
    return Deletion::Delete;
  case IdNo:
    return Deletion::Keep;
  default:
    return Deletion::Cancelled;
  }
}

// The counts of every report's documents by kind, the documents' cash kinds from their reports,
// and the numbering of the cash kinds.
void DeriveCashCounters(Database &db, int currentYear) {
  const QString kp = Main(kCashDocumentTable);
  const QString kasa = Main(kCashReportTable);
  const QString kinds = Main(kCashKindTable);
  // Runs over the kept reports as well as the converted ones. A report without documents gets 0 in
  // the three counts, and the IKB index on @IKB and Rodzaj matches the conditions.
  db.exec(QStringLiteral(
              "UPDATE %2 SET "
              "\"Ile_kp\" = (SELECT COUNT(*) FROM %1 D WHERE D.\"@IKB\" = %2.\"@I\" AND D.\"Rodzaj\" = 0), "
              "\"Ile_kw\" = (SELECT COUNT(*) FROM %1 D WHERE D.\"@IKB\" = %2.\"@I\" AND D.\"Rodzaj\" = 1), "
              "\"Ile_inny\" = (SELECT COUNT(*) FROM %1 D WHERE D.\"@IKB\" = %2.\"@I\" AND D.\"Rodzaj\" = 2)")
              .arg(kp, kasa));
  // A document without a report, or whose report is not there, belongs to no cash kind.
  db.exec(QStringLiteral("UPDATE %1 SET \"@IDoc\" = CASE WHEN COALESCE(\"@IKB\", 0) < 1 THEN 0 "
                         "WHEN EXISTS (SELECT 1 FROM %2 R WHERE R.\"@I\" = %1.\"@IKB\") "
                         "THEN (SELECT R.\"@IKasa\" FROM %2 R WHERE R.\"@I\" = %1.\"@IKB\") ELSE 0 END")
              .arg(kp, kasa));

  // The last report is the one with the highest @I, whatever its dates say.
  Statement lastReport = db.prepare(
      QStringLiteral("SELECT \"Do\", \"@NrStr\" FROM %1 WHERE \"@IKasa\" = ? ORDER BY \"@I\" DESC LIMIT 1")
          .arg(kasa));
  // Searches by @IDoc, which the UPDATE above has just filled; run before it, the converted
  // documents would not be found under their kind.
  Statement lastDocument =
      db.prepare(QStringLiteral("SELECT \"Data\", \"@NrInny\" FROM %1 WHERE \"@IDoc\" = ? AND \"Rodzaj\" = ? "
                                "ORDER BY \"@I\" DESC LIMIT 1")
                     .arg(kp));
  Statement update = db.prepare(
      QStringLiteral("UPDATE %1 SET \"Pierwszy\" = ?, \"Wroku\" = ?, \"PierwszyKP\" = ?, \"WrokuKP\" = ?, "
                     "\"PierwszyKW\" = ?, \"WrokuKW\" = ? WHERE \"@I\" = ?")
          .arg(kinds));
  // The number after the last row found and its year, or 1 and the current year.
  auto next = [currentYear](Statement &s) {
    // A row numbered 17/2011 and dated in 2011 gives 18 and 2011. A row whose text holds no usable
    // number gives 1 with the year of its date, and no row at all gives 1 with the current year.
    std::pair<int, int> out{1, currentYear};
    if (s.step()) {
      const QDate date = FromStorage(FieldType::Date, s.column(0)).toDate();
      out = {NextNumberFromText(s.column(1).toString()), date.isValid() ? date.year() : currentYear};
    }
    // Needed on both paths, because the statement is bound again for the next kind or document
    // type.
    s.reset();
    return out;
  };
  // The ids are gathered first and the SELECT is closed by the block, so the UPDATEs below do not
  // change the table while it is being read.
  QList<qint64> ids;
  {
    Statement s =
        db.prepare(QStringLiteral("SELECT \"@I\" FROM %1%2 ORDER BY \"@I\"").arg(kinds, kCashKindsOnly));
    while (s.step())
      ids << s.column(0).toLongLong();
  }
  for (const qint64 id : ids) {
    lastReport.bindAll({id});
    const auto [first, year] = next(lastReport);
    // Document type 0 feeds the KP numbering and type 1 the KW numbering; type 2 has no numbering
    // of its own here.
    lastDocument.bindAll({id, 0});
    const auto [firstKp, yearKp] = next(lastDocument);
    lastDocument.bindAll({id, 1});
    const auto [firstKw, yearKw] = next(lastDocument);
    // Kept cash kinds are renumbered too, and the KP and KW starts stored when a kind was inserted
    // are replaced by the values found here.
    update.bindAll({first, year, firstKp, yearKp, firstKw, yearKw, id});
    update.step();
    update.reset();
  }
}

} // namespace

// The declarations serve three purposes: creating missing tables, completing older ones and,
// through Binder, turning values into their stored form. A renamed field has to be renamed in the
// SQL texts as well.
QList<TableDef> CashTableDefs() {
  QList<TableDef> defs;
  defs << TableDef{
      kCashKindTable,
      {F("@I", FieldType::AutoInc), F("Nazwa", FieldType::Alpha, 15), F("Rodzaj", FieldType::Short),
       F("Uklad", FieldType::Alpha, 20), F("UkladKP", FieldType::Alpha, 20),
       F("UkladKW", FieldType::Alpha, 20), F("Pierwszy", FieldType::Long), F("PierwszyKP", FieldType::Long),
       F("PierwszyKW", FieldType::Long), F("Wmiesiacu", FieldType::Short), F("WmiesiacuKP", FieldType::Short),
       F("WmiesiacuKW", FieldType::Short), F("Wroku", FieldType::Short), F("WrokuKP", FieldType::Short),
       F("WrokuKW", FieldType::Short)},
      {Primary("@I")}};
  defs << TableDef{kCashDocumentTable,
                   {F("@I", FieldType::Long), F("Data", FieldType::Date), F("Opis2", FieldType::Memo),
                    F("Obrot_WN", FieldType::Money), F("Obrot_MA", FieldType::Money),
                    F("@IKontrah", FieldType::Long), F("@IKB", FieldType::Long),
                    F("Rodzaj", FieldType::Short), F("@NrInny", FieldType::Alpha, 16),
                    F("@IDoc", FieldType::Long)},
                   {Primary("@I"), Secondary("IKB", {QStringLiteral("@IKB"), kRodzaj}),
                    Secondary("IDoc", {QStringLiteral("@IDoc"), kRodzaj})}};
  defs << TableDef{kCashPaymentTable,
                   {F("@I", FieldType::AutoInc), F("@IKP", FieldType::Long), F("Konto", FieldType::Alpha, 21),
                    F("Rodzaj", FieldType::Short), F("Paid", FieldType::Money)},
                   {Primary("@I"), Secondary("IKP", {QStringLiteral("@IKP")})}};
  defs << TableDef{kCashReportTable,
                   {F("@I", FieldType::Long), F("@NrStr", FieldType::Alpha, 16), F("Od", FieldType::Date),
                    F("Do", FieldType::Date), F("@IKasa", FieldType::Long), F("Obrot_WN", FieldType::Money),
                    F("Obrot_MA", FieldType::Money), F("Saldo", FieldType::Money),
                    F("Stan", FieldType::Money), F("Closed", FieldType::Short), F("Czas_Od", FieldType::Time),
                    F("Czas_Do", FieldType::Time), F("Rodzaj", FieldType::Short),
                    F("Ile_kp", FieldType::Long), F("Ile_kw", FieldType::Long),
                    F("Ile_inny", FieldType::Long)},
                   {Primary("@I"), Secondary("IKasa", {QStringLiteral("@IKasa")})}};
  return defs;
}

QString CashDocumentsQuestion(qint64 rows) {
  return RowsThereQuestion(QStringLiteral("W plikach z dokumentami kasowymi i rodzajami kas"), rows);
}

// The two names are put in by one arg call, so a percent sign with a digit inside a file name is
// not taken for a placeholder.
QString NumberInUseText(int64_t number, const QString &fileName, const QString &tableName) {
  return QStringLiteral(
             "Nie można przenieść pozycji nr %1 z pliku %2: ten numer jest już używany w pliku %3.")
      .arg(number)
      .arg(fileName, tableName);
}

// Takes the digits before the first slash and adds one: 17/2011 gives 18 and 007/03 gives 8. Text
// without a slash, with nothing before it or with something other than digits there gives 1.
int NextNumberFromText(const QString &text) {
  const qsizetype slash = text.indexOf(QLatin1Char('/'));
  if (slash <= 0)
    return 1;
  const QString part = text.left(slash);
  // Checked by hand because toLongLong would also accept a sign or surrounding spaces.
  for (const QChar c : part)
    if (c < QLatin1Char('0') || c > QLatin1Char('9'))
      return 1;
  bool ok = false;
  const qint64 value = part.toLongLong(&ok);
  // Leaves room for the added one: 2147483646 still gives 2147483647, while 2147483647 and longer
  // numbers fall back to 1.
  if (!ok || value >= std::numeric_limits<int32_t>::max())
    return 1;
  return int(value + 1);
}

ConversionOutcome ConvertCashProgram(const QString &folder, const ConversionOptions &options, T_KDM &kdm,
                                     const ConversionHost &host, CashPageState &state) {
  bool cancelled = false;
  ConversionOutcome outcome = ConvertContractors(folder, options, kdm, host, state, cancelled);
  // An empty outcome is returned, without the done mark that the two finishing paths set.
  if (cancelled)
    return {};
  if (!options.cash) {
    outcome.done = true;
    return outcome;
  }

  Database &db = *kdm.KontrT.database();
  // Asked before the transaction begins, so the database is not held in one while the user
  // decides, and a cancel leaves the cash tables untouched.
  const Deletion deletion = AskCashDeletion(db, host);
  if (deletion == Deletion::Cancelled)
    return {};

  // The list has to live as long as the four binders, which refer to its elements.
  const QList<TableDef> defs = CashTableDefs();
  const Binder kind(DefOf(defs, kCashKindTable)), doc(DefOf(defs, kCashDocumentTable)),
      line(DefOf(defs, kCashPaymentTable)), report(DefOf(defs, kCashReportTable));
  const QString kinds = Main(kCashKindTable), documents = Main(kCashDocumentTable),
                payments = Main(kCashPaymentTable), reports = Main(kCashReportTable);
  const int currentYear = kdm.Shell().Now().date().year();

  // The entries pair DOS kind numbers with new row ids of this run, so those of an earlier run
  // must not remain.
  state.kinds.clear();
  Database::Transaction set(db);
  try {
    EnsureCashTables(db);
    if (deletion == Deletion::Delete) {
      db.exec(QStringLiteral("DELETE FROM ") + reports);
      db.exec(QStringLiteral("DELETE FROM ") + documents);
      db.exec(QStringLiteral("DELETE FROM ") + payments);
      // The other document types of the table are no cash data.
      db.exec(QStringLiteral("DELETE FROM ") + kinds + kCashKindsOnly);
    }

    // Cash kinds.
    {
      const DosRecordFile file(folder, DosCashKindRecord::kFile, DosCashKindRecord::kSize);
      if (host.Label)
        host.Label(1, QStringLiteral("Rodzaje kas (%1)").arg(file.Count()));
      RecordProgress progress(host, file.Count(), {1});
      Statement insert = db.prepare(
          QStringLiteral("INSERT INTO %1 (\"Nazwa\", \"Rodzaj\", \"Uklad\", \"UkladKP\", \"UkladKW\", "
                         "\"PierwszyKP\", \"PierwszyKW\", \"Wmiesiacu\", \"WmiesiacuKP\", \"WmiesiacuKW\") "
                         "VALUES (?, ?, ?, ?, ?, ?, ?, 1, 1, 1)")
              .arg(kinds));
      for (int64_t i = 0; i < file.Count(); ++i) {
        progress.Before(i);
        const DosCashKindRecord r = DosCashKindRecord::Decode(file.Read(i));
        ForRecord(file.FileName(), i + 1, [&] {
          insert.bindAll({kind("Nazwa", r.name), kCashKindType, QStringLiteral("#/RR/RK"),
                          QStringLiteral("#/RR/KP"), QStringLiteral("#/RR/KW"), r.firstKp, r.firstKw});
          insert.step();
          insert.reset();
          // The new id has to be read straight after the insert, before another insert on this
          // connection replaces it. Reports are joined to their kind through this entry.
          state.kinds << CashKindEntry{r.number,
                                       db.scalar(QStringLiteral("SELECT last_insert_rowid()")).toLongLong()};
        });
        progress.After();
      }
      progress.Finish();
    }

    // Cash documents with their payment lines.
    {
      const DosRecordFile file(folder, DosCashDocumentRecord::kFile, DosCashDocumentRecord::kSize);
      const QString fileName = file.FileName().toUpper();
      RecordProgress progress(host, file.Count(), {2});
      Statement held = db.prepare(QStringLiteral("SELECT 1 FROM %1 WHERE \"@I\" = ? LIMIT 1").arg(documents));
      Statement insert = db.prepare(
          QStringLiteral(
              "INSERT INTO %1 (\"@I\", \"Data\", \"Opis2\", \"Obrot_WN\", \"Obrot_MA\", \"@IKontrah\", "
              "\"@IKB\", \"Rodzaj\", \"@NrInny\") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)")
              .arg(documents));
      Statement pay = db.prepare(
          QStringLiteral("INSERT INTO %1 (\"@IKP\", \"Konto\", \"Rodzaj\", \"Paid\") VALUES (?, ?, ?, ?)")
              .arg(payments));
      // Payment lines refer to their document by its DOS number, which is also the document's @I.
      // The amount is stored as the whole units of Money.
      auto payLine = [&](int document, const QString &account, int kindOfLine, Money paid) {
        pay.bindAll({document, line("Konto", account), kindOfLine, qint64(paid.units())});
        pay.step();
        pay.reset();
      };
      for (int64_t i = 0; i < file.Count(); ++i) {
        progress.Before(i);
        const DosCashDocumentRecord r = DosCashDocumentRecord::Decode(file.Read(i));
        // Stays outside ForRecord, because its error text already names the file and the record.
        const QDate date = StorableDate(r.date, file.FileName(), i + 1, QStringLiteral("data dokumentu"));
        // Sees rows kept from before and also those inserted earlier in this loop, so a number
        // that occurs twice in the file stops the conversion too.
        if (Exists(held, r.number))
          throw ConversionError(NumberInUseText(r.number, fileName, UpperCasePL(kCashDocumentTable)));
        ForRecord(file.FileName(), i + 1, [&] {
          // @IDoc is not set here: the reports that lead to the cash kind are read later, and
          // DeriveCashCounters fills it from them.
          insert.bindAll({r.number, doc("Data", date), doc("Opis2", r.description),
                          qint64(r.amountWn.units()), qint64(r.amountMa.units()), r.contractor, r.report,
                          r.kind, doc("@NrInny", r.numberText)});
          insert.step();
          insert.reset();
          const Money zero;
          // Types 0 and 1 get one line, even for a zero amount, while type 2 gets a line for each
          // side above zero.
          switch (r.kind) {
          case 0:
            payLine(r.number, r.accountWn, 0, r.amountWn);
            break;
          case 1:
            payLine(r.number, r.accountMa, 1, r.amountMa);
            break;
          case 2:
            if (r.amountWn > zero)
              payLine(r.number, r.accountWn, 0, r.amountWn);
            // When both sides are above zero, the second line carries their sum: WN 100 and MA 50
            // give lines of 100 and 150. With WN 0 and MA 50 there is a single line of 50.
            if (r.amountMa > zero)
              payLine(r.number, r.accountMa, 1, r.amountWn > zero ? r.amountMa + r.amountWn : r.amountMa);
            break;
          // The document itself is already stored; other types just get no payment line.
          default:
            break;
          }
        });
        progress.After();
      }
      progress.Finish();
    }

    // Cash reports.
    {
      const DosRecordFile file(folder, DosCashReportRecord::kFile, DosCashReportRecord::kSize);
      const QString fileName = file.FileName().toUpper();
      if (host.Label)
        host.Label(2, QStringLiteral("Raporty kasowe (%1)").arg(file.Count()));
      RecordProgress progress(host, file.Count(), {});
      Statement held = db.prepare(QStringLiteral("SELECT 1 FROM %1 WHERE \"@I\" = ? LIMIT 1").arg(reports));
      // The three Ile counts are missing from the list because DeriveCashCounters works them out
      // from the documents.
      Statement insert = db.prepare(
          QStringLiteral(
              "INSERT INTO %1 (\"@I\", \"@NrStr\", \"Od\", \"Do\", \"@IKasa\", \"Obrot_WN\", "
              "\"Obrot_MA\", \"Saldo\", \"Stan\", \"Closed\", \"Czas_Od\", \"Czas_Do\", \"Rodzaj\") "
              "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0)")
              .arg(reports));
      for (int64_t i = 0; i < file.Count(); ++i) {
        const DosCashReportRecord r = DosCashReportRecord::Decode(file.Read(i));
        const QDate from =
            StorableDate(r.firstDay, file.FileName(), i + 1, QStringLiteral("pierwszy dzień raportu"));
        const QDate to =
            StorableDate(r.lastDay, file.FileName(), i + 1, QStringLiteral("ostatni dzień raportu"));
        if (Exists(held, r.number))
          throw ConversionError(NumberInUseText(r.number, fileName, UpperCasePL(kCashReportTable)));
        // A kind numer.rsf does not hold leaves the report without one.
        QVariant cashKind;
        // The list holds the kinds converted in this run, so kinds kept from before are not
        // matched. If a DOS number occurs twice, the first entry wins.
        for (const CashKindEntry &k : std::as_const(state.kinds))
          if (k.number == r.cashKind) {
            cashKind = k.id;
            break;
          }
        ForRecord(file.FileName(), i + 1, [&] {
          // Saldo is worked out from the two turnovers, so 500 WN and 120 MA give 380, while Stan
          // is taken from the record's balance.
          insert.bindAll({r.number, report("@NrStr", r.numberText), report("Od", from), report("Do", to),
                          cashKind, qint64(r.turnoverWn.units()), qint64(r.turnoverMa.units()),
                          qint64((r.turnoverWn - r.turnoverMa).units()), qint64(r.balance.units()), r.closed,
                          report("Czas_Od", r.openedAt), report("Czas_Do", r.closedAt)});
          insert.step();
          insert.reset();
        });
        progress.After();
      }
    }

    // Needs kinds, documents and reports in place, and stays inside the transaction so that rows
    // and counters are committed together.
    DeriveCashCounters(db, currentYear);
    set.commit();
  } catch (...) {
    // The collected ids point at rows that were not committed, so the page must not keep them.
    state.kinds.clear();
    throw;
  }
  outcome.done = true;
  return outcome;
}

} // namespace dz
