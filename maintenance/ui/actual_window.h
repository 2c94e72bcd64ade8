// The old-format restore windows: TfrmActual (the archive folder and the parts found there) and
// TfrmActPass (the header of an archive about to be restored and its password).
#pragma once

#include "maintenance/archive_restore.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace dz {

class ArchiveHost;

class TfrmActual : public QDialog {
  Q_OBJECT
public:
  TfrmActual(ArchiveHost &host, QWidget *parent = nullptr);
  QLineEdit *DirectoryEdit = nullptr;
  QCheckBox *CheckBox1 = nullptr; // "Odtwarzaj dane ogólne"
  QCheckBox *CheckBox2 = nullptr; // "Odtwarzaj dane aktualnej firmy"
  QPushButton *OKBtn = nullptr;
  QPushButton *CancelBtn = nullptr;
  // The folder's archives tick and enable the boxes.
  void FolderChanged();
  // "Odtwarzaj": the folder remembered, the date question when both archives differ in date.
  void Confirm();

protected:
  void showEvent(QShowEvent *event) override;
  void keyPressEvent(QKeyEvent *event) override;

private:
  void UpdateOk();
  ArchiveHost &host_;
};

class TfrmActPass : public QDialog {
  Q_OBJECT
public:
  explicit TfrmActPass(const ArchiveHeaderInfo &info, QWidget *parent = nullptr);
  QLabel *lblFirm = nullptr, *lblUser = nullptr, *lblDate = nullptr, *lblTime = nullptr,
         *lblVersion = nullptr;
  QPlainTextEdit *Opis = nullptr;
  QLabel *Label5 = nullptr;
  QLineEdit *Password = nullptr;
  QPushButton *OKBtn = nullptr, *CancelBtn = nullptr;
};

// "Stary format (pliki ZPK i SPK)" inside the main window's restore frame: the windows, the checks
// and the restore; messages shown. Returns whether the general data were restored (and converted).
OldFormatOutcome OldFormatRestoreCommand(ArchiveHost &host, const RestoreHooks &hooks, QWidget *parent);

} // namespace dz
