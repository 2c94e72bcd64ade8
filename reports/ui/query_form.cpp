/*
 * Implements a window that shows the rows of a query in a grid and lets the user sort, search,
 * filter, highlight, edit, print and export them. SetQuery ties a dataset to the grid's model and
 * registers the window as its observer; from then on dataset events refresh the state of buttons
 * and actions. Toolbar buttons, menu items and keys lead to the same methods, mostly inside
 * Guarded, and changes of order or filter end in a new run of the query. One grid, one filter
 * panel and one record panel exist, and they are lent to other pages or dialogs and handed back
 * afterwards. FormShow loads settings before layout, and FormClose saves them and closes the
 * query.
 */
#include "reports/ui/query_form.h"

#include "foundation/files.h"
#include "foundation/messages.h"
#include "foundation/progvars.h"
#include "foundation/ui/command_guards.h"
#include "foundation/ui/control_helpers.h"
#include "lists/list_hooks.h"
#include "lists/ui/columns_dialog.h"
#include "lists/ui/grid_model.h"
#include "lists/ui/list_grid.h"
#include "lists/ui/list_images.h"
#include "lists/ui/list_print_hooks.h"
#include "platform/error.h"
#include "reports/ui/export_dialogs.h"
#include "reports/ui/prn_begin_dialog.h"
#include "reports/ui/query_form_dialogs.h"
#include "reports/zest_html.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace dz {

// One shared set of callbacks for all windows, created on the first call. A callback may be unset,
// so each use in this code tests it first.
QueryFormHooks &QueryHooks() {
  static QueryFormHooks hooks;
  return hooks;
}

namespace {

QToolButton *ToolButton(QWidget *parent, const char *name, const QIcon &icon, const QString &hint) {
  auto *b = new QToolButton(parent);
  b->setObjectName(QString::fromLatin1(name));
  b->setIcon(icon);
  b->setToolTip(hint);
  b->setAutoRaise(true);
  b->setFixedSize(ScaleToScreen(kQueryToolButtonWidth), ScaleToScreen(22));
  return b;
}

// The shortcut works while the focus is in the widget the action was added to or in one of its
// children. An empty key list leaves the action without a shortcut; its keys are then handled by
// HandleKey or GridKey.
QAction *Action(QObject *parent, const char *name, const QString &text, const QString &hint,
                const QList<QKeySequence> &keys) {
  auto *a = new QAction(text, parent);
  a->setObjectName(QString::fromLatin1(name));
  a->setToolTip(hint);
  a->setShortcuts(keys);
  a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  return a;
}

// The columns a query gives are at least as wide as their titles, so no title is cut.
void FitColumnsToTitles(TListGrid &grid) {
  // Columns only grow here. With a margin of 20, a title 80 pixels wide asks for 100: a column of
  // 60 is widened to 100 and one of 150 stays as it is.
  const QHeaderView *header = grid.horizontalHeader();
  const int margin =
      2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header) + ScaleToScreen(12);
  const TGridModel *model = grid.gridModel();
  for (int c = 0; c < model->columnCount(); ++c) {
    const QString title = model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
    const int wanted = header->fontMetrics().horizontalAdvance(title) + margin;
    if (grid.columnWidth(c) < wanted)
      grid.setColumnWidth(c, wanted);
  }
}

} // namespace

