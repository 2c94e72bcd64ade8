#include "db_fixture.h"

#include "platform/db_dataset.h"
#include "platform/db_errors.h"
#include "platform/db_sql_translate.h"

#include <QDir>

#include <algorithm>

using namespace dz;
using namespace dz::test;

namespace {

class SqlTest : public DbTest {
protected:
  void SetUp() override {
    DbTest::SetUp();
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("BIN")));
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("DANE.1")));
    common = std::make_unique<Database>(dir.path() + QStringLiteral("/BIN"), true, QStringLiteral("Jan"));
    firm = std::make_unique<Database>(dir.path() + QStringLiteral("/DANE.1"), true, QStringLiteral("Jan"));
    TableDef users;
    users.name = QStringLiteral("USERS.DB");
    users.fields = {{QStringLiteral("@I"), FieldType::AutoInc, 0, false},
                    {QStringLiteral("Nazwa"), FieldType::Alpha, 30, false}};
    common->createTable(users);
    common->exec(QStringLiteral("INSERT INTO \"USERS.DB\"(\"Nazwa\") VALUES ('Jan'), ('Ewa')"));
    firm->createTable(NamesTable(QStringLiteral("NPrzelew.DB")));
    Fill(*firm, QStringLiteral("NPrzelew.DB"),
         {{1, "Kowalski", "Łódź", 1005000},
          {2, "KOWALCZYK", "Kraków", 1000000},
          {1, "Śliwa", "Żary", 50000},
          {2, "ślusarz", nullptr, 0}});
    firm->exec(
        QStringLiteral("UPDATE \"NPrzelew.DB\" SET \"Data\" = '2011-02-01' WHERE \"Nazwa\" = 'Śliwa'"));
    firm->attachCommon(dir.path() + QStringLiteral("/BIN"));
  }
  QStringList names(const QString &sql, const QVariantMap &params = {}) {
    Query q(*firm);
    q.setSql(sql);
    for (auto it = params.begin(); it != params.end(); ++it)
      q.bind(it.key(), it.value());
    q.open();
    QStringList out;
    while (q.next())
      out << q.value(0).toString();
    return out;
  }
  std::unique_ptr<Database> common, firm;
};

TEST_F(SqlTest, SelectShapes) {
  struct Case {
    const char *sql;
    QStringList rows;
  };
  const Case cases[] = {
      {"SELECT A.'Nazwa' FROM \"NPrzelew.DB\" A WHERE A.'@IFirma'=2 ORDER BY A.'@I'",
       {"KOWALCZYK", "ślusarz"}},
      {"SELECT A.\"Nazwa\" FROM \"nprzelew.db\" A WHERE UPPER(A.'Nazwa') LIKE \"KOW%\" ORDER BY A.\"@I\"",
       {"Kowalski", "KOWALCZYK"}},
      // Polish letters: UPPER and LIKE know them.
      {"SELECT A.'Nazwa' FROM \"NPrzelew.DB\" A WHERE UPPER(A.'Nazwa') LIKE \"ŚL%\" ORDER BY A.'@I'",
       {"Śliwa", "ślusarz"}},
      {"SELECT Nazwa FROM NPrzelew.DB WHERE Nazwa LIKE 'śli%'", {"Śliwa"}},
      // Amounts in currency units, dates as the program writes them.
      {"SELECT A.'Nazwa' FROM \"NPrzelew.DB\" A WHERE A.'Kwota'>=100.5", {"Kowalski"}},
      {"SELECT A.'Nazwa' FROM \"NPrzelew.DB\" A WHERE A.'Data'= \"01.02.2011\"", {"Śliwa"}},
      {"SELECT A.'Nazwa' FROM \"NPrzelew.DB\" A WHERE A.'Miejscowość' IS NULL", {"ślusarz"}},
      {"SELECT MAX(A.\"@I\") As MaxI FROM \"NPrzelew.DB\" A", {"4"}},
      // The firm's connection sees the common folder, by name or by path.
      {"SELECT U.'Nazwa' FROM \"USERS.DB\" U ORDER BY U.'@I'", {"Jan", "Ewa"}},
      {"SELECT A.'Nazwa' FROM \"NPrzelew.DB\" A, \"BIN_PATH\\USERS.DB\" B WHERE A.'@IFirma'=B.'@I' AND "
       "B.'Nazwa'='Ewa' ORDER BY A.'@I'",
       {"KOWALCZYK", "ślusarz"}},
  };
  for (const Case &c : cases) {
    QString sql = QString::fromUtf8(c.sql);
    sql.replace(QStringLiteral("BIN_PATH"), QDir::toNativeSeparators(dir.path() + QStringLiteral("/BIN")));
    EXPECT_EQ(names(sql), c.rows) << c.sql;
  }
  Query q(*firm);
  q.setSql(QStringLiteral("SELECT A.'Kwota', A.'Data' FROM \"NPrzelew.DB\" A WHERE A.'@I'=3"));
  q.open();
  ASSERT_TRUE(q.next());
  EXPECT_EQ(q.value(0).toLongLong(), 50000); // typed: money units
  EXPECT_EQ(q.value(QStringLiteral("Data")).toDate(), QDate(2011, 2, 1));
}

