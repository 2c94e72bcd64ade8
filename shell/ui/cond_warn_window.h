// TCondWarnF: the window of a conditional message. The layout of the system's message dialog with
// one row more for the check box "Nie pokazuj &więcej tego komunikatu". Kind 0 is a warning with
// "&OK", kind 1 a question with "&Tak"/"&Nie", kind 2 a choice of "Twórz"/"Usuń"/"Ignoruj". The
// close box (and Escape) gives 2. Whether to show it and what to remember is decided by
// CondMessages; QtCondMessageWindow is the bridge the program installs there.
#pragma once

#include "foundation/cond_messages.h"

#include <QDialog>
#include <vector>

class QCheckBox;
class QLabel;
class QPushButton;

namespace dz {

class TCondWarnF : public QDialog {
  Q_OBJECT
public:
  // The kind is fixed before the window is built.
  static TCondWarnF *CreateKind(QWidget *owner, int kind);
  TCondWarnF(int kind, QWidget *owner = nullptr);

  // Lays the window out for the message and shows it modally: the pressed button's result and
  // whether the check box was ticked.
  CondAnswer Execute(int number, const QString &text);
  // The layout without showing (Execute does it first).
  void Prepare(int number, const QString &text);

  int kind() const { return kind_; }
  int number() const { return number_; }
  // The button that gives a result (nullptr when the kind has none such).
  QPushButton *button(int result) const;

  QLabel *MsgLbl = nullptr;
  QLabel *Image = nullptr;
  QCheckBox *CheckBox = nullptr;

protected:
  // The close box and Escape.
  void reject() override;

private:
  void FormCreate();
  void FormShow();

  int kind_ = CondWarning;
  int number_ = 0;
  QString text_;
  std::vector<std::pair<int, QPushButton *>> buttons_;
  int avgWidth_ = 0, avgHeight_ = 0;
  int hMargin_ = 0, vMargin_ = 0;
};

// Shows conditional messages in TCondWarnF, owned by the active window.
class QtCondMessageWindow : public CondMessageWindow {
public:
  CondAnswer Show(int number, const QString &text, int kind) override;
};

} // namespace dz
