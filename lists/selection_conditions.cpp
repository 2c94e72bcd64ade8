/*
 * Keeps each user's selection conditions in Query.db, turns them into a SELECT of "@I" values, and
 * sets or clears the user's highlight on the rows that statement finds. SelectionConditions must
 * be opened first; Reinitialise then lays out one row per usable field of the Queried dataset, and
 * each later post is validated and followed by Rebuild, which refreshes Sql and NoConditions.
 * PrepareSelectionRun tries the text and decides how it can be applied, and ApplySelectionRun
 * carries it out. The quick way is one UPDATE over a temporary copy of the ids found; otherwise
 * ApplySelectionHighlights looks up the ids one by one and writes in batches.
 */
#include "lists/selection_conditions.h"

#include "data/schema_catalogue.h"
#include "data/selection_triples.h"
#include "foundation/folder_databases.h"
#include "foundation/highlight_rules.h"
#include "foundation/messages.h"
#include "foundation/polish_text.h"
#include "foundation/progress.h"
#include "foundation/progvars.h"
#include "foundation/scope_exit.h"
#include "platform/db_errors.h"
#include "platform/db_sql_translate.h"
#include "platform/error.h"

#include <QLocale>
#include <QSet>
#include <algorithm>
#include <cmath>
#include <exception>
#include <memory>
#include <optional>