T_frmQueryForm::T_frmQueryForm(QWidget *parent) : QWidget(parent, Qt::Window) {
  setObjectName(QStringLiteral("_frmQueryForm"));
  resize(ScaleToScreen(640), ScaleToScreen(420));
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  // The toolbar: buttons at places of their own (PlaceTool), "Zamknij" on the right.
  auto *top = new QWidget(this);
  auto *topLayout = new QHBoxLayout(top);
  topLayout->setContentsMargins(2, 2, 2, 2);
  ToolBar1 = new QWidget(top);
  ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
  ToolBar1->setFixedHeight(ScaleToScreen(24));
  topLayout->addWidget(ToolBar1, 1);
  btnClose = new QPushButton(QStringLiteral("Zamknij"), top);
  btnClose->setObjectName(QStringLiteral("btnClose"));
  topLayout->addWidget(btnClose);
  layout->addWidget(top);

  const QList<QIcon> &images = ImlLForm();
  actInsert = Action(this, "actInsert", QStringLiteral("Nowy"), QStringLiteral("Nowy (Ins,F7)"),
                     {QKeySequence(Qt::Key_Insert), QKeySequence(Qt::Key_F7)});
  actDelete = Action(this, "actDelete", QStringLiteral("Usuń"), QStringLiteral("Usuń (Del,F8)"),
                     {QKeySequence(Qt::Key_Delete), QKeySequence(Qt::Key_F8)});
  actEdit = Action(this, "actEdit", QStringLiteral("Popraw"), QStringLiteral("Popraw (F6)"),
                   {QKeySequence(Qt::Key_F6)});
  actWydruki = Action(this, "actWydruki", QStringLiteral("Wydruki"), QStringLiteral("Wydruki (F2)"), {});
  actSzukaj = Action(this, "actSzukaj", QStringLiteral("Szukaj"), QStringLiteral("Szukaj (Ctrl+F7)"), {});
  actFiltr = Action(this, "actFiltr", QStringLiteral("Właściwości"), QStringLiteral("Właściwości (F4)"), {});
  // A shortcut is live only when its action belongs to a widget, so the three actions that have
  // keys of their own are added to the window.
  for (QAction *a : {actInsert, actDelete, actEdit})
    addAction(a);
  // value() gives an empty icon for an index the image list lacks, so a short list leaves a button
  // without a picture instead of failing.
  btnInsert = ToolButton(ToolBar1, "btnInsert", images.value(6), actInsert->toolTip());
  btnDelete = ToolButton(ToolBar1, "btnDelete", images.value(7), actDelete->toolTip());
  btnEdit = ToolButton(ToolBar1, "btnEdit", images.value(8), actEdit->toolTip());
  btnDrukuj = ToolButton(ToolBar1, "btnDrukuj", images.value(imgPrint), actWydruki->toolTip());
  btnSzukaj = ToolButton(ToolBar1, "btnSzukaj", images.value(imgSearch), actSzukaj->toolTip());
  btnFiltr = ToolButton(ToolBar1, "btnFiltr", images.value(imgProperties), actFiltr->toolTip());
  ChgColsBtn = ToolButton(ToolBar1, "ChgColsBtn", images.value(imgColumns),
                          QStringLiteral("Kolumny tabeli  (Ctrl+F4)"));

  // The pages: only the list shows in this window.
  pcMain = new QTabWidget(this);
  pcMain->setObjectName(QStringLiteral("pcMain"));
  tabLista = new QWidget;
  tabLista->setObjectName(QStringLiteral("tabLista"));
  Ustawienia = new QWidget;
  Ustawienia->setObjectName(QStringLiteral("Ustawienia"));
  tabPozycja = new QWidget;
  tabPozycja->setObjectName(QStringLiteral("tabPozycja"));
  tabRazem = new QWidget;
  tabRazem->setObjectName(QStringLiteral("tabRazem"));
  pcMain->addTab(tabLista, QStringLiteral("Lista"));
  pcMain->addTab(Ustawienia, QStringLiteral("Filtr"));
  pcMain->addTab(tabPozycja, QStringLiteral("Pozycja"));
  pcMain->addTab(tabRazem, QStringLiteral("Razem"));
  // PageChanged relies on this layout to take the grid back after it has been on another page.
  auto *listLayout = new QVBoxLayout(tabLista);
  listLayout->setContentsMargins(0, 0, 0, 0);
  FGrid = new TListGrid(tabLista);
  FGrid->setObjectName(QStringLiteral("FGrid"));
  listLayout->addWidget(FGrid);
  // UPanel has its home on this page and is moved into the filter dialog while that is open;
  // EPanel below is lent to the edit dialog in the same way.
  UPanel = new QWidget(Ustawienia);
  UPanel->setObjectName(QStringLiteral("UPanel"));
  BuildFilterPanel();
  PGroupBox = new QGroupBox(QStringLiteral("Przegląd danych"), tabPozycja);
  PGroupBox->setObjectName(QStringLiteral("PGroupBox"));
  EPanel = new QWidget(PGroupBox);
  EPanel->setObjectName(QStringLiteral("EPanel"));
  layout->addWidget(pcMain, 1);

  pnlDolny = new QWidget(this);
  pnlDolny->setObjectName(QStringLiteral("pnlDolny"));
  auto *bottom = new QHBoxLayout(pnlDolny);
  bottom->setContentsMargins(2, 0, 2, 0);
  StatusBar = new QStatusBar(pnlDolny);
  StatusBar->setObjectName(QStringLiteral("StatusBar"));
  StatusBar->setSizeGripEnabled(false);
  bottom->addWidget(StatusBar, 1);
  layout->addWidget(pnlDolny);

  // The print menu.
  ppmPrint = new QMenu(this);
  ppmPrint->setObjectName(QStringLiteral("ppmPrint"));
  miZestawienia = ppmPrint->addAction(QStringLiteral("&Zestawienia"));
  miZestawienia->setObjectName(QStringLiteral("miZestawienia"));
  ppmPrint->addSeparator();
  QMenu *system = ppmPrint->addMenu(QStringLiteral("Systemowe"));
  system->menuAction()->setObjectName(QStringLiteral("miSystemowe"));
  miOkno = system->addAction(QStringLiteral("&Okno"));
  miOkno->setObjectName(QStringLiteral("miOkno"));
  miLista = system->addAction(QStringLiteral("&Lista"));
  miLista->setObjectName(QStringLiteral("miLista"));

  // The grid's menu.
  ppmF3 = new QMenu(this);
  ppmF3->setObjectName(QStringLiteral("ppmF3"));
  miInsert = ppmF3->addAction(actInsert->text());
  miInsert->setObjectName(QStringLiteral("miInsert"));
  miDelete = ppmF3->addAction(actDelete->text());
  miDelete->setObjectName(QStringLiteral("miDelete"));
  miEdit = ppmF3->addAction(actEdit->text());
  miEdit->setObjectName(QStringLiteral("miEdit"));
  miEditBreak = ppmF3->addSeparator();
  ppmF3->addAction(actWydruki);
  ppmF3->addAction(actSzukaj);
  ppmF3->addAction(actFiltr);
  miPodswietlenia = ppmF3->addMenu(QStringLiteral("Podświetlenia"));
  miPodswietlenia->menuAction()->setObjectName(QStringLiteral("miPodswietlenia"));
  // Adds one item to the highlight submenu and runs f on this window inside Guarded. Items passed
  // with an empty key carry the key in their text or have none; HandleKey reaches the same
  // operations from the keyboard.
  auto highlightItem = [this](const char *name, const char *text, const QKeySequence &key, auto f) {
    QAction *a = miPodswietlenia->addAction(QString::fromUtf8(text));
    a->setObjectName(QString::fromLatin1(name));
    a->setShortcut(key);
    a->setShortcutVisibleInContextMenu(true);
    connect(a, &QAction::triggered, this, [this, f] { Guarded(this, [this, f] { f(*this); }); });
  };
  highlightItem("Podwietlwszystkie2", "Podświetl wszystkie", QKeySequence(QStringLiteral("Ctrl+A")),
                [](T_frmQueryForm &w) { w.HighlightAllRows(HighlightModeAll); });
  highlightItem("Odwietlwszystkie2", "Odświetl wszystkie", QKeySequence(QStringLiteral("Ctrl+N")),
                [](T_frmQueryForm &w) { w.HighlightAllRows(HighlightModeNone); });
  highlightItem("Zmiepodwietleniewszystkim1", "Zmień podświetlenie wszystkim",
                QKeySequence(QStringLiteral("Ctrl+C")),
                [](T_frmQueryForm &w) { w.HighlightAllRows(HighlightModeInvert); });
  highlightItem("PokazTylkoPodswietlone", "Pokaż tylko podświetlone (Ctrl +)", {},
                [](T_frmQueryForm &w) { w.ShowHighlightedRows(); });
  highlightItem("PokazWszystkie", "Pokaż wszystkie (Ctrl -)", {}, [](T_frmQueryForm &w) { w.ShowAllRows(); });
  highlightItem("Zapiszbiecepodwietlenia1", "Zapisz bieżące podświetlenia", {},
                [](T_frmQueryForm &w) { w.Zapiszbiecepodwietlenia1Click(); });
  highlightItem("Odczytajpodwietleniazdefinicji1", "Odczytaj podświetlenia z definicji", {},
                [](T_frmQueryForm &w) { w.Odczytajpodwietleniazdefinicji1Click(); });
  QMenu *exports = ppmF3->addMenu(QStringLiteral("Eksport danych"));
  exports->menuAction()->setObjectName(QStringLiteral("Eksportdanych1"));
  FormatDBF2 = exports->addAction(QStringLiteral("Format DBF"));
  FormatDBF2->setObjectName(QStringLiteral("FormatDBF2"));
  Pliktekstowy2 = exports->addAction(QStringLiteral("Plik tekstowy"));
  Pliktekstowy2->setObjectName(QStringLiteral("Pliktekstowy2"));
  FormatHTML2 = exports->addAction(QStringLiteral("Format HTML"));
  FormatHTML2->setObjectName(QStringLiteral("FormatHTML2"));

  // Wraps a member function without parameters into a slot that runs it through Guarded. The slot
  // holds a copy of the pointer, so it stays valid after the constructor ends.
  auto guarded = [this](auto f) { return [this, f] { Guarded(this, [this, f] { (this->*f)(); }); }; };
  connect(actInsert, &QAction::triggered, this, [this] { Guarded(this, [this] { EditRecord(6); }); });
  connect(actEdit, &QAction::triggered, this, [this] { Guarded(this, [this] { EditRecord(8); }); });
  connect(actDelete, &QAction::triggered, this, [this] { Guarded(this, [this] { DeleteRecord(); }); });
  connect(actWydruki, &QAction::triggered, this, guarded(&T_frmQueryForm::actWydrukiExecute));
  connect(actFiltr, &QAction::triggered, this, guarded(&T_frmQueryForm::actFiltrExecute));
  // A lambda is needed here because a default argument is not part of a member function pointer,
  // so guarded could not call actSzukajExecute without its text.
  connect(actSzukaj, &QAction::triggered, this, [this] { Guarded(this, [this] { actSzukajExecute(); }); });
  connect(btnFiltr, &QToolButton::clicked, actFiltr, &QAction::trigger);
  connect(btnSzukaj, &QToolButton::clicked, actSzukaj, &QAction::trigger);
  // Connected after the pages were added, so filling the tab widget does not run PageChanged on a
  // window that is only half built.
  connect(pcMain, &QTabWidget::currentChanged, this, [this] { Guarded(this, [this] { PageChanged(); }); });
  connect(miInsert, &QAction::triggered, actInsert, &QAction::trigger);
  connect(miEdit, &QAction::triggered, actEdit, &QAction::trigger);
  connect(miDelete, &QAction::triggered, actDelete, &QAction::trigger);
  connect(btnInsert, &QToolButton::clicked, actInsert, &QAction::trigger);
  connect(btnEdit, &QToolButton::clicked, actEdit, &QAction::trigger);
  connect(btnDelete, &QToolButton::clicked, actDelete, &QAction::trigger);
  connect(btnDrukuj, &QToolButton::clicked, actWydruki, &QAction::trigger);
  connect(ChgColsBtn, &QToolButton::clicked, this, guarded(&T_frmQueryForm::ChgColsBtnClick));
  connect(btnClose, &QPushButton::clicked, this, &QWidget::close);
  connect(miZestawienia, &QAction::triggered, this, guarded(&T_frmQueryForm::miZestawieniaClick));
  connect(miLista, &QAction::triggered, this, guarded(&T_frmQueryForm::miListaClick));
  connect(miOkno, &QAction::triggered, this, guarded(&T_frmQueryForm::miOknoClick));
  connect(FormatDBF2, &QAction::triggered, this, [this] { Guarded(this, [this] { ExportClick(0); }); });
  connect(Pliktekstowy2, &QAction::triggered, this, [this] { Guarded(this, [this] { ExportClick(1); }); });
  connect(FormatHTML2, &QAction::triggered, this, [this] { Guarded(this, [this] { ExportClick(2); }); });
  connect(ppmPrint, &QMenu::aboutToShow, this, [this] {
    // "Brak pozycji" over a closed query.
    miZestawienia->setEnabled(static_cast<bool>(QueryHooks().showReports));
    if (!QueryOpen()) {
      ppmPrint->close();
      Guarded(this, [] { throw Error(QStringLiteral("Brak pozycji")); });
    }
  });
  // The state is worked out each time the menu opens. The edit items are actions of their own that
  // trigger the main ones, so their enabled state has to be copied; actWydruki, actSzukaj and
  // actFiltr sit in the menu themselves and need no copying.
  connect(ppmF3, &QMenu::aboutToShow, this, [this] {
    miInsert->setVisible(AllowEdit);
    miEdit->setVisible(AllowEdit);
    miEditBreak->setVisible(AllowEdit);
    miDelete->setVisible(AllowEdit && AllowDelete);
    miInsert->setEnabled(actInsert->isEnabled());
    miEdit->setEnabled(actEdit->isEnabled());
    miDelete->setEnabled(actDelete->isEnabled());
    // Highlighting identifies rows by the "@I" field, so the submenu disappears for a query
    // without it.
    miPodswietlenia->menuAction()->setVisible(query_ != nullptr && query_->findField(QStringLiteral("@I")));
    const bool rows = QueryOpen() && !query_->isEmpty();
    for (QAction *a : {FormatDBF2, Pliktekstowy2, FormatHTML2})
      a->setEnabled(rows);
  });

  QHeaderView *header = FGrid->horizontalHeader();
  header->setSectionsClickable(true);
  connect(header, &QHeaderView::sectionClicked, this,
          [this](int column) { Guarded(this, [this, column] { FGridTitleBtnClick(column); }); });
  FGrid->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(FGrid, &QWidget::customContextMenuRequested, this,
          [this](const QPoint &at) { ppmF3->popup(FGrid->viewport()->mapToGlobal(at)); });
  // The filter lets the window see a key before the grid uses it for its own navigation.
  FGrid->installEventFilter(this);
  // Called by the model with the dataset of the row. The cheap test for an empty set comes first,
  // and "@I" is checked before RowPair reads the row.
  FGrid->gridModel()->setRowHighlighter([this](Dataset &d) {
    return !highlightSet_.empty() && d.findField(QStringLiteral("@I")) != nullptr &&
           IsHighlighted(RowPair(d).first, RowPair(d).second);
  });
  // Has to come last: it sets the icon of btnClose and updates buttons and actions that must exist
  // by then.
  FormCreate();
}

