// The selection conditions without the dialog: the SQL text the rows make (golden texts, lookups,
// hostile values), the validation of a row, the read-only run of a text, the highlights of the rows
// found within the window's view with the summary, a Break and a failure, the users' own rows of
// Query.db and the report's triples.
#include "data/tdm_fixture.h"

#include "foundation/highlight_rules.h"
#include "lists/selection_conditions.h"
#include "platform/db_errors.h"
#include "support/breaking_progress.h"

// GoogleTest finds PrintTo in the namespace of the printed type. QString lives in the global
// namespace, so this must stand outside dz for failures to show readable text.
inline void PrintTo(const QString &s, std::ostream *os) {
  *os << '"' << s.toStdString() << '"';
}

namespace dz::test {
namespace {

FieldDef F(const char *name, FieldType type, int size = 0) {
  return FieldDef{QString::fromUtf8(name), type, size, false};
}

class SelectionTest : public TdmTest {
protected:
  // Three linked tables are made: "Bank" of Sel.DB points to "@I" of Banki.DB, and "Miasto" there
  // points to "@I" of Miasta.DB. That gives the queries a lookup one level deep and another two
  // levels deep.
  void SetUp() override {
    TdmTest::SetUp();
    MakeDatabase();
    Database &db = Bin();
    TableDef cities{
        QStringLiteral("Miasta.DB"), {F("@I", FieldType::AutoInc), F("Nazwa", FieldType::Alpha, 30)}, {}};
    cities.indexes = {{QString(), {QStringLiteral("@I")}, true, false, false, true}};
    TableDef banks{
        QStringLiteral("Banki.DB"),
        {F("@I", FieldType::AutoInc), F("Nazwa", FieldType::Alpha, 30), F("Miasto", FieldType::Long)},
        {}};
    banks.indexes = cities.indexes;
    TableDef sel{QStringLiteral("Sel.DB"),
                 {F("@I", FieldType::AutoInc), F("@P", FieldType::Long), F("Nazwa", FieldType::Alpha, 40),
                  F("Ilosc", FieldType::Long), F("Kwota", FieldType::Money), F("Data", FieldType::Date),
                  F("Kod", FieldType::Short), F("Uwagi", FieldType::Memo), F("Bank", FieldType::Long)},
                 {}};
    sel.indexes = cities.indexes;
    db.createTable(cities);
    db.createTable(banks);
    db.createTable(sel);
    db.exec(QStringLiteral("INSERT INTO \"Miasta.DB\" (\"Nazwa\") VALUES ('Opole'), ('Kraków')"));
    // PKO becomes bank 1 in city 1, Opole, and Pekao becomes bank 2 in city 2, Kraków.
    db.exec(
        QStringLiteral("INSERT INTO \"Banki.DB\" (\"Nazwa\", \"Miasto\") VALUES ('PKO', 1), ('Pekao', 2)"));
    const char *names[] = {"Kowalski", "kowalczyk", "Nowak", "a\"b", "Zieliński", "Kowal"};
    // Row "@I" is i + 1, with "Ilosc" i, the day i + 1 of February 2011, "Kod" i % 3 and "Bank" i
    // % 2 + 1. Money is stored in ten-thousandths, so "Kwota" is i times 50. Row 4, for example,
    // has name a"b, amount 150, date 04.02.2011, code 0 and bank 2. The expected row numbers of
    // the tests follow from this.
    for (int i = 0; i < 6; ++i)
      db.exec(QStringLiteral(
                  "INSERT INTO \"Sel.DB\" (\"@P\", \"Nazwa\", \"Ilosc\", \"Kwota\", \"Data\", \"Kod\", "
                  "\"Bank\") VALUES (0, ?, ?, ?, ?, ?, ?)"),
              {QString::fromUtf8(names[i]), i, qint64(i) * 500000, QStringLiteral("2011-02-0%1").arg(i + 1),
               i % 3, i % 2 + 1});
    // The tables open from the far end of the chain: cities, then banks, which look up cities,
    // then t, which looks up banks.
    cityT.setTableName(QStringLiteral("Miasta.DB"));
    cityT.setDatabase(&db);
    cityT.open();
    bankT.setDatabase(&db);
    bankT.setTableName(QStringLiteral("Banki.DB"));
    bankT.addLookupField(QStringLiteral("MiastoNazwa"), FieldType::Alpha, 30,
                         {&cityT, QStringLiteral("Miasto"), QStringLiteral("@I"), QStringLiteral("Nazwa")});
    bankT.open();
    t.Bin = true;
    t.setName(QStringLiteral("SelT"));
    t.setTableName(QStringLiteral("Sel.DB"));
    // The position of a text is its code, so "dwa" stands for 2 and matches rows 3 and 6.
    t.declareField(QStringLiteral("Kod")).setCodeTexts({"zero", "jeden", "dwa"});
    t.addLookupField(QStringLiteral("BankNazwa"), FieldType::Alpha, 30,
                     {&bankT, QStringLiteral("Bank"), QStringLiteral("@I"), QStringLiteral("Nazwa")});
    // This lookup takes a field that is itself a lookup of bankT, so a condition on it has to join
    // both Banki.DB and Miasta.DB.
    t.addLookupField(QStringLiteral("BankMiasto"), FieldType::Alpha, 30,
                     {&bankT, QStringLiteral("Bank"), QStringLiteral("@I"), QStringLiteral("MiastoNazwa")});
    t.EnsureOpen();
  }
  void TearDown() override {
    // Closing runs against the order of opening, so no table is closed while one that looks into
    // it is still open.
    t.close();
    bankT.close();
    cityT.close();
    TdmTest::TearDown();
  }
  Database &Bin() { return Db(QStringLiteral("BIN")); }
  std::vector<int> Marked(int userNo = 1) {
    std::vector<int> out;
    Statement st =
        Bin().prepare(QStringLiteral("SELECT \"@I\" FROM \"Sel.DB\" WHERE (\"@P\" & ?) <> 0 ORDER BY 1"));
    // The bit is bound as a 64-bit number. Parameters are counted from 1 and result columns from
    // 0.
    st.bind(1, QVariant::fromValue<qint64>(HighlightBit(userNo)));
    while (st.step())
      out.push_back(st.column(0).toInt());
    return out;
  }
  std::vector<qint64> Found(const std::vector<ConditionRow> &rows) {
    // The rows go through the same two steps as in the program, text first and then the run. The
    // result covers the whole table, whatever filter t has.
    return RunSelectionQuery(t, BuildSelectionSql(t, rows).text);
  }
  static ConditionRow Row(const char *field, const char *op, const char *value) {
    // The second member stays empty. The tests identify a row by field name, operator and value.
    return {QString::fromUtf8(field), {}, QString::fromUtf8(op), QString::fromUtf8(value)};
  }
  Dataset cityT, bankT;
  ZTable t;
};

TEST_F(SelectionTest, GoldenSqlTexts) {
  // Each case fixes the exact text and the rows it finds. "kow" with "zaczyna się od" is raised to
  // KOW and gets a trailing %, which matches Kowalski, kowalczyk and Kowal, rows 1, 2 and 6. In
  // the two-lookup case PKO belongs to the odd rows and its city Opole contains "pol", so 1, 3 and
  // 5 remain.
  const struct {
    std::vector<ConditionRow> rows;
    const char *sql;
    std::vector<qint64> found;
  } cases[] = {
      {{Row("Nazwa", "zaczyna się od", "kow")},
       "SELECT A.'@I' FROM Sel.DB A WHERE UPPER(A.'Nazwa') LIKE \"KOW%\"",
       {1, 2, 6}},
      {{Row("Kwota", ">=", "100")}, "SELECT A.'@I' FROM Sel.DB A WHERE A.'Kwota'>=100", {3, 4, 5, 6}},
      {{Row("Data", "=", "01.02.2011")}, "SELECT A.'@I' FROM Sel.DB A WHERE A.'Data'=\"01.02.2011\"", {1}},
      // Two lookups take the letters B and C; the second goes two levels down (C, then D).
      {{Row("BankNazwa", "=", "pko"), Row("BankMiasto", "zawiera", "pol")},
       "SELECT A.'@I' FROM Sel.DB A, \"Banki.DB\" B, \"Banki.DB\" C, \"Miasta.DB\" D WHERE  (A.'Bank'=B.'@I' "
       "AND "
       "UPPER(B.'Nazwa')=\"PKO\") AND  (A.'Bank'=C.'@I' AND  C.'Miasto'=D.'@I' AND UPPER(D.'Nazwa') LIKE "
       "\"%POL%\")",
       {1, 3, 5}},
      {{Row("Nazwa", "", "kow"), Row("Ilosc", "", "0")}, "SELECT A.'@I' FROM Sel.DB A", {1, 2, 3, 4, 5, 6}},
      // A coded field by its text; a text that matches no code leaves the row out.
      {{Row("Kod", "=", "dwa")}, "SELECT A.'@I' FROM Sel.DB A WHERE A.'Kod'=2", {3, 6}},
      {{Row("Kod", "=", "trzy"), Row("Ilosc", "<", "2")},
       "SELECT A.'@I' FROM Sel.DB A WHERE A.'Ilosc'<2",
       {1, 2}},
      // Numbers parsed: a decimal comma, a sign; "jest puste" needs no value.
      {{Row("Kwota", "<=", "-0,5"), Row("Uwagi", "jest puste", "")},
       "SELECT A.'@I' FROM Sel.DB A WHERE A.'Kwota'<=-0.5 AND A.'Uwagi' IS NULL",
       {}},
      {{Row("Kwota", "=", "150,00")}, "SELECT A.'@I' FROM Sel.DB A WHERE A.'Kwota'=150", {4}},
      // A two-digit year in four digits.
      {{Row("Data", ">", "03.02.11")},
       "SELECT A.'@I' FROM Sel.DB A WHERE A.'Data'>\"03.02.2011\"",
       {4, 5, 6}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.sql);
    const SelectionSql s = BuildSelectionSql(t, c.rows);
    EXPECT_EQ(s.text, QString::fromUtf8(c.sql));
    // The flag must agree with the text: it is set when no row gave a condition and the WHERE part
    // is absent.
    EXPECT_EQ(s.noConditions, !s.text.contains(QLatin1String(" WHERE ")));
    std::vector<qint64> found = RunSelectionQuery(t, s.text);
    // The texts have no ORDER BY, so the order of the found rows is not fixed and is settled here
    // before comparing.
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, c.found);
  }
}

TEST_F(SelectionTest, HostileValuesSelectWhatTheRowSaysAndChangeNothing) {
  const qint64 before = Bin().scalar(QStringLiteral("SELECT COUNT(*) FROM \"Sel.DB\"")).toLongLong();
  // A double quote is part of the value.
  EXPECT_EQ(Found({Row("Nazwa", "=", "a\"b")}), (std::vector<qint64>{4}));
  // The quote inside the value is doubled, so the SQL literal goes on past it. Both sides are
  // compared in capitals.
  EXPECT_EQ(BuildSelectionSql(t, {Row("Nazwa", "=", "a\"b")}).text,
            QStringLiteral("SELECT A.'@I' FROM Sel.DB A WHERE UPPER(A.'Nazwa')=\"A\"\"B\""));
  // A closing quote and bracket followed by a second statement stay text.
  EXPECT_TRUE(Found({Row("Nazwa", "zawiera", "x\"); DELETE FROM \"Sel.DB")}).empty());
  // If the quote ended the literal, the OR would make the condition true for every row. An empty
  // result shows that it was compared as part of the name.
  EXPECT_TRUE(Found({Row("BankNazwa", "=", "x\") OR 1=1 --")}).empty());
  // Texts edited by hand run only as one SELECT.
  const struct {
    const char *sql, *message;
  } refused[] = {
      {"DELETE FROM Sel.DB", "oczekiwano SELECT"},
      {"UPDATE Sel.DB SET Nazwa = \"x\"", "oczekiwano SELECT"},
      {"INSERT INTO Sel.DB (Nazwa) SELECT Nazwa FROM Sel.DB", "oczekiwano SELECT"},
      {"SELECT A.'@I' FROM Sel.DB A; DELETE FROM Sel.DB", "więcej niż jedno polecenie"},
  };
  for (const auto &r : refused) {
    SCOPED_TRACE(r.sql);
    try {
      // The call has to throw, and reaching the next line fails the test. The INSERT case contains
      // a SELECT but does not begin with one, so finding the word somewhere in the text is not
      // enough to pass.
      RunSelectionQuery(t, QString::fromUtf8(r.sql));
      ADD_FAILURE() << "ran";
    } catch (const Error &e) {
      EXPECT_TRUE(e.text().startsWith(QStringLiteral("Błąd wyrażenia SQL"))) << e.text().toStdString();
      // The prefix is common to these refusals. The second part tells a wrong kind of statement
      // from a second statement after the semicolon.
      EXPECT_TRUE(e.text().contains(QString::fromUtf8(r.message))) << e.text().toStdString();
    }
  }
  EXPECT_EQ(Bin().scalar(QStringLiteral("SELECT COUNT(*) FROM \"Sel.DB\"")).toLongLong(), before);
  // The row count alone would not reveal the UPDATE, which keeps the number of rows. No name may
  // have become x.
  EXPECT_EQ(
      Bin().scalar(QStringLiteral("SELECT COUNT(*) FROM \"Sel.DB\" WHERE \"Nazwa\" = 'x'")).toLongLong(), 0);
  // A wrong date typed into the text gives the dialog's own message.
  try {
    // February has no 31st day, so the date cannot be converted although its form is right.
    RunSelectionQuery(t, QStringLiteral("SELECT A.'@I' FROM Sel.DB A WHERE A.'Data'=\"31.02.2011\""));
    ADD_FAILURE() << "ran";
  } catch (const Error &e) {
    EXPECT_EQ(e.text(), SelectionTypeMismatchText());
  }
}

TEST_F(SelectionTest, RowValidation) {
  const QString dateText = QStringLiteral("Data musi być wprowadzona w formacie DD.MM.RR lub DD.MM.RRRR");
  // A case expects either a stored value or a message. A date typed with dashes is stored with
  // dots, and its two-digit year stays as typed. 29.02.2011 is refused because 2011 is not a leap
  // year, 1.2.2011 because day and month need two digits. An empty date is accepted, but an empty
  // number is not. "trzy" passes here although it matches no code, and the SQL then leaves that
  // row out.
  const struct {
    const char *field, *op, *value;
    QString stored; // empty: refused
    QString message;
  } cases[] = {
      {"Data", "=", "01-02-11", QStringLiteral("01.02.11"), {}},
      {"Data", "=", "01.02.2011", QStringLiteral("01.02.2011"), {}},
      {"Data", "", "", QString(), {}},
      {"Data", "=", "1.2.2011", {}, dateText},
      {"Data", "=", "99.99.99", {}, dateText},
      {"Data", "=", "29.02.2011", {}, dateText},
      {"Ilosc", "", "", {}, QStringLiteral("Niedozwolona wartość: ")},
      {"Ilosc", "=", "12a", {}, QStringLiteral("Niedozwolona wartość: 12a")},
      {"Ilosc", "=", "-12", QStringLiteral("-12"), {}},
      {"Kwota", ">", "12,5", QStringLiteral("12,5"), {}},
      {"Kwota", ">", "1e5", {}, QStringLiteral("Niedozwolona wartość: 1e5")},
      {"Nazwa", "~", "a", {}, QStringLiteral("Niedozwolony warunek: ~")},
      {"Ilosc", "zawiera", "1", {}, QStringLiteral("Niedozwolony warunek: zawiera")},
      {"Kod", "=", "trzy", QStringLiteral("trzy"), {}},
      {"BankNazwa", "=", "PKO", QStringLiteral("PKO"), {}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.field) + " " + c.op + " " + c.value);
    try {
      const QString stored = ValidateConditionRow(t, QString::fromUtf8(c.field), QString::fromUtf8(c.op),
                                                  QString::fromUtf8(c.value));
      // This catches a value that was accepted against expectation. The opposite slip is caught
      // below, where the text of an unexpected error is compared with an empty message.
      EXPECT_TRUE(c.message.isEmpty()) << "accepted";
      EXPECT_EQ(stored, c.stored);
    } catch (const Error &e) {
      EXPECT_EQ(e.text(), c.message);
    }
  }
  try {
    // The value has a Polish letter and the field is a lookup, a pair that validation refuses. The
    // message is long, so its beginning and the part quoting the value are checked.
    ValidateConditionRow(t, QStringLiteral("BankNazwa"), QStringLiteral("="), QStringLiteral("Gdańsk"));
    ADD_FAILURE() << "accepted";
  } catch (const Error &e) {
    EXPECT_TRUE(e.text().startsWith(QStringLiteral("W obecnej wersji programu nie działa selekcja")));
    EXPECT_TRUE(e.text().contains(QStringLiteral("\"Gdańsk\" sprzed lub po polskiej literze")));
  }
}

