// The list window's stored layout: reading it at show (the user's file, else the default-layout
// file of the screen), writing what changed at every close, the default-layout commands
// (Ctrl+Alt+F11, Ctrl+Alt+F12), the columns dialog run, and the size rules of every resize.
#include "lists/ui/columns_dialog.h"
#include "lists/ui/lform.h"

#include "foundation/files.h"
#include "foundation/messages.h"
#include "foundation/ui/command_guards.h"
#include "foundation/ui/control_helpers.h"

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QSpinBox>
#include <QSplitter>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>

#include <algorithm>

namespace dz {

namespace {

// The default-layout file of a kind, open for the life of the object.
class DefaultLayoutFile {
public:
  // Opening and closing are paired through this object's life, so a pointer from File() must not
  // be used after it ends. The hooks are optional; without defaultLayouts, File() gives null and
  // callers skip their work.
  explicit DefaultLayoutFile(int kind) : kind_(kind) {
    if (LayoutFiles().openDefaultLayouts)
      LayoutFiles().openDefaultLayouts(kind_);
  }
  ~DefaultLayoutFile() {
    if (LayoutFiles().closeDefaultLayouts)
      LayoutFiles().closeDefaultLayouts(kind_);
  }
  IniFile *File() const {
    return LayoutFiles().defaultLayouts ? LayoutFiles().defaultLayouts(kind_) : nullptr;
  }

private:
  int kind_;
};

int ColumnAlignmentOf(const Field *f) {
  // A column whose field is not found is aligned left, like one with default alignment.
  if (f == nullptr)
    return ColumnLeft;
  switch (f->alignment()) {
  case Alignment::Right:
    return ColumnRight;
  case Alignment::Center:
    return ColumnCenter;
  default:
    return ColumnLeft;
  }
}

} // namespace

void TLForm::InitLayout() {
  // Qt's width is the client's: the frame is the allowance alone.
  HorizontalFrame = ScaleToScreen(8);
  VerticalAllowance = ScaleToScreen(68);
  LGrid->horizontalHeader()->setSectionsMovable(true);
  connect(
      LGrid->horizontalHeader(), &QHeaderView::sectionMoved, this,
      [this](int logical, int oldVisual, int newVisual) { LGridColumnMoved(logical, oldVisual, newVisual); });
  connect(MainSplitter, &QSplitter::splitterMoved, this, [this] { MainSplitterMoved(); });
}

// ---------------------------------------------------------------- what the window shows

int TLForm::TreeWidth() const {
  // A hidden tree counts as 0 wide, whatever size the splitter still remembers for it.
  return MainTree->isHidden() ? 0 : MainSplitter->sizes().value(0);
}

// A positive width shows the tree, but 0 or less does not hide a visible one; it only squeezes it.
void TLForm::SetTreeWidth(int width) {
  if (width > 0)
    MainTree->show();
  if (MainTree->isHidden())
    return;
  // The list keeps at least one pixel. In a splitter 800 wide, a width of 200 gives 200 and 600,
  // while 900 raises the total to 901 and gives 900 and 1.
  const int total = std::max(MainSplitter->width(), width + 1);
  MainSplitter->setSizes({std::max(width, 0), std::max(1, total - std::max(width, 0))});
}

// Describes the columns as they stand on screen, for the stored layout as well as for the columns
// dialog.
std::vector<StoredColumn> TLForm::StoredColumns() const {
  const TGridModel *m = LGrid->gridModel();
  const QPalette p = LGrid->palette();
  std::vector<StoredColumn> out;
  for (int i = 0; i < m->columnCount(); ++i) {
    StoredColumn c;
    c.fieldName = m->columnField(i);
    // The model can show more columns than it has definitions for. Those get a null g and fall
    // back on the field and the grid below.
    const GridColumn *g = i < int(m->columns().size()) ? &m->columns()[size_t(i)] : nullptr;
    // The title shown: the column's own, else the field's display label.
    const Field *f = table_ ? table_->findField(c.fieldName) : nullptr;
    c.title = g != nullptr && !g->title.isEmpty() ? g->title
              : f != nullptr                      ? f->displayLabel()
                                                  : m->headerData(i, Qt::Horizontal).toString();
    if (g != nullptr && g->look) {
      c.look = *g->look;
    } else {
      // A design column: the field's alignment, the grid's font and colours.
      SetLookFont(c.look, LGrid->font());
      c.look.color = ColorValue(p.color(QPalette::Base));
      c.look.fontColor = ColorValue(p.color(QPalette::Text));
      c.look.alignment = ColumnAlignmentOf(f);
    }
    // The width always comes from the grid, overriding the one in the column's look, because the
    // user may have dragged it since.
    c.look.width = LGrid->columnWidth(i);
    out.push_back(c);
  }
  return out;
}

void TLForm::SetStoredColumns(const std::vector<StoredColumn> &columns) {
  std::vector<GridColumn> grid;
  for (const StoredColumn &c : columns)
    grid.push_back({c.fieldName, c.title, 0, c.look});
  // The columns are set before the widths, since each width is given by position in the new set.
  // The 0 passed above leaves the width in characters open; the look carries it in pixels.
  LGrid->gridModel()->setColumns(grid);
  for (size_t i = 0; i < columns.size(); ++i)
    LGrid->setColumnWidth(int(i), columns[i].look.width);
}

// One snapshot serves three uses: the values handed to ReadWindowLayout, the state Cfg compares
// against, and what is written to the files.
WindowLayout TLForm::CurrentLayout() const {
  WindowLayout l;
  const QPoint place = WindowPlace(this);
  l.left = place.x();
  l.top = place.y();
  l.width = width();
  l.height = height();
  l.treeWidth = TreeWidth();
  l.searchField = SearchField;
  l.showSystemColumns = ShowSystemColumns;
  l.highlightedOnly = table_ && table_->HighlightedOnly;
  l.columns = StoredColumns();
  return l;
}

// Puts a layout that was read into effect: tree, size and place first, then the view and the
// columns. The caller takes any snapshot afterwards.
void TLForm::ApplyLayout(const LayoutRead &read) {
  const WindowLayout &l = read.layout;
  SetTreeWidth(l.treeWidth);
  DefaultWidth = read.defaultWidth;
  DefaultHeight = read.defaultHeight;
  // The resize can run FormResize, which overwrites DefaultWidth and DefaultHeight; that is why
  // both are assigned again after the window is placed.
  resize(DefaultWidth, DefaultHeight);
  PlaceKeptOrBelowMain(this, QPoint(l.left, l.top));
  // The resize rules take the new size as the default one.
  DefaultWidth = read.defaultWidth;
  DefaultHeight = read.defaultHeight;
  SearchField = l.searchField;
  ShowSystemColumns = l.showSystemColumns;
  if (table_)
    ShowHighlighted(l.highlightedOnly ? 0 : 1);
  // When no columns were read the present ones stay, and the check for missing fields is skipped.
  if (!read.columnsRead)
    return;
  SetStoredColumns(l.columns);
  // A stored field the table no longer has: the next show takes the default layout.
  if (table_ && table_->isOpen())
    for (const StoredColumn &c : l.columns)
      if (table_->findField(c.fieldName) == nullptr)
        ReloadDefaultLayout = true;
}

// ---------------------------------------------------------------- reading and writing

void TLForm::Load(bool fromDefault) {
  Hourglass hourglass;
  const ScreenMetrics screen = CurrentScreenMetrics();
  // Set even if no stored section turns up below, since from here on the window may save a layout
  // of its own.
  layoutRead_ = true;
  if (!fromDefault) {
    IniFile *user = LayoutFiles().userFile ? LayoutFiles().userFile(SettingsKind) : nullptr;
    if (user != nullptr) {
      const IniDocument doc = user->Read();
      // The user's section wins and ends the search. A missing user file or section leads on to
      // the default layout.
      if (doc.SectionExists(IniSection)) {
        ApplyLayout(
            ReadWindowLayout(doc, IniSection, false, CurrentLayout(), DefaultWidth, DefaultHeight, screen));
        // The snapshot is taken from the window after the layout is applied, not from the file, so
        // limits imposed while applying it do not count as the user's changes.
        Cfg.Snapshot(CurrentLayout());
        return;
      }
    }
  }
  const DefaultLayoutFile defaults(SettingsKind);
  if (IniFile *file = defaults.File()) {
    const IniDocument doc = file->Read();
    if (doc.SectionExists(IniSection))
      ApplyLayout(
          ReadWindowLayout(doc, IniSection, true, CurrentLayout(), DefaultWidth, DefaultHeight, screen));
  }
}

void TLForm::Save(bool toDefault) {
  if (toDefault) {
    const DefaultLayoutFile defaults(SettingsKind);
    IniFile *file = defaults.File();
    // An existing default section is left untouched; this path only supplies one where none is
    // stored. SaveDefaultLayout is the command that overwrites.
    if (file == nullptr || file->Read().SectionExists(IniSection))
      return;
    WindowLayout values = CurrentLayout();
    // A first default layout takes the present columns but not the place, and uses the default
    // size and the design tree width.
    values.left = values.top = 0;
    values.width = DefaultWidth;
    values.height = DefaultHeight;
    values.treeWidth = DesignTreeWidth;
    // A default-layout file that cannot be written keeps the window from nothing.
    try {
      file->Update([&](IniDocument &d) {
        // The section is tested again inside the update, because it may have been written since
        // the first read.
        if (!d.SectionExists(IniSection))
          WriteWholeLayout(d, IniSection, values, table_ != nullptr);
      });
    } catch (const std::exception &) {
    }
    return;
  }
  // A window whose layout was never read has nothing of its own to keep.
  if (!layoutRead_)
    return;
  IniFile *user = LayoutFiles().userFile ? LayoutFiles().userFile(SettingsKind) : nullptr;
  if (user == nullptr)
    return;
  const WindowLayout now = CurrentLayout();
  user->Update([&](IniDocument &d) { WriteChangedLayout(d, IniSection, now, Cfg, table_ != nullptr); });
  // The snapshot follows the write, so if Update throws, the old comparison state remains and the
  // changes are still seen as unsaved at the next close.
  Cfg.Snapshot(now);
}

void TLForm::SaveDefaultLayout() {
  const DefaultLayoutFile defaults(SettingsKind);
  IniFile *file = defaults.File();
  if (file == nullptr)
    return;
  const WindowLayout values = CurrentLayout();
  // Unlike Save(true), this replaces an existing default section with the window as it stands, and
  // a failed write reaches the caller before the success message can appear.
  file->Update([&](IniDocument &d) { WriteWholeLayout(d, IniSection, values, table_ != nullptr); });
  const ScreenMetrics screen = CurrentScreenMetrics();
  InfoMsg(QStringLiteral("Udało się zapisać domyślną konfigurację okna (") + IniSection +
          QStringLiteral(") dla rozdzielczości ") + QString::number(screen.width) + QStringLiteral("x") +
          QString::number(screen.height) + (screen.at96Dpi ? QString() : QStringLiteral(" (duże czcionki)")) +
          QStringLiteral(" (") + QString::number(SettingsKind) + QStringLiteral(")"));
}

void TLForm::RestoreDefaultLayout() {
  // The list page is made active first because FormResize arranges the navigator only there, and
  // loading the layout resizes the window.
  SetActivePage(Lista);
  Load(true);
  resize(DefaultWidth, DefaultHeight);
}

// ---------------------------------------------------------------- design size and resizing

void TLForm::DesignSize() {
  // The tree and the splitter handle get their sizes first, since both enter the default width
  // below.
  if (DesignTreeWidth > 0)
    SetTreeWidth(DesignTreeWidth);
  if (DesignSplitterWidth > 0)
    MainSplitter->setHandleWidth(DesignSplitterWidth);
  const int splitter = MainTree->isHidden() ? 0 : MainSplitter->handleWidth();
  DefaultHeight = DesignClientHeight > 0 ? DesignClientHeight + VerticalAllowance : ScaleToScreen(344);
  // With a client width of 600, a frame of 8, a tree of 150 and a handle of 4, the default width
  // is 762. Without a design width the present width is kept.
  DefaultWidth =
      DesignClientWidth > 0 ? DesignClientWidth + HorizontalFrame + TreeWidth() + splitter : width();
  // The design columns with their widths: the column's own in characters, else the field's.
  LGrid->gridModel()->setColumns(designColumns_);
  const int charWidth = LGrid->fontMetrics().averageCharWidth();
  for (int i = 0; i < LGrid->gridModel()->columnCount(); ++i) {
    const GridColumn *c = i < int(designColumns_.size()) ? &designColumns_[size_t(i)] : nullptr;
    // A column with its own look already has a width in pixels, so the conversion from characters
    // is skipped.
    if (c != nullptr && c->look) {
      LGrid->setColumnWidth(i, c->look->width);
      continue;
    }
    Field *f = table_ ? table_->findField(LGrid->gridModel()->columnField(i)) : nullptr;
    const int chars = c && c->width > 0 ? c->width : f ? f->displayWidth() : 10;
    // The characters are held between 2 and 40 before conversion. At 7 pixels each, a field 60
    // wide gets 40 * 7 + 8 = 288, and one of 1 gets 22. Ten characters are assumed when neither
    // column nor field gives a width.
    LGrid->setColumnWidth(i, std::clamp(chars, 2, 40) * charWidth + 8);
  }
  // A design column shows its whole title at the header's font.
  QHeaderView *header = LGrid->horizontalHeader();
  for (int i = 0; i < LGrid->gridModel()->columnCount(); ++i)
    LGrid->setColumnWidth(i, std::max(LGrid->columnWidth(i), header->sectionSizeHint(i)));
}

void TLForm::FormResize() {
  const int splitter = MainTree->isHidden() ? 0 : MainSplitter->handleWidth();
  const int listTop = Lista->mapTo(MainPage, QPoint(0, 0)).y();
  // The minimum height grows with the panels now visible, so showing the sums or the status panel
  // can make the window too small at the next resize.
  const int minHeight = ScaleToScreen(60) + ToolBar->height() + listTop +
                        (StatusPanel->isHidden() ? 0 : StatusPanel->height()) +
                        (SumePanel->isHidden() ? 0 : SumePanel->height());
  const int minWidth = ScaleToScreen(150) + TreeWidth() + splitter;
  if (width() < minWidth || height() < minHeight) {
    resize(std::max(width(), minWidth), std::max(height(), minHeight));
    return; // the resize runs these rules again
  }
  // Any size that passes the minimum becomes the new default, which is why ApplyLayout and
  // RestoreDefaultLayout have to set theirs deliberately.
  DefaultWidth = width();
  DefaultHeight = height();
  LastResizeSize = size();
  if (ActivePage() == Lista)
    ArrangeNavigator(width(), 0);
  ShowToolButtons(ActivePage() != Lista);
  if (!SumePanel->isHidden()) {
    SumePanel->update();
    LGrid->viewport()->update();
  }
}

void TLForm::MainSplitterMoved() {
  if (DesignSplitterWidth > 0)
    MainSplitter->setHandleWidth(DesignSplitterWidth);
  // A window designed with a tree keeps at least 30 scaled pixels of it; dragging the splitter
  // further brings it back to that width.
  if (DesignTreeWidth > 0 && TreeWidth() < ScaleToScreen(30))
    SetTreeWidth(ScaleToScreen(30));
  const int splitter = MainTree->isHidden() ? 0 : MainSplitter->handleWidth();
  DefaultWidth = LGrid->width() + HorizontalFrame + TreeWidth() + splitter;
  FormResize();
}

void TLForm::LGridColumnMoved(int, int oldVisual, int newVisual) {
  // The guard ignores moves reported while the columns are being rebuilt here, which would
  // otherwise start the work again.
  if (movingColumns_)
    return;
  movingColumns_ = true;
  struct Done {
    bool &f;
    ~Done() { f = false; }
  } done{movingColumns_};
  // The model takes the new order; the header goes back to showing it as it stands.
  TGridModel *m = LGrid->gridModel();
  QHeaderView *h = LGrid->horizontalHeader();
  const int count = m->columnCount();
  std::vector<GridColumn> columns = m->columns();
  // If the definitions do not match the columns shown, a plain list is built from the field names
  // so that every logical index below has an entry.
  if (int(columns.size()) != count) {
    columns.clear();
    for (int i = 0; i < count; ++i)
      columns.push_back({m->columnField(i), {}, 0, {}});
  }
  std::vector<GridColumn> ordered;
  std::vector<int> widths;
  // Order and widths are collected while the header still shows the drag. With A, B, C and C
  // dragged to the front, the logical indexes read 2, 0, 1, which gives C, A, B.
  for (int v = 0; v < count; ++v) {
    const int logical = h->logicalIndex(v);
    ordered.push_back(columns[size_t(logical)]);
    widths.push_back(LGrid->columnWidth(logical));
  }
  {
    const QSignalBlocker block(h);
    // The drag is undone with signals blocked, so position and logical index agree again. Leaving
    // it in place would apply the move twice, once in the model and once in the header.
    h->moveSection(newVisual, oldVisual);
  }
  m->setColumns(ordered);
  // Widths travel with their columns: widths[i] was read at the dragged position i, which is now
  // column i of the model.
  for (int i = 0; i < count; ++i)
    LGrid->setColumnWidth(i, widths[size_t(i)]);
  Cfg.Changed = true;
}

// ---------------------------------------------------------------- the columns dialog

void TLForm::FillColumnLists(TChangeColsDlg &dialog) {
  // Both lists are emptied even for a closed table. Only the available one is filled here;
  // ChgColsBtnClick adds the active columns.
  dialog.ClearAvailable();
  dialog.ClearActive();
  if (!table_ || !table_->isOpen())
    return;
  for (int i = 0; i < table_->fieldCount(); ++i) {
    Field &f = table_->field(i);
    // A field counts as a system column when its display label starts with "@", not its name.
    if (!ShowSystemColumns && f.displayLabel().startsWith(u'@'))
      continue;
    dialog.AddAvailable(
        {f.displayLabel(), f.name(), ColumnAlignmentOf(&f), f.displayWidth(), f.displayLabel()});
  }
}

void TLForm::FillAllColumns(TChangeColsDlg &dialog, bool checked) {
  // Unticking just takes the system columns out of the available list, while ticking rebuilds that
  // list from every field of an open table.
  if (!checked) {
    dialog.RemoveSystemAvailable();
    return;
  }
  dialog.ClearAvailable();
  if (!table_ || !table_->isOpen())
    return;
  for (int i = 0; i < table_->fieldCount(); ++i) {
    Field &f = table_->field(i);
    dialog.AddAvailable(
        {f.displayLabel(), f.name(), ColumnAlignmentOf(&f), f.displayWidth(), f.displayLabel()});
  }
}

void TLForm::ChgColsBtnClick() {
  QToolButton *button = ToolButtons[ChgColsBtn];
  // A tool that is enabled but not shown in this window is refused too.
  if (!button->isEnabled() || !Tools.toolShown[ChgColsBtn])
    return;
  button->setDown(true);
  struct Release {
    QToolButton *b;
    ~Release() { b->setDown(false); }
  } release{button};

  TChangeColsDlg dialog(this);
  dialog.HelpContext = HelpContext;
  dialog.NewColumnLook = GridColumnLook(*LGrid);
  // These callbacks reach into the window directly, so ticking the box changes ShowSystemColumns
  // at once and a cancelled dialog does not set it back here.
  dialog.ownerSystemColumns = [this] { return ShowSystemColumns; };
  dialog.setOwnerSystemColumns = [this](bool on) { ShowSystemColumns = on; };
  dialog.fillAllColumns = [this](TChangeColsDlg &d, bool checked) { FillAllColumns(d, checked); };
  FillColumnLists(dialog);
  for (const StoredColumn &c : StoredColumns()) {
    Field *f = table_ && !c.fieldName.isEmpty() ? table_->findField(c.fieldName) : nullptr;
    // Columns whose field the table does not have are not offered as active, so accepting the
    // dialog removes them from the grid.
    if (f != nullptr)
      dialog.AddActive(f->displayLabel(), c);
  }
  dialog.ShowOwnerPlace(*this);
  const int result = dialog.Execute(0);
  // Cleared before the result is handled, because the Load below may set it again through
  // ApplyLayout when a default column's field is missing.
  ReloadDefaultLayout = false;
  if (result == TChangeColsDlg::ResultOk || result == TChangeColsDlg::ResultRetry) {
    Cfg.Changed = true;
    std::vector<StoredColumn> columns;
    for (const ActiveColumn &a : dialog.Active())
      columns.push_back(a.column);
    SetStoredColumns(columns);
    ColumnsChanged();
    // Retry first applies the chosen columns like OK and then reads the default layout over them,
    // so the chosen ones remain if no default layout is stored.
    if (result == TChangeColsDlg::ResultRetry) {
      SetActivePage(Lista);
      Load(true);
      DefaultLayoutRestored();
    }
  }
  dialog.PlaceOwner(*this, result);
  LGrid->viewport()->update();
}

} // namespace dz
