/*
 * Keeps a process-wide map from normalised folder path to its Database and points datasets at the
 * right entry. FolderDatabase is the one place where entries are made, and both table-opening
 * routines go through it. The close routines erase entries, which destroys the Database objects,
 * so references obtained earlier dangle afterwards. The table-opening routines take their folder
 * from Vars() and throw while the folder they need is unset.
 */
#include "foundation/folder_databases.h"
#include "foundation/common_tables.h"

#include "foundation/archive_zpk.h"
#include "foundation/paths.h"
#include "foundation/polish_text.h"
#include "foundation/progvars.h"
#include "foundation/ztable.h"
#include "platform/error.h"

#include <QDir>
#include <QFileInfo>
#include <map>
#include <memory>

namespace dz {

namespace {

std::map<QString, std::unique_ptr<Database>> &Connections() {
  static std::map<QString, std::unique_ptr<Database>> connections;
  return connections;
}

// One key per folder on disk, whatever the letter case the caller used.
QString FolderKey(const QString &folder) {
  // The spelling found on disk wins, so "/data/bin" and "/data/BIN" share one key when the folder
  // exists as "BIN"; a folder that is not found keeps the caller's spelling.
  const QString absolute = QDir::cleanPath(QDir(folder).absolutePath());
  return QDir::cleanPath(FindExistingPathNoCase(absolute).value_or(absolute));
}

} // namespace

QString CommonFolder() {
  return NativePath(ResolvePathNoCase(Vars().MainDir, QStringLiteral("BIN")));
}

Database &FolderDatabase(const QString &folder) {
  const QString key = FolderKey(folder);
  auto &connections = Connections();
  auto it = connections.find(key);
  if (it == connections.end()) {
    // A restore into this folder killed on the way is finished before anything reads it.
    try {
      FinishInterruptedRestore(key);
      // The general folder opens first: a replacement of the root's folders killed on the way
      // is finished before any of them is read.
      if (!Vars().MainDir.isEmpty() && key == FolderKey(CommonFolder()))
        FinishInterruptedRestore(FolderKey(Vars().MainDir));
    } catch (const std::exception &) {
    }
    auto db = std::make_unique<Database>(key, false, Vars().UserName);
    if (!Vars().MainDir.isEmpty()) {
      // The common folder is not attached to itself. A firm connection opened before the common
      // database file exists stays without it until it is closed and opened again.
      const QString common = FolderKey(CommonFolder());
      if (common != key && QFileInfo::exists(common + QLatin1Char('/') + Database::fileName()))
        db->attachCommon(common);
    }
    it = connections.emplace(key, std::move(db)).first;
  }
  // Compared on every call, because a cached connection can outlive a change of user.
  if (it->second->userName() != Vars().UserName)
    it->second->setUserName(Vars().UserName);
  return *it->second;
}

bool FolderDatabaseOpen(const QString &folder) {
  return Connections().count(FolderKey(folder)) > 0;
}

void CloseFolderDatabases() {
  Connections().clear();
}

bool CloseFolderDatabase(const QString &folder) {
  return Connections().erase(FolderKey(folder)) > 0;
}

void OpenTableInFolder(Dataset &table, bool inBin) {
  const QString folder = inBin ? CommonFolder() : NativePath(Vars().FirmDir);
  if (folder.isEmpty() || Vars().MainDir.isEmpty())
    throw Error(inBin ? QStringLiteral("Nieokreślony katalog główny bazy danych")
                      : QStringLiteral("Nieokreślona firma"));
  auto key = [](const QString &f) { return UpperCasePL(QDir::cleanPath(QDir::fromNativeSeparators(f))); };
  if (table.isOpen()) {
    if (table.database() && key(table.database()->folder()) == key(folder))
      return;
    table.close();
  }
  table.setDatabase(&FolderDatabase(folder));
  table.open();
}

void OpenCommonTableInFirm(Dataset &table) {
  if (Vars().FirmDir.isEmpty() || Vars().MainDir.isEmpty())
    throw Error(QStringLiteral("Nieokreślona firma"));
  // Closed even when it is already in the firm's folder, so that both settings below are in place
  // before the table opens again.
  table.close();
  if (auto *z = dynamic_cast<ZTable *>(&table))
    z->FolderFixed = true;
  table.setCommonSchemaAllowed(true);
  table.setDatabase(&FolderDatabase(NativePath(Vars().FirmDir)));
  table.open();
}

} // namespace dz
