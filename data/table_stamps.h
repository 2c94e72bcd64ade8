// When a table's contents were last replaced from an outside file (a dictionary refresh), kept
// inside the database beside the table. A database file changes with every write of any of its
// tables, so its date tells nothing about one table; the stamp does. The stamps live in the small
// table "STEMPLE.DB" of the same database, made on the first write.
#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

namespace dz {

class Database;

// The moment recorded for the table (matched without regard to case); nullopt when none was.
std::optional<QDateTime> TableAppliedAt(Database &db, const QString &table);
// Records the moment for the table, replacing the former one.
void SetTableAppliedAt(Database &db, const QString &table, const QDateTime &when);

} // namespace dz
