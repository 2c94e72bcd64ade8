// Pictures of the printed pages, read once per run: a metafile through our own player, any other
// file as a raster image. Reading happens while a run is composed, so a missing or damaged picture
// stops the run before a page is sent anywhere.
#pragma once

#include "printing/page_items.h"

#include <QHash>

namespace dz {

// Reads a picture. A missing file raises dz::Error "Nie można otworzyć pliku: " + path (the reason
// in the detail); a file that is no readable picture "Nieprawidłowy plik obrazu: " + path.
std::shared_ptr<const PagePicture> LoadPagePicture(const QString &path);

// The pictures of one run: each file is read once, however many pages show it.
class PictureCache {
public:
  std::shared_ptr<const PagePicture> Load(const QString &path);

private:
  QHash<QString, std::shared_ptr<const PagePicture>> pictures_;
};

} // namespace dz