T_frmQueryForm::~T_frmQueryForm() {
  // Detaches the model and removes this window from the query's observers, so the query cannot
  // notify a window that is gone. The query itself is not deleted here.
  SetQuery(nullptr);
  // The record panel's controls are bound to tblEdycja, which goes before the window's children.
  delete EPanel;
  EPanel = nullptr;
}

// Runs from the constructor, so flags an owner sets after construction stay in force until
// FormShow reads them to lay out the toolbar.
void T_frmQueryForm::FormCreate() {
  AllowEdit = false;
  AllowFilter = true;
  AllowDelete = true;
  KeepColumnLayout = true;
  SettingsSection.clear();
  SortField.clear();
  SortDescending = false;
  TitleSortCode = -1;
  Highlights.clear();
  LastUpId = LastDownId = 0;
  SearchKey = 0;
  Changed = false;
  showSystemColumns_ = false;
  reportSetNumber_ = 0;
  FirstShow = true;
  LayoutBroken = false;
  ListClientHeight = 0;
  btnClose->setIcon(ImlLForm().value(imgClose));
  UpdatePrintButtons();
}

// ---------------------------------------------------------------- the rows

bool T_frmQueryForm::QueryOpen() const {
  return query_ != nullptr && query_->isOpen();
}

// Accepts null to detach, and does nothing when the same query is set again. The window only
// borrows the query: replacing it removes the observer but does not delete the old one, so the
// owner must keep a query alive while it is set here.
void T_frmQueryForm::SetQuery(Dataset *query) {
  if (query_ == query)
    return;
  if (query_)
    query_->removeObserver(this);
  // The model lets go of the old dataset before query_ changes, so the grid and the window never
  // work over two different queries. The column list is then emptied, so the old query's columns
  // are not applied to the new one.
  FGrid->gridModel()->setDataset(nullptr);
  query_ = query;
  if (query_) {
    query_->addObserver(this);
    FGrid->gridModel()->setColumns({});
    FGrid->gridModel()->setDataset(query_);
    FitColumnsToTitles(*FGrid);
    query_->first();
  }
  ShowSortMarker();
  UpdatePrintButtons();
}

