/*
 * Shows one screen of a table's rows and turns keys, wheel, mouse and its own scroll bar into
 * moves of the model, which holds the current row. When the model signals a changed screen, the
 * grid places the current cell and the scroll bar again. The delegate paints the cells, remembers
 * the current column and holds the one open cell editor. Before a move leaves the row, the editor
 * must be closed with its text committed; if the commit is refused, the move does not take place.
 */
#include "lists/ui/list_grid.h"

#include "foundation/exception_handler.h"
#include "foundation/ui/command_guards.h"
#include "platform/error.h"

#include <QApplication>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QWheelEvent>

#include <cmath>

namespace dz {

// Returns the start of the text's baseline, not the corner of its box. QRect::right() is the last
// pixel inside, hence the + 1. In a cell from 0, 100 wide, a text of 40 starts at x = 2 on the
// left, at 99 + 1 - 40 - 3 = 57 on the right and at 30 in the centre.
QPoint CellTextPosition(const QRect &cell, int textWidth, Qt::Alignment alignment, int ascent) {
  int x = cell.left() + 2;
  if (alignment & Qt::AlignRight)
    x = cell.right() + 1 - textWidth - 3;
  else if (alignment & Qt::AlignHCenter)
    x = int(std::lround((cell.left() + cell.right() + 1 - textWidth) / 2.0));
  return {x, cell.top() + 2 + ascent};
}

void TGridDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const {
  const bool highlighted = index.data(TGridModel::HighlightRole).toBool();
  const bool current = index.data(TGridModel::CurrentRowRole).toBool();
  // The view runs with NoSelection, so the selected cell is worked out from the model's current
  // row and the delegate's column, not from the option's state.
  const bool selectedCell = current && index.column() == currentColumn;
  const QRect r = option.rect;
  painter->save();
  // The text is neither shortened nor wrapped, so without the clip a long one would run into the
  // next cell.
  painter->setClipRect(r);
  // A stored column look gives its own background, text colour and font.
  const QVariant background = index.data(Qt::BackgroundRole);
  const QVariant foreground = index.data(Qt::ForegroundRole);
  const QVariant fontData = index.data(Qt::FontRole);
  QColor text = foreground.isValid() ? foreground.value<QColor>() : option.palette.color(QPalette::Text);
  // The order of the branches is the order of precedence: a highlighted row, then the current
  // cell, then the column's stored look. The first two replace the stored colours but keep its
  // font.
  if (highlighted) {
    painter->fillRect(r, selectedCell ? QColor(0, 0, 128) : QColor(0, 128, 128));
    text = Qt::white;
  } else if (selectedCell) {
    painter->fillRect(r, option.palette.color(QPalette::Highlight));
    text = option.palette.color(QPalette::HighlightedText);
  } else {
    painter->fillRect(r, background.isValid() ? background.value<QColor>()
                                              : option.palette.color(QPalette::Base));
  }
  const QString s = index.data(Qt::DisplayRole).toString();
  const auto align = Qt::Alignment(index.data(Qt::TextAlignmentRole).toInt());
  const QFont font = fontData.isValid() ? fontData.value<QFont>() : option.font;
  const QFontMetrics fm(font);
  painter->setFont(font);
  painter->setPen(text);
  painter->drawText(CellTextPosition(r, fm.horizontalAdvance(s), align, fm.ascent()), s);
  painter->restore();
  // The hook draws over the finished cell, inside its own save and restore, so the pen, font or
  // clip it sets does not reach the cells painted next.
  if (drawColumnCell) {
    painter->save();
    painter->setClipRect(r);
    drawColumnCell(painter, option, index, selectedCell);
    painter->restore();
  }
}

// ---------------------------------------------------------------- the cell editor

void TGridCellEdit::keyPressEvent(QKeyEvent *event) {
  QLineEdit::keyPressEvent(event);
}

QWidget *TGridDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &,
                                     const QModelIndex &index) const {
  const auto *model = qobject_cast<const TGridModel *>(index.model());
  // Without a dataset there is nothing to bind the editor to, and the null result means that no
  // editor opens.
  if (!model || !model->dataset())
    return nullptr;
  auto *e = new TGridCellEdit(parent);
  e->setObjectName(QStringLiteral("GridCellEdit"));
  e->setFrame(false);
  if (auto *grid = qobject_cast<TListGrid *>(this->parent()); grid && grid->cellLengthLimit)
    e->LengthLimit = grid->cellLengthLimit(model->columnField(index.column()));
  // Binding comes after the length limit, so the limit is already in place when the editor is tied
  // to its field.
  e->setDataSource(model->dataset(), model->columnField(index.column()));
  e->setAlignment(Qt::Alignment(index.data(Qt::TextAlignmentRole).toInt()));
  // The grid reaches the open editor through this pointer; destroyEditor clears it.
  editor_ = e;
  return e;
}

