/*
 * Builds the fonts of the printout and measures text with them in millimetres, on a tiny image
 * that serves only to carry the resolution.
 */
#include "printing/page_text.h"

#include <QFontMetricsF>
#include <QImage>

namespace dz {

namespace {

constexpr double kMeasureDpi = 1200;

// A device of the printers' resolution, so that measured widths are those of the printed text.
const QImage &MeasureDevice() {
  static const QImage device = [] {
    QImage image(1, 1, QImage::Format_RGB32);
    const int dpm = int(kMeasureDpi / kMmPerInch * 1000 + 0.5);
    image.setDotsPerMeterX(dpm);
    image.setDotsPerMeterY(dpm);
    return image;
  }();
  return device;
}

} // namespace

QFont PageQFont(const PageFont &font) {
  QFont f(font.family);
  f.setPointSizeF(font.pointSize);
  f.setBold(font.bold);
  f.setItalic(font.italic);
  // Hinting would fit glyphs to the pixel grid, so that widths measured at one resolution would
  // not hold at another.
  f.setHintingPreference(QFont::PreferNoHinting);
  f.setKerning(false);
  return f;
}

double TextWidthMm(const QString &text, const PageFont &font) {
  const QFontMetricsF fm(PageQFont(font), &MeasureDevice());
  // From device pixels to millimetres: an advance of 600 at 1200 dpi is 12.7 mm.
  return fm.horizontalAdvance(text) * kMmPerInch / kMeasureDpi;
}

double LineHeightMm(const PageFont &font) {
  const QFontMetricsF fm(PageQFont(font), &MeasureDevice());
  return fm.height() * kMmPerInch / kMeasureDpi;
}

} // namespace dz
