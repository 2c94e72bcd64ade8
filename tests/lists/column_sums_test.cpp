// Column sums over a firm table holding every field type: the totals and their texts, in SQL and
// by the walk over rows (forced by a calculated amount), with and without highlighted rows,
// through the window's filter and the highlighted-only view, and a run stopped early.
#include "foundation/ztable_fixture.h"

#include "foundation/folder_databases.h"
#include "lists/column_sums.h"
#include "platform/db_catalog.h"

#include <QLocale>

// GoogleTest finds PrintTo by argument-dependent lookup, so it stays in the global namespace
// beside QString. With it a failed comparison shows the readable text.
inline void PrintTo(const QString &s, std::ostream *os) {
  *os << '"' << s.toStdString() << '"';
}

using namespace dz;
using namespace dz::test;

namespace {

const QString kTable = QStringLiteral("Sumy.DB");

// "@P" carries the highlight bits and "@I" numbers the rows by itself; the other columns give the
// sums differing types to add, count or leave out.
TableDef SumsTable() {
  TableDef t;
  t.name = kTable;
  t.fields = {{QStringLiteral("@I"), FieldType::AutoInc, 0, false},
              {QStringLiteral("@P"), FieldType::Long, 0, false},
              {QStringLiteral("Nazwa"), FieldType::Alpha, 20, false},
              {QStringLiteral("Krotka"), FieldType::Short, 0, false},
              {QStringLiteral("Liczba"), FieldType::Long, 0, false},
              {QStringLiteral("Ulamek"), FieldType::Number, 0, false},
              {QStringLiteral("Kwota"), FieldType::Money, 0, false},
              {QStringLiteral("Znak"), FieldType::Logical, 0, false},
              {QStringLiteral("Data"), FieldType::Date, 0, false}};
  t.indexes = {{QString(), {QStringLiteral("@I")}, true, false, false, true}};
  return t;
}

// Holds the values that differ between cases. Fill derives "Nazwa", "Krotka" and "Znak" from the
// row's position and puts p into "@P", where value 1 is the highlight bit of user 1.
struct Row {
  qint64 p;
  int liczba;
  double ulamek;
  qint64 kwota; // units of 1/10000
};

// Every column the bar may show, one of each kind, and two that add nothing.
const QStringList kFields = {QStringLiteral("Lp"),     QStringLiteral("@I"),     QStringLiteral("Krotka"),
                             QStringLiteral("Liczba"), QStringLiteral("Ulamek"), QStringLiteral("Kwota"),
                             QStringLiteral("Znak"),   QStringLiteral("Nazwa"),  QStringLiteral("Brak")};

// A test writes its rows with Fill through a separate Dataset, opens the same table as t with
// Open, then passes t to PlanSums and the resulting plan to RunSums.
class ColumnSumsTest : public ZTableTest {
protected:
  void SetUp() override {
    ZTableTest::SetUp();
    // The expected texts have decimal commas and U+00A0 between groups of digits. The default
    // locale is process-wide, so TearDown puts the C locale back for the tests that follow.
    QLocale::setDefault(QLocale(QLocale::Polish, QLocale::Poland));
    FolderDatabase(Folder("DANE.1")).createTable(SumsTable());
  }
  void TearDown() override {
    t.close();
    QLocale::setDefault(QLocale::c());
    ZTableTest::TearDown();
  }
  // Appends and never empties: a test that fills twice has to clear the table in between, or the
  // old rows join the totals.
  void Fill(const std::vector<Row> &rows) {
    Dataset ds(&FolderDatabase(Folder("DANE.1")));
    ds.setTableName(kTable);
    ds.open();
    int n = 0;
    for (const Row &r : rows) {
      ds.insert();
      ds.fieldByName(QStringLiteral("@P")).setInteger(r.p);
      // The number grows here, so the lines below already use the new value: the first row gets
      // "N1", "Krotka" 1 and a true "Znak", the second "N2", 2 and false.
      ds.fieldByName(QStringLiteral("Nazwa")).setString(QStringLiteral("N%1").arg(++n));
      ds.fieldByName(QStringLiteral("Krotka")).setInteger(n);
      ds.fieldByName(QStringLiteral("Liczba")).setInteger(r.liczba);
      ds.fieldByName(QStringLiteral("Ulamek")).setFloat(r.ulamek);
      ds.fieldByName(QStringLiteral("Kwota")).setMoneyUnits(r.kwota);
      ds.fieldByName(QStringLiteral("Znak")).setBoolean(n % 2 == 1);
      ds.post();
    }
  }
  // The table as a window holds it; with `walk`, a calculated amount (twice "Kwota") makes the
  // sums walk the rows.
  void Open(bool walk) {
    // One table object serves both ways of summing, so it is closed before its name and its fields
    // change.
    t.close();
    t.setName(QStringLiteral("SumyT"));
    t.setTableName(kTable);
    t.SetOutTableName(QStringLiteral("Sumy"));
    // The findField checks let Open be called repeatedly in either mode: the field is never added
    // twice.
    if (walk && !t.findField(QStringLiteral("Podwojona"))) {
      t.addCalculatedField(QStringLiteral("Podwojona"), FieldType::Money);
      t.onCalcFields = [](Dataset &d) {
        d.fieldByName(QStringLiteral("Podwojona"))
            .setMoneyUnits(2 * d.fieldByName(QStringLiteral("Kwota")).asMoneyUnits());
      };
    }
    // Going back to SQL needs both the calculated field and its handler gone.
    if (!walk && t.findField(QStringLiteral("Podwojona"))) {
      t.removeField(QStringLiteral("Podwojona"));
      t.onCalcFields = nullptr;
    }
    t.EnsureOpen();
  }
  // "Podwojona" goes last, so the positions of kFields stay valid in both modes and units.back()
  // is the doubled total.
  QStringList Fields(bool walk) const {
    QStringList f = kFields;
    if (walk)
      f << QStringLiteral("Podwojona");
    return f;
  }

