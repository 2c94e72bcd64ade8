// The converter wizard's page frame.
#include "converter/ui/wizard_page.h"

#include "converter/ui/start_page.h"
#include "foundation/progvars.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QScreen>

namespace dz {

// Builds the frame that the wizard's pages share: a fixed-size dialog window that centres itself
// at its first showing only and then calls PageShown. Keys that reach the page go through
// PressDefaultButton, and a close is decided by ConverterPageCloseQuery with the page's
// askOnClose_. next_ may still be null when a key arrives, which the key handling allows for.
ConverterWizardPage::ConverterWizardPage(QWidget *parent)
    : QWidget(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint) {
  setWindowTitle(QStringLiteral("Migrater"));
}

void ConverterWizardPage::SetProgramCaption() {
  setWindowTitle(Vars().ProductPrefix + QStringLiteral(" w.") + Vars().ProgramVersion);
}

bool PressDefaultButton(QWidget *page, QKeyEvent *event, QPushButton *defaultButton) {
  if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter)
    return false;
  // The Enter of the numeric keypad carries KeypadModifier, so that flag alone is let through;
  // Enter with Ctrl, Shift or Alt is not used here.
  if (event->modifiers() & ~Qt::KeypadModifier)
    return false;
  QPushButton *button = qobject_cast<QPushButton *>(page->focusWidget());
  // Focus on another kind of control, or on a hidden or disabled button, falls back to the default
  // button, which must pass the same test.
  if (button == nullptr || !button->isVisibleTo(page) || !button->isEnabled())
    button = defaultButton;
  if (button == nullptr || !button->isVisibleTo(page) || !button->isEnabled())
    return false;
  button->click();
  return true;
}

QPushButton *ConverterWizardPage::AddButton(QHBoxLayout *row, const QString &text) {
  auto *button = new QPushButton(text);
  row->addWidget(button);
  return button;
}

void ConverterWizardPage::AddNavigationRow(QBoxLayout *layout) {
  auto *buttons = new QHBoxLayout;
  buttons->addStretch();
  back_ = AddButton(buttons, QStringLiteral("<< &Cofnij"));
  next_ = AddButton(buttons, QStringLiteral("&Dalej >>"));
  close_ = AddButton(buttons, QStringLiteral("&Zakończ"));
  next_->setDefault(true);
  layout->addLayout(buttons);
  // close() runs closeEvent, so this button cannot skip the closing question.
  connect(close_, &QPushButton::clicked, this, [this] { close(); });
}

void ConverterWizardPage::showEvent(QShowEvent *event) {
  QWidget::showEvent(event);
  if (!centred_) {
    centred_ = true;
    if (QScreen *screen = this->screen())
      move(screen->availableGeometry().center() - rect().center());
  }
  PageShown();
}

void ConverterWizardPage::keyPressEvent(QKeyEvent *event) {
  if (!PressDefaultButton(this, event, next_))
    QWidget::keyPressEvent(event);
}

void ConverterWizardPage::closeEvent(QCloseEvent *event) {
  if (ConverterPageCloseQuery(askOnClose_))
    event->accept();
  else
    event->ignore();
}

} // namespace dz
