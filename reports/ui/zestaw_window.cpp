/*
 * Window where the user edits report definitions, the rows of dm_.ZestawT, and runs the current
 * one over the data of the window it was opened for. A ReportOwner adapter hides whether that is a
 * list or a query window; engine_ gets a bare pointer to it, keeps the column lists, runs the
 * report and holds the result. Most fields sit in data-bound controls, while the column lists and
 * the header and footer texts are copied by hand, so the table messages in OnTableMessage must
 * refresh them on each row change. ZGrid points at the engine's result, so DetachGrid has to run
 * before that result is closed or rebuilt. Column widths and looks live only in the grid until
 * StoreColumnProperties writes them into the definition.
 */
#include "reports/ui/zestaw_window.h"

#include "data/report_definitions.h"
#include "data/report_fields.h"
#include "data/tdm.h"
#include "documents/rtf_reader.h"
#include "documents/rtf_writer.h"
#include "documents/ui/rtf_editor.h"
#include "foundation/codepage.h"
#include "foundation/files.h"
#include "foundation/messages.h"
#include "foundation/polish_text.h"
#include "foundation/progvars.h"
#include "foundation/table_helpers.h"
#include "foundation/ui/command_guards.h"
#include "foundation/ui/control_helpers.h"
#include "foundation/ui/db_check_box.h"
#include "foundation/ui/db_edits.h"
#include "foundation/ui/db_memo.h"
#include "foundation/ui/db_radio_group.h"
#include "foundation/ui/dbx_navigator.h"
#include "lists/filter_rules.h"
#include "lists/ui/columns_dialog.h"
#include "lists/ui/list_grid.h"
#include "lists/ui/selection_dialog.h"
#include "platform/error.h"
#include "reports/report_window_rules.h"
#include "reports/ui/export_dialogs.h"
#include "reports/zest_html.h"

#include <algorithm>

#include <QApplication>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTextEdit>
#include <QToolButton>

namespace dz {

namespace {

QString U(const char *s) {
  return QString::fromUtf8(s);
}

// The grey of a locked control.
const QColor kLockedColor(223, 223, 223);

int S(int v) {
  return ScaleToScreen(v);
}

QLabel *Label(const QString &text, QWidget *parent, int x, int y) {
  auto *l = new QLabel(text, parent);
  l->move(S(x), S(y));
  l->adjustSize();
  return l;
}

QPushButton *Button(const QString &text, const QString &hint, QWidget *parent, int x, int y, int w,
                    int h = 25) {
  auto *b = new QPushButton(text, parent);
  b->setToolTip(hint);
  b->setGeometry(S(x), S(y), S(w), S(h));
  return b;
}

// The status-bar texts of a list window, panel by panel.
QStringList PanelTexts(const TLForm &w) {
  // One entry for each label placed directly on the status bar, in child order; labels nested
  // deeper are passed over. A window without a status bar gives an empty list.
  QStringList out;
  if (w.StatusBar)
    for (QLabel *l : w.StatusBar->findChildren<QLabel *>(Qt::FindDirectChildrenOnly))
      out << l->text();
  return out;
}

} // namespace

// ---------------------------------------------------------------- the owner

Dataset &ListFormReportOwner::ReportDataset() {
  // The result is a reference, so there is no null to hand back: a missing window and a window
  // without a table both end in the same error.
  if (!window_ || !window_->Table())
    throw Error(U("Brak okna, dla którego przygotowuje się zestawienie"));
  return *window_->Table();
}

QString ListFormReportOwner::ReportOwnerName() const {
  // A folder in the table name is cut off: "dane/klienci.dbf" gives "klienci.dbf". No window or no
  // table gives an empty name.
  return window_ && window_->Table() ? QFileInfo(window_->Table()->tableName()).fileName() : QString();
}

int ListFormReportOwner::ReportSetNumber() const {
  // Zero also means that there is no set: BeforeShow then builds no templates and the insert
  // button keeps its inherited action.
  return window_ ? window_->ReportKind : 0;
}

bool ListFormReportOwner::ShowSystemColumns() const {
  return window_ && window_->ShowSystemColumns;
}

void ListFormReportOwner::ApplyFilter() {
  if (window_)
    window_->ApplyFilter(false);
}

QString ListFormReportOwner::ReportFilterText() const {
  if (!window_)
    return {};
  // A window without a table counts as not limited to highlighted rows; its panel texts are still
  // used.
  const bool highlightedOnly = window_->Table() && window_->Table()->HighlightedOnly;
  return TZestHTML::FilterText(PanelTexts(*window_), 5, highlightedOnly);
}

Dataset &QueryFormReportOwner::ReportDataset() {
  if (!window_)
    throw Error(U("Brak okna, dla którego przygotowuje się zestawienie"));
  return window_->ReportDataset();
}

QString QueryFormReportOwner::ReportOwnerName() const {
  return window_ ? window_->ReportOwnerName() : QString();
}

int QueryFormReportOwner::ReportSetNumber() const {
  return window_ ? window_->ReportSetNumber() : 0;
}

bool QueryFormReportOwner::ShowSystemColumns() const {
  return window_ && window_->ShowSystemColumns();
}

void QueryFormReportOwner::ApplyFilter() {
  if (window_)
    window_->ApplyFilter();
}

QString QueryFormReportOwner::ReportFilterText() const {
  return window_ ? window_->ReportFilterText() : QString();
}

// ---------------------------------------------------------------- creation

TZestawF::TZestawF(TDM &dm, Settings &settings, T_RDM *rights, QWidget *parent)
    : TLPRForm(parent), dm_(dm), settings_(settings), engine_(dm, settings, rights) {
  // The constructor only builds widgets and handlers. The controls get their table fields later,
  // in BindControls, and everything that depends on the owner waits for FormShow.
  setObjectName(QStringLiteral("ZestawF"));
  setWindowTitle(QStringLiteral("ZESTAWIENIA"));
  CaptionBase = windowTitle();
  IniSection = QStringLiteral("Zestaw");
  SettingsKind = 2;
  HelpContext = 1607;
  FixedOrder = true;
  DefaultSearchField = QStringLiteral("Nazwa");
  SearchField = DefaultSearchField;
  SetGridColumns({{QStringLiteral("Nazwa"), QStringLiteral("Nazwa"), 0}});

  QGroupBox *box = PGroupBox;
  box->resize(S(560), S(420));
  Label(QStringLiteral("Nazwa"), box, 10, 20);
  NazwaEdit = new ZDBEdit(box);
  NazwaEdit->setObjectName(QStringLiteral("Nazwa"));
  NazwaEdit->setGeometry(S(60), S(16), S(480), S(21));
  PageControl = new QTabWidget(box);
  PageControl->setObjectName(QStringLiteral("PageControl"));
  PageControl->setGeometry(S(10), S(44), S(540), S(366));
  BuildDefinitionPage();
  BuildColumnsPage();
  BuildRichTextPage();
  // The page gets no controls, and FormShow hides its tab at each showing.
  tsKonta = new QWidget;
  tsKonta->setObjectName(QStringLiteral("tsKonta"));
  PageControl->addTab(tsKonta, QStringLiteral("Kon&ta"));
  BuildSqlPage();
  // Connected after the pages are in: QTabWidget emits currentChanged when its first tab is added,
  // which would move the focus while the window is still being built.
  connect(PageControl, &QTabWidget::currentChanged, this,
          [this] { FocusFirstControl(true, PageControl->currentWidget()); });
  FocusControl = NazwaEdit;
  GroupBoxWidth = box->width();
  GroupBoxHeight = box->height();

  BuildResultPage();

  // "Wydruk zestawienia" first in the print menu; the inherited "Zestawienia" entries are not
  // this window's.
  const QList<QAction *> printItems = PrintMenu->actions();
  // The separator directly after a hidden entry goes with it, otherwise the menu would keep a line
  // with nothing above it.
  for (int i = 0; i < printItems.size(); ++i)
    if (printItems[i]->objectName() == QLatin1String("ZestawieniaMenuItem")) {
      printItems[i]->setVisible(false);
      if (i + 1 < printItems.size() && printItems[i + 1]->isSeparator())
        printItems[i + 1]->setVisible(false);
    }
  // The hiding is repeated each time the menu opens, so an entry added or made visible after
  // construction does not come back.
  connect(PrintMenu, &QMenu::aboutToShow, this, [this] {
    miZestawieniaL->setVisible(false);
    miZestawieniaLBreak->setVisible(false);
    for (QAction *a : PrintMenu->actions())
      if (a->objectName() == QLatin1String("ZestawieniaMenuItem"))
        a->setVisible(false);
  });
  WydrukZestawienia = new QAction(QStringLiteral("Wydruk zestawienia"), PrintMenu);
  WydrukZestawienia->setObjectName(QStringLiteral("WydrukZestawienia"));
  // In an empty menu value(0) is null, and insertAction then appends, so the new entry is first
  // either way.
  PrintMenu->insertAction(PrintMenu->actions().value(0), WydrukZestawienia);
  connect(WydrukZestawienia, &QAction::triggered, this, [this] { Guarded(this, [this] { PrintReport(); }); });
  EksportZestawienia = new QAction(QStringLiteral("Eksport zestawienia"), GridPopupMenu);
  EksportZestawienia->setObjectName(QStringLiteral("EksportZestawienia"));
  GridPopupMenu->insertAction(GridPopupMenu->actions().value(0), EksportZestawienia);
  connect(EksportZestawienia, &QAction::triggered, this, [this] { Guarded(this, [this] { ShowResult(); }); });

  // The insert button pops the menu of the owner's set.
  InsertMenu = new QMenu(this);
  InsertMenu->setObjectName(QStringLiteral("ppmInsert"));
  // The handler already installed is kept and called for every button press that is not taken over
  // below.
  auto inherited = Navigator->BeforeAction;
  Navigator->BeforeAction = [this, inherited](TDBXNavigator *nav, TNavigateBtnX button, bool &stop,
                                              bool &hold) {
    // With a report set the insert goes through InsertButtonClick, which may open the menu; stop
    // is set so that the navigator leaves the insert to it. Errors are shown here and do not
    // travel up into the navigator, and Abort ends the command silently.
    if (button == nbxInsert && owner_ && owner_->ReportSetNumber() != 0) {
      stop = true;
      try {
        InsertButtonClick();
      } catch (const Abort &) {
      } catch (const std::exception &e) {
        ErrorMsg(ExceptionText(e));
      }
      return;
    }
    if (inherited)
      inherited(nav, button, stop, hold);
  };
  LGrid->onDoubleClick = [this] { Guarded(this, [this] { PrintReport(); }); };
  // Enter on the list prints the report; it must be taken before the list's own keys, which
  // would open the record page for it.
  auto listKeys = LGrid->keyHandler;
  LGrid->keyHandler = [this, listKeys](QKeyEvent *e) {
    // Ctrl+Enter, Enter on another page and Enter in an open cell editor are left to the list's
    // own handler.
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && !(e->modifiers() & Qt::ControlModifier) &&
        ActivePage() == Lista && !LGrid->cellEditorOpen()) {
      Guarded(this, [this] { PrintReport(); });
      return true;
    }
    return listKeys(e);
  };
}

