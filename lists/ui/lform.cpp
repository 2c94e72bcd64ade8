/*
 * Runs a list window over one ZTable: a toolbar with a navigator, a grid page, a settings page and
 * a status bar, shown modelessly, modally or as a lookup that returns the id of a chosen row.
 * Showing it runs FormShow, which opens the table, binds grid, navigator and sum watcher to it and
 * restores the layout; closing posts a pending row and then unbinds in FormClose. Keys, menu items
 * and tool buttons become a ListAction and meet in RunAction, while the table reports back through
 * OnTableMessage. The window does not own the table: OwnerWindow marks which window holds it at
 * the moment, so it is released only when it still names this one.
 */
#include "lists/ui/lform.h"

#include "foundation/ui/command_guards.h"

#include "data/rdm.h"
#include "foundation/exception_handler.h"
#include "foundation/files.h"
#include "foundation/messages.h"
#include "foundation/progvars.h"
#include "foundation/table_helpers.h"
#include "foundation/ui/control_helpers.h"
#include "foundation/ui/dbx_navigator.h"
#include "foundation/zbuffer.h"
#include "lists/list_hooks.h"
#include "lists/own_order_drag.h"
#include "lists/ui/find_dialog.h"
#include "lists/ui/list_images.h"
#include "platform/error.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialog>
#include <QEventLoop>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace dz {

namespace {

// The keypad flag is carried over here, unlike in ModsOfShift, so that the key rules can tell a
// key of the numeric pad from its twin on the main block.
KeyMods ModsOf(Qt::KeyboardModifiers m) {
  KeyMods k;
  k.shift = m & Qt::ShiftModifier;
  k.ctrl = m & Qt::ControlModifier;
  k.alt = m & Qt::AltModifier;
  k.keypad = m & Qt::KeypadModifier;
  return k;
}

// A shift state says nothing about the numeric pad, so keypad stays at the default of KeyMods for
// a forwarded key.
KeyMods ModsOfShift(ShiftState s) {
  KeyMods k;
  k.shift = s & ssShift;
  k.ctrl = s & ssCtrl;
  k.alt = s & ssAlt;
  return k;
}

// This table, the two below and imageOf in the constructor are read with one index. A button added
// or moved has to change in all four, or it gets the hint, picture or action of its neighbour.
const char *const kToolHints[kToolButtonCount] = {"Wydruki (F2)",
                                                  "Szukaj (Ctrl+F7)",
                                                  "Właściwości (F4)",
                                                  "Filtr (+/- z klawiatury numerycznej)",
                                                  "Suma tabeli (Ctrl+Enter)",
                                                  "Kolumny tabeli  (Ctrl+F4)"};
// Read with fromLatin1, so the names must stay plain ASCII; the hints above go through fromUtf8
// because they hold Polish letters.
const char *const kToolNames[kToolButtonCount] = {"PrnBtn",   "SearchBtn", "StLocBtn",
                                                  "QueryBtn", "SumeBtn",   "ChgColsBtn"};
// Used twice: a click runs the action, and UpdateButtons enables the button only where HasCommand
// accepts the same action.
const ListAction kToolActions[kToolButtonCount] = {ListAction::PrintMenu,  ListAction::FindDialog,
                                                   ListAction::Properties, ListAction::SelectionFilter,
                                                   ListAction::SumBar,     ListAction::Columns};

// A refusal of the window's own checks (no table, no settings section, no firm): never taken for
// a damaged table, whatever words it holds.
class OwnCheckError : public Error {
public:
  using Error::Error;
};

// Hides the window's sum bar whenever the rows of its table change (a post, a delete, an import, a
// bulk change, a new range or a refresh): totals of rows that changed, went or came no longer hold,
// and the bar stays away until the user asks for the sums again.
class SumsWatch : public QObject, public DatasetObserver {
public:
  // A child of the window, so it goes away with it. The object name is the key by which
  // WatchRowsForSums finds it again.
  explicit SumsWatch(TLForm *window) : QObject(window), window_(window) {
    setObjectName(QStringLiteral("dzSumsWatch"));
  }
  // Unregisters before the object goes, so that the dataset is not left calling an observer that
  // no longer exists.
  ~SumsWatch() override { Watch(nullptr); }
  // Moves the watch from one dataset to another. The same dataset again is a no-op, so a window
  // shown repeatedly over one table is registered once and HideSums is not called twice per event.
  void Watch(Dataset *dataset) {
    if (dataset == dataset_)
      return;
    if (dataset_ != nullptr)
      dataset_->removeObserver(this);
    dataset_ = dataset;
    if (dataset_ != nullptr)
      dataset_->addObserver(this);
  }
  // SumsShown is tested first: a table reports changes often, and with the bar already hidden
  // there is nothing to do.
  void datasetEvent(Dataset &, DatasetEvent event, Field *) override {
    if (window_->SumsShown && (event == DatasetEvent::DataChanged || event == DatasetEvent::Opened ||
                               event == DatasetEvent::Closed))
      window_->HideSums();
  }

private:
  TLForm *window_;
  Dataset *dataset_ = nullptr;
};

// Makes the watcher at the first table and reuses it afterwards; null stops the watching and makes
// nothing. SumsWatch has no Q_OBJECT, so findChild cannot look for its type: it is found by name
// as a plain QObject and then narrowed with dynamic_cast.
void WatchRowsForSums(TLForm *window, Dataset *table) {
  auto *watch = dynamic_cast<SumsWatch *>(
      window->findChild<QObject *>(QStringLiteral("dzSumsWatch"), Qt::FindDirectChildrenOnly));
  if (watch == nullptr) {
    if (table == nullptr)
      return;
    watch = new SumsWatch(window);
  }
  watch->Watch(table);
}

} // namespace

