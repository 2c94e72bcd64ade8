#include "printing/page_render.h"

#include "platform/error.h"
#include "platform/wmf_player.h"
#include "printing/page_text.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <algorithm>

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

void PaintItem(QPainter &painter, const TextItem &item, const Scale &s) {
  if (item.text.isEmpty())
    return;
  painter.save();
  const QRectF box = s(item.box);
  if (item.style.sizing == TextSizing::Clip)
    painter.setClipRect(box, Qt::IntersectClip);
  painter.setFont(PageQFont(item.style.font));
  painter.setPen(item.style.color);
  // An auto-sized box is exactly as wide as the text: never let a rounding wrap or cut it.
  int flags = Alignment(item.style);
  if (item.style.sizing == TextSizing::AutoSize)
    flags |= Qt::TextDontClip;
  painter.drawText(box, flags, item.text);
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