// The grid is released here because engine_, a member, is destroyed before the base class deletes
// the child widgets. Without this the grid's model would for a while point at a result that no
// longer exists.
TZestawF::~TZestawF() {
  DetachGrid();
  // The table belongs to the data module and outlives this window. Its pointer is cleared only
  // while it still names this window, so another window that has taken the table over keeps its
  // place.
  if (dm_.ZestawT.OwnerWindow == this)
    dm_.ZestawT.OwnerWindow = nullptr;
}

void TZestawF::BuildDefinitionPage() {
  Definicja = new QWidget;
  Definicja->setObjectName(QStringLiteral("Definicja"));
  PageControl->addTab(Definicja, QStringLiteral("&Definicja"));
  QWidget *p = Definicja;
  Label(QStringLiteral("Wiersz"), p, 8, 6);
  // Nine boxes 24 units apart: the first at 22, the last at 214 and ending at 235, just above the
  // selection button at 246. A change of the step has to keep that gap.
  for (int k = 0; k < 9; ++k) {
    Group[k] = new ZDBComboBox(p);
    Group[k]->setObjectName(QStringLiteral("Group%1").arg(k + 1));
    Group[k]->setGeometry(S(8), S(22 + k * 24), S(160), S(21));
  }
  Label(U("Z podziałem na"), p, 184, 6);
  Label(QStringLiteral("S"), p, 350, 6)->setToolTip(QStringLiteral("Sumowanie"));
  Label(QStringLiteral("U"), p, 370, 6)->setToolTip(U("Uporządkowanie malejące"));
  auto *n = Label(QStringLiteral("N"), p, 390, 6);
  n->setToolTip(U("Rozpoczęcie od nowej strony"));
  for (int k = 0; k < 3; ++k) {
    Order[k] = new ZDBComboBox(p);
    Order[k]->setObjectName(QStringLiteral("Order%1").arg(k + 1));
    Order[k]->setGeometry(S(184), S(22 + k * 24), S(160), S(21));
    GFSummary[k] = new ZDBCheckBox(QString(), p);
    GFSummary[k]->setObjectName(QStringLiteral("GF%1Summary").arg(k + 1));
    GFSummary[k]->setToolTip(QStringLiteral("Sumowanie"));
    GFSummary[k]->move(S(350), S(24 + k * 24));
    DescBox[k] = new ZDBCheckBox(QString(), p);
    DescBox[k]->setObjectName(QStringLiteral("DBCheckBox%1").arg(k + 1));
    DescBox[k]->setToolTip(U("Uporządkowanie malejące"));
    DescBox[k]->move(S(370), S(24 + k * 24));
  }
  NewPageBox = new ZDBCheckBox(QString(), p);
  NewPageBox->setObjectName(QStringLiteral("NewPageBox"));
  NewPageBox->setToolTip(QStringLiteral("Na nowej stronie"));
  NewPageBox->move(S(390), S(24));
  Label(U("Uporządkowanie wg"), p, 184, 100);
  // Slots 3 to 5 continue the arrays begun above: k = 3 is named Order4 and sits at 116, k = 5 is
  // Order6 at 164. The first three slots are section breaks and these are plain orderings, and
  // BindControls relies on that split.
  for (int k = 3; k < 6; ++k) {
    Order[k] = new ZDBComboBox(p);
    Order[k]->setObjectName(QStringLiteral("Order%1").arg(k + 1));
    Order[k]->setGeometry(S(184), S(116 + (k - 3) * 24), S(160), S(21));
    DescBox[k] = new ZDBCheckBox(QString(), p);
    DescBox[k]->setObjectName(QStringLiteral("DBCheckBox%1").arg(k + 1));
    DescBox[k]->setToolTip(U("Uporządkowanie malejące"));
    DescBox[k]->move(S(370), S(118 + (k - 3) * 24));
  }
  Grupowanie = new ZDBRadioGroup(
      QStringLiteral("Grupowanie kwot"),
      {QStringLiteral("suma"), U("średnia"), QStringLiteral("min"), QStringLiteral("max")}, p);
  Grupowanie->setObjectName(QStringLiteral("Grupowanie"));
  // Values are what the field stores, matched to the captions by position: "min" stores N and
  // "max" stores X. Reordering one list without the other would change the meaning of stored
  // definitions.
  Grupowanie->Values = {QStringLiteral("S"), U("Ś"), QStringLiteral("N"), QStringLiteral("X")};
  Grupowanie->setGeometry(S(184), S(196), S(160), S(110));
  Orientacja = new ZDBRadioGroup(QStringLiteral("Orientacja papieru"),
                                 {QStringLiteral("pionowa"), QStringLiteral("pozioma")}, p);
  Orientacja->setObjectName(QStringLiteral("OrientacjaPapieru"));
  Orientacja->Values = {QStringLiteral("pionowa"), QStringLiteral("pozioma")};
  Orientacja->setGeometry(S(360), S(196), S(150), S(70));
  Ramka = new ZDBCheckBox(QStringLiteral("Ramki"), p);
  Ramka->setObjectName(QStringLiteral("Ramka"));
  Ramka->move(S(360), S(272));
  TotalSummary = new ZDBCheckBox(U("Podsumowanie całości"), p);
  TotalSummary->setObjectName(QStringLiteral("TotalSummary"));
  TotalSummary->move(S(360), S(292));
  SelekcjaBtn = Button(QStringLiteral("&Selekcja"), QString(), p, 8, 246, 160);
  SelekcjaBtn->setObjectName(QStringLiteral("SelekcjaBtn"));
  connect(SelekcjaBtn, &QPushButton::clicked, this, [this] { Guarded(this, [this] { SelekcjaClick(); }); });
}

