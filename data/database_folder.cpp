/*
 * Finds the folders under a main database directory, tells whether a folder's database holds
 * tables, and creates what the common and template folders lack. Preparation covers BIN, DB and
 * DB/BIN only; firm folders and DANE.0 are merely located here. Problems with a folder or a
 * database file are raised as dz::Error with a message for the user.
 */
#include "data/database_folder.h"

#include "data/schema_catalogue.h"
#include "data/seed_set.h"
#include "foundation/folder_databases.h"
#include "foundation/paths.h"
#include "platform/db_database.h"
#include "platform/db_errors.h"
#include "platform/error.h"
#include "platform/private_files.h"
#include "platform/write_errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <optional>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace dz {

QString BinFolder(const QString &mainDir) {
  return NativePath(ResolvePathNoCase(mainDir, QStringLiteral("BIN")));
}

QString TemplateFolder(const QString &mainDir) {
  return NativePath(ResolvePathNoCase(mainDir, QStringLiteral("DB")));
}

QString TemplateBinFolder(const QString &mainDir) {
  return NativePath(ResolvePathNoCase(mainDir, QStringLiteral("DB/BIN")));
}

QString FirmTemplateFolder(const QString &mainDir) {
  return NativePath(ResolvePathNoCase(mainDir, QStringLiteral("DANE.0")));
}

// The stored name must come down to a single folder name: "F1\" gives "F1", while "..", "a/b",
// "C:" and a lone "\" are refused, so the result cannot climb out of the main directory by its
// name.
QString FirmFolderPath(const QString &mainDir, const QString &katalog) {
  QString name = katalog.trimmed();
  // Older databases wrote the folder with a closing backslash.
  while (name.endsWith(QLatin1Char('\\')) || name.endsWith(QLatin1Char('/')))
    name.chop(1);
  const bool plain = !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
                     !name.contains(QLatin1Char('\\')) && !name.contains(QLatin1Char('/')) &&
                     !name.contains(QLatin1Char(':')) && !name.contains(QChar(0));
  if (!plain || mainDir.isEmpty())
    throw Error(QStringLiteral("Nieprawidłowy katalog firmy: ") + katalog);
  return NativePath(ResolvePathNoCase(mainDir, name));
}

// False means no database file or one without tables. A file that cannot be read raises instead,
// so a damaged or busy database is not mistaken for an empty folder.
bool FolderHasTables(const QString &folder) {
  const auto file = FindPathNoCase(folder, Database::fileName());
  if (!file)
    return false;
  // Always throws, so no call to it needs a return after it. Thrown from a catch clause below, its
  // error is not caught again by the clause beside it.
  const auto refuse = [&file](const QString &reason, const QString &detail = {}) {
    throw Error(QStringLiteral("Nie można otworzyć bazy danych: %1 (%2)").arg(NativePath(*file), reason),
                detail);
  };
  const QFileInfo info(*file);
  if (info.isDir())
    refuse(QStringLiteral("w miejscu pliku jest katalog"));
  // Has to come before open(), which would wait on a named pipe that has no writer.
  if (!info.isFile())
    refuse(QStringLiteral("to nie jest zwykły plik"));
  // The engine says no more than that it cannot open a file it may not read.
  const int fd = ::open(QFile::encodeName(*file).constData(), O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    refuse(SystemErrorText(errno));
  ::close(fd);
  try {
    const QString dir = info.absolutePath();
    if (FolderDatabaseOpen(dir))
      return !FolderDatabase(dir).tableNames().isEmpty();
    Database db(dir, false);
    return !db.tableNames().isEmpty();
  } catch (const DbError &e) {
    const QString detail = e.detail().isEmpty() ? e.text() : e.text() + QStringLiteral(": ") + e.detail();
    if (e.kind() == DbErrorKind::DatabaseBusy)
      refuse(QStringLiteral("plik jest zajęty przez inny program"), detail);
    // Damage is known by the error's type or by the opening words of its text, so rewording that
    // message where it is raised would lose this case.
    if (dynamic_cast<const DamagedTableError *>(&e) != nullptr ||
        e.text().startsWith(QStringLiteral("Uszkodzony plik bazy danych")))
      refuse(QStringLiteral("plik jest uszkodzony"), detail);
    refuse(e.text(), e.detail());
  } catch (const Error &e) {
    refuse(e.text(), e.detail());
  }
  return false;
}

PreparedDatabase PrepareDatabaseFolder(const QString &mainDir, const QString &seedDir) {
  if (mainDir.isEmpty() || !QFileInfo(mainDir).isDir())
    throw Error(QStringLiteral("Brak katalogu bazy danych: ") + NativePath(mainDir));
  PreparedDatabase out;
  struct Target {
    QString relative;
    TableFolder kind;
  };
  // DB stands before DB/BIN, so the parent folder is there when the nested one is made.
  const Target targets[] = {{QStringLiteral("BIN"), TableFolder::Common},
                            {QStringLiteral("DB"), TableFolder::Firm},
                            {QStringLiteral("DB/BIN"), TableFolder::Common}};
  for (const Target &t : targets) {
    const QString folder = ResolvePathNoCase(mainDir, t.relative);
    if (!QFileInfo(folder).isDir()) {
      if (!MakePrivateFolder(folder))
        throw Error(QStringLiteral("Nie można utworzyć katalogu: ") + NativePath(folder));
      out.madeFolders << t.relative;
    }
    // Must be read before the database is opened and given its tables, since the file exists
    // afterwards.
    const bool fresh = !FindPathNoCase(folder, Database::fileName()).has_value();
    // The run's connection to BIN when it has one (record locks are kept per connection); the
    // templates always get their own, since the run's would see the common tables as theirs.
    const bool live = t.relative == QLatin1String("BIN");
    // Lives until the end of the pass, because db may refer to it.
    std::optional<Database> own;
    if (!live || !FolderDatabaseOpen(folder))
      own.emplace(folder, true);
    Database &db = own ? *own : FolderDatabase(folder);
    for (const QString &name : CreateMissingTables(db, t.kind))
      out.madeTables << t.relative + QLatin1Char('/') + name;
    if (t.relative == QLatin1String("BIN") && !seedDir.isEmpty()) {
      // Seed rows go only into a BIN that had no database file when the pass began, so they are
      // not added to existing data; the default program.ini is offered on every run that has a
      // seed folder.
      if (fresh)
        out.seedRows = InstallSeedRows(db, seedDir, TableFolder::Common);
      InstallDefaultProgramIni(seedDir, folder);
    }
  }
  return out;
}

} // namespace dz
