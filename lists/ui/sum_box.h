// The paint box of a list window's sum bar: under each column of the grid a framed total,
// right-aligned, following the header's sections as the grid scrolls sideways, its columns move
// and are resized. A total wider than its column is shown marked ("…" where the digits were left
// out) and whole in the tooltip over it.
#pragma once

#include <QStringList>
#include <QWidget>

namespace dz {

class TListGrid;

class TSumBox : public QWidget {
  Q_OBJECT
public:
  TSumBox(TListGrid *grid, QWidget *parent);

  // The totals' texts by the model's (logical) column.
  void setTexts(const QStringList &texts);
  const QStringList &texts() const { return texts_; }
  // The frame of a column's total in the box's coordinates; empty when the column is hidden.
  QRect frameRect(int column) const;
  // The part of the box that lies under the grid's cells (frames are clipped to it).
  QRect cellsArea() const;
  // The room a column's total is drawn in (its frame less the padding).
  QRect textRect(int column) const;
  // The total as drawn: whole when it fits its column, else marked and cut on the left.
  QString shownText(int column) const;
  // The whole total of the column under `pos` when it is shown cut; empty otherwise.
  QString toolTipAt(const QPoint &pos) const;

protected:
  bool event(QEvent *event) override;
  void paintEvent(QPaintEvent *event) override;

private:
  TListGrid *grid_;
  QStringList texts_;
};

} // namespace dz
