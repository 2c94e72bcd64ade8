// TfrmSend "Wysyłanie wydruku": the preview's printout sent in one message to the recipients the
// user gives, the page files attached as HTML (or a PDF through the preview's PDF output, see
// MailPdfOutput) under the document's name. The message counts as sent only when the server has
// taken it; a refusal is told with the server's own line, and "&Wyślij" waits for a corrected
// address.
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

class TfrmSend : public QDialog {
  Q_OBJECT
public:
  TfrmSend(const MailPrintout &printout, Settings &settings, QWidget *parent = nullptr);

  void FormShow();
  void btWyslijClick();
  void Button3Click();

  QLineEdit *Email = nullptr, *eCC = nullptr, *Temat = nullptr;
  QPlainTextEdit *Opis = nullptr;
  QComboBox *cmbFormat = nullptr;
  QCheckBox *chkMailConfirm = nullptr;
  QPushButton *btWyslij = nullptr, *Button3 = nullptr, *Button2 = nullptr;
  QProgressBar *ProgressBar = nullptr;
  QStatusBar *StatusBar = nullptr;

protected:
  void done(int result) override;

private:
  // The message's files and its expected size; raises dz::Error.
  QList<MailAttachment> Attachments(int format, int64_t &expected);
  TransferEvents Events();

  MailPrintout printout_;
  Settings &settings_;
  SmtpServerValues server_;
  int64_t expected_ = 0;
  bool stop_ = false;
  bool sending_ = false;
};

} // namespace dz
