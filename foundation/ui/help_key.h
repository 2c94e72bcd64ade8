// The dialogs' help key: F1 without modifiers opens the dialog's help topic; a failure of the
// help is reported like any command's. Called first in a dialog's keyPressEvent.
#pragma once

#include <functional>

class QKeyEvent;
class QWidget;

namespace dz {

// True when the key was the help key: the topic was asked for through `help` and the key is used.
bool HelpKey(QKeyEvent *event, QWidget *dialog, const std::function<void()> &help);
// The topic `context` through the program's help (CallHelp).
bool HelpKey(QKeyEvent *event, QWidget *dialog, int context);

} // namespace dz
