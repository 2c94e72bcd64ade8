/*
 * Checks, creates and completes the root folder of a database. CheckDbFolder joins the test of the
 * subfolders with a comparison of the product and version in BIN/program.ini against the running
 * program; StampDatabaseVersion writes the values which that comparison reads. CreateNewDatabase
 * builds a database from the seed. CreateDatabaseFromCurrent calls it first, then lays the current
 * database's settings, dictionaries and images over the result, and removes what was made when a
 * step throws. Names inside a root are mostly resolved without regard to letter case, so folders
 * that spell them differently still work.
 */
#include "shell/database_root.h"

#include "data/database_folder.h"
#include "data/schema_catalogue.h"
#include "data/seed_set.h"
#include "foundation/folder_databases.h"
#include "foundation/ini_file.h"
#include "foundation/messages.h"
#include "foundation/paths.h"
#include "foundation/polish_text.h"
#include "foundation/progress.h"
#include "foundation/progvars.h"
#include "foundation/system_errors.h"
#include "platform/db_database.h"
#include "platform/error.h"
#include "platform/private_files.h"
#include "shell/default_layouts.h"
#include "shell/startup.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <optional>

namespace dz {

namespace {

const QString kGeneral = QStringLiteral("Ogólne");
const QString kNameKey = QStringLiteral("Nazwa programu");
const QString kVersionKey = QStringLiteral("Wersja");

// Reading and stamping both go through this path, so they meet in the same file whatever the
// letter case of its name.
QString ProgramIniOf(const QString &folder) {
  return NativePath(ResolvePathNoCase(folder, QStringLiteral("BIN/program.ini")));
}

bool SubfolderExists(const QString &folder, const QString &name) {
  const auto found = FindPathNoCase(folder, name);
  return found && QFileInfo(*found).isDir();
}

// Creates the catalogued tables a folder lacks; a database made now gets the seed's default rows
// of its kind. The run's connection is used when the folder has one (record locks are kept per
// connection).
void EnsureFolderTables(const QString &folder, TableFolder kind, const QString &seedDir) {
  // This must be asked before the tables are created below; afterwards the folder would no longer
  // look new and the seed rows would be left out.
  const bool fresh = !FindPathNoCase(folder, Database::fileName()).has_value();
  std::optional<Database> own;
  // A connection opened here belongs to own and goes away with it on return, while one the run
  // already holds is borrowed and stays open.
  if (!FolderDatabaseOpen(folder))
    own.emplace(folder, true);
  Database &db = own ? *own : FolderDatabase(folder);
  CreateMissingTables(db, kind);
  if (fresh && !seedDir.isEmpty())
    InstallSeedRows(db, seedDir, kind);
}

// Copies the files of the seed's folder that the target lacks.
void CopyMissingFiles(const QString &source, const QString &target) {
  const QDir dir(source);
  for (const QFileInfo &f : dir.entryInfoList(QDir::Files)) {
    const QString to = JoinPath(target, f.fileName());
    // The lookup ignores letter case, so a seed file "A.TXT" is not placed beside an existing
    // "a.txt".
    if (FindPathNoCase(target, f.fileName()))
      continue;
    if (!QFile::copy(f.absoluteFilePath(), to))
      throw Error(QStringLiteral("Błąd kopiowania zbioru ") + NativePath(f.absoluteFilePath()));
    ClosePathToOthers(to);
  }
}

// The common folder, both templates and the program.ini of a database root, completed; nothing
// that exists is replaced.
void CompleteCommonFolders(const QString &mainDir, const QString &seedDir) {
  PrepareDatabaseFolder(mainDir, seedDir);
}

} // namespace

// The fallback texts double as marks: CheckDatabaseProgram recognises a missing name by "nieznany"
// and a missing version by "nieznana", so these words must stay the same in both places.
DatabaseProgram ReadDatabaseProgram(const QString &folder) {
  const IniFile ini(ProgramIniOf(folder));
  return {ini.ReadString(kGeneral, kNameKey, QStringLiteral("program nieznany")),
          ini.ReadString(kGeneral, kVersionKey, QStringLiteral("wersja nieznana"))};
}

// Compares the first and third characters and nothing else: "3.30" agrees with "3.31" but not with
// "3.40" or "4.30". A text shorter than three characters agrees with nothing, not even with
// itself.
bool VersionsAgree(const QString &stored, const QString &program) {
  if (stored.size() < 3 || program.size() < 3)
    return false;
  return stored[0] == program[0] && stored[2] == program[2];
}

// Mode 0 decides silently; any other mode asks the user about unknown values and reports differing
// ones. The product is judged before the version, and found is filled before either test, so the
// caller has the values after a refusal too.
bool CheckDatabaseProgram(const QString &folder, int mode, DatabaseProgram &found) {
  const ProgramVars &v = Vars();
  found = ReadDatabaseProgram(folder);
  if (UpperCasePL(found.name) != UpperCasePL(v.ProductPrefix)) {
    const bool unknown = found.name.contains(QStringLiteral("nieznany"));
    if (mode == 0) {
      // In silent mode an unknown product is let through to the version test, while a known but
      // different one is refused.
      if (!unknown)
        return false;
    } else if (unknown) {
      if (ConfirmMsg(QStringLiteral("NIEZNANY rodzaj bazy danych\r\n\r\nKontynuować?"), MbYesNo) != IdYes)
        return false;
    } else {
      ErrorMsg(QStringLiteral("Rodzaj bazy danych (") + UpperCasePL(found.name) +
               QStringLiteral(") różni się od rodzaju programu (") + UpperCasePL(v.ProductPrefix) +
               QStringLiteral(")"));
      return false;
    }
  }
  // The marker file skips the version comparison alone; the product has already been compared
  // above.
  if (QFileInfo::exists(RootMarkerFile(QStringLiteral("kontrolawersji.nie"))))
    return true;
  if (!VersionsAgree(found.version, v.ProgramVersion)) {
    const bool unknown = found.version.contains(QStringLiteral("nieznana"));
    // Without questions, an unknown version is accepted and a known, differing one is refused.
    if (mode == 0)
      return unknown;
    if (unknown)
      return ConfirmMsg(QStringLiteral("NIEZNANA wersja bazy danych\r\n\r\nKontynuować?"), MbYesNo) == IdYes;
    ErrorMsg(QStringLiteral("Wersja bazy danych (") + found.version +
             QStringLiteral(") różni się od wersji programu (") + v.ProgramVersion + QStringLiteral(")"));
    return false;
  }
  return true;
}

// TEMP is not among the required folders, because CheckDbFolder makes it when it is absent.
bool HasDatabaseStructure(const QString &folder) {
  if (folder.isEmpty() || !QFileInfo(folder).isDir())
    return false;
  return SubfolderExists(folder, QStringLiteral("BIN")) && SubfolderExists(folder, QStringLiteral("DB")) &&
         SubfolderExists(folder, QStringLiteral("IMAGES"));
}

// An empty result means that no problem was found, and an empty path gives it too. An existing
// folder is tested for writing; for a missing one the test moves to its nearest existing ancestor,
// since that is where the first new folder would be made.
QString DatabaseFolderProblem(const QString &folder) {
  if (folder.isEmpty())
    return {};
  const QString shown = NativePath(folder);
  const QFileInfo info(folder);
  if (info.exists() && !info.isDir())
    return QStringLiteral("Podana ścieżka bazy danych %1 wskazuje plik, a nie katalog.").arg(shown);
  if (info.isDir()) {
    if (const int err = FolderWriteError(folder))
      return QStringLiteral("Nie można zapisywać w katalogu bazy danych %1 (%2).")
          .arg(shown, SystemErrorReason(err));
    return {};
  }
  // A folder still to be made: the nearest part of its path that exists must be a folder that
  // takes new entries.
  QString up = info.absoluteFilePath();
  // For "/a/b/c" with just "/a" present, the walk goes from c to b and stops at "/a". The second
  // condition ends it at the root, whose parent is itself.
  while (!QFileInfo::exists(up) && QFileInfo(up).absolutePath() != up)
    up = QFileInfo(up).absolutePath();
  int err = 0;
  // An ordinary file in the middle of the path ends the walk as well; ENOTDIR gives it a proper
  // reason in the message.
  if (!QFileInfo(up).isDir())
    err = ENOTDIR;
  else
    err = FolderWriteError(up);
  if (err != 0)
    return QStringLiteral("Nie można utworzyć katalogu bazy danych %1 (%2).")
        .arg(shown, SystemErrorReason(err));
  return {};
}

// With raise set, a wrong folder structure throws, but a refused product or version still comes
// back as false after its message. When the structure is missing, found is left untouched.
bool CheckDbFolder(const QString &folder, bool raise, DatabaseProgram &found) {
  const bool present = HasDatabaseStructure(folder);
  if (!present && raise)
    throw Error(QStringLiteral("BŁĄD W BAZIE DANYCH: \r\n\r\nNieprawidłowy katalog bazy danych (") +
                NativePath(folder) + QStringLiteral(")"));
  const bool result = present && CheckDatabaseProgram(folder, raise ? 1 : 0, found);
  // TEMP is made again only in a folder that passed the checks, so a refused folder is not changed
  // here.
  if (result && !SubfolderExists(folder, QStringLiteral("TEMP"))) {
    const QString temp = JoinPath(folder, QStringLiteral("TEMP"));
    if (!QDir().mkpath(temp))
      throw Error(QStringLiteral("Błąd utworzenia katalogu ") + NativePath(temp));
  }
  return result;
}

void StampDatabaseVersion(const QString &mainDir) {
  const ProgramVars &v = Vars();
  IniFile ini(ProgramIniOf(mainDir));
  // Both values are set within one Update, so the name and the version are changed together.
  ini.Update([&](IniDocument &doc) {
    doc.SetValue(kGeneral, kNameKey, v.ProductPrefix);
    doc.SetValue(kGeneral, kVersionKey, v.ProgramVersion);
  });
}

namespace {

const QDir::Filters kAnyEntry = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;

// The lock files of the folder checks, of the settings files and of the engine.
bool IsLockFileName(const QString &name) {
  // The ".lck.who" ending needs its own test, since such a name does not end in ".lck".
  return name.endsWith(QLatin1String(".lck"), Qt::CaseInsensitive) ||
         name.endsWith(QLatin1String(".lock"), Qt::CaseInsensitive) ||
         name.endsWith(QLatin1String(".lck.who"), Qt::CaseInsensitive);
}

// IMAGES holding form pictures and nothing else (empty too).
bool HoldsOnlyFormPictures(const QString &folder) {
  // One foreign entry is enough for false: a subfolder, a symbolic link even to a picture, or a
  // file that is neither ".wmf" nor a lock file.
  for (const QFileInfo &entry : QDir(folder).entryInfoList(kAnyEntry))
    if (entry.isSymLink() || !entry.isFile() ||
        (entry.suffix().compare(QLatin1String("wmf"), Qt::CaseInsensitive) != 0 &&
         !IsLockFileName(entry.fileName())))
      return false;
  return true;
}

} // namespace

// A missing folder counts as holding no database, but a path that names an ordinary file does not.
// In an existing folder, lock files and an IMAGES folder with nothing but form pictures are
// overlooked; any other entry, a link included, gives false.
bool HoldsNoDatabaseYet(const QString &folder) {
  if (folder.isEmpty())
    return false;
  const QDir dir(folder);
  if (!dir.exists())
    return !QFileInfo::exists(folder);
  for (const QFileInfo &entry : dir.entryInfoList(kAnyEntry)) {
    if (entry.isSymLink())
      return false;
    if (entry.isDir() && entry.fileName().compare(QLatin1String("IMAGES"), Qt::CaseInsensitive) == 0 &&
        HoldsOnlyFormPictures(entry.absoluteFilePath()))
      continue;
    if (entry.isFile() && IsLockFileName(entry.fileName()))
      continue;
    return false;
  }
  return true;
}

QString NewDatabaseFolderProblem(const QString &folder) {
  if (QDir(folder).exists() && !HoldsNoDatabaseYet(folder))
    return QStringLiteral("Podany folder nie jest pusty");
  return {};
}

// The order matters: the folders come first, then the test for a database already there, then the
// common files, the seed's files and the layouts, and the version stamp last. Nothing is cleaned
// up here on failure; CreateDatabaseFromCurrent does that for its own call. An empty seedDir skips
// the copying of PREFILES and IMAGES.
void CreateNewDatabase(const QString &folderIn, const QString &seedDir) {
  const QString folder = NativePath(folderIn);
  // The folder was empty or missing: it becomes the database's own, closed to others.
  if (!MakePrivateFolder(JoinPath(folder, QStringLiteral("BIN"))))
    throw Error(QStringLiteral("Nieprawidłowa nazwa folderu"), folder);
  ClosePathToOthers(folder);
  // Making "DB/BIN" brings the DB folder with it, which HasDatabaseStructure asks for.
  for (const char *sub : {"DB/BIN", "EXPORT", "IMAGES", "PREFILES", "TEMP"}) {
    const QString path = JoinPath(folder, QString::fromLatin1(sub));
    if (!MakePrivateFolder(path))
      throw Error(QStringLiteral("Błąd utworzenia katalogu bazy danych"), NativePath(path));
  }
  const DatabaseProgram there = ReadDatabaseProgram(folder);
  // The key itself is tested because ReadDatabaseProgram returns a fallback name for a missing
  // one. The test has to precede CompleteCommonFolders, which may put a program.ini in place.
  if (IniFile(ProgramIniOf(folder)).ValueExists(kGeneral, kNameKey))
    throw Error(QStringLiteral("W folderze ") + folder +
                QStringLiteral(" już znajduje się baza danych programu ") + there.name +
                QStringLiteral(" w wersji ") + there.version);
  CompleteCommonFolders(folder, seedDir);
  if (!seedDir.isEmpty() && QFileInfo(JoinPath(seedDir, QStringLiteral("PREFILES"))).isDir())
    CopyMissingFiles(JoinPath(seedDir, QStringLiteral("PREFILES")),
                     ResolvePathNoCase(folder, QStringLiteral("PREFILES")));
  if (!seedDir.isEmpty() && QFileInfo(JoinPath(seedDir, QStringLiteral("IMAGES"))).isDir())
    CopyMissingFiles(JoinPath(seedDir, QStringLiteral("IMAGES")),
                     ResolvePathNoCase(folder, QStringLiteral("IMAGES")));
  if (const QStringList failures =
          AddMissingDefaultLayouts(seedDir, ResolvePathNoCase(folder, QStringLiteral("BIN")));
      !failures.isEmpty())
    throw Error(failures.first());
  // An exception in an earlier step leaves this stamp unwritten.
  StampDatabaseVersion(folder);
}

namespace {

// CreateDatabaseFromCurrent tries each of these names; those the current database lacks are passed
// over by CopyReplacing.
const char *const kLayoutFiles[] = {"1024x768.ini", "800x600.ini", "800B600.ini", "1024B768.ini",
                                    "1024x762.ini", "800x602.ini", "800B602.ini", "1024B762.ini",
                                    "1024xQ.ini",   "800xQ.ini",   "800BQ.ini",   "1024BQ.ini"};

// The break is raised as an exception so that it takes the same way out as a failure and the
// half-made database is removed.
void CheckCreationBreak() {
  if (ProgressBreakRequested())
    throw Error(QStringLiteral("Tworzenie nowej bazy danych przerwane przez użytkownika"));
}

// Copies one file over the target's file of any letter case; a missing source copies nothing.
void CopyReplacing(const QString &sourceFolder, const QString &name, const QString &targetFolder) {
  const auto source = FindPathNoCase(sourceFolder, name);
  if (!source || !QFileInfo(*source).isFile())
    return;
  const QString target = ResolvePathNoCase(targetFolder, name);
  // QFile::copy does not overwrite, so the old target has to go first. Its resolved path is
  // reused, so the file keeps the spelling it had in the target folder.
  QFile::remove(target);
  if (!QFile::copy(*source, target))
    throw Error(QStringLiteral("Błąd kopiowania pliku ") + NativePath(*source));
  ClosePathToOthers(target);
}

// Copies every file of a folder, testing the break between files.
void CopyFolderFiles(const QString &sourceFolder, const QString &targetFolder) {
  for (const QFileInfo &f : QDir(sourceFolder).entryInfoList(QDir::Files | QDir::Hidden)) {
    CheckCreationBreak();
    CopyReplacing(sourceFolder, f.fileName(), targetFolder);
  }
}

// The outermost folder of the path that does not exist yet (empty when the folder exists).
QString FirstMissingFolder(const QString &folder) {
  // With "/srv" present and "/srv/x/y" asked for, the walk passes "/srv/x/y" and "/srv/x" and
  // returns "/srv/x", the top of what the creation will add.
  QString missing;
  QString path = QDir::cleanPath(QFileInfo(QDir::fromNativeSeparators(folder)).absoluteFilePath());
  while (!path.isEmpty() && path != QLatin1String("/") && !QFileInfo::exists(path)) {
    missing = path;
    path = QFileInfo(path).path();
  }
  return missing;
}

// Removes what a failed creation made: the folders it created, or the contents of the empty
// folder it was given.
void RemoveCreated(const QString &folder, const QString &firstMissing) {
  const QString root = QDir::cleanPath(QDir::fromNativeSeparators(folder));
  QDir dir(root);
  // Connections to the new folders would hold their files.
  const QStringList sub = {QStringLiteral("BIN"), QStringLiteral("DB"), QStringLiteral("DB/BIN"),
                           QStringLiteral("DANE.0")};
  for (const QString &s : sub)
    CloseFolderDatabase(ResolvePathNoCase(root, s));
  // Starting from the outermost new folder also takes away the parents made on the way. When there
  // was none, the given folder itself stays and just its contents are removed.
  if (!firstMissing.isEmpty()) {
    QDir(firstMissing).removeRecursively();
    return;
  }
  for (const QFileInfo &entry :
       dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
    // A link to a folder is removed as a link; going into it would delete files outside the
    // database.
    if (entry.isDir() && !entry.isSymLink())
      QDir(entry.absoluteFilePath()).removeRecursively();
    else
      QFile::remove(entry.absoluteFilePath());
  }
}

} // namespace

void CreateDatabaseFromCurrent(const QString &folderIn, const QString &currentMainDir, const QString &seedDir,
                               const QString &exeName) {
  const QString folder = NativePath(folderIn);
  // This check stands outside the try block, so a folder that is refused is never handed to
  // RemoveCreated.
  const QString problem = NewDatabaseFolderProblem(folder);
  if (!problem.isEmpty())
    throw Error(problem);
  // This must be found before anything is created; later the folders would exist and the clean-up
  // could not tell which of them are new.
  const QString firstMissing = FirstMissingFolder(folder);
  try {
    // The total of 4 matches the four ProgressStep calls below; a further stage needs both
    // changed.
    ProgressRun run(0, 4, QStringLiteral("Kopiowanie"), false, QStringLiteral("Tworzenie nowej bazy danych"));
    CreateNewDatabase(folder, seedDir);
    ProgressStep();
    CheckCreationBreak();

    const QString newBin = ResolvePathNoCase(folder, QStringLiteral("BIN"));
    const QString oldBin =
        currentMainDir.isEmpty() ? QString() : ResolvePathNoCase(currentMainDir, QStringLiteral("BIN"));
    if (!oldBin.isEmpty() && QFileInfo(oldBin).isDir()) {
      // The settings and default layouts of the current database, and its manuals.
      CopyReplacing(oldBin, QStringLiteral("Program.ini"), newBin);
      for (const char *name : kLayoutFiles)
        CopyReplacing(oldBin, QString::fromLatin1(name), newBin);
      // The manuals carry the program's own name: "abc.exe" leads to "abc.chm" and "abc.pdf".
      const QString manual = QFileInfo(exeName).completeBaseName();
      CopyReplacing(oldBin, manual + QStringLiteral(".chm"), newBin);
      CopyReplacing(oldBin, manual + QStringLiteral(".pdf"), newBin);
      // The new database is nobody's for sole use and has never been archived.
      IniFile(ProgramIniOf(folder)).Update([](IniDocument &doc) {
        doc.SetValue(kGeneral, QStringLiteral("DisableAnyLogins"), QStringLiteral("Nie"));
        doc.DeleteKey(kGeneral, QStringLiteral("Ostatnia archiwizacja BIN"));
      });
      // The copied Program.ini brought the current database's name and version and replaced the
      // first stamp, so the new database is stamped again.
      StampDatabaseVersion(folder);
    }
    ProgressStep();
    CheckCreationBreak();

    const QString newPrefiles = ResolvePathNoCase(folder, QStringLiteral("PREFILES"));
    const QString oldPrefiles =
        currentMainDir.isEmpty() ? QString() : ResolvePathNoCase(currentMainDir, QStringLiteral("PREFILES"));
    // The shipped files are removed only when the current database has at least one file to put in
    // their place; otherwise they stay.
    if (!oldPrefiles.isEmpty() && !QDir(oldPrefiles).entryList(QDir::Files | QDir::Hidden).isEmpty()) {
      // The current database's dictionaries take the place of the shipped ones.
      for (const QFileInfo &f : QDir(newPrefiles).entryInfoList(QDir::Files | QDir::Hidden))
        QFile::remove(f.absoluteFilePath());
      CopyFolderFiles(oldPrefiles, newPrefiles);
    }
    ProgressStep();
    CheckCreationBreak();

    if (!currentMainDir.isEmpty()) {
      const QString oldImages = ResolvePathNoCase(currentMainDir, QStringLiteral("IMAGES"));
      // Images are laid over the seed's: files of the same name are replaced and the others stay.
      if (QFileInfo(oldImages).isDir())
        CopyFolderFiles(oldImages, ResolvePathNoCase(folder, QStringLiteral("IMAGES")));
    }
    ProgressStep();
    CheckCreationBreak();
  } catch (...) {
    // A break asked for by the user arrives here too, even after the last copy. The original
    // exception goes on to the caller once the folder is cleared.
    RemoveCreated(folder, firstMissing);
    throw;
  }
}

// The template "DANE.0" counts as well, so this gives true once CreateInitialFolders has run.
bool HasFirmFolders(const QString &mainDir) {
  const QDir dir(mainDir);
  for (const QString &name : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
    if (name.startsWith(QStringLiteral("DANE."), Qt::CaseInsensitive))
      return true;
  return false;
}

void CreateInitialFolders(const QString &mainDir, const QString &seedDir) {
  CompleteCommonFolders(mainDir, seedDir);
  const QString firmTemplate = ResolvePathNoCase(mainDir, QStringLiteral("DANE.0"));
  if (!MakePrivateFolder(firmTemplate))
    throw Error(QStringLiteral("Błąd utworzenia katalogu bazy danych"), NativePath(firmTemplate));
  // The folder has to exist by now, because the table database is opened inside it. On a later run
  // the existing database is not new, so missing tables are added without seed rows.
  EnsureFolderTables(firmTemplate, TableFolder::Firm, seedDir);
}

} // namespace dz
