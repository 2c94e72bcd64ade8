// What the program's main window does after its data were converted or restored from an archive.
#include "shell/ui/transfer_main_window.h"

#include "data/seed_set.h"
#include "data/tdm.h"
#include "foundation/paths.h"
#include "foundation/progvars.h"
#include "platform/error.h"
#include "printing/print_config.h"
#include "shell/converter_launch.h"
#include "shell/default_layouts.h"

namespace dz {

void TPMainF::AfterConversion() {
  AfterDataReplaced(false, ConvertedDataVersion);
}

void TPMainF::AfterRestore() {
  AfterDataReplaced(true, settings().ReadProgramString(QStringLiteral("Ogólne"), QStringLiteral("Wersja"),
                                                       QStringLiteral("wersja nieznana")));
}

void TPMainF::AfterDataReplaced(bool restore, const QString &dataVersion) {
  settings().WriteUserBool(TPrintPrzelCfg::kBaseSection, QStringLiteral("ShowPrintConfigMessage"), 1, false);
  if (DM != nullptr) {
    DM->RefreshBanks(restore);
    DM->RefreshTaxOffices(restore);
  }
  // Data restored from an archive made before the defaults shipped have none in their BIN.
  if (!Vars().MainDir.isEmpty())
    AddMissingDefaultLayouts(SeedDirectory(), ResolvePathNoCase(Vars().MainDir, QStringLiteral("BIN")));
  try {
    ApplyDefaultLayouts(true, true);
  } catch (const Error &) {
    // A database without default layouts keeps the user's own; the converted data are in place
    // and the rest must still run.
  }
  DefaultToolbars();
  // The own documents are those of the files now in place.
  BuildDocumentsMenu();
  if (DM != nullptr && ReportColumnsNeedConversion(dataVersion))
    DM->ConvertReportColumns();
}

} // namespace dz
