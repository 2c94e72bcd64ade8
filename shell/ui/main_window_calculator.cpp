// The main window's calculator key: Ctrl+F3 starts the desktop's calculator (RunCalculator).
#include "shell/ui/main_window.h"

#include <QShortcut>

namespace dz {

void TMainF::CreateCalculatorCommand() {
  auto *shortcut = new QShortcut(QKeySequence(Qt::ControlModifier | Qt::Key_F3), this);
  shortcut->setObjectName(QStringLiteral("CtrlF3Calculator"));
  connect(shortcut, &QShortcut::activated, this, [this] { RunCalculator(); });
}


} // namespace dz