// LIKE and the filters' "*" match go back only to the last wildcard: a pattern of a million of
// them neither runs out of stack nor tries every way of placing them.
TEST_F(SqlTest, LikeWithManyWildcards) {
  EXPECT_EQ(names(QStringLiteral("SELECT 1 FROM NPrzelew.DB WHERE printf('%.*c', 1000000, 'a') LIKE "
                                 "replace(printf('%.*c', 1000000, 'x'), 'x', '%a')")),
            QStringList({"1", "1", "1", "1"}));
  EXPECT_TRUE(
      names(QStringLiteral("SELECT 1 FROM NPrzelew.DB WHERE printf('%.*c', 3000, 'a') LIKE '%a%a%a%a%b'"))
          .isEmpty());
  EXPECT_EQ(firm->scalar(QStringLiteral("SELECT dz_match(printf('%.*c', 1000000, 'a'), "
                                        "replace(printf('%.*c', 1000000, 'x'), 'x', '*a'), 0)"))
                .toInt(),
            1);
  EXPECT_EQ(
      firm->scalar(QStringLiteral("SELECT dz_match(printf('%.*c', 3000, 'a'), '*a*a*a*a*b', 1)")).toInt(), 0);

  // What the match means stays: Polish letters without regard to case, "_" one character, escapes.
  struct Case {
    const char *text, *pattern, *escape;
    bool match;
  };
  const Case cases[] = {
      {"Żółć", "%ół_", nullptr, true},    {"ŻÓŁĆ", "żółć", nullptr, true},
      {"Łódź", "%Ó%Ź", nullptr, true},    {"Łódź", "%o%", nullptr, false},
      {"abcabd", "%ab_", nullptr, true},  {"abcabd", "%abc", nullptr, false},
      {"", "%", nullptr, true},           {"", "_", nullptr, false},
      {"a%b", "a!%b", "!", true},         {"axb", "a!%b", "!", false},
      {"a_b", "%!_%", "!", true},         {"ab", "%!_%", "!", false},
      {"%50", "%%%", "%", true},          {"50%", "%%%", "%", false},
      {"aaa", "a%a%a%a", nullptr, false}, {"mississippi", "m%iss%ppi", nullptr, true},
  };
  for (const Case &c : cases) {
    const QString sql =
        c.escape ? QStringLiteral("SELECT ? LIKE ? ESCAPE ?") : QStringLiteral("SELECT ? LIKE ?");
    QVariantList params{QString::fromUtf8(c.text), QString::fromUtf8(c.pattern)};
    if (c.escape)
      params << QString::fromUtf8(c.escape);
    EXPECT_EQ(firm->scalar(sql, params).toInt(), c.match ? 1 : 0) << c.text << " " << c.pattern;
  }
}

