// TLForm: the list window every register stands on. A grid over the window's table with a tool bar
// (record navigator, tool buttons, extra buttons), the Zamknij button of modal and choosing runs,
// a status bar and the grid's popup menu. The window is its table's owning window: the table's
// events reach it synchronously (TableMessage) and it vetoes through AbortRequested. It is shown
// modeless, modal, as a modal browse or as a chooser (Choose), and the main window keeps it through
// ListWindow.
//
// A descendant sets its settings in its constructor (after this one's) and its table in
// BeforeShow (its show handler, run before the base one); commands the framework does not fill
// itself are virtual operations whose menu items and buttons stay disabled until a descendant
// fills them.
#pragma once

#include "foundation/edit_keys.h"
#include "foundation/ztable.h"
#include "lists/layout_storage.h"
#include "lists/list_rules.h"
#include "lists/ui/list_grid.h"
#include "lists/ui/list_window.h"

#include <QPointer>
#include <QWidget>

#include <array>
#include <optional>

class QAction;
class QEventLoop;
class QLabel;
class QMenu;
class QPushButton;
class QSplitter;
class QStatusBar;
class QTabWidget;
class QToolButton;
class QTreeWidget;
class QComboBox;
class QGroupBox;

namespace dz {

class TDBXNavigator;
class TChangeColsDlg;
class TSumBox;

class TLForm : public QWidget, public ListWindow, public TableOwner, public KeyForwardReceiver {
  Q_OBJECT
public:
  explicit TLForm(QWidget *parent = nullptr);
  ~TLForm() override;

  // ---- ListWindow
  QWidget *Widget() override { return this; }
  ZTable *Table() override { return table_; }
  bool ChooseMode() const override { return chooseMode_; }
  bool Modal() const override { return modal_; }
  int PeriodKind() const override { return periodKind; }
  void ReloadSettingsOnShow() override { LayoutPending = true; }
  bool OpeningFailed() const override { return OpenFailed; }
  void RefreshPeriod() override;

  // ---- settings a descendant gives
  void SetTable(ZTable *table) { table_ = table; }
  QString IniSection;
  int SettingsKind = 1;
  bool NeedsFirm = true;
  QString DefaultSearchField;
  int periodKind = 2;
  bool FixedOrder = false;
  int DataKind = 0;
  int ReportKind = 0;
  QString CaptionBase;
  int HelpContext = 0;
  ToolBarSettings Tools;    // tool buttons, extra buttons, InsertAllowed/EditAllowed/DeleteAllowed
  bool CellEditing = false; // the grid's cell editing option

  // ---- state
  int StartId = 0, ChosenId = 0, OpenKey = 0, ChooseLeft = -1, ChooseTop = -1;
  bool PendingSearch = false, KeepChosenId = false, Searching = false;
  int SearchKey = 0;
  bool TableWasClosed = false, InShow = false, FirstShow = true, LayoutPending = true;
  QString LoadedSection;
  bool ReloadDefaultLayout = false;
  QString SearchField, IndexName;
  bool ShowSystemColumns = false;
  int PreviousRow = -1, CurrentRow = -1;
  bool SumsShown = false, PasteAvailable = false, EnterMoves = true;
  bool OpenFailed = false;
  // The close was refused (a pending row that could not be posted): whoever asked stops.
  bool CloseRefused = false;

