// Local SQL as the program's queries write it (tables by file name or path in double quotes,
// fields as A.'field' or A."field", :name parameters, strings in double quotes, dates as
// DD.MM.YYYY, amounts in currency units) translated for SQLite, and a query object that runs
// it. Table paths are resolved only inside the database's own and the common folder.
#pragma once

#include "platform/db_database.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <vector>

namespace dz {

struct TranslatedSql {
  enum class Kind { Select, Change, AlterTable };
  Kind kind = Kind::Select;
  QString sql;            // for Select and Change
  QStringList paramNames; // in order of first appearance, without ':'
  // AlterTable: the table and its changes
  QString alterTable;
  std::vector<FieldDef> addFields;
  QStringList dropFields;
};

// Raises DbError(BadSql) with "Błąd wyrażenia SQL: …" for what it cannot translate, and
// TableMissingError for a table that is not there.
TranslatedSql TranslateLocalSql(const QString &text, const Database &db);

class Query {
public:
  explicit Query(Database &db) : db_(db) {}
  void setSql(const QString &text);
  const TranslatedSql &translated() const { return t_; }
  // Text typed by a user may only read: anything but one SELECT is refused.
  void setSelectOnly(bool on) { selectOnly_ = on; }

  // Values: QString, integers (money as units of 1/10000), bool, double, QDate, QDateTime.
  void bind(const QString &name, const QVariant &value);

  void open(); // SELECT
  bool next(); // the next row; false at the end (the statement is then reset)
  void close();
  int exec(); // UPDATE, DELETE, INSERT, ALTER TABLE; returns the changed row count
  int columnCount() const;
  QString columnName(int c) const;
  QVariant value(int c) const; // typed when the column comes straight from a table field
  QVariant value(const QString &name) const;

private:
  void prepare();
  Database &db_;
  TranslatedSql t_;
  bool selectOnly_ = false;
  QHash<QString, QVariant> params_;
  std::unique_ptr<Statement> st_;
  std::vector<FieldType> colTypes_;
  std::vector<char> typed_;
};

} // namespace dz