// Builds the widgets, then connects the grid's handlers, then makes the menus and sets the
// defaults. No table is attached yet, so the handlers connected here must cope with a null table_;
// binding waits for FormShow.
TLForm::TLForm(QWidget *parent) : QWidget(parent, Qt::Window) {
  // The object outlives its closing: Choose reads ChosenId after the window has closed, and an
  // instance can be shown again. ShowModalOnce, ShowModalAndNil and ChooseAndFree do the freeing
  // themselves.
  setAttribute(Qt::WA_DeleteOnClose, false);
  auto *outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);

  TopPanel = new QWidget(this);
  TopPanel->setObjectName(QStringLiteral("TopPanel"));
  auto *top = new QHBoxLayout(TopPanel);
  top->setContentsMargins(0, 0, 0, 0);
  top->setSpacing(0);
  ToolBar = new QWidget(TopPanel);
  ToolBar->setObjectName(QStringLiteral("ToolBar"));
  ToolBar->setFixedHeight(ScaleToScreen(26));
  top->addWidget(ToolBar, 1);
  TopRightPanel = new QWidget(TopPanel);
  TopRightPanel->setObjectName(QStringLiteral("TopRightPanel"));
  auto *right = new QHBoxLayout(TopRightPanel);
  right->setContentsMargins(1, 0, 0, 0);
  ZamknijBtn = new QPushButton(QStringLiteral("Zamknij"), TopRightPanel);
  ZamknijBtn->setObjectName(QStringLiteral("ZamknijBtn"));
  ZamknijBtn->setToolTip(QStringLiteral("Wybierz pozycję i zamknij okno (Enter)"));
  ZamknijBtn->setAutoDefault(false);
  right->addWidget(ZamknijBtn);
  top->addWidget(TopRightPanel);
  outer->addWidget(TopPanel);
  // Exceptions are reported inside the slot because Qt does not support throwing through its event
  // loop. The other handlers that catch everything do so for the same reason.
  connect(ZamknijBtn, &QPushButton::clicked, this, [this] {
    try {
      ZamknijBtnClick();
    } catch (...) {
      ReportException(this);
    }
  });

  Navigator = new TDBXNavigator(ToolBar);
  Navigator->setObjectName(QStringLiteral("Navigator"));
  // Two of the hints below spell this number out as "50 rekordów"; change them together.
  Navigator->setJump(50);
  Navigator->setFlat(true);
  // The question is asked by the window at UM_BEFOREDELETE, which also serves the key and the
  // menu; a navigator asking too would put it twice.
  Navigator->ConfirmDelete = false;
  Navigator->setHints({QStringLiteral("Pierwsza pozycja"), QStringLiteral("50 rekordów do przodu"),
                       QStringLiteral("Poprzednia pozycja"), QStringLiteral("Następna pozycja"),
                       QStringLiteral("50 rekordów do tylu"), QStringLiteral("Ostatnia pozycja"),
                       QStringLiteral("Nowy (Ins,F7)"), QStringLiteral("Usuń (Del,F8)"),
                       QStringLiteral("Popraw (F6)"), QStringLiteral("Wprowadź zmiany"),
                       QStringLiteral("Anuluj zmiany"), QStringLiteral("Odśwież"),
                       QStringLiteral("Ustaw znacznik"), QStringLiteral("Idź do znacznika")});
  // The image list begins with the navigator's pictures in button order, so button b takes image
  // b.
  Navigator->setImages(ImlLForm().mid(0, kNavButtonCount));
  for (int b = 0; b < kNavButtonCount; ++b)
    Navigator->setImageIndex(TNavigateBtnX(b), b);
  Navigator->setGeometry(0, 0, ScaleToScreen(115), ToolBar->height());
  // Taken by a click, never by Tab: its keyboard button may be one the page hides.
  Navigator->setFocusPolicy(Qt::ClickFocus);
  // Setting stop keeps the navigator from acting itself. Edit, refresh and delete are handed to
  // the window's own methods, so a button does the same as the key or menu item. Insert is left to
  // the navigator, but refused where inserting is not allowed or a row is already being edited.
  Navigator->BeforeAction = [this](TDBXNavigator *, TNavigateBtnX button, bool &stop, bool &) {
    if (button == nbxInsert) {
      stop = !Tools.insertAllowed || TableEditing();
    } else if (button == nbxEdit) {
      stop = true;
      OpenRecord();
    } else if (button == nbxRefresh) {
      stop = true;
      RefreshTable();
    } else if (button == nbxDelete) {
      stop = true;
      F8BtnClick();
    }
  };
  const int imageOf[kToolButtonCount] = {imgPrint, imgSearch, imgProperties, imgFilter, imgSum, imgColumns};
  for (int i = 0; i < kToolButtonCount; ++i) {
    auto *b = new QToolButton(ToolBar);
    b->setObjectName(QString::fromLatin1(kToolNames[i]));
    b->setToolTip(QString::fromUtf8(kToolHints[i]));
    b->setIcon(ImlLForm().value(imageOf[i]));
    b->setAutoRaise(true);
    b->setFixedSize(ScaleToScreen(23), ToolBar->height());
    // Disabled until UpdateButtons has a table to judge by.
    b->setEnabled(false);
    // Copied into the lambda by value, since the loop variable is gone by the time of a click. The
    // 0 passed as key says that no key caused the action.
    const ListAction a = kToolActions[i];
    connect(b, &QToolButton::clicked, this, [this, a] {
      try {
        RunAction(a, 0);
      } catch (...) {
        ReportException(this);
      }
    });
    ToolButtons[size_t(i)] = b;
  }
  // An empty widget that serves as the gap between the tool buttons and the extra ones;
  // ShowToolButtons places it like a button.
  Splitter = new QWidget(ToolBar);
  Splitter->setObjectName(QStringLiteral("Splitter"));
  Splitter->setFixedSize(ScaleToScreen(8), ToolBar->height());
  for (int i = 0; i < kExtraButtonCount; ++i) {
    auto *b = new QToolButton(ToolBar);
    // The names count from 1 while the array counts from 0: ExtraButtons[0] is "Add1Btn".
    b->setObjectName(QStringLiteral("Add%1Btn").arg(i + 1));
    b->setAutoRaise(true);
    b->setFixedHeight(ToolBar->height());
    b->hide();
    ExtraButtons[size_t(i)] = b;
  }

  MainSplitter = new QSplitter(Qt::Horizontal, this);
  MainSplitter->setObjectName(QStringLiteral("MainSplitter"));
  MainTree = new QTreeWidget(MainSplitter);
  MainTree->setObjectName(QStringLiteral("MainTree"));
  MainTree->setHeaderHidden(true);
  MainPage = new QTabWidget(MainSplitter);
  MainPage->setObjectName(QStringLiteral("MainPage"));
  MainPage->tabBar()->hide();
  // The pages are switched by the window alone: Tab into the hidden bar would lose the focus.
  MainPage->tabBar()->setFocusPolicy(Qt::NoFocus);
  MainPage->setFocusPolicy(Qt::NoFocus);
  MainSplitter->setSizes({0, 1});
  MainTree->hide();
  outer->addWidget(MainSplitter, 1);

  // Made without a parent; addTab below hands it to the tab widget, which owns it from then on.
  // The same holds for Ustawienia.
  Lista = new QWidget;
  Lista->setObjectName(QStringLiteral("Lista"));
  auto *lista = new QVBoxLayout(Lista);
  lista->setContentsMargins(0, 0, 0, 0);
  lista->setSpacing(0);
  LGrid = new TListGrid(Lista);
  LGrid->setObjectName(QStringLiteral("LGrid"));
  lista->addWidget(LGrid, 1);
  SumePanel = new QWidget(Lista);
  SumePanel->setObjectName(QStringLiteral("SumePanel"));
  SumePanel->hide();
  lista->addWidget(SumePanel);
  MainPage->addTab(Lista, QStringLiteral("Lista"));

  Ustawienia = new QWidget;
  Ustawienia->setObjectName(QStringLiteral("Ustawienia"));
  UPanel = new QWidget(Ustawienia);
  UPanel->setObjectName(QStringLiteral("UPanel"));
  auto *u = new QHBoxLayout(UPanel);
  IndexLbl = new QLabel(QStringLiteral("&Uporządkowanie:"), UPanel);
  IndexCombo = new QComboBox(UPanel);
  IndexCombo->setObjectName(QStringLiteral("IndexCombo"));
  IndexCombo->setToolTip(QStringLiteral("Sposób uporządkowania pozycji na ekranie"));
  IndexLbl->setBuddy(IndexCombo);
  OkresBox = new QGroupBox(QStringLiteral("Okres"), UPanel);
  OkresBox->hide();
  u->addWidget(IndexLbl);
  u->addWidget(IndexCombo, 1);
  u->addWidget(OkresBox);
  // These two pages are what a plain list has. CurrentKeyContext takes a count above 2 for a
  // record-page window, so a third page added here would change how keys are read.
  MainPage->addTab(Ustawienia, QStringLiteral("Ustawienia"));

  StatusPanel = new QWidget(this);
  StatusPanel->setObjectName(QStringLiteral("StatusPanel"));
  auto *sp = new QHBoxLayout(StatusPanel);
  sp->setContentsMargins(0, 0, 0, 0);
  StatusBar = new QStatusBar(StatusPanel);
  StatusBar->setObjectName(QStringLiteral("StatusBar"));
  StatusBar->setSizeGripEnabled(false);
  StatusP = new QLabel(StatusBar);
  StatusF = new QLabel(StatusBar);
  StatusBar->addWidget(StatusP);
  StatusBar->addWidget(StatusF, 1);
  sp->addWidget(StatusBar);
  outer->addWidget(StatusPanel);

  LGrid->keyHandler = [this](QKeyEvent *e) {
    // Keys typed on while the find dialog a letter opened is not yet in front belong to its text.
    if (TFindRecDlg *find = FindRecDlg(); find != nullptr && find->isVisible() && find->Caller == this) {
      find->TypeAhead(*e);
      return true;
    }
    // Kept before GridKey runs, because from there on only the key code is passed. The code does
    // not tell which character Shift and the keyboard layout made of it.
    SearchKeyText = e->text();
    return GridKey(e->key(), e->modifiers());
  };
  // In a lookup a double click chooses the row, elsewhere it opens the row for editing.
  LGrid->onDoubleClick = [this] {
    try {
      if (chooseMode_)
        ZamknijBtnClick();
      else
        F6BtnClick();
    } catch (...) {
      ReportException(this);
    }
  };
  LGrid->setContextMenuPolicy(Qt::CustomContextMenu);
  // The item states are set just before the menu appears, as nothing keeps them current in
  // between. A scroll area reports the point in viewport coordinates, hence the mapping through
  // viewport().
  connect(LGrid, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
    GridPopupMenuPopup();
    GridPopupMenu->popup(LGrid->viewport()->mapToGlobal(at));
  });
  LGrid->gridModel()->setHighlightBit(0);
  // The id of the row is taken when the drag begins, as the current row may be another by the time
  // it ends; onDragEnd passes it on. An error while asking counts as no drag.
  LGrid->canStartDrag = [this] {
    try {
      if (!table_ || !RowDragAllowed(*table_))
        return false;
      dragId_ = table_->CurrentId();
      return true;
    } catch (...) {
      ReportException(this);
      return false;
    }
  };
  // Cell editing: the table goes into edit before an editor opens; a row left is posted.
  LGrid->beginCellEdit = [this] { return BeginCellEdit(); };
  LGrid->gridModel()->setLeaveRowHandler([this] { LeaveRow(); });
  LGrid->onMousePress = [this](QMouseEvent *e, int row) { LGridMouseDown(e->button(), e->modifiers(), row); };
  // The row a scroll came to is known once the grid has read its new screen.
  connect(LGrid->gridModel(), &TGridModel::screenChanged, this, [this] {
    // UM_AFTERSCROLL has already stored a row number, possibly one of the old screen. This puts
    // the right one in its place, so that the next scroll hands a true PreviousRow to Shift+click.
    if (scrollPending_)
      CurrentRow = LGrid->gridModel()->currentRow();
    scrollPending_ = false;
  });
  // Without tracking, Qt reports moves only while a button is held. Here a plain move over the
  // window must already clear the last deactivated form. The toolbar gets its moves as its own
  // events, so they are caught by the event filter.
  setMouseTracking(true);
  ToolBar->setMouseTracking(true);
  ToolBar->installEventFilter(this);
  // The distance is signed: a row dragged from 5 to 2 gives -3, three places up. A drop outside
  // the rows or on the starting row changes nothing.
  LGrid->onDragEnd = [this](int from, int to) {
    if (!table_ || from < 0 || to < 0 || from == to)
      return;
    Hourglass hourglass;
    try {
      MoveDraggedRow(*table_, dragId_, to - from);
    } catch (...) {
      ReportException(this);
    }
  };

  BuildGridMenu();
  PrintMenu = new QMenu(this);
  PrintMenu->setObjectName(QStringLiteral("PrintMenu"));
  BuildPrintMenu();

  // FormCreate: settings to their defaults, the list page, the list tools, the Enter mode.
  SetActivePage(Lista);
  ShowListTools();
  // Stays true when the program has supplied no reader for user settings.
  bool enter = true;
  if (ListHooks().readUserBool)
    enter = ListHooks().readUserBool(QStringLiteral("EnterKey"), QStringLiteral("Active"), 1, true);
  SetEnterMode(enter);
  ZamknijClosingForm();
  resize(ScaleToScreen(600), ScaleToScreen(400));
  InitLayout();
}

