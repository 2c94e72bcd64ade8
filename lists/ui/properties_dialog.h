// TStatusDlg "Właściwości": a list window's own settings shown as a small dialog. It has none of
// its own: it borrows the window's settings panel while it is shown, sizes itself around it, lets
// Enter move on and Backspace clear a choice, and brings the window's default settings back.
#pragma once

#include <QDialog>
#include <QRect>

class QPushButton;

namespace dz {

class TLForm;

// A dialog sized around a lent panel: the panel reaches to the right edge R and the bottom edge B
// of its visible children, gets R + 7 by B + 7 at (5, 5); the dialog is max(291, R + 26) wide and
// 7 + the panel + the bottom panel high; OK and the cancel button stand at the right.
struct PanelFit {
  int right = 0, bottom = 0; // of the panel's visible children; 0: nothing to show
  QRect panel;
  int width = 0, height = 0;
  int okLeft = 0, cancelLeft = 0;
};
PanelFit FitAroundPanel(QWidget *panel, int bottomHeight, int okWidth, int cancelWidth);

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
