// Use counts of referenced rows: a bank in the common folder and the accounts of two firms.
#include "foundation/messages.h"
#include "foundation/references.h"
#include "platform/db_errors.h"
#include "platform/error.h"
#include "records_fixture.h"

namespace dz::test {
namespace {

// Sets up one relation across two folders: accounts of the firm refer to banks in BIN, and "@UC"
// of a bank counts the accounts that hold its "@I".
class UseCountsTest : public RecordsTest {
protected:
  void SetUp() override {
    // The base comes first, since it creates the folders and the program variables that the tables
    // are opened with.
    RecordsTest::SetUp();
    Prepare(banks, "Bank.DB", true);
    banks.SetOutTableName(QStringLiteral("Banki"));
    Prepare(accounts, "Konta.DB", false);
    accounts.SetOutTableName(QStringLiteral("Rachunki firmy"));
    // From here on, posting or deleting an account also changes "@UC" of the bank its "@IBank"
    // names.
    accounts.AddReference(QStringLiteral("@IBank"), QStringLiteral("@I"), banks);
    banks.EnsureOpen();
    accounts.EnsureOpen();
    bankA = Add(banks, QStringLiteral("A"));
    bankB = Add(banks, QStringLiteral("B"));
  }
  void TearDown() override {
    // The tables have to be closed before the base closes the databases under them.
    accounts.close();
    banks.close();
    RecordsTest::TearDown();
  }
  // The first value belongs to bank A and the second to B, as rows come in "@I" order.
  std::vector<qint64> Counts() { return Column("BIN", "Bank.DB", "@UC"); }
  // Works on the current row of accounts, so the caller must have placed the cursor.
  void SetBank(int bank) {
    accounts.edit();
    accounts.fieldByName(QStringLiteral("@IBank")).setInteger(bank);
    accounts.post();
  }

