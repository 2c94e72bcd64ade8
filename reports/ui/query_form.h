// T_frmQueryForm: the window over one query's rows (its only kind here is the SQL reports
// window). A grid with a toolbar, sorting by a column title, the list and window printouts, the
// reports over its rows, the exports and the columns dialog; descendants decide what runs through
// the virtual operations, in the order below. Its filter panel, properties, record page, settings,
// layouts and highlights are hooks that do nothing yet, and their commands stay disabled.
#pragma once

#include "lists/ui/list_window.h"
#include "platform/db_dataset.h"
#include "reports/query_form_rules.h"
#include "reports/report_engine.h"

#include <QWidget>

#include <functional>
#include <utility>
#include <vector>

class QAction;
class QGroupBox;
class QLabel;
class QMenu;
class QPushButton;
class QStatusBar;
class QTabWidget;
class QToolButton;

namespace dz {

class DocumentPreview;
class Settings;
class TChangeColsDlg;
class TListGrid;

class T_frmQueryForm;

// What the window asks of the layers above it; the program installs them.
struct QueryFormHooks {
  // "Zestawienia": the report window over the query window (TZestawF.ShowForQueryForm).
  std::function<void(T_frmQueryForm &window)> showReports;
  // The preview the list printout goes to.
  std::function<DocumentPreview *()> preview;
  // The user's settings, for the export dialogs.
  std::function<Settings *()> settings;
};
QueryFormHooks &QueryHooks();

class T_frmQueryForm : public QWidget, public QueryWindow, public ReportOwner, private DatasetObserver {
  Q_OBJECT
public:
  explicit T_frmQueryForm(QWidget *parent = nullptr);
  ~T_frmQueryForm() override;

  // ---- QueryWindow
  QWidget *Widget() override { return this; }

  // ---- ReportOwner (the report window reads the window's rows)
  Dataset &ReportDataset() override;
  QString ReportOwnerName() const override;
  int ReportSetNumber() const override { return reportSetNumber_; }
  bool ShowSystemColumns() const override { return showSystemColumns_; }
  void ApplyFilter() override {}
  QString ReportFilterText() const override;

  // ---- state
  bool AllowEdit = false;
  bool AllowFilter = true;
  bool AllowDelete = true;
  bool KeepColumnLayout = true;
  QString SettingsSection;
  QString SortField;
  bool SortDescending = false;
  int TitleSortCode = -1;
  std::vector<std::pair<int, int>> Highlights; // (@I, High1)
  int LastUpId = 0, LastDownId = 0;
  int SearchKey = 0;
  bool Changed = false;
  bool FirstShow = true;
  bool LayoutBroken = false;
  int ListClientHeight = 0;
  QueryFilterValues tblU;
  void SetShowSystemColumns(bool on) { showSystemColumns_ = on; }

  // The rows shown (nullptr while none are).
  Dataset *Query() const { return query_; }
  bool QueryOpen() const;
  // Binds the grid to the rows the descendant opened (nullptr: none).
  void SetQuery(Dataset *query);

  // ---- the virtual operations, in their order
  virtual QString GetSettingsKeyPrefix() const { return {}; }
  virtual void UpdateEditActions();
  virtual void AfterQueryScroll() {}
  virtual bool CanEditRecord() const { return false; }
  virtual void EditRecord(int kind); // 6 insert, 8 edit
  virtual void DeleteRecord() {}
  virtual void StoreSelection();
  virtual void ShowSelection();
  virtual void ApplyProperties() {}
  virtual void RunQuery() {}
  virtual void SaveSettings() {}
  virtual void LoadSettings() {}
  virtual void ToggleHighlight(int /*id*/, int /*high1*/) {}
  virtual void BeforeHighlightAdded() {}
  virtual void BeforeHighlightRemoved() {}
  virtual void AfterHighlightRemoved() {}
  virtual QString GetHighlightCondition() const { return {}; }
  virtual void RebindColumns();
  virtual void PrintList(bool frames, bool portrait, const QStringList &titleLines);
  virtual void UpdateCaption();
  virtual void InitSettingsSection();
  virtual void LoadLayout(bool /*useDefault*/) {}
  virtual void SetupPages();
  virtual void EnableEditing(bool /*on*/) {}
  virtual void RefreshQuery(bool changed);
  virtual void AfterHighlightAll() {}
  virtual void RestoreDefaultProperties();
  virtual QString GetReportOwnerName() const { return objectName(); }

  // ---- commands
  void FormCreate();
  void FormShow();
  void FormClose();
  void FGridTitleBtnClick(int column);
  void UpdatePrintButtons();
  void actWydrukiExecute();
  void miZestawieniaClick();
  void miListaClick();
  void miOknoClick();
  void ExportClick(int kind); // 0 DBF, 1 text, 2 HTML
  void ChgColsBtnClick();
  // The column dialog's refill when "&Kolumny i pola systemowe" changes.
  void FillSystemColumns(TChangeColsDlg &dialog, bool checked);
  // The texts of the status bar's panels (the list printout's filter text).
  QStringList StatusPanelTexts() const;

  // ---- components
  QTabWidget *pcMain = nullptr;
  QWidget *tabLista = nullptr, *Ustawienia = nullptr, *tabPozycja = nullptr, *tabRazem = nullptr;
  TListGrid *FGrid = nullptr;
  QWidget *UPanel = nullptr;
  QGroupBox *PGroupBox = nullptr;
  QWidget *EPanel = nullptr;
  QWidget *ToolBar1 = nullptr;
  QToolButton *btnInsert = nullptr, *btnDelete = nullptr, *btnEdit = nullptr, *btnDrukuj = nullptr,
              *btnSzukaj = nullptr, *btnFiltr = nullptr, *ChgColsBtn = nullptr;
  QPushButton *btnClose = nullptr;
  QWidget *pnlDolny = nullptr;
  QStatusBar *StatusBar = nullptr;
  QAction *actInsert = nullptr, *actDelete = nullptr, *actEdit = nullptr, *actWydruki = nullptr,
          *actSzukaj = nullptr, *actFiltr = nullptr;
  QMenu *ppmPrint = nullptr;
  QAction *miZestawienia = nullptr, *miOkno = nullptr, *miLista = nullptr;
  QMenu *ppmF3 = nullptr;
  QAction *miInsert = nullptr, *miDelete = nullptr, *miEdit = nullptr, *miEditBreak = nullptr;
  QMenu *miPodswietlenia = nullptr;
  QAction *FormatDBF2 = nullptr, *Pliktekstowy2 = nullptr, *FormatHTML2 = nullptr;

protected:
  void showEvent(QShowEvent *event) override;
  void closeEvent(QCloseEvent *event) override;
  void keyPressEvent(QKeyEvent *event) override;
  bool eventFilter(QObject *watched, QEvent *event) override;
  // Places a toolbar button at a 96-dpi left edge (hidden at -1).
  void PlaceTool(QWidget *button, int left96);
  // The grid's popup at the grid's top-left corner.
  void PopupGridMenu();

private:
  void datasetEvent(Dataset &ds, DatasetEvent event, Field *field) override;
  bool HandleKey(QKeyEvent *event);
  void ShowSortMarker();
  Dataset *query_ = nullptr;
  bool showSystemColumns_ = false;
  int reportSetNumber_ = 0;
};

} // namespace dz