// Moving to another record also runs AfterQueryScroll; opening, closing and changed data only
// refresh the buttons. Other events are ignored.
void T_frmQueryForm::datasetEvent(Dataset &, DatasetEvent event, Field *) {
  switch (event) {
  case DatasetEvent::Opened:
  case DatasetEvent::Closed:
  case DatasetEvent::DataChanged:
    UpdatePrintButtons();
    break;
  case DatasetEvent::RecordChanged:
    UpdatePrintButtons();
    AfterQueryScroll();
    break;
  default:
    break;
  }
}

// Throws instead of returning a null result, as a reference must refer to something. It checks
// that a query is set, not that it is open.
Dataset &T_frmQueryForm::ReportDataset() {
  if (!query_)
    throw Error(QStringLiteral("Brak pozycji"));
  return *query_;
}

QString T_frmQueryForm::ReportOwnerName() const {
  return GetReportOwnerName();
}

// ---------------------------------------------------------------- virtual operations

void T_frmQueryForm::UpdateEditActions() {
  const bool open = QueryOpen();
  const bool edit = open && CanEditRecord();
  actInsert->setEnabled(open);
  actEdit->setEnabled(edit);
  actDelete->setEnabled(edit && AllowDelete);
  btnInsert->setEnabled(actInsert->isEnabled());
  btnEdit->setEnabled(actEdit->isEnabled());
  btnDelete->setEnabled(actDelete->isEnabled());
}

// Lends the record panel to the edit dialog, runs it and reloads the rows if it was accepted.
// Editing is disabled first and enabled again by the destructor of Enable, on every way out, an
// exception included; that is after the new query run and the search for the record.
void T_frmQueryForm::EditRecord(int kind) {
  if (!AllowEdit || !HasIdColumn())
    return;
  EnableEditing(false);
  struct Enable {
    T_frmQueryForm &w;
    ~Enable() { w.EnableEditing(true); }
  } enable{*this};
  if (!editDialog_)
    editDialog_ = new TfrmQueryFormEdit(this);
  editDialog_->showModal = editShowModal;
  // An empty query has no current row to read, so the dialog gets id 0.
  const int id = query_->isEmpty() ? 0 : RowPair(*query_).first;
  const QPoint at = EPanel->pos();
  EPanel->setParent(editDialog_->Panel);
  // setParent hides a widget, so it must be shown again after each move; GiveBack does the same on
  // the way home.
  EPanel->show();
  int result = QDialog::Rejected;
  int outId = 0;
  {
    struct GiveBack {
      T_frmQueryForm &w;
      QPoint at;
      ~GiveBack() {
        w.EPanel->setParent(w.PGroupBox);
        w.EPanel->move(at);
        w.EPanel->show();
      }
    } giveBack{*this, at};
    result = editDialog_->MyShowModal(kind, id, outId);
  }
  // The new run loses the current row, so the cursor is set on the id the dialog returned in
  // outId. If the query did not open, there is nothing to search.
  if (result == QDialog::Accepted) {
    Changed = true;
    RunQuery();
    if (QueryOpen())
      query_->locate(QStringLiteral("@I"), QVariant(outId));
  }
}

