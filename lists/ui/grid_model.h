// The one table model of every register's grid. It holds only one screen of rows around the table's
// current row, read beside the cursor without moving it (Dataset::visitRowsBeside); the grid's
// current row is the table's current row, and moving it moves the cursor. The row numbers ("Lp")
// and the scroll bar's place come from either end of the view or from a count that gives up
// when it would keep the screen waiting (run once the screen is shown); nothing here counts from
// the start row by row. A move by less than a screen reads only the rows that come into view.
#pragma once

#include "lists/layout_storage.h"
#include "platform/db_dataset.h"

#include <QAbstractTableModel>
#include <QTimer>

#include <functional>
#include <optional>
#include <vector>

namespace dz {

// One column of the grid: the field it shows and its title (empty: the field's display label).
struct GridColumn {
  QString fieldName;
  QString title;
  int width = 0; // characters; 0: the field's display width
  // The look a stored layout gives the column; without one the field's alignment and the grid's
  // font and colours.
  std::optional<ColumnLook> look;
  bool readOnly = false; // never edited in the grid
};

class TGridModel : public QAbstractTableModel, public DatasetObserver {
  Q_OBJECT
public:
  enum Role {
    HighlightRole = Qt::UserRole + 1, // bool: the row is highlighted for the current user
    CurrentRowRole,                   // bool: the row is the table's current row
    RowIdRole,                        // qint64: the row's storage id (-1 for a new row)
    MissingFieldRole,                 // bool: the column's field is not in the table
    RowMarkRole,                      // int: the register's mark of the row (setRowMarker)
  };

  explicit TGridModel(QObject *parent = nullptr);
  ~TGridModel() override;

  // The dataset must outlive the model or be unbound first (nullptr).
  void setDataset(Dataset *dataset);
  Dataset *dataset() const { return dataset_; }
  // The design columns: empty means every visible field of the table.
  void setColumns(const std::vector<GridColumn> &columns);
  const std::vector<GridColumn> &columns() const { return columns_; }
  QString columnField(int column) const;
  // The rows one screen of the grid shows.
  void setScreenRows(int rows);
  int screenRows() const { return screenRows_; }
  // The user's bit in "@P" (0: no highlights painted).
  void setHighlightBit(qint64 bit);
  // The name of a user by number, for "@F6" and "@F7".
  void setUserNameResolver(std::function<QString(int)> resolver) { userName_ = std::move(resolver); }
  // How long a count may take before the numbering and the scroll bar go without it.
  void setCountBudgetMs(int ms) { countBudgetMs_ = ms; }
  // The grid's cell editing option: the current row's cells of editable columns may be edited.
  void setCellEditing(bool on) { cellEditing_ = on; }
  bool cellEditing() const { return cellEditing_; }
  // A column edited in the grid: its field is stored, writable and shown as typed (not a memo, a
  // Boolean or "Lp"), and the column is not read-only.
  bool columnEditable(int column) const;
  // Run before the cursor leaves a pending row (the row's edits posted or dropped); a throw keeps
  // the cursor where it is. Without one the table posts or cancels as it moves.
  void setLeaveRowHandler(std::function<void()> handler) { leaveRow_ = std::move(handler); }
  // A register's own mark of each row on the screen (what it paints from fields the grid may not
  // show), computed as the row is read, while the fields give that row.
  void setRowMarker(std::function<int(Dataset &)> marker) { rowMarker_ = std::move(marker); }
  // A window's own highlighted rows (painted as the user's "@P" ones), asked as the row is read.
  void setRowHighlighter(std::function<bool(Dataset &)> highlighter) {
    rowHighlighter_ = std::move(highlighter);
  }

  // ---- moving through the table (the grid's keys, wheel and scroll bar)
  // Returns the rows moved; the numbering follows without a count.
  int moveBy(int distance);
  void first();
  void last();
  // Moves the cursor to a row of the screen.
  void moveToRow(int row);

  // ---- what the grid shows
  // The row of the screen that is the table's current row; -1 without one.
  int currentRow() const { return current_; }
  // "Lp" of a row of the screen; 0 when not known.
  int rowNumber(int row) const;
  // Rows held now (never more than a screen).
  int heldRows() const { return int(rows_.size()); }
  struct ScrollInfo {
    bool proportional = false; // count and position known
    int count = 0;
    int position = 0;                                 // 0-based, of the current row
    enum Place { First, Middle, Last } place = First; // when not proportional
  };
  ScrollInfo scrollInfo() const;

  // Reads the screen again around the current row.
  void reload();

  int rowCount(const QModelIndex &parent = {}) const override;
  int columnCount(const QModelIndex &parent = {}) const override;
  QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex &index) const override;

  void datasetEvent(Dataset &ds, DatasetEvent event, Field *field) override;

signals:
  // The screen was read anew (the grid places its current index and scroll bar).
  void screenChanged();

private:
  struct Row {
    qint64 rowid = -1;
    bool highlighted = false;
    int mark = 0;
    QStringList texts;
  };
  Row ReadRow(qint64 rowid) const;
  void Rebuild(bool keepNumbering);
  // After a move of the cursor by less than a screen: keeps the rows still in view and reads only
  // those coming in. False when the screen has to be read whole.
  bool ShiftScreen(int moved);
  // "Lp" of the current row and the view's count from the screen's ends or the budgeted count.
  void Number(bool keepNumbering, bool inserting);
  // The budgeted count, run after the screen was shown; fills in "Lp" and the scroll bar.
  void RunCount();
  void LeaveRow();

  Dataset *dataset_ = nullptr;
  std::vector<GridColumn> columns_;
  std::vector<GridColumn> shown_; // the columns in use
  std::vector<Field *> fields_;   // their fields while the screen is read (null: not in the table)
  Field *highlightField_ = nullptr;
  int screenRows_ = 30;
  qint64 highlightBit_ = 0;
  int countBudgetMs_ = 3;
  std::function<QString(int)> userName_;
  std::function<void()> leaveRow_;
  std::function<int(Dataset &)> rowMarker_;
  std::function<bool(Dataset &)> rowHighlighter_;
  bool cellEditing_ = false;

  std::vector<Row> rows_;
  int current_ = -1;
  int currentOffset_ = 0; // wished place of the current row on the screen
  int currentNumber_ = 0; // "Lp" of the current row, 0 unknown
  int count_ = -1;        // rows of the view, -1 unknown
  bool atStart_ = false, atEnd_ = false;
  bool inReload_ = false;
  bool changedWhileMoving_ = false; // an event other than the move came while the cursor moved
  bool countFailed_ = false;        // the count gave up on this view: not tried again until it changes
  QTimer countTimer_;
};

} // namespace dz
