/*
 * Three masked edits collect the old password, the new one and its repetition, and OK sends them
 * in capitals to the shared UserAccounts object, which either stores the change or throws. The
 * account is fixed when the dialog is made. Each dialog allows one attempt: OKBtnClick reports a
 * failure and closes all the same, so another try needs a new dialog.
 */
#include "registers/ui/password_dialog.h"

#include "data/users.h"
#include "foundation/exception_handler.h"
#include "foundation/polish_text.h"
#include "foundation/progvars.h"
#include "foundation/ui/command_guards.h"
#include "foundation/ui/control_helpers.h"
#include "foundation/ui/help_key.h"
#include "lists/list_hooks.h"
#include "lists/ui/upper_case_validator.h"
#include "platform/error.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace dz {

namespace {

constexpr int kHelpContext = 180700;

// The parent owns the edit and the edit owns its validator, so neither is deleted by hand.
QLineEdit *PasswordEdit(QWidget *parent, const char *name, const QString &text) {
  auto *e = new QLineEdit(text, parent);
  e->setObjectName(QString::fromLatin1(name));
  e->setEchoMode(QLineEdit::Password);
  // Every character shows as "*", whatever the style's own mark.
  e->setStyleSheet(QStringLiteral("lineedit-password-character: 42"));
  e->setValidator(new UpperCaseValidator(e));
  return e;
}

} // namespace

// UserNo is copied from Vars() here; a later change there does not redirect an open dialog to
// another account.
TfrmPass::TfrmPass(UserAccounts &accounts, QWidget *parent)
    : QDialog(parent), UserNo(Vars().UserNo), accounts_(accounts) {
  setObjectName(QStringLiteral("frmPass"));
  setWindowTitle(QStringLiteral("Zmiana hasła użytkownika"));
  setModal(true);
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);

  Frame = new QFrame(this);
  Frame->setFrameShape(QFrame::StyledPanel);
  Label1 = new QLabel(QStringLiteral("Stare hasło:"), Frame);
  Label2 = new QLabel(QStringLiteral("Nowe hasło:"), Frame);
  Label3 = new QLabel(QStringLiteral("Powtórz hasło:"), Frame);
  OldEdit = PasswordEdit(Frame, "OldEdit", QString());
  NewEdit = PasswordEdit(Frame, "NewEdit", NewPlaceholder());
  RepeatEdit = PasswordEdit(Frame, "RepeatEdit", RepeatPlaceholder());
  Label1->setBuddy(OldEdit);
  Label2->setBuddy(NewEdit);
  Label3->setBuddy(RepeatEdit);
  auto *grid = new QGridLayout(Frame);
  grid->addWidget(Label1, 0, 0);
  grid->addWidget(OldEdit, 0, 1);
  grid->addWidget(Label2, 1, 0);
  grid->addWidget(NewEdit, 1, 1);
  grid->addWidget(Label3, 2, 0);
  grid->addWidget(RepeatEdit, 2, 1);

  OKBtn = new QPushButton(QStringLiteral("OK"), this);
  OKBtn->setObjectName(QStringLiteral("OKBtn"));
  OKBtn->setDefault(true);
  CancelBtn = new QPushButton(QStringLiteral("Powrót"), this);
  CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
  MarkCancelButton(CancelBtn);
  connect(OKBtn, &QPushButton::clicked, this, [this] { OKBtnClick(); });
  connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
  auto *buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(OKBtn);
  buttons->addWidget(CancelBtn);
  auto *main = new QVBoxLayout(this);
  main->addWidget(Frame);
  main->addLayout(buttons);
  // The size hint is complete only once both layouts hold their widgets, so the size is fixed
  // last.
  setFixedSize(sizeHint());
  OldEdit->setFocus();
}

void TfrmPass::OKBtnClick() {
  try {
    // The edits show capitals; the passwords are the capitals they show.
    accounts_.ChangeOwnPassword(UserNo, UpperCasePL(OldEdit->text()), UpperCasePL(NewEdit->text()),
                                UpperCasePL(RepeatEdit->text()));
  } catch (...) {
    // The exception has to end inside this slot, as Qt does not support exceptions thrown through
    // its signal delivery.
    ReportException(this);
  }
  // Closes whatever the answer was: a refusal has been told.
  accept();
}

void TfrmPass::keyPressEvent(QKeyEvent *event) {
  // A key taken as the help key stops here. The others must reach QDialog, which closes on Escape
  // and presses the default button, OK, on Enter.
  if (HelpKey(event, this, ListHelp(kHelpContext)))
    return;
  QDialog::keyPressEvent(event);
}

} // namespace dz
