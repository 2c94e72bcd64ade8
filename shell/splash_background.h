// Rules of the start-up window and of the background picture it becomes: which picture is shown,
// how the contrast setting becomes the window's opacity, and which edition pictures appear.
#pragma once

#include <QString>

namespace dz {

// The alpha value (0..255) a "Kontrast" setting gives when the background is loaded, or -1 for an
// opaque window: 0 and below, and 64 and above, are opaque; otherwise 4 * c - 1.
int BackgroundAlphaForContrast(int contrast);
// The alpha value the settings dialog's OK applies for a track-bar position: above 63 opaque (-1),
// below 1 fully transparent (0), otherwise 4 * p - 1.
int BackgroundAlphaForTrackBar(int position);

// The background picture: the user's "Pulpit" picture when set and present, else the database's
// BIN\Tlo.png, else BIN\Tlo.bmp; empty when none exists. Names are found regardless of letter case.
QString ChooseBackgroundPicture(const QString &userPicture, const QString &databaseDir);
// The database's standard picture alone (BIN\Tlo.png, else BIN\Tlo.bmp); empty when neither exists.
QString StandardBackgroundPicture(const QString &databaseDir);
// The picture that replaces the start-up picture at the first idle: "tlo.png", else "tlo.bmp" of
// the program folder; empty when neither exists.
QString ProgramBackgroundPicture(const QString &programDir);
// The start-up picture "Logo.bmp" of the program folder; empty when absent.
QString StartupLogoPicture(const QString &programDir);

// Which of the hidden edition pictures the start-up window shows for "Inne"/"WersjaDla".
struct EditionPictures {
  bool first = false;
  bool second = false;
  bool sponsor = false;
};
EditionPictures EditionPicturesFor(int wersjaDla);

} // namespace dz
