/*
 * Puts one guarded callback behind both a menu action and the window's first extra button, and
 * switches the two off while a download runs. The constructor does all the wiring, and the
 * download watch it creates holds a pointer to this object, which therefore must stay at its
 * address.
 */
#include "imports/ui/library_update_command.h"

#include "foundation/ui/command_guards.h"
#include "lists/ui/lform.h"

#include <QAction>
#include <QMenu>
#include <QStyle>
#include <QToolButton>

namespace dz {

LibraryUpdateCommand::LibraryUpdateCommand(TLForm &window, const QString &actionName, const QString &text,
                                           bool buttonAlwaysEnabled, std::function<void()> run) {
  action_ = new QAction(window.style()->standardIcon(QStyle::SP_BrowserReload), text, &window);
  action_->setObjectName(actionName);
  action_->setToolTip(text);
  auto guarded = [&window, run = std::move(run)] { Guarded(&window, run); };
  QObject::connect(action_, &QAction::triggered, &window, guarded);
  window.Tools.extraUsed[0] = true;
  window.Tools.extraAlwaysEnabled[0] = buttonAlwaysEnabled;
  QToolButton *button = window.ExtraButtons[0];
  button->setIcon(action_->icon());
  button->setToolTip(text);
  QObject::connect(button, &QToolButton::clicked, &window, guarded);
  watch_ = std::make_unique<DownloadWatch>([this, button](bool running) {
    action_->setEnabled(!running);
    if (running) {
      // Remembered at the start of a download, so a button that was off before it does not come
      // back enabled.
      buttonWasEnabled_ = button->isEnabled();
      button->setEnabled(false);
    } else {
      button->setEnabled(buttonWasEnabled_);
    }
  });
  // In an empty menu this is null, and both inserts then append, still action first and separator
  // second.
  QAction *first = window.GridPopupMenu->actions().value(0);
  window.GridPopupMenu->insertAction(first, action_);
  separator_ = window.GridPopupMenu->insertSeparator(first);
}

} // namespace dz
