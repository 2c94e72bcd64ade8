// The converter's start checks.
#include "converter/start_checks.h"

#include "data/database_folder.h"
#include "platform/db_database.h"
#include "platform/error.h"

#include <QFileInfo>

namespace dz {

namespace {

// The folder as the file system names it: "/a/b/" and "/a/./b" are one folder.
QString FolderIdentity(const QString &path) {
  const QFileInfo info(QString(path).replace(QLatin1Char('\\'), QLatin1Char('/')));
  const QString canonical = info.canonicalFilePath();
  return canonical.isEmpty() ? info.absoluteFilePath() : canonical;
}

// "@I" of the firm of the root's FIRM.DB whose "Katalog" is the folder; 0 when none. Raises when
// BIN holds no firms table.
int FirmOfFolder(Database &bin, const QString &root, const QString &folder) {
  const auto firms = bin.resolveTable(QStringLiteral("Firm.DB"));
  if (!firms)
    throw Error(QStringLiteral("Brak tabeli firm"));
  const QString wanted = FolderIdentity(folder);
  Statement rows = bin.prepare(QStringLiteral("SELECT \"@I\", \"Katalog\" FROM \"%1\"").arg(firms->name));
  while (rows.step()) {
    const QString katalog = rows.column(1).toString();
    try {
      if (QFileInfo(FirmFolderPath(root, katalog)).isDir() &&
          FolderIdentity(FirmFolderPath(root, katalog)) == wanted)
        return rows.column(0).toInt();
    } catch (const Error &) {
      // A firm row naming no plain folder names none of ours.
    }
  }
  return 0;
}

} // namespace

ConverterStartCheck CheckConverterStart(const ConverterSwitches &s, const QString &version) {
  ConverterStartCheck r;
  if (s.mainDir.isEmpty()) {
    r.message =
        QStringLiteral("MIGRATER musi być wywołany\r\nz menu Zbiory-Narzędzia-Migrater głównego programu");
    return r;
  }
  if (s.version.left(3) != version.left(3) || s.version.size() < 3) {
    r.message = QStringLiteral("Niewłaściwa wersja migratera (") + version + QStringLiteral(")");
    return r;
  }
  if (s.prefix.isEmpty()) {
    r.message = QStringLiteral("Błędne wywołanie - nieokreślona nazwa programu");
    return r;
  }
  if (s.sourceKind != QLatin1String("DOS") && s.sourceKind != QLatin1String("WINDOWS")) {
    r.message = QStringLiteral("Błędne wywołanie - nieokreślone środowisko żródłowych danych");
    return r;
  }
  const QString badRoot = QStringLiteral("Błędne wywołanie - nieprawidłowy katalog bazy danych (") +
                          s.mainDir + QStringLiteral(")");
  const QString bin = BinFolder(s.mainDir);
  try {
    if (!FolderHasTables(bin)) {
      r.message = badRoot;
      return r;
    }
    Database db(bin, false);
    if (!db.resolveTable(QStringLiteral("Firm.DB"))) {
      r.message = badRoot;
      return r;
    }
    r.firmNo = s.firmDir.isEmpty() ? 0 : FirmOfFolder(db, s.mainDir, s.firmDir);
  } catch (const std::exception &) {
    r.message = badRoot;
    return r;
  }
  if (r.firmNo == 0)
    r.message = QStringLiteral("Błędne wywołanie - nieprawidłowy katalog danych firmy (") + s.firmDir +
                QStringLiteral(")");
  return r;
}

} // namespace dz
