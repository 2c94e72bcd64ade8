// The rows of a common table that nothing refers to: its use count, the common tables that point at
// it and the same column in every firm folder. The library updates purge them; the converter's
// deletion before a conversion removes only them, so the shipped library keeps what is in use.
#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <vector>

namespace dz {

class Database;

// A column of a table that points at the rows being purged.
struct LibraryReference {
  QString table;
  QString column;
};

// The identifiers a column holds in the table of each firm folder (folders and tables that do not
// exist, or tables without the column, add nothing).
QSet<qint64> IdsUsedInFolders(const QStringList &folders, const LibraryReference &reference);

// The rows of the common folder's table that nothing uses: use count "@UC" not above 0 and no row
// of the common tables' columns pointing at them; minus the ids used in the firm folders. `schema`
// names where the connection sees the common folder's tables: "main" on the common folder's own
// connection, "bin" on a firm folder's.
QList<qint64> UnusedRows(Database &common, const QString &table,
                         const std::vector<LibraryReference> &references, const QSet<qint64> &usedElsewhere,
                         const QString &schema = QStringLiteral("main"));
// Deletes those rows that are still unused at the time; returns how many went. Run inside the
// caller's transaction.
int DeleteUnusedRows(Database &common, const QString &table, const std::vector<LibraryReference> &references,
                     const QList<qint64> &ids, const QString &schema = QStringLiteral("main"));

// The common tables whose rows point at a bank of BANK.DB, and the contractors' column, which lies
// in every firm folder.
const std::vector<LibraryReference> &CommonBankUsers();
const LibraryReference &ContractorBankReference();

} // namespace dz
