// A child converting the DOS transfer program's contractors and banks is killed at random moments,
// round after round: both tables hold wholly what they held before a run or wholly its result, and
// the database passes its integrity check.
#include "data/tdm_fixture.h"
#include "support/kill_child.h"

#include <QTemporaryDir>

namespace dz::test {
namespace {

constexpr int kRecords = 60;

TEST(ConversionKill, BothTablesHoldWhollyTheStateBeforeOrAfterARun) {
  qputenv("DZ_SEED_DIR", SourceSeedDir().toUtf8());
  QTemporaryDir root;
  ASSERT_TRUE(root.isValid());
  {
    Child init(DZ_CONVERSION_CHILD, {QStringLiteral("init"), root.path()});
    init.read(60000);
    ASSERT_EQ(init.wait(), 0);
  }
  auto count = [&](const QString &folder, const QString &table) {
    Database db(root.filePath(folder), false);
    EXPECT_TRUE(db.integrityCheck().isEmpty()) << db.integrityCheck().join(QLatin1Char('\n')).toStdString();
    return db.scalar(QStringLiteral("SELECT COUNT(*) FROM \"%1\"").arg(table)).toLongLong();
  };
  const qint64 banksBefore = count(QStringLiteral("BIN"), QStringLiteral("BANK.DB"));
  int completed = 0;
  for (int round = 0; round < Rounds(); ++round) {
    Child child(DZ_CONVERSION_CHILD, {QStringLiteral("run"), root.path()});
    ASSERT_TRUE(child.read(120000, true));
    child.read(int(Random().bounded(4000)));
    child.kill();
    const bool done =
        std::find(child.lines.begin(), child.lines.end(), QByteArray("done")) != child.lines.end();
    completed += done ? 1 : 0;
    const qint64 contractors = count(QStringLiteral("DANE.1"), QStringLiteral("KONTRAH.DB"));
    const qint64 banks = count(QStringLiteral("BIN"), QStringLiteral("BANK.DB"));
    EXPECT_EQ(contractors % kRecords, 0) << "round " << round;
    EXPECT_EQ(banks, contractors > 0 ? banksBefore + kRecords : banksBefore) << "round " << round;
  }
  std::printf("%d rounds, %d runs completed\n", Rounds(), completed);
}

} // namespace
} // namespace dz::test
