// The owners of a firm: the defaults of a new owner, the coded fields and their texts, the sex read
// from the first name, the counts that may not be negative and the copies of one address set into
// another.

#include "accounts_fixture.h"

#include "data/currency_codes.h"
#include "data/owners.h"

#include <functional>

namespace dz::test {
namespace {

class OwnersTest : public FirmTablesTest {
protected:
  ZTable &Owners() {
    ZTable &t = Dm().OwnerT;
    t.EnsureOpen();
    return t;
  }
  ZTable &NewOwner() {
    ZTable &t = Owners();
    t.insert();
    t.fieldByName("Nazwisko").setString("Kowalska");
    return t;
  }
  Field &F(const char *name) { return Dm().OwnerT.fieldByName(QString::fromUtf8(name)); }
};

TEST_F(OwnersTest, NewOwnerDefaults) {
  const int poland = Bin("SELECT \"@I\" FROM \"KRAJ.DB\" WHERE \"Nazwa\" = 'Polska'").toInt();
  ASSERT_GT(poland, 0);
  ZTable &t = NewOwner();
  const struct {
    const char *field;
    QVariant value;
  } cases[] = {{"Prawo do emer-renty", 0},
               {"Rodzaj", 1},
               {"RapInd", 1},
               {"Przekr. E-R", false},
               {"Ubezp. E.", true},
               {"Ubezp. R.", true},
               {"Ubezp. C.", true},
               {"Ubezp. W.", true},
               {"Ubezp. Z.", true},
               {"PStInd", false},
               {"ZusDataZapl", true},
               {"@ZOps", 0},
               {"@KOps", 2},
               {"PIT5L", false},
               {"Kwota_wolna", true},
               {"Ograniczenie_podatku", 2},
               {"Ilosc_skladek", 1},
               {"Ilosc_skladek_zdrow", 1},
               {"@IKraj", poland},
               {"Obnizone_podstawy_ERCW", false},
               {"@IFirma", 1}};
  for (const auto &c : cases)
    EXPECT_EQ(F(c.field).value().toString(), c.value.toString()) << c.field;
  EXPECT_EQ(F("Rodzaj").displayText(), "właściciel");
  EXPECT_EQ(F("Ograniczenie_podatku").displayText(), "Bez ograniczenia");
  EXPECT_EQ(F("Kraj").asString(), "Polska");
  EXPECT_TRUE(F("Z @IKraj").isNull());
  EXPECT_TRUE(F("K @IKraj").isNull());
  EXPECT_TRUE(F("Plec").isNull());

  // Counts below 0 are stored as 0; the record gets its number from the counter file.
  F("Imię").setString("Anna");
  F("Ilosc_skladek").setInteger(-1);
  F("Ilosc_skladek_zdrow").setInteger(-3);
  t.post();
  EXPECT_EQ(Bin("SELECT \"Ilosc_skladek\" || '/' || \"Ilosc_skladek_zdrow\" FROM \"Owners.DB\"").toString(),
            "0/0");
  EXPECT_GT(F("@I").asInteger(), 0);
  EXPECT_EQ(F("NazwiskoImie").asString(), "Kowalska Anna");
}

TEST_F(OwnersTest, KindSetsTheReportingWay) {
  NewOwner();
  const struct { int kind, rapInd; } cases[] = {{0, 0}, {2, 1}, {1, 1}, {7, 1}};
  for (const auto &c : cases) {
    F("Rodzaj").setInteger(c.kind);
    EXPECT_EQ(F("RapInd").asInteger(), c.rapInd) << c.kind;
  }
  Dm().OwnerT.cancel();
}

TEST_F(OwnersTest, SexFromTheFirstName) {
  const struct {
    const char *before, *name;
    int expected; // -1: empty
  } cases[] = {{nullptr, "Anna", 0}, {nullptr, "Jan", 1}, {nullptr, "ANNA", 0},
               {"1", "Anna", 1},     {nullptr, "", -1},   {"0", "", 0}};
  NewOwner();
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    if (c.before)
      F("Plec").setInteger(QString::fromLatin1(c.before).toInt());
    else
      F("Plec").clear();
    F("Imię").setString(QString::fromUtf8(c.name));
    if (c.expected < 0)
      EXPECT_TRUE(F("Plec").isNull());
    else
      EXPECT_EQ(F("Plec").asInteger(), c.expected);
  }
  EXPECT_EQ(F("Plec").displayText(), "kobieta");
  Dm().OwnerT.cancel();
}

TEST_F(OwnersTest, CodeTextsShowAndTake) {
  NewOwner();
  Field &voivodeship = F("Województwo");
  voivodeship.setInteger(16);
  EXPECT_EQ(voivodeship.displayText(), "<błędna wartość>");
  voivodeship.setText("mazowieckie");
  EXPECT_EQ(voivodeship.asInteger(), 6);
  voivodeship.setText("nieznane");
  EXPECT_EQ(voivodeship.asInteger(), 6);
  voivodeship.clear();
  EXPECT_EQ(voivodeship.displayText(), "");
  F("K Województwo").setText("śląskie");
  EXPECT_EQ(F("K Województwo").asInteger(), 11);
  F("Grupa inwalidzka").setText("lekki");
  EXPECT_EQ(F("Grupa inwalidzka").asInteger(), 3);
  F("Rodzaj dokumentu").setInteger(1);
  EXPECT_EQ(F("Rodzaj dokumentu").displayText(), "paszport");
  EXPECT_EQ(F("Prawo do emer-renty").displayText(), "brak");

  // The address options share one code space and one text.
  const struct {
    int code;
    const char *text;
  } shown[] = {{0, "0"}, {1, "1"}, {2, "0"}, {3, "1"}, {4, "2"}, {5, ""}, {-1, ""}};
  for (const auto &s : shown) {
    F("@KOps").setInteger(s.code);
    EXPECT_EQ(F("@KOps").displayText(), QString::fromLatin1(s.text)) << s.code;
  }
  const struct {
    const char *field, *typed;
    int stored;
  } typed[] = {{"@KOps", "2", 4}, {"@KOps", "0", 2}, {"@KOps", "1", 3}, {"@KOps", "3", 3},
               {"@ZOps", "1", 1}, {"@ZOps", "2", 1}, {"@ZOps", "0", 0}};
  for (const auto &t : typed) {
    F(t.field).setText(QString::fromLatin1(t.typed));
    EXPECT_EQ(F(t.field).asInteger(), t.stored) << t.field << " " << t.typed;
  }
  Dm().OwnerT.cancel();
}

TEST_F(OwnersTest, AddressCopiesByKind) {
  NewOwner();
  F("Imię").setString("Anna");
  F("Miejscowość").setString("Kraków");
  F("Ulica").setString("Długa");
  F("Województwo").setInteger(5);
  F("Data").setDate(QDate(2010, 1, 1));
  // The residence option "like the registered one" copies at once.
  F("@ZOps").setInteger(1);
  F("@ZOps").setInteger(0);
  EXPECT_EQ(F("Z Miejscowość").asString(), "Kraków");
  EXPECT_EQ(F("Z Województwo").asInteger(), 5);
  EXPECT_EQ(F("Z @IKraj").value(), F("@IKraj").value());
  EXPECT_TRUE(F("Z Data").isNull());

  F("Z Miejscowość").setString("Tarnów");
  F("Z Data").setDate(QDate(2011, 2, 2));
  F("K Data").setDate(QDate(2009, 3, 3));
  for (int kind : {1, 4})
    TDM::CopyOwnerAddress(Dm().OwnerT, kind);
  EXPECT_TRUE(F("K Miejscowość").isNull());
  TDM::CopyOwnerAddress(Dm().OwnerT, 3);
  EXPECT_EQ(F("K Miejscowość").asString(), "Tarnów");
  EXPECT_EQ(F("K Ulica").asString(), "Długa");
  EXPECT_EQ(F("Z Data").asDate(), QDate(2011, 2, 2));
  EXPECT_EQ(F("K Data").asDate(), QDate(2009, 3, 3));
  TDM::CopyOwnerAddress(Dm().OwnerT, 2);
  EXPECT_EQ(F("K Miejscowość").asString(), "Kraków");
  // An emptied source empties the target.
  F("Ulica").clear();
  TDM::CopyOwnerAddress(Dm().OwnerT, 2);
  EXPECT_TRUE(F("K Ulica").isNull());
  Dm().OwnerT.post();

  // Copying equal values leaves the row unmodified.
  Dm().OwnerT.edit();
  TDM::CopyOwnerAddress(Dm().OwnerT, 2);
  EXPECT_FALSE(Dm().OwnerT.modified());
  Dm().OwnerT.cancel();
}

TEST_F(OwnersTest, RequiredNamesAreRefusedByTheTable) {
  ZTable &t = Owners();
  t.insert();
  t.fieldByName("Nazwisko").setString("Nowak");
  EXPECT_ANY_THROW(t.post());
  t.cancel();
  EXPECT_EQ(Bin("SELECT COUNT(*) FROM \"Owners.DB\"").toInt(), 0);
}

TEST_F(OwnersTest, ConvertersRunOnAOneFieldTableOfTheSelectionDialog) {
  Database &db = Db("BIN");
  const struct {
    const char *field;
    FieldType type;
    std::function<void(Field &, const QString &)> set;
    const char *typed;
    QVariant stored;
  } cases[] = {
      {"Województwo", FieldType::Short, &SetOwnerCodeText, "opolskie", 7},
      {"Plec", FieldType::Short, &SetOwnerCodeText, "mężczyzna", 1},
      {"Rodzaj", FieldType::Short, &SetOwnerCodeText, "nikt", QVariant()},
      {"@KOps", FieldType::Short, &TDM::OwnerTKOpsSetText, "1", 3},
      {"Waluta", FieldType::Short, &TDM::BankAccTWalutaSetText, "EUR", 0},
      {"@System", FieldType::Alpha, &TDM::BankAccTSystemSetText, "Netbank", "5"},
      {"Województwo", FieldType::Short, &TDM::tblADRMPDWojewodztwoSetText, "lubuskie", 3},
  };
  int n = 0;
  for (const auto &c : cases) {
    SCOPED_TRACE(c.field);
    TableDef def;
    def.name = QStringLiteral("SEL%1.DB").arg(++n);
    def.fields = {FieldDef{QString::fromUtf8(c.field), c.type, c.type == FieldType::Alpha ? 1 : 0, false}};
    db.createTable(def);
    Dataset one(&db);
    one.setTableName(def.name);
    one.open();
    one.insert();
    c.set(one.field(0), QString::fromUtf8(c.typed));
    QVariant expected = c.stored;
    if (QString::fromUtf8(c.field) == QLatin1String("Waluta"))
      expected = CurrencyCodeIndex("EUR");
    EXPECT_EQ(one.field(0).value().toString(), expected.toString());
    one.cancel();
  }
}

} // namespace
} // namespace dz::test