TEST_F(SqlTest, ChangesWithParameters) {
  Query q(*firm);
  q.setSql(QStringLiteral(
      "UPDATE \"NPrzelew.DB\" A\nSET A.'Kwota'=:PValue\n, A.'Miejscowość'=:PSValue\nWHERE A.'@I'=2"));
  q.bind(QStringLiteral("PValue"), qint64(77));
  q.bind(QStringLiteral("PSValue"), QStringLiteral("x'); DROP TABLE \"NPrzelew.DB\"; --"));
  EXPECT_EQ(q.exec(), 1);
  EXPECT_EQ(names(QStringLiteral("SELECT A.'Miejscowość' FROM \"NPrzelew.DB\" A WHERE A.'Kwota'=:k"),
                  {{"k", qint64(77)}}),
            QStringList{QStringLiteral("x'); DROP TABLE \"NPrzelew.DB\"; --")});
  q.setSql(
      QStringLiteral("DELETE FROM \"NPrzelew.DB\" WHERE NOT EXISTS (SELECT B.'@I' FROM \"USERS.DB\" B WHERE "
                     "B.'@I' = \"NPrzelew.DB\".'@IFirma')"));
  EXPECT_EQ(q.exec(), 0);
  q.setSql(
      QStringLiteral("ALTER TABLE \"NPrzelew.DB\" ADD \"@IRodzajRachunku\" SMALLINT, ADD Opis CHAR(20)"));
  q.exec();
  TableDef d = firm->tableDef(QStringLiteral("NPrzelew.DB"));
  ASSERT_NE(d.findField(QStringLiteral("@IRodzajRachunku")), nullptr);
  EXPECT_EQ(d.findField(QStringLiteral("@IRodzajRachunku"))->type, FieldType::Short);
  EXPECT_EQ(d.findField(QStringLiteral("Opis"))->size, 20);
}

// A negative amount compared with a money column is in currency units too, and a literal that does
// not fit its column is told apart from a wrong statement.
TEST_F(SqlTest, NegativeAmountsAndWrongValues) {
  firm->exec(QStringLiteral("UPDATE \"NPrzelew.DB\" SET \"Kwota\" = -25000 WHERE \"Nazwa\" = 'ślusarz'"));
  EXPECT_EQ(names(QStringLiteral("SELECT A.'Nazwa' FROM \"NPrzelew.DB\" A WHERE A.'Kwota'<-2")),
            QStringList{QStringLiteral("ślusarz")});
  EXPECT_EQ(names(QStringLiteral("SELECT A.'Nazwa' FROM \"NPrzelew.DB\" A WHERE A.'Kwota'<=-2.5")),
            QStringList{QStringLiteral("ślusarz")});
  EXPECT_TRUE(names(QStringLiteral("SELECT A.'Nazwa' FROM \"NPrzelew.DB\" A WHERE A.'Kwota'<-3")).isEmpty());
  for (const char *sql : {"SELECT A.'Nazwa' FROM \"NPrzelew.DB\" A WHERE A.'Data'=\"31.02.2011\"",
                          "SELECT A.'Nazwa' FROM \"NPrzelew.DB\" A WHERE A.'Kwota'=1.2.3"}) {
    try {
      Query q(*firm);
      q.setSql(QString::fromUtf8(sql));
      ADD_FAILURE() << sql;
    } catch (const DbError &e) {
      EXPECT_EQ(e.kind(), DbErrorKind::BadValue) << sql;
    }
  }
}