// Lends the filter panel to a dialog and applies the values only when it is accepted. The check of
// AllowFilter is needed here because the key calls this method directly, without going through the
// action.
void T_frmQueryForm::actFiltrExecute() {
  if (!AllowFilter || !actFiltr->isEnabled())
    return;
  TfrmQueryFormFiltr dialog(this);
  const int before = tblU.Selekcja;
  // The whole set is copied before the dialog opens, so cancelling can undo every field, not just
  // the selection. The separate copy of Selekcja tells later whether the selection has changed.
  const QueryFilterValues saved = tblU;
  // Declared after the dialog and so destroyed before it. In the opposite order the dialog would
  // delete UPanel together with its own children.
  struct GiveBack {
    T_frmQueryForm &w;
    ~GiveBack() {
      w.UPanel->setParent(w.Ustawienia);
      w.UPanel->move(0, 0);
      w.UPanel->show();
    }
  } giveBack{*this};
  UPanel->setParent(dialog.Panel);
  UPanel->show();
  ShowSelection();
  // When filtrShowModal is set, it runs in place of the dialog's own Execute and its result is
  // treated the same way.
  const int result = filtrShowModal ? filtrShowModal(dialog) : dialog.Execute();
  if (result != QDialog::Accepted) {
    // Nothing posted: the values before the dialog stay.
    tblU = saved;
    ShowPeriodDates();
    return;
  }
  // The selection has to be stored before it is compared with the old one. The properties are
  // applied after any acceptance, even when the selection stayed the same.
  StoreSelection();
  if (tblU.Selekcja != before)
    Changed = true;
  ApplyProperties();
}

// Accepted and Retry both search and differ in the flag given to Search; any other result searches
// nothing. The model is reloaded in each case, a cancelled dialog included.
void T_frmQueryForm::actSzukajExecute(const QString &startText) {
  if (!QueryOpen())
    return;
  TfrmGridSeek *seek = TfrmGridSeek::Instance();
  const int result = seek->Execute(*query_, startText);
  if (result == QDialog::Accepted)
    seek->Search(false);
  else if (result == TfrmGridSeek::Retry)
    seek->Search(true);
  FGrid->gridModel()->reload();
}

// SearchKey holds the key that started the search while the dialog runs. Reset refers to the
// member and clears it to 0 on return, also when an exception leaves the method.
void T_frmQueryForm::StartQuickSearch(int key, const QString &text) {
  SearchKey = key;
  struct Reset {
    int &k;
    ~Reset() { k = 0; }
  } reset{SearchKey};
  actSzukajExecute(text);
}

void T_frmQueryForm::FindNextExecute() {
  // The dialog keeps the last field and settings; without a chosen field nothing runs.
  if (!QueryOpen())
    return;
  TfrmGridSeek *seek = TfrmGridSeek::Instance();
  if (seek->ChosenField().isEmpty())
    return;
  // The seek dialog is fetched through Instance, not owned by this window, so it is given this
  // window's query before the next match is looked for.
  seek->Prepare(*query_, {});
  seek->FindNext();
  FGrid->gridModel()->reload();
}

// Moves the single grid and the single record box to the page that was just opened. The combined
// page places both by hand with the grid on the left, the record page takes only the box, and the
// list page takes the grid back.
void T_frmQueryForm::PageChanged() {
  QWidget *page = pcMain->currentWidget();
  // The height is noted when the list is left, so a size changed on another page does not stick:
  // with 420 noted and the window since stretched to 600, returning to the list makes it 420
  // again. The width is kept.
  if (previousPage_ == tabLista && page != tabLista)
    ListClientHeight = height();
  if (page == tabRazem) {
    FGrid->setParent(tabRazem);
    FGrid->setGeometry(0, 0, ScaleToScreen(200), tabRazem->height());
    FGrid->show();
    PGroupBox->setParent(tabRazem);
    PGroupBox->move(FGrid->width() + ScaleToScreen(4), 0);
    PGroupBox->show();
    FocusFirstControl(true, PGroupBox);
  } else if (page == tabPozycja) {
    PGroupBox->setParent(tabPozycja);
    PGroupBox->move(0, 0);
    PGroupBox->show();
    FocusFirstControl(true, PGroupBox);
  } else if (page == tabLista) {
    // Leaving for another parent took the grid out of the list page's layout, so it must be added
    // again or it would no longer follow the size of the page.
    if (FGrid->parentWidget() != tabLista) {
      FGrid->setParent(tabLista);
      tabLista->layout()->addWidget(FGrid);
      FGrid->show();
    }
    FGrid->setFocus();
    if (ListClientHeight > 0)
      resize(width(), ListClientHeight);
  }
  previousPage_ = page;
}

// Receives the grid's keys that HandleKey did not take. True means the key is used up; false lets
// the grid process it.
bool T_frmQueryForm::GridKey(QKeyEvent *event) {
  const Qt::KeyboardModifiers mods =
      event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
  const int key = event->key();
  // Returning false matters here: the highlight is toggled for the row being left, and the grid
  // then makes the actual move.
  if (key == Qt::Key_Up || key == Qt::Key_Down) {
    ShiftArrowToggle(key == Qt::Key_Up, mods == Qt::ShiftModifier);
    return false; // the grid moves on
  }
  if ((key == Qt::Key_F || key == Qt::Key_F7) && mods == Qt::ControlModifier) {
    actSzukajExecute();
    return true;
  }
  if (key == Qt::Key_L && mods == Qt::ControlModifier) {
    FindNextExecute();
    return true;
  }
  if (StartsQuickSearch(key, mods)) {
    StartQuickSearch(key, event->text());
    return true;
  }
  return false;
}

// Empties the column list and sets it again. The list is copied first, since clearing the model
// would otherwise empty the very columns that are to be put back.
void T_frmQueryForm::RebindColumns() {
  const std::vector<GridColumn> columns = FGrid->gridModel()->columns();
  FGrid->gridModel()->setColumns({});
  FGrid->gridModel()->setColumns(columns);
}

