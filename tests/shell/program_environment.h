// The surroundings of a real program start on a temporary database: a root folder of the test with
// the database folder "baza" in it, the temporary files, user settings and seed data pointed there
// (and given back afterwards), and a disk with a fixed amount of free space.
#pragma once

#include "app/global_instances.h"
#include "data/users.h"
#include "foundation/files.h"
#include "foundation/folder_databases.h"
#include "foundation/progvars.h"
#include "platform/db_database.h"
#include "shell/ui/transfer_main_window.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <vector>
#include "support/patience.h"

namespace dz::test {

// 500 MB free unless the test says otherwise (nullopt: unknown); no removable volumes.
class FixedDisk : public DiskInfo {
public:
  std::optional<int64_t> freeBytes = int64_t(500) << 20;
  std::optional<int64_t> FreeBytes(const QString &) override { return freeBytes; }
  QStringList RemovableRoots() override { return {}; }
};

class ProgramEnvironment : public ::testing::Test {
protected:
  QTemporaryDir root;
  QString db;
  FixedDisk disk;

  // The seed data of a new database, from the source tree.
  static QString SeedDir() {
    return QDir(qEnvironmentVariable("DZ_TEST_DATA") + QStringLiteral("/../../data/seed")).absolutePath();
  }

  void SetUp() override {
    ResetProgramVars();
    db = root.filePath("baza");
    QDir().mkpath(root.filePath("tmp"));
    oldTmp_ = qgetenv("TMPDIR");
    oldConfig_ = qgetenv("XDG_CONFIG_HOME");
    oldSeed_ = qgetenv("DZ_SEED_DIR");
    qputenv("TMPDIR", root.filePath("tmp").toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", root.filePath("config").toLocal8Bit());
    qputenv("DZ_SEED_DIR", SeedDir().toLocal8Bit());
    SetDiskInfo(&disk);
  }
  void TearDown() override {
    CloseFolderDatabases();
    qputenv("TMPDIR", oldTmp_);
    qputenv("XDG_CONFIG_HOME", oldConfig_);
    qputenv("DZ_SEED_DIR", oldSeed_);
    SetDiskInfo(nullptr);
  }

  Database Bin() { return Database(db + "/BIN", false); }
  // A user with a password, in the given rights group.
  void AddUser(int id, const QString &name, const QString &password, int group = 1) {
    Bin().exec("INSERT INTO \"USERS.DB\" (\"@I\", \"Nazwa\", \"Haslo\", \"@IRights\", \"@InUse\", "
               "\"PasswordEncrypted\", \"Symbol\") VALUES (?, ?, ?, ?, 0, 1, ?)",
               {id, name, HashPassword(password), group, QString::number(id)});
  }

  QVariant UserField(const QString &name, const QString &field) {
    return Bin().scalar("SELECT \"" + field + "\" FROM \"USERS.DB\" WHERE \"Nazwa\" = ?", {name});
  }

  // The program's instances; made runs when the main window is created, atFirstIdle when it reaches
  // its first idle moment.
  static std::vector<GlobalInstance> InstancesWatching(std::function<void()> atFirstIdle,
                                                       std::function<void(TPMainF &)> made = {}) {
    std::vector<GlobalInstance> list = DezozoreInstances();
    for (GlobalInstance &g : list) {
      if (g.name != "PMainF")
        continue;
      auto create = g.create;
      g.create = [create, atFirstIdle, made]() -> QObject * {
        QObject *object = create();
        if (made)
          made(*PMainF);
        QObject::connect(PMainF, &TMainF::FirstIdleCompleted, PMainF, atFirstIdle);
        return object;
      };
    }
    return list;
  }

  // A password file readable by its owner only, as "/H:" wants it.
  QString PasswordFile(const QByteArray &password) {
    const QString file = root.filePath("haslo.txt");
    QFile f(file);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(password + "\n");
    f.close();
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    return file;
  }

  // A run that hangs fails after ms milliseconds instead of blocking the suite; the guard is the
  // caller's, so that it stops when the run ends.
  static void FailIfRunHangs(QTimer &guard) {
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] {
      ADD_FAILURE() << "the run did not end";
      QCoreApplication::exit(99);
    });
    guard.start(kPatienceMs);
  }

private:
  QByteArray oldTmp_, oldConfig_, oldSeed_;
};

} // namespace dz::test