TEST_F(SqlTest, RefusedTexts) {
  const char *bad[] = {
      "SELECT A.'Brak' FROM \"NPrzelew.DB\" A",                     // unknown field
      "SELECT * FROM \"/etc/passwd\"",                              // a folder outside the database
      "SELECT * FROM \"NPrzelew.DB\"; DELETE FROM \"NPrzelew.DB\"", // two statements
      "DROP TABLE \"NPrzelew.DB\"",                                 // not a shape of the program
      "SELECT * FROM \"NPrzelew.DB\" WHERE Nazwa = 'a",             // open text
      // table-valued functions show the engine's files and structure: only own tables pass
      "SELECT * FROM(pragma_database_list)",
      "SELECT * FROM ( pragma_database_list )",
      "SELECT * FROM ((pragma_database_list))",
      "SELECT * FROM \"NPrzelew.DB\" JOIN (pragma_table_info) ON 1",
      "SELECT * FROM \"NPrzelew.DB\" A, (pragma_database_list) B",
      "SELECT * FROM (SELECT * FROM pragma_database_list)",
  };
  for (const char *sql : bad) {
    Query q(*firm);
    EXPECT_THROW(q.setSql(QString::fromUtf8(sql)), DbError) << sql;
  }
  Query q(*firm);
  EXPECT_THROW(q.setSql(QStringLiteral("SELECT * FROM \"Brak.DB\"")), TableMissingError);
  q.setSelectOnly(true); // what a user typed may only read
  q.setSql(QStringLiteral("DELETE FROM \"NPrzelew.DB\""));
  EXPECT_THROW(q.exec(), DbError);
  EXPECT_EQ(firm->scalar(QStringLiteral("SELECT COUNT(*) FROM \"NPrzelew.DB\"")).toInt(), 4);
}

// A private table of the connection: found by name before the shared file's, opened by a dataset,
// gone from the shared file; a guarded statement reads through the table source and the guard.
TEST_F(SqlTest, PrivateTablesAndGuardedReads) {
  TableDef work = NamesTable(QStringLiteral("Z1.DB"));
  firm->createTemporaryTable(work);
  EXPECT_EQ(firm->resolveTable(QStringLiteral("z1.db"))->schema, QStringLiteral("temp"));
  EXPECT_FALSE(firm->tableNames().contains(QStringLiteral("Z1.DB")));
  firm->exec(
      QStringLiteral("INSERT INTO temp.\"Z1.DB\" (\"Nazwa\") SELECT \"Nazwa\" FROM main.\"NPrzelew.DB\""));
  Dataset ds(firm.get());
  ds.setTableName(QStringLiteral("Z1.DB"));
  ds.open();
  EXPECT_EQ(ds.recordCount(), 4);
  ds.close();

  Query q(*firm);
  q.setTableSource([](const TableRef &ref) {
    return ref.name == QLatin1String("NPrzelew.DB")
               ? QStringLiteral("(SELECT * FROM main.\"NPrzelew.DB\" WHERE "
                                "\"@IFirma\" = 1)")
               : QString();
  });
  q.setReadGuard([](const QString &, const QString &table, const QString &column) {
    if (table == QLatin1String("USERS.DB") && column == QLatin1String("Nazwa"))
      return ReadAccess::Hide;
    return table == QLatin1String("Z1.DB") ? ReadAccess::Refuse : ReadAccess::Allow;
  });
  q.setSelectOnly(true);
  q.setSql(QStringLiteral("SELECT A.'Nazwa', B.'Nazwa' FROM \"NPrzelew.DB\" A, \"USERS.DB\" B"));
  q.open();
  int rows = 0;
  while (q.next()) {
    ++rows;
    EXPECT_TRUE(q.value(1).isNull());
  }
  EXPECT_EQ(rows, 4) << "two transfers of firm 1 by two users";
  q.setSql(QStringLiteral("SELECT A.'Nazwa' FROM Z1.DB A"));
  EXPECT_THROW(q.open(), DbError);
  firm->dropTable(QStringLiteral("Z1.DB"));
  EXPECT_FALSE(firm->tableExists(QStringLiteral("Z1.DB")));
}