// The pointer is cleared only if it still means this editor, so a later one is not lost. The link
// is unbound before the widget goes, so that the dataset side is not left tied to a dying editor.
void TGridDelegate::destroyEditor(QWidget *editor, const QModelIndex &index) const {
  if (editor == editor_)
    editor_ = nullptr;
  if (auto *e = qobject_cast<TGridCellEdit *>(editor))
    e->link().unbind();
  QStyledItemDelegate::destroyEditor(editor, index);
}

// The model argument is not used: the text goes to the dataset through the editor's own binding.
void TGridDelegate::setModelData(QWidget *editor, QAbstractItemModel *, const QModelIndex &) const {
  if (auto *e = qobject_cast<TGridCellEdit *>(editor))
    e->commitPending();
}

// The grid's handler sees each key first. True means that the key is used up, false lets it go on
// to the editor.
bool TGridDelegate::eventFilter(QObject *object, QEvent *event) {
  if (event->type() == QEvent::KeyPress && editorKeyHandler &&
      editorKeyHandler(static_cast<QKeyEvent *>(event)))
    return true;
  if (event->type() == QEvent::KeyPress) {
    // Enter, Tab and Esc are the grid's (above); the editor keeps every other key to itself.
    const int key = static_cast<QKeyEvent *>(event)->key();
    // Swallowed even when the handler left them, because the base delegate would commit or close
    // the editor on these keys by its own rules.
    if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Tab || key == Qt::Key_Backtab ||
        key == Qt::Key_Escape)
      return true;
    // Returned directly, without asking the base class, which must not act on the editor's keys.
    // Other events, such as the loss of focus, still go to it below.
    return false;
  }
  return QStyledItemDelegate::eventFilter(object, event);
}

TIndicatorHeader::TIndicatorHeader(QWidget *parent) : QHeaderView(Qt::Vertical, parent) {
  setSectionResizeMode(QHeaderView::Fixed);
  setSectionsClickable(false);
}

QSize TIndicatorHeader::sizeHint() const {
  QSize s = QHeaderView::sizeHint();
  // The width leaves room for both signs side by side: the pointer takes 2 to 6 from the left edge
  // and the marker beside it 6.5 to 10.5.
  s.setWidth(12);
  return s;
}

void TIndicatorHeader::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const {
  painter->save();
  painter->fillRect(rect, palette().color(QPalette::Button));
  painter->setPen(palette().color(QPalette::Mid));
  painter->drawLine(rect.topRight(), rect.bottomRight());
  painter->drawLine(rect.bottomLeft(), rect.bottomRight());
  const QAbstractItemModel *m = model();
  // Both marks belong to the whole row, so column 0 is enough to ask.
  const bool current = m && m->index(logicalIndex, 0).data(TGridModel::CurrentRowRole).toBool();
  const bool highlighted = m && m->index(logicalIndex, 0).data(TGridModel::HighlightRole).toBool();
  painter->setRenderHint(QPainter::Antialiasing);
  painter->setBrush(palette().color(QPalette::WindowText));
  painter->setPen(Qt::NoPen);
  const int cy = rect.center().y();
  if (current) {
    // The pointer; with the marker it stands left of it.
    const int x = rect.left() + 2;
    QPainterPath p;
    p.moveTo(x, cy - 4);
    p.lineTo(x + 4, cy);
    p.lineTo(x, cy + 4);
    p.closeSubpath();
    painter->drawPath(p);
  }
  if (highlighted) {
    // Alone, the marker moves left into the pointer's place: its centre is then 5.5 from the edge
    // instead of 8.5.
    const int x = current ? rect.left() + 7 : rect.left() + 4;
    painter->drawEllipse(QPointF(x + 1.5, cy + 0.5), 2.0, 2.0);
  }
  painter->restore();
}

