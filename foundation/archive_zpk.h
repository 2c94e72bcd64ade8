// The ZPK container that holds every archive of the database: a fixed-width text header a person
// can read in any viewer, the packed files (a run-length coding of the program's own) and a
// checksum. The layout is kept byte for byte, so archives of earlier versions still restore.
//
// Unpacking trusts nothing in the container: the checksum, the names and every length are
// checked, files go to a staging folder first and reach the target only when the whole archive
// has unpacked.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>

namespace dz {

class TProgress;

namespace zpk {
constexpr int kLineSize = 65;
constexpr int kValueSize = 50;
constexpr int kEndLineSize = 64;
constexpr int kNewHeaderSize = 14 * kLineSize + kEndLineSize; // 974
constexpr int kOldHeaderSize = 8 * kLineSize + kEndLineSize;  // 584
constexpr int kInputBlock = 16384;
constexpr int kBuffer = 32768;
constexpr int kNameField = 13;
constexpr int kMaxName = 12;
constexpr unsigned char kRunMark = 0x98;
} // namespace zpk

// Header modes of WriteArchiveHeader and PackFilesToArchive.
enum ArchiveHeaderMode {
  HeaderNew = 0,             // new container: header written
  HeaderNewGeneral = 1,      // the same, firm line "Dane ogólne (<number>)"
  HeaderNone = 2,            // append only
  HeaderComplete = 3,        // append, then the header rewritten with the final values
  HeaderCompleteGeneral = 4, // the same for the general data
  HeaderSkip = 5,            // reading: move past the header
};

// One header line at the file's position: mode 0 writes label and value, 1 skips the line,
// 2 reads it and returns its value.
QString ArchiveHeaderLine(QFile &file, const QByteArray &label, const QString &value, int mode);

// Writes, rewrites or skips the header (see ArchiveHeaderMode). The password is stored as a
// salted verifier that does not reveal it; an empty password stays empty.
void WriteArchiveHeader(QFile &file, int64_t dataSize, const QString &description, const QString &password,
                        int number, int mode, bool newFormat);

// which: 7 the packed files' total ("    Rozmiar: "), 6 the container's size ("ZPK Rozmiar: ").
int64_t ReadArchiveSize(const QString &containerPath, int which);
// code: 0 program, 1 version, 2 firm, 3 user, 4 start, 5 end, 8 description, 9 password field.
QString ReadArchiveHeaderValue(const QString &containerPath, int code);
// Whether the password opens the container: our verifier, or the scrambled text of earlier
// versions; a container without a password takes any.
bool ArchivePasswordMatches(const QString &containerPath, const QString &password);
// The salted verifier the container keeps for a password (empty for none), and its check; the SPX
// information file keeps the same.
QByteArray ArchivePasswordVerifier(const QString &password);
bool ArchiveVerifierMatches(const QByteArray &stored, const QString &password);

// Packs the files of one mask (size above 0, base name not in ";<name>." excludedNames) into the
// container. headerMode: 0/1 start a new container, 2 append, 3/4 append and complete the header.
// On any failure or Break the box "Błąd archiwizacji (...)" is shown, the unfinished container is
// deleted, and the error is raised.
void PackFilesToArchive(const QString &containerPath, const QString &fileMask, int headerMode, int number,
                        const QString &password, const QString &description, const QString &excludedNames,
                        int64_t dataSize, int64_t &counter, TProgress *progress);

// The 8-byte checksum of the whole file, appended at its end.
void AppendFileChecksum(const QString &path);
// The checksum of the bytes as the container defines it.
int64_t ZpkChecksum(const QByteArray &bytes, int64_t firstPosition = 1);

// Whether an entry's name is a plain file name: nothing that could reach outside the folder
// (no separator, drive mark or control character, not "." or ".."). Other unpackers check with it.
bool PlainName(const QString &name);

// The checks and the unpacking without the placing: the checksum and every entry's name and length
// checked, the entries written into the folder (which must exist, a staging folder of the caller's)
// and their names returned. Shows nothing; raises on any failure or Break.
QStringList UnpackArchiveEntries(const QString &containerPath, const QString &folder, TProgress *progress,
                                 int64_t &counter);

// Unpacks every entry into the folder; on any failure or Break shows "Błąd odtwarzania (...)"
// and raises, with the folder left as it was.
void UnpackArchive(const QString &containerPath, const QString &targetFolder, TProgress *progress,
                   int64_t &counter);

// Replaces entries of the folder all or nothing: `fill` puts the new entries (files, or whole
// folders in place of folders) into the staging folder it gets and returns their names; then they
// take their places, the entries they replace (any letter case) kept aside until the last one is in
// place, and any failure puts everything back. A run killed at any moment leaves the folder wholly
// as before or wholly replaced once FinishInterruptedRestore has run. A failure of `fill` changes
// nothing. Restores and conversions of whole database folders go through here.
void ReplaceFolderEntries(const QString &folder,
                          const std::function<QStringList(const QString &stagedFolder)> &fill);

// Several folders replaced as one step. Stage() runs `fill` at once into a staging folder of that
// folder (nothing live changes); Place() then puts every folder's entries in place and only then
// writes one commit mark in `journalFolder`. A failure puts every folder back; a run killed at any
// moment leaves all the folders as before, or all replaced, once FinishInterruptedRestore has run
// on each (any order, any time later: the mark decides for every one of them).
class FolderSetReplacement {
public:
  explicit FolderSetReplacement(const QString &journalFolder);
  ~FolderSetReplacement();
  FolderSetReplacement(const FolderSetReplacement &) = delete;
  FolderSetReplacement &operator=(const FolderSetReplacement &) = delete;

  void Stage(const QString &folder, const std::function<QStringList(const QString &stagedFolder)> &fill);
  void Place();
  // Test hook: called after each folder's entries are in place, before the commit mark.
  std::function<void(const QString &folder)> FolderPlaced;

private:
  struct Impl;
  std::unique_ptr<Impl> d_;
};

// The journals of joint replacements left in the folder by killed runs go once none of the folders
// they name holds an unsettled staging of theirs (each such folder is settled first).
void FinishInterruptedJointRestores(const QString &journalFolder);

// A restore into the folder that was killed on the way is finished: the folder goes back to its
// files from before that restore, or, when all its files were already in place, keeps them; the
// hidden staging folder goes. Called at the next restore and when a folder's database is opened.
void FinishInterruptedRestore(const QString &folder);

// The block coding itself, for the tests and the benchmarks: packs up to 16384 bytes of input
// into one block and returns how many input bytes it took (U); decodes one block.
int PackBlock(const char *input, int length, QByteArray &packed);
// Raises dz::Error when the block is inconsistent.
QByteArray UnpackBlock(const QByteArray &packed, int unpackedLength);

} // namespace dz