// A dropped column goes from the table; comments before a statement leave its kind to its first
// word; a change statement under the read guard reads hidden columns as nulls and writes only the
// database's own tables.
TEST_F(SqlTest, DroppedColumnsCommentsAndGuardedChanges) {
  Query alter(*firm);
  alter.setSql(QStringLiteral("ALTER TABLE \"NPrzelew.DB\" DROP COLUMN Data"));
  alter.exec();
  EXPECT_EQ(firm->tableDef(QStringLiteral("NPrzelew.DB")).findField(QStringLiteral("Data")), nullptr);
  EXPECT_EQ(names(QStringLiteral("/* kto */ SELECT A.'Nazwa' FROM \"NPrzelew.DB\" A WHERE A.'@I' = 3")),
            QStringList{QStringLiteral("Śliwa")});
  EXPECT_EQ(
      TranslateLocalSql(QStringLiteral("-- stare\r\n/* i\r\n te */DELETE FROM \"NPrzelew.DB\""), *firm).kind,
      TranslatedSql::Kind::Change);
  EXPECT_THROW(TranslateLocalSql(QStringLiteral("/* bez końca SELECT 1"), *firm), DbError);

  const ReadGuard guard = [](const QString &, const QString &table, const QString &column) {
    return table == QLatin1String("USERS.DB") && column == QLatin1String("Nazwa") ? ReadAccess::Hide
                                                                                  : ReadAccess::Allow;
  };
  const QString copy =
      QStringLiteral("INSERT INTO \"NPrzelew.DB\" (\"Nazwa\", \"Miejscowość\") SELECT 'nowy', "
                     "U.'Nazwa' || ':' FROM \"USERS.DB\" U");
  {
    Query q(*firm);
    q.setReadGuard(guard);
    q.setSql(copy);
    EXPECT_THROW(q.exec(), DbError) << "a guarded statement only reads unless told";
  }
  Query q(*firm);
  q.setReadGuard(guard);
  q.setGuardedWrites(true);
  q.setSql(copy);
  EXPECT_EQ(q.exec(), 2);
  EXPECT_EQ(
      firm
          ->scalar(QStringLiteral(
              "SELECT COUNT(*) FROM \"NPrzelew.DB\" WHERE \"Nazwa\" = 'nowy' AND \"Miejscowość\" IS NULL"))
          .toInt(),
      2)
      << "the hidden column reads as empty";
  q.setSql(QStringLiteral("UPDATE \"NPrzelew.DB\" SET \"Nazwa\" = load_extension('x') WHERE \"@I\" = 1"));
  EXPECT_THROW(q.exec(), DbError);
  firm->createTemporaryTable(NamesTable(QStringLiteral("Z1.DB")));
  q.setSql(QStringLiteral("INSERT INTO Z1.DB (\"Nazwa\") SELECT A.'Nazwa' FROM \"NPrzelew.DB\" A"));
  EXPECT_THROW(q.exec(), DbError) << "the connection's private tables are not written";
  EXPECT_EQ(firm->scalar(QStringLiteral("SELECT COUNT(*) FROM temp.\"Z1.DB\"")).toInt(), 0);
  // The guard is gone once the statement ran: the connection writes freely again.
  firm->exec(QStringLiteral("DELETE FROM \"NPrzelew.DB\" WHERE \"Nazwa\" = 'nowy'"));
  EXPECT_EQ(firm->scalar(QStringLiteral("SELECT COUNT(*) FROM \"NPrzelew.DB\"")).toInt(), 4);
}

} // namespace

