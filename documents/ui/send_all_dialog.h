// TfrmSendAllFakt "Wysyłanie wydruku": each document of the preview's run sent in its own message
// to the address written into the document (or to "Adres DO" when it is filled), with a log line
// per document and the totals of sent and skipped ones.
#pragma once

#include "documents/mail_sending.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QStatusBar;

namespace dz {

class Settings;

class TfrmSendAllFakt : public QDialog {
  Q_OBJECT
public:
  TfrmSendAllFakt(const MailPrintout &printout, Settings &settings, QWidget *parent = nullptr);

  void FormShow();
  void btWyslijClick();
  void Button3Click();
  // One document; false ends the run.
  bool SendDocument(const QString &pageFile);
  // "treść (bez załącznika)" of kind 270.
  bool BodyOnly() const;

  QComboBox *cmbFormat = nullptr;
  QCheckBox *chkMailConfirm = nullptr;
  QLineEdit *eDO = nullptr, *eCC = nullptr;
  QPushButton *btWyslij = nullptr, *Button3 = nullptr, *Button2 = nullptr;
  QProgressBar *ProgressBar = nullptr, *ProgressBarAll = nullptr;
  QPlainTextEdit *memLog = nullptr;
  QStatusBar *StatusBar = nullptr;
  int Sent = 0, Skipped = 0;

protected:
  void done(int result) override;

private:
  void Log(const QString &line);
  void SetLastLog(const QString &line);
  TransferEvents Events();

  MailPrintout printout_;
  Settings &settings_;
  SmtpServerValues server_;
  QStringList log_;
  int64_t expected_ = 0;
  bool stop_ = false;
  bool running_ = false;
};

} // namespace dz
