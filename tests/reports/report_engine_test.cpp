// The report engine over a firm with transfers: the built-in sets installed once, the stored
// queries the builder makes, the working table filled from what the transfer list shows, the runs
// of the built-in reports checked against the rows the list shows, the guarded run of typed SQL and
// a Break during the preparation.

#include "data/przdm_fixture.h"

#include "data/rdm.h"
#include "data/report_definitions.h"
#include "data/selection_triples.h"
#include "foundation/progress.h"
#include "foundation/table_helpers.h"
#include "platform/db_errors.h"
#include "platform/error.h"
#include "reports/report_engine.h"
#include "reports/report_texts.h"
#include "reports/report_window_rules.h"
#include "support/breaking_progress.h"

#include <cmath>
#include <map>
#include <set>

namespace dz::test {
namespace {

// Stands in for the list window a report is made over: it hands the engine the table, the owner
// name and the set number, and it does no work of its own. The table is held by reference, so it
// must outlive this object.
class ListOwner : public ReportOwner {
public:
  ListOwner(ZTable &t, QString ownerName, int setNumber)
      : table(t), name(std::move(ownerName)), set(setNumber) {}
  Dataset &ReportDataset() override { return table; }
  QString ReportOwnerName() const override { return name; }
  int ReportSetNumber() const override { return set; }
  bool ShowSystemColumns() const override { return system; }
  // Left empty, so nothing on the owner's side puts a filter back. Where a test finds the list's
  // filter unchanged after a run, that is not the doing of this class.
  void ApplyFilter() override {}
  ZTable &table;
  QString name;
  int set;
  bool system = false;
};

// PostTransfers deals these out by i % 5, so 30 transfers give each name six rows. Names with
// Polish letters are among them, so they pass through grouping and comparison as well.
const char *const kRecipients[] = {"Kowalski Jan", "Nowak S.A.", "Żółw i Spółka", "Ąbecadło", "Zając"};

// Keeps one engine and one owner per test, both built on the first call of Engine(). The tests
// share the definitions table through Zestaw(): its current row is the definition being edited or
// run, while the list of active columns lives in the engine until StoreColumnLists writes it to
// the row.
class ReportEngineTest : public PrzdmTest {
protected:
  void SetUp() override {
    PrzdmTest::SetUp();
    // Runs after the base SetUp, which provides the database. Emptying the definitions lets the
    // tests count stored rows from zero and rely on fixed positions in what Stored() returns.
    Exec("BIN", "DELETE FROM \"ZESTAW.DB\"");
  }
  void TearDown() override {
    // The engine was given a raw pointer to the owner, so it goes first; both go before the base
    // class takes down the tables they refer to.
    engine.reset();
    owner.reset();
    PrzdmTest::TearDown();
  }
  ZTable &Zestaw() {
    Dm().ZestawT.EnsureOpen();
    return Dm().ZestawT;
  }
  // The arguments count only on the first call in a test; later calls return the engine already
  // built, whatever is passed. A test over another list must therefore name it in its first call,
  // as the contractors test does with "KONTRAH.DB" and 6.
  ReportEngine &Engine(const QString &ownerName = QStringLiteral("NPrzelew.DB"), int set = 8) {
    if (!engine) {
      ZTable &table = set == 6 ? Kontr() : Prz();
      owner = std::make_unique<ListOwner>(table, ownerName, set);
      engine = std::make_unique<ReportEngine>(Dm(), settings);
      // The definitions table gets the engine as its window before the owner is set and the filter
      // taken. The filter comes from WindowCondition(), so it is asked for only once the engine
      // knows its owner, and the working table is made last.
      Zestaw().OwnerWindow = engine.get();
      engine->SetOwner(owner.get());
      Zestaw().setFilter(engine->WindowCondition());
      Zestaw().setFiltered(true);
      engine->CreateWorkTable();
    }
    return *engine;
  }
  // 30 transfers: five recipients, two payers, amounts of 100 zł steps, dates in March 2011.
  void PostTransfers() {
    // Amounts are in units of 1/10000 zł: i = 0 gives 1000000, which is 100 zł, and i = 29 gives
    // 30002468, which is 3000.2468 zł. The small addition of 0, 1234 or 2468 units makes a loss of
    // the lower decimals visible in sums and averages. Days run from 1 to 28 and start again at 1
    // for i = 28.
    for (int i = 0; i < 30; ++i)
      Post({{"Nazwa odbiorcy 1", u(kRecipients[i % 5])},
            {"Kwota", QVariant::fromValue<qint64>((i + 1) * 1000000 + (i % 3) * 1234)},
            {"Data", QDate(2011, 3, 1 + i % 28)},
            {"Nazwa zleceniodawcy 1", i % 4 == 0 ? u("Druga Firma") : u("Pierwsza Firma")}});
  }
  // Makes the named definition the current row. RunReport takes no name, so this position is what
  // selects the report to run.
  bool Locate(const QString &name) { return Zestaw().locate(QStringLiteral("Nazwa"), name); }
  // Reads one column straight from the table in the order of "@I", past the filter and the edit
  // buffer of Zestaw(). Only posted rows appear, so a row still being inserted is not counted.
  QStringList Stored(const char *column) {
    QStringList out;
    Statement st =
        Db(QStringLiteral("BIN"))
            .prepare(QStringLiteral("SELECT \"%1\" FROM \"ZESTAW.DB\" ORDER BY \"@I\"").arg(u(column)));
    while (st.step())
      out << st.column(0).toString();
    return out;
  }
  // Returns the text of the Error a run raises, or an empty string when the run succeeds, so a
  // check for the beginning of a message also fails if nothing was refused.
  QString RunFailure() {
    try {
      Engine().RunReport();
    } catch (const Error &e) {
      return e.text();
    }
    return QString();
  }
  std::unique_ptr<ListOwner> owner;
  std::unique_ptr<ReportEngine> engine;
};

// The builder separates the clauses of a stored query with CR LF, so the expected text must be
// joined the same way to compare equal.
QString Joined(std::initializer_list<const char *> lines) {
  QStringList out;
  for (const char *l : lines)
    out << u(l);
  return out.join(QStringLiteral("\r\n"));
}

TEST_F(ReportEngineTest, TheTransferSetIsInstalledOnce) {
  // The menu is available before anything is installed. It lists the built-in reports, then a
  // separator "-" and "Inne", the entry for a definition without a template.
  ReportEngine &e = Engine();
  EXPECT_EQ(e.InsertMenu(), (QStringList{u("Odbiorcy sumarycznie"), u("Przelewy z podziałem na odbiorców"),
                                         u("Przelewy z podziałem na zleceniodawców"),
                                         u("Zleceniodawcy sumarycznie"), u("-"), u("Inne")}));
  e.InstallReportSetIfDue();
  EXPECT_EQ(Stored("Nazwa"),
            (QStringList{u("Odbiorcy sumarycznie"), u("Przelewy z podziałem na odbiorców"),
                         u("Przelewy z podziałem na zleceniodawców"), u("Zleceniodawcy sumarycznie")}));
  const QStringList sql = Stored("SQL");
  ASSERT_EQ(sql.size(), 4);
  // The stored text keeps the placeholder {UIde} in the working table's name, so the definition is
  // not tied to one table number. Columns appear under their field names here, such as 'Nazwa
  // odbiorcy 1'.
  EXPECT_EQ(sql[0], Joined({"SELECT", "A.'Nazwa odbiorcy 1', SUM(A.'Kwota') AS Suma_Kwota",
                            "FROM Z{UIde}.DB A", "GROUP BY A.'Nazwa odbiorcy 1'"}));
  EXPECT_EQ(sql[1], Joined({"SELECT", "A.'Nazwa odbiorcy 1', A.'Data', A.'WP', A.'Kwota', A.'Tytułem 1'",
                            "FROM Z{UIde}.DB A", "ORDER BY A.'Nazwa odbiorcy 1' ASC"}));
  EXPECT_EQ(sql[2], Joined({"SELECT",
                            "A.'Nazwa zleceniodawcy 1', A.'Nr rachunku zleceniodawcy', A.'Data', A.'WP', "
                            "A.'Nazwa odbiorcy 1', A.'Kwota', A.'Tytułem 1'",
                            "FROM Z{UIde}.DB A",
                            "ORDER BY A.'Nazwa zleceniodawcy 1' ASC, A.'Nr rachunku zleceniodawcy' ASC"}));
  EXPECT_EQ(sql[3],
            Joined({"SELECT",
                    "A.'Nazwa zleceniodawcy 1', A.'Nr rachunku zleceniodawcy', SUM(A.'Kwota') AS "
                    "Suma_Kwota",
                    "FROM Z{UIde}.DB A", "GROUP BY A.'Nazwa zleceniodawcy 1', A.'Nr rachunku zleceniodawcy'",
                    "ORDER BY A.'Nazwa zleceniodawcy 1' ASC"}));
  // Column lists are stored by display label, not by field name: "Nazwa odbiorcy" here is 'Nazwa
  // odbiorcy 1' in the SQL. An aggregate is listed by its result name.
  EXPECT_EQ(Stored("Aktywne kolumny")[0], u("\"Nazwa odbiorcy\",\"Suma_Kwota\""));
  // The owner was given as "NPrzelew.DB"; the stored name has no extension.
  EXPECT_EQ(Stored("OwnerTableName"), QStringList(4, u("NPrzelew")));
  // The temporary byte array lives until the end of the full expression, so the pointer stays
  // valid while Stored() uses it.
  EXPECT_TRUE(
      Stored(u("Nagłówek").toUtf8().constData())[0].startsWith(ReportHeaderPrefix() + u("SUMARYCZNIE")));
  EXPECT_TRUE(ReadQuotedList(Stored("Dostępne kolumny")[0]).contains(u("Suma_Kwota")));
  EXPECT_FALSE(Zestaw().Silent());
  // The mark is read without regard to the key's case.
  EXPECT_TRUE(settings.ReadProgramBool(u("Zestaw"), u("NPRZELEW.DB"), false));
  e.InstallReportSetIfDue();
  EXPECT_EQ(Stored("Nazwa").size(), 4);
}

TEST_F(ReportEngineTest, AConvertedDatabaseGetsNoTransferSet) {
  // The mark alone decides: the table holds no definitions at this point, and still nothing is
  // installed.
  settings.WriteProgramBool(u("Zestaw"), u("NPRZELEW.DB"), true);
  Engine().InstallReportSetIfDue();
  EXPECT_TRUE(Stored("Nazwa").isEmpty());
}

TEST_F(ReportEngineTest, ATakenNameStopsTheInstallationWithoutTheMark) {
  ReportEngine &e = Engine();
  ZTable &z = Zestaw();
  z.insert();
  // The name belongs to the second report of the set, so the installation has already posted the
  // first one when it meets the clash.
  z.fieldByName(u("Nazwa")).setString(u("Przelewy z podziałem na odbiorców"));
  e.Active() = QStringList{u("Data")};
  z.post();
  ASSERT_EQ(Stored("Nazwa").size(), 1);
  try {
    e.InstallReportSetIfDue();
    ADD_FAILURE() << "installed over a taken name";
  } catch (const Error &err) {
    EXPECT_EQ(err.text(), u("Zestawienie o takiej nazwie już istnieje."));
  }
  // The failed installation must leave the table's silent mode even though it ends in an
  // exception, or the user's further editing would go on in that mode.
  EXPECT_FALSE(z.Silent());
  EXPECT_EQ(z.state(), DatasetState::Insert) << "the row stays for the user";
  z.cancel();
  // Without the mark the set still counts as not installed. The two stored rows are the one typed
  // above and "Odbiorcy sumarycznie", which was posted before the clash and is not taken back.
  EXPECT_FALSE(settings.ReadProgramBool(u("Zestaw"), u("NPrzelew.DB"), false));
  EXPECT_EQ(Stored("Nazwa").size(), 2);
}

TEST_F(ReportEngineTest, TheContractorsSetNamesTheShortName) {
  ReportEngine &e = Engine(u("KONTRAH.DB"), 6);
  EXPECT_EQ(e.InsertMenu(), (QStringList{u("Lista kontrahentów"), u("-"), u("Inne")}));
  e.InstallReportSetIfDue();
  EXPECT_EQ(Stored("Nazwa"), QStringList{u("Lista kontrahentów")});
  // The label is "Skrót" while the field in the ORDER BY below is 'Skrot', so this set also
  // exercises the translation from label to field name.
  EXPECT_EQ(ReadQuotedList(Stored("Aktywne kolumny")[0]),
            (QStringList{u("Skrót"), u("Dane"), u("Nip"), u("Tel1"), u("Uwagi")}));
  EXPECT_TRUE(Stored("SQL")[0].endsWith(u("ORDER BY A.'Skrot' ASC"))) << Stored("SQL")[0].toStdString();
  EXPECT_TRUE(settings.ReadProgramBool(u("Zestaw"), u("KONTRAH.DB"), false));
}

// The builder over the transfer table, one definition at a time.
TEST_F(ReportEngineTest, BuildQueryCases) {
  ReportEngine &e = Engine();
  e.ChooseInsertEntry(u("Inne"));
  ZTable &z = Zestaw();
  ASSERT_EQ(z.state(), DatasetState::Insert);
  // Each assignment goes through the field, and the engine reacts to the change by rebuilding the
  // query and adjusting the active list. Writing to Active() is a plain assignment to a list, so
  // the steps below set a field afterwards before they look at the result.
  auto set = [&](const char *field, const QVariant &v) { z.fieldByName(u(field)).setValue(v); };
  auto sql = [&] { return z.fieldByName(u("SQL")).asString(); };

  // Without row grouping: plain columns, no GROUP BY whatever "Grupowanie" says.
  e.Active() = QStringList{u("Data"), u("Kwota")};
  set("Grupowanie", u("N"));
  EXPECT_EQ(sql(), Joined({"SELECT", "A.'Data', A.'Kwota'", "FROM Z{UIde}.DB A"}));
  // A section column that is no active item becomes the first one.
  set("Z podziałem na 1", u("Nazwa odbiorcy"));
  EXPECT_EQ(e.Active(), (QStringList{u("Nazwa odbiorcy"), u("Data"), u("Kwota")}));
  EXPECT_TRUE(sql().endsWith(u("ORDER BY A.'Nazwa odbiorcy 1' ASC")));
  set("Z podziałem na 1", QString());

  // Row grouping only in row 8 counts; the amounts are aggregated by "Grupowanie", and a text
  // column outside the rows is not offered.
  set("Wiersz 8", u("Nazwa odbiorcy"));
  // The list starts with the MIN form. Choosing "S" turns Min_Kwota into Suma_Kwota in the same
  // place, and "N" turns it back, so a change of grouping renames the aggregate instead of
  // dropping the column.
  e.Active() = QStringList{u("Nazwa odbiorcy"), u("Min_Kwota")};
  set("Grupowanie", u("S"));
  EXPECT_EQ(e.Active(), (QStringList{u("Nazwa odbiorcy"), u("Suma_Kwota")}));
  EXPECT_FALSE(e.AvailableTexts().contains(u("Tytułem")));
  EXPECT_TRUE(e.AvailableTexts().contains(u("Lp.")));
  set("Grupowanie", u("N"));
  EXPECT_EQ(e.Active(), (QStringList{u("Nazwa odbiorcy"), u("Min_Kwota")})) << "the aggregate stays active";
  // Ordering by an aggregated column uses its result name.
  set("Uporządkowanie 1", u("Kwota"));
  set("Desc4", true);
  // Desc4 is the direction belonging to "Uporządkowanie 1". The ordering names the alias Min_Kwota
  // rather than the field 'Kwota', because after grouping the amount exists only as the aggregate.
  EXPECT_EQ(sql(), Joined({"SELECT", "A.'Nazwa odbiorcy 1', MIN(A.'Kwota') AS Min_Kwota", "FROM Z{UIde}.DB A",
                           "GROUP BY A.'Nazwa odbiorcy 1'", "ORDER BY Min_Kwota DESC"}));
  // With grouping, a text section column outside the rows drops out of the active list.
  set("Z podziałem na 2", u("Tytułem"));
  EXPECT_FALSE(e.Active().contains(u("Tytułem")));
  set("Z podziałem na 2", QString());
  set("Uporządkowanie 1", QString());

  // A dialog selection without WHERE adds nothing; one with WHERE adds its condition.
  set("Selekcja SQL", u("SELECT A.'@I' FROM Z1.DB A"));
  set("Warunek2", u("x"));
  EXPECT_FALSE(sql().contains(u("WHERE")));
  set("Selekcja SQL", u("SELECT A.'@I' FROM Z1.DB A WHERE (A.'Kwota'>=500)"));
  set("Warunek2", u("y"));
  // The condition is taken over from the selection as it stands, and it comes before GROUP BY, so
  // it limits the rows that are aggregated. There is no ORDER BY although Desc4 is still true: a
  // direction without an ordering column has no effect.
  EXPECT_EQ(sql(), Joined({"SELECT", "A.'Nazwa odbiorcy 1', MIN(A.'Kwota') AS Min_Kwota", "FROM Z{UIde}.DB A",
                           "WHERE (A.'Kwota'>=500)", "GROUP BY A.'Nazwa odbiorcy 1'"}));

  // The active order follows the stored list; an item whose label is gone disappears.
  e.Active() = QStringList{u("Min_Kwota"), u("Brak takiej"), u("Nazwa odbiorcy")};
  set("Nazwa", u("Próba"));
  e.StoreColumnLists(); // the window stores the lists before every post
  z.post();
  EXPECT_EQ(ReadQuotedList(z.fieldByName(u("Aktywne kolumny")).asString()),
            (QStringList{u("Min_Kwota"), u("Nazwa odbiorcy")}));
  // The select list follows the order of the active columns, so putting Min_Kwota first moves the
  // aggregate before the grouped column.
  EXPECT_TRUE(sql().startsWith(Joined({"SELECT", "MIN(A.'Kwota') AS Min_Kwota, A.'Nazwa odbiorcy 1'"})));
}

TEST_F(ReportEngineTest, PostingCompletesTheSectionFieldNames) {
  ReportEngine &e = Engine();
  e.ChooseInsertEntry(u("Inne"));
  ZTable &z = Zestaw();
  z.fieldByName(u("Nazwa")).setString(u("Sekcje"));
  // This is the display label, shortened for the screen. Posting looks up the field behind it and
  // stores the full field name in ZPodzialemNa1FN.
  z.fieldByName(u("Z podziałem na 1")).setString(u("Nr rach.zleceniod."));
  e.StoreColumnLists();
  z.post();
  EXPECT_EQ(z.fieldByName(u("ZPodzialemNa1FN")).asString(), u("Nr rachunku zleceniodawcy"));
  EXPECT_EQ(z.fieldByName(u("OwnerTableName")).asString(), u("NPrzelew"));
  z.edit();
  // A label that belongs to no field must stop the post. The row then stays in editing with the
  // wrong value, which is why the test cancels it afterwards.
  z.fieldByName(u("Z podziałem na 1")).setString(u("Nie ma takiej"));
  try {
    z.post();
    ADD_FAILURE() << "posted a section without a field";
  } catch (const Error &err) {
    EXPECT_EQ(err.text(), u("Brak pola o DisplayLabel=Nie ma takiej"));
  }
  z.cancel();
}

// Payees apart only by a Polish letter or by case, in the order of the Polish alphabet.
const char *const kAlphabetical[] = {"Adam",  "adam",  "agrest", "Ąbel",   "ąkla",   "cel", "Cezary", "Ćma",
                                     "ćwiek", "zebra", "Zenon",  "Źdźbło", "źrebak", "Żak", "żuk"};

// The built-in reports group and order their payees in the Polish alphabet; "Lp." is the result's
// first column and numbers its rows 1, 2, 3 … also where a grid reads rows beside the current one.
TEST_F(ReportEngineTest, PayeesInPolishOrderAndRowNumbersFirst) {
  // The payees are posted in the order (i * 7) % 15, that is 0, 7, 14, 6, 13 and so on. As 7 and
  // 15 have no common factor, each name is posted exactly once and out of order. If names are
  // added, the step must stay coprime to the count, or some would be missing and others doubled.
  const int n = int(std::size(kAlphabetical));
  QStringList polish;
  for (int i = 0; i < n; ++i) {
    polish << u(kAlphabetical[i]);
    Post({{"Nazwa odbiorcy 1", u(kAlphabetical[(i * 7) % n])},
          {"Kwota", QVariant::fromValue<qint64>((i + 1) * 10000)}});
  }
  Engine().InstallReportSetIfDue();
  // Collects one field over all rows and leaves the dataset at its end, so a caller that needs a
  // current row must call first() again.
  auto column = [](Dataset &d, const QString &field) {
    QStringList out;
    for (d.first(); !d.eof(); d.next())
      out << d.fieldByName(field).asString();
    return out;
  };
  ASSERT_TRUE(Locate(u("Odbiorcy sumarycznie")));
  EXPECT_EQ(column(Engine().RunReport(), u("Nazwa odbiorcy 1")), polish) << "GROUP BY";

  ZTable &z = Zestaw();
  ASSERT_TRUE(Locate(u("Przelewy z podziałem na odbiorców")));
  // AddActiveColumn extends the list the engine already holds, so the list must first be that of
  // the row just located. Tests that assign the whole list do not need this step.
  Engine().RowChanged();
  EditWithRetry(z);
  ASSERT_TRUE(AddActiveColumn(Engine().Active(), u("Lp.")));
  Engine().StoreColumnLists();
  z.post();
  Dataset &d = Engine().RunReport();
  EXPECT_EQ(column(d, u("Nazwa odbiorcy 1")), polish) << "ORDER BY";
  ASSERT_GT(d.fieldCount(), 1);
  // "Lp." comes first although it was added to an existing list; the payee column moves to index
  // 1.
  EXPECT_EQ(d.field(0).name(), u("Lp."));
  EXPECT_EQ(d.field(0).displayLabel(), u("Lp."));
  EXPECT_EQ(d.field(1).displayLabel(), u("Nazwa odbiorcy"));
  d.first();
  QStringList numbers{d.fieldByName(u("Lp.")).displayText()};
  // The first number is read from the current row and the visit adds the rows after it. It asks
  // for 15 rows while only 14 follow, so the comparison also shows that the visit stops at the
  // end. Inside the callback the field gives the value of the visited row, not of the current one.
  d.visitRowsBeside(true, n, [&](qint64) { numbers << d.fieldByName(u("Lp.")).displayText(); });
  QStringList expected;
  for (int i = 1; i <= n; ++i)
    expected << QString::number(i);
  EXPECT_EQ(numbers, expected);
}

// Adds a list narrowed by a filter and by highlighting, and keeps a copy of the rows it shows. The
// tests compute their expected results from that copy, independently of the engine's SQL.
class ReportRunTest : public ReportEngineTest {
protected:
  void SetUp() override {
    ReportEngineTest::SetUp();
    PostTransfers();
    Engine().InstallReportSetIfDue();
    // The list shows transfers above 300 zł, then only its highlighted ones.
    ZTable &t = Prz();
    // The third transfer has 300.2468 zł and passes, so 28 of the 30 remain. Skipping the first of
    // every three then highlights 18 of them.
    t.setFilter(u("[Kwota] > 300"));
    t.setFiltered(true);
    int i = 0;
    for (t.first(); !t.eof(); t.next())
      if (i++ % 3 != 0)
        t.ToggleHighlight();
    // Switched on only after the loop, so that the loop walks the whole filtered list; the refresh
    // makes the narrower view take effect before the rows are copied.
    t.HighlightedOnly = true;
    t.refresh();
    for (t.first(); !t.eof(); t.next())
      shown.push_back({t.fieldByName(u("Nazwa odbiorcy 1")).asString(),
                       t.fieldByName(u("Nazwa zleceniodawcy 1")).asString(),
                       t.fieldByName(u("Nr rachunku zleceniodawcy")).asString(),
                       t.fieldByName(u("Kwota")).asMoneyUnits(), t.fieldByName(u("Data")).asDate()});
    // The bounds guard the tests themselves: with an empty copy, or one holding all 30 transfers,
    // a report that ignored the list's view could pass unnoticed.
    ASSERT_GT(shown.size(), 10u);
    ASSERT_LT(shown.size(), 30u);
  }
  // Filled by brace initialisation in SetUp, so the order of the members must match the order of
  // the values there. The amount is in units of 1/10000.
  struct Row {
    QString recipient, payer, account;
    qint64 amount;
    QDate date;
  };
  Dataset &Run(const char *report) {
    // A fatal ASSERT needs a function returning void, so this only records the failure and goes on
    // to run whichever row is current.
    EXPECT_TRUE(Locate(u(report))) << report;
    return Engine().RunReport();
  }
  std::vector<Row> shown;
};

TEST_F(ReportRunTest, BuiltInReportsEqualTheGroupingOfTheShownRows) {
  {
    std::map<QString, qint64> expected, got;
    for (const Row &r : shown)
      expected[r.recipient] += r.amount;
    Dataset &d = Run("Odbiorcy sumarycznie");
    ASSERT_EQ(d.fieldCount(), 2);
    // The result field carries the alias in capitals, SUMA_KWOTA, though the query writes
    // Suma_Kwota. It must also come back as money for the units below to be exact.
    EXPECT_EQ(d.field(1).name(), u("SUMA_KWOTA"));
    EXPECT_EQ(d.field(1).type(), FieldType::Money);
    EXPECT_EQ(d.field(0).displayLabel(), u("Nazwa odbiorcy"));
    for (d.first(); !d.eof(); d.next())
      got[d.field(0).asString()] = d.field(1).asMoneyUnits();
    EXPECT_EQ(got, expected);
  }
  {
    // The key is the pair of payer and account, because the report groups by both; one payer with
    // two accounts would give two rows.
    std::map<std::pair<QString, QString>, qint64> expected, got;
    for (const Row &r : shown)
      expected[{r.payer, r.account}] += r.amount;
    Dataset &d = Run("Zleceniodawcy sumarycznie");
    for (d.first(); !d.eof(); d.next())
      got[{d.field(0).asString(), d.field(1).asString()}] = d.field(2).asMoneyUnits();
    EXPECT_EQ(got, expected);
  }
  for (const char *plain : {"Przelewy z podziałem na odbiorców", "Przelewy z podziałem na zleceniodawców"}) {
    // A multiset compares the rows without regard to order but still counts repeated pairs, so a
    // row lost or doubled by the report shows up.
    std::multiset<std::pair<QString, qint64>> expected, got;
    for (const Row &r : shown)
      expected.insert({r.recipient, r.amount});
    Dataset &d = Run(plain);
    QString previous;
    for (d.first(); !d.eof(); d.next())
      got.insert({d.fieldByName(u("Nazwa odbiorcy 1")).asString(), d.fieldByName(u("Kwota")).asMoneyUnits()});
    EXPECT_EQ(got, expected) << plain;
  }
  // The list is as it was: its filter, its highlighted-only view, its controls.
  EXPECT_EQ(Prz().filter(), u("[Kwota] > 300"));
  EXPECT_FALSE(Prz().controlsDisabled());
  // The count equals the copy taken in SetUp, so the runs left neither the filter nor the
  // highlighted-only view switched off.
  EXPECT_EQ(Prz().recordCount(), static_cast<int>(shown.size()));
}

// An average of amounts is exact to the unit of 1/10000; "Lp." numbers the result's rows.
TEST_F(ReportRunTest, AveragesAndRowNumbers) {
  ZTable &z = Zestaw();
  ASSERT_TRUE(Locate(u("Odbiorcy sumarycznie")));
  EditWithRetry(z);
  // "Ś" selects the average, and the active list names the matching result Średnia_Kwota. The
  // result field is again in capitals, including the Polish letter.
  z.fieldByName(u("Grupowanie")).setString(u("Ś"));
  Engine().Active() = QStringList{u("Lp."), u("Nazwa odbiorcy"), u("Średnia_Kwota")};
  Engine().StoreColumnLists();
  z.post();
  std::map<QString, std::pair<qint64, qint64>> sums;
  for (const Row &r : shown) {
    sums[r.recipient].first += r.amount;
    sums[r.recipient].second += 1;
  }
  Dataset &d = Engine().RunReport();
  Field *lp = d.findField(u("Lp."));
  ASSERT_NE(lp, nullptr);
  EXPECT_EQ(lp->index(), 0);
  EXPECT_EQ(d.fieldByName(u("Nazwa odbiorcy 1")).displayLabel(), u("Nazwa odbiorcy"));
  EXPECT_EQ(lp->displayLabel(), u("Lp."));
  Field &avg = d.fieldByName(u("ŚREDNIA_KWOTA"));
  EXPECT_EQ(avg.type(), FieldType::Money);
  int n = 0;
  for (d.first(); !d.eof(); d.next()) {
    EXPECT_EQ(lp->asInteger(), ++n);
    const auto &[sum, count] = sums[d.fieldByName(u("Nazwa odbiorcy 1")).asString()];
    // The expected average is rounded to the nearest unit, halves away from zero. Dropping the
    // fraction instead would differ by one unit whenever it is a half or more.
    EXPECT_EQ(avg.asMoneyUnits(), std::llround(static_cast<double>(sum) / static_cast<double>(count)));
  }
  EXPECT_EQ(n, static_cast<int>(sums.size()));
}

// After a run the working table holds only the report's own fields; a row chosen among the others
// then, and a column added, keep the definition's columns and offer every field.
TEST_F(ReportRunTest, ARowChosenAfterARunKeepsTheColumns) {
  ZTable &z = Zestaw();
  Engine();
  z.insert();
  z.fieldByName(u("Nazwa")).setString(u("Kwoty odbiorców"));
  z.fieldByName(u("Wiersz 1")).setString(QString()); // no template's grouping
  Engine().Active() = QStringList{u("Nazwa odbiorcy"), u("Kwota")};
  Engine().StoreColumnLists();
  z.post();
  // This run leaves the working table with only the two columns of the definition. Without it the
  // check below that "Dopiski" is still offered would prove nothing.
  Engine().RunReport();
  EditWithRetry(z);
  z.fieldByName(u("Wiersz 1")).setString(u("Dopiski"));
  EXPECT_TRUE(Engine().AvailableTexts().contains(u("Dopiski")))
      << qPrintable(Engine().AvailableTexts().join(u(", ")));
  // Choosing a row turns grouping on: "Dopiski" enters the list, "Nazwa odbiorcy" leaves it as a
  // text outside the rows, and "Kwota" becomes its sum.
  EXPECT_EQ(Engine().Active().join(u(",")).toStdString(), "Dopiski,Suma_Kwota");
  ASSERT_TRUE(AddActiveColumn(Engine().Active(), u("Lp.")));
  Engine().StoreColumnLists();
  z.post();
  EXPECT_EQ(z.fieldByName(u("Aktywne kolumny")).asString().toStdString(),
            "\"Lp.\",\"Dopiski\",\"Suma_Kwota\"");
  // The next run groups by the chosen row.
  Dataset &d = Engine().RunReport();
  EXPECT_NE(d.findField(u("SUMA_KWOTA")), nullptr);
  EXPECT_NE(d.findField(u("Dopiski")), nullptr);
}

TEST_F(ReportRunTest, ConditionsNarrowTheRows) {
  ZTable &z = Zestaw();
  ASSERT_TRUE(Locate(u("Przelewy z podziałem na odbiorców")));
  EditWithRetry(z);
  // A triple holds the operator, the value and the column, in this order. The value is in zł, so
  // 1500 corresponds to the 15000000 units counted below.
  z.fieldByName(u("Warunek1")).setString(WriteSelectionTriples({{u(">="), u("1500"), u("Kwota")}}));
  z.post();
  auto count = [](Dataset &d) {
    int n = 0;
    for (d.first(); !d.eof(); d.next())
      ++n;
    return n;
  };
  const auto above = [&](qint64 units) {
    return static_cast<int>(
        std::count_if(shown.begin(), shown.end(), [&](const Row &r) { return r.amount >= units; }));
  };
  EXPECT_EQ(count(Engine().RunReport()), above(15000000));
  EXPECT_EQ(Prz().filter(), u("[Kwota] > 300")) << "the list's filter comes back";

  EditWithRetry(z);
  // Cleared so that the second count rests on the SQL selection alone.
  z.fieldByName(u("Warunek1")).setString(QString());
  z.fieldByName(u("Selekcja SQL")).setString(u("SELECT A.'@I' FROM Z1.DB A WHERE (A.'Kwota'>=2000)"));
  z.fieldByName(u("Warunek2")).setString(u("zmiana"));
  z.post();
  EXPECT_EQ(count(Engine().RunReport()), above(20000000));

  // "{DB}" stands for the working date at every place.
  EditWithRetry(z);
  z.fieldByName(u("Selekcja SQL"))
      .setString(u("SELECT A.'@I' FROM Z1.DB A WHERE (A.'Data'>=\"{DB}\") AND (A.'Data'<=\"{DB}\")"));
  z.fieldByName(u("Warunek2")).setString(u("data"));
  z.post();
  const int today = static_cast<int>(
      std::count_if(shown.begin(), shown.end(), [](const Row &r) { return r.date == QDate(2011, 3, 15); }));
  // Of the posted transfers only i = 14 falls on 15 March, so the check makes sure the list shows
  // it; otherwise an empty report would match an expected count of zero.
  ASSERT_GT(today, 0);
  EXPECT_EQ(count(Engine().RunReport()), today);
}

TEST_F(ReportRunTest, TypedSqlOnlyReads) {
  ZTable &z = Zestaw();
  ASSERT_TRUE(Locate(u("Odbiorcy sumarycznie")));
  const int transfers = Transfers();
  const char *refused[] = {
      "UPDATE \"NPrzelew.DB\" SET Kwota = 0",
      "DELETE FROM \"NPrzelew.DB\"",
      "ATTACH DATABASE '/tmp/obcy.sqlite' AS obcy",
      "SELECT * FROM Z{UIde}.DB A; DELETE FROM \"NPrzelew.DB\"",
      "SELECT * FROM pragma_database_list",
      "SELECT * FROM Z{UIde}.DB A WHERE EXISTS (SELECT 1 FROM pragma_table_info)",
      "SELECT * FROM \"/etc/passwd\"",
      "SELECT * FROM \"Z1W.DB\"",
  };
  for (const char *sql : refused) {
    EditWithRetry(z);
    z.fieldByName(u("SQL")).setString(u(sql));
    // Posting accepts the text as typed; the refusal comes only when the report is run, with the
    // same opening words for every statement.
    z.post();
    const QString failure = RunFailure();
    EXPECT_TRUE(failure.startsWith(u("Nie można przygotować tego zestawienia:   \r(")))
        << sql << " " << failure.toStdString();
    EXPECT_TRUE(failure.endsWith(u(")"))) << sql;
  }
  EXPECT_EQ(Transfers(), transfers);
  EXPECT_EQ(Stored("Nazwa").size(), 4);

  // The password verifiers read as empty.
  Exec("BIN", "UPDATE \"USERS.DB\" SET \"Haslo\" = 'pbkdf2-sha256$1000$c29s$aGFzaA=='");
  EditWithRetry(z);
  z.fieldByName(u("SQL")).setString(u("SELECT A.'Nazwa', A.'Haslo' FROM \"USERS.DB\" A"));
  z.fieldByName(u("@ReadOnly")).setBoolean(true);
  z.post();
  Dataset &users = Engine().RunReport();
  ASSERT_FALSE(users.isEmpty());
  for (users.first(); !users.eof(); users.next())
    EXPECT_TRUE(users.field(1).isNull());

  // A group without the browse right on transfers reads none, however the table is reached.
  auto rows = [&](const char *sql) {
    EditWithRetry(z);
    z.fieldByName(u("SQL")).setString(u(sql));
    z.post();
    Dataset &d = Engine().RunReport();
    int n = 0;
    for (d.first(); !d.eof(); d.next())
      ++n;
    return n;
  };
  const char *direct = "SELECT A.'Kwota' FROM \"NPrzelew.DB\" A";
  {
    // The user's group without the browse right on transfers, through the rights module.
    Exec("BIN", "INSERT INTO \"RIGHTS.DB\" (\"@I\", \"NAZWA\") VALUES (7, 'Goście')");
    // The filter [@I]<0 matches none of the transfers. The rights are stored before the rights
    // module is created, and this engine receives the module through its constructor.
    Exec("BIN", "INSERT INTO \"TBRIGHTS.DB\" (\"@I_WZOR\", \"TABLENAME\", \"FILTR\", \"F\") "
                "VALUES (7, 'PRZELEWY', '[@I]<0', 2)");
    Exec("BIN", "UPDATE \"USERS.DB\" SET \"@IRights\" = 7 WHERE \"@I\" = 1");
    TRDM rdm;
    ReportEngine guarded(Dm(), settings, &rdm);
    z.OwnerWindow = &guarded;
    guarded.SetOwner(owner.get());
    EditWithRetry(z);
    z.fieldByName(u("SQL")).setString(u(direct));
    z.post();
    EXPECT_TRUE(guarded.RunReport().isEmpty());
    // The guarded engine ends with this block, so the table must be given its former window while
    // both still exist. The user's group is cleared too, so that the counts below start without
    // restrictions.
    z.OwnerWindow = engine.get();
    Exec("BIN", "UPDATE \"USERS.DB\" SET \"@IRights\" = NULL WHERE \"@I\" = 1");
  }
  // The subquery does not depend on the outer row, so it holds for all rows or for none. Hiding
  // the transfers inside it is therefore enough to empty the whole result.
  const char *nested = "SELECT * FROM Z{UIde}.DB A WHERE EXISTS (SELECT 1 FROM \"NPrzelew.DB\" B)";
  // The query names the table itself, so it reads all 30 transfers and not just those the list
  // shows.
  EXPECT_EQ(rows(direct), 30);
  EXPECT_GT(rows(nested), 0);
  // The filter is asked for by the outer name "PRZELEWY", not by the file name in the query. An
  // empty string means no restriction for that table.
  Engine().RightsFilterOf = [](const QString &outName) {
    return outName == QLatin1String("PRZELEWY") ? HideAllRowsFilter() : QString();
  };
  EXPECT_EQ(rows(direct), 0);
  EXPECT_EQ(rows(nested), 0);
  Engine().RightsFilterOf = [](const QString &outName) {
    return outName == QLatin1String("PRZELEWY") ? u("[Kwota] > 2500") : QString();
  };
  // The transfer with i = 24 has exactly 2500 zł and fails the strict comparison; i = 25 to 29
  // remain, which makes five.
  EXPECT_EQ(rows(direct), 5);
}

TEST_F(ReportRunTest, ABreakDuringThePreparationLeavesNoTrace) {
  ZTable &t = Prz();
  t.HighlightedOnly = false;
  // Only the use of the filter is switched off; its text stays, and the check after the break
  // expects to find it unchanged.
  t.setFiltered(false);
  t.refresh();
  t.first();
  // Moves to the third row, so that a preparation which left the list at its beginning or its end
  // would be noticed.
  t.next();
  t.next();
  const int id = t.CurrentId();
  ASSERT_TRUE(Locate(u("Przelewy z podziałem na odbiorców")));
  // The break reaches the engine through the progress display, so that must be enabled; the
  // scripted answer then confirms the question whether to stop.
  Vars().ProgressEnabled = true;
  BreakingUi breaking(1);
  user.Answer(IdYes, u("Przerwać operację?"));
  EXPECT_THROW(Engine().RunReport(), Abort);
  EXPECT_EQ(user.texts().size(), 1) << "only the question";
  EXPECT_EQ(Engine().Result(), nullptr);
  EXPECT_EQ(t.CurrentId(), id);
  EXPECT_FALSE(t.controlsDisabled());
  EXPECT_EQ(t.filter(), u("[Kwota] > 300"));
  // The working table is empty again, with every field of the list.
  Database &firm = Db(QStringLiteral("DANE.1"));
  // The working table lives in the connection's temp schema. It must be empty and have as many
  // fields as the list, because a break may come when it has already been partly filled or
  // narrowed to one report's columns.
  EXPECT_EQ(firm.scalar(u("SELECT COUNT(*) FROM temp.\"Z1.DB\"")).toInt(), 0);
  EXPECT_EQ(firm.tableDef(u("Z1.DB")).fields.size(), static_cast<size_t>(t.fieldCount()));
  EXPECT_FALSE(firm.tableNames().contains(u("Z1.DB"))) << "never in the shared file";
}

} // namespace
} // namespace dz::test
