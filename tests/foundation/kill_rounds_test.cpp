// Crash checks: a child process works through the table layer, the settings files, the archive
// restore or the installation of update packages and is killed with SIGKILL at a random moment,
// round after round. After every kill the database passes its integrity check, every row the child
// reported committed is there, no identifier was handed out twice, every lock is free, the settings
// file reads, the restore target holds wholly the one archive or wholly the other, and the program
// folder misses no file and, after the next start's repair, holds wholly the one package's files
// or wholly the other's, with no staging folder left. DZ_KILL_ROUNDS sets the rounds of each
// kind (tools/kill-rounds.sh runs many); DZ_KILL_SEED repeats a run.
#include "foundation/archive_zpk.h"
#include "foundation/folder_databases.h"
#include "foundation/ini_file.h"
#include "foundation/progvars.h"
#include "foundation/update_package.h"
#include "foundation/zbuffer.h"
#include "foundation/ztable.h"
#include "platform/db_database.h"
#include "platform/db_errors.h"
#include "platform/zip_archive.h"
#include "support/file_helpers.h"
#include "support/kill_child.h"

#include <QDir>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <chrono>
#include <gtest/gtest.h>
#include <map>
#include <poll.h>
#include <set>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace dz::test {
namespace {

QString IntegrityOf(Database &db) {
  return db.scalar(QStringLiteral("PRAGMA integrity_check")).toString();
}

TEST(KillRounds, PostingEditingAndDeletingThroughTheTable) {
  QTemporaryDir root;
  ASSERT_TRUE(root.isValid());
  {
    Child init(DZ_CRASH_CHILD, {QStringLiteral("init"), root.path()});
    ASSERT_EQ(init.wait(), 0);
  }
  std::map<qint64, int> version; // committed rows and their last reported version
  std::set<qint64> deleted, deleting;
  int lines = 0;
  for (int round = 0; round < Rounds(); ++round) {
    SCOPED_TRACE(round);
    Child child(DZ_CRASH_CHILD, {QStringLiteral("post"), root.path(), QString::number(Random().generate())});
    ASSERT_TRUE(KillSomewhere(child, 400));
    for (const QByteArray &line : child.lines) {
      const QList<QByteArray> w = line.split(' ');
      const qint64 id = w.value(1).toLongLong();
      if (w[0] == "C") {
        EXPECT_FALSE(version.count(id) || deleted.count(id)) << "identifier " << id << " handed out twice";
        version[id] = 0;
      } else if (w[0] == "E") {
        version[id] = w.value(2).toInt();
      } else if (w[0] == "d") {
        deleting.insert(id);
      } else if (w[0] == "D") {
        deleting.erase(id);
        deleted.insert(id);
        version.erase(id);
      }
    }
    lines += int(child.lines.size());

    ResetProgramVars();
    Vars().MainDir = root.path();
    Vars().FirmDir = root.path() + QStringLiteral("/DANE.1");
    Vars().WorkDir = root.path();
    Vars().FirmNo = 1;
    Vars().UserName = QStringLiteral("UZYTKOWNIK1");
    SetCurrentUserNo(1);
    Vars().OpenRetryPauseMs = 1;
    CreateTablesCurrentIde();
    {
      Database &db = FolderDatabase(Vars().FirmDir);
      ASSERT_EQ(IntegrityOf(db), QStringLiteral("ok"));
      EXPECT_FALSE(
          db.scalar(QStringLiteral("SELECT \"@I\" FROM \"Konta.DB\" GROUP BY \"@I\" HAVING COUNT(*) > 1"))
              .isValid());
      std::map<qint64, QString> rows;
      Statement st = db.prepare(QStringLiteral("SELECT \"@I\", \"Nazwa\" FROM \"Konta.DB\""));
      while (st.step())
        rows[st.column(0).toLongLong()] = st.column(1).toString();
      // A delete cut off between its start and its report happened or did not.
      for (qint64 id : deleting)
        if (!rows.count(id)) {
          deleted.insert(id);
          version.erase(id);
        }
      deleting.clear();
      for (const auto &[id, v] : version) {
        ASSERT_TRUE(rows.count(id)) << "committed row " << id << " lost";
        const QString name = rows[id];
        EXPECT_TRUE(name.startsWith(QStringLiteral("r%1v").arg(id))) << name.toStdString();
        EXPECT_GE(name.mid(name.indexOf(u'v') + 1).toInt(), v) << "edit of row " << id << " lost";
      }
      for (qint64 id : deleted)
        EXPECT_FALSE(rows.count(id)) << "deleted row " << id << " is back";
      // Every lock free: the table opens for sole use, and a row of our own draws the next
      // identifier under the counter's lock.
      {
        Dataset sole(&db);
        sole.setTableName(QStringLiteral("Konta.DB"));
        sole.setExclusive(true);
        EXPECT_NO_THROW(sole.open());
      }
      ZTable t;
      t.setName(QStringLiteral("Konta.DB"));
      t.setTableName(QStringLiteral("Konta.DB"));
      t.EnsureOpen();
      for (const QByteArray &line : child.lines) {
        const qint64 touched = line.split(' ').value(1).toLongLong();
        if (rows.count(touched) && t.locate(QStringLiteral("@I"), qlonglong(touched))) {
          t.edit(); // no record lock left behind
          t.cancel();
        }
      }
      t.insert();
      const qint64 id = t.fieldByName(QStringLiteral("@I")).asInteger();
      t.fieldByName(QStringLiteral("Nazwa")).setString(QStringLiteral("r%1v0").arg(id));
      t.post();
      EXPECT_FALSE(version.count(id) || deleted.count(id)) << "identifier " << id << " handed out twice";
      version[id] = 0;
    }
    FreeTablesCurrentIde();
    CloseFolderDatabases();
    ResetProgramVars();
  }
  std::printf("%d rounds, %d steps reported, %zu rows\n", Rounds(), lines, version.size());
  EXPECT_GT(lines, 0);
}

TEST(KillRounds, SettingsWrites) {
  QTemporaryDir root;
  ASSERT_TRUE(root.isValid());
  const QString path = root.filePath(QStringLiteral("program.ini"));
  // A line no write touches, with bytes the code page has no letter for.
  const QByteArray preamble = "; \xC5\x81\xC3\xB3\x64\xC5\xBA \x81\x83\x88\x90\x98\r\n";
  Put(path, preamble + "[Sekcja]\r\n");
  static const QRegularExpression line(QStringLiteral("^(\\[Sekcja\\]|k[0-9]+=[0-9]+)$"));
  for (int round = 0; round < Rounds(); ++round) {
    SCOPED_TRACE(round);
    Child child(DZ_CRASH_CHILD, {QStringLiteral("settings"), path});
    std::map<int, long long> last; // key -> the value this child last reported (each child counts from 1)
    ASSERT_TRUE(KillSomewhere(child, 200));
    for (const QByteArray &l : child.lines) {
      const long long i = l.split(' ').value(1).toLongLong();
      last[int(i % 20)] = i;
    }
    const QByteArray bytes = Get(path);
    ASSERT_TRUE(bytes.startsWith(preamble));
    const IniDocument doc = IniDocument::ParseBytes(bytes);
    for (const QString &l :
         QString::fromLatin1(bytes.mid(preamble.size())).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
      EXPECT_TRUE(line.match(l).hasMatch()) << l.toStdString();
    for (const auto &[key, value] : last)
      EXPECT_GE(doc.Value(QStringLiteral("Sekcja"), QStringLiteral("k%1").arg(key))
                    .value_or(QStringLiteral("0"))
                    .toLongLong(),
                value);
    // The next write removes what a killed writer left.
    IniFile(path).WriteString(QStringLiteral("Sekcja"), QStringLiteral("k99"), QString::number(round));
    EXPECT_EQ(QDir(root.path()).entryList(QStringList{QStringLiteral("*.tmp")}, QDir::Files | QDir::Hidden),
              QStringList());
  }
}

TEST(KillRounds, ArchiveRestores) {
  QTemporaryDir root;
  ASSERT_TRUE(root.isValid());
  ResetProgramVars();
  Vars().MainDir = root.path();
  // Two archives of the same files with other contents, the first one's names partly in other
  // letter cases: each restore replaces every file of the other.
  std::vector<std::map<QString, QByteArray>> sets(2);
  for (int a = 0; a < 2; ++a) {
    const QString src = root.filePath(QStringLiteral("src%1").arg(a));
    for (int f = 0; f < 6; ++f) {
      QString name = QStringLiteral("PLIK%1.DAT").arg(f);
      if (a == 0 && f % 2)
        name = name.toLower();
      QByteArray content(150000 + f * 1000, char('a' + a));
      content.append(QByteArray::number(a));
      sets[a][name] = content;
      Put(src + u'/' + name, content);
    }
    int64_t counter = 0;
    const QString container = root.filePath(QStringLiteral("A%1.ZPK").arg(a));
    PackFilesToArchive(container, src + QStringLiteral("/*.*"), HeaderNew, 1, {}, {}, {}, 0, counter,
                       nullptr);
    PackFilesToArchive(container, src + QStringLiteral("/*.none"), HeaderComplete, 1, {}, {}, {}, 0, counter,
                       nullptr);
    AppendFileChecksum(container);
  }
  const QString target = root.filePath(QStringLiteral("cel"));
  int old = 0, fresh = 0;
  for (int round = 0; round < Rounds(); ++round) {
    SCOPED_TRACE(round);
    Child child(DZ_CRASH_CHILD, {QStringLiteral("restore"), target, root.filePath(QStringLiteral("A0.ZPK")),
                                 root.filePath(QStringLiteral("A1.ZPK"))});
    ASSERT_TRUE(KillSomewhere(child, 1500)); // across several restores
    FinishInterruptedRestore(target);
    const QStringList there = QDir(target).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    if (there.isEmpty())
      continue; // killed before the first restore placed anything
    int which = -1;
    for (int a = 0; a < 2; ++a) {
      QStringList names;
      for (const auto &[name, content] : sets[a])
        names << name;
      names.sort(Qt::CaseInsensitive);
      if (there == names) {
        which = a;
        for (const auto &[name, content] : sets[a])
          if (Get(target + u'/' + name) != content)
            which = -1;
      }
    }
    ASSERT_NE(which, -1) << "mixed target: " << there.join(u' ').toStdString();
    (which ? fresh : old)++;
  }
  std::printf("%d rounds: %d wholly first, %d wholly second\n", Rounds(), old, fresh);
}

TEST(KillRounds, FolderReplacements) {
  QTemporaryDir root;
  ASSERT_TRUE(root.isValid());
  // Two sets of the same three folders with other contents: each replacement swaps all three.
  std::vector<std::map<QString, QByteArray>> sets(2);
  for (int a = 0; a < 2; ++a) {
    const QString src = root.filePath(QStringLiteral("src%1").arg(a));
    for (const QString &folder : QStringList{"BIN", "DANE.1", "DANE.3"})
      for (int f = 0; f < 4; ++f) {
        const QString name = folder + QStringLiteral("/plik%1.dat").arg(f);
        const QByteArray content = QByteArray(80000 + f * 100, char('a' + a)) + name.toLatin1();
        sets[a][name] = content;
        Put(src + u'/' + name, content);
      }
  }
  const QString target = root.filePath(QStringLiteral("baza"));
  QDir().mkpath(target);
  int old = 0, fresh = 0;
  for (int round = 0; round < Rounds(); ++round) {
    SCOPED_TRACE(round);
    Child child(DZ_CRASH_CHILD, {QStringLiteral("folders"), target, root.filePath(QStringLiteral("src0")),
                                 root.filePath(QStringLiteral("src1"))});
    ASSERT_TRUE(KillSomewhere(child, 1500));
    FinishInterruptedRestore(target);
    if (QDir(target).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty())
      continue; // killed before the first replacement placed anything
    std::map<QString, QByteArray> there;
    for (const QString &folder :
         QDir(target).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot))
      for (const QString &file : QDir(target + u'/' + folder).entryList(QDir::Files | QDir::Hidden))
        there[folder + u'/' + file] = Get(target + u'/' + folder + u'/' + file);
    const int which = there == sets[0] ? 0 : there == sets[1] ? 1 : -1;
    ASSERT_NE(which, -1) << "mixed folders after round " << round;
    (which ? fresh : old)++;
  }
  std::printf("%d rounds: %d wholly first, %d wholly second\n", Rounds(), old, fresh);
}

TEST(KillRounds, UpdateInstallations) {
  QTemporaryDir root;
  ASSERT_TRUE(root.isValid());
  // Two packages of the same 300 files with other contents.
  constexpr int kFiles = 300;
  std::vector<std::map<QString, QByteArray>> sets(2);
  QStringList packages;
  for (int a = 0; a < 2; ++a) {
    const QString src = root.filePath(QStringLiteral("src%1").arg(a));
    QDir().mkpath(src);
    Put(src + QStringLiteral("/pakiet.txt"),
        QByteArray("Program=DEzozore\nWersja=4.01.08") + QByteArray::number(a) + '\n');
    const QString package = root.filePath(QStringLiteral("update%1.zip").arg(a));
    ZipWriter zip(package);
    zip.Add(src + QStringLiteral("/pakiet.txt"), QStringLiteral("pakiet.txt"));
    for (int f = 0; f < kFiles; ++f) {
      const QString name = QStringLiteral("plik%1.bin").arg(f, 3, 10, QLatin1Char('0'));
      QByteArray content = QByteArray::number(a) + name.toLatin1();
      content = content.repeated(40 + f % 50);
      sets[a][name] = content;
      Put(src + u'/' + name, content);
      zip.Add(src + u'/' + name, name);
    }
    zip.Close();
    packages << package;
  }
  const QString folder = root.filePath(QStringLiteral("program"));
  QDir().mkpath(folder);
  InstallPackageFiles(packages[0], folder);
  int first = 0, second = 0, missing = 0;
  for (int round = 0; round < Rounds(); ++round) {
    SCOPED_TRACE(round);
    Child child(DZ_CRASH_CHILD, {QStringLiteral("update"), folder, packages[1], packages[0]});
    ASSERT_TRUE(KillSomewhere(child, 800)); // across several installations
    // Killed anywhere: not one program file is missing, even before the repair.
    for (const auto &[name, content] : sets[0])
      if (!QFileInfo::exists(folder + u'/' + name))
        ++missing;
    FinishInterruptedUpdate(folder);
    const QStringList staging = QDir(folder).entryList(
        QStringList{kUpdateStagingPrefix + u'*'}, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    ASSERT_TRUE(staging.isEmpty()) << staging.join(u' ').toStdString();
    QStringList there = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    there.removeIf([](const QString &n) { return n.endsWith(QLatin1String(".old")); });
    int which = -1;
    for (int a = 0; a < 2; ++a) {
      QStringList names;
      for (const auto &[name, content] : sets[a])
        names << name;
      if (there != names)
        continue;
      which = a;
      for (const auto &[name, content] : sets[a])
        if (Get(folder + u'/' + name) != content)
          which = -1;
      if (which >= 0)
        break;
    }
    ASSERT_NE(which, -1) << "mixed program folder after the repair";
    (which ? second : first)++;
  }
  EXPECT_EQ(missing, 0);
  std::printf("%d rounds: %d wholly first, %d wholly second, %d files missing, 0 staging folders left\n",
              Rounds(), first, second, missing);
}

} // namespace
} // namespace dz::test
