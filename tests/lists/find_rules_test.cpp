// The search of a list window over a table, its history file, the orderings offered and applied,
// and the composition of a window's filter, without windows.
#include "find_fixture.h"

#include "foundation/codepage.h"
#include "lists/filter_rules.h"
#include "lists/find_rules.h"
#include "platform/db_catalog.h"
#include "platform/error.h"

#include "support/statement_log.h"

#include <QFile>

// Checks searching, history, orderings and filter texts by running cases and comparing exact
// results. Tests on a table get it freshly filled by SearchTableTest, open it with PrepareSearch,
// then call the function and look at the row or index the table is left on. Search tests also
// check what the call leaves behind: the owner window and its messages, the silent state and the
// statements sent to the database. The history and filter composition tests need no table. PrintTo
// stands in the global namespace beside QString, so GoogleTest finds it and a failed comparison
// shows readable text.
inline void PrintTo(const QString &s, std::ostream *os) {
  *os << '"' << s.toStdString() << '"';
}

using namespace dz;
using namespace dz::test;

namespace {

// Holds the table as a member so that TearDown can close it even when a fatal assertion ends a
// test early. Each test calls PrepareSearch(t) itself before it moves or searches.
class FindRulesTest : public SearchTableTest {
protected:
  // The table is closed first, while the base fixture it was opened on is still standing.
  void TearDown() override {
    t.close();
    SearchTableTest::TearDown();
  }
  // Walks from the first row and compares names exactly, so "abc" does not stop on "XABCY". The
  // table must already be open.
  void GoTo(const QString &name) {
    for (t.first(); !t.eof(); t.next())
      if (RowName(t) == name)
        return;
    FAIL() << "no row " << name.toStdString();
  }
  ZTable t;
};

// Each case starts from its own row, so cases do not depend on one another. Expected rows follow
// from the insertion order Alfa, XABCY, Beta, abc, Gamma.
TEST_F(FindRulesTest, ScanCasesOverFiveRows) {
  struct Case {
    const char *text;
    const char *field;
    // With beginning and fragment both false the whole value must match: "bet" misses Beta. With
    // backward, fromStart means starting at the last row, so "a" from Alfa ends on Gamma.
    bool caseSensitive, beginning, fragment, backward, fromStart, highlighted;
    const char *startRow;
    // When true, the search begins beside the current row whatever fromStart says. From XABCY,
    // which itself matches "abc", going forward passes Beta and stops on abc; going backward
    // passes Alfa, wraps to Gamma and stops on abc as well.
    bool again;
    FindResult result;
    const char *row; // where the table stands afterwards
  } cases[] = {
      // "abc" as a fragment: XABCY without regard to case, only "abc" itself with it.
      {"abc", "Nazwa", false, false, true, false, true, false, "Gamma", false, FindResult::Found, "XABCY"},
      {"abc", "Nazwa", true, false, true, false, true, false, "Gamma", false, FindResult::Found, "abc"},
      {"ABC", "Nazwa", true, false, true, false, true, false, "Gamma", false, FindResult::Found, "XABCY"},
      // Beginning of the name, and the whole name.
      {"be", "Nazwa", false, true, false, false, true, false, "Alfa", false, FindResult::Found, "Beta"},
      {"eta", "Nazwa", false, true, false, false, true, false, "Alfa", false, FindResult::NotFound, "Alfa"},
      {"beta", "Nazwa", false, false, false, false, true, false, "Alfa", false, FindResult::Found, "Beta"},
      {"bet", "Nazwa", false, false, false, false, true, false, "Alfa", false, FindResult::NotFound, "Alfa"},
      // Direction and where from: the current row comes first when searching from the cursor.
      {"a", "Nazwa", false, false, true, true, true, false, "Alfa", false, FindResult::Found, "Gamma"},
      {"x", "Nazwa", false, false, true, true, false, false, "Gamma", false, FindResult::Found, "XABCY"},
      {"abc", "Nazwa", false, false, true, false, false, false, "Beta", false, FindResult::Found, "abc"},
      {"alfa", "Nazwa", false, false, false, false, false, false, "Beta", false, FindResult::NotFound,
       "Beta"},
      // Only the highlighted rows.
      {"beta", "Nazwa", false, false, false, false, true, true, "Alfa", false, FindResult::NotFound, "Alfa"},
      {"a", "Nazwa", false, false, true, false, true, true, "Alfa", false, FindResult::Found, "XABCY"},
      // "Again": the only match wraps once and stops on itself; no match ends where it began.
      {"beta", "Nazwa", false, false, false, false, true, false, "Beta", true, FindResult::Found, "Beta"},
      {"gamma", "Nazwa", false, false, false, false, true, false, "Gamma", true, FindResult::Found, "Gamma"},
      {"zzz", "Nazwa", false, false, false, false, true, false, "Beta", true, FindResult::NotFound, "Beta"},
      {"abc", "Nazwa", false, false, true, false, true, false, "XABCY", true, FindResult::Found, "abc"},
      {"abc", "Nazwa", false, false, true, true, true, false, "XABCY", true, FindResult::Found, "abc"},
      // Values of other kinds as text in the program's formats.
      {"30", "Ilość", false, false, false, false, true, false, "Alfa", false, FindResult::Found, "Beta"},
      {"6,6", "Cena", false, false, false, false, true, false, "Gamma", false, FindResult::Found, "Alfa"},
      {"0,25", "Cena", false, false, false, false, true, false, "Gamma", false, FindResult::Found, "abc"},
      {"125", "Kwota", false, false, false, false, true, false, "Gamma", false, FindResult::Found, "Alfa"},
      {"-1,5", "Kwota", false, false, false, false, true, false, "Gamma", false, FindResult::Found, "abc"},
      {"0,0005", "Kwota", false, false, false, false, true, false, "Gamma", false, FindResult::Found,
       "XABCY"},
      {"04-03-2022", "Data", false, false, false, false, true, false, "Alfa", false, FindResult::Found,
       "Beta"},
      {"linia1 linia2", "Opis", false, false, false, false, true, false, "Gamma", false, FindResult::Found,
       "Alfa"},
  };
  PrepareSearch(t);
  RecordingOwner owner;
  // Lets the test hear the messages the table sends to its window during the search.
  t.OwnerWindow = &owner;
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.text << " in " << c.field << " from " << c.startRow);
    GoTo(QString::fromUtf8(c.startRow));
    FindRequest r;
    r.text = QString::fromUtf8(c.text);
    r.field = QString::fromUtf8(c.field);
    // Forces the row-by-row comparison rules; the quick search is tested separately with this flag
    // left at its default.
    r.quick = false;
    r.caseSensitive = c.caseSensitive;
    r.beginning = c.beginning;
    r.fragment = c.fragment;
    r.backward = c.backward;
    r.fromStart = c.fromStart;
    r.highlightedOnly = c.highlighted;
    // Throws away the messages caused by GoTo, so that those checked below come from the search
    // alone.
    owner.Take();
    EXPECT_EQ(FindInTable(t, r, c.again), c.result);
    EXPECT_EQ(RowName(t), QString::fromUtf8(c.row));
    // Detached while scanning: the window heard only the detaching and the return.
    const std::vector<int> heard = owner.Take();
    // One scroll message is expected however many rows were passed, and also when nothing was
    // found.
    EXPECT_EQ(std::count(heard.begin(), heard.end(), int(UM_AFTERSCROLL)), 1);
    EXPECT_EQ(heard.front(), int(UM_DISABLELIST));
    // The search must put back the owner and the notifications it switched off, for every outcome
    // in the list.
    EXPECT_EQ(t.OwnerWindow, &owner);
    EXPECT_FALSE(t.Silent());
    EXPECT_FALSE(t.controlsDisabled());
  }
  // The owner is a local of this test, while t lives on until TearDown closes it, so the pointer
  // must not outlast the owner.
  t.OwnerWindow = nullptr;
}

