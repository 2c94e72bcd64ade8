// A child converting the DOS sales program's contractors and assortment is killed at random
// moments, round after round: the contractors hold whole runs, the seven invoicing tables hold
// wholly nothing or wholly one run's assortment, and the database passes its integrity check.
#include "data/tdm_fixture.h"
#include "support/kill_child.h"

#include <QTemporaryDir>

namespace dz::test {
namespace {

constexpr int kContractors = 40, kLookups = 30, kArticles = 300;

TEST(SalesKill, EachSetHoldsWhollyTheStateBeforeOrAfterARun) {
  qputenv("DZ_SEED_DIR", SourceSeedDir().toUtf8());
  QTemporaryDir root;
  ASSERT_TRUE(root.isValid());
  {
    Child init(DZ_SALES_CHILD, {QStringLiteral("init"), root.path()});
    init.read(60000);
    ASSERT_EQ(init.wait(), 0);
  }
  int completed = 0;
  for (int round = 0; round < Rounds(); ++round) {
    Child child(DZ_SALES_CHILD, {QStringLiteral("run"), root.path()});
    ASSERT_TRUE(child.read(120000, true));
    child.read(int(Random().bounded(6000)));
    child.kill();
    const bool done =
        std::find(child.lines.begin(), child.lines.end(), QByteArray("done")) != child.lines.end();
    completed += done ? 1 : 0;
    Database db(root.filePath(QStringLiteral("DANE.1")), false);
    EXPECT_TRUE(db.integrityCheck().isEmpty()) << db.integrityCheck().join(QLatin1Char('\n')).toStdString();
    auto count = [&](const char *table) {
      return db.tableExists(QString::fromLatin1(table))
                 ? db.scalar(QStringLiteral("SELECT COUNT(*) FROM \"%1\"").arg(QString::fromLatin1(table)))
                       .toLongLong()
                 : 0;
    };
    EXPECT_EQ(count("KONTRAH.DB") % kContractors, 0) << "round " << round;
    const qint64 articles = count("ASORT.DB");
    const bool whole = articles == kArticles;
    EXPECT_TRUE(articles == 0 || whole) << "round " << round << ": " << articles;
    EXPECT_EQ(count("ASCENY.DB"), 3 * articles) << "round " << round;
    EXPECT_EQ(count("JEDN.DB"), whole ? kLookups : 0) << "round " << round;
    EXPECT_EQ(count("SWWKU.DB"), whole ? kLookups : 0) << "round " << round;
    EXPECT_EQ(count("GRUPA.DB"), whole ? kLookups : 0) << "round " << round;
    const qint64 kinds = count("ASCRODZ.DB");
    EXPECT_TRUE(kinds == 0 || kinds == 3) << "round " << round;
    if (done) {
      EXPECT_TRUE(whole) << "round " << round;
    }
  }
  std::printf("%d rounds, %d runs completed\n", Rounds(), completed);
}

} // namespace
} // namespace dz::test