  // ---- components
  QTabWidget *MainPage = nullptr;
  QWidget *Lista = nullptr;
  QWidget *Ustawienia = nullptr;
  TListGrid *LGrid = nullptr;
  QWidget *SumePanel = nullptr;
  QWidget *UPanel = nullptr;
  QLabel *IndexLbl = nullptr;
  QComboBox *IndexCombo = nullptr;
  QGroupBox *OkresBox = nullptr;
  QTreeWidget *MainTree = nullptr;
  QSplitter *MainSplitter = nullptr;
  QWidget *TopPanel = nullptr;
  QWidget *ToolBar = nullptr;
  QWidget *TopRightPanel = nullptr;
  QPushButton *ZamknijBtn = nullptr;
  TDBXNavigator *Navigator = nullptr;
  std::array<QToolButton *, kToolButtonCount> ToolButtons{};   // PrnBtn … ChgColsBtn
  QWidget *Splitter = nullptr;                                 // the separator panel
  std::array<QToolButton *, kExtraButtonCount> ExtraButtons{}; // Add1Btn … Add7Btn
  QWidget *StatusPanel = nullptr;
  QStatusBar *StatusBar = nullptr;
  QLabel *StatusP = nullptr, *StatusF = nullptr;
  QMenu *GridPopupMenu = nullptr;
  QMenu *PrintMenu = nullptr;
  std::array<QAction *, size_t(GridMenuItem::Count)> MenuItems{};
  QAction *miImport = nullptr, *miEksport = nullptr, *miPodswietlenia = nullptr;

  // ---- show operations
  void ShowModeless();
  // Shows modally; the window is freed when the run ends.
  void ShowModalOnce();
  void ShowModalBrowse();
  static void ShowModalAndNil(TLForm *&window);
  int Choose(int key, int startId, const QString &caption = {}, int left = -1, int top = -1);
  static int ChooseAndFree(TLForm *&window, int key, int startId, const QString &caption = {}, int left = -1,
                           int top = -1);
  // The open-error report (and what follows it).
  void ShowOpenError(const std::exception &e);
  void ReportOpenError(const QString &text, DbErrorKind kind, bool damaged);

  // ---- actions
  virtual void F4BtnClick();
  virtual void F6BtnClick();
  virtual void F7BtnClick();
  void F8BtnClick();
  void F5BtnClick();
  virtual void ZamknijBtnClick();
  virtual void MySetFocus();
  virtual void StLocBtnClick();
  virtual void Load(bool fromDefault);
  virtual void BeforeCallStatus() {}
  virtual void AfterCallStatus() {}
  virtual void CancelCallStatus() {}
  // Saves the user's highlights of the rows the window offers under a name; applies a saved set
  // (lform_highlights.cpp).
  virtual void Zapiszbiecepodwietlenia1Click();
  virtual void Odczytajzapisanepodwietlenia1Click();
  virtual void UpdateButtons();
  virtual void CopyRecord();
  virtual void PasteRecord();
  virtual void RefreshTable();
  virtual void PozycjaKeyDown(int key, KeyMods mods) {
    (void)key;
    (void)mods;
  }
  virtual void OpenRecord();
  virtual void ShowToolButtons(bool recordPage);
  virtual void ShowListTools();
  virtual void BeforeSum() {}
  virtual void AfterSum() {}
  virtual void FillIndexCombo();
  virtual void SavePeriod();
  virtual void CallStatus();
  virtual void BeginChoose() { chooseMode_ = true; }
  virtual void EndChoose() { chooseMode_ = false; }
  virtual void DefaultLayoutRestored() {}
  void SetEnterMode(bool on) override { EnterMoves = on; }
  virtual void SetActivePage(QWidget *page);
  virtual void HighlightsChanged() {}
  virtual void BeforeCount() {}
  virtual void StoreChosenId();
  virtual bool LocateChosenId();
  virtual void ColumnsChanged() {}
  virtual QString TranslateText(const QString &fieldName) { return fieldName; }
  virtual void ApplyFilter(bool counting);
  virtual void LoadPeriod();
  virtual void ApplyPeriod();
  virtual void ShowHighlighted(int mode);
  // Highlights exactly the rows of the located definition among those the table offers.
  virtual void ApplyHighlightDefinition(const QString &name, ZTable &dataset);
  // The commands of later parts: the find, the sum bar, the columns and the print menu.
  virtual void SearchBtnClick();
  virtual void FindNext();
  virtual void ShowSumBar();
  virtual void ChgColsBtnClick();
  virtual void PrnBtnClick();
  // The selection dialog over the window's table (lform_selection.cpp): mode 0 "Podświetl"
  // (keypad +), 1 "Odświetl" (keypad -), 2 "Nie zmieniaj" (the "Filtr" button and menu item).
  virtual void OpenSelectionDialog(int mode);
  virtual void ExportDbf();
  virtual void SaveDefaultLayout();
  virtual void WorkingPeriodAction();
  // Whether a later part filled a command (its item and button are enabled only then).
  virtual bool HasCommand(ListAction action) const;

