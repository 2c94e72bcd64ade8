/*
 * Fits a picture into a label within a box, and paints a 16 by 16 card icon with a coloured band
 * and a letter.
 */
#include "foundation/ui/image_fit.h"

#include "foundation/system_helpers.h"

#include <QColor>
#include <QFont>
#include <QLabel>
#include <QPainter>

namespace dz {

void FitImageInBox(QLabel *image, const QPixmap &picture, int boxWidth, int boxHeight) {
  const QSize size = FitImageSize(picture.size(), boxWidth, boxHeight);
  image->setScaledContents(true);
  image->setPixmap(picture);
  // A computed width of 0 keeps the label's present width; the height is taken as computed.
  image->resize(size.width() > 0 ? size.width() : image->width(), size.height());
}

QIcon FormCardIcon(const QColor &band, const QString &letter) {
  QPixmap p(16, 16);
  p.fill(Qt::transparent);
  QPainter g(&p);
  g.setPen(QColor(90, 90, 90));
  g.setBrush(Qt::white);
  g.drawRect(1, 1, 13, 13);
  g.fillRect(2, 2, 12, 4, band);
  g.setPen(QColor(150, 150, 150));
  g.drawLine(3, 9, 12, 9);
  g.drawLine(3, 12, 12, 12);
  QFont f;
  f.setPixelSize(8);
  f.setBold(true);
  g.setFont(f);
  g.setPen(Qt::white);
  g.drawText(QRect(2, 1, 12, 6), Qt::AlignCenter, letter);
  // Painting must end before the pixmap is handed to the icon.
  g.end();
  return QIcon(p);
}

} // namespace dz
