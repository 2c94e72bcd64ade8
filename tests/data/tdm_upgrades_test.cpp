// Structure and one-time data upgrades of the central tables: an older database is brought up to
// date in place while its tables open, each one-time upgrade runs once per firm (or database) and
// is marked only after it succeeded, and a table another user holds stops the open with his name.

#include "tdm_fixture.h"

#include "foundation/settings.h"
#include "platform/error.h"

namespace dz::test {
namespace {

// Each test prepares a table in the database made by SetUp, often with MakeOlder, then opens it
// through the TDM module and reads the outcome back with SQL, so what is checked is the stored
// data and not the module's own view of it. BIN holds the live tables and DB/BIN their templates,
// and many upgrades are expected in both. Rows and settings have to be in place before EnsureOpen,
// because the upgrade runs inside that call. To see whether an upgrade repeats, a test closes the
// table, changes some data and opens it again. The last test needs no database and checks only the
// generated column clauses.
class UpgradeTest : public TdmTest {
protected:
  void SetUp() override {
    TdmTest::SetUp();
    MakeDatabase();
    Vars().FirmNo = 1;
    Vars().FirmDir = Path("DANE.1");
  }
  // Replaces a table of a folder with the older structure.
  void MakeOlder(const QString &relative, const QString &table, const QStringList &missing) {
    // Dropping the table discards its rows too, so a test inserts its data after this call. The
    // columns named in missing are the ones the upgrade has to bring back.
    Database &db = Tdb(relative);
    db.dropTable(table);
    db.createTable(OlderTable(table, missing));
  }
  bool Mark(const QString &section, const QString &key) {
    // The default is false, so a mark that was never written reads the same as one that is not
    // set.
    return settings.ReadProgramBool(section, key, false);
  }
};

const QStringList kNewAccountColumns = {"KontoMoznaZmieniac", "DivideIntoUsers", "KontoStatus", "@IWaluta",
                                        QStringLiteral("@WypłatyBezAdresów")};

TEST_F(UpgradeTest, OlderBankAccountsAreUpgradedInPlaceOnce) {
  for (const char *folder : {"BIN", "DB/BIN"})
    MakeOlder(QString::fromLatin1(folder), "BANKACC.DB", kNewAccountColumns);
  Exec("BIN", "INSERT INTO \"BANKACC.DB\" (\"@IFirma\", \"Nazwa\", \"Konto\") VALUES "
              "(1, 'Główny', '1'), (1, 'Pomocn.', '2'), (2, 'Inny', '3')");
  // The home currency is expected to be the row with NAZWA_NUM 0, here @I 3. It is inserted
  // second, so code that simply took the first row would give 4 and fail the check below.
  Exec("BIN", "DELETE FROM \"WALUTY.DB\"");
  Exec("BIN", "INSERT INTO \"WALUTY.DB\" (\"@I\", \"NAZWA_NUM\") VALUES (4, 5), (3, 0)");

  TDM &m = Dm();
  m.BankAccT.EnsureOpen();
  for (const char *folder : {"BIN", "DB/BIN"})
    for (const QString &c : kNewAccountColumns)
      EXPECT_TRUE(Columns(QString::fromLatin1(folder), "BANKACC.DB").contains(c))
          << folder << " " << c.toStdString();
  // The count of 3 includes the row of firm 2, although firm 1 is the current one: the new columns
  // are filled for the whole table. KontoStatus is the exception and stays NULL.
  EXPECT_EQ(Scalar("BIN", "SELECT COUNT(*) FROM \"BANKACC.DB\" WHERE \"KontoMoznaZmieniac\" = 0 AND "
                          "\"DivideIntoUsers\" = 0 AND \"KontoStatus\" IS NULL AND \"@IWaluta\" = 3 AND "
                          "\"@WypłatyBezAdresów\" = 0")
                .toInt(),
            3);
  EXPECT_TRUE(Mark("Firma_1", "ChkBAccIWaluta"));
  // The template stays empty.
  EXPECT_EQ(Scalar("DB/BIN", "SELECT COUNT(*) FROM \"BANKACC.DB\"").toInt(), 0);

  // A second open repeats no finished upgrade.
  m.BankAccT.close();
  // These values differ from what the first open wrote (3 and 0), so a repeated fill would show up
  // as a change from 0/1.
  Exec("BIN", "UPDATE \"BANKACC.DB\" SET \"@IWaluta\" = 0, \"DivideIntoUsers\" = 1 WHERE \"Nazwa\" = 'Inny'");
  m.ReleaseUpgradeTables();
  m.BankAccT.EnsureOpen();
  EXPECT_EQ(Scalar("BIN", "SELECT \"@IWaluta\" || '/' || \"DivideIntoUsers\" FROM \"BANKACC.DB\" WHERE "
                          "\"Nazwa\" = 'Inny'")
                .toString(),
            "0/1");
}

TEST_F(UpgradeTest, AccountCurrencyWaitsForTheHomeCurrency) {
  MakeOlder("BIN", "BANKACC.DB", {"@IWaluta"});
  Exec("BIN", "INSERT INTO \"BANKACC.DB\" (\"@IFirma\", \"Nazwa\") VALUES (1, 'Główny')");
  // With no currency to find, the open still succeeds, but the column stays NULL and the mark
  // stays unset, which lets a later open try again.
  Exec("BIN", "DELETE FROM \"WALUTY.DB\"");
  TDM &m = Dm();
  m.BankAccT.EnsureOpen();
  EXPECT_FALSE(Mark("Firma_1", "ChkBAccIWaluta"));
  EXPECT_TRUE(Scalar("BIN", "SELECT \"@IWaluta\" FROM \"BANKACC.DB\"").isNull());
  // The currencies module's own answer is taken when it installed one.
  m.HomeCurrencyId = [] { return 8; };
  // WALUTY.DB is still empty at this point, so the 8 expected below can come only from the
  // installed function.
  m.BankAccT.close();
  m.BankAccT.EnsureOpen();
  EXPECT_EQ(Scalar("BIN", "SELECT \"@IWaluta\" FROM \"BANKACC.DB\"").toInt(), 8);
  EXPECT_TRUE(Mark("Firma_1", "ChkBAccIWaluta"));
}

TEST_F(UpgradeTest, AddedColumnIsFilledOnlyWhenItWasAddedNow) {
  TDM &m = Dm();
  ZTable t;
  t.Bin = true;
  t.setTableName("ZUSY.DB");
  Exec("BIN", "INSERT INTO \"ZUSY.DB\" (\"NAZWA\") VALUES ('I Oddział'), ('II Oddział')");
  // The first argument is the value for existing rows, so both get 1. The result is true because
  // this call added the column.
  EXPECT_TRUE(m.AddMissingBoolField(true, t, false, 0, ftBoolean, "Nowy"));
  EXPECT_EQ(Scalar("BIN", "SELECT COUNT(*) FROM \"ZUSY.DB\" WHERE \"Nowy\" = 1").toInt(), 2);
  EXPECT_TRUE(Columns("DB/BIN", "ZUSY.DB").contains("Nowy"));
  // Zeros make a second fill visible: if the next call wrote true again, the count would be 2
  // instead of 0.
  Exec("BIN", "UPDATE \"ZUSY.DB\" SET \"Nowy\" = 0");
  EXPECT_FALSE(m.AddMissingBoolField(true, t, false, 0, ftBoolean, "Nowy"));
  EXPECT_EQ(Scalar("BIN", "SELECT COUNT(*) FROM \"ZUSY.DB\" WHERE \"Nowy\" = 1").toInt(), 0);

  // Another copy adds a column after this one read the structure: nothing is filled again.
  EXPECT_FALSE(m.AddMissingField(t, "Nowy", false, 0, ftBoolean)); // structure now remembered
  Db("BIN").addField("ZUSY.DB", FieldDef{"Licznik", FieldType::Short, 0, false});
  Exec("BIN", "UPDATE \"ZUSY.DB\" SET \"Licznik\" = 5");
  EXPECT_FALSE(m.AddMissingIntField(1, t, false, 0, ftSmallint, "Licznik"));
  // Two rows of 5 give 10. A fill with the 1 passed above would have given 2.
  EXPECT_EQ(Scalar("BIN", "SELECT SUM(\"Licznik\") FROM \"ZUSY.DB\"").toInt(), 10);

  // A code that gives no column adds nothing.
  EXPECT_FALSE(m.AddMissingField(t, "Dziwny", false, 0, 4));
  EXPECT_FALSE(Columns("BIN", "ZUSY.DB").contains("Dziwny"));
}

TEST_F(UpgradeTest, NoCreateFieldAddsNothing) {
  MakeOlder("BIN", "BANKACC.DB", {"DivideIntoUsers"});
  TDM &m = Dm();
  // The flag is set before the open, since opening is what adds columns. The table still opens,
  // and findField then returns null for the absent column.
  m.NoCreateField = true;
  m.BankAccT.EnsureOpen();
  EXPECT_FALSE(Columns("BIN", "BANKACC.DB").contains("DivideIntoUsers"));
  EXPECT_EQ(m.BankAccT.findField("DivideIntoUsers"), nullptr);
}

TEST_F(UpgradeTest, TableHeldByAnotherUserStopsTheOpenWithHisName) {
  struct Case {
    const char *folder;
    const char *expectedUser; // 10 characters for the template, 15 for the live table
  };
  // The user name is shown in capitals and cut to a length that depends on the folder:
  // kowalski_z_dzialu_kadr becomes KOWALSKI_Z at 10 characters and KOWALSKI_Z_DZIA at 15.
  for (const Case c : {Case{"DB/BIN", "KOWALSKI_Z"}, Case{"BIN", "KOWALSKI_Z_DZIA"}}) {
    SCOPED_TRACE(c.folder);
    // Both folders are made older again for each case, because the end of the previous case
    // upgraded both.
    MakeOlder("BIN", "BANKACC.DB", {"DivideIntoUsers"});
    MakeOlder("DB/BIN", "BANKACC.DB", {"DivideIntoUsers"});
    // A new module is used for each case, so nothing the previous one remembered about the table
    // can hide the missing column.
    dm.reset();
    TDM &m = Dm();
    {
      // A second connection to the same folder under another name plays the other user; the table
      // it holds open is what blocks the conversion.
      Database other(Path(QString::fromLatin1(c.folder)), false, QStringLiteral("kowalski_z_dzialu_kadr"));
      other.locks().openTable("BANKACC.DB", false);
      try {
        m.BankAccT.EnsureOpen();
        FAIL();
      } catch (const Error &e) {
        EXPECT_TRUE(e.text().contains(QStringLiteral(".\rTabela jest zajęta przez użytkownika: ") +
                                      QString::fromLatin1(c.expectedUser)))
            << e.text().toStdString();
        EXPECT_TRUE(e.text().contains("Nie można wykonać konwersji tabeli ")) << e.text().toStdString();
        EXPECT_FALSE(e.text().contains(QString::fromLatin1(c.expectedUser) + "D"));
      }
      EXPECT_FALSE(m.BankAccT.isOpen());
      other.locks().closeTable("BANKACC.DB", false);
    }
    // Once the other user has gone the next open upgrades.
    m.BankAccT.EnsureOpen();
    // The retry uses the same module object, so a failed open must leave it able to open the table
    // later.
    EXPECT_TRUE(Columns("BIN", "BANKACC.DB").contains("DivideIntoUsers"));
    EXPECT_TRUE(Columns("DB/BIN", "BANKACC.DB").contains("DivideIntoUsers"));
    m.BankAccT.close();
  }
}

TEST_F(UpgradeTest, OwnerFlatNumbersCopiedOncePerDatabase) {
  MakeOlder("BIN", "Owners.DB", {"Nr lokalu_5", "Z Nr lokalu_5", "K Nr lokalu_5"});
  // K Nr lokalu is left out, so its copy has to stay NULL. The query below turns it into a dash,
  // since joining a NULL would make the whole text NULL.
  Exec("BIN", "INSERT INTO \"Owners.DB\" (\"@IFirma\", \"@I\", \"Nr lokalu\", \"Z Nr lokalu\") VALUES (1, 1, "
              "'12', '3')");
  TDM &m = Dm();
  m.OwnerT.EnsureOpen();
  EXPECT_EQ(Scalar("BIN", "SELECT \"Nr lokalu_5\" || '/' || \"Z Nr lokalu_5\" || '/' || "
                          "IFNULL(\"K Nr lokalu_5\", '-') FROM \"Owners.DB\"")
                .toString(),
            "12/3/-");
  EXPECT_TRUE(Mark("Owners", "NrLokaluCheck"));
  m.OwnerT.close();
  Exec("BIN", "INSERT INTO \"Owners.DB\" (\"@IFirma\", \"@I\", \"Nr lokalu\") VALUES (2, 2, '7')");
  // The mark is kept under Owners and not under a firm's section, so changing the firm does not
  // start the copy again and the flat number 7 stays uncopied.
  settings.SetFirmSection("Firma_2");
  m.OwnerT.EnsureOpen();
  EXPECT_TRUE(Scalar("BIN", "SELECT \"Nr lokalu_5\" FROM \"Owners.DB\" WHERE \"@I\" = 2").isNull());
}

TEST_F(UpgradeTest, AddressCountriesFromTheirNames) {
  MakeOlder("BIN", "ADRMPD.DB", {"@IKraj"});
  Exec("BIN", "DELETE FROM \"KRAJ.DB\"");
  Exec("BIN", "INSERT INTO \"KRAJ.DB\" (\"@I\", \"Nazwa\", \"Kod\") VALUES (10, 'Polska', 'PL'), (11, "
              "'Czechy', 'CZ')");
  Exec("BIN", "INSERT INTO \"ADRMPD.DB\" (\"@IFirma\", \"@I\", \"Kraj\") VALUES (1, 1, 'Polska'), (1, 2, "
              "'Atlantyda')");
  TDM &m = Dm();
  m.tblADRMPD.EnsureOpen();
  EXPECT_EQ(Scalar("BIN", "SELECT \"@IKraj\" FROM \"ADRMPD.DB\" WHERE \"@I\" = 1").toInt(), 10);
  EXPECT_TRUE(Scalar("BIN", "SELECT \"@IKraj\" FROM \"ADRMPD.DB\" WHERE \"@I\" = 2").isNull());
  // Atlantyda matches no country and keeps a NULL @IKraj, yet the upgrade counts as finished.
  // Unmatched names do not hold the mark back.
  EXPECT_TRUE(Mark("Firma_1", "CheckAdrmpdKraj"));
}

TEST_F(UpgradeTest, VatReportsMarkedOncePerFirm) {
  Exec("BIN", "DELETE FROM \"ZESTAW.DB\"");
  // The rows cover three outcomes: an empty PlatnikVAT becomes 1 for faktury., written in lower
  // case with a trailing dot, stays NULL for NPrzelew, and a stored 0 stays 0 for KSIEGPOZ.
  Exec("BIN",
       "INSERT INTO \"ZESTAW.DB\" (\"Nazwa\", \"Grupowanie\", \"OwnerTableName\", \"PlatnikVAT\") VALUES "
       "('Faktury', 'N', 'faktury.', NULL), ('Przelewy', 'N', 'NPrzelew', NULL), "
       "('Księga', 'N', 'KSIEGPOZ', 0)");
  TDM &m = Dm();
  m.ZestawT.EnsureOpen();
  EXPECT_EQ(Scalar("BIN", "SELECT GROUP_CONCAT(\"Nazwa\" || '=' || IFNULL(\"PlatnikVAT\", '-'), ';') FROM "
                          "(SELECT * FROM \"ZESTAW.DB\" ORDER BY \"@I\")")
                .toString(),
            "Faktury=1;Przelewy=-;Księga=0");
  EXPECT_TRUE(Mark("Firma_1", "CheckZ1"));
  EXPECT_FALSE(m.ZestawT.Silent());

  m.ZestawT.close();
  Exec("BIN", "INSERT INTO \"ZESTAW.DB\" (\"Nazwa\", \"Grupowanie\", \"OwnerTableName\") VALUES ('MM', 'N', "
              "'MM.DB')");
  m.ZestawT.EnsureOpen();
  EXPECT_TRUE(Scalar("BIN", "SELECT \"PlatnikVAT\" FROM \"ZESTAW.DB\" WHERE \"Nazwa\" = 'MM'").isNull());
  m.ZestawT.close();
  settings.SetFirmSection("Firma_2");
  m.ZestawT.EnsureOpen();
  // The same row was left NULL under Firma_1, whose mark was already set. Firma_2 has no mark yet,
  // so its first open fills the row in the shared table.
  EXPECT_EQ(Scalar("BIN", "SELECT \"PlatnikVAT\" FROM \"ZESTAW.DB\" WHERE \"Nazwa\" = 'MM'").toInt(), 1);
}

TEST_F(UpgradeTest, MissingTableIsCreatedFromTheCatalogue) {
  // The template is dropped as well, so the live table cannot be made by copying it.
  Db("BIN").dropTable("DEFPODSW.DB");
  Tdb("DB/BIN").dropTable("DEFPODSW.DB");
  TDM &m = Dm();
  m.DefPodswT.EnsureOpen();
  EXPECT_TRUE(Db("BIN").tableExists("DEFPODSW.DB"));
  EXPECT_TRUE(Tdb("DB/BIN").tableExists("DEFPODSW.DB"));
}

TEST(AlterAddClause, TextsOfTheTypeCodes) {
  ZTable owners;
  owners.setTableName("Owners.DB");
  struct Case {
    int code, size;
    const char *clause;
  };
  // The size appears in the clause only for text and blob types; the other types ignore it. Codes
  // 4 and 8 have no column type and give an empty clause.
  const Case cases[] = {
      {ftString, 5, "ADD \"Owners.DB\".\"Pole\" CHAR(5)"},
      {ftSmallint, 0, "ADD \"Owners.DB\".\"Pole\" SMALLINT"},
      {ftInteger, 0, "ADD \"Owners.DB\".\"Pole\" INTEGER"},
      {ftBoolean, 0, "ADD \"Owners.DB\".\"Pole\" BOOLEAN"},
      {ftFloat, 0, "ADD \"Owners.DB\".\"Pole\" NUMERIC"},
      {ftCurrency, 0, "ADD \"Owners.DB\".\"Pole\" MONEY"},
      {ftDate, 0, "ADD \"Owners.DB\".\"Pole\" DATE"},
      {ftTime, 0, "ADD \"Owners.DB\".\"Pole\" TIME"},
      {ftDateTime, 0, "ADD \"Owners.DB\".\"Pole\" TIMESTAMP"},
      {ftBlob, 240, "ADD \"Owners.DB\".\"Pole\" BLOB(240,1)"},
      {ftMemo, 1, "ADD \"Owners.DB\".\"Pole\" BLOB(1,1)"},
      {4, 0, ""},
      {8, 0, ""},
  };
  for (const Case &c : cases) {
    // The text present beforehand shows that the call replaces the clause, also when the result is
    // empty.
    QString clause = "stary";
    TDM::AlterAddClause(owners, "Pole", clause, c.size, c.code);
    EXPECT_EQ(clause, QString::fromUtf8(c.clause)) << c.code;
    // Both functions must agree on which codes are usable: an empty clause goes with no field
    // definition.
    EXPECT_EQ(FieldForTypeCode("Pole", c.size, c.code).has_value(), *c.clause != 0) << c.code;
  }
  QString clause;
  // A column name with a space works because the clause puts names in quotes.
  TDM::AlterAddClause(owners, "Nr lokalu_5", clause, 5, ftString);
  EXPECT_EQ(clause, "ADD \"Owners.DB\".\"Nr lokalu_5\" CHAR(5)");
}

} // namespace
} // namespace dz::test