TEST_F(SelectionTest, HighlightsOnlyTheRowsTheViewOffersWithTheSummary) {
  // The window shows rows 1-5 only.
  t.SetFilter(QStringLiteral("[Ilosc] < 5"));
  user.Clear();
  // The query finds rows 1, 2 and 6, but row 6 has "Ilosc" 5 and is outside the filter. It is
  // neither counted as found nor changed, hence 2 and not 3.
  SelectionOutcome o = ApplySelectionHighlights(t, Found({Row("Nazwa", "zaczyna się od", "kow")}), true);
  EXPECT_EQ(o.found, 2);
  EXPECT_EQ(o.changed, 2);
  EXPECT_EQ(Marked(), (std::vector<int>{1, 2}));
  EXPECT_EQ(Marked(2), std::vector<int>{}) << "another user's bit stays";
  // Found again: nothing to change; clearing takes the bit away.
  EXPECT_EQ(ApplySelectionHighlights(t, {1, 2}, true).changed, 0);
  EXPECT_EQ(ApplySelectionHighlights(t, {2}, false).changed, 1);
  EXPECT_EQ(Marked(), std::vector<int>{1});
  // Each run reports once, and the noun follows the number found: "2 pozycje" but "1 pozycję".
  EXPECT_EQ(user.texts(), (QStringList{"OK. Znaleziono 2 pozycje.\nZmieniono podświetlenie 2 pozycji.",
                                       "OK. Znaleziono 2 pozycje.\nZmieniono podświetlenie 0 pozycji.",
                                       "OK. Znaleziono 1 pozycję.\nZmieniono podświetlenie 1 pozycji."}));
  EXPECT_EQ(user.count(MsgKind::Info), 3);
}

