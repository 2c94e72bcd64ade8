/*
 * Puts the list print behind the hook shared by the list windows: the options dialog comes first,
 * then the window's rows are built as HTML for the preview. The handler keeps a reference to the
 * preview, so the hook must be removed before that window is freed.
 */
#include "app/list_print_command.h"

#include "app/global_instances.h"
#include "documents/ui/browse_window.h"
#include "foundation/progvars.h"
#include "lists/ui/lform.h"
#include "lists/ui/list_grid.h"
#include "lists/ui/list_print_hooks.h"
#include "platform/db_dataset.h"
#include "reports/ui/export_dialogs.h"
#include "reports/ui/prn_begin_dialog.h"
#include "reports/zest_html.h"
#include "shell/ui/transfer_main_window.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QVariant>

namespace dz {

namespace {

// The frames choice a window keeps for its next printout: off at first.
const char *const kFramesProperty = "dzListPrintFrames";

} // namespace

void InstallListPrint(TBrowseF &preview) {
  PrintHooks().printList = [&preview](TLForm &window) {
    ZTable *table = window.Table();
    if (table == nullptr || window.LGrid == nullptr)
      return;
    QStringList lines{window.windowTitle()};
    const QVariant kept = window.property(kFramesProperty);
    bool frames = kept.isValid() ? kept.toBool() : false;
    bool portrait = true;
    TPrnBeginF dialog(PMainF ? &PMainF->settings() : nullptr, &window);
    dialog.AskListPrintOptions(lines, frames, true, QFileInfo(table->tableName()).fileName(), portrait);
    // Stored before the result is looked at, so the value the dialog left in frames is kept after
    // a cancel too.
    window.setProperty(kFramesProperty, frames);
    if (dialog.result() != QDialog::Accepted)
      return;
    const QStringList header = ListPrintHeaderLines(lines, dialog.chkData->isChecked(), Vars().mainCurDate);
    // The callback copies portrait, a local of this handler, and writes it to the current page as
    // 0 for portrait or 1 for landscape.
    TZestHTML().ShowList(761, *table, GridListColumns(*window.LGrid), header, frames, portrait, preview,
                         [&preview, portrait] { preview.Page().Current().orientation = portrait ? 0 : 1; });
  };
}

void RemoveListPrint() {
  PrintHooks().printList = nullptr;
}

} // namespace dz