void TZestawF::BuildColumnsPage() {
  TabSheet1 = new QWidget;
  TabSheet1->setObjectName(QStringLiteral("TabSheet1"));
  PageControl->addTab(TabSheet1, QStringLiteral("&Kolumny"));
  QWidget *p = TabSheet1;
  Label(U("Dostępne"), p, 8, 6);
  DostepneKolumny = new QListWidget(p);
  DostepneKolumny->setObjectName(QStringLiteral("DostepneKolumny"));
  // Sorting makes the row numbers here differ from the order in engine_.AvailableTexts(), so a
  // column must be identified by its text, as AddColumn does, and not by its row.
  DostepneKolumny->setSortingEnabled(true);
  DostepneKolumny->setToolTip(U("Wszystkie dostępne pola"));
  DostepneKolumny->setGeometry(S(8), S(22), S(190), S(230));
  Label(QStringLiteral("Aktywne"), p, 300, 6);
  AktywneKolumny = new QListWidget(p);
  AktywneKolumny->setObjectName(QStringLiteral("AktywneKolumny"));
  AktywneKolumny->setGeometry(S(300), S(22), S(190), S(230));
  // The filter goes on the list and on its viewport, because key presses arrive at the list while
  // drops arrive at the viewport. eventFilter tests for both objects.
  for (QListWidget *l : {DostepneKolumny, AktywneKolumny}) {
    l->installEventFilter(this);
    l->setDragEnabled(true);
    l->setAcceptDrops(true);
    l->setDragDropMode(QAbstractItemView::DragDrop);
    l->viewport()->installEventFilter(this);
  }
  DodajBtn = Button(QStringLiteral("&Dodaj >"), QStringLiteral("Uaktywnia wybrane pole"), p, 206, 40, 86);
  WszystkieBtn = Button(QStringLiteral("&Wszystkie >>"), QStringLiteral("Uaktywnia wszystkie dostepne pola"),
                        p, 206, 70, 86);
  SkasujBtn = Button(QStringLiteral("< S&kasuj"), U("Wyłącz wybrane pole"), p, 206, 100, 86);
  UpBtn = Button(QStringLiteral("▲"), U("Zmienia kolejność aktywnych kolumn"), p, 496, 80, 26);
  DownBtn = Button(QStringLiteral("▼"), U("Zmienia kolejność aktywnych kolumn"), p, 496, 110, 26);
  // Wraps a command so that each button and double click on this page runs under Guarded; the
  // command is copied into the slot, so it may be a temporary.
  auto guard = [this](auto f) { return [this, f] { Guarded(this, f); }; };
  connect(DodajBtn, &QPushButton::clicked, this, guard([this] { AddColumn(); }));
  connect(WszystkieBtn, &QPushButton::clicked, this, guard([this] { AddAllColumns(); }));
  connect(SkasujBtn, &QPushButton::clicked, this, guard([this] { RemoveColumn(); }));
  connect(UpBtn, &QPushButton::clicked, this, guard([this] { MoveColumn(-1); }));
  connect(DownBtn, &QPushButton::clicked, this, guard([this] { MoveColumn(1); }));
  connect(DostepneKolumny, &QListWidget::itemDoubleClicked, this, guard([this] { AddColumn(); }));
  connect(AktywneKolumny, &QListWidget::itemDoubleClicked, this, guard([this] { RemoveColumn(); }));

  Label(QStringLiteral("Czcionka"), p, 8, 262);
  Czcionka = new ZDBComboBox(p);
  Czcionka->setObjectName(QStringLiteral("Czcionka"));
  Czcionka->setToolTip(
      U("Wymusza taką czcionkę we wszystkich kolumnach.\r\nJeśli zostawisz to pole puste, będziesz mógł "
        "ustalić "
        "czcionkę niezależnie dla każdej kolumny, korzystając z przycisku 'Właściwości kolumn'"));
  Czcionka->setGeometry(S(8), S(278), S(190), S(21));
  QStringList families = QFontDatabase::families();
  std::sort(families.begin(), families.end(),
            [](const QString &a, const QString &b) { return QString::localeAwareCompare(a, b) < 0; });
  Czcionka->SetItemList(families);
  // The empty item is put in after SetItemList has filled the list and stands for no forced font,
  // so that each column may keep its own.
  Czcionka->insertItem(0, QString());
  // A font the definition names shows even where it is not installed here.
  Czcionka->setEditable(true);
  Label(QStringLiteral("Rozmiar"), p, 206, 262);
  Rozmiar = new ZDBEdit(p);
  Rozmiar->setObjectName(QStringLiteral("Rozmiar"));
  Rozmiar->setToolTip(U("Wymusza taki rozmiar czcionki we wszystkich kolumnach.\r\nJeśli zostawisz to pole "
                        "puste, będziesz mógł "
                        "ustalić rozmiar czcionki niezależnie dla każdej kolumny, korzystając z przycisku "
                        "'Właściwości kolumn'"));
  Rozmiar->setGeometry(S(206), S(278), S(60), S(21));
  WlasciwosciBtn =
      Button(U("&Właściwości kolumn"),
             U("Przygotowuje zestawienie w okienku umożliwiającym określenie właściwości kolumn, tj.: "
               "szerokości, koloru, justyfikacji, czcionki itp."),
             p, 300, 276, 190);
  WlasciwosciBtn->setObjectName(QStringLiteral("WlasciwosciBtn"));
  // Column properties are set on the result grid itself, so this button runs the report and shows
  // it when no current result is at hand.
  connect(WlasciwosciBtn, &QPushButton::clicked, this, guard([this] { ShowResult(); }));
}

void TZestawF::BuildRichTextPage() {
  // The two text boxes are not data-bound. Index 0 is the header and 1 the footer throughout:
  // LoadRichTexts fills them from the row, and WriteRichText stores each change.
  TabSheet2 = new QWidget;
  TabSheet2->setObjectName(QStringLiteral("TabSheet2"));
  PageControl->addTab(TabSheet2, U("&Nagłówek/Stopka"));
  QWidget *p = TabSheet2;
  const QString names[2] = {rf::Header, rf::Footer};
  for (int i = 0; i < 2; ++i) {
    Label(names[i], p, 8, 6 + i * 150);
    auto *edit = new QTextEdit(p);
    edit->setObjectName(i == 0 ? QStringLiteral("Naglowek") : QStringLiteral("Stopka"));
    edit->setAcceptRichText(true);
    edit->setGeometry(S(8), S(22 + i * 150), S(480), S(120));
    edit->setContextMenuPolicy(Qt::CustomContextMenu);
    edit->installEventFilter(this);
    RichEdits[i] = edit;
    // loadingRich_ tells the user's typing from a load. Without it, moving to another row would
    // fire textChanged, write the text straight back and put that row into edit state.
    connect(edit, &QTextEdit::textChanged, this, [this, i] {
      if (!loadingRich_)
        Guarded(this, [this, i] { WriteRichText(i); });
    });
    connect(edit, &QWidget::customContextMenuRequested, this, [this, i, edit](const QPoint &at) {
      QMenu menu(edit);
      QMenu *wstaw = menu.addMenu(QStringLiteral("Wstaw"));
      for (const QString &c : ReportPlaceholderCaptions())
        wstaw->addAction(c);
      // exec gives null when the menu is dismissed. Otherwise the text of the chosen entry is the
      // caption from which InsertPlaceholder finds the text to insert.
      if (QAction *a = menu.exec(edit->mapToGlobal(at)))
        if (a->parent() == wstaw || ReportPlaceholderCaptions().contains(a->text()))
          Guarded(this, [this, i, a] { InsertPlaceholder(i, a->text()); });
    });
    RichButtons[i] = Button(QStringLiteral("..."), QString(), p, 494, 22 + i * 150, 26, 21);
    connect(RichButtons[i], &QPushButton::clicked, this,
            [this, i] { Guarded(this, [this, i] { EditRichText(i); }); });
  }
  DaneFirmy = new ZDBCheckBox(QStringLiteral("Dane firmy"), p);
  DaneFirmy->setObjectName(QStringLiteral("DaneFirmy"));
  DaneFirmy->move(S(8), S(300));
}

