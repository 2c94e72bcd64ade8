/*
 * Shows the list of documents and, for the current one, its templates with a preview, plus the
 * commands that activate, create, edit, delete, import and export them. The DocumentStore holds
 * the data and the current template's index; the window mirrors it. Commands go to the store,
 * whose TemplatesChanged callback refills the grid; that leads through TemplateChanged, which sets
 * the buttons, to PreviewTemplate. While `filling_` is set, signals from the widgets being
 * refilled are ignored, so that a refill is not taken for the user's choice. The table is bound in
 * BeforeShow, loaded in FormShow, and the document settings are saved in FormClose.
 */
#include "documents/ui/zml_manager_window.h"

#include "documents/preview_files.h"
#include "documents/template_registry.h"
#include "documents/ui/zml_dialogs.h"
#include "documents/ui/zml_editor.h"
#include "documents/ui/zml_import_dialog.h"
#include "documents/zml_editing.h"
#include "documents/zml_registry.h"
#include "foundation/files.h"
#include "foundation/messages.h"
#include "foundation/ui/command_guards.h"
#include "foundation/ui/control_helpers.h"
#include "foundation/ui/db_edits.h"
#include "foundation/ui/dbx_navigator.h"
#include "lists/list_hooks.h"
#include "platform/error.h"

#include <QAction>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QTextBrowser>
#include <QToolButton>

