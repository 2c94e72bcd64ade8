// Local SQL as the program's queries write it (tables by file name or path in double quotes,
// fields as A.'field' or A."field", :name parameters, strings in double quotes, dates as
// DD.MM.YYYY, amounts in currency units) translated for SQLite, and a query object that runs
// it. Table paths are resolved only inside the database's own and the common folder.
#pragma once

#include "platform/db_database.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <optional>
#include <vector>

namespace dz {

class DbError;

struct TranslatedSql {
  enum class Kind { Select, Change, AlterTable };
  Kind kind = Kind::Select;
  QString sql;            // for Select and Change
  QStringList paramNames; // in order of first appearance, without ':'
  // Select: per column of the select list, the field type its values keep (a table's field, or
  // SUM, MIN, MAX, AVG of one where the sum keeps the field's kind); empty when the list has "*".
  std::vector<std::optional<FieldType>> resultTypes;
  // AlterTable: the table and its changes
  QString alterTable;
  std::vector<FieldDef> addFields;
  QStringList dropFields;
};

// What a table written in the text stands for: the SQL text to put in its place (a subquery in
// parentheses), or empty for the table itself.
using TableSource = std::function<QString(const TableRef &table)>;

// The standard forms EXTRACT(YEAR|MONTH|DAY FROM x), SUBSTRING(x FROM a [FOR b]),
// TRIM([BOTH|LEADING|TRAILING] [c] FROM x) and CAST(x AS <the engine's type>) are translated too.
// Raises DbError(BadSql) with "Błąd wyrażenia SQL: …" for what it cannot translate, and
// TableMissingError for a table that is not there.
// With `polishOrder` every ORDER BY and GROUP BY term that names no collation of its own orders
// its texts in the Polish letter order ("PL"); the rows selected stay the same, since that order
// holds two texts equal only when they are the same text.
TranslatedSql TranslateLocalSql(const QString &text, const Database &db, const TableSource &source = {},
                                bool polishOrder = false);

// What a guarded statement may read of a column: the value, a null in its place, or nothing (the
// statement is refused).
enum class ReadAccess { Allow, Hide, Refuse };
using ReadGuard =
    std::function<ReadAccess(const QString &schema, const QString &table, const QString &column)>;

// Lets the connection's private store grow by `maxBytes` from its size now; returns its own bound,
// which RestorePrivateStoreBound gives back once the copy it bounds is over.
qint64 BoundPrivateStoreGrowth(Database &db, qint64 maxBytes);
void RestorePrivateStoreBound(Database &db, qint64 pages);

class Query {
public:
  explicit Query(Database &db) : db_(db) {}
  ~Query();
  Query(const Query &) = delete;
  Query &operator=(const Query &) = delete;
  // Set before setSql: the tables of the text are read through it.
  void setTableSource(TableSource source) { source_ = std::move(source); }
  void setSql(const QString &text);
  const TranslatedSql &translated() const { return t_; }
  // Text typed by a user may only read: anything but one SELECT is refused.
  void setSelectOnly(bool on) { selectOnly_ = on; }
  // Set before setSql: ORDER BY and GROUP BY put texts in the Polish letter order unless a term
  // names its own collation (see TranslateLocalSql).
  void setPolishOrder(bool on) { polishOrder_ = on; }
  // Each column the statement reads is put to the guard when the engine prepares the statement
  // (also when it prepares it again before its first row), and any action but reading is refused.
  // The guard acts from open() to the first next(): no other statement may be prepared or started
  // on the connection meanwhile.
  void setReadGuard(ReadGuard guard) { guard_ = std::move(guard); }
  // Under the read guard, a change statement (exec) may also insert, update and delete rows of the
  // database's own and the common tables; its reads and functions stay guarded as a SELECT's.
  void setGuardedWrites(bool on) { guardedWrites_ = on; }
  // The field type of a result column that comes straight from a table field.
  bool columnType(int c, FieldType *type) const;

