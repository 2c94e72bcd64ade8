// TLPRForm: the list window with a record page. Beside "Lista" it has "Pozycja", where one record
// of the table is shown and edited in data-aware controls inside the group box with OK and
// Anuluj, and "Razem", where the grid and the group box stand side by side. Every insert and edit
// moves the window to "Pozycja" and every post and cancel back to the page it came from; leaving a
// pending record asks first. An optional history table shows earlier versions of the record.
//
// A descendant places its controls in PGroupBox (and gives the box its size) in its constructor,
// optionally FocusControl and the history table.
#pragma once

#include "lists/ui/lform.h"

class QGroupBox;
class QPushButton;
class QToolButton;

namespace dz {

class TLPRForm : public TLForm {
  Q_OBJECT
public:
  explicit TLPRForm(QWidget *parent = nullptr);

  // ---- components
  QWidget *Pozycja = nullptr;
  QWidget *Razem = nullptr;
  QGroupBox *PGroupBox = nullptr;
  QPushButton *OKBtn = nullptr;
  QPushButton *AnulujBtn = nullptr;
  QWidget *H_Panel = nullptr;
  QToolButton *BtnUp = nullptr, *BtnDown = nullptr, *BtnCenter = nullptr, *BtnDel = nullptr;

  // ---- state
  ZTable *HistoryTable = nullptr;
  QString HistoryCaption;
  bool HistoryMode = false;
  // Whether the hints of the history buttons are kept (the main window's address-history switch).
  bool HistoryHints = true;
  QWidget *ReturnPage = nullptr;
  bool ReturnPageNoted = false;
  QWidget *StartPage = nullptr;
  QWidget *ArrangedPage = nullptr;
  QWidget *FocusControl = nullptr;
  QString NewCaption = QStringLiteral("Nowa pozycja");
  QString EditCaption = QStringLiteral("Poprawa danych");
  QString BrowseCaption = QStringLiteral("Przegląd danych");
  bool FirstRecordShow = true;
  bool SkipEnter = false;
  // Milliseconds of the program's clock at the last navigator action, while diagnostics are on.
  qint64 ActionTicks = 0;
  int GroupBoxWidth = 0, GroupBoxHeight = 0, FrameHeight = 0;
  int RecordPageWidth = 0, RecordPageHeight = 0, TotalsWidth = 0, TotalsGridWidth = 0, ListGridWidth = 0;

  // ---- operations
  virtual void MainPageChange();
  virtual void LockControls(QWidget *container);
  virtual void UnlockControls(QWidget *container);
  virtual void RefreshHistory();
  virtual void ArrangeRecordPage();
  virtual void UpdateRecordCaption();
  virtual void ResizeForPage(QWidget *page);
  virtual void SetListMode(bool on);
  virtual void CancelConfirmed() {}
  // The table as the save and cancel questions name it.
  virtual QString QuestionTableName() const;
  virtual void ControlsUnlocked() {}
  virtual void HistoryRowDeleted() {}
  virtual void UpdateHistoryButtons();

  void F6BtnClick() override { OpenRecord(); }
  void MySetFocus() override;
  void Load(bool fromDefault) override;
  void PozycjaKeyDown(int key, KeyMods mods) override;
  void OpenRecord() override;
  void SetEnterMode(bool on) override;
  void SetActivePage(QWidget *page) override;
  bool RunAction(ListAction action, int key) override;

  void OkBtnClick();
  void AnulujBtnClick();
  void BtnUpClick();
  void BtnDownClick();
  void BtnCenterClick();
  virtual void BtnDelClick();
  void UpdateControls(QWidget *page);
  // Page 0 "Lista", 1 "Pozycja", 2 "Razem".
  void ShowModalOnPage(int page);
  static void ShowModalOnPageAndNil(TLPRForm *&window, int page);

  void FormShow() override;

protected:
  bool FormCloseQuery() override;
  void GridEnterPressed() override;
  void OnTableMessage(ZTable &table, int message, std::intptr_t wParam, std::intptr_t lParam) override;
  void resizeEvent(QResizeEvent *event) override;
  void SourceStateChange();
  void ArrangePages();
  void HistoryButtonStates();

private:
  QSize listSize_;
  bool resizing_ = false;
};

} // namespace dz
