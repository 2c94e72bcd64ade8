// The firms' places of business and the saved highlight definitions: one default address per firm
// whose one-line form is the firm's business address, the refusals before a post, the default passed
// on after a delete; the author's name appended once to a definition's name.

#include "accounts_fixture.h"

#include "data/highlight_definitions.h"
#include "foundation/table_helpers.h"
#include "platform/error.h"

namespace dz::test {
namespace {

class AddressesTest : public FirmTablesTest {
protected:
  // EnsureOpen runs on each call, so a test may ask for the table at any point. The cursor and
  // edit state are those of the data module's own table, shared by Add and the test body.
  ZTable &Addresses() {
    ZTable &t = Dm().tblADRMPD;
    t.EnsureOpen();
    return t;
  }
  // isDefault -1 keeps the new record's mark.
  void Add(const QString &place, const QString &street, int isDefault) {
    ZTable &t = Addresses();
    t.insert();
    t.fieldByName(QStringLiteral("Miejscowość")).setString(place);
    t.fieldByName("Ulica").setString(street);
    t.fieldByName("Nr domu").setString("1");
    t.fieldByName("Kod pocztowy").setString("00-001");
    // With -1 the field is left untouched, so the test sees the value the table itself gives it.
    if (isDefault >= 0)
      t.fieldByName("Domyslny").setBoolean(isDefault == 1);
    t.post();
  }
  // Reads the stored row, not the open dataset, so a change still waiting in an edit does not show
  // here.
  QString FirmAddress() {
    return Bin("SELECT \"MiejsceDzialalnosci\" FROM \"FIRM.DB\" WHERE \"@I\" = 1").toString();
  }
  // Joins the places of firm 1's default rows, so a match with one name also proves that there is
  // just one mark: two would give something like "Kraków,Tarnów".
  QString Defaults() {
    return Bin(QString::fromUtf8(
                   "SELECT group_concat(\"Miejscowość\") FROM \"ADRMPD.DB\" WHERE \"Domyslny\" = 1 "
                   "AND \"@IFirma\" = 1"))
        .toString();
  }
};

TEST_F(AddressesTest, DefaultAddressIsTheFirmsBusinessAddress) {
  Add("Kraków", "Długa", -1);
  ZTable &t = Addresses();
  // The first address of a firm is its default one.
  EXPECT_TRUE(t.fieldByName("Domyslny").asBoolean());
  EXPECT_TRUE(t.fieldByName("Aktywny").asBoolean());
  EXPECT_EQ(t.fieldByName("Kraj").asString(), "Polska");
  EXPECT_EQ(FirmAddress(), "ul.Długa 1, 00-001 Kraków");
  EXPECT_EQ(Dm().FirmT.fieldByName("MiejsceDzialalnosci").asString(), "ul.Długa 1, 00-001 Kraków");

  Add("Tarnów", "Krótka", -1);
  EXPECT_EQ(Defaults(), "Kraków");
  EXPECT_EQ(FirmAddress(), "ul.Długa 1, 00-001 Kraków");
  Add("Bochnia", "Wąska", 1);
  EXPECT_EQ(Defaults(), "Bochnia");
  EXPECT_EQ(FirmAddress(), "ul.Wąska 1, 00-001 Bochnia");

  // The only default made non-default is refused and stays in edit.
  t.edit();
  // The cursor still stands on Bochnia, posted last and now the default.
  t.fieldByName("Domyslny").setBoolean(false);
  try {
    t.post();
    ADD_FAILURE();
  } catch (const Error &e) {
    EXPECT_EQ(e.text(), "Brak domyślnego adresu.");
  }
  EXPECT_EQ(t.state(), DatasetState::Edit);
  // The refused post left the record in edit; it is dropped before Add inserts another one.
  t.cancel();

  // Another firm's marks are its own.
  Exec("BIN", "INSERT INTO \"ADRMPD.DB\" (\"@IFirma\", \"@I\", \"Miejscowość\", \"Domyslny\") VALUES "
              "(2, 99, 'Obca', 1)");
  Add("Wieliczka", "Nowa", 1);
  EXPECT_EQ(Bin("SELECT \"Domyslny\" FROM \"ADRMPD.DB\" WHERE \"@I\" = 99").toInt(), 1);
  EXPECT_EQ(Defaults(), "Wieliczka");
}

TEST_F(AddressesTest, DeletingTheDefaultPassesItOn) {
  Add("Kraków", "Długa", 1);
  Add("Tarnów", "Krótka", 0);
  ZTable &t = Addresses();
  // Add leaves the cursor on Tarnów, so the default has to be found before it can be deleted.
  ASSERT_TRUE(t.locate(QStringLiteral("Miejscowość"), QStringLiteral("Kraków")));
  t.remove();
  EXPECT_EQ(Defaults(), "Tarnów");
  EXPECT_EQ(FirmAddress(), "ul.Krótka 1, 00-001 Tarnów");
  t.remove();
  EXPECT_TRUE(t.isEmpty());
}

TEST_F(AddressesTest, FirmBeingEditedTakesTheAddressWithItsOwnPost) {
  Addresses();
  ZTable &firm = Dm().FirmT;
  firm.edit();
  firm.fieldByName("Nazwa 1").setString("Nowa nazwa");
  // The address is posted while the firm's own edit is open, so its text has to land in that edit
  // beside the new name. One post of the firm then stores both.
  Add("Kraków", "Długa", 1);
  EXPECT_EQ(firm.fieldByName("MiejsceDzialalnosci").asString(), "ul.Długa 1, 00-001 Kraków");
  firm.BeforePostConfirmation = false;
  firm.post();
  EXPECT_EQ(FirmAddress(), "ul.Długa 1, 00-001 Kraków");
  EXPECT_EQ(Bin("SELECT \"Nazwa 1\" FROM \"FIRM.DB\" WHERE \"@I\" = 1").toString(), "Nowa nazwa");
}

TEST_F(AddressesTest, MissingCountryAndPlaceAreNamed) {
  ZTable &t = Addresses();
  t.insert();
  // A new address starts with Polska as its country, so the country must be cleared to count as
  // missing; the place is simply never filled in.
  t.fieldByName("@IKraj").clear();
  try {
    t.post();
    ADD_FAILURE();
  } catch (const Error &e) {
    EXPECT_EQ(e.text(),
              QString::fromUtf8("Nieokreślone pola w oknie ADRESY MIEJSC PROWADZENIA DZIAŁALNOŚCI:\r"
                                " - Kraj\r - Miejscowość\r"));
  }
  EXPECT_EQ(t.state(), DatasetState::Insert);
  t.cancel();
  EXPECT_EQ(FirmAddress(), "");
}

TEST_F(AddressesTest, VoivodeshipText) {
  ZTable &t = Addresses();
  t.insert();
  Field &v = t.fieldByName(QStringLiteral("Województwo"));
  v.setText(QStringLiteral("śląskie"));
  // The field stores a position counted from 0: śląskie is the twelfth of the sixteen names in
  // alphabetical order, so 11. The last position is 15, which makes 16 the first wrong value.
  EXPECT_EQ(v.asInteger(), 11);
  v.setInteger(16);
  EXPECT_EQ(v.displayText(), QStringLiteral("<błędna wartość>"));
  t.cancel();
}

TEST(HighlightDefinitionName, SuffixOnceAndWhole) {
  // The suffix " (JAN)" takes 6 of the 40 characters, so a full name is cut to 34 to keep the
  // suffix whole. A name that already ends with it stays as it is.
  const QString forty = QString(40, QLatin1Char('x'));
  const struct {
    QString name, expected;
  } cases[] = {
      {QStringLiteral("Zaległe"), QStringLiteral("Zaległe (JAN)")},
      {QStringLiteral("Zaległe (JAN)"), QStringLiteral("Zaległe (JAN)")},
      {forty, QString(34, QLatin1Char('x')) + QStringLiteral(" (JAN)")},
      {QString(34, QLatin1Char('x')) + QStringLiteral(" (JAN)"), QString(34, QLatin1Char('x')) + " (JAN)"},
      {QString(), QStringLiteral(" (JAN)")}};
  for (const auto &c : cases)
    EXPECT_EQ(HighlightDefinitionName(c.name, QStringLiteral("JAN"), 40), c.expected) << c.name.toStdString();
}

TEST_F(AddressesTest, HighlightDefinitionKeepsItsBytesAndGetsTheSuffixOnce) {
  Vars().UserName = QStringLiteral("JAN");
  // Both copies are dropped so that EnsureOpen has to create them again, with the field sizes
  // checked below.
  Db("BIN").dropTable("DEFPODSW.DB");
  Tdb("DB/BIN").dropTable("DEFPODSW.DB");
  ZTable &t = Dm().DefPodswT;
  t.EnsureOpen();
  EXPECT_EQ(Tdb("DB/BIN").tableDef("DEFPODSW.DB").findField("Nazwa")->size, 40);
  EXPECT_EQ(Db("BIN").tableDef("DEFPODSW.DB").findField("FormName")->size, 20);
  // The length is given because the data holds a zero byte, at which a plain C string would end.
  const QByteArray memo(",12,7,\0\xff", 8);
  t.insert();
  t.fieldByName("Nazwa").setString(QString(40, QLatin1Char('z')));
  t.fieldByName("@Memo").setValue(memo);
  t.fieldByName("FormName").setString("PrzelewF");
  t.fieldByName("UserId").setInteger(2);
  t.post();
  const QString named = QString(34, QLatin1Char('z')) + QStringLiteral(" (JAN)");
  EXPECT_EQ(t.fieldByName("Nazwa").asString(), named);
  // A second post of the same record must find the suffix in place and neither add another nor cut
  // the name again.
  t.edit();
  t.fieldByName("FormName").setString("KontrF");
  t.post();
  EXPECT_EQ(t.fieldByName("Nazwa").asString(), named);
  EXPECT_EQ(Db("BIN").scalar("SELECT \"@Memo\" FROM \"DEFPODSW.DB\"").toByteArray(), memo);
}

} // namespace
} // namespace dz::test
