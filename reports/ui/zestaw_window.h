// TZestawF "ZESTAWIENIA": the reports of one list window or query window. The list shows the owner's
// definitions (ZESTAW.DB with the window's condition on "OwnerTableName"), the record page holds one
// definition ("&Definicja", "&Kolumny", "&Nagłówek/Stopka", "S&QL"), and the page "Zestawienie"
// shows a prepared result in a read-only grid whose column looks the definition keeps. The report
// engine holds the state besides the widgets; the window forwards the definitions' messages to it
// and shows its lists. The printout goes to the HTML report builder, the exports to the dialogs
// of the grid.
#pragma once

#include "lists/ui/lprform.h"
#include "reports/report_engine.h"
#include "reports/ui/query_form.h"

#include <QPointer>

#include <functional>
#include <memory>

class QListWidget;
class QTextEdit;
class QTabWidget;
class QPushButton;
class QMenu;
class QLabel;

namespace dz {

class DocumentPreview;
class Settings;
class T_RDM;
class TDM;
class ZDBCheckBox;
class ZDBComboBox;
class ZDBEdit;
class ZDBMemo;
class ZDBRadioGroup;

// A list window as the owner of reports: its table, the table's file name, its report set and its
// system-columns setting, its filter operation.
class ListFormReportOwner : public ReportOwner {
public:
  explicit ListFormReportOwner(TLForm &window) : window_(&window) {}
  Dataset &ReportDataset() override;
  QString ReportOwnerName() const override;
  int ReportSetNumber() const override;
  bool ShowSystemColumns() const override;
  void ApplyFilter() override;
  QString ReportFilterText() const override;
  TLForm *Window() const { return window_; }

private:
  QPointer<TLForm> window_;
};

// A query window as the owner of reports: the window answers for itself; this only outlives it
// safely, a window gone reads as no owner.
class QueryFormReportOwner : public ReportOwner {
public:
  explicit QueryFormReportOwner(T_frmQueryForm &window) : window_(&window) {}
  Dataset &ReportDataset() override;
  QString ReportOwnerName() const override;
  int ReportSetNumber() const override;
  bool ShowSystemColumns() const override;
  void ApplyFilter() override;
  QString ReportFilterText() const override;

private:
  QPointer<T_frmQueryForm> window_;
};

class TZestawF : public TLPRForm {
  Q_OBJECT
public:
  TZestawF(TDM &dm, Settings &settings, T_RDM *rights = nullptr, QWidget *parent = nullptr);
  ~TZestawF() override;

  // Binds the window to the list window and shows it modally; returns when it closes.
  void ShowForListForm(TLForm &window);
  // The same for a query window: the reports over the rows of its query.
  void ShowForQueryForm(T_frmQueryForm &window);
  // The preview the printouts go to (the program's).
  std::function<DocumentPreview *()> Preview;

  ReportEngine &Engine() { return engine_; }

  // ---- the result page, the printout and the exports
  void PrintReport();
  void ShowResult();
  void ApplyColumnProperties();
  void StoreColumnProperties();
  void ColumnDialog();
  // 0 DBF, 1 HTML, 2 text: the export dialogs over the report grid.
  void ExportResult(int kind);
  bool ColumnsChanged() const { return columnsChanged_; }

  // ---- the record page's commands
  void AddColumn();
  void AddAllColumns();
  void RemoveColumn();
  void MoveColumn(int step);
  void SelekcjaClick();
  void EditRichText(int which); // 0 "Nagłówek", 1 "Stopka"
  void InsertPlaceholder(int which, const QString &caption);
  // The navigator's insert button; the chosen entry of the insert menu.
  void InsertButtonClick();
  void InsertMenuChosen(const QString &caption);

  // ---- components
  QWidget *Zestawienie = nullptr;
  TListGrid *ZGrid = nullptr;
  QMenu *ExportMenu = nullptr;
  QAction *WydrukZestawienia = nullptr, *EksportZestawienia = nullptr;
  ZDBEdit *NazwaEdit = nullptr;
  QTabWidget *PageControl = nullptr;
  QWidget *Definicja = nullptr, *TabSheet1 = nullptr, *TabSheet2 = nullptr, *tsKonta = nullptr,
          *TabSheet3 = nullptr;
  std::array<ZDBComboBox *, 9> Group{};
  std::array<ZDBComboBox *, 6> Order{};
  std::array<ZDBCheckBox *, 3> GFSummary{};
  std::array<ZDBCheckBox *, 6> DescBox{};
  ZDBCheckBox *NewPageBox = nullptr, *Ramka = nullptr, *TotalSummary = nullptr, *DaneFirmy = nullptr;
  ZDBRadioGroup *Grupowanie = nullptr, *Orientacja = nullptr;
  QPushButton *SelekcjaBtn = nullptr;
  QListWidget *DostepneKolumny = nullptr, *AktywneKolumny = nullptr;
  QPushButton *DodajBtn = nullptr, *WszystkieBtn = nullptr, *SkasujBtn = nullptr, *UpBtn = nullptr,
              *DownBtn = nullptr, *WlasciwosciBtn = nullptr;
  ZDBComboBox *Czcionka = nullptr;
  ZDBEdit *Rozmiar = nullptr;
  std::array<QTextEdit *, 2> RichEdits{};
  std::array<QPushButton *, 2> RichButtons{};
  ZDBMemo *SqlMemo = nullptr, *SelekcjaMemo = nullptr;
  QMenu *InsertMenu = nullptr;

protected:
  void BeforeShow() override;
  void FormShow() override;
  void FormClose() override;
  bool FormCloseQuery() override;
  void FormActivate() override;
  void OnTableMessage(ZTable &table, int message, std::intptr_t wParam, std::intptr_t lParam) override;
  void MainPageChange() override;
  void ChgColsBtnClick() override;
  void resizeEvent(QResizeEvent *event) override;
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  void BuildDefinitionPage();
  void BuildColumnsPage();
  void BuildRichTextPage();
  void BuildSqlPage();
  void BuildResultPage();
  void BindControls();
  void ShowLists(int activeRow = -1);
  void RowMoved();
  void DetachGrid();
  void HideResultPage();
  void LockByReadOnly();
  void LoadRichTexts();
  void WriteRichText(int which);
  bool ResultKey(QKeyEvent *event);
  bool ReportGridActive() const;
  bool ResultCurrent() const;
  std::vector<int> GridWidths() const;
  // The owner window of its kind (null for the other kind, or while none is bound).
  TLForm *OwnerListForm() const;
  void BindOwner(std::unique_ptr<ReportOwner> owner);

  TDM &dm_;
  Settings &settings_;
  ReportEngine engine_;
  std::unique_ptr<ReportOwner> owner_;
  bool bound_ = false;
  bool loadingRich_ = false;
  bool columnsChanged_ = false;
  bool warnedMove_ = false;
  int rememberedId_ = 0;
  std::vector<int> widths_;
};

} // namespace dz
