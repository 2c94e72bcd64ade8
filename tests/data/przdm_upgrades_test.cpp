// What the transfers module does to stored data when its tables open: the kind and recipient flag
// of older transfers, the missing account-kind column of an older file, the seeding of the title
// library and the old name index.
#include "przdm_fixture.h"

namespace dz::test {
namespace {

class PrzdmUpgrades : public PrzdmTest {
protected:
  QVariantList Column(const char *sql) {
    QVariantList out;
    Statement st = Db(QStringLiteral("DANE.1")).prepare(u(sql));
    while (st.step())
      out << st.column(0);
    return out;
  }
  int Titles(const char *where) {
    return Firm(u("SELECT COUNT(*) FROM \"Tresc.DB\" WHERE %1").arg(u(where))).toInt();
  }
};

TEST_F(PrzdmUpgrades, OlderTransfersGetTheirKindAndRecipientFlagOnce) {
  Database &firm = Db(QStringLiteral("DANE.1"));
  firm.exec(u(
      "INSERT INTO \"NPrzelew.DB\" (\"@I\", \"Data\", \"Zus\", \"Rodzaj\", \"@Kontrahent\") VALUES "
      "(1, '2003-01-02', 1, NULL, NULL), (2, '2003-01-03', 0, NULL, NULL), (3, '2003-01-04', NULL, NULL, 0), "
      "(4, '2003-01-05', 1, 1, NULL)"));
  Prz();
  EXPECT_EQ(Column("SELECT \"Rodzaj\" FROM \"NPrzelew.DB\" ORDER BY \"@I\""), (QVariantList{2, 0, 0, 1}));
  EXPECT_EQ(Column("SELECT \"@Kontrahent\" FROM \"NPrzelew.DB\" ORDER BY \"@I\""),
            (QVariantList{1, 1, 0, 1}));

  // Once the first row is converted, the next opening reads no further.
  firm.exec(u("INSERT INTO \"NPrzelew.DB\" (\"@I\", \"Data\", \"Zus\") VALUES (5, '2003-01-06', 1)"));
  Prz().close();
  Prz();
  EXPECT_TRUE(Firm(u("SELECT \"Rodzaj\" FROM \"NPrzelew.DB\" WHERE \"@I\" = 5")).isNull());
  EXPECT_FALSE(Przdm().TmpT.isOpen());
}

TEST_F(PrzdmUpgrades, MissingAccountKindBecomesCalculated) {
  Database &firm = Db(QStringLiteral("DANE.1"));
  firm.dropTable(u("NPrzelew.DB"));
  firm.createTable(OlderTable(u("NPrzelew.DB"), {u("@IRodzajRachunku")}));
  ZTable &t = Prz();
  ASSERT_NE(t.findField(u("@IRodzajRachunku")), nullptr);
  EXPECT_EQ(t.findField(u("@IRodzajRachunku"))->kind(), FieldKind::Calculated);
  Post({{"Rodzaj", 1}, {"Tytułem 1", u("CIT-8")}});
  EXPECT_EQ(Transfers(), 1);

  // The file gains the column: the next opening reads it.
  t.close();
  firm.addField(u("NPrzelew.DB"), {u("@IRodzajRachunku"), FieldType::Short, 0, false});
  t.EnsureOpen();
  EXPECT_EQ(t.fieldByName(u("@IRodzajRachunku")).kind(), FieldKind::Data);
  t.insert();
  EXPECT_EQ(t.fieldByName(u("@IRodzajRachunku")).asInteger(), 0);
  t.fieldByName(u("@IRodzajRachunku")).setText(u("VAT"));
  EXPECT_EQ(t.fieldByName(u("@IRodzajRachunku")).asInteger(), 1);
  t.cancel();
}

TEST_F(PrzdmUpgrades, TitleGroupsAreSeededOnceAndTheOldIndexGoes) {
  Database &firm = Db(QStringLiteral("DANE.1"));
  firm.exec(u("INSERT INTO \"Tresc.DB\" (\"Nazwa\") VALUES ('Czynsz'), ('Woda')"));
  firm.exec(u("INSERT INTO \"Tresc.DB\" (\"Nazwa\", \"@Owner\") VALUES ('Prąd', 0)"));
  IndexDef old;
  old.name = u("NazwaIdx");
  old.fields = {u("Nazwa")};
  firm.addIndex(u("Tresc.DB"), old);
  Tdb(QStringLiteral("DB")).addIndex(u("Tresc.DB"), old);

  ZTable &titles = Przdm().TrescT;
  titles.EnsureOpen();
  EXPECT_EQ(Column("SELECT \"Nazwa\" FROM \"Tresc.DB\" WHERE \"@Owner\" = 16 ORDER BY \"@I\""),
            (QVariantList{"PIT", "VAT", "CIT", "AKC", "GL", "KP", "PPE", "PN", "SD", "PCC", "OS", "INNE"}));
  EXPECT_EQ(Column("SELECT \"Nazwa\" FROM \"Tresc.DB\" WHERE \"@Owner\" = 17 ORDER BY \"@I\""),
            (QVariantList{u("DEC.RYCZAŁT"), u("TYT.WYK.POD.DOCH."), u("POD.OD POS.PSÓW")}));
  EXPECT_EQ(Titles("\"@Owner\" = 18"), 3);
  EXPECT_EQ(titles.recordCount(), 18);
  EXPECT_EQ(firm.tableDef(u("Tresc.DB")).findIndex(u("NazwaIdx")), nullptr);
  EXPECT_EQ(Tdb(QStringLiteral("DB")).tableDef(u("Tresc.DB")).findIndex(u("NazwaIdx")), nullptr);

  // A later opening seeds only an emptied group, and only then moves titles without a group.
  firm.exec(u("INSERT INTO \"Tresc.DB\" (\"Nazwa\") VALUES ('Gaz')"));
  titles.close();
  titles.EnsureOpen();
  EXPECT_EQ(Titles("\"@Owner\" IN (16, 17)"), 15);
  EXPECT_EQ(Titles("\"@Owner\" IS NULL"), 1);
  firm.exec(u("DELETE FROM \"Tresc.DB\" WHERE \"@Owner\" = 17"));
  titles.close();
  titles.EnsureOpen();
  EXPECT_EQ(Titles("\"@Owner\" = 17"), 3);
  EXPECT_EQ(Titles("\"@Owner\" = 16"), 12);
  EXPECT_EQ(Titles("\"@Owner\" = 18"), 4);

  // A title's description follows its text while it has none.
  titles.insert();
  titles.fieldByName(u("Nazwa")).setString(u("Abonament"));
  EXPECT_EQ(titles.fieldByName(u("Opis")).asString(), u("Abonament"));
  titles.fieldByName(u("Nazwa")).setString(u("Abonament RTV"));
  EXPECT_EQ(titles.fieldByName(u("Opis")).asString(), u("Abonament"));
  titles.cancel();
}

TEST_F(PrzdmUpgrades, CloseTablesClosesEveryTableOfTheModule) {
  Prz();
  EXPECT_TRUE(Przdm().TrescT.isOpen());
  Przdm().CloseTables();
  for (Dataset *ds : Przdm().Components())
    EXPECT_FALSE(ds->isOpen()) << ds->name().toStdString();
}

} // namespace
} // namespace dz::test
