// The contractors window's "Koperty": the envelope dialog, then one envelope per row in the preview.
#pragma once

namespace dz {

class TBrowseF;

void InstallEnvelopes(TBrowseF &preview);
void RemoveEnvelopes();

} // namespace dz