TListGrid::TListGrid(QWidget *parent) : QTableView(parent) {
  model_ = new TGridModel(this);
  setModel(model_);
  delegate_ = new TGridDelegate(this);
  setItemDelegate(delegate_);
  setVerticalHeader(new TIndicatorHeader(this));
  // The four extra pixels go with the two that CellTextPosition leaves above the text.
  // FitScreenRows counts the rows by the same size.
  verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
  setSelectionMode(QAbstractItemView::NoSelection);
  // Editors open only through openCellEditor; the trigger lets the typed key reach the editor.
  setEditTriggers(QAbstractItemView::AnyKeyPressed);
  // The view's own bar would cover only the rows of the screen in the model. The grid's bar stands
  // for the whole table instead.
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  scroll_ = new QScrollBar(Qt::Vertical, this);
  scroll_->setObjectName(QStringLiteral("GridScrollBar"));
  // actionTriggered reports actions on the bar, not values set by code, so placing the bar in
  // ScreenChanged does not start another move.
  connect(scroll_, &QScrollBar::actionTriggered, this, &TListGrid::ScrollAction);
  connect(model_, &TGridModel::screenChanged, this, &TListGrid::ScreenChanged);
  // A new screen comes after the table's state changed: a text the editor still holds is dropped.
  connect(model_, &QAbstractItemModel::modelAboutToBeReset, this, [this] {
    if (TGridCellEdit *e = delegate_->editor())
      e->link().unbind();
  });
  delegate_->editorKeyHandler = [this](QKeyEvent *e) { return EditorKey(e); };
}

// Exceptions must not escape through Qt's event handlers, so they are reported here. The caller
// then continues after the step, which is why several callers use a flag set within the step to
// learn whether it was completed.
void TListGrid::Guarded(const std::function<void()> &step) {
  try {
    step();
  } catch (...) {
    ReportException(this);
  }
}

// Values outside the range are pulled in, so callers may pass one step too many: with 5 columns,
// -1 gives 0 and 5 gives 4. The column is remembered even when there is no current row to place it
// in.
void TListGrid::setCurrentColumn(int column) {
  delegate_->currentColumn = std::clamp(column, 0, std::max(0, model_->columnCount() - 1));
  if (model_->currentRow() >= 0)
    setCurrentIndex(model_->index(model_->currentRow(), delegate_->currentColumn));
  viewport()->update();
}

// Returns true when an editor is open at the end, whether new or already there. The column is
// tested before beginCellEdit, so a column that cannot be edited does not change the table's
// state.
bool TListGrid::openCellEditor(QKeyEvent *typed) {
  if (TGridCellEdit *open = delegate_->editor()) {
    // A key that reached the grid before the editor took the focus still goes into it.
    if (typed)
      QCoreApplication::sendEvent(open, typed);
    return true;
  }
  if (!model_->columnEditable(currentColumn()) || model_->currentRow() < 0)
    return false;
  if (beginCellEdit && !beginCellEdit())
    return false;
  // The table's change of state read the screen anew: the current cell is placed again.
  const QModelIndex at = model_->index(model_->currentRow(), delegate_->currentColumn);
  // Tested again, because beginCellEdit may have changed the rows or what may be edited.
  if (!at.isValid() || !(model_->flags(at) & Qt::ItemIsEditable))
    return false;
  setCurrentIndex(at);
  // The typed key is passed along so that the first character is not lost. The editor is checked
  // as well, since the result of edit() alone does not prove that one was made.
  return edit(at, QAbstractItemView::AnyKeyPressed, typed) && cellEditorOpen();
}

// Returns false only when the commit is refused; the editor then stays open with its text, and the
// caller must give up its move.
bool TListGrid::closeCellEditor(bool commit) {
  TGridCellEdit *e = delegate_->editor();
  if (!e)
    return true;
  if (commit) {
    if (!e->commitPending())
      return false;
  } else {
    // Unbinding first keeps the abandoned text from being written when the editor closes.
    e->link().unbind();
  }
  // Must be read before closing, which takes the focus from the editor. The grid takes the focus
  // over only if the editor had it, not from some other widget.
  const bool hadFocus = e->hasFocus();
  closeEditor(e, QAbstractItemDelegate::NoHint);
  if (hadFocus)
    setFocus();
  viewport()->update();
  return true;
}

