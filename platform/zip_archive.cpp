/*
 * Writes zip archives through libarchive, split into volumes if asked, puts a finished set in the
 * place of the old one, and reads archives back. ZipWriter hands libarchive the ZipVolumeSink
 * callbacks, which cut the byte stream into files and sync each one. ZipPlaceVolumes then renames
 * the hidden files to their final names, with a list file on the disk marking a set that is
 * complete but not yet in place; ZipVolumes and ReadFirstZipEntry consult that list first.
 * ExtractZip reads the volumes as one seekable stream and fills a staging folder before it touches
 * the target's files.
 */
#include "platform/zip_archive.h"

#include "platform/error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <archive.h>
#include <archive_entry.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace dz {

namespace {

// The text belongs to the archive handle, so it is copied here and has to be fetched before the
// handle is freed.
QString ArchiveText(struct archive *a) {
  const char *text = a ? archive_error_string(a) : nullptr;
  return text ? QString::fromLocal8Bit(text) : QString();
}

// An entry's name, kind and mode, without its data.
ZipEntry DescribedEntry(struct archive_entry *entry) {
  ZipEntry item;
  // libarchive gives null when the name cannot be turned into UTF-8; the raw bytes are then read
  // in the local encoding.
  const char *utf8 = archive_entry_pathname_utf8(entry);
  item.name = utf8 ? QString::fromUtf8(utf8) : QString::fromLocal8Bit(archive_entry_pathname(entry));
  item.folder = archive_entry_filetype(entry) == AE_IFDIR;
  // A hard link refers to another entry for its data, so it does not count as regular, and
  // ExtractZip refuses it.
  item.regular = archive_entry_filetype(entry) == AE_IFREG && archive_entry_hardlink(entry) == nullptr;
  item.permissions = unsigned(archive_entry_perm(entry)) & 0777u;
  // Zip marks a folder by a trailing slash, which AddOne writes too: "dane/" reads back as "dane".
  if (item.name.endsWith(QLatin1Char('/')))
    item.name.chop(1);
  return item;
}

} // namespace

// libarchive calls these with the writer; an exception is kept for the writer to raise after
// libarchive has returned, never thrown through its C frames.
struct ZipVolumeSink {
  // A volume counts as written only once it is on the disk; the first failure's errno is kept.
  static bool SyncAndClose(struct archive *a, ZipWriter *w) {
    const bool synced = ::fsync(w->fd_) == 0;
    // close runs even after a failed fsync and may change errno, so the first error is saved
    // before it. fd_ is cleared either way, which keeps Release from closing the same descriptor
    // twice.
    const int syncErrno = errno;
    const bool closed = ::close(w->fd_) == 0;
    w->fd_ = -1;
    if (synced && closed)
      return true;
    w->errno_ = !synced ? syncErrno : errno;
    archive_set_error(a, w->errno_, "%s", std::strerror(w->errno_));
    return false;
  }
  static int Open(struct archive *, void *data) {
    auto *w = static_cast<ZipWriter *>(data);
    return w->fd_ >= 0 ? ARCHIVE_OK : ARCHIVE_FATAL;
  }
  // Returns length or -1, never a part. With volumeBytes 100, 70 bytes already in the volume and a
  // buffer of 50, the first pass writes 30; the second finds the volume full, syncs it, opens the
  // next and writes 20 there.
  static la_ssize_t Write(struct archive *a, void *data, const void *buffer, size_t length) {
    auto *w = static_cast<ZipWriter *>(data);
    const char *p = static_cast<const char *>(buffer);
    size_t left = length;
    try {
      while (left > 0) {
        // Checked before writing and not after, so a next volume is opened only when there are
        // bytes for it.
        if (w->options_.volumeBytes > 0 && w->inVolume_ >= w->options_.volumeBytes) {
          // A full volume is on the disk before the next begins: the set takes its place by
          // renaming only once every volume is.
          if (!SyncAndClose(a, w))
            return -1;
          // volumes_ holds the first file already, so its size is the next volume's index: 1 for
          // the second file, which ZipVolumeName ends in .001.
          const QString next = w->options_.nextVolume ? w->options_.nextVolume(int(w->volumes_.size()))
                                                      : ZipVolumeName(w->path_, int(w->volumes_.size()));
          w->fd_ =
              ::open(QFile::encodeName(next).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0660);
          if (w->fd_ < 0) {
            w->errno_ = errno;
            archive_set_error(a, w->errno_, "%s: %s", QFile::encodeName(next).constData(),
                              std::strerror(w->errno_));
            return -1;
          }
          w->volumes_ << next;
          w->inVolume_ = 0;
        }
        size_t chunk = left;
        if (w->options_.volumeBytes > 0)
          chunk = std::min<size_t>(chunk, size_t(w->options_.volumeBytes - w->inVolume_));
        const ssize_t n = ::write(w->fd_, p, chunk);
        if (n < 0 && errno == EINTR)
          continue;
        if (n <= 0) {
          // A write that takes nothing sets no errno, so it is reported as a full disk.
          w->errno_ = n < 0 ? errno : ENOSPC;
          archive_set_error(a, w->errno_, "%s", std::strerror(w->errno_));
          return -1;
        }
        p += n;
        left -= size_t(n);
        w->inVolume_ += n;
      }
    } catch (...) {
      // nextVolume is the caller's code and may throw. libarchive just sees a failed write; Fail
      // later rethrows the kept exception in place of a ZipWriteError.
      w->raised_ = std::current_exception();
      archive_set_error(a, ECANCELED, "stopped");
      return -1;
    }
    return la_ssize_t(length);
  }
  static int Close(struct archive *a, void *data) {
    auto *w = static_cast<ZipWriter *>(data);
    // An fd_ of -1 means that an earlier step failed and recorded its errno, so there is nothing
    // left to sync.
    return w->fd_ < 0 || SyncAndClose(a, w) ? ARCHIVE_OK : ARCHIVE_FATAL;
  }
};

