/*
 * Reorders rows by rewriting the dragged row's "@J". MoveDraggedRow repeats none of the checks in
 * RowDragAllowed, so a caller has to ask that first.
 */
#include "lists/own_order_drag.h"

#include "foundation/table_helpers.h"
#include "platform/db_catalog.h"
#include "platform/polish_collation.h"

namespace dz {

bool RowDragOffered(const ZTable &table) {
  return table.isOpen() && table.HasJ() && SameNamePolish(table.indexName(), OwnOrderIndexName());
}

bool RowDragAllowed(ZTable &table) {
  if (!RowDragOffered(table) || table.isEmpty())
    return false;
  if (table.RightsApply() && (!table.CanEdit || !table.CanInsert))
    return false;
  // A second row on either side of the current one, seen without moving the cursor.
  const auto none = [](qint64) {};
  // Both sides count because the current row may be first or last: with two rows the sum is 0 + 1.
  return table.visitRowsBeside(true, 1, none) + table.visitRowsBeside(false, 1, none) > 0;
}

void MoveDraggedRow(ZTable &table, int draggedId, int distance) {
  ZTable::DisableGuard detached(table, 0);
  ZTable::SilentGuard silent(table);
  if (!table.RefreshAndLocate(QStringLiteral("@I"), {draggedId}))
    return;
  table.moveBy(distance);
  const int place = table.fieldByName(QStringLiteral("@J")).asInteger();
  // The cursor stands on the target row here; without returning, the edit would change that row
  // instead.
  if (!table.RefreshAndLocate(QStringLiteral("@I"), {draggedId}))
    return;
  EditWithRetry(table);
  table.fieldByName(QStringLiteral("@J")).setInteger(place);
  PostChecked(table);
}

} // namespace dz