namespace dz {

// The window owns the store, while the registry is only referenced and must outlive both.
TZMLObjForm::TZMLObjForm(TZMLObjF &registry, QWidget *parent)
    : TLPRForm(parent), registry_(registry), store_(std::make_unique<DocumentStore>(registry)) {
  setObjectName(QStringLiteral("ZMLObjF"));
  setWindowTitle(QStringLiteral("MAKIETY DOKUMENTÓW"));
  HelpContext = 180400;
  NeedsFirm = false;
  IniSection = QStringLiteral("ZMLObjF");
  SettingsKind = 2;
  DefaultSearchField = QStringLiteral("Dokument");
  SearchField = DefaultSearchField;
  ListGridWidth = ScaleToScreen(420);
  SetGridColumns({{QStringLiteral("Dokument"), QStringLiteral("Dokument"), 30},
                  {QStringLiteral("Makieta"), QStringLiteral("Makieta"), 12},
                  {QStringLiteral("Opis"), QStringLiteral("Opis"), 25},
                  {QStringLiteral("Systemowy"), QStringLiteral("Systemowy"), 9}});

  QGroupBox *box = PGroupBox;
  box->resize(ScaleToScreen(560), ScaleToScreen(520));
  const RecordPageBuilder page(box, font(), &fields_);
  const int x = ScaleToScreen(10);
  DokumentEdit = page.Edit(QStringLiteral("DokumentEdit"), ScaleToScreen(130), ScaleToScreen(24), 300,
                           QStringLiteral("Dokument"));
  DokumentEdit->setMaxLength(50);
  page.Label(QStringLiteral("Nazwa dokumentu"), x, ScaleToScreen(24), DokumentEdit);

  page.Label(QStringLiteral("Dostępne makiety"), x, ScaleToScreen(54));
  DostepneMakietyGrid = new QTableWidget(0, 5, box);
  DostepneMakietyGrid->setObjectName(QStringLiteral("DostepneMakietyGrid"));
  DostepneMakietyGrid->setHorizontalHeaderLabels({QStringLiteral("Makieta"), QStringLiteral("Opis"),
                                                  QStringLiteral("S"), QStringLiteral("A"),
                                                  QStringLiteral("M")});
  DostepneMakietyGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
  DostepneMakietyGrid->setSelectionMode(QAbstractItemView::SingleSelection);
  DostepneMakietyGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  DostepneMakietyGrid->verticalHeader()->hide();
  DostepneMakietyGrid->setGeometry(x, ScaleToScreen(72), ScaleToScreen(330), ScaleToScreen(150));
  DostepneMakietyGrid->setColumnWidth(0, ScaleToScreen(90));
  DostepneMakietyGrid->setColumnWidth(1, ScaleToScreen(150));
  // The S, A and M columns hold just an X or nothing, for standard, active and print menu.
  for (int c = 2; c < 5; ++c)
    DostepneMakietyGrid->setColumnWidth(c, ScaleToScreen(22));
  DostepneMakietyGrid->installEventFilter(this);

  // The template list's navigator.
  auto *nav = new QWidget(box);
  nav->setObjectName(QStringLiteral("DBXNavigator2"));
  nav->setGeometry(x, ScaleToScreen(224), ScaleToScreen(330), ScaleToScreen(24));
  struct NavButton {
    const char *text;
    const char *hint;
    std::function<void()> run;
  };
  // Moves are clamped to the grid: with four rows and row 3 current, `>` gives min(3, 4) = 3, and
  // `<` on row 0 stays there. In an empty grid the last row works out as -1, which selectRow
  // ignores. The selection signal then carries the new row to the store.
  const NavButton buttons[] = {
      {"|<", "Pierwsza makieta", [this] { DostepneMakietyGrid->selectRow(0); }},
      {"<", "Poprzednia makieta", [this] { DostepneMakietyGrid->selectRow(std::max(0, Current() - 1)); }},
      {">", "Następna makieta",
       [this] {
         DostepneMakietyGrid->selectRow(std::min(DostepneMakietyGrid->rowCount() - 1, Current() + 1));
       }},
      {">|", "Ostatnia makieta",
       [this] { DostepneMakietyGrid->selectRow(DostepneMakietyGrid->rowCount() - 1); }},
      {"+", "Nowa makieta", [this] { NewTemplate(); }},
      {"-", "Usuń makietę", [this] { DeleteTemplate(); }},
      {"^", "Popraw makietę", [this] { EditTemplate(); }}};
  int bx = 0;
  for (const NavButton &b : buttons) {
    auto *button = new QToolButton(nav);
    button->setText(QString::fromUtf8(b.text));
    button->setToolTip(QString::fromUtf8(b.hint));
    button->setGeometry(bx, 0, ScaleToScreen(30), ScaleToScreen(24));
    bx += ScaleToScreen(32);
    // The function is copied into the connection because the button array ends with the
    // constructor.
    connect(button, &QToolButton::clicked, this, [this, run = b.run] { Guarded(this, run); });
  }

  page.Label(QStringLiteral("Podgląd"), ScaleToScreen(350), ScaleToScreen(54));
  HTMLViewer = new QTextBrowser(box);
  HTMLViewer->setObjectName(QStringLiteral("HTMLViewer"));
  HTMLViewer->setGeometry(ScaleToScreen(350), ScaleToScreen(72), ScaleToScreen(200), ScaleToScreen(176));
  // Mouse events of a scrolling widget arrive at its viewport, so a filter on the browser itself
  // would miss the double click.
  HTMLViewer->viewport()->installEventFilter(this);

  SetAsActiveBtn = new QPushButton(QStringLiteral("Ustaw jako aktywną "), box);
  SetAsActiveBtn->setObjectName(QStringLiteral("SetAsActiveBtn"));
  SetAsActiveBtn->setGeometry(x, ScaleToScreen(256), ScaleToScreen(160), ScaleToScreen(25));
  AddToMenuPrintBtn = new QPushButton(QStringLiteral("Dodaj do menu drukowania"), box);
  AddToMenuPrintBtn->setObjectName(QStringLiteral("AddToMenuPrintBtn"));
  AddToMenuPrintBtn->setGeometry(ScaleToScreen(180), ScaleToScreen(256), ScaleToScreen(170),
                                 ScaleToScreen(25));
  connect(SetAsActiveBtn, &QPushButton::clicked, this, [this] { Guarded(this, [this] { SetAsActive(); }); });
  connect(AddToMenuPrintBtn, &QPushButton::clicked, this,
          [this] { Guarded(this, [this] { AddToMenuPrint(); }); });

  CollectionLabel = page.Label(QStringLiteral("Dokument jest dostępny w oknach"), x, ScaleToScreen(292));
  CollectionBox = new QListWidget(box);
  CollectionBox->setObjectName(QStringLiteral("CollectionBox"));
  CollectionBox->setFlow(QListView::TopToBottom);
  CollectionBox->setWrapping(true);
  CollectionBox->setResizeMode(QListView::Adjust);
  CollectionBox->setGridSize(QSize(ScaleToScreen(180), ScaleToScreen(20)));
  CollectionBox->setGeometry(x, ScaleToScreen(310), ScaleToScreen(540), ScaleToScreen(172));
  // This signal also fires when code sets an item's data, flags or tick; without the test, filling
  // the list would write half-built selections to the store.
  connect(CollectionBox, &QListWidget::itemChanged, this, [this] {
    if (!filling_)
      Guarded(this, [this] { CollectionChanged(); });
  });
  FocusControl = DokumentEdit;

  // The template list's menu.
  TemplateMenu = new QMenu(this);
  TemplateMenu->setObjectName(QStringLiteral("TemplateMenu"));
  miSetAsActive = TemplateMenu->addAction(QStringLiteral("Ustaw jako aktywną "));
  miAddToMenu = TemplateMenu->addAction(QStringLiteral("Dodaj do menu drukowania"));
  TemplateMenu->addSeparator();
  miExport = TemplateMenu->addAction(QStringLiteral("Eksportuj makietę"));
  connect(miSetAsActive, &QAction::triggered, this, [this] { Guarded(this, [this] { SetAsActive(); }); });
  connect(miAddToMenu, &QAction::triggered, this, [this] { Guarded(this, [this] { AddToMenuPrint(); }); });
  connect(miExport, &QAction::triggered, this, [this] { Guarded(this, [this] { ExportTemplate(); }); });
  DostepneMakietyGrid->setContextMenuPolicy(Qt::CustomContextMenu);
  // The position comes in viewport coordinates, so it has to be mapped from the viewport, not from
  // the grid with its header.
  connect(DostepneMakietyGrid, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
    TemplateMenu->popup(DostepneMakietyGrid->viewport()->mapToGlobal(at));
  });
  connect(DostepneMakietyGrid, &QTableWidget::itemSelectionChanged, this, [this] {
    if (!filling_)
      Guarded(this, [this] { TemplateChanged(); });
  });
  connect(DostepneMakietyGrid, &QTableWidget::cellDoubleClicked, this,
          [this] { Guarded(this, [this] { EditTemplate(0); }); });

