#include "documents/ui/kind_pictures.h"

#include <QColor>
#include <QFont>
#include <QPainter>
#include <QPixmap>

namespace dz {

namespace {

// A 16 × 16 card with a coloured band and the kind's letter.
QIcon Card(const QColor &band, const QString &letter) {
  QPixmap p(16, 16);
  p.fill(Qt::transparent);
  QPainter g(&p);
  g.setPen(QColor(90, 90, 90));
  g.setBrush(Qt::white);
  g.drawRect(1, 1, 13, 13);
  g.fillRect(2, 2, 12, 5, band);
  g.setPen(QColor(150, 150, 150));
  g.drawLine(3, 10, 12, 10);
  g.drawLine(3, 12, 12, 12);
  QFont f;
  f.setPixelSize(8);
  f.setBold(true);
  g.setFont(f);
  g.setPen(Qt::white);
  g.drawText(QRect(2, 1, 12, 7), Qt::AlignCenter, letter);
  g.end();
  return QIcon(p);
}

} // namespace

QIcon DataKindPicture(int kind) {
  switch (kind) {
  case 2:
    return QIcon::fromTheme(QStringLiteral("go-home"), Card(QColor(120, 80, 20), QStringLiteral("F")));
  case 8:
    return QIcon::fromTheme(QStringLiteral("mail-send"), Card(QColor(0, 70, 160), QStringLiteral("P")));
  case 37:
    return QIcon::fromTheme(QStringLiteral("x-office-address-book"),
                            Card(QColor(0, 120, 60), QStringLiteral("K")));
  default:
    return {};
  }
}

} // namespace dz
