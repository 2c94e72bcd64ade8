// Fitting a picture into a box on a window (the firm's logo on the main window), and the small
// drawn pictures of kinds of forms.
#pragma once

#include <QIcon>
#include <QPixmap>

class QColor;

class QLabel;

namespace dz {

// Shows the picture in the image control at the size FitImageSize gives for the box; the control
// keeps its position.
void FitImageInBox(QLabel *image, const QPixmap &picture, int boxWidth, int boxHeight);

// A 16 × 16 picture of a form with a coloured band and a letter, for a kind the desktop's icon
// theme has no picture of.
QIcon FormCardIcon(const QColor &band, const QString &letter);

} // namespace dz