  // Toolbar and grid menu: the standard templates and the import.
  MakietyStandardowe = new QAction(QStringLiteral("Makiety standardowe"), this);
  MakietyStandardowe->setToolTip(QStringLiteral("Ustaw wszystkim dokumentom makiety standardowe"));
  ImportujMakiete = new QAction(QStringLiteral("Importuj makietę"), this);
  ImportujMakiete->setToolTip(QStringLiteral("Importuj makietę"));
  connect(MakietyStandardowe, &QAction::triggered, this,
          [this] { Guarded(this, [this] { SetStandard(); }); });
  connect(ImportujMakiete, &QAction::triggered, this,
          [this] { Guarded(this, [this] { ImportTemplate(); }); });
  // The toolbar buttons only trigger these actions, so the button and the grid menu entry share
  // one handler.
  QAction *extras[2] = {MakietyStandardowe, ImportujMakiete};
  for (int i = 0; i < 2; ++i) {
    Tools.extraUsed[size_t(i)] = true;
    QToolButton *button = ExtraButtons[size_t(i)];
    button->setText(extras[i]->text());
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    button->setToolTip(extras[i]->toolTip());
    connect(button, &QToolButton::clicked, extras[i], &QAction::trigger);
  }
  // The record page is as wide as its bar needs: the navigator, the four tools shown there, the
  // separator, both commands and Zamknij; narrower, "Importuj makietę" would not fit.
  int bar = ScaleToScreen(138) + ScaleToScreen(8) + ZamknijBtn->sizeHint().width() + ScaleToScreen(16);
  for (int i = 0; i < 4; ++i)
    bar += ToolButtons[size_t(i)]->width();
  for (int i = 0; i < 2; ++i)
    bar += ExtraButtons[size_t(i)]->sizeHint().width();
  // The page is only ever widened here; a narrower bar leaves the width set above.
  if (PGroupBox->width() < bar)
    PGroupBox->resize(bar, PGroupBox->height());
  // An empty menu gives null here, and inserting before null appends. Otherwise both commands and
  // a separator end up above the former first entry.
  QAction *first = GridPopupMenu->actions().value(0);
  GridPopupMenu->insertAction(first, MakietyStandardowe);
  GridPopupMenu->insertAction(first, ImportujMakiete);
  GridPopupMenu->insertSeparator(first);

