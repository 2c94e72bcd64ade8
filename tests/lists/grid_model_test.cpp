// The grid's model over a table cursor: one screen around the current row, numbering and scroll
// place without counting from the start, the painting texts, and the model's contract under
// QAbstractItemModelTester.
#include "lists/ui/grid_model.h"
#include "lists/ui/list_grid.h"

#include "platform/db_database.h"

#include <QAbstractItemModelTester>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace dz;

namespace {

// The tests depend on the rows standing in the order of their insertion, so that the n-th row made
// by Fill is also the n-th row of the view. The unnamed index on "@I" gives that order, and the
// fields after it supply the kinds of cell whose texts are checked: text, memo, logical, number
// and money.
TableDef GridTable() {
  TableDef t;
  t.name = QStringLiteral("Siatka.DB");
  t.fields = {{QStringLiteral("@I"), FieldType::AutoInc, 0, false},
              {QStringLiteral("@P"), FieldType::Long, 0, false},
              {QStringLiteral("Nazwa"), FieldType::Alpha, 40, false},
              {QStringLiteral("Opis"), FieldType::Memo, 0, false},
              {QStringLiteral("Zus"), FieldType::Logical, 0, false},
              {QStringLiteral("@F6"), FieldType::Long, 0, false},
              {QStringLiteral("Kwota"), FieldType::Money, 0, false}};
  t.indexes = {{QString(), {QStringLiteral("@I")}, true, false, false, true},
               {QStringLiteral("wg Nazwy"), {QStringLiteral("Nazwa")}, false, true, false, false}};
  return t;
}

// SetUp makes just an empty table. A test first calls Fill with the number of rows it needs and
// then Open, which builds the dataset and the model over rows already committed.
class GridModelTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    db = std::make_unique<Database>(dir.path(), true);
    db->createTable(GridTable());
  }
  // The values follow from i, so expectations can be worked out by hand: "@P" is 2 in rows 3, 6, 9
  // and so on, "Zus" is 1 in odd rows, "@F6" is 1 in rows 4, 8, 12. Names are padded to five
  // digits, so their text order is also their numeric order up to row 99999.
  void Fill(int rows) {
    Database::Transaction t(*db);
    for (int i = 1; i <= rows; ++i)
      db->exec(QStringLiteral(
                   "INSERT INTO \"Siatka.DB\" (\"@P\", \"Nazwa\", \"Opis\", \"Zus\", \"@F6\", \"Kwota\") "
                   "VALUES (?, ?, ?, ?, ?, ?)"),
               {qint64(i % 3 == 0 ? 2 : 0), QStringLiteral("Wiersz %1").arg(i, 5, 10, QLatin1Char('0')),
                QStringLiteral("linia a\r\nlinia b"), qint64(i % 2), qint64(i % 4 == 0 ? 1 : 0),
                qint64(i) * 10000});
    t.commit();
  }
  void Open() {
    ds = std::make_unique<Dataset>(db.get());
    ds->setTableName(QStringLiteral("Siatka.DB"));
    ds->open();
    model = std::make_unique<TGridModel>();
    model->setScreenRows(10);
    model->setCountBudgetMs(1000); // the fixture's counts never give up on a busy machine
    // The tests address cells by these positions: 0 is the row number, 1 the name, 2 the memo, 3
    // the logical field, 4 "@F6" and 5 the money field.
    model->setColumns({{QStringLiteral("Lp"), QStringLiteral("Lp"), 5},
                       {QStringLiteral("Nazwa"), {}, 0},
                       {QStringLiteral("Opis"), {}, 0},
                       {QStringLiteral("Zus"), {}, 0},
                       {QStringLiteral("@F6"), {}, 0},
                       {QStringLiteral("Kwota"), {}, 0}});
    model->setDataset(ds.get());
    // Without this the count would still be waiting in the event loop, and a test would start with
    // a view whose size is not yet known.
    Settle();
  }
  // The count runs once the screen is shown.
  static void Settle() { QCoreApplication::processEvents(); }
  // An invalid index also reads as an empty text, so an empty result does not by itself prove that
  // the row is there.
  QString Cell(int row, int column) const { return model->index(row, column).data().toString(); }
  QString CurrentName() const { return ds->fieldByName(QStringLiteral("Nazwa")).asString(); }
  // Has to keep the same format as Fill: Name(16) is "Wiersz 00016".
  static QString Name(int i) { return QStringLiteral("Wiersz %1").arg(i, 5, 10, QLatin1Char('0')); }

  // Members are destroyed in reverse order: the model goes before the dataset it reads, the
  // dataset before its database, and the directory last.
  QTemporaryDir dir;
  std::unique_ptr<Database> db;
  std::unique_ptr<Dataset> ds;
  std::unique_ptr<TGridModel> model;
};

