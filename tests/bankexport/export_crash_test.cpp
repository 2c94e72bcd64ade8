// Crash safety of the export: a child process exporting transfers is killed (SIGKILL) at several
// points of the run, and, round after round, a multi-part export at random points and moments.
// After each kill every row marked exported has its line in place; after the next run's (or the
// program start's) clearing, the files are wholly the earlier ones with no row marked or wholly the
// new ones with every row marked, and no temporary file, kept old file or journal is left. Two
// runs exporting one register at the same moment export each transfer once, and a reader beside
// them never sees the rows half marked. DZ_KILL_ROUNDS sets the rounds of the multi-part kills
// (tools/kill-rounds.sh runs many); DZ_KILL_SEED repeats a run.
#include "bankexport/export_placement.h"
#include "data/schema_catalogue.h"
#include "platform/db_database.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include <map>
#include "support/patience.h"

namespace dz {
namespace {

constexpr int kRows = 10000;
const QByteArray kOld = "stary plik\r\n";

QByteArray ReadAll(const QString &path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void WriteFile(const QString &path, const QByteArray &bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

int Rounds() {
  const QByteArray n = qgetenv("DZ_KILL_ROUNDS");
  return n.isEmpty() ? 12 : n.toInt();
}

QRandomGenerator &Random() {
  static QRandomGenerator random = [] {
    const QByteArray s = qgetenv("DZ_KILL_SEED");
    const quint32 seed = s.isEmpty() ? QRandomGenerator::system()->generate() : s.toUInt();
    std::printf("DZ_KILL_SEED=%u\n", seed);
    return QRandomGenerator(seed);
  }();
  return random;
}

// A firm folder with `rows` transfers "P", none exported, titled "T<id>".
void MakeFirm(const QString &folder, int rows) {
  Database db(folder, true);
  CreateMissingTables(db, TableFolder::Firm);
  Database::Transaction tr(db);
  Statement st = db.prepare(QString::fromUtf8(
      "INSERT INTO \"NPrzelew.DB\" (\"Rodzaj\", \"WP\", \"Data\", \"Kwota\", \"Tytułem 1\", "
      "\"Nazwa odbiorcy 1\", \"Nr banku\", \"Nr rachunku odbiorcy\", \"Lk\", \"Nr rachunku "
      "zleceniodawcy\", \"ZLk\", \"Wyeksportowany\") VALUES (0, 'P', ?, ?, ?, 'Odbiorca', '10201026', "
      "'0000 1102 0012 3456', '45', '1090 1522 0000 0000 5225 5177', '94', 0)"));
  for (int i = 1; i <= rows; ++i) {
    st.bindAll({QDate(2011, 1, 1).addDays(i % 365).toString(Qt::ISODate), qint64(i) * 100,
                QStringLiteral("T%1").arg(i)});
    st.step();
    st.reset();
  }
  tr.commit();
}

QSet<int> MarkedRows(const QString &folder) {
  QSet<int> marked;
  Database db(folder, false);
  Statement st =
      db.prepare(QStringLiteral("SELECT \"@I\" FROM \"NPrzelew.DB\" WHERE \"Wyeksportowany\" = 1"));
  while (st.step())
    marked.insert(st.column(0).toInt());
  EXPECT_EQ(db.scalar(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
  return marked;
}

void Unmark(const QString &folder) {
  Database db(folder, false);
  db.exec(QStringLiteral("UPDATE \"NPrzelew.DB\" SET \"Wyeksportowany\" = 0"));
}

// The next run's (or the program start's) clearing after a run that died.
void ClearAfter(const QString &folder, const QString &target) {
  Database db(folder, false);
  ClearAfterBankExports(db, {target}, {QString()});
}

// Temporary files, kept old files and journals anywhere under the folder.
QStringList Leftovers(const QString &folder) {
  static const QRegularExpression re(QStringLiteral("\\.(tmp|bak|jrn|meet)$"));
  QStringList found;
  for (const QString &name : QDir(folder).entryList(QDir::Files | QDir::Hidden))
    if (re.match(name).hasMatch())
      found << name;
  return found;
}

QSet<int> Titles(const QByteArray &bytes, const QRegularExpression &title) {
  QSet<int> ids;
  for (auto it = title.globalMatch(QString::fromLatin1(bytes)); it.hasNext();)
    ids.insert(it.next().captured(1).toInt());
  return ids;
}

QString Child() {
  return QStringLiteral(DZ_EXPORT_CHILD);
}

TEST(ExportCrashTest, KilledRunsNeverMarkARowWithoutItsLineAndTheNextRunSettlesThem) {
  QTemporaryDir root;
  ASSERT_TRUE(root.isValid());
  const QString folder = root.path();
  const QString target = root.filePath(QStringLiteral("Import.txt"));
  MakeFirm(folder, kRows);
  static const QRegularExpression title(QStringLiteral("\r\n9\r\nT(\\d+)\r\n"));
  const char *points[] = {"row:1",   "row:5000", "row:10000", "written",
                          "moved:1", "renamed",  "marked",    "none"};
  for (const char *point : points) {
    SCOPED_TRACE(point);
    Unmark(folder);
    WriteFile(target, kOld);
    QProcess child;
    child.start(Child(), {folder, target, QString::fromLatin1(point)});
    ASSERT_TRUE(child.waitForFinished(dz::test::kPatienceMs));
    const bool killed = child.exitStatus() == QProcess::CrashExit;
    EXPECT_EQ(killed, QByteArray(point) != "none") << child.readAllStandardError().toStdString();

    QSet<int> marked = MarkedRows(folder);
    QByteArray file = ReadAll(target);
    QSet<int> written = Titles(file, title);
    if (file == kOld) {
      EXPECT_TRUE(marked.isEmpty());
    } else {
      EXPECT_EQ(written.size(), kRows) << "the target is the complete new file";
      EXPECT_EQ(file.count("\r\n-1\r\n"), kRows);
    }
    for (int id : marked)
      ASSERT_TRUE(written.contains(id)) << "row " << id << " marked without its line";

    ClearAfter(folder, target);
    marked = MarkedRows(folder);
    file = ReadAll(target);
    EXPECT_TRUE((file == kOld && marked.isEmpty()) ||
                (Titles(file, title).size() == kRows && marked.size() == kRows))
        << "marked " << marked.size();
    // A run killed with its files in place but its marks not committed is taken back wholly.
    if (QByteArray(point) == "renamed" || QByteArray(point) == "moved:1") {
      EXPECT_EQ(file, kOld);
    }
    EXPECT_EQ(Leftovers(folder), QStringList());
  }
}

// A multi-part export (the target cut into parts, earlier parts replaced or removed) killed at
// random points of the placement and at random moments.
TEST(ExportCrashTest, KilledMultiPartRunsLeaveTheOldFilesOrTheNewOnesAndNoTemporaries) {
  constexpr int rows = 2000;
  const QString perPart = QStringLiteral("parts:100");
  QTemporaryDir root;
  ASSERT_TRUE(root.isValid());
  const QString folder = root.path();
  const QString out = root.filePath(QStringLiteral("eksport"));
  QDir().mkpath(out);
  const QString target = QDir(out).filePath(QStringLiteral("Przelewy.txt"));
  MakeFirm(folder, rows);

  auto files = [&] {
    std::map<QString, QByteArray> found;
    for (const QString &name : QDir(out).entryList(QDir::Files | QDir::Hidden))
      found[name] = ReadAll(QDir(out).filePath(name));
    return found;
  };
  auto oldState = [&] {
    QDir(out).removeRecursively();
    QDir().mkpath(out);
    WriteFile(target, kOld);
    for (int i = 1; i <= 3; ++i)
      WriteFile(QDir(out).filePath(QStringLiteral("Przelewy%1.txt").arg(i)), "stara część\r\n");
    Unmark(folder);
  };

  // The new files, from a run that is not killed.
  oldState();
  const std::map<QString, QByteArray> before = files();
  QElapsedTimer clock;
  clock.start();
  {
    QProcess child;
    child.start(Child(), {folder, target, QStringLiteral("none"), perPart});
    ASSERT_TRUE(child.waitForFinished(dz::test::kPatienceMs));
    ASSERT_EQ(child.exitCode(), 0) << child.readAllStandardError().toStdString();
  }
  const qint64 runMs = clock.elapsed();
  const std::map<QString, QByteArray> after = files();
  ASSERT_EQ(after.size(), size_t(rows / 100));
  ASSERT_EQ(after.count(QStringLiteral("Przelewy.txt")), 0u);
  ASSERT_EQ(MarkedRows(folder).size(), rows);

  int killed = 0, broken = 0, stale = 0, oldKept = 0, newKept = 0;
  std::map<QString, int> points;
  for (int round = 0; round < Rounds(); ++round) {
    oldState();
    QString point;
    switch (Random().bounded(4)) {
    case 0:
      point = QStringLiteral("moved:%1").arg(1 + Random().bounded(int(after.size()) + 2));
      break;
    case 1: {
      static const char *const fixed[] = {"written", "renamed", "marked", "row:1", "row:2000"};
      point = QString::fromLatin1(fixed[Random().bounded(5)]);
      break;
    }
    default:
      point = QStringLiteral("none"); // killed at a random moment instead
    }
    QProcess child;
    child.start(Child(), {folder, target, point, perPart});
    ASSERT_TRUE(child.waitForStarted(dz::test::kPatienceMs));
    if (point == QStringLiteral("none")) {
      QThread::msleep(Random().bounded(quint32(runMs * 11 / 10) + 1));
      child.kill();
    }
    ASSERT_TRUE(child.waitForFinished(dz::test::kPatienceMs));
    if (child.exitStatus() == QProcess::CrashExit)
      ++killed;
    ++points[point.section(QLatin1Char(':'), 0, 0)];

    // Before any clearing: the marks are all or none, and marked rows have their lines in place.
    const int marked = int(MarkedRows(folder).size());
    EXPECT_TRUE(marked == 0 || marked == rows) << point.toStdString() << " marked " << marked;
    std::map<QString, QByteArray> now = files();
    for (const QString &name : Leftovers(out))
      now.erase(name);
    if (marked == rows && now != after)
      ++broken;

    ClearAfter(folder, target);
    const int markedAfter = int(MarkedRows(folder).size());
    now = files();
    if (!Leftovers(out).isEmpty() || !Leftovers(folder).isEmpty())
      ++stale;
    if (now == before && markedAfter == 0)
      ++oldKept;
    else if (now == after && markedAfter == rows)
      ++newKept;
    else
      ++broken;
    EXPECT_EQ(Leftovers(out), QStringList()) << point.toStdString();
    EXPECT_EQ(Leftovers(folder), QStringList()) << point.toStdString();
  }
  std::printf("%d rounds, %d killed (", Rounds(), killed);
  for (const auto &[name, n] : points)
    std::printf(" %s %d", name.toUtf8().constData(), n);
  std::printf(" ), %d broken outputs, %d with stale temporaries after the next run, %d old, %d new\n", broken,
              stale, oldKept, newKept);
  EXPECT_EQ(broken, 0);
  EXPECT_EQ(stale, 0);
}

// Two copies of the program export one register at the same moment: one exports every transfer,
// the other refuses and leaves its target as it was. A reader beside them sees no half marking.
TEST(ExportCrashTest, TwoRunsAtOnceExportEachTransferOnce) {
  constexpr int rows = 3000;
  QTemporaryDir root;
  ASSERT_TRUE(root.isValid());
  const QString folder = root.path();
  MakeFirm(folder, rows);
  static const QRegularExpression title(QStringLiteral("\r\n9\r\nT(\\d+)\r\n"));
  const QString targets[] = {root.filePath(QStringLiteral("A.txt")), root.filePath(QStringLiteral("B.txt"))};
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    Unmark(folder);
    for (const QString &t : targets) {
      WriteFile(t, kOld);
      QFile::remove(t + QStringLiteral(".meet"));
    }
    QProcess children[2];
    for (int i = 0; i < 2; ++i)
      children[i].start(Child(), {folder, targets[i], QStringLiteral("meet:2")});
    QSet<qint64> seen;
    {
      Database reader(folder, false);
      while (children[0].state() != QProcess::NotRunning || children[1].state() != QProcess::NotRunning) {
        try {
          seen.insert(
              reader
                  .scalar(QStringLiteral("SELECT COUNT(*) FROM \"NPrzelew.DB\" WHERE \"Wyeksportowany\" = 1"))
                  .toLongLong());
        } catch (const std::exception &) {
          // busy while a run commits
        }
        children[0].waitForFinished(5);
        children[1].waitForFinished(5);
      }
    }
    for (qint64 count : seen)
      EXPECT_TRUE(count == 0 || count == rows) << "a reader saw " << count << " rows marked";
    int succeeded = 0;
    QSet<int> exported;
    int lines = 0;
    for (int i = 0; i < 2; ++i) {
      ASSERT_EQ(children[i].exitStatus(), QProcess::NormalExit);
      const QByteArray file = ReadAll(targets[i]);
      if (children[i].exitCode() == 0) {
        ++succeeded;
      } else {
        EXPECT_TRUE(QString::fromUtf8(children[i].readAllStandardError())
                        .contains(QString::fromUtf8("w międzyczasie wyeksportowane")));
        EXPECT_EQ(file, kOld) << "a refused run leaves its target as it was";
      }
      if (file != kOld) {
        const QSet<int> ids = Titles(file, title);
        lines += int(ids.size());
        exported += ids;
      }
    }
    EXPECT_GE(succeeded, 1);
    EXPECT_EQ(lines, rows) << "every transfer in exactly one file";
    EXPECT_EQ(exported.size(), rows);
    EXPECT_EQ(MarkedRows(folder).size(), rows);
    for (const QString &t : targets)
      QFile::remove(t + QStringLiteral(".meet"));
    EXPECT_EQ(Leftovers(folder), QStringList());
  }
}

} // namespace
} // namespace dz
