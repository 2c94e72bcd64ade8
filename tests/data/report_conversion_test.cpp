// The one-time conversion of the report definitions of versions up to 3.30: the field names of the
// transfers' and contractors' definitions become the tables' display labels, the aggregates take
// the column form of the label, unknown names are dropped, other owners stay untouched, and an
// owner's conversion stops at the first definition that is converted already or fails.

#include "przdm_fixture.h"

#include "data/report_definitions.h"

namespace dz::test {
namespace {

TEST(ReportColumnNames, ColumnNameFromLabel) {
  struct Case {
    const char *label, *column;
  };
  const Case cases[] = {
      {"Kwota", "Kwota"},
      {"Nr rach.zleceniod.", "Nr_rach_zleceniod_"},
      {"Udział %", "Udzial_Procent"},
      {"@Konto-1", "_Konto_1"},
      {"Zażółć gęślą jaźń", "Zazolc_gesla_jazn"},
      {"ĄĆĘŁŃÓŚŹŻ", "ACELNOSZZ"},
      {"Kurs/€", "Kurs/€"},
      {"", ""},
  };
  for (const Case &c : cases)
    EXPECT_EQ(TDM::ColumnNameFromLabel(u(c.label)), u(c.column)) << c.label;
}

TEST(ReportColumnNames, AggregateOfAFieldTakesTheColumnFormOfItsLabel) {
  const QStringList names{u("Kwota"), u("Nr rachunku zleceniodawcy")};
  const QStringList labels{u("Kwota"), u("Nr rach.zleceniod.")};
  struct Case {
    const char *column, *converted;
  };
  const Case cases[] = {
      {"Suma_Kwota", "Suma_Kwota"},
      {"Średnia_nr RACHUNKU zleceniodawcy", "Średnia_Nr_rach_zleceniod_"},
      {"Min_Nr rachunku zleceniodawcy", "Min_Nr_rach_zleceniod_"},
      {"Max_Kwota", "Max_Kwota"},
      {"Suma_Nieznane", ""},
      {"Kwota", ""},
      {"suma_Kwota", ""},
  };
  for (const Case &c : cases)
    EXPECT_EQ(TDM::ConvertAggregateColumn(u(c.column), names, labels), u(c.converted)) << c.column;
}

class ConversionTest : public PrzdmTest {
protected:
  void SetUp() override {
    PrzdmTest::SetUp();
    Exec("BIN", "DELETE FROM \"ZESTAW.DB\"");
    KDM = &Kdm();
    PrzDM = &Przdm();
  }
  void TearDown() override {
    KDM = nullptr;
    PrzDM = nullptr;
    PrzdmTest::TearDown();
  }
  void Store(const char *name, const char *owner,
             const std::vector<std::pair<const char *, QVariant>> &values) {
    QStringList columns{u("\"Nazwa\""), u("\"Grupowanie\""), u("\"OwnerTableName\"")};
    QStringList marks{u("?"), u("'S'"), u("?")};
    QVariantList params{u(name), u(owner)};
    for (const auto &[field, value] : values) {
      columns << u("\"%1\"").arg(u(field));
      marks << u("?");
      params << value;
    }
    Exec("BIN",
         u("INSERT INTO \"ZESTAW.DB\" (%1) VALUES (%2)").arg(columns.join(u(", ")), marks.join(u(", "))),
         params);
  }
  // The stored value of a definition's field, by the definition's "@I".
  QVariant Stored(int id, const char *field) {
    return Scalar("BIN", u("SELECT \"%1\" FROM \"ZESTAW.DB\" WHERE \"@I\" = %2").arg(u(field)).arg(id));
  }
};

TEST_F(ConversionTest, FieldNamesBecomeLabelsOwnerByOwner) {
  // 1, 2: transfer definitions of field names (2 has 1's name: the conversion does not check names)
  Store("Przelewy", "NPrzelew",
        {{"Z podziałem na 1", u("Nazwa zleceniodawcy 1")},
         {"Wiersz 1", u("nazwa ZLECENIODAWCY 1")},
         {"Z podziałem na 2", u("Tytułem 1")},
         {"Uporządkowanie 1", u("Kwota")},
         {"Wiersz 9", u("Nazwa odbiorcy 1")},
         {"Aktywne kolumny", u("\"Data\",\"Kwota\",\"Suma_Kwota\",\"Średnia_Nr rachunku zleceniodawcy\","
                               "\"Nieznane\",\"Min_Nieznane\",\"Lp.\"")},
         {"Dostępne kolumny", u("\"Tytułem 1\",\"Nazwa odbiorcy 1\",")},
         {"PlatnikVAT", 1}});
  Store("Przelewy", "NPrzelew", {{"Wiersz 3", u("Kwota")}, {"Aktywne kolumny", u("\"Data\"")}});
  // 3: converted already (a label where the first field name would be); 4 after it stays too
  Store("Przelewy wg odbiorcy", "NPrzelew",
        {{"Wiersz 1", u("Nazwa odbiorcy")},
         {"Wiersz 2", u("Kwota")},
         {"Aktywne kolumny", u("\"Nazwa odbiorcy\"")}});
  Store("Stare", "NPrzelew", {{"Wiersz 1", u("Tytułem 1")}, {"Aktywne kolumny", u("\"Tytułem 1\"")}});
  // 5: a contractor definition; 6 loses every column and fails, so 7 after it is not reached
  Store("Kontrahenci", "KONTRAH.", {{"Wiersz 1", u("Skrot")}, {"Aktywne kolumny", u("\"Skrot\",\"Nip\"")}});
  Store("Puste", "KONTRAH.", {{"Aktywne kolumny", u("\"Nieznane\"")}});
  Store("Po błędzie", "KONTRAH.", {{"Wiersz 1", u("Skrot")}, {"Aktywne kolumny", u("\"Skrot\"")}});
  // 8: another program's owner
  Store("Faktury", "FAKTURY.", {{"Wiersz 1", u("Data")}, {"Aktywne kolumny", u("\"Data\"")}});

  TDM &m = Dm();
  m.ConvertReportColumns();

  EXPECT_EQ(Stored(1, "Z podziałem na 1").toString(), u("Nazwa zleceniod.1"));
  EXPECT_EQ(Stored(1, "Wiersz 1").toString(), u("Nazwa zleceniod.1")) << "the row field follows its break";
  EXPECT_EQ(Stored(1, "Z podziałem na 2").toString(), u("Tytułem"));
  EXPECT_TRUE(Stored(1, "Wiersz 2").isNull()) << "an empty row field stays empty";
  EXPECT_EQ(Stored(1, "Uporządkowanie 1").toString(), u("Kwota"));
  EXPECT_EQ(Stored(1, "Wiersz 9").toString(), u("Nazwa odbiorcy"));
  EXPECT_EQ(Stored(1, "Aktywne kolumny").toString(),
            u("\"Data\",\"Kwota\",\"Suma_Kwota\",\"Średnia_Nr_rach_zleceniod_\""));
  EXPECT_EQ(Stored(1, "Dostępne kolumny").toString(), u("\"Tytułem\",\"Nazwa odbiorcy\""));
  EXPECT_TRUE(Stored(1, "PlatnikVAT").isNull());
  EXPECT_EQ(Stored(2, "Wiersz 3").toString(), u("Kwota"));
  EXPECT_EQ(Stored(2, "Aktywne kolumny").toString(), u("\"Data\""));

  EXPECT_EQ(Stored(3, "Aktywne kolumny").toString(), u("\"Nazwa odbiorcy\""));
  EXPECT_EQ(Stored(4, "Wiersz 1").toString(), u("Tytułem 1")) << "after the stop";
  EXPECT_EQ(Stored(4, "Aktywne kolumny").toString(), u("\"Tytułem 1\""));

  EXPECT_EQ(Stored(5, "Wiersz 1").toString(), u("Skrót"));
  EXPECT_EQ(Stored(5, "Aktywne kolumny").toString(), u("\"Skrót\",\"Nip\""));
  EXPECT_EQ(Stored(6, "Aktywne kolumny").toString(), u("\"Nieznane\"")) << "refused, left as it was";
  EXPECT_EQ(Stored(7, "Wiersz 1").toString(), u("Skrot"));

  EXPECT_EQ(Stored(8, "Wiersz 1").toString(), u("Data"));
  EXPECT_EQ(Stored(8, "Aktywne kolumny").toString(), u("\"Data\""));

  EXPECT_TRUE(settings.ReadProgramBool(u("Zestaw"), u("NPRZELEW.DB"), false));
  EXPECT_FALSE(m.ConvertingReports);
  EXPECT_EQ(m.ZestawT.FilterDepth(), 0);
  EXPECT_FALSE(m.ZestawT.filtered());
}

TEST_F(ConversionTest, OwnerWithAQuoteAndNoOwnerTables) {
  Store("Raport", "O'Brien", {{"Wiersz 1", u("Kwota")}, {"Aktywne kolumny", u("\"Kwota\"")}});
  Store("Przelewy", "NPrzelew", {{"Wiersz 1", u("Nazwa odbiorcy 1")}, {"Aktywne kolumny", u("\"Kwota\"")}});
  // Without the transfers module the owner has no table: its definitions stay as they are.
  PrzDM = nullptr;
  Dm().ConvertReportColumns();
  EXPECT_EQ(Stored(1, "Wiersz 1").toString(), u("Kwota"));
  EXPECT_EQ(Stored(2, "Wiersz 1").toString(), u("Nazwa odbiorcy 1"));
  EXPECT_TRUE(settings.ReadProgramBool(u("Zestaw"), u("NPRZELEW.DB"), false));
}

} // namespace
} // namespace dz::test
