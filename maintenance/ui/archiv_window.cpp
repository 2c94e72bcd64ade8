/*
 * Builds the options dialog of the ZPK archive and keeps its choices in the settings between uses.
 * The constructor creates the controls, connects them to three Update methods that switch OKBtn,
 * and then loads the stored choices through those same connections. OKBtn runs Confirm, which
 * writes the choices back and lets the dialog be accepted; no archiving happens here, as
 * OldArchiveCommand reads the public controls after exec. The settings keys in LoadChoices and
 * Confirm must stay in step, or a choice is saved and not found again.
 */
#include "maintenance/ui/archiv_window.h"

#include "foundation/messages.h"
#include "foundation/settings.h"
#include "foundation/ui/help_key.h"
#include "foundation/user_secrets.h"
#include "maintenance/archive_host.h"

#include <QCheckBox>
#include <QDir>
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
const QString kSection = QStringLiteral("frmArchiv");
constexpr int kHelpContext = 140100;
} // namespace

TfrmArchiv::TfrmArchiv(ArchiveHost &host, QWidget *parent) : QDialog(parent), host_(host) {
  setObjectName(QStringLiteral("frmArchiv"));
  setWindowTitle(QStringLiteral("Archiwizacja"));
  auto *layout = new QVBoxLayout(this);
  auto *form = new QFormLayout;
  auto *dirRow = new QHBoxLayout;
  DirectoryEdit = new QLineEdit(this);
  DirectoryEdit->setObjectName(QStringLiteral("DirectoryEdit"));
  DirectoryBtn = new QPushButton(QStringLiteral("..."), this);
  dirRow->addWidget(DirectoryEdit, 1);
  dirRow->addWidget(DirectoryBtn);
  form->addRow(QStringLiteral("Katalog archiwum"), dirRow);
  layout->addLayout(form);
  CheckBox1 = new QCheckBox(QStringLiteral("Załącz dane ogólne (definicje)"), this);
  CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
  CheckBox2 = new QCheckBox(QStringLiteral("Załącz dane aktualnej firmy"), this);
  CheckBox2->setObjectName(QStringLiteral("CheckBox2"));
  CheckBox1->setChecked(true);
  CheckBox2->setChecked(true);
  layout->addWidget(CheckBox1);
  layout->addWidget(CheckBox2);
  layout->addWidget(new QLabel(QStringLiteral("Opis"), this));
  Opis = new QPlainTextEdit(QStringLiteral("Proszę opisać to archiwum ..."), this);
  Opis->setObjectName(QStringLiteral("Opis"));
  layout->addWidget(Opis);
  // Fills the members Password and Retype through references, so this must come before the
  // connects below that use them.
  AddArchivePasswordRows(*this, *layout, Password, Retype);
  PasswordNote = new QLabel(
      QStringLiteral("Hasło nie szyfruje archiwum ZPK: program sprawdza je tylko przy odtwarzaniu."), this);
  PasswordNote->setWordWrap(true);
  layout->addWidget(PasswordNote);
  CheckBox3 = new QCheckBox(QStringLiteral("Zapamiętaj hasło"), this);
  CheckBox3->setObjectName(QStringLiteral("CheckBox3"));
  CheckBox3->setChecked(true);
  CheckBox4 = new QCheckBox(QStringLiteral("Włącz kompresję archiwum"), this);
  CheckBox4->setObjectName(QStringLiteral("CheckBox4"));
  layout->addWidget(CheckBox3);
  layout->addWidget(CheckBox4);
  auto *buttons = new QHBoxLayout;
  OKBtn = new QPushButton(QStringLiteral("Archiwizuj"), this);
  OKBtn->setObjectName(QStringLiteral("OKBtn"));
  OKBtn->setDefault(true);
  // Stays disabled until LoadChoices, at the end of the constructor, has worked out whether a run
  // is possible.
  OKBtn->setEnabled(false);
  CancelBtn = new QPushButton(QStringLiteral("Powrót"), this);
  CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
  buttons->addStretch();
  buttons->addWidget(OKBtn);
  buttons->addWidget(CancelBtn);
  layout->addLayout(buttons);

  connect(CheckBox1, &QCheckBox::toggled, this, &TfrmArchiv::UpdateByKinds);
  connect(CheckBox2, &QCheckBox::toggled, this, &TfrmArchiv::UpdateByKinds);
  connect(Password, &QLineEdit::textChanged, this, &TfrmArchiv::UpdateByPassword);
  connect(Retype, &QLineEdit::textChanged, this, &TfrmArchiv::UpdateByRetype);
  // accept() depends on Confirm, so a missing folder leaves the window open with the user's
  // entries intact.
  connect(OKBtn, &QPushButton::clicked, this, [this] {
    if (Confirm())
      accept();
  });
  connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
  connect(DirectoryBtn, &QPushButton::clicked, this, [this] {
    const QString chosen =
        QFileDialog::getExistingDirectory(this, QStringLiteral("Katalog archiwum"), DirectoryEdit->text());
    // A cancelled folder dialog returns an empty string, and the folder already entered is then
    // kept.
    if (!chosen.isEmpty())
      DirectoryEdit->setText(QDir::toNativeSeparators(chosen));
  });
  LoadChoices();
}

