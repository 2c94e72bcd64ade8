// The SQL reports over a firm with transfers and contractors: definition files as written by hand,
// the run of a SELECT joining a common table, the refusal of whatever is not one read-only SELECT
// (in service mode too), the rights of the user's group, and the ORDER BY of a title click.

#include "data/przdm_fixture.h"

#include "data/rdm.h"
#include "foundation/codepage.h"
#include "foundation/progvars.h"
#include "platform/db_errors.h"
#include "platform/error.h"
#include "reports/zest_sql.h"

#include <QFile>
#include <QTemporaryDir>

#include <functional>

namespace dz::test {
namespace {

class ZestSqlTest : public PrzdmTest {
protected:
  void SetUp() override {
    PrzdmTest::SetUp();
    for (int i = 0; i < 6; ++i)
      Post({{"Nazwa odbiorcy 1", i % 2 ? u("Żółw i Spółka") : u("Abecadło")},
            {"Kwota", QVariant::fromValue<qint64>((i + 1) * 1234500)}});
    Insert({{"Skrot", u("PIERWSZY")}});
    Insert({{"Skrot", u("DRUGI")}});
  }
  void TearDown() override {
    query.reset();
    PrzdmTest::TearDown();
  }
  ZestSqlQuery &Query() {
    if (!query)
      query = std::make_unique<ZestSqlQuery>(Db(QStringLiteral("DANE.1")), 1);
    return *query;
  }
  QString Prepared(const QString &text) {
    return ResolveBinNames(DefinitionStatement({text}), Vars().MainDir);
  }
  // The message a statement gets, empty when it ran.
  QString Refusal(const QString &text, bool serviceMode) {
    const QString refused = ServiceModeRefusal(text, serviceMode);
    if (!refused.isEmpty())
      return refused;
    try {
      Query().Open(Prepared(text));
    } catch (const DbError &e) {
      return e.text();
    } catch (const Error &e) {
      return e.text();
    }
    return {};
  }
  int Rows(const QString &text) {
    Dataset &d = Query().Open(Prepared(text));
    int n = 0;
    for (d.first(); !d.eof(); d.next())
      ++n;
    return n;
  }
  std::unique_ptr<ZestSqlQuery> query;
};

TEST_F(ZestSqlTest, DefinitionFilesKeepCodePageLinesAndComments) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("zest.sql"));
  const QStringList lines{u("; odbiorcy z kwotą"), u("SELECT A.\"Nazwa odbiorcy 1\""), QString(),
                          u("FROM NPrzelew.DB A"), u(";WHERE A.\"Kwota\" > 0")};
  WriteSqlDefinition(path, lines);
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray bytes = file.readAll();
  EXPECT_TRUE(bytes.startsWith(ToCp1250(u("; odbiorcy z kwotą\r\nSELECT"))));
  EXPECT_TRUE(bytes.endsWith("> 0\r\n"));
  EXPECT_EQ(ReadSqlDefinition(path), lines);
  EXPECT_EQ(DefinitionStatement(lines), u("SELECT A.\"Nazwa odbiorcy 1\"\r\nFROM NPrzelew.DB A\r\n"));
  try {
    ReadSqlDefinition(dir.filePath(QStringLiteral("brak.sql")));
    ADD_FAILURE() << "a missing file reads";
  } catch (const Error &e) {
    EXPECT_FALSE(e.text().isEmpty());
  }
}

