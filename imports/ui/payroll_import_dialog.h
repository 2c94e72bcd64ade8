// The dialog "Import z programu glimorPłace": the payroll program's export file, whether the
// orderer's data come from the file or stay the firm's defaults, whether the imported transfers are
// highlighted; "&Start" runs the import (lists/payroll_import.h) with a progress bar and a break
// button. The choices are the user's settings, written when the dialog closes.
#pragma once

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QToolButton;

namespace dz {

class Settings;
class T_PrzDM;

class TImpVyqF : public QDialog {
  Q_OBJECT
public:
  TImpVyqF(T_PrzDM &przdm, Settings &settings, QWidget *parent = nullptr);

  static constexpr int kHelpContext = 50600;

  QLabel *FileLabel = nullptr;           // "Plik z danymi:"
  QLineEdit *FileEdit = nullptr;         // the file's name, shown in double quotes
  QToolButton *FileBtn = nullptr;        // picks the file
  QCheckBox *WithoutZlecCheck = nullptr; // "Domyślne dane i nr rachunku zleceniodawcy"
  QCheckBox *HighlightCheck = nullptr;   // "Podświetl zaimportowane pozycje"
  QLabel *ProgressLabel = nullptr;       // "Import:"
  QProgressBar *ProgressBar = nullptr;
  QPushButton *StartBtn = nullptr; // "&Start"
  QPushButton *BreakBtn = nullptr; // "&Przerwij"
  QPushButton *CloseBtn = nullptr; // "&Zakończ"
  bool BreakRequested = false;

  void FormShow();
  void FormClose();
  void StartBtnClick();
  void BreakBtnClick() { BreakRequested = true; }
  void FileBtnClick();
  // The file's name without the outer quotes.
  QString FileName() const;

  void done(int result) override;

protected:
  void showEvent(QShowEvent *event) override;
  void keyPressEvent(QKeyEvent *event) override;

private:
  void ShowRunning(bool running);

  T_PrzDM &przdm_;
  Settings &settings_;
  bool running_ = false;
};

// Creates the dialog, shows it modally and frees it.
void RunPayrollImportDialog(T_PrzDM &przdm, Settings &settings, QWidget *parent);

} // namespace dz