  // The callback captures the window, so the destructor has to take it back. It is the route by
  // which changes made in the store reach the grid and the list of windows.
  store_->TemplatesChanged = [this] {
    FillTemplateGrid();
    ShowWindowsList();
  };
  // The dialogs are called through replaceable functions, so the commands that use them do not
  // depend on a particular window being shown.
  RunEditor = [](TZMLEditF &editor, int index, const QString &previewPage, int firstPage, const TZMLCfg &cfg,
                 const QString &file) { editor.Execute(index, previewPage, firstPage, cfg, file); };
  // False means the user gave up; `description` is then left as it was.
  AskNewName = [this](const QString &basePath, QString &path, QString &description) {
    TZMLSaveAsF dialog(this);
    if (dialog.Execute(basePath, QStringLiteral("Nowa makieta"), path) != QDialog::Accepted)
      return false;
    description = dialog.OpisEdit->text();
    return true;
  };
  // A cancelled file dialog returns an empty string, which ExportTemplate takes as no export.
  ExportTarget = [this](const QString &proposed) {
    return QFileDialog::getSaveFileName(
        this, QStringLiteral("Eksportuj makietę ") + proposed + QStringLiteral(" jako"), proposed,
        QStringLiteral("Makiety dokumentów (*.zml)"));
  };
  resize(ListGridWidth + ScaleToScreen(600), ScaleToScreen(600));
}

TZMLObjForm::~TZMLObjForm() {
  // Taken back first, so that nothing released below can start a refill of a window that is being
  // destroyed.
  store_->TemplatesChanged = nullptr;
  // The base lets go of the table, which goes with the store before it.
  if (store_->Table().OwnerWindow == this)
    store_->Table().OwnerWindow = nullptr;
  // Members are destroyed before the base class and the child widgets. The grid, navigator and
  // fields would otherwise still point into the store's table after it is gone.
  LGrid->gridModel()->setDataset(nullptr);
  Navigator->setDataSource(nullptr);
  fields_.Bind(nullptr);
  // The sum bar's watch of the table too.
  delete findChild<QObject *>(QStringLiteral("dzSumsWatch"), Qt::FindDirectChildrenOnly);
  SetTable(nullptr);
}

// Both bindings point into the store's table and are undone in the destructor.
void TZMLObjForm::BeforeShow() {
  SetTable(&store_->Table());
  fields_.Bind(&store_->Table());
}

void TZMLObjForm::FormShow() {
  Hourglass hourglass;
  // Loaded before the base class shows the form, so that its own showing steps already find the
  // rows.
  store_->LoadDocumentsTable();
  TLPRForm::FormShow();
}

void TZMLObjForm::FormClose() {
  TLPRForm::FormClose();
  // Runs after the base class has finished closing. The guard keeps a failed save from escaping
  // out of the closing window.
  Guarded(this, [this] { store_->SaveDocumentIni(DocumentsWritten); });
}

// The index lives only in the store, so the window and the store cannot disagree about it. A
// negative value means no template.
int TZMLObjForm::Current() const {
  return store_->CurrentTemplate;
}

// Rebuilds the rows from the store and reselects the current one. Replacing items and selecting a
// row both raise signals; they are muted, and TemplateChanged is called once at the end, when the
// grid is complete.
void TZMLObjForm::FillTemplateGrid() {
  filling_ = true;
  const auto &rows = store_->Templates();
  DostepneMakietyGrid->setRowCount(int(rows.size()));
  auto cell = [](const QString &text) { return new QTableWidgetItem(text); };
  auto mark = [](bool on) { return on ? QStringLiteral("X") : QString(); };
  for (int i = 0; i < rows.size(); ++i) {
    DostepneMakietyGrid->setItem(i, 0, cell(rows[i].file));
    DostepneMakietyGrid->setItem(i, 1, cell(rows[i].description));
    DostepneMakietyGrid->setItem(i, 2, cell(mark(rows[i].standard)));
    DostepneMakietyGrid->setItem(i, 3, cell(mark(rows[i].active)));
    DostepneMakietyGrid->setItem(i, 4, cell(mark(rows[i].menu)));
  }
  if (Current() >= 0)
    DostepneMakietyGrid->selectRow(Current());
  filling_ = false;
  // A system document's name cannot be edited; this is set on each refill because the document may
  // have changed.
  SetDBEditReadOnly(DokumentEdit, store_->CurrentIsSystem(), palette().color(QPalette::ToolTipBase));
  TemplateChanged();
}