// The match flags stay at their defaults, under which "gam" is enough to reach Gamma: case is
// ignored and a beginning suffices.
TEST_F(FindRulesTest, QuickSearchLocatesOrRefusesAValueOfTheWrongKind) {
  PrepareSearch(t);
  FindRequest r;
  r.field = QStringLiteral("Nazwa");
  r.text = QStringLiteral("gam");
  EXPECT_EQ(FindInTable(t, r, false), FindResult::Found);
  EXPECT_EQ(RowName(t), QStringLiteral("Gamma"));
  // Letters into a number: the Polish text, and the table back at its row.
  GoTo(QStringLiteral("Beta"));
  r.field = QStringLiteral("Ilość");
  r.text = QStringLiteral("abc");
  try {
    // This call must throw. If it returns, ADD_FAILURE records that without ending the test, so
    // the later steps still run.
    FindInTable(t, r, false);
    ADD_FAILURE() << "no error";
  } catch (const Error &e) {
    EXPECT_EQ(e.text(), QStringLiteral("Wpisz poprawnie poszukiwaną wartość pola"));
  }
  EXPECT_EQ(RowName(t), QStringLiteral("Beta"));
  // The silent state has to be lifted on the way out through an exception too, not only after a
  // normal return.
  EXPECT_FALSE(t.Silent());
  // Nothing found: back where it stood.
  r.field = QStringLiteral("Nazwa");
  r.text = QStringLiteral("zzz");
  EXPECT_EQ(FindInTable(t, r, false), FindResult::NotFound);
  EXPECT_EQ(RowName(t), QStringLiteral("Beta"));
  // A calculated field the engine cannot look up is scanned.
  t.close();
  // The field is added while the table is closed; PrepareSearch then reopens it and returns to the
  // first row.
  t.addCalculatedField(QStringLiteral("Duże"), FieldType::Alpha, 40);
  // Computes the value from the row's own name, so Beta yields "BETA", the text searched for
  // below.
  t.onCalcFields = [](Dataset &d) {
    d.fieldByName(QStringLiteral("Duże"))
        .setString(d.fieldByName(QStringLiteral("Nazwa")).asString().toUpper());
  };
  PrepareSearch(t);
  r.field = QStringLiteral("Duże");
  r.text = QStringLiteral("BETA");
  r.beginning = false;
  EXPECT_EQ(FindInTable(t, r, false), FindResult::Found);
  EXPECT_EQ(RowName(t), QStringLiteral("Beta"));
}

