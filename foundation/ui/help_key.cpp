/*
 * Runs the help for F1 under Guarded; the context overload wraps CallHelp and hands it to the
 * first.
 */
#include "foundation/ui/help_key.h"

#include "foundation/help.h"
#include "foundation/ui/command_guards.h"

#include <QKeyEvent>
#include <QWidget>

namespace dz {

bool HelpKey(QKeyEvent *event, QWidget *dialog, const std::function<void()> &help) {
  // The keypad flag is masked out and does not count as a modifier.
  if (event->key() != Qt::Key_F1 || (event->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
    return false;
  event->accept();
  if (help)
    Guarded(dialog, help);
  return true;
}

bool HelpKey(QKeyEvent *event, QWidget *dialog, int context) {
  return HelpKey(event, dialog, [context] { CallHelp(HelpContext, context); });
}

} // namespace dz
