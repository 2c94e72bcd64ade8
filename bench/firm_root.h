// A database root of the benchmarks with one firm (DANE.1): the common folders made from the schema
// catalogue and the seed set, the firm's row and folder with every firm table, and the program-wide
// variables pointing at them. A benchmark fills the tables it measures and makes its data modules.
#pragma once

#include "data/database_folder.h"
#include "data/schema_catalogue.h"
#include "foundation/folder_databases.h"
#include "foundation/paths.h"
#include "foundation/progvars.h"
#include "foundation/settings.h"

#include <QDir>
#include <QTemporaryDir>
#include <functional>
#include <memory>

namespace dz::bench {

inline QString SeedDir() {
  return QString::fromUtf8(DZ_SOURCE_SEED_DIR);
}

struct FirmRoot {
  // `firmFolder`, when given, is a prepared firm folder used in place of a new DANE.1.
  explicit FirmRoot(const QString &firmFolder = {}) {
    ResetProgramVars();
    ProgramVars &v = Vars();
    v.MainDir = root.path();
    v.UserName = QStringLiteral("ADMIN");
    SetCurrentUserNo(1);
    PrepareDatabaseFolder(root.path(), SeedDir());
    Bin().exec(QStringLiteral("INSERT INTO \"FIRM.DB\" (\"@I\", \"Nazwa\", \"Katalog\", \"EnableVat\") "
                              "VALUES (1, 'Firma', 'DANE.1', 1)"));
    v.FirmNo = 1;
    if (!firmFolder.isEmpty()) {
      v.FirmDir = firmFolder;
    } else {
      QDir(root.path()).mkdir(QStringLiteral("DANE.1"));
      v.FirmDir = JoinPath(root.path(), QStringLiteral("DANE.1"));
      { Database made(v.FirmDir, true); }
      CreateMissingTables(FolderDatabase(v.FirmDir), TableFolder::Firm);
    }
    settings.SetFirmSection(QStringLiteral("Firma_1"));
  }
  ~FirmRoot() { CloseFolderDatabases(); }

  Database &Bin() { return FolderDatabase(CommonFolder()); }
  Database &Firm() { return FolderDatabase(Vars().FirmDir); }

  QTemporaryDir root;
  Settings settings;
};

// One fixture at a time, keyed by its row count: the former one goes before the next is made, so two
// large databases never stand together. main() calls Clear() before the folders' connections end
// with the program.
template <class T> class OneAtATime {
public:
  T &Of(int rows) {
    if (!held_ || rows_ != rows) {
      held_.reset();
      held_ = std::make_unique<T>(rows);
      rows_ = rows;
    }
    return *held_;
  }
  void Clear() { held_.reset(); }

private:
  int rows_ = -1;
  std::unique_ptr<T> held_;
};

} // namespace dz::bench
