// The main window's calculator key: Ctrl+F3 starts the desktop's calculator.
#include "shell/ui/main_window.h"

#include "foundation/messages.h"

#include <QProcess>
#include <QShortcut>
#include <QStandardPaths>

namespace dz {

namespace {

// Calculators of the common Linux desktops, the desktop's own first.
const char *const kCalculators[] = {"gnome-calculator", "kcalc",         "mate-calc",
                                    "galculator",       "qalculate-gtk", "xcalc"};

} // namespace

void TMainF::CreateCalculatorCommand() {
  auto *shortcut = new QShortcut(QKeySequence(Qt::ControlModifier | Qt::Key_F3), this);
  shortcut->setObjectName(QStringLiteral("CtrlF3Calculator"));
  connect(shortcut, &QShortcut::activated, this, [this] { RunCalculator(); });
}

void TMainF::RunCalculator() {
  for (const char *name : kCalculators) {
    const QString program = QStandardPaths::findExecutable(QString::fromLatin1(name));
    if (!program.isEmpty() && QProcess::startDetached(program, {}))
      return;
  }
  ErrorMsg(QStringLiteral("Uruchomienie kalkulatora jest niemożliwe."));
}

} // namespace dz
