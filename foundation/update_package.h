// What the program update reads from the maker's service and installs: the version lines of
// "ver.txt" and "help.txt", the maker's signatures on downloaded files, and the update package (an
// archive of the program's files with its manifest "pakiet.txt") with the replacement of the
// program's files from it.
//
// Nothing downloaded is trusted before its signature is checked against the maker's public key,
// which is compiled into the program (never a setting: whoever may write program.ini could swap
// it). A build without a key trusts no package.
#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>

namespace dz {

// ---- the version lines of the service

// The last line of a text file (an empty or missing file gives ""); UTF-8, else code page 1250.
QString LastLineOfFile(const QString &path);

// The version key of a version text: its first five characters and the digits of its characters
// 6 to 8 padded to three with "0" ("4.01.78 z dnia" gives "4.01.078"). Keys compare as text.
QString VersionKey(const QString &versionText);

// The last line of "ver.txt": "<version> z dnia dd-mm-yyyy godz.hh:mm:ss (data…". nullopt when the
// line lacks that layout (an HTML page, say).
struct VersionLine {
  QString text; // the part before " (data"
  QString key;
  QDateTime when;
};
std::optional<VersionLine> ParseVersionLine(const QString &line);

// The last line of "help.txt": "z dnia dd-mm-yyyy godz.hh:mm" at fixed places; nullopt otherwise.
std::optional<QDateTime> ParseHelpLine(const QString &line);

// ---- the maker's signatures

// The signature file of a downloaded file: "<file>.sig" (64 bytes of an Ed25519 signature).
QString SignatureFileOf(const QString &file);
// Empty when file carries the maker's valid signature in its signature file; otherwise the reason,
// "Plik … nie ma ważnego podpisu producenta programu." and why.
QString SignatureProblem(const QString &file);
// Whether the build holds the maker's key.
bool UpdateKeyBuiltIn();
// Tests only (the build's switch DZ_UPDATE_TEST_KEYS; other builds do not have it): trusts a
// further public key of 32 bytes; an empty key forgets those added.
void TrustUpdateKeyForTests(const QByteArray &publicKey);

// ---- the update package

// The service's and BIN's names of the package and of its signature.
inline const QString kUpdatePackageName = QStringLiteral("update.zip");
// The manifest inside the package: "Program=<base name>" and "Wersja=<version>" lines.
inline const QString kPackageManifestName = QStringLiteral("pakiet.txt");

struct PackageManifest {
  QString program; // the program's base name, as "DEzozore"
  QString version; // "4.01.078"
};
// The manifest of a package (read only after its signature was checked); raises dz::Error with the
// reason when the package or its manifest is not in order.
PackageManifest ReadPackageManifest(const QString &package);

// Unpacks the package's files (all but the manifest) into the empty folder staging and returns
// their names. Only plain names of regular files are taken, each once; anything else, a damaged
// archive, or one without files raises dz::Error and leaves staging empty.
QStringList UnpackPackage(const QString &package, const QString &staging);

// Moves the named files from staging into folder. Each file that is there already is kept as
// "<name>.old" (an older "<name>.old" goes first): it is linked to that name before the new file is
// renamed over it, so no moment passes without the file. All or nothing: when a step fails, what
// was placed goes back and the error is raised.
void ReplaceFilesFrom(const QString &staging, const QString &folder, const QStringList &names);

// The prefix of the staging folders that an installation makes in the program's folder.
inline const QString kUpdateStagingPrefix = QStringLiteral(".aktualizacja-");

// Installs the package's files into folder as one journal: they are unpacked into a staging folder
// beside them (locked while it is in use), the list of names is written, the files are replaced
// (ReplaceFilesFrom) and the mark "gotowe" ends it. Returns the names installed; an error leaves
// the folder as it was and is raised.
QStringList InstallPackageFiles(const QString &package, const QString &folder);

// An installation into folder that was killed on the way is undone: without "gotowe" every file
// it placed goes back to the one it replaced (or goes, when it was new). Staging folders left
// behind are removed. Called before each installation and at every start of the program.
void FinishInterruptedUpdate(const QString &folder);

} // namespace dz
