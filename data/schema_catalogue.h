// The schema catalogue: every stored table of a database folder declared once, with its
// fields, named indexes, the folder it lives in and where its row identifiers come from.
// New database folders, the empty templates in DB and DB\BIN and new firm folders are all
// made from this declaration.
#pragma once

#include "platform/db_catalog.h"

#include <QStringList>
#include <vector>

namespace dz {

class Database;

// Where a table lives: the common folder <MainDir>\BIN or the firm's folder DANE.<n>.
enum class TableFolder { Common, Firm };

// Where "@I" of a new row comes from.
enum class IdSource {
  None,        // the table has no "@I"
  AutoInc,     // given by the table itself on insert
  CounterFile, // drawn from <NAME>.INC beside the table
  LowestFree,  // the lowest free number (users and firms)
};

struct CatalogueTable {
  TableDef def;
  TableFolder folder = TableFolder::Common;
  IdSource idSource = IdSource::None;
  QString outName; // the name the user sees, also the key of the table's rights
  // A table of a later version: the program makes it where a folder lacks it, so folders and
  // archives of earlier versions may be without it.
  bool madeWhenMissing = false;
};

// All catalogued tables, common ones first, each in its declared field order.
const std::vector<CatalogueTable> &SchemaCatalogue();

// Lookup by table file name without regard to case ("firm.db" finds "FIRM.DB"); null when
// the table is not catalogued.
const CatalogueTable *FindCatalogueTable(const QString &name);

std::vector<const CatalogueTable *> CatalogueTablesIn(TableFolder folder);

// The names of the tables that every database folder of the kind holds, whatever version made it:
// the catalogue's, less those made where missing.
QStringList TablesEveryFolderHolds(TableFolder folder);

// Creates in the database every catalogued table of that folder kind that it lacks, in one
// transaction; returns the names of the tables made.
QStringList CreateMissingTables(Database &db, TableFolder folder);

} // namespace dz
