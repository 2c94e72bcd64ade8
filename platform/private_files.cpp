/*
 * Sets the process's creation mask and the modes of existing paths so that others get no access.
 */
#include "platform/private_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <sys/stat.h>

namespace dz {

unsigned RestrictNewFilesToOwnerAndGroup() {
  // S_IRWXO is 007 and replaces the whole mask: a file asked for with 0666 becomes 0660.
  return unsigned(::umask(S_IRWXO));
}

void RestoreNewFileMask(unsigned mask) {
  ::umask(mode_t(mask));
}

void ClosePathToOthers(const QString &path) {
  const QByteArray name = QFile::encodeName(path);
  struct stat st {};
  // lstat does not follow links, so a symbolic link and its target are both left alone.
  if (::lstat(name.constData(), &st) != 0 || S_ISLNK(st.st_mode))
    return;
  // The special bits of a folder are kept: 02755 becomes 02770.
  if (S_ISDIR(st.st_mode))
    ::chmod(name.constData(), (st.st_mode & 07000) | 0770);
  else if (S_ISREG(st.st_mode))
    ::chmod(name.constData(), 0660);
}

bool MakePrivateFolder(const QString &folder) {
  if (folder.isEmpty())
    return false;
  // The folders still missing, outermost last.
  QStringList missing;
  QString path = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
  // Collected before mkpath, after which nothing would be missing. The second test stops the climb
  // at the root, which is its own parent.
  while (!QFileInfo::exists(path) && QFileInfo(path).absolutePath() != path) {
    missing << path;
    path = QFileInfo(path).absolutePath();
  }
  if (!QDir().mkpath(folder))
    return false;
  ClosePathToOthers(folder);
  for (const QString &made : missing)
    ClosePathToOthers(made);
  return true;
}

} // namespace dz
