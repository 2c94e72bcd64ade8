// Zip archives through libarchive: the program's compressed folder backups. Entries keep their
// file's time and permissions; folders are added with everything below them, symbolic links as
// links (never followed).
#pragma once

#include "platform/error.h"
#include <QByteArray>

#include <QString>
#include <QStringList>
#include <cstdint>
#include <exception>
#include <functional>
#include <vector>

struct archive;

namespace dz {

// A write that failed: the system's error number (errno; 0 when libarchive refused for a reason of
// its own) and whether the disk was full, so callers can word it for the user.
class ZipWriteError : public Error {
public:
  ZipWriteError(QString text, QString detail, int errorNumber, bool diskFull)
      : Error(std::move(text), std::move(detail)), errorNumber_(errorNumber), diskFull_(diskFull) {}
  int errorNumber() const { return errorNumber_; }
  bool diskFull() const { return diskFull_; }

private:
  int errorNumber_;
  bool diskFull_;
};

struct ZipWriteOptions {
  // Not empty: every entry is encrypted with AES-256 under this passphrase.
  QString passphrase;
  // Above 0: the archive is cut into volumes of at most this many bytes: the file itself, then the
  // files nextVolume names.
  int64_t volumeBytes = 0;
  // Asked for the file of volume n (1 for the first after the archive file itself) when the one
  // before is full; may raise to stop the write (the exception reaches the writer's caller).
  std::function<QString(int volume)> nextVolume;
};

class ZipWriter {
public:
  // Creates (or replaces) the archive; a failure raises dz::Error.
  explicit ZipWriter(const QString &archivePath, const ZipWriteOptions &options = {});
  ~ZipWriter();
  ZipWriter(const ZipWriter &) = delete;
  ZipWriter &operator=(const ZipWriter &) = delete;

  // Adds a file, or a folder with its contents, under the given entry name ("/" separated).
  void Add(const QString &path, const QString &entryName);
  // Finishes the archive; raises when it could not be written completely.
  void Close();
  // The volume files written so far, the archive file first.
  const QStringList &Volumes() const { return volumes_; }

private:
  friend struct ZipVolumeSink;
  void AddOne(const QString &path, const QString &entryName);
  [[noreturn]] void Fail(const QString &detail);
  void Release();

  QString path_;
  ZipWriteOptions options_;
  struct archive *archive_ = nullptr;
  // The volume being written and what the write callback met.
  int fd_ = -1;
  int64_t inVolume_ = 0;
  QStringList volumes_;
  int errno_ = 0;
  std::exception_ptr raised_;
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

// ---- Streaming extraction over joined volumes

// The volumes of an archive: the file itself, then <base>.001, <base>.002 ... (base: the file's
// path up to its first dot in the name) while the volume before does not end the archive. While a
// replacement of the archive is unfinished (ZipPlaceVolumes), the new set: each volume under its
// hidden name or, once renamed, its own. A missing
// volume is asked of missingVolume (volume number, the path looked for), which answers the folder
// holding it, or nothing to give up (the error "Archiwizacja przerwana przez użytkownika"...
// is the caller's: an empty answer raises dz::Abort).
QString ZipVolumeName(const QString &archivePath, int volume);
QStringList ZipVolumes(const QString &archivePath,
                       const std::function<QString(int volume, const QString &path)> &missingVolume = {});

// ---- Replacing an archive by a new one written beside it

// The hidden name a volume is written under beside its place until the whole new archive is
// complete: ".<name>.czesc" in the same folder.
QString ZipHiddenVolume(const QString &finalPath);

// Puts the volumes written under their hidden names (the archive file first, then its volumes) in
// place of the archive and its old volumes, each by a rename over its target, the file and the
// folders synced. A kill at any moment leaves one complete archive that ZipVolumes finds: the old
// one until the list of the new volumes (".<name>.nowe" beside the archive) is on the disk, the new
// one from then on; the volumes go first, the archive file last, then the old archive's surplus
// volumes and the list. A failure raises dz::Error: before the list is written the old archive
// stays and the hidden volumes go; after it the new archive stays readable and the next write
// finishes the replacement.
void ZipPlaceVolumes(const QString &archivePath, const QStringList &finalPaths);

// A replacement of the archive cut off after its list was written is carried to its end; the hidden
// volumes of a write cut off before that are removed.
void ZipFinishReplacement(const QString &archivePath);

// The final paths of the archive's unfinished replacement as its list names them (the archive file
// first); empty when no list is on the disk.
QStringList ZipPendingReplacement(const QString &archivePath);
// Carries the archive's unfinished replacement to its end, as ZipFinishReplacement does, but leaves
// every other file alone. Returns whether there was one; a failure raises dz::Error and leaves the
// list, so the new archive stays readable.
bool ZipSettlePendingReplacement(const QString &archivePath);
// The archive whose replacement list a file is (".<name>.nowe" beside <name>); empty for any other
// name.
QString ZipArchiveOfReplacementList(const QString &listPath);

// Whether a name may be an entry of our archives: a plain file name, nothing that reaches outside
// the folder (no separator, drive mark or control character, not "." or "..").
bool ZipPlainName(const QString &name);

struct ZipExtractOptions {
  QString passphrase;
  // Entries together above this many bytes refuse the archive (negative: no bound).
  int64_t maxBytes = int64_t(16) << 30;
  // Which entries are written (empty: all).
  std::function<bool(const QString &name)> select;
  // Asked for every entry, extracted or not (the archive window's labels, Break by raising).
  std::function<void(const QString &name)> onEntry;
  std::function<QString(int volume, const QString &path)> missingVolume;
};

// Extracts the archive (joined from its volumes) into the folder and returns the names written.
// Every entry must be a plain file with a plain name and exactly its stated size; otherwise, on a
// wrong passphrase or damage, nothing reaches the folder and dz::Error is raised. The files are
// written to a staging folder inside the target first and moved in only when all are complete.
QStringList ExtractZip(const QString &archivePath, const QString &targetFolder,
                       const ZipExtractOptions &options);

// The first entry of an archive read from its first volume alone (the information file of an SPX
// archive, before the other volumes are asked for): a plain file of at most maxBytes, unencrypted.
// Anything else raises dz::Error.
ZipEntry ReadFirstZipEntry(const QString &archivePath, int64_t maxBytes);

} // namespace dz
