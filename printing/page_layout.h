// Building the display list: a canvas that places items relative to a band's corner, fixed places on
// a sheet (the overprinted forms), and a band flow down the page with headers, footers, groups,
// page numbers and columns (the list printouts and the full forms). Breaks come where a layout asks
// for them or where a flowing band would pass the bottom of its column; a band placed with
// BandBreak::Never, and every slot, stays where it was put even when it reaches past the sheet's
// edge, so a design that holds two bands a little taller than half a sheet keeps both on it.
#pragma once

#include "printing/page_items.h"

#include <functional>

namespace dz {

class PageCanvas {
public:
  PageCanvas(Page &page, QPointF origin, QSizeF size) : page_(&page), origin_(origin), size_(size) {}

  Page &page() const { return *page_; }
  QPointF origin() const { return origin_; }
  QSizeF size() const { return size_; }

  // Places a text in a box given relative to the canvas; returns the box on the sheet (measured for
  // an auto-sized text). A box of height 0 gets the height of one line.
  QRectF Text(const QRectF &box, const QString &text, const TextStyle &style);
  void Line(const QPointF &from, const QPointF &to, const LineStyle &style = {});
  void Rect(const QRectF &rect, const LineStyle &border = {}, const QColor &fill = {});
  void FillRect(const QRectF &rect, const QColor &fill);
  void Picture(const QRectF &rect, std::shared_ptr<const PagePicture> picture,
               PictureFit fit = PictureFit::Stretch);

private:
  Page *page_;
  QPointF origin_;
  QSizeF size_;
};

// Fixed places on a sheet: each NextSlot gives the next place, the first place of a new sheet after
// the last one.
class SlotPages {
public:
  SlotPages(PageDocument &document, PageOrientation orientation, std::vector<QRectF> places);
  PageCanvas NextSlot();
  // The next slot is the first of a new sheet (nothing happens before the first slot).
  void NewPage();
  // Index of the slot NextSlot gave last.
  int slotIndex() const { return slot_; }

private:
  PageDocument &doc_;
  PageOrientation orientation_;
  std::vector<QRectF> slots_;
  int slot_ = -1;
  bool pageOpen_ = false;
};

struct PageSetup {
  PageOrientation orientation = PageOrientation::Portrait;
  double leftMargin = 0, topMargin = 0, rightMargin = 0, bottomMargin = 0; // mm
  int columns = 1;
  double columnGap = 0; // mm
};

// Where a band lies: the page in the document (from 0), the running page number (from 1, restarted
// where the layout asks), the column (from 0).
struct PageInfo {
  int pageIndex = -1;
  int pageNumber = 0;
  int column = 0;
};

using BandPainter = std::function<void(PageCanvas &, const PageInfo &)>;

enum class BandBreak {
  WhenFull, // a band that does not fit below the previous one goes to the next column or page
  Never     // the band stays in the column where the flow stands
};

class BandFlow {
public:
  BandFlow(PageDocument &document, PageSetup setup);

  // Bands drawn on every page (the header, with firstPageOnly, on the first page alone), at the top
  // and bottom margin across the printable width, and at the top of every column.
  void SetPageHeader(double height, BandPainter painter, bool firstPageOnly = false);
  void SetPageFooter(double height, BandPainter painter);
  void SetColumnHeader(double height, BandPainter painter);

  // Adds a band of the column's width below the previous one. A page opens at the first band.
  void AddBand(double height, const BandPainter &painter, BandBreak breaking = BandBreak::WhenFull);
  // A group header: the group starts on a new page (unless the current page holds no band yet),
  // with page numbers from 1 when restartPageNumbers.
  void StartGroup(double height, const BandPainter &painter, bool restartPageNumbers);
  // The next band starts a new column (a new page after the last column) or a new page.
  void NewColumn();
  void NewPage();
  // The next page opened is page number 1.
  void RestartPageNumbers() { restartNumbers_ = true; }

  bool Fits(double height) const;
  // Where the next band would start, while a page is open.
  PageInfo Current() const;
  // Closes the last page (its footer). A flow that placed no band leaves no page.
  void Finish();

  QSizeF sheetSize() const { return sheet_; }
  double columnWidth() const;

private:
  void OpenPage();
  void ClosePage();
  void StartColumn();
  double BodyBottom() const;
  PageCanvas CanvasAt(double x, double y, double width, double height);

  PageDocument &doc_;
  PageSetup setup_;
  QSizeF sheet_;
  double headerHeight_ = 0, footerHeight_ = 0, columnHeaderHeight_ = 0;
  BandPainter header_, footer_, columnHeader_;
  bool headerFirstPageOnly_ = false;
  bool pageOpen_ = false;
  bool restartNumbers_ = false;
  int pageNumber_ = 0;
  int column_ = 0;
  int bandsInColumn_ = 0;
  int bandsOnPage_ = 0;
  double columnTop_ = 0;
  double y_ = 0;
};

} // namespace dz