// The table may outlive the window and may by now belong to another one, so OwnerWindow is cleared
// only if it still names this window. Grid, navigator and watcher are let go while they still
// exist; an event arriving later would call HideSums on a window half destroyed.
TLForm::~TLForm() {
  if (table_ && table_->OwnerWindow == this)
    table_->OwnerWindow = nullptr;
  LGrid->gridModel()->setDataset(nullptr);
  Navigator->setDataSource(nullptr);
  WatchRowsForSums(this, nullptr);
}

// Each item made by add is stored in MenuItems under its enum value, which is how
// GridPopupMenuPopup sets its state and GridKey triggers it by shortcut. The submenus are kept by
// their menuAction, since that is what can be hidden or disabled in the parent menu.
void TLForm::BuildGridMenu() {
  GridPopupMenu = new QMenu(this);
  GridPopupMenu->setObjectName(QStringLiteral("GridPopupMenu"));
  auto add = [this](QMenu *menu, GridMenuItem item, const QString &caption, const QString &shortcut,
                    const QString &hint = {}) {
    QAction *a = menu->addAction(caption);
    if (!shortcut.isEmpty())
      a->setShortcut(QKeySequence(shortcut));
    // Keys reach the items through the grid's dispatch; the shortcut is only shown.
    a->setShortcutContext(Qt::WidgetShortcut);
    a->setToolTip(hint);
    connect(a, &QAction::triggered, this, [this, item] {
      try {
        // Paste from the menu goes through PasteRecord, which uses up PasteAvailable and so allows
        // one paste per copy. The PasteRecord action in RunAction, meant for the key, leaves that
        // flag alone.
        if (item == GridMenuItem::Wklej)
          PasteRecord();
        else
          RunAction(GridMenuItemAction(item), 0);
      } catch (...) {
        ReportException(this);
      }
    });
    MenuItems[size_t(item)] = a;
    return a;
  };
  QMenu *m = GridPopupMenu;
  add(m, GridMenuItem::Nowy, QStringLiteral("Nowy"), QStringLiteral("Ins"),
      QStringLiteral("Utworzenie nowej pozycji"));
  add(m, GridMenuItem::Usun, QStringLiteral("Usuń"), QStringLiteral("Del"),
      QStringLiteral("Usunięcie aktualnej pozycji"));
  add(m, GridMenuItem::Popraw, QStringLiteral("Popraw"), QStringLiteral("F6"),
      QStringLiteral("Poprawa podświetlonej pozycji"));
  add(m, GridMenuItem::Kopiuj, QStringLiteral("Kopiuj"), QStringLiteral("Ctrl+Ins"));
  add(m, GridMenuItem::Wklej, QStringLiteral("Wklej"), QStringLiteral("Shift+Ins"));
  add(m, GridMenuItem::Odswiez, QStringLiteral("Odśwież"), QStringLiteral("Ctrl+F5"));
  m->addSeparator();
  add(m, GridMenuItem::Wydruki, QStringLiteral("Wydruki"), QStringLiteral("F2"));
  add(m, GridMenuItem::Szukaj, QStringLiteral("Szukaj"), QStringLiteral("Ctrl+F7"));
  add(m, GridMenuItem::Wlasciwosci, QStringLiteral("Właściwości"), QStringLiteral("F4"));
  add(m, GridMenuItem::Filtr, QStringLiteral("Filtr"), {});
  add(m, GridMenuItem::SumaListy, QStringLiteral("Suma listy"), {});
  add(m, GridMenuItem::KolumnyListy, QStringLiteral("Kolumny listy"), QStringLiteral("Ctrl+F4"));
  QMenu *h = m->addMenu(QStringLiteral("Podświetlenia"));
  miPodswietlenia = h->menuAction();
  m->addSeparator();
  add(h, GridMenuItem::TylkoPodswietlone, QStringLiteral("Pokaż tylko podświetlone (Ctrl +)"), {});
  add(h, GridMenuItem::Wszystkie, QStringLiteral("Pokaż wszystkie (Ctrl -)"), {});
  h->addSeparator();
  add(h, GridMenuItem::PodswietlWszystkie, QStringLiteral("Podświetl wszystkie"), QStringLiteral("Ctrl+A"));
  add(h, GridMenuItem::OdswietlWszystkie, QStringLiteral("Odświetl wszystkie"), QStringLiteral("Ctrl+N"));
  add(h, GridMenuItem::ZmienPodswietlenie, QStringLiteral("Zmień podświetlenie wszystkim"),
      QStringLiteral("Ctrl+C"));
  h->addSeparator();
  add(h, GridMenuItem::UsunPodswietlone, QStringLiteral("Usuń podświetlone"), QStringLiteral("Ctrl+D"));
  h->addSeparator();
  add(h, GridMenuItem::ZapiszPodswietlenia, QStringLiteral("Zapisz bieżące podświetlenia"), {});
  add(h, GridMenuItem::OdczytajPodswietlenia, QStringLiteral("Odczytaj podświetlenia z definicji"), {});
  // Its menuAction is kept because FormShow shows the import submenu to user number 1 only.
  QMenu *imp = m->addMenu(QStringLiteral("&Import danych"));
  miImport = imp->menuAction();
  imp->addAction(QStringLiteral("Format DBF"))->setEnabled(false);
  imp->addAction(QStringLiteral("Plik tekstowy"))->setEnabled(false);
  QMenu *exp = m->addMenu(QStringLiteral("E&ksport danych"));
  miEksport = exp->menuAction();
  exp->addAction(QStringLiteral("Format &DBF"))->setEnabled(false);
  exp->addAction(QStringLiteral("Plik &tekstowy"))->setEnabled(false);
  exp->addAction(QStringLiteral("Format &HTML"))->setEnabled(false);
}

// ---------------------------------------------------------------- rules applied

bool TLForm::TableEditing() const {
  // No table means nothing is being edited. Callers depend on this: several use *table_ right
  // after a true answer without testing the pointer again.
  if (!table_)
    return false;
  const DatasetState s = table_->state();
  // SetKey counts as editing too, although no row is changed in it: values are being typed into
  // the fields, and a command that moves or refreshes the table would lose them.
  return s == DatasetState::Edit || s == DatasetState::Insert || s == DatasetState::SetKey;
}

QWidget *TLForm::ActivePage() const {
  return MainPage->currentWidget();
}

// A snapshot for the key rules, taken anew for each key, since the action of the previous key may
// have changed any part of it. A missing or closed table counts as empty.
KeyContext TLForm::CurrentKeyContext() const {
  KeyContext c;
  c.onListPage = ActivePage() == Lista;
  c.cellEditing = CellEditing;
  c.cellEditorOpen = LGrid->cellEditorOpen();
  c.choosing = chooseMode_;
  // Asks whether the button would show within this window, which is also answered properly while
  // the window itself is not on the screen.
  c.zamknijVisible = ZamknijBtn->isVisibleTo(this);
  c.editing = TableEditing();
  c.inserting = table_ && table_->state() == DatasetState::Insert;
  c.empty = !table_ || !table_->isOpen() || table_->isEmpty();
  c.deleteAllowed = Tools.deleteAllowed;
  // A record-page window has its "Pozycja" and "Razem" beside "Lista" and "Ustawienia".
  c.recordPageWindow = MainPage->count() > 2;
  return c;
}

