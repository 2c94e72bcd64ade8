#include "printing/page_render.h"

#include "platform/error.h"
#include "platform/wmf_player.h"
#include "printing/page_text.h"

#include <QFontMetricsF>
#include <QGlyphRun>
#include <QPageLayout>
#include <QPageSize>
#include <QPaintEngine>
#include <QPainter>
#include <QPdfWriter>
#include <QRawFont>
#include <QSaveFile>
#include <algorithm>
#include <climits>
#include <map>
#include <optional>
#include <tuple>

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

// Whether the text's ink lies well inside its box where drawText puts one line of it, so that a
// clip to the box would cut nothing: each clip costs the PDF a state of its own. The width is
// measured only where the alignment or a possible wrap needs it (measuring shapes the text).
bool InkInsideBox(const QFontMetricsF &fm, const QRectF &box, int flags, const QString &text) {
  constexpr double kMarginPx = 2;
  if (fm.height() > box.height() || text.contains(QLatin1Char('\n')) || text.contains(QChar::LineSeparator))
    return false; // more than a line
  double x = box.left();
  if (flags & (Qt::AlignHCenter | Qt::AlignRight | Qt::TextWordWrap)) {
    const double advance = text.size() == 1 ? fm.horizontalAdvance(text[0]) : fm.horizontalAdvance(text);
    if (advance > box.width() - 2 * kMarginPx)
      return false; // may wrap
    if (flags & Qt::AlignHCenter)
      x = box.left() + (box.width() - advance) / 2;
    else if (flags & Qt::AlignRight)
      x = box.right() - advance;
  }
  double baseline = box.top() + fm.ascent();
  if (flags & Qt::AlignVCenter)
    baseline = box.top() + (box.height() - fm.height()) / 2 + fm.ascent();
  else if (flags & Qt::AlignBottom)
    baseline = box.bottom() - fm.descent();
  const QRectF ink = fm.tightBoundingRect(text).translated(x, baseline);
  return box.adjusted(kMarginPx, kMarginPx, -kMarginPx, -kMarginPx).contains(ink);
}

// Where drawText puts the baseline of a text in a box: asked of drawText itself, on a device that
// only notes the place of each text it is given.
class BaselineEngine : public QPaintEngine {
public:
  BaselineEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}
  bool begin(QPaintDevice *) override { return true; }
  bool end() override { return true; }
  void updateState(const QPaintEngineState &) override {}
  void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override {}
  void drawTextItem(const QPointF &p, const QTextItem &) override {
    at = p;
    ++items;
  }
  Type type() const override { return QPaintEngine::User; }
  QPointF at;
  int items = 0;
};

class BaselineDevice : public QPaintDevice {
public:
  explicit BaselineDevice(int dpi) : dpi_(dpi) {}
  QPaintEngine *paintEngine() const override { return &engine_; }
  const BaselineEngine &engine() const { return engine_; }

protected:
  int metric(PaintDeviceMetric m) const override {
    constexpr int kSide = 1 << 20;
    switch (m) {
    case PdmDpiX:
    case PdmDpiY:
    case PdmPhysicalDpiX:
    case PdmPhysicalDpiY:
      return dpi_;
    case PdmWidth:
    case PdmHeight:
      return kSide;
    case PdmWidthMM:
    case PdmHeightMM:
      return int(kSide * kMmPerInch / dpi_);
    case PdmDepth:
      return 32;
    case PdmNumColors:
      return INT_MAX;
    case PdmDevicePixelRatio:
      return 1;
    case PdmDevicePixelRatioScaled:
      return int(devicePixelRatioFScale());
    default:
      return 0;
    }
  }

private:
  int dpi_;
  mutable BaselineEngine engine_;
};

// The baseline of one character drawn in a box of this size at the box's top-left corner; no value
// when drawText splits it (a character from a fallback font).
std::optional<QPointF> BaselineInBox(const PageFont &font, int dpi, int flags, QChar ch, const QSizeF &size) {
  using Key = std::tuple<QString, double, bool, bool, int, int, char16_t, double, double>;
  thread_local std::map<Key, std::optional<QPointF>> known;
  const Key key{font.family, font.pointSize, font.bold,    font.italic,  dpi,
                flags,       ch.unicode(),   size.width(), size.height()};
  auto it = known.find(key);
  if (it != known.end())
    return it->second;
  BaselineDevice device(dpi);
  QPainter painter(&device);
  painter.setFont(PageQFont(font));
  painter.drawText(QRectF(QPointF(), size), flags, QString(ch));
  painter.end();
  std::optional<QPointF> at;
  if (device.engine().items == 1)
    at = device.engine().at;
  return known.emplace(key, at).first->second;
}

