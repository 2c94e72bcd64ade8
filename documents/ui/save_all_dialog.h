// TfrmSaveAllFakt "Zapisz na dysku wszystkie dokumenty": each document of the preview's run saved
// as an HTML (or PDF) file in a subfolder of the target folder named after the document's
// contractor code. The code and the title come from the page, so each is made one safe file-name
// component: nothing is written outside the target folder.
#pragma once

#include "documents/mail_sending.h"

#include <QDialog>
#include <QSet>

class QComboBox;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace dz {

class Settings;

class TfrmSaveAllFakt : public QDialog {
  Q_OBJECT
public:
  TfrmSaveAllFakt(const MailPrintout &printout, Settings &settings, QWidget *parent = nullptr);

  void FormShow();
  void btnSaveClick();
  void btnBreakClick();
  // One document; false: the run ends without a message (the user refused to go on).
  bool SaveDocument(const QString &pageFile);
  // The typed target folder without outer quotes and trailing separators.
  QString TargetFolder() const;

  QComboBox *cmbFormat = nullptr;
  QLineEdit *dirTarget = nullptr;
  QProgressBar *ProgressBarAll = nullptr;
  QPushButton *btnSave = nullptr, *btnBreak = nullptr, *btnClose = nullptr;

protected:
  void done(int result) override;

private:
  MailPrintout printout_;
  Settings &settings_;
  QSet<QString> written_; // the files of this run, so equal titles do not overwrite each other
  bool stop_ = false;
  bool running_ = false;
};

} // namespace dz
