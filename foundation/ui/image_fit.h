// Fitting a picture into a box on a window (the firm's logo on the main window).
#pragma once

#include <QPixmap>

class QLabel;

namespace dz {

// Shows the picture in the image control at the size FitImageSize gives for the box; the control
// keeps its position.
void FitImageInBox(QLabel *image, const QPixmap &picture, int boxWidth, int boxHeight);

} // namespace dz