// Runs with the signals connected, so each setter that changes a control also runs its Update
// method. A setter that changes nothing emits no signal, which is why the state of OKBtn is worked
// out explicitly at the end.
void TfrmArchiv::LoadChoices() {
  Settings &s = host_.settings();
  CheckBox1->setText(QStringLiteral("Załącz dane ogólne"));
  DirectoryEdit->setText(host_.ArchiveDir());
  CheckBox1->setChecked(s.ReadUserBool(kSection, QStringLiteral("Dane ogolne"), 1, true));
  CheckBox2->setChecked(s.ReadUserBool(kSection, QStringLiteral("Dane firmy"), 1, true));
  CheckBox3->setChecked(s.ReadUserBool(kSection, QStringLiteral("Zapamietaj haslo"), 1, true));
  // The stored password is read only when it is to be remembered; otherwise both fields keep what
  // they hold.
  if (CheckBox3->isChecked()) {
    const QString remembered = ReadUserSecret(s, kSection, QStringLiteral("Password"));
    // The order matters for OKBtn: a new password disables it through UpdateByPassword, and the
    // equal repetition then enables it again through UpdateByRetype.
    Password->setText(remembered);
    Retype->setText(remembered);
  }
  CheckBox4->setChecked(s.ReadUserBool(kSection, QStringLiteral("Kompresja"), 1, true));
  // Needed when both kinds are stored as true and no password is kept: the boxes were already
  // ticked, no signal came, and OKBtn would stay disabled.
  UpdateByKinds();
  if (!Password->text().isEmpty())
    UpdateByRetype();
}

void TfrmArchiv::UpdateByKinds() {
  OKBtn->setEnabled(CheckBox1->isChecked() || CheckBox2->isChecked());
}

// A changed, non-empty password disables OKBtn until the repetition is edited too; an emptied one
// needs no repetition, so one ticked kind is enough.
void TfrmArchiv::UpdateByPassword() {
  OKBtn->setEnabled(Password->text().isEmpty() && (CheckBox1->isChecked() || CheckBox2->isChecked()));
}

// With "abc" as the password, a repetition of "ab" keeps OKBtn disabled and "abc" enables it,
// provided a kind is ticked.
void TfrmArchiv::UpdateByRetype() {
  OKBtn->setEnabled((Password->text().isEmpty() || Password->text() == Retype->text()) &&
                    (CheckBox1->isChecked() || CheckBox2->isChecked()));
}

// The folder is tested before anything is written, so a refused confirmation leaves the stored
// choices unchanged.
bool TfrmArchiv::Confirm() {
  if (DirectoryEdit->text().trimmed().isEmpty()) {
    ErrorMsg(QStringLiteral("Nieokreślony katalog archiwum"));
    return false;
  }
  // The host receives the trimmed path cut to 80 characters; OldArchiveCommand takes the trimmed
  // text from the edit itself, uncut.
  host_.SetArchiveDir(DirectoryEdit->text().trimmed().left(80));
  Settings &s = host_.settings();
  s.WriteUserBool(kSection, QStringLiteral("Dane ogolne"), 1, CheckBox1->isChecked());
  s.WriteUserBool(kSection, QStringLiteral("Dane firmy"), 1, CheckBox2->isChecked());
  s.WriteUserBool(kSection, QStringLiteral("Zapamietaj haslo"), 1, CheckBox3->isChecked());
  // The password stays only while it is to be remembered, and never in the shared settings file.
  WriteUserSecret(s, kSection, QStringLiteral("Password"),
                  CheckBox3->isChecked() ? Password->text() : QString());
  s.WriteUserBool(kSection, QStringLiteral("Kompresja"), 1, CheckBox4->isChecked());
  return true;
}

void TfrmArchiv::keyPressEvent(QKeyEvent *event) {
  if (HelpKey(event, this, kHelpContext))
    return;
  // Keys that are not the help key go on to QDialog, which handles Enter and Escape.
  QDialog::keyPressEvent(event);
}

// Both edits get `owner` as their parent, which deletes them; the caller receives plain pointers
// through the reference parameters and must not delete them.
void AddArchivePasswordRows(QWidget &owner, QBoxLayout &layout, QLineEdit *&password, QLineEdit *&retype) {
  auto *pass = new QFormLayout;
  password = new QLineEdit(&owner);
  password->setObjectName(QStringLiteral("Password"));
  password->setEchoMode(QLineEdit::Password);
  password->setPlaceholderText(QStringLiteral("**********"));
  retype = new QLineEdit(&owner);
  retype->setObjectName(QStringLiteral("Retype"));
  retype->setEchoMode(QLineEdit::Password);
  pass->addRow(QStringLiteral("Hasło"), password);
  pass->addRow(QStringLiteral("Powtórz hasło"), retype);
  layout.addLayout(pass);
}

} // namespace dz
