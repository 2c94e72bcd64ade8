/*
 * Reads a picture file whole, decodes it as a metafile or a raster image and works out its natural
 * size in millimetres. The cache stores a picture only after loading succeeded, so a path that
 * threw is tried again. Its key is the path as given: two spellings of one file are read twice.
 */
#include "printing/page_pictures.h"

#include "platform/error.h"
#include "platform/wmf_player.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>

namespace dz {

std::shared_ptr<const PagePicture> LoadPagePicture(const QString &path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    throw Error(QStringLiteral("Nie można otworzyć pliku: ") + path, file.errorString());
  const QByteArray bytes = file.readAll();
  auto picture = std::make_shared<PagePicture>();
  picture->path = path;
  // The content counts as well as the name: a file starting with these bytes is a metafile under
  // any extension, one without them only when named .wmf.
  const bool placeable = bytes.startsWith(QByteArray::fromHex("d7cdc69a"));
  if (placeable || path.endsWith(QStringLiteral(".wmf"), Qt::CaseInsensitive)) {
    auto metafile = std::make_shared<WmfPicture>(WmfPicture::FromBytes(bytes, path));
    const QSizeF inches = metafile->SizeInches();
    if (!inches.isEmpty())
      picture->sizeMm = inches * kMmPerInch;
    picture->metafile = std::move(metafile);
    return picture;
  }
  QBuffer buffer;
  buffer.setData(bytes);
  QImageReader reader(&buffer);
  // A damaged header must not make the reader allocate without bound.
  reader.setAllocationLimit(256);
  picture->image = reader.read();
  if (picture->image.isNull())
    throw Error(QStringLiteral("Nieprawidłowy plik obrazu: ") + path, reader.errorString());
  const QImage &image = picture->image;
  // 300 pixels at 11811 dots per metre make 25.4 mm; without a resolution the size stays empty.
  if (image.dotsPerMeterX() > 0 && image.dotsPerMeterY() > 0)
    picture->sizeMm = QSizeF(image.width() * 1000.0 / image.dotsPerMeterX(),
                             image.height() * 1000.0 / image.dotsPerMeterY());
  return picture;
}

std::shared_ptr<const PagePicture> PictureCache::Load(const QString &path) {
  auto it = pictures_.constFind(path);
  if (it != pictures_.constEnd())
    return *it;
  auto picture = LoadPagePicture(path);
  pictures_.insert(path, picture);
  return picture;
}

} // namespace dz
