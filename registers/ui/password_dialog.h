// The dialog "Zmiana hasła użytkownika" in which the logged-on user changes his own password: the
// old password, the new one and its repetition, all typed in capitals and never shown. The check
// of the old password and the storing of the new one are the users module's.
#pragma once

#include <QDialog>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

namespace dz {

class UserAccounts;

class TfrmPass : public QDialog {
  Q_OBJECT
public:
  explicit TfrmPass(UserAccounts &accounts, QWidget *parent = nullptr);

  // What the new and the repeated password start with: two different texts, so that OK without
  // typing both is refused, and digits only, so that neither can pass the password rule.
  static QString NewPlaceholder() { return QStringLiteral("1234567890"); }
  static QString RepeatPlaceholder() { return QStringLiteral("0987654321"); }

  QFrame *Frame = nullptr;
  QLabel *Label1 = nullptr, *Label2 = nullptr, *Label3 = nullptr;
  QLineEdit *OldEdit = nullptr;    // "Stare hasło:"
  QLineEdit *NewEdit = nullptr;    // "Nowe hasło:"
  QLineEdit *RepeatEdit = nullptr; // "Powtórz hasło:"
  QPushButton *OKBtn = nullptr;
  QPushButton *CancelBtn = nullptr;
  // The logged-on user when the dialog was made.
  int UserNo = 0;

  void OKBtnClick();

protected:
  void keyPressEvent(QKeyEvent *event) override;

private:
  UserAccounts &accounts_;
};

} // namespace dz
