// The print configuration of the transfer register: TPrintPrzelCfg behind the register's interface.
#pragma once

#include "lists/transfer_print_config_hook.h"
#include "printing/print_config.h"

namespace dz {

// Forwards to Cfg and keeps no copies, so the register sees changes made directly through the
// public Cfg at once.
class TransferPrintCfg : public TransferPrintConfig {
public:
  explicit TransferPrintCfg(Settings &settings) : Cfg(settings) {}
  void Load(int kind, bool perUser) override { Cfg.Load(kind, TPrintPrzelCfg::kBaseSection, perUser); }
  // A non-empty section name is the sign of a loaded configuration.
  bool Loaded() const override { return !Cfg.Section().isEmpty(); }
  bool AmountInWordsShort() const override { return Cfg.SlownieWSkrocie; }
  bool FullPrint() const override { return Cfg.PelnyTypWydruku; }
  int Layout() const override { return Cfg.RodzajNadruku; }
  void Save() override { Cfg.Save(); }

  TPrintPrzelCfg Cfg;
};

} // namespace dz