// The run by one statement leaves the rows, the user's characters and the summary as the finder
// leaves them, within a filtered view, the highlighted-only view and a join naming rows twice; a
// text one statement cannot take goes to the finder.
TEST_F(SelectionTest, OneStatementRunMatchesTheFinder) {
  TableDef marks{QStringLiteral("Znaczki.DB"),
                 {F("@I", FieldType::AutoInc), F("@P", FieldType::Long), F("@PS", FieldType::Alpha, 40),
                  F("Ilosc", FieldType::Long), F("Kwota", FieldType::Money)},
                 {}};
  marks.indexes = {{QString(), {QStringLiteral("@I")}, true, false, false, true}};
  Bin().createTable(marks);
  ZTable m;
  m.Bin = true;
  m.setTableName(QStringLiteral("Znaczki.DB"));
  m.EnsureOpen();
  // Both ways of running must start from identical rows, so the table is emptied and filled with
  // fixed "@I" values. The statements bypass m, which has to be refreshed to see them.
  auto reset = [&] {
    Bin().exec(QStringLiteral("DELETE FROM \"Znaczki.DB\""));
    // Rows with no characters, short ones, another user's and the user's own bits already set.
    Bin().exec(
        QStringLiteral("INSERT INTO \"Znaczki.DB\" (\"@I\", \"@P\", \"@PS\", \"Ilosc\", \"Kwota\") VALUES "
                       "(1, 0, NULL, 1, 10000), (2, 1, '1', 2, 20000), (3, 2, '01', 3, 30000), "
                       "(4, 5, '101000000000000000000000000000000', 4, 40000), (5, 0, '', 5, 50000), "
                       "(6, 3, '11', 6, 60000)"));
    m.refresh();
  };
  // NULL is spelled out because row 1 has no characters and row 5 has an empty string. Printed
  // alike, a run that turned one into the other would go unnoticed.
  auto state = [&] {
    QStringList rows;
    Statement st =
        Bin().prepare(QStringLiteral("SELECT \"@I\", \"@P\", \"@PS\" FROM \"Znaczki.DB\" ORDER BY 1"));
    while (st.step())
      rows << QStringLiteral("%1:%2:%3")
                  .arg(st.column(0).toString(), st.column(1).toString(),
                       st.column(2).isNull() ? QStringLiteral("NULL") : st.column(2).toString());
    return rows.join(QLatin1Char(' '));
  };
  // The last member says whether one statement can take the text. The join pairs three rows of A
  // with two of B and so names rows 1, 2 and 3 twice each. The computed column finds row 1 but
  // yields 3, so row 3 is the one meant. A second column or a money column goes to the finder,
  // while a closing comment after the semicolon does not.
  const struct {
    const char *text;
    const char *filter;
    bool highlightedOnly;
    bool oneStatement;
  } cases[] = {
      {"SELECT A.'@I' FROM Znaczki.DB A WHERE A.'Ilosc' > 1", "", false, true},
      {"SELECT A.'@I' FROM Znaczki.DB A WHERE A.'Ilosc' > 1", "[Ilosc] < 5", false, true},
      {"SELECT A.'@I' FROM Znaczki.DB A", "", true, true},
      {"SELECT A.'@I' FROM Znaczki.DB A, Znaczki.DB B WHERE A.'Ilosc' < 4 AND B.'Ilosc' < 3", "", false,
       true},
      {"SELECT A.'@I', A.'Ilosc' FROM Znaczki.DB A WHERE A.'Ilosc' > 2", "", false, false},
      {"SELECT A.'Ilosc' * 0 + 3 FROM Znaczki.DB A WHERE A.'Ilosc' = 1", "", false, true},
      {"SELECT A.'Kwota' FROM Znaczki.DB A", "", false, false},
      {"SELECT A.'@I' FROM Znaczki.DB A WHERE A.'Ilosc' > 1; -- koniec", "[Ilosc] < 5", false, true},
  };
  // Eight texts, three users and both directions make 48 comparisons on the same table object.
  for (const auto &c : cases) {
    for (const int userNo : {1, 2, 32}) {
      for (const bool set : {true, false}) {
        SCOPED_TRACE(QStringLiteral("%1 | %2 | %3 | user %4 | %5")
                         .arg(QString::fromUtf8(c.text), QString::fromUtf8(c.filter))
                         .arg(c.highlightedOnly)
                         .arg(userNo)
                         .arg(set)
                         .toStdString());
        // User, filter and view are set before the rows are reset, so the refresh in reset reads
        // them under the conditions of this case.
        Vars().UserNo = userNo;
        if (*c.filter)
          m.SetFilter(QString::fromUtf8(c.filter));
        m.HighlightedOnly = c.highlightedOnly;
        if (c.highlightedOnly)
          m.setFiltered(true);
        reset();
        user.Clear();
        // The finder's result is the yardstick: its counts, the stored rows and the messages are
        // kept, and the run below has to reproduce all of them.
        const SelectionOutcome byFinder =
            ApplySelectionHighlights(m, RunSelectionQuery(m, QString::fromUtf8(c.text)), set);
        const QString finderRows = state();
        const QStringList finderTexts = user.texts();
        reset();
        user.Clear();
        // An empty text in the prepared run means that the finder must do the work.
        // ApplySelectionRun takes both kinds, so the comparisons below hold for every case.
        const SelectionRun run = PrepareSelectionRun(m, QString::fromUtf8(c.text));
        EXPECT_EQ(!run.text.isEmpty(), c.oneStatement);
        const SelectionOutcome byRun = ApplySelectionRun(m, run, set);
        EXPECT_EQ(byRun.found, byFinder.found);
        EXPECT_EQ(byRun.changed, byFinder.changed);
        EXPECT_EQ(state(), finderRows);
        EXPECT_EQ(user.texts(), finderTexts);
        // The filter and the highlighted-only view are taken off again, because the next round
        // uses the same m and may have neither.
        if (*c.filter)
          m.RestoreFilter();
        m.HighlightedOnly = false;
        if (c.highlightedOnly)
          m.setFiltered(false);
      }
    }
  }
  // The user number is global, and the loop leaves it at 32.
  Vars().UserNo = 1;
  {
    // A failing write takes the whole statement back: the summary first, then the failure.
    reset();
    const QString before = state();
    // The trigger aborts any UPDATE of the table, so the failure comes from the database in the
    // middle of applying.
    Bin().exec(QStringLiteral(
        "CREATE TRIGGER nie BEFORE UPDATE ON \"Znaczki.DB\" BEGIN SELECT RAISE(ABORT, 'nie'); END"));
    user.Clear();
    // Preparing succeeds because nothing is written yet. The failure belongs to the apply step.
    const SelectionRun run =
        PrepareSelectionRun(m, QStringLiteral("SELECT A.'@I' FROM Znaczki.DB A WHERE A.'Ilosc' < 3"));
    ASSERT_FALSE(run.text.isEmpty());
    EXPECT_ANY_THROW(ApplySelectionRun(m, run, true));
    // Rows 1 and 2 are reported as found although the write failed, and the changed count is 0
    // because nothing of the statement remains.
    EXPECT_EQ(user.texts(), QStringList{"OK. Znaleziono 2 pozycje.\nZmieniono podświetlenie 0 pozycji."});
    EXPECT_EQ(state(), before);
    Bin().exec(QStringLiteral("DROP TRIGGER nie"));
  }
  m.close();
}