// Format, options and passphrase have to be set before archive_write_open2. A constructor that
// throws runs no destructor, so Fail releases the handle and the file itself.
ZipWriter::ZipWriter(const QString &archivePath, const ZipWriteOptions &options)
    : path_(archivePath), options_(options) {
  archive_ = archive_write_new();
  if (!archive_ || archive_write_set_format_zip(archive_) != ARCHIVE_OK)
    Fail(ArchiveText(archive_));
  // No padding after the end of the archive: a reader knows the last volume by its ending.
  archive_write_set_bytes_per_block(archive_, 0);
  // The fastest deflate: archives of a whole database are written while its users wait, and the
  // tables' pages gain little from the slower levels.
  archive_write_set_options(archive_, "zip:compression-level=1");
  // If libarchive refuses the encryption, the writer fails here and does not go on to write an
  // unencrypted archive.
  if (!options_.passphrase.isEmpty() &&
      (archive_write_set_options(archive_, "zip:encryption=aes256") != ARCHIVE_OK ||
       archive_write_set_passphrase(archive_, options_.passphrase.toUtf8().constData()) != ARCHIVE_OK))
    Fail(ArchiveText(archive_));
  // An existing file at this path is emptied at once. To keep an old archive until the new one is
  // complete, the path has to be its ZipHiddenVolume name, moved later by ZipPlaceVolumes.
  fd_ = ::open(QFile::encodeName(path_).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0660);
  if (fd_ < 0) {
    errno_ = errno;
    Fail(QString::fromLocal8Bit(std::strerror(errno_)));
  }
  volumes_ << path_;
  if (archive_write_open2(archive_, this, &ZipVolumeSink::Open, &ZipVolumeSink::Write, &ZipVolumeSink::Close,
                          nullptr) != ARCHIVE_OK)
    Fail(ArchiveText(archive_));
}

ZipWriter::~ZipWriter() {
  Release();
}

void ZipWriter::Release() {
  // The archive goes first: freeing one that is still open makes libarchive close it, which may
  // call the sink's Write and Close and needs fd_. The result of that is dropped, so a writer
  // destroyed without Close() tells nobody of a failure.
  if (archive_) {
    archive_write_free(archive_);
    archive_ = nullptr;
  }
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
}

// Always throws. An exception kept by the sink wins over detail; otherwise errno_ goes along with
// the ZipWriteError, whose last argument tells a full disk or quota from other causes. The writer
// is finished afterwards: archive_ is null, so a later Add fails and Close does nothing.
void ZipWriter::Fail(const QString &detail) {
  Release();
  if (raised_) {
    std::exception_ptr e = raised_;
    raised_ = nullptr;
    std::rethrow_exception(e);
  }
  throw ZipWriteError(QStringLiteral("Błąd kompresji archiwum %1").arg(path_), detail, errno_,
                      errno_ == ENOSPC || errno_ == EDQUOT);
}

// Stores the path itself and, for a folder, what lies below it under the parent's entry name: a
// folder added as "dane" with a file x.db in it yields "dane/" and "dane/x.db".
void ZipWriter::Add(const QString &path, const QString &entryName) {
  if (!archive_)
    Fail(QStringLiteral("archiwum zamknięte"));
  AddOne(path, entryName);
  QFileInfo info(path);
  // A link to a folder is stored by AddOne as a link and not entered; otherwise a link to a parent
  // folder would recurse without end.
  if (info.isDir() && !info.isSymLink()) {
    const QFileInfoList entries = QDir(path).entryInfoList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo &entry : entries)
      Add(entry.filePath(), entryName + QLatin1Char('/') + entry.fileName());
  }
}

void ZipWriter::AddOne(const QString &path, const QString &entryName) {
  const QByteArray native = QFile::encodeName(path);
  struct stat st {};
  if (::lstat(native.constData(), &st) != 0)
    Fail(path);
  struct archive_entry *entry = archive_entry_new();
  // The size put into the header here is the one the read loop below is checked against at its
  // end.
  archive_entry_copy_stat(entry, &st);
  archive_entry_set_pathname_utf8(
      entry, (S_ISDIR(st.st_mode) ? entryName + QLatin1Char('/') : entryName).toUtf8().constData());
  QByteArray link;
  if (S_ISLNK(st.st_mode)) {
    char buffer[4096];
    const ssize_t n = ::readlink(native.constData(), buffer, sizeof buffer);
    if (n > 0)
      link = QByteArray(buffer, n);
    archive_entry_set_symlink(entry, link.constData());
    archive_entry_set_size(entry, 0);
  } else if (!S_ISREG(st.st_mode)) {
    // Only regular files bring data; the size lstat gives for a folder would promise bytes that
    // never follow.
    archive_entry_set_size(entry, 0);
  }
  if (archive_write_header(archive_, entry) != ARCHIVE_OK) {
    archive_entry_free(entry);
    Fail(ArchiveText(archive_));
  }
  archive_entry_free(entry);
  if (!S_ISREG(st.st_mode))
    return;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    Fail(path + QStringLiteral(": ") + file.errorString());
  QByteArray buffer(65536, Qt::Uninitialized);
  qint64 total = 0;
  for (;;) {
    const qint64 got = file.read(buffer.data(), buffer.size());
    if (got < 0)
      Fail(path + QStringLiteral(": ") + file.errorString());
    if (got == 0)
      break;
    if (archive_write_data(archive_, buffer.constData(), size_t(got)) != got)
      Fail(ArchiveText(archive_));
    total += got;
  }
  // A file that changed size while being read would leave the entry short.
  if (total != st.st_size)
    Fail(path + QStringLiteral(": zmienił rozmiar w czasie kompresji"));
}

