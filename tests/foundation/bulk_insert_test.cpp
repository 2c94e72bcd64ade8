// A bulk of inserts inside one transaction: every row goes through the table's post work (its
// identifier, the use counts of the rows it refers to), the view stays where it stood until the
// end, and the masters whose counts changed are shown again once, after the commit.
#include "foundation/bulk_insert.h"
#include "records_fixture.h"

namespace dz::test {
namespace {

class BulkInsertTest : public RecordsTest {
protected:
  void SetUp() override {
    RecordsTest::SetUp();
    // The accounts without their own order: a bulk is for tables that keep none.
    Exec("DANE.1", QStringLiteral("ALTER TABLE \"Konta.DB\" DROP COLUMN \"@J\""));
    Prepare(banks, "Bank.DB", true);
    Prepare(accounts, "Konta.DB", false);
    accounts.AddReference(QStringLiteral("@IBank"), QStringLiteral("@I"), banks);
    banks.EnsureOpen();
    accounts.EnsureOpen();
    bankA = Add(banks, QStringLiteral("A"));
    bankB = Add(banks, QStringLiteral("B"));
    first = Add(accounts, QStringLiteral("przed"), bankB);
  }
  void TearDown() override {
    accounts.close();
    banks.close();
    RecordsTest::TearDown();
  }
  int ShownCount(int bank) {
    EXPECT_TRUE(banks.locate(QStringLiteral("@I"), bank));
    return banks.fieldByName(QStringLiteral("@UC")).asInteger();
  }

  ZTable banks, accounts;
  int bankA = 0, bankB = 0, first = 0;
};

TEST_F(BulkInsertTest, RowsKeepTheirPostWorkWhileTheViewsWaitForTheEnd) {
  ASSERT_EQ(ShownCount(bankB), 1);
  ASSERT_TRUE(banks.locate(QStringLiteral("@I"), bankA));
  {
    // Silent as an import keeps it: the insert alone speaks, so that the layer gives the row its
    // identifier and stamps.
    ZTable::SilentGuard silent(accounts);
    Database::Transaction work(*accounts.database());
    BulkInsert bulk(accounts);
    for (int i = 0; i < 5; ++i) {
      bulk.insertLoud();
      accounts.fieldByName(QStringLiteral("Nazwa")).setString(QStringLiteral("konto %1").arg(i));
      accounts.fieldByName(QStringLiteral("@IBank")).setInteger(i % 2 == 0 ? bankA : bankB);
      accounts.post();
      // The cursor stays on the row it stood on; no fetch around the new one.
      EXPECT_EQ(accounts.state(), DatasetState::Browse);
      EXPECT_EQ(accounts.fieldByName(QStringLiteral("@I")).asInteger(), first);
    }
    work.commit();
    // The counts are stored with the rows; the master's view is not read again until the end.
    EXPECT_EQ(Column("BIN", "Bank.DB", "@UC"), (std::vector<qint64>{3, 3}));
    EXPECT_EQ(banks.fieldByName(QStringLiteral("@UC")).asInteger(), 0);
    bulk.finish();
    EXPECT_EQ(ShownCount(bankA), 3);
    EXPECT_EQ(ShownCount(bankB), 3);
  }
  // Identifiers from the table layer, one after another; the table shows every row after a refresh.
  EXPECT_EQ(Column("DANE.1", "Konta.DB", "@I"), (std::vector<qint64>{1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(Column("DANE.1", "Konta.DB", "@F7"), (std::vector<qint64>{1, 1, 1, 1, 1, 1}));
  accounts.refresh();
  EXPECT_EQ(accounts.recordCount(), 6);
  // Ordinary posts move the cursor to the new row again.
  const int next = Add(accounts, QStringLiteral("po"), bankA);
  EXPECT_EQ(accounts.fieldByName(QStringLiteral("@I")).asInteger(), next);
  EXPECT_EQ(ShownCount(bankA), 4);
}

TEST_F(BulkInsertTest, AfterARollbackTheMastersKeepTheirCounts) {
  {
    Database::Transaction work(*accounts.database());
    BulkInsert bulk(accounts);
    bulk.insertLoud();
    accounts.fieldByName(QStringLiteral("@IBank")).setInteger(bankA);
    accounts.post();
  }
  accounts.refresh();
  EXPECT_EQ(Column("BIN", "Bank.DB", "@UC"), (std::vector<qint64>{0, 1}));
  EXPECT_EQ(Column("DANE.1", "Konta.DB", "@I"), (std::vector<qint64>{first}));
  EXPECT_EQ(ShownCount(bankA), 0);
  // The table is its ordinary self again: a post moves to its row and refreshes the master.
  Add(accounts, QStringLiteral("po"), bankA);
  EXPECT_EQ(ShownCount(bankA), 1);
}

} // namespace
} // namespace dz::test
