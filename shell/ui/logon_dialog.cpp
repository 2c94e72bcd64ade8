/*
 * Asks for a name and password, checks them through the host's LogonUsers and switches the session
 * to that user. Execute prepares the edits and runs the dialog; OkBtnClick does the whole check
 * and ends the dialog with accept or done, whose code Execute returns. A wrong entry closes the
 * dialog with Retry instead of looping inside it, so the caller decides on another try. The steps
 * on OK run in a fixed order: database lock, name, password, a logon already in use, then the
 * session change.
 */
#include "shell/ui/logon_dialog.h"

#include "foundation/exception_handler.h"
#include "foundation/messages.h"
#include "foundation/polish_text.h"
#include "foundation/progvars.h"
#include "foundation/ui/command_guards.h"
#include "foundation/ui/control_helpers.h"
#include "platform/error.h"
#include "shell/logon_users.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace dz {

namespace {

// Upper-cases what is typed, keeping the cursor where it was.
void MakeUpperCase(QLineEdit *edit) {
  // textEdited fires for typing but not for setText, so the setText below does not call this
  // handler again. Names filled in by Execute are not converted here either.
  QObject::connect(edit, &QLineEdit::textEdited, edit, [edit](const QString &text) {
    const QString upper = text.toUpper();
    if (upper == text)
      return;
    // Read before setText, which moves the cursor to the end; without this, typing in the middle
    // of a name would jump.
    const int pos = edit->cursorPosition();
    edit->setText(upper);
    edit->setCursorPosition(pos);
  });
}

// The hourglass for the length of a scope.
struct WaitCursor {
  // Qt stacks override cursors, so the destructor uncovers whatever cursor was set before, also
  // when an exception leaves the scope.
  WaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
  ~WaitCursor() { QGuiApplication::restoreOverrideCursor(); }
};

} // namespace

T_UserPass::T_UserPass(LogonHost &host, QWidget *parent) : QDialog(parent), host_(host) {
  setObjectName(QStringLiteral("UserPass"));
  setModal(true);
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);

  Label3 = new QLabel(QStringLiteral("Proszę podać swoją nazwę oraz hasło :"), this);
  Label1 = new QLabel(QStringLiteral("Użytkownik"), this);
  Label2 = new QLabel(QStringLiteral("Hasło"), this);
  Image1 = new QLabel(this);
  Image1->setPixmap(style()->standardIcon(QStyle::SP_DialogApplyButton).pixmap(32, 32));
  UserNameEdit = new QLineEdit(this);
  UserNameEdit->setObjectName(QStringLiteral("UserNameEdit"));
  UserNameEdit->setMaxLength(20);
  PasswordEdit = new QLineEdit(this);
  PasswordEdit->setObjectName(QStringLiteral("PasswordEdit"));
  PasswordEdit->setEchoMode(QLineEdit::Password);
  // Every character of the password shows as "*", whatever the style's own mark.
  PasswordEdit->setStyleSheet(QStringLiteral("lineedit-password-character: 42"));
  MakeUpperCase(UserNameEdit);
  MakeUpperCase(PasswordEdit);
  Label1->setBuddy(UserNameEdit);
  Label2->setBuddy(PasswordEdit);
  OkBtn = new QPushButton(QStringLiteral("OK"), this);
  OkBtn->setObjectName(QStringLiteral("OkBtn"));
  OkBtn->setDefault(true);
  CancelBtn = new QPushButton(QStringLiteral("&Powrót"), this);
  CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
  MarkCancelButton(CancelBtn);
  // OK is not tied to accept: OkBtnClick alone decides whether and with which result the dialog
  // closes.
  connect(OkBtn, &QPushButton::clicked, this, [this] { OkBtnClick(); });
  connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);

  auto *grid = new QGridLayout;
  grid->addWidget(Image1, 0, 0, 2, 1, Qt::AlignTop);
  grid->addWidget(Label1, 0, 1);
  grid->addWidget(UserNameEdit, 0, 2);
  grid->addWidget(Label2, 1, 1);
  grid->addWidget(PasswordEdit, 1, 2);
  auto *buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(OkBtn);
  buttons->addWidget(CancelBtn);
  auto *main = new QVBoxLayout(this);
  main->addWidget(Label3);
  main->addLayout(grid);
  main->addLayout(buttons);
  setFixedSize(sizeHint());
}

