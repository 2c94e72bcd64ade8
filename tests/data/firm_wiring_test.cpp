// The firm rules on the central data module's own tables and routines: a database root made like a
// new database, firms created, emptied and deleted through the module's firm folders, and an older
// FIRM.DB brought up to date by the module's structure upgrade.

#include "tdm_fixture.h"

#include "data/firm_wiring.h"
#include "data/seed_set.h"
#include "foundation/ini_file.h"
#include "platform/error.h"

namespace dz::test {
namespace {

class FirmWiringTest : public TdmTest {
protected:
  void SetUp() override {
    TdmTest::SetUp();
    MakeDatabase();
    Vars().FirmNo = 1;
    Vars().FirmDir = Path("DANE.1");
  }
  void Wire() {
    rules = MakeFirmRules(Dm());
    Dm().FirmT.BeforePostConfirmation = false;
  }
  int AddFirm(const RowData &values) {
    ZTable &f = Dm().FirmT;
    f.EnsureOpen();
    f.insert();
    for (auto it = values.begin(); it != values.end(); ++it)
      f.fieldByName(it.key()).setValue(it.value());
    f.post();
    return f.fieldByName(QStringLiteral("@I")).asInteger();
  }
  int Tresc(int firmNo) {
    return Db(QStringLiteral("DANE.") + QString::number(firmNo))
        .scalar(QStringLiteral("SELECT COUNT(*) FROM \"Tresc.DB\""))
        .toInt();
  }

  std::unique_ptr<FirmRules> rules;
};

TEST_F(FirmWiringTest, FirmsLiveEmptyAndGoWithTheirFolders) {
  Wire();
  ZTable &firms = Dm().FirmT;
  EXPECT_EQ(AddFirm(DefaultFirmValues(SourceSeedDir())), 1);
  EXPECT_EQ(AddFirm({{QStringLiteral("Nazwa"), QStringLiteral("Beta")}}), 2);
  EXPECT_EQ(firms.fieldByName(QStringLiteral("Katalog")).asString(), QStringLiteral("DANE.2"));
  const int seedRows = Tresc(2);
  EXPECT_GT(seedRows, 0);
  EXPECT_EQ(Tresc(1), seedRows);
  Exec("BIN", "INSERT INTO \"BANKACC.DB\" (\"@IFirma\", \"Nazwa\") VALUES (1, 'A'), (2, 'B'), (2, 'C')");

  // The current firm is emptied while the run holds its folder's database.
  Exec("DANE.1", "INSERT INTO \"Tresc.DB\" (\"Nazwa\") VALUES ('Czynsz')");
  ASSERT_TRUE(firms.locate(QStringLiteral("@I"), 1));
  user.Answer(IdYes, QStringLiteral("aktualnie używana")).Answer(IdYes, QStringLiteral("NAZWA TWOJEJ FIRMY"));
  EXPECT_THROW(firms.remove(), Abort);
  EXPECT_EQ(Tresc(1), seedRows);
  EXPECT_EQ(Scalar("BIN", "SELECT COUNT(*) FROM \"BANKACC.DB\" WHERE \"@IFirma\" = 1").toInt(), 1);

  // Another firm goes with its folder and its accounts.
  ASSERT_TRUE(firms.locate(QStringLiteral("@I"), 2));
  user.Answer(IdYes, QStringLiteral("Usuwasz firmę BETA")).Answer(IdYes, QStringLiteral("Na pewno usunąć?"));
  firms.remove();
  EXPECT_FALSE(firms.locate(QStringLiteral("@I"), 2));
  EXPECT_FALSE(QFileInfo::exists(Path("DANE.2")));
  EXPECT_EQ(Scalar("BIN", "SELECT COUNT(*) FROM \"BANKACC.DB\" WHERE \"@IFirma\" = 2").toInt(), 0);
  EXPECT_EQ(Scalar("BIN", "SELECT COUNT(*) FROM \"BANKACC.DB\"").toInt(), 1);
  EXPECT_EQ(AddFirm({{QStringLiteral("Nazwa"), QStringLiteral("Gamma")}}), 2);
  EXPECT_EQ(Tresc(2), seedRows);
}

TEST_F(FirmWiringTest, OlderFirmTableGetsItsColumnsWithTheirValues) {
  for (const char *folder : {"BIN", "DB/BIN"}) {
    Database &db = Tdb(QString::fromLatin1(folder));
    db.dropTable(QStringLiteral("FIRM.DB"));
    db.createTable(OlderTable(QStringLiteral("FIRM.DB"), {"KursCen", "MinOdsetki", "RzisType", "srWNIP"}));
  }
  Exec("BIN", "INSERT INTO \"FIRM.DB\" (\"@I\", \"Nazwa\") VALUES (1, 'Stara')");
  Wire();
  ZTable &firms = Dm().FirmT;
  firms.EnsureOpen();
  for (const char *folder : {"BIN", "DB/BIN"})
    for (const char *c : {"KursCen", "MinOdsetki", "RzisType", "srWNIP"})
      EXPECT_TRUE(Columns(QString::fromLatin1(folder), "FIRM.DB").contains(QString::fromLatin1(c)))
          << folder << c;
  EXPECT_EQ(firms.fieldByName(QStringLiteral("KursCen")).value(), QVariant(false));
  EXPECT_EQ(firms.fieldByName(QStringLiteral("RzisType")).value().toInt(), 0);
  EXPECT_EQ(firms.fieldByName(QStringLiteral("MinOdsetki")).asMoneyUnits(), 100000);
  EXPECT_TRUE(firms.fieldByName(QStringLiteral("srWNIP")).isNull());
  EXPECT_EQ(firms.fieldByName(QStringLiteral("srWNIP")).displayLabel(), QStringLiteral("@srWNIP"));
  EXPECT_EQ(Scalar("DB/BIN", "SELECT COUNT(*) FROM \"FIRM.DB\"").toInt(), 0);
  EXPECT_TRUE(settings.ReadProgramBool(QStringLiteral("Firma_1"), QStringLiteral("CheckFirmImpI"), false));
}

} // namespace
} // namespace dz::test
