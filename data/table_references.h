// The references between the central tables: a dependent table's field that holds the identifier
// of a master's row. The main window binds them to its tables at its first idle moment (use
// counts, the master's rows in use), and the conversion of an earlier version's folder orders its
// tables by them and makes up a master row that a dependent row names and the old data lack.
#pragma once

#include <QString>
#include <vector>

namespace dz {

struct TableReference {
  QString detailTable; // file name, as the catalogue spells it
  QString detailField;
  QString masterTable;
  QString masterField;
};

const std::vector<TableReference> &ProgramTableReferences();

} // namespace dz
