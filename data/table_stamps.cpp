#include "data/table_stamps.h"

#include "platform/db_database.h"
#include "platform/polish_collation.h"

namespace dz {

namespace {

const QString kStampTable = QStringLiteral("STEMPLE.DB");

TableDef StampTable() {
  TableDef def;
  def.name = kStampTable;
  def.fields = {{QStringLiteral("Tabela"), FieldType::Alpha, 64, true},
                {QStringLiteral("Zastosowano"), FieldType::Timestamp, 0, false}};
  IndexDef primary;
  primary.fields = QStringList{QStringLiteral("Tabela")};
  primary.unique = true;
  primary.primary = true;
  def.indexes = {primary};
  return def;
}

// Tables are named without regard to case: one key per table whatever the caller's spelling.
QString Key(const QString &table) {
  return FoldPolish(table);
}

// Only the database's own stamps count, never those of the common folder a firm connection sees.
bool HasOwnStampTable(Database &db) {
  const auto ref = db.resolveTable(kStampTable);
  return ref && ref->schema == QLatin1String("main");
}

} // namespace

std::optional<QDateTime> TableAppliedAt(Database &db, const QString &table) {
  if (!HasOwnStampTable(db))
    return std::nullopt;
  const QVariant stored = db.scalar(QStringLiteral("SELECT \"Zastosowano\" FROM main.%1 WHERE \"Tabela\" = ?")
                                        .arg(QuoteIdentifier(kStampTable)),
                                    {Key(table)});
  if (stored.isNull())
    return std::nullopt;
  const QDateTime when = FromStorage(FieldType::Timestamp, stored).toDateTime();
  return when.isValid() ? std::optional<QDateTime>(when) : std::nullopt;
}

void SetTableAppliedAt(Database &db, const QString &table, const QDateTime &when) {
  Database::Transaction tr(db);
  // Made in this database even when the common folder seen beside it has one of its own.
  if (!HasOwnStampTable(db))
    for (const QString &sql : CreateTableSql(StampTable(), QStringLiteral("main")))
      db.exec(sql);
  const FieldDef stamp{QStringLiteral("Zastosowano"), FieldType::Timestamp, 0, false};
  db.exec(QStringLiteral("INSERT OR REPLACE INTO main.%1 (\"Tabela\", \"Zastosowano\") VALUES (?, ?)")
              .arg(QuoteIdentifier(kStampTable)),
          {Key(table), ToStorage(stamp, when)});
  tr.commit();
}

} // namespace dz
