// The environment services of the main window as plain logic: the footer texts of printouts, the
// help and manual files of a database, the checks of the database folder at start (its mount on a
// network, whether the program may write there), the Polish order of the indexes of each database
// file, the packing of a folder's database file before an archive, and the move of dictionary
// files that arrived in BIN into PREFILES. The main window calls these and shows what they report.
#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace dz {

// ---- printouts
// Kind 0: "Druk: <program> <version>, <web page>"; kind 2: "Data: <date> Czas: <time>" in the
// program's formats; any other kind gives `current` back unchanged.
QString PrintFooterText(int kind, const QString &current, const QString &program, const QString &version,
                        const QString &webPage, const QDateTime &now);

// ---- help and manuals
// The manual of the database: <mainDir>/BIN/<program base name>.<extension> (found without regard
// to letter case; the spelt path when it is not there).
QString ManualPath(const QString &mainDir, const QString &exeName, const QString &extension);
// Opens the manual file `path` through opener (`via` in its place when given: a page that leads to
// it). Raises "Brak pliku <path>" when it is missing, "Odczytanie pliku <path> zawierającego
// <subject> jest niemożliwe." when it cannot be read, and "Nie można wyświetlić pliku ..." with the
// reason when the opener cannot show it (no program to view it, or that program failed).
// subject: "instrukcję obsługi", "instrukcję obsługi do wydrukowania".
void OpenManualFile(const QString &path, const QString &subject,
                    const std::function<bool(const QString &path)> &opener, const QString &via = {});

// ---- the database folder on a network
struct MountEntry {
  QString device;
  QString mountPoint;
  QString type;
  QStringList options;
};
// Lines in the form of /proc/self/mounts (device, mount point, type, options, ...; "\040" and the
// other octal escapes decoded). Lines that are not in that form are skipped.
std::vector<MountEntry> ParseMountTable(const QString &text);
// The entry whose mount point holds the folder (the longest match); nullptr when none does.
const MountEntry *MountOfFolder(const QString &folder, const std::vector<MountEntry> &mounts);
// The option of a network mount that makes shared use of a database file unsafe: CIFS/SMB with
// "nobrl" or "cache=loose", NFS with "nolock" or a "local_lock" other than "none"; empty when
// the mount is safe or not a network one.
QString UnsafeMountOption(const MountEntry &mount);
// The warning for the folder, or empty. mountTable: the text of the mount table.
QString NetworkFolderWarning(const QString &folder, const QString &mountTable);
// The mount table of the running system.
QString ReadMountTable();

// ---- write access to the database folder
// Creates and deletes a test file "WUCHK<n>.LCK" in the folder, each with up to `tries` attempts
// `pauseMs` apart; false when either cannot be done.
bool FolderWritable(const QString &folder, int tries = 10, int pauseMs = 200);
// The message that ends the program when the folder cannot be written.
QString FolderAccessMessage(const QString &folder);

// ---- the order of the indexes
// The database files whose indexes follow the Polish order: BIN, DB/BIN, DB and the firm folder
// (those that exist and hold a database file).
QStringList IndexOrderFolders(const QString &mainDir, const QString &firmDir);
struct IndexOrderResult {
  QStringList rebuilt;     // the files rebuilt now
  QString failedFile;      // the file that could not be rebuilt (the language is then wrong)
  QString failure;         // why
};
// For each folder whose file records another order or none: warn(file), then the indexes rebuilt
// and the current order recorded. A file that cannot be rebuilt stops the pass. Reading a file's
// order raises (the caller reports damaged libraries).
IndexOrderResult CheckIndexOrder(const QStringList &folders, const std::function<void(const QString &file)> &warn);
QString IndexOrderWarning(const QString &file);
// The error about the database libraries (text of the failure in brackets).
QString DamagedLibrariesMessage(const QString &reason);
// Why the run-time SQLite library is not good, or empty.
QString SqliteLibraryProblem();

// ---- packing
// Packs the database file of the folder with a progress run (one step per file, caption
// "Pakowanie plików"); Break raises "Pakowanie plików przerwane przez użytkownika". The skip list
// names dictionary files (";<name>." items) left alone.
void PackTables(const QString &folder, const QString &message, const QString &skipList);
// Packs one database file; refuses while a table of the folder is open in this program and gives
// the busy text when another program holds the file.
void PackTable(const QString &folder, const QString &file);

// ---- dictionaries that arrived in BIN
// Moves PreKOD's CSV file and "PreKOD.ini", and the files "PreLANG.*" and "PreLANGP.*", found in
// BIN into PREFILES, replacing older ones. A failed move leaves the file and is logged; returns the
// files moved.
QStringList UpdatePrefiles(const QString &mainDir);

} // namespace dz
