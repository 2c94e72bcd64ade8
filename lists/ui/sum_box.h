// The paint box of a list window's sum bar: under each column of the grid a framed total,
// right-aligned, following the header's sections as the grid scrolls sideways, its columns move
// and are resized.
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

protected:
  void paintEvent(QPaintEvent *event) override;

private:
  TListGrid *grid_;
  QStringList texts_;
};

} // namespace dz