// Returns silently when there is no preview to print into or no query. The columns come from the
// grid, so the printout follows their order on screen.
void T_frmQueryForm::PrintList(bool frames, bool portrait, const QStringList &titleLines) {
  DocumentPreview *preview = QueryHooks().preview ? QueryHooks().preview() : nullptr;
  if (!preview || !query_)
    return;
  TZestHTML html = TZestHTML::CreateForQueryForm(StatusPanelTexts(), tblU.Selekcja == 1);
  html.ShowList(761, *query_, GridListColumns(*FGrid), titleLines, frames, portrait, *preview, [] {});
}

// The present title is both input and output, so on a later show the function receives a title it
// may already have changed.
void T_frmQueryForm::UpdateCaption() {
  setWindowTitle(QueryCaptionForSelection(windowTitle(), tblU.Selekcja));
}

// Settings are kept per class: "dz::T_frmQueryForm" gives "T_frmQueryForm". The class name comes
// from the virtual metaObject, so a subclass gets a section of its own only if it declares
// Q_OBJECT.
void T_frmQueryForm::InitSettingsSection() {
  SettingsSection = QString::fromLatin1(metaObject()->className()).section(QStringLiteral("::"), -1);
}

// The list is made current before the other pages are hidden, so hiding them does not change the
// page. The indexes follow the order of addTab in the constructor: 1 "Filtr", 2 "Pozycja", 3
// "Razem".
void T_frmQueryForm::SetupPages() {
  pcMain->tabBar()->hide();
  pcMain->setCurrentWidget(tabLista);
  pcMain->setTabVisible(1, false);
  pcMain->setTabVisible(2, false);
  pcMain->setTabVisible(3, false);
}

void T_frmQueryForm::RefreshQuery(bool) {
  RunQuery();
}

// ---------------------------------------------------------------- showing and closing

void T_frmQueryForm::showEvent(QShowEvent *event) {
  QWidget::showEvent(event);
  // Spontaneous show events come from the window system, for example when a minimized window is
  // restored. They must not reload the settings and reset the selection, so FormShow runs only
  // when the program shows the window.
  if (!event->spontaneous())
    Guarded(this, [this] { FormShow(); });
}

// Prepares the window on each show. The section name must be known before LoadSettings, and the
// selection is reset after it so that a loaded value does not survive; the caption then reflects
// the reset selection.
void T_frmQueryForm::FormShow() {
  InitSettingsSection();
  SetupPages();
  LoadSettings();
  tblU.Selekcja = 0; // every show starts with all rows
  ShowSelection();
  UpdateCaption();
  btnInsert->setVisible(AllowEdit);
  btnEdit->setVisible(AllowEdit);
  btnDelete->setVisible(AllowEdit && AllowDelete);
  // PlaceTool shows or hides each button by its place, so it has the last word over the setVisible
  // calls above. AllowDelete off gives -1, which hides the delete button.
  const QueryToolbarPlaces p = PlaceQueryToolbar(AllowEdit, AllowDelete, AllowFilter);
  PlaceTool(btnInsert, p.insert);
  PlaceTool(btnDelete, AllowDelete ? p.del : -1);
  PlaceTool(btnEdit, p.edit);
  PlaceTool(btnDrukuj, p.print);
  PlaceTool(btnSzukaj, p.search);
  PlaceTool(btnFiltr, p.filter);
  PlaceTool(ChgColsBtn, p.columns);
  // The first show seeds the default file of the screen (bounds only without a column layout).
  const bool first = FirstShow;
  if (FirstShow) {
    SaveLayout(1);
    FirstShow = false;
  }
  if (KeepColumnLayout) {
    // The flag is cleared before loading, so the default layout is forced once and later shows use
    // the normal one.
    if (LayoutBroken) {
      LayoutBroken = false;
      LoadLayout(true);
    } else {
      LoadLayout(false);
    }
  } else if (first) {
    // Without a kept layout nothing else places the window.
    PlaceKeptOrBelowMain(this, std::nullopt);
  }
  EnableEditing(true);
  FGrid->setFocus();
}

// A negative place hides the button; 0 is a valid place at the left edge. Other places are scaled
// to the screen before the move.
void T_frmQueryForm::PlaceTool(QWidget *button, int left96) {
  if (left96 < 0) {
    button->hide();
    return;
  }
  button->move(ScaleToScreen(left96), 0);
  button->show();
}

// The event is accepted whatever FormClose did, so saving has no way to refuse the closing.
void T_frmQueryForm::closeEvent(QCloseEvent *event) {
  Guarded(this, [this] { FormClose(); });
  event->accept();
}

void T_frmQueryForm::FormClose() {
  SaveSettings();
  if (query_ && query_->isOpen())
    query_->close();
  // Called here as well because a query that is missing or already closed sends no event that
  // would refresh the buttons.
  UpdatePrintButtons();
  SaveLayout(0);
}

// ---------------------------------------------------------------- keys

void T_frmQueryForm::keyPressEvent(QKeyEvent *event) {
  bool handled = false;
  Guarded(this, [&] { handled = HandleKey(event); });
  if (!handled)
    QWidget::keyPressEvent(event);
}

bool T_frmQueryForm::eventFilter(QObject *watched, QEvent *event) {
  if (watched == FGrid && event->type() == QEvent::KeyPress) {
    auto *key = static_cast<QKeyEvent *>(event);
    bool handled = false;
    // The window's commands go first and GridKey gets only what they leave, because || stops at
    // the first true. A handled key is swallowed and does not reach the grid.
    Guarded(this, [&] { handled = HandleKey(key) || GridKey(key); });
    if (handled)
      return true;
  }
  return QWidget::eventFilter(watched, event);
}

