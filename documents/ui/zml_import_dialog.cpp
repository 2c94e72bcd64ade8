#include "documents/ui/zml_import_dialog.h"

#include "foundation/ui/command_guards.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace dz {

TZMLImpF::TZMLImpF(DocumentStore &store, QWidget *parent) : QDialog(parent), store_(store) {
  setObjectName(QStringLiteral("ZMLImpF"));
  setWindowTitle(QStringLiteral("Importuj makietę"));
  auto *grid = new QGridLayout(this);
  FilenameEdit = new QLineEdit(this);
  FilenameEdit->setObjectName(QStringLiteral("FilenameEdit"));
  BrowseBtn = new QPushButton(QStringLiteral("..."), this);
  BrowseBtn->setObjectName(QStringLiteral("BrowseBtn"));
  NazwaEdit = new QLineEdit(this);
  NazwaEdit->setObjectName(QStringLiteral("NazwaEdit"));
  NazwaEdit->setMaxLength(50);
  OpisEdit = new QLineEdit(this);
  OpisEdit->setObjectName(QStringLiteral("OpisEdit"));
  OpisEdit->setMaxLength(50);
  SetAsActiveBox = new QCheckBox(QStringLiteral("Ustaw jako aktywną makietę tego dokumentu"), this);
  SetAsActiveBox->setObjectName(QStringLiteral("SetAsActiveBox"));
  OkBtn = new QPushButton(QStringLiteral("&OK"), this);
  OkBtn->setObjectName(QStringLiteral("OkBtn"));
  PowrotBtn = new QPushButton(QStringLiteral("Powrót"), this);
  PowrotBtn->setObjectName(QStringLiteral("PowrotBtn"));
  auto *file = new QHBoxLayout;
  file->addWidget(FilenameEdit, 1);
  file->addWidget(BrowseBtn);
  grid->addWidget(new QLabel(QStringLiteral("Makieta"), this), 0, 0);
  grid->addLayout(file, 0, 1);
  grid->addWidget(new QLabel(QStringLiteral("Nazwa dokumentu"), this), 1, 0);
  grid->addWidget(NazwaEdit, 1, 1);
  grid->addWidget(new QLabel(QStringLiteral("Opis"), this), 2, 0);
  grid->addWidget(OpisEdit, 2, 1);
  grid->addWidget(SetAsActiveBox, 3, 1);
  auto *buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(OkBtn);
  buttons->addWidget(PowrotBtn);
  grid->addLayout(buttons, 4, 0, 1, 2);
  resize(520, sizeHint().height());

  connect(FilenameEdit, &QLineEdit::textChanged, this, [this] {
    if (!quiet_)
      Guarded(this, [this] { FileChosen(); });
  });
  connect(BrowseBtn, &QPushButton::clicked, this, [this] {
    const QString path =
        QFileDialog::getOpenFileName(this, QStringLiteral("Wybierz makietę"), FilenameEdit->text(),
                                     QStringLiteral("Makiety dokumentów (*.zml)"));
    if (!path.isEmpty())
      FilenameEdit->setText(path);
  });
  connect(OkBtn, &QPushButton::clicked, this, [this] { OkBtnClick(); });
  connect(PowrotBtn, &QPushButton::clicked, this, &QDialog::reject);
}

void TZMLImpF::showEvent(QShowEvent *event) {
  OkBtn->setEnabled(false);
  quiet_ = true;
  FilenameEdit->clear();
  NazwaEdit->clear();
  OpisEdit->clear();
  quiet_ = false;
  choice_ = {};
  SetAsActiveBox->setChecked(false);
  SetAsActiveBox->setEnabled(true);
  QDialog::showEvent(event);
}

void TZMLImpF::FileChosen() {
  OkBtn->setEnabled(false);
  choice_ = {};
  if (FilenameEdit->text().trimmed().isEmpty())
    return;
  const DocumentStore::ImportChoice choice = store_.ChooseImportFile(FilenameEdit->text());
  choice_ = choice;
  NazwaEdit->setText(choice.name);
  OpisEdit->setText(choice.description);
  // A new own document starts with the imported template active.
  SetAsActiveBox->setChecked(!choice.existing || SetAsActiveBox->isChecked());
  SetAsActiveBox->setEnabled(choice.existing);
  OkBtn->setEnabled(true);
}

void TZMLImpF::OkBtnClick() {
  if (choice_.number < 0)
    return;
  const DocumentStore::ImportChoice choice = choice_;
  // OK closes the dialog whatever the outcome.
  accept();
  Guarded(this,
          [&] { store_.Import(choice, NazwaEdit->text(), OpisEdit->text(), SetAsActiveBox->isChecked()); });
}

} // namespace dz
