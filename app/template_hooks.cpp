/*
 * Owns the registry of document templates and prints from it, reached by the main window and the
 * list windows through callback slots. InstallTemplateHooks fills the slots, after which the main
 * window's loader and freer slots run LoadRegistry and FreeRegistry. The registry is held in a
 * static here, while ZMLObjF is the plain pointer that printing and the manager test for null.
 * Declaring the table tags waits for the first print or opening of the manager. The data modules
 * are captured by reference and must outlive the hooks.
 */
#include "app/template_hooks.h"

#include "app/global_instances.h"
#include "data/kdm.h"
#include "data/przdm.h"
#include "data/tdm.h"
#include "documents/program_template_data.h"
#include "documents/ui/kind_pictures.h"
#include "documents/ui/zml_manager_window.h"
#include "documents/ui/zml_template_menu.h"
#include "documents/zml_registry.h"
#include "lists/ui/lform.h"
#include "lists/ui/list_print_hooks.h"
#include "platform/error.h"
#include "shell/ui/transfer_main_window.h"

#include <functional>
#include <memory>

namespace dz {

namespace {

constexpr int kContractorCard = 800;

std::unique_ptr<TZMLObjF> &Registry() {
  static std::unique_ptr<TZMLObjF> registry;
  return registry;
}

// The table tags, declared before the registry's first rendering: opening the firm, transfer and
// contractor tables at logon would run their open-time checks and questions before the user asked
// for any of them.
std::function<void()> &PendingTags() {
  static std::function<void()> pending;
  return pending;
}

// Runs the waiting declaration at most once per loaded registry. The slot is emptied before the
// call, explicitly because a moved-from function has no defined content, so a nested call finds
// nothing to do.
void DeclarePendingTags() {
  if (std::function<void()> declare = std::move(PendingTags())) {
    PendingTags() = nullptr;
    declare();
  }
}

// Without a main window there are no settings to read, and the defaults of ZmlFontTags stand.
ZmlFontTags UserFontTags() {
  ZmlFontTags fonts;
  if (PMainF == nullptr)
    return fonts;
  const Settings &s = PMainF->settings();
  const QString section = QStringLiteral("ZML");
  fonts.AON = s.ReadUserString(section, QStringLiteral("AON"), 1, fonts.AON);
  fonts.AOF = s.ReadUserString(section, QStringLiteral("AOF"), 1, fonts.AOF);
  fonts.SON = s.ReadUserString(section, QStringLiteral("SON"), 1, fonts.SON);
  fonts.SOF = s.ReadUserString(section, QStringLiteral("SOF"), 1, fonts.SOF);
  return fonts;
}

void FreeRegistry() {
  // The waiting declaration holds a plain pointer to the registry, so it is dropped first.
  PendingTags() = nullptr;
  // Moved into a local so that the slot is empty and ZMLObjF cleared before the destructor runs at
  // the end of the function.
  std::unique_ptr<TZMLObjF> registry = std::move(Registry());
  if (ZMLObjF == registry.get())
    ZMLObjF = nullptr;
}

void LoadRegistry(TDM &dm, TKDM &kdm, TPrzDM &przdm) {
  FreeRegistry();
  auto registry = std::make_unique<TZMLObjF>(UserFontTags());
  // BrowseF is read at each call, so a preview window made after loading is found too.
  registry->Preview = []() -> DocumentPreview * { return BrowseF; };
  const TemplateTables tables{&dm.FirmT, &przdm.NPrzelewT, &kdm.KontrT};
  registry->RegisterDataKind(1, 1);
  for (const int kind : {2, 8, 37})
    registry->RegisterDataKind(kind, 3, DataKindPicture(kind));
  // The callback gets a plain pointer, as it is handed to the very registry it points to.
  registry->SetBindData([r = registry.get(), tables](const QStringList &lines, const DataKindSet &kinds) {
    BindTemplateData(*r, tables, lines, kinds);
  });
  registry->SetCondMessages({[](int number, const QString &text) {
                               return PMainF ? PMainF->ShowCondMessage(number, text, 1, 0) : 1;
                             },
                             [](int number) {
                               if (PMainF)
                                 PMainF->ReenableCondMessage(number, 1);
                             }});
  RegisterTemplateDocuments(*registry, tables);
  registry->LoadOwnDocuments();
  // Runs after this function has returned, so tables is copied; its pointers still lead into the
  // data modules.
  PendingTags() = [r = registry.get(), tables, &dm] {
    {
      // FirmT is closed again only when EnsureOpen returned true; otherwise it stays as it was.
      const bool opened = dm.FirmT.EnsureOpen();
      r->DeclareTableTags(2, dm.FirmT);
      if (opened)
        dm.FirmT.close();
    }
    DeclareTemplateTags(*r, tables);
  };
  // Published last: an exception while loading leaves ZMLObjF null and destroys the unfinished
  // registry.
  ZMLObjF = registry.get();
  Registry() = std::move(registry);
}

void PrepareItem(QAction *item, int number, std::function<void()> print) {
  PrepareDocumentItem(ZMLObjF, item, number, std::move(print));
}

} // namespace

void PrintTemplateDocument(int number) {
  if (ZMLObjF == nullptr)
    return;
  DeclarePendingTags();
  const QString file = ZMLObjF->RenderDocument(number, QString(), true);
  if (file.isEmpty())
    return;
  const int flags = ZMLObjF->HeaderFooterMode(number);
  if (BrowseF != nullptr)
    BrowseF->ShowDocument(number, 1, file, uint16_t(flags));
}

void InstallTemplateHooks(TDM &dm, TKDM &kdm, TPrzDM &przdm) {
  ListPrintHooks &hooks = PrintHooks();
  hooks.showOwnDocument = [](int number, TLForm &) { PrintTemplateDocument(number); };
  hooks.fillTemplateMenu = PrepareItem;
  hooks.contractorCard = [](TLForm &) { PrintTemplateDocument(kContractorCard); };
  // The list hooks above are set even without a main window; printing through them then does
  // nothing while ZMLObjF is null.
  if (PMainF == nullptr)
    return;
  PMainF->TemplatesLoader = [&dm, &kdm, &przdm] { LoadRegistry(dm, kdm, przdm); };
  PMainF->TemplatesFreer = FreeRegistry;
  PMainF->DocumentPrinter = PrintTemplateDocument;
  PMainF->DocumentItemPreparer = PrepareItem;
  // "Makiety dokumentów": the template manager over the registry of the run.
  PMainF->SetTemplateManager([] {
    if (ZMLObjF == nullptr)
      throw Error(QStringLiteral("Makiety dokumentów nie są wczytane."));
    // The previews and the editor's check know every table tag.
    DeclarePendingTags();
    auto *window = new TZMLObjForm(*ZMLObjF);
    // Written templates can change the menu, so it is rebuilt; PMainF is tested again because this
    // runs later.
    window->DocumentsWritten = [] {
      if (PMainF != nullptr)
        PMainF->BuildDocumentsMenu();
    };
    window->ShowModalOnce();
  });
}

void RemoveTemplateHooks() {
  ListPrintHooks &hooks = PrintHooks();
  hooks.showOwnDocument = nullptr;
  hooks.fillTemplateMenu = nullptr;
  hooks.contractorCard = nullptr;
  if (PMainF != nullptr) {
    // Called before the slots are cleared, while TemplatesFreer can still be reached.
    PMainF->FreeTemplates();
    PMainF->TemplatesLoader = nullptr;
    PMainF->TemplatesFreer = nullptr;
    PMainF->DocumentPrinter = nullptr;
    PMainF->DocumentItemPreparer = nullptr;
    PMainF->SetTemplateManager(nullptr);
  }
  // Covers the case without a main window; after an earlier release it finds an empty slot and
  // does nothing.
  FreeRegistry();
}

} // namespace dz