void TZestawF::BuildSqlPage() {
  TabSheet3 = new QWidget;
  TabSheet3->setObjectName(QStringLiteral("TabSheet3"));
  PageControl->addTab(TabSheet3, QStringLiteral("S&QL"));
  QWidget *p = TabSheet3;
  SqlMemo = new ZDBMemo(p);
  SqlMemo->setObjectName(QStringLiteral("SQL"));
  SqlMemo->setGeometry(S(8), S(8), S(512), S(170));
  Label(QStringLiteral("Selekcja"), p, 8, 184);
  SelekcjaMemo = new ZDBMemo(p);
  SelekcjaMemo->setObjectName(QStringLiteral("SelekcjaSQL"));
  SelekcjaMemo->setGeometry(S(8), S(200), S(512), S(120));
}

void TZestawF::BuildResultPage() {
  Zestawienie = new QWidget;
  Zestawienie->setObjectName(QStringLiteral("Zestawienie"));
  MainPage->addTab(Zestawienie, QStringLiteral("Zestawienie"));
  // The tab stays hidden until ShowResult has something to show, and HideResultPage hides it
  // again. StoreColumnProperties also reads this visibility as a sign that there are columns worth
  // storing.
  MainPage->setTabVisible(MainPage->indexOf(Zestawienie), false);
  ZGrid = new TListGrid(Zestawienie);
  ZGrid->setObjectName(QStringLiteral("ZGrid"));
  ZGrid->horizontalHeader()->setSectionsMovable(true);
  ZGrid->setContextMenuPolicy(Qt::CustomContextMenu);
  ExportMenu = new QMenu(QStringLiteral("E&xport danych"), this);
  ExportMenu->setObjectName(QStringLiteral("ExportMenu"));
  const char *items[] = {"format &DBF", "format &HTML", "plik &tekstowy"};
  // The position in the menu is the kind passed to ExportResult: 0 DBF, 1 HTML, 2 text. The
  // captions and the branches there must keep the same order.
  for (int k = 0; k < 3; ++k)
    connect(ExportMenu->addAction(U(items[k])), &QAction::triggered, this,
            [this, k] { Guarded(this, [this, k] { ExportResult(k); }); });
  connect(ZGrid, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
    QMenu menu(ZGrid);
    menu.addMenu(ExportMenu);
    menu.exec(ZGrid->viewport()->mapToGlobal(at));
  });
  ZGrid->keyHandler = [this](QKeyEvent *e) { return ResultKey(e); };
  // Dragging a header changes only the visual order. StoreColumnProperties walks the model's
  // columns in their logical order, so the move is not stored, and the user is told so.
  connect(ZGrid->horizontalHeader(), &QHeaderView::sectionMoved, this,
          [this] { WarningMsg(U("Zmiana kolejności kolumn nie zostanie zapamiętana")); });
  ZGrid->setGeometry(0, 0, S(400), S(300));
}

void TZestawF::BindControls() {
  // The controls are bound once for the life of the window, though BeforeShow calls this at each
  // showing; dm_.ZestawT stays the same table.
  if (bound_)
    return;
  bound_ = true;
  ZTable *t = &dm_.ZestawT;
  NazwaEdit->setDataSource(t, QStringLiteral("Nazwa"));
  for (int k = 0; k < 9; ++k)
    Group[k]->setDataSource(t, QStringLiteral("Wiersz %1").arg(k + 1));
  // One pass fills both halves of Order: k = 0 ties Order[0] to the first break field and Order[3]
  // to the first ordering field, k = 2 ties Order[2] and Order[5] to the third ones.
  for (int k = 0; k < 3; ++k) {
    Order[k]->setDataSource(t, rf::BreakOn(k + 1));
    Order[k + 3]->setDataSource(t, rf::OrderBy(k + 1));
    GFSummary[k]->setDataSource(t, QStringLiteral("GF%1Summary").arg(k + 1));
  }
  for (int k = 0; k < 6; ++k)
    DescBox[k]->setDataSource(t, QStringLiteral("Desc%1").arg(k + 1));
  NewPageBox->setDataSource(t, QStringLiteral("ForceNewPage"));
  Grupowanie->setDataSource(t, QStringLiteral("Grupowanie"));
  Orientacja->setDataSource(t, QStringLiteral("OrientacjaPapieru"));
  Ramka->setDataSource(t, QStringLiteral("Ramka"));
  TotalSummary->setDataSource(t, QStringLiteral("TotalSummary"));
  DaneFirmy->setDataSource(t, QStringLiteral("Dane firmy"));
  Czcionka->setDataSource(t, QStringLiteral("Czcionka"));
  Rozmiar->setDataSource(t, QStringLiteral("Rozmiar"));
  SqlMemo->setDataSource(t, QStringLiteral("SQL"));
  SelekcjaMemo->setDataSource(t, QStringLiteral("Selekcja SQL"));
}

// ---------------------------------------------------------------- show and close

void TZestawF::ShowForListForm(TLForm &window) {
  BindOwner(std::make_unique<ListFormReportOwner>(window));
}

void TZestawF::ShowForQueryForm(T_frmQueryForm &window) {
  BindOwner(std::make_unique<QueryFormReportOwner>(window));
}

void TZestawF::BindOwner(std::unique_ptr<ReportOwner> owner) {
  // Assigning the new owner destroys the former one, which engine_ may still point at, so SetOwner
  // has to follow at once.
  owner_ = std::move(owner);
  engine_.SetOwner(owner_.get());
  modal_ = true;
  RunModal();
}

// Null for a query window's report and when no owner is bound; SelekcjaClick hands the result on
// to the selection dialog as it is.
TLForm *TZestawF::OwnerListForm() const {
  const auto *list = dynamic_cast<const ListFormReportOwner *>(owner_.get());
  return list ? list->Window() : nullptr;
}

void TZestawF::BeforeShow() {
  SetTable(&dm_.ZestawT);
  BindControls();
  // Templates are built only for an owner that has a report set; set number 0 means none.
  if (owner_ && owner_->ReportSetNumber() != 0)
    engine_.BuildTemplates();
  columnsChanged_ = false;
  // Zero makes the next RowMoved take the current row for a new one and load its lists, even if it
  // is the row shown when the window was last open.
  rememberedId_ = 0;
  DetachGrid();
}

void TZestawF::FormShow() {
  TLPRForm::FormShow();
  if (!owner_)
    throw Error(U("Brak okna, dla którego przygotowuje się zestawienie"));
  ZTable &t = dm_.ZestawT;
  // The table is shared, so a base filter left by earlier use is dropped and the condition for
  // this owner is set before ApplyFilter, which builds the filter from them.
  t.BaseFilter.clear();
  t.WindowCondition = engine_.WindowCondition();
  ApplyFilter(false);
  engine_.SetOwner(owner_.get());
  // The window can be shown again for another owner, whose entries would otherwise be added behind
  // the former ones.
  InsertMenu->clear();
  // The list shows the set's longest names whole ("Przelewy z podziałem na zleceniodawców").
  int widest = LGrid->columnWidth(0);
  // The column only ever widens: at a current width of 150 a caption measuring 210 gives 220 at
  // normal scale, while one measuring 100 changes nothing.
  for (const QString &caption : engine_.InsertMenu())
    widest = std::max(widest, LGrid->fontMetrics().horizontalAdvance(caption) + ScaleToScreen(10));
  LGrid->setColumnWidth(0, widest);
  for (const QString &caption : engine_.InsertMenu()) {
    // A lone dash in the engine's list marks a separator and gets no command.
    if (caption == QLatin1String("-")) {
      InsertMenu->addSeparator();
      continue;
    }
    // The caption is captured by value: the entry is chosen long after this loop and its list are
    // gone.
    connect(InsertMenu->addAction(caption), &QAction::triggered, this,
            [this, caption] { Guarded(this, [this, caption] { InsertMenuChosen(caption); }); });
  }
  engine_.CreateWorkTable();
  QStringList labels = ReportFieldLabels(owner_->ReportDataset(), owner_->ShowSystemColumns());
  std::sort(labels.begin(), labels.end(),
            [](const QString &a, const QString &b) { return QString::localeAwareCompare(a, b) < 0; });
  // The empty item stands for a row, section or ordering not used: an empty field shows it.
  for (ZDBComboBox *c : Group) {
    c->SetItemList(labels);
    c->insertItem(0, QString());
  }
  for (ZDBComboBox *c : Order) {
    c->SetItemList(labels);
    c->insertItem(0, QString());
  }
  t.setIndexName(ReportIndexName());
  PageControl->setCurrentWidget(Definicja);
  // A definitions table may lack the later row fields. The presence of "Wiersz 8" decides for both
  // of the last two boxes, which are hidden when it is missing.
  const bool rows89 = t.findField(QStringLiteral("Wiersz 8")) != nullptr;
  Group[7]->setVisible(rows89);
  Group[8]->setVisible(rows89);
  // Runs before RowMoved and LoadRichTexts, so that the lists and texts are read from the row that
  // is current after any installation.
  engine_.InstallReportSetIfDue();
  PageControl->setTabVisible(PageControl->indexOf(tsKonta), false);
  HideResultPage();
  RowMoved();
  LoadRichTexts();
  LockByReadOnly();
}

