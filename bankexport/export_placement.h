// Putting the files of a bank export in place together with the marks of their rows, or not at all.
//
// The run writes every file under a temporary name beside its own ("<name>.<letters>.tmp") while it
// holds the target's folder shared. Under the database's write lock it marks its rows, writes a
// journal into the database folder ("Eksport.<letters>.jrn": the rows, each new file and each file
// it replaces or removes, with the name an old file is kept under meanwhile), puts the files in
// place and commits the marks. The commit is the point of no return: a run that dies before it
// leaves a journal whose rows are not marked, and the next run (or the program's start) puts every
// earlier file back; one that dies after it leaves marked rows, and the kept old files are removed.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

namespace dz {

class Database;
class FolderHold;

class ExportPlacement {
public:
  // `table`: the table whose rows the run marks (its plain name); `ids`: the rows it marks, as the
  // run's marking statement is given them (a JSON array of numbers, "[]" for none).
  ExportPlacement(Database &db, QString table, QByteArray ids);
  // Undoes what Apply put in place unless Finish ran.
  ~ExportPlacement();
  ExportPlacement(const ExportPlacement &) = delete;
  ExportPlacement &operator=(const ExportPlacement &) = delete;

  // A new file (complete under its temporary name) put over `path`.
  void Put(const QString &temp, const QString &path);
  // An earlier file removed (when it exists at Apply).
  void Drop(const QString &path);

  // Under the database's write lock, before the marks commit: the journal, then every file.
  void Apply();
  // After the marks are committed (or, marking nothing, still under the lock): the old files and
  // the journal removed.
  void Finish() noexcept;

  struct Entry {
    QString temp; // empty: a removal
    QString path;
    QString kept; // the old file meanwhile; empty: there was none
  };

private:
  Database &db_;
  QString table_;
  QByteArray ids_;
  std::vector<Entry> entries_;
  QString journal_;
  bool applied_ = false;
  bool finished_ = false;
};

// Finishes or undoes the placements of runs that ended without finishing them. Call it holding
// the database's write lock (inside a Database::Transaction). Returns how many it found.
int RecoverBankExports(Database &db);

// Removes the temporary files of `target`'s pattern (the target, its numbered parts, the files
// per payer bank and `extraName` beside it) that runs which died left, when no run is writing in
// the folder; then `hold` (when given) holds the folder shared for the caller's own run.
// Returns how many it removed.
int ClearStaleExportFiles(const QString &target, const QString &extraName, FolderHold *hold);

// The test probe of the run (SetBankExportProbe); "moved" after each file the placement moves.
void ReachBankExportProbe(const char *point);

// At the program's start: the unfinished placements of the firm's database, then the stale
// temporary files of each of the given targets.
void ClearAfterBankExports(Database &db, const QStringList &targets, const QStringList &extraNames);

} // namespace dz
