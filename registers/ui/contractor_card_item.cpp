// The contractors window's "Pełne dane &kontrahenta": the contractor card (document 800) printed
// through the hooks the program installs.
#include "lists/ui/list_print_hooks.h"
#include "registers/ui/contractor_window.h"

#include "foundation/ui/command_guards.h"

#include <QAction>

namespace dz {

namespace {
constexpr int kContractorCard = 800;
}

void TKontrF::PrepareContractorCard() {
  const ListPrintHooks &hooks = PrintHooks();
  const bool ready = bool(hooks.contractorCard) && bool(hooks.fillTemplateMenu);
  miPelneDaneKontrahenta->setEnabled(ready);
  if (!ready)
    return;
  hooks.fillTemplateMenu(miPelneDaneKontrahenta, kContractorCard, [this] {
    Guarded(this, [this] {
      if (PrintHooks().contractorCard)
        PrintHooks().contractorCard(*this);
    });
  });
}

} // namespace dz
