#include "app/zest_sql_hooks.h"

#include "app/global_instances.h"
#include "foundation/paths.h"
#include "foundation/progvars.h"
#include "reports/ui/zest_sql_window.h"
#include "shell/startup.h"
#include "shell/ui/transfer_main_window.h"

namespace dz {

void InstallZestSqlWindow() {
  TMainF::ZestSqlFactory = [](QWidget *parent) -> QWidget * {
    auto *window = new TfrmZestSQL(parent);
    window->RightsFilterOf = [](const QString &outName) {
      return RDM != nullptr ? RDM->UserTableFilter(Vars().UserNo, outName) : QString();
    };
    window->saveBeforeExecMarker = RootMarkerFile(QStringLiteral("SQLSaveBeforeExec.not"));
    return window;
  };
  QueryFormHooks &h = QueryHooks();
  h.preview = []() -> DocumentPreview * { return BrowseF; };
  h.settings = []() -> Settings * { return PMainF != nullptr ? &PMainF->settings() : nullptr; };
  // "Zestawienia" (the report window over the query window's rows) is installed with the report
  // window (app/report_window_hooks.cpp).
}

} // namespace dz
