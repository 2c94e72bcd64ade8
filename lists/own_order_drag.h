// Row reordering by dragging in a list ordered by "Własne ułożenie": whether a drag may start,
// and the move at its end (the dragged row takes the own-order place of the row it was dropped
// on; the table layer shifts the rows between).
#pragma once

#include "foundation/ztable.h"

namespace dz {

// Dragging is offered at all: the table has "@J" and is ordered by "Własne ułożenie".
bool RowDragOffered(const ZTable &table);
// A drag that is offered may start: two rows at least, and the edit and insert rights on the table.
bool RowDragAllowed(ZTable &table);
// Moves the row with "@I" draggedId to the place `distance` rows away in the view (forward when
// positive). Runs detached from the window and silent; both come back whatever happens.
void MoveDraggedRow(ZTable &table, int draggedId, int distance);

} // namespace dz
