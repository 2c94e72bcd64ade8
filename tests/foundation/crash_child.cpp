// The child of the kill tests (kill_rounds_test.cpp): works through the table layer, the settings
// files or the archive restore without end and reports on stdout each step that has completed,
// until the test kills it with SIGKILL at a random moment.
//   crash_child init <root>        makes the database of the table work
//   crash_child post <root> <seed> inserts, edits and deletes rows through ZTable
//   crash_child settings <file>    writes keys of a settings file
//   crash_child restore <target> <first.zpk> <second.zpk>   restores the two archives in turn
//   crash_child update <folder> <first.zip> <second.zip>      installs the two update packages in turn
//   crash_child folders <root> <first> <second>   replaces the root's folders by copies of the
//                                                 folders of <first> and <second> in turn
#include "foundation/archive_zpk.h"
#include "foundation/folder_databases.h"
#include "foundation/ini_file.h"
#include "foundation/progvars.h"
#include "foundation/update_package.h"
#include "foundation/zbuffer.h"
#include "foundation/ztable.h"
#include "platform/db_database.h"
#include "platform/error.h"

#include <QCoreApplication>
#include <QDir>
#include <QRandomGenerator>
#include <cstdio>
#include <unistd.h>
#include <vector>

using namespace dz;

namespace {

void Report(const char *format, long long a = 0, long long b = 0) {
  std::printf(format, a, b);
  std::fflush(stdout);
}

TableDef AccountsTable() {
  TableDef t;
  t.name = QStringLiteral("Konta.DB");
  t.fields = {
      {QStringLiteral("@I"), FieldType::Long, 0, false},
      {QStringLiteral("Nazwa"), FieldType::Alpha, 40, false},
      {QStringLiteral("@J"), FieldType::Long, 0, false},
      {QStringLiteral("@F7"), FieldType::Long, 0, false},
  };
  t.indexes = {
      {QString(), {QStringLiteral("@I")}, true, false, false, true},
      {QStringLiteral("wg Nazwy"), {QStringLiteral("Nazwa")}, false, true, false, false},
  };
  return t;
}

void UseRoot(const QString &root, int user) {
  ResetProgramVars();
  Vars().MainDir = root;
  Vars().FirmDir = root + QStringLiteral("/DANE.1");
  Vars().WorkDir = root;
  Vars().FirmNo = 1;
  Vars().UserName = QStringLiteral("UZYTKOWNIK%1").arg(user);
  SetCurrentUserNo(user);
  Vars().OpenRetryPauseMs = 1;
  CreateTablesCurrentIde();
}

// "r<id>v<version>": the version grows with every edit.
int VersionOf(const QString &name) {
  return name.mid(name.indexOf(u'v') + 1).toInt();
}

int Post(const QString &root, quint32 seed) {
  UseRoot(root, 2);
  QRandomGenerator random(seed);
  ZTable t;
  t.setName(QStringLiteral("Konta.DB"));
  t.setTableName(QStringLiteral("Konta.DB"));
  t.BeforeDeleteConfirmation = false;
  t.EnsureOpen();
  std::vector<qint64> ids;
  for (t.first(); !t.eof(); t.next())
    ids.push_back(t.fieldByName(QStringLiteral("@I")).asInteger());
  Report("ready\n");
  for (;;) {
    const int op = int(random.bounded(100));
    try {
      if (op < 60 || ids.empty()) {
        t.insert();
        const qint64 id = t.fieldByName(QStringLiteral("@I")).asInteger();
        t.fieldByName(QStringLiteral("Nazwa")).setString(QStringLiteral("r%1v0").arg(id));
        t.post();
        ids.push_back(id);
        Report("C %lld\n", id);
      } else {
        const size_t at = random.bounded(quint32(ids.size()));
        const qint64 id = ids[at];
        if (!t.locate(QStringLiteral("@I"), qlonglong(id)))
          return 3; // a row this process committed is gone
        if (op < 85) {
          t.edit();
          const int version = VersionOf(t.fieldByName(QStringLiteral("Nazwa")).asString()) + 1;
          t.fieldByName(QStringLiteral("Nazwa")).setString(QStringLiteral("r%1v%2").arg(id).arg(version));
          t.post();
          Report("E %lld %lld\n", id, version);
        } else {
          Report("d %lld\n", id);
          t.remove();
          ids.erase(ids.begin() + qsizetype(at));
          Report("D %lld\n", id);
        }
      }
    } catch (const Error &e) {
      std::fprintf(stderr, "%s\n", qPrintable(e.text() + u' ' + e.detail()));
      return 2;
    }
  }
}

int Settings(const QString &path) {
  IniFile f(path);
  Report("ready\n");
  for (long long i = 1;; ++i) {
    try {
      f.WriteString(QStringLiteral("Sekcja"), QStringLiteral("k%1").arg(i % 20), QString::number(i));
    } catch (const Error &e) {
      std::fprintf(stderr, "%s\n", qPrintable(e.text() + u' ' + e.detail()));
      return 2;
    }
    Report("W %lld\n", i);
  }
}

int Restore(const QString &target, const QString &first, const QString &second) {
  Report("ready\n");
  for (long long i = 0;; ++i) {
    try {
      int64_t counter = 0;
      UnpackArchive(i % 2 ? second : first, target, nullptr, counter);
    } catch (const Error &e) {
      std::fprintf(stderr, "%s\n", qPrintable(e.text() + u' ' + e.detail()));
      return 2;
    }
    Report("R %lld\n", i % 2);
  }
}

int Update(const QString &folder, const QString &first, const QString &second) {
  Report("ready\n");
  for (long long i = 0;; ++i) {
    try {
      InstallPackageFiles(i % 2 ? second : first, folder);
    } catch (const Error &e) {
      std::fprintf(stderr, "%s\n", qPrintable(e.text() + u' ' + e.detail()));
      return 2;
    }
    Report("U %lld\n", i % 2);
  }
}

// Copies the folders of `from` (files only inside) into `to`, each file written through.
QStringList CopyFolders(const QString &from, const QString &to) {
  QStringList names;
  for (const QString &folder : QDir(from).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    QDir().mkpath(to + u'/' + folder);
    for (const QString &file : QDir(from + u'/' + folder).entryList(QDir::Files)) {
      QFile in(from + u'/' + folder + u'/' + file), out(to + u'/' + folder + u'/' + file);
      if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly) || out.write(in.readAll()) < 0 ||
          !out.flush())
        throw Error(QStringLiteral("copy failed: ") + file);
      ::fsync(out.handle());
    }
    names << folder;
  }
  return names;
}

