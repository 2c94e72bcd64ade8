/*
 * Holds two dialogs that ask for a folder: TBazaDanF moves the running program to another
 * database, while TfrmNewDBase only collects a folder for a new one. In TBazaDanF each change of
 * the text runs Edit1Change, which examines the folder, colours the labels and enables or disables
 * OK. Its accept examines the folder again before it marks the user as logged off and hands the
 * folder to the main window. Both dialogs share MakeBrowse, which writes the picked folder into
 * the edit field.
 */
#include "shell/ui/database_folder_dialog.h"

#include "foundation/cond_messages.h"
#include "foundation/exception_handler.h"
#include "foundation/files.h"
#include "foundation/messages.h"
#include "foundation/paths.h"
#include "foundation/polish_text.h"
#include "foundation/progvars.h"
#include "foundation/ui/command_guards.h"
#include "foundation/ui/control_helpers.h"
#include "platform/error.h"
#include "shell/database_root.h"
#include "shell/ui/main_window.h"

#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace dz {

namespace {

// Makes differently typed forms of a folder equal: "C:\Dane\\" becomes "C:\Dane". The last
// character is never removed, so a text of separators alone ends as a single one, which
// Edit1Change tests for.
QString WithoutTrailingSeparators(QString folder) {
  folder = folder.trimmed();
  while (folder.size() > 1 && (folder.endsWith(QLatin1Char('/')) || folder.endsWith(QLatin1Char('\\'))))
    folder.chop(1);
  return folder;
}

// Setting the text emits textChanged, so in TBazaDanF a picked folder is checked at once.
// Cancelling returns an empty name and leaves the field alone.
QPushButton *MakeBrowse(QWidget *parent, QLineEdit *edit) {
  auto *button = new QPushButton(QStringLiteral("..."), parent);
  QObject::connect(button, &QPushButton::clicked, parent, [parent, edit] {
    const QString dir = QFileDialog::getExistingDirectory(parent, QString(), edit->text());
    if (!dir.isEmpty())
      edit->setText(QDir::toNativeSeparators(dir));
  });
  return button;
}

} // namespace

TBazaDanF::TBazaDanF(TMainF &main, QWidget *parent) : QDialog(parent), main_(main) {
  setObjectName(QStringLiteral("BazaDanF"));
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  const ProgramVars &v = Vars();
  setWindowTitle(UpperCasePL(v.ProductPrefix));

  auto *frame = new QGroupBox(this);
  auto *label = new QLabel(QStringLiteral("Katalog bazy danych"), frame);
  Edit1 = new QLineEdit(frame);
  Edit1->setObjectName(QStringLiteral("Edit1"));
  Edit1->setMinimumWidth(360);
  BrowseBtn = MakeBrowse(this, Edit1);
  auto *row = new QHBoxLayout(frame);
  row->addWidget(label);
  row->addWidget(Edit1, 1);
  row->addWidget(BrowseBtn);

  Lbl1 = new QLabel(QStringLiteral("Wybrano bazę danych z programu:"), this);
  Lbl2 = new QLabel(this);
  Lbl3 = new QLabel(QStringLiteral("wersja:"), this);
  Lbl4 = new QLabel(this);
  auto *labels = new QHBoxLayout;
  for (QLabel *l : {Lbl1, Lbl2, Lbl3, Lbl4})
    labels->addWidget(l);
  labels->addStretch();

  OkBtn = new QPushButton(QStringLiteral("OK"), this);
  OkBtn->setObjectName(QStringLiteral("OkBtn"));
  OkBtn->setDefault(true);
  BitBtn2 = new QPushButton(QStringLiteral("Powrót"), this);
  BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
  connect(OkBtn, &QPushButton::clicked, this, &TBazaDanF::accept);
  connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
  auto *buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(OkBtn);
  buttons->addWidget(BitBtn2);

  auto *main_layout = new QVBoxLayout(this);
  main_layout->addWidget(frame);
  main_layout->addLayout(labels);
  main_layout->addLayout(buttons);

  Edit1->setText(v.MainDir);
  // Read-only stops typing but not the browse button, which can still fill the field; it is
  // MayConfirm that keeps OK disabled for such a user.
  Edit1->setReadOnly(v.UserNo > 1);
  // The first text is set before this connection exists, so the call below makes the first check,
  // and makes it once.
  connect(Edit1, &QLineEdit::textChanged, this, [this] { Edit1Change(); });
  Edit1Change();
}

bool TBazaDanF::MayConfirm() const {
  // Before any logon (the folder of the start could not be used) the folder may be chosen too.
  const int user = Vars().UserNo;
  return user <= 1 || main_.DatabaseBroken;
}