void TZestawF::FormActivate() {
  TLPRForm::FormActivate();
  ZTable &t = dm_.ZestawT;
  // RowMoved does nothing on an empty table, so the columns of a definition shown earlier would
  // stay in the lists without this.
  if (t.isOpen() && t.isEmpty()) {
    DostepneKolumny->clear();
    AktywneKolumny->clear();
  }
}

// A refusal by the base class is not kept: its mark is cleared and the window closes. An error
// while storing the columns is shown to the user but does not hold the window open either.
bool TZestawF::FormCloseQuery() {
  if (!TLPRForm::FormCloseQuery())
    CloseRefused = false;
  // This has to happen before FormClose, which detaches the grid and with it the only copy of
  // changed widths and looks.
  try {
    StoreColumnProperties();
  } catch (const Abort &) {
  } catch (const std::exception &e) {
    ErrorMsg(ExceptionText(e));
  }
  return true;
}

// The grid lets go of the result before the engine closes it. The window condition is cleared
// because the shared table stays in use after this window and would otherwise remain narrowed to
// this owner's definitions.
void TZestawF::FormClose() {
  TLPRForm::FormClose();
  dm_.ZestawT.WindowCondition.clear();
  DetachGrid();
  engine_.CloseResult();
  engine_.WorkTable().close();
}

// ---------------------------------------------------------------- the definitions' messages

void TZestawF::OnTableMessage(ZTable &table, int message, std::intptr_t wParam, std::intptr_t lParam) {
  // Only the definitions table is handled below; messages of any other table go to the base class
  // unchanged.
  if (&table != &dm_.ZestawT) {
    TLPRForm::OnTableMessage(table, message, wParam, lParam);
    return;
  }
  switch (message) {
  // The engine completes the row before it is written. The lists are then redrawn with the same
  // active row selected, and the result page is hidden because it shows the definition as it was.
  case UM_REPORTDEFBEFOREPOST:
    engine_.CompleteBeforePost();
    ShowLists(AktywneKolumny->currentRow());
    HideResultPage();
    return;
  // The query is rebuilt in full from the changed definition. The current row is read as an
  // argument, before ShowLists clears the list and loses it.
  case UM_REPORTDEFCHANGED:
    engine_.BuildQuery(ReportEngine::BuildMode::Full);
    ShowLists(AktywneKolumny->currentRow());
    return;
  case UM_REPORTDEFSCROLLED:
    RowMoved();
    LockByReadOnly();
    return;
  // RowMoved skips a row whose id it already knows, but the result page, the header and footer and
  // the locks are refreshed in any case.
  case UM_AFTERSCROLL:
    TLPRForm::OnTableMessage(table, message, wParam, lParam);
    RowMoved();
    HideResultPage();
    LoadRichTexts();
    LockByReadOnly();
    return;
  case UM_NEWRECORD:
    TLPRForm::OnTableMessage(table, message, wParam, lParam);
    // The result shown belongs to the row left behind, never to the new one.
    DetachGrid();
    engine_.CloseResult();
    engine_.NewRecord();
    ShowLists();
    LoadRichTexts();
    LockByReadOnly();
    return;
  // The stored definition may differ from the one the result was made from, so the result is
  // closed and its page hidden. StoreColumnProperties posts too and so ends up here, which is why
  // it copies the columns out first.
  case UM_AFTERPOST:
    TLPRForm::OnTableMessage(table, message, wParam, lParam);
    DetachGrid();
    engine_.CloseResult();
    HideResultPage();
    return;
  case UM_AFTERCANCEL:
    // The lists come back from the row as stored: a dropped edit must not leave its lists behind
    // to be stored with the next post.
    TLPRForm::OnTableMessage(table, message, wParam, lParam);
    DetachGrid();
    // The row after a cancel usually has the same id as before, and RowMoved would skip it; zero
    // forces the lists to be read again.
    rememberedId_ = 0;
    if (owner_)
      engine_.SetOwner(owner_.get());
    RowMoved();
    LoadRichTexts();
    LockByReadOnly();
    return;
  default:
    TLPRForm::OnTableMessage(table, message, wParam, lParam);
  }
}

// Reloads the engine's lists when another row has become current. While a row is being edited or
// inserted nothing happens, because a reload would throw away list changes not yet posted.
void TZestawF::RowMoved() {
  ZTable &t = dm_.ZestawT;
  if (!t.isOpen() || t.state() != DatasetState::Browse || t.isEmpty())
    return;
  const int id = t.CurrentId();
  // Several messages can report the same move. With 12 remembered, a second call on row 12 stops
  // here, while row 15 goes on to the reload.
  if (id == rememberedId_)
    return;
  DetachGrid();
  rememberedId_ = id;
  engine_.RowChanged();
  ShowLists();
}

// The engine's lists are the source and the widgets only a copy. Every change therefore goes into
// engine_.Active(), then through StoreColumnLists, and only then to the screen by this method.
void TZestawF::ShowLists(int activeRow) {
  DostepneKolumny->clear();
  DostepneKolumny->addItems(engine_.AvailableTexts());
  AktywneKolumny->clear();
  AktywneKolumny->addItems(engine_.Active());
  // A row outside the list, such as -1 when nothing was selected, leaves the list without a
  // current item.
  if (activeRow >= 0 && activeRow < AktywneKolumny->count())
    AktywneKolumny->setCurrentRow(activeRow);
}

// Locks or unlocks the controls by the current row's "@ReadOnly" field. A closed table or a
// missing field counts as not read-only. The name, font, size, header and footer controls are not
// touched here, so this lock does not reach them.
void TZestawF::LockByReadOnly() {
  const Field *f = dm_.ZestawT.isOpen() ? dm_.ZestawT.findField(QStringLiteral("@ReadOnly")) : nullptr;
  const bool ro = f && f->asBoolean();
  for (ZDBComboBox *c : Group)
    SetDBComboBoxReadOnly(c, ro, kLockedColor);
  for (ZDBComboBox *c : Order)
    SetDBComboBoxReadOnly(c, ro, kLockedColor);
  for (ZDBCheckBox *c : GFSummary)
    SetCheckBoxReadOnly(c, ro);
  for (ZDBCheckBox *c : DescBox)
    SetCheckBoxReadOnly(c, ro);
  for (ZDBCheckBox *c : {NewPageBox, Ramka, TotalSummary})
    SetCheckBoxReadOnly(c, ro);
  SetDBRadioGroupReadOnly(Grupowanie, ro);
  SetDBRadioGroupReadOnly(Orientacja, ro);
  for (QPushButton *b : {SelekcjaBtn, DodajBtn, WszystkieBtn, SkasujBtn, UpBtn, DownBtn})
    SetButtonReadOnly(b, ro);
  SetListBoxReadOnly(DostepneKolumny, ro, kLockedColor);
  SetListBoxReadOnly(AktywneKolumny, ro, kLockedColor);
  SetDBMemoReadOnly(SqlMemo, ro, kLockedColor);
  SetDBMemoReadOnly(SelekcjaMemo, ro, kLockedColor);
}

// ---------------------------------------------------------------- the column lists

void TZestawF::AddColumn() {
  QListWidgetItem *item = DostepneKolumny->currentItem();
  if (!item)
    return;
  QStringList &active = engine_.Active();
  // When the column is not added, nothing is stored, and so a needless edit of the row is avoided.
  if (!AddActiveColumn(active, item->text()))
    return;
  // Must come before ShowLists, which clears the widget and deletes the item this pointer refers
  // to.
  const int row = int(active.indexOf(item->text()));
  engine_.StoreColumnLists();
  ShowLists(row);
  // With the focus back in the available list, the Insert key can go on adding columns.
  DostepneKolumny->setFocus();
}

