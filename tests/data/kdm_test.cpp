// The contractors module on a firm database: the rules of a contractor row (postal code and
// voivodeship, the tax number's country prefix, the bank of the account, the unique short name and
// the tax-number duplicates), the one-shot upgrades of an older firm database and the opening of a
// table in a folder.
#include "kdm_fixture.h"

#include "foundation/account_numbers.h"
#include "foundation/folder_databases.h"
#include "foundation/ini_file.h"
#include "platform/error.h"

namespace dz::test {
namespace {

TEST(ExtractPostalCode, FirstFittingDashWins) {
  const struct {
    const char *text, *code;
  } cases[] = {
      {"Firma Sp. z o.o.\r\nul. Długa 5\r\n00-950 Warszawa", "00-950"},
      {"tel. 12-345 67\r\n31-000 Kraków", "12-345"}, // blanks go first
      {"ul. Krótka 1-3\r\nWarszawa", ""},            // no dash fits
      {"1-00-950", "00-950"},                        // a dash that does not fit is dropped
      {"00 - 950 Warszawa", "00-950"},
      {"00-95", ""},
      {"", ""},
  };
  for (const auto &c : cases)
    EXPECT_EQ(ExtractPostalCode(u(c.text)), u(c.code)) << c.text;
}

TEST(NipWithCountryPrefix, ThePrefixOfTheCountryInFront) {
  const struct {
    const char *nip;
    int kraj;
    const char *result;
  } cases[] = {
      {"1234567890", 17, "DE 1234567890"},
      {"PL1234567890", 17, "DE 1234567890"},
      {"PL 123", 17, "DE 123"},
      {"DE1234", 17, "DE1234"},
      {"", 17, "DE "},
      {"1234", 0, "PL 1234"},
      {"1234", 27, "1234"},
      {"1234", -1, "1234"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(NipWithCountryPrefix(u(c.nip), c.kraj), u(c.result)) << c.nip << " " << c.kraj;
}

TEST(AddressValidityLine, FourCasesAndTheZeroDate) {
  const QDateTime from(QDate(2023, 5, 4), QTime(8, 30, 0));
  const QDateTime midnight(QDate(2024, 1, 2), QTime(0, 0));
  const QDateTime zero(QDate(1899, 12, 30), QTime(0, 0));
  EXPECT_EQ(AddressValidityLine({}, {}), QString());
  EXPECT_EQ(AddressValidityLine({}, midnight), u("Ten adres obowiązywał do 02-01-2024"));
  EXPECT_EQ(AddressValidityLine(from, midnight),
            u("Ten adres obowiązywał od 04-05-2023 08:30:00 do 02-01-2024"));
  EXPECT_EQ(AddressValidityLine(from, {}), u("Ten adres obowiązuje od 04-05-2023 08:30:00"));
  EXPECT_EQ(AddressValidityLine(zero, {}), QString());
}

TEST(ContractorTexts, CodesShownAndSetOnAnyField) {
  const QStringList &countries = ContractorCountryNames();
  ASSERT_EQ(countries.size(), 27);
  EXPECT_EQ(countries[17], u("Niemcy"));
  EXPECT_EQ(ContractorNipPrefixes()[17], u("DE"));
}

class KdmRowTest : public KdmTest {
protected:
  void SetUp() override {
    KdmTest::SetUp();
    MakeFirmTables();
  }
};

TEST_F(KdmRowTest, PostalCodeAndVoivodeshipFromTheFullData) {
  Insert({{"Skrot", u("ABC")}, {"Dane", u("Firma\r\nul. Długa 5\r\n00-950 Warszawa")}});
  ZTable &t = Kontr();
  EXPECT_EQ(t.fieldByName(u("KodPocztowy")).asString(), u("00-950"));
  EXPECT_EQ(t.fieldByName(u("Wojewodztwo")).asInteger(), 6);
  EXPECT_EQ(t.fieldByName(u("Wojewodztwo")).displayText(), u("mazowieckie"));
  // A code the dictionary does not know leaves the voivodeship; no code empties the code.
  t.edit();
  t.fieldByName(u("Dane")).setString(u("Firma\r\n31-000 Kraków"));
  EXPECT_EQ(t.fieldByName(u("KodPocztowy")).asString(), u("31-000"));
  EXPECT_EQ(t.fieldByName(u("Wojewodztwo")).asInteger(), 6);
  t.fieldByName(u("Dane")).setString(u("Firma bez kodu"));
  EXPECT_TRUE(t.fieldByName(u("KodPocztowy")).isNull());
  t.post();
}

TEST_F(KdmRowTest, NewContractorDefaultsAndNamesIntoData) {
  Insert({{"Skrot", u("ABC")}, {"Nazwa 1", u("Pierwsza linia")}, {"Nazwa 2", u("Druga linia")}});
  ZTable &t = Kontr();
  EXPECT_TRUE(t.fieldByName(u("PlatnikVat")).asBoolean());
  EXPECT_EQ(t.fieldByName(u("@IWaluta")).asInteger(), 3);
  // "Skrot" went into the empty "Dane" when typed; a Dane the user wrote stays.
  EXPECT_EQ(t.fieldByName(u("Dane")).asString(), u("ABC"));
  Insert({{"Nazwa 1", u("Pierwsza")}, {"Nazwa 2", u("Druga")}, {"Skrot", u("XYZ")}, {"Dane", QVariant()}});
  EXPECT_EQ(t.fieldByName(u("Dane")).asString(), u("Pierwsza\r\nDruga"));
}

TEST_F(KdmRowTest, CountryPutsItsPrefixOnTheTaxNumber) {
  ZTable &t = Kontr();
  t.insert();
  t.fieldByName(u("Skrot")).setString(u("DE"));
  t.fieldByName(u("Nip")).setString(u("PL1234567890"));
  t.fieldByName(u("Kraj")).setText(u("Niemcy"));
  EXPECT_EQ(t.fieldByName(u("Kraj")).asInteger(), 17);
  EXPECT_EQ(t.fieldByName(u("Nip")).asString(), u("DE 1234567890"));
  t.post();
  EXPECT_EQ(t.fieldByName(u("Nip1")).asString(), NormalizeNip(u("DE 1234567890")));
}

TEST_F(KdmRowTest, BankOfTheAccountWithTheHyphenFallback) {
  const QVariant zachodni =
      Db(u("BIN")).scalar(u("SELECT \"@I\" FROM \"BANK.DB\" WHERE \"Nr banku\" = '10901522'"));
  const QVariant kreska =
      Db(u("BIN")).scalar(u("SELECT \"@I\" FROM \"BANK.DB\" WHERE \"Nr banku\" = '11602202-'"));
  const struct {
    const char *account;
    QVariant bank;
    const char *lk;
  } cases[] = {
      {"94 1090 1522 0000 0000 5225 5177", zachodni, "94"},
      {"10901522-1234", zachodni, ""}, // not an NRB: its first eight digits
      {"11602202-77", kreska, ""},     // found only with the dash after the number
      {"99999999-1", QVariant(), ""},
  };
  ZTable &t = Kontr();
  t.insert();
  t.fieldByName(u("Skrot")).setString(u("BANKOWY"));
  for (const auto &c : cases) {
    t.fieldByName(u("@IB")).setInteger(12345);
    t.fieldByName(u("BankKonto")).setString(u(c.account));
    EXPECT_EQ(t.fieldByName(u("@IB")).value(), c.bank.isNull() ? QVariant() : QVariant(c.bank.toInt()))
        << c.account;
  }
  t.fieldByName(u("BankKonto")).setString(u("94 1090 1522 0000 0000 5225 5177"));
  t.post();
  EXPECT_EQ(t.fieldByName(u("BankLk")).asString(), u("94"));
  EXPECT_EQ(t.fieldByName(u("BankNazwa")).asString(), u("Bank Zachodni"));
  // A wrong account only warns; the post goes on.
  t.edit();
  t.fieldByName(u("BankKonto")).setString(u("95 1090 1522 0000 0000 5225 5177"));
  t.post();
  ASSERT_EQ(user.count(MsgKind::Warning), 1);
  EXPECT_EQ(Count("KONTRAH.DB"), 1);
  // Choosing a bank puts its number into the account.
  ZTable &banks = Dm().BankT;
  ASSERT_TRUE(banks.locate(u("Nr banku"), u("11602202-")));
  t.edit();
  t.fieldByName(u("@IB")).setValue(banks.fieldByName(u("@I")).value());
  EXPECT_EQ(t.fieldByName(u("BankKonto")).asString(), u("11602202-"));
  EXPECT_EQ(t.fieldByName(u("@IB")).value(), banks.fieldByName(u("@I")).value());
  t.cancel();
}

TEST_F(KdmRowTest, ShortNameUniqueOnInsertAndEdit) {
  Insert({{"Skrot", u("ABC")}, {"Nip", u("111")}});
  Insert({{"Skrot", u("DEF")}});
  ZTable &t = Kontr();
  t.insert();
  t.fieldByName(u("Skrot")).setString(u("ABC"));
  t.fieldByName(u("Nip")).setString(u("222"));
  t.fieldByName(u("Dane")).setString(u("Nowa\r\nfirma"));
  try {
    t.post();
    FAIL() << "a second ABC was posted";
  } catch (const Error &e) {
    EXPECT_EQ(e.text(), u("Nie można zatwierdzić kontrahenta:\rskrót: ABC\rnip: 222\rdane:\rNowa\r\nfirma\r\r"
                          "Kontrahent o takim skrócie już istnieje."));
  }
  EXPECT_EQ(t.state(), DatasetState::Insert);
  t.cancel();
  // The row itself does not count; another row's name does.
  ASSERT_TRUE(t.locate(u("Skrot"), u("ABC")));
  Edit({{"Osoba", u("Jan")}});
  ASSERT_TRUE(t.locate(u("Skrot"), u("DEF")));
  t.edit();
  t.fieldByName(u("Skrot")).setString(u("ABC"));
  EXPECT_THROW(t.post(), Error);
  t.fieldByName(u("Skrot")).clear();
  try {
    t.post();
    FAIL() << "an empty short name was posted";
  } catch (const Error &e) {
    EXPECT_EQ(e.text(), u("Nieokreślone pola w oknie KONTRAHENCI:\r- Skrót nazwy\r"));
  }
  t.cancel();
  EXPECT_EQ(Count("KONTRAH.DB"), 2);
}

TEST_F(KdmRowTest, TaxNumberDuplicatesWarnAndNameTheOthers) {
  Insert({{"Skrot", u("PIERWSZY")}, {"Nip", u("123-456-78-90")}});
  Insert({{"Skrot", u("DRUGI")}, {"Nip", u("PL1234567890")}});
  ASSERT_EQ(user.count(MsgKind::Warning), 1);
  EXPECT_EQ(user.texts().last(),
            u("Wpisany numer NIP (PL1234567890) mają już kontrahenci:\r\n\r\nPIERWSZY\r\n"));
  user.Clear();
  // An edit lists the others only.
  ZTable &t = Kontr();
  ASSERT_TRUE(t.locate(u("Skrot"), u("PIERWSZY")));
  Edit({{"Nip", u("1234567890")}});
  ASSERT_EQ(user.count(MsgKind::Warning), 1);
  EXPECT_EQ(user.texts().last(), u("Wpisany numer NIP (1234567890) mają już kontrahenci:\r\n\r\nDRUGI\r\n"));
  user.Clear();
  // Without digits nothing is asked.
  Insert({{"Skrot", u("TRZECI")}, {"Nip", u("brak")}});
  EXPECT_EQ(user.count(MsgKind::Warning), 0);
}

// The owning window as the tests see it: the messages it got.
class RecordingWindow : public TableOwner {
public:
  void TableMessage(ZTable &table, int message, std::intptr_t, std::intptr_t) override {
    messages.push_back(message);
    if (message == vetoOn)
      table.AbortRequested = true;
  }
  std::vector<int> messages;
  int vetoOn = 0;
  bool got(int m) const { return std::find(messages.begin(), messages.end(), m) != messages.end(); }
};

TEST_F(KdmRowTest, WindowHearsTheContractorMessages) {
  RecordingWindow window;
  ZTable &t = Kontr();
  t.OwnerWindow = &window;
  t.insert();
  t.fieldByName(u("Skrot")).setString(u("OKNO"));
  EXPECT_TRUE(window.got(UM_CONTRACTORDATACHANGED));
  t.fieldByName(u("Nip")).setString(u("123"));
  EXPECT_TRUE(window.got(UM_CONTRACTORNIPCHANGED));
  t.post();
  EXPECT_TRUE(window.got(UM_CONTRACTORBEFOREPOST));
  t.OwnerWindow = nullptr;
}

TEST_F(KdmRowTest, FirmTablesAndGroupsMadeWhereMissing) {
  Kontr();
  ZTable &groups = Kdm().GrKontrT;
  ASSERT_TRUE(groups.isOpen());
  EXPECT_TRUE(Kdm().LkKontrTAll.isOpen());
  for (const char *folder : {"DB", "BIN", "DB/BIN"})
    EXPECT_TRUE(Tdb(u(folder)).tableDef(u("GRKONTR.DB")).findIndex(u("Nazwa") + QChar(0x00A0))) << folder;
  // The orderings are the order of entry and the two name orders; the indexes the short-name and
  // tax-number checks use stay out of them.
  const QStringList orderings = Kontr().indexNames();
  EXPECT_EQ(orderings, (QStringList{QString(), u("Nazwa kontrahenta"), u("Skrót nazwy")}));
  EXPECT_TRUE(
      Firm(u("SELECT 1 FROM sqlite_master WHERE type = 'index' AND name = 'KONTRAH.DB#Skrot'")).isValid());
  Kdm().CloseTables();
  for (Dataset *ds : Kdm().Components())
    EXPECT_FALSE(ds->isOpen()) << ds->name().toStdString();
}

TEST_F(KdmRowTest, OpenTableInFolderMovesAnOpenTable) {
  Dataset t;
  t.setTableName(u("KONTRAH.DB"));
  OpenTableInFolder(t, false);
  EXPECT_EQ(t.database(), &Db(u("DANE.1")));
  // Another firm: the table moves there.
  ASSERT_TRUE(QDir(root.path()).mkdir(u("DANE.2")));
  { Database made(Path("DANE.2"), true); }
  CreateMissingTables(Db(u("DANE.2")), TableFolder::Firm);
  Vars().FirmDir = Path("dane.2");
  OpenTableInFolder(t, false);
  EXPECT_TRUE(t.isOpen());
  EXPECT_EQ(t.database(), &Db(u("DANE.2")));
  Dataset common;
  common.setTableName(u("BANK.DB"));
  OpenTableInFolder(common, true);
  EXPECT_EQ(common.recordCount(), 2);
  t.close();
  common.close();
}

// ---- the one-shot upgrades on a firm database of an older layout

class KdmUpgradeTest : public KdmTest {
protected:
  // KONTRAH.DB as an older version made it, without the columns named, with three contractors.
  void MakeOlder(const QStringList &missing) {
    MakeFirmTables(OlderTable(u("KONTRAH.DB"), missing));
    Database &firm = Db(u("DANE.1"));
    firm.exec(u("INSERT INTO \"KONTRAH.DB\" (\"@I\", \"Skrot\", \"Dane\", \"Nip\") VALUES "
                "(1, 'A', ?, '123-456-78-90'), (2, 'B', ?, 'PL 555 444 33 22'), (3, 'C', 'Trzeci', NULL)"),
              {u("Przedsiębiorstwo Handlowo-Usługowe \"Długa Nazwa Firmy\" Spółka z ograniczoną "
                 "odpowiedzialnością\r\nul. Długa 5\r\n00-950 Warszawa"),
               u("Krótka\r\n31-000 Kraków")});
  }
  QVariant Row(int id, const char *column) {
    return Firm(u("SELECT \"%1\" FROM \"KONTRAH.DB\" WHERE \"@I\" = ?").arg(u(column)), {id});
  }
  QString Mark(const char *key) {
    IniFile ini(Path("BIN/program.ini"));
    return ini.ReadString(u("Firma_1"), u(key), u("brak"));
  }
};

TEST_F(KdmUpgradeTest, OlderLayoutUpgradedOnceAndMarked) {
  MakeOlder({u("KontoZakupow"), u("KontoDostawcy"), u("@IGrupa"), u("@ILanguage"), u("Nip1"),
             u("KodPocztowy"), u("Wojewodztwo"), u("@IWaluta"), u("UE"), u("INNY")});
  ZTable &t = Kontr();
  for (const char *column : {"KontoZakupow", "KontoDostawcy", "@IGrupa", "@ILanguage", "Nip1", "UE"}) {
    EXPECT_TRUE(Columns(u("DANE.1"), u("KONTRAH.DB")).contains(u(column))) << column;
    EXPECT_TRUE(Columns(u("DB"), u("KONTRAH.DB")).contains(u(column))) << column;
  }
  auto row = [&](int id, const char *column) { return Row(id, column); };
  // Line breaks as blanks, 54 characters a line.
  EXPECT_EQ(row(1, "Nazwa 1").toString(), u("Przedsiębiorstwo Handlowo-Usługowe \"Długa Nazwa Firmy\""));
  EXPECT_EQ(row(1, "Nazwa 2").toString(), u("Spółka z ograniczoną odpowiedzialnością ul. Długa 5 0"));
  EXPECT_EQ(row(2, "Nazwa 1").toString(), u("Krótka 31-000 Kraków"));
  EXPECT_EQ(row(1, "Nip1").toString(), u("1234567890"));
  EXPECT_EQ(row(2, "Nip1").toString(), u("5554443322"));
  EXPECT_EQ(row(1, "KodPocztowy").toString(), u("00-950"));
  EXPECT_EQ(row(1, "Wojewodztwo").toInt(), 6);
  EXPECT_EQ(row(2, "KodPocztowy").toString(), u("31-000"));
  EXPECT_TRUE(row(2, "Wojewodztwo").isNull());
  for (int id : {1, 2, 3}) {
    EXPECT_EQ(row(id, "@IWaluta").toInt(), 3);
    EXPECT_EQ(row(id, "UE").toInt(), 0);
    EXPECT_EQ(row(id, "INNY").toInt(), 0);
  }
  for (const char *key : {"ChkNIP1PL", "ChkKOD", "ChkKontrIWaluta", "ChkKontrUE"})
    EXPECT_EQ(Mark(key), u("1")) << key;
  EXPECT_EQ(t.recordCount(), 3);

  // The next open repeats nothing.
  Kdm().CloseTables();
  Db(u("DANE.1"))
      .exec(u("UPDATE \"KONTRAH.DB\" SET \"Nip1\" = 'stary', \"KodPocztowy\" = NULL, \"UE\" = NULL"));
  Kontr();
  EXPECT_EQ(row(1, "Nip1").toString(), u("stary"));
  EXPECT_TRUE(row(1, "KodPocztowy").isNull());
  EXPECT_TRUE(row(1, "UE").isNull());
}

TEST_F(KdmUpgradeTest, FailedUpgradeRunsAgainAtTheNextOpen) {
  MakeOlder({u("UE"), u("INNY")});
  // Without a home currency and without the column "UE" the last two upgrades cannot be done.
  Vars().HomeCurrencyId = 0;
  Dm().NoCreateField = true;
  EXPECT_ANY_THROW(Kdm().KontrT.EnsureOpen());
  EXPECT_EQ(Mark("ChkNIP1PL"), u("1"));
  EXPECT_EQ(Mark("ChkKOD"), u("1"));
  EXPECT_EQ(Mark("ChkKontrIWaluta"), u("brak"));
  EXPECT_EQ(Mark("ChkKontrUE"), u("brak"));
  EXPECT_TRUE(Row(1, "@IWaluta").isNull());

  Kdm().CloseTables();
  Db(u("DANE.1")).exec(u("UPDATE \"KONTRAH.DB\" SET \"Nip1\" = 'stary'"));
  Vars().HomeCurrencyId = 3;
  Dm().NoCreateField = false;
  Kontr();
  EXPECT_EQ(Mark("ChkKontrIWaluta"), u("1"));
  EXPECT_EQ(Mark("ChkKontrUE"), u("1"));
  EXPECT_EQ(Row(1, "@IWaluta").toInt(), 3);
  EXPECT_EQ(Row(1, "UE").toInt(), 0);
  EXPECT_EQ(Row(1, "Nip1").toString(), u("stary"));
}

// A table made before the register had its name orders gets them at its next open, and so does the
// template a new firm copies: Polish letter order without regard to case, by short name and by the
// name printed on transfers.
TEST_F(KdmUpgradeTest, NameOrdersAddedToAnOlderTable) {
  const QString byShortName = u("Skrót nazwy"), byName = u("Nazwa kontrahenta");
  TableDef older = OlderTable(u("KONTRAH.DB"), {});
  std::erase_if(older.indexes, [](const IndexDef &ix) { return !ix.primary; });
  MakeFirmTables(older);
  for (const QString &name : {byShortName, byName})
    Tdb(u("DB")).dropIndex(u("KONTRAH.DB"), name);
  Db(u("DANE.1"))
      .exec(u("INSERT INTO \"KONTRAH.DB\" (\"@I\", \"Skrot\", \"Nazwa 1\", \"Nazwa 2\", \"Dane\") VALUES "
              "(1, 'żuraw', 'Apteka', 'b', 'x'), (2, 'Ćma', 'apteka', 'A', 'x'), (3, 'apteka', 'Łąka', NULL, "
              "'x'), (4, 'Lis', 'Zenon', NULL, 'x'), (5, 'ósemka', 'Ósemka', NULL, 'x'), (6, 'Zenon', 'lis', "
              "NULL, 'x'), (7, 'Łąka', 'ćma', NULL, 'x')"));

  ZTable &t = Kontr();
  for (const char *folder : {"DANE.1", "DB"})
    for (const QString &name : {byShortName, byName}) {
      const TableDef def = Tdb(u(folder)).tableDef(u("KONTRAH.DB"));
      const IndexDef *ix = def.findIndex(name);
      ASSERT_NE(ix, nullptr) << folder << " " << name.toStdString();
      EXPECT_TRUE(ix->caseInsensitive) << folder;
      EXPECT_FALSE(ix->unique) << folder;
    }
  auto walk = [&](const QString &index) {
    t.setIndexName(index);
    QStringList order;
    for (t.first(); !t.eof(); t.next())
      order << t.fieldByName(u("Skrot")).asString();
    return order;
  };
  EXPECT_EQ(walk(byShortName),
            (QStringList{u("apteka"), u("Ćma"), u("Lis"), u("Łąka"), u("ósemka"), u("Zenon"), u("żuraw")}));
  // The second name line orders the rows whose first lines are alike.
  EXPECT_EQ(walk(byName),
            (QStringList{u("Ćma"), u("żuraw"), u("Łąka"), u("Zenon"), u("apteka"), u("ósemka"), u("Lis")}));

  // The next open finds them there and adds nothing.
  Kdm().CloseTables();
  Kontr();
  int count = 0;
  for (const IndexDef &ix : Db(u("DANE.1")).tableDef(u("KONTRAH.DB")).indexes)
    count += ix.primary ? 0 : 1;
  EXPECT_EQ(count, 2);
}

} // namespace
} // namespace dz::test
