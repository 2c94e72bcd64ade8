/*
 * Drives a Dataset, a cursor over one database table, through ordering, movement, filtering,
 * searching, editing, events and refresh, and checks each result against a small known table. Most
 * tests share a fixture that fills the table and hands over a closed dataset, so a test can choose
 * index, filter and handlers before it opens it. Expected values follow from the seven rows and
 * their order of insertion. Some tests open a second Database on the same folder to act as another
 * user, and some read through SQL to see what was really stored. The last two tests build their
 * own database in a temporary folder.
 */
#include "db_fixture.h"

#include "platform/db_errors.h"

#include <QDir>
#include <QFile>
#include <sqlite3.h>
#include <sys/stat.h>

using namespace dz;
using namespace dz::test;

namespace {

class DatasetTest : public DbTest {
protected:
  // The base set-up comes first because db is used right after it, and the table has to exist
  // before rows go in. The dataset is left closed: calculated fields, handlers and the exclusive
  // flag are set by the tests before they call open().
  void SetUp() override {
    DbTest::SetUp();
    db->createTable(NamesTable());
    // The rows take the numbers 1 to 7 in @I, so Zenon is 1, Łukasz 3 and Ąbc 4, and several tests
    // count on that. Amounts are given in ten-thousandths: 990000 reads as 99 and 10000 as 1.
    // Changing a row, or the order, moves expected values throughout the tests.
    Fill(*db, QStringLiteral("Kontrah.DB"),
         {{1, "Zenon", "Łódź", 100000},
          {1, "ala", "Kraków", 250000},
          {2, "Łukasz", "Warszawa", 0},
          {1, "Ąbc", nullptr, 990000},
          {2, "Lucyna", "Łódź", 10000},
          {1, "Źrebak", "Żary", 500000},
          {2, "Alicja", "Kraków", 250000}});
    ds = std::make_unique<Dataset>(db.get());
    ds->setTableName(QStringLiteral("Kontrah.DB"));
  }
  std::unique_ptr<Dataset> ds;
};

TEST_F(DatasetTest, IndexOrderFollowsPolishLetters) {
  ds->setIndexName(QStringLiteral("wg Nazwy"));
  ds->open();
  EXPECT_EQ(Column(*ds, QStringLiteral("Nazwa")),
            (QStringList{"ala", "Alicja", "Ąbc", "Lucyna", "Łukasz", "Zenon", "Źrebak"}));
  ds->setIndexName(QString()); // primary: order of insertion
  EXPECT_EQ(Column(*ds, QStringLiteral("Nazwa")).first(), QStringLiteral("Zenon"));
  // Descending by amount: 990000 comes first as 99, the two rows of 250000 give the repeated 25,
  // and Łukasz with 0 ends the list.
  ds->setIndexName(QStringLiteral("Malejąco"));
  EXPECT_EQ(Column(*ds, QStringLiteral("Kwota")), (QStringList{"99", "50", "25", "25", "10", "1", "0"}));
  // An index name the table does not have is refused at once, while the dataset is open.
  EXPECT_THROW(ds->setIndexName(QStringLiteral("Nie ma")), DbError);
}

TEST_F(DatasetTest, SwitchingIndexKeepsTheCurrentRow) {
  ds->open();
  ASSERT_TRUE(ds->locate(QStringLiteral("Nazwa"), QStringLiteral("Lucyna")));
  ds->setIndexName(QStringLiteral("wg Nazwy"));
  EXPECT_EQ(ds->fieldByName(QStringLiteral("Nazwa")).asString(), QStringLiteral("Lucyna"));
  // The number belongs to the order, not to the row: Lucyna is fifth by insertion but fourth by
  // name, after ala, Alicja and Ąbc.
  EXPECT_EQ(ds->recNo(), 4);
  // The step proves that the new order is in force from the kept row on. By insertion the next row
  // would have been Źrebak.
  ds->next();
  EXPECT_EQ(ds->fieldByName(QStringLiteral("Nazwa")).asString(), QStringLiteral("Łukasz"));
}

TEST_F(DatasetTest, NavigationFlagsAndRecordNumbers) {
  ds->open();
  EXPECT_TRUE(ds->bof());
  EXPECT_FALSE(ds->eof());
  EXPECT_EQ(ds->recordCount(), 7);
  ds->last();
  // last() raises eof by itself, with no next() past the end, and a next() from there leaves it
  // raised.
  EXPECT_TRUE(ds->eof());
  EXPECT_EQ(ds->recNo(), 7);
  ds->next();
  EXPECT_TRUE(ds->eof());
  // moveBy returns the distance really covered. From row 7 three steps back reach row 4.
  EXPECT_EQ(ds->moveBy(-3), -3);
  EXPECT_EQ(ds->recNo(), 4);
  // Only three rows lie before row 4, so a request for -10 stops at row 1, returns -3 and raises
  // bof.
  EXPECT_EQ(ds->moveBy(-10), -3);
  EXPECT_TRUE(ds->bof());
  ds->setRecNo(5);
  EXPECT_EQ(ds->fieldByName(QStringLiteral("Nazwa")).asString(), QStringLiteral("Lucyna"));
}

TEST_F(DatasetTest, PagedWalkInBothDirectionsSeesEveryRowOnce) {
  // Row takes the name as a bare pointer, as c_str() below shows, so the strings need an owner
  // that lives until Fill has run.
  std::vector<Row> many;
  std::vector<std::string> names;
  for (int i = 0; i < 3000; ++i)
    names.push_back("N" + std::to_string(i % 500)); // duplicates across page edges
  // Pointers are taken only once names has stopped growing. Taken in the loop above, they could
  // dangle when the vector moved its strings to a larger block.
  for (auto &n : names)
    many.push_back({3, n.c_str(), nullptr, 1});
  Fill(*db, QStringLiteral("Kontrah.DB"), many);
  ds->setIndexName(QStringLiteral("wg Nazwy"));
  ds->open();
  QSet<int> seen;
  int n = 0;
  QString prev;
  for (ds->first(); !ds->eof(); ds->next()) {
    seen.insert(ds->fieldByName(QStringLiteral("@I")).asInteger());
    ++n;
    EXPECT_EQ(ds->recNo(), n);
  }
  // The 3000 added rows and the fixture's 7.
  EXPECT_EQ(n, 3007);
  EXPECT_EQ(seen.size(), 3007);
  seen.clear();
  // The loop ends on bof, which prior() raises when it is called on the first row, so that row has
  // already been recorded by then.
  for (ds->last(); !ds->bof(); ds->prior())
    seen.insert(ds->fieldByName(QStringLiteral("@I")).asInteger());
  EXPECT_EQ(seen.size(), 3007);
  ds->last();
  EXPECT_EQ(ds->recNo(), 3007);
}

// Short rows first and long ones after (more text than the pages before them needed), empty and
// missing texts, bytes with zeros in them: each read back as it was written, in both directions.
TEST_F(DatasetTest, TextsAndBytesOfEveryLengthReadBackExactly) {
  // A second dataset, w, does the writing on the same connection, and ds reads the table
  // afterwards, so the values checked do not come from the writer's own buffers.
  db->createTable(AllTypesTable());
  Dataset w(db.get());
  w.setTableName(QStringLiteral("Wszystko.DB"));
  w.open();
  // Rows 0, 7, 14 and so on get no text. The others stay short up to row 149, for example "m8",
  // and from row 150 on each holds 90 repeats, which makes 810 characters for "Żółć 150 ".
  auto memo = [](int i) {
    return i % 7 == 0 ? QString()
           : i < 150  ? QStringLiteral("m%1").arg(i)
                      : QStringLiteral("Żółć %1 ").arg(i).repeated(90);
  };
  // Row 3 gives four zero bytes and an "x", row 1 two bytes of value 1 and an "x". The closing
  // letter shows up a value cut at its first zero byte. Rows divisible by five have no bytes.
  auto bytes = [](int i) { return i % 5 == 0 ? QByteArray() : QByteArray(i % 40 + 1, char(i % 3)) + "x"; };
  {
    Database::Transaction tr(*db);
    for (int i = 0; i < 300; ++i) {
      w.insert();
      w.fieldByName(QStringLiteral("Nazwa firmy"))
          .setString(i % 11 == 0 ? QString() : QStringLiteral("Ąę %1").arg(i));
      // The field is not touched at all when there is no text, so the row is inserted without a
      // value for it and must read back as null.
      if (!memo(i).isNull())
        w.fieldByName(QStringLiteral("Opis")).setString(memo(i));
      if (!bytes(i).isNull())
        w.fieldByName(QStringLiteral("Dane")).setValue(bytes(i));
      w.post();
    }
    tr.commit();
  }
  // The dataset is closed before it is pointed at the other table.
  ds->close();
  ds->setTableName(QStringLiteral("Wszystko.DB"));
  ds->open();
  // Row i of the walk is the row written in round i, because with no index chosen the rows come in
  // order of insertion.
  auto check = [&](int i) {
    EXPECT_EQ(ds->fieldByName(QStringLiteral("Nazwa firmy")).asString(),
              i % 11 == 0 ? QString() : QStringLiteral("Ąę %1").arg(i));
    // Null is checked apart from the text, since Qt compares a null QString equal to an empty one
    // and the next check would not tell them apart.
    EXPECT_EQ(ds->fieldByName(QStringLiteral("Opis")).isNull(), memo(i).isNull()) << i;
    EXPECT_EQ(ds->fieldByName(QStringLiteral("Opis")).asString(), memo(i)) << i;
    EXPECT_EQ(ds->fieldByName(QStringLiteral("Dane")).value().toByteArray(), bytes(i)) << i;
  };
  int i = 0;
  for (ds->first(); !ds->eof(); ds->next())
    check(i++);
  EXPECT_EQ(i, 300);
  // The forward walk leaves i at 300, so the decrement before the call starts at row 299, and a
  // complete walk back ends at exactly 0.
  for (ds->last(); !ds->bof(); ds->prior())
    check(--i);
  EXPECT_EQ(i, 0);
}

// Texts of one, two, three and four UTF-8 bytes a character (a lone surrogate as Qt writes it),
// short, long and very long in turn through the same insert and update, read back as they were written.
TEST_F(DatasetTest, TextsOfEveryCharacterWidthReadBackExactly) {
  db->createTable(AllTypesTable());
  Dataset w(db.get());
  w.setTableName(QStringLiteral("Wszystko.DB"));
  w.open();
  // The lengths swing on purpose, from 152 characters to 5, down to a single letter and up to
  // 51000, so a buffer kept from one row would show in the next. The code points 0x80, 0x7FF,
  // 0x800 and 0xFFFF stand at the edges where UTF-8 changes from one byte count to another.
  const QStringList texts = {
      QStringLiteral("Zwykły tekst ąęłżź ").repeated(8),
      QStringLiteral("€ … №"),
      QString::fromUtf16(u"Ż 😀 \U0001F1F5\U0001F1F1 x").repeated(6),
      QStringLiteral("a"),
      QString(QChar(0xD800)) + QStringLiteral("ł") + QChar(0xDC00),
      QString(QChar(0xFFFF)) + QChar(0x7FF) + QChar(0x800) + QChar(0x80),
      QStringLiteral("Długa notatka ż€ ").repeated(3000),
  };
  {
    Database::Transaction tr(*db);
    for (const QString &text : texts) {
      w.insert();
      w.fieldByName(QStringLiteral("Opis")).setString(text);
      w.post();
    }
    tr.commit();
  }
  ds->close();
  ds->setTableName(QStringLiteral("Wszystko.DB"));
  ds->open();
  int i = 0;
  // The expected text makes the trip through UTF-8 too, because a lone surrogate has no valid form
  // there and does not come back as it was. A comparison with the raw QString would fail for that
  // row.
  for (ds->first(); !ds->eof(); ds->next(), ++i)
    EXPECT_EQ(ds->fieldByName(QStringLiteral("Opis")).asString(), QString::fromUtf8(texts[i].toUtf8())) << i;
  EXPECT_EQ(i, texts.size());
  // The same rows changed in turn, each to the text of the row before it.
  i = 0;
  for (ds->first(); !ds->eof(); ds->next(), ++i) {
    ds->edit();
    // Adding the size before the remainder keeps the index from going negative: row 0 gives (0 + 7
    // - 1) % 7 = 6, the longest text, and row 1 gives 0. So a short text is replaced by a very
    // long one, and long ones by short.
    ds->fieldByName(QStringLiteral("Opis")).setString(texts[(i + texts.size() - 1) % texts.size()]);
    ds->post();
  }
  i = 0;
  for (ds->first(); !ds->eof(); ds->next(), ++i)
    EXPECT_EQ(ds->fieldByName(QStringLiteral("Opis")).asString(),
              QString::fromUtf8(texts[(i + texts.size() - 1) % texts.size()].toUtf8()))
        << i;
}

TEST_F(DatasetTest, RangesOnTheActiveIndex) {
  // The range values below are matched to this index's columns in order, the firm first and then
  // the name, so the index has to be chosen before a range is set.
  ds->setIndexName(QStringLiteral("Firma"));
  ds->open();
  // A bound may name just the leading column: with firm 1 at both ends, the four rows of that firm
  // qualify whatever their names.
  ds->setRange({1}, {1});
  EXPECT_EQ(Column(*ds, QStringLiteral("Nazwa")), (QStringList{"ala", "Ąbc", "Zenon", "Źrebak"}));
  EXPECT_EQ(ds->recordCount(), 4);
  // The start itself is included. Of firm 2, Alicja sorts before Lucyna and falls out, and Łukasz
  // follows it.
  ds->setRange({2, QStringLiteral("Lucyna")}, {}); // open end
  EXPECT_EQ(Column(*ds, QStringLiteral("Nazwa")), (QStringList{"Lucyna", "Łukasz"}));
  // With no start the range begins at firm 1 and stops at the name "B", so ala and Ąbc stay while
  // Zenon and Źrebak lie beyond it.
  ds->setRange({}, {1, QStringLiteral("B")}); // open start
  EXPECT_EQ(Column(*ds, QStringLiteral("Nazwa")), (QStringList{"ala", "Ąbc"}));
  ds->cancelRange();
  EXPECT_EQ(ds->recordCount(), 7);
}

// One filter text with the rows it must select. Matching is case-sensitive unless the last member
// says otherwise.
struct FilterCase {
  const char *filter;
  QStringList names; // in insertion order
  bool caseInsensitive = false;
};

TEST_F(DatasetTest, FilterTextsSelectRows) {
  // The cases pin down where the filter language departs from SQL: = NULL finds missing values, <>
  // keeps a row whose value is missing (Ąbc has no town), * in a text is a wildcard, and double
  // quotes may enclose a text. Amounts compare in whole units, so >= 25 takes the stored 250000;
  // Alicja has that amount too but belongs to firm 2.
  const FilterCase cases[] = {
      {"[Nazwa] = 'Zenon'", {"Zenon"}},
      {"Nazwa = 'zenon'", {}},
      {"Nazwa = 'zenon'", {"Zenon"}, true},
      {"[Nazwa] = 'L*'", {"Lucyna"}},
      {"[Nazwa] = 'ł*'", {"Łukasz"}, true},
      {"[Miejscowość] = '*dź'", {"Zenon", "Lucyna"}},
      {"[Kwota] >= 25 AND [@IFirma] = 1", {"ala", "Ąbc", "Źrebak"}},
      {"[Kwota] = 99.00", {"Ąbc"}},
      {"NOT ([@IFirma] = 1) OR [Nazwa] = 'ala'", {"ala", "Łukasz", "Lucyna", "Alicja"}},
      {"[Miejscowość] = NULL", {"Ąbc"}},
      {"[Miejscowość] <> 'Łódź'", {"ala", "Łukasz", "Ąbc", "Źrebak", "Alicja"}},
      {"[Miejscowość] IS NOT NULL AND [Kwota] < 10", {"Łukasz", "Lucyna"}},
      {"[Kwota] < 1", {"Łukasz"}},
      {"[@I] < 0", {}},
      // Hostile texts stay values: no row has such a name, and the table survives.
      {"[Nazwa] = 'x'' OR 1=1 --'", {}},
      {"[Nazwa] = 'a''); DROP TABLE \"Kontrah.DB\"; --'", {}},
      {"[Nazwa] = \"Zenon\" OR [Nazwa] = 'ala'", {"Zenon", "ala"}},
  };
  ds->open();
  ds->setFiltered(true);
  for (const auto &c : cases) {
    ds->setFilterOptions({c.caseInsensitive, false});
    ds->setFilter(QString::fromUtf8(c.filter));
    QStringList got;
    // An empty index name restores insertion order, which the expected lists are written in.
    ds->setIndexName(QString());
    got = Column(*ds, QStringLiteral("Nazwa"));
    EXPECT_EQ(got, c.names) << c.filter;
    EXPECT_EQ(ds->recordCount(), c.names.size()) << c.filter;
  }
  EXPECT_TRUE(db->tableExists(QStringLiteral("Kontrah.DB")));
  // In turn: an unclosed quote, an unknown column, a missing operand, a text compared with an
  // amount, and something that is no filter function. Each must fail in setFilter itself, not
  // later when rows are read.
  for (const char *bad : {"[Nazwa] = 'a", "[Brak] = 1", "[Nazwa] = ", "[Kwota] = 'abc'", "DROP(1)"})
    EXPECT_THROW(ds->setFilter(QString::fromUtf8(bad)), DbError) << bad;
  // The text still held is that of the last case in the table above, so a new case added at the
  // end changes this expectation too.
  EXPECT_EQ(ds->filter(),
            QStringLiteral("[Nazwa] = \"Zenon\" OR [Nazwa] = 'ala'")); // a refused text changes nothing
}

// Texts that nest or chain without end are refused as filters, not by running out of stack.
TEST_F(DatasetTest, DeepOrLongFiltersAreRefused) {
  // Each text grows in another way: brackets, NOT, OR, the minus sign, addition and function
  // calls. A limit on one of them does not cover the rest.
  const QString deep[] = {
      QString(10000, u'(') + QStringLiteral("[Nazwa] = 'a'") + QString(10000, u')'),
      QStringLiteral("NOT ").repeated(10000) + QStringLiteral("[Nazwa] = 'a'"),
      QStringLiteral("[Nazwa] = 'a'") + QStringLiteral(" OR [Nazwa] = 'a'").repeated(19999),
      QStringLiteral("[Kwota] = ") + QString(100000, u'-') + QStringLiteral("1"),
      QStringLiteral("[Kwota] = 1") + QStringLiteral(" + 1").repeated(20000),
      QStringLiteral("UPPER(").repeated(5000) + QStringLiteral("[Nazwa]") + QString(5000, u')'),
  };
  ds->open();
  ds->setFiltered(true);
  for (const QString &text : deep) {
    // The exception is caught by hand because its kind, text and detail are checked as well.
    // ADD_FAILURE notes an accepted text without leaving the test, so the remaining ones still
    // run.
    try {
      ds->setFilter(text);
      ADD_FAILURE() << "accepted " << text.left(40).toStdString();
    } catch (const DbError &e) {
      EXPECT_EQ(e.kind(), DbErrorKind::BadFilter);
      EXPECT_TRUE(e.text().startsWith(QStringLiteral("Błędny filtr: "))) << e.text().left(40).toStdString();
      EXPECT_FALSE(e.detail().isEmpty());
    }
    // No filter was set before the loop, so a refused text must leave the filter empty.
    EXPECT_TRUE(ds->filter().isEmpty());
  }
  // Within the limits a chain still works.
  ds->setFilter(QStringLiteral("[Nazwa] = 'Zenon'") + QStringLiteral(" OR [Nazwa] = 'ala'").repeated(300));
  // The 301 terms name two rows between them, and repeating a term does not repeat its row.
  EXPECT_EQ(ds->recordCount(), 2);
  // Ten NOTs cancel out in pairs, which leaves the plain comparison and Zenon alone.
  ds->setFilter(QStringLiteral("NOT ").repeated(10) + QStringLiteral("((((([Nazwa] = 'Zenon')))))"));
  EXPECT_EQ(ds->recordCount(), 1);
  // The sum is worked out before the comparison and comes to 0, so the filter finds the one row
  // with that amount, Łukasz.
  ds->setFilter(QStringLiteral("[Kwota] = 0") + QStringLiteral(" + 1 - 1").repeated(200));
  EXPECT_EQ(ds->recordCount(), 1);

  // What parses but the engine refuses as too complex is a bad filter too.
  sqlite3_limit(db->handle(), SQLITE_LIMIT_EXPR_DEPTH, 40);
  // A chain of 60 ORs is well under the 300 accepted above, so the refusal here comes from SQLite
  // with its depth lowered to 40, and it must surface as the same kind of error.
  try {
    ds->setFilter(QStringLiteral("[Nazwa] = 'Zenon'") + QStringLiteral(" OR [Nazwa] = 'ala'").repeated(60));
    ADD_FAILURE() << "accepted";
  } catch (const DbError &e) {
    EXPECT_EQ(e.kind(), DbErrorKind::BadFilter);
    EXPECT_TRUE(e.text().startsWith(QStringLiteral("Błędny filtr: ")));
  }
}

TEST_F(DatasetTest, RecordFilterActsWhileFiltered) {
  // 250000 units are 25, so four rows pass. The handler alone hides nothing: the count stays 7
  // until setFiltered(true).
  ds->onFilterRecord = [](Dataset &d) {
    return d.fieldByName(QStringLiteral("Kwota")).asMoneyUnits() >= 250000;
  };
  ds->open();
  EXPECT_EQ(ds->recordCount(), 7);
  ds->setFiltered(true);
  EXPECT_EQ(Column(*ds, QStringLiteral("Nazwa")), (QStringList{"ala", "Ąbc", "Źrebak", "Alicja"}));
  EXPECT_EQ(ds->recordCount(), 4);
  // Filter text and handler apply together: firm 2 has three rows, and of these Alicja alone
  // reaches 25.
  ds->setFilter(QStringLiteral("[@IFirma] = 2"));
  EXPECT_EQ(Column(*ds, QStringLiteral("Nazwa")), (QStringList{"Alicja"}));
  // A second cursor with the same settings sees the same rows.
  Dataset second(nullptr);
  // The second dataset was made without a database, so the copy has to bring the connection along
  // with the table, the filter text and the handler before open() can work.
  second.copySettingsFrom(*ds);
  second.open();
  EXPECT_EQ(Column(second, QStringLiteral("Nazwa")), (QStringList{"Alicja"}));
}

TEST_F(DatasetTest, LocateLookupAndFindKey) {
  ds->open();
  EXPECT_FALSE(ds->locate(QStringLiteral("Nazwa"), QStringLiteral("ZENON")));
  // The first option ignores case and the second accepts the beginning of a text: "ZENON" needs
  // the first, "Łu" the second, and "łu" both.
  EXPECT_TRUE(ds->locate(QStringLiteral("Nazwa"), QStringLiteral("ZENON"), {true, false}));
  EXPECT_EQ(ds->fieldByName(QStringLiteral("@I")).asInteger(), 1);
  EXPECT_TRUE(ds->locate(QStringLiteral("Nazwa"), QStringLiteral("Łu"), {false, true}));
  EXPECT_EQ(ds->fieldByName(QStringLiteral("Nazwa")).asString(), QStringLiteral("Łukasz"));
  EXPECT_FALSE(ds->locate(QStringLiteral("Nazwa"), QStringLiteral("łu"), {false, true}));
  EXPECT_TRUE(ds->locate(QStringLiteral("Nazwa"), QStringLiteral("łu"), {true, true}));
  // Several fields are joined by semicolons and take their values in the same order. The town
  // alone would stop at ala, who is in firm 1.
  EXPECT_TRUE(ds->locate(QStringLiteral("@IFirma;Miejscowość"), {2, QStringLiteral("Kraków")}));
  EXPECT_EQ(ds->fieldByName(QStringLiteral("Nazwa")).asString(), QStringLiteral("Alicja"));
  // A null value searches for a row where the field is missing.
  EXPECT_TRUE(ds->locate(QStringLiteral("Miejscowość"), QVariant()));
  EXPECT_EQ(ds->fieldByName(QStringLiteral("Nazwa")).asString(), QStringLiteral("Ąbc"));
  // Lookup leaves the position.
  EXPECT_EQ(ds->lookup(QStringLiteral("@I"), {3}, QStringLiteral("Nazwa")).toString(),
            QStringLiteral("Łukasz"));
  // A lookup that finds no row answers with a null value instead of throwing.
  EXPECT_TRUE(ds->lookup(QStringLiteral("@I"), {99}, QStringLiteral("Nazwa")).isNull());
  EXPECT_EQ(ds->fieldByName(QStringLiteral("Nazwa")).asString(), QStringLiteral("Ąbc"));
  ds->setIndexName(QStringLiteral("wg Nazwy"));
  EXPECT_TRUE(ds->findKey({QStringLiteral("ŁUKASZ")})); // the index ignores case
  EXPECT_EQ(ds->fieldByName(QStringLiteral("@I")).asInteger(), 3);
  // No name equals "B", so the cursor goes to the first one after it in index order: Ąbc still
  // sorts before "B", and Lucyna comes next.
  ds->findNearest({QStringLiteral("B")});
  EXPECT_EQ(ds->fieldByName(QStringLiteral("Nazwa")).asString(), QStringLiteral("Lucyna"));
  // Between setKey() and gotoKey() the field assignment fills the search key, not the current row,
  // so no edit() is needed and Zenon's name is not changed.
  ds->setKey();
  ds->fieldByName(QStringLiteral("Nazwa")).setString(QStringLiteral("zenon"));
  EXPECT_TRUE(ds->gotoKey());
  EXPECT_EQ(ds->fieldByName(QStringLiteral("@I")).asInteger(), 1);
}

TEST_F(DatasetTest, AmountsShowToTheGroszWithADecimalComma) {
  ds->open();
  ds->edit();
  Field &amount = ds->fieldByName(QStringLiteral("Kwota"));
  const QChar gap(0x00A0);
  // One grosz is 100 units: 1234500 shows as 123,45, and 125, being 1.25 grosz, as 0,01. The
  // groups of thousands are parted by a no-break space. The last case is 2147483648 grosz, one
  // more than a signed 32-bit integer holds.
  const struct {
    qint64 units;
    QString shown;
  } cases[] = {{0, "0,00"},
               {1234500, "123,45"},
               {-1234500, "-123,45"},
               {12345678900, "1" + QString(gap) + "234" + QString(gap) + "567,89"},
               {1000000, "100,00"},
               {125, "0,01"}, // half a grosz and more goes up
               {-49, "0,00"}, // no minus on what shows as zero
               {214748364800, "21" + QString(gap) + "474" + QString(gap) + "836,48"}};
  for (const auto &c : cases) {
    amount.setMoneyUnits(c.units);
    EXPECT_EQ(amount.displayText(), c.shown) << c.units;
    EXPECT_EQ(amount.asMoneyUnits(), c.units); // the stored value keeps its precision
  }
  // A cleared amount shows nothing at all, unlike an amount of zero, which shows 0,00.
  amount.clear();
  EXPECT_EQ(amount.displayText(), QString());
  ds->cancel();
}

TEST_F(DatasetTest, Bookmarks) {
  ds->setIndexName(QStringLiteral("wg Nazwy"));
  ds->open();
  ds->locate(QStringLiteral("Nazwa"), QStringLiteral("Lucyna"));
  QByteArray b = ds->bookmark();
  ds->first();
  ds->gotoBookmark(b);
  EXPECT_EQ(ds->fieldByName(QStringLiteral("Nazwa")).asString(), QStringLiteral("Lucyna"));
  EXPECT_EQ(ds->recNo(), 4);
  // Deleting the row ends the life of its bookmark. The cursor goes to the following row, which
  // takes over number 4, and the refused jump below must not move it from there.
  ds->remove();
  EXPECT_FALSE(ds->bookmarkValid(b));
  EXPECT_THROW(ds->gotoBookmark(b), DbError);
  EXPECT_EQ(ds->fieldByName(QStringLiteral("Nazwa")).asString(), QStringLiteral("Łukasz")); // the next row
  EXPECT_EQ(ds->recNo(), 4);
}

TEST_F(DatasetTest, MasterDetail) {
  TableDef firms;
  firms.name = QStringLiteral("Firm.DB");
  firms.fields = {{QStringLiteral("@I"), FieldType::AutoInc, 0, false},
                  {QStringLiteral("Nazwa"), FieldType::Alpha, 20, false}};
  db->createTable(firms);
  Dataset master(db.get());
  // The table was created as Firm.DB, so opening it here also shows that the case of a table name
  // does not matter.
  master.setTableName(QStringLiteral("firm.db"));
  master.open();
  // The posts number the firms 1, 2 and 3. The fixture has rows for firms 1 and 2 only, which
  // leaves the third master row without details.
  for (const char *n : {"Pierwsza", "Druga", "Trzecia"}) {
    master.insert();
    master.fieldByName(QStringLiteral("Nazwa")).setString(QString::fromUtf8(n));
    master.post();
  }
  ds->setIndexName(QStringLiteral("Firma"));
  // The detail shows the rows whose @IFirma equals the master's current @I. The index chosen above
  // begins with that column, and within one firm it orders the rows by name.
  ds->setMasterSource(&master, QStringLiteral("@I"), QStringLiteral("@IFirma"));
  ds->open();
  master.first();
  EXPECT_EQ(Column(*ds, QStringLiteral("Nazwa")), (QStringList{"ala", "Ąbc", "Zenon", "Źrebak"}));
  master.next();
  EXPECT_EQ(Column(*ds, QStringLiteral("Nazwa")), (QStringList{"Alicja", "Lucyna", "Łukasz"}));
  // While controls are disabled the master may move without the detail following: the count stays
  // at the 3 rows of firm 2. enableControls() then brings the detail to firm 3, which has none.
  master.disableControls();
  master.next();
  EXPECT_EQ(ds->recordCount(), 3); // the detail waits for the controls
  master.enableControls();
  EXPECT_TRUE(ds->isEmpty());
  // A new detail row belongs to the master's current row from the start.
  ds->insert();
  EXPECT_EQ(ds->fieldByName(QStringLiteral("@IFirma")).asInteger(),
            master.fieldByName(QStringLiteral("@I")).asInteger());
  ds->cancel();
}

TEST_F(DatasetTest, CalculatedAndLookupFields) {
  Dataset cities(db.get());
  cities.setTableName(QStringLiteral("Kontrah.DB"));
  cities.open();
  ds->addCalculatedField(QStringLiteral("Lp"), FieldType::Long);
  // The lookup matches @IFirma in a second dataset over the same table and takes the name from the
  // first match. For firm 2 that is Łukasz, the first of its rows by insertion.
  ds->addLookupField(
      QStringLiteral("Pierwszy"), FieldType::Alpha, 40,
      {&cities, QStringLiteral("@IFirma"), QStringLiteral("@IFirma"), QStringLiteral("Nazwa")});
  // The handler writes the row's own number, so a value kept from another row would show: two
  // steps from row 1 give 3, and after the reopen it is 1 again.
  ds->onCalcFields = [](Dataset &d) { d.fieldByName(QStringLiteral("Lp")).setInteger(d.recNo()); };
  ds->open();
  ds->moveBy(2);
  EXPECT_EQ(ds->fieldByName(QStringLiteral("Lp")).asInteger(), 3);
  EXPECT_EQ(ds->fieldByName(QStringLiteral("Pierwszy")).asString(), QStringLiteral("Łukasz"));
  ds->close();
  ds->open(); // declared fields survive a reopen
  EXPECT_EQ(ds->fieldByName(QStringLiteral("Lp")).asInteger(), 1);
}

TEST_F(DatasetTest, CalculatedFieldsFollowTheRowWhileItIsEdited) {
  ds->addCalculatedField(QStringLiteral("Duza"), FieldType::Alpha, 40);
  ds->onCalcFields = [](Dataset &d) {
    d.fieldByName(QStringLiteral("Duza"))
        .setString(d.fieldByName(QStringLiteral("Nazwa")).asString().toUpper());
  };
  ds->open();
  const QString first = ds->fieldByName(QStringLiteral("Nazwa")).asString();
  ASSERT_EQ(ds->fieldByName(QStringLiteral("Duza")).asString(), first.toUpper());
  ds->edit();
  // Assigning a field is enough to have the calculated one worked out anew, with no post().
  // cancel() must take it back along with the name.
  ds->fieldByName(QStringLiteral("Nazwa")).setString(QStringLiteral("zmiana"));
  EXPECT_EQ(ds->fieldByName(QStringLiteral("Duza")).asString(), QStringLiteral("ZMIANA"));
  ds->cancel();
  EXPECT_EQ(ds->fieldByName(QStringLiteral("Duza")).asString(), first.toUpper());
  // A new row never shows the previous row's values; its defaults count at once.
  ds->insert();
  EXPECT_EQ(ds->fieldByName(QStringLiteral("Duza")).asString(), QString());
  ds->fieldByName(QStringLiteral("Nazwa")).setString(QStringLiteral("nowy"));
  EXPECT_EQ(ds->fieldByName(QStringLiteral("Duza")).asString(), QStringLiteral("NOWY"));
  ds->cancel();
  // The handler runs inside insert(), so the value it sets has to reach the calculated field
  // before insert() returns.
  ds->onNewRecord = [](Dataset &d) {
    d.fieldByName(QStringLiteral("Nazwa")).setString(QStringLiteral("domyślna"));
  };
  ds->insert();
  EXPECT_EQ(ds->fieldByName(QStringLiteral("Duza")).asString(), QStringLiteral("DOMYŚLNA"));
  ds->cancel();
}

TEST_F(DatasetTest, EventsInOrderAndVeto) {
  QStringList log;
  // Builds a handler that adds its name to the log. The log is captured by reference and the name
  // as a pointer, which stays valid because the names passed in are string literals.
  auto rec = [&log](const char *name) { return [&log, name](Dataset &) { log << QString::fromUtf8(name); }; };
  ds->beforeOpen = rec("BeforeOpen");
  ds->afterOpen = rec("AfterOpen");
  ds->beforeScroll = rec("BeforeScroll");
  ds->afterScroll = rec("AfterScroll");
  ds->beforeInsert = rec("BeforeInsert");
  ds->afterInsert = rec("AfterInsert");
  // The name is set here because the field is required: without it the post() below would be
  // refused.
  ds->onNewRecord = [&log](Dataset &d) {
    log << QStringLiteral("NewRecord");
    d.fieldByName(QStringLiteral("Nazwa")).setString(QStringLiteral("Nowy"));
  };
  ds->beforeEdit = rec("BeforeEdit");
  ds->afterEdit = rec("AfterEdit");
  ds->beforePost = rec("BeforePost");
  ds->afterPost = rec("AfterPost");
  ds->beforeCancel = rec("BeforeCancel");
  ds->afterCancel = rec("AfterCancel");
  ds->beforeDelete = rec("BeforeDelete");
  ds->afterDelete = rec("AfterDelete");
  ds->beforeClose = rec("BeforeClose");
  ds->afterClose = rec("AfterClose");
  ds->open();
  ds->insert();
  EXPECT_FALSE(ds->modified()); // defaults of a new record are not a change
  ds->post();
  ds->edit();
  ds->cancel();
  // The current row is still the one just inserted, so deleting it brings the table back to the
  // fixture's seven rows, which the count at the end of the test relies on.
  ds->remove();
  ds->close();
  // Opening ends with AfterScroll but has no BeforeScroll. Insert and delete run a pair of scroll
  // events inside their own, while post, edit, cancel and close cause none.
  EXPECT_EQ(log, (QStringList{"BeforeOpen",   "AfterOpen",   "AfterScroll",  "BeforeInsert", "BeforeScroll",
                              "NewRecord",    "AfterInsert", "AfterScroll",  "BeforePost",   "AfterPost",
                              "BeforeEdit",   "AfterEdit",   "BeforeCancel", "AfterCancel",  "BeforeDelete",
                              "BeforeScroll", "AfterDelete", "AfterScroll",  "BeforeClose",  "AfterClose"}));

  // A Before-event's silent abort leaves the dataset as it was.
  ds->beforePost = [](Dataset &) { throw Abort(); };
  ds->open();
  ds->first();
  ds->edit();
  ds->fieldByName(QStringLiteral("Nazwa")).setString(QStringLiteral("Zmieniony"));
  // The abort reaches the caller, and the dataset stays in Edit until cancel() drops the typed
  // name.
  EXPECT_THROW(ds->post(), Abort);
  EXPECT_EQ(ds->state(), DatasetState::Edit);
  ds->cancel();
  EXPECT_EQ(ds->fieldByName(QStringLiteral("Nazwa")).asString(), QStringLiteral("Zenon"));
  // Set only now, because from here on a movement of the cursor is refused, and the test had to
  // reach the first row beforehand.
  ds->beforeScroll = [](Dataset &) { throw Abort(); };
  EXPECT_THROW(ds->next(), Abort);
  EXPECT_EQ(ds->recNo(), 1);
  // The scroll handler set above is still in place. Here the insert is stopped earlier, by its own
  // event, which fires before the scroll one.
  ds->beforeInsert = [](Dataset &) { throw Abort(); };
  EXPECT_THROW(ds->insert(), Abort);
  EXPECT_EQ(ds->state(), DatasetState::Browse);
  ds->beforeDelete = [](Dataset &) { throw Abort(); };
  EXPECT_THROW(ds->remove(), Abort);
  EXPECT_EQ(ds->recordCount(), 7);
}

TEST_F(DatasetTest, RequiredFieldsAndKeyViolations) {
  db->addIndex(QStringLiteral("Kontrah.DB"),
               {QStringLiteral("Unikalna"), {QStringLiteral("Nazwa")}, true, true, false, false});
  ds->open();
  ds->insert();
  // A missing required value is reported with the field's name as declared, while the message
  // shows it in capitals. The refused post leaves the new row open, so the name can be filled in
  // below and posted again.
  try {
    ds->post();
    FAIL();
  } catch (const RequiredFieldError &e) {
    EXPECT_EQ(e.field(), QStringLiteral("Nazwa"));
    EXPECT_EQ(e.text(), QStringLiteral("Nieokreślone pole NAZWA"));
  }
  ds->fieldByName(QStringLiteral("Nazwa"))
      .setString(QStringLiteral("ZENON")); // unique without regard to case
  // With the required name filled in, the post gets as far as the unique index, where ZENON
  // collides with the fixture's Zenon. The dataset must still be in Insert afterwards, so that the
  // user could correct the row.
  EXPECT_THROW(ds->post(), KeyViolationError);
  EXPECT_EQ(ds->state(), DatasetState::Insert);
  ds->cancel();
  EXPECT_EQ(ds->recordCount(), 7);
}

TEST_F(DatasetTest, RefreshShowsAnotherConnectionsCommit) {
  ds->open();
  ds->locate(QStringLiteral("Nazwa"), QStringLiteral("Lucyna"));
  // A second connection to the same folder under another user name, so its changes reach ds
  // through the database alone.
  Database other(dir.path(), false, QStringLiteral("Ewa"));
  Fill(other, QStringLiteral("Kontrah.DB"), {{9, "Nowa", nullptr, 1}});
  other.exec(
      QStringLiteral("UPDATE \"Kontrah.DB\" SET \"Miejscowość\" = 'Gdańsk' WHERE \"Nazwa\" = 'Lucyna'"));
  // The commit is already made, but the dataset goes on showing the row it has read until
  // refresh() is called.
  EXPECT_EQ(ds->fieldByName(QStringLiteral("Miejscowość")).asString(), QStringLiteral("Łódź"));
  ds->refresh();
  EXPECT_EQ(ds->fieldByName(QStringLiteral("Nazwa")).asString(), QStringLiteral("Lucyna"));
  EXPECT_EQ(ds->fieldByName(QStringLiteral("Miejscowość")).asString(), QStringLiteral("Gdańsk"));
  EXPECT_EQ(ds->recordCount(), 8);
}

// A view read whole is read whole again by a refresh: rows another copy put before and after the
// current one, and the current row's number, count as in the table.
TEST_F(DatasetTest, RefreshOfAWholeViewCountsRowsAddedOnBothSides) {
  ds->setIndexName(QStringLiteral("wg Nazwy"));
  ds->setFilter(QStringLiteral("[@IFirma] = 2"));
  ds->setFiltered(true);
  ds->open();
  ASSERT_EQ(ds->recordCount(), 3);
  ASSERT_TRUE(ds->locate(QStringLiteral("Nazwa"), QStringLiteral("Lucyna")));
  Database other(dir.path(), false, QStringLiteral("Ewa"));
  // Adam sorts before Lucyna and Żaneta after, so Lucyna moves from number 2 to 3 and the count
  // from 3 to 5. Bogdan belongs to firm 1 and must stay out of both.
  Fill(other, QStringLiteral("Kontrah.DB"),
       {{2, "Adam", nullptr, 1}, {2, "Żaneta", nullptr, 1}, {1, "Bogdan", nullptr, 1}});
  ds->refresh();
  EXPECT_EQ(ds->fieldByName(QStringLiteral("Nazwa")).asString(), QStringLiteral("Lucyna"));
  EXPECT_EQ(ds->recNo(), 3);
  EXPECT_EQ(ds->recordCount(), 5);
  EXPECT_EQ(Column(*ds, QStringLiteral("Nazwa")),
            (QStringList{"Adam", "Alicja", "Lucyna", "Łukasz", "Żaneta"}));
}
TEST_F(DatasetTest, FailedMultiRowChangeLeavesNothingHalfWritten) {
  ds->open();
  try {
    // The transaction is declared inside the try block, so the exception destroys it uncommitted
    // before the handler is entered, and the four rows posted by then are rolled back.
    Database::Transaction t(*db);
    for (ds->first(); !ds->eof(); ds->next()) {
      ds->edit();
      ds->fieldByName(QStringLiteral("Kwota")).setMoneyUnits(1);
      ds->post();
      if (ds->recNo() == 4)
        throw Error(QStringLiteral("przerwane"));
    }
    t.commit();
  } catch (const Error &) {
  }
  ds->refresh();
  // Counted in the table itself. No fixture row has an amount of 1 unit, so a single hit would be
  // a change that survived.
  EXPECT_EQ(db->scalar(QStringLiteral("SELECT COUNT(*) FROM \"Kontrah.DB\" WHERE \"Kwota\" = 1")).toInt(), 0);
}

// A full file makes the engine take back the whole outer transaction. The rows posted after it,
// each in a savepoint of its own, must not commit by themselves: every further savepoint and the
// commit are refused, and nothing of the batch stays.
TEST_F(DatasetTest, ABatchWhoseTransactionTheEngineTookBackCannotGoOnRowByRow) {
  ds->open();
  const int before = ds->recordCount();
  const qint64 pages = db->scalar(QStringLiteral("PRAGMA main.page_count")).toLongLong();
  // Leaves room for just four more pages, so the batch below hits a full file part of the way
  // through.
  db->exec(QStringLiteral("PRAGMA main.max_page_count = %1").arg(pages + 4));
  int failures = 0, refused = 0;
  bool committed = false;
  try {
    Database::Transaction batch(*db);
    for (int i = 0; i < 2000; ++i) {
      // Exceptions are caught inside the loop so that the batch carries on after a failure.
      // Refusals after the loss are caught first and counted apart from the full file itself, and
      // both paths cancel the open row so the next append() starts clean.
      try {
        ds->append();
        ds->fieldByName(QStringLiteral("Nazwa"))
            .setString(QStringLiteral("Wiersz %1 ").arg(i) + QString(25, QLatin1Char('x')));
        ds->fieldByName(QStringLiteral("Miejscowość")).setString(QString(30, QLatin1Char('y')));
        ds->post();
      } catch (const TransactionLostError &) {
        ++refused;
        ds->cancel();
      } catch (const DbError &) {
        // the full file itself; a batch that asks "go on?" hears Yes
        ++failures;
        ds->cancel();
      }
    }
    // The loss stays on record while the outer transaction object lives, and the commit that
    // follows has to throw because of it. Otherwise committed would turn true.
    EXPECT_TRUE(db->transactionLost());
    batch.commit();
    committed = true;
  } catch (const TransactionLostError &) {
  }
  // Lifts the page limit again, since the insert at the end of the test needs room to grow.
  db->exec(QStringLiteral("PRAGMA main.max_page_count = 1073741823"));
  EXPECT_FALSE(committed);
  EXPECT_GE(failures, 1);
  EXPECT_GT(refused, 0);
  // Leaving the block has cleared both states, so the same connection can start a new transaction.
  EXPECT_FALSE(db->inTransaction());
  EXPECT_FALSE(db->transactionLost());
  ds->refresh();
  EXPECT_EQ(ds->recordCount(), before);
  // The connection works on as before.
  Database::Transaction next(*db);
  ds->append();
  ds->fieldByName(QStringLiteral("Nazwa")).setString(QStringLiteral("Po"));
  ds->post();
  next.commit();
  EXPECT_EQ(db->scalar(QStringLiteral("SELECT COUNT(*) FROM \"Kontrah.DB\"")).toInt(), before + 1);
}

TEST_F(DatasetTest, ExclusiveOpenMakesOthersBusy) {
  // The flag is set before open(), which is where the table is claimed for this user.
  ds->setExclusive(true);
  ds->open();
  Database other(dir.path(), false, QStringLiteral("Ewa"));
  Dataset shared(&other);
  shared.setTableName(QStringLiteral("Kontrah.DB"));
  try {
    shared.open();
    FAIL();
  } catch (const TableBusyError &e) {
    EXPECT_EQ(e.user(), QStringLiteral("Jan"));
    EXPECT_EQ(e.text(), QStringLiteral("Plik KONTRAH.DB jest zablokowany przez użytkownika JAN."));
  }
  // Closing gives the table free, and the same dataset that was refused before can now be opened.
  ds->close();
  shared.open();
  EXPECT_TRUE(shared.isOpen());
}

// A new database is closed to others on the machine and open to the owner's group.
// Rows of a run fill different fields in turn (an import's kinds of rows): each is inserted with
// what it filled, and dates and stamps are stored in their fixed text forms at any year.
TEST(DatasetInsertTest, RowsFillingOtherFieldsInTurnAndTheirDatesReadBackExactly) {
  // Declared before the database so that it is destroyed after it, when the connection to the
  // folder is gone.
  QTemporaryDir dir;
  Database db(dir.path(), true, QStringLiteral("Jan"));
  db.createTable(AllTypesTable());
  Dataset ds(&db);
  ds.setTableName(QStringLiteral("Wszystko.DB"));
  ds.open();
  // Years of one, three, four and five digits and milliseconds such as 9, 100 and 999 show whether
  // the stored text is padded correctly.
  const QList<QDateTime> stamps{
      QDateTime(QDate(1, 1, 1), QTime(0, 0)), QDateTime(QDate(999, 12, 31), QTime(23, 59, 59, 999)),
      QDateTime(QDate(2011, 4, 28), QTime(7, 5, 3, 9)), QDateTime(QDate(9999, 12, 31), QTime(12, 0, 0, 100)),
      QDateTime(QDate(12345, 6, 7), QTime(1, 2, 3, 4))};
  // Three kinds of rows over five stamps: since 3 and 5 have no common factor, the 15 rounds meet
  // each pairing exactly once. Kind 0 fills the date, the stamp and the number, kind 1 only the
  // stamp, kind 2 only the date, so neighbouring rows never fill the same set of fields.
  for (int i = 0; i < stamps.size() * 3; ++i) {
    const QDateTime &stamp = stamps[i % stamps.size()];
    ds.insert();
    ds.fieldByName(QStringLiteral("Nazwa firmy")).setString(QStringLiteral("Wiersz %1").arg(i));
    if (i % 3 != 1)
      ds.fieldByName(QStringLiteral("Data")).setDate(stamp.date());
    if (i % 3 != 2)
      ds.fieldByName(QStringLiteral("@F7DataCzas")).setDateTime(stamp);
    if (i % 3 == 0)
      ds.fieldByName(QStringLiteral("Krótka")).setInteger(i);
    ds.post();
  }
  for (int i = 0; i < stamps.size() * 3; ++i) {
    SCOPED_TRACE(i);
    const QDateTime &stamp = stamps[i % stamps.size()];
    const QVariantList row{QStringLiteral("Wiersz %1").arg(i)};
    // Reads the column by SQL, past the dataset's own conversion, to see the text as stored. The
    // value is bound to the question mark, but a column name cannot be bound and is put into the
    // statement itself.
    auto stored = [&](const char *field) {
      return db.scalar(QStringLiteral("SELECT \"%1\" FROM \"Wszystko.DB\" WHERE \"Nazwa firmy\" = ?")
                           .arg(QString::fromUtf8(field)),
                       row);
    };
    // Row 4 has 4 % 3 = 1 and so no date. A value here would have been carried over from a row
    // inserted before it.
    EXPECT_EQ(stored("Data").isNull(), i % 3 == 1);
    EXPECT_EQ(stored("@F7DataCzas").isNull(), i % 3 == 2);
    EXPECT_EQ(stored("Krótka").isNull(), i % 3 != 0);
    if (i % 3 != 1) {
      EXPECT_EQ(stored("Data").toString(), stamp.date().toString(QStringLiteral("yyyy-MM-dd")));
    }
    if (i % 3 != 2) {
      EXPECT_EQ(stored("@F7DataCzas").toString(), stamp.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")));
    }
    if (i % 3 == 0) {
      EXPECT_EQ(stored("Krótka").toLongLong(), i);
    }
  }
}

TEST(NewDatabase, FolderAndFilesWithoutAccessForOthers) {
  QTemporaryDir root;
  const QString folder = root.path() + QStringLiteral("/DANE.1");
  // The folder exists beforehand and lets others read and enter it, so the 0770 expected below can
  // come only from creating the database in it.
  ASSERT_EQ(::mkdir(QFile::encodeName(folder).constData(), 0755), 0);
  {
    Database db(folder, true, QStringLiteral("Jan"));
    db.createTable(NamesTable());
  }
  // The mask drops the file type bits that stat returns along with the permissions, so the result
  // can be compared with plain octal modes.
  auto mode = [](const QString &path) {
    struct stat st {};
    EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0) << path.toStdString();
    return st.st_mode & 0777;
  };
  EXPECT_EQ(mode(folder), 0770u);
  // Hidden files are listed too, so whatever the database has left in the folder is looked at. The
  // mask 0007 keeps the bits for others: a mode of 0664 would give 4 and fail.
  for (const QString &name : QDir(folder).entryList(QDir::Files | QDir::Hidden)) {
    SCOPED_TRACE(name.toStdString());
    EXPECT_EQ(mode(folder + u'/' + name) & 0007, 0u);
  }
  EXPECT_EQ(mode(folder + u'/' + Database::fileName()), 0660u);
}

} // namespace
