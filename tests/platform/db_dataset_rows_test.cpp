// The rows beside the current one (read without moving the cursor, with their calculated fields)
// and the budgeted count.
#include "platform/db_fixture.h"

#include <QElapsedTimer>

using namespace dz;
using namespace dz::test;

namespace {

class RowsBesideTest : public DbTest {
protected:
  void SetUp() override {
    DbTest::SetUp();
    db->createTable(NamesTable());
    std::vector<Row> rows;
    static std::vector<QByteArray> names;
    names.clear();
    for (int i = 0; i < 3000; ++i)
      names.push_back(QStringLiteral("Nazwa %1").arg(i, 5, 10, QLatin1Char('0')).toUtf8());
    for (int i = 0; i < 3000; ++i)
      rows.push_back({i % 2 + 1, names[size_t(i)].constData(), nullptr, qint64(i)});
    Fill(*db, QStringLiteral("Kontrah.DB"), rows);
    ds = std::make_unique<Dataset>(db.get());
    ds->setTableName(QStringLiteral("Kontrah.DB"));
    ds->setIndexName(QStringLiteral("wg Nazwy"));
  }
  // The names of the rows visited, nearest first.
  QStringList Beside(bool forward, int count, bool fromCurrent = false) {
    QStringList out;
    ds->visitRowsBeside(
        forward, count, [&](qint64) { out << ds->fieldByName(QStringLiteral("Nazwa")).asString(); },
        fromCurrent);
    return out;
  }
  static QString N(int i) { return QStringLiteral("Nazwa %1").arg(i, 5, 10, QLatin1Char('0')); }
  std::unique_ptr<Dataset> ds;
};

TEST_F(RowsBesideTest, RowsOnEitherSideAcrossPagesLeaveTheCursorAndItsEventsAlone) {
  int scrolls = 0, calcs = 0;
  ds->afterScroll = [&](Dataset &) { ++scrolls; };
  ds->addCalculatedField(QStringLiteral("Podwójna"), FieldType::Long);
  ds->onCalcFields = [&](Dataset &d) {
    ++calcs;
    d.fieldByName(QStringLiteral("Podwójna"))
        .setInteger(d.fieldByName(QStringLiteral("Kwota")).asInt64() * 2);
  };
  ds->open();
  ds->moveBy(1500);
  ASSERT_EQ(ds->fieldByName(QStringLiteral("Nazwa")).asString(), N(1500));
  const int scrollsBefore = scrolls;
  const qint64 id = ds->currentRowId();

  // Far more rows than the cursor's pages hold on either side.
  const QStringList after = Beside(true, 1400);
  ASSERT_EQ(after.size(), 1400);
  EXPECT_EQ(after.front(), N(1501));
  EXPECT_EQ(after.back(), N(2900));
  const QStringList before = Beside(false, 1600);
  ASSERT_EQ(before.size(), 1500) << "the view begins 1500 rows before";
  EXPECT_EQ(before.front(), N(1499));
  EXPECT_EQ(before.back(), N(0));
  EXPECT_EQ(Beside(true, 2, true), (QStringList{N(1500), N(1501)}));

  // The calculated field of each visited row is its own; the current row's stays.
  QList<qint64> doubled;
  calcs = 0;
  ds->visitRowsBeside(true, 3,
                      [&](qint64) { doubled << ds->fieldByName(QStringLiteral("Podwójna")).asInt64(); });
  EXPECT_EQ(doubled, (QList<qint64>{3002, 3004, 3006}));
  EXPECT_EQ(calcs, 3);
  EXPECT_EQ(ds->fieldByName(QStringLiteral("Podwójna")).asInt64(), 3000);

  EXPECT_EQ(ds->currentRowId(), id);
  EXPECT_EQ(ds->fieldByName(QStringLiteral("Nazwa")).asString(), N(1500));
  EXPECT_EQ(scrolls, scrollsBefore);
  EXPECT_EQ(ds->recNo(), 1501);
}

TEST_F(RowsBesideTest, FilterAndRecordFilterAndEditBufferAreRespected) {
  ds->setFilter(QStringLiteral("[@IFirma] = 2"));
  ds->setFiltered(true);
  ds->onFilterRecord = [](Dataset &d) { return d.fieldByName(QStringLiteral("Kwota")).asInt64() % 4 != 3; };
  ds->open();
  ds->moveBy(2); // the rows 1, 5, 9, 13 …: odd ones without 3, 7, 11 …
  EXPECT_EQ(ds->fieldByName(QStringLiteral("Nazwa")).asString(), N(9));
  EXPECT_EQ(Beside(true, 3), (QStringList{N(13), N(17), N(21)}));
  EXPECT_EQ(Beside(false, 5), (QStringList{N(5), N(1)}));

  ds->edit();
  ds->fieldByName(QStringLiteral("Nazwa")).setString(QStringLiteral("Zmieniona"));
  EXPECT_EQ(Beside(false, 1), QStringList{N(5)});
  EXPECT_EQ(ds->fieldByName(QStringLiteral("Nazwa")).asString(), QStringLiteral("Zmieniona"));
  ds->cancel();
}

TEST_F(RowsBesideTest, BackwardsPastTheKeysValueIntoRowsLedByNulls) {
  // Ordered by firm, then name: rows without a firm come first.
  for (int i = 0; i < 3; ++i)
    db->exec(QStringLiteral("INSERT INTO \"Kontrah.DB\" (\"Nazwa\") VALUES (?)"),
             {QStringLiteral("Bez firmy %1").arg(i)});
  ds->setIndexName(QStringLiteral("Firma"));
  ds->open();
  ASSERT_TRUE(ds->locate(QStringLiteral("Nazwa"), N(4)));
  ASSERT_EQ(ds->fieldByName(QStringLiteral("@IFirma")).asInteger(), 1);
  // Before N(4) in firm 1: N(0) and N(2), then the three without a firm, last to first.
  EXPECT_EQ(Beside(false, 10), (QStringList{N(2), N(0), QStringLiteral("Bez firmy 2"),
                                            QStringLiteral("Bez firmy 1"), QStringLiteral("Bez firmy 0")}));
  // From firm 2 back into firm 1.
  ASSERT_TRUE(ds->locate(QStringLiteral("Nazwa"), N(1)));
  EXPECT_EQ(Beside(false, 2), (QStringList{N(2998), N(2996)}));
}

TEST_F(RowsBesideTest, BackFromALocatedRowOnATextIndex) {
  // The cursor holds nothing before the located row: every row before it is read by key.
  ds->open();
  ASSERT_TRUE(ds->locate(QStringLiteral("Nazwa"), N(2222)));
  EXPECT_EQ(Beside(false, 3), (QStringList{N(2221), N(2220), N(2219)}));
  EXPECT_EQ(ds->moveBy(-2), -2);
  EXPECT_EQ(ds->fieldByName(QStringLiteral("Nazwa")).asString(), N(2220));
  EXPECT_EQ(ds->moveBy(-2000), -2000);
  EXPECT_EQ(ds->fieldByName(QStringLiteral("Nazwa")).asString(), N(220));
  EXPECT_EQ(ds->moveBy(-300), -220);
  EXPECT_TRUE(ds->bof());
  EXPECT_EQ(ds->recNo(), 1);
}

TEST_F(RowsBesideTest, CursorWalksBackFromTheEndPastItsPagesIntoRowsLedByNulls) {
  for (int i = 0; i < 3; ++i)
    db->exec(QStringLiteral("INSERT INTO \"Kontrah.DB\" (\"Nazwa\") VALUES (?)"),
             {QStringLiteral("Bez firmy %1").arg(i)});
  ds->setIndexName(QStringLiteral("Firma"));
  ds->open();
  QStringList forward;
  for (ds->first(); !ds->eof(); ds->next())
    forward << ds->fieldByName(QStringLiteral("Nazwa")).asString();
  ASSERT_EQ(forward.size(), 3003);
  QStringList backward;
  ds->last();
  for (;;) {
    backward.prepend(ds->fieldByName(QStringLiteral("Nazwa")).asString());
    if (ds->moveBy(-1) == 0)
      break;
  }
  EXPECT_TRUE(ds->bof());
  EXPECT_EQ(backward, forward);
  // A jump back over more rows than the cursor keeps, from the end.
  ds->last();
  EXPECT_EQ(ds->moveBy(-2500), -2500);
  EXPECT_EQ(ds->fieldByName(QStringLiteral("Nazwa")).asString(), forward[3002 - 2500]);
}

TEST_F(RowsBesideTest, EmptyViewVisitsNothing) {
  ds->setFilter(QStringLiteral("[@IFirma] = 9"));
  ds->setFiltered(true);
  ds->open();
  EXPECT_TRUE(Beside(true, 10).isEmpty());
  EXPECT_TRUE(Beside(false, 10).isEmpty());
  Dataset::ViewPosition vp;
  ASSERT_TRUE(ds->countWithin(1000, vp));
  EXPECT_EQ(vp.count, 0);
}

TEST_F(RowsBesideTest, BudgetedCountGivesCountAndPlaceOrGivesUp) {
  ds->open();
  ds->moveBy(700);
  Dataset::ViewPosition vp;
  ASSERT_TRUE(ds->countWithin(2000, vp));
  EXPECT_EQ(vp.count, 3000);
  EXPECT_EQ(vp.position, 700);

  // A located row far from either end: its place is counted by key.
  ASSERT_TRUE(ds->locate(QStringLiteral("Nazwa"), N(2222)));
  ASSERT_TRUE(ds->countWithin(2000, vp));
  EXPECT_EQ(vp.position, 2222);

  ds->setFilter(QStringLiteral("[@IFirma] = 1"));
  ds->setFiltered(true);
  ASSERT_TRUE(ds->countWithin(2000, vp));
  EXPECT_EQ(vp.count, 1500);

  // A budget already spent gives up at once (a fresh view has nothing counted yet).
  ds->setFilter(QStringLiteral("[@IFirma] = 2"));
  EXPECT_FALSE(ds->countWithin(-1, vp));
  // Every row must be asked by a record filter: no count.
  ds->onFilterRecord = [](Dataset &) { return true; };
  EXPECT_FALSE(ds->countWithin(2000, vp));
}

} // namespace