TEST_F(ZestSqlTest, ASelectJoiningACommonTableShowsTypedRows) {
  EXPECT_EQ(ResolveBinNames(u("FROM {BIN}FIRM.DB B, {BIN}USERS.DB\r\nWHERE"), u("/d")),
            u("FROM \"/d\\BIN\\FIRM.DB\" B, \"/d\\BIN\\USERS.DB\"\r\nWHERE"));
  Dataset &d =
      Query().Open(Prepared(u("SELECT A.\"Nazwa odbiorcy 1\", A.\"Kwota\", B.\"Nazwa 1\" FROM NPrzelew.DB "
                              "A, {BIN}FIRM.DB B WHERE B.\"@I\" = 1 ORDER BY A.\"Kwota\" DESC")));
  ASSERT_EQ(d.fieldCount(), 3);
  EXPECT_EQ(d.field(1).type(), FieldType::Money);
  d.first();
  EXPECT_EQ(d.field(0).asString(), u("Żółw i Spółka"));
  EXPECT_EQ(d.field(1).asMoneyUnits(), 6 * 1234500);
  EXPECT_TRUE(d.field(2).asString().startsWith(u("Przedsiębiorstwo")));
  EXPECT_TRUE(d.readOnly());

  // Sums and extremes of amounts stay amounts; a count stays a number.
  Dataset &s =
      Query().Open(Prepared(u("SELECT A.\"Nazwa odbiorcy 1\", SUM(A.\"Kwota\") AS Razem, AVG(A.\"Kwota\"), "
                              "COUNT(*) FROM NPrzelew.DB A GROUP BY A.\"Nazwa odbiorcy 1\"")));
  EXPECT_EQ(s.field(1).type(), FieldType::Money);
  EXPECT_EQ(s.field(2).type(), FieldType::Money);
  s.first();
  EXPECT_EQ(s.field(0).asString(), u("Abecadło"));
  EXPECT_EQ(s.field(1).asMoneyUnits(), (1 + 3 + 5) * 1234500);
  EXPECT_EQ(s.field(2).asMoneyUnits(), 3 * 1234500);
  EXPECT_EQ(s.field(3).asInteger(), 3);
}

TEST_F(ZestSqlTest, OnlyOneReadOnlySelectRunsInEveryMode) {
  const QString dir = QDir::tempPath();
  struct Case {
    const char *sql;
    bool serviceMode;
    const char *message; // the beginning of the message; empty: runs
  };
  const Case cases[] = {
      {"DROP TABLE NPrzelew.DB", false, "Polecenie DROP może być wykorzystywane tylko w trybie serwisowym"},
      {"update NPrzelew.DB SET Kwota = 0", false, "Polecenie UPDATE może być wykorzystywane"},
      {"-- komentarz\r\nDELETE FROM NPrzelew.DB", false, "Polecenie DELETE"},
      {"PRAGMA writable_schema = 1", false, "Błąd wyrażenia SQL"},
      {"ATTACH 'x.db' AS y", false, "Błąd wyrażenia SQL"},
      {"REPLACE INTO NPrzelew.DB (Kwota) VALUES (1)", false, "Błąd wyrażenia SQL"},
      {"SELECT * FROM NPrzelew.DB; DELETE FROM NPrzelew.DB", false, "Błąd wyrażenia SQL"},
      {"SELECT * FROM pragma_database_list", false, ""},
      {"SELECT * FROM NPrzelew.DB WHERE EXISTS (SELECT 1 FROM pragma_database_list)", false, ""},
      {"SELECT * FROM \"TMP/FIRM.DB\"", false, "Błąd wyrażenia SQL: niedostępny katalog"},
      {"UPDATE NPrzelew.DB SET Kwota = 0", true, "Błąd wyrażenia SQL"},
      {"DELETE FROM NPrzelew.DB", true, "Błąd wyrażenia SQL"},
      {"SELECT A.\"Kwota\" AS UPDATED FROM NPrzelew.DB A", false, nullptr},
      // The connection's own result table (it exists now) is nobody's report.
      {"SELECT * FROM ZSQL1.DB", false, "Błąd wyrażenia SQL"},
  };
  const QVariant sum = Firm(u("SELECT SUM(\"Kwota\") FROM \"NPrzelew.DB\""));
  for (const Case &c : cases) {
    QString sql = u(c.sql);
    sql.replace(QStringLiteral("TMP"), dir);
    const QString got = Refusal(sql, c.serviceMode);
    if (c.message == nullptr)
      EXPECT_EQ(got, QString()) << c.sql;
    else if (*c.message == 0)
      EXPECT_FALSE(got.isEmpty()) << c.sql; // a table name the database does not know
    else
      EXPECT_TRUE(got.startsWith(u(c.message))) << c.sql << " -> " << got.toStdString();
    EXPECT_EQ(Transfers(), 6) << c.sql;
    EXPECT_EQ(Firm(u("SELECT SUM(\"Kwota\") FROM \"NPrzelew.DB\"")), sum) << c.sql;
  }
  EXPECT_EQ(Firm(u("PRAGMA writable_schema")).toInt(), 0);
  // The users' password verifiers read as empty.
  Exec("BIN", "UPDATE \"USERS.DB\" SET \"Haslo\" = 'pbkdf2-sha256$1000$c29s$aGFzaA=='");
  Dataset &users = Query().Open(Prepared(u("SELECT U.\"Nazwa\", U.\"Haslo\" FROM {BIN}USERS.DB U")));
  ASSERT_FALSE(users.isEmpty());
  for (users.first(); !users.eof(); users.next())
    EXPECT_TRUE(users.field(1).isNull());
}