namespace dz {

namespace {

const QString kTable = QStringLiteral("Query.db");
const QString kIUser = QStringLiteral("@IUser");
// FieldName holds the queried field's name and is the key by which a row is found again. Pole is
// the label shown for it, Warunek the operator text and Wartosc the value.
const QString kFieldName = QStringLiteral("FieldName");
const QString kPole = QStringLiteral("Pole");
const QString kWarunek = QStringLiteral("Warunek");
const QString kWartosc = QStringLiteral("Wartosc");
const QString kI = QStringLiteral("@I");
const QString kDateFormatText =
    QStringLiteral("Data musi być wprowadzona w formacie DD.MM.RR lub DD.MM.RRRR");
// Highlight changes committed together.
constexpr int kRowsPerCommit = 5000;

// Either means makes a Short field show text in place of its number. ConditionClassOf and
// DisplayTextToStoredValue must agree on this test, or a coded value would be parsed without
// having been converted.
bool HasTextConverter(const Field &f) {
  return bool(f.onSetText) || !f.codeTexts().isEmpty();
}

// A field name inside A.'…': an apostrophe is written doubled.
QString FieldRef(QChar letter, const QString &name) {
  QString n = name;
  n.replace(QLatin1Char('\''), QLatin1String("''"));
  return QString(letter) + QStringLiteral(".'") + n + QLatin1Char('\'');
}

// A value between double quotes; a double quote inside is doubled, so it stays part of the value.
QString Quoted(const QString &v) {
  QString q = v;
  q.replace(QLatin1Char('"'), QLatin1String("\"\""));
  return QLatin1Char('"') + q + QLatin1Char('"');
}

// Spaces around the number are accepted, while empty text and a number beyond 64 bits are refused.
// out is written on success alone and may be null when the caller just wants the check.
bool ParseInteger(const QString &text, qint64 *out) {
  bool ok = false;
  const qint64 v = text.trimmed().toLongLong(&ok);
  if (ok && out)
    *out = v;
  return ok && !text.trimmed().isEmpty();
}

// A decimal comma or point, an optional sign, nothing else.
bool ParseDecimal(const QString &text, double *out) {
  QString t = text.trimmed();
  t.replace(QLatin1Char(','), QLatin1Char('.'));
  if (t.isEmpty())
    return false;
  for (QChar c : t)
    if (!(c.isDigit() || c == u'.' || c == u'-' || c == u'+'))
      return false;
  bool ok = false;
  const double v = QLocale::c().toDouble(t, &ok);
  if (!ok || !std::isfinite(v))
    return false;
  if (out)
    *out = v;
  return true;
}

// The translator's number form: digits, a point, no exponent.
QString NumberText(double v) {
  QString s = QString::number(v, 'f', 6);
  // 2.5 starts as "2.500000" and ends as "2.5"; 100 starts as "100.000000", loses its zeros and
  // then the point. The test for a point ends the loop there, so the zeros of 100 itself stay.
  while (s.contains(QLatin1Char('.')) && (s.endsWith(QLatin1Char('0')) || s.endsWith(QLatin1Char('.'))))
    s.chop(1);
  // A tiny negative number rounds to "-0.000000" and is trimmed to "-0", which is written as plain
  // 0.
  return s == QLatin1String("-0") ? QStringLiteral("0") : s;
}

// Gives null when the lookup has no dataset or that dataset lacks the result field, so callers
// must test the result.
Field *LookupResult(const Field &f) {
  const LookupSpec &l = f.lookup();
  return l.dataset ? l.dataset->findField(l.resultField) : nullptr;
}

bool IsStringField(const Field *f) {
  return f && f->type() == FieldType::Alpha;
}

} // namespace

// ---------------------------------------------------------------- operators and classes

const QStringList &SelectionOperators() {
  // The position in this list is the operator's code: 0 is no condition, 1 to 6 are comparisons, 7
  // and 8 the tests for null, 9 to 14 the text patterns. BuildSelectionSql switches on these
  // numbers and OperatorsFor takes the front of the list, so a new operator put in the middle
  // would shift the meaning of those after it.
  static const QStringList ops = {QString(),
                                  QStringLiteral("="),
                                  QStringLiteral("<>"),
                                  QStringLiteral("<"),
                                  QStringLiteral("<="),
                                  QStringLiteral(">"),
                                  QStringLiteral(">="),
                                  QStringLiteral("jest puste"),
                                  QStringLiteral("nie jest puste"),
                                  QStringLiteral("zaczyna się od"),
                                  QStringLiteral("nie zaczyna się od"),
                                  QStringLiteral("kończy się na"),
                                  QStringLiteral("nie kończy się na"),
                                  QStringLiteral("zawiera"),
                                  QStringLiteral("nie zawiera")};
  return ops;
}

int OperatorCode(const QString &text) {
  // "<=" gives 4. A text not in the list gives -1, which BuildSelectionSql skips together with the
  // empty operator's 0.
  return static_cast<int>(SelectionOperators().indexOf(text));
}

// The class decides which operators are offered, how a value is checked, and whether it enters the
// SQL as a bare number or as quoted text.
ConditionClass ConditionClassOf(const Field &field) {
  switch (field.type()) {
  case FieldType::Short:
    // A Short field with texts for its codes is entered as text and has to be converted to its
    // number first; without them it is an ordinary integer.
    return HasTextConverter(field) ? ConditionClass::Coded : ConditionClass::Integer;
  case FieldType::Long:
  case FieldType::AutoInc: // a number like any other: never pasted as typed
    return ConditionClass::Integer;
  case FieldType::Number:
  case FieldType::Money:
    return ConditionClass::Float;
  case FieldType::Date:
  case FieldType::Time:
  case FieldType::Timestamp:
    return ConditionClass::DateTime;
  case FieldType::Alpha:
    return ConditionClass::String;
  case FieldType::Memo:
  case FieldType::FmtMemo:
    return ConditionClass::Memo;
  default:
    return ConditionClass::Other;
  }
}

QStringList OperatorsFor(const Field &field) {
  switch (ConditionClassOf(field)) {
  case ConditionClass::Coded:
  case ConditionClass::Integer:
  case ConditionClass::Float:
  case ConditionClass::DateTime:
    // Fields that hold numbers, codes or dates get the front part of the list; the others get all
    // of it.
    return SelectionOperators().mid(0, kShortOperatorCount);
  default:
    return SelectionOperators();
  }
}

// Numeric rows start with "0" because ValidateConditionRow refuses an empty number even when the
// row has no operator, so a row left empty could not be posted.
QString InitialConditionValue(const Field &field) {
  const ConditionClass c = ConditionClassOf(field);
  return c == ConditionClass::Integer || c == ConditionClass::Float ? QStringLiteral("0") : QString();
}

bool OffersConditionField(const Field &field, bool showSystemColumns) {
  // A column counts as a system column when its label, not its name, contains "@".
  if (!showSystemColumns && field.displayLabel().contains(QLatin1Char('@')))
    return false;
  // A calculated field has no column in the stored table that the SQL could name.
  if (field.isCalculated())
    return false;
  // A lookup field is compared through a join, so its result field must exist and not be
  // calculated, and its key must be a field of the queried table itself. Of a key such as "a;b"
  // just the first field, "a", is checked.
  if (field.isLookup()) {
    const Field *result = LookupResult(field);
    if (!result || result->isCalculated())
      return false;
    const QString key = field.lookup().keyFields.section(QLatin1Char(';'), 0, 0);
    const Field *keyField = field.dataset().findField(key);
    if (!keyField || keyField->isLookup())
      return false;
  }
  return true;
}

// Turns the text shown for a coded Short field into its stored number, given as text; other fields
// get their text back unchanged. Throws Abort when the text names no code, which BuildSelectionSql
// takes as a sign to leave the row out.
QString DisplayTextToStoredValue(Dataset &dataset, const QString &fieldName, const QString &text) {
  Field *field = dataset.findField(fieldName);
  if (!field || field->type() != FieldType::Short || !HasTextConverter(*field) || field->isLookup() ||
      field->isCalculated())
    return text;
  // The converter writes a field of a new record of a second cursor, which is never posted; it may
  // look at the field's name, so the field keeps it.
  Dataset scratch(dataset.database());
  scratch.setTableName(dataset.tableName());
  scratch.open();
  scratch.append();
  // Cancels the appended record on each way out, including the throws below. It is declared after
  // scratch, so it is destroyed first, while the cursor still exists. Errors are swallowed because
  // a destructor must not throw.
  struct Cancel {
    Dataset &d;
    ~Cancel() {
      try {
        d.cancel();
      } catch (...) {
      }
    }
  } cancel{scratch};
  Field &x = scratch.fieldByName(fieldName);
  // The scratch cursor is opened by table name alone, so the code texts and the setter are taken
  // over from the caller's field before the text is set.
  x.setCodeTexts(field->codeTexts());
  x.onSetText = field->onSetText;
  try {
    x.setText(text);
  } catch (const DbError &e) {
    // The code texts refuse a text that names no code: the row is left out like an empty one.
    if (e.kind() != DbErrorKind::BadValue)
      throw;
    throw Abort();
  }
  // A converter may also accept the text and leave the field null; that too means there is no code
  // to compare with.
  if (x.isNull())
    throw Abort();
  return QString::number(x.asInteger());
}

// ---------------------------------------------------------------- validation

QDate ConditionDate(const QString &value) {
  // Accepts two digits, a separator, two digits, a separator, then a year of two or four digits.
  // The length test comes first, so the fixed positions read below exist.
  const QString v = value.trimmed();
  if (v.size() != 8 && v.size() != 10)
    return {};
  auto digits = [&](int from, int n) {
    for (int i = from; i < from + n; ++i)
      if (!IsDigitChar(v[i]))
        return false;
    return true;
  };
  // The separators may be any characters that are not digits; ValidateConditionRow has by then
  // turned "-" into a point for the values it stores.
  if (!digits(0, 2) || !digits(3, 2) || !digits(6, v.size() - 6) || IsDigitChar(v[2]) || IsDigitChar(v[5]))
    return {};
  int year = v.mid(6).toInt();
  // Two-digit years below 50 belong to this century: "05.03.49" is 2049 and "05.03.50" is 1950.
  if (v.size() == 8)
    year += year < 50 ? 2000 : 1900;
  // Digits alone do not make a date: "31.02.2024" gives an invalid QDate, so callers test
  // isValid().
  return QDate(year, v.mid(3, 2).toInt(), v.mid(0, 2).toInt());
}

QString ValidateConditionRow(Dataset &queried, const QString &fieldName, const QString &op,
                             const QString &value) {
  Field *field = queried.findField(fieldName);
  // An unknown field has no class to narrow the list, so the operator just has to be one of the
  // full list, and the value is returned below as it came.
  const QStringList offered = field ? OperatorsFor(*field) : SelectionOperators();
  if (!offered.contains(op))
    throw Error(QStringLiteral("Niedozwolony warunek: ") + op);
  if (!field)
    return value;
  QString v = value;
  const ConditionClass c = ConditionClassOf(*field);
  if (field->type() == FieldType::Date) {
    // The corrected text is what the function returns, so "05-03-2024" is stored as "05.03.2024".
    // An empty date passes, since a row without a condition has none.
    v.replace(QLatin1Char('-'), QLatin1Char('.'));
    if (!v.isEmpty() && !ConditionDate(v).isValid())
      throw Error(kDateFormatText);
  }
  // The number checks do not look at the operator, so a row without one must hold a readable
  // number too.
  if (c == ConditionClass::Integer && !ParseInteger(v, nullptr))
    throw Error(QStringLiteral("Niedozwolona wartość: ") + v);
  if (c == ConditionClass::Float && !ParseDecimal(v, nullptr))
    throw Error(QStringLiteral("Niedozwolona wartość: ") + v);
  if (field->isLookup() && HasPolishLetters(v))
    throw Error(
        QStringLiteral("W obecnej wersji programu nie działa selekcja dla pól wyszukiwanych zawierających "
                       "polskie litery.\n\nWpisz w kolumnę 'Wartość' część wyrażenia \"") +
        v + QStringLiteral("\" sprzed lub po polskiej literze i spróbuj ponownie."));
  return v;
}

// ---------------------------------------------------------------- the SQL text

SelectionSql BuildSelectionSql(Dataset &queried, const std::vector<ConditionRow> &rows) {
  // Builds one SELECT with the queried table as A and the usable rows joined by AND. A text field
  // Nazwa with "zaczyna się od" and the value "ab" becomes WHERE UPPER(A.'Nazwa') LIKE "AB%". A
  // row that gives no usable condition is skipped without an error, and when no row gives one the
  // text has no WHERE and selects the whole table.
  QString from = QStringLiteral("SELECT A.'@I' FROM ") + queried.tableName() + QStringLiteral(" A");
  QString where;
  QChar letter = u'A';
  for (const ConditionRow &row : rows) {
    const int code = OperatorCode(row.op);
    if (code <= 0)
      continue;
    // Apart from the two tests for null, which need no value, an operator with an empty value is
    // no condition.
    if (code != 7 && code != 8 && row.value.isEmpty())
      continue;
    Field *field = queried.findField(row.fieldName);
    if (!field)
      continue;
    QString value;
    try {
      value = DisplayTextToStoredValue(queried, row.fieldName, row.value);
    } catch (const Abort &) {
      continue; // a text that matches no code
    }
    const ConditionClass c = ConditionClassOf(*field);
    // Text fields are compared in upper case on both sides, so the letter case typed does not
    // matter.
    bool upper = c == ConditionClass::String;
    // The literal: parsed numbers and dates, quoted texts; a value that does not read is left out.
    QString literal;
    // The literal of a number goes into the text without quotes, so it is written anew from the
    // parsed value: " 007 " becomes 7 and "1,50" becomes 1.5. A continue inside this switch goes
    // on to the next condition row.
    if (code != 7 && code != 8) {
      switch (c) {
      case ConditionClass::Coded:
      case ConditionClass::Integer: {
        qint64 n = 0;
        if (!ParseInteger(value, &n))
          continue;
        literal = QString::number(n);
        break;
      }
      case ConditionClass::Float: {
        double d = 0;
        if (!ParseDecimal(value, &d))
          continue;
        literal = NumberText(d);
        break;
      }
      case ConditionClass::DateTime:
        if (field->type() == FieldType::Date) {
          const QDate d = ConditionDate(value);
          if (!d.isValid())
            continue;
          // The year is written out in full, so "05.03.24" and "05.03.2024" give the same literal.
          literal = d.toString(QStringLiteral("dd.MM.yyyy"));
        } else {
          literal = value;
        }
        break;
      default:
        literal = value;
        break;
      }
    }
    const QString connector = where.isEmpty() ? QString() : QStringLiteral(" AND ");
    QString compared;
    const bool lookup = field->isLookup();
    // A lookup field is compared in the table it looks up, which is added to FROM under the next
    // letter, B for the first. With the key Nr pointing at Id the row adds (A.'Nr'=B.'Id' AND
    // B.'Nazwa'="X"). Each lookup row takes a letter of its own, even when two of them use the
    // same table.
    if (lookup) {
      const LookupSpec &l = field->lookup();
      Field *result = LookupResult(*field);
      if (!result)
        continue;
      letter = QChar(letter.unicode() + 1);
      from += QStringLiteral(", ") + Quoted(l.dataset->tableName()) + QLatin1Char(' ') + letter;
      where += connector + QStringLiteral(" (");
      const QStringList keys = l.keyFields.split(QLatin1Char(';'));
      const QStringList lookupKeys = l.lookupKeyFields.split(QLatin1Char(';'));
      // Key fields are paired by position up to the shorter list. Each pair ends in AND because
      // the comparison itself always follows them.
      for (int i = 0; i < keys.size() && i < lookupKeys.size(); ++i)
        where += FieldRef(u'A', keys[i]) + QLatin1Char('=') + FieldRef(letter, lookupKeys[i]) +
                 QStringLiteral(" AND ");
      // What is compared is the result field, so UPPER is kept only if that one is text as well.
      if (!IsStringField(result))
        upper = false;
      QString resultName = l.resultField;
      // The looked-up field can itself be a lookup. The comparison then moves one table further,
      // joined to the previous letter: B is tied to A, C is tied to B, and the value is compared
      // in C.
      if (result->isLookup()) {
        // Two levels: the second table joins the first.
        const LookupSpec &l2 = result->lookup();
        Field *result2 = LookupResult(*result);
        if (!result2)
          continue;
        const QChar previous = letter;
        letter = QChar(letter.unicode() + 1);
        from += QStringLiteral(", ") + Quoted(l2.dataset->tableName()) + QLatin1Char(' ') + letter;
        const QStringList keys2 = l2.keyFields.split(QLatin1Char(';'));
        const QStringList lookupKeys2 = l2.lookupKeyFields.split(QLatin1Char(';'));
        for (int i = 0; i < keys2.size() && i < lookupKeys2.size(); ++i)
          where += QLatin1Char(' ') + FieldRef(previous, keys2[i]) + QLatin1Char('=') +
                   FieldRef(letter, lookupKeys2[i]) + QStringLiteral(" AND ");
        if (!IsStringField(result2))
          upper = false;
        resultName = l2.resultField;
      }
      compared = upper ? QStringLiteral("UPPER(") + FieldRef(letter, resultName) + QLatin1Char(')')
                       : FieldRef(letter, resultName);
      where += compared;
    } else {
      compared = upper ? QStringLiteral("UPPER(") + FieldRef(u'A', row.fieldName) + QLatin1Char(')')
                       : FieldRef(u'A', row.fieldName);
      where += connector + compared;
    }
    // Must match the column's side: UPPER on the column with a literal left in lower case would
    // find nothing.
    if (upper)
      literal = UpperCasePL(literal);
    // The class of the queried field decides this, so dates, times, texts and memos are quoted
    // while numbers and codes stand bare.
    const bool quoted =
        c != ConditionClass::Coded && c != ConditionClass::Integer && c != ConditionClass::Float;
    auto q = [&](const QString &v) { return quoted ? Quoted(v) : v; };
    // The cases are positions in SelectionOperators(). The pattern operators put "%" inside the
    // quotes: before the text for an ending, after it for a beginning, on both sides for a part.
    switch (code) {
    case 7:
      where += QStringLiteral(" IS NULL");
      break;
    case 8:
      where += QStringLiteral(" IS NOT NULL");
      break;
    case 9:
      where += QStringLiteral(" LIKE ") + Quoted(literal + QLatin1Char('%'));
      break;
    case 10:
      where += QStringLiteral(" NOT LIKE ") + Quoted(literal + QLatin1Char('%'));
      break;
    case 11:
      where += QStringLiteral(" LIKE ") + Quoted(QLatin1Char('%') + literal);
      break;
    case 12:
      where += QStringLiteral(" NOT LIKE ") + Quoted(QLatin1Char('%') + literal);
      break;
    case 13:
      where += QStringLiteral(" LIKE ") + Quoted(QLatin1Char('%') + literal + QLatin1Char('%'));
      break;
    case 14:
      where += QStringLiteral(" NOT LIKE ") + Quoted(QLatin1Char('%') + literal + QLatin1Char('%'));
      break;
    // Codes 1 to 6 remain here, and their texts are SQL operators as they stand. OperatorCode has
    // already shown that the text is one of the list.
    default:
      where += row.op + q(literal);
      break;
    }
    // Closes the bracket opened before the join conditions, so they and the comparison stay one
    // unit among the ANDs.
    if (lookup)
      where += QLatin1Char(')');
  }
  SelectionSql out;
  out.noConditions = where.isEmpty();
  out.text = out.noConditions ? from : from + QStringLiteral(" WHERE ") + where;
  return out;
}

// ---------------------------------------------------------------- Query.db

SelectionConditions::SelectionConditions() {
  Table.setName(QStringLiteral("QueryT"));
  Table.setTableName(kTable);
  // While Locked is set the rows can be edited but not added or removed. Reinitialise is not held
  // back by this, because it writes through SQL statements and not through the dataset.
  Table.beforeInsert = [this](Dataset &) {
    if (Locked)
      throw Abort();
  };
  Table.beforeDelete = [this](Dataset &) {
    if (Locked)
      throw Abort();
  };
  Table.beforePost = [this](Dataset &d) {
    // The row is stamped with the current user before anything else, even when there is no queried
    // dataset to validate against; the range set in Open shows just the rows with that number.
    d.fieldByName(kIUser).setInteger(Vars().UserNo);
    if (!Queried)
      return;
    Field &value = d.fieldByName(kWartosc);
    // A refused operator or value throws here, which stops the post. What comes back may be a
    // corrected text, and it is written into the row before it is stored.
    const QString checked = ValidateConditionRow(*Queried, d.fieldByName(kFieldName).asString(),
                                                 d.fieldByName(kWarunek).asString(), value.asString());
    if (checked != value.asString())
      value.setString(checked);
  };
  // Reacts to a posted row by building the text anew, so Sql follows each edit and each SetRow.
  Table.afterPost = [this](Dataset &) {
    if (!rebuilding_)
      Rebuild();
  };
}

SelectionConditions::~SelectionConditions() {
  // Close may fail in the database, and an exception must not leave a destructor.
  try {
    Close();
  } catch (...) {
  }
}

void SelectionConditions::Open() {
  // The folder depends on the current firm, so a table still open from before is closed and placed
  // again.
  if (Table.isOpen())
    Table.close();
  // Without a firm the conditions lie beside the common tables.
  Table.Bin = Vars().FirmDir.isEmpty();
  Database &db = FolderDatabase(Table.PlacementFolder());
  if (!db.tableExists(kTable)) {
    // A firm folder made by an earlier version lacks the table.
    Database::Transaction tx(db);
    db.createTable(FindCatalogueTable(kTable)->def);
    tx.commit();
  }
  // The index on the user number has to be chosen before the range, which takes its bounds from
  // that index. The range from the user's number to the same number leaves just his own rows.
  Table.setIndexName(QStringLiteral("IUser"));
  Table.EnsureOpen();
  Table.setRange({Vars().UserNo}, {Vars().UserNo});
}

void SelectionConditions::Close() {
  if (Table.isOpen()) {
    // A row still being edited is dropped, not posted, so closing neither validates it nor
    // rebuilds the text.
    if (Table.state() == DatasetState::Edit || Table.state() == DatasetState::Insert)
      Table.cancel();
    Table.close();
  }
}

bool SelectionConditions::SameAsRemembered(const Dataset &queried, bool showSystemColumns) const {
  // The key is folder, "/" and table name, made the same way as in Reinitialise; if one changes,
  // the other must too. Before the first Reinitialise nothing is remembered and the answer is
  // false.
  const QString key = (queried.database() ? queried.database()->folder() : QString()) + QLatin1Char('/') +
                      queried.tableName();
  return !remembered_.isEmpty() && key == remembered_ && showSystemColumns == rememberedSystemColumns_;
}

// Throws away the user's rows and lays out a fresh one for each field that OffersConditionField
// accepts, without operators. Open must have been called, since the table's database is used
// directly. Does nothing without a queried dataset.
void SelectionConditions::Reinitialise(bool showSystemColumns) {
  if (!Queried)
    return;
  remembered_ = (Queried->database() ? Queried->database()->folder() : QString()) + QLatin1Char('/') +
                Queried->tableName();
  rememberedSystemColumns_ = showSystemColumns;
  Database &db = *Table.database();
  // The "main." prefix names the stored table, so a temporary table of the same name would not be
  // taken in its place.
  const QString stored = QStringLiteral("main.") + QuoteIdentifier(Table.tableDef().name);
  {
    // Deleting and inserting share one transaction, so a failure midway leaves the old rows in
    // place.
    Database::Transaction tx(db);
    // Only the user's own rows: another user of the firm keeps his conditions.
    db.exec(QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(stored, QuoteIdentifier(kIUser)),
            {qint64(Vars().UserNo)});
    Statement insert =
        db.prepare(QStringLiteral("INSERT INTO %1 (%2, %3, %4, %5, %6) VALUES (?, ?, ?, NULL, ?)")
                       .arg(stored, QuoteIdentifier(kIUser), QuoteIdentifier(kFieldName),
                            QuoteIdentifier(kPole), QuoteIdentifier(kWarunek), QuoteIdentifier(kWartosc)));
    for (int i = 0; i < Queried->fieldCount(); ++i) {
      const Field &f = Queried->field(i);
      if (!OffersConditionField(f, showSystemColumns))
        continue;
      const QString initial = InitialConditionValue(f);
      insert.bind(1, qint64(Vars().UserNo));
      insert.bind(2, f.name());
      // The label is cut to 25 characters. It is for showing only; the row is matched by the field
      // name bound above.
      insert.bind(3, f.displayLabel().left(25));
      // An empty starting value is stored as NULL, not as an empty text.
      insert.bind(4, initial.isEmpty() ? QVariant() : QVariant(initial));
      insert.step();
      // The statement is used again for the next field and has to be reset before new values are
      // bound.
      insert.reset();
    }
    tx.commit();
  }
  // The rows were written past the dataset, so it must be read again, and Rebuild is called by
  // hand because no afterPost has run. With no operators set, the new text selects everything and
  // NoConditions is true.
  Table.refresh();
  Table.first();
  Rebuild();
}

// Keeps the rows and takes away their conditions: the operator becomes NULL and the value goes
// back to the field's starting one.
void SelectionConditions::Clear() {
  if (!Queried)
    return;
  Table.checkBrowseMode();
  Database &db = *Table.database();
  const QString stored = QStringLiteral("main.") + QuoteIdentifier(Table.tableDef().name);
  {
    Database::Transaction tx(db);
    Statement update = db.prepare(QStringLiteral("UPDATE %1 SET %2 = NULL, %3 = ? WHERE %4 = ? AND %5 = ?")
                                      .arg(stored, QuoteIdentifier(kWarunek), QuoteIdentifier(kWartosc),
                                           QuoteIdentifier(kIUser), QuoteIdentifier(kFieldName)));
    // Rows() returns a finished copy before the first update, so the loop does not read the table
    // it is changing.
    for (const ConditionRow &row : Rows()) {
      const Field *f = Queried->findField(row.fieldName);
      // A row whose field the queried dataset no longer has is cleared to NULL.
      const QString initial = f ? InitialConditionValue(*f) : QString();
      update.bind(1, initial.isEmpty() ? QVariant() : QVariant(initial));
      update.bind(2, qint64(Vars().UserNo));
      update.bind(3, row.fieldName);
      update.step();
      update.reset();
    }
    tx.commit();
  }
  Table.RefreshKeepPosition();
  Rebuild();
}

// Sets one row's condition through an ordinary edit, so the validation and the rebuild run as they
// do for typing. A field without a row is passed over silently.
void SelectionConditions::SetRow(const QString &fieldName, const QString &op, const QString &value) {
  Table.checkBrowseMode();
  if (!Table.locate(kFieldName, fieldName))
    return;
  Table.edit();
  try {
    Table.fieldByName(kWarunek).setString(op);
    Table.fieldByName(kWartosc).setString(value);
    Table.post();
  } catch (...) {
    // A value refused by the validation leaves the row in edit; it is cancelled so that the table
    // is usable again, and the caller gets the error.
    if (Table.state() == DatasetState::Edit)
      Table.cancel();
    throw;
  }
}

std::vector<ConditionRow> SelectionConditions::Rows() {
  std::vector<ConditionRow> rows;
  if (!Table.isOpen())
    return rows;
  // A second cursor: the grid's row stays current.
  Dataset second(Table.database());
  // The settings taken over from Table include its range, so the second cursor sees the same
  // user's rows.
  second.copySettingsFrom(Table);
  second.open();
  Field &name = second.fieldByName(kFieldName), &label = second.fieldByName(kPole),
        &op = second.fieldByName(kWarunek), &value = second.fieldByName(kWartosc);
  for (second.first(); !second.eof(); second.next())
    rows.push_back({name.asString(), label.asString(), op.asString(), value.asString()});
  return rows;
}

void SelectionConditions::Rebuild() {
  if (!Queried)
    return;
  const SelectionSql s = BuildSelectionSql(*Queried, Rows());
  // Both results are set before the callback, so whoever listens to Rebuilt reads the new ones.
  Sql = s.text;
  NoConditions = s.noConditions;
  if (Rebuilt)
    Rebuilt();
}

void SelectionConditions::LoadTriples(const QString &text) {
  // Each triple is posted by itself, so the text is rebuilt after each one, and a refused value
  // stops the loading with the earlier triples already in place. Rows that the text does not name
  // keep the conditions they had.
  for (const SelectionTriple &t : ReadSelectionTriples(text))
    SetRow(t.fieldName, t.operatorText, t.value);
}

QString SelectionConditions::Triples() {
  std::vector<SelectionTriple> triples;
  // Rows without an operator are left out. The triple is filled as operator, value, field.
  for (const ConditionRow &row : Rows())
    if (!row.op.isEmpty())
      triples.push_back({row.op, row.value, row.fieldName});
  return WriteSelectionTriples(triples);
}

// ---------------------------------------------------------------- running

QString SelectionQuestion(SelectionCommand command, bool noConditions, bool showHighlighted) {
  // When the highlights stay as they are, the question is just about which rows to show.
  if (command == SelectionCommand::NoChange)
    return showHighlighted ? QStringLiteral("Pokazać TYLKO PODŚWIETLONE WCZEŚNIEJ pozycje?")
                           : QStringLiteral("Pokazać WSZYSTKIE pozycje?");
  // Highlighting found rows and then showing only highlighted ones asks "Podświetlić znalezione
  // pozycje i pokazać TYLKO PODŚWIETLONE?". Without conditions "znalezione" becomes "WSZYSTKIE",
  // since the statement then takes the whole table.
  return (command == SelectionCommand::Highlight ? QStringLiteral("Podświetlić ")
                                                 : QStringLiteral("Odświetlić ")) +
         (noConditions ? QStringLiteral("WSZYSTKIE") : QStringLiteral("znalezione")) +
         QStringLiteral(" pozycje") +
         (showHighlighted ? QStringLiteral(" i pokazać TYLKO PODŚWIETLONE?")
                          : QStringLiteral(" i pokazać WSZYSTKIE?"));
}

QString SelectionTypeMismatchText() {
  return QStringLiteral("Błąd wyrażenia SQL. Zwróć uwagę czy pola typu data mają zadane prawidłowe wartości. "
                        "Daty powinny być wprowadzane w formacie DD.MM.RRRR");
}

// Reads the first column of each row as an id, keeping the order and the repeats the statement
// gives. A value of the wrong type is reported with the hint about dates; other database errors
// pass unchanged.
std::vector<qint64> RunSelectionQuery(ZTable &table, const QString &sql) {
  std::vector<qint64> ids;
  try {
    Query q(*table.database());
    q.setSelectOnly(true);
    q.setSql(sql);
    q.open();
    while (q.next())
      ids.push_back(q.value(0).toLongLong());
  } catch (const DbError &e) {
    if (e.kind() == DbErrorKind::BadValue)
      throw Error(SelectionTypeMismatchText(), e.text());
    throw;
  }
  return ids;
}

namespace {

// Finds a row of the table's view by "@I": one keyed statement over the view's SQL, or, while a
// record filter acts that SQL does not see, a second cursor.
class ViewRowFinder {
public:
  explicit ViewRowFinder(ZTable &t) {
    // The choice is made once, here: with a complete view SQL statement_ is set, otherwise
    // cursor_, and Find tests which of them it has.
    const Dataset::ViewSql v = t.viewSql();
    if (v.complete) {
      QString sql = QStringLiteral("SELECT rowid, %1 FROM %2 WHERE ")
                        .arg(QuoteIdentifier(QStringLiteral("@P")), v.table);
      // The brackets keep an OR inside the view's condition from escaping the AND with the id.
      if (!v.where.empty())
        sql += QLatin1Char('(') + v.where.sql + QStringLiteral(") AND ");
      sql += QuoteIdentifier(kI) + QStringLiteral(" = ?");
      statement_ = std::make_unique<Statement>(t.database()->prepare(sql));
      params_ = v.where.params;
    } else {
      cursor_ = std::make_unique<Dataset>(t.database());
      cursor_->copySettingsFrom(t);
      cursor_->open();
    }
  }
  // The row's id and "@P" when the view offers it.
  bool Find(qint64 id, qint64 *rowid, qint64 *mask) {
    if (statement_) {
      // The view's parameters come first and the id last, in the order of the question marks in
      // the text. They are bound again for each search.
      int n = 1;
      for (const QVariant &p : params_)
        statement_->bind(n++, p);
      statement_->bind(n, QVariant::fromValue<qint64>(id));
      const bool found = statement_->step();
      if (found) {
        *rowid = statement_->column(0).toLongLong();
        *mask = statement_->column(1).toLongLong();
      }
      // The columns are read before this reset, which frees the statement for the next id.
      statement_->reset();
      return found;
    }
    if (!cursor_->locate(kI, QVariant::fromValue<qint64>(id)))
      return false;
    *rowid = cursor_->currentRowId();
    *mask = cursor_->fieldByName(QStringLiteral("@P")).asInt64();
    return true;
  }

private:
  std::unique_ptr<Statement> statement_;
  QVariantList params_;
  std::unique_ptr<Dataset> cursor_;
};

} // namespace

QString SelectionSummary(const SelectionOutcome &o, bool set, bool *warning) {
  const QString caption = set ? QStringLiteral("Podświetlanie") : QStringLiteral("Odświetlanie");
  // The caller may pass null when it just wants the text. A run that was stopped is the one case
  // reported as a warning.
  if (warning)
    *warning = o.stopped;
  if (o.stopped)
    return caption + QStringLiteral(" przerwane\nZnaleziono %1 pozycji\nZmieniono podświetlenie %2 pozycji")
                         .arg(o.found)
                         .arg(o.changed);
  return QStringLiteral("OK. Znaleziono %1 %2.\nZmieniono podświetlenie %3 pozycji.")
      .arg(o.found)
      .arg(NounFormForCount(QStringLiteral("pozycja"), o.found))
      .arg(o.changed);
}

namespace {

void ShowSelectionSummary(const SelectionOutcome &o, bool set) {
  bool warning = false;
  const QString text = SelectionSummary(o, set, &warning);
  if (warning)
    WarningMsg(text);
  else
    InfoMsg(text);
}

// The private table of a run's rows.
const QString kFoundTable = QStringLiteral("DzSelectionFound");
const QString kFoundId = QStringLiteral("dz_id");

// Whether the statement's rows can be taken whole by one UPDATE: one column whose values are row
// identifiers as they are stored, no parameter of its own.
bool FitsOneStatement(ZTable &table, const Query &q) {
  // Without a complete view SQL the UPDATE could not tell which rows the view offers, so the ids
  // must go through ViewRowFinder.
  if (!table.isOpen() || !table.HasP() || !table.findField(kI) || !table.viewSql().complete)
    return false;
  // More than one column would not fit the id list, and the statement's own parameters would have
  // no values here.
  if (q.columnCount() != 1 || !q.translated().paramNames.isEmpty())
    return false;
  FieldType type;
  // A column with a known type must be one of the integer kinds. When the type is not known, the
  // column is accepted.
  if (q.columnType(0, &type) && type != FieldType::Long && type != FieldType::AutoInc &&
      type != FieldType::Short)
    return false; // read through its field's kind, as the finder reads it
  return true;
}

// The user's character in "@PS" set or cleared, the text padded with "0" as WithUserHighlightChar
// pads it.
QString HighlightCharExpression(int userNo, bool on) {
  // Builds SQL that replaces one character of "@PS". For user 3 switched on, a stored "01" is
  // first padded with zeros to the full length, then the first two characters, "1" and the text
  // from the fourth on are put together: "0110" and further zeros. NULL counts as empty text, and
  // text already long enough gets no padding because max() gives 0.
  const QString ps = QuoteIdentifier(QStringLiteral("@PS"));
  const QString padded =
      QStringLiteral("(IFNULL(%1, '') || substr('%2', 1, max(0, %3 - length(IFNULL(%1, '')))))")
          .arg(ps, QString(kHighlightCharsLength, QLatin1Char('0')))
          .arg(kHighlightCharsLength);
  return QStringLiteral("substr(%1, 1, %2) || '%3' || substr(%1, %4)")
      .arg(padded)
      .arg(userNo - 1)
      .arg(on ? QLatin1Char('1') : QLatin1Char('0'))
      .arg(userNo + 1);
}

// The view's condition with its placeholders named and their values bound to the query, outside
// quoted texts and names.
QString NamedParams(const SqlFragment &f, Query &q) {
  // Query takes its values by name, so the question marks become :dz_w followed by the number of
  // the parameter. The UPDATE in ApplySelectionRun uses the same condition with plain question
  // marks.
  return ReplaceParams(f, [&q](int n, const QVariant &value) {
    const QString name = QStringLiteral("dz_w%1").arg(n);
    q.bind(name, value);
    return QLatin1Char(':') + name;
  });
}

} // namespace

// Returns either the text, to be applied by one statement, or the ids already read; a filled text
// is how ApplySelectionRun tells them apart. The query is opened in both cases, so an error in the
// text can come out here, before any highlight is touched.
SelectionRun PrepareSelectionRun(ZTable &table, const QString &sql) {
  SelectionRun run;
  try {
    Query q(*table.database());
    q.setSelectOnly(true);
    q.setSql(sql);
    q.open();
    if (FitsOneStatement(table, q)) {
      run.text = sql;
      // Opening the query was needed to learn its columns; the rows are left unread, since the
      // text will be run again when applied.
      q.close();
      return run;
    }
    while (q.next())
      run.ids.push_back(q.value(0).toLongLong());
  } catch (const DbError &e) {
    if (e.kind() == DbErrorKind::BadValue)
      throw Error(SelectionTypeMismatchText(), e.text());
    throw;
  }
  return run;
}

SelectionOutcome ApplySelectionRun(ZTable &table, const SelectionRun &run, bool set) {
  // No text means that the rows were read during preparation, possibly none of them.
  if (run.text.isEmpty())
    return ApplySelectionHighlights(table, run.ids, set);
  SelectionOutcome o;
  if (!table.isOpen() || !table.HasP() || !table.findField(kI))
    return o;
  const int userNo = Vars().UserNo;
  const qint64 bit = HighlightBit(userNo);
  Database &db = *table.database();
  const Dataset::ViewSql v = table.viewSql();
  // The view may have gained a record filter since the run was prepared. The single statement
  // cannot follow that, so the ids are read now and looked up one by one.
  if (!v.complete)
    return ApplySelectionHighlights(table, RunSelectionQuery(table, run.text), set);
  try {
    HourglassCursor hourglass;
    const QString p = QuoteIdentifier(QStringLiteral("@P"));
    const QString i = QuoteIdentifier(kI);
    const QString found = QStringLiteral("temp.") + QuoteIdentifier(kFoundTable);
    // The copy and the change share one transaction, so they see the same data and a failure takes
    // both back.
    Database::Transaction tx(db);
    // The rows the text selects that the view offers, copied once by the engine under a guard that
    // lets the text only read, each as often as the text gives it (a join twice): that is how the
    // finder counts the rows found. Each is looked up in the view while the text's read has its
    // page at hand.
    auto copyFound = [&](bool keyed) {
      // A copy left by the first, keyed attempt is removed before the second. The schema is
      // checked so that a stored table with this name is not the one dropped.
      if (const auto ref = db.resolveTable(kFoundTable); ref && ref->schema == QLatin1String("temp"))
        db.dropTable(kFoundTable);
      db.exec(QStringLiteral("CREATE TEMP TABLE %1 (%2 INTEGER%3)")
                  .arg(QuoteIdentifier(kFoundTable), kFoundId,
                       keyed ? QStringLiteral(" PRIMARY KEY") : QString()));
      Query q(db);
      q.setSelectOnly(true);
      q.setReadGuard([](const QString &, const QString &, const QString &) { return ReadAccess::Allow; });
      q.setSql(run.text);
      // dz_rows stands for the rows of the selection text, with their id in dz_value. Joining them
      // to the view's table and its condition drops the ids that the view does not show.
      QString through =
          QStringLiteral("SELECT %1.%2 FROM dz_rows JOIN %1 ON %1.%2 = dz_rows.dz_value").arg(v.table, i);
      if (!v.where.empty())
        through += QStringLiteral(" WHERE ") + NamedParams(v.where, q);
      return static_cast<int>(q.copyInto(kFoundTable, through));
    };
    // Declared after tx, so it runs before tx is destroyed: after the commit on success, before
    // the rollback on failure. A failed drop is ignored so that it cannot hide the real error.
    AtScopeExit drop([&db] {
      try {
        db.dropTable(kFoundTable);
      } catch (const std::exception &) {
      }
    });
    // Keyed by the row's id, the copy is what the change walks in key order, with no index built
    // for it; a text that gives a row twice cannot be keyed and is copied as it comes.
    try {
      // If the text gives the ids 4, 4 and 7, the primary key refuses the second 4 and the copy is
      // made again without a key. found is then 3, while the UPDATE changes at most two rows,
      // because IN asks only whether an id is present.
      o.found = copyFound(true);
    } catch (const DbError &) {
      o.found = copyFound(false); // a failure of the text's own fails here again
    }
    // Only the user's bit changes, and only where it is not yet as wanted.
    QString update = QStringLiteral("UPDATE %1 SET %2 = (IFNULL(%2, 0) %3 ?)")
                         .arg(v.table, p, set ? QStringLiteral("|") : QStringLiteral("&"));
    // Where the table also has "@PS", its character is changed in the same statement, so the two
    // columns cannot part.
    if (table.HasPS())
      update += QStringLiteral(", %1 = %2")
                    .arg(QuoteIdentifier(QStringLiteral("@PS")), HighlightCharExpression(userNo, set));
    update += QStringLiteral(" WHERE ");
    if (!v.where.empty())
      update += QLatin1Char('(') + v.where.sql + QStringLiteral(") AND ");
    // Setting takes the rows whose bit is 0, clearing those whose bit is not, so rows already as
    // wanted are neither written nor counted.
    update += QStringLiteral("(IFNULL(%1, 0) & ?) %2 0 AND %3 IN (SELECT %4 FROM %5)")
                  .arg(p, set ? QStringLiteral("=") : QStringLiteral("<>"), i, kFoundId, found);
    // The order follows the question marks: the value for SET, then the view's parameters, then
    // the bit tested in WHERE. Clearing uses the inverted bit with "&": for a bit of 4, a mask of
    // 5 becomes 1 and the other users' bits stay.
    QVariantList params{QVariant::fromValue<qint64>(set ? bit : ~bit)};
    params += v.where.params;
    params << QVariant::fromValue<qint64>(bit);
    // The counter is read right before the UPDATE, so the rows inserted into the copy are not
    // counted as changed.
    const qint64 before = db.changesMade();
    db.exec(update, params);
    o.changed = static_cast<int>(db.changesMade() - before);
    tx.commit();
  } catch (...) {
    // The error is kept while the table is refreshed and the summary shown, since both may raise
    // errors or messages of their own. By now the transaction has gone out of scope without a
    // commit, so the refresh reads the old highlights.
    const std::exception_ptr failure = std::current_exception();
    o.changed = 0; // the one statement is taken back whole
    try {
      if (table.state() == DatasetState::Browse)
        table.RefreshKeepPosition();
    } catch (...) {
    }
    ShowSelectionSummary(o, set);
    // Thrown again inside a try so that a value of the wrong type can get the hint about dates;
    // other errors go on as they were.
    try {
      std::rethrow_exception(failure);
    } catch (const DbError &e) {
      if (e.kind() == DbErrorKind::BadValue)
        throw Error(SelectionTypeMismatchText(), e.text());
      throw;
    }
  }
  if (table.state() == DatasetState::Browse)
    table.RefreshKeepPosition();
  // Sent after the refresh, so that listeners find the table already showing the new highlights.
  table.Notify(UM_HIGHLIGHTCHANGED);
  ShowSelectionSummary(o, set);
  return o;
}

// Looks up each id in the view, queues the rows whose bit differs and writes them in batches of
// kRowsPerCommit. Batches already written stay when the user breaks off or an error occurs, and
// the summary then shows how far it got.
SelectionOutcome ApplySelectionHighlights(ZTable &table, const std::vector<qint64> &ids, bool set) {
  SelectionOutcome o;
  if (!table.isOpen() || !table.HasP() || !table.findField(kI))
    return o;
  const int userNo = Vars().UserNo;
  const int64_t bit = HighlightBit(userNo);
  const QString caption = set ? QStringLiteral("Podświetlanie") : QStringLiteral("Odświetlanie");
  auto show = [&] { ShowSelectionSummary(o, set); };
  std::vector<ZTable::RowHighlight> pending;
  // Holds the rows already queued. Until the batch is written, a second look-up of the same row
  // still shows the old mask and would queue it again.
  QSet<qint64> changing;
  // Look-ups share a read transaction, a few thousand at a time: each alone would take and drop
  // the file's lock and check for a journal to roll back, and a longer one would keep another
  // copy's commit waiting.
  std::optional<Database::Transaction> reading;
  int lookups = 0;
  auto endReading = [&] {
    if (reading) {
      reading->commit();
      reading.reset();
    }
    lookups = 0;
  };
  // The shared read transaction must end before SetRowsHighlight, which commits changes of its
  // own. The next look-up opens a new one.
  auto flush = [&] {
    endReading();
    o.changed += table.SetRowsHighlight(pending, kRowsPerCommit);
    pending.clear();
  };
  try {
    {
      HourglassCursor hourglass;
      // Created within this inner block, so its statement or cursor is gone before the table is
      // refreshed below.
      ViewRowFinder finder(table);
      ProgressRun run(50, static_cast<int64_t>(ids.size()), caption, false,
                      caption + QStringLiteral(" znalezionych pozycji"));
      for (qint64 id : ids) {
        // With 12000 ids and nothing to change, the look-ups fall into read transactions of 5000,
        // 5000 and 2000. A flush in between starts the count again.
        if (lookups == kRowsPerCommit)
          endReading();
        if (!reading)
          reading.emplace(*table.database(), true);
        ++lookups;
        qint64 rowid = 0, mask = 0;
        if (finder.Find(id, &rowid, &mask)) {
          // Counted before the test for repeats, so a row named twice counts as found twice, in
          // line with the copy made by ApplySelectionRun.
          ++o.found;
          // A row the text names twice (a join) changes once.
          if (((mask & bit) != 0) != set && !changing.contains(rowid)) {
            changing.insert(rowid);
            pending.push_back({rowid, set});
            if (static_cast<int>(pending.size()) >= kRowsPerCommit)
              flush();
          }
        }
        ProgressStep();
        // A Break ends the look-ups, but the rows queued so far are still written by the flush
        // after the loop.
        if (ProgressBreakRequested()) {
          o.stopped = true;
          break;
        }
      }
      // Writes the last, partly filled batch and ends the read transaction, which may still be
      // open even when nothing is queued.
      flush();
    }
    if (table.state() == DatasetState::Browse)
      table.RefreshKeepPosition();
    table.Notify(UM_HIGHLIGHTCHANGED);
  } catch (...) {
    const std::exception_ptr failure = std::current_exception();
    try {
      // Gives up the read transaction, if one is open, before the table is read again. Errors in
      // this clean-up are swallowed so that the first one reaches the caller.
      reading.reset();
      if (table.state() == DatasetState::Browse)
        table.RefreshKeepPosition();
    } catch (...) {
    }
    show();
    std::rethrow_exception(failure);
  }
  show();
  return o;
}

} // namespace dz
