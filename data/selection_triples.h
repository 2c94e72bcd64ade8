// The selection conditions of a report definition as stored in ZESTAW.DB's "Warunek1": one triple
// per condition, in the selection dialog's row order, each of the operator, the value as typed and
// the field name between double quotes and followed by a comma. The selection dialog and the
// report window both write and read the field through this one pair of routines.
//
// A double quote inside an item is written doubled and read back as one, so a value holding a quote
// keeps the list whole; a text without doubled quotes reads as it always did. The reader drops one
// trailing comma and takes the items three at a time: a list without its final comma reads the
// same, and an unfinished last triple is ignored.
#pragma once

#include <QString>
#include <vector>

namespace dz {

struct SelectionTriple {
  QString operatorText; // "=", "zaczyna się od" …
  QString value;        // the value as typed
  QString fieldName;

  bool operator==(const SelectionTriple &) const = default;
};

QString WriteSelectionTriples(const std::vector<SelectionTriple> &triples);
std::vector<SelectionTriple> ReadSelectionTriples(const QString &text);

} // namespace dz