  // Bounds of a statement typed by a user, held while it prepares, steps or copies. A break check
  // asked every few thousand engine steps: true ends the statement (its changes undone) with the
  // silent Abort. A value or row longer than `bytes` ends it with "Wartość w wyniku przekracza
  // <n> MB" instead of the engine's default of a gigabyte.
  void setBreakCheck(std::function<bool()> check) { breakCheck_ = std::move(check); }
  void setValueLimit(int bytes) { valueLimit_ = bytes; }
  // The engine's temporary files of the statement (sorts, transient tables) may take `bytes` at
  // most; past it the statement ends with "Wynik zapytania przekracza <n> MB".
  void setTempLimit(qint64 bytes) {
    tempBound_ = bytes > 0 ? std::make_shared<TempSpaceBound>(bytes) : nullptr;
  }

  // Values: QString, integers (money as units of 1/10000), bool, double, QDate, QDateTime.
  void bind(const QString &name, const QVariant &value);

  void open(); // SELECT
  bool next(); // the next row; false at the end (the statement is then reset)
  void close();
  int exec(); // UPDATE, DELETE, INSERT, ALTER TABLE; returns the changed row count
  // A SELECT's rows copied by the engine into a table of the connection's private schema (made by
  // the caller with the columns in order), under the same guard: the one change allowed is that
  // insert. The rows are read through `through` when given: a SELECT over "dz_rows", the
  // statement's rows with their one column named "dz_value"; its parameters are named ones, bound
  // by bind(). Returns the rows copied.
  qint64 copyInto(const QString &tempTable, const QString &through = {});
  // The first `maxRows` rows of the SELECT's order (an ORDER BY with a LIMIT: the engine keeps only
  // those rows while it sorts) written through `insert` as copyNext writes them, numbered from 1.
  // The SELECT is left closed.
  qint64 copyFirstRows(Statement &insert, qint64 maxRows, qint64 maxBytes = 0);
  // Steps the open SELECT on and writes up to `maxRows` of its rows through `insert` (a prepared
  // INSERT into a private table: ?1 the row's number from `firstRowNo` on, then the columns in
  // order), under the same bounds; a private schema found full (see BoundPrivateStoreGrowth) ends
  // with "Wynik zapytania przekracza <n> MB" for `maxBytes`. With `fromCurrent` the row the cursor
  // stands on is written first.
  // `enough`, asked after each row, ends the call early (the statement stays where it is).
  // Returns the rows written; fewer than `maxRows` at the end (the statement is then reset).
  qint64 copyNext(Statement &insert, qint64 firstRowNo, qint64 maxRows, qint64 maxBytes, bool fromCurrent,
                  const std::function<bool()> &enough = {}, bool *ended = nullptr);
  int columnCount() const;
  QString columnName(int c) const;
  QVariant value(int c) const; // typed when the column comes straight from a table field
  QVariant value(const QString &name) const;
  // The value as stored (money in units of 1/10000, dates as text), for copying rows as they are.
  QVariant storageValue(int c) const;

private:
  void prepare();
  // The statement of the text under the read guard (when on): a refused read raises.
  std::unique_ptr<Statement> guardedStatement(const QString &sql);
  // Binds the query's parameters to the statement's names; a missing one raises.
  void bindParams(Statement &st) const;
  Database &db_;
  TranslatedSql t_;
  bool selectOnly_ = false;
  bool polishOrder_ = false;
  TableSource source_;
  ReadGuard guard_;
  bool guardInstalled_ = false;
  bool guardedWrites_ = false;
  QString copyTarget_; // the private table copyInto may write
  void removeGuard();
  // The bounds of setBreakCheck and setValueLimit for one call's scope.
  class Bounds;
  // Inside a catch: the bound that ended the statement, as its own error; else the error itself.
  [[noreturn]] void rethrowBounded(const DbError &e, qint64 copyLimit = 0) const;
  std::function<bool()> breakCheck_;
  int valueLimit_ = 0;
  std::shared_ptr<TempSpaceBound> tempBound_;
  bool broken_ = false;
  static int Authorize(void *self, int action, const char *a, const char *b, const char *schema,
                       const char *);
  QHash<QString, QVariant> params_;
  std::unique_ptr<Statement> st_;
  std::vector<FieldType> colTypes_;
  std::vector<char> typed_;
};

} // namespace dz
