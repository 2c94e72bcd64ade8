// The points where record identifiers, the own order and the use counts of referenced rows join the
// table's event work inside the row's own transaction. The rest of that work lives in
// record_ids.cpp (identifiers, own order), references.cpp (use counts) and zbuffer.cpp
// (remembered rows, copy buffer).
#include "foundation/ztable.h"

namespace dz {

void ZTable::doWithinPost(qint64 rowid) {
  if (ownOrderShifting_)
    return;
  ApplyOwnOrder(rowid);
  ApplyReferenceCounts(false);
  if (WithinPost && !silent_ && !silentPost_)
    WithinPost(*this, rowid);
}

void ZTable::doWithinDelete(qint64 rowid) {
  if (releasePending_) {
    releasePending_ = false;
    ApplyReferenceCounts(true);
  }
  if (WithinDelete && !silent_)
    WithinDelete(*this, rowid);
}

} // namespace dz