// Says whether a tool button or menu item has something to work on. The highlight commands need an
// open table with HasP, the selection dialogs just an open one. Actions without a button or menu
// item, such as Help or Maximize, fall to false although RunAction carries them out, so this is no
// general test for an action.
bool TLForm::HasCommand(ListAction action) const {
  switch (action) {
  case ListAction::Insert:
  case ListAction::Delete:
  case ListAction::OpenRecord:
  case ListAction::CopyRecord:
  case ListAction::PasteRecord:
  case ListAction::Refresh:
  case ListAction::Columns:
  case ListAction::SumBar:
  case ListAction::PrintMenu:
    return true;
  case ListAction::HighlightAll:
  case ListAction::UnhighlightAll:
  case ListAction::InvertHighlights:
  case ListAction::DeleteHighlighted:
  case ListAction::HighlightedOnly:
  case ListAction::AllRows:
  case ListAction::SaveHighlights:
  case ListAction::ReadHighlights:
    return table_ && table_->isOpen() && table_->HasP();
  case ListAction::FindDialog:
  case ListAction::FindNext:
  case ListAction::Properties:
  case ListAction::WorkingPeriod:
    return true;
  case ListAction::SelectHighlight:
  case ListAction::SelectUnhighlight:
  case ListAction::SelectionFilter:
    return table_ && table_->isOpen();
  default:
    return false;
  }
}

// Compares the table's state and emptiness with those of the last call and touches the buttons
// only when the rule reports a change. Setting hasLast_ to false first, as ArrangeNavigator and
// FormShow do, passes null pointers instead of old values, so the rule has nothing to compare with
// and judges afresh.
void TLForm::UpdateButtons() {
  if (!table_)
    return;
  const TableStateKind state = TableEditing() ? TableStateKind::Editing : TableStateKind::Browse;
  const bool empty = !table_->isOpen() || table_->isEmpty();
  const ButtonStates b = UpdateButtonsRule(Tools, state, empty, hasLast_ ? &lastState_ : nullptr,
                                           hasLast_ ? &lastEmpty_ : nullptr);
  if (b.changed) {
    Navigator->SetEnabledButtons(b.navigator);
    for (int i = 0; i < kToolButtonCount; ++i)
      ToolButtons[size_t(i)]->setEnabled(b.tools[size_t(i)] && HasCommand(kToolActions[i]));
    for (int i = 0; i < kExtraButtonCount; ++i)
      ExtraButtons[size_t(i)]->setEnabled(b.extra[size_t(i)]);
  }
  hasLast_ = true;
  lastState_ = state;
  lastEmpty_ = empty;
}

// The controls are gathered in the order in which ToolBarShown answers: tool buttons, gap, extra
// buttons. With the six tool buttons, index 6 is the gap and index 7 the first extra button.
// Changing the order on one side alone would show and hide the wrong controls.
void TLForm::ShowToolButtons(bool recordPage) {
  const std::vector<bool> shown = ToolBarShown(Tools, recordPage);
  std::vector<QWidget *> controls;
  for (QToolButton *b : ToolButtons)
    controls.push_back(b);
  controls.push_back(Splitter);
  for (QToolButton *b : ExtraButtons)
    controls.push_back(b);
  std::vector<BarItem> items;
  // An extra button given a longer text may want more room than its present width, so the larger
  // of the two is reserved.
  for (size_t i = 0; i < controls.size(); ++i)
    items.push_back({shown[i], std::max(controls[i]->width(), controls[i]->sizeHint().width())});
  const std::vector<BarPlace> places = PlaceToolBar(Navigator->width(), ToolBar->width(), items);
  for (size_t i = 0; i < controls.size(); ++i) {
    controls[i]->setVisible(places[i].visible);
    if (places[i].visible)
      controls[i]->move(places[i].x, 0);
  }
}

// Sets just the flags; the buttons appear at the next ShowToolButtons. ShowModalBrowse calls it
// again to bring both tools back before showing.
void TLForm::ShowListTools() {
  Tools.toolShown[PrnBtn] = true;
  Tools.toolShown[QueryBtn] = true;
  LGrid->horizontalHeader()->setSectionsClickable(false);
}

// Passes the close button's width as 0 when it is hidden, so that its room is not kept free. Even
// when the rule does not apply, the button states are worked out again, because hasLast_ is
// cleared.
void TLForm::ArrangeNavigator(int width, int kind) {
  const NavigatorArrangement a =
      ArrangeNavigatorRule(kind, width, ZamknijBtn->isVisibleTo(this) ? ZamknijBtn->width() : 0,
                           MainPage->count(), [](int v) { return ScaleToScreen(v); });
  if (a.applies) {
    Navigator->SetVisibleButtons(a.buttons);
    Navigator->setGeometry(0, 0, a.width, ToolBar->height());
  }
  hasLast_ = false;
  UpdateButtons();
}

// A null page or one that is not among the tabs is ignored and the current page stays.
void TLForm::SetActivePage(QWidget *page) {
  if (page && MainPage->indexOf(page) >= 0)
    MainPage->setCurrentWidget(page);
}

void TLForm::SetGridColumns(const std::vector<GridColumn> &columns) {
  designColumns_ = columns;
  LGrid->gridModel()->setColumns(columns);
}

// ---------------------------------------------------------------- show, activate, close

void TLForm::ShowModeless() {
  modal_ = false;
  setWindowModality(Qt::NonModal);
  show();
  raise();
  activateWindow();
}

// Shows the window and waits in an event loop of its own until closeEvent quits it. The modality
// is set before show(), as Qt does not apply it to a window already visible.
void TLForm::RunModal() {
  setWindowModality(Qt::ApplicationModal);
  show();
  // show() runs FormShow before it returns. Had the window been closed or hidden in there, nothing
  // would be left to quit the loop and the caller would wait for good.
  if (!isVisible())
    return;
  // In front of the window that opened it, under a window manager that may keep it behind.
  raise();
  activateWindow();
  QEventLoop loop;
  modalLoop_ = &loop;
  loop.exec();
  // The loop lives on the stack; clearing the pointer keeps a later closeEvent from quitting a
  // loop that no longer exists.
  modalLoop_ = nullptr;
  setWindowModality(Qt::NonModal);
}

void TLForm::ShowModalOnce() {
  modal_ = true;
  // Frees the window on an exception as well. It uses deleteLater because this method, and perhaps
  // events of the window, are still running on the object.
  struct Free {
    TLForm *w;
    ~Free() { w->deleteLater(); }
  } free{this};
  RunModal();
}

void TLForm::ShowModalBrowse() {
  modal_ = true;
  ShowListTools();
  RunModal();
}

// Takes the caller's pointer by reference and sets it to null after deleting the window, also when
// RunModal throws, so the caller is not left with a dangling pointer. A null pointer is a no-op.
void TLForm::ShowModalAndNil(TLForm *&window) {
  TLForm *w = window;
  if (!w)
    return;
  w->modal_ = true;
  struct Free {
    TLForm *&w;
    ~Free() {
      delete w;
      w = nullptr;
    }
  } free{window};
  w->RunModal();
}

// Shows the window as a lookup standing on startId and returns the id chosen, 0 for none. The key
// that opened it goes to OpenKey, and FormShow acts on it. Closed without choosing, the window
// leaves ChosenId at startId, or at 0 if FormShow could not find that row.
int TLForm::Choose(int key, int startId, const QString &caption, int left, int top) {
  KeepChosenId = false;
  StartId = startId;
  BeginChoose();
  ChosenId = startId;
  OpenKey = key;
  savedCaption_ = windowTitle();
  if (!caption.isEmpty())
    setWindowTitle(caption);
  // -1 is kept and means "leave this coordinate as it is"; anything lower becomes 0. So -5 gives
  // 0, -1 stays -1 and 40 stays 40. When both are 0, FormShow centres the window on the one that
  // asked.
  ChooseLeft = left < -1 ? 0 : left;
  ChooseTop = top < -1 ? 0 : top;
  modal_ = true;
  RunModal();
  setWindowTitle(savedCaption_);
  const int result = ChosenId;
  EndChoose();
  return result;
}

int TLForm::ChooseAndFree(TLForm *&window, int key, int startId, const QString &caption, int left, int top) {
  TLForm *w = window;
  if (!w)
    return 0;
  // The return value is computed before this guard runs, so the id is read while the window still
  // exists.
  struct Free {
    TLForm *&w;
    ~Free() {
      delete w;
      w = nullptr;
    }
  } free{window};
  return w->Choose(key, startId, caption, left, top);
}

void TLForm::showEvent(QShowEvent *event) {
  QWidget::showEvent(event);
  // The window system sends show events of its own, for example when a minimised window is
  // restored. Running FormShow then would bind and place everything a second time.
  if (!event->spontaneous())
    RunShowHandler();
}