// In service mode an administrator's change statement runs in one transaction: a failure or a
// break leaves every row as it was. Everybody else keeps the refusal.
TEST_F(ZestSqlTest, ChangeStatementsRunForAnAdministratorInServiceModeWhole) {
  const struct {
    bool serviceMode, admin, may;
  } who[] = {{true, true, true}, {true, false, false}, {false, true, false}, {false, false, false}};
  for (const auto &w : who)
    EXPECT_EQ(MayRunChangeStatements(w.serviceMode, w.admin), w.may) << w.serviceMode << w.admin;
  const QString update = u("UPDATE NPrzelew.DB SET Kwota = 100");
  EXPECT_EQ(ServiceModeRefusal(update, false),
            u("Polecenie UPDATE może być wykorzystywane tylko w trybie serwisowym"));
  EXPECT_EQ(ServiceModeRefusal(update, true), QString());
  EXPECT_TRUE(IsChangeStatement(update));
  EXPECT_FALSE(IsChangeStatement(u("SELECT A.\"Kwota\" AS UPDATED FROM NPrzelew.DB A")));
  EXPECT_TRUE(ChangeConfirmationText(update + u("\r\n")).endsWith(u("\r\n\r\n") + update));

  const QVariant sum = Firm(u("SELECT SUM(\"Kwota\") FROM \"NPrzelew.DB\""));
  // The second row's key is taken by the first: the rows changed before it come back.
  EXPECT_THROW(Query().Execute(Prepared(u("UPDATE NPrzelew.DB SET \"@I\" = 1, Kwota = 0"))), DbError);
  EXPECT_EQ(Firm(u("SELECT SUM(\"Kwota\") FROM \"NPrzelew.DB\"")), sum);
  // A break in the middle: nothing changed.
  int asked = 0;
  Query().BreakCheck = [&asked] { return ++asked > 3; };
  EXPECT_THROW(Query().Execute(Prepared(u("UPDATE NPrzelew.DB SET Kwota = (SELECT COUNT(*) FROM NPrzelew.DB "
                                          "A, NPrzelew.DB B, NPrzelew.DB C, NPrzelew.DB D, NPrzelew.DB E, "
                                          "NPrzelew.DB F, NPrzelew.DB G, NPrzelew.DB H, NPrzelew.DB I, "
                                          "NPrzelew.DB J, NPrzelew.DB K, NPrzelew.DB L, NPrzelew.DB M)"))),
               Abort);
  EXPECT_EQ(Firm(u("SELECT SUM(\"Kwota\") FROM \"NPrzelew.DB\"")), sum);
  Query().BreakCheck = nullptr;
  EXPECT_EQ(Query().Execute(Prepared(update)), 6);
  EXPECT_EQ(Firm(u("SELECT SUM(\"Kwota\") FROM \"NPrzelew.DB\"")).toLongLong(), 6 * 1000000);
  EXPECT_EQ(Transfers(), 6);
}

