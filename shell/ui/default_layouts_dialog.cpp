/*
 * Asks which window defaults are wanted and turns the answer into a number from 0 to 2. The
 * constructor builds the radio group and the OK and cancel buttons; ItemIndex and SetItemIndex
 * translate between the checked button and its place in Items.
 */
#include "shell/ui/default_layouts_dialog.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace dz {

TfrmDefaults::TfrmDefaults(QWidget *parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmDefaults"));
  setWindowTitle(QStringLiteral("Domyślne konfiguracje okien"));
  // CustomizeWindowHint switches off the default title-bar set, so the bar carries just the title
  // and the close button.
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                 Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint);

  RadioGroup = new QGroupBox(QStringLiteral("Opcje"), this);
  RadioGroup->setObjectName(QStringLiteral("RadioGroup"));
  auto *options = new QVBoxLayout(RadioGroup);
  const QString texts[3] = {QStringLiteral("Domyślne położenia i wielkości okien oraz ich kolumn"),
                            QStringLiteral("Domyślne parametry okien"), QStringLiteral("Wszystko")};
  // The order of the texts fixes the numbers ItemIndex returns, so "Wszystko" is 2.
  for (int i = 0; i < 3; ++i) {
    Items[i] = new QRadioButton(texts[i], RadioGroup);
    options->addWidget(Items[i]);
  }
  // With one button checked from the start, OK without a choice gives 0.
  Items[0]->setChecked(true);

  OKBtn = new QPushButton(QStringLiteral("OK"), this);
  OKBtn->setObjectName(QStringLiteral("OKBtn"));
  OKBtn->setDefault(true);
  CancelBtn = new QPushButton(QStringLiteral("Anuluj"), this);
  CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
  connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
  connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);

  auto *layout = new QVBoxLayout(this);
  layout->addWidget(RadioGroup);
  auto *buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(OKBtn);
  buttons->addWidget(CancelBtn);
  layout->addLayout(buttons);
  layout->setSizeConstraint(QLayout::SetFixedSize);
}

int TfrmDefaults::ItemIndex() const {
  for (int i = 0; i < 3; ++i)
    if (Items[i]->isChecked())
      return i;
  return -1;
}

void TfrmDefaults::SetItemIndex(int index) {
  // An index outside 0 to 2 is ignored: SetItemIndex(3) leaves the checked button as it was.
  if (index >= 0 && index < 3)
    Items[index]->setChecked(true);
}

} // namespace dz
