// The list window's selection dialog: the keypad + and - and the "Filtr" button and menu item.
#include "lists/ui/lform.h"
#include "lists/ui/selection_dialog.h"

#include <QToolButton>

namespace dz {

void TLForm::OpenSelectionDialog(int mode) {
  if (!table_ || !table_->isOpen())
    return;
  TQueryF *dialog = TQueryF::Instance();
  dialog->ListForm = this;
  QToolButton *button = ToolButtons[QueryBtn];
  // The button stays down while its dialog runs.
  const bool hold = mode == 2 && button;
  if (hold)
    button->setDown(true);
  struct Release {
    QToolButton *b;
    ~Release() {
      if (b)
        b->setDown(false);
    }
  } release{hold ? button : nullptr};
  dialog->Execute(mode);
  UpdateButtons();
}

} // namespace dz
