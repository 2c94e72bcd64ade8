// "Makiety dokumentów" of the main window: the template manager over the registry of the run.
#pragma once

namespace dz {

void InstallTemplateManager();
void RemoveTemplateManager();

} // namespace dz
