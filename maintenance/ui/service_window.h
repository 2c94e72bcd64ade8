// The frame both windows of the service exchange share ("Serwisowanie danych"): the FTP session,
// the progress bar and the two status panels fed by its events, "&Przerwij", and a close that
// stops a running transfer first. The pump of the transfers keeps the window alive, so the stop
// and the close act at once.
#pragma once

#include "foundation/ui/update_window.h"
#include "platform/ftp_client.h"

#include <QDialog>
#include <cstdint>

class QPushButton;

namespace dz {

class Settings;

class ServiceWindow : public QDialog {
  Q_OBJECT
public:
  ServiceWindow(Settings &settings, int helpContext, QWidget *parent);
  ~ServiceWindow() override;

  QPushButton *Button1 = nullptr; // "&Wyślij" / "&Odbierz"
  QPushButton *Button2 = nullptr; // "&Zamknij"
  QPushButton *Button3 = nullptr; // "&Przerwij"
  QProgressBar *ProgressBar = nullptr;
  QLabel *StatePanel = nullptr;
  QLabel *PercentPanel = nullptr;

  // "&Przerwij": the status "Przerwany", the button off, the transfer stopped.
  virtual void Button3Click();
  bool Busy() const { return busy_; }

protected:
  // Starts the session's run: wait cursor, the first two buttons off, "&Przerwij" on.
  void BeginRun();
  // Ends it: the session closed (QUIT), normal cursor; a close asked meanwhile happens now.
  void EndRun();
  void SetStatus(const QString &text);
  // The size asked before a download, preferred to what the transfer announces (-1: none).
  void SetAskedSize(int64_t size) { askedSize_ = size; }

  void closeEvent(QCloseEvent *event) override;
  void reject() override;
  void keyPressEvent(QKeyEvent *event) override;

  Settings &settings_;
  FtpClient client_;
  DownloadProgress progress_;

private:
  int helpContext_;
  bool busy_ = false;
  bool stop_ = false;
  bool closeAsked_ = false;
  int64_t announced_ = -1;
  int64_t askedSize_ = -1;
};

} // namespace dz