// The active list is replaced by the full set, not extended, so an order arranged by hand is lost.
void TZestawF::AddAllColumns() {
  engine_.Active() = AllActiveColumns(engine_.AvailableTexts());
  engine_.StoreColumnLists();
  ShowLists(0);
}

// The helper changes the list and gives back the row to select afterwards; no value means that
// nothing was removed, and the row is then not stored.
void TZestawF::RemoveColumn() {
  const auto row = RemoveActiveColumn(engine_.Active(), AktywneKolumny->currentRow());
  if (!row)
    return;
  engine_.StoreColumnLists();
  ShowLists(*row);
}

// A step of -1 moves the column up and 1 moves it down; the selection follows it, so repeated
// presses keep moving the same column. Without a value from the helper nothing is stored.
void TZestawF::MoveColumn(int step) {
  const auto row = MoveActiveColumn(engine_.Active(), AktywneKolumny->currentRow(), step);
  if (!row)
    return;
  engine_.StoreColumnLists();
  ShowLists(*row);
}

bool TZestawF::eventFilter(QObject *watched, QEvent *event) {
  if (event->type() == QEvent::KeyPress) {
    auto *k = static_cast<QKeyEvent *>(event);
    const bool shift = k->modifiers() & Qt::ShiftModifier;
    const bool ctrl = k->modifiers() & Qt::ControlModifier;
    if (watched == DostepneKolumny && k->key() == Qt::Key_Insert) {
      Guarded(this, [this] { AddColumn(); });
      return true;
    }
    if (watched == AktywneKolumny && k->key() == Qt::Key_Delete) {
      Guarded(this, [this] { RemoveColumn(); });
      return true;
    }
    // Returning true keeps the key from the list, which would otherwise also move its own
    // selection on Shift+Up or Shift+Down.
    if (watched == AktywneKolumny && shift && (k->key() == Qt::Key_Up || k->key() == Qt::Key_Down)) {
      Guarded(this, [this, k] { MoveColumn(k->key() == Qt::Key_Up ? -1 : 1); });
      return true;
    }
    // Ctrl+Enter opens the full editor for the header or footer and is swallowed, so the text box
    // does not insert a line break as well.
    for (int i = 0; i < 2; ++i)
      if (watched == RichEdits[i] && ctrl && (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter)) {
        Guarded(this, [this, i] { EditRichText(i); });
        return true;
      }
  }
  // Dropping an item of one list on the other adds or removes it; a drop inside the active list
  // moves the dragged item towards the target.
  if (event->type() == QEvent::Drop) {
    auto *drop = static_cast<QDropEvent *>(event);
    QObject *source = drop->source();
    // The command works on the current item, which is the one being dragged, so the position of
    // the drop inside the other list has no effect.
    if (watched == AktywneKolumny->viewport() && source == DostepneKolumny) {
      Guarded(this, [this] { AddColumn(); });
    } else if (watched == DostepneKolumny->viewport() && source == AktywneKolumny) {
      Guarded(this, [this] { RemoveColumn(); });
    } else if (watched == AktywneKolumny->viewport() && source == AktywneKolumny) {
      // A drop below the last item finds no row and gives -1, and the loop below then moves
      // nothing.
      const int target = AktywneKolumny->indexAt(drop->position().toPoint()).row();
      Guarded(this, [this, target] {
        // The item walks to its target one place at a time. From row 1 to target 3 the step is 1:
        // the first pass leaves it at 2, the second at 3, where the loop ends. ShowLists sets the
        // current row on each pass, and the loop depends on that to advance.
        while (target >= 0 && AktywneKolumny->currentRow() != target) {
          const int step = target < AktywneKolumny->currentRow() ? -1 : 1;
          if (!MoveActiveColumn(engine_.Active(), AktywneKolumny->currentRow(), 0 + step)) {
            break;
          }
          engine_.StoreColumnLists();
          ShowLists(AktywneKolumny->currentRow() + step);
        }
      });
    }
    // The lists have already been redrawn from the engine. Reporting no action keeps the source
    // list from deleting the dragged item as after a move, and returning true keeps the target
    // from inserting a copy of its own.
    drop->setDropAction(Qt::IgnoreAction);
    drop->accept();
    return true;
  }
  return TLPRForm::eventFilter(watched, event);
}

// ---------------------------------------------------------------- insert

void TZestawF::InsertButtonClick() {
  ZTable &t = dm_.ZestawT;
  // The choice depends on the owner's set, the table's state and a pending paste: do nothing,
  // insert a row at once, or offer the menu.
  switch (NavigatorInsertChoice(owner_ ? owner_->ReportSetNumber() : 0, t.state(), t.PastePending)) {
  case ReportInsertChoice::Nothing:
    return;
  case ReportInsertChoice::Direct:
    t.insert();
    return;
  case ReportInsertChoice::Menu:
    break;
  }
  Navigator->HoldButton(nbxInsert);
  // The button is released on every way out, including an exception thrown while the menu is open.
  struct Release {
    TDBXNavigator *n;
    ~Release() { n->ReleaseButtons(); }
  } release{Navigator};
  QToolButton *b = Navigator->button(nbxInsert);
  // The chosen entry reaches InsertMenuChosen through its own triggered signal, so the return
  // value of exec is not needed.
  InsertMenu->exec(b->mapToGlobal(QPoint(S(2), b->height() - S(2))));
}

void TZestawF::InsertMenuChosen(const QString &caption) {
  engine_.ChooseInsertEntry(caption);
}

// ---------------------------------------------------------------- selection

void TZestawF::SelekcjaClick() {
  if (!owner_)
    return;
  // The dialog is obtained from Instance() and not created here, so its inputs are set anew before
  // each run, the list window included even when it is null.
  TQueryF *dialog = TQueryF::Instance();
  // A query window's report has no list window behind it: the dialog reads the working table.
  dialog->ListForm = OwnerListForm();
  engine_.OpenWorkTable();
  if (!DuplicateDisplayLabel(engine_.WorkTable()).isEmpty()) {
    WarningMsg(U("Zdublowane displaylabele pól - prosimy o kontakt z producentem oprogramowania."));
    return;
  }
  ZTable &users = dm_.UserT;
  const bool usersOpen = users.isOpen();
  if (!usersOpen)
    users.EnsureOpen();
  // The users table is closed again only if it was opened here, on the cancelled path as well as
  // on OK; a table that was already open stays open for its other users.
  struct CloseUsers {
    ZTable &t;
    bool keep;
    ~CloseUsers() {
      if (!keep)
        t.close();
    }
  } closeUsers{users, usersOpen};
  ZTable &t = dm_.ZestawT;
  dialog->ReportTable = &engine_.WorkTable();
  dialog->ReportShowSystemColumns = owner_->ShowSystemColumns();
  dialog->ReportConditions = t.fieldByName(QStringLiteral("Warunek1")).asString();
  // The dialog closes its conditions table before Execute returns: the triples are taken as OK
  // ends it.
  QString triples;
  // The slot writes to a local string by reference, so the connection must be cut before this
  // method returns; a later OK in the dialog would otherwise write to a string that is gone.
  const QMetaObject::Connection taken = connect(
      dialog, &QDialog::accepted, this, [dialog, &triples] { triples = dialog->Conditions.Triples(); });
  const int answer = dialog->Execute(3);
  disconnect(taken);
  if (answer != QDialog::Accepted)
    return;
  // A row already being edited or inserted keeps its state, so only a browsed row needs the edit
  // started.
  if (t.state() == DatasetState::Browse)
    EditWithRetry(t);
  // The selection is kept in two forms: its SQL text here, and the condition triples in
  // "Warunek1", which are given back to the dialog the next time it opens.
  t.fieldByName(QStringLiteral("Selekcja SQL")).setString(dialog->QueryString->toPlainText());
  Field &conditions = t.fieldByName(QStringLiteral("Warunek1"));
  conditions.setString(QString());
  conditions.setString(triples);
}

// ---------------------------------------------------------------- header and footer