TEST_F(SelectionTest, SummaryWordsBreakAndFailure) {
  // Polish has three forms here: one for 1, one for numbers such as 3, and one for 5 and above. 12
  // ends in 2 but takes the form of 5, so the last digit alone does not decide.
  const struct {
    int found;
    const char *word;
  } words[] = {{1, "pozycję"}, {3, "pozycje"}, {5, "pozycji"}, {12, "pozycji"}};
  for (const auto &w : words)
    EXPECT_EQ(SelectionSummary({w.found, 2, false}, true),
              QStringLiteral("OK. Znaleziono %1 %2.\nZmieniono podświetlenie 2 pozycji.")
                  .arg(w.found)
                  .arg(QString::fromUtf8(w.word)));
  // It starts as false, so the check below proves that a stopped run sets it. The false passed for
  // the direction gives "Odświetlanie", and a stopped highlighting says "Podświetlanie".
  bool warning = false;
  EXPECT_EQ(
      SelectionSummary({4, 3, true}, false, &warning),
      QStringLiteral("Odświetlanie przerwane\nZnaleziono 4 pozycji\nZmieniono podświetlenie 3 pozycji"));
  EXPECT_TRUE(warning);

  // Each of the six rows is named ten times in succession. The found count can therefore reach 60
  // while at most six rows change.
  std::vector<qint64> ids;
  for (qint64 i = 1; i <= 6; ++i)
    for (int k = 0; k < 10; ++k)
      ids.push_back(i); // 60 rows found: over the progress window's threshold
  {
    // A Break keeps the rows changed so far.
    user.Clear();
    Vars().ProgressEnabled = true;
    BreakingUi breaking(3);
    // The answer waits for the question that the Break raises during the run.
    user.Answer(IdYes, QStringLiteral("Przerwać operację?"));
    const SelectionOutcome o = ApplySelectionHighlights(t, ids, true);
    EXPECT_EQ(user.count(MsgKind::Warning), 1);
    // The texts are the question and then the summary, which comes as a warning because the run
    // was stopped.
    ASSERT_EQ(user.texts().size(), 2);
    EXPECT_TRUE(user.texts()[1].startsWith(QStringLiteral("Podświetlanie przerwane\nZnaleziono ")));
    EXPECT_TRUE(o.stopped);
    EXPECT_GT(o.found, 0);
    EXPECT_LT(o.found, 60);
    // All bits were clear before the run, so the marked rows are exactly those it changed, and the
    // Break took none of them back.
    EXPECT_EQ(static_cast<int>(Marked().size()), o.changed);
  }
  {
    // A failing write: the summary first, then the failure passes on.
    Bin().exec(QStringLiteral("UPDATE \"Sel.DB\" SET \"@P\" = 0"));
    Bin().exec(QStringLiteral(
        "CREATE TRIGGER nie BEFORE UPDATE ON \"Sel.DB\" BEGIN SELECT RAISE(ABORT, 'nie'); END"));
    user.Clear();
    EXPECT_ANY_THROW(ApplySelectionHighlights(t, {6, 5}, true));
    EXPECT_EQ(user.texts(), QStringList{"OK. Znaleziono 2 pozycje.\nZmieniono podświetlenie 0 pozycji."});
  }
}

