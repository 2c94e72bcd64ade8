// File, folder and disk routines. Paths are native; the earlier versions' drive letters and
// "\\server" forms are still understood where a stored path may carry them.
#include "foundation/files.h"
#include "foundation/replace_question.h"

#include "foundation/messages.h"
#include "foundation/paths.h"
#include "foundation/polish_text.h"
#include "foundation/progress.h"
#include "foundation/progvars.h"
#include "foundation/system_errors.h"
#include "foundation/version.h"
#include "platform/error.h"
#include "platform/write_errors.h"
#include "platform/zip_archive.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace dz {

namespace {

const QString kCopyBroken = QStringLiteral("Kopiowanie przerwane przez użytkownika");
// A read that brings fewer bytes than this marks the end of the source in CopyFileSpanned, so the
// reads there must ask for exactly this size.
constexpr int kSpanBuffer = 32768;

QByteArray Native(const QString &path) {
  return QFile::encodeName(path);
}

bool IsSep(QChar c) {
  return c == QLatin1Char('/') || c == QLatin1Char('\\');
}

} // namespace

QString SystemErrorReason(int err) {
  return SystemErrorText(err);
}

// Tests the right to write by really creating a file, since permission bits tell nothing of a full
// or read-only disk. mkstemp puts the drawn name into the array itself, so the array must be
// writable, and the later unlink uses that changed name. Returns 0 on success, else the errno of
// the failed creation.
int FolderWriteError(const QString &folder) {
  QByteArray name = Native(QDir(folder).filePath(QStringLiteral(".zapis-XXXXXX")));
  const int fd = ::mkstemp(name.data());
  if (fd < 0)
    return errno;
  ::close(fd);
  ::unlink(name.constData());
  return 0;
}

