/*
 * Holds one program-wide maker, empty until a caller assigns it through the returned reference.
 */
#include "lists/transfer_print_config_hook.h"

namespace dz {

std::function<std::unique_ptr<TransferPrintConfig>()> &TransferPrintConfigFactory() {
  static std::function<std::unique_ptr<TransferPrintConfig>()> factory;
  return factory;
}

} // namespace dz
