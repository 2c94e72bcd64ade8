/*
 * Gives the main window the action that opens the template manager, and takes it away again.
 * ZMLObjF is read when the action runs, not at installation, so a registry loaded later is found;
 * with none loaded the action throws an Error.
 */
#include "app/template_manager.h"

#include "app/global_instances.h"
#include "app/template_hooks.h"
#include "documents/ui/zml_manager_window.h"
#include "documents/zml_registry.h"
#include "platform/error.h"
#include "shell/ui/transfer_main_window.h"

namespace dz {

void InstallTemplateManager() {
  if (PMainF == nullptr)
    return;
  PMainF->SetTemplateManager([] {
    if (ZMLObjF == nullptr)
      throw Error(QStringLiteral("Makiety dokumentów nie są wczytane."));
    // The previews and the editor's check know every table tag.
    DeclarePendingTemplateTags();
    auto *window = new TZMLObjForm(*ZMLObjF);
    window->DocumentsWritten = [] {
      if (PMainF != nullptr)
        PMainF->BuildDocumentsMenu();
    };
    window->ShowModalOnce();
  });
}

void RemoveTemplateManager() {
  if (PMainF != nullptr)
    PMainF->SetTemplateManager(nullptr);
}

} // namespace dz
