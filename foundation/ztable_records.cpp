// The points where record identifiers, the own order, use counts of referenced rows, remembered
// current rows and the copy buffer join the table's event work. A table without the columns "@I",
// "@J" and "@UC" and without registered references needs none of it; each point does its part
// once that work exists for the table.
#include "foundation/ztable.h"

#include "platform/error.h"

namespace dz {

void ZTable::ClearReferenceValues() {}
void ZTable::NoteOwnOrderAtInsert() {}
void ZTable::ComputeMaxId() {}
void ZTable::PasteBuffer() {}
void ZTable::AssignNewId() {}
void ZTable::NoteOwnOrderAtEdit() {}
void ZTable::SaveReferenceValues() {}
void ZTable::PlaceOwnOrder() {}
void ZTable::UpdateReferenceCounts() {}
void ZTable::ShiftOwnOrder() {}
bool ZTable::RowInUse() {
  return false;
}
void ZTable::RefuseDeleteInUse() {
  throw Abort();
}
void ZTable::ReleaseReferenceCounts() {}
void ZTable::InitOwnOrder() {}
void ZTable::RestoreCurrentIde() {}
void ZTable::StoreCurrentIde() {}
void ZTable::CreateBuffer() {}

} // namespace dz
