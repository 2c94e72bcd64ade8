// Per-table "applied at" stamps inside a folder's database, never taken from the common folder a
// firm connection sees beside its own tables.

#include "data/table_stamps.h"

#include "platform/db_database.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace dz {
namespace {

TEST(TableStamps, RecordedPerTableReplacedAndKeptApartFromTheCommonFolder) {
  QTemporaryDir root;
  ASSERT_TRUE(QDir(root.path()).mkdir("BIN"));
  ASSERT_TRUE(QDir(root.path()).mkdir("DANE.1"));
  Database common(root.filePath("BIN"), true);
  Database firm(root.filePath("DANE.1"), true);
  firm.attachCommon(root.filePath("BIN"));

  EXPECT_FALSE(TableAppliedAt(common, "BANK.DB").has_value());
  const QDateTime first(QDate(2011, 4, 28), QTime(10, 15, 30));
  const QDateTime second(QDate(2012, 1, 2), QTime(8, 0, 0));
  SetTableAppliedAt(common, "BANK.DB", first);
  SetTableAppliedAt(common, "KOD.DB", second);
  EXPECT_EQ(TableAppliedAt(common, "bank.db"), first);
  SetTableAppliedAt(common, "Bank.DB", second);
  EXPECT_EQ(TableAppliedAt(common, "BANK.DB"), second);
  EXPECT_EQ(common.scalar("SELECT COUNT(*) FROM \"STEMPLE.DB\"").toInt(), 2);

  // The firm's database has stamps of its own.
  EXPECT_FALSE(TableAppliedAt(firm, "BANK.DB").has_value());
  SetTableAppliedAt(firm, "BANK.DB", first);
  EXPECT_EQ(TableAppliedAt(firm, "BANK.DB"), first);
  EXPECT_EQ(TableAppliedAt(common, "BANK.DB"), second);
}

} // namespace
} // namespace dz