// Runs at every keystroke, so it reports a bad folder only by colour and by the state of OK, never
// by a message.
void TBazaDanF::Edit1Change() {
  // Override cursors form a stack, so this one needs exactly one restore. Exceptions from the
  // check are therefore caught before the restore and count as a bad folder.
  QGuiApplication::setOverrideCursor(Qt::WaitCursor);
  const QString folder = WithoutTrailingSeparators(Edit1->text());
  DatabaseProgram found;
  bool ok = false;
  try {
    // A network share that is not there is not looked into further.
    const bool missingShare = folder.startsWith(QStringLiteral("\\\\")) && !QFileInfo(folder).exists();
    // The order matters: the cheap tests come first, and CheckDbFolder is not called for a missing
    // share or a lone backslash. In those cases found keeps its initial values.
    ok = !missingShare && folder != QLatin1String("\\") && CheckDbFolder(folder, false, found);
  } catch (const std::exception &) {
    ok = false;
  }
  QGuiApplication::restoreOverrideCursor();
  green_ = ok;
  const QString colour = ok ? QStringLiteral("color: green") : QStringLiteral("color: red");
  for (QLabel *l : {Lbl1, Lbl2, Lbl3, Lbl4})
    l->setStyleSheet(colour);
  Lbl2->setText(UpperCasePL(found.name));
  Lbl4->setText(UpperCasePL(found.version));
  // A folder whose program or version is reported as unknown may still be confirmed although the
  // labels stay red; accept then decides with its own check.
  const bool unknown =
      found.name.contains(QStringLiteral("nieznany")) || found.version.contains(QStringLiteral("nieznana"));
  OkBtn->setEnabled(MayConfirm() && (ok || unknown));
}

// The steps that change the program's state come last, after the folder has passed the check. Any
// exception on the way is reported and leaves the dialog open.
void TBazaDanF::accept() {
  const QString folder = NativePath(WithoutTrailingSeparators(Edit1->text()));
  Edit1->setText(folder);
  try {
    main_.ReenableCondMessage(14, CondStorageProgram);
    QString message;
    CheckDiskFreeSpace(message, folder, true, FreeSpaceMegabytes, 10);
    // An empty message means there is nothing to warn about. The warning does not stop the change
    // of folder: its answer is not used.
    if (!message.isEmpty())
      main_.ShowCondMessage(14, message, CondStorageProgram, CondWarning);
    DatabaseProgram found;
    // Needed although Edit1Change has looked already, because OK is also enabled for unknown
    // programs and the disk may have changed since. On failure the dialog stays open for another
    // choice.
    if (!CheckDbFolder(folder, true, found)) {
      ErrorMsg(QStringLiteral("Błędna nazwa lub zawartość katalogu: ") + folder);
      return;
    }
    // Done before the folder changes, while the old database is still the current one. With
    // DatabaseBroken set the step is left out.
    if (!main_.DatabaseBroken)
      main_.MarkUserLoggedOff();
    main_.UseDatabaseFolder(folder);
    // The base class's accept closes the dialog; calling the own one here would recurse.
    QDialog::accept();
  } catch (...) {
    ReportException(this);
  }
}

void TBazaDanF::keyPressEvent(QKeyEvent *event) {
  if (event->key() == Qt::Key_Escape) {
    reject();
    return;
  }
  QDialog::keyPressEvent(event);
}

void TBazaDanF::showEvent(QShowEvent *event) {
  QDialog::showEvent(event);
  CentreOnScreen(this);
}

// OK accepts whatever text is in DirectoryEdit, even an empty one: the dialog neither checks the
// folder nor creates it, so both remain to be done after it closes. The field starts with the
// user's home folder.
TfrmNewDBase::TfrmNewDBase(QWidget *parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmNewDBase"));
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  setWindowTitle(QStringLiteral("Utwórz nową bazę danych"));
  auto *frame = new QGroupBox(this);
  auto *text = new QLabel(QStringLiteral("Wybierz lub wpisz folder dla nowej bazy danych\r\n"
                                         "Jeśli podanego folderu nie będzie na Twoim komputerze,\r\n"
                                         "zostanie on utworzony"),
                          frame);
  text->setAlignment(Qt::AlignCenter);
  DirectoryEdit = new QLineEdit(QDir::toNativeSeparators(QDir::homePath()), frame);
  DirectoryEdit->setObjectName(QStringLiteral("DirectoryEdit"));
  DirectoryEdit->setMinimumWidth(360);
  BrowseBtn = MakeBrowse(this, DirectoryEdit);
  auto *edit = new QHBoxLayout;
  edit->addWidget(DirectoryEdit, 1);
  edit->addWidget(BrowseBtn);
  auto *inner = new QVBoxLayout(frame);
  inner->addWidget(text);
  inner->addLayout(edit);
  OKBtn = new QPushButton(QStringLiteral("OK"), this);
  OKBtn->setDefault(true);
  CancelBtn = new QPushButton(QStringLiteral("Anuluj"), this);
  connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
  connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
  auto *buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(OKBtn);
  buttons->addWidget(CancelBtn);
  auto *main_layout = new QVBoxLayout(this);
  main_layout->addWidget(frame);
  main_layout->addLayout(buttons);
}

void TfrmNewDBase::showEvent(QShowEvent *event) {
  QDialog::showEvent(event);
  CentreOnScreen(this);
}

} // namespace dz
