/*
 * Finds and deletes the rows of a shared table whose "@I" nothing refers to. References are looked
 * for in two places: those inside the common database become part of the SQL condition, while
 * those in the folders' own databases are first gathered into a set of ids by IdsUsedInFolders.
 * UnusedRows joins both, and its list is meant for DeleteUnusedRows, which tests the SQL condition
 * again but knows nothing of the folders' set.
 */
#include "data/library_rows.h"

#include "foundation/folder_databases.h"
#include "foundation/paths.h"
#include "platform/db_database.h"

namespace dz {

namespace {

const QString kId = QStringLiteral("@I");
const QString kUC = QStringLiteral("@UC");

// The table of the schema, quoted; empty when it has none (or not the column).
QString OwnTable(Database &db, const QString &name, const QString &schema, const QString &column = {}) {
  const auto ref = db.resolveTable(name);
  // A table of the same name found in another schema counts as absent.
  if (!ref || ref->schema != schema)
    return {};
  if (!column.isEmpty() && !db.tableDef(ref->name).findField(column))
    return {};
  return schema + QLatin1Char('.') + QuoteIdentifier(ref->name);
}

// The condition under which a row of the table (alias T) is unused. Every name in it is one of the
// program's own; nothing of the data reaches the statement.
QString UnusedCondition(Database &db, const QString &table, const std::vector<LibraryReference> &references,
                        const QString &schema) {
  QStringList parts;
  const auto ref = db.resolveTable(table);
  // A null "@UC" counts as 0, so only a value above 0 keeps the row.
  if (ref && db.tableDef(ref->name).findField(kUC))
    parts << QStringLiteral("COALESCE(T.%1, 0) <= 0").arg(QuoteIdentifier(kUC));
  int n = 0;
  for (const LibraryReference &r : references) {
    const QString t = OwnTable(db, r.table, schema, r.column);
    // A table or column the schema does not have is left out, since naming it would make the whole
    // statement fail.
    if (t.isEmpty())
      continue;
    const QString alias = QStringLiteral("R%1").arg(++n);
    parts << QStringLiteral("NOT EXISTS (SELECT 1 FROM %1 %2 WHERE %2.%3 = T.%4)")
                 .arg(t, alias, QuoteIdentifier(r.column), QuoteIdentifier(kId));
  }
  // With no condition to test, every row counts as unused; the "1" keeps the WHERE clause valid.
  return parts.isEmpty() ? QStringLiteral("1") : parts.join(QStringLiteral(" AND "));
}

} // namespace

QSet<qint64> IdsUsedInFolders(const QStringList &folders, const LibraryReference &reference) {
  QSet<qint64> ids;
  for (const QString &folder : folders) {
    if (!FindPathNoCase(folder, Database::fileName()))
      continue;
    Database &db = FolderDatabase(folder);
    const QString table = OwnTable(db, reference.table, QStringLiteral("main"), reference.column);
    if (table.isEmpty())
      continue;
    // Nulls are left out because toLongLong would turn them into the id 0.
    Statement st = db.prepare(QStringLiteral("SELECT DISTINCT %1 FROM %2 WHERE %1 IS NOT NULL")
                                  .arg(QuoteIdentifier(reference.column), table));
    while (st.step())
      ids.insert(st.column(0).toLongLong());
  }
  return ids;
}

QList<qint64> UnusedRows(Database &common, const QString &table,
                         const std::vector<LibraryReference> &references, const QSet<qint64> &usedElsewhere,
                         const QString &schema) {
  QList<qint64> ids;
  const QString t = OwnTable(common, table, schema);
  if (t.isEmpty())
    return ids;
  Statement st =
      common.prepare(QStringLiteral("SELECT T.%1 FROM %2 T WHERE %3 ORDER BY T.%1")
                         .arg(QuoteIdentifier(kId), t, UnusedCondition(common, table, references, schema)));
  while (st.step()) {
    const qint64 id = st.column(0).toLongLong();
    // These ids come from other databases, so they are taken out here and not in the SQL.
    if (!usedElsewhere.contains(id))
      ids << id;
  }
  return ids;
}

int DeleteUnusedRows(Database &common, const QString &table, const std::vector<LibraryReference> &references,
                     const QList<qint64> &ids, const QString &schema) {
  const QString t = OwnTable(common, table, schema);
  if (t.isEmpty() || ids.isEmpty())
    return 0;
  // The condition runs again with each delete, so a row referred to since the listing stays: of
  // ids 4 and 7, with 7 now in use, only 4 goes and the result is 1.
  const QString sql = QStringLiteral("DELETE FROM %1 WHERE %2 = ? AND %2 IN (SELECT T.%2 FROM %1 T WHERE %3)")
                          .arg(t, QuoteIdentifier(kId), UnusedCondition(common, table, references, schema));
  const QVariant before = common.scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(t));
  for (qint64 id : ids)
    common.exec(sql, {id});
  return int(before.toLongLong() -
             common.scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(t)).toLongLong());
}

const std::vector<LibraryReference> &CommonBankUsers() {
  // Built at the first call and kept for the run, so the returned reference stays valid.
  static const std::vector<LibraryReference> users = {
      {QStringLiteral("BANKACC.DB"), QStringLiteral("@IBank")},
      {QStringLiteral("URZSKARB.DB"), QStringLiteral("@IBank")},
      {QStringLiteral("Owners.DB"), QStringLiteral("@IBank")}};
  return users;
}

const LibraryReference &ContractorBankReference() {
  static const LibraryReference reference{QStringLiteral("KONTRAH.DB"), QStringLiteral("@IB")};
  return reference;
}

} // namespace dz
