// The transfer register's own print configuration as the register sees it. The parameters of one
// transfer kind belong to the printing layer above the list windows; the register holds them
// through this interface, made by the factory the program installs, and reads only what its
// record page shows. The printouts take the whole object back from the register.
#pragma once

#include <functional>
#include <memory>

namespace dz {

class TransferPrintConfig {
public:
  virtual ~TransferPrintConfig() = default;
  // The parameters of kind 0 ordinary, 1 tax or 2 ZUS over the base section "Veririv"; the user's
  // own values count only with `perUser`.
  virtual void Load(int kind, bool perUser) = 0;
  // Whether a Load has run (before it every parameter is zero).
  virtual bool Loaded() const = 0;
  // "SlownieWSkrocie": the amount in words in digit syllables.
  virtual bool AmountInWordsShort() const = 0;
  // "PelnyTypWydruku" (the whole form on blank paper) and "RodzajNadruku" (the layout number): the
  // two that choose the printer family.
  virtual bool FullPrint() const = 0;
  virtual int Layout() const = 0;
  // Stores the parameters as they are now.
  virtual void Save() = 0;
};

// The maker of the register's configuration object; without one the register has none (full
// words, nothing loaded).
std::function<std::unique_ptr<TransferPrintConfig>()> &TransferPrintConfigFactory();

} // namespace dz
