// File routines of the shared library: opening, renaming and deleting with the program's Polish
// messages, copies of single files and whole masks with progress and Break, a copy that goes on
// over several removable volumes, free-space checks, the program's temporary and private folders,
// guarded folder deletion, file versions and a few small conversions.
//
// Masks are a folder and a name pattern with "*" and "?" ("/data/DANE.1/*.DB"), matched without
// regard to letter case; "*.*" also takes names without an extension.
#pragma once

#include <QDate>
#include <QFile>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <optional>

namespace dz {

class TProgress;

// ---- Opening, renaming, deleting ------------------------------------------------------------

// Access in the low bits, sharing in the high bits, as the earlier versions passed them. Shared
// opens exclude only exclusive ones; an exclusive open excludes every other open.
enum class FileMode { ReadShared, WriteShared, ReadWriteShared, WriteExclusive, ReadWriteExclusive };

// Opens the file, creating it when missing (not in the read-only mode: reading a missing file
// fails). A failure gives false when quiet; otherwise shows "Błąd otwarcia zbioru: <path>
// (<reason>)" and raises it.
bool OpenFileChecked(QFile &file, const QString &path, bool quiet, FileMode mode);
// The same without any box: empty on success, else the "Błąd otwarcia zbioru: ..." text.
QString OpenFileQuiet(QFile &file, const QString &path, FileMode mode);
void RenameFileChecked(const QString &oldPath, const QString &newPath);
void DeleteFileChecked(const QString &path);
void DeleteAllFilesInDir(const QString &folder);
// Deletes the mask's files except keptName and except the base names listed as ";<name>.;".
void DeleteFilesExcept(const QString &mask, const QString &keptName, const QString &excludedBaseNames);
void ForceFileDirs(const QString &filePath);
void ForceDirs(const QString &folder);

// ---- Paths ---------------------------------------------------------------------------------

QString StripTrailingBackslash(const QString &path);
// "X:\" for a drive path, "\\server\share\" for a network path; for a local path the mount
// point that holds it, with a trailing separator.
QString ExtractRootDir(const QString &path);
QString ExtractFileNameNoExt(const QString &path);
bool SamePath(const QString &a, const QString &b);
// False for "\\server" paths and for folders on a network file system (NFS, SMB, FUSE and alike).
bool IsLocalPath(const QString &path);
int64_t GetFileSizeByName(const QString &path);
// The files (not folders) matching a mask, full paths, in name order.
QStringList ListMask(const QString &mask);
int CountFiles(const QString &mask);
int64_t SumFileSizes(const QString &mask, const QString &excludedBaseNames);
// Identifies this computer in the settings: taken from the machine identity.
int64_t GetSystemVolumeSerial();

// ---- Free space and removable volumes ------------------------------------------------------

// What the routines learn about disks; tests install a fake one.
class DiskInfo {
public:
  virtual ~DiskInfo() = default;
  // Free bytes available to this user on the disk of the folder; nullopt when unknown.
  virtual std::optional<int64_t> FreeBytes(const QString &folder) = 0;
  // Mount points of removable volumes (the diskettes of a spanned copy).
  virtual QStringList RemovableRoots() = 0;
};
// The removable volume (one of RemovableRoots()) that holds the path, or empty.
QString RemovableRootOf(const QString &path);
// Installs a provider (nullptr: the system's); returns the previous one.
DiskInfo *SetDiskInfo(DiskInfo *info);
DiskInfo &CurrentDiskInfo();

enum FreeSpaceUnit { FreeSpaceBytes = 2, FreeSpaceMegabytes = 3 };
// See the message texts in the implementation; with raise set a shortage raises.
bool CheckDiskFreeSpace(QString &message, const QString &folder, bool raise, int unit, int64_t need);
// Formats a number with thousands separators and at most one decimal.
QString FormatSizeNumber(double value);

// ---- Copies --------------------------------------------------------------------------------

// Copies one file, going on over further removable volumes when the target fills one; with
// follow, the source continues on further volumes as its disk.<n> markers say.
void CopyFileSpanned(const QString &source, const QString &target, bool follow, int64_t expected,
                     int64_t &counter, TProgress *progress);
void CopyFilesSpanned(const QString &sourceMask, const QString &target, TProgress *progress,
                      int64_t &counter);
void CopyFilesByMask(const QString &sourceMask, const QString &target, TProgress *progress, int64_t &counter);
// deleteList: ";<file name>;" items deleted instead of moved, like deleteName.
void MoveFilesByMask(const QString &sourceMask, const QString &target, TProgress *progress,
                     const QString &deleteList, const QString &deleteName, int64_t &counter);
// Returns whether every file was copied; with report the user is told either way.
bool CopyFilesWithReport(const QString &sourceFolder, const QString &targetFolder, const QString &mask,
                         bool keepExisting, const QString &newBaseName, bool report);

// ---- Temporary and private folders ---------------------------------------------------------

QString ExpandEnvVar(const QString &name);
// 8 capital letters A-Y.
QString RandomLetters();
// A new folder <temp>/dezozore-<user id>/<8 letters>, never one that existed before.
QString CreateTempDir();
QString CreatePrivateDir();
// Remove WorkDir, or the given private folder, with their contents; failures are ignored.
void RemoveTempDir();
void RemovePrivateDir(const QString &folder);
// Deletes everything inside folder, which must be root or lie below it; the folder itself stays.
// Refuses the file system's root, mount points, the home folder and the system's folders, and
// never follows a symbolic link.
void DeleteDirTree(const QString &folder, const QString &root);

// ---- Versions, dates, screen, compression --------------------------------------------------

// The version of the program file; empty for any other file.
QString GetFileVersion(const QString &path);
QString FileVersionAndDate(const QString &path);
// Packs the folder's files and subfolders, but not files with the listed extensions
// (";.exe;.pdf;"), into a zip archive with the archive window's progress ("Kompresja archiwum").
// Raises dz::Error when it could not be made completely; nothing of it is left then.
void CompressFolderSqx(const QString &folder, const QString &archive, const QString &leftOutExtensions);
void SetScreenPixelsPerInch(int dpi);
int ScaleToScreen(int pixels);
int ScaleToScreen(int pixels, int screenDpi);
// "dd-mm-yyyy" whatever the system's date format; a wrong text raises.
QDate StrToDateDMY(const QString &text);

// Hands each folder of `folder` whose name begins with `prefix` and which no running process holds
// (its holder keeps an exclusive flock on it) to settle, while this process holds it: the leftovers
// of a run that was killed.
void SettleAbandonedFolders(const QString &folder, const QString &prefix,
                            const std::function<void(const QString &path)> &settle);

} // namespace dz