// Sorts the keys typed in the open editor: true means used up here, false leaves the key to the
// text.
bool TListGrid::EditorKey(QKeyEvent *event) {
  const int key = event->key();
  const Qt::KeyboardModifiers mods =
      event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
  const bool ctrlOrAlt = mods & (Qt::ControlModifier | Qt::AltModifier);
  // What edits the text stays with the editor.
  const bool textKey = !event->text().isEmpty() && event->text().front().isPrint();
  if (!ctrlOrAlt && textKey && key != Qt::Key_Return && key != Qt::Key_Enter)
    return false;
  // Cursor keys and Backspace stay in the text, also with Shift or Ctrl. Ctrl+Home and Ctrl+End
  // are the exception and go on to the table's first and last row.
  if (mods != (Qt::ControlModifier | Qt::AltModifier) &&
      (key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Home || key == Qt::Key_End ||
       key == Qt::Key_Backspace) &&
      !((key == Qt::Key_Home || key == Qt::Key_End) && mods == Qt::ControlModifier))
    return false;
  if (key == Qt::Key_Delete && !(mods & Qt::ControlModifier))
    return false;
  // The window's keys, then the grid's moves, which leave the row.
  if (keyHandler && keyHandler(event))
    return true;
  // Tab commits, steps one column and opens the editor there. After a refused commit nothing
  // moves; in a column that cannot be edited only the current cell moves. At the last column
  // setCurrentColumn holds the step back.
  if (key == Qt::Key_Tab || key == Qt::Key_Backtab) {
    Guarded([&] {
      if (!closeCellEditor(true))
        return;
      setCurrentColumn(currentColumn() + (key == Qt::Key_Tab ? 1 : -1));
      openCellEditor();
    });
    return true;
  }
  bool moved = false;
  Guarded([&] { moved = moveByKey(key, event->modifiers()); });
  // Enter and Esc count as used even when nothing handled them, so the line edit does not act on
  // them.
  return moved || key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape;
}

// Before any cell is placed the view's index has column -1, which is given out as 0.
int TListGrid::currentColumn() const {
  return std::max(0, currentIndex().column());
}

void TListGrid::ScreenChanged() {
  placing_ = true;
  const int row = model_->currentRow();
  if (row >= 0)
    setCurrentIndex(
        model_->index(row, std::clamp(delegate_->currentColumn, 0, std::max(0, model_->columnCount() - 1))));
  const TGridModel::ScrollInfo s = model_->scrollInfo();
  // Setting the range and value must not look like a change to those listening to the bar.
  const QSignalBlocker block(scroll_);
  // With a known position the bar covers the rows: 500 of them give a range of 0 to 499. Otherwise
  // it has only three places, where ScrollStep reads 0 as the first row and 2 as the last.
  if (s.proportional) {
    scroll_->setRange(0, std::max(0, s.count - 1));
    scroll_->setPageStep(model_->screenRows());
    scroll_->setValue(s.position);
  } else {
    scroll_->setRange(0, 2);
    scroll_->setPageStep(1);
    scroll_->setValue(int(s.place));
  }
  placing_ = false;
  viewport()->update();
  verticalHeader()->viewport()->update();
}

void TListGrid::updateGeometries() {
  QTableView::updateGeometries();
  // The base class can call this while the constructor is still at work, before the bar exists.
  if (scroll_ == nullptr)
    return;
  // The view's own scroll bar stays off; the grid's stands right of the viewport.
  const int sbw = scroll_->sizeHint().width();
  const QMargins m = viewportMargins();
  // The base class sets the margins for its headers without room for this bar, so the right one is
  // put back. The test avoids a needless new layout.
  if (m.right() != sbw)
    setViewportMargins(m.left(), m.top(), sbw, m.bottom());
  const QRect vp = viewport()->geometry();
  scroll_->setGeometry(vp.right() + 1, vp.top(), sbw, vp.height());
  QHeaderView *top = horizontalHeader();
  // The header is fitted to the viewport again, so that it ends where the bar's strip begins.
  if (!top->isHidden())
    top->setGeometry(vp.left(), vp.top() - top->height(), vp.width(), top->height());
}