// Errors of the show sequence end here, as they must not leave an event handler. Abort is silent.
// OwnCheckError is caught ahead of std::exception because ShowOpenError would search its text for
// signs of a damaged table.
void TLForm::RunShowHandler() {
  try {
    BeforeShow();
    FormShow();
    AfterShow();
  } catch (const Abort &) {
  } catch (const OwnCheckError &e) {
    ReportOpenError(ExceptionText(e), DbErrorKind::General, false);
  } catch (const std::exception &e) {
    ShowOpenError(e);
  }
}

void TLForm::FormShow() {
  // The order below matters: checks, opening, binding, period, layout, filter, then the lookup's
  // row and place, and last the buttons, which depend on all of it. An exception leaves the
  // remaining steps undone.
  if (!table_)
    throw OwnCheckError(QStringLiteral("Nieokreślony TABLE"));
  if (IniSection.isEmpty())
    throw OwnCheckError(QStringLiteral("Nieokreślony INISECTION"));
  // While this is set, OnTableMessage ignores UM_DISABLELIST and UM_ENABLELIST, so the table's
  // messages during the opening do not unbind or rebind the grid. The guard below resets it on an
  // exception too.
  InShow = true;
  Hourglass hourglass;
  struct Done {
    bool &f;
    ~Done() { f = false; }
  } done{InShow};
  OpenFailed = false;
  table_->OwnerWindow = this;
  miImport->setVisible(Vars().UserNo == 1);
  // Noted before the table is opened: FormClose stores the table's position only if it had been
  // open before this window came.
  TableWasClosed = !table_->isOpen();
  if (NeedsFirm && Vars().FirmNo <= 0)
    throw OwnCheckError(QStringLiteral("Nieokreślona firma"));
  QString message;
  const QString folder = Vars().MainDir.isEmpty() ? table_->TableFolder() : Vars().MainDir;
  CheckDiskFreeSpace(message, folder, true, FreeSpaceMegabytes, 10);
  if (!message.isEmpty() && ListHooks().showCondMessage)
    ListHooks().showCondMessage(14, message, 0, 0);
  // Restore is the counterpart of Store in FormClose. A lookup opened by a key skips it, because
  // further down it goes to ChosenId or starts a search.
  if (!(chooseMode_ && OpenKey != 0)) {
    if (!table_->EnsureOpen() && TablesCurrentIde() != nullptr)
      TablesCurrentIde()->Restore(*table_);
  } else {
    table_->EnsureOpen();
  }
  LGrid->gridModel()->setDataset(table_);
  Navigator->setDataSource(table_);
  WatchRowsForSums(this, table_);
  // -1 stands for no row yet, and LGridMouseDown then ignores a Shift+click for want of a first
  // end to the range.
  PreviousRow = CurrentRow = -1;
  LoadPeriod();
  if (periodKind == 1)
    RefreshPeriod();
  // Done once per instance. Save(true) has to come before the first Load, so that the layout as
  // built is kept and Load(true) has something to return to.
  if (FirstShow) {
    DesignSize();
    SetActivePage(Lista);
    Save(true);
    table_->HighlightedOnly = false;
    FirstShow = false;
  }
  Navigator->ReleaseButtons();
  HideSums();
  LGrid->gridModel()->setHighlightBit(table_->HasP() ? Vars().UserBit : 0);
  LGrid->gridModel()->setCellEditing(CellEditing);
  // The layout is read only when asked for or when the section differs from the one loaded last,
  // so a window shown again under the same section keeps its present columns and size.
  if (ReloadDefaultLayout) {
    ReloadDefaultLayout = false;
    Load(true);
  } else if (LayoutPending || IniSection != LoadedSection) {
    Load(false);
  }
  LayoutPending = false;
  LoadedSection = IniSection;
  // The remembered field may be missing from the table now attached: then the default field is
  // tried, and failing that the search is left without a field.
  if (!table_->findField(SearchField))
    SearchField = table_->findField(DefaultSearchField) ? DefaultSearchField : QString();
  BeforeCallStatus();
  // Abort ends the showing without a message, since RunShowHandler swallows it.
  if (ListHooks().checkForcedLogout && ListHooks().checkForcedLogout())
    throw Abort();
  if (RDM)
    RDM->CheckRightsTable(*table_);
  ApplyFilter(false);
  if (chooseMode_) {
    ZamknijChoosingForm();
    if (ChooseLeft == 0 && ChooseTop == 0) {
      // The corner of the screen would cover the main window's menu: the lookup stands by the
      // window that asked for it.
      QWidget *asking = QApplication::activeWindow();
      CentreOnWindow(this, asking != this ? asking : nullptr);
    } else if (ChooseLeft >= 0 || ChooseTop >= 0) {
      // A coordinate of -1 keeps its present value: left -1 with top 40 moves the window down to
      // 40 and leaves it where it is sideways.
      PlaceWindow(this, QPoint(ChooseLeft >= 0 ? ChooseLeft : WindowPlace(this).x(),
                               ChooseTop >= 0 ? ChooseTop : WindowPlace(this).y()));
    }
    // A negative id skips both the locating and the key. 0 names no row to find but still lets the
    // key act. An id that is not found becomes 0, so a closed lookup does not return a row that is
    // gone.
    if (ChosenId >= 0) {
      if (ChosenId > 0 && !LocateChosenId())
        ChosenId = 0;
      PendingSearch = false;
      if (OpenKey == Qt::Key_Insert || OpenKey == Qt::Key_F7) {
        if (table_->state() != DatasetState::Insert)
          Navigator->BtnClick(nbxInsert);
      } else if (OpenKey == Qt::Key_F6) {
        OpenRecord();
      } else if (OpenKey != 0) {
        // A key other than Insert, F7 or F6 starts a search. That waits for FormActivate, as the
        // window is not yet in front here.
        PendingSearch = true;
      }
    }
  } else {
    ZamknijClosingForm();
  }
  if (ListHooks().closeSharedQuery)
    ListHooks().closeSharedQuery();
  hasLast_ = false;
  UpdateButtons();
  // Must precede ShowToolButtons, which places the buttons starting from the navigator's width.
  ArrangeNavigator(width(), ActivePage() == Lista ? 0 : -1);
  ShowToolButtons(ActivePage() != Lista);
}

// The panel is shown just for a modal window.
void TLForm::ZamknijClosingForm() {
  ZamknijBtn->setIcon(ImlLForm().value(imgClose));
  ZamknijBtn->setText(QStringLiteral("Zamknij"));
  ZamknijBtn->setToolTip(QStringLiteral("Zamknij okno"));
  TopRightPanel->setVisible(modal_);
}

// With cell editing on, plain Enter belongs to the cell editor, so the hint names Alt+Enter. The
// panel is shown here whatever modal_ says, since a lookup needs its button.
void TLForm::ZamknijChoosingForm() {
  ZamknijBtn->setIcon(ImlLForm().value(imgChoose));
  ZamknijBtn->setText(QStringLiteral("Wybierz"));
  ZamknijBtn->setToolTip(CellEditing ? QStringLiteral("Wybierz pozycję i zamknij okno (Alt+Enter)")
                                     : QStringLiteral("Wybierz pozycję i zamknij okno (Enter)"));
  ZamknijBtn->setFixedHeight(ToolBar->height());
  TopRightPanel->setVisible(true);
}

void TLForm::ShowOpenError(const std::exception &e) {
  const QString text = ExceptionText(e);
  ReportOpenError(text, DbErrorKindOf(e), IsDatabaseDamageError(text));
}

void TLForm::ReportOpenError(const QString &text, DbErrorKind kind, bool damaged) {
  const OpenErrorReport r = OpenErrorRule(text, kind, table_ ? table_->OutTableName() : QString(),
                                          table_ != nullptr, modal_, damaged);
  ErrorMsg(r.text);
  // Closing is put off by a zero timer because this can run inside the window's own show event. In
  // a modal window the timer then fires in RunModal's loop, which the close quits. MarkFailed
  // leaves the window open and just sets the flag.
  if (r.follow == OpenErrorFollow::Terminate) {
    if (ListHooks().terminateProgram)
      ListHooks().terminateProgram();
    QTimer::singleShot(0, this, [this] { close(); });
  } else if (r.follow == OpenErrorFollow::MarkFailed) {
    OpenFailed = true;
  }
}

void TLForm::changeEvent(QEvent *event) {
  QWidget::changeEvent(event);
  if (event->type() != QEvent::ActivationChange)
    return;
  // Returning from a box of the window's own skips FormActivate, so that the focus is not moved
  // and a pending search is not started by it.
  if (isActiveWindow()) {
    if (deactivatedByOwnBox_) {
      // Back from a box of the window's own: nothing was deactivated.
      deactivatedByOwnBox_ = false;
      if (table_)
        table_->RightsActive = true;
      return;
    }
    try {
      FormActivate();
    } catch (...) {
      ReportException(this);
    }
    return;
  }
  // A box or dialog of the window itself takes the activation for a while: no deactivation.
  QWidget *now = QApplication::activeWindow();
  if (now == nullptr || qobject_cast<QDialog *>(now) != nullptr ||
      QApplication::activeModalWidget() != nullptr) {
    // True when one of the program's dialogs took over, false when no window of the program is
    // active, as after a switch to another application. In both cases FormDeactivate is skipped,
    // but in the second the return runs FormActivate in full.
    deactivatedByOwnBox_ = now != nullptr || QApplication::activeModalWidget() != nullptr;
    return;
  }
  try {
    FormDeactivate();
  } catch (...) {
    ReportException(this);
  }
}