  // ---- layout storage and size rules (lform_layout.cpp)
  TCfg Cfg;
  // Pixels, scaled: the frame beside the client width, the allowance above the design client
  // height, the design sizes a descendant may give (0: none), the default size, the last resize.
  int HorizontalFrame = 0, VerticalAllowance = 0;
  int DesignClientWidth = 0, DesignClientHeight = 0, DesignTreeWidth = 0, DesignSplitterWidth = 0;
  int DefaultWidth = 0, DefaultHeight = 0;
  QSize LastResizeSize;
  // At every close (false) the changes into the user's file; at the first show (true) the whole
  // layout into the default-layout file when that has no section for the window.
  void Save(bool toDefault);
  // Ctrl+Alt+F11: the default layout and the default size.
  void RestoreDefaultLayout();
  void miKolumnyClick() { ChgColsBtnClick(); }
  virtual void FillColumnLists(TChangeColsDlg &dialog);
  virtual void FillAllColumns(TChangeColsDlg &dialog, bool checked);
  virtual void FormResize();
  void MainSplitterMoved();
  // The layout the window shows now, and a read one put on it.
  WindowLayout CurrentLayout() const;
  void ApplyLayout(const LayoutRead &read);
  // The grid's columns as stored, and stored ones into the grid.
  std::vector<StoredColumn> StoredColumns() const;
  void SetStoredColumns(const std::vector<StoredColumn> &columns);
  int TreeWidth() const;
  void SetTreeWidth(int width);

  // ---- the sum bar (lform_sums.cpp) and the print menu with the import and export items
  // (lform_print.cpp)
  void HideSums();
  QLabel *SumaLabel = nullptr;
  TSumBox *SumeBox = nullptr; // made when the bar first shows
  virtual void PrintMenuPopup();
  void FillOwnDocuments();
  void OwnDocumentClick(QAction *item);
  // Renders own document `number` over this window; failures as "Błąd wydruku dokumentu.\r…".
  void OwnDocumentPrint(int number);
  // The document a clicked caption names (the first number above 899 of that name).
  std::optional<int> OwnDocumentNumber(const QString &caption) const;
  void miPrintOknoClick();
  void miListaHTMLClick();
  void miZestawieniaLClick();
  QMenu *miDokumenty = nullptr;
  QAction *miZestawieniaL = nullptr, *miZestawieniaLBreak = nullptr, *miSystemowe = nullptr;
  QAction *miPrintOkno = nullptr, *miListaHTML = nullptr;
  QAction *FormatDBF1 = nullptr, *Pliktekstowy1 = nullptr; // imports
  QAction *ExportDbfItem = nullptr, *ExportTxtItem = nullptr, *formatHTML1 = nullptr;

  // ArrangeNavigator (Width, Kind).
  void ArrangeNavigator(int width, int kind);
  // The table's states for the rules.
  KeyContext CurrentKeyContext() const;
  bool TableEditing() const;
  // The page that is active.
  QWidget *ActivePage() const;
  // The design columns of the grid (the later layout part replaces them).
  void SetGridColumns(const std::vector<GridColumn> &columns);
  // Runs a key on the grid as the list window does; true when it was taken.
  bool GridKey(int key, Qt::KeyboardModifiers modifiers);
  // Runs an action of the key tables.
  virtual bool RunAction(ListAction action, int key);