TEST_F(SelectionTest, EachUserKeepsOwnConditionsAndReportTriples) {
  SelectionConditions mine;
  // The queried table is given before Open, since the rows are made from its fields.
  mine.Queried = &t;
  mine.Open();
  // Locked is off while the rows are built and on again afterwards. With it on, an append to the
  // table is refused with Abort, as checked further down.
  mine.Locked = false;
  mine.Reinitialise(false);
  mine.Locked = true;
  // "@I" and "@P" are system columns; the lookups stay.
  QStringList offered;
  for (const ConditionRow &r : mine.Rows())
    offered << r.fieldName;
  EXPECT_EQ(offered, (QStringList{"Nazwa", "Ilosc", "Kwota", "Data", "Kod", "Uwagi", "Bank", "BankNazwa",
                                  "BankMiasto"}));
  mine.SetRow(QStringLiteral("Nazwa"), QStringLiteral("="), QStringLiteral("a\"b"));
  // The row keeps the date as 01.02.11, which is what the triples show, while the SQL text widens
  // the year to 2011. SetRow renews the text at once, with no separate call.
  mine.SetRow(QStringLiteral("Data"), QStringLiteral(">"), QStringLiteral("01-02-11"));
  EXPECT_FALSE(mine.NoConditions);
  EXPECT_EQ(mine.Sql, QStringLiteral("SELECT A.'@I' FROM Sel.DB A WHERE UPPER(A.'Nazwa')=\"A\"\"B\" AND "
                                     "A.'Data'>\"01.02.2011\""));
  // The refused value leaves no trace: the triples taken next have no entry for "Ilosc".
  EXPECT_THROW(mine.SetRow(QStringLiteral("Ilosc"), QStringLiteral("="), QStringLiteral("12a")), Error);
  const QString triples = mine.Triples();
  // A triple is operator, value and field name, each in quotes and followed by a comma, with inner
  // quotes doubled. Rows without a condition are left out, so two of the nine appear.
  EXPECT_EQ(triples, QStringLiteral("\"=\",\"a\"\"b\",\"Nazwa\",\">\",\"01.02.11\",\"Data\","));
  // The flag has to agree with the one given to Reinitialise. The same table with the other flag
  // does not count as the remembered set.
  EXPECT_TRUE(mine.SameAsRemembered(t, false));
  EXPECT_FALSE(mine.SameAsRemembered(t, true));
  // Rows cannot be added or removed by the user.
  EXPECT_THROW(mine.Table.append(), Abort);
  mine.Close();

  // Another user of the firm makes and clears his own rows.
  SetCurrentUserNo(2);
  {
    SelectionConditions his;
    his.Queried = &t;
    his.Open();
    // The first user's rows are already stored, yet this user sees none of them.
    EXPECT_TRUE(his.Rows().empty());
    his.Locked = false;
    his.Reinitialise(true);
    // The nine rows from before and the two system columns, which the argument true lets in.
    EXPECT_EQ(his.Rows().size(), 11u);
    his.LoadTriples(triples);
    // Writing the loaded rows out again must give the same text, which checks reading and writing
    // against each other.
    EXPECT_EQ(his.Triples(), triples) << "a value with a double quote reads back";
    his.Clear();
    EXPECT_TRUE(his.NoConditions);
    EXPECT_EQ(his.Rows()[1].value, QStringLiteral("0")) << "a plain number starts as 0";
  }
  SetCurrentUserNo(1);
  // The first user's rows are read again after the other user has loaded and cleared his own.
  // Unchanged triples show that the clearing stayed with its user.
  mine.Open();
  EXPECT_EQ(mine.Triples(), triples);
  // The SQL text and the flag are derived from the stored rows again, and the two conditions are
  // still there.
  mine.Rebuild();
  EXPECT_FALSE(mine.NoConditions);
}

