// The sum bar of the list window (Ctrl+Enter, "Suma listy"): the totals of the grid's columns over
// the rows the window shows, or over the user's highlighted rows, in a bar under the grid.
#include "lists/ui/lform.h"
#include "lists/ui/sum_box.h"

#include "foundation/files.h"
#include "foundation/progress.h"
#include "foundation/progvars.h"
#include "lists/column_sums.h"

#include <QEvent>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLabel>
#include <QPainter>
#include <QScrollBar>
#include <QToolButton>
#include <QToolTip>

#include <algorithm>

namespace dz {

// The box keeps no column positions of its own; it reads them from the grid's header while
// painting. Whatever moves or resizes a column, horizontal scrolling included, must therefore
// trigger a repaint, or the sums would stand under the wrong columns.
TSumBox::TSumBox(TListGrid *grid, QWidget *parent) : QWidget(parent), grid_(grid) {
  setObjectName(QStringLiteral("SumeBox"));
  QFont f = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
  f.setStyleHint(QFont::SansSerif);
  f.setPointSize(9);
  setFont(f);
  QHeaderView *header = grid->horizontalHeader();
  auto repaint = [this] { update(); };
  connect(header, &QHeaderView::sectionResized, this, repaint);
  connect(header, &QHeaderView::sectionMoved, this, repaint);
  connect(header, &QHeaderView::geometriesChanged, this, repaint);
  connect(grid->horizontalScrollBar(), &QScrollBar::valueChanged, this, repaint);
}

void TSumBox::setTexts(const QStringList &texts) {
  texts_ = texts;
  update();
}

// The grid's viewport and the box are not parent and child, so both are mapped to their common
// window and subtracted. With the viewport at x = 30 and the box at x = 18, the cells begin at 12
// in the box.
QRect TSumBox::cellsArea() const {
  const QWidget *viewport = grid_->viewport();
  const QPoint topLeft = viewport->mapTo(window(), QPoint(0, 0)) - mapTo(window(), QPoint(0, 0));
  return QRect(topLeft.x(), 0, viewport->width(), height());
}

// Gives an empty rectangle for a hidden or nonexistent column, which the callers test before using
// it.
QRect TSumBox::frameRect(int column) const {
  const QHeaderView *header = grid_->horizontalHeader();
  if (column < 0 || column >= header->count() || header->isSectionHidden(column))
    return {};
  // The column's cell in the grid's viewport, carried over into the box.
  const int left = header->sectionViewportPosition(column) + cellsArea().left();
  // The left edge may be negative when the grid is scrolled: a section at -40 with the cells
  // starting at 12 gives -28. The painting clips it and the tooltip test checks cellsArea.
  return QRect(left, 0, header->sectionSize(column), ScaleToScreen(17));
}

// A column narrower than both pads gives a negative width, for example 6 - 4 - 4 = -2; shownText
// raises it to 0.
QRect TSumBox::textRect(int column) const {
  const int pad = ScaleToScreen(4);
  const QRect frame = frameRect(column);
  return frame.isEmpty() ? QRect() : frame.adjusted(pad, 0, -pad, 0);
}

QString TSumBox::shownText(int column) const {
  const QString whole = texts_.value(column);
  const int room = std::max(0, textRect(column).width());
  // Cut on the left, where a right-aligned figure would lose its leading digits unseen.
  return fontMetrics().elidedText(whole, Qt::ElideLeft, room);
}

// Gives the whole text only where the shown one was shortened. The test against cellsArea leaves
// out the part of a column that is scrolled out of sight.
QString TSumBox::toolTipAt(const QPoint &pos) const {
  for (int c = 0; c < texts_.size(); ++c) {
    const QRect frame = frameRect(c);
    if (!frame.isEmpty() && frame.contains(pos) && cellsArea().contains(pos))
      return shownText(c) != texts_[c] ? texts_[c] : QString();
  }
  return {};
}

bool TSumBox::event(QEvent *e) {
  if (e->type() == QEvent::ToolTip) {
    auto *help = static_cast<QHelpEvent *>(e);
    const QString whole = toolTipAt(help->pos());
    if (whole.isEmpty())
      QToolTip::hideText();
    else
      QToolTip::showText(help->globalPos(), whole, this);
    // The event is reported as handled even without a text, so it does not go on to the parent for
    // a tooltip of its own.
    return true;
  }
  return QWidget::event(e);
}

void TSumBox::paintEvent(QPaintEvent *) {
  QPainter painter(this);
  painter.setClipRect(cellsArea());
  painter.setPen(QPen(Qt::black, 1));
  for (int c = 0; c < texts_.size(); ++c) {
    const QRect frame = frameRect(c);
    if (frame.isEmpty())
      continue;
    // A one-pixel pen draws a rectangle one pixel wider and higher than its size. Taking one off
    // keeps a frame of width 80 within its 80 pixels.
    painter.drawRect(frame.adjusted(0, 0, -1, -1));
    painter.drawText(textRect(c), Qt::AlignRight | Qt::AlignVCenter, shownText(c));
  }
}

void TLForm::HideSums() {
  ToolButtons[SumeBtn]->setDown(false);
  SumePanel->hide();
  SumsShown = false;
}

// Works as a switch: a call while the sums are shown only hides them. Otherwise it plans, sums and
// then fills the bar.
void TLForm::ShowSumBar() {
  if (!ToolButtons[SumeBtn]->isEnabled() || !table_ || !table_->isOpen())
    return;
  if (SumsShown) {
    HideSums();
    return;
  }
  BeforeSum();
  ToolButtons[SumeBtn]->setDown(true);
  ColumnSums sums;
  try {
    // The fields are listed in the model's column order, and TSumBox takes a text's index for the
    // column number.
    QStringList fields;
    for (int c = 0; c < LGrid->gridModel()->columnCount(); ++c)
      fields << LGrid->gridModel()->columnField(c);
    const SumPlan plan = PlanSums(*table_, fields, Vars().UserBit);
    // The progress lives inside the try block, so it is over before the bar is shown or the error
    // goes on.
    ProgressRun run(50, plan.rows, QStringLiteral("Sumowanie"), false, QStringLiteral("Sumowanie"));
    // The number of rows done is set as the position only at depth 1, when no other progress
    // encloses this one. Otherwise a chunk counts as a single step. A false result reports that
    // the user asked to break.
    sums = RunSums(*table_, plan, [](int64_t done) {
      // A chunk of rows is one move of the bar, not one step per row.
      if (TProgress *p = Vars().ProgressDepth == 1 ? Progress() : nullptr)
        p->SetPosition(done);
      else
        ProgressStep();
      return !ProgressBreakRequested();
    });
  } catch (...) {
    // SumsShown is still false here, so after raising the button the next call starts a new sum
    // instead of hiding one.
    ToolButtons[SumeBtn]->setDown(false);
    throw;
  }
  // The bar's widgets are made at the first successful sum and kept; HideSums hides only the panel
  // around them.
  if (!SumeBox) {
    SumePanel->setFixedHeight(ScaleToScreen(20));
    auto *bar = new QHBoxLayout(SumePanel);
    bar->setContentsMargins(0, ScaleToScreen(1), 0, ScaleToScreen(2));
    bar->setSpacing(0);
    SumaLabel = new QLabel(QStringLiteral("Σ"), SumePanel);
    SumaLabel->setObjectName(QStringLiteral("SumaLabel"));
    SumaLabel->setFixedWidth(ScaleToScreen(11));
    bar->addWidget(SumaLabel);
    SumeBox = new TSumBox(LGrid, SumePanel);
    bar->addWidget(SumeBox, 1);
  }
  SumeBox->setTexts(sums.Texts());
  SumePanel->show();
  SumeBox->raise();
  // Set only once the bar is filled and visible, since the next call decides by it whether to hide
  // or to sum.
  SumsShown = true;
  AfterSum();
}

} // namespace dz