// Carries out the command QueryFormKey finds for a key and returns whether the key is used up. The
// keypad flag is passed separately and masked out of the modifiers, so comparisons with Ctrl or
// Shift alone still work for keypad keys.
bool T_frmQueryForm::HandleKey(QKeyEvent *event) {
  const bool keypad = event->modifiers() & Qt::KeypadModifier;
  const Qt::KeyboardModifiers mods =
      event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
  switch (QueryFormKey(event->key(), mods, keypad)) {
  case QueryKeyCommand::CloseOrBackToList:
    // The first press on another page goes back to the list; only from the list does it close the
    // window.
    if (pcMain->currentWidget() == tabLista)
      close();
    else
      pcMain->setCurrentWidget(tabLista);
    return true;
  case QueryKeyCommand::Help:
    // The key counts as handled even when no help is installed, so it does not wander on to the
    // grid. The calculator and the date selection work the same way.
    if (ListHooks().callHelp)
      ListHooks().callHelp(HelpContext);
    return true;
  case QueryKeyCommand::PrintMenu:
    actWydruki->trigger();
    return true;
  case QueryKeyCommand::GridMenu:
    PopupGridMenu();
    return true;
  case QueryKeyCommand::Calculator:
    if (ListHooks().runCalculator)
      ListHooks().runCalculator();
    return true;
  case QueryKeyCommand::Columns:
    ChgColsBtnClick();
    return true;
  case QueryKeyCommand::ToggleMaximized:
    // The exclusive or flips only the maximized bit and leaves the other window states alone.
    setWindowState(windowState() ^ Qt::WindowMaximized);
    return true;
  case QueryKeyCommand::SelectDates:
    if (ListHooks().selectDates)
      ListHooks().selectDates();
    return true;
  case QueryKeyCommand::LoadDefaultLayout:
    LoadLayout(true);
    return true;
  case QueryKeyCommand::ShowRecordPage:
    // The record page opens only from the list, only when its tab is visible and only while the
    // close button reads "Zamknij". SetupPages hides that tab, so it has to be made visible
    // afterwards; otherwise false is returned and the key goes on.
    if (pcMain->currentWidget() != tabLista || !pcMain->isTabVisible(2) ||
        btnClose->text() != QStringLiteral("Zamknij"))
      return false;
    pcMain->setCurrentWidget(tabPozycja);
    return true;
  case QueryKeyCommand::Properties:
    actFiltrExecute();
    return true;
  case QueryKeyCommand::HighlightAll:
    HighlightAllRows(HighlightModeAll);
    return true;
  case QueryKeyCommand::HighlightNone:
    HighlightAllRows(HighlightModeNone);
    return true;
  case QueryKeyCommand::HighlightInvert:
    HighlightAllRows(HighlightModeInvert);
    return true;
  case QueryKeyCommand::ShowHighlighted:
    ShowHighlightedRows();
    return true;
  case QueryKeyCommand::ShowAll:
    ShowAllRows();
    return true;
  case QueryKeyCommand::SaveDefaultLayout:
    SaveDefaultLayout();
    return true;
  case QueryKeyCommand::None:
    return false;
  }
  return false;
}

// Opened from the keyboard, the menu appears at the grid's top left corner, not at the pointer as
// with the right button.
void T_frmQueryForm::PopupGridMenu() {
  ppmF3->popup(FGrid->mapToGlobal(QPoint(0, 0)));
}

// ---------------------------------------------------------------- sorting by a title

void T_frmQueryForm::FGridTitleBtnClick(int column) {
  if (!QueryOpen()) {
    WarningMsg(QStringLiteral("Nie można zmieniać sposobu uporządkowania w tym oknie"));
    return;
  }
  if (query_->isEmpty())
    return;
  const QString fieldName = FGrid->gridModel()->columnField(column);
  const Field *f = query_->findField(fieldName);
  if (!f || f->kind() != FieldKind::Data) {
    WarningMsg(QStringLiteral("Nie można wybrać uporządkowania wg tej kolumny."));
    return;
  }
  tblU.Uporzadkowanie = TitleSortCode;
  // Must precede the assignment of SortField, which it compares with the new name. Clicking A, A,
  // B sorts A ascending, A descending, then B ascending.
  SortDescending = f->name() == SortField ? !SortDescending : false;
  SortField = f->name();
  RunQuery();
  ShowSortMarker();
}

// Finds the column by field name, as its position may have changed. With no sort field or no
// matching column, column stays -1 and the marker is hidden.
void T_frmQueryForm::ShowSortMarker() {
  QHeaderView *header = FGrid->horizontalHeader();
  const TGridModel *m = FGrid->gridModel();
  int column = -1;
  for (int c = 0; c < m->columnCount(); ++c)
    if (!SortField.isEmpty() && m->columnField(c) == SortField)
      column = c;
  header->setSortIndicatorShown(column >= 0);
  if (column >= 0)
    header->setSortIndicator(column, SortDescending ? Qt::DescendingOrder : Qt::AscendingOrder);
}

// ---------------------------------------------------------------- buttons and printing

void T_frmQueryForm::UpdatePrintButtons() {
  const bool rows = QueryOpen() && !query_->isEmpty();
  btnDrukuj->setEnabled(rows);
  actWydruki->setEnabled(rows);
  btnSzukaj->setEnabled(rows);
  actSzukaj->setEnabled(rows);
  actFiltr->setEnabled(AllowFilter);
  btnFiltr->setEnabled(AllowFilter);
  UpdateEditActions();
}

// Reached from the button, the menu and the key, so the enabled state is checked here. exec waits
// until the menu closes, which keeps the button pressed for that time; Release lifts it
// afterwards.
void T_frmQueryForm::actWydrukiExecute() {
  if (!btnDrukuj->isEnabled())
    return;
  btnDrukuj->setDown(true);
  struct Release {
    QToolButton *b;
    ~Release() { b->setDown(false); }
  } release{btnDrukuj};
  // The menu opens just below the button, or at a fixed place in the window when the button is not
  // visible.
  const QPoint at = btnDrukuj->isVisible() ? btnDrukuj->mapTo(this, QPoint(-2, ScaleToScreen(25)))
                                           : QPoint(ScaleToScreen(10), ScaleToScreen(85));
  ppmPrint->exec(mapToGlobal(at));
}

void T_frmQueryForm::miZestawieniaClick() {
  if (QueryHooks().showReports)
    QueryHooks().showReports(*this);
}

