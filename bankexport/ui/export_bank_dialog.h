// The bank export dialog (TExportBankF): the chosen system's target file and options, "&Start" with
// its progress bar and "&Przerwij", and the closing message. The options live in the user's
// settings and are written back on every close; the run itself is RunBankExport. The dialog closes
// itself after every run, successful or not.
#pragma once

#include "bankexport/export_options.h"

#include <QDialog>
#include <QHash>
#include <QString>
#include <vector>

class QAbstractButton;
class QButtonGroup;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QWidget;

namespace dz {

class Dataset;
class Settings;
class TDMShell;

class TExportBankF : public QDialog {
  Q_OBJECT
public:
  static constexpr int kHelpContext = 50500;

  TExportBankF(Settings &settings, TDMShell &shell, QWidget *parent = nullptr);

  // Checks the right "NA_EI", then shows the dialog modally for the system and the dataset.
  void Execute(int index, Dataset &dataset);
  // The part of Execute before the dialog is shown: the right, the system and the dataset, the
  // options loaded (false when the right is missing and the refusal was shown).
  bool Prepare(int index, Dataset &dataset);

  // Controls, for the register and the tests.
  QLineEdit *FileNameEdit() const { return edtFileName; }
  QPushButton *StartBtn() const { return btnStart; }
  QPushButton *BreakBtn() const { return btnBreak; }
  QPushButton *CloseBtn() const { return btnClose; }
  QProgressBar *ProgressBar() const { return bar; }
  // The control of an option by its name in ExportOptionSpecs (a check box, a combo box, a line
  // edit or the group box of a radio group).
  QWidget *OptionControl(const QString &name) const { return controls_.value(name); }
  void SetOptionValue(const QString &name, const QVariant &value);
  QVariant OptionValue(const QString &name) const;

  void done(int result) override;

protected:
  void keyPressEvent(QKeyEvent *event) override;
  bool eventFilter(QObject *watched, QEvent *event) override;
  void reject() override;

private:
  void BuildControls();
  void FormShow();
  void FormClose();
  void StartBtnClick();
  void BreakBtnClick();
  void OnlyFirstPartClick();
  void chkDataPrzelewuClick();
  void cmbKB24FChange();
  void ChooseFile();
  ExportOptions CurrentOptions() const;

  Settings &settings_;
  TDMShell &shell_;
  int index_ = 0;
  Dataset *dataset_ = nullptr;
  bool breakFlag_ = false;
  bool running_ = false;
  bool saved_ = false;

  QLineEdit *edtFileName = nullptr;
  QPushButton *btnStart = nullptr, *btnBreak = nullptr, *btnClose = nullptr;
  QLabel *lblExport = nullptr;
  QProgressBar *bar = nullptr;
  QGroupBox *grpDates = nullptr, *grpOperations = nullptr;
  QHash<QString, QWidget *> controls_;    // by option name
  QHash<QString, QWidget *> containers_;  // what is shown or hidden for an option
  QHash<QString, QButtonGroup *> radios_; // radio groups by option name
};

} // namespace dz
