// The check and repair of the database folders: each folder is backed up and the backup read back
// before anything in it changes; the tables the templates have and the folder lacks are made; every
// templated table is checked, rebuilt with its template's structure and indexes, and its identifier
// source put above its greatest "@I". Rows a rebuild cannot keep are set aside in KEYVIOL.DB (key
// violations) and PROBLEM.DB (other refusals), small SQLite files of the folder.
#pragma once

#include "data/schema_catalogue.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

namespace dz {

class ArchiveHost;
class Database;
class SqxWindow;

inline constexpr int kVerifyHelpContext = 140300;

QString VerifyTitle();     // "Weryfikacja struktury plików i indeksów"
QString VerifyBreakText(); // "Weryfikacja bazy danych przerwana"

// What the run shows and asks; the window implements it, tests script it.
class VerifyView {
public:
  virtual ~VerifyView() = default;
  virtual void ProgressStart(int /*maximum*/) {}
  // Before each table (path) or each step of the counters' rebuild; raises VerifyBreakText() when
  // the user broke the run and confirmed.
  virtual void ProgressStep(const QString & /*path*/, const QString & /*title*/) {}
  // The repair question of a damaged table; false ends the run silently.
  virtual bool ConfirmRepair(const QString & /*question*/) { return false; }
  // Conditional message 15 (a table made from its template).
  virtual void TableCreatedMessage(const QString & /*text*/) {}
  // The archive window the backups show; null: none.
  virtual SqxWindow *ArchiveWindow() { return nullptr; }
};

struct VerifyChoice {
  bool general = true;     // "Ogólne"
  bool currentFirm = true; // "Aktualna firma"
  bool allFirms = false;   // "Wszystkie firmy"
  bool verifyDb = true;    // "&Weryfikacja struktury plików i indeksów"
  bool rebuildRI = false;  // "&Odbudowa powiązań relacyjnych"
  bool protect = false;    // "Zabezpiecz bazę danych hasłem"
};

// A damaged table that lost rows: of the rows found (in the table or its indexes), how many it
// kept. "<folder>/<TABLE>" names it.
struct TableLoss {
  QString table;
  int kept = 0;
  int total = 0; // -1: not known (the rest of the table could not be found at all)
};

// A database file that could not be read whole, built anew from what could be read of it.
struct RebuiltFile {
  QString file;  // the folder's database file
  QString kept;  // where the damaged file is kept
  QString cause; // in Polish
  bool nothingRead = false;
};

struct VerifyOutcome {
  bool refused = false; // a repair was refused: the run ended silently
  int keyViolations = 0;
  int problems = 0;   // rows the template refused
  int unreadable = 0; // rows lost with damaged pages; what could be read of them is in PROBLEM.DB
  std::vector<TableLoss> losses;
  QStringList lostRowFiles;   // the PROBLEM.DB files holding parts of lost rows
  QStringList setAsideFiles;  // paths of the KEYVIOL.DB / PROBLEM.DB files written
  QStringList skippedIndexes; // "<folder>/<table>: <index>"
  QStringList untouched;      // tables without a template, listed and left alone
  QStringList made;           // tables made from their templates
  std::vector<RebuiltFile> rebuilt;
};

// Raises "Nieokreślony rodzaj danych" / "Nieokreślony zakres weryfikacji".
void CheckVerifyChoice(const VerifyChoice &c);

// The firm folders "DANE.<digits>" (not 0) under root chosen by the boxes, in name order.
QStringList FirmFoldersToVerify(const QString &root, const VerifyChoice &c, int firmNo);
// The tables of a folder's database ("*.db" but BACKUP, SERVER and LOG), in stored order.
QStringList FolderTables(Database &db);
int CountTables(const QString &root, const VerifyChoice &c, int firmNo);

// Deletes every file of <MainDir>/TEMP and of its subfolders; folders stay, failures ignored.
void CleanTempFolder(const QString &mainDir);

// Compresses the folder (tables as a snapshot) into archive, then reads it back: the archive must
// open and its database check as the live one does. Raises with nothing changed in the folder.
// Returns the live database's integrity problems (empty: sound).
QStringList BackupFolder(const QString &folder, const QString &archive, SqxWindow *window);

// Rebuilds the table with the template's structure and indexes in one transaction: rows copied one
// by one past damaged pages, key violations and refusals set aside into the outcome's files.
// salvage false: a read failure raises DamagedTableError with nothing changed (the user is asked
// first); true: rows that cannot be read are lost, counted, and what the table and its indexes
// still hold of them goes to PROBLEM.DB.
void RebuildTable(Database &db, const TableDef &templ, bool salvage, VerifyOutcome &outcome);

// Puts the table's identifier source above its greatest "@I": the auto-increment counter to the
// greatest + 1, or the <NAME>.INC file to the greatest. True when something was raised.
bool FixAutoIncCounter(Database &db, const QString &table);

// Files of the folder's database, journal, locks and settings: owner and group only.
void ProtectFolderFiles(const QString &folder);

// One folder: common (BIN) when `common`, else a firm folder. False: a repair was refused.
bool VerifyFolder(bool common, const QString &folder, const QString &mainDir, const VerifyChoice &c,
                  VerifyView &view, VerifyOutcome &outcome);

// The run after the confirmation: TEMP cleaned, the folders verified, the counters rebuilt.
VerifyOutcome VerifyDatabase(const QString &mainDir, const VerifyChoice &c, int firmNo, VerifyView &view);

// The same inside the main window's close and reopen of tables and list windows (reopened also
// after a failure, which is raised again).
VerifyOutcome RunVerification(ArchiveHost &host, const QString &mainDir, const VerifyChoice &c, int firmNo,
                              VerifyView &view);

// "<folder>/<TABLE>: zachowano 9 z 10 rekordów"; an unknown total: "zachowano 9 rekordów, pozostałych
// nie udało się odczytać"
QString LossLine(const TableLoss &loss);
// The question before a damaged table is rebuilt, in Polish whatever the engine said.
QString RepairQuestion(const QString &table, int engineCode);

// "Weryfikacja zakończona", then the tables that lost rows, the rows set aside and the indexes
// skipped.
QString FinalMessage(const VerifyOutcome &o);

// The restructure routines over our storage: one format and page size, no table passwords.
// SetTableLevel / SetTableBlockSize take the table in exclusive use (busy elsewhere: the layer's
// error) and answer true.
bool SetTableLevel(Database &db, const QString &table, int level);
bool SetTableBlockSize(Database &db, const QString &table, int bytes);
bool SetTablePassword(const QString &tablePath, const QString &password);
bool RemoveTablePassword(const QString &tablePath);
// Code page 1250 text (as Unicode) to code page 852 bytes, same length; unknown characters '?'.
QByteArray ToOemString(const QString &text);

} // namespace dz
