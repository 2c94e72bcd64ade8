/*
 * Translates between a table's indexes and the ordering texts shown to the user, and builds the
 * filter texts of a list window. The primary index has an empty name in the table and a caption on
 * screen, so listing, showing and applying an order each convert between the two.
 * CurrentOrderingText expects the items OrderingItems made for the same table. The filter
 * functions return text and leave the table alone; counting without rights uses a cursor of its
 * own.
 */
#include "lists/filter_rules.h"

#include "foundation/highlight_rules.h"
#include "foundation/ztable.h"
#include "platform/db_catalog.h"
#include "platform/db_errors.h"
#include "platform/polish_collation.h"

#include <algorithm>

namespace dz {

QString PrimaryOrderText() {
  return PrimaryIndexCaption();
}

QString UnknownOrderText() {
  return QStringLiteral("Nieznany");
}

QString AutomaticOrderText() {
  return QStringLiteral("Automatyczne");
}

std::vector<OrderingItem> OrderingItems(const ZTable &table) {
  std::vector<OrderingItem> items;
  for (const IndexDef &index : table.tableDef().indexes) {
    if (index.name.isEmpty()) {
      // The item points at the table's own index definition, so it must not outlive that
      // definition.
      items.push_back({PrimaryOrderText(), &index});
      continue;
    }
    if (index.name.startsWith(QLatin1Char('@')) || index.name == QLatin1String("HighIndex"))
      continue;
    items.push_back({index.name, &index});
  }
  // The combo sorts its items.
  std::stable_sort(items.begin(), items.end(), [](const OrderingItem &a, const OrderingItem &b) {
    // The comparison gets pointers into these byte arrays, so they are named to live through the
    // call.
    const QByteArray x = a.text.toUtf8(), y = b.text.toUtf8();
    return ComparePolish({x.constData(), size_t(x.size())}, {y.constData(), size_t(y.size())}, false) < 0;
  });
  return items;
}

QString CurrentOrderingText(const ZTable &table, const std::vector<OrderingItem> &items) {
  if (table.indexName().isEmpty())
    return PrimaryOrderText();
  // Returns the item's spelling, not the table's, so the result equals one of the offered texts.
  for (const OrderingItem &item : items)
    if (SameNamePolish(item.text, table.indexName()))
      return item.text;
  return {};
}

void ApplyIndexName(ZTable &table, const QString &name) {
  // The captions are tested before any index name, so an index named like one of them cannot be
  // chosen here.
  if (name == UnknownOrderText())
    return;
  if (name == PrimaryOrderText()) {
    table.setIndexName(QString());
    return;
  }
  try {
    table.setIndexName(name);
  } catch (const DbError &e) {
    // An ordering removed since it was chosen: the table keeps its order.
    if (e.kind() != DbErrorKind::IndexMissing)
      throw;
  }
}

QString ComposeWindowFilter(const QString &base, const QString &rights, const QString &property,
                            const QString &window) {
  QString out;
  for (const QString &part : {base, rights, property, window}) {
    if (part.isEmpty())
      continue;
    // No blanks are needed, as parentheses stand on both sides: "A=1" and "B=2" give
    // "(A=1)AND(B=2)".
    if (!out.isEmpty())
      out += QStringLiteral("AND");
    // The parentheses keep an OR inside one part from reaching into the next.
    out += QLatin1Char('(') + part + QLatin1Char(')');
  }
  return out;
}

// A lone part comes back without parentheses, unlike in ComposeWindowFilter.
QString AndFilter(const QString &current, const QString &extra) {
  if (extra.isEmpty())
    return current;
  if (current.isEmpty())
    return extra;
  return QStringLiteral("(") + current + QStringLiteral(") AND (") + extra + QStringLiteral(")");
}

QString RightsFilterText(const ZTable &table) {
  if (table.RightsFilter.trimmed().isEmpty())
    return {};
  const TableDef &def = table.tableDef();
  // The three flags tell which of these columns the table has.
  const RightsCondition c = MakeRightsCondition(
      table.RightsFilter, def.findField(QStringLiteral("@I")) != nullptr,
      def.findField(QStringLiteral("@F7")) != nullptr, def.findField(QStringLiteral("@P")) != nullptr);
  // With no condition made, the rights filter itself serves as the text.
  return c.text.isEmpty() ? table.RightsFilter.trimmed() : c.text;
}

int RecordCountWithoutRights(const ZTable &table) {
  // The table layer keeps its rights condition beside the filter; a plain cursor over the same view
  // without that condition counts the rows it hides as well.
  struct Counter : Dataset {
    using Dataset::Dataset;
    void DropRightsCondition() { setExtraCondition({}); }
  } counter;
  counter.copySettingsFrom(table);
  // Must stand between the copying, which brings the condition along, and open(), so that the rows
  // are counted without it.
  counter.DropRightsCondition();
  counter.open();
  return counter.recordCount();
}

} // namespace dz