TEST_F(GridModelTest, ScreenFollowsTheCursorUnderTheModelTester) {
  Fill(100);
  Open();
  // In fatal mode a breach of the model contract ends the whole test program. The tester stays
  // attached through the moves, the edit, the insert, the filters and the close below.
  QAbstractItemModelTester tester(model.get(), QAbstractItemModelTester::FailureReportingMode::Fatal);
  ASSERT_EQ(model->rowCount(), 10);
  EXPECT_EQ(model->currentRow(), 0);
  EXPECT_EQ(Cell(0, 0), QStringLiteral("1"));
  for (int i = 0; i < 15; ++i)
    model->moveBy(1);
  EXPECT_EQ(CurrentName(), Name(16));
  EXPECT_EQ(model->currentRow(), 9) << "the current row stays on the screen's last line";
  EXPECT_EQ(Cell(9, 1), Name(16));
  EXPECT_EQ(Cell(9, 0), QStringLiteral("16"));
  model->moveBy(-3);
  EXPECT_EQ(model->currentRow(), 6);
  EXPECT_EQ(Cell(6, 0), QStringLiteral("13"));

  model->last();
  EXPECT_EQ(CurrentName(), Name(100));
  EXPECT_EQ(model->currentRow(), 9);
  EXPECT_EQ(Cell(0, 1), Name(91));

  // A move the model did not make (a locate) keeps the row's place and counts its number.
  ASSERT_TRUE(ds->locate(QStringLiteral("Nazwa"), Name(50)));
  EXPECT_EQ(Cell(model->currentRow(), 1), Name(50));
  EXPECT_EQ(Cell(model->currentRow(), 0), QString()) << "numbered when the count has run";
  Settle();
  EXPECT_EQ(Cell(model->currentRow(), 0), QStringLiteral("50"));

  // Edit, insert and cancel as the record page does them.
  ds->edit();
  ds->fieldByName(QStringLiteral("Nazwa")).setString(QStringLiteral("Zmieniony"));
  // The cell shows the value being edited before any post, and the cancel below has to bring the
  // stored name back.
  EXPECT_EQ(Cell(model->currentRow(), 1), QStringLiteral("Zmieniony"));
  ds->cancel();
  EXPECT_EQ(Cell(model->currentRow(), 1), Name(50));
  ds->insert();
  // A row that is not yet posted answers with the row id -1.
  ASSERT_EQ(model->data(model->index(model->currentRow(), 0), TGridModel::RowIdRole).toLongLong(), -1);
  EXPECT_EQ(Cell(model->currentRow() + 1, 1), Name(50))
      << "the new row stands above the row it was started on";
  ds->cancel();

  ds->setFilter(QStringLiteral("[Nazwa] = 'Wiersz 00007'"));
  ds->setFiltered(true);
  EXPECT_EQ(model->rowCount(), 1);
  // The filter is already on, so a new expression has to take effect at once, without another call
  // of setFiltered.
  ds->setFilter(QStringLiteral("[Nazwa] = 'nikt'"));
  EXPECT_EQ(model->rowCount(), 0);
  EXPECT_EQ(model->currentRow(), -1);
  ds->setFiltered(false);
  ds->close();
  EXPECT_EQ(model->rowCount(), 0);
}

