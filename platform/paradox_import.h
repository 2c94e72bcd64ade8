// Legacy data: an existing Paradox table (.DB, with its .MB memo file) read through pxlib into
// a table of ours. Texts arrive in the table's code page and are converted to UTF-8; amounts,
// which the file holds as binary floating point, are rounded to the 1/10000 scale.
#pragma once

#include "platform/db_database.h"

#include <functional>

namespace dz {

// The table's structure as the Paradox header describes it (primary index from its key fields).
TableDef ReadParadoxStructure(const QString &dbFile);

// Creates table `tableName` (the file's own name when empty) in db and copies every record into
// it in one transaction; returns the number of records. A file that cannot be read raises a
// DbError with "Błąd odczytu zbioru: <file>" and leaves the database unchanged.
int ImportParadoxTable(Database &db, const QString &dbFile, const QString &tableName = QString(),
                       const std::function<bool(int done, int total)> &progress = {});

} // namespace dz