void ZipWriter::Close() {
  if (!archive_)
    return;
  // The archive's directory is written only now, so the archive is complete only once this has
  // succeeded.
  const int rc = archive_write_close(archive_);
  const QString detail = ArchiveText(archive_);
  if (rc != ARCHIVE_OK)
    Fail(detail);
  Release();
}

// Holds the data of all entries in memory, so maxBytes bounds their unpacked sum and not each one:
// with 100, two entries of 60 bytes fail in the second. A negative maxBytes sets no bound.
std::vector<ZipEntry> ReadZipEntries(const QString &archivePath, int64_t maxBytes) {
  struct archive *a = archive_read_new();
  archive_read_support_format_zip(a);
  std::vector<ZipEntry> result;
  int64_t total = 0;
  auto fail = [&](const QString &detail) {
    archive_read_free(a);
    throw Error(QStringLiteral("Błąd odczytu archiwum %1").arg(archivePath), detail);
  };
  if (archive_read_open_filename(a, QFile::encodeName(archivePath).constData(), 65536) != ARCHIVE_OK)
    fail(ArchiveText(a));
  struct archive_entry *entry = nullptr;
  int rc;
  while ((rc = archive_read_next_header(a, &entry)) == ARCHIVE_OK) {
    ZipEntry item = DescribedEntry(entry);
    char buffer[65536];
    la_ssize_t got;
    while ((got = archive_read_data(a, buffer, sizeof buffer)) > 0) {
      total += got;
      if (maxBytes >= 0 && total > maxBytes)
        fail(QStringLiteral("archiwum jest zbyt duże"));
      item.data.append(buffer, got);
    }
    if (got < 0)
      fail(ArchiveText(a));
    result.push_back(std::move(item));
  }
  // The loop ends on anything but ARCHIVE_OK, a warning included; only ARCHIVE_EOF means that all
  // entries were seen.
  if (rc != ARCHIVE_EOF)
    fail(ArchiveText(a));
  archive_read_free(a);
  return result;
}

// Unpacks just the entries withData accepts; the others come back with empty data. Without
// withData nothing is unpacked, and maxBytes, which counts unpacked bytes, has no effect.
std::vector<ZipEntry> ReadZipDirectory(const QString &archivePath, int64_t maxBytes,
                                       const std::function<bool(const QString &name)> &withData) {
  struct archive *a = archive_read_new();
  // Only the reader of the central directory: the streaming one would take local headers alone.
  archive_read_support_format_zip_seekable(a);
  std::vector<ZipEntry> result;
  int64_t total = 0;
  auto fail = [&](const QString &text, const QString &detail) {
    archive_read_free(a);
    throw Error(text, detail);
  };
  const QString damaged =
      QStringLiteral("Błąd odczytu archiwum %1").arg(QDir::toNativeSeparators(archivePath));
  // The directory lies at the end, so a file cut short has lost it; hence a message of its own.
  if (archive_read_open_filename(a, QFile::encodeName(archivePath).constData(), 65536) != ARCHIVE_OK)
    fail(QStringLiteral("Archiwum %1 jest uszkodzone lub niepełne (brak spisu zawartości archiwum)")
             .arg(QDir::toNativeSeparators(archivePath)),
         ArchiveText(a));
  struct archive_entry *entry = nullptr;
  int rc;
  while ((rc = archive_read_next_header(a, &entry)) == ARCHIVE_OK) {
    ZipEntry item = DescribedEntry(entry);
    if (withData && withData(item.name)) {
      char buffer[65536];
      la_ssize_t got;
      while ((got = archive_read_data(a, buffer, sizeof buffer)) > 0) {
        total += got;
        if (maxBytes >= 0 && total > maxBytes)
          fail(damaged, QStringLiteral("archiwum jest zbyt duże"));
        item.data.append(buffer, got);
      }
      if (got < 0)
        fail(damaged, ArchiveText(a));
    } else if (archive_read_data_skip(a) != ARCHIVE_OK) {
      fail(damaged, ArchiveText(a));
    }
    result.push_back(std::move(item));
  }
  if (rc != ARCHIVE_EOF)
    fail(damaged, ArchiveText(a));
  archive_read_free(a);
  return result;
}

// ---- Streaming extraction over joined volumes

