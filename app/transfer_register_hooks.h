// What the transfer register runs from the printing and bank-export layers: the printer families of
// the transfer printout, the first-print notice, the print parameters and the bank export.
#pragma once

namespace dz {

class TPrzDM;

void InstallTransferPrintAndExport(TPrzDM &przdm);
void RemoveTransferPrintAndExport();

} // namespace dz
