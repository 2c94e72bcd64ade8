// TfrmRecvData, "Serwisowanie danych" for receiving: the service desk's answer is fetched from the
// client's folder on its FTP server into WorkDir, its text shown; "Odtwórz dane" asks and tells the
// caller to restore from the fetched archives. The exchange itself is service_exchange.h's.
#pragma once

#include "maintenance/service_exchange.h"
#include "maintenance/ui/service_window.h"

class QCheckBox;
class QPlainTextEdit;

namespace dz {

class TfrmRecvData : public ServiceWindow {
  Q_OBJECT
public:
  static constexpr int kHelpContext = 140700;
  explicit TfrmRecvData(Settings &settings, QWidget *parent = nullptr);
  ~TfrmRecvData() override;

  QPlainTextEdit *Answer = nullptr;
  QCheckBox *CheckBox1 = nullptr; // "Zarchiwizuj dane przed odtworzeniem"
  QPushButton *Button4 = nullptr; // "Odtwórz dane"
  QPushButton *Button5 = nullptr; // "Anuluj"

  void Button1Click();
  void Button3Click() override;
  void Button4Click();

  // Read by the caller after the window closed.
  bool RestoreRequested() const { return restoreRequested_; }
  const ReceivedAnswer &Received() const { return received_; }
  bool ArchiveFirst() const;

private:
  bool restoreRequested_ = false;
  ReceivedAnswer received_;
};

} // namespace dz