  // ---- find, ordering, properties, filters and row counts (lform_find.cpp, lform_filters.cpp)
  QString SearchKeyText; // the character typed with the last key on the grid
  int CountAll = 0, CountAfterRights = 0, CountAfterProperties = 0;
  // Mode empty: a new search; "Again": the next match.
  void RunFind(const QString &mode);
  // Prepares the settings panel and lends it to the properties dialog (true) or takes it back.
  virtual void ShowSettingsPanel(bool toDialog);
  // The status bar's indicators: the hint over a point and the click (x from panel 0's left edge).
  QString StatusBarHint(int x) const;
  void StatusBarMouseDown(int x);
  // "Pozycje w oknie".
  void ShowRowCounts();
  // The window that searched last (Ctrl+L searches again only there).
  static TLForm *LastSearchWindow();

  // ---- TableOwner
  void TableMessage(ZTable &table, int message, std::intptr_t wParam, std::intptr_t lParam) override;
  // ---- KeyForwardReceiver (the record page's data-aware controls)
  void KeyForwarded(int key, uint8_t shiftWord) override;

  // What the window's show handler does, for descendants: they set the table, then call this.
  virtual void FormShow();
  virtual void FormClose();

signals:
  void closed();

protected:
  // The descendant's part of the show handler, run before the base one (it sets the table).
  virtual void BeforeShow() {}
  // After the base one (the descendant's own steps).
  virtual void AfterShow() {}
  virtual void FormActivate();
  virtual void FormDeactivate();
  // The close question of the record-page window; false keeps the window.
  virtual bool FormCloseQuery() { return true; }
  virtual void OnTableMessage(ZTable &table, int message, std::intptr_t wParam, std::intptr_t lParam);
  void ZamknijClosingForm();
  void ZamknijChoosingForm();
  void RunModal();

  // The Enter character after the key handlers (FormKeyPress, then the grid's own Enter).
  virtual void GridEnterPressed();
  // Cell editing: the table put into edit before an editor opens; the row posted when left.
  bool BeginCellEdit();
  void LeaveRow();
  // LGridMouseDown: Ctrl and Shift clicks toggle highlights; PreviousRow := the clicked row.
  void LGridMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, int row);
  // Toggles the rows from the clicked one to the previous one, both included.
  void ToggleRows(int clickedRow, int previousRow);

  void showEvent(QShowEvent *event) override;
  void closeEvent(QCloseEvent *event) override;
  void mouseMoveEvent(QMouseEvent *event) override;
  bool eventFilter(QObject *watched, QEvent *event) override;
  void changeEvent(QEvent *event) override;
  void keyPressEvent(QKeyEvent *event) override;
  void resizeEvent(QResizeEvent *event) override;

  // The window's own run of FormShow with the open-error report.
  void RunShowHandler();
  void BuildGridMenu();
  void GridPopupMenuPopup();
  void PlaceZamknij();
  void BuildPrintMenu();
  // "&Import danych" and "E&ksport danych" by the right "NA_EI", their items by their hooks.
  void UpdateImportExportItems();

  ZTable *table_ = nullptr;
  bool chooseMode_ = false;
  bool modal_ = false;
  bool hasLast_ = false;
  TableStateKind lastState_ = TableStateKind::Browse;
  bool lastEmpty_ = false;
  bool deactivatedByOwnBox_ = false;
  QEventLoop *modalLoop_ = nullptr;
  QString savedCaption_;
  std::vector<GridColumn> designColumns_;
  // ---- layout storage (lform_layout.cpp)
  void InitLayout();
  void DesignSize();
  void LGridColumnMoved(int logical, int oldVisual, int newVisual);
  bool layoutRead_ = false;
  bool movingColumns_ = false;
  int dragId_ = 0;
  bool scrollPending_ = false;
};

} // namespace dz
