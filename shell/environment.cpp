/*
 * Checks the surroundings a database works in and does upkeep on its folders, beside small helpers
 * for print footers and manuals. The mount check is a chain: the text of the mount table is
 * parsed, the mount holding the folder is picked, and its options are searched for ones that harm
 * shared locking. The index check takes a list of folders and rebuilds the indexes whose order
 * differs from the current Polish collation. Index check and packing both use a folder's database
 * connection if it is open and otherwise open one for the time of the work. Problems come back as
 * texts or results in the checks, while opening manuals and packing raise errors.
 */
#include "shell/environment.h"

#include "data/dictionaries.h"
#include "foundation/dates.h"
#include "foundation/folder_databases.h"
#include "foundation/paths.h"
#include "foundation/polish_text.h"
#include "foundation/progress.h"
#include "foundation/user_log.h"
#include "platform/db_database.h"
#include "platform/db_dataset.h"
#include "platform/db_errors.h"
#include "platform/error.h"
#include "platform/polish_collation.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QThread>

#include <optional>

namespace dz {

namespace {

// Three octal digits after a back-slash make one character: "\040" is 32, a blank, and "\134" is
// 92, a back-slash. The whole group is stepped over, so a decoded back-slash never starts another
// escape. A group that is not octal is copied as it stands.
QString Unescape(const QString &field) {
  // The kernel writes blanks, tabs, new lines and back-slashes of names as octal escapes.
  QString out;
  for (qsizetype i = 0; i < field.size(); ++i) {
    if (field[i] == QLatin1Char('\\') && i + 3 < field.size()) {
      bool ok = false;
      const int code = field.mid(i + 1, 3).toInt(&ok, 8);
      if (ok) {
        out += QChar(code);
        i += 3;
        continue;
      }
    }
    out += field[i];
  }
  return out;
}

// The slash is added before comparing so that /mnt/dane2 does not count as lying in /mnt/dane. The
// root needs its own case, since "/" with a slash added would be "//" and match no ordinary path.
bool FolderLiesIn(const QString &folder, const QString &mountPoint) {
  if (mountPoint == QLatin1String("/"))
    return folder.startsWith(QLatin1Char('/'));
  return folder == mountPoint || folder.startsWith(mountPoint + QLatin1Char('/'));
}

QString AbsoluteFolder(const QString &folder) {
  const QFileInfo info(QDir::fromNativeSeparators(folder));
  // Links are followed where the folder exists, so that the mount that really holds it counts.
  const QString canonical = info.canonicalFilePath();
  // Qt gives an empty canonical path for a folder that does not exist; the plain absolute path
  // then stands in, with its links not followed.
  return QDir::cleanPath(canonical.isEmpty() ? info.absoluteFilePath() : canonical);
}

} // namespace

// ------------------------------------------------------------------------ printouts

QString PrintFooterText(int kind, const QString &current, const QString &program, const QString &version,
                        const QString &webPage, const QDateTime &now) {
  // Kind 0 gives the program line and kind 2 the date and time of `now`; with another kind the
  // current text stays as it is.
  if (kind == 0)
    return QStringLiteral("Druk: ") + program + QLatin1Char(' ') + version + QStringLiteral(", ") + webPage;
  if (kind == 2)
    return QStringLiteral("Data: ") + FormatDateDMY(now.date()) + QStringLiteral(" Czas: ") +
           now.time().toString(QStringLiteral("HH:mm:ss"));
  return current;
}

// ------------------------------------------------------------------------ help and manuals

QString ManualPath(const QString &mainDir, const QString &exeName, const QString &extension) {
  // Only the last suffix goes: "abc.1.exe" gives the base "abc.1". The extension is expected
  // without its dot, which is added here.
  const QString base = QFileInfo(exeName).completeBaseName();
  return NativePath(ResolvePathNoCase(JoinPath(mainDir, QStringLiteral("BIN")), base + QLatin1Char('.') + extension));
}

// The file is tested for existence, then for reading, and only then handed to the opener, so that
// each failure gets its own text. A non-empty `via` goes to the opener in place of the path, while
// the tests and messages still speak of the path.
void OpenManualFile(const QString &path, const QString &subject,
                    const std::function<bool(const QString &path)> &opener, const QString &via) {
  const QString local = QDir::fromNativeSeparators(path);
  if (!QFileInfo(local).isFile())
    throw Error(QStringLiteral("Brak pliku ") + path);
  // The test file lives only inside this statement, so it is closed again before the opener runs.
  if (QFile f(local); !f.open(QIODevice::ReadOnly))
    throw Error(QStringLiteral("Odczytanie pliku ") + path + QStringLiteral(" zawierającego ") + subject +
                QStringLiteral(" jest niemożliwe."));
  // The desktop reports only that it could not show the file, not why.
  if (!opener || !opener(via.isEmpty() ? path : via))
    throw Error(QStringLiteral("Nie można wyświetlić pliku ") + path + QStringLiteral(" zawierającego ") +
                subject +
                QStringLiteral(": brak programu do jego przeglądania lub program ten nie dał się uruchomić."));
}

// ------------------------------------------------------------------------ network folders

std::vector<MountEntry> ParseMountTable(const QString &text) {
  // A line such as "//serwer/dane /mnt/baza cifs rw,nobrl 0 0" gives device, mount point, type and
  // the options "rw" and "nobrl"; the two last numbers are not used.
  std::vector<MountEntry> out;
  for (const QString &line : text.split(QLatin1Char('\n'))) {
    const QStringList f = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (f.size() < 4)
      continue;
    MountEntry e;
    // Decoded only after the split at blanks: an escaped blank in a name must not cut the field in
    // two.
    e.device = Unescape(f[0]);
    e.mountPoint = Unescape(f[1]);
    e.type = f[2].toLower();
    e.options = f[3].split(QLatin1Char(','), Qt::SkipEmptyParts);
    // An entry that is not mounted at an absolute path can hold no folder.
    if (!e.mountPoint.startsWith(QLatin1Char('/')))
      continue;
    out.push_back(e);
  }
  return out;
}

// The longest mount point wins: for /mnt/baza/firma the entry /mnt/baza beats /mnt and "/". The
// result points into `mounts`, so the vector must outlive it and stay unchanged; null means that
// no entry holds the folder.
const MountEntry *MountOfFolder(const QString &folder, const std::vector<MountEntry> &mounts) {
  const QString path = AbsoluteFolder(folder);
  const MountEntry *best = nullptr;
  // The last of equal mount points is the one on top.
  for (const MountEntry &m : mounts)
    if (FolderLiesIn(path, m.mountPoint) && (best == nullptr || m.mountPoint.size() >= best->mountPoint.size()))
      best = &m;
  return best;
}

// Returns the first matching option in the order of the mount, or an empty text. Types other than
// the SMB and NFS ones listed here are not examined.
QString UnsafeMountOption(const MountEntry &mount) {
  const QString &t = mount.type;
  if (t == QLatin1String("cifs") || t == QLatin1String("smb3") || t == QLatin1String("smbfs")) {
    // With nobrl the client sends no byte-range locks to the server; with cache=loose it may serve
    // file data from its own cache while another station changes the file.
    for (const QString &o : mount.options)
      if (o == QLatin1String("nobrl") || o == QLatin1String("cache=loose"))
        return o;
    return {};
  }
  if (t == QLatin1String("nfs") || t == QLatin1String("nfs4")) {
    for (const QString &o : mount.options) {
      if (o == QLatin1String("nolock"))
        return o;
      // local_lock=none sends the locks to the server and passes; another value, such as
      // local_lock=flock, keeps some of them on this computer.
      if (o.startsWith(QLatin1String("local_lock=")) && o != QLatin1String("local_lock=none"))
        return o;
    }
  }
  return {};
}

QString NetworkFolderWarning(const QString &folder, const QString &mountTable) {
  if (folder.isEmpty())
    return {};
  // Held in a local variable because the entry found below points into it.
  const std::vector<MountEntry> mounts = ParseMountTable(mountTable);
  const MountEntry *m = MountOfFolder(folder, mounts);
  if (m == nullptr)
    return {};
  const QString option = UnsafeMountOption(*m);
  if (option.isEmpty())
    return {};
  return QStringLiteral("Wykryto nieprawidłowe ustawienia udziału sieciowego, na którym leży katalog bazy "
                        "danych ") +
         NativePath(folder) + QStringLiteral(":\r\npunkt montowania ") + m->mountPoint +
         QStringLiteral(", opcja \"") + option +
         QStringLiteral("\".\r\rPrzy tej opcji blokady zapisu nie docierają do serwera lub dane pliku są "
                        "przechowywane w pamięci komputera i praca kilku stanowisk na wspólnej bazie danych "
                        "grozi jej uszkodzeniem.\rNależy zamontować udział ponownie bez tej opcji.");
}

// A table that cannot be read gives an empty text, which NetworkFolderWarning turns into no entry
// and so no warning.
QString ReadMountTable() {
  QFile f(QStringLiteral("/proc/self/mounts"));
  if (!f.open(QIODevice::ReadOnly))
    return {};
  return QString::fromUtf8(f.readAll());
}

// ------------------------------------------------------------------------ write access

bool FolderWritable(const QString &folder, int tries, int pauseMs) {
  // The number, 0 to 98, makes it unlikely that two stations testing the same folder at once use
  // one file name.
  const QString file = JoinPath(QDir::fromNativeSeparators(folder),
                                QStringLiteral("WUCHK") + QString::number(QRandomGenerator::global()->bounded(99)) +
                                    QStringLiteral(".LCK"));
  bool created = false;
  // No pause comes before the first try. With 3 tries and a pause of 100 ms, creating and removing
  // can together sleep up to 400 ms, on the caller's thread. With no tries at all the answer is
  // false.
  for (int i = 0; i < tries && !created; ++i) {
    if (i > 0)
      QThread::msleep(pauseMs);
    QFile f(file);
    created = f.open(QIODevice::WriteOnly) && f.exists();
  }
  if (!created)
    return false;
  for (int i = 0; i < tries; ++i) {
    if (i > 0)
      QThread::msleep(pauseMs);
    // A file already gone counts as removed, since another station may have taken the same name
    // and deleted it. If it cannot be removed the folder counts as not writable, though the file
    // was made.
    if (QFile::remove(file) || !QFileInfo::exists(file))
      return true;
  }
  return false;
}

QString FolderAccessMessage(const QString &folder) {
  const QString f = NativePath(folder);
  return QStringLiteral("Uwaga! Pracujesz jako użytkownik systemu z ograniczonym dostępem do katalogu ") + f +
         QStringLiteral(".\r\rAby program mógł pracować poprawnie należy nadać swojemu kontu prawo zapisu w "
                        "tym katalogu (i w jego podkatalogach) lub wskazać inny katalog bazy danych niż ") +
         f + QStringLiteral(".\r\rProgram zostanie zamknięty.");
}

// ------------------------------------------------------------------------ order of the indexes

QStringList IndexOrderFolders(const QString &mainDir, const QString &firmDir) {
  // Without a main folder the list is empty even when a firm folder is given.
  QStringList out;
  if (mainDir.isEmpty())
    return out;
  QStringList candidates{ResolvePathNoCase(mainDir, QStringLiteral("BIN")),
                         ResolvePathNoCase(mainDir, QStringLiteral("DB/BIN")),
                         ResolvePathNoCase(mainDir, QStringLiteral("DB"))};
  if (!firmDir.isEmpty())
    candidates << ResolvePathNoCase(QDir::fromNativeSeparators(firmDir));
  // Folders without a database file are left out, and one that resolves to the same path as an
  // earlier one is taken once, so it is not checked twice.
  for (const QString &c : candidates)
    if (QFileInfo(JoinPath(c, Database::fileName())).isFile() && !out.contains(c))
      out << c;
  return out;
}

QString IndexOrderWarning(const QString &file) {
  return QStringLiteral("Wykryto nieprawidłowe ustawienia języka bazy danych (porządek indeksów pliku ") +
         NativePath(file) +
         QStringLiteral(").\rIndeksy zostaną przebudowane teraz i prawidłowe ustawienia zostaną uwzględnione "
                        "od razu.");
}

// The warning is given before the rebuild starts. The first failed rebuild ends the check: later
// folders are not looked at, while the files already rebuilt stay listed in the result. An
// exception from opening a database, reading its identity or from `warn` itself is not caught here
// and reaches the caller.
IndexOrderResult CheckIndexOrder(const QStringList &folders, const std::function<void(const QString &file)> &warn) {
  IndexOrderResult result;
  const int wanted = PolishCollationIdentity();
  for (const QString &folder : folders) {
    // Declared inside the loop, so a connection opened just for this check ends with its folder's
    // turn. A database the program already has open is used through its own connection.
    std::optional<Database> own;
    if (!FolderDatabaseOpen(folder))
      own.emplace(folder, false);
    Database &db = own ? *own : FolderDatabase(folder);
    if (db.indexOrderIdentity() == wanted)
      continue;
    const QString file = NativePath(db.filePath());
    if (warn)
      warn(file);
    try {
      db.rebuildPolishIndexes();
      result.rebuilt << file;
    } catch (const std::exception &e) {
      result.failedFile = file;
      // The program's own errors carry their text as QString; other exceptions offer only what(),
      // read as UTF-8.
      const auto *err = dynamic_cast<const Error *>(&e);
      result.failure = err != nullptr ? err->text() : QString::fromUtf8(e.what());
      break;
    }
  }
  return result;
}

QString DamagedLibrariesMessage(const QString &reason) {
  return QStringLiteral("Wykryto uszkodzenie w bibliotekach bazy danych. Należy zainstalować ponownie pakiet "
                        "libsqlite3-0.\r(") +
         reason + QLatin1Char(')');
}

// Empty when the loaded library is at least as new as the one built against. The text has no final
// stop, so it fits the brackets that DamagedLibrariesMessage puts round its reason.
QString SqliteLibraryProblem() {
  if (!SqliteRuntimeOlderThanBuild())
    return {};
  return QStringLiteral("biblioteka SQLite w wersji ") + SqliteRuntimeVersion() +
         QStringLiteral(" jest starsza od wersji ") + SqliteBuildVersion() +
         QStringLiteral(", z którą zbudowano program");
}

// ------------------------------------------------------------------------ packing

void PackTables(const QString &folder, const QString &message, const QString &skipList) {
  const QString dir = QDir::fromNativeSeparators(folder);
  QStringList files;
  // The list holds the folder's database file or nothing; with nothing the run has no steps.
  if (const auto found = FindPathNoCase(dir, Database::fileName()); found && QFileInfo(*found).isFile())
    files << QFileInfo(*found).fileName();
  const QString skip = LowerCasePL(skipList);
  ProgressRun run(0, files.size(), QStringLiteral("Pakowanie plików"), false, message);
  for (const QString &file : files) {
    if (ProgressBreakRequested())
      throw Error(QStringLiteral("Pakowanie plików przerwane przez użytkownika"));
    const QString base = QFileInfo(file).completeBaseName();
    // An entry is matched with the semicolon before it and the dot after it, in any letter case:
    // for the base "dane" the list must contain ";dane.", so the first entry needs its semicolon
    // too. The two marks keep "dane" from matching inside a longer name.
    if (!skip.contains(QLatin1Char(';') + LowerCasePL(base) + QLatin1Char('.')))
      PackTable(dir, file);
    ProgressStep();
  }
  // Catches a break asked for during the last file. The error is raised then as well, though the
  // packing itself is done and is not undone.
  if (ProgressBreakRequested())
    throw Error(QStringLiteral("Pakowanie plików przerwane przez użytkownika"));
}

// `file` serves the messages only; what is packed is the database of the folder.
void PackTable(const QString &folder, const QString &file) {
  const QString dir = QDir::cleanPath(QDir::fromNativeSeparators(folder));
  const QString path = NativePath(JoinPath(dir, file));
  // Packing may renumber the rows of tables without an auto-increment key: no open table may hold
  // a position in them.
  if (Dataset::AnyOpenInFolder(dir))
    throw Error(QStringLiteral("Plik ") + path +
                QStringLiteral(" nie może być teraz spakowany: jego tabele są otwarte w programie.\r\n\r\n"
                               "Zamknij wszystkie okna i spróbuj ponownie."));
  // Opening lies inside the try as well, so a database found busy at that point gives the same
  // request to close the program elsewhere. Other database errors pass on unchanged.
  try {
    std::optional<Database> own;
    if (!FolderDatabaseOpen(dir))
      own.emplace(dir, false);
    Database &db = own ? *own : FolderDatabase(dir);
    db.vacuum();
  } catch (const DbError &e) {
    if (e.kind() != DbErrorKind::DatabaseBusy)
      throw;
    throw Error(QStringLiteral("Plik jest używany przez inny komponent lub program.\r\nPlik: ") + path +
                    QStringLiteral("\r\n\r\nPoproś wszystkich użytkowników aby opuścili program i spróbuj "
                                   "ponownie."),
                e.detail());
  }
}

// ------------------------------------------------------------------------ dictionaries

QStringList UpdatePrefiles(const QString &mainDir) {
  QStringList moved;
  if (mainDir.isEmpty())
    return moved;
  const QString bin = ResolvePathNoCase(mainDir, QStringLiteral("BIN"));
  const QString prefiles = ResolvePathNoCase(mainDir, QStringLiteral("PREFILES"));
  if (!QFileInfo(bin).isDir())
    return moved;
  const QString csv = LowerCasePL(DictionaryCsvName(Dictionary::PostCodes));
  // "prelang" and "prelangp" count with whatever extension, the base ending at the first dot. A
  // name without a dot needs the extra test: indexOf gives -1 and left(-1) the whole name, so a
  // bare "prelang" would match.
  auto belongs = [&](const QString &name) {
    const QString lower = LowerCasePL(name);
    if (lower == csv || lower == QLatin1String("prekod.ini"))
      return true;
    const QString base = lower.left(lower.indexOf(QLatin1Char('.')));
    return lower.contains(QLatin1Char('.')) && (base == QLatin1String("prelang") || base == QLatin1String("prelangp"));
  };
  // The names are read before the loop, so moving files away does not disturb the listing.
  const QStringList names = QDir(bin).entryList(QDir::Files | QDir::Hidden);
  for (const QString &name : names) {
    if (!belongs(name))
      continue;
    // Done only once a file to move is found, so an installation with nothing to move gets no new
    // folder. An existing folder counts as success; a failure ends the work, since no further file
    // could be moved either.
    if (!QDir().mkpath(prefiles)) {
      LogErrorMsg(QStringLiteral("Błąd utworzenia katalogu ") + NativePath(prefiles));
      return moved;
    }
    const QString source = JoinPath(bin, name);
    // An older copy of any letter case gives way to the new one.
    const QString target = ResolvePathNoCase(prefiles, name);
    const QString temporary = JoinPath(prefiles, name + QStringLiteral(".nowy"));
    // QFile::copy does not overwrite, so a copy left by a broken run would block this one.
    QFile::remove(temporary);
    if (!QFile::copy(source, temporary)) {
      LogErrorMsg(QStringLiteral("Błąd przeniesienia pliku ") + NativePath(source) + QStringLiteral(" do ") +
                  NativePath(prefiles));
      continue;
    }
    // QFile::rename does not overwrite either, so the old file goes first. The complete copy
    // already lies beside it, which leaves only a rename to do.
    QFile::remove(target);
    // The source is removed last: when the copy or the rename fails, the file is still in BIN and
    // the next call tries it again. If only the removal fails, the new file stays in PREFILES but
    // is logged and not listed as moved.
    if (!QFile::rename(temporary, JoinPath(prefiles, name)) || !QFile::remove(source)) {
      QFile::remove(temporary);
      LogErrorMsg(QStringLiteral("Błąd przeniesienia pliku ") + NativePath(source) + QStringLiteral(" do ") +
                  NativePath(prefiles));
      continue;
    }
    moved << name;
  }
  return moved;
}

} // namespace dz
