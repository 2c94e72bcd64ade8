// The converter wizard's search page: a walk of the drive of the folder page's folder for folders
// holding data the chosen conversion accepts, newest first, with a break button; and the same
// page in result mode when a conversion page comes back to it.
#pragma once

#include "converter/folder_walk.h"
#include "converter/ui/folder_page.h"
#include "converter/ui/wizard_page.h"
#include "foundation/converter_switches.h"

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace dz {

class TMigrat3F : public ConverterWizardPage {
  Q_OBJECT
public:
  explicit TMigrat3F(const ConverterSwitches &switches, QWidget *parent = nullptr);

  std::function<void()> ShowPrevPage; // "<< &Cofnij": the folder page
  ShowConversionHook ShowConversion;  // "&Dalej >>" with the selected row's folder

  // Search mode: the grid hidden, the folder page's `folder` in the edit, "&Wyszukaj" focused.
  void ShowSearchMode(const QString &folder);
  // Result mode: the last search's rows, "&Dalej >>" enabled.
  void ShowResultMode();

  // The walk of the drive and its result.
  void SearchBtnClick();
  void BreakBtnClick() { break_ = true; }
  void NextBtnClick();
  void BackBtnClick();

  bool ResultMode() const { return resultMode_; }
  // The rows found, as shown: folder and date.
  QList<FoundSourceFolder> Rows() const { return rows_; }
  QTableWidget *Grid() const { return grid_; }
  QLabel *GridLabel() const { return gridLabel_; }
  QLineEdit *FolderEdit() const { return edit_; }
  QPushButton *SearchButton() const { return search_; }
  QPushButton *BreakButton() const { return breakButton_; }

protected:
  void closeEvent(QCloseEvent *event) override;
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  void FormShow();
  void ShowSelected();

  const ConverterSwitches &switches_;
  bool resultMode_ = false;
  bool break_ = false;
  bool walking_ = false;
  QString folder_;
  QList<FoundSourceFolder> rows_;
  QTableWidget *grid_ = nullptr;
  QLabel *gridLabel_ = nullptr;
  QLineEdit *edit_ = nullptr;
  QPushButton *search_ = nullptr;
  QPushButton *breakButton_ = nullptr;
};

// A conversion page's way back: the search page in result mode, any other page as it was.
void ShowConverterReturnPage(QWidget *page);

} // namespace dz