void TZMLObjForm::ShowWindowsList() {
  filling_ = true;
  CollectionBox->clear();
  // Only own documents can choose their windows: number 899 hides the list and its label, 900
  // shows them.
  const bool own = store_->CurrentNumber() > 899;
  CollectionBox->setVisible(own);
  CollectionLabel->setVisible(own);
  if (own) {
    const QList<int> ticked = store_->TickedKinds();
    for (int kind : store_->WindowKindList()) {
      // Giving the list as parent inserts the item at once, so each of the settings below already
      // raises itemChanged; `filling_` has to stay set until the loop ends.
      auto *item = new QListWidgetItem(store_->Registry().KindPicture(kind), TemplateDataKindCaption(kind),
                                       CollectionBox);
      item->setData(Qt::UserRole, kind);
      item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
      item->setCheckState(ticked.contains(kind) ? Qt::Checked : Qt::Unchecked);
    }
  }
  filling_ = false;
}

// Sends the complete set of ticked kinds, not just the one that changed; with nothing ticked the
// store gets an empty list. The kind is read from the item's user data, since its row says nothing
// about it.
void TZMLObjForm::CollectionChanged() {
  QList<int> ticked;
  for (int i = 0; i < CollectionBox->count(); ++i)
    if (CollectionBox->item(i)->checkState() == Qt::Checked)
      ticked << CollectionBox->item(i)->data(Qt::UserRole).toInt();
  store_->SetWindows(ticked);
}

void TZMLObjForm::TemplateChanged() {
  const QList<QTableWidgetItem *> selected = DostepneMakietyGrid->selectedItems();
  // Rows are selected whole and singly, so any selected item gives the row. Without a selection
  // the store's index stands.
  if (!selected.isEmpty())
    store_->CurrentTemplate = selected.first()->row();
  const int i = Current();
  // The index can be negative or past the end of a list that has shrunk, so the row is read only
  // after this test, and every button also depends on it.
  const bool valid = i >= 0 && i < store_->Templates().size();
  const DocumentStore::TemplateRow row = valid ? store_->Templates()[i] : DocumentStore::TemplateRow{};
  SetAsActiveBtn->setEnabled(valid && !row.active);
  miSetAsActive->setEnabled(valid && !row.active);
  const QString menuText =
      row.menu ? QStringLiteral("Usuń z menu drukowania") : QStringLiteral("Dodaj do menu drukowania");
  AddToMenuPrintBtn->setText(menuText);
  miAddToMenu->setText(menuText);
  // Only a template that is neither standard nor active can be switched in or out of the print
  // menu. AddToMenuPrint repeats this condition, so change the two together.
  AddToMenuPrintBtn->setEnabled(valid && !row.standard && !row.active);
  miAddToMenu->setEnabled(valid && !row.standard && !row.active);
  miExport->setEnabled(valid && !store_->Editing());
  PreviewTemplate();
}

// Renders the current template in check mode and shows the page. The path last shown serves as a
// cache key, so refills that leave the same template current cost no rendering. A change of the
// file's content alone goes unnoticed, which is why EditTemplate clears the key.
void TZMLObjForm::PreviewTemplate() {
  const QString path = store_->TemplatePath(Current());
  if (path == shownPreview_)
    return;
  // Stored before rendering, so a template that raises is not tried again on every refill.
  shownPreview_ = path;
  TZML *object = store_->CurrentObject();
  if (path.isEmpty() || object == nullptr) {
    HTMLViewer->clear();
    return;
  }
  previewCfg_ = object->LoadConfigFromFile(path);
  ApplyPreviewShades(previewCfg_, previewCfg_.NoGreys);
  // Render works on a copy, which leaves `previewCfg_` as loaded and shaded for the font settings
  // below.
  TZMLCfg cfg = previewCfg_;
  previewPage_ = object->Render(TZML::Check, TZML::FromFile, path, {}, cfg, false, {});
  QFont font = HTMLViewer->font();
  font.setFamily(previewCfg_.FontName);
  // The preview uses a quarter of the template's font size: 40 gives 10. A size of 3 gives 0 in
  // integer division and is raised to 1, because a point size must be positive.
  font.setPointSize(std::max(1, previewCfg_.FontSize / 4));
  HTMLViewer->document()->setDefaultFont(font);
  HTMLViewer->setHtml(ReadPageFile(previewPage_));
}

// Nothing is redrawn here; the marks change when the store calls TemplatesChanged. The same holds
// for DeleteTemplate.
void TZMLObjForm::SetAsActive() {
  store_->SetActive(Current());
}

void TZMLObjForm::AddToMenuPrint() {
  const int i = Current();
  // The range is tested first, because the later conditions index the list.
  if (i < 0 || i >= store_->Templates().size() || store_->Templates()[i].standard ||
      store_->Templates()[i].active)
    return;
  store_->ToggleMenu(i);
}

