// TfrmNewArchiv: the SPX archive window. It gathers the file, volume size, content, description and
// password, and runs the whole archive when "Archiwizuj" is pressed; the window then closes.
#pragma once

#include "maintenance/archive_host.h"
#include "maintenance/spx_archive.h"

#include <QDate>
#include <QDialog>
#include <vector>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

namespace dz {

class TfrmNewArchiv : public QDialog {
  Q_OBJECT
public:
  TfrmNewArchiv(ArchiveHost &host, std::vector<ArchiveFirm> firms, QWidget *parent = nullptr);

  QLineEdit *FilenameEdit = nullptr;
  QPushButton *FilenameBtn = nullptr;
  QComboBox *ComboBoxVolSiz = nullptr;
  QListWidget *CheckListBox = nullptr;
  QPushButton *btnSel = nullptr;
  QPushButton *btnUnsel = nullptr;
  QPlainTextEdit *Opis = nullptr;
  QLineEdit *Password = nullptr;
  QLineEdit *Retype = nullptr;
  QCheckBox *CheckBox3 = nullptr;
  QCheckBox *chkPack = nullptr;
  QCheckBox *chkAddDate = nullptr;
  QCheckBox *chkCoherence = nullptr;
  QPushButton *OKBtn = nullptr;
  QPushButton *CancelBtn = nullptr;

  // Today's date for the mark (tests set their own).
  QDate Today = QDate::currentDate();
  // The choices and the name on show.
  void PrepareShow();
  // "Archiwizuj".
  void Archive();
  // The outcome of the last run: true when the archive was written.
  bool Archived = false;

protected:
  void showEvent(QShowEvent *event) override;
  void keyPressEvent(QKeyEvent *event) override;

private:
  int CheckedCount() const;
  void UpdateByList();
  void UpdateByPassword();
  void UpdateByRetype();
  void SetRunning(bool running);
  ArchiveHost &host_;
  std::vector<ArchiveFirm> firms_;
  QString folder_;
  bool prepared_ = false;
};

} // namespace dz
