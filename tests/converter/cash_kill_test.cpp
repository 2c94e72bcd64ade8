// A child converting the DOS cash program is killed at random moments, round after round: the
// contractors and the cash tables each hold wholly what they held before a run or wholly its
// result, with the counts and numbering of the end, and the database passes its integrity check.
#include "data/tdm_fixture.h"
#include "support/kill_child.h"

#include <QTemporaryDir>

namespace dz::test {
namespace {

TEST(CashKill, EachSetHoldsWhollyTheStateBeforeOrAfterARun) {
  qputenv("DZ_SEED_DIR", SourceSeedDir().toUtf8());
  QTemporaryDir root;
  ASSERT_TRUE(root.isValid());
  {
    Child init(DZ_CASH_CHILD, {QStringLiteral("init"), root.path()});
    init.read(60000);
    ASSERT_EQ(init.wait(), 0);
  }
  int completed = 0;
  for (int round = 0; round < Rounds(); ++round) {
    Child child(DZ_CASH_CHILD, {QStringLiteral("run"), root.path()});
    ASSERT_TRUE(child.read(120000, true));
    child.read(int(Random().bounded(4000)));
    child.kill();
    completed += std::find(child.lines.begin(), child.lines.end(), QByteArray("done")) != child.lines.end();
    Database db(root.filePath(QStringLiteral("DANE.1")), false);
    ASSERT_TRUE(db.integrityCheck().isEmpty()) << db.integrityCheck().join(QLatin1Char('\n')).toStdString();
    auto count = [&](const QString &sql) { return db.scalar(sql).toLongLong(); };
    const qint64 contractors = count(QStringLiteral("SELECT COUNT(*) FROM \"KONTRAH.DB\""));
    EXPECT_TRUE(contractors == 0 || contractors == 60) << "round " << round << ": " << contractors;
    if (!db.tableExists(QStringLiteral("kasa.DB")))
      continue;
    const qint64 reports = count(QStringLiteral("SELECT COUNT(*) FROM \"kasa.DB\""));
    const qint64 documents = count(QStringLiteral("SELECT COUNT(*) FROM \"KP.db\""));
    const qint64 kinds = count(QStringLiteral("SELECT COUNT(*) FROM \"Doctype.DB\" WHERE \"Rodzaj\" = 7"));
    EXPECT_TRUE((reports == 0 && documents == 0 && kinds == 0) ||
                (reports == 200 && documents == 1000 && kinds == 5))
        << "round " << round;
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM \"PLATNOSC.DB\"")), documents) << "round " << round;
    // The counts and the numbering came with the rows.
    EXPECT_EQ(count(QStringLiteral(
                  "SELECT COALESCE(SUM(\"Ile_kp\" + \"Ile_kw\" + \"Ile_inny\"), 0) FROM \"kasa.DB\"")),
              documents)
        << "round " << round;
    EXPECT_EQ(count(QStringLiteral(
                  "SELECT COUNT(*) FROM \"Doctype.DB\" WHERE \"Rodzaj\" = 7 AND \"Wroku\" IS NULL")),
              0)
        << "round " << round;
  }
  std::printf("%d rounds, %d runs completed\n", Rounds(), completed);
}

} // namespace
} // namespace dz::test