void TLForm::FormActivate() {
  Vars().ActiveFormName = objectName();
  MySetFocus();
  if (table_)
    table_->RightsActive = true;
  if (chooseMode_ && PendingSearch && !Searching) {
    // Cleared before the search starts: the find dialog changes the activation, and coming back
    // here with the flag still set would open it again.
    PendingSearch = false;
    // The key that opened the lookup becomes the first key of the search.
    SearchKey = OpenKey;
    SearchBtnClick();
  }
  if (!Tools.deleteAllowed)
    Navigator->button(nbxDelete)->setEnabled(false);
}

void TLForm::FormDeactivate() {
  if (ListHooks().setLastDeactivatedForm)
    ListHooks().setLastDeactivatedForm(objectName());
  if (table_)
    table_->RightsActive = false;
  // Going to another window ends the choosing: the button turns back into a closing one and
  // ZamknijBtnClick no longer stores an id. Searching exempts the window's own find dialog.
  if (chooseMode_ && !Searching) {
    chooseMode_ = false;
    ZamknijClosingForm();
  }
}

void TLForm::MySetFocus() {
  LGrid->setFocus();
}

// In a lookup a pending row is posted before its id is read, so that a row just inserted can be
// chosen. If the editor refuses to close or the post throws, the window stays open. KeepChosenId
// protects an id already set by CloseKeepStart or CloseChosenNone.
void TLForm::ZamknijBtnClick() {
  if (!LGrid->closeCellEditor(true))
    return;
  if (!chooseMode_) {
    close();
    return;
  }
  if (TableEditing())
    PostChecked(*table_);
  if (!KeepChosenId)
    StoreChosenId();
  close();
}

// Gives 0 when there is no table, the table is closed or it has no rows, which Choose returns as
// "nothing chosen".
void TLForm::StoreChosenId() {
  ChosenId = table_ && table_->isOpen() && !table_->isEmpty() ? table_->CurrentId() : 0;
}

bool TLForm::LocateChosenId() {
  return table_ && table_->RefreshAndLocate(QStringLiteral("@I"), {ChosenId});
}

// The cell editor is closed first because its text belongs to the row, then FormCloseQuery may
// refuse, then a pending row is posted, provided the table still belongs to this window. Any
// refusal or error sets CloseRefused and ignores the event before FormClose has undone anything.
void TLForm::closeEvent(QCloseEvent *event) {
  CloseRefused = false;
  try {
    if (!LGrid->closeCellEditor(true))
      throw Abort();
    if (!FormCloseQuery()) {
      CloseRefused = true;
      event->ignore();
      return;
    }
    // A pending row is posted; when that fails the window stays open with the row still pending.
    if (table_ && table_->OwnerWindow == this && TableEditing())
      PostChecked(*table_);
  } catch (const Abort &) {
    CloseRefused = true;
    event->ignore();
    return;
  } catch (const std::exception &e) {
    ErrorMsg(ExceptionText(e));
    CloseRefused = true;
    event->ignore();
    return;
  }
  FormClose();
  event->accept();
  QWidget::closeEvent(event);
  // Emitted before the modal loop is quit, so directly connected listeners run before RunModal
  // returns to its caller.
  emit closed();
  if (modalLoop_)
    modalLoop_->quit();
}

void TLForm::FormClose() {
  Hourglass hourglass;
  try {
    EndChoose();
    if (table_) {
      // Done while the grid is still bound and the table still owned; both are given up just
      // below.
      SavePeriod();
      LGrid->gridModel()->setDataset(nullptr);
      Navigator->setDataSource(nullptr);
      if (table_->OwnerWindow == this)
        table_->OwnerWindow = nullptr;
      table_->RightsActive = false;
      // A range left on the table would hide rows from whoever uses it next. A table with a master
      // source is passed over, as its range follows the master row.
      if (table_->isOpen() && table_->masterSource() == nullptr && table_->hasRange())
        table_->cancelRange();
    }
    // The argument 1 means all rows, as in the AllRows action.
    ShowHighlighted(1);
    if (table_ && table_->isOpen() && !TableWasClosed && TablesCurrentIde() != nullptr)
      TablesCurrentIde()->Store(*table_);
    // Leaves the maximised state before Save, so that the ordinary size and place are stored.
    if (isMaximized())
      showNormal();
    Save(false);
  } catch (const std::exception &) {
    // A window always closes.
  }
}

void TLForm::RefreshPeriod() {
  if (table_ && table_->isOpen())
    ApplyPeriod();
}

// ---------------------------------------------------------------- commands

void TLForm::F4BtnClick() {
  StLocBtnClick();
}

void TLForm::F5BtnClick() {
  if (isMaximized())
    showNormal();
  else
    showMaximized();
}

void TLForm::F6BtnClick() {
  OpenRecord();
}

void TLForm::F7BtnClick() {
  Navigator->BtnClick(nbxInsert);
}

void TLForm::F8BtnClick() {
  if (!table_ || !table_->isOpen())
    return;
  // What was typed in the cell is dropped, as its row is to go. A new row not yet posted makes the
  // table count as editing, so it can be removed even from an empty list without the "no record"
  // message.
  LGrid->closeCellEditor(false);
  if (table_->isEmpty() && !TableEditing()) {
    ShowNoRecordMessage();
    return;
  }
  table_->remove();
}

void TLForm::StLocBtnClick() {
  CallStatus();
}

// On an empty list this starts a new row instead. Otherwise it edits only while the navigator
// offers the edit button, so a window that forbids editing also refuses it by key and double
// click.
void TLForm::OpenRecord() {
  if (!table_ || !table_->isOpen())
    return;
  if (table_->isEmpty() && !TableEditing()) {
    Navigator->BtnClick(nbxInsert);
    return;
  }
  if (NavHas(Navigator->enabledButtons(), nbxEdit))
    EditWithRetry(*table_);
}

void TLForm::CopyRecord() {
  if (!table_ || !table_->Buffer() || table_->isEmpty())
    return;
  table_->Buffer()->CopyRecord();
  PasteAvailable = true;
}

void TLForm::PasteRecord() {
  if (!table_)
    return;
  // Marks the insert that follows as a paste. The guard clears the mark even if the insert throws,
  // as otherwise the next ordinary new row would be taken for a paste.
  table_->PastePending = true;
  struct Clear {
    ZTable *t;
    ~Clear() { t->PastePending = false; }
  } clear{table_};
  PasteAvailable = false;
  F7BtnClick();
}

void TLForm::RefreshTable() {
  if (!table_ || !table_->isOpen())
    return;
  Hourglass hourglass;
  table_->RefreshKeepPosition();
}

// Works in two passes: while a row is edited everything is turned off; otherwise all is turned on
// and then narrowed item by item. The first loop reaches only the top level, so the items in
// submenus are covered through MenuItems. GridKey runs it too, before it relies on an item being
// enabled.
void TLForm::GridPopupMenuPopup() {
  const bool editing = TableEditing();
  for (QAction *a : GridPopupMenu->actions())
    a->setEnabled(!editing);
  for (QAction *a : MenuItems)
    if (a)
      a->setEnabled(!editing);
  miPodswietlenia->setEnabled(!editing);
  if (editing)
    return;
  const bool list = ActivePage() == Lista;
  const NavButtonSet nav = Navigator->enabledButtons();
  auto item = [this](GridMenuItem i) { return MenuItems[size_t(i)]; };
  item(GridMenuItem::Wydruki)->setVisible(Tools.toolShown[PrnBtn]);
  item(GridMenuItem::Filtr)->setVisible(Tools.toolShown[QueryBtn]);
  item(GridMenuItem::KolumnyListy)->setVisible(Tools.toolShown[ChgColsBtn]);
  UpdateImportExportItems();
  item(GridMenuItem::Nowy)->setEnabled(NavHas(nav, nbxInsert));
  item(GridMenuItem::Popraw)->setEnabled(NavHas(nav, nbxEdit));
  item(GridMenuItem::Usun)->setEnabled(NavHas(nav, nbxDelete));
  item(GridMenuItem::Wklej)->setEnabled(PasteAvailable);
  item(GridMenuItem::Kopiuj)->setEnabled(table_ && table_->isOpen() && !table_->isEmpty());
  // This item and those for sums, columns and filter copy the state of their tool buttons, so they
  // are as current as the last UpdateButtons.
  item(GridMenuItem::Wydruki)->setEnabled(ToolButtons[PrnBtn]->isEnabled());
  item(GridMenuItem::SumaListy)->setEnabled(list && ToolButtons[SumeBtn]->isEnabled());
  item(GridMenuItem::KolumnyListy)->setEnabled(list && ToolButtons[ChgColsBtn]->isEnabled());
  item(GridMenuItem::Filtr)->setEnabled(list && ToolButtons[QueryBtn]->isEnabled());
  item(GridMenuItem::Szukaj)->setEnabled(HasCommand(ListAction::FindDialog));
  item(GridMenuItem::Wlasciwosci)->setEnabled(HasCommand(ListAction::Properties));
  miPodswietlenia->setEnabled(list);
  for (GridMenuItem i :
       {GridMenuItem::TylkoPodswietlone, GridMenuItem::Wszystkie, GridMenuItem::PodswietlWszystkie,
        GridMenuItem::OdswietlWszystkie, GridMenuItem::ZmienPodswietlenie, GridMenuItem::UsunPodswietlone,
        GridMenuItem::ZapiszPodswietlenia, GridMenuItem::OdczytajPodswietlenia})
    item(i)->setEnabled(list && HasCommand(GridMenuItemAction(i)));
}

