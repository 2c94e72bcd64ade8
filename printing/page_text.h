// Fonts and text measurement of the printed pages. Hinting is off, so a text is as wide on the
// preview, in a PDF file and on paper as when a layout measured it.
#pragma once

#include "printing/page_items.h"

#include <QFont>

namespace dz {

QFont PageQFont(const PageFont &font);
// Width of one line of text and the height of a line, in millimetres.
double TextWidthMm(const QString &text, const PageFont &font);
double LineHeightMm(const PageFont &font);

} // namespace dz