namespace {

// Whether the file ends with the zip's end-of-directory record (no archive comment is written).
bool EndsArchive(const QString &path) {
  QFile f(path);
  // With an empty comment the record is 22 bytes long and starts exactly that far before the end:
  // in a file of 100 bytes at offset 78. A file that cannot be opened counts as not ending the
  // archive.
  if (!f.open(QIODevice::ReadOnly) || f.size() < 22)
    return false;
  if (!f.seek(f.size() - 22))
    return false;
  const QByteArray tail = f.read(4);
  return tail == QByteArray("PK\x05\x06", 4);
}

// The volumes seen as one file: read, seek and skip over their concatenation.
struct JoinedVolumes {
  QStringList paths;
  // Taken once by ExtractZip before reading; OpenAt finds the volume of a position from them, so
  // the files must not change meanwhile.
  std::vector<int64_t> sizes;
  int64_t total = 0;
  int64_t position = 0;
  int current = -1;
  int fd = -1;
  QByteArray buffer = QByteArray(65536, Qt::Uninitialized);

  ~JoinedVolumes() {
    if (fd >= 0)
      ::close(fd);
  }
  // Finds the volume holding pos, opens it unless it is the current one, and sets fd to the offset
  // inside it. With sizes 100, 100 and 50, pos 120 passes volume 0 and becomes offset 20 in volume
  // 1; pos 250 is the end and needs no file.
  bool OpenAt(int64_t pos) {
    int volume = 0;
    int64_t start = 0;
    while (volume < int(sizes.size()) && pos >= start + sizes[size_t(volume)]) {
      start += sizes[size_t(volume)];
      ++volume;
    }
    if (volume >= int(sizes.size())) {
      position = total;
      return true;
    }
    if (volume != current) {
      if (fd >= 0)
        ::close(fd);
      fd = ::open(QFile::encodeName(paths[volume]).constData(), O_RDONLY | O_CLOEXEC);
      current = volume;
      if (fd < 0)
        return false;
    }
    if (::lseek(fd, pos - start, SEEK_SET) < 0)
      return false;
    position = pos;
    return true;
  }
  // One call never crosses a volume's end: read stops there, position moves on by what came, and
  // the next call opens the next volume. Zero, which libarchive takes for the end of the file, is
  // returned only at the joined end.
  static la_ssize_t Read(struct archive *a, void *data, const void **out) {
    auto *j = static_cast<JoinedVolumes *>(data);
    *out = j->buffer.constData();
    if (j->position >= j->total)
      return 0;
    if (!j->OpenAt(j->position)) {
      archive_set_error(a, errno, "%s", std::strerror(errno));
      return -1;
    }
    const ssize_t n = ::read(j->fd, j->buffer.data(), size_t(j->buffer.size()));
    if (n < 0) {
      archive_set_error(a, errno, "%s", std::strerror(errno));
      return -1;
    }
    if (n == 0) { // shorter than it was a moment ago
      archive_set_error(a, EIO, "volume changed while read");
      return -1;
    }
    j->position += n;
    return n;
  }
  // Lets the zip reader jump to the directory at the end and back without knowing of the volumes.
  // A target past the end is held at total, one before the start is refused.
  static la_int64_t Seek(struct archive *, void *data, la_int64_t offset, int whence) {
    auto *j = static_cast<JoinedVolumes *>(data);
    int64_t target = whence == SEEK_SET   ? offset
                     : whence == SEEK_CUR ? j->position + offset
                                          : j->total + offset;
    if (target < 0)
      return ARCHIVE_FATAL;
    if (target > j->total)
      target = j->total;
    if (!j->OpenAt(target))
      return ARCHIVE_FATAL;
    return target;
  }
  // Reports the bytes really passed over, fewer than asked at the end. Zero after a failed seek
  // makes libarchive read through the data instead.
  static la_int64_t Skip(struct archive *a, void *data, la_int64_t request) {
    auto *j = static_cast<JoinedVolumes *>(data);
    const int64_t before = j->position;
    return Seek(a, data, request, SEEK_CUR) < 0 ? 0 : j->position - before;
  }
};

void RemoveTree(const QString &folder) {
  QDir(folder).removeRecursively();
}

} // namespace

// Index 0 is the archive file itself, so numbers start at 1: baza.spx with 1 gives baza.001, with
// 12 baza.012. The name is cut at its first dot, so a hidden name, which begins with one, would
// keep nothing; a volume's hidden name has to be built from its final one.
QString ZipVolumeName(const QString &archivePath, int volume) {
  const QFileInfo info(archivePath);
  QString name = info.fileName();
  const qsizetype dot = name.indexOf(QLatin1Char('.'));
  if (dot >= 0)
    name.truncate(dot);
  return QDir(info.path()).filePath(name + QStringLiteral(".%1").arg(volume, 3, 10, QLatin1Char('0')));
}

// ---- Replacing an archive