  ZTable banks, accounts;
  int bankA = 0, bankB = 0;
};

TEST_F(UseCountsTest, PostsAndDeletesMoveTheCounts) {
  Add(accounts, QStringLiteral("bez banku"));
  EXPECT_EQ(Counts(), (std::vector<qint64>{0, 0}));
  Add(accounts, QStringLiteral("konto 1"), bankA);
  EXPECT_EQ(Counts(), (std::vector<qint64>{1, 0}));
  // The open master shows its new count.
  ASSERT_TRUE(banks.locate(QStringLiteral("@I"), bankA));
  EXPECT_EQ(banks.fieldByName(QStringLiteral("@UC")).asInteger(), 1);

  // Moving the account takes one use from A and gives one to B: {1, 0} becomes {0, 1}.
  SetBank(bankB);
  EXPECT_EQ(Counts(), (std::vector<qint64>{0, 1}));
  // A post that leaves the reference as it was must not count it a second time.
  accounts.edit();
  accounts.fieldByName(QStringLiteral("Nazwa")).setString(QStringLiteral("konto 1a"));
  accounts.post();
  EXPECT_EQ(Counts(), (std::vector<qint64>{0, 1}));
  // 0 refers to no bank, so B loses its use and no other row gains one.
  SetBank(0);
  EXPECT_EQ(Counts(), (std::vector<qint64>{0, 0}));
  SetBank(bankA);
  Add(accounts, QStringLiteral("konto 2"), bankA);
  EXPECT_EQ(Counts(), (std::vector<qint64>{2, 0}));
  // The cursor is still on the account just added, so that one goes and A drops from 2 to 1.
  accounts.remove();
  EXPECT_EQ(Counts(), (std::vector<qint64>{1, 0}));

  // A delete while an unposted change points elsewhere releases what the stored row refers to.
  ASSERT_TRUE(accounts.locate(QStringLiteral("Nazwa"), QStringLiteral("konto 1a")));
  // The stored row still names A. The delete must take A from 1 to 0 and leave B at 0, not at -1.
  accounts.edit();
  accounts.fieldByName(QStringLiteral("@IBank")).setInteger(bankB);
  accounts.remove();
  EXPECT_EQ(Counts(), (std::vector<qint64>{0, 0}));
}

TEST_F(UseCountsTest, DeletingABankInUseIsRefusedWithTheCount) {
  // The window name is the one given by SetOutTableName, returned in capitals.
  EXPECT_EQ(banks.UsageWindows(), QStringList{QStringLiteral("RACHUNKI FIRMY")});
  Add(accounts, QStringLiteral("konto 1"), bankA);
  struct Case {
    const char *count;
  } cases[] = {{"1 raz w"}, {"2 razy w"}};
  // The account added at the end of the first pass raises the count from 1 to 2, so the second
  // pass meets the other word form.
  for (const Case &c : cases) {
    // Without this the message of the first pass would still be there and the size check below
    // would fail.
    user.Clear();
    ASSERT_TRUE(banks.locate(QStringLiteral("@I"), bankA));
    // The stored count decides, whatever the view fetched.
    EXPECT_THROW(banks.remove(), Abort);
    ASSERT_EQ(user.shown().size(), 1u);
    const MessageRequest &r = user.shown().front().request;
    EXPECT_EQ(r.kind, MsgKind::DetailError);
    EXPECT_EQ(r.text, QStringLiteral("Tej pozycji nie można usunąć."));
    EXPECT_TRUE(r.details.contains(QString::fromUtf8("używana łącznie ") + QString::fromUtf8(c.count)))
        << r.details.toStdString();
    EXPECT_TRUE(r.details.contains(QStringLiteral("oknach:\r\n- RACHUNKI FIRMY\r\n\r\nAby upewnić się")))
        << r.details.toStdString();
    // The refusal must come before anything is deleted, so both banks are still stored.
    EXPECT_EQ(Column("BIN", "Bank.DB", "@I").size(), 2u);
    Add(accounts, QStringLiteral("konto 2"), bankA);
  }
  // A bank nobody uses goes.
  user.Clear();
  // B has no accounts, so its count of 0 lets the delete through without a message.
  ASSERT_TRUE(banks.locate(QStringLiteral("@I"), bankB));
  banks.remove();
  EXPECT_TRUE(user.shown().empty());
  EXPECT_EQ(Column("BIN", "Bank.DB", "@I"), (std::vector<qint64>{bankA}));
}

TEST_F(UseCountsTest, AFailureInsideThePostLeavesRowAndCountsUnchanged) {
  Add(accounts, QStringLiteral("konto 1"), bankA);
  // The second count change fails inside the row's transaction.
  Exec("BIN", QStringLiteral("CREATE TRIGGER fail_b BEFORE UPDATE OF \"@UC\" ON \"Bank.DB\" "
                             "WHEN NEW.\"@I\" = %1 BEGIN SELECT RAISE(ABORT, 'wstrzyknięty błąd'); END")
                  .arg(bankB));
  accounts.edit();
  accounts.fieldByName(QStringLiteral("@IBank")).setInteger(bankB);
  EXPECT_ANY_THROW(accounts.post());
  // The failed post keeps the edit open, so the change can be corrected or, as below, cancelled.
  EXPECT_EQ(accounts.state(), DatasetState::Edit);
  // A had to lose its use in the same post. Finding it still at 1 shows that this change was
  // undone together with the row, although the two tables lie in different folders.
  EXPECT_EQ(Counts(), (std::vector<qint64>{1, 0}));
  EXPECT_EQ(Column("DANE.1", "Konta.DB", "@IBank"), (std::vector<qint64>{bankA}));
  accounts.cancel();

  // The same on insert and on delete: no row without its count, no count without its row.
  EXPECT_ANY_THROW(Add(accounts, QStringLiteral("konto 2"), bankB));
  // The failed post leaves the new row pending; it has to be dropped before the table can be used
  // further.
  accounts.cancel();
  EXPECT_EQ(Column("DANE.1", "Konta.DB", "@IBank"), (std::vector<qint64>{bankA}));
  Exec("BIN", QStringLiteral("DROP TRIGGER fail_b"));
  // This trigger has no condition, because the delete lowers the count of A, which the first
  // trigger let pass.
  Exec("BIN", QStringLiteral("CREATE TRIGGER fail_a BEFORE UPDATE OF \"@UC\" ON \"Bank.DB\" "
                             "BEGIN SELECT RAISE(ABORT, 'wstrzyknięty błąd'); END"));
  accounts.first();
  EXPECT_ANY_THROW(accounts.remove());
  EXPECT_EQ(Column("DANE.1", "Konta.DB", "@IBank"), (std::vector<qint64>{bankA}));
  EXPECT_EQ(Counts(), (std::vector<qint64>{1, 0}));
}

TEST_F(UseCountsTest, RegistrationsThatCannotWorkRaise) {
  ZTable plain;
  Prepare(plain, "Konta.DB", false);
  ZTable noUC;
  Prepare(noUC, "Kontrah.DB", false);
  // The table is made with "@I" alone, so the registration below must fail for want of "@UC" to
  // count in.
  Exec("DANE.1", QStringLiteral("CREATE TABLE \"Kontrah.DB\" (\"@I\" INTEGER)"));
  try {
    plain.AddReference(QStringLiteral("@IBank"), QStringLiteral("@I"), noUC);
    ADD_FAILURE();
  } catch (const Error &e) {
    EXPECT_EQ(e.text(), QStringLiteral("Tablica Kontrah.DB nie posiada pola @UC"));
  }
  // Each firm has its own Konta.DB, so a row in the common folder could not tell which firm's
  // account it means.
  ZTable commonDetail;
  Prepare(commonDetail, "Bank.DB", true);
  try {
    commonDetail.AddReference(QStringLiteral("@IKonto"), QStringLiteral("@I"), accounts);
    ADD_FAILURE();
  } catch (const Error &e) {
    EXPECT_EQ(e.text(), QStringLiteral("Nieprawidłowe powiązanie:\r\nDetail: \\Bin\\Bank.DB, @IKonto\r\n"
                                       "Master: \\Dane.X\\Konta.DB, @I"));
  }
  // A refused registration must leave nothing behind on either side: the one relation left is that
  // of accounts to banks from SetUp.
  EXPECT_TRUE(commonDetail.References().empty());
  EXPECT_TRUE(accounts.UsageWindows().isEmpty());
  EXPECT_EQ(ConnectedTables()->Relations().size(), 1u);
}

// ---------------------------------------------------------------- rebuild

class RebuildTest : public UseCountsTest {
protected:
  // Adds a second relation and fills both firms with rows whose counts are known to be wrong, so a
  // count that a rebuild passes over shows up as 9 or 99.
  void SetUp() override {
    UseCountsTest::SetUp();
    // A firm master as well: accounts refer to other accounts of their firm.
    accounts.AddReference(QStringLiteral("@INad"), QStringLiteral("@I"), accounts);
    // Rows of both firms, written without the table class; every count wrong.
    for (const char *f : {"DANE.1", "DANE.2"})
      Exec(f,
           QStringLiteral(
               "INSERT INTO \"Konta.DB\" (\"@I\", \"Nazwa\", \"@IBank\", \"@INad\", \"@UC\") VALUES "
               "(1, 'a', ?1, 2, 9), (2, 'b', ?1, 0, 9), (3, 'c', ?2, 2, 9)"),
           {bankA, bankB});
    // Makes the firms differ: A is used twice in firm 1 and three times in firm 2, B once in firm
    // 1 and not at all in firm 2.
    Exec("DANE.2", QStringLiteral("UPDATE \"Konta.DB\" SET \"@IBank\" = ? WHERE \"@I\" = 3"), {bankA});
    Exec("BIN", QStringLiteral("UPDATE \"Bank.DB\" SET \"@UC\" = 99"));
    ASSERT_TRUE(QDir(root.path()).mkdir(QStringLiteral("Dane.0")));   // not a firm
    ASSERT_TRUE(QDir(root.path()).mkdir(QStringLiteral("DANE.ABC"))); // not a firm
  }
  std::vector<std::pair<QString, QString>> steps;
  // Stays at -1 if the rebuild does not announce its number of steps.
  int total = -1;
  // breakAt counts steps from 1 and throws from the step callback, as a user's break would; the
  // default -1 matches no step.
  void Rebuild(bool allFirms, int breakAt = -1) {
    ConnectedTables()->RebuildAll([this](int n) { total = n; },
                                  [this, breakAt](const QString &path, const QString &caption) {
                                    // The separators are made uniform so that the tests can
                                    // compare path endings written with a slash.
                                    steps.emplace_back(QDir::fromNativeSeparators(path), caption);
                                    if (int(steps.size()) == breakAt)
                                      throw Error(QStringLiteral("Weryfikacja bazy danych przerwana"));
                                  },
                                  allFirms);
  }
};

TEST_F(RebuildTest, AllFirms) {
  accounts.close();
  banks.close();
  Rebuild(true);
  // 1 common master, 1 firm master, 2 firm relations, 2 firms.
  EXPECT_EQ(total, 2 * (1 + 2) + 1);
  EXPECT_EQ(int(steps.size()), total);
  // The counts are zeroed before the references are counted, so the first and last steps carry
  // different captions.
  EXPECT_EQ(steps.front().second, QStringLiteral("Zerowanie powiązań relacyjnych"));
  EXPECT_TRUE(steps.front().first.endsWith(QStringLiteral("/BIN/Bank.DB")));
  EXPECT_EQ(steps.back().second, QStringLiteral("Odbudowa powiązań relacyjnych"));
  EXPECT_TRUE(steps.back().first.endsWith(QStringLiteral("/DANE.2/Konta.DB")));
  EXPECT_EQ(Counts(), (std::vector<qint64>{5, 1})); // A: 2 + 3, B: 1
  // Accounts 1 and 3 name account 2 in "@INad", and the 0 in account 2 counts for nothing.
  EXPECT_EQ(Column("DANE.1", "Konta.DB", "@UC"), (std::vector<qint64>{0, 2, 0}));
  EXPECT_EQ(Column("DANE.2", "Konta.DB", "@UC"), (std::vector<qint64>{0, 2, 0}));
}

TEST_F(RebuildTest, CurrentFirmOnlyKeepsTheOtherFirmsReferencesToCommonRows) {
  accounts.close();
  banks.close();
  Vars().FirmNo = 2;
  Vars().FirmDir = Folder("DANE.2");
  // A value no rebuild would produce here marks the counts of firm 1, so any change to them would
  // show.
  Exec("DANE.1", QStringLiteral("UPDATE \"Konta.DB\" SET \"@UC\" = 7"));
  Rebuild(false);
  // BIN master + 1 × (firm master + 2 firm relations) + the other firm's reference to the common table.
  EXPECT_EQ(total, 1 + 1 * (1 + 2) + 1);
  EXPECT_EQ(int(steps.size()), total);
  // The same result as a rebuild of all firms; counting firm 2 alone would give A 3 and B 0.
  EXPECT_EQ(Counts(), (std::vector<qint64>{5, 1}));
  EXPECT_EQ(Column("DANE.1", "Konta.DB", "@UC"), (std::vector<qint64>{7, 7, 7})); // not this firm's
  EXPECT_EQ(Column("DANE.2", "Konta.DB", "@UC"), (std::vector<qint64>{0, 2, 0}));
}

TEST_F(RebuildTest, ABreakKeepsEveryOldCount) {
  accounts.close();
  banks.close();
  // The first, a middle and the last of the seven steps: even a break at the very end must discard
  // everything counted so far.
  for (int at : {1, 3, 7}) {
    // breakAt is compared with the size of this list, so steps left from the previous pass would
    // shift the break.
    steps.clear();
    EXPECT_THROW(Rebuild(true, at), Error) << at;
    EXPECT_EQ(Counts(), (std::vector<qint64>{99, 99}));
    EXPECT_EQ(Column("DANE.1", "Konta.DB", "@UC"), (std::vector<qint64>{9, 9, 9}));
    EXPECT_EQ(Column("DANE.2", "Konta.DB", "@UC"), (std::vector<qint64>{9, 9, 9}));
  }
}

} // namespace
} // namespace dz::test
