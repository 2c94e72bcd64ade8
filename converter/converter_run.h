// The converter's run of the table layer and the data modules: one build with the main program,
// given the converter's profile. The run has no logon (user 0, no user log), no diagnostics, no
// beeps, no owner windows, no reference relations, and no rules of users, firms, their accounts,
// owners, contractors' checks or transfers' checks; no upgrade runs. Error boxes go to
// BIN/log.txt only when that file exists.
#pragma once

#include "data/kdm.h"
#include "data/przdm.h"
#include "data/tdm.h"
#include "foundation/settings.h"

#include <memory>

namespace dz {

// The program-wide settings of the converter's run (user, diagnostics, beeps, log).
void UseConverterRunProfile();

// What the modules need of a main window, of which the converter has none.
class ConverterShell : public TDMShell, public KDMShell, public PrzDMShell {
public:
  // No conditional message is ever silenced or asked here: the first answer stands.
  int ShowCondMessage(int number, const QString &text, int storage, int kind) override;
  bool AddressHistoryOn() const override { return false; }
};

// The converter's data modules, made in the order the contractors' and transfers' modules need
// (the central one first), and set as the run's DM, KDM and PrzDM for as long as they live.
class ConverterModules {
public:
  ConverterModules();
  ~ConverterModules();
  ConverterModules(const ConverterModules &) = delete;
  ConverterModules &operator=(const ConverterModules &) = delete;

  TDM &Dm() { return *dm_; }
  TKDM &Kdm() { return *kdm_; }
  TPrzDM &PrzDm() { return *przdm_; }

private:
  Settings settings_;
  ConverterShell shell_;
  std::unique_ptr<TDM> dm_;
  std::unique_ptr<TKDM> kdm_;
  std::unique_ptr<TPrzDM> przdm_;
};

} // namespace dz
