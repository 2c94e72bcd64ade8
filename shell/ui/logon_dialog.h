// The logon dialog: asks for a user name and password and, when both are right, makes that user
// the current user of the program. The main window shows it at start-up and when the user is
// changed, at most three times in a row. T_UserPass is the generic dialog; TUserPass is this
// program's, which hides the prompt line.
#pragma once

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace dz {

class LogonUsers;

// What the dialog needs of the main window.
class LogonHost {
public:
  virtual ~LogonHost() = default;
  virtual LogonUsers &Users() = 0;
  // Refuses (raises) while another run holds sole use of the database.
  virtual void CheckDatabaseLock(int logonKind) = 0;
  // Makes the user current; raises when that fails.
  virtual void SetCurrentUser(int userNo) = 0;
  // The program's settings: the last user name of this computer.
  virtual QString ReadLastUserName() = 0;
};

class T_UserPass : public QDialog {
  Q_OBJECT
public:
  // A wrong name or password, or a blocked user: the caller may let the user try again.
  static constexpr int Retry = 2;

  T_UserPass(LogonHost &host, QWidget *parent = nullptr);

  // Mode 0 at start-up, 1 when the user is changed, 2 when a try is repeated. Returns Accepted
  // (the user was made current), Retry or Rejected.
  int Execute(int mode, QComboBox *userBox, int logonKind);

  QLabel *Label1 = nullptr; // "Użytkownik"
  QLabel *Label2 = nullptr; // "Hasło"
  QLabel *Label3 = nullptr; // the prompt line
  QLabel *Image1 = nullptr;
  QLineEdit *UserNameEdit = nullptr;
  QLineEdit *PasswordEdit = nullptr;
  QPushButton *OkBtn = nullptr;
  QPushButton *CancelBtn = nullptr;

protected:
  void OkBtnClick();
  void keyPressEvent(QKeyEvent *event) override;
  // The dialog stands in the middle of the screen.
  void showEvent(QShowEvent *event) override;

private:
  LogonHost &host_;
  int logonKind_ = 0;
};

class TUserPass : public T_UserPass {
  Q_OBJECT
public:
  TUserPass(LogonHost &host, QWidget *parent = nullptr);
};

} // namespace dz