// Mode 2 matches neither branch below, so on a repeated try the same dialog keeps its typed name,
// and a name edit that was locked stays locked.
int T_UserPass::Execute(int mode, QComboBox *userBox, int logonKind) {
  logonKind_ = logonKind;
  const ProgramVars &v = Vars();
  setWindowTitle(v.ProductName + QStringLiteral(" w.") + v.ProgramVersion + QStringLiteral(" "));
  if (mode == 0) {
    UserNameEdit->setText(host_.ReadLastUserName());
  } else if (mode == 1) {
    const QString current = host_.Users().UserName(v.UserNo);
    // The user picked in the choice box must give his own password.
    if (userBox != nullptr && !userBox->currentText().isEmpty() && userBox->currentText() != current) {
      // Example: with "ANNA" current and "JAN" in the box, JAN is filled in and locked. With
      // "ANNA" in the box, the name stays editable.
      UserNameEdit->setText(userBox->currentText());
      UserNameEdit->setEnabled(false);
    } else {
      UserNameEdit->setText(current);
    }
  }
  if (UserNameEdit->isEnabled() && UserNameEdit->text().isEmpty())
    UserNameEdit->setFocus();
  else
    PasswordEdit->setFocus();
  // The cursor of the caller comes back when the dialog closes.
  const bool overridden = QGuiApplication::overrideCursor() != nullptr;
  // The caller may be running under an hourglass; an arrow is pushed over it while the dialog
  // waits for input, and popped after exec.
  if (overridden)
    QGuiApplication::setOverrideCursor(Qt::ArrowCursor);
  const int result = exec();
  if (overridden)
    QGuiApplication::restoreOverrideCursor();
  return result;
}

void T_UserPass::showEvent(QShowEvent *event) {
  // The base class may place the dialog itself when it is shown, so the centring comes after it.
  QDialog::showEvent(event);
  CentreOnScreen(this);
}

// Exceptions stop at the outer catch, since this runs from a button click inside Qt's event loop.
// If the lock check raises, no done() has run and the dialog stays open after the message.
void T_UserPass::OkBtnClick() {
  LogonUsers &users = host_.Users();
  try {
    host_.CheckDatabaseLock(logonKind_);
    // Compared in capitals because a name set by Execute has not passed through the typing
    // handler. The edit itself is rewritten, so the lookup and a repeated try both use "ADMIN".
    if (UpperCasePL(UserNameEdit->text().trimmed()) == QLatin1String("ADMINISTRATOR"))
      UserNameEdit->setText(QStringLiteral("ADMIN"));
    const QString name = UserNameEdit->text().trimmed();
    const int userNo = users.FindUser(name);
    // User numbers start at 1; zero or less means that the name was not found.
    if (userNo <= 0) {
      ErrorMsg(QStringLiteral("Błędna nazwa użytkownika: ") + name);
      UserNameEdit->setFocus();
      done(Retry);
      return;
    }
    // The edit shows capitals; the password is checked as the capitals it shows.
    const QString typed = UpperCasePL(PasswordEdit->text());
    // Match is the one result that goes on to the session change; the other two show their message
    // and end this try.
    switch (users.CheckPassword(userNo, typed)) {
    case LogonPassword::Match:
      break;
    case LogonPassword::Mismatch:
      ErrorMsg(QStringLiteral("Błędne hasło"));
      PasswordEdit->setFocus();
      done(Retry);
      return;
    case LogonPassword::Unverifiable:
      ErrorMsg(QStringLiteral("Zapisanego hasła użytkownika ") + name +
               QStringLiteral(" nie można sprawdzić.\r\nAdministrator musi nadać nowe hasło."));
      done(Retry);
      return;
    }
    if (users.InUse(userNo)) {
      // A failure to release the earlier logon ends the try with Retry, and the rethrow lets the
      // outer catch show the reason.
      try {
        users.ReleaseStaleLogon(userNo);
      } catch (...) {
        (PasswordEdit->isEnabled() ? PasswordEdit : UserNameEdit)->setFocus();
        done(Retry);
        throw;
      }
    }
    // Set after the messages above, so they appear under the normal cursor. Unwinding restores the
    // cursor before the outer catch reports a failure.
    WaitCursor wait;
    try {
      // State 1 logs a user off and 0 logs one on. The outgoing user is marked first, while
      // Vars().UserNo still holds his number.
      users.SetUserSessionState(1, Vars().UserNo);
      host_.SetCurrentUser(userNo);
      // Every logon marks the user logged on, so that sole use and the users' list see the session.
      users.SetUserSessionState(0, userNo);
    } catch (const Abort &) {
      // Abort is the silent exception: the dialog ends as Rejected with no message, while other
      // failures are rethrown and reported.
      done(Rejected);
      return;
    } catch (...) {
      done(Rejected);
      throw;
    }
    try {
      users.LoggedOnWithPassword(userNo, typed);
    } catch (const std::exception &) {
      // The logon stands; the older form is replaced at a later logon.
    }
    // Reached once the user is current and his session is marked, so Accepted tells the caller
    // that the change is complete.
    accept();
  } catch (...) {
    ReportException(this);
  }
}

void T_UserPass::keyPressEvent(QKeyEvent *event) {
  if (event->key() == Qt::Key_Escape) {
    reject();
    return;
  }
  QDialog::keyPressEvent(event);
}

TUserPass::TUserPass(LogonHost &host, QWidget *parent) : T_UserPass(host, parent) {
  setObjectName(QStringLiteral("TUserPass"));
  Label3->hide();
  // The base constructor fixed the size with the prompt line still in it; the hint is taken again
  // now that the layout leaves the hidden label out.
  setFixedSize(sizeHint());
}

} // namespace dz