int Folders(const QString &root, const QString &first, const QString &second) {
  Report("ready\n");
  for (long long i = 0;; ++i) {
    try {
      ReplaceFolderEntries(
          root, [&](const QString &staged) { return CopyFolders(i % 2 ? second : first, staged); });
    } catch (const Error &e) {
      std::fprintf(stderr, "%s\n", qPrintable(e.text() + u' ' + e.detail()));
      return 2;
    }
    Report("F %lld\n", i % 2);
  }
}

} // namespace

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments();
  if (args.size() >= 3 && args[1] == QLatin1String("init")) {
    QDir(args[2]).mkpath(QStringLiteral("DANE.1"));
    Database db(args[2] + QStringLiteral("/DANE.1"), true);
    db.createTable(AccountsTable());
    return 0;
  }
  if (args.size() >= 4 && args[1] == QLatin1String("post"))
    return Post(args[2], args[3].toUInt());
  if (args.size() >= 3 && args[1] == QLatin1String("settings"))
    return Settings(args[2]);
  if (args.size() >= 5 && args[1] == QLatin1String("restore"))
    return Restore(args[2], args[3], args[4]);
  if (args.size() >= 5 && args[1] == QLatin1String("update"))
    return Update(args[2], args[3], args[4]);
  if (args.size() >= 5 && args[1] == QLatin1String("folders"))
    return Folders(args[2], args[3], args[4]);
  std::fprintf(stderr, "crash_child init|post|settings|restore|update|folders …\n");
  return 1;
}
