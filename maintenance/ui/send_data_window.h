// TfrmSendData, "Serwisowanie danych" for sending: a problem description with the sender's contact
// and, on request, archives of the general data and of the current firm (full or encoded) go to the
// service desk's FTP server. The exchange itself is service_exchange.h's.
#pragma once

#include "maintenance/ui/service_window.h"

#include <functional>

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QPlainTextEdit;
class QRadioButton;

namespace dz {

class ArchiveHost;

class TfrmSendData : public ServiceWindow {
  Q_OBJECT
public:
  static constexpr int kHelpContext = 140600;
  TfrmSendData(ArchiveHost &host, QWidget *parent = nullptr);
  ~TfrmSendData() override;

  static QString InitialDescription();

  QPlainTextEdit *Problem = nullptr;
  QCheckBox *CheckBox1 = nullptr; // "Załącz dane ogólne"
  QCheckBox *CheckBox2 = nullptr; // "Załącz dane aktualnej firmy"
  QGroupBox *DataKind = nullptr;
  QRadioButton *DataKindFull = nullptr;    // "pełne"
  QRadioButton *DataKindEncoded = nullptr; // "zakodowane"
  QCheckBox *CheckBox4 = nullptr;          // "Włącz kompresję archiwum"
  QLineEdit *ImieNazwisko = nullptr;
  QLineEdit *Telefon = nullptr;

  // Makes the kind's archive (1 general, 2 firm) and answers its file; by default the archive
  // writer or the encoding, quietly. Tests put their own.
  std::function<QString(int kind, bool encoded, bool compress)> PrepareArchive;

  void DataKindClick();
  void Button1Click();

protected:
  void showEvent(QShowEvent *event) override;

private:
  QString Prepare(int kind, bool encoded, bool compress);
  ArchiveHost &host_;
};

} // namespace dz
