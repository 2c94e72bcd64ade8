// The converter's run of the data modules.
#include "converter/converter_run.h"

#include "foundation/messages.h"
#include "foundation/progvars.h"
#include "foundation/user_log.h"

namespace dz {

void UseConverterRunProfile() {
  SetCurrentUserNo(0);
  Vars().DiagnosticsOn = false;
  SetMessageBeepHook([](MsgKind) { return false; });
  SetCommonLogOnlyWhenPresent(true);
}

int ConverterShell::ShowCondMessage(int number, const QString &text, int storage, int kind) {
  (void)number;
  (void)text;
  (void)storage;
  (void)kind;
  return 1;
}

ConverterModules::ConverterModules() {
  UseConverterRunProfile();
  dm_ = std::make_unique<TDM>(settings_, shell_, TableProfile::Converter);
  kdm_ = std::make_unique<TKDM>(*dm_, settings_, shell_, TableProfile::Converter);
  przdm_ = std::make_unique<TPrzDM>(*dm_, *kdm_, settings_, shell_, TableProfile::Converter);
  DM = dm_.get();
  KDM = kdm_.get();
  PrzDM = przdm_.get();
  // The converter posts and deletes without asking.
  kdm_->KontrT.BeforePostConfirmation = false;
  kdm_->KontrT.BeforeDeleteConfirmation = false;
  dm_->FirmT.BeforePostConfirmation = false;
}

ConverterModules::~ConverterModules() {
  // Each module clears its global as it goes; the dependent ones first.
  przdm_.reset();
  kdm_.reset();
  dm_.reset();
}

} // namespace dz
