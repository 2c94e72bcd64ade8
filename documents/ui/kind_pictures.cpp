/*
 * Chooses an icon by data kind, where the lettered card passed to fromTheme is built on each call
 * and used only if the theme lacks the icon; an unlisted kind gives a null icon.
 */
#include "documents/ui/kind_pictures.h"

#include "foundation/ui/image_fit.h"

#include <QColor>

namespace dz {

QIcon DataKindPicture(int kind) {
  switch (kind) {
  case 2:
    return QIcon::fromTheme(QStringLiteral("go-home"),
                            FormCardIcon(QColor(120, 80, 20), QStringLiteral("F")));
  case 8:
    return QIcon::fromTheme(QStringLiteral("mail-send"),
                            FormCardIcon(QColor(0, 70, 160), QStringLiteral("P")));
  case 37:
    return QIcon::fromTheme(QStringLiteral("x-office-address-book"),
                            FormCardIcon(QColor(0, 120, 60), QStringLiteral("K")));
  default:
    return {};
  }
}

} // namespace dz
