// The conversion of an earlier version's data inside the main program: the converter's own pages
// shown one at a time by a modal page loop, leading to the folder conversion page, which moves the
// earlier version's folders (or one restored archive folder) into the database in use.
#pragma once

#include "converter/ui/wizard_page.h"
#include "foundation/converter_switches.h"
#include "maintenance/table_conversion.h"

#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace dz {

class ArchiveHost;

// What the pages of one run share: the switches split from the line, the caption and the results.
struct ConversionWizardState {
  ConverterSwitches switches;
  QString caption;   // `ConvCaption`
  bool done = false; // `ConvDone`
};

// The folder conversion page.
class TMigrat6F : public ConverterWizardPage, public ConversionProgress {
public:
  TMigrat6F(ArchiveHost &host, ConversionWizardState &state, QWidget *parent = nullptr);

  QString OldFolder;
  QWidget *ReturnPage = nullptr;
  // "<< &Cofnij": the wizard shows ReturnPage again.
  std::function<void(QWidget *page)> GoBack;

  void FormShow();
  void OldDirChange();
  void NewDirChange();
  void UpdateStartBtn();
  void StartBtnClick();
  void BackBtnClick();
  void CloseBtnClick() { close(); }

  void StepProgress(int n) override;
  void ShowCurrentFile(const QString &path) override;

  bool Running() const { return running_; }
  QLabel *OldLabel() const { return oldLabel_; }
  QLabel *NewLabel() const { return newLabel_; }
  QLabel *FileLabel() const { return fileLabel_; }
  QPushButton *StartButton() const { return start_; }
  QCheckBox *SettingsBox() const { return settings_; }

protected:
  void PageShown() override { FormShow(); }
  void closeEvent(QCloseEvent *event) override;
  void keyPressEvent(QKeyEvent *event) override;

private:
  ArchiveHost &host_;
  ConversionWizardState &state_;
  bool running_ = false;   // `Running`: closing asks
  bool working_ = false;   // the engine is at work
  bool stopAsked_ = false; // Yes to the closing question while the engine works
  bool oldValid_ = false, newValid_ = false;
  int doneTables_ = 0;
  QString oldVersion_, newVersion_;
  QLineEdit *oldDir_ = nullptr;
  QLineEdit *newDir_ = nullptr;
  QWidget *oldPanel_ = nullptr;
  QLabel *oldLabel_ = nullptr;
  QLabel *newLabel_ = nullptr;
  QLabel *fileLabel_ = nullptr;
  QProgressBar *bar_ = nullptr;
  QCheckBox *settings_ = nullptr;
  QPushButton *start_ = nullptr;
};

// The wizard of the main program's converter command: the switch line split and checked, the pages
// shown until one closes for good; true when the data were converted. `pageShown`, when set, gets
// every page as the loop shows it (the tests answer it).
bool RunMigratWizard(const QString &switchLine, QWidget *owner, ArchiveHost &host,
                     const std::function<void(QWidget *page)> &pageShown = {});

} // namespace dz
