// The progress windows of long runs: message, bar, percentage, remaining time and the Break
// button (TProgress at the first level, the narrower TProgress2 at the second). They only show
// what the progress logic (foundation/progress.h) tells them and hand Break back to it. While a
// window is up the program's other windows take no input, so a running command is not entered
// again; the window itself keeps answering.
#pragma once

#include "foundation/progress.h"

#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;

namespace dz {

class ProgressWindow : public QDialog, public ProgressView {
  Q_OBJECT
public:
  ProgressWindow(TProgress &progress, int level);

  void ShowRun(const QString &caption, const QString &message, bool breakEnabled) override;
  void SetMessage(const QString &message) override;
  void SetBar(int position) override;
  void SetPercent(const QString &text) override;
  void SetRemaining(const QString &text) override;
  void SetElapsed(const QString &text) override;
  void ProcessPendingEvents() override;
  void ProcessOwnEvent() override;
  void HideWindow() override;

  QLabel *Msg = nullptr;
  QLabel *lblPozostalo = nullptr;
  QLabel *lblCzas = nullptr;
  QLabel *lblProc = nullptr;
  QLabel *lblTotal = nullptr;
  QPushButton *BreakBtn = nullptr;
  QProgressBar *ProgressBar = nullptr;

protected:
  void keyPressEvent(QKeyEvent *event) override;
  void closeEvent(QCloseEvent *event) override;
  void reject() override;

private:
  void AskToClose();

  TProgress &progress_;
};

// The protocol's user interface: these windows and the busy cursor.
class QtProgressUi : public ProgressUi {
public:
  std::unique_ptr<ProgressView> CreateView(TProgress &progress, int level) override;
  bool CursorIsDefault() override;
  void SetBusyCursor(Cursor cursor) override;
  void RestoreDefaultCursor() override;
};

// Installs the windows for the whole program (the main window's creation does this).
void InstallProgressWindows();

} // namespace dz
