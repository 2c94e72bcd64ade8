// The one renderer of the display list: paints a page with QPainter on any device whose origin is
// the sheet's top-left corner (a printer in full-page mode, a PDF writer, the preview, an image).
// Millimetres become device pixels by the device's resolution, so the same page lands at the same
// place on every device.
#pragma once

#include "printing/page_items.h"

class QPainter;

namespace dz {

// Paints the page's items; dpiX and dpiY are the device's resolution.
void PaintPage(QPainter &painter, const Page &page, double dpiX, double dpiY);

// The page as a picture of the given resolution on white paper.
QImage RenderPageImage(const Page &page, double dpi);

// Writes the document `copies` times over (collated) into a PDF file with its fonts embedded. The
// file appears whole or not at all; a failure raises dz::Error "Nie można zapisać pliku: " + path.
void WritePdfFile(const PageDocument &document, const QString &path, int copies = 1);

} // namespace dz
