/*
 * Turns contrast values into window opacity and picks picture files by trying candidates in a
 * fixed order. The picture functions go through ExistingFile, so each answers with a path that was
 * found as a file or with an empty string.
 */
#include "shell/splash_background.h"

#include "foundation/paths.h"

#include <QDir>
#include <QFileInfo>

namespace dz {

int BackgroundAlphaForContrast(int contrast) {
  if (contrast <= 0 || contrast >= 64)
    return -1;
  // Contrast 1 gives 3 and 63 gives 251, so the result stays inside the alpha range.
  return 4 * contrast - 1;
}

int BackgroundAlphaForTrackBar(int position) {
  if (position > 63)
    return -1;
  // Here the low end differs from BackgroundAlphaForContrast: position 0 gives 0, while contrast 0
  // gives -1.
  if (position < 1)
    return 0;
  return 4 * position - 1;
}

namespace {

QString ExistingFile(const QString &path) {
  if (path.isEmpty())
    return {};
  const std::optional<QString> found = FindExistingPathNoCase(QDir::toNativeSeparators(path));
  // A folder that happens to bear the name does not count as a picture.
  return found && QFileInfo(*found).isFile() ? QDir::toNativeSeparators(*found) : QString();
}

QString InFolder(const QString &dir, const QString &name) {
  return QDir::toNativeSeparators(QDir(dir).filePath(name));
}

} // namespace

QString StandardBackgroundPicture(const QString &databaseDir) {
  if (databaseDir.isEmpty())
    return {};
  const QString bin = InFolder(databaseDir, QStringLiteral("BIN"));
  QString found = ExistingFile(InFolder(bin, QStringLiteral("Tlo.png")));
  if (found.isEmpty())
    found = ExistingFile(InFolder(bin, QStringLiteral("Tlo.bmp")));
  return found;
}

QString ChooseBackgroundPicture(const QString &userPicture, const QString &databaseDir) {
  // A picture that is set but no longer there falls back to the database's, just like an unset
  // one.
  const QString own = ExistingFile(userPicture);
  return own.isEmpty() ? StandardBackgroundPicture(databaseDir) : own;
}

QString ProgramBackgroundPicture(const QString &programDir) {
  QString found = ExistingFile(InFolder(programDir, QStringLiteral("tlo.png")));
  if (found.isEmpty())
    found = ExistingFile(InFolder(programDir, QStringLiteral("tlo.bmp")));
  return found;
}

QString StartupLogoPicture(const QString &programDir) {
  return ExistingFile(InFolder(programDir, QStringLiteral("Logo.bmp")));
}

EditionPictures EditionPicturesFor(int wersjaDla) {
  switch (wersjaDla) {
  case 1:
    return {true, false, false};
  case 2:
    return {false, true, false};
  // Value 3 shows the first picture together with the sponsor's; values outside 1 to 3 show none.
  case 3:
    return {true, false, true};
  default:
    return {};
  }
}

} // namespace dz
