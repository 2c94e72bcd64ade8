// Pictures of the printed forms kept in the database's IMAGES folder. Earlier versions installed
// them into BIN; at every start the main window moves such leftovers to IMAGES, one group of forms
// at a time, each group recognised by a marker file.
#pragma once

#include <QString>
#include <QStringList>

namespace dz {

struct FormPictureGroup {
  QString marker; // a name pattern: the group is there when any file in BIN matches it
  QString mask;   // the group's files
};

// The groups in the order they are moved.
const QList<FormPictureGroup> &FormPictureGroups();

// Copies every present group's files from bin to images and then deletes them from bin. A group
// whose copy fails keeps its files in bin (nothing is lost; the next start tries again); the
// failures' texts are returned.
QStringList MoveFormPictures(const QString &binDir, const QString &imagesDir);

// Copies the pictures of the seed folder's IMAGES that imagesDir lacks (names in any letter case),
// making imagesDir when missing. A picture already there is never replaced: users may keep their
// own. The failures' texts are returned.
QStringList AddMissingFormPictures(const QString &seedDir, const QString &imagesDir);

} // namespace dz
