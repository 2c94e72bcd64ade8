#include "printing/page_render.h"

#include "platform/error.h"
#include "platform/wmf_player.h"
#include "printing/page_text.h"

#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <algorithm>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace dz {

namespace {

constexpr double kPdfDpi = 1200;

struct Scale {
  double x, y;
  QPointF operator()(const QPointF &mm) const { return QPointF(mm.x() * x, mm.y() * y); }
  QRectF operator()(const QRectF &mm) const {
    return QRectF(mm.x() * x, mm.y() * y, mm.width() * x, mm.height() * y);
  }
};

QPen MakePen(const LineStyle &style, const Scale &s) {
  QPen pen(style.color);
  pen.setStyle(style.pen);
  pen.setWidthF(std::max(style.widthMm * s.x, 1.0));
  pen.setCapStyle(Qt::FlatCap);
  return pen;
}

int Alignment(const TextStyle &style) {
  int flags = style.hAlign == HAlign::Left    ? Qt::AlignLeft
              : style.hAlign == HAlign::Right ? Qt::AlignRight
                                              : Qt::AlignHCenter;
  flags |= style.vAlign == VAlign::Top      ? Qt::AlignTop
           : style.vAlign == VAlign::Bottom ? Qt::AlignBottom
                                            : Qt::AlignVCenter;
  if (style.wordWrap)
    flags |= Qt::TextWordWrap;
  return flags;
}

// Whether the text's ink lies well inside its box when laid out as drawText lays out one line, so
// that clipping to the box would cut nothing. Each clip costs the PDF a state of its own.
bool InkInsideBox(const QFontMetricsF &fm, const QRectF &box, int flags, const QString &text) {
  constexpr double kMarginPx = 2;
  const double advance = fm.horizontalAdvance(text);
  if (advance > box.width() - 2 * kMarginPx || fm.height() > box.height())
    return false; // may wrap or reach the edge
  double x = box.left();
  if (flags & Qt::AlignHCenter)
    x = box.left() + (box.width() - advance) / 2;
  else if (flags & Qt::AlignRight)
    x = box.right() - advance;
  double baseline = box.top() + fm.ascent();
  if (flags & Qt::AlignVCenter)
    baseline = box.top() + (box.height() - fm.height()) / 2 + fm.ascent();
  else if (flags & Qt::AlignBottom)
    baseline = box.bottom() - fm.descent();
  const QRectF ink = fm.tightBoundingRect(text).translated(x, baseline);
  return box.adjusted(kMarginPx, kMarginPx, -kMarginPx, -kMarginPx).contains(ink);
}

void PaintItem(QPainter &painter, const TextItem &item, const Scale &s) {
  if (item.text.isEmpty())
    return;
  const QRectF box = s(item.box);
  const QFont font = PageQFont(item.style.font);
  // An auto-sized box is exactly as wide as the text: never let a rounding wrap or cut it.
  int flags = Alignment(item.style);
  if (item.style.sizing == TextSizing::AutoSize)
    flags |= Qt::TextDontClip;
  // Font and pen are set by every item that draws with them, so only a clip needs the state kept.
  const bool clip = item.style.sizing == TextSizing::Clip &&
                    !InkInsideBox(QFontMetricsF(font, painter.device()), box, flags, item.text);
  if (clip) {
    painter.save();
    painter.setClipRect(box, Qt::IntersectClip);
  }
  painter.setFont(font);
  painter.setPen(item.style.color);
  painter.drawText(box, flags, item.text);
  if (clip)
    painter.restore();
}

void PaintItem(QPainter &painter, const LineItem &item, const Scale &s) {
  painter.setPen(MakePen(item.style, s));
  painter.drawLine(s(item.from), s(item.to));
}

void PaintItem(QPainter &painter, const RectItem &item, const Scale &s) {
  const QRectF r = s(item.rect);
  if (item.fill.isValid())
    painter.fillRect(r, item.fill);
  if (item.hasBorder) {
    painter.setPen(MakePen(item.border, s));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(r);
  }
}

void PaintItem(QPainter &painter, const PictureItem &item, const Scale &s) {
  if (!item.picture)
    return;
  const PagePicture &pic = *item.picture;
  QRectF target = item.rect;
  if (item.fit == PictureFit::Center && !pic.sizeMm.isEmpty()) {
    target.setSize(pic.sizeMm);
    target.moveCenter(item.rect.center());
  }
  painter.save();
  painter.setClipRect(s(item.rect), Qt::IntersectClip);
  if (pic.metafile)
    pic.metafile->Draw(painter, s(target));
  else
    painter.drawImage(s(target), pic.image);
  painter.restore();
}

// The PDF writer compresses every page with a compressor of its own, whose buffers it frees at the
// page's end; freed at the top of the heap they are given back to the system, to be asked for and
// faulted in again for the next page. A heap that keeps that much spares the run that churn.
void KeepHeapBetweenPages() {
#ifdef __GLIBC__
  static const bool kept = [] { return mallopt(M_TRIM_THRESHOLD, 64 << 20) == 1; }();
  (void)kept;
#endif
}

QPageLayout LayoutOf(const Page &page) {
  return QPageLayout(QPageSize(QPageSize::A4),
                     page.orientation == PageOrientation::Portrait ? QPageLayout::Portrait
                                                                   : QPageLayout::Landscape,
                     QMarginsF(0, 0, 0, 0));
}

} // namespace

void PaintPage(QPainter &painter, const Page &page, double dpiX, double dpiY) {
  const Scale s{dpiX / kMmPerInch, dpiY / kMmPerInch};
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, true);
  painter.setRenderHint(QPainter::TextAntialiasing, true);
  painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
  for (const PageItem &item : page.items)
    std::visit([&](const auto &it) { PaintItem(painter, it, s); }, item);
  painter.restore();
}

QImage RenderPageImage(const Page &page, double dpi) {
  const QSizeF mm = page.sizeMm();
  QImage image(int(mm.width() * dpi / kMmPerInch + 0.5), int(mm.height() * dpi / kMmPerInch + 0.5),
               QImage::Format_RGB32);
  const int dpm = int(dpi / kMmPerInch * 1000 + 0.5);
  image.setDotsPerMeterX(dpm);
  image.setDotsPerMeterY(dpm);
  image.fill(Qt::white);
  QPainter painter(&image);
  PaintPage(painter, page, dpi, dpi);
  return image;
}

void WritePdfFile(const PageDocument &document, const QString &path, int copies) {
  KeepHeapBetweenPages();
  QSaveFile file(path);
  const QString failure = QStringLiteral("Nie można zapisać pliku: ") + path;
  if (!file.open(QIODevice::WriteOnly))
    throw Error(failure, file.errorString());
  {
    QPdfWriter writer(&file);
    writer.setResolution(int(kPdfDpi));
    writer.setTitle(document.title);
    writer.setCreator(QStringLiteral("RIzuvodiz"));
    if (!document.pages.empty())
      writer.setPageLayout(LayoutOf(document.pages.front()));
    QPainter painter;
    if (!painter.begin(&writer))
      throw Error(failure);
    bool first = true;
    for (int copy = 0; copy < std::max(copies, 1); ++copy) {
      for (const Page &page : document.pages) {
        if (!first) {
          writer.setPageLayout(LayoutOf(page));
          writer.newPage();
        }
        first = false;
        PaintPage(painter, page, writer.resolution(), writer.resolution());
      }
    }
    painter.end();
  }
  if (!file.commit())
    throw Error(failure, file.errorString());
}

} // namespace dz
