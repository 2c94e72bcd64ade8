// T_frmQueryForm: the window over one query's rows (its only kind here is the SQL reports
// window). A grid with a toolbar, sorting by a column title, the list and window printouts, the
// reports over its rows, the exports and the columns dialog; descendants decide what runs through
// the virtual operations, in the order below. Its filter panel, properties, record page, settings,
// layouts and highlights are in query_form_settings.cpp, query_form_highlights.cpp and
// query_form_dialogs.cpp.
#pragma once

#include "foundation/ztable.h"
#include "lists/layout_storage.h"
#include "lists/ui/list_window.h"
#include "platform/db_dataset.h"
#include "reports/query_form_rules.h"
#include "reports/report_engine.h"

#include <QWidget>

#include <functional>
#include <unordered_set>
#include <utility>
#include <vector>

class QAction;
class QComboBox;
class QGroupBox;
class QSpinBox;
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
class TfrmQueryFormEdit;
class TfrmQueryFormFiltr;
class ZDateEdit;
class IniFile;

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
  // The help topic of F1 (0: the manual's contents).
  int HelpContext = 0;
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
  virtual void EditRecord(int kind); // 6 insert, 8 edit (a row with "@I" and AllowEdit)
  virtual void DeleteRecord() {}
  virtual void StoreSelection();
  virtual void ShowSelection();
  virtual void ApplyProperties() {}
  virtual void RunQuery() {}
  virtual void SaveSettings();
  virtual void LoadSettings();
  virtual void ToggleHighlight(int id, int high1);
  virtual void BeforeHighlightAdded() {}
  virtual void BeforeHighlightRemoved() {}
  virtual void AfterHighlightRemoved() {}
  virtual QString GetHighlightCondition() const;
  virtual void RebindColumns();
  virtual void PrintList(bool frames, bool portrait, const QStringList &titleLines);
  virtual void UpdateCaption();
  virtual void InitSettingsSection();
  virtual void LoadLayout(bool useDefault);
  virtual void SetupPages();
  virtual void EnableEditing(bool /*on*/) {}
  virtual void RefreshQuery(bool changed);
  virtual void AfterHighlightAll() {}
  virtual void RestoreDefaultProperties();
  virtual QString GetReportOwnerName() const { return objectName(); }

  // ---- properties, search, the record dialog and the pages
  // F4: the filter panel lent to "Właściwości"; always given back.
  void actFiltrExecute();
  // Ctrl+F7, Ctrl+F: "Wyszukiwanie" over the grid's rows, `startText` typed into it.
  void actSzukajExecute(const QString &startText = {});
  // A letter or digit typed in the grid: the search with that character.
  void StartQuickSearch(int key, const QString &text);
  // Ctrl+L: the last search again.
  void FindNextExecute();
  // The page change: the grid and the record panel moved onto "Razem" or "Pozycja" and back.
  void PageChanged();
  // The insert/edit dialog (made on first use) and, in tests, its modal show.
  TfrmQueryFormEdit *EditDialog() const { return editDialog_; }
  std::function<int(TfrmQueryFormEdit &)> editShowModal;
  std::function<int(TfrmQueryFormFiltr &)> filtrShowModal;
  // The row's own table of the insert/edit dialog (a descendant names it and binds EPanel's
  // controls to it); placed in the firm's folder when it opens.
  ZTable tblEdycja;

  // ---- highlights (the pairs in `Highlights`, a hash set beside them)
  enum { HighlightModeAll = 0, HighlightModeNone = 1, HighlightModeInvert = 2 };
  bool HasIdColumn() const;
  bool IsHighlighted(int id, int high1) const;
  // The current row's (@I, "High1"); "High1" 0 without the column.
  std::pair<int, int> RowPair(Dataset &d) const;
  void HighlightAllRows(int mode);
  void ClearHighlights();
  // Shift+Up / Shift+Down: the row being left toggled, once per run of one direction.
  void ShiftArrowToggle(bool up, bool shift);
  void ShowHighlightedRows();
  void ShowAllRows();
  void Zapiszbiecepodwietlenia1Click();
  void Odczytajpodwietleniazdefinicji1Click();
  // ",5,7," of the highlighted rows in the query's order; and the highlights made to match one.
  QString HighlightedRowsMemo();
  void ApplyHighlightedRowsMemo(const QString &memo);

  // ---- the period box and the settings
  void OkresComboChange();
  void YearSpinEditChange();
  void ComputePeriodDates();
  // The period's dates into the two date edits.
  void ShowPeriodDates();

  // ---- layouts (userQ<N>.ini through the six accessors; nothing written without the file, and
  // the readers give empty, 0 and false whatever the default)
  void WriteLayoutString(const QString &key, const QString &value);
  void WriteLayoutInteger(const QString &key, int value);
  void WriteLayoutBool(const QString &key, bool value);
  QString ReadLayoutString(const QString &key, const QString &def) const;
  int ReadLayoutInteger(const QString &key, int def) const;
  bool ReadLayoutBool(const QString &key, bool def) const;
  // Mode 0 the user's file, 1 the default file (only when it lacks the window's section).
  void SaveLayout(int mode);
  void SaveDefaultLayout();
  QueryLayout CurrentLayout() const;
  void ApplyLayout(const QueryLayout &layout, bool columnsRead);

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
  QGroupBox *OkresBox = nullptr;
  QSpinBox *YearSpinEdit = nullptr;
  QComboBox *OkresCombo = nullptr;
  ZDateEdit *BeginDate = nullptr, *EndDate = nullptr;
  QLabel *lblSelect = nullptr;
  QComboBox *SelectGroup = nullptr;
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
  void BuildFilterPanel();
  bool GridKey(QKeyEvent *event);
  TfrmQueryFormEdit *editDialog_ = nullptr;
  QWidget *previousPage_ = nullptr;
  void SelectionChanged();
  std::unordered_set<quint64> highlightSet_;
  bool batchRemoval_ = false;
  bool removedInBatch_ = false;
  void datasetEvent(Dataset &ds, DatasetEvent event, Field *field) override;
  bool HandleKey(QKeyEvent *event);
  void ShowSortMarker();
  Dataset *query_ = nullptr;
  bool showSystemColumns_ = false;
  int reportSetNumber_ = 0;
};

} // namespace dz
