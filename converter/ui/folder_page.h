// The converter wizard's folder page: the source folder typed or picked, checked for the marker of
// the chosen program, and handed to the conversion; or the search of the drive.
#pragma once

#include "converter/ui/wizard_page.h"
#include "foundation/converter_switches.h"

#include <functional>

class QLineEdit;
class QPushButton;
class QToolButton;

namespace dz {

// The hand-over to a conversion: the source folder and the page its "<< &Cofnij" returns to
// (ShowConverterReturnPage). True when a page took over, so that the asking page hides.
using ShowConversionHook = std::function<bool(const QString &folder, QWidget *returnPage)>;

class TMigrat2F : public ConverterWizardPage {
  Q_OBJECT
public:
  explicit TMigrat2F(const ConverterSwitches &switches, QWidget *parent = nullptr);

  std::function<void()> ShowPrevPage;   // "<< &Cofnij": the program page
  std::function<void()> ShowSearchPage; // "&Wyszukaj": the search page in search mode
  ShowConversionHook ShowConversion;    // "&Dalej >>" with a folder that passed the check

  // The first showing suggests the folder (SuggestedSourceFolder of "/M:"); every showing sets
  // the closing question and the caption.
  void FormShow();
  // The folder checked against `ConvSourceFile`; its failure shown, else the hand-over.
  void NextBtnClick();
  void SearchBtnClick();
  void BackBtnClick();
  // Qt's folder dialog from the typed folder; a chosen folder replaces the text.
  void BrowseBtnClick();

  QString Folder() const;
  QLineEdit *DirEdit() const { return dirEdit_; }
  QToolButton *BrowseButton() const { return browse_; }
  QPushButton *SearchButton() const { return search_; }

protected:
  void PageShown() override { FormShow(); }
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  const ConverterSwitches &switches_;
  bool suggested_ = false;
  QLineEdit *dirEdit_ = nullptr;
  QToolButton *browse_ = nullptr;
  QPushButton *search_ = nullptr;
};

} // namespace dz
