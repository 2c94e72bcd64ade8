// TfrmMemory "Monitor pamięci": the system's memory and the program's heap (shell/memory_status.h)
// from the main window's memory record. While it is shown the main window's timer refreshes the
// record and the window once a second; closing hides the window and stops the timer.
#pragma once

#include <QDialog>
#include <array>

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

namespace dz {

struct MemoryStatus;

class TfrmMemory : public QDialog {
  Q_OBJECT
public:
  // The record it shows and the timer it switches (both the main window's).
  TfrmMemory(const MemoryStatus &status, QTimer *timer, QWidget *parent = nullptr);

  std::array<QLabel *, 9> Values{};
  QProgressBar *FreeBar = nullptr;
  QPushButton *OKBtn = nullptr; // "&Zamknij"

  void ShowMemory();

protected:
  void showEvent(QShowEvent *event) override;
  void hideEvent(QHideEvent *event) override;

private:
  const MemoryStatus &status_;
  QTimer *timer_;
};

} // namespace dz
