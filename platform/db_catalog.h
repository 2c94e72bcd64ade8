// The catalogue of a stored table: its fields and named indexes. The catalogue lives in the
// SQLite schema itself (declared column types and index definitions), so a table created or
// altered by any program copy describes itself.
#pragma once

#include "platform/db_field.h"

#include <QString>
#include <optional>
#include <vector>

struct sqlite3;

namespace dz {

struct IndexDef {
  QString name;       // empty for the primary index
  QStringList fields; // field names as stored
  bool unique = false;
  bool caseInsensitive = false;
  bool descending = false;
  bool primary = false;
};

// The caption of the primary index in index lists.
QString PrimaryIndexCaption(); // "Kolejność wprowadzania"
QString OwnOrderIndexName();   // "Własne ułożenie"

struct TableDef {
  QString name; // the table's file name, "NPrzelew.DB"
  std::vector<FieldDef> fields;
  std::vector<IndexDef> indexes;

  const FieldDef *findField(const QString &name) const; // Polish case folding
  const IndexDef *findIndex(const QString &name) const; // empty name: the primary index
  int fieldIndex(const QString &name) const;
  const FieldDef *autoIncField() const;
};

QString QuoteIdentifier(const QString &name);
QString SqlIndexName(const QString &table, const QString &index); // "<table>|<index>"

// Declared SQLite column type of a field ("DZ_ALPHA TEXT(54)") and back.
QString DeclaredType(const FieldDef &def);
std::optional<FieldDef> FieldFromDeclared(const QString &name, const QString &declared);

// SQL that creates the table with its indexes.
QStringList CreateTableSql(const TableDef &def, const QString &schema = {});
QString CreateIndexSql(const QString &table, const IndexDef &index, const TableDef &def,
                       const QString &schema = {});
// The ordering term of a field inside an index: quoted name with the collation a text field
// needs ("PL" or "PL_NOCASE").
QString IndexTerm(const FieldDef &field, bool caseInsensitive);

// Reads a table's catalogue; nullopt when there is no such table in the schema.
std::optional<TableDef> ReadTableDef(sqlite3 *db, const QString &schema, const QString &table);

} // namespace dz