void T_frmQueryForm::miListaClick() {
  Settings *settings = QueryHooks().settings ? QueryHooks().settings() : nullptr;
  QStringList lines{windowTitle()};
  bool frames = false;
  bool portrait = true;
  TPrnBeginF dialog(settings, this);
  // remember is false, so the dialog neither reads nor stores a title and starts with the window's
  // caption. It returns its values after Cancel too, so the result must be checked before
  // printing.
  dialog.AskListPrintOptions(lines, frames, false, objectName(), portrait);
  if (dialog.result() != QDialog::Accepted)
    return;
  PrintList(frames, portrait, ListPrintHeaderLines(lines, dialog.chkData->isChecked(), Vars().mainCurDate));
}

void T_frmQueryForm::miOknoClick() {
  if (ConfirmMsg(QStringLiteral("Zostanie wydrukowane okno ") + windowTitle() +
                     QStringLiteral(" na domyślnej drukarce. Kontynuować?"),
                 MbYesNo) != IdYes)
    return;
  PrintWindowImage(*this, windowTitle());
}

// Kind 0 is DBF, 1 is text and anything else is HTML. The table name is passed empty because the
// rows come from a query, and the settings pointer may be null.
void T_frmQueryForm::ExportClick(int kind) {
  if (!QueryOpen())
    throw Error(QStringLiteral("Brak pozycji"));
  Settings *settings = QueryHooks().settings ? QueryHooks().settings() : nullptr;
  const std::vector<ListColumn> columns = GridListColumns(*FGrid);
  if (kind == 0) {
    TExportDbfF dialog(*query_, columns, QString(), settings, FGrid);
    dialog.exec();
  } else if (kind == 1) {
    TExportTxtF dialog(*query_, columns, QString(), settings, FGrid);
    dialog.exec();
  } else {
    TExportHTMLF dialog(*query_, columns, QString(), settings, FGrid);
    dialog.exec();
  }
}

QString T_frmQueryForm::ReportFilterText() const {
  return TZestHTML::FilterText(StatusPanelTexts(), 0, tblU.Selekcja == 1);
}

// Takes only labels placed directly in the status bar; one nested in another widget is not
// included. The texts go into the printout and the filter description.
QStringList T_frmQueryForm::StatusPanelTexts() const {
  QStringList out;
  for (const QLabel *l : StatusBar->findChildren<QLabel *>(Qt::FindDirectChildrenOnly))
    out << l->text();
  return out;
}

// ---------------------------------------------------------------- the columns dialog

void T_frmQueryForm::FillSystemColumns(TChangeColsDlg &dialog, bool checked) {
  if (!checked) {
    dialog.RemoveSystemAvailable();
    return;
  }
  dialog.ClearAvailable();
  if (!QueryOpen())
    return;
  for (int i = 0; i < query_->fieldCount(); ++i) {
    Field &f = query_->field(i);
    dialog.AddAvailable({f.displayLabel(), f.name(), ColumnLeft, f.displayWidth(), f.displayLabel()});
  }
}

void T_frmQueryForm::ChgColsBtnClick() {
  if (!ChgColsBtn->isEnabled())
    return;
  ChgColsBtn->setDown(true);
  struct Release {
    QToolButton *b;
    ~Release() { b->setDown(false); }
  } release{ChgColsBtn};

  TChangeColsDlg dialog(this);
  const ColumnLook look = GridColumnLook(*FGrid);
  dialog.NewColumnLook = look;
  // The dialog reads and sets showSystemColumns_ through these callbacks, so the choice is kept in
  // the window for the next time the dialog opens.
  dialog.ownerSystemColumns = [this] { return showSystemColumns_; };
  dialog.setOwnerSystemColumns = [this](bool on) { showSystemColumns_ = on; };
  dialog.fillAllColumns = [this](TChangeColsDlg &d, bool checked) { FillSystemColumns(d, checked); };
  dialog.ClearAvailable();
  dialog.ClearActive();
  if (QueryOpen())
    for (int i = 0; i < query_->fieldCount(); ++i) {
      Field &f = query_->field(i);
      // System columns are recognised by a display label starting with "@", not by the field name.
      // A field labelled "@I" is therefore offered only while showSystemColumns_ is on.
      if (showSystemColumns_ || !f.displayLabel().startsWith(QLatin1Char('@')))
        dialog.AddAvailable({f.displayLabel(), f.name(), ColumnLeft, f.displayWidth(), f.displayLabel()});
    }
  TGridModel *m = FGrid->gridModel();
  for (int c = 0; c < m->columnCount(); ++c) {
    const QString name = m->columnField(c);
    const Field *f = query_ ? query_->findField(name) : nullptr;
    if (!f)
      continue; // a column without its field is left out
    StoredColumn column;
    column.fieldName = name;
    // The model can show more columns than its list describes. Such a column has no entry to point
    // to and takes the field's label and the grid's common look.
    const GridColumn *g = c < int(m->columns().size()) ? &m->columns()[size_t(c)] : nullptr;
    column.title = g && !g->title.isEmpty() ? g->title : f->displayLabel();
    column.look = g && g->look ? *g->look : look;
    // The width always comes from the screen, so widths the user has dragged are what the dialog
    // shows and gives back.
    column.look.width = FGrid->columnWidth(c);
    dialog.AddActive(f->displayLabel(), column);
  }
  dialog.ShowOwnerPlace(*this);
  const int result = dialog.Execute(0);
  // Both results apply the chosen columns; Retry then also loads the default layout over them. Any
  // other result leaves the grid's columns as they were.
  if (result == TChangeColsDlg::ResultOk || result == TChangeColsDlg::ResultRetry) {
    std::vector<GridColumn> grid;
    for (const ActiveColumn &a : dialog.Active())
      grid.push_back({a.column.fieldName, a.column.title, 0, a.column.look});
    m->setColumns(grid);
    // Widths are set after the columns, by their new positions. Each entry was built with a look
    // from the dialog, so reading look here is valid.
    for (size_t i = 0; i < grid.size(); ++i)
      FGrid->setColumnWidth(int(i), grid[i].look->width);
    if (result == TChangeColsDlg::ResultRetry)
      LoadLayout(true);
  }
  dialog.PlaceOwner(*this, result);
  // Columns may have moved or gone, so the sort marker has to be found again.
  ShowSortMarker();
  FGrid->viewport()->update();
}

} // namespace dz
