/*
 * Points a static hook at a function that shows the driver register modally; the data module must
 * outlive it.
 */
#include "app/pin_driver_hooks.h"

#include "documents/ui/pin_drivers_window.h"
#include "shell/ui/pin_print_settings_window.h"

namespace dz {

void InstallPinDriverHooks(TDM &dm) {
  TfrmIglowo::ShowPinDrivers = [dm = &dm](QWidget *) {
    TLPRForm *window = new TfrmPinDrivers(dm);
    TLPRForm::ShowModalOnPageAndNil(window, 0);
  };
}

void RemovePinDriverHooks() {
  TfrmIglowo::ShowPinDrivers = nullptr;
}

} // namespace dz
