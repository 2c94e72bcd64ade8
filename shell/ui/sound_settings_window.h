// TSoundCfgF "Dźwięki": which kinds of message boxes beep. OK writes the four keys of the user's
// settings and the message boxes take them at once; Escape on a check box closes without saving,
// Page Down saves as OK does.
#pragma once

#include <QDialog>

class QCheckBox;
class QPlainTextEdit;
class QPushButton;

namespace dz {

class Settings;

class TSoundCfgF : public QDialog {
  Q_OBJECT
public:
  explicit TSoundCfgF(Settings &settings, QWidget *parent = nullptr);

  QPlainTextEdit *Memo = nullptr;
  QCheckBox *Error = nullptr;
  QCheckBox *Warning = nullptr;
  QCheckBox *Information = nullptr;
  QCheckBox *Confirmation = nullptr;
  QPushButton *OKBtn = nullptr;
  QPushButton *CancelBtn = nullptr;

  void FormShow();
  void OKBtnClick();

protected:
  void showEvent(QShowEvent *event) override;
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  Settings &settings_;
};

} // namespace dz
