// TfrmTblMon "Monitor bazy danych": every table object of every data module with its state, sizes
// and position (shell/table_monitor.h), refreshed every 5 seconds while shown; its pop-up menu
// closes, opens and recounts the tables of the selected row and prints the window.
#pragma once

#include "shell/table_monitor.h"

#include <QDialog>
#include <array>
#include <functional>
#include <memory>

class QLabel;
class QMenu;
class QPrinter;
class QStatusBar;
class QTimer;
class QTreeWidget;

namespace dz {

class TfrmTblMon : public QDialog {
  Q_OBJECT
public:
  explicit TfrmTblMon(QWidget *parent = nullptr);
  ~TfrmTblMon() override;

  QTreeWidget *TblList = nullptr;
  QStatusBar *StatusBar = nullptr;
  std::array<QLabel *, 6> Panels{};
  QTimer *Timer = nullptr;
  QMenu *PopupMenu = nullptr;
  QAction *Zamknijtabel1 = nullptr; // "Zamknij tabelę"
  QAction *OpenTable = nullptr;     // "Otwórz tabelę"
  QAction *Odwie1 = nullptr;        // "Odśwież"
  QAction *Drukuj1 = nullptr;       // "Drukuj"

  TableMonitor Monitor;
  // The database folder of the speed test (MainDir unless a test gives one), the clock in
  // milliseconds, the processor's files, and the printer of "Drukuj" (the default one).
  QString SpeedTestFolder;
  std::function<qint64()> ClockMs;
  QString CpuInfoFile = QStringLiteral("/proc/cpuinfo");
  QString CpuFreqFile = QStringLiteral("/sys/devices/system/cpu/cpu0/cpufreq/cpuinfo_max_freq");
  std::function<std::unique_ptr<QPrinter>()> MakePrinter;

  void RefreshTables();
  void MeasureLanSpeed();
  void ShowCpuSpeed();
  void TimerTimer() { RefreshTables(); }
  void Zamknijtabel1Click();
  void OpenTableClick();
  void Odwie1Click();
  void Drukuj1Click();
  // The row index of the first selected line; -1 without a selection.
  int SelectedRow() const;

protected:
  void showEvent(QShowEvent *event) override;
  void hideEvent(QHideEvent *event) override;

private:
  void SetPanel(int n, const QString &text);
  void FormShow();
  // Runs a command of the menu; a failure is shown.
  void Guarded(const std::function<void()> &command);
};

} // namespace dz