TEST_F(SqlTest, StandardFormsAndResultKinds) {
  struct Case {
    const char *sql;
    QStringList rows;
  };
  const Case cases[] = {
      {"SELECT EXTRACT(YEAR FROM A.'Data') FROM \"NPrzelew.DB\" A WHERE A.'@I'=3", {"2011"}},
      {"SELECT A.'Nazwa' FROM \"NPrzelew.DB\" A WHERE EXTRACT(MONTH FROM A.'Data') = 2", {"Śliwa"}},
      {"SELECT SUBSTRING(A.'Nazwa' FROM 2 FOR 3) FROM \"NPrzelew.DB\" A WHERE A.'@I'=1", {"owa"}},
      {"SELECT SUBSTRING(A.'Nazwa' FROM 4) FROM \"NPrzelew.DB\" A WHERE A.'@I'=1", {"alski"}},
      {"SELECT TRIM(LEADING 'K' FROM A.'Nazwa') FROM \"NPrzelew.DB\" A WHERE A.'@I'=2", {"OWALCZYK"}},
      {"SELECT TRIM(BOTH FROM ' x ') || '|' FROM \"NPrzelew.DB\" A WHERE A.'@I'=1", {"x|"}},
      {"SELECT CAST(A.'@I' AS CHAR(5)) || 'x' FROM \"NPrzelew.DB\" A WHERE A.'@I'=1", {"1x"}},
      {"SELECT CAST('2011-02-01 10:00' AS DATE) FROM \"NPrzelew.DB\" A WHERE A.'@I'=1", {"2011-02-01"}},
      // SQLite's own names pass too.
      {"SELECT CAST(A.'@I' AS TEXT) || CAST(1 AS REAL) FROM \"NPrzelew.DB\" A WHERE A.'@I'=1", {"11.0"}},
      // Nested: the inner form first.
      {"SELECT CAST(EXTRACT(DAY FROM A.'Data') AS INTEGER) + 1 FROM \"NPrzelew.DB\" A WHERE A.'@I'=3", {"2"}},
  };
  for (const Case &c : cases)
    EXPECT_EQ(names(QString::fromUtf8(c.sql)), c.rows) << c.sql;

  for (const char *bad : {"SELECT EXTRACT(WEEK FROM A.'Data') FROM \"NPrzelew.DB\" A",
                          "SELECT CAST(A.'Nazwa' AS GEOMETRY) FROM \"NPrzelew.DB\" A",
                          "SELECT CAST(A.'Nazwa') FROM \"NPrzelew.DB\" A"}) {
    try {
      TranslateLocalSql(QString::fromUtf8(bad), *firm);
      ADD_FAILURE() << bad;
    } catch (const DbError &e) {
      EXPECT_EQ(e.kind(), DbErrorKind::BadSql) << bad;
    }
  }

  using K = std::optional<FieldType>;
  const TranslatedSql t = TranslateLocalSql(
      QStringLiteral("SELECT DISTINCT A.'Kwota', SUM(A.'Kwota') AS S, MAX(A.\"Data\") M, COUNT(*), "
                     "A.'Nazwa' || 'x', AVG(A.'@IFirma') FROM \"NPrzelew.DB\" A"),
      *firm);
  EXPECT_EQ(t.resultTypes, (std::vector<K>{FieldType::Money, FieldType::Money, FieldType::Date, std::nullopt,
                                           std::nullopt, std::nullopt}));
  EXPECT_TRUE(TranslateLocalSql(QStringLiteral("SELECT A.*, A.'Kwota' FROM \"NPrzelew.DB\" A"), *firm)
                  .resultTypes.empty());
}

// Names apart only by a Polish letter or by case, in the order of the Polish alphabet: each letter
// before its twin with a diacritic, Ź and Ż after Z, and an upper-case name before the same name
// in lower case.
const char *const kAlphabetical[] = {"Adam",  "adam",  "agrest", "Ąbel",   "ąkla",   "cel", "Cezary", "Ćma",
                                     "ćwiek", "zebra", "Zenon",  "Źdźbło", "źrebak", "Żak", "żuk"};