// A change statement reads as a SELECT of a definition reads (no password verifier, no refused
// function), leaves the fields of the program's own tables alone, and a comment before any
// statement leaves its kind to its first word.
TEST_F(ZestSqlTest, ChangeStatementsReadAsASelectAndKeepTheProgramsTables) {
  Exec("BIN", "UPDATE \"USERS.DB\" SET \"Haslo\" = 'pbkdf2-sha256$1000$c29s$aGFzaA=='");
  EXPECT_NO_THROW(
      Query().Execute(Prepared(u("INSERT INTO NPrzelew.DB (\"Nazwa odbiorcy 1\") SELECT U.\"Nazwa\" "
                                 "|| ':' || U.\"Haslo\" FROM {BIN}USERS.DB U"))));
  EXPECT_EQ(
      Firm(u("SELECT COUNT(*) FROM \"NPrzelew.DB\" WHERE \"Nazwa odbiorcy 1\" LIKE '%pbkdf2%'")).toInt(), 0);
  const QVariant sum = Firm(u("SELECT SUM(\"Kwota\") FROM \"NPrzelew.DB\""));
  EXPECT_THROW(Query().Execute(Prepared(u("UPDATE NPrzelew.DB SET Kwota = load_extension('x')"))), DbError);
  EXPECT_EQ(Firm(u("SELECT SUM(\"Kwota\") FROM \"NPrzelew.DB\"")), sum);

  try {
    Query().Execute(Prepared(u("ALTER TABLE \"NPrzelew.DB\" DROP COLUMN Kwota")));
    ADD_FAILURE() << "the transfers' amounts were dropped";
  } catch (const DbError &e) {
    EXPECT_EQ(e.text(), u("Zbiór NPRZELEW.DB jest zbiorem programu: jego pól nie można usuwać ani zmieniać"));
  }
  EXPECT_EQ(Firm(u("SELECT SUM(\"Kwota\") FROM \"NPrzelew.DB\"")), sum);

  const QString select = u("/* kwoty */\r\nSELECT A.\"Kwota\" FROM NPrzelew.DB A");
  const QString remove = u("-- stare\r\n/* bez kwoty */ DELETE FROM NPrzelew.DB WHERE Kwota = 0");
  EXPECT_EQ(StatementWord(select), u("SELECT"));
  EXPECT_FALSE(IsChangeStatement(select));
  EXPECT_EQ(Rows(select), Transfers());
  EXPECT_TRUE(IsChangeStatement(remove));
  EXPECT_EQ(ServiceModeRefusal(remove, false),
            u("Polecenie DELETE może być wykorzystywane tylko w trybie serwisowym"));
  EXPECT_NO_THROW(Query().Execute(Prepared(remove)));
  EXPECT_EQ(Firm(u("SELECT SUM(\"Kwota\") FROM \"NPrzelew.DB\"")), sum);
}

// A SELECT can be broken, and neither one long value nor a long result takes the memory: each ends
// with its own message and the connection keeps its usual bounds.
TEST_F(ZestSqlTest, ASelectIsBreakableAndBounded) {
  int asked = 0;
  Query().BreakCheck = [&asked] { return ++asked > 3; };
  EXPECT_THROW(Query().Open(Prepared(u("SELECT COUNT(*) FROM NPrzelew.DB A, NPrzelew.DB B, NPrzelew.DB C, "
                                       "NPrzelew.DB D, NPrzelew.DB E, NPrzelew.DB F, NPrzelew.DB G, "
                                       "NPrzelew.DB H, NPrzelew.DB I, NPrzelew.DB J, NPrzelew.DB K, "
                                       "NPrzelew.DB L, NPrzelew.DB M"))),
               Abort);
  EXPECT_GT(asked, 3);
  Query().BreakCheck = nullptr;

  const auto message = [this](const QString &sql) {
    try {
      Query().Open(Prepared(sql));
    } catch (const Error &e) {
      return e.text();
    }
    return QString();
  };
  EXPECT_EQ(message(u("SELECT zeroblob(900000000)")), u("Wartość w wyniku przekracza 16 MB"));
  Query().ResultLimit = 1024 * 1024;
  EXPECT_EQ(message(u("SELECT A.\"Kwota\", hex(zeroblob(4000)) FROM NPrzelew.DB A, NPrzelew.DB B, "
                      "NPrzelew.DB C")),
            u("Wynik zapytania przekracza 1 MB"));
  // Passed already by a sorted statement's first rows; the private store's own bound comes back.
  const qint64 pagesBefore = Firm(u("PRAGMA temp.max_page_count")).toLongLong();
  EXPECT_EQ(message(u("SELECT A.\"Kwota\", hex(zeroblob(4000)) FROM NPrzelew.DB A, NPrzelew.DB B, "
                      "NPrzelew.DB C ORDER BY A.\"Kwota\"")),
            u("Wynik zapytania przekracza 1 MB"));
  EXPECT_EQ(Firm(u("PRAGMA temp.max_page_count")).toLongLong(), pagesBefore);
  // A result within the bounds, and the connection's own limits as before.
  EXPECT_EQ(Rows(u("SELECT A.\"Kwota\", hex(zeroblob(4000)) FROM NPrzelew.DB A")), 6);
  EXPECT_EQ(Firm(u("SELECT length(zeroblob(20000000))")).toLongLong(), 20000000);
}

