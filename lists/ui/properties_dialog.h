// TStatusDlg "Właściwości": a list window's own settings shown as a small dialog. It has none of
// its own: it borrows the window's settings panel while it is shown, sizes itself around it, lets
// Enter move on and Backspace clear a choice, and brings the window's default settings back.
#pragma once

#include <QDialog>

class QPushButton;

namespace dz {

class TLForm;

class TStatusDlg : public QDialog {
  Q_OBJECT
public:
  // The result when the window has nothing to set and the dialog was not shown.
  static constexpr int NotShown = -1;

  explicit TStatusDlg(TLForm *owner);

  QWidget *Panel = nullptr;
  QWidget *BottomPanel = nullptr;
  QPushButton *DefaultBtn = nullptr;
  QPushButton *OKBtn = nullptr;
  QPushButton *CancelBtn = nullptr;

  // Sizes the dialog around the settings panel lent to Panel and shows it modally: Accepted for OK
  // and Alt+PgDn, Rejected otherwise ("Do&myślne" too), NotShown after the information that the
  // window has nothing to set.
  int Execute();
  void DefaultBtnClick();

  // The program's dialog while one is open (nullptr otherwise).
  static TStatusDlg *Current();

protected:
  void keyPressEvent(QKeyEvent *event) override;
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  TLForm *owner_;
};

} // namespace dz
