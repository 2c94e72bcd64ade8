// The frame both import dialogs share: the source file and its code page, the joins of source
// fields to the target table's fields, the check digits of transfer accounts, the start and break
// buttons with the progress, and the settings kept per target table. TImportDbfF (with the firms'
// variant TFImportDbfF) and TImportTxtF supply the source's fields, its rows and the preview.
#pragma once

#include "imports/data_import.h"

#include <QDialog>
#include <memory>

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace dz {

class ZTable;

class TImportBaseF : public QDialog {
  Q_OBJECT
public:
  TImportBaseF(ZTable &table, ImportKind kind, QWidget *owner);
  ~TImportBaseF() override;

  QLineEdit *FilenameEdit = nullptr;
  QToolButton *BrowseBtn = nullptr;
  QPushButton *Button1 = nullptr; // "Podglą&d"
  QGroupBox *PolishStandardBox = nullptr;
  QButtonGroup *PolishStandard = nullptr;
  QGroupBox *LkBox = nullptr;
  QCheckBox *chkZLk = nullptr, *chkOLk = nullptr;
  QListWidget *SourceList = nullptr, *DestList = nullptr, *JoinedList = nullptr;
  QLineEdit *SourceType = nullptr, *DestType = nullptr;
  QPushButton *JoinBtn = nullptr, *UnjoinBtn = nullptr, *UnjoinAllBtn = nullptr;
  QPushButton *StartBtn = nullptr, *BreakBtn = nullptr, *CloseBtn = nullptr;
  QProgressBar *ProgressBar = nullptr;
  QLabel *ProgressLbl = nullptr;

  ZTable &Target() const { return table_; }
  // The file name without its outer double quotes.
  QString SourcePath() const;

  void FormShow();
  void FormClose();
  void StartBtnClick();
  void BreakBtnClick() { breakRequested_ = true; }
  void FilenameEditChange();
  void JoinBtnClick();
  void UnjoinBtnClick();
  void UnjoinAllBtnClick();

protected:
  // The source's field names as the file gives them; raises when the file cannot be read.
  virtual QStringList ReadSourceNames() = 0;
  virtual QString SourceTypeText(const QString &name) = 0;
  virtual std::unique_ptr<ImportRows> OpenRows() = 0;
  virtual void Preview() = 0;
  virtual void Complete(ImportRequest &request) { (void)request; }
  // Extra keys of the section.
  virtual void LoadExtra(const ImportSettings &s) { (void)s; }
  virtual void SaveExtra(ImportSettings &s) { (void)s; }
  // Whether the list of source names is kept in name order (the DBF's fields) or as given.
  virtual bool SortedSources() const { return true; }
  // A place for a variant's own controls, above the joins.
  QVBoxLayout *ExtraArea = nullptr;
  bool offerDelete_ = true;
  bool runBeforePost_ = false;
  void RefreshLists();

  void showEvent(QShowEvent *event) override;
  void closeEvent(QCloseEvent *event) override;
  void done(int result) override;

private:
  void UpdateButtons();
  QList<ImportJoin> Joins() const;
  template <class F> void Guarded(F &&f);

  ZTable &table_;
  ImportKind kind_;
  bool shown_ = false, closed_ = false, running_ = false, breakRequested_ = false;
};

} // namespace dz