namespace {

QString Reason(int err) {
  return SystemErrorReason(err);
}

// Two sources can ask for a stop: the caller's own progress object, which may be null, and the
// shared progress state.
bool BreakSeen(TProgress *progress) {
  return (progress && progress->BreakRequested) || ProgressBreakRequested();
}

void Advance(TProgress *progress, int64_t counter) {
  if (progress)
    progress->SetPosition(counter);
}

// Either slash separates. "a/b.txt" gives "a", "/x" keeps its root and gives "/", and a bare name
// gives ".", so the result is never empty.
QString FolderOf(const QString &path) {
  for (qsizetype i = path.size() - 1; i >= 0; --i)
    if (IsSep(path[i]))
      return path.left(i == 0 ? 1 : i);
  return QStringLiteral(".");
}

// A path that ends in a separator has an empty name.
QString NameOf(const QString &path) {
  for (qsizetype i = path.size() - 1; i >= 0; --i)
    if (IsSep(path[i]))
      return path.mid(i + 1);
  return path;
}

QString Join(const QString &folder, const QString &name) {
  if (folder.isEmpty())
    return name;
  return IsSep(folder.back()) ? folder + name : folder + QDir::separator() + name;
}

// Finds an existing folder without regard to letter case.
QString FindFolder(const QString &folder) {
  // An existing folder is taken as given, so the slower search runs only for paths that fail as
  // written. The search starts at "/", hence mid(1) to drop the leading slash. When nothing fits,
  // the argument comes back unchanged and a listing of it is simply empty.
  if (folder.isEmpty() || QFileInfo(folder).isDir())
    return folder;
  const QString clean = QDir::cleanPath(QFileInfo(NativePath(folder)).absoluteFilePath());
  const std::optional<QString> found = FindPathNoCase(QStringLiteral("/"), clean.mid(1));
  return found.has_value() ? *found : folder;
}

// Each pattern is translated to a regular expression once per thread and then reused. The anchors
// make it cover the whole name, and letter case is ignored. With "*.*", the name "README" fails
// the first match, then passes the second try as "README.".
bool MatchesPattern(const QString &name, const QString &pattern) {
  static thread_local QHash<QString, QRegularExpression> cache;
  auto it = cache.find(pattern);
  if (it == cache.end()) {
    // Only "*" and "?" are wildcards; everything else, brackets included, stands for itself.
    QString rx = QStringLiteral("\\A");
    for (QChar c : pattern) {
      if (c == QLatin1Char('*'))
        rx += QStringLiteral(".*");
      else if (c == QLatin1Char('?'))
        rx += QLatin1Char('.');
      else
        rx += QRegularExpression::escape(QString(c));
    }
    rx += QStringLiteral("\\z");
    it = cache.insert(pattern, QRegularExpression(rx, QRegularExpression::CaseInsensitiveOption |
                                                          QRegularExpression::DotMatchesEverythingOption));
  }
  if (it->match(name).hasMatch())
    return true;
  // "*.*" and "x.*" take names without an extension, as they always did.
  return pattern.endsWith(QLatin1String(".*")) && !name.contains(QLatin1Char('.')) &&
         it->match(name + QLatin1Char('.')).hasMatch();
}

// Lists the mask's entries; files only unless withFolders.
QStringList ListEntries(const QString &mask, bool withFolders) {
  // Wildcards count only in the last part of the mask; the folder part is a plain path, found
  // without regard to case. Subfolders are not searched. The results carry the folder as it is
  // really spelled on disk, so callers can open them directly.
  const QString folder = FindFolder(FolderOf(mask));
  const QString pattern = NameOf(mask);
  QDir::Filters filters = QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;
  if (withFolders)
    filters |= QDir::Dirs;
  QStringList result;
  const QStringList entries = QDir(folder).entryList(filters, QDir::Name);
  for (const QString &entry : entries)
    if (MatchesPattern(entry, pattern))
      result << Join(folder, entry);
  return result;
}

// This is a plain substring search, so callers wrap the item in the list's own delimiters. Without
// them "AB" would be found inside "XAB"; as ";AB." it needs a whole entry of that form.
bool InList(const QString &list, const QString &item) {
  return LowerCasePL(list).contains(LowerCasePL(item));
}

bool IsNetworkPath(const QString &path) {
  return path.size() >= 2 && IsSep(path[0]) && IsSep(path[1]);
}

// The mask follows the rule of MatchesPattern, so a file called just "disk", in any letter case,
// goes as well.
void DeleteMarkers(const QString &root) {
  for (const QString &file : ListEntries(Join(root, QStringLiteral("disk.*")), false))
    QFile::remove(file);
}

// The value is stored as two bytes, low byte first: 300 becomes 0x2C, 0x01. CopyFileSpanned writes
// the volume's own number while the set goes on and 0 on its last volume.
bool WriteMarker(const QString &root, int n, int value) {
  QFile f(Join(root, QStringLiteral("disk.%1").arg(n)));
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
    return false;
  const char bytes[2] = {char(value & 0xFF), char((value >> 8) & 0xFF)};
  return f.write(bytes, 2) == 2 && f.flush();
}

// No value means that the marker is absent or cannot be opened; the caller then asks for another
// volume or ends the set. The lookup goes through ListEntries, so the marker's letter case does
// not matter.
std::optional<int> ReadMarker(const QString &root, int n) {
  const QStringList found = ListEntries(Join(root, QStringLiteral("disk.%1").arg(n)), false);
  if (found.isEmpty())
    return std::nullopt;
  QFile f(found.front());
  if (!f.open(QIODevice::ReadOnly))
    return std::nullopt;
  const QByteArray b = f.read(2);
  // A marker cut short reads as 0, which is the same as the mark of the last volume.
  if (b.size() < 2)
    return 0;
  return int(uchar(b[0])) | int(uchar(b[1])) << 8;
}

// Whether a directory entry is a mount point (its device differs from its parent's).
bool IsMountPoint(const QString &path) {
  struct stat self {
  }, parent{};
  if (::lstat(Native(path).constData(), &self) != 0)
    return false;
  const QString up = QDir::cleanPath(path + QStringLiteral("/.."));
  if (::lstat(Native(up).constData(), &parent) != 0)
    return false;
  // The root folder is its own parent, so there the devices agree and the equal inode numbers give
  // it away. When either lstat fails, the path counts as no mount point.
  return self.st_dev != parent.st_dev || self.st_ino == parent.st_ino;
}

// Climbs until something exists, ending at "/" at the latest. It lets the free space and file
// system queries take a target folder that has not been created yet.
QString ExistingAncestor(const QString &path) {
  QString p = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
  while (!QFileInfo::exists(p) && p != QLatin1String("/"))
    p = QDir::cleanPath(p + QStringLiteral("/.."));
  return p;
}

// The system's disks: statvfs for free space, removable volumes from the mount table.
class SystemDiskInfo : public DiskInfo {
public:
  std::optional<int64_t> FreeBytes(const QString &folder) override {
    struct statvfs st {};
    if (::statvfs(Native(ExistingAncestor(folder)).constData(), &st) != 0)
      return std::nullopt;
    // f_bavail counts the blocks open to ordinary users, without the reserve kept for root, and
    // f_frsize is the unit it is counted in.
    return int64_t(st.f_bavail) * int64_t(st.f_frsize);
  }
  QStringList RemovableRoots() override {
    QStringList roots;
    QFile mounts(QStringLiteral("/proc/self/mounts"));
    if (!mounts.open(QIODevice::ReadOnly))
      return roots;
    for (const QByteArray &line : mounts.readAll().split('\n')) {
      // A line of the mount table starts with the device and the mount point, separated by a
      // space. Entries without a /dev/ device, such as proc or tmpfs, are passed over.
      const QList<QByteArray> parts = line.split(' ');
      if (parts.size() < 2 || !parts[0].startsWith("/dev/"))
        continue;
      QString dev = QString::fromLocal8Bit(parts[0].mid(5));
      // A partition's removable flag is its disk's: sdb1 -> sdb.
      QString sys = QStringLiteral("/sys/class/block/%1").arg(dev);
      // The class entry is a link to the device's real folder, and a partition's real folder lies
      // inside that of its disk. Hence the link is resolved first and only then is the parent
      // taken.
      if (QFileInfo::exists(sys + QStringLiteral("/partition")))
        sys = QFileInfo(QFileInfo(sys).canonicalFilePath() + QStringLiteral("/..")).canonicalFilePath();
      QFile flag(sys + QStringLiteral("/removable"));
      // The mount table writes a space within a path as \040, so it is turned back before the path
      // can be used.
      if (flag.open(QIODevice::ReadOnly) && flag.readAll().trimmed() == "1")
        roots << QString::fromLocal8Bit(parts[1]).replace(QStringLiteral("\\040"), QStringLiteral(" "));
    }
    return roots;
  }
};

SystemDiskInfo g_systemDisks;
// Null selects g_systemDisks. The pointer is borrowed: whoever installs an object through
// SetDiskInfo keeps it alive until it is replaced.
DiskInfo *g_disks = nullptr;
int g_screenDpi = 96;

// A rename is an entry in the folder, so the folder itself must be synced for the new name to
// survive a power failure. Failures are ignored, because the file is already in place by then.
void SyncFolderOfPath(const QString &path) {
  const int fd =
      ::open(Native(QFileInfo(path).absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
}

// Opens the target of a spanned copy for writing from its start.
void OpenSpanTarget(QFile &target, const QString &path) {
  // OpenFileChecked does not truncate, so resize(0) drops the old content, and does so only once
  // the exclusive lock is held. The quiet mode suppresses the error box; the failure is raised
  // here instead.
  if (!OpenFileChecked(target, path, true, FileMode::WriteExclusive) || !target.resize(0))
    throw Error(QStringLiteral("Błąd otwarcia zbioru: %1").arg(path));
}

void CopyOne(const QString &source, const QString &target) {
  // QFile::copy refuses to write over an existing file, so the old target has to go first.
  if (QFileInfo::exists(target) && !QFile::remove(target))
    throw Error(QStringLiteral("Błąd kopiowania pliku: %1").arg(NameOf(source)), Reason(errno));
  QFile in(source);
  if (!in.copy(target))
    throw Error(QStringLiteral("Błąd kopiowania pliku: %1").arg(NameOf(source)), in.errorString());
}

} // namespace

// ---- Opening, renaming, deleting ------------------------------------------------------------

bool OpenFileChecked(QFile &file, const QString &path, bool quiet, FileMode mode) {
  // With quiet set a failure comes back as false. Without it a failure shows the box and throws,
  // so a caller that does not ask for quiet need not test the result.
  const QString text = OpenFileQuiet(file, path, mode);
  if (text.isEmpty())
    return true;
  if (quiet)
    return false;
  ErrorMsg(text, true, QStringLiteral("Błąd"));
  throw Error(text);
}

QString OpenFileQuiet(QFile &file, const QString &path, FileMode mode) {
  // Returns an empty string on success and the error text otherwise, with no box and no exception.
  // The file is opened through a system descriptor so that the lock can be taken before Qt gets
  // hold of it.
  file.close();
  int flags = O_CLOEXEC;
  QIODevice::OpenMode qmode;
  switch (mode) {
  case FileMode::ReadShared:
    flags |= O_RDONLY;
    qmode = QIODevice::ReadOnly;
    break;
  case FileMode::WriteShared:
  case FileMode::WriteExclusive:
    // There is no O_TRUNC: the file may be in use by another process, and its content must stand
    // until the lock is won. A caller that wants an empty file shortens it afterwards.
    flags |= O_WRONLY | O_CREAT;
    qmode = QIODevice::WriteOnly; // an open descriptor is never truncated by Qt
    break;
  default:
    flags |= O_RDWR | O_CREAT;
    qmode = QIODevice::ReadWrite;
    break;
  }
  // The lock is taken without waiting, so a file held elsewhere in a conflicting mode is an error
  // at once. Shared openings get along with each other, even two writing ones. The lock binds only
  // programs that also use flock, and it ends when the file is closed.
  const bool exclusive = mode == FileMode::WriteExclusive || mode == FileMode::ReadWriteExclusive;
  int err = 0;
  int fd = ::open(Native(path).constData(), flags, 0644);
  if (fd < 0) {
    err = errno;
  } else if (::flock(fd, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0) {
    err = errno;
    ::close(fd);
    fd = -1;
  } else if (!file.open(fd, qmode, QFileDevice::AutoCloseHandle)) {
    err = EIO;
    ::close(fd);
    // From here on -1 stands for any failure, and err holds its reason. The descriptor was closed
    // by hand because the QFile did not take it over.
    fd = -1;
  }
  if (fd >= 0) {
    file.seek(0);
    return {};
  }
  return QStringLiteral("Błąd otwarcia zbioru: %1 (%2)").arg(path, Reason(err));
}

// Makes the target's folders, clears the target, then renames. The link test is needed besides
// exists(), which follows a link and so answers false for one whose destination is gone.
void RenameFileChecked(const QString &oldPath, const QString &newPath) {
  ForceFileDirs(newPath);
  if (QFileInfo::exists(newPath) || QFileInfo(newPath).isSymLink())
    DeleteFileChecked(newPath);
  int err = 0;
  if (::rename(Native(oldPath).constData(), Native(newPath).constData()) != 0) {
    err = errno;
    // Another file system: copy, then remove the original only when the copy is whole.
    if (err == EXDEV) {
      err = QFile::copy(oldPath, newPath) ? 0 : EIO;
      // If the original cannot be removed, the fresh copy is deleted again, so that the file ends
      // up in its old place and not in both.
      if (err == 0 && ::unlink(Native(oldPath).constData()) != 0) {
        err = errno;
        QFile::remove(newPath);
      }
    }
  }
  if (err == 0)
    return;
  const QString text = QStringLiteral("Błąd zmiany nazwy zbioru: %1 (%2)").arg(oldPath, Reason(err));
  ErrorMsg(text, true, QStringLiteral("Błąd"));
  throw Error(text);
}

// A missing file is an error here, so callers check first or work from a listing. For a link,
// unlink removes the link and leaves its destination alone; folders are refused by the system.
void DeleteFileChecked(const QString &path) {
  if (::unlink(Native(path).constData()) != 0)
    throw Error(QStringLiteral("Nie można skasować zbioru %1").arg(path), Reason(errno));
}

// The mask takes hidden files and names without an extension too, while subfolders stay. The first
// file that cannot be deleted ends the loop with an exception, leaving the rest in place.
void DeleteAllFilesInDir(const QString &folder) {
  for (const QString &file : ListEntries(Join(folder, QStringLiteral("*.*")), false))
    DeleteFileChecked(file);
}

void DeleteFilesExcept(const QString &mask, const QString &keptName, const QString &excludedBaseNames) {
  for (const QString &file : ListEntries(mask, false)) {
    const QString name = NameOf(file);
    if (!keptName.isEmpty() && name.toLower() == keptName.toLower())
      continue;
    // The list holds base names, each between a semicolon and a dot. For the file "abc.db" the
    // item is ";abc.", which is found in ";ABC.;XYZ.", so the file stays whatever its extension.
    // An empty list excludes nothing.
    if (!excludedBaseNames.isEmpty() &&
        InList(excludedBaseNames, QLatin1Char(';') + ExtractFileNameNoExt(name) + QLatin1Char('.')))
      continue;
    DeleteFileChecked(file);
  }
}

// Returns true without a question when there is no file to replace. The second button is the
// default one, so a hasty Enter does not overwrite anything.
bool ConfirmReplaceFile(const QString &path) {
  const QFileInfo info(path);
  if (!info.exists() || info.isDir())
    return true;
  const QString text = QStringLiteral("Plik %1 z dnia %2 już istnieje. Zastąpić go?")
                           .arg(QDir::toNativeSeparators(info.absoluteFilePath()),
                                info.lastModified().toString(QStringLiteral("dd-MM-yyyy HH:mm")));
  return ConfirmMsg(text, MbYesNo + MbDefButton2) == IdYes;
}

void ForceFileDirs(const QString &filePath) {
  const QString folder = FolderOf(filePath);
  if (!folder.isEmpty() && !QFileInfo(folder).isDir())
    ForceDirs(folder);
}

// Creates missing parents first by calling itself: for "/a/b/c" it makes "/a", then "/a/b", then
// "/a/b/c". The climb ends at an existing folder, at "/", which is stripped to an empty string, or
// at ".".
void ForceDirs(const QString &folder) {
  const QString f = StripTrailingBackslash(folder);
  if (f.isEmpty() || QFileInfo(f).isDir())
    return;
  const QString parent = FolderOf(f);
  if (parent != f && parent != QLatin1String("."))
    ForceDirs(parent);
  // EEXIST is accepted because another process may have created the folder between the test above
  // and this call.
  if (::mkdir(Native(f).constData(), 0777) != 0 && errno != EEXIST)
    throw Error(QStringLiteral("Błąd utworzenia katalogu (%1)").arg(f), Reason(errno));
}

// ---- Paths ---------------------------------------------------------------------------------

QString StripTrailingBackslash(const QString &path) {
  qsizetype n = path.size();
  while (n > 0 && IsSep(path[n - 1]))
    --n;
  return path.left(n);
}

QString ExtractRootDir(const QString &path) {
  // Three forms are told apart: "c:\dir\x" gives "c:\", "\\server\share\x" gives
  // "\\server\share\", and a local path gives its mount point. Each result ends in a separator.
  if (path.size() >= 2 && path[1] == QLatin1Char(':') && path[0].isLetter())
    return path.left(2) + QLatin1Char('\\');
  if (IsNetworkPath(path)) {
    int seps = 0;
    // The first two separators open the path, the third follows the server and the fourth follows
    // the share, so the cut comes just after the fourth. A path with fewer gets its own kind of
    // separator appended.
    for (qsizetype i = 0; i < path.size(); ++i)
      if (IsSep(path[i]) && ++seps == 4)
        return path.left(i + 1);
    return path + path[0];
  }
  // A local path: the mount point of the disk that holds it.
  QString p = ExistingAncestor(path);
  while (p != QLatin1String("/") && !IsMountPoint(p))
    p = QDir::cleanPath(p + QStringLiteral("/.."));
  return p == QLatin1String("/") ? p : p + QLatin1Char('/');
}

QString ExtractFileNameNoExt(const QString &path) {
  const QString name = NameOf(path);
  // The last dot decides: "a.tar.gz" gives "a.tar", and a name whose only dot comes first gives an
  // empty string.
  const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
  return dot < 0 ? name : name.left(dot);
}

bool SamePath(const QString &a, const QString &b) {
  // An existing path is compared with its links resolved. A missing one has no canonical form, so
  // its cleaned absolute form is used. Upper-casing makes paths that differ only in letter case
  // count as the same.
  auto norm = [](const QString &p) {
    QFileInfo info(p);
    const QString canonical = info.canonicalFilePath();
    return (canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical).toUpper();
  };
  return norm(a) == norm(b);
}

bool IsLocalPath(const QString &path) {
  // The double-slash form is recognised by its text, without asking the system.
  if (IsNetworkPath(path))
    return false;
  struct statfs st {};
  // When the file system cannot be queried, the path is taken as local.
  if (::statfs(Native(ExistingAncestor(path)).constData(), &st) != 0)
    return true;
  switch (static_cast<unsigned long>(st.f_type)) {
  case 0x6969UL:     // NFS
  case 0x517BUL:     // SMB
  case 0xFF534D42UL: // CIFS
  case 0xFE534D42UL: // SMB2
  // FUSE reports one type for all its file systems, so any such mount counts as not local,
  // whatever lies behind it.
  case 0x65735546UL: // FUSE
  case 0x73757245UL: // Coda
  case 0x5346414FUL: // AFS
  case 0x01021997UL: // 9P
  case 0x00C36400UL: // Ceph
    return false;
  default:
    return true;
  }
}

int64_t GetFileSizeByName(const QString &path) {
  QFileInfo info(path);
  // A missing file, a folder and an empty file all give 0, so the result cannot serve as a test of
  // existence.
  return info.isFile() ? info.size() : 0;
}

QStringList ListMask(const QString &mask) {
  return ListEntries(mask, false);
}

int CountFiles(const QString &mask) {
  return int(ListEntries(mask, false).size());
}

int64_t SumFileSizes(const QString &mask, const QString &excludedBaseNames) {
  int64_t sum = 0;
  for (const QString &file : ListEntries(mask, false)) {
    // The list has the same form as in DeleteFilesExcept, so one list can serve both the sum and
    // the deletion.
    if (!excludedBaseNames.isEmpty() &&
        InList(excludedBaseNames, QLatin1Char(';') + ExtractFileNameNoExt(file) + QLatin1Char('.')))
      continue;
    sum += QFileInfo(file).size();
  }
  return sum;
}

int64_t GetSystemVolumeSerial() {
  // The first eight hexadecimal digits of the machine id make a 32-bit number. If a file cannot be
  // read or does not start with such digits, the next one is tried. The last resort is a hash of
  // the host name, which changes when the machine is renamed.
  for (const char *path : {"/etc/machine-id", "/var/lib/dbus/machine-id"}) {
    QFile f(QString::fromLatin1(path));
    if (!f.open(QIODevice::ReadOnly))
      continue;
    bool ok = false;
    const uint32_t serial = f.read(8).toUInt(&ok, 16);
    if (ok)
      return serial;
  }
  return int64_t(qHash(QSysInfo::machineHostName()) & 0xFFFFFFFFu);
}

// ---- Free space ----------------------------------------------------------------------------

DiskInfo *SetDiskInfo(DiskInfo *info) {
  // Handing back the former object lets the caller restore it later; passing null returns to the
  // system's disks.
  DiskInfo *previous = g_disks;
  g_disks = info;
  return previous;
}

DiskInfo &CurrentDiskInfo() {
  return g_disks ? *g_disks : g_systemDisks;
}

QString FormatSizeNumber(double value) {
  // Rounding to tenths comes before the split, so a carry reaches the whole part: 9.96 becomes 10
  // and not 9 with ten tenths. 1234.56 becomes 1234.6, then the groups of three and the decimal
  // comma give "1 234,6".
  const double rounded = std::round(value * 10.0) / 10.0;
  const int64_t whole = int64_t(std::floor(rounded));
  const int tenth = int(std::llround((rounded - double(whole)) * 10.0));
  QString digits = QString::number(whole);
  for (qsizetype i = digits.size() - 3; i > 0 && digits[i - 1].isDigit(); i -= 3)
    digits.insert(i, QLatin1Char(' '));
  return tenth == 0 ? digits : digits + QLatin1Char(',') + QString::number(tenth);
}

bool CheckDiskFreeSpace(QString &message, const QString &folder, bool raise, int unit, int64_t need) {
  message.clear();
  const std::optional<int64_t> known = CurrentDiskInfo().FreeBytes(folder);
  // With raise set, unknown free space does not stop the caller: the result is true and message
  // carries a warning. Without raise, unknown space counts as 0 bytes, so a positive need fails. A
  // plain shortage leaves message empty.
  if (!known && raise) {
    message = QStringLiteral("Nie można określić ilości wolnego miejsca w katalogu %1").arg(folder);
    return true;
  }
  const int64_t free = known.value_or(0);
  if (unit == FreeSpaceBytes) {
    if (free >= need)
      return true;
    if (raise)
      throw Error(
          QStringLiteral("Za mało miejsca na dysku %1\r\npowinno być przynajmniej %2 a jest %3 bajtów")
              .arg(folder, FormatSizeNumber(double(need)), FormatSizeNumber(double(free))));
    return false;
  }
  if (unit == FreeSpaceMegabytes) {
    // In this mode need is itself in megabytes. With 5767168 bytes free, freeMb is 5.5, so a need
    // of 5 passes and a need of 6 fails.
    const double freeMb = double(free) / 1048576.0;
    if (double(need) <= freeMb)
      return true;
    if (raise)
      throw Error(QStringLiteral("Za mało miejsca na dysku %1\r\npowinno być przynajmniej %2 MB a jest %3 MB")
                      .arg(ExtractRootDir(folder), FormatSizeNumber(double(need)), FormatSizeNumber(freeMb)));
    return false;
  }
  // Any other unit ends here as a refusal, without an exception even when raise is set.
  return false;
}

QString RemovableRootOf(const QString &path) {
  const QString abs = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
  QString best;
  // The longest fitting root wins, so a volume mounted inside another one is found correctly. The
  // added slash keeps "/media/usb1" from claiming "/media/usb10/x". An empty result means that the
  // path is on no removable volume.
  for (const QString &root : CurrentDiskInfo().RemovableRoots()) {
    const QString r = QDir::cleanPath(QFileInfo(root).absoluteFilePath());
    if ((abs == r || abs.startsWith(r == QLatin1String("/") ? r : r + QLatin1Char('/'))) &&
        r.size() > best.size())
      best = r;
  }
  return best;
}

// ---- Copies --------------------------------------------------------------------------------

void CopyFileSpanned(const QString &source, const QString &target, bool follow, int64_t expected,
                     int64_t &counter, TProgress *progress) {
  // The inner loop moves one buffer at a time and changes the target volume when it is full; the
  // outer loop goes from one source volume to the next. The two splits are independent: n numbers
  // the target volumes and m the source ones. The counter is the caller's running total and is
  // added to, not reset.
  ForceFileDirs(target);
  // Volume markers belong to removable volumes; a hard disk's root is left alone.
  const QString targetRoot = IsNetworkPath(target) ? QString() : RemovableRootOf(target);
  const QString sourceRoot = RemovableRootOf(source);
  if (!targetRoot.isEmpty())
    DeleteMarkers(targetRoot);
  // On a fixed disk the copy is written beside the target under a hidden name and renamed over it
  // once whole, so a failure or a kill keeps the file that was there. A diskette set is rewritten
  // diskette by diskette, where there is no room for both.
  const bool spanning = !targetRoot.isEmpty();
  const QString writing =
      spanning ? target
               : Join(FolderOf(target), QLatin1Char('.') + NameOf(target) + QStringLiteral(".czesc"));
  if (spanning && QFileInfo::exists(target))
    DeleteFileChecked(target);
  // Removes the unfinished hidden file on every exit by exception. It refers to writing, which is
  // declared before it and so outlives it. The files in and out are declared after it, so they are
  // closed before the removal runs. A spanned set is left as it stands.
  struct DropUnfinished {
    const QString &path;
    bool armed;
    ~DropUnfinished() {
      if (armed)
        ::unlink(QFile::encodeName(path).constData());
    }
  } dropUnfinished{writing, !spanning};
  int n = 1, m = 1;

  QByteArray buffer(kSpanBuffer, Qt::Uninitialized);
  QFile in, out;
  OpenFileChecked(in, source, false, FileMode::ReadShared);
  for (;;) {
    for (;;) {
      if (BreakSeen(progress))
        throw Error(kCopyBroken);
      // The target is opened on the first pass and stays open while source volumes change, so that
      // their pieces join into one file.
      if (!out.isOpen())
        OpenSpanTarget(out, writing);
      const qint64 got = in.read(buffer.data(), kSpanBuffer);
      if (got < 0)
        throw Error(QStringLiteral("Błąd odczytu zbioru: %1").arg(source), in.errorString());
      // Asked again after the read, which may take long on slow media, so that a stop is noticed
      // before a question about the next volume appears.
      if (BreakSeen(progress))
        throw Error(kCopyBroken);
      QString message;
      // Space is checked before the write so that a buffer goes whole onto one volume and is not
      // split between two. Besides the buffer, 4096 bytes must remain free. Free space that cannot
      // be determined counts as none here.
      if (!CheckDiskFreeSpace(message, FolderOf(target), false, FreeSpaceBytes, got + 4096)) {
        out.close();
        if (targetRoot.isEmpty())
          throw Error(QStringLiteral("Na dysku jest za mało miejsca (%1)").arg(target));
        DeleteMarkers(targetRoot);
        // A marker with a non-zero value says that the set continues. If disk.1 holds 1, the
        // reader waits for disk.2; if disk.2 holds 0, the set ends there.
        WriteMarker(targetRoot, n, n);
        ++n;
        if (ConfirmMsg(QStringLiteral("Włóż dyskietkę docelową nr %1 i naciśnij 'OK' aby kontynuować").arg(n),
                       MbOkCancel) != IdOk)
          throw Error(kCopyBroken);
        ForceFileDirs(target);
        DeleteMarkers(targetRoot);
        // The new volume is marked as continued from the start. The value turns to 0 only after
        // the whole copy has succeeded, so an interrupted set does not look complete.
        WriteMarker(targetRoot, n, n);
        if (QFileInfo::exists(target))
          DeleteFileChecked(target);
        OpenSpanTarget(out, target);
        // The same buffer goes onto the new volume.
        if (!CheckDiskFreeSpace(message, FolderOf(target), false, FreeSpaceBytes, got))
          throw Error(QStringLiteral("Na dysku jest za mało miejsca (%1)").arg(target));
      }
      if (out.write(buffer.constData(), got) != got)
        ThrowWriteFailure(QStringLiteral("Błąd zapisu zbioru: %1").arg(target), writing, errno);
      counter += got;
      Advance(progress, counter);
      // A short read ends this source piece. A file of exactly 65536 bytes takes three reads, the
      // last bringing 0 bytes and writing nothing.
      if (got < kSpanBuffer)
        break;
    }
    in.close();
    // An expected size of 0 means unknown, and then the markers alone decide where the set ends.
    // Otherwise the running total is compared, so bytes counted before this call are included.
    if (!follow || (expected != 0 && counter >= expected) || sourceRoot.isEmpty())
      break;
    const std::optional<int> c = ReadMarker(sourceRoot, m);
    if (!c || *c == 0)
      break;
    // Repeats the question until the volume carrying the next marker is in the drive; a wrong
    // volume just brings the question back.
    while (!ReadMarker(sourceRoot, *c + 1)) {
      if (ConfirmMsg(
              QStringLiteral("Włóż dyskietkę źródłową nr %1 i naciśnij 'OK' aby kontynuować").arg(*c + 1),
              MbOkCancel) != IdOk)
        throw Error(kCopyBroken);
    }
    m = *c + 1;
    OpenFileChecked(in, source, false, FileMode::ReadShared);
  }
  // The data must reach the disk before the rename. In the other order a power failure could leave
  // the final name on an incomplete file, with the earlier one already gone.
  if (!out.flush() || (!spanning && ::fsync(out.handle()) != 0))
    ThrowWriteFailure(QStringLiteral("Błąd zapisu zbioru: %1").arg(target), writing, errno);
  out.close();
  if (spanning) {
    WriteMarker(targetRoot, n, 0);
    return;
  }
  // Both names lie in the same folder, so the rename replaces the old file in one step and nobody
  // sees a half-written target.
  if (::rename(Native(writing).constData(), Native(target).constData()) != 0)
    ThrowWriteFailure(QStringLiteral("Błąd zapisu zbioru: %1").arg(target), target, errno);
  dropUnfinished.armed = false;
  SyncFolderOfPath(target);
}

void CopyFilesSpanned(const QString &sourceMask, const QString &target, TProgress *progress,
                      int64_t &counter) {
  // The added "x" makes FolderOf keep a folder that ends in a separator: "kopie/" becomes
  // "kopie/x" and gives "kopie". Without the separator the last part counts as a file name, so
  // "kopie/a" also gives "kopie". The other mask routines below follow the same rule.
  const QString folder = FolderOf(target + QStringLiteral("x"));
  for (const QString &file : ListEntries(sourceMask, false))
    CopyFileSpanned(file, Join(folder, NameOf(file)), false, 0, counter, progress);
}

void CopyFilesByMask(const QString &sourceMask, const QString &target, TProgress *progress,
                     int64_t &counter) {
  const QString folder = FolderOf(target + QStringLiteral("x"));
  // Done before the loop, so the folder is created even when no file fits the mask.
  ForceDirs(folder);
  for (const QString &file : ListEntries(sourceMask, false)) {
    if (BreakSeen(progress))
      throw Error(kCopyBroken);
    CopyOne(file, Join(folder, NameOf(file)));
    counter += QFileInfo(file).size();
    Advance(progress, counter);
  }
  // A stop asked for during the last file still raises, so the caller learns of it although all
  // the files were copied.
  if (BreakSeen(progress))
    throw Error(kCopyBroken);
}

void MoveFilesByMask(const QString &sourceMask, const QString &target, TProgress *progress,
                     const QString &deleteList, const QString &deleteName, int64_t &counter) {
  const QString folder = FolderOf(target + QStringLiteral("x"));
  for (const QString &file : ListEntries(sourceMask, false)) {
    if (BreakSeen(progress))
      throw Error(kCopyBroken);
    const QString name = NameOf(file);
    // The size has to be read now, because the file is gone from this path after the deletion or
    // the move.
    const int64_t size = QFileInfo(file).size();
    // Unlike the lists of base names, deleteList holds whole names between semicolons: "a.db" is
    // looked up as ";a.db;". A file named there or by deleteName is deleted instead of moved, and
    // still counts towards the progress.
    if ((!deleteName.isEmpty() && name.toLower() == deleteName.toLower()) ||
        InList(deleteList, QLatin1Char(';') + name + QLatin1Char(';')))
      DeleteFileChecked(file);
    else
      RenameFileChecked(file, Join(folder, name));
    counter += size;
    Advance(progress, counter);
  }
  if (BreakSeen(progress))
    throw Error(kCopyBroken);
}

bool CopyFilesWithReport(const QString &sourceFolder, const QString &targetFolder, const QString &mask,
                         bool keepExisting, const QString &newBaseName, bool report) {
  const QString source = StripTrailingBackslash(sourceFolder);
  const QString target = StripTrailingBackslash(targetFolder);
  const QStringList entries = ListEntries(Join(source, mask), true);
  // The progress run exists only when a report is wanted; the optional allows it to be ended
  // before the closing message.
  std::optional<ProgressRun> run;
  if (report)
    run.emplace(1, entries.size(), QStringLiteral("Kopiowanie"), false, QStringLiteral("Kopiowanie"));
  QString failure;
  try {
    for (const QString &entry : entries) {
      if (!QFileInfo(entry).isFile())
        continue;
      const QString name = NameOf(entry);
      QString targetName = name;
      // Only the base name is replaced: with "kopia" the file "dane.db" becomes "kopia.db", and a
      // name without a dot becomes plain "kopia".
      if (!newBaseName.isEmpty()) {
        const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
        targetName = newBaseName + (dot < 0 ? QString() : name.mid(dot));
      }
      if (report)
        ProgressStep(QStringLiteral("%1 z %2 do %3").arg(name, source, target));
      // A break stops the loop; the files not copied make it a failure, not a success.
      if (report && ProgressBreakRequested())
        throw Error(kCopyBroken);
      const QString targetPath = Join(target, targetName);
      // A file kept in place is not a failure, so the result can still be true.
      if (QFileInfo::exists(targetPath) && keepExisting)
        continue;
      ForceDirs(target);
      CopyOne(entry, targetPath);
    }
  } catch (const Error &e) {
    // The first error ends the loop. Its text is kept until the progress run is over, and the
    // caller learns of it through the false result, also when no report is shown.
    failure = e.text();
  }
  run.reset();
  if (report) {
    if (failure.isEmpty())
      InfoMsg(QStringLiteral("OK. Wszystkie pliki skopiowane"));
    else
      ErrorMsg(QStringLiteral("Nie wszystkie pliki skopiowane\r\n\r\n") + failure);
  }
  return failure.isEmpty();
}

// ---- Temporary and private folders ---------------------------------------------------------

QString ExpandEnvVar(const QString &name) {
  // An unset variable and an empty one are treated alike, as an error. The name is passed bare,
  // without percent or dollar signs.
  const QByteArray value = qgetenv(name.toLocal8Bit().constData());
  if (value.isEmpty())
    throw Error(QStringLiteral("Nie można określić katalogu tymczasowego"));
  return QFile::decodeName(value);
}

QString RandomLetters() {
  QString letters;
  // Eight letters from A to Y, drawn from the system's random source, so that folder names are
  // hard to predict.
  for (int i = 0; i < 8; ++i)
    letters += QChar(u'A' + QRandomGenerator::system()->bounded(25));
  return letters;
}

namespace {

// <temp>/dezozore-<uid>, ours alone: made 0700, or checked to be our own real folder.
QString UserTempBase() {
  QString temp = qEnvironmentVariable("TMPDIR");
  if (temp.isEmpty())
    temp = QStringLiteral("/tmp");
  const QString base = Join(StripTrailingBackslash(temp), QStringLiteral("dezozore-%1").arg(::getuid()));
  // EEXIST is normal, as later runs share this base folder. The checks below therefore apply to a
  // found folder and a new one alike.
  if (::mkdir(Native(base).constData(), 0700) != 0 && errno != EEXIST)
    return {};
  struct stat st {};
  // lstat does not follow links, so a link planted under this name is refused even if it leads to
  // a proper folder. Any right for group or others also disqualifies it: 0755 & 077 leaves 055. An
  // empty result makes CreateOwnDir fail.
  if (::lstat(Native(base).constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid() ||
      (st.st_mode & 077) != 0)
    return {};
  return base;
}

QString CreateOwnDir(const QString &failureText) {
  const QString base = UserTempBase();
  if (base.isEmpty())
    throw Error(failureText.arg(QStringLiteral("dezozore-%1").arg(::getuid())));
  QString path;
  for (int attempt = 0; attempt < 100; ++attempt) {
    path = Join(base, RandomLetters());
    // mkdir creates and tests in one step, so two runs that draw the same name cannot both get the
    // folder.
    if (::mkdir(Native(path).constData(), 0700) == 0)
      return path;
    if (errno != EEXIST)
      break; // an existing folder is never reused; another name is drawn
  }
  throw Error(failureText.arg(path), Reason(errno));
}

void RemoveOwnDir(const QString &folder) {
  if (folder.isEmpty())
    return;
  try {
    // DeleteDirTree empties the folder but leaves it standing, hence the rmdir after it. Its
    // errors are swallowed, since a leftover folder must not disturb the end of the work.
    DeleteDirTree(folder, folder);
    ::rmdir(Native(folder).constData());
  } catch (const Error &) {
  }
}

void EmptyFolder(const QString &folder) {
  QDir dir(folder);
  // The link test has to accompany every isDir(), which follows links: a link to a folder must be
  // deleted as a link and not entered.
  const QFileInfoList entries =
      dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
  // Files (and links, which are never followed) first, then the subfolders.
  for (const QFileInfo &entry : entries)
    if (entry.isSymLink() || !entry.isDir())
      DeleteFileChecked(entry.filePath());
  for (const QFileInfo &entry : entries) {
    if (entry.isSymLink() || !entry.isDir())
      continue;
    // Another file system mounted inside the tree is not entered. The files of this level are
    // already deleted when this is raised.
    if (IsMountPoint(entry.filePath()))
      throw Error(QStringLiteral("Nie można usunąć katalogu głównego na dysku %1").arg(entry.filePath()));
    EmptyFolder(entry.filePath());
    if (::rmdir(Native(entry.filePath()).constData()) != 0)
      throw Error(QStringLiteral("Nie można usunąć katalogu %1").arg(entry.filePath()), Reason(errno));
  }
}

} // namespace

QString CreateTempDir() {
  return CreateOwnDir(QStringLiteral("Błąd utworzenia katalogu tymczasowego (%1)"));
}

QString CreatePrivateDir() {
  return CreateOwnDir(QStringLiteral("Błąd utworzenia katalogu prywatnego (%1)"));
}

void RemoveTempDir() {
  // The folder comes from the shared program variables, so WorkDir must still hold it when this is
  // called; an empty one does nothing.
  RemoveOwnDir(Vars().WorkDir);
}

void RemovePrivateDir(const QString &folder) {
  RemoveOwnDir(folder);
}

void DeleteDirTree(const QString &folder, const QString &root) {
  // Empties the folder and keeps the folder itself. An empty argument does nothing, while one made
  // only of separators is refused as a root. All checks come before the first deletion.
  const QString path = StripTrailingBackslash(folder);
  if (path.isEmpty() && !folder.isEmpty())
    throw Error(QStringLiteral("Nie można usunąć katalogu głównego na dysku %1").arg(folder));
  if (path.isEmpty())
    return;
  if (path.size() == 2 && path[1] == QLatin1Char(':'))
    throw Error(QStringLiteral("Nie można usunąć katalogu głównego na dysku %1").arg(path.toUpper()));
  const QString lower = path.toLower();
  if (lower == QLatin1String("c:") || lower == QLatin1String("c:\\windows"))
    throw Error(QStringLiteral("Are you crazy?!"));

  QFileInfo info(path);
  // The link must be caught before canonicalFilePath, which would resolve it and lead the deletion
  // to its destination.
  if (info.isSymLink())
    throw Error(QStringLiteral("Nie można usunąć katalogu %1").arg(path), QStringLiteral("dowiązanie"));
  if (!info.isDir())
    return;
  // The remaining checks and the deletion itself use this resolved path, so ".." parts and links
  // higher up in the path cannot disguise the real place.
  const QString real = info.canonicalFilePath();
  if (real == QLatin1String("/") || IsMountPoint(real))
    throw Error(QStringLiteral("Nie można usunąć katalogu głównego na dysku %1").arg(path));
  const QString home = QFileInfo(QDir::homePath()).canonicalFilePath();
  static const char *const systemFolders[] = {"/bin",  "/boot", "/dev", "/etc",   "/lib", "/lib64", "/opt",
                                              "/proc", "/root", "/run", "/sbin",  "/srv", "/sys",   "/usr",
                                              "/var",  "/home", "/tmp", "/media", "/mnt"};
  // Only the listed folders themselves and the home folder are refused. Their subfolders pass, as
  // they must for work folders under /tmp.
  bool system = real == home;
  for (const char *f : systemFolders)
    system = system || real == QLatin1String(f);
  if (system)
    throw Error(QStringLiteral("Are you crazy?!"));
  // The folder must be root or lie below it. The added slash keeps "/a/bc" from passing as part of
  // "/a/b". A root that does not exist has no canonical path, and then everything is refused.
  const QString realRoot = QFileInfo(StripTrailingBackslash(root)).canonicalFilePath();
  if (realRoot.isEmpty() || (real != realRoot && !real.startsWith(realRoot + QLatin1Char('/'))))
    throw Error(QStringLiteral("Nie można usunąć katalogu %1 (leży poza katalogiem %2)").arg(path, root));
  EmptyFolder(real);
}

// ---- Versions, dates, screen, compression --------------------------------------------------

QString GetFileVersion(const QString &path) {
  struct stat given {
  }, self{};
  if (::stat(Native(path).constData(), &given) != 0)
    return {};
  if (::stat("/proc/self/exe", &self) != 0)
    return {};
  // Device and inode together identify a file, so the running program is recognised under any path
  // or link that leads to it. Other files give an empty version.
  if (given.st_dev != self.st_dev || given.st_ino != self.st_ino)
    return {};
  return ProgramFileVersion();
}

QString FileVersionAndDate(const QString &path) {
  const QDateTime when = QFileInfo(path).lastModified();
  // For a file other than the running program the version is empty, so the text starts with the
  // space.
  return GetFileVersion(path) + QLatin1Char(' ') + when.toString(QStringLiteral("dd-MM-yyyy")) +
         QLatin1Char(' ') + when.toString(QStringLiteral("hh:mm:ss"));
}

void CompressFolderSqx(const QString &folder, const QString &archive, const QString &leftOutExtensions) {
  const QString archiveFolder = FolderOf(archive);
  try {
    ForceDirs(archiveFolder);
  } catch (const Error &) {
    throw Error(QStringLiteral("Błąd utworzenia katalogu (%1)").arg(archiveFolder));
  }
  if (QFileInfo::exists(archive) && !QFile::remove(archive))
    throw Error(QStringLiteral("Błąd kompresji archiwum %1").arg(archive),
                QStringLiteral("nie można usunąć poprzedniego archiwum"));
  // The list holds extensions with their dots between semicolons, as in ";.tmp;.bak;", because
  // name.mid(dot) keeps the dot.
  const QString ext = leftOutExtensions.toLower();
  // Listed after the old archive is removed and before the new one is created, so an archive
  // placed in the same folder does not get packed into itself.
  const QStringList entries = ListEntries(Join(StripTrailingBackslash(folder), QStringLiteral("*.*")), true);
  ProgressRun run(1, entries.size(), QStringLiteral("Kompresja archiwum"), false,
                  QStringLiteral("Kompresja archiwum"));
  try {
    // The writer lives inside the try block, so it is destroyed before the handler below removes
    // the archive.
    ZipWriter zip(archive);
    for (const QString &entry : entries) {
      const QString name = NameOf(entry);
      const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
      if (dot >= 0 && ext.contains(QLatin1Char(';') + name.mid(dot).toLower() + QLatin1Char(';')))
        continue;
      ProgressStep(name);
      if (ProgressBreakRequested())
        throw Error(QStringLiteral("Kompresja przerwana przez użytkownika"));
      zip.Add(entry, name);
    }
    // Closed within the try block, so that an error raised while finishing also removes the
    // archive.
    zip.Close();
  } catch (...) {
    // A backup cut short is no backup: it does not stay to be mistaken for one.
    QFile::remove(archive);
    throw;
  }
}

void SetScreenPixelsPerInch(int dpi) {
  g_screenDpi = dpi > 0 ? dpi : 96;
}

int ScaleToScreen(int pixels) {
  return ScaleToScreen(pixels, g_screenDpi);
}

int ScaleToScreen(int pixels, int screenDpi) {
  // 96 dots per inch is the base at which sizes stay unchanged. In the default rounding mode
  // halves go to the even number: at 144 dpi, 3 pixels give 4.5 and so 4, while 5 give 7.5 and so
  // 8.
  return int(std::nearbyint(double(pixels) * double(screenDpi) / 96.0));
}

QDate StrToDateDMY(const QString &text) {
  static const QRegularExpression rx(QStringLiteral("^\\s*(\\d{1,2})-(\\d{1,2})-(\\d{4})\\s*$"));
  const QRegularExpressionMatch m = rx.match(text);
  QDate date;
  if (m.hasMatch())
    date = QDate(m.captured(3).toInt(), m.captured(2).toInt(), m.captured(1).toInt());
  // Text of the wrong form leaves the date null, and an impossible day such as 31-02-2020 makes it
  // invalid, so one test covers both.
  if (!date.isValid())
    throw Error(QStringLiteral("'%1' nie jest poprawną datą").arg(text));
  return date;
}

void SettleAbandonedFolders(const QString &folder, const QString &prefix,
                            const std::function<void(const QString &path)> &settle) {
  const QStringList left = QDir(folder).entryList(QStringList{prefix + QLatin1Char('*')},
                                                  QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
  for (const QString &entry : left) {
    const QString path = JoinPath(folder, entry);
    struct stat st {};
    // The directory filter also lets through links that lead to folders; lstat sees the link
    // itself, so these are skipped.
    if (::lstat(Native(path).constData(), &st) != 0 || !S_ISDIR(st.st_mode))
      continue;
    const int fd = ::open(Native(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
      continue;
    // The lock is tried without waiting, and it is held while settle works on the folder, so a
    // second run doing the same cleanup passes over it. Closing the descriptor gives the lock
    // back.
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) // else a run at work holds it
      settle(path);
    ::close(fd);
  }
}

} // namespace dz
