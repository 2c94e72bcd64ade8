// The pictures of the data kinds that own documents are written for (firms, transfers,
// contractors): the desktop theme's icon where the theme has one, else a small card of the
// program's own, so that a desktop without an icon theme still tells the kinds apart.
#pragma once

#include <QIcon>

namespace dz {

// Kinds 2 (firms), 8 (transfers) and 37 (contractors); no picture for any other kind.
QIcon DataKindPicture(int kind);

} // namespace dz
