// The SQL reports without their window: the definition files (one statement in code page 1250 with
// CR LF, ";" lines kept but never sent), the "{BIN}" names of the common tables, the refusal of
// change statements, the ORDER BY a column title asks for, the timer texts and the run.
//
// A definition is text anyone may write or bring: it runs as one read-only SELECT over the
// database's own tables, reads the tables that carry rights only through the user's rights
// condition and never shows a password verifier, whatever mode the program runs in. Its rows are
// copied into a private table of the firm connection and shown by a read-only dataset: the first
// screen at once, the rest in short slices the window runs while idle (the statement kept
// stepping). Whatever needs the whole result, and any write of the connection, completes the
// copy first, so the rows stay one snapshot.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

namespace dz {

class Database;
class Dataset;

// ---- definition files

// The lines of a definition file. An unreadable file raises dz::Error with the system's message.
QStringList ReadSqlDefinition(const QString &path);
// Writes the lines in code page 1250, each ended by CR LF. Failures raise dz::Error.
void WriteSqlDefinition(const QString &path, const QStringList &lines);
// The statement the lines hold: without empty lines and lines beginning with ";", each line ended
// by CR LF.
QString DefinitionStatement(const QStringList &lines);

// ---- the statement

// "{BIN}" (exact case) and the name after it, up to a blank, a comma, a line break or the end,
// become the name's path in the common folder in double quotes: "<mainDir>\BIN\<name>".
QString ResolveBinNames(const QString &text, const QString &mainDir);
// The word that opens a statement (comments and blanks skipped), upper case.
QString StatementWord(const QString &text);
// Whether the statement is opened by INSERT, UPDATE, DELETE, CREATE, ALTER or DROP.
bool IsChangeStatement(const QString &text);
// Change statements run only in service mode and only for a user of the administrators' group.
bool MayRunChangeStatements(bool serviceMode, bool isAdmin);
// Where change statements may not run (`mayChange` false), a statement opened by INSERT, UPDATE,
// DELETE, CREATE, ALTER or DROP is refused with "Polecenie <word> może być wykorzystywane tylko w
// trybie serwisowym"; empty when it is not. What else is not one read-only SELECT the run refuses
// with the translator's message.
QString ServiceModeRefusal(const QString &text, bool mayChange);
// The question asked before a change statement runs: it names the statement.
QString ChangeConfirmationText(const QString &statement);

// ---- the order of a column title

extern const QString kUnsortableWarning;
// The clause that orders by the columns (separated by ";"), each found in `sql` as an alias, as a
// field in apostrophes or in double quotes (with the table's prefix kept), or in double quotes
// alone. Empty when nothing could be used; then `*unsortable` is set when the list was not empty.
QString BuildOrderByClause(const QString &sql, const QString &columns, bool descending, bool *unsortable);
// The text with its own ORDER BY (exact case, to the end but the last character) replaced by the
// columns' clause; unchanged when the list is empty.
QString ApplyOrderBy(const QString &sql, const QString &columns, bool descending, bool *unsortable);

// ---- the timer label

QString RunStartedText();
QString QueryDoneText(qint64 elapsedMs);
QString QueryBrokenText(qint64 elapsedMs);
QString CommandDoneText(qint64 elapsedMs);
QString CommandBrokenText(qint64 elapsedMs);

// ---- the editor's list of tables

struct SqlEditorTable {
  QString shown;       // the name in upper case; "{BIN}" before a common table's
  QStringList fields;  // its data fields, sorted
  QStringList indexes; // the field lists of its indexes (";" between fields), sorted
};
// The program's tables from its catalogue (none is opened), sorted by their shown names.
std::vector<SqlEditorTable> SqlEditorTables();
// Whether the user may write definitions: user 1 and administrators.
bool MayEditSqlDefinitions(int userNo, bool isAdmin);
extern const QString kSqlEditRefusal;

// ---- the run

// A value or row of a result may take 16 MB, the whole result 256 MB of the private store.
constexpr int kSqlValueLimit = 16 * 1024 * 1024;
constexpr qint64 kSqlResultLimit = 256LL * 1024 * 1024;
// The rows copied before the result shows: more than a screen of the grid.
constexpr int kSqlFirstRows = 200;

class Query;
class Statement;

class ZestSqlQuery {
public:
  // The result table is private to the connection: "ZSQL<userNo>.DB".
  ZestSqlQuery(Database &db, int userNo);
  ~ZestSqlQuery();
  ZestSqlQuery(const ZestSqlQuery &) = delete;
  ZestSqlQuery &operator=(const ZestSqlQuery &) = delete;

  // The user's rights filter of a table by its out-name ("KONTRAHENCI"); empty: every row.
  std::function<QString(const QString &outName)> RightsFilterOf;
  // Asked every few thousand engine steps while a statement runs, its slices and its completion
  // included: true ends it with the silent Abort, nothing kept and nothing changed.
  std::function<bool()> BreakCheck;
  // The bounds of a result (a value or row; the copied rows, and apart from them the engine's
  // temporary files of the statement): beyond them the run ends with a message naming the bound.
  int ValueLimit = kSqlValueLimit;
  qint64 ResultLimit = kSqlResultLimit;

  // Runs a prepared statement (comments gone, "{BIN}" resolved) and opens its first rows; the
  // rest follow through ContinueCopy. Anything but one read-only SELECT of the database's tables
  // raises DbError with the translator's message; the previous result is closed first.
  Dataset &Open(const QString &statement);
  // Whether every row of the result is in its table.
  bool CopyComplete() const { return !copy_; }
  // One slice of the work left (copying the result on, clearing earlier results) for about
  // `budgetMs`; false when nothing is left. Nothing is done inside another transaction.
  bool ContinueCopy(int budgetMs);
  // Copies the rest of the result under BreakCheck; a break (Abort) or a failure leaves the
  // result empty and raises. The dataset asks this before it reads the result to its end.
  void CompleteCopy();
  Dataset *Result() const { return result_.get(); }
  // Runs a prepared change statement (service mode, see MayRunChangeStatements) in one
  // transaction: a failure or a break leaves every row as it was. Returns the rows changed.
  int Execute(const QString &statement);
  bool IsOpen() const;
  Database &Connection() const { return db_; }
  void Close();
  QString ResultTable() const;
  // The rows of the last result copied so far (all of them once CopyComplete).
  qint64 RowCount() const { return rows_; }

private:
  // Copies rows on, `chunk` at a time, until the statement ends or `budgetMs` passes (negative:
  // no bound).
  void CopyRows(qint64 budgetMs, qint64 chunk = 1024);
  void FinishCopy();
  void AbandonCopy();
  Database &db_;
  int userNo_;
  qint64 rows_ = 0;
  std::unique_ptr<Dataset> result_;
  std::unique_ptr<Query> copy_;       // the statement still being copied
  std::unique_ptr<Statement> insert_; // its rows' insert, by row number
  bool currentRowPending_ = false;    // the row the column kinds were read from
  qint64 copied_ = 0;                 // rows the statement has given
  bool copyStarted_ = false;          // opened for its slices
  qint64 pageLimitBefore_ = 0;        // the private store's own bound, back when the copy ends
  int writeGuard_ = 0;
  QStringList earlierResults_; // left to clear in slices
};

} // namespace dz
