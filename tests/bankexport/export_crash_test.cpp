// Crash safety of the export: a child process exporting 10,000 transfers is killed (SIGKILL) at
// several points of the run. After each kill every row marked exported has its block in the target,
// and the target is either the old file or the complete new one.
#include "data/schema_catalogue.h"
#include "platform/db_database.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace dz {
namespace {

constexpr int kRows = 10000;
const QByteArray kOld = "stary plik\r\n";

QByteArray ReadAll(const QString &path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST(ExportCrashTest, KilledRunsNeverMarkARowWithoutItsLine) {
  QTemporaryDir root;
  ASSERT_TRUE(root.isValid());
  const QString folder = root.path();
  const QString target = root.filePath(QStringLiteral("Import.txt"));
  {
    Database db(folder, true);
    CreateMissingTables(db, TableFolder::Firm);
    Database::Transaction tr(db);
    Statement st = db.prepare(QString::fromUtf8(
        "INSERT INTO \"NPrzelew.DB\" (\"Rodzaj\", \"WP\", \"Data\", \"Kwota\", \"Tytułem 1\", "
        "\"Nazwa odbiorcy 1\", \"Nr banku\", \"Nr rachunku odbiorcy\", \"Lk\", \"Nr rachunku "
        "zleceniodawcy\", "
        "\"ZLk\", \"Wyeksportowany\") VALUES (0, 'P', ?, ?, ?, 'Odbiorca', '10201026', '0000 1102 0012 "
        "3456', "
        "'45', '1090 1522 0000 0000 5225 5177', '94', 0)"));
    for (int i = 1; i <= kRows; ++i) {
      st.bindAll({QDate(2011, 1, 1).addDays(i % 365).toString(Qt::ISODate), qint64(i) * 100,
                  QStringLiteral("T%1").arg(i)});
      st.step();
      st.reset();
    }
    tr.commit();
  }
  const char *points[] = {"row:1", "row:5000", "row:10000", "written", "renamed", "marked", "none"};
  for (const char *point : points) {
    SCOPED_TRACE(point);
    {
      Database db(folder, false);
      db.exec(QStringLiteral("UPDATE \"NPrzelew.DB\" SET \"Wyeksportowany\" = 0"));
    }
    {
      QFile old(target);
      ASSERT_TRUE(old.open(QIODevice::WriteOnly));
      old.write(kOld);
    }
    QProcess child;
    child.start(QStringLiteral(DZ_EXPORT_CHILD), {folder, target, QString::fromLatin1(point)});
    ASSERT_TRUE(child.waitForFinished(120000));
    const bool killed = child.exitStatus() == QProcess::CrashExit;
    EXPECT_EQ(killed, QByteArray(point) != "none") << child.readAllStandardError().toStdString();

    QSet<int> marked;
    {
      Database db(folder, false);
      Statement st =
          db.prepare(QStringLiteral("SELECT \"@I\" FROM \"NPrzelew.DB\" WHERE \"Wyeksportowany\" = 1"));
      while (st.step())
        marked.insert(st.column(0).toInt());
      EXPECT_EQ(db.scalar(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
    }
    const QByteArray file = ReadAll(target);
    QSet<int> written;
    static const QRegularExpression title(QStringLiteral("\r\n9\r\nT(\\d+)\r\n"));
    for (auto it = title.globalMatch(QString::fromLatin1(file)); it.hasNext();)
      written.insert(it.next().captured(1).toInt());
    if (file == kOld) {
      EXPECT_TRUE(marked.isEmpty());
    } else {
      EXPECT_EQ(written.size(), kRows) << "the target is the complete new file";
      EXPECT_EQ(file.count("\r\n-1\r\n"), kRows);
    }
    for (int id : marked)
      ASSERT_TRUE(written.contains(id)) << "row " << id << " marked without its line";
  }
}

} // namespace
} // namespace dz
