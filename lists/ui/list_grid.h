// The grid of the list windows: a table view over TGridModel with its own vertical scroll bar
// (the model holds one screen), a drawn indicator column (pointer on the current row, marker on a
// highlighted one, both together), and cells painted by the list windows' rules: the column's
// alignment offsets and the current user's highlighted rows navy (the selected cell) or teal with
// white text. Keys go to the window first; what it leaves moves the cursor. With the window's cell
// editing option a cell of the current row is edited in place, written straight into the table's
// current record (the row posted when the grid leaves it).
#pragma once

#include "foundation/ui/db_edits.h"
#include "lists/ui/grid_model.h"

#include <QHeaderView>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QTableView>

#include <functional>

class QScrollBar;

namespace dz {

// Text position inside a cell by alignment: left + 2, right − width − 3, centred rounded; top + 2.
QPoint CellTextPosition(const QRect &cell, int textWidth, Qt::Alignment alignment, int ascent);

// The cell editor: a bound edit whose keys stay in the grid (the record page's edits forward theirs
// to the window).
class TGridCellEdit : public ZDBEdit {
  Q_OBJECT
public:
  using ZDBEdit::ZDBEdit;

protected:
  void keyPressEvent(QKeyEvent *event) override;
};

class TGridDelegate : public QStyledItemDelegate {
  Q_OBJECT
public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
  QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                        const QModelIndex &index) const override;
  void destroyEditor(QWidget *editor, const QModelIndex &index) const override;
  // The edit writes into the field as it is typed: nothing is copied in or out.
  void setEditorData(QWidget *, const QModelIndex &) const override {}
  void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
  // The open cell editor, if any.
  TGridCellEdit *editor() const { return editor_; }
  // The column the grid's current cell stands in.
  int currentColumn = 0;
  // A register's own painting of a cell after the grid's (selectedCell: the grid's current cell).
  std::function<void(QPainter *, const QStyleOptionViewItem &, const QModelIndex &, bool selectedCell)>
      drawColumnCell;
  // The grid's handling of a key typed into the editor: true when it took the key.
  std::function<bool(QKeyEvent *)> editorKeyHandler;

protected:
  bool eventFilter(QObject *object, QEvent *event) override;

private:
  mutable QPointer<TGridCellEdit> editor_;
};

class TIndicatorHeader : public QHeaderView {
  Q_OBJECT
public:
  explicit TIndicatorHeader(QWidget *parent);
  QSize sizeHint() const override;

protected:
  void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;
};

class TListGrid : public QTableView {
  Q_OBJECT
public:
  explicit TListGrid(QWidget *parent = nullptr);

  TGridModel *gridModel() const { return model_; }
  QScrollBar *rowScrollBar() const { return scroll_; }
  TGridDelegate *gridDelegate() const { return delegate_; }
  // The window's handler: true when it took the key.
  std::function<bool(QKeyEvent *)> keyHandler;
  std::function<void()> onDoubleClick;
  std::function<void(QMouseEvent *, int row)> onMousePress;
  // Asked before a cell editor opens (the window puts the table into edit); false: no editor.
  std::function<bool()> beginCellEdit;
  // Row dragging: asked when a drag would begin; told the grid rows where it began and ended.
  std::function<bool()> canStartDrag;
  std::function<void(int startRow, int endRow)> onDragEnd;
  // Characters a cell editor of the field takes at most (0: the field's size).
  std::function<int(const QString &fieldName)> cellLengthLimit;
  bool dragging() const { return dragging_; }
  int dragRow() const { return dragRow_; }
  // The column of the current cell.
  int currentColumn() const;

  // Moves the cursor as the grid's own keys do (Up, Down, PgUp, PgDn, Ctrl+Home, Ctrl+End).
  bool moveByKey(int key, Qt::KeyboardModifiers modifiers);
  // Makes a column the current cell's.
  void setCurrentColumn(int column);

  // ---- the cell editor
  bool cellEditorOpen() const { return delegate_->editor() != nullptr; }
  TGridCellEdit *cellEditor() const { return delegate_->editor(); }
  // Opens the editor on the current cell when its column is editable (asking beginCellEdit first);
  // a key given is typed into it, replacing the cell's text.
  bool openCellEditor(QKeyEvent *typed = nullptr);
  // Closes the editor: committing a text still waiting (false, the editor kept, when the field
  // refuses it) or dropping it.
  bool closeCellEditor(bool commit);

protected:
  void keyPressEvent(QKeyEvent *event) override;
  void wheelEvent(QWheelEvent *event) override;
  void mousePressEvent(QMouseEvent *event) override;
  void mouseDoubleClickEvent(QMouseEvent *event) override;
  void mouseMoveEvent(QMouseEvent *event) override;
  void mouseReleaseEvent(QMouseEvent *event) override;
  void resizeEvent(QResizeEvent *event) override;
  void focusInEvent(QFocusEvent *event) override;
  void updateGeometries() override;

private:
  void ScreenChanged();
  bool EditorKey(QKeyEvent *event);
  // Runs a step of the grid's own handling; an error (a refused post) is reported, not thrown on.
  void Guarded(const std::function<void()> &step);
  void FitScreenRows();
  void ScrollAction(int action);
  void ScrollStep(int action);

  TGridModel *model_ = nullptr;
  TGridDelegate *delegate_ = nullptr;
  QScrollBar *scroll_ = nullptr;
  bool placing_ = false;
  QPoint pressPos_;
  int pressRow_ = -1;
  bool dragging_ = false;
  int dragRow_ = -1;
};

} // namespace dz
