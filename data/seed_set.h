// The seed set shipped beside the schema catalogue: the default program.ini of a new database,
// the default rows of its common folder (BIN) and of the firm template folder (DANE.0), the
// values of the default firm, and the dictionaries. A new database and a new firm get them from
// here, so they never depend on template files copied from another database.
//
// Layout of the seed folder:
//   BIN/program.ini        default settings (UTF-8 here, written in code page 1250)
//   BIN/rows.txt           default rows of the common tables
//   BIN/default_firm.txt   values of the firm a new database starts with
//   DANE.0/rows.txt        default rows of a new firm's tables
//   PREFILES/*.csv         the dictionaries (with their sources and licences)
#pragma once

#include "data/dictionaries.h"
#include "data/schema_catalogue.h"

#include <QString>
#include <vector>

namespace dz {

class Database;

struct SeedRow {
  QString table; // as the catalogue names it
  RowData values;
};

// The installed seed folder: $DZ_SEED_DIR, else "seed" beside the program file, else
// "../share/dezozore/seed" from it. Empty when none exists.
QString SeedDirectory();

// Reads a rows file: "[TABLE]" opens a new row of that table, "field = value" lines fill it,
// "#" starts a comment; "\n", "\r", "\t" and "\\" in values stand for their characters, and an
// empty value leaves the field empty. Tables and fields are checked against the catalogue; a
// fault raises dz::Error naming the file and line.
std::vector<SeedRow> ReadSeedRows(const QString &path);

// Inserts rows into a table of the database; each value goes through the field's storage
// conversion. A field the table lacks or a value that does not fit raises. One transaction.
int InsertRows(Database &db, const QString &table, const std::vector<RowData> &rows);

// Installs the default rows of the folder kind (BIN/rows.txt or DANE.0/rows.txt) into those
// tables of the database that are still empty; returns the number of rows written.
int InstallSeedRows(Database &db, const QString &seedDir, TableFolder folder);

// The default firm's values (BIN/default_firm.txt), to be inserted through the firm table's
// own rules so that its folder is prepared as for any new firm.
RowData DefaultFirmValues(const QString &seedDir);

// Writes <binDir>/program.ini from the seed when the folder has none (any letter case);
// returns whether it wrote one.
bool InstallDefaultProgramIni(const QString &seedDir, const QString &binDir);

// Creates (when missing) a dictionary table with the structure of its target table and fills
// it afresh from the CSV file; returns the number of rows.
int FillDictionaryTable(Database &db, Dictionary d, const QString &csvPath,
                        const QString &tableName = QString());

} // namespace dz