// ---------------------------------------------------------------- keys

bool TLForm::GridKey(int key, Qt::KeyboardModifiers modifiers) {
  if (ListHooks().setLastDeactivatedForm)
    ListHooks().setLastDeactivatedForm(QString());
  const KeyMods mods = ModsOf(modifiers);
  try {
    // A key is offered to the menu shortcuts, then to the form, grid and general rules in turn,
    // each Pass handing it on. True tells the grid that the key is used up; false, for EditorKey
    // or a key nobody wants, leaves it to the grid.
    const GridMenuItem item = GridMenuShortcut(key, mods);
    if (item != GridMenuItem::Count) {
      GridPopupMenuPopup();
      QAction *a = MenuItems[size_t(item)];
      // A shortcut whose item is disabled or hidden is not swallowed: the key goes on to the rules
      // below.
      if (a && a->isEnabled() && a->isVisible()) {
        a->trigger();
        return true;
      }
    }
    ListAction action = FormKeyAction(key, mods);
    const KeyContext c = CurrentKeyContext();
    if (action == ListAction::Pass)
      action = GridKeyAction(key, mods, c);
    if (action == ListAction::EditorKey)
      return false;
    if (action == ListAction::Pass)
      action = GeneralKeyAction(key, mods, c);
    if (action == ListAction::Pass)
      return false;
    RunAction(action, key);
    // The Enter character follows its key (Ctrl+Enter is a line feed, Alt+Enter gives none).
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && !mods.ctrl && !mods.alt)
      GridEnterPressed();
  } catch (...) {
    ReportException(this);
  }
  return true;
}

void TLForm::GridEnterPressed() {
  // The action just run for this Enter may have closed the window, as choosing a row does, or gone
  // to another page. Nothing is left to do in the grid then.
  if (!isVisible() || ActivePage() != Lista)
    return;
  const bool editorOpen = LGrid->cellEditorOpen();
  if (EnterMoves && editorOpen) {
    // Enter moves between the cells of the row; at the last one the row is posted.
    if (!LGrid->closeCellEditor(true))
      return;
    // The columns not edited in the grid are passed over.
    int next = LGrid->currentColumn() + 1;
    // With five columns, the cursor in column 1 and only 1 and 3 editable, next goes from 2 to 3
    // and stops there. From 3 it runs to 5, past the last column, and the row is posted with the
    // cursor back in column 0.
    while (next < LGrid->gridModel()->columnCount() && !LGrid->gridModel()->columnEditable(next))
      ++next;
    if (next < LGrid->gridModel()->columnCount()) {
      LGrid->setCurrentColumn(next);
      LGrid->openCellEditor();
    } else {
      LGrid->setCurrentColumn(0);
      if (TableEditing())
        PostChecked(*table_);
    }
    return;
  }
  // The grid's own Enter: opens the cell editor, or closes it keeping what was typed.
  if (editorOpen)
    LGrid->closeCellEditor(true);
  else if (CellEditing && TableEditing() && LGrid->isVisible())
    LGrid->openCellEditor();
}

bool TLForm::BeginCellEdit() {
  if (!table_ || !table_->isOpen() || ActivePage() != Lista)
    return false;
  if (!TableEditing()) {
    // Typing into a cell edits the row as F6 does: only where the window offers editing.
    if (table_->isEmpty() || !NavHas(Navigator->enabledButtons(), nbxEdit))
      return false;
    EditWithRetry(*table_);
  }
  // The state is asked again because EditWithRetry need not have succeeded; false keeps the editor
  // from opening on a row that is not in edit.
  return TableEditing();
}

// Called before the grid goes to another row. Abort stops the move when the editor will not give
// up its text. A row entered but not changed is cancelled, not posted, so walking through cells
// writes nothing and an untouched new row disappears.
void TLForm::LeaveRow() {
  if (!LGrid->closeCellEditor(true))
    throw Abort();
  if (!TableEditing())
    return;
  if (table_->modified())
    PostChecked(*table_);
  else
    table_->cancel();
}

// Ctrl+click toggles the clicked row, Shift+click the span from it to PreviousRow, the row last
// pressed or scrolled away from. ToggleHighlight works on the table's current row, which is taken
// to be the clicked one. Both hide the sums, as they may cover a changed set of rows.
void TLForm::LGridMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, int row) {
  const bool shift = modifiers & Qt::ShiftModifier, ctrl = modifiers & Qt::ControlModifier;
  if (button == Qt::LeftButton && table_ && table_->isOpen() && table_->HasP() &&
      !(modifiers & Qt::AltModifier)) {
    if (ctrl && !shift) {
      table_->ToggleHighlight();
      HideSums();
    } else if (shift && !ctrl && PreviousRow != -1) {
      ToggleRows(row, PreviousRow);
      HideSums();
    }
  }
  PreviousRow = row;
}

void TLForm::ToggleRows(int clickedRow, int previousRow) {
  Hourglass hourglass;
  ZTable &t = *table_;
  const QByteArray mark = t.bookmark();
  t.disableControls();
  // Going back to the clicked row comes before enableControls, so the grid does not show the end
  // of the walk. The exception is caught because one leaving a destructor would end the program.
  struct Back {
    ZTable &t;
    const QByteArray &mark;
    ~Back() {
      try {
        t.gotoBookmark(mark);
      } catch (const std::exception &) {
        // The clicked row went meanwhile: the table stays where the walk ended.
      }
      t.enableControls();
    }
  } back{t, mark};
  // From the clicked row towards the previous one, then the previous row itself.
  const int step = clickedRow > previousRow ? -1 : 1;
  // Clicked row 7 with previous row 4 gives step -1: the loop toggles 7, 6 and 5, and the call
  // after it toggles 4. If both are the same row, the loop does not run and that row is toggled
  // once.
  for (int r = clickedRow; r != previousRow; r += step) {
    t.ToggleHighlight();
    // 0 means the table had no further row that way, so the walk ends early and does not toggle
    // the last row twice.
    if (t.moveBy(step) == 0)
      return;
  }
  t.ToggleHighlight();
}

bool TLForm::eventFilter(QObject *watched, QEvent *event) {
  if (watched == ToolBar && event->type() == QEvent::MouseMove && ListHooks().setLastDeactivatedForm)
    ListHooks().setLastDeactivatedForm(QString());
  return QWidget::eventFilter(watched, event);
}

void TLForm::mouseMoveEvent(QMouseEvent *event) {
  if (ListHooks().setLastDeactivatedForm)
    ListHooks().setLastDeactivatedForm(QString());
  QWidget::mouseMoveEvent(event);
}

void TLForm::keyPressEvent(QKeyEvent *event) {
  // Keys the focused control left: the key preview, then the page's handler.
  const KeyMods mods = ModsOf(event->modifiers());
  try {
    ListAction action = FormKeyAction(event->key(), mods);
    if (action == ListAction::Pass) {
      // On the list page a key nobody claims goes on to QWidget and so to Qt's usual handling. On
      // the other pages PozycjaKeyDown has the last word and the event counts as used.
      if (ActivePage() == Lista) {
        action = GeneralKeyAction(event->key(), mods, CurrentKeyContext());
      } else {
        PozycjaKeyDown(event->key(), mods);
        event->accept();
        return;
      }
    }
    if (action == ListAction::Pass) {
      QWidget::keyPressEvent(event);
      return;
    }
    RunAction(action, event->key());
  } catch (...) {
    ReportException(this);
  }
  event->accept();
}