// A quick search costs what its locate costs; a search that finds nothing is one statement over the
// view, with the scan's own comparison (Polish letters, case, the view's filter).
TEST_F(FindRulesTest, ASearchReadsOnlyWhatItNeeds) {
  {
    // This dataset lives only in the inner block and is gone before the statements are logged.
    Dataset ds(&FolderDatabase(Folder("DANE.1")));
    ds.setTableName(QStringLiteral("Szukaj.DB"));
    ds.open();
    // Quantities run from 1001 to 1400 while the five fixture rows have 10 to 50, so a filter at
    // 1000 separates the two groups. The only Polish name is put on the last row, behind all the
    // others.
    for (int i = 1; i <= 400; ++i) {
      ds.insert();
      ds.fieldByName(QStringLiteral("Nazwa"))
          .setString(i == 400 ? QStringLiteral("Żółta Łódź") : QStringLiteral("Wiersz %1").arg(i));
      ds.fieldByName(QStringLiteral("Ilość")).setInteger(1000 + i);
      ds.post();
    }
  }
  PrepareSearch(t);
  // Attached after the table is open, so the statements of opening it are not counted.
  StatementLog log(t.database()->handle());
  FindRequest quick;
  quick.field = QStringLiteral("Nazwa");
  quick.text = QStringLiteral("wiersz 2");
  // Runs the bare locate once to measure its cost, which becomes the upper limit for the quick
  // search below.
  ASSERT_TRUE(t.locate(quick.field, quick.text, LocateOptions{true, true}));
  const int locateAlone = log.Size();
  // Both measurements start from the same row, and emptying the log afterwards keeps this move out
  // of the second one.
  t.first();
  log.Take();
  EXPECT_EQ(FindInTable(t, quick, false), FindResult::Found);
  EXPECT_EQ(RowName(t), QStringLiteral("Wiersz 2"));
  EXPECT_LE(log.Size(), locateAlone) << log.Take().join(QLatin1Char('\n')).toStdString();
  EXPECT_EQ(log.Count(QStringLiteral("COUNT(")), 0);

  struct Case {
    const char *text;
    bool caseSensitive, fragment;
    // An empty text means the case sets no filter. Below 1000 only the five fixture rows remain,
    // so "Łódź" is not found; from 1000 up Alfa is hidden, so its exact name is not found either.
    const char *filter;
    FindResult result;
  } cases[] = {
      {"brak takiej nazwy", false, true, "", FindResult::NotFound},
      {"łódź", false, true, "", FindResult::Found},
      {"ŻÓŁTA", false, false, "", FindResult::NotFound}, // the whole name, not its beginning
      {"ŻÓŁTA ŁÓDŹ", false, false, "", FindResult::Found},
      {"ŁÓDŹ", true, true, "", FindResult::NotFound},
      {"Łódź", true, true, "", FindResult::Found},
      {"Łódź", false, true, "[Ilość] < 1000", FindResult::NotFound},
      {"Alfa", false, false, "[Ilość] >= 1000", FindResult::NotFound},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    if (*c.filter)
      t.SetFilter(QString::fromUtf8(c.filter));
    // Moves to the first row of the view after the filter is set, so the starting row is one the
    // filter lets through.
    t.first();
    FindRequest r;
    r.field = QStringLiteral("Nazwa");
    r.text = QString::fromUtf8(c.text);
    r.quick = false;
    r.caseSensitive = c.caseSensitive;
    r.beginning = false;
    r.fragment = c.fragment;
    // The starting row depends on the filter: Alfa without one, "Wiersz 1" when quantities from
    // 1000 up are kept.
    const QString before = RowName(t);
    log.Take();
    EXPECT_EQ(FindInTable(t, r, false), c.result);
    if (c.result == FindResult::NotFound) {
      EXPECT_EQ(RowName(t), before);
      // The one statement over the view, no count, and the return to the row the search began on.
      EXPECT_EQ(log.Count(QStringLiteral("dz_find(")), 1);
      EXPECT_EQ(log.Count(QStringLiteral("COUNT(")), 0);
      EXPECT_LE(log.Size(), 3) << log.Take().join(QLatin1Char('\n')).toStdString();
    } else {
      EXPECT_EQ(RowName(t), QStringLiteral("Żółta Łódź"));
    }
    // Takes the filter off again so that the next case sees the whole table.
    if (*c.filter)
      t.RestoreFilter();
  }
}

