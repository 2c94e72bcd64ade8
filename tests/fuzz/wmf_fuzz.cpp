// Form pictures (.wmf) from the database folder: any bytes are refused with the typed error or read
// and then drawn on an image, as the preview draws them, without a crash, a hang or a read past an end.
#include "platform/error.h"
#include "platform/wmf_player.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <cstdint>

using namespace dz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  // Drawing text needs the font database of a GUI application (offscreen in tools/fuzz.sh).
  static int argc = 1;
  static char name[] = "fuzz_wmf";
  static char *argv[] = {name, nullptr};
  static QGuiApplication app(argc, argv);
  const QByteArray input(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
  try {
    const WmfPicture pic = WmfPicture::FromBytes(input, QStringLiteral("FUZZ.WMF"));
    // The preview's page at a small zoom and a form's frame on it.
    QImage image(160, 120, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.scale(0.8, 0.8);
    pic.Draw(painter, QRectF(5, 5, 180, 130));
  } catch (const Error &) {
  }
  return 0;
}