void TZMLObjForm::NewTemplate() {
  // A negative result means nothing was created. EditTemplate works on the current template, not
  // on the returned index, so the store has to have made the new one current by then.
  if (store_->NewTemplate(Current(), AskNewName) >= 0)
    EditTemplate(0);
}

// Opens the current template in the editor, on page 0 for source or 1 for preview, then brings the
// window up to date. The steps after the editor run whatever the user did there, since its result
// is not reported back.
void TZMLObjForm::EditTemplate(int page) {
  const int i = Current();
  TZML *object = store_->CurrentObject();
  if (object == nullptr)
    return;
  // An empty name means there is nothing to edit, and the editor is not opened.
  const QString file = store_->BeginEditTemplate(i);
  if (file.isEmpty())
    return;
  const QString name = QFileInfo(file).fileName();
  const int index = int(registry_.TemplateIndex(object));
  // One editor is created on first use and kept as a child of the window for later calls.
  if (editor_ == nullptr)
    editor_ = new TZMLEditF(this);
  const TZMLCfg cfg = object->LoadConfigFromFile(file);
  RunEditor(*editor_, index, previewPage_, page, cfg, file);
  // The path may be the same while the content is new; without this the refill would keep the old
  // preview.
  shownPreview_.clear();
  store_->LoadTemplateList();
  // Reloading may have moved the rows, so the edited template is found again by the file name
  // noted before editing, ignoring case. If it is no longer listed, the store's own choice stays.
  for (int k = 0; k < store_->Templates().size(); ++k)
    if (store_->Templates()[k].file.compare(name, Qt::CaseInsensitive) == 0)
      store_->CurrentTemplate = k;
  FillTemplateGrid();
}

void TZMLObjForm::DeleteTemplate() {
  store_->DeleteTemplate(Current());
}

void TZMLObjForm::SetStandard() {
  store_->SetAllStandard();
}

void TZMLObjForm::ImportTemplate() {
  if (importF_ == nullptr)
    importF_ = new TZMLImpF(*store_, this);
  // The result is not looked at: the list is reloaded after a cancelled import too.
  importF_->exec();
  store_->LoadTemplateList();
}

void TZMLObjForm::ExportTemplate() {
  const int i = Current();
  if (i < 0 || i >= store_->Templates().size() || store_->Editing())
    return;
  // An unset ExportTarget counts as a cancelled choice.
  const QString target = ExportTarget ? ExportTarget(store_->Templates()[i].file) : QString();
  if (!target.isEmpty())
    store_->Export(i, target);
}

bool TZMLObjForm::eventFilter(QObject *watched, QEvent *event) {
  if (watched == HTMLViewer->viewport() && event->type() == QEvent::MouseButtonDblClick) {
    Guarded(this, [this] { EditTemplate(1); });
    // Taken here, so the browser does not also handle the double click as a text selection.
    return true;
  }
  if (watched == DostepneMakietyGrid && event->type() == QEvent::KeyPress) {
    auto *key = static_cast<QKeyEvent *>(event);
    // Enter on the numeric keypad carries the keypad modifier; without removing it that key would
    // fail the test for no modifiers below.
    const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
    bool taken = true;
    // Keys that match no branch clear `taken`, among them Ctrl+F3 when no calculator is hooked up.
    if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && mods == Qt::NoModifier)
      Guarded(this, [this] { EditTemplate(0); });
    else if ((key->key() == Qt::Key_Insert || key->key() == Qt::Key_F7) && mods == Qt::NoModifier)
      Guarded(this, [this] { NewTemplate(); });
    else if (key->key() == Qt::Key_Delete && mods == Qt::NoModifier)
      Guarded(this, [this] { DeleteTemplate(); });
    else if (key->key() == Qt::Key_PageDown && mods == Qt::AltModifier)
      OkBtnClick();
    else if (key->key() == Qt::Key_F3 && mods == Qt::AltModifier)
      TemplateMenu->popup(DostepneMakietyGrid->mapToGlobal(QPoint(0, 0)));
    else if (key->key() == Qt::Key_F3 && mods == Qt::ControlModifier && ListHooks().runCalculator)
      ListHooks().runCalculator();
    else
      taken = false;
    if (taken)
      return true;
  }
  // The remaining events go to the base class, so the grid keeps its arrow keys and other usual
  // handling unless the base takes them.
  return TLPRForm::eventFilter(watched, event);
}

} // namespace dz