TEST_F(GridModelTest, WalkingTenThousandRowsHoldsOneScreenAndKeepsTheNumbers) {
  Fill(10000);
  Open();
  const TGridModel::ScrollInfo start = model->scrollInfo();
  EXPECT_TRUE(start.proportional);
  EXPECT_EQ(start.count, 10000);
  int most = 0;
  // The peak is taken after each of the 9999 moves, since a model that gathered rows on the way
  // and dropped them at the end would pass a single check. Nothing settles in the loop, so the row
  // number has to be carried along by the moves.
  for (int i = 1; i < 10000; ++i) {
    model->moveBy(1);
    most = std::max(most, model->heldRows());
  }
  EXPECT_LE(most, model->screenRows());
  EXPECT_EQ(CurrentName(), Name(10000));
  EXPECT_EQ(model->rowNumber(model->currentRow()), 10000);
  // moveBy returns how far the cursor went, and at the last row that is 0.
  EXPECT_EQ(model->moveBy(1), 0);
  const TGridModel::ScrollInfo end = model->scrollInfo();
  EXPECT_TRUE(end.proportional);
  // The position counts from 0, so row 10000 stands at 9999.
  EXPECT_EQ(end.position, 9999);
  EXPECT_EQ(end.place, TGridModel::ScrollInfo::Last);
  // Twenty moves of nine rows are 180 rows: 10000 - 180 = 9820.
  for (int i = 0; i < 20; ++i)
    model->moveBy(-9);
  EXPECT_EQ(Cell(model->currentRow(), 0), QStringLiteral("9820"));
}

TEST_F(GridModelTest, MovesByLessThanAScreenShowWhatAFullReadShows) {
  Fill(100);
  Open();
  QAbstractItemModelTester tester(model.get(), QAbstractItemModelTester::FailureReportingMode::Fatal);
  // The current line gets a " *", so comparing two screens also compares the place of the cursor.
  auto screen = [this] {
    QStringList rows;
    for (int r = 0; r < model->rowCount(); ++r)
      rows << Cell(r, 1) + (r == model->currentRow() ? QStringLiteral(" *") : QString());
    return rows;
  };
  // With ten rows on the screen, 9 and 10 stand on the two sides of its height. The first moves
  // lead to rows 2, 3, 11, 12, 15 and 24; later 200 stops at row 100 and -200 at row 1, so both
  // ends are met by moves that are too long.
  const int moves[] = {1, 1, 8, 1, 3, 9, -1, -9, -4, 9, 9, -9, 5, -10, 10, 0, 25, -25, 200, -1, -8, -200};
  for (const int d : moves) {
    model->moveBy(d);
    // The screen, scroll place and number have to be taken before reload, which reads everything
    // afresh and serves as the measure.
    const QStringList shifted = screen();
    const TGridModel::ScrollInfo s = model->scrollInfo();
    const int number = model->rowNumber(model->currentRow());
    model->reload();
    Settle();
    EXPECT_EQ(shifted, screen()) << "after a move by " << d;
    EXPECT_EQ(s.place, model->scrollInfo().place) << d;
    // "Wiersz " is seven characters long, so the rest of the name is the true row number.
    EXPECT_EQ(number, CurrentName().mid(7).toInt()) << d;
  }
}

TEST_F(GridModelTest, WithoutACountTheNumbersWaitAndTheScrollBarHasThreePlaces) {
  Fill(300);
  Open();
  // Set after Open, whose own count has already found the 300 rows. From here the size of the view
  // is known, but the number of a row reached by a jump is not.
  model->setCountBudgetMs(-1); // every count gives up at once
  ASSERT_TRUE(ds->locate(QStringLiteral("Nazwa"), Name(150)));
  Settle();
  const TGridModel::ScrollInfo s = model->scrollInfo();
  EXPECT_FALSE(s.proportional);
  EXPECT_EQ(s.place, TGridModel::ScrollInfo::Middle);
  EXPECT_EQ(Cell(model->currentRow(), 0), QString());
  // Known again at either end.
  model->first();
  EXPECT_EQ(Cell(0, 0), QStringLiteral("1"));
  EXPECT_EQ(model->scrollInfo().place, TGridModel::ScrollInfo::First);
  model->last();
  EXPECT_EQ(model->scrollInfo().place, TGridModel::ScrollInfo::Last);
  EXPECT_EQ(Cell(model->currentRow(), 0), QStringLiteral("300"))
      << "the view's count is known from the start";
}

