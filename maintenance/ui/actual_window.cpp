/*
 * Restores archives of the old format through two dialogs and one command that runs them. The
 * first dialog looks up which archives a folder holds, ticks what it finds and lets the user drop
 * a part. The command then copies the folder and the ticks into a request and hands it to the
 * restore engine. The engine calls back for the second dialog, which shows an archive's header and
 * takes its password. The dialogs only collect answers; the restore and its closing messages
 * belong to the command.
 */
#include "maintenance/ui/actual_window.h"

#include "foundation/files.h"
#include "foundation/messages.h"
#include "foundation/polish_text.h"
#include "foundation/progvars.h"
#include "foundation/ui/help_key.h"
#include "maintenance/archive_host.h"
#include "maintenance/ui/sqx_form.h"
#include "platform/error.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace dz {

namespace {
constexpr int kActualHelpContext = 140400;
} // namespace

// The help key is tried first. A key it handles stops here, and the rest go on to QDialog, which
// gives Enter and Escape their usual meaning.
void TfrmActual::keyPressEvent(QKeyEvent *event) {
  if (HelpKey(event, this, kActualHelpContext))
    return;
  QDialog::keyPressEvent(event);
}

TfrmActual::TfrmActual(ArchiveHost &host, QWidget *parent) : QDialog(parent), host_(host) {
  setObjectName(QStringLiteral("frmActual"));
  setWindowTitle(QStringLiteral("Odtwarzanie"));
  auto *layout = new QVBoxLayout(this);
  auto *form = new QFormLayout;
  DirectoryEdit = new QLineEdit(this);
  DirectoryEdit->setObjectName(QStringLiteral("DirectoryEdit"));
  DirectoryEdit->setMinimumWidth(320);
  auto *row = new QHBoxLayout;
  auto *browse = new QPushButton(QStringLiteral("..."), this);
  row->addWidget(DirectoryEdit, 1);
  row->addWidget(browse);
  form->addRow(QStringLiteral("Katalog archiwum"), row);
  layout->addLayout(form);
  CheckBox1 = new QCheckBox(QStringLiteral("Odtwarzaj dane ogólne (definicje)"), this);
  CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
  CheckBox2 = new QCheckBox(QStringLiteral("Odtwarzaj dane aktualnej firmy"), this);
  CheckBox2->setObjectName(QStringLiteral("CheckBox2"));
  layout->addWidget(CheckBox1);
  layout->addWidget(CheckBox2);
  auto *buttons = new QHBoxLayout;
  OKBtn = new QPushButton(QStringLiteral("Odtwarzaj"), this);
  OKBtn->setObjectName(QStringLiteral("OKBtn"));
  OKBtn->setDefault(true);
  CancelBtn = new QPushButton(QStringLiteral("Powrót"), this);
  buttons->addStretch();
  buttons->addWidget(OKBtn);
  buttons->addWidget(CancelBtn);
  layout->addLayout(buttons);
  connect(browse, &QPushButton::clicked, this, [this] {
    const QString dir =
        QFileDialog::getExistingDirectory(this, QStringLiteral("Katalog archiwum"), DirectoryEdit->text());
    if (!dir.isEmpty())
      DirectoryEdit->setText(QDir::toNativeSeparators(dir));
  });
  // textChanged also fires for setText, so typing, browsing and the prefill in showEvent all lead
  // to a fresh lookup of the folder.
  connect(DirectoryEdit, &QLineEdit::textChanged, this, [this] { FolderChanged(); });
  connect(CheckBox1, &QCheckBox::toggled, this, [this] { UpdateOk(); });
  connect(CheckBox2, &QCheckBox::toggled, this, [this] { UpdateOk(); });
  connect(OKBtn, &QPushButton::clicked, this, [this] { Confirm(); });
  connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmActual::showEvent(QShowEvent *event) {
  QDialog::showEvent(event);
  CheckBox1->setText(QStringLiteral("Odtwarzaj dane ogólne"));
  // The remembered folder fills in only an empty field, so a path already entered survives showing
  // the window again.
  if (DirectoryEdit->text().isEmpty())
    DirectoryEdit->setText(host_.ArchiveDir());
  // Called directly because a field that was already filled has not changed, and so sends no
  // signal that would set the boxes.
  FolderChanged();
}

// Each change of the path sets both ticks anew from what is found there, so a tick the user
// cleared comes back if the new folder holds that part.
void TfrmActual::FolderChanged() {
  const OldFormatFound found =
      FindOldFormatArchives(StripTrailingBackslash(DirectoryEdit->text()), Vars().FirmNo);
  CheckBox1->setChecked(found.general);
  CheckBox2->setChecked(found.firm);
  // What was found can be left out; what is missing cannot be asked for.
  CheckBox1->setEnabled(found.general);
  CheckBox2->setEnabled(found.firm);
  // setChecked sends toggled only when the state really changes. With both boxes already clear and
  // nothing found, no signal comes, so the button is refreshed here.
  UpdateOk();
}

void TfrmActual::UpdateOk() {
  OKBtn->setEnabled(CheckBox1->isChecked() || CheckBox2->isChecked());
}

void TfrmActual::Confirm() {
  const QString folder = DirectoryEdit->text().trimmed();
  // An empty path leaves the window open after the message, with nothing remembered.
  if (folder.isEmpty()) {
    ErrorMsg(QStringLiteral("Nieokreślony katalog archiwum"), true, QStringLiteral("Błąd"));
    return;
  }
  // Only the first 80 characters are remembered. The date check below and the restore itself take
  // the path from the field at its full length.
  host_.SetArchiveDir(folder.left(80));
  // The tests run left to right, so the dates are compared only when both parts are ticked, and
  // the question comes only when they differ. Any answer but Yes returns to the open window, and
  // No is the default button.
  if (CheckBox1->isChecked() && CheckBox2->isChecked() &&
      OldFormatDatesDiffer(StripTrailingBackslash(folder), Vars().FirmNo) &&
      ConfirmMsg(
          QStringLiteral("Data archiwizacji danych ogólnych (definicji) jest różna od daty archiwizacji "
                         "danych aktualnej fimy.\r\nZezwolić na odtwarzanie danych?"),
          MbYesNo | MbDefButton2) != IdYes)
    return;
  accept();
}

TfrmActPass::TfrmActPass(const ArchiveHeaderInfo &info, QWidget *parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmActPass"));
  setWindowTitle(QStringLiteral("Archiwum"));
  auto *layout = new QVBoxLayout(this);
  lblFirm = new QLabel(UpperCasePL(info.firmLine), this);
  lblFirm->setAlignment(Qt::AlignCenter);
  layout->addWidget(lblFirm);
  auto *form = new QFormLayout;
  form->addRow(QStringLiteral("Zarchiwizowane przez:"), lblUser = new QLabel(UpperCasePL(info.user), this));
  // Date and time are cut from one text by position: characters 0 to 9 are the day, 10 is the
  // separator and is dropped, 11 to 18 are the time. A text that is too short gives an empty or
  // partial label.
  form->addRow(QStringLiteral("Dnia:"), lblDate = new QLabel(info.start.left(10), this));
  form->addRow(QStringLiteral("O godzinie:"), lblTime = new QLabel(info.start.mid(11, 8), this));
  form->addRow(QStringLiteral("Z wersji nr:"), lblVersion = new QLabel(info.version, this));
  layout->addLayout(form);
  Opis = new QPlainTextEdit(info.description, this);
  Opis->setReadOnly(true);
  Opis->setMaximumHeight(80);
  layout->addWidget(Opis);
  auto *passwordRow = new QFormLayout;
  Label5 = new QLabel(QStringLiteral("Hasło"), this);
  Password = new QLineEdit(this);
  Password->setObjectName(QStringLiteral("Password"));
  Password->setEchoMode(QLineEdit::Password);
  passwordRow->addRow(Label5, Password);
  layout->addLayout(passwordRow);
  // A header without a password asks for none.
  Label5->setVisible(info.hasPassword);
  // The hidden field stays empty, so an archive without a password hands back an empty text. The
  // dialog itself checks no password; OK accepts whatever was typed.
  Password->setVisible(info.hasPassword);
  auto *buttons = new QHBoxLayout;
  OKBtn = new QPushButton(QStringLiteral("OK"), this);
  OKBtn->setDefault(true);
  CancelBtn = new QPushButton(QStringLiteral("Powrót"), this);
  buttons->addStretch();
  buttons->addWidget(OKBtn);
  buttons->addWidget(CancelBtn);
  layout->addLayout(buttons);
  connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
  connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

OldFormatOutcome OldFormatRestoreCommand(ArchiveHost &host, const RestoreHooks &hooks, QWidget *parent) {
  TfrmActual actual(host, parent);
  if (actual.exec() != QDialog::Accepted)
    return {};
  // The closed dialog is only hidden, and its widgets live until the function ends, so the fields
  // can still be read here.
  OldFormatRequest r;
  r.folder = StripTrailingBackslash(actual.DirectoryEdit->text().trimmed());
  r.general = actual.CheckBox1->isChecked();
  r.firm = actual.CheckBox2->isChecked();
  r.currentFirmCount = host.FirmCount();
  r.currentFirmName = Vars().FirmName;
  // Every call opens a new window for the header it is given. Cancelling returns false and leaves
  // `typed` untouched.
  r.askPassword = [parent](const ArchiveHeaderInfo &info, QString &typed) {
    TfrmActPass pass(info, parent);
    if (pass.exec() != QDialog::Accepted)
      return false;
    typed = pass.Password->text();
    return true;
  };
  TSQXForm window(parent);
  // Declared outside the try so that a run that throws still returns something: the default
  // outcome, the same as when the first window is cancelled.
  OldFormatOutcome outcome;
  try {
    outcome = RunOldFormatRestore(host, r, hooks, &window);
    InfoMsg(QStringLiteral("OK. Odtwarzanie zakończone pomyślnie"));
  } catch (const Abort &) {
  } catch (const std::exception &e) {
    // Abort is caught before this and ends the run without a message. Here the cast yields null
    // for exceptions that are not Error, and their what() is then read as UTF-8.
    const auto *error = dynamic_cast<const Error *>(&e);
    ErrorMsg(QStringLiteral("Błąd. Odtwarzanie nie zakończyło się pomyślnie.\r\n") +
                 (error ? error->text() : QString::fromUtf8(e.what())),
             true, QStringLiteral("Błąd"));
  }
  return outcome;
}

} // namespace dz
