// The firm rules bound to the central data module: its FIRM.DB cursors and the tables that hang on
// a firm, and its routines behind the rules' hooks (lowest free number, firm folders, closing a
// folder's tables, structure upgrades). The main window fills the one hook that is its own, saving
// and closing its list windows, through FirmRules::hooks() once it exists.
#pragma once

#include "data/firm_rules.h"

#include <memory>

namespace dz {

class TDM;

FirmRules::Tables FirmTablesOf(TDM &dm);
FirmRules::Hooks FirmHooksOf(TDM &dm);
// The rules made for the module and installed on its tables; they must live as long as the module.
std::unique_ptr<FirmRules> MakeFirmRules(TDM &dm);

} // namespace dz