// The ending is replaced in the table name alone, so the ".db" in the folder "/x.db" stays. A name
// with no ending gets ".FRC" added, and the letter case of the name is kept.
TEST(FindHistoryTest, PathBesideTheTable) {
  struct Case {
    const char *folder, *table, *expected;
  } cases[] = {
      {"/d/DANE.1", "KONTRAH.DB", "/d/DANE.1/KONTRAH.FRC"},
      {"/d/DANE.1", "kontrah.db", "/d/DANE.1/kontrah.FRC"},
      {"/x.db/DANE.1", "Kontrah.DB", "/x.db/DANE.1/Kontrah.FRC"},
      {"/d/BIN", "Query", "/d/BIN/Query.FRC"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(FindHistoryPath(QString::fromLatin1(c.folder), QString::fromLatin1(c.table)),
              QString::fromLatin1(c.expected));
}

// The list and the file run from oldest to newest, one text to a line, so the text dropped at the
// limit is the first.
TEST(FindHistoryTest, TwentyNewestKeptAsCp1250Lines) {
  QTemporaryDir dir;
  const QString path = FindHistoryPath(dir.path(), QStringLiteral("KONTRAH.DB"));
  // Reading a file that does not exist gives an empty list and also creates the file.
  EXPECT_TRUE(ReadFindHistory(path).isEmpty());
  EXPECT_TRUE(QFile::exists(path)) << "created empty";
  QStringList h;
  // Adds t1, Łódź, t3 and so on to t21, one more than is kept. The second text carries Polish
  // letters and becomes the oldest survivor once t1 is gone.
  for (int i = 1; i <= 21; ++i)
    h = AddToFindHistory(h, i == 2 ? QStringLiteral("Łódź") : QStringLiteral("t%1").arg(i));
  WriteFindHistory(path, h);
  // Reads the raw bytes, so line ends and encoding are compared as they stand on disk.
  auto bytes = [&] {
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return f.readAll();
  };
  QByteArray expected = ToCp1250(QStringLiteral("Łódź")) + "\r\n";
  for (int i = 3; i <= 21; ++i)
    expected += "t" + QByteArray::number(i) + "\r\n";
  EXPECT_EQ(bytes(), expected) << "the first text dropped out";
  // Compares with literal bytes because the expected text above was itself built with ToCp1250: an
  // error in that function would otherwise appear on both sides and go unnoticed.
  EXPECT_EQ(bytes().left(4), QByteArray("\xA3\xF3\x64\x9F"));
  // A repeated text moves to the newest end, once.
  h = AddToFindHistory(ReadFindHistory(path), QStringLiteral("Łódź"));
  // The count stays at 20 because the old entry is removed as the new one is added, which leaves
  // t3 as the oldest.
  EXPECT_EQ(h.size(), 20);
  EXPECT_EQ(h.last(), QStringLiteral("Łódź"));
  EXPECT_EQ(h.count(QStringLiteral("Łódź")), 1);
  EXPECT_EQ(h.first(), QStringLiteral("t3"));
  // An empty text changes nothing.
  EXPECT_EQ(AddToFindHistory(h, QString()), h);
  // Only the first 20 lines are read.
  QFile f(path);
  // The changed list was not written back, so the file still has its 20 lines and this appends a
  // twenty-first.
  ASSERT_TRUE(f.open(QIODevice::Append));
  f.write("extra\r\n");
  // Closing flushes the added line to disk before the file is read again.
  f.close();
  EXPECT_EQ(ReadFindHistory(path).size(), 20);
}

// Gives the same filled table without a shared ZTable: each test here declares its own and closes
// it at the end.
class OrderingTest : public SearchTableTest {};

TEST_F(OrderingTest, OfferedOrderingsAndTheirApplying) {
  ZTable t;
  PrepareSearch(t);
  std::vector<OrderingItem> items = OrderingItems(t);
  QStringList texts;
  for (const OrderingItem &i : items)
    texts << i.text;
  // The texts come back in alphabetical order, which differs from the order in which the indexes
  // are defined.
  EXPECT_EQ(texts, (QStringList{"Alfabet", "Kolejność wprowadzania", "wg Nazwy"}));
  EXPECT_EQ(CurrentOrderingText(t, items), QStringLiteral("Kolejność wprowadzania"));

  ApplyIndexName(t, QStringLiteral("wg Nazwy"));
  EXPECT_EQ(t.indexName(), QStringLiteral("wg Nazwy"));
  // The item list was read before the change; the current text is worked out from the table's
  // index at the time of the call.
  EXPECT_EQ(CurrentOrderingText(t, items), QStringLiteral("wg Nazwy"));
  ApplyIndexName(t, QStringLiteral("Nieznany"));
  EXPECT_EQ(t.indexName(), QStringLiteral("wg Nazwy"));
  // An ordering the table no longer has: ignored.
  ApplyIndexName(t, QStringLiteral("Usunięty"));
  EXPECT_EQ(t.indexName(), QStringLiteral("wg Nazwy"));
  // The displayed text of the unnamed index is turned back into an empty index name.
  ApplyIndexName(t, QStringLiteral("Kolejność wprowadzania"));
  EXPECT_TRUE(t.indexName().isEmpty());
  // A hidden index in use shows no item.
  t.setIndexName(QStringLiteral("HighIndex"));
  EXPECT_TRUE(CurrentOrderingText(t, items).isEmpty());
  t.close();
}

// The eight cases are all combinations of three parts being present or empty. An empty part leaves
// neither parentheses nor a stray AND, and the order is base, rights, property.
TEST(WindowFilterTest, ComposedFromThePartsThatExist) {
  struct Case {
    const char *base, *rights, *property, *expected;
  } cases[] = {
      {"", "", "", ""},
      {"[A]=1", "", "", "([A]=1)"},
      {"", "[@F7]=1", "", "([@F7]=1)"},
      {"", "", "[B]>2", "([B]>2)"},
      {"[A]=1", "[@F7]=1", "", "([A]=1)AND([@F7]=1)"},
      {"[A]=1", "", "[B]>2", "([A]=1)AND([B]>2)"},
      {"", "[@F7]=1", "[B]>2", "([@F7]=1)AND([B]>2)"},
      {"[A]=1", "[@F7]=1", "[B]>2", "([A]=1)AND([@F7]=1)AND([B]>2)"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(ComposeWindowFilter(QString::fromLatin1(c.base), QString::fromLatin1(c.rights),
                                  QString::fromLatin1(c.property)),
              QString::fromLatin1(c.expected));
  // The window's own condition is the fourth part, kept in its own parentheses.
  const QString window = QStringLiteral("([OwnerTableName]='NPrzelew')");
  // Null strings count as absent, just like the empty ones in the cases above.
  EXPECT_EQ(ComposeWindowFilter({}, {}, {}, window), QStringLiteral("(([OwnerTableName]='NPrzelew'))"));
  EXPECT_EQ(ComposeWindowFilter(QStringLiteral("[A]=1"), QStringLiteral("[@F7]=1"), QStringLiteral("[B]>2"),
                                window),
            QStringLiteral("([A]=1)AND([@F7]=1)AND([B]>2)AND(([OwnerTableName]='NPrzelew'))"));
  // AndFilter writes spaces around AND and, when one side is empty, returns the other as it is,
  // without parentheses. Texts are compared exactly, so the two functions are not interchangeable
  // here.
  EXPECT_EQ(AndFilter(QStringLiteral("[A]=1"), QStringLiteral("[B]=2")),
            QStringLiteral("([A]=1) AND ([B]=2)"));
  EXPECT_EQ(AndFilter(QString(), QStringLiteral("[B]=2")), QStringLiteral("[B]=2"));
  EXPECT_EQ(AndFilter(QStringLiteral("[A]=1"), QString()), QStringLiteral("[A]=1"));
}

TEST_F(OrderingTest, CountWithoutRightsSeesTheHiddenRows) {
  ZTable t;
  t.RightsFilter = QStringLiteral("[@F7]=1");
  PrepareSearch(t);
  // The filter keeps the quantities 20, 30, 40 and 50, which makes 4 rows. The rights filter then
  // leaves those of author 1, XABCY and abc, which makes 2.
  t.SetBaseFilter(QStringLiteral("[Ilość]>10"), true);
  EXPECT_EQ(t.recordCount(), 2);
  EXPECT_EQ(RecordCountWithoutRights(t), 4);
  EXPECT_EQ(t.recordCount(), 2) << "the table's own view unchanged";
  t.close();
}

} // namespace
