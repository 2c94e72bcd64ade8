// The database root folder as the shell sees it: whether a folder is a database of this program
// (its BIN, DB and IMAGES folders and the program and version its BIN/program.ini names), the
// stamp of program and version, a new database made from the schema catalogue and the seed set,
// and the first firm template of a database that has no firm folder yet.
#pragma once

#include <QString>

namespace dz {

// The program and version a database names in BIN/program.ini, section "Ogólne".
struct DatabaseProgram {
  QString name;    // "Nazwa programu", default "program nieznany"
  QString version; // "Wersja", default "wersja nieznana"
};

DatabaseProgram ReadDatabaseProgram(const QString &folder);

// The stored version agrees with the program's when their first and third characters are equal
// (4.01 and 4.09 agree, 4.01 and 4.11 do not; a text shorter than three characters never agrees).
bool VersionsAgree(const QString &stored, const QString &program);

// Whether the folder's database may be used by this program. Mode 0 answers silently (an unknown
// name or version passes); mode 1 asks about an unknown name or version and shows the error about a
// different one. The stored name and version come back in `found`.
bool CheckDatabaseProgram(const QString &folder, int mode, DatabaseProgram &found);

// The folder check: the folder and its BIN, DB and IMAGES folders exist and the program check
// (silent with raise off, with messages with raise on) accepts it; a usable folder gets TEMP when
// it lacks one. With raise, a folder without the structure raises "BŁĄD W BAZIE DANYCH: " …
// "Nieprawidłowy katalog bazy danych (<FOLDER>)".
bool CheckDbFolder(const QString &folder, bool raise, DatabaseProgram &found);

// Whether the folder has the three folders of a database (BIN, DB, IMAGES), in any letter case.
bool HasDatabaseStructure(const QString &folder);

// Why the folder can hold no database, or empty when it can: the path names a file, the folder
// cannot be made (a part of its path is a file, or the nearest existing folder takes no new
// entries), or the folder takes no new files; the system's reason in brackets. Writing is tried
// for real (a file made and removed), so that every kind of refusal counts.
QString DatabaseFolderProblem(const QString &folder);

// Records this program's name and version in <mainDir>/BIN/program.ini. Errors reach the caller.
void StampDatabaseVersion(const QString &mainDir);

// Whether the folder may still take a new database: it does not exist, holds nothing, or holds only
// what the program itself may leave in a folder without a database (an IMAGES folder of form
// pictures, lock files of its checks and settings).
bool HoldsNoDatabaseYet(const QString &folder);

// Why a new database cannot be made in the folder, or empty when it can: a folder that holds
// anything but what HoldsNoDatabaseYet allows is refused with "Podany folder nie jest pusty".
QString NewDatabaseFolderProblem(const QString &folder);

// Makes a new database in an empty or missing folder: BIN with the common tables, their default
// rows and program.ini; DB/BIN and DB with the empty templates; EXPORT, IMAGES, PREFILES (the
// shipped dictionaries) and TEMP; the program's name and version stamped. Raises
// "Nieprawidłowa nazwa folderu" when the folder cannot be made and "Błąd utworzenia katalogu bazy
// danych" when one of its folders cannot; a database already stamped there is refused with
// "W folderze <folder> już znajduje się baza danych programu <name> w wersji <version>".
void CreateNewDatabase(const QString &folder, const QString &seedDir);

// The menu's new database in an empty or missing folder: made as CreateNewDatabase makes it, then
// given the current database's (currentMainDir) program.ini, default layouts, manuals
// (<program>.chm and .pdf), pictures (IMAGES) and dictionaries (PREFILES; the shipped ones when
// it has none), as a progress run "Tworzenie nowej bazy danych" (caption "Kopiowanie") that may be
// broken off. The copied program.ini keeps the settings, not the old database's state: no sole-use
// mark and no date of the last archive. A failure or a break removes everything made (the folder
// and the parents it created included) and raises ("Tworzenie nowej bazy danych przerwane przez
// użytkownika" after a break).
void CreateDatabaseFromCurrent(const QString &folder, const QString &currentMainDir, const QString &seedDir,
                               const QString &exeName);

// A database without any DANE.* folder: completes its common folders and templates (nothing that
// exists is replaced, so the common tables of a database are kept) and makes the firm template
// DANE.0 with the firm tables and their default rows.
void CreateInitialFolders(const QString &mainDir, const QString &seedDir);

// Whether the root has a folder matching DANE.* (any letter case).
bool HasFirmFolders(const QString &mainDir);

} // namespace dz
