// The preview's mail and save-all commands: "Wyślij jako e-mail" (SendBtnClick), "Wyślij jako
// e-mail do poszczególnych kontrahentów" (SendAllBtnClick) and "Zapisz na dysku wszystkie
// dokumenty" (miSaveAllClick), each opening its form on the preview's document.
#pragma once

namespace dz {

class TBrowseF;

void InstallMailCommands(TBrowseF &preview);
void RemoveMailCommands(TBrowseF &preview);

} // namespace dz
