/*
 * Composes pages: a canvas shifts band-relative millimetres by its origin and appends the item to
 * its page, while a slot or band flow picks the spot for the next canvas. In the band flow, added
 * bands move the cursor y_ down; headers are painted as a page or column opens, the footer as the
 * page closes. Headers and footers must therefore be set before the first band. A canvas points
 * into the document's page vector, so it must not be used once another page is added.
 */
#include "printing/page_layout.h"

#include "printing/page_text.h"

namespace dz {

namespace {
// Bands that fill a column exactly (two halves of a sheet) must not be pushed on by a rounding.
constexpr double kFitSlackMm = 1e-6;
} // namespace

QSizeF SheetSizeMm(PageOrientation orientation) {
  return orientation == PageOrientation::Portrait ? QSizeF(210, 297) : QSizeF(297, 210);
}

QRectF PageCanvas::Text(const QRectF &box, const QString &text, const TextStyle &style) {
  QRectF placed = box.translated(origin_);
  if (placed.height() <= 0)
    placed.setHeight(LineHeightMm(style.font));
  if (style.sizing == TextSizing::AutoSize) {
    const double width = TextWidthMm(text, style.font);
    switch (style.hAlign) {
    case HAlign::Left:
      placed.setWidth(width);
      break;
    case HAlign::Right:
      placed.setLeft(placed.right() - width);
      break;
    case HAlign::Center: {
      // setLeft keeps the right edge, so the centre is read first and the width set again: a box
      // from 10 to 30 with a text 8 wide ends as 16 to 24.
      const double centre = placed.center().x();
      placed.setLeft(centre - width / 2);
      placed.setWidth(width);
      break;
    }
    }
  }
  page_->items.push_back(TextItem{placed, text, style});
  return placed;
}

void PageCanvas::Line(const QPointF &from, const QPointF &to, const LineStyle &style) {
  page_->items.push_back(LineItem{from + origin_, to + origin_, style});
}

void PageCanvas::Rect(const QRectF &rect, const LineStyle &border, const QColor &fill) {
  page_->items.push_back(RectItem{rect.translated(origin_), border, true, fill});
}

void PageCanvas::FillRect(const QRectF &rect, const QColor &fill) {
  page_->items.push_back(RectItem{rect.translated(origin_), {}, false, fill});
}

void PageCanvas::Picture(const QRectF &rect, std::shared_ptr<const PagePicture> picture, PictureFit fit) {
  page_->items.push_back(PictureItem{rect.translated(origin_), std::move(picture), fit});
}

SlotPages::SlotPages(PageDocument &document, PageOrientation orientation, std::vector<QRectF> places)
    : doc_(document), orientation_(orientation), slots_(std::move(places)) {}

PageCanvas SlotPages::NextSlot() {
  // With two places the calls give slot 0 on a new page, slot 1 beside it, then slot 0 of the next
  // page. There must be at least one place, since slot 0 is read on every new page.
  if (!pageOpen_ || slot_ + 1 >= int(slots_.size())) {
    doc_.pages.push_back(Page{orientation_, {}});
    pageOpen_ = true;
    slot_ = 0;
  } else {
    ++slot_;
  }
  const QRectF &r = slots_[size_t(slot_)];
  return PageCanvas(doc_.pages.back(), r.topLeft(), r.size());
}

void SlotPages::NewPage() {
  // The page itself is added by the following NextSlot, so a call at the end leaves no blank
  // sheet.
  pageOpen_ = false;
}

BandFlow::BandFlow(PageDocument &document, PageSetup setup)
    : doc_(document), setup_(setup), sheet_(SheetSizeMm(setup.orientation)) {
  // columnWidth divides by the count.
  if (setup_.columns < 1)
    setup_.columns = 1;
}

void BandFlow::SetPageHeader(double height, BandPainter painter, bool firstPageOnly) {
  headerHeight_ = height;
  header_ = std::move(painter);
  headerFirstPageOnly_ = firstPageOnly;
}

void BandFlow::SetPageFooter(double height, BandPainter painter) {
  footerHeight_ = height;
  footer_ = std::move(painter);
}

void BandFlow::SetColumnHeader(double height, BandPainter painter) {
  columnHeaderHeight_ = height;
  columnHeader_ = std::move(painter);
}

double BandFlow::columnWidth() const {
  const double usable = sheet_.width() - setup_.leftMargin - setup_.rightMargin;
  // Gaps lie only between columns: a 210 mm sheet with side margins of 10 and two columns 5 apart
  // gives (190 - 5) / 2 = 92.5 mm each.
  return (usable - setup_.columnGap * (setup_.columns - 1)) / setup_.columns;
}

double BandFlow::BodyBottom() const {
  return sheet_.height() - setup_.bottomMargin - footerHeight_;
}

PageCanvas BandFlow::CanvasAt(double x, double y, double width, double height) {
  return PageCanvas(doc_.pages.back(), QPointF(x, y), QSizeF(width, height));
}

PageInfo BandFlow::Current() const {
  if (!pageOpen_)
    return {};
  return PageInfo{int(doc_.pages.size()) - 1, pageNumber_, column_};
}

void BandFlow::OpenPage() {
  doc_.pages.push_back(Page{setup_.orientation, {}});
  // Set before the header is painted, because Current returns an empty PageInfo while no page is
  // open.
  pageOpen_ = true;
  pageNumber_ = restartNumbers_ ? 1 : pageNumber_ + 1;
  restartNumbers_ = false;
  column_ = 0;
  bandsOnPage_ = 0;
  y_ = setup_.topMargin;
  // The first page means the document's: a flow added to a document that already has pages paints
  // no first-page-only header.
  const bool withHeader = header_ && (!headerFirstPageOnly_ || doc_.pages.size() == 1);
  if (withHeader) {
    const double width = sheet_.width() - setup_.leftMargin - setup_.rightMargin;
    PageCanvas canvas = CanvasAt(setup_.leftMargin, y_, width, headerHeight_);
    header_(canvas, Current());
    y_ += headerHeight_;
  }
  // Later columns of the page start here too; without a page header this is the top margin.
  columnTop_ = y_;
  StartColumn();
}

void BandFlow::StartColumn() {
  y_ = columnTop_;
  bandsInColumn_ = 0;
  if (columnHeader_) {
    const double x = setup_.leftMargin + column_ * (columnWidth() + setup_.columnGap);
    PageCanvas canvas = CanvasAt(x, y_, columnWidth(), columnHeaderHeight_);
    columnHeader_(canvas, Current());
  }
  y_ += columnHeaderHeight_;
}

void BandFlow::ClosePage() {
  if (!pageOpen_)
    return;
  if (footer_) {
    const double width = sheet_.width() - setup_.leftMargin - setup_.rightMargin;
    PageCanvas canvas = CanvasAt(setup_.leftMargin, BodyBottom(), width, footerHeight_);
    footer_(canvas, Current());
  }
  pageOpen_ = false;
}

void BandFlow::NewColumn() {
  if (!pageOpen_)
    return;
  if (column_ + 1 < setup_.columns) {
    ++column_;
    StartColumn();
  } else {
    ClosePage();
  }
}

void BandFlow::NewPage() {
  ClosePage();
}

bool BandFlow::Fits(double height) const {
  // With no page open any height fits, as the band would start a new page. On a portrait sheet
  // without margins, headers or footer, two bands of 148.5 mm end at 297 and both fit.
  return !pageOpen_ || y_ + height <= BodyBottom() + kFitSlackMm;
}

void BandFlow::AddBand(double height, const BandPainter &painter, BandBreak breaking) {
  if (!pageOpen_)
    OpenPage();
  // A band that fills no column on its own (taller than an empty column) is placed all the same.
  if (breaking == BandBreak::WhenFull && bandsInColumn_ > 0 && !Fits(height)) {
    NewColumn();
    if (!pageOpen_)
      OpenPage();
  }
  const double x = setup_.leftMargin + column_ * (columnWidth() + setup_.columnGap);
  PageCanvas canvas = CanvasAt(x, y_, columnWidth(), height);
  if (painter)
    painter(canvas, Current());
  y_ += height;
  ++bandsInColumn_;
  ++bandsOnPage_;
}

void BandFlow::StartGroup(double height, const BandPainter &painter, bool restartPageNumbers) {
  // Closing first lets the old page's footer show the old group's number; the restart takes effect
  // when the next page opens.
  if (pageOpen_ && bandsOnPage_ > 0)
    ClosePage();
  if (restartPageNumbers) {
    if (pageOpen_)
      pageNumber_ = 1; // the group starts on a page that is open but still empty
    else
      restartNumbers_ = true;
  }
  AddBand(height, painter, BandBreak::WhenFull);
}

void BandFlow::Finish() {
  ClosePage();
}

} // namespace dz
