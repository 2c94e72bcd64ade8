/*
 * Asks for a template file, shows the name and description the store reads from it, and hands the
 * import to the store. The path goes through CheckTypedFile to FileChosen, which leaves the
 * store's answer in `choice_`; a number of 0 or more there means an accepted file. Changing the
 * path drops that answer, so OkBtnClick checks again before it imports. Each showing starts from
 * empty fields, which lets one dialog object be used repeatedly.
 */
#include "documents/ui/zml_import_dialog.h"

#include "foundation/ui/command_guards.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopedValueRollback>

namespace dz {

// The store is kept by reference and must outlive the dialog.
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
  // Enter in a field is OK, never the browse button that had the focus last.
  BrowseBtn->setAutoDefault(false);
  OkBtn->setDefault(true);
  resize(520, sizeHint().height());
  FilenameEdit->installEventFilter(this);

  // A typed path is checked once it is complete: on leaving the field, on Enter and on OK.
  connect(FilenameEdit, &QLineEdit::textChanged, this, [this] {
    if (quiet_)
      return;
    // The old choice belongs to another path and must not be imported under the new one. OK
    // becomes available for any text that is not blank, because its click runs the check itself.
    choice_ = {};
    checked_.clear();
    OkBtn->setEnabled(!FilenameEdit->text().trimmed().isEmpty());
  });
  connect(FilenameEdit, &QLineEdit::editingFinished, this, [this] { CheckTypedFile(); });
  connect(BrowseBtn, &QPushButton::clicked, this, [this] {
    const QString path =
        QFileDialog::getOpenFileName(this, QStringLiteral("Wybierz makietę"), FilenameEdit->text(),
                                     QStringLiteral("Makiety dokumentów (*.zml)"));
    if (!path.isEmpty()) {
      // A new path fires textChanged at once and forgets the last check, so the next call really
      // reads the file. Picking the same path again changes nothing and gets the remembered
      // answer.
      FilenameEdit->setText(path);
      CheckTypedFile();
    }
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
  checked_.clear();
  SetAsActiveBox->setChecked(false);
  SetAsActiveBox->setEnabled(true);
  QDialog::showEvent(event);
}

void TZMLImpF::FileChosen() {
  OkBtn->setEnabled(false);
  choice_ = {};
  // Noted before the store is asked: if that call raises, `choice_` stays reset, OK stays off, and
  // the same text is not refused a second time.
  checked_ = FilenameEdit->text();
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

bool TZMLImpF::CheckTypedFile() {
  // Showing a refusal can take the focus from the field, whose editingFinished then calls here
  // again. The nested call only reports the present choice instead of starting a second check.
  if (quiet_ || checking_)
    return choice_.number >= 0;
  if (checked_ == FilenameEdit->text() && !checked_.isEmpty())
    return choice_.number >= 0;
  const QScopedValueRollback busy(checking_, true);
  bool ok = false;
  Guarded(this, [&] {
    FileChosen();
    ok = true;
  });
  // A refused name stays to be corrected; OK waits for the next change.
  return ok && choice_.number >= 0;
}

bool TZMLImpF::eventFilter(QObject *watched, QEvent *event) {
  if (watched == FilenameEdit && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent *>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      // Enter shows what the file holds; it does not import yet.
      if (CheckTypedFile())
        NazwaEdit->setFocus();
      // Swallowing the key keeps it from reaching the default OK button.
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

void TZMLImpF::OkBtnClick() {
  if (!CheckTypedFile())
    return;
  // The name check and the import work on the same copy, whatever happens to `choice_` in between.
  const DocumentStore::ImportChoice choice = choice_;
  bool nameFree = false;
  Guarded(this, [&] {
    store_.CheckImportName(choice, NazwaEdit->text());
    nameFree = true;
  });
  // A refused name leaves the dialog open with the text selected, ready to be typed over.
  if (!nameFree) {
    NazwaEdit->setFocus();
    NazwaEdit->selectAll();
    return;
  }
  // OK closes the dialog whatever the outcome.
  accept();
  // The fields can still be read after closing, since they are cleared only at the next showing.
  Guarded(this,
          [&] { store_.Import(choice, NazwaEdit->text(), OpisEdit->text(), SetAsActiveBox->isChecked()); });
}

} // namespace dz
