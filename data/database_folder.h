// The folders of a database root and what they hold: BIN with the common tables, DB\BIN and DB with
// the empty templates of the common and the firm tables, and the firms' folders DANE.<n>. Every
// table comes from the schema catalogue; a new BIN also gets the seed set's program.ini and
// default rows.
#pragma once

#include <QString>
#include <QStringList>

namespace dz {

// The folders below the root, as named on disk when they exist (any letter case), else as given.
QString BinFolder(const QString &mainDir);          // <root>/BIN
QString TemplateFolder(const QString &mainDir);     // <root>/DB: empty firm tables
QString TemplateBinFolder(const QString &mainDir);  // <root>/DB/BIN: empty common tables
QString FirmTemplateFolder(const QString &mainDir); // <root>/DANE.0: the firm template

// The folder of a firm whose "Katalog" field says `katalog`: one plain folder name directly below
// the root. Anything else (empty, "." or "..", a separator, an absolute path) raises dz::Error
// "Nieprawidłowy katalog firmy: <katalog>", so stored data can never point a folder operation
// outside the database.
QString FirmFolderPath(const QString &mainDir, const QString &katalog);

// Whether the folder holds a database with at least one table: false when it has no database
// file. A database file that is there but cannot be opened or read (damaged, unreadable, a folder
// in its place, held by another program) is never taken for a missing one: it raises dz::Error
// "Nie można otworzyć bazy danych: <file> (<reason>)", the engine's own text as its detail.
bool FolderHasTables(const QString &folder);

struct PreparedDatabase {
  QStringList madeFolders; // BIN, DB, DB/BIN when they were created now
  QStringList madeTables;  // "<folder name>/<table>" for every table created now
  int seedRows = 0;        // default rows written into the common tables
};

// Makes the root a database, or completes one: creates the missing folders BIN, DB and DB/BIN, a
// database in each, and in each every catalogued table it lacks (common tables in BIN and DB/BIN,
// firm tables in DB). A common folder whose database was made now gets the seed set's default rows,
// and a common folder without program.ini gets the seed set's one. Nothing existing is changed, so
// a table its users emptied stays empty. A root that does not exist raises
// "Brak katalogu bazy danych: <root>".
PreparedDatabase PrepareDatabaseFolder(const QString &mainDir, const QString &seedDir);

} // namespace dz
