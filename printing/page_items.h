// The display list of a printout: pages of A4 paper holding items placed in millimetres from the
// sheet's top-left corner. Layouts build it (page_layout.h), one renderer paints it on any device
// (page_render.h), and tests read it directly. Everything a page needs is in it, pictures already
// read, so painting cannot fail half-way through a run.
#pragma once

#include <QColor>
#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <memory>
#include <variant>
#include <vector>

namespace dz {

class WmfPicture;

enum class PageOrientation { Portrait, Landscape };

// A4 in millimetres, turned by the orientation.
QSizeF SheetSizeMm(PageOrientation orientation);

// Lengths of the report designs: 1/96 inch ("design units") and typographic points.
constexpr double kMmPerInch = 25.4;
inline double DesignUnitsToMm(double units) {
  return units * kMmPerInch / 96.0;
}
inline double PointsToMm(double points) {
  return points * kMmPerInch / 72.0;
}
inline double MmToPoints(double mm) {
  return mm * 72.0 / kMmPerInch;
}

struct PageFont {
  // "Arial" is found as Liberation Sans (the same metrics) through the system's font aliases.
  QString family = QStringLiteral("Arial");
  double pointSize = 10;
  bool bold = false;
  bool italic = false;
  bool operator==(const PageFont &) const = default;
};

enum class HAlign { Left, Center, Right };
enum class VAlign { Top, Center, Bottom };

// How a text meets its box: clipped to it, or the box made as wide as the text (growing from its
// left edge, its centre or its right edge by the horizontal alignment; the height stays).
enum class TextSizing { Clip, AutoSize };

struct TextStyle {
  PageFont font;
  QColor color = Qt::black;
  HAlign hAlign = HAlign::Left;
  VAlign vAlign = VAlign::Top;
  bool wordWrap = false;
  TextSizing sizing = TextSizing::Clip;
};

struct TextItem {
  QRectF box; // mm; for an auto-sized text the box as measured
  QString text;
  TextStyle style;
};

struct LineStyle {
  double widthMm = 0.2;
  QColor color = Qt::black;
  Qt::PenStyle pen = Qt::SolidLine;
};

struct LineItem {
  QPointF from, to; // mm
  LineStyle style;
};

struct RectItem {
  QRectF rect; // mm
  LineStyle border;
  bool hasBorder = true;
  QColor fill; // invalid: not filled
};

// A picture read from its file: a metafile (played by our player) or a raster image.
struct PagePicture {
  QString path;
  std::shared_ptr<const WmfPicture> metafile;
  QImage image;
  // Natural size in millimetres (the metafile's header, the image's resolution); empty if unknown.
  QSizeF sizeMm;
};

enum class PictureFit { Stretch, Center };

struct PictureItem {
  QRectF rect; // mm
  std::shared_ptr<const PagePicture> picture;
  PictureFit fit = PictureFit::Stretch;
};

using PageItem = std::variant<TextItem, LineItem, RectItem, PictureItem>;

struct Page {
  PageOrientation orientation = PageOrientation::Portrait;
  std::vector<PageItem> items;
  QSizeF sizeMm() const { return SheetSizeMm(orientation); }
};

struct PageDocument {
  QString title; // the job's name on a queue, the PDF file's title
  std::vector<Page> pages;
};

} // namespace dz
