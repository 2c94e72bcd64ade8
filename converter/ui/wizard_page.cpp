// The converter wizard's page frame.
#include "converter/ui/wizard_page.h"

#include "converter/ui/start_page.h"
#include "foundation/progvars.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScreen>

namespace dz {

ConverterWizardPage::ConverterWizardPage(QWidget *parent)
    : QWidget(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint) {
  setWindowTitle(QStringLiteral("Migrater"));
}

void ConverterWizardPage::SetProgramCaption() {
  setWindowTitle(Vars().ProductPrefix + QStringLiteral(" w.") + Vars().ProgramVersion);
}

QPushButton *ConverterWizardPage::AddButton(QHBoxLayout *row, const QString &text) {
  auto *button = new QPushButton(text);
  row->addWidget(button);
  return button;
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

void ConverterWizardPage::closeEvent(QCloseEvent *event) {
  if (ConverterPageCloseQuery(askOnClose_))
    event->accept();
  else
    event->ignore();
}

} // namespace dz