// Characters in boxes (a form's grid) go to a PDF as one run of glyphs while their font and colour
// stay, each where drawText would put it: the PDF writer makes every drawText a text block of its
// own, with its state, and compresses it all.
class BoxRuns {
public:
  explicit BoxRuns(QPainter &painter) : painter_(painter), dpi_(painter.device()->logicalDpiY()) {}

  // Takes a single character that needs no clip into the run; false leaves the item to drawText.
  bool Take(const TextItem &item, const QRectF &box, int flags) {
    if (item.text.size() != 1 || (flags & Qt::TextWordWrap)) {
      Flush();
      return false;
    }
    if (!(item.style.font == font_) || item.style.color != color_ || !raw_.isValid()) {
      Flush();
      font_ = item.style.font;
      color_ = item.style.color;
      raw_ = QRawFont::fromFont(QFont(PageQFont(font_), painter_.device()));
    }
    const QList<quint32> glyph = raw_.glyphIndexesForString(item.text);
    const std::optional<QPointF> at = BaselineInBox(font_, dpi_, flags, item.text[0], box.size());
    if (glyph.size() != 1 || glyph[0] == 0 || !at) {
      Flush();
      return false;
    }
    glyphs_.append(glyph[0]);
    positions_.append(box.topLeft() + *at);
    return true;
  }

  void Flush() {
    if (glyphs_.isEmpty())
      return;
    QGlyphRun run;
    run.setRawFont(raw_);
    run.setGlyphIndexes(glyphs_);
    run.setPositions(positions_);
    painter_.setPen(color_);
    painter_.drawGlyphRun(QPointF(), run);
    glyphs_.clear();
    positions_.clear();
  }

private:
  QPainter &painter_;
  int dpi_;
  PageFont font_;
  QColor color_;
  QRawFont raw_;
  QList<quint32> glyphs_;
  QList<QPointF> positions_;
};

void PaintItem(QPainter &painter, const TextItem &item, const Scale &s, BoxRuns *runs = nullptr) {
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
  if (runs) {
    if (!clip && runs->Take(item, box, flags))
      return;
    runs->Flush();
  }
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
  // A picture stretched over its box stays inside it (a metafile clips itself to its target).
  const bool clip = target != item.rect;
  if (clip) {
    painter.save();
    painter.setClipRect(s(item.rect), Qt::IntersectClip);
  }
  if (pic.metafile)
    pic.metafile->Draw(painter, s(target));
  else
    painter.drawImage(s(target), pic.image);
  if (clip)
    painter.restore();
}

// The PDF writer compresses every page with a compressor of its own, whose buffers it frees at the
// page's end; freed at the top of the heap they are given back to the system, to be asked for and
// faulted in again for the next page. A heap that keeps that much spares the run that churn.
void KeepHeapBetweenPages() {
#ifdef __GLIBC__
  // Fixing the trim threshold also fixes the size above which blocks are mapped one by one: the
  // writer's buffers of a page (16 MB with their growth) stay below it, at the largest allowed.
  static const bool kept = [] {
    return mallopt(M_MMAP_THRESHOLD, 32 << 20) == 1 && mallopt(M_TRIM_THRESHOLD, 64 << 20) == 1;
  }();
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
  std::optional<BoxRuns> runs;
  if (painter.paintEngine() && painter.paintEngine()->type() == QPaintEngine::Pdf)
    runs.emplace(painter);
  for (const PageItem &item : page.items) {
    if (const auto *text = std::get_if<TextItem>(&item)) {
      PaintItem(painter, *text, s, runs ? &*runs : nullptr);
      continue;
    }
    if (runs)
      runs->Flush();
    std::visit([&](const auto &it) { PaintItem(painter, it, s); }, item);
  }
  if (runs)
    runs->Flush();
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