TEST_F(GridModelTest, CellTextsHighlightsAndAlignment) {
  // Four rows are enough: row 3 is the first with "@P" equal to 2 and row 4 the first with "@F6"
  // equal to 1.
  Fill(4);
  Open();
  model->setUserNameResolver([](int no) { return no == 1 ? QStringLiteral("ADMIN") : QString(); });
  model->setHighlightBit(2);
  model->reload();
  EXPECT_EQ(Cell(0, 2), QStringLiteral("linia a linia b")) << "memo lines joined by blanks";
  EXPECT_EQ(Cell(0, 3), QStringLiteral("X"));
  EXPECT_EQ(Cell(1, 3), QString());
  EXPECT_EQ(Cell(3, 4), QStringLiteral("ADMIN"));
  // The resolver has a name for 1 alone; where there is none, the number itself is shown.
  EXPECT_EQ(Cell(0, 4), QStringLiteral("0"));
  EXPECT_FALSE(model->index(0, 1).data(TGridModel::HighlightRole).toBool());
  EXPECT_TRUE(model->index(2, 1).data(TGridModel::HighlightRole).toBool());
  EXPECT_TRUE(model->index(0, 1).data(TGridModel::CurrentRowRole).toBool());
  EXPECT_EQ(Qt::Alignment(model->index(0, 5).data(Qt::TextAlignmentRole).toInt()) & Qt::AlignHorizontal_Mask,
            ds->fieldByName(QStringLiteral("Kwota")).alignment() == Alignment::Right ? Qt::AlignRight
                                                                                     : Qt::AlignLeft);
  // A column whose field the table lacks is kept and flagged through its own role.
  model->setColumns({{QStringLiteral("Nie ma"), {}, 0}});
  EXPECT_TRUE(model->index(0, 0).data(TGridModel::MissingFieldRole).toBool());
}

// Dates show as the program writes them everywhere, day-month-year with dashes, whatever the
// locale's own short format says.
TEST_F(GridModelTest, DatesShowInTheProgramsFormat) {
  // Fill and Open are tied to "Siatka.DB", so the table, dataset and model are set up here by
  // hand.
  TableDef t;
  t.name = QStringLiteral("Daty.DB");
  t.fields = {{QStringLiteral("@I"), FieldType::AutoInc, 0, false},
              {QStringLiteral("Data"), FieldType::Date, 0, false},
              {QStringLiteral("Zmiana"), FieldType::Timestamp, 0, false}};
  t.indexes = {{QString(), {QStringLiteral("@I")}, true, false, false, true}};
  db->createTable(t);
  // Days 14 and 28 cannot be months, so a swap of day and month would show.
  db->exec(QStringLiteral("INSERT INTO \"Daty.DB\" (\"Data\", \"Zmiana\") VALUES (?, ?)"),
           {QStringLiteral("2026-12-14"), QStringLiteral("2011-04-28 08:05:09.000")});
  ds = std::make_unique<Dataset>(db.get());
  ds->setTableName(QStringLiteral("Daty.DB"));
  ds->open();
  model = std::make_unique<TGridModel>();
  model->setScreenRows(10);
  model->setColumns({{QStringLiteral("Data"), {}, 0}, {QStringLiteral("Zmiana"), {}, 0}});
  model->setDataset(ds.get());
  Settle();
  EXPECT_EQ(Cell(0, 0), QStringLiteral("14-12-2026"));
  EXPECT_EQ(Cell(0, 1), QStringLiteral("28-04-2011 08:05:09"));
  // The text typed back in that form is the same value.
  ds->edit();
  // The strings come from the cells themselves, which makes this a round trip through the
  // displayed form.
  ds->fieldByName(QStringLiteral("Zmiana")).setString(Cell(0, 1));
  ds->fieldByName(QStringLiteral("Data")).setString(Cell(0, 0));
  EXPECT_EQ(ds->fieldByName(QStringLiteral("Zmiana")).asDateTime(),
            QDateTime(QDate(2011, 4, 28), QTime(8, 5, 9)));
  EXPECT_EQ(ds->fieldByName(QStringLiteral("Data")).asDate(), QDate(2026, 12, 14));
  ds->cancel();
}

TEST(GridPainting, TextOffsetsByAlignment) {
  // QRect::right() gives 109, while left plus width is 110; the expectations below are reckoned
  // from 110.
  const QRect cell(10, 20, 100, 18); // right edge 109
  // The text starts 2 to the right of the cell's left edge, and 34 is the top 20 plus 2 plus the
  // 12 passed in.
  EXPECT_EQ(CellTextPosition(cell, 30, Qt::AlignLeft, 12), QPoint(12, 34));
  EXPECT_EQ(CellTextPosition(cell, 30, Qt::AlignRight, 12), QPoint(110 - 30 - 3, 34));
  // The odd width 31 gives 89 / 2 = 44.5, which has to become 45; plain integer division would
  // give 44.
  EXPECT_EQ(CellTextPosition(cell, 31, Qt::AlignHCenter, 12), QPoint(45, 34))
      << "(10 + 110 - 31) / 2 rounded";
}

} // namespace