// Counts only whole rows: a height of 205 with rows of 20 gives 10. Both lower limits of 1 matter,
// one against division by zero, the other so that a very low grid still has a row.
void TListGrid::FitScreenRows() {
  const int rowHeight = std::max(1, verticalHeader()->defaultSectionSize());
  model_->setScreenRows(std::max(1, viewport()->height() / rowHeight));
}

void TListGrid::ScrollAction(int action) {
  Guarded([&] {
    if (closeCellEditor(true))
      ScrollStep(action);
  });
}

void TListGrid::ScrollStep(int action) {
  const int screen = model_->screenRows();
  switch (action) {
  case QAbstractSlider::SliderSingleStepAdd:
    model_->moveBy(1);
    break;
  case QAbstractSlider::SliderSingleStepSub:
    model_->moveBy(-1);
    break;
  case QAbstractSlider::SliderPageStepAdd:
    model_->moveBy(screen);
    break;
  case QAbstractSlider::SliderPageStepSub:
    model_->moveBy(-screen);
    break;
  case QAbstractSlider::SliderToMinimum:
    model_->first();
    break;
  case QAbstractSlider::SliderToMaximum:
    model_->last();
    break;
  case QAbstractSlider::SliderMove: {
    const TGridModel::ScrollInfo s = model_->scrollInfo();
    // During the signal the slider's position is already the new one while its value is still the
    // old. A proportional bar turns it into a distance: from 120 to 150 is a move by 30. On the
    // three-place bar the middle moves nothing.
    const int target = scroll_->sliderPosition();
    if (s.proportional)
      model_->moveBy(target - s.position);
    else if (target == 0)
      model_->first();
    else if (target == 2)
      model_->last();
    break;
  }
  default:
    break;
  }
}

bool TListGrid::moveByKey(int key, Qt::KeyboardModifiers modifiers) {
  // A refused commit returns true, as if the key had been handled, so it does not go on to another
  // handler while the editor stays open.
  if (key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_PageUp || key == Qt::Key_PageDown ||
      ((key == Qt::Key_Home || key == Qt::Key_End) && (modifiers & Qt::ControlModifier)))
    if (!closeCellEditor(true))
      return true;
  const int screen = model_->screenRows();
  const bool ctrl = modifiers & Qt::ControlModifier;
  switch (key) {
  case Qt::Key_Up:
    model_->moveBy(-1);
    return true;
  case Qt::Key_Down:
    model_->moveBy(1);
    return true;
  case Qt::Key_PageUp:
    // Paging keeps one row of the previous screen in sight: 10 rows give a move of 9. On a screen
    // of one row the move is 1, not 0. The scroll bar's page step uses the full screen instead.
    if (ctrl)
      model_->first();
    else
      model_->moveBy(-(screen - 1 > 0 ? screen - 1 : 1));
    return true;
  case Qt::Key_PageDown:
    if (ctrl)
      model_->last();
    else
      model_->moveBy(screen - 1 > 0 ? screen - 1 : 1);
    return true;
  case Qt::Key_Home:
  case Qt::Key_End:
    // Without Ctrl these keys move between columns, which keyPressEvent does.
    if (!ctrl)
      return false;
    key == Qt::Key_Home ? model_->first() : model_->last();
    return true;
  default:
    return false;
  }
}

// The order decides who gets the key: the window's handler, the moves between rows, typing into a
// cell, then the moves between columns. What is left is ignored, so that Qt offers it to the
// parent.
void TListGrid::keyPressEvent(QKeyEvent *event) {
  if (keyHandler && keyHandler(event)) {
    event->accept();
    return;
  }
  bool moved = false;
  Guarded([&] { moved = moveByKey(event->key(), event->modifiers()); });
  if (moved) {
    event->accept();
    return;
  }
  // With cell editing a typed character opens the editor and goes into it.
  if (model_->cellEditing() && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) &&
      !event->text().isEmpty() && event->text().front().isPrint()) {
    Guarded([&] { openCellEditor(event); });
    event->accept();
    return;
  }
  if (event->key() == Qt::Key_Left || event->key() == Qt::Key_Right || event->key() == Qt::Key_Home ||
      event->key() == Qt::Key_End || event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab) {
    const int cols = model_->columnCount();
    int c = currentColumn();
    if (event->key() == Qt::Key_Left || event->key() == Qt::Key_Backtab)
      c = std::max(0, c - 1);
    else if (event->key() == Qt::Key_Right || event->key() == Qt::Key_Tab)
      c = std::min(cols - 1, c + 1);
    else
      c = event->key() == Qt::Key_Home ? 0 : cols - 1;
    delegate_->currentColumn = c;
    if (model_->currentRow() >= 0)
      setCurrentIndex(model_->index(model_->currentRow(), c));
    viewport()->update();
    event->accept();
    return;
  }
  event->ignore();
}

