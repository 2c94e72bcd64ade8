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

void ConverterWizardPage::AddNavigationRow(QBoxLayout *layout) {
  auto *buttons = new QHBoxLayout;
  buttons->addStretch();
  back_ = AddButton(buttons, QStringLiteral("<< &Cofnij"));
  close_ = AddButton(buttons, QStringLiteral("&Zakończ"));
  next_ = AddButton(buttons, QStringLiteral("&Dalej >>"));
  layout->addLayout(buttons);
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

void ConverterWizardPage::closeEvent(QCloseEvent *event) {
  if (ConverterPageCloseQuery(askOnClose_))
    event->accept();
  else
    event->ignore();
}

} // namespace dz
