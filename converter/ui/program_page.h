// The converter wizard's program page: the DOS program to move data from and what of it, or, for
// the data of an earlier Windows version, the one item of the calling program.
#pragma once

#include "converter/source_folders.h"
#include "converter/ui/wizard_page.h"
#include "foundation/converter_switches.h"

#include <functional>

class QComboBox;
class QListWidget;
class QPushButton;
class QTabWidget;

namespace dz {

class TMigrat1F : public ConverterWizardPage {
  Q_OBJECT
public:
  // `switches` are the run's, read by the start page; they outlive the page.
  explicit TMigrat1F(const ConverterSwitches &switches, QWidget *parent = nullptr);

  // "<< &Cofnij" and "&Dalej >>" lead to these pages.
  std::function<void()> ShowPrevPage;
  std::function<void()> ShowNextPage;

  // The first showing fills the lists (later showings keep the user's choice); every showing sets
  // the closing question and the caption.
  void FormShow();
  // The option list of the program whose item is the DOS list's text (empty for a text that is no
  // item), all ticked.
  void ProgramComboDosChange();
  // The choice checked and set (`ConvSourceKind`, `ConvSourceFile`, Options()); then the next page.
  void NextBtnClick();
  void BackBtnClick();

  // What the conversion is to move, as the last "&Dalej >>" set it.
  const ConversionOptions &Options() const { return options_; }
  // The caller as the lists know it: the Polish upper case of "/P:".
  QString Caller() const;

  QTabWidget *Tabs() const { return tabs_; }
  QComboBox *DosPrograms() const { return dosCombo_; }
  QComboBox *WindowsPrograms() const { return windowsCombo_; }
  QListWidget *OptionList() const { return optionList_; }

protected:
  void PageShown() override { FormShow(); }

private:
  const ConverterSwitches &switches_;
  bool filled_ = false;
  ConversionOptions options_;
  QTabWidget *tabs_ = nullptr;
  QComboBox *dosCombo_ = nullptr;
  QComboBox *windowsCombo_ = nullptr;
  QListWidget *optionList_ = nullptr;
};

} // namespace dz
