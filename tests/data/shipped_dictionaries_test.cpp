// The dictionaries shipped with the program, as a new database meets them: the seed set's files in
// PREFILES (and the program's own list of voivodeships) reach the common tables at their first
// opening, the default firm gets its country, and the next start of the program finds nothing to
// merge; a place names its commune, county and voivodeship. The social insurance branches have no
// dictionary and stay empty.

#include "tdm_fixture.h"

#include "data/dictionaries.h"
#include "data/firm_wiring.h"
#include "data/seed_set.h"
#include "data/table_stamps.h"
#include "foundation/files.h"
#include "foundation/ini_file.h"

namespace dz::test {
namespace {

QString u(const char *s) {
  return QString::fromUtf8(s);
}

class ShippedDictionariesTest : public TdmTest {
protected:
  void SetUp() override {
    TdmTest::SetUp();
    MakeDatabase();
    ASSERT_TRUE(QDir(root.path()).mkdir(QStringLiteral("PREFILES")));
    ASSERT_TRUE(CopyFilesWithReport(SourceSeedDir() + QStringLiteral("/PREFILES"), Path("PREFILES"), u("*.*"),
                                    false, QString(), false));
    Vars().FirmNo = 1;
    Vars().FirmDir = Path("DANE.1");
  }
  int Count(const char *table) {
    return Db(QStringLiteral("BIN")).scalar(u("SELECT COUNT(*) FROM \"%1\"").arg(u(table))).toInt();
  }
  std::vector<ZTable *> Tables() {
    return {&Dm().BankT,  &Dm().UrzSkarbT, &Dm().tblKraj, &Dm().tblKOD, &Dm().tblWOJ,
            &Dm().tblGMN, &Dm().tblMSC,    &Dm().tblPOW,  &Dm().tblZusy};
  }
};

TEST_F(ShippedDictionariesTest, FirstStartFillsTheTablesAndTheNextMergesNothing) {
  auto rules = MakeFirmRules(Dm());
  Dm().FirmT.BeforePostConfirmation = false;
  // The default firm, as the first start makes it: its new row opens the countries.
  ZTable &firms = Dm().FirmT;
  firms.EnsureOpen();
  firms.insert();
  for (auto [k, v] : DefaultFirmValues(SourceSeedDir()).asKeyValueRange())
    firms.fieldByName(k).setValue(v);
  firms.post();
  const QVariant poland =
      Db(QStringLiteral("BIN")).scalar(u("SELECT \"@I\" FROM \"KRAJ.DB\" WHERE \"Nazwa\" = 'Polska'"));
  ASSERT_TRUE(poland.isValid());
  EXPECT_EQ(firms.fieldByName(u("@IKraj")).asInt64(), poland.toLongLong());

  for (ZTable *t : Tables())
    t->EnsureOpen();
  EXPECT_EQ(Count("BANK.DB"), 3156);
  EXPECT_EQ(Count("URZSKARB.DB"), 400);
  EXPECT_EQ(Count("KRAJ.DB"), 249);
  const int codes = Count("KOD.DB");
  EXPECT_EQ(codes,
            static_cast<int>(LoadDictionary(Dictionary::PostCodes,
                                            Path("PREFILES/") + DictionaryCsvName(Dictionary::PostCodes))
                                 .size()));
  EXPECT_GT(codes, 22797);
  EXPECT_EQ(Count("WOJ.DB"), 16);
  EXPECT_EQ(Count("GMN.DB"), 2476);
  EXPECT_EQ(Count("MSC.DB"), 52324);
  EXPECT_EQ(Count("POW.DB"), 380);
  EXPECT_EQ(Count("ZUSY.DB"), 0);
  // Warsaw's commune lies in the county 1465 of the voivodeship 14, as KOD.DB codes it.
  EXPECT_EQ(Db(QStringLiteral("BIN"))
                .scalar(u("SELECT \"IPOW\" FROM \"GMN.DB\" WHERE \"NGMN\" = 'Warszawa'"))
                .toInt(),
            1465);
  EXPECT_EQ(
      Db(QStringLiteral("BIN")).scalar(u("SELECT \"NWOJ\" FROM \"WOJ.DB\" WHERE \"IWOJ\" = 14")).toString(),
      u("mazowieckie"));
  // Every commune's county is in POW.DB, with the voivodeship of its code.
  EXPECT_EQ(
      Db(QStringLiteral("BIN"))
          .scalar(u("SELECT COUNT(*) FROM \"GMN.DB\" g LEFT JOIN \"POW.DB\" p ON p.\"IPOW\" = g.\"IPOW\" "
                    "WHERE p.\"IPOW\" IS NULL OR p.\"IWOJ\" <> g.\"IPOW\" / 100"))
          .toInt(),
      0);
  struct County {
    int code;
    const char *name, *kind;
  } const counties[] = {{201, "bolesławiecki", "Z"},
                        {206, "karkonoski", "Z"},
                        {1465, "Warszawa", "G"},
                        {3263, "Świnoujście", "G"}};
  for (const County &c : counties) {
    const QVariant row =
        Db(QStringLiteral("BIN"))
            .scalar(u("SELECT \"NPOW\" || '/' || \"ZIGR\" FROM \"POW.DB\" WHERE \"IPOW\" = %1").arg(c.code));
    EXPECT_EQ(row.toString(), u(c.name) + u("/") + u(c.kind)) << c.code;
  }
  // A place shows its commune, county and voivodeship through the lookups.
  ZTable &places = Dm().tblMSC;
  ASSERT_TRUE(places.locate(u("NMSC;IGMN"), QVariantList{u("Karpacz"), 20601}));
  EXPECT_EQ(places.fieldByName(u("Gmina")).asString(), u("Karpacz"));
  EXPECT_EQ(places.fieldByName(u("Powiat")).asString(), u("karkonoski"));
  EXPECT_EQ(places.fieldByName(u("Województwo")).asString(), u("dolnośląskie"));
  for (const char *ini :
       {"Bank.ini", "UrzSkarb.ini", "KOD.ini", "KRAJ.ini", "WOJ.ini", "GMN.ini", "MSC.ini", "POW.ini"})
    EXPECT_EQ(IniFile(Path(u("BIN/") + u(ini))).ReadInteger(u("Wersja"), u("Wersja"), -1), 1) << ini;

  // The next start: another module over the same folder merges nothing.
  std::vector<std::optional<QDateTime>> stamps;
  const char *const filled[] = {"BANK.DB", "URZSKARB.DB", "KRAJ.DB", "KOD.DB",
                                "WOJ.DB",  "GMN.DB",      "MSC.DB",  "POW.DB"};
  for (const char *t : filled)
    stamps.push_back(TableAppliedAt(Db(QStringLiteral("BIN")), u(t)));
  rules.reset();
  dm.reset();
  for (ZTable *t : Tables())
    t->EnsureOpen();
  size_t i = 0;
  for (const char *t : filled)
    EXPECT_EQ(TableAppliedAt(Db(QStringLiteral("BIN")), u(t)), stamps[i++]) << t;
  EXPECT_EQ(Count("BANK.DB"), 3156);
}

} // namespace
} // namespace dz::test