void TZestawF::LoadRichTexts() {
  // The flag stays up for the whole load and is lowered by the guard object even if reading a text
  // throws; left up, it would stop all later typing from being stored.
  loadingRich_ = true;
  struct Done {
    bool &f;
    ~Done() { f = false; }
  } done{loadingRich_};
  ZTable &t = dm_.ZestawT;
  const QString names[2] = {rf::Header, rf::Footer};
  for (int i = 0; i < 2; ++i) {
    const Field *f = t.isOpen() ? t.findField(names[i]) : nullptr;
    const QString text = f ? f->asString() : QString();
    // A field may hold RTF or plain text. RTF is recognised from its cp1250 bytes, the form the
    // reader takes, and anything else is shown as it stands.
    if (text.isEmpty())
      RichEdits[i]->clear();
    else if (LooksLikeRtf(ToCp1250(text)))
      RtfToTextDocument(ReadRtf(ToCp1250(text)), *RichEdits[i]->document());
    else
      RichEdits[i]->setPlainText(text);
  }
}

void TZestawF::WriteRichText(int which) {
  ZTable &t = dm_.ZestawT;
  // There is no row to write to in a closed table, nor in an empty one that is only browsed. The
  // first row being inserted into an empty table is not in browse state and passes.
  if (!t.isOpen() || (t.isEmpty() && t.state() == DatasetState::Browse))
    return;
  if (t.state() == DatasetState::Browse)
    EditWithRetry(t);
  // The whole document is converted and stored at each change, so a field that held plain text
  // becomes RTF with the first edit.
  t.fieldByName(which == 0 ? rf::Header : rf::Footer)
      .setString(FromCp1250(WriteRtf(*RichEdits[which]->document())));
}

// The editor works on files, so the text makes a round trip: field to file, file through the
// editor, file back to the field and from there to the text box.
void TZestawF::EditRichText(int which) {
  ZTable &t = dm_.ZestawT;
  const QString name = which == 0 ? rf::Header : rf::Footer;
  const QString path = ReportRtfFileName(Vars().FirmDir, Vars().UserNo);
  {
    // The block around this ends the life of the file object, which closes and flushes the file
    // before the editor opens it.
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
      throw Error(U("Nie można zapisać pliku ") + path);
    out.write(ToCp1250(t.fieldByName(name).asString()));
  }
  TRTFForm editor(this);
  editor.EditFile(UpperCasePL(name), path, true);
  QFile in(path);
  if (!in.open(QIODevice::ReadOnly))
    throw Error(U("Nie można odczytać pliku ") + path);
  const QString text = FromCp1250(in.readAll());
  // The file is read back whatever the user did in the editor; left unchanged, it puts the same
  // text back, though the row still enters edit state.
  if (t.state() == DatasetState::Browse)
    EditWithRetry(t);
  t.fieldByName(name).setString(text);
  // Loads under loadingRich_, so the text box shows the edited text without writing it back to the
  // field.
  LoadRichTexts();
}

void TZestawF::InsertPlaceholder(int which, const QString &caption) {
  ZTable &t = dm_.ZestawT;
  // The row enters edit state before the document is touched, because insertText fires
  // textChanged, which already writes to the field.
  if (t.state() != DatasetState::Edit && t.state() != DatasetState::Insert)
    EditWithRetry(t);
  QTextEdit *edit = RichEdits[which];
  const QString text = ReportPlaceholderOf(caption);
  QTextCursor cursor = edit->textCursor();
  // Inserting replaces a selection, so its start is where the placeholder will begin. With a start
  // of 10 and a text of 6 characters, 10 to 16 is selected afterwards, and the user sees what was
  // put in.
  const int start = cursor.selectionStart();
  cursor.insertText(text);
  WriteRichText(which);
  cursor.setPosition(start);
  cursor.setPosition(start + int(text.size()), QTextCursor::KeepAnchor);
  edit->setTextCursor(cursor);
}

// ---------------------------------------------------------------- the result page

void TZestawF::DetachGrid() {
  if (!ZGrid)
    return;
  // Detaching also forgets pending column changes and the remembered widths. Where these are to be
  // kept, StoreColumnProperties has to be called first.
  ZGrid->gridModel()->setDataset(nullptr);
  ZGrid->gridModel()->setColumns({});
  columnsChanged_ = false;
  widths_.clear();
}

void TZestawF::HideResultPage() {
  // The page is left while its tab is still visible, because StoreColumnProperties stores nothing
  // once the tab is hidden.
  if (ActivePage() == Zestawienie)
    SetActivePage(Lista);
  MainPage->setTabVisible(MainPage->indexOf(Zestawienie), false);
}

// Widths come in the model's column order, not in the order the user may have dragged the headers
// to, so they can be compared and stored by column index.
std::vector<int> TZestawF::GridWidths() const {
  std::vector<int> out;
  for (int i = 0; i < ZGrid->gridModel()->columnCount(); ++i)
    out.push_back(ZGrid->horizontalHeader()->sectionSize(i));
  return out;
}

void TZestawF::ApplyColumnProperties() {
  Dataset *result = engine_.Result();
  if (!result)
    return;
  ZTable &t = dm_.ZestawT;
  const QString font = t.fieldByName(QStringLiteral("Czcionka")).asString();
  const int size = t.fieldByName(QStringLiteral("Rozmiar")).asInteger();
  const QFontMetrics metrics(ZGrid->font());
  // Combines the result's fields with the stored column definitions and the definition's common
  // font and size. The callback gives a column's natural width: with a caption of 60 pixels and 10
  // characters averaging 7 pixels each, the larger value 70 plus the margin gives 78 at normal
  // scale.
  const std::vector<StoredColumn> stored =
      ReportGridColumns(*result, font, size, t.fieldByName(QStringLiteral("DefinicjeKolumn")).asString(),
                        ZGrid->font().family(), [&metrics](const Field &f) {
                          return std::max(metrics.horizontalAdvance(f.displayLabel()),
                                          f.displayWidth() * metrics.averageCharWidth()) +
                                 S(8);
                        });
  std::vector<GridColumn> columns;
  for (const StoredColumn &c : stored)
    columns.push_back({c.fieldName, c.title, 0, c.look, true});
  ZGrid->gridModel()->setDataset(result);
  ZGrid->gridModel()->setColumns(columns);
  for (size_t i = 0; i < columns.size(); ++i)
    ZGrid->horizontalHeader()->resizeSection(int(i), columns[i].look->width);
  // The widths are read back from the header, not taken from the request, since the header may
  // limit a section's size. Such a difference would otherwise look like a change by the user.
  widths_ = GridWidths();
}

void TZestawF::StoreColumnProperties() {
  const bool open = engine_.Result() != nullptr && ZGrid->gridModel()->dataset() != nullptr;
  // Dragging a column edge raises no flag, so it is found by comparison: remembered widths of 80
  // and 120 against 80 and 150 now count as a change.
  if (!columnsChanged_ && open && GridWidths() != widths_)
    columnsChanged_ = true;
  if (!columnsChanged_ || !MainPage->isTabVisible(MainPage->indexOf(Zestawienie)))
    return;
  // The columns are copied out before the row is posted, because the message after the post
  // detaches the grid and empties its model. Widths come from the header, the only place where
  // dragging leaves a trace.
  std::vector<StoredColumn> columns;
  const std::vector<GridColumn> &design = ZGrid->gridModel()->columns();
  for (size_t i = 0; i < design.size(); ++i) {
    StoredColumn c{design[i].fieldName, design[i].title, design[i].look.value_or(ColumnLook{})};
    c.look.width = ZGrid->horizontalHeader()->sectionSize(int(i));
    columns.push_back(c);
  }
  ZTable &t = dm_.ZestawT;
  if (t.state() == DatasetState::Browse)
    EditWithRetry(t);
  t.fieldByName(QStringLiteral("DefinicjeKolumn")).setString(ReportColumnDefinitionsOf(columns));
  PostChecked(t);
  // Reached only when the post did not throw; after an error the flag stays up and the next call
  // tries again.
  columnsChanged_ = false;
  widths_ = GridWidths();
}

bool TZestawF::ResultCurrent() const {
  // A definition being written is posted by the run and shown as it now stands.
  const DatasetState state = dm_.ZestawT.state();
  return engine_.Result() != nullptr && state != DatasetState::Edit && state != DatasetState::Insert;
}

