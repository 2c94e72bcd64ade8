// Remembered current rows across close, reopen and a firm change; the record copy buffer.
#include "foundation/zbuffer.h"
#include "platform/error.h"
#include "records_fixture.h"

namespace dz::test {
namespace {

// Reads the name from the row the cursor stands on, so comparing it shows which row a table was
// left at.
QString Name(ZTable &t) {
  return t.fieldByName(QStringLiteral("Nazwa")).asString();
}

class RememberedRowsTest : public RecordsTest {
protected:
  // The table is a member of the fixture and outlives the test body, so it is closed here, ahead
  // of the base fixture's own teardown.
  void TearDown() override {
    t.close();
    RecordsTest::TearDown();
  }
  ZTable t;
};

TEST_F(RememberedRowsTest, SurviveCloseReopenAndAFirmChange) {
  for (const char *f : {"DANE.1", "DANE.2"})
    Exec(f, QStringLiteral(
                "INSERT INTO \"Konta.DB\" (\"@I\", \"Nazwa\", \"@J\") VALUES (1, 'a', 1), (2, 'b', 2), "
                "(3, 'c', 3)"));
  // After this delete, row 2 exists in both firms and row 3 only in the first, which gives one
  // identifier that can be restored after a firm change and one that cannot.
  Exec("DANE.2", QStringLiteral("DELETE FROM \"Konta.DB\" WHERE \"@I\" = 3"));
  Prepare(t, "Konta.DB", false);
  t.EnsureOpen();
  // Opening alone records nothing: 0 stands for no remembered row. The close below is what stores
  // the "@I" of the row being left, here 2.
  EXPECT_EQ(TablesCurrentIde()->Remembered(QStringLiteral("KONTA.DB")), 0);
  ASSERT_TRUE(t.locate(QStringLiteral("@I"), 2));
  t.close();
  EXPECT_EQ(TablesCurrentIde()->Remembered(QStringLiteral("Konta.DB")), 2);
  t.EnsureOpen();
  EXPECT_EQ(Name(t), QStringLiteral("b"));

  // Another firm: its row 2 exists, so the table returns to it.
  Vars().FirmNo = 2;
  Vars().FirmDir = Folder("DANE.2");
  // No close comes before this call. The table is still open on the first firm's folder, so
  // EnsureOpen itself has to act on the changed variables.
  EXPECT_TRUE(t.EnsureOpen());
  EXPECT_EQ(Name(t), QStringLiteral("b"));

  // Row 3 is only in the first firm: in the second the table stays where the open put it.
  Vars().FirmNo = 1;
  Vars().FirmDir = Folder("DANE.1");
  t.EnsureOpen();
  ASSERT_TRUE(t.locate(QStringLiteral("@I"), 3));
  Vars().FirmNo = 2;
  Vars().FirmDir = Folder("DANE.2");
  t.EnsureOpen();
  // The remembered 3 finds no row here, so the table stands on its first row, neither failing nor
  // keeping a stale position.
  EXPECT_EQ(Name(t), QStringLiteral("a"));
}

TEST_F(RememberedRowsTest, RestoringSendsOneAfterScroll) {
  Exec("DANE.1", QStringLiteral(
                     "INSERT INTO \"Konta.DB\" (\"@I\", \"Nazwa\", \"@J\") VALUES (1, 'a', 1), (2, 'b', 2)"));
  // Counts the after-scroll messages alone; whatever else the table sends while opening is
  // ignored.
  class Counting : public TableOwner {
  public:
    void TableMessage(ZTable &, int message, std::intptr_t, std::intptr_t) override {
      if (message == UM_AFTERSCROLL)
        ++scrolls;
    }
    int scrolls = 0;
  } owner;
  Prepare(t, "Konta.DB", false);
  t.EnsureOpen();
  // Leaves the table on "b" so that the close remembers row 2. The owner is attached only
  // afterwards, so these earlier moves are not counted.
  t.last();
  t.close();
  t.OwnerWindow = &owner;
  t.EnsureOpen();
  EXPECT_EQ(Name(t), QStringLiteral("b"));
  // The open lands on a row and the restore then moves to "b"; a count of 2 would mean that both
  // moves had been reported to the window.
  EXPECT_EQ(owner.scrolls, 1);
  // The owner is local to this test while the table is closed later, in TearDown, so the pointer
  // must be cleared before the owner goes out of scope.
  t.OwnerWindow = nullptr;
}

// ---------------------------------------------------------------- copy buffer

class CopyBufferTest : public RecordsTest {
protected:
  void TearDown() override {
    a.close();
    b.close();
    RecordsTest::TearDown();
  }
  ZTable a, b;
};

TEST_F(CopyBufferTest, PasteBringsTheMemoAndGetsANewIdentifierAndNoUses) {
  Prepare(a, "Konta.DB", false);
  a.EnsureOpen();
  ASSERT_NE(a.Buffer(), nullptr);
  a.insert();
  a.fieldByName(QStringLiteral("Nazwa")).setString(QStringLiteral("wzór"));
  a.fieldByName(QStringLiteral("@IBank")).setInteger(5);
  a.fieldByName(QStringLiteral("Opis")).setString(QStringLiteral("długi opis\r\nw dwóch wierszach"));
  a.post();
  // The use count is written past the open table, so the refresh has to come before CopyRecord for
  // the cursor to see it. A source with 3 uses makes the 0 expected after the paste a real reset.
  Exec("DANE.1", QStringLiteral("UPDATE \"Konta.DB\" SET \"@UC\" = 3"));
  a.refresh();
  const int source = a.fieldByName(QStringLiteral("@I")).asInteger();
  a.Buffer()->CopyRecord();
  EXPECT_TRUE(a.Buffer()->Filled());

  // The second firm's table copies a row of its own meanwhile: its buffer is its own.
  Vars().FirmDir = Folder("DANE.2");
  Prepare(b, "Konta.DB", false);
  b.EnsureOpen();
  b.insert();
  b.fieldByName(QStringLiteral("Opis")).setString(QStringLiteral("cudzy opis"));
  b.post();
  b.Buffer()->CopyRecord();

  // The flag is raised only around the insert, which takes the new row's values from the buffer
  // while it is set. Left raised, it would still be standing at the next insert.
  a.PastePending = true;
  a.insert();
  a.PastePending = false;
  EXPECT_EQ(a.fieldByName(QStringLiteral("Opis")).asString(),
            QStringLiteral("długi opis\r\nw dwóch wierszach"));
  EXPECT_EQ(a.fieldByName(QStringLiteral("Nazwa")).asString(), QStringLiteral("wzór"));
  EXPECT_EQ(a.fieldByName(QStringLiteral("@UC")).asInteger(), 0);
  a.post();
  const int copy = a.fieldByName(QStringLiteral("@I")).asInteger();
  EXPECT_NE(copy, source);
  EXPECT_GT(copy, 0);
  // The source row comes first and the copy second: the source keeps its 3 uses and the copy is
  // stored with 0, while "@IBank" is carried over as 5.
  EXPECT_EQ(Column("DANE.1", "Konta.DB", "@UC"), (std::vector<qint64>{3, 0}));
  EXPECT_EQ(Column("DANE.1", "Konta.DB", "@IBank"), (std::vector<qint64>{5, 5}));
}

TEST_F(CopyBufferTest, ATableOfMoreThan255FieldsHasNoBuffer) {
  TableDef wide;
  wide.name = QStringLiteral("Szeroka.DB");
  // Fields P0 to P255 make 256, one more than the limit, so the refusal is tested right at its
  // edge.
  for (int i = 0; i < 256; ++i)
    wide.fields.push_back({QStringLiteral("P%1").arg(i), FieldType::Long, 0, false});
  FolderDatabase(Folder("DANE.1")).createTable(wide);
  Prepare(a, "Szeroka.DB", false);
  try {
    a.EnsureOpen();
    // Reached only when the open succeeds, which would otherwise let the test pass without any
    // refusal.
    ADD_FAILURE();
  } catch (const Error &e) {
    EXPECT_TRUE(e.text().contains(QStringLiteral("ZBuffer: Za dużo pól"))) << e.text().toStdString();
  }
}

} // namespace
} // namespace dz::test