// Handles a key passed on by UM_KEYFORWARD. It takes the path keyPressEvent uses off the list
// page: the form's rules first, then the page's handler, with no grid rules.
void TLForm::KeyForwarded(int key, uint8_t shiftWord) {
  const KeyMods mods = ModsOfShift(WordToShiftState(shiftWord));
  try {
    if (ListAction a = FormKeyAction(key, mods); a != ListAction::Pass) {
      RunAction(a, key);
      return;
    }
    PozycjaKeyDown(key, mods);
  } catch (...) {
    ReportException(this);
  }
}

// The one place where an action is carried out, whatever asked for it. True means that the action
// is known, not that it did anything: Delete returns true also where deleting is not allowed. Key
// matters only to SearchAsYouType; buttons and menu items pass 0.
bool TLForm::RunAction(ListAction action, int key) {
  switch (action) {
  case ListAction::Help:
    if (ListHooks().callHelp)
      ListHooks().callHelp(HelpContext);
    return true;
  case ListAction::Calculator:
    if (ListHooks().runCalculator)
      ListHooks().runCalculator();
    return true;
  case ListAction::FindNext:
    FindNext();
    return true;
  case ListAction::FindDialog:
    SearchBtnClick();
    return true;
  case ListAction::SearchAsYouType:
    SearchKey = key;
    SearchBtnClick();
    return true;
  case ListAction::GridMenu:
    GridPopupMenuPopup();
    GridPopupMenu->popup(LGrid->mapToGlobal(QPoint(0, 0)));
    return true;
  case ListAction::Choose:
  case ListAction::ZamknijClick:
    ZamknijBtnClick();
    return true;
  case ListAction::OpenRecord:
  case ListAction::OpenRecordPage:
    F6BtnClick();
    return true;
  case ListAction::SumBar:
    ShowSumBar();
    return true;
  case ListAction::CancelEdit:
    // The editor goes first, dropping its text; open after the cancel, it could still write into
    // the row.
    LGrid->closeCellEditor(false);
    if (TableEditing())
      table_->cancel();
    return true;
  case ListAction::HeightMinus:
  case ListAction::HeightPlus:
    // One pixel per key press; the cases below do the same for place and width.
    resize(width(), height() + (action == ListAction::HeightPlus ? 1 : -1));
    return true;
  case ListAction::TopMinus:
  case ListAction::TopPlus:
    move(x(), y() + (action == ListAction::TopPlus ? 1 : -1));
    return true;
  case ListAction::WidthMinus:
  case ListAction::WidthPlus:
    resize(width() + (action == ListAction::WidthPlus ? 1 : -1), height());
    return true;
  case ListAction::LeftMinus:
  case ListAction::LeftPlus:
    move(x() + (action == ListAction::LeftPlus ? 1 : -1), y());
    return true;
  case ListAction::NoRecord:
    ShowNoRecordMessage();
    return true;
  case ListAction::ToggleAndMoveUp:
  case ListAction::ToggleAndMoveDown:
    // Toggled before the move, since ToggleHighlight works on the current row. Held down, the key
    // thus marks a run of rows. Without HasP it only moves.
    if (table_ && table_->HasP())
      table_->ToggleHighlight();
    HideSums();
    LGrid->moveByKey(action == ListAction::ToggleAndMoveUp ? Qt::Key_Up : Qt::Key_Down, Qt::NoModifier);
    return true;
  case ListAction::PrintMenu:
    PrnBtnClick();
    return true;
  case ListAction::Properties:
    F4BtnClick();
    return true;
  case ListAction::Columns:
    ChgColsBtnClick();
    return true;
  case ListAction::ExportDbf:
    ExportDbf();
    return true;
  case ListAction::DefaultLayout:
    RestoreDefaultLayout();
    return true;
  case ListAction::SaveDefaultLayout:
    SaveDefaultLayout();
    return true;
  case ListAction::WorkingPeriod:
    WorkingPeriodAction();
    return true;
  case ListAction::CloseKeepStart:
    // KeepChosenId keeps ZamknijBtnClick from overwriting the id with the current row. A lookup
    // started on 12 returns 12 here even with the cursor on 40; CloseChosenNone below returns 0 in
    // the same way.
    ChosenId = StartId;
    KeepChosenId = true;
    ZamknijBtnClick();
    return true;
  case ListAction::CloseChosenNone:
    ChosenId = 0;
    KeepChosenId = true;
    ZamknijBtnClick();
    return true;
  case ListAction::BackToList:
    SetActivePage(Lista);
    MySetFocus();
    return true;
  case ListAction::Insert:
    F7BtnClick();
    return true;
  case ListAction::CopyRecord:
    CopyRecord();
    return true;
  case ListAction::PasteRecord: {
    // By the key: any number of pastes, the menu's one-per-copy left as it is.
    if (!table_)
      return true;
    table_->PastePending = true;
    struct Clear {
      ZTable *t;
      ~Clear() { t->PastePending = false; }
    } clear{table_};
    F7BtnClick();
    return true;
  }
  case ListAction::Delete:
    // Tested here as well because a key gets this far without passing the disabled button.
    if (Tools.deleteAllowed)
      F8BtnClick();
    return true;
  case ListAction::HighlightedOnly:
    ShowHighlighted(0);
    return true;
  case ListAction::AllRows:
    ShowHighlighted(1);
    return true;
  case ListAction::SelectHighlight:
    OpenSelectionDialog(0);
    return true;
  case ListAction::SelectUnhighlight:
    OpenSelectionDialog(1);
    return true;
  case ListAction::SelectionFilter:
    OpenSelectionDialog(2);
    return true;
  case ListAction::Maximize:
    F5BtnClick();
    return true;
  case ListAction::Refresh:
    RefreshTable();
    return true;
  case ListAction::HighlightAll:
    table_->HighlightAll();
    return true;
  case ListAction::UnhighlightAll:
    table_->UnhighlightAll();
    return true;
  case ListAction::InvertHighlights:
    table_->InvertHighlights();
    return true;
  case ListAction::DeleteHighlighted:
    table_->DeleteHighlighted();
    return true;
  case ListAction::SaveHighlights:
    Zapiszbiecepodwietlenia1Click();
    return true;
  case ListAction::ReadHighlights:
    Odczytajzapisanepodwietlenia1Click();
    return true;
  default:
    return false;
  }
}

// ---------------------------------------------------------------- table messages

void TLForm::TableMessage(ZTable &table, int message, std::intptr_t wParam, std::intptr_t lParam) {
  OnTableMessage(table, message, wParam, lParam);
}

void TLForm::OnTableMessage(ZTable &table, int message, std::intptr_t wParam, std::intptr_t lParam) {
  switch (message) {
  case UM_KEYFORWARD:
    // wParam carries the key code, the low byte of lParam the shift state.
    KeyForwarded(int(wParam), uint8_t(lParam));
    break;
  case UM_AFTERCANCEL:
  case UM_AFTERDELETE:
  case UM_HIGHLIGHTCHANGED:
    UpdateButtons();
    break;
  case UM_BEFOREDELETE:
    if (!Tools.deleteAllowed) {
      // Refused without a question. AbortRequested is how the answer gets back to the table that
      // is about to delete.
      table.AbortRequested = true;
    } else if (table.BeforeDeleteConfirmation &&
               ConfirmMsg(DeleteQuestion(table.OutTableName()), MbYesNo | MbDefButton2) != IdYes) {
      table.AbortRequested = true;
    }
    break;
  case UM_AFTERSCROLL:
    // Shifted before CurrentRow is renewed, so PreviousRow holds the row just left. The new number
    // may still be that of the old screen, hence scrollPending_, which screenChanged settles.
    PreviousRow = CurrentRow;
    CurrentRow = LGrid->gridModel()->currentRow();
    scrollPending_ = true;
    if (!Tools.deleteAllowed)
      Navigator->button(nbxDelete)->setEnabled(false);
    break;
  case UM_DISABLELIST:
    if (!InShow && table.HasI()) {
      // Unbinding the grid can move the table's cursor. The id is therefore noted first and the
      // row looked up again if the cursor went elsewhere; UM_ENABLELIST later binds the grid to
      // the same table.
      const int id = table.CurrentId();
      LGrid->gridModel()->setDataset(nullptr);
      if (table.CurrentId() != id) {
        ZTable::SilentGuard silent(table);
        table.RefreshAndLocate(QStringLiteral("@I"), {id});
      }
    }
    break;
  case UM_ENABLELIST:
    if (!InShow)
      LGrid->gridModel()->setDataset(&table);
    break;
  case UM_DELETEDHIGHLIGHTED:
    ApplyFilter(false);
    break;
  case UM_HIGHLIGHTSQL:
    HighlightsChanged();
    break;
  default:
    break;
  }
  if (message == UM_AFTERPOST || message == UM_AFTERCANCEL || message == UM_AFTERINSERT ||
      message == UM_AFTEREDIT || message == UM_AFTERDELETE)
    UpdateButtons();
}

void TLForm::resizeEvent(QResizeEvent *event) {
  QWidget::resizeEvent(event);
  FormResize();
}

} // namespace dz
