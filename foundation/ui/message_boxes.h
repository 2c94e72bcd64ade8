// The real boxes: the four message boxes of one look with Polish buttons in a fixed order, and
// the error window with expandable details (TDetailErrF). Installed by the program entry with
// SetUserMessages; tests use ScriptedMessages instead, or these offscreen.
#pragma once

#include "foundation/messages.h"

#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace dz {

class QtUserMessages : public UserMessages {
public:
  int Show(const MessageRequest &request) override;
  void Beep() override;
};

// Button texts of the boxes, by button id.
QString ButtonText(int id);

// One of the four boxes. Escape gives Cancel when the set has it, OK in an OK box, and nothing in a
// Yes/No box, which its close button does not close either.
class MessageBoxWindow : public QDialog {
  Q_OBJECT
public:
  MessageBoxWindow(const MessageRequest &request, QWidget *parent = nullptr);
  // Shows the box modally; the pressed button's id.
  int Execute();
  QPushButton *button(int id) const;

protected:
  void keyPressEvent(QKeyEvent *event) override;
  void closeEvent(QCloseEvent *event) override;

private:
  std::vector<std::pair<int, QPushButton *>> buttons_;
  int escapeId_ = 0; // 0: Escape and the close button do nothing
  int result_ = 0;
};

// The error window with a "Szczegóły >>" button that shows the details text below the message.
class TDetailErrF : public QDialog {
  Q_OBJECT
public:
  explicit TDetailErrF(QWidget *parent = nullptr);
  // Stores the texts, lays the window out and shows it modally.
  void ShowDetails(const QString &message, const QString &details, bool warning);
  // The layout without showing (ShowDetails does it before exec).
  void Prepare(const QString &message, const QString &details, bool warning);
  void ToggleDetails();

  QLabel *MsgLbl = nullptr;
  QPushButton *OkBtn = nullptr;
  QPushButton *DetailsBtn = nullptr;
  QPlainTextEdit *Memo = nullptr;
  QLabel *Image = nullptr;

private:
  QString message_;
  bool warning_ = false;
  int avgWidth_ = 0, avgHeight_ = 0;
  int hMargin_ = 0, vMargin_ = 0, hSpacing_ = 0, vSpacing_ = 0;
  int buttonWidth_ = 0, buttonHeight_ = 0;
  int iconTextWidth_ = 0, iconTextHeight_ = 0;
  int clientWidth_ = 0, baseHeight_ = 0;
};

} // namespace dz