TEST_F(ZestSqlTest, AGroupWithoutRightsOnContractorsReadsNone) {
  const QString sql = u("SELECT K.\"Skrot\" FROM Kontrah.DB K");
  EXPECT_EQ(Rows(sql), 2);
  Exec("BIN", "INSERT INTO \"RIGHTS.DB\" (\"@I\", \"NAZWA\") VALUES (7, 'Goście')");
  Exec("BIN", "INSERT INTO \"TBRIGHTS.DB\" (\"@I_WZOR\", \"TABLENAME\", \"FILTR\", \"F\") "
              "VALUES (7, 'KONTRAHENCI', '[@I]<0', 2)");
  Exec("BIN", "UPDATE \"USERS.DB\" SET \"@IRights\" = 7 WHERE \"@I\" = 1");
  TRDM rdm;
  Query().RightsFilterOf = [&rdm](const QString &outName) {
    if (const auto group = rdm.GroupOfUser(1))
      if (const auto r = rdm.GroupTableRights(*group, outName))
        return r->filter;
    return QString();
  };
  EXPECT_EQ(Rows(sql), 0);
  EXPECT_EQ(Rows(u("SELECT A.\"Kwota\" FROM NPrzelew.DB A WHERE EXISTS (SELECT 1 FROM Kontrah.DB K)")), 0);
  EXPECT_EQ(Rows(u("SELECT A.\"Kwota\" FROM NPrzelew.DB A")), 6) << "transfers stay open";
}

TEST_F(ZestSqlTest, ATitleClickReplacesTheOrder) {
  struct Case {
    const char *sql;
    const char *column;
    bool descending;
    const char *result;
    bool unsortable;
  };
  const Case cases[] = {
      {"SELECT A.\"Nazwa\", A.\"Kwota\" FROM {BIN}FIRM.DB A\r\n", "Kwota", false,
       "SELECT A.\"Nazwa\", A.\"Kwota\" FROM {BIN}FIRM.DB A\r\n ORDER BY A.\"Kwota\"", false},
      {"SELECT A.\"Nazwa\", A.\"Kwota\" FROM X A\r\nORDER BY A.\"Nazwa\"\r\n", "Kwota", true,
       "SELECT A.\"Nazwa\", A.\"Kwota\" FROM X A\r\n\n ORDER BY A.\"Kwota\" DESC", false},
      {"SELECT SUM(A.'Kwota') AS Razem FROM X A\r\n", "Razem", false,
       "SELECT SUM(A.'Kwota') AS Razem FROM X A\r\n ORDER BY Razem", false},
      {"SELECT A.'Nazwa odbiorcy 1' FROM X A\r\n", "nazwa ODBIORCY 1", false,
       "SELECT A.'Nazwa odbiorcy 1' FROM X A\r\n ORDER BY A.'nazwa ODBIORCY 1'", false},
      {"SELECT Nazwa, Kwota FROM X\r\n", "Kwota", false, "SELECT Nazwa, Kwota FROM X\r\n ORDER BY Kwota",
       false},
      {"SELECT * FROM X\r\n", "Kwota", false, "SELECT * FROM X\r\n", true},
      {"SELECT * FROM X\r\n", "", false, "SELECT * FROM X\r\n", false},
  };
  for (const Case &c : cases) {
    bool unsortable = false;
    EXPECT_EQ(ApplyOrderBy(u(c.sql), u(c.column), c.descending, &unsortable), u(c.result)) << c.sql;
    EXPECT_EQ(unsortable, c.unsortable) << c.sql;
  }
  // Sorted through the engine both ways.
  auto first = [&](bool descending) {
    const QString sql = ApplyOrderBy(
        DefinitionStatement({u("SELECT A.\"Nazwa odbiorcy 1\", A.\"Kwota\""), u("FROM NPrzelew.DB A")}),
        u("Kwota"), descending, nullptr);
    Dataset &d = Query().Open(sql);
    d.first();
    return d.field(1).asMoneyUnits();
  };
  EXPECT_EQ(first(false), 1234500);
  EXPECT_EQ(first(true), 6 * 1234500);
}

