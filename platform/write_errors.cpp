/*
 * Turns errno values into Polish reasons and picks the exception a failed write ends in.
 * ThrowWriteFailure is where the parts meet: IsNoSpaceError judges the errno, DiskHasNoRoom asks
 * the disk when the errno tells too little, and the result is a DiskFullError or a plain Error
 * with SystemErrorText as its detail. No state is kept.
 */
#include "platform/write_errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <sys/statvfs.h>

namespace dz {

QString NoSpaceText(const QString &where) {
  return where.isEmpty() ? QStringLiteral("Brak miejsca na dysku")
                         : QStringLiteral("Brak miejsca na dysku: ") + QDir::toNativeSeparators(where);
}

// The base is built before where_, so NoSpaceText still reads where before it is moved from.
DiskFullError::DiskFullError(QString where, QString detail)
    : Error(NoSpaceText(where), detail.isEmpty() ? SystemErrorText(ENOSPC) : std::move(detail)),
      where_(std::move(where)) {}

QString SystemErrorText(int err) {
  switch (err) {
  case 0:
    return QStringLiteral("nieznana przyczyna");
  case ENOENT:
    return QStringLiteral("brak zbioru lub katalogu");
  case EACCES:
  case EPERM:
    return QStringLiteral("brak dostępu");
  case ENOSPC:
    return QStringLiteral("brak miejsca na dysku");
  case EDQUOT:
    return QStringLiteral("wyczerpany przydział miejsca na dysku");
  case EFBIG:
    return QStringLiteral("zbiór przekracza dopuszczalną wielkość");
  case EROFS:
    return QStringLiteral("dysk tylko do odczytu");
  case EIO:
    return QStringLiteral("błąd wejścia-wyjścia dysku");
  case EWOULDBLOCK:
    return QStringLiteral("zbiór jest używany przez inny program");
  case EISDIR:
    return QStringLiteral("to jest katalog");
  case EEXIST:
    return QStringLiteral("zbiór już istnieje");
  case ENOTEMPTY:
    return QStringLiteral("katalog nie jest pusty");
  case ENOTDIR:
    return QStringLiteral("część ścieżki nie jest katalogiem");
  case ENAMETOOLONG:
    return QStringLiteral("zbyt długa nazwa");
  case ELOOP:
    return QStringLiteral("zapętlone dowiązania");
  case EXDEV:
    return QStringLiteral("zbiór na innym dysku");
  case EBUSY:
  case ETXTBSY:
    return QStringLiteral("zbiór jest zajęty");
  case EMFILE:
  case ENFILE:
    return QStringLiteral("zbyt wiele otwartych zbiorów");
  case ENOMEM:
    return QStringLiteral("brak pamięci");
  default:
    return QStringLiteral("błąd systemu nr %1").arg(err);
  }
}

bool IsNoSpaceError(int err) {
  return err == ENOSPC || err == EDQUOT || err == EFBIG;
}

bool DiskHasNoRoom(const QString &fileOrFolder) {
  // Climbs to the nearest existing folder, since the file may never have been created:
  // /mnt/a/b.dat gives /mnt/a. The root ends the climb.
  QString p = QDir::cleanPath(QFileInfo(fileOrFolder).absoluteFilePath());
  while (!QFileInfo(p).isDir() && p != QLatin1String("/"))
    p = QFileInfo(p).absolutePath();
  struct statvfs st {};
  // f_bavail leaves out the blocks reserved for root. With 4096-byte fragments 15 free ones (61440
  // bytes) count as no room, 16 (65536) do not. A failed query counts as room.
  if (::statvfs(QFile::encodeName(p).constData(), &st) != 0)
    return false;
  // A few blocks may stay free when a write of more than they hold has failed.
  return qint64(st.f_bavail) * qint64(st.f_frsize) < 64 * 1024;
}

// An EIO on a full disk thus ends as DiskFullError with the ENOSPC text, while EACCES never asks
// the disk.
void ThrowWriteFailure(const QString &text, const QString &file, int err) {
  // Where the system's answer got lost on its way, the disk itself tells.
  if (IsNoSpaceError(err) || ((err == 0 || err == EIO) && DiskHasNoRoom(file)))
    throw DiskFullError(file, IsNoSpaceError(err) ? SystemErrorText(err) : QString());
  throw Error(text, SystemErrorText(err));
}

} // namespace dz
