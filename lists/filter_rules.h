// The orderings and filters of a list window without its widgets: which indexes a window offers and
// how a chosen one is applied to its table, and how the window's filter is composed from the
// table's base filter, the user's rights filter and the window's property filter.
#pragma once

#include <QString>

#include <vector>

namespace dz {

class ZTable;
struct IndexDef;

// ---- orderings

// "Kolejność wprowadzania", "Nieznany", "Automatyczne"
QString PrimaryOrderText();
QString UnknownOrderText();
QString AutomaticOrderText();

struct OrderingItem {
  QString text;
  const IndexDef *index = nullptr;
};
// The orderings offered for a table's indexes, sorted: the primary one as "Kolejność
// wprowadzania", named ones by name except names beginning with "@" and "HighIndex".
std::vector<OrderingItem> OrderingItems(const ZTable &table);
// The item text the table's current index shows ("" when it is not offered).
QString CurrentOrderingText(const ZTable &table, const std::vector<OrderingItem> &items);
// Applies an ordering text: the primary order, "Nieznany" leaves the table alone, any other name
// becomes the index; an index the table does not have is ignored.
void ApplyIndexName(ZTable &table, const QString &name);

// ---- filters of a list window

// The window's filter: the parts that exist, each in parentheses, joined by "AND" without blanks.
QString ComposeWindowFilter(const QString &base, const QString &rights, const QString &property,
                            const QString &window = {});
// `current` AND-ed with `extra` for the counting: "(" current ") AND (" extra ")", the extra alone
// without a current text, the current alone without an extra.
QString AndFilter(const QString &current, const QString &extra);
// The rights condition of the table as a filter text (the rows its rights filter lets it show).
QString RightsFilterText(const ZTable &table);
// The rows of the table's view counted as if its rights hid none: one count on a second cursor.
int RecordCountWithoutRights(const ZTable &table);

} // namespace dz
