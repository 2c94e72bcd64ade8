// Polish letter order and case folding for the storage layer: the collations and SQL functions
// registered on every connection, and the name matching of tables, fields and indexes.
#pragma once

#include <QString>
#include <string_view>

struct sqlite3;

namespace dz {

// Compares two UTF-8 texts in Polish letter order ("ą" right after "a", "ł" after "l" …).
// Without case sensitivity upper and lower case letters weigh the same; with it they are
// told apart only when the texts are otherwise equal, and equal texts are byte-identical.
int ComparePolish(std::string_view a, std::string_view b, bool caseSensitive);

// Upper case that knows every Polish letter (QString does; SQLite's own UPPER does not).
QString FoldPolish(const QString &text);
bool SameNamePolish(const QString &a, const QString &b);

// Registers the collations "PL" (Polish order, case-sensitive) and "PL_NOCASE", and replaces
// SQLite's UPPER, LOWER and LIKE by Polish-aware versions on the connection.
void RegisterPolishFunctions(sqlite3 *db);

// The identity of the Polish order: a number (never 0) derived from how both collations order a
// fixed set of probe texts. An index built under another order gives another number, so a
// database file that records the number its indexes were built with can tell when they must be
// rebuilt.
int PolishCollationIdentity();

} // namespace dz
