// Super-journals a killed run left beside a folder's database. The engine writes one
// ("dane.sqlite-mj" and eight hexadecimal characters) when a transaction changes the folder's
// database and an attached one together; every rollback journal of that commit names it, and the
// rollback of such a journal needs it: a journal whose super-journal is gone counts as committed.
// The engine removes a super-journal itself once the last journal naming it is rolled back, but a
// run killed before any journal named it leaves the file for ever.
#pragma once

#include <QString>
#include <QStringList>

namespace dz {

// Whether the rollback journal at journalPath names a super-journal of the given file name (the
// name the engine writes at the journal's end, checksum and all). A journal that cannot be read
// counts as naming it.
bool JournalNamesSuperJournal(const QString &journalPath, const QString &superJournalName);

// Removes the super-journals of the folder's database that no existing journal names, while this
// call holds the database's write lock (taken without waiting, after the engine has rolled back a
// journal the folder's database was left with): no commit that could still use one is under way.
// The journals looked at are those each super-journal lists and the folder's own. When the lock
// cannot be had (another connection writes, the file is damaged or missing) nothing is removed.
// Returns the removed paths; never raises.
QStringList RemoveOrphanSuperJournals(const QString &folder);

} // namespace dz