namespace {

// The highest number of three digits; with the archive file itself a set has up to 1000 files.
const int kMaxVolumes = 999;

QByteArray NativeName(const QString &path) {
  return QFile::encodeName(path);
}

QString CleanAbsolute(const QString &path) {
  return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

// A new, renamed or removed name is durable only once the folder holding it is synced. A failure
// here is not reported.
void SyncFolderOf(const QString &path) {
  const int fd =
      ::open(NativeName(QFileInfo(path).absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
}

bool IsPlainFile(const QString &path) {
  struct stat st {};
  return ::stat(NativeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

[[noreturn]] void PlaceFailed(const QString &path, int err) {
  throw Error(
      QStringLiteral("Błąd archiwizacji (nie można zapisać pliku %1)").arg(QDir::toNativeSeparators(path)),
      QString::fromLocal8Bit(std::strerror(err)));
}

// The list of a replacement beside the archive.
QString ReplacementList(const QString &archivePath) {
  const QFileInfo info(archivePath);
  return QDir(info.path()).filePath(QLatin1Char('.') + info.fileName() + QStringLiteral(".nowe"));
}

// The final paths of the new set while its replacement is unfinished: names in the archive's folder
// as they stand, volumes written elsewhere by their whole path.
std::optional<QStringList> PendingVolumes(const QString &archivePath) {
  // The list gets its name only after the new volumes are on the disk, so its presence means a
  // complete set. A list that is unreadable, empty, over 1 MiB or longer than 1000 names counts as
  // no replacement.
  QFile f(ReplacementList(archivePath));
  if (!f.open(QIODevice::ReadOnly) || f.size() > 1024 * 1024)
    return std::nullopt;
  const QString folder = QFileInfo(archivePath).path();
  QStringList finals;
  for (const QByteArray &line : f.readAll().split('\n')) {
    if (line.isEmpty())
      continue;
    const QString item = QString::fromUtf8(line);
    finals << (QDir::isAbsolutePath(item) ? item : QDir(folder).filePath(item));
    if (finals.size() > kMaxVolumes + 1)
      return std::nullopt;
  }
  if (finals.isEmpty())
    return std::nullopt;
  return finals;
}

void WriteReplacementList(const QString &archivePath, const QStringList &finals) {
  const QString folder = CleanAbsolute(QFileInfo(archivePath).path());
  QByteArray bytes;
  for (const QString &f : finals) {
    // A volume beside the archive is noted by name alone, so the list stays right when the whole
    // folder is moved; PendingVolumes joins the name to the folder again.
    const QString item =
        CleanAbsolute(QFileInfo(f).path()) == folder ? QFileInfo(f).fileName() : CleanAbsolute(f);
    bytes += item.toUtf8() + '\n';
  }
  const QString list = ReplacementList(archivePath);
  // Written aside, synced and then renamed, so a list under its real name is never half written.
  const QString tmp = list + QStringLiteral(".tmp");
  const int fd = ::open(NativeName(tmp).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0660);
  if (fd < 0)
    PlaceFailed(tmp, errno);
  bool ok = true;
  for (qsizetype done = 0; ok && done < bytes.size();) {
    const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
    if (n < 0 && errno == EINTR)
      continue;
    ok = n > 0;
    done += ok ? n : 0;
  }
  int err = ok ? 0 : (errno ? errno : EIO);
  if (ok && ::fsync(fd) != 0) {
    ok = false;
    err = errno;
  }
  if (::close(fd) != 0 && ok) {
    ok = false;
    err = errno;
  }
  // This rename is the turning point: before it the old archive stands, after it the new set is
  // the valid one and has to be settled.
  if (!ok || ::rename(NativeName(tmp).constData(), NativeName(list).constData()) != 0) {
    if (ok)
      err = errno;
    ::unlink(NativeName(tmp).constData());
    PlaceFailed(list, err);
  }
  SyncFolderOf(list);
}

void RenameOver(const QString &from, const QString &to) {
  if (::rename(NativeName(from).constData(), NativeName(to).constData()) != 0)
    PlaceFailed(to, errno);
}

// The old archive's volumes in its folder that are no part of the new set: beyond the new count,
// and those whose new volume was written in another folder (a reader looks in the archive's folder
// first).
void RemoveSurplusVolumes(const QString &archivePath, const QStringList &finals) {
  bool removed = false;
  // Below the new count a missing number is skipped, as that volume may stand in another folder;
  // from the new count on, the first gap ends the search. With a new set of 3 files all in this
  // folder and old volumes up to .004, .001 and .002 stay, .003 and .004 go, and .005 stops the
  // loop.
  for (int n = 1; n <= kMaxVolumes; ++n) {
    const QString old = ZipVolumeName(archivePath, n);
    if (!IsPlainFile(old)) {
      if (n >= finals.size())
        break;
      continue;
    }
    if (n < finals.size() && CleanAbsolute(finals[n]) == CleanAbsolute(old))
      continue;
    if (::unlink(NativeName(old).constData()) != 0 && errno != ENOENT)
      PlaceFailed(old, errno);
    removed = true;
  }
  if (removed)
    SyncFolderOf(archivePath);
}

// The new set takes its place: its volumes, then the archive file, then what is left of the old
// set, then the list. Each step may be cut off and run again.
void SettleReplacement(const QString &archivePath, const QStringList &finals) {
  for (int n = 1; n < finals.size(); ++n) {
    const QString hidden = ZipHiddenVolume(finals[n]);
    // A hidden file that is no longer there was renamed by an earlier run, so its step is skipped;
    // this is what lets a cut-off run be repeated.
    if (IsPlainFile(hidden)) {
      RenameOver(hidden, finals[n]);
      SyncFolderOf(finals[n]);
    }
  }
  // The archive file follows its volumes, so its final name never shows the new set while some of
  // them are still hidden.
  const QString first = ZipHiddenVolume(finals.first());
  if (IsPlainFile(first)) {
    RenameOver(first, finals.first());
    SyncFolderOf(finals.first());
  }
  RemoveSurplusVolumes(archivePath, finals);
  const QString list = ReplacementList(archivePath);
  // Removed last, because without the list nobody would look for volumes still under hidden names.
  if (::unlink(NativeName(list).constData()) != 0 && errno != ENOENT)
    PlaceFailed(list, errno);
  SyncFolderOf(list);
}

} // namespace

// Kept in the folder of the final name, since rename cannot cross file systems: baza.001 gives
// .baza.001.czesc.
QString ZipHiddenVolume(const QString &finalPath) {
  const QFileInfo info(finalPath);
  return QDir(info.path()).filePath(QLatin1Char('.') + info.fileName() + QStringLiteral(".czesc"));
}

// Expects each volume to stand complete under its ZipHiddenVolume name, with the archive file
// first in finalPaths.
void ZipPlaceVolumes(const QString &archivePath, const QStringList &finalPaths) {
  if (finalPaths.isEmpty())
    return;
  // Until the new set is in place or listed, a failure leaves the old archive and takes the new away.
  auto dropNew = [&] {
    for (const QString &f : finalPaths)
      ::unlink(NativeName(ZipHiddenVolume(f)).constData());
  };
  try {
    if (finalPaths.size() == 1) {
      // One file: a single rename replaces the archive; old volumes after it are never read.
      RenameOver(ZipHiddenVolume(finalPaths.first()), finalPaths.first());
    } else {
      QStringList folders;
      for (const QString &f : finalPaths)
        if (!folders.contains(QFileInfo(f).absolutePath()))
          folders << QFileInfo(f).absolutePath();
      // SyncFolderOf syncs the parent of the path it is given, so any name in the folder will do.
      // The hidden names must be durable before the list that relies on them.
      for (const QString &folder : folders)
        SyncFolderOf(QDir(folder).filePath(QStringLiteral("x")));
      WriteReplacementList(archivePath, finalPaths);
    }
  } catch (...) {
    dropNew();
    throw;
  }
  if (finalPaths.size() == 1) {
    SyncFolderOf(finalPaths.first());
    RemoveSurplusVolumes(archivePath, finalPaths);
    return;
  }
  // Outside the try: once the list is written the old set may already be partly replaced, so a
  // failure must keep the hidden volumes for ZipSettlePendingReplacement to finish with.
  SettleReplacement(archivePath, finalPaths);
}

QStringList ZipPendingReplacement(const QString &archivePath) {
  return PendingVolumes(archivePath).value_or(QStringList());
}

bool ZipSettlePendingReplacement(const QString &archivePath) {
  const std::optional<QStringList> pending = PendingVolumes(archivePath);
  if (!pending)
    return false;
  SettleReplacement(archivePath, *pending);
  return true;
}

QString ZipArchiveOfReplacementList(const QString &listPath) {
  const QFileInfo info(listPath);
  const QString name = info.fileName();
  const QString suffix = QStringLiteral(".nowe");
  // At least one character must stand between the dot and the suffix. The 14 characters of
  // .baza.spx.nowe leave 14 - 1 - 5 = 8, which is baza.spx.
  if (name.size() <= 1 + suffix.size() || !name.startsWith(QLatin1Char('.')) || !name.endsWith(suffix))
    return {};
  return QDir(info.path()).filePath(name.mid(1, name.size() - 1 - suffix.size()));
}

void ZipFinishReplacement(const QString &archivePath) {
  // The order matters: a pending set may still lie under hidden names, and the sweep below would
  // delete it if it were not settled first. A set still being written has no list yet, so this
  // must not run beside a writer of the same archive.
  ZipSettlePendingReplacement(archivePath);
  const QFileInfo info(archivePath);
  QString base = info.fileName();
  if (const qsizetype dot = base.indexOf(QLatin1Char('.')); dot >= 0)
    base.truncate(dot);
  // Compared as text: a name may hold brackets and other wildcard characters ("…[12-17].spx").
  const QString prefix = QLatin1Char('.') + base + QLatin1Char('.');
  const QString suffix = QStringLiteral(".czesc");
  QDir folder(info.path());
  // The length test keeps prefix and suffix from sharing a dot: .baza.czesc has 11 characters,
  // fewer than the 6 and 6 needed, and is left alone. Only the archive's own folder is swept.
  for (const QString &name : folder.entryList(QDir::Files | QDir::Hidden | QDir::System))
    if (name.size() >= prefix.size() + suffix.size() && name.startsWith(prefix) && name.endsWith(suffix))
      ::unlink(NativeName(folder.filePath(name)).constData());
  ::unlink(NativeName(ReplacementList(archivePath) + QStringLiteral(".tmp")).constData());
}

QStringList ZipVolumes(const QString &archivePath,
                       const std::function<QString(int volume, const QString &path)> &missingVolume) {
  if (const std::optional<QStringList> pending = PendingVolumes(archivePath)) {
    // A replacement cut off after the new set was complete: that set, wherever each volume stands.
    QStringList volumes;
    for (int n = 0; n < pending->size(); ++n) {
      QString path = pending->at(n);
      for (;;) {
        // The hidden name is tried first, as a file under the final name may still be the old
        // archive's. An answer from missingVolume changes only the folder, and both names are
        // tried again there.
        if (IsPlainFile(ZipHiddenVolume(path))) {
          volumes << ZipHiddenVolume(path);
          break;
        }
        if (IsPlainFile(path)) {
          volumes << path;
          break;
        }
        // The archive file itself is never asked for. Messages count from 1, so index 1, the file
        // .001, is volume 2.
        if (n == 0 || !missingVolume)
          throw Error(QStringLiteral("Brak woluminu nr %1 archiwum %2 (%3)")
                          .arg(n + 1)
                          .arg(QDir::toNativeSeparators(archivePath), QDir::toNativeSeparators(path)));
        const QString given = missingVolume(n + 1, path);
        if (given.isEmpty())
          throw Abort();
        path = QDir(given).filePath(QFileInfo(path).fileName());
      }
    }
    return volumes;
  }
  if (!QFileInfo(archivePath).isFile())
    throw Error(QStringLiteral("Brak pliku archiwum %1").arg(QDir::toNativeSeparators(archivePath)));
  QStringList volumes{archivePath};
  QString folder = QFileInfo(archivePath).path();
  // The number of volumes is not known beforehand; they are added until one ends with the
  // directory record.
  while (!EndsArchive(volumes.last())) {
    if (volumes.size() > 999)
      throw Error(QStringLiteral("Błąd odczytu archiwum %1").arg(QDir::toNativeSeparators(archivePath)),
                  QStringLiteral("zbyt wiele woluminów"));
    const int n = int(volumes.size());
    // The name comes from the archive, the folder from the last answer, so volumes moved together
    // to another place are asked for once.
    QString path = QDir(folder).filePath(QFileInfo(ZipVolumeName(archivePath, n)).fileName());
    while (!QFileInfo(path).isFile()) {
      if (!missingVolume)
        throw Error(QStringLiteral("Brak woluminu nr %1 archiwum %2 (%3)")
                        .arg(n + 1)
                        .arg(QDir::toNativeSeparators(archivePath), QDir::toNativeSeparators(path)));
      const QString given = missingVolume(n + 1, path);
      // An empty answer ends the search with Abort; any other is tried, and asked for again if the
      // volume is not there.
      if (given.isEmpty())
        throw Abort();
      folder = given;
      path = QDir(folder).filePath(QFileInfo(path).fileName());
    }
    volumes << path;
  }
  return volumes;
}

bool ZipPlainName(const QString &name) {
  // Admits a name that stays one file directly in its folder. ExtractZip joins the name to the
  // staging folder as it stands, so "../x" has to fail here, by its slash.
  if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") || name.size() > 255)
    return false;
  for (const QChar c : name)
    if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(':') || c.unicode() < 32 ||
        c.unicode() == 127)
      return false;
  return true;
}

QStringList ExtractZip(const QString &archivePath, const QString &targetFolder,
                       const ZipExtractOptions &options) {
  const QString shown = QDir::toNativeSeparators(archivePath);
  JoinedVolumes joined;
  joined.paths = ZipVolumes(archivePath, options.missingVolume);
  for (const QString &p : joined.paths) {
    joined.sizes.push_back(QFileInfo(p).size());
    joined.total += joined.sizes.back();
  }
  if (!QDir().mkpath(targetFolder))
    throw Error(QStringLiteral("Błąd utworzenia katalogu (%1)").arg(QDir::toNativeSeparators(targetFolder)));
  // The staging folder lies inside the target, so the final renames normally stay on one file
  // system. The random name keeps runs apart, and mkdir fails if it is taken.
  const QString staging = QDir(targetFolder)
                              .filePath(QStringLiteral(".zip-%1").arg(QRandomGenerator::global()->generate(),
                                                                      8, 16, QLatin1Char('0')));
  if (!QDir().mkdir(staging))
    throw Error(QStringLiteral("Błąd utworzenia katalogu (%1)").arg(QDir::toNativeSeparators(staging)));

  struct archive *a = archive_read_new();
  archive_read_support_format_zip_seekable(a);
  if (!options.passphrase.isEmpty())
    archive_read_add_passphrase(a, options.passphrase.toUtf8().constData());
  QStringList written;
  bool released = false;
  // released tells the catch below that the handle and the folder are already gone; without it a
  // failure raised in the loop would free the archive twice.
  auto fail = [&](const QString &detail) {
    archive_read_free(a);
    RemoveTree(staging);
    released = true;
    throw Error(QStringLiteral("Błąd odczytu archiwum %1").arg(shown), detail);
  };
  // The callbacks and their data have to be set before the open, which already reads through them.
  archive_read_set_read_callback(a, &JoinedVolumes::Read);
  archive_read_set_seek_callback(a, &JoinedVolumes::Seek);
  archive_read_set_skip_callback(a, &JoinedVolumes::Skip);
  archive_read_set_callback_data(a, &joined);
  if (archive_read_open1(a) != ARCHIVE_OK)
    fail(ArchiveText(a));
  int64_t total = 0;
  struct archive_entry *entry = nullptr;
  int rc;
  try {
    while ((rc = archive_read_next_header(a, &entry)) == ARCHIVE_OK) {
      const ZipEntry item = DescribedEntry(entry);
      // One folder, link or name with a path in it fails the whole extraction; such an entry is
      // not just skipped, even if select would leave it out.
      if (!item.regular || !ZipPlainName(item.name))
        fail(QStringLiteral("niedozwolona pozycja archiwum: %1").arg(item.name));
      if (options.onEntry)
        options.onEntry(item.name);
      if (options.select && !options.select(item.name)) {
        if (archive_read_data_skip(a) != ARCHIVE_OK)
          fail(ArchiveText(a));
        continue;
      }
      const QString path = QDir(staging).filePath(item.name);
      // With O_EXCL a name that comes twice in the archive fails here, as the staging folder began
      // empty.
      const int fd =
          ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0660);
      if (fd < 0)
        fail(QStringLiteral("%1: %2").arg(item.name, QString::fromLocal8Bit(std::strerror(errno))));
      int64_t got = 0;
      char buffer[65536];
      la_ssize_t n;
      bool ok = true;
      QString problem;
      while ((n = archive_read_data(a, buffer, sizeof buffer)) > 0) {
        got += n;
        total += n;
        // Counts the unpacked bytes of all selected entries together; skipped ones add nothing.
        if (options.maxBytes >= 0 && total > options.maxBytes) {
          ok = false;
          problem = QStringLiteral("archiwum jest zbyt duże");
          break;
        }
        for (la_ssize_t done = 0; done < n;) {
          const ssize_t w = ::write(fd, buffer + done, size_t(n - done));
          if (w < 0 && errno == EINTR)
            continue;
          if (w <= 0) {
            ok = false;
            problem = QStringLiteral("%1: %2").arg(item.name, QString::fromLocal8Bit(std::strerror(errno)));
            break;
          }
          done += w;
        }
        if (!ok)
          break;
      }
      if (ok && n < 0) {
        ok = false;
        // A wrong passphrase and damaged data can look alike to the reader, so the text for an
        // encrypted entry names both.
        problem = archive_entry_is_encrypted(entry)
                      ? QStringLiteral("nieprawidłowe hasło archiwum lub archiwum uszkodzone")
                      : ArchiveText(a);
      }
      // Catches an entry that ended early without a read error. The size may be absent from the
      // headers, and then there is nothing to compare.
      if (ok && archive_entry_size_is_set(entry) && got != archive_entry_size(entry)) {
        ok = false;
        problem = QStringLiteral("pozycja %1 ma inny rozmiar niż podany w archiwum").arg(item.name);
      }
      // The file is closed on failure too, before fail removes the folder; a close error counts
      // only when nothing went wrong earlier.
      if (::close(fd) != 0 && ok) {
        ok = false;
        problem = QString::fromLocal8Bit(std::strerror(errno));
      }
      if (!ok)
        fail(problem);
      written << item.name;
    }
    if (rc != ARCHIVE_EOF)
      fail(ArchiveText(a));
  } catch (...) {
    if (!released) {
      archive_read_free(a);
      RemoveTree(staging);
    }
    throw;
  }
  archive_read_free(a);
  // Reached only when all selected entries have been read whole, so an archive that fails while
  // being read changes none of the target's files. rename replaces existing files of the same
  // names.
  for (const QString &name : written) {
    const QString to = QDir(targetFolder).filePath(name);
    if (::rename(QFile::encodeName(QDir(staging).filePath(name)).constData(),
                 QFile::encodeName(to).constData()) != 0) {
      RemoveTree(staging);
      throw Error(QStringLiteral("Błąd odczytu archiwum %1").arg(shown),
                  QStringLiteral("%1: %2").arg(to, QString::fromLocal8Bit(std::strerror(errno))));
    }
  }
  RemoveTree(staging);
  return written;
}

// Opens a single file and none of the later volumes, so the first entry has to lie in it with all
// its data.
ZipEntry ReadFirstZipEntry(const QString &archivePath, int64_t maxBytes) {
  const QString shown = QDir::toNativeSeparators(archivePath);
  struct archive *a = archive_read_new();
  // Local headers one after another: the directory lies in the last volume.
  archive_read_support_format_zip_streamable(a);
  auto fail = [&](const QString &detail) {
    archive_read_free(a);
    throw Error(QStringLiteral("Błąd odczytu archiwum %1").arg(shown), detail);
  };
  // While a replacement is unfinished the new set's first volume may still have its hidden name.
  QString first = archivePath;
  if (const std::optional<QStringList> pending = PendingVolumes(archivePath))
    if (IsPlainFile(ZipHiddenVolume(pending->first())))
      first = ZipHiddenVolume(pending->first());
  if (archive_read_open_filename(a, QFile::encodeName(first).constData(), 65536) != ARCHIVE_OK)
    fail(ArchiveText(a));
  struct archive_entry *entry = nullptr;
  if (archive_read_next_header(a, &entry) != ARCHIVE_OK)
    fail(ArchiveText(a));
  ZipEntry item = DescribedEntry(entry);
  // No passphrase can be given here, so an encrypted entry is refused before its data is read.
  if (!item.regular || !ZipPlainName(item.name) || archive_entry_is_encrypted(entry))
    fail(QStringLiteral("niedozwolona pozycja archiwum: %1").arg(item.name));
  char buffer[65536];
  la_ssize_t got;
  while ((got = archive_read_data(a, buffer, sizeof buffer)) > 0) {
    // Unlike in the other readers, a negative maxBytes does not lift the bound: any data at all
    // exceeds it.
    if (item.data.size() + got > maxBytes)
      fail(QStringLiteral("archiwum jest zbyt duże"));
    item.data.append(buffer, got);
  }
  if (got < 0)
    fail(ArchiveText(a));
  if (archive_entry_size_is_set(entry) && item.data.size() != archive_entry_size(entry))
    fail(QStringLiteral("pozycja %1 ma inny rozmiar niż podany w archiwum").arg(item.name));
  archive_read_free(a);
  return item;
}

} // namespace dz