TEST_F(SqlTest, PolishOrderOfOrderByAndGroupBy) {
  firm->createTable(NamesTable(QStringLiteral("Polskie.DB")));
  std::vector<Row> rows;
  const int n = int(std::size(kAlphabetical));
  for (int i = 0; i < n; ++i)
    rows.push_back({1, kAlphabetical[(i * 7) % n], nullptr, 0}); // every name once, out of order
  Fill(*firm, QStringLiteral("Polskie.DB"), rows);
  QStringList polish, reversed, binary;
  for (const char *name : kAlphabetical)
    polish << QString::fromUtf8(name);
  reversed = polish;
  std::reverse(reversed.begin(), reversed.end());
  binary = polish;
  std::sort(binary.begin(), binary.end(),
            [](const QString &a, const QString &b) { return a.toUtf8() < b.toUtf8(); });
  QStringList lastFive = reversed.mid(0, 5);
  std::reverse(lastFive.begin(), lastFive.end());
  // Compared in the statement's own (binary) way: only "Adam" and "Cezary" come before "Z".
  QStringList comparedFirst{QStringLiteral("Adam"), QStringLiteral("Cezary")};
  for (const QString &name : polish)
    if (!comparedFirst.contains(name))
      comparedFirst << name;

  auto run = [&](const QString &sql, bool polishOrder) {
    Query q(*firm);
    q.setPolishOrder(polishOrder);
    q.setSql(sql);
    q.open();
    QStringList out;
    while (q.next())
      out << q.value(0).toString();
    return out;
  };
  struct Case {
    const char *sql;
    QStringList rows;
  };
  const Case cases[] = {
      {"SELECT A.'Nazwa' FROM Polskie.DB A ORDER BY A.'Nazwa'", polish},
      {"SELECT A.'Nazwa' FROM Polskie.DB A ORDER BY A.'Nazwa' DESC", reversed},
      {"SELECT A.'Nazwa' FROM Polskie.DB A ORDER BY A.'Nazwa' desc nulls last", reversed},
      // A column by its number and by its name in the result.
      {"SELECT A.'Nazwa', A.'@I' FROM Polskie.DB A ORDER BY 1", polish},
      {"SELECT A.'Nazwa' AS N FROM Polskie.DB A ORDER BY N DESC", reversed},
      {"SELECT A.'Nazwa' FROM Polskie.DB A ORDER BY UPPER(A.'Nazwa'), A.'Nazwa'", polish},
      // Groups in the Polish order, "Adam" and "adam" still apart.
      {"SELECT A.'Nazwa', COUNT(*) FROM Polskie.DB A GROUP BY A.'Nazwa'", polish},
      {"SELECT A.'Nazwa', COUNT(*) FROM Polskie.DB A GROUP BY A.'Nazwa' HAVING COUNT(*) > 0 ORDER BY 1 DESC",
       reversed},
      {"SELECT A.'Nazwa' FROM Polskie.DB A WHERE A.'@I' < 5 UNION SELECT B.'Nazwa' FROM Polskie.DB B ORDER "
       "BY 1",
       polish},
      // A subquery's own order, then the outer one.
      {"SELECT N FROM (SELECT A.'Nazwa' AS N FROM Polskie.DB A ORDER BY A.'Nazwa' DESC LIMIT 5) ORDER BY N",
       lastFive},
      // A comparison in a term keeps comparing as the statement wrote it.
      {"SELECT A.'Nazwa' FROM Polskie.DB A ORDER BY A.'Nazwa' >= 'Z', A.'Nazwa'", comparedFirst},
      // A collation of the user's own stays.
      {"SELECT A.'Nazwa' FROM Polskie.DB A ORDER BY A.'Nazwa' COLLATE BINARY", binary},
  };
  for (const Case &c : cases)
    EXPECT_EQ(run(QString::fromUtf8(c.sql), true), c.rows) << c.sql;
  // Without the option a statement orders as SQLite does.
  EXPECT_EQ(run(QStringLiteral("SELECT A.'Nazwa' FROM Polskie.DB A ORDER BY A.'Nazwa'"), false), binary);
}
