// A table held for sole use while its structure changes (a column or an index added or dropped): no
// other program copy may have it open meanwhile. A table another copy holds raises TableBusyError
// naming the holder.
#pragma once

#include "platform/db_database.h"

#include <QString>

namespace dz {

class ExclusiveTable {
public:
  ExclusiveTable(Database &db, const QString &table) : db_(db), table_(table) {
    db_.locks().openTable(table_, true);
  }
  ~ExclusiveTable() { db_.locks().closeTable(table_, true); }
  ExclusiveTable(const ExclusiveTable &) = delete;
  ExclusiveTable &operator=(const ExclusiveTable &) = delete;

private:
  Database &db_;
  QString table_;
};

} // namespace dz
