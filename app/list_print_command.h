// "Lista" of every list window: the list print options, then the window's rows as an HTML list in
// the preview.
#pragma once

namespace dz {

class TBrowseF;

void InstallListPrint(TBrowseF &preview);
void RemoveListPrint();

} // namespace dz