// A result longer than its first screen: the rows past it come in slices or at once when
// something reads the result to its end, and stay one snapshot of the firm's data.
class ZestSqlLongResultTest : public ZestSqlTest {
protected:
  static constexpr int kRows = 3000;
  void SetUp() override {
    ZestSqlTest::SetUp();
    Firm(u("DELETE FROM main.\"NPrzelew.DB\""));
    Firm(u("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
           "INSERT INTO main.\"NPrzelew.DB\" (\"Kwota\", \"Nazwa odbiorcy 1\") SELECT i * 10000, 'Odbiorca ' "
           "|| i "
           "FROM n")
             .arg(kRows));
    ASSERT_EQ(Transfers(), kRows);
  }
  const QString kPlain = u("SELECT A.\"Kwota\", A.\"Nazwa odbiorcy 1\" FROM NPrzelew.DB A\r\n");
  const QString kSorted = kPlain + u("ORDER BY A.\"Kwota\" DESC\r\n");
  // The amounts as the dataset reads them from its first row on.
  static std::vector<qint64> Amounts(Dataset &d) {
    std::vector<qint64> out;
    for (d.first(); !d.eof(); d.next())
      out.push_back(d.field(0).asMoneyUnits());
    return out;
  }
};

TEST_F(ZestSqlLongResultTest, TheFirstScreenShowsBeforeTheRestIsCopiedInSlices) {
  for (const QString &sql : {kPlain, kSorted}) {
    Dataset &d = Query().Open(sql);
    EXPECT_FALSE(Query().CopyComplete());
    EXPECT_EQ(Query().RowCount(), kSqlFirstRows);
    d.first();
    EXPECT_EQ(d.field(0).asMoneyUnits(), sql == kSorted ? qint64(kRows) * 10000 : 10000);
    int slices = 0;
    while (Query().ContinueCopy(0))
      ++slices;
    EXPECT_GT(slices, 1) << "copied in slices";
    EXPECT_TRUE(Query().CopyComplete());
    EXPECT_EQ(Query().RowCount(), kRows);
    d.refresh();
    const std::vector<qint64> amounts = Amounts(d);
    ASSERT_EQ(amounts.size(), size_t(kRows));
    // Every row once, in the statement's order.
    for (int i = 0; i < kRows; ++i)
      EXPECT_EQ(amounts[i], qint64(sql == kSorted ? kRows - i : i + 1) * 10000) << i;
  }
  // The earlier results were cleared in those slices.
  EXPECT_EQ(Firm(u("SELECT COUNT(*) FROM temp.sqlite_master WHERE type = 'table'")).toInt(), 1);
}

