// The pictures of the printed transfer-order forms, drawn by the project itself as metafiles: the
// empty forms of an ordinary transfer, a tax payment and the three social-insurance periods, and
// the side strips naming each copy. The build writes every variant into the seed folder's IMAGES;
// a new database gets them there and an opened one gets those it lacks. Full print finds them by
// the form's colour and shade.
#pragma once

#include <QByteArray>
#include <QColor>
#include <QString>
#include <QStringList>

namespace dz {

// A form picture's size in design units (1/96 inch): it fills a part from 46 units in; a side
// strip's size.
inline constexpr int kFormPictureWidth = 566, kFormPictureHeight = 397;
inline constexpr int kStripWidth = 20, kStripHeight = 250;
// The part's height the picture is stretched to: 105.5 mm in design units.
inline constexpr double kFullPartHeightUnits = 105.5 / 25.4 * 96.0;

// The colour of the form's letters and lines: "czarny" a grey of the shade (0 lightest, 3 black),
// any other colour a red of it (3 as deep as 2). Shades outside 0-3 are taken as the nearest.
QColor FormColor(const QString &kolorFormularza, int odcien);

// The file name of a picture: "<shade>_<name>_b.wmf" for "czarny", else "<shade>_<name>_r.wmf" with
// a shade of 3 made 2.
QString FormPictureFileName(const QString &kolorFormularza, int odcien, const QString &name);

// The 13 picture names and the 91 files of every colour and shade.
const QStringList &FormPictureNames();
QStringList AllFormPictureFiles();

// One picture drawn as a metafile: name one of FormPictureNames, red or grey, shade 0-3.
QByteArray DrawFormPicture(const QString &name, bool red, int shade);

// Writes every picture into a folder (made when missing), replacing what is there. Raises dz::Error
// naming the file that could not be written.
void WriteFormPictures(const QString &folder);

} // namespace dz
