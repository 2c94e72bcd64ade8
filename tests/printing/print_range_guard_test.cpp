// The rows a printout covers, on a fixture table with highlighted rows: each range applied, the
// list's filter switches and row back after the printout and after a failed one, an empty
// highlighted range told as empty.
#include "printing/print_range.h"
#include "printing/print_range_guard.h"

#include "foundation/ztable_fixture.h"
#include "platform/error.h"

namespace dz::test {
namespace {

const QString kTable = QStringLiteral("Zlecenia.DB");

TableDef OrdersTable() {
  TableDef t;
  t.name = kTable;
  t.fields = {
      {QStringLiteral("@I"), FieldType::AutoInc, 0, false},
      {QStringLiteral("Nazwa"), FieldType::Alpha, 40, false},
      {QStringLiteral("@P"), FieldType::Long, 0, false},
      {QStringLiteral("@PS"), FieldType::Alpha, 40, false},
  };
  t.indexes = {{QString(), {QStringLiteral("@I")}, true, false, false, true}};
  return t;
}

class PrintRangeGuardTest : public ZTableTest {
protected:
  void SetUp() override {
    ZTableTest::SetUp();
    Database &db = FolderDatabase(Folder("DANE.1"));
    db.createTable(OrdersTable());
    // User 1 has highlighted A, C and D; the list hides D by its filter and stands on B.
    for (const auto &[name, p] : std::vector<std::pair<QString, int>>{{"A", 1}, {"B", 2}, {"C", 3}, {"D", 1}})
      db.exec(QStringLiteral("INSERT INTO \"Zlecenia.DB\" (\"Nazwa\", \"@P\") VALUES (?, ?)"), {name, p});
    t.setTableName(kTable);
    t.EnsureOpen();
    t.SetFilter(QStringLiteral("[Nazwa] <> 'D'"));
    ASSERT_TRUE(t.locate(QStringLiteral("Nazwa"), QStringLiteral("B")));
  }
  void TearDown() override {
    t.close();
    ZTableTest::TearDown();
  }
  // The rows of the view from the first, the current row left where it was.
  QStringList Rows() {
    QStringList out;
    const QByteArray here = t.bookmark();
    for (t.first(); !t.eof(); t.next())
      out << Name(t);
    if (!here.isEmpty())
      t.gotoBookmark(here);
    return out;
  }
  void ExpectListAsBefore(bool filtered, const char *what) {
    EXPECT_EQ(t.filtered(), filtered) << what;
    EXPECT_FALSE(t.HighlightedOnly) << what;
    EXPECT_EQ(Name(t), "B") << what;
    EXPECT_EQ(Rows(), filtered ? QStringList({"A", "B", "C"}) : QStringList({"A", "B", "C", "D"})) << what;
  }

  ZTable t;
};

TEST_F(PrintRangeGuardTest, EachRangeAppliedAndTheListBackAfterwards) {
  struct Case {
    int kind;
    bool filtered; // the list's filter switch before the printout
    QString first;
    QStringList rows;
  } cases[] = {
      {RangeCurrent, true, "B", {"A", "B", "C"}},     {RangeHighlighted, true, "A", {"A", "C"}},
      {RangeHighlighted, false, "A", {"A", "C"}}, // switching the filter on brings its text in too
      {RangeAll, true, "A", {"A", "B", "C", "D"}},    {RangeShown, true, "A", {"A", "B", "C"}},
      {RangeShown, false, "A", {"A", "B", "C", "D"}},
  };
  for (const Case &c : cases) {
    const std::string what = "kind " + std::to_string(c.kind) + (c.filtered ? " filtered" : " unfiltered");
    t.setFiltered(c.filtered);
    ASSERT_TRUE(t.locate(QStringLiteral("Nazwa"), QStringLiteral("B")));
    {
      PrintRangeGuard range(t, c.kind);
      EXPECT_FALSE(range.Empty()) << what;
      EXPECT_EQ(Name(t), c.first) << what;
      EXPECT_EQ(Rows(), c.rows) << what;
      t.last(); // the printout walks the rows
    }
    ExpectListAsBefore(c.filtered, what.c_str());
  }
}

TEST_F(PrintRangeGuardTest, AFailedPrintoutLeavesTheListAsItWas) {
  for (int kind : {RangeHighlighted, RangeAll, RangeShown}) {
    try {
      PrintRangeGuard range(t, kind);
      t.next();
      throw Error(QStringLiteral("Błąd drukarki"));
    } catch (const Error &e) {
      EXPECT_EQ(e.text(), "Błąd drukarki");
    }
    ExpectListAsBefore(true, std::to_string(kind).c_str());
  }
  // A list that shows highlighted rows only gets that back as well.
  t.HighlightedOnly = true;
  t.refresh();
  ASSERT_TRUE(t.locate(QStringLiteral("Nazwa"), QStringLiteral("C")));
  {
    PrintRangeGuard range(t, RangeAll);
    EXPECT_EQ(Rows(), QStringList({"A", "B", "C", "D"}));
  }
  EXPECT_TRUE(t.HighlightedOnly);
  EXPECT_EQ(Name(t), "C");
  EXPECT_EQ(Rows(), QStringList({"A", "C"}));
}

TEST_F(PrintRangeGuardTest, EmptyRangesAreTold) {
  SetCurrentUserNo(4); // nothing highlighted for this user
  {
    PrintRangeGuard range(t, RangeHighlighted);
    EXPECT_TRUE(range.Empty());
    EXPECT_TRUE(t.isEmpty());
  }
  ExpectListAsBefore(true, "no highlighted rows");
  {
    PrintRangeGuard range(t, RangeAll);
    EXPECT_FALSE(range.Empty());
  }
  // A list whose filter shows nothing has nothing to print in any range.
  t.SetFilter(QStringLiteral("[Nazwa] = 'X'"));
  for (int kind : {RangeCurrent, RangeShown}) {
    PrintRangeGuard range(t, kind);
    EXPECT_TRUE(range.Empty()) << kind;
  }
}

} // namespace
} // namespace dz::test
