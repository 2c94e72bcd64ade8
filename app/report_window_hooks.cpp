/*
 * Opens one shared report window from both the list windows and the query windows. It keeps the
 * main window and data module of the request that built it until it is removed.
 */
#include "app/report_window_hooks.h"

#include "app/global_instances.h"
#include "lists/ui/list_print_hooks.h"
#include "reports/ui/query_form.h"
#include "reports/ui/zestaw_window.h"
#include "shell/ui/main_window.h"

namespace dz {

namespace {

TZestawF *ZestawF = nullptr;

TZestawF &MadeReportWindow(TMainF &main, TDM &dm) {
  if (ZestawF == nullptr) {
    ZestawF = new TZestawF(dm, main.settings(), RDM);
    // BrowseF is read at each call, so a preview made or freed later is followed.
    ZestawF->Preview = []() -> DocumentPreview * { return BrowseF; };
  }
  return *ZestawF;
}

} // namespace

void InstallReportWindow(TMainF &main, TDM &dm) {
  PrintHooks().showReports = [&main, &dm](TLForm &window) {
    MadeReportWindow(main, dm).ShowForListForm(window);
  };
  QueryHooks().showReports = [&main, &dm](T_frmQueryForm &window) {
    MadeReportWindow(main, dm).ShowForQueryForm(window);
  };
}

void RemoveReportWindow() {
  // Both hooks go before the window is deleted, so neither can reach it or build it anew.
  PrintHooks().showReports = nullptr;
  QueryHooks().showReports = nullptr;
  delete ZestawF;
  ZestawF = nullptr;
}

} // namespace dz
