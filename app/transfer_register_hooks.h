// What the transfer register takes from the program above it: the one print dialog and the main
// window's page footer; and the settling, once the program has started, of the bank exports an
// earlier run left unfinished.
#pragma once

namespace dz {

void InstallTransferRegisterHooks();
void RemoveTransferRegisterHooks();

} // namespace dz
