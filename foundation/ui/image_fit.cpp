#include "foundation/ui/image_fit.h"

#include "foundation/system_helpers.h"

#include <QLabel>

namespace dz {

void FitImageInBox(QLabel *image, const QPixmap &picture, int boxWidth, int boxHeight) {
  const QSize size = FitImageSize(picture.size(), boxWidth, boxHeight);
  image->setScaledContents(true);
  image->setPixmap(picture);
  image->resize(size.width() > 0 ? size.width() : image->width(), size.height());
}

} // namespace dz