void TZestawF::ShowResult() {
  // A result that is still current is shown without a new run. Otherwise the grid lets go of the
  // former dataset before RunReport replaces it, and the columns are set up from the new one.
  if (!ResultCurrent()) {
    DetachGrid();
    engine_.RunReport();
    ApplyColumnProperties();
  }
  if (ZGrid->hasFocus())
    return;
  // The tab is made visible first and then activated, the reverse of the order in HideResultPage.
  MainPage->setTabVisible(MainPage->indexOf(Zestawienie), true);
  SetActivePage(Zestawienie);
  MainPageChange();
  ZGrid->setFocus();
}

bool TZestawF::ReportGridActive() const {
  return ZGrid->hasFocus() || (ActivePage() == Zestawienie && isVisible());
}

void TZestawF::ColumnDialog() {
  // Ctrl+F4 in the result grid comes here without the button, so the button's state is checked to
  // hold for both ways in.
  QToolButton *button = ToolButtons[ChgColsBtn];
  if (!button->isEnabled())
    return;
  Dataset *result = ZGrid->gridModel()->dataset();
  if (!engine_.Result() || !result)
    throw Error(U("Najpierw przygotuj zestawienie"));
  button->setDown(true);
  struct Release {
    QToolButton *b;
    ~Release() { b->setDown(false); }
  } release{button};
  TChangeColsDlg dialog(this);
  // Every field of the result is offered, including those not shown in the grid at the moment; the
  // alignment is carried over and anything but right or centre counts as left.
  for (int i = 0; i < result->fieldCount(); ++i) {
    const Field &f = result->field(i);
    dialog.AddAvailable({f.displayLabel(), f.name(),
                         f.alignment() == Alignment::Right    ? ColumnRight
                         : f.alignment() == Alignment::Center ? ColumnCenter
                                                              : ColumnLeft,
                         f.displayWidth(), f.displayLabel()});
  }
  // The active columns start from the grid as it looks now, with the dragged widths from the
  // header in place of those in the model.
  const std::vector<GridColumn> &design = ZGrid->gridModel()->columns();
  for (size_t i = 0; i < design.size(); ++i) {
    StoredColumn c{design[i].fieldName, design[i].title, design[i].look.value_or(ColumnLook{})};
    c.look.width = ZGrid->horizontalHeader()->sectionSize(int(i));
    dialog.AddActive(design[i].fieldName, c);
  }
  ZTable &t = dm_.ZestawT;
  const int r = dialog.Execute(1, t.fieldByName(QStringLiteral("Czcionka")).asString(),
                               t.fieldByName(QStringLiteral("Rozmiar")).asInteger());
  if (r == TChangeColsDlg::ResultOk || r == TChangeColsDlg::ResultRetry) {
    std::vector<GridColumn> columns;
    for (const ActiveColumn &a : dialog.Active())
      columns.push_back({a.column.fieldName, a.column.title, 0, a.column.look, true});
    // Setting the columns does not size the header sections, so the chosen widths are applied one
    // by one afterwards.
    ZGrid->gridModel()->setColumns(columns);
    for (size_t i = 0; i < columns.size(); ++i)
      ZGrid->horizontalHeader()->resizeSection(int(i), columns[i].look->width);
  }
  columnsChanged_ = true;
  ZGrid->viewport()->update();
}

void TZestawF::ChgColsBtnClick() {
  // On the result page the button serves the report's columns; on the other pages it keeps its
  // inherited meaning for the list of definitions.
  if (ActivePage() == Zestawienie) {
    ColumnDialog();
    return;
  }
  TLPRForm::ChgColsBtnClick();
}

void TZestawF::ExportResult(int kind) {
  Dataset *result = ZGrid->gridModel()->dataset();
  if (!result)
    throw Error(U("Najpierw przygotuj zestawienie"));
  // The columns are taken from the grid and not from the definition, so changes not yet stored are
  // exported as shown.
  const std::vector<ListColumn> columns = GridListColumns(*ZGrid);
  if (kind == 0) {
    TExportDbfF f(*result, columns, QString(), &settings_, this);
    f.exec();
  } else if (kind == 1) {
    TExportHTMLF f(*result, columns, QString(), &settings_, this);
    f.exec();
  } else {
    TExportTxtF f(*result, columns, QString(), &settings_, this);
    f.exec();
  }
}

void TZestawF::PrintReport() {
  // Must come first: a new run below detaches the grid and would drop changed widths. When
  // something is stored, the post closes the result, and the report is then run again with the new
  // columns.
  StoreColumnProperties();
  // On every way out, errors included, the result page is hidden and the working table created
  // anew. Exceptions are held back because one leaving a destructor would end the program.
  struct Recreate {
    TZestawF *w;
    ~Recreate() {
      try {
        w->HideResultPage();
        w->engine_.CreateWorkTable();
      } catch (const std::exception &) {
      }
    }
  } recreate{this};
  if (!ResultCurrent()) {
    DetachGrid();
    engine_.RunReport();
    ApplyColumnProperties();
  }
  Dataset *result = engine_.Result();
  if (!result)
    return;
  // The grid's columns as the grid shows them, the order the exports take too.
  const std::vector<ListColumn> columns = GridListColumns(*ZGrid);
  // Preview is a callback that may be unset and may also return null; both lead to the same
  // message, and nothing is printed.
  DocumentPreview *preview = Preview ? Preview() : nullptr;
  if (!preview)
    throw Error(U("Podgląd wydruku jest niedostępny"));
  TZestHTML builder(owner_ ? owner_->ReportFilterText() : QString());
  builder.ShowReport(760, *result, columns, dm_.ZestawT, *preview);
}

// ---------------------------------------------------------------- keys, pages and sizes


bool TZestawF::ResultKey(QKeyEvent *e) {
  const bool ctrl = e->modifiers() & Qt::ControlModifier;
  const bool shift = e->modifiers() & Qt::ShiftModifier;
  // The key counts as handled even when its command fails, so it does not go on to the grid's
  // default handling. Keys that break out of the switch return false and do go on.
  auto run = [this](auto f) {
    Guarded(this, f);
    return true;
  };
  switch (e->key()) {
  case Qt::Key_Tab:
    if (ctrl)
      return run([this] { SetActivePage(Lista); });
    break;
  case Qt::Key_Backtab:
    if (ctrl && shift)
      return run([this] { SetActivePage(Razem); });
    break;
  case Qt::Key_Escape:
    // Back where the definition is, while it is being written.
    return run([this] { SetActivePage(TableEditing() ? Pozycja : Lista); });
  case Qt::Key_F2:
    if (!ctrl)
      return run([this] { PrnBtnClick(); });
    break;
  case Qt::Key_F3:
    if (ctrl)
      break; // the calculator: the window's own key handling
    return run([this] { ExportMenu->popup(ZGrid->mapToGlobal(QPoint(0, 0))); });
  case Qt::Key_F4:
    if (ctrl)
      return run([this] { ColumnDialog(); });
    break;
  case Qt::Key_F5:
    return run([this] { isMaximized() ? showNormal() : showMaximized(); });
  case Qt::Key_F6:
    if (ctrl)
      return run([this] { ExportResult(0); });
    break;
  default:
    break;
  }
  return false;
}

void TZestawF::MainPageChange() {
  TLPRForm::MainPageChange();
  const bool result = ActivePage() == Zestawienie;
  // The result page has no size of its own and takes that of the list page.
  if (result)
    ResizeForPage(Lista);
  // These buttons and the navigator work on the list of definitions, not on the result, so they
  // are off while the result is shown and come back on with any other page.
  for (ToolButton b : {SumeBtn, SearchBtn, StLocBtn, QueryBtn})
    ToolButtons[b]->setEnabled(!result);
  Navigator->setEnabled(!result);
  // Changing pages is one of the moments when altered columns are stored. The page has already
  // changed by then, so an error is only reported.
  try {
    StoreColumnProperties();
  } catch (const Abort &) {
  } catch (const std::exception &e) {
    ErrorMsg(ExceptionText(e));
  }
}

void TZestawF::resizeEvent(QResizeEvent *event) {
  TLPRForm::resizeEvent(event);
  // A resize can arrive before the grid has been built. The limits keep the size from going
  // negative in a very small window; at normal scale an 800 by 600 window gives a grid of 780 by
  // 508.
  if (ZGrid)
    ZGrid->setGeometry(0, 0, std::max(0, width() - S(20)), std::max(0, height() - S(92)));
}

} // namespace dz
