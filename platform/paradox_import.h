// Legacy data: an existing Paradox table (.DB, with its .MB memo file) read through pxlib into
// a table of ours. Texts arrive in the table's code page and are converted to UTF-8; amounts,
// which the file holds as binary floating point, are rounded to the 1/10000 scale.
#pragma once

#include "platform/db_database.h"

#include <functional>
#include <memory>

namespace dz {

// The table's structure as the Paradox header describes it (primary index from its key fields).
TableDef ReadParadoxStructure(const QString &dbFile);

// The rows of a table read one at a time, in file order, each as the reader gives its values: texts
// in UTF-8, dates, times, integers, amounts as double, Booleans, memos as text, binaries as bytes.
class ParadoxCursor {
public:
  // Raises the reading error of ReadParadoxStructure for a file that cannot be read.
  explicit ParadoxCursor(const QString &dbFile);
  ~ParadoxCursor();
  ParadoxCursor(const ParadoxCursor &) = delete;
  ParadoxCursor &operator=(const ParadoxCursor &) = delete;

  const TableDef &structure() const;
  int recordCount() const { return records_; }
  // The header's auto-increment counter: the last value the table gave out (0: none yet).
  qint64 autoIncCounter() const;
  // The next row's values in field order; false after the last row. A damaged row raises.
  bool next(QVariantList &values);

private:
  struct Impl;
  QString file_;
  std::unique_ptr<Impl> d_;
  int records_ = 0;
  int row_ = 0;
};

// Creates table `tableName` (the file's own name when empty) in db and copies every record into
// it in one transaction; returns the number of records. A file that cannot be read raises a
// DbError with "Błąd odczytu zbioru: <file>" and leaves the database unchanged.
int ImportParadoxTable(Database &db, const QString &dbFile, const QString &tableName = QString(),
                       const std::function<bool(int done, int total)> &progress = {});

} // namespace dz
