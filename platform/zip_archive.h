// Zip archives through libarchive: the program's compressed folder backups. Entries keep their
// file's time and permissions; folders are added with everything below them, symbolic links as
// links (never followed).
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

struct archive;

namespace dz {

class ZipWriter {
public:
  // Creates (or replaces) the archive; a failure raises dz::Error.
  explicit ZipWriter(const QString &archivePath);
  ~ZipWriter();
  ZipWriter(const ZipWriter &) = delete;
  ZipWriter &operator=(const ZipWriter &) = delete;

  // Adds a file, or a folder with its contents, under the given entry name ("/" separated).
  void Add(const QString &path, const QString &entryName);
  // Finishes the archive; raises when it could not be written completely.
  void Close();

private:
  void AddOne(const QString &path, const QString &entryName);
  [[noreturn]] void Fail(const QString &detail);

  QString path_;
  struct archive *archive_ = nullptr;
};

struct ZipEntry {
  QString name;
  bool folder = false;
  bool regular = false;     // a plain file (not a folder, link or device)
  unsigned permissions = 0; // the mode bits stored with the entry (0777 and below)
  QByteArray data;
};

// Reads every entry of an archive; a damaged or missing archive raises dz::Error, and so does one
// whose entries together hold more than maxBytes (negative: no bound).
std::vector<ZipEntry> ReadZipEntries(const QString &archivePath, int64_t maxBytes = -1);

// Reads an archive through its central directory, as the zip format defines it: an archive without
// one (cut short, or only local headers one after another) is refused. Only the entries that
// withData selects have their data read (and bounded by maxBytes together); the others give their
// name and kind alone. A damaged archive raises dz::Error.
std::vector<ZipEntry> ReadZipDirectory(const QString &archivePath, int64_t maxBytes,
                                       const std::function<bool(const QString &name)> &withData);

} // namespace dz