void TListGrid::wheelEvent(QWheelEvent *event) {
  // One notch of the wheel is 120, and up is positive: 120 gives a move of -3 rows, 240 of -6. A
  // turn smaller than a notch gives 0 steps and no move.
  const int steps = event->angleDelta().y() / 120;
  if (steps != 0)
    Guarded([&] {
      if (closeCellEditor(true))
        model_->moveBy(-steps * 3);
    });
  event->accept();
}

void TListGrid::mousePressEvent(QMouseEvent *event) {
  const QModelIndex at = indexAt(event->pos());
  pressRow_ = -1;
  bool moved = false;
  Guarded([&] {
    if (at.isValid() && !closeCellEditor(true))
      return;
    setFocus(Qt::MouseFocusReason);
    if (at.isValid()) {
      // Set before the move, because ScreenChanged takes the column from the delegate if the
      // screen is read anew on the way.
      delegate_->currentColumn = at.column();
      model_->moveToRow(at.row());
      if (model_->currentRow() >= 0)
        setCurrentIndex(model_->index(model_->currentRow(), at.column()));
      viewport()->update();
    }
    moved = true;
  });
  // Still false after a refused commit or an exception; the press then starts no drag and is not
  // passed on.
  if (!moved)
    return;
  // The row is taken from the model after the move, since the clicked one may by then stand
  // elsewhere on the screen. The value -1 rules out a drag.
  pressRow_ = event->button() == Qt::LeftButton && at.isValid() ? model_->currentRow() : -1;
  pressPos_ = event->pos();
  if (onMousePress && at.isValid())
    Guarded([&] { onMousePress(event, model_->currentRow()); });
}

void TListGrid::mouseMoveEvent(QMouseEvent *event) {
  if (!(event->buttons() & Qt::LeftButton) || pressRow_ < 0)
    return;
  if (!dragging_) {
    // Small movements of the hand during a click do not count as a drag.
    if ((event->pos() - pressPos_).manhattanLength() < QApplication::startDragDistance())
      return;
    // A refused drag is a silent one: nothing happens until the button is let go.
    if (!canStartDrag || !canStartDrag()) {
      pressRow_ = -1;
      return;
    }
    dragging_ = true;
  }
  // Only the grid's selection follows the mouse; the table stays on the dragged row.
  const int row = rowAt(event->pos().y());
  // Outside the rows the nearest end is taken: above the viewport row 0, below the last of 10 rows
  // row 9.
  dragRow_ = row < 0 ? (event->pos().y() < 0 ? 0 : model_->rowCount() - 1) : row;
  viewport()->update();
}

void TListGrid::mouseReleaseEvent(QMouseEvent *event) {
  const bool wasDragging = dragging_ && event->button() == Qt::LeftButton;
  // The rows are copied and the drag state cleared before the hook is called, so the hook finds
  // the drag already finished.
  const int from = pressRow_, to = dragRow_;
  dragging_ = false;
  pressRow_ = dragRow_ = -1;
  if (wasDragging && onDragEnd)
    onDragEnd(from, to);
  viewport()->update();
}

void TListGrid::mouseDoubleClickEvent(QMouseEvent *event) {
  if (indexAt(event->pos()).isValid() && onDoubleClick)
    onDoubleClick();
}

// The order matters: the base class resizes the viewport, FitScreenRows counts the rows from its
// new height, and ScreenChanged sets the bar's page from that count.
void TListGrid::resizeEvent(QResizeEvent *event) {
  QTableView::resizeEvent(event);
  FitScreenRows();
  ScreenChanged();
}

void TListGrid::focusInEvent(QFocusEvent *event) {
  QTableView::focusInEvent(event);
  viewport()->update();
}

} // namespace dz