TEST_F(SelectionTest, DisplayTextToStoredValue) {
  // A coded field gives the code of the text, here 1 for the second entry. A field without codes
  // gives the text back as it is.
  EXPECT_EQ(DisplayTextToStoredValue(t, QStringLiteral("Kod"), QStringLiteral("jeden")), QStringLiteral("1"));
  EXPECT_EQ(DisplayTextToStoredValue(t, QStringLiteral("Nazwa"), QStringLiteral("jeden")),
            QStringLiteral("jeden"));
  // An empty text matches no code, and that ends in Abort instead of an empty value.
  EXPECT_THROW(DisplayTextToStoredValue(t, QStringLiteral("Kod"), QString()), Abort);
  // A converter of its own, which needs the field's name.
  t.fieldByName(QStringLiteral("Kod")).onSetText = [](Field &f, const QString &text) {
    // Any other text leaves the field unset. The caller reports that as Abort, which the check
    // with "y" relies on.
    if (f.name() == QLatin1String("Kod") && text == QLatin1String("x"))
      f.setInteger(7);
  };
  EXPECT_EQ(DisplayTextToStoredValue(t, QStringLiteral("Kod"), QStringLiteral("x")), QStringLiteral("7"));
  EXPECT_THROW(DisplayTextToStoredValue(t, QStringLiteral("Kod"), QStringLiteral("y")), Abort);
  // The conversion works through a field of t, so the row count confirms that no new row was
  // stored on the way.
  EXPECT_EQ(Bin().scalar(QStringLiteral("SELECT COUNT(*) FROM \"Sel.DB\"")).toInt(), 6) << "nothing posted";
}

} // namespace
} // namespace dz::test
