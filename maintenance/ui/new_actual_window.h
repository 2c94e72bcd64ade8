// TfrmNewActual: the SPX restore window ("Odtwarzanie"). It reads the archive's information file,
// shows who archived what and when, asks for the password and restores the ticked parts when
// "Odtwarzaj" is pressed; the window then closes.
#pragma once

#include "maintenance/archive_restore.h"
#include "maintenance/spx_restore.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

namespace dz {

class ArchiveHost;
class SqxWindow;

class TfrmNewActual : public QDialog {
  Q_OBJECT
public:
  TfrmNewActual(ArchiveHost &host, RestoreHooks hooks, SqxWindow *window, QWidget *parent = nullptr);
  ~TfrmNewActual() override;

  static constexpr int kHelpContext = 140400;

  QLineEdit *FilenameEdit = nullptr;
  QPushButton *FilenameBtn = nullptr;
  QLabel *lblUser = nullptr, *lblDate = nullptr, *lblTime = nullptr, *lblVersion = nullptr;
  QLabel *Label5 = nullptr;
  QLineEdit *Password = nullptr;
  QPlainTextEdit *Opis = nullptr;
  QListWidget *CheckListBox = nullptr;
  QPushButton *btnSel = nullptr, *btnUnsel = nullptr;
  QPushButton *OKBtn = nullptr, *CancelBtn = nullptr;

  // Reads the information of the file named in FilenameEdit (with messages or without).
  void ReadInfo(bool messages);
  // "Odtwarzaj".
  void Restore();

  bool InfoRead = false;
  bool WantFkSwitch = false;
  bool GeneralDataConverted = false;
  bool GeneralDataRestored = false;
  bool RestoreDone = false;

protected:
  void showEvent(QShowEvent *event) override;
  void keyPressEvent(QKeyEvent *event) override;
  void done(int result) override;

private:
  void Clear();
  void UpdateOk();
  ArchiveHost &host_;
  RestoreHooks hooks_;
  SqxWindow *window_;
  SpxInfo info_;
  QString readFile_;
};

// The window while it exists (the converter launch and the conversion engine read its flags).
extern TfrmNewActual *frmNewActual;

} // namespace dz
