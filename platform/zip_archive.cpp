#include "platform/zip_archive.h"

#include "platform/error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <archive.h>
#include <archive_entry.h>
#include <sys/stat.h>
#include <unistd.h>

namespace dz {

namespace {

QString ArchiveText(struct archive *a) {
  const char *text = a ? archive_error_string(a) : nullptr;
  return text ? QString::fromLocal8Bit(text) : QString();
}

// An entry's name, kind and mode, without its data.
ZipEntry DescribedEntry(struct archive_entry *entry) {
  ZipEntry item;
  const char *utf8 = archive_entry_pathname_utf8(entry);
  item.name = utf8 ? QString::fromUtf8(utf8) : QString::fromLocal8Bit(archive_entry_pathname(entry));
  item.folder = archive_entry_filetype(entry) == AE_IFDIR;
  item.regular = archive_entry_filetype(entry) == AE_IFREG && archive_entry_hardlink(entry) == nullptr;
  item.permissions = unsigned(archive_entry_perm(entry)) & 0777u;
  if (item.name.endsWith(QLatin1Char('/')))
    item.name.chop(1);
  return item;
}

} // namespace

ZipWriter::ZipWriter(const QString &archivePath) : path_(archivePath) {
  archive_ = archive_write_new();
  if (!archive_ || archive_write_set_format_zip(archive_) != ARCHIVE_OK ||
      archive_write_open_filename(archive_, QFile::encodeName(path_).constData()) != ARCHIVE_OK)
    Fail(ArchiveText(archive_));
}

ZipWriter::~ZipWriter() {
  if (archive_) {
    archive_write_free(archive_);
    archive_ = nullptr;
  }
}

void ZipWriter::Fail(const QString &detail) {
  if (archive_) {
    archive_write_free(archive_);
    archive_ = nullptr;
  }
  throw Error(QStringLiteral("Błąd kompresji archiwum %1").arg(path_), detail);
}

void ZipWriter::Add(const QString &path, const QString &entryName) {
  if (!archive_)
    Fail(QStringLiteral("archiwum zamknięte"));
  AddOne(path, entryName);
  QFileInfo info(path);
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
  const int rc = archive_write_close(archive_);
  const QString detail = ArchiveText(archive_);
  archive_write_free(archive_);
  archive_ = nullptr;
  if (rc != ARCHIVE_OK)
    throw Error(QStringLiteral("Błąd kompresji archiwum %1").arg(path_), detail);
}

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
  if (rc != ARCHIVE_EOF)
    fail(ArchiveText(a));
  archive_read_free(a);
  return result;
}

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

} // namespace dz
