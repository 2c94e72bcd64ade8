/*
 * Connects the firm rules to the central data module. FirmTablesOf lends them pointers to the
 * module's tables, FirmHooksOf wraps its routines in closures, and MakeFirmRules builds the rules
 * from both and installs them. The pointers and captured references reach into the module, so it
 * must outlive the rules.
 */
#include "data/firm_wiring.h"

#include "data/tdm.h"
#include "foundation/folder_databases.h"
#include "platform/db_database.h"
#include "platform/error.h"

namespace dz {

FirmRules::Tables FirmTablesOf(TDM &dm) {
  FirmRules::Tables t;
  t.firms = &dm.FirmT;
  t.firmsTmp = &dm.tblFirmTMP;
  t.countries = &dm.tblKraj;
  t.taxOffices = &dm.UrzSkarbT;
  t.bankAccounts = &dm.BankAccT;
  t.owners = &dm.OwnerT;
  t.placeAddresses = &dm.tblADRMPD;
  return t;
}

FirmRules::Hooks FirmHooksOf(TDM &dm) {
  FirmRules::Hooks h;
  h.firstFreeId = [](Dataset &ds) { return TDM::FirstFreeId(ds); };
  h.prepareFirmFolder = [&dm](Dataset &ds) { dm.PrepareFirmFolder(ds); };
  h.closeTablesInFolder = [](const QString &folder) { TDM::CloseTablesInFolder(folder); };
  h.addMissingColumn = [&dm](ZTable &t, const FirmColumnUpgrade &c) {
    // The type of the fill value picks the routine: null adds an empty column, a logical or whole
    // number goes to its own filler, and money gets a separate UPDATE.
    if (c.fill.isNull()) {
      dm.AddMissingField(t, c.name, false, c.size, c.typeCode);
    } else if (c.fill.typeId() == QMetaType::Bool) {
      dm.AddMissingBoolField(c.fill.toBool(), t, false, c.size, c.typeCode, c.name);
    } else if (c.typeCode == ftCurrency) {
      // An amount is filled in its own units, not as a bare integer.
      if (dm.AddMissingField(t, c.name, false, c.size, c.typeCode)) {
        // This UPDATE overwrites every row, so it runs only when AddMissingField answered true.
        try {
          FolderDatabase(CommonFolder())
              .exec(QStringLiteral("UPDATE %1 SET %2 = ?")
                        .arg(QuoteIdentifier(t.tableName()), QuoteIdentifier(c.name)),
                    {c.fill});
        } catch (const Error &) {
          // The column stays empty, as a failed filling of any added column does.
        }
      }
    } else {
      dm.AddMissingIntField(c.fill.toInt(), t, false, c.size, c.typeCode, c.name);
    }
  };
  return h;
}

std::unique_ptr<FirmRules> MakeFirmRules(TDM &dm) {
  auto rules = std::make_unique<FirmRules>(dm.settings(), FirmTablesOf(dm), FirmHooksOf(dm));
  rules->Install();
  return rules;
}

} // namespace dz