  ZTable t;
};

TEST_F(ColumnSumsTest, TotalsByTypeOverTheViewOrItsHighlightedRows) {
  // Tested against p as a bit, not as a number: rows with p 1 and 3 are highlighted, a row with p
  // 2 is not.
  const qint64 bit = 1; // user 1
  // In the second case p is 0, 2, 1, 0, 3, so the third and fifth rows count: 4 + 16 = 20, 1.25 +
  // 0.00004 shows as "1,25", and 40000 + 160000 units are "20,00". In the third the filter drops
  // the row with -7: 1234567891 + 99999999999 = 101234567890 units, or 10123456.789, shown rounded
  // to two places.
  struct Case {
    const char *name;
    std::vector<Row> rows;
    QString filter;       // the window's filter ("*": highlighted rows only)
    QStringList expected; // kFields' texts
    // True where the sums cover highlighted rows instead of the whole view. With no highlighted
    // row the sums fall back to the whole view, as in the first case.
    bool restricted;
  } cases[] = {
      {"no highlighted row",
       {{0, 10, 1.1, 11000}, {0, 20, 2.2, 22000}, {0, -3, 3.3, 33000}},
       {},
       {"3", "3", "", "27", "6,6", "6,60", "0", "", ""},
       false},
      {"the third row the first highlighted",
       {{0, 1, 0.5, 10000},
        {2, 2, 0.5, 20000},
        {1, 4, 1.25, 40000},
        {0, 8, 0.5, 80000},
        {3, 16, 0.00004, 160000}},
       {},
       {"2", "2", "", "20", "1,25", "20,00", "0", "", ""},
       true},
      {"the window's filter",
       {{0, 5, 1, 1234567891}, {0, -7, 2, 5}, {0, 9, 0.12346, 99999999999}},
       QStringLiteral("[Liczba] > 0"),
       {"2", "2", "", "14", "1,1235", "10\u00A0123\u00A0456,79", "0", "", ""},
       false},
      {"highlighted rows only",
       {{1, 1, 1, 10000}, {0, 2, 2, 20000}, {1, 4, 4, -50000}},
       QStringLiteral("*"),
       {"2", "2", "", "5", "5", "-4,00", "0", "", ""},
       true},
      {"an empty view",
       {{0, 1, 1, 1}},
       QStringLiteral("[Liczba] > 100"),
       {"0", "0", "", "0", "0", "0,00", "0", "", ""},
       false},
  };
  for (const Case &c : cases) {
    // The same rows and the same expected texts serve both ways, so a difference between SQL and
    // the walk fails here.
    for (bool walk : {false, true}) {
      SCOPED_TRACE(testing::Message() << c.name << (walk ? " (walk)" : " (SQL)"));
      t.close();
      FolderDatabase(Folder("DANE.1")).emptyTable(kTable);
      Fill(c.rows);
      Open(walk);
      // Set before the filter is applied; "*" is then passed to SetFilter too. Both are undone at
      // the end of the pass because t lives on into the next one.
      t.HighlightedOnly = c.filter == QLatin1String("*");
      if (!c.filter.isEmpty())
        t.SetFilter(c.filter);
      // Moves off the first row where the view has a second one, so a run that merely returned to
      // the start would be noticed.
      t.first();
      t.next();
      const int before = t.CurrentId();
      const SumPlan plan = PlanSums(t, Fields(walk), bit);
      EXPECT_EQ(plan.bySql, !walk);
      if (!walk) {
        EXPECT_EQ(plan.restricted, c.restricted);
        // Rows left out by the filter or the highlight still count here: the second case expects 5
        // although two rows are summed.
        EXPECT_EQ(plan.rows, qint64(c.rows.size())) << "the progress total: the keys the run passes";
      }
      const ColumnSums sums = RunSums(t, plan);
      QStringList texts = sums.Texts();
      // Position 5 in kFields is "Kwota". The calculated total is compared in units, before
      // rounding to text could hide a difference.
      if (walk) {
        // Twice the amounts, the same rows.
        EXPECT_EQ(sums.units.back(), 2 * sums.units[5]);
        // The extra column has no entry in the expected list.
        texts.removeLast();
      }
      EXPECT_EQ(texts, c.expected);
      EXPECT_FALSE(sums.stopped);
      EXPECT_EQ(t.CurrentId(), before) << "the current row stays";
      if (!c.filter.isEmpty())
        t.RestoreFilter();
      t.HighlightedOnly = false;
    }
  }
}

TEST_F(ColumnSumsTest, AStoppedRunKeepsTheTotalsSoFar) {
  // Powers of two give each subset of rows its own sum, so the total tells exactly which rows were
  // added: 3 can only be 1 + 2.
  Fill({{0, 1, 0, 10000}, {0, 2, 0, 20000}, {0, 4, 0, 40000}, {0, 8, 0, 80000}, {0, 16, 0, 160000}});
  for (bool walk : {false, true}) {
    SCOPED_TRACE(walk ? "walk" : "SQL");
    Open(walk);
    const SumPlan plan = PlanSums(t, Fields(walk), 1);
    std::vector<int64_t> seen;
    const ColumnSums sums = RunSums(
        t, plan,
        [&](int64_t done) {
          seen.push_back(done);
          // Returning false ends the run, here at the first report that reaches 2; rows already
          // added stay in the result.
          return done < 2;
        },
        2);
    EXPECT_TRUE(sums.stopped);
    EXPECT_EQ(sums.rows, 2);
    EXPECT_EQ(sums.Texts().mid(0, 6), (QStringList{"2", "2", "", "3", "0", "3,00"}));
    // The SQL run reports after its chunk of two keys, the walk after each row. Both stop at the
    // same total.
    EXPECT_EQ(seen, walk ? (std::vector<int64_t>{1, 2}) : (std::vector<int64_t>{2}));
  }
}

TEST_F(ColumnSumsTest, ChunksCoverEveryRowOnce) {
  std::vector<Row> rows;
  // Rows 1 to 23 add up to 23 * 24 / 2 = 276, so a row skipped or added twice at a chunk's edge
  // changes the total.
  for (int i = 1; i <= 23; ++i)
    rows.push_back({0, i, 0, qint64(i) * 10000});
  Fill(rows);
  Open(false);
  std::vector<int64_t> seen;
  const ColumnSums sums = RunSums(
      t, PlanSums(t, kFields, 0),
      [&](int64_t done) {
        seen.push_back(done);
        return true;
      },
      5);
  // Four full chunks of 5 and a last one of 3; the final report is the number of keys, not the
  // next multiple of 5.
  EXPECT_EQ(seen, (std::vector<int64_t>{5, 10, 15, 20, 23}));
  EXPECT_EQ(sums.Texts()[3], QStringLiteral("276"));
  EXPECT_EQ(sums.Texts()[5], QStringLiteral("276,00"));
}

// Keys far apart (rows deleted between them): the run skips the empty stretch, adds each row once
// and tells the keys it passed, up to the progress total.
TEST_F(ColumnSumsTest, ChunksSkipGapsInTheKeys) {
  std::vector<Row> rows;
  for (int i = 1; i <= 30; ++i)
    rows.push_back({0, i, 0, qint64(i) * 10000});
  Fill(rows);
  // The range is relative to the lowest key, wherever numbering starts. It removes the 4th to the
  // 27th row and leaves three at each end.
  FolderDatabase(Folder("DANE.1"))
      .exec(QStringLiteral("DELETE FROM \"Sumy.DB\" WHERE rowid BETWEEN (SELECT MIN(rowid) + 3 FROM "
                           "\"Sumy.DB\") AND (SELECT MIN(rowid) + 26 FROM \"Sumy.DB\")"));
  Open(false);
  const SumPlan plan = PlanSums(t, kFields, 0);
  // The total is the span from the lowest key to the highest, not the six rows left.
  EXPECT_EQ(plan.rows, 30);
  std::vector<int64_t> seen;
  const ColumnSums sums = RunSums(
      t, plan,
      [&](int64_t done) {
        seen.push_back(done);
        return true;
      },
      5);
  EXPECT_EQ(sums.rows, 6);
  EXPECT_EQ(sums.Texts()[3], QStringLiteral("93")); // 1 + 2 + 3 + 28 + 29 + 30
  // The first chunk passes keys 1 to 5 and adds three rows. The next starts at the 28th key, so
  // there are no reports at 10, 15, 20 or 25.
  EXPECT_EQ(seen, (std::vector<int64_t>{5, 30}));
}

TEST_F(ColumnSumsTest, RecordFilterIsWalked) {
  Fill({{0, 1, 0, 10000}, {0, 2, 0, 20000}, {0, 4, 0, 40000}});
  Open(false);
  // A handler in code has no SQL form, so its presence alone forces the walk; no calculated field
  // is open here. It works together with the text filter: of 1, 2 and 4 it drops 2, leaving 5.
  t.onFilterRecord = [](Dataset &d) { return d.fieldByName(QStringLiteral("Liczba")).asInteger() != 2; };
  t.SetFilter(QStringLiteral("[Liczba] > 0"));
  const SumPlan plan = PlanSums(t, kFields, 1);
  EXPECT_FALSE(plan.bySql);
  EXPECT_EQ(RunSums(t, plan).Texts().mid(0, 6), (QStringList{"2", "2", "", "5", "0", "5,00"}));
  t.RestoreFilter();
  t.onFilterRecord = nullptr;
}

TEST_F(ColumnSumsTest, TextsInTheProgramsFormats) {
  struct Case {
    SumKind kind;
    // Units of 1/10000 for the amounts and the numbers alike: as currency 50 is 0.005 and rounds
    // to "0,01", while 5 is 0.0005 and gives "0,00". As a float 66000 loses its trailing zeros,
    // "6,6", and large values get no group spaces.
    int64_t units;
    const char *text;
  } cases[] = {
      {SumKind::Currency, 66000, "6,60"},
      {SumKind::Currency, -12345678900, "-1\u00A0234\u00A0567,89"},
      {SumKind::Currency, 5, "0,00"},
      {SumKind::Currency, 50, "0,01"},
      {SumKind::Float, 66000, "6,6"},
      {SumKind::Float, -1, "-0,0001"},
      {SumKind::Float, 12345670000, "1234567"},
      {SumKind::Integer, -30000, "-3"},
      {SumKind::Count, 0, "0"},
      {SumKind::Zero, 0, "0"},
      {SumKind::None, 10000, ""},
  };
  for (const Case &c : cases)
    EXPECT_EQ(SumText(c.kind, c.units), QString::fromUtf8(c.text)) << c.units;
}

} // namespace
