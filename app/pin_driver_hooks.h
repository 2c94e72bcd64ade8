// The printer-driver register of the dot-matrix settings ("Sterowniki drukarek").
#pragma once

namespace dz {

class TDM;

void InstallPinDriverHooks(TDM &dm);
void RemovePinDriverHooks();

} // namespace dz