TEST_F(ZestSqlLongResultTest, WhatReadsTheResultToItsEndSeesItWhole) {
  const std::vector<std::pair<const char *, std::function<qint64(Dataset &)>>> reads = {
      {"walk", [](Dataset &d) { return qint64(Amounts(d).size()); }},
      {"last",
       [](Dataset &d) {
         d.last();
         return d.field(0).asMoneyUnits() / 10000;
       }},
      {"count", [](Dataset &d) { return qint64(d.recordCount()); }},
      {"locate",
       [](Dataset &d) {
         return d.locate(u("Nazwa odbiorcy 1"), u("Odbiorca %1").arg(kRows)) ? qint64(kRows) : 0;
       }},
      {"view SQL",
       [this](Dataset &d) { return Firm(u("SELECT COUNT(*) FROM ") + d.viewSql().table).toLongLong(); }},
  };
  for (const auto &[name, read] : reads) {
    Dataset &d = Query().Open(kPlain);
    ASSERT_FALSE(Query().CopyComplete()) << name;
    EXPECT_EQ(read(d), kRows) << name;
    EXPECT_TRUE(Query().CopyComplete()) << name;
  }
}

TEST_F(ZestSqlLongResultTest, APostOfTheConnectionWaitsForTheWholeSnapshot) {
  Dataset &d = Query().Open(kPlain);
  ASSERT_FALSE(Query().CopyComplete());
  Post({{"Kwota", QVariant::fromValue<qint64>(999)}});
  EXPECT_TRUE(Query().CopyComplete());
  EXPECT_EQ(Transfers(), kRows + 1);
  EXPECT_EQ(Amounts(d).size(), size_t(kRows)) << "the row posted later is not in the result";
  EXPECT_EQ(Query().RowCount(), kRows);
}

// The sort of the whole result, run by an idle slice, asks the break check; and the engine's own
// temporary files of a statement are bounded as its result is, though its result is one row.
TEST_F(ZestSqlLongResultTest, ASliceIsBreakableAndTheEnginesTemporaryFilesBounded) {
  Dataset &d = Query().Open(kSorted);
  ASSERT_FALSE(Query().CopyComplete());
  int asked = 0;
  Query().BreakCheck = [&asked] { return ++asked > 0; };
  EXPECT_THROW(Query().ContinueCopy(8), Abort);
  Query().BreakCheck = nullptr;
  EXPECT_GT(asked, 0);
  EXPECT_TRUE(Query().CopyComplete());
  EXPECT_EQ(Query().RowCount(), 0);
  d.refresh();
  EXPECT_TRUE(d.isEmpty());

  Query().ResultLimit = 1024 * 1024;
  const QString distinct = u("SELECT COUNT(DISTINCT A.\"Nazwa odbiorcy 1\" || B.\"Nazwa odbiorcy 1\") "
                             "FROM NPrzelew.DB A, NPrzelew.DB B");
  try {
    Query().Open(distinct);
    ADD_FAILURE() << "the statement ran past its bound";
  } catch (const Error &e) {
    EXPECT_EQ(e.text(), u("Wynik zapytania przekracza 1 MB"));
  }
  EXPECT_EQ(Transfers(), kRows);
  // Within the bound the same kind of statement runs.
  Query().ResultLimit = kSqlResultLimit;
  Dataset &one = Query().Open(u("SELECT COUNT(DISTINCT A.\"Nazwa odbiorcy 1\") FROM NPrzelew.DB A"));
  one.first();
  EXPECT_EQ(one.field(0).asInteger(), kRows);
}

TEST_F(ZestSqlLongResultTest, ABreakWhileTheRestIsCopiedLeavesNoRows) {
  Dataset &d = Query().Open(kSorted);
  Query().BreakCheck = [] { return true; };
  EXPECT_THROW(d.last(), Abort);
  Query().BreakCheck = nullptr;
  EXPECT_TRUE(Query().CopyComplete());
  EXPECT_EQ(Query().RowCount(), 0);
  d.refresh();
  EXPECT_TRUE(d.isEmpty());
  // The next run is whole again.
  EXPECT_EQ(Rows(kPlain), kRows);
}

} // namespace
} // namespace dz::test
