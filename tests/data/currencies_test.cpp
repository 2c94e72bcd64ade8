// The currencies module on a temporary database and a real web server standing in for the central
// bank's: the home currency, the rules of currencies and rates, the import of a table, the current
// table and the tables of a period, the reading of downloaded files and the move of older tables.
#include "data/currencies.h"
#include "data/currency_codes.h"
#include "data/schema_catalogue.h"
#include "foundation/downloader.h"
#include "foundation/system_helpers.h"
#include "support/file_helpers.h"
#include "support/http_server.h"
#include "tdm_fixture.h"

#include <QStringEncoder>

using namespace dz;
using dz::test::ErrorText;
using dz::test::LocalHttpServer;
using dz::test::Put;

namespace {

// The main window's conditional messages as a script: each shown one is recorded and answered.
class CondShell : public TDMShell {
public:
  // Nothing is displayed: the call is recorded and the preset answer returned at once, so a test
  // sets answer before the call and reads shown after it.
  int ShowCondMessage(int number, const QString &text, int storage, int kind) override {
    shown.push_back({number, storage, kind, text});
    return answer;
  }
  void ReenableCondMessage(int number, int storage) override { reenabled.push_back({number, storage}); }
  struct Shown {
    int number, storage, kind;
    QString text;
  };
  std::vector<Shown> shown;
  std::vector<std::pair<int, int>> reenabled;
  int answer = IdOk;
};

struct Entry {
  const char *code;
  const char *rate;
};

// A table as the central bank publishes it, in its own declared encoding.
QByteArray Table(const QString &number, const QString &date, const std::vector<Entry> &entries) {
  // The declaration names ISO-8859-2 and the encoder below must write the same, since the currency
  // names hold Polish letters whose bytes differ between encodings.
  QString xml =
      QStringLiteral("<?xml version=\"1.0\" encoding=\"ISO-8859-2\"?>\r\n<tabela_kursow typ=\"A\">\r\n"
                     "<numer_tabeli>%1</numer_tabeli>\r\n<data_publikacji>%2</data_publikacji>\r\n")
          .arg(number, date);
  for (const Entry &e : entries)
    xml += QStringLiteral(
               "<pozycja>\r\n<nazwa_waluty>złoty ąęśćżźół</nazwa_waluty>\r\n<przelicznik>1</przelicznik>\r\n"
               "<kod_waluty>%1</kod_waluty>\r\n<kurs_sredni>%2</kurs_sredni>\r\n</pozycja>\r\n")
               .arg(QString::fromLatin1(e.code), QString::fromLatin1(e.rate));
  xml += QStringLiteral("</tabela_kursow>\r\n");
  QStringEncoder encode("ISO-8859-2");
  // Qt may lack this encoding, depending on how it was built. EXPECT is used because ASSERT cannot
  // stand in a function that returns a value.
  EXPECT_TRUE(encode.isValid());
  return encode(xml);
}

// Prepares a served folder with an index page, a work folder and a fixed working date; the
// currencies module itself is built on the first call of W(). Helpers then add currencies through
// the module's table, but rates by SQL.
class CurrenciesTest : public test::TdmTest {
protected:
  void SetUp() override {
    TdmTest::SetUp();
    MakeDatabase();
    ASSERT_TRUE(QDir(root.path()).mkpath("work"));
    ASSERT_TRUE(QDir(root.path()).mkpath("www/Kursy/xml"));
    Vars().WorkDir = Path("work");
    Vars().mainCurDate = QDate(2011, 4, 29);
    SetInternetProbe([] { return true; });
    // The server has to run before its base address can be written to the settings.
    ASSERT_TRUE(server.Start(Path("www")));
    settings.WriteProgramString("Ogólne", "AdresNBP", server.Base());
    // The first link's name has 54 characters, over the limit of 42, so the reader has to pass it
    // and take a081z110428 from a later line.
    Put(Path("www/Kursy/KursyA.html"),
        "<html>\n<a href=\"/Kursy/xml/bardzo-dluga-nazwa-tabeli-kursow-sredniych-ponad-miare.xml\">"
        "stara</a>\n<a href=\"/Kursy/xml/a081z110428.xml\">Tabela</a>\n</html>\n");
    // Made at once: its route test asks for the index page before the tests' requests.
    downloader = std::make_unique<HttpDownloader>(Path("brak.txt"));
  }
  void TearDown() override {
    // The module goes first: it was built on the data module, and its Downloader hook dereferences
    // downloader. The base TearDown comes last.
    waluty.reset();
    downloader.reset();
    SetInternetProbe(nullptr);
    TdmTest::TearDown();
  }
  TdtmWaluty &W() {
    if (!waluty) {
      // The data module is replaced by one that talks to condShell, so the conditional messages
      // end up in its lists. Building waits for the first call, which lets a test prepare files
      // and variables beforehand; later calls return the same module.
      dm = std::make_unique<TDM>(settings, condShell);
      waluty = std::make_unique<TdtmWaluty>(*dm);
      waluty->Downloader = [this]() -> HttpDownloader & { return *downloader; };
    }
    return *waluty;
  }
  Database &Bin() { return Db("BIN"); }
  int AddCurrency(const QString &code) {
    ZTable &t = W().tblWaluty;
    t.EnsureOpen();
    t.insert();
    // The field holds the position in the code list, not the code. Posting through the table runs
    // the module's rules, so with the rates linked a currency without a rate brings up the
    // download question.
    t.fieldByName("NAZWA_NUM").setInteger(CurrencyCodeIndex(code));
    t.post();
    return t.fieldByName("@I").asInteger();
  }
  void AddRate(int currency, const QString &date, double rate, const QString &table = {}) {
    // Written straight to the database, past the rules for posting a rate. An empty table number
    // is stored as NULL.
    Bin().exec(
        "INSERT INTO \"WALPOZ.DB\" (\"@I_WALUTY\", \"DATA\", \"KURS\", \"Tabela\") VALUES (?, ?, ?, ?)",
        {currency, date, rate, table.isEmpty() ? QVariant() : QVariant(table)});
    // An open dataset has to be read again to show a row inserted by SQL.
    if (W().tblWalutyPoz.isOpen())
      W().tblWalutyPoz.refresh();
  }
  // code -> rate of the date, "" when none.
  QString RateOn(int currency, const QString &date) {
    const QVariant v = Bin().scalar(
        "SELECT \"KURS\" FROM \"WALPOZ.DB\" WHERE \"@I_WALUTY\" = ? AND \"DATA\" = ?", {currency, date});
    // A missing row and a NULL rate both give the empty string; a stored 2.6683 becomes "2,6683".
    return v.isNull() ? QString() : FormatRate(v.toDouble());
  }
  int Count(const QString &sql, const QVariantList &params = {}) { return Bin().scalar(sql, params).toInt(); }

  CondShell condShell;
  LocalHttpServer server;
  std::unique_ptr<HttpDownloader> downloader;
  std::unique_ptr<TdtmWaluty> waluty;
};

} // namespace

TEST(CurrencyCodes, TheListAndItsMultipliers) {
  // NAZWA_NUM stores positions in this list, so moving an entry would change the meaning of saved
  // currencies. The 161 entries take positions 0 to 160, with "?" as the last.
  ASSERT_EQ(CurrencyCodes().size(), 161);
  ASSERT_EQ(CurrencyCountries().size(), 161);
  EXPECT_EQ(CurrencyCodes()[0], "PLN");
  EXPECT_EQ(CurrencyCodes()[20], "BAM");
  EXPECT_EQ(CurrencyCountries()[20], "Bośnia i Hercegowina");
  EXPECT_EQ(CurrencyCodes()[144], "EUR");
  EXPECT_EQ(CurrencyCodes()[160], "?");
  // Codes listed twice: the first place wins.
  EXPECT_EQ(CurrencyCodeIndex("STD"), 118);
  EXPECT_EQ(CurrencyCodeIndex("SLL"), 122);
  EXPECT_EQ(CurrencyCodeIndex("usd"), -1);
  const std::pair<const char *, int> units[] = {{"JPY", 100},   {"HUF", 100}, {"MRO", 100}, {"IDR", 10000},
                                                {"STD", 10000}, {"EUR", 1},   {"PLN", 1},   {"?", 1}};
  for (const auto &[code, n] : units)
    EXPECT_EQ(CurrencyMultiplier(code), n) << code;
}

TEST_F(CurrenciesTest, AnEmptyTableGetsTheHomeCurrencyAndItsRate) {
  Bin().exec("DELETE FROM \"WALPOZ.DB\"");
  Bin().exec("DELETE FROM \"WALUTY.DB\"");
  // Opening the emptied table is what creates the home currency, code 0, with an undated rate of
  // 1, and puts both row numbers into Vars().
  W().tblWaluty.EnsureOpen();
  ASSERT_EQ(Count("SELECT COUNT(*) FROM \"WALUTY.DB\" WHERE \"NAZWA_NUM\" = 0"), 1);
  const int home = Bin().scalar("SELECT \"@I\" FROM \"WALUTY.DB\"").toInt();
  EXPECT_EQ(Vars().HomeCurrencyId, home);
  const int rate =
      Bin()
          .scalar("SELECT \"@I\" FROM \"WALPOZ.DB\" WHERE \"@I_WALUTY\" = ? AND \"DATA\" IS NULL "
                  "AND \"KURS\" = 1",
                  {home})
          .toInt();
  EXPECT_GT(rate, 0);
  EXPECT_EQ(Vars().HomeCurrencyRateRowId, rate);
  EXPECT_EQ(dm->HomeCurrencyId(), home);
  EXPECT_EQ(W().tblWaluty.fieldByName("Kraj").asString(), "Polska");
  EXPECT_EQ(W().tblWaluty.fieldByName("NAZWA_NUM").displayText(), "PLN");
  // USD is in the code list, but the table has no such currency, hence -1.
  EXPECT_EQ(W().CurrencyIdByCode(CurrencyCodeIndex("USD")), -1);
}

TEST_F(CurrenciesTest, CurrencyRowsShowTheirCountryAndMultiplier) {
  ZTable &t = W().tblWaluty;
  t.EnsureOpen();
  t.insert();
  EXPECT_EQ(t.fieldByName("NAZWA_NUM").asInteger(), 0);
  t.fieldByName("NAZWA_NUM").setText("JPY");
  t.post();
  EXPECT_EQ(t.fieldByName("Kraj").asString(), "Japonia");
  // Money units are ten-thousandths, so JPY's multiplier of 100 reads 1000000 and EUR's 1 reads
  // 10000.
  EXPECT_EQ(t.fieldByName("Mnoznik").asMoneyUnits(), 100 * 10000);
  EXPECT_EQ(t.fieldByName("Mnoznik").displayLabel(), "Mnożnik");
  AddCurrency("EUR");
  EXPECT_EQ(t.fieldByName("Mnoznik").asMoneyUnits(), 10000);
  // An undetermined currency is refused.
  t.insert();
  // Both ways of having no currency, the special code and NULL, get the same refusal. The record
  // stays open after the first one, so the second try uses it again.
  t.fieldByName("NAZWA_NUM").setInteger(kUndeterminedCurrencyCode);
  EXPECT_EQ(ErrorText([&] { t.post(); }), "Nieokreślona waluta");
  t.fieldByName("NAZWA_NUM").clear();
  EXPECT_EQ(ErrorText([&] { t.post(); }), "Nieokreślona waluta");
  t.cancel();
}

TEST_F(CurrenciesTest, RateRulesDefaultsRefusalsAndTexts) {
  const int usd = AddCurrency("USD");
  AddRate(usd, "2011-04-28", 4.1234, "081/A/NBP/2011");
  TdtmWaluty &w = W();
  // From here the rates follow the currency under the cursor: locating a currency decides which
  // rates are seen and to which one a new rate belongs.
  w.LinkRates();
  ZTable &rates = w.tblWalutyPoz;
  ZTable &cur = w.tblWaluty;
  ASSERT_TRUE(cur.locate("@I", usd));
  EXPECT_EQ(rates.fieldByName("Kurs z dnia").asString(), "4,1234 z 28-04-11 tabela 081/A/NBP/2011");

  // The new rate follows the last one, and the currency row is edited with it.
  rates.insert();
  EXPECT_EQ(cur.state(), DatasetState::Edit);
  // The default date is the day after the last rate, 28 April, and the rate of 4,1234 is carried
  // over.
  EXPECT_EQ(rates.fieldByName("DATA").asDate(), QDate(2011, 4, 29));
  EXPECT_DOUBLE_EQ(rates.fieldByName("KURS").asFloat(), 4.1234);
  EXPECT_EQ(rates.fieldByName("@I_WALUTY").asInteger(), usd);
  rates.fieldByName("DATA").clear();
  // A rate of zero counts as missing, so the message names both fields. The refused record stays
  // open and takes the next values.
  rates.fieldByName("KURS").setFloat(0);
  EXPECT_EQ(ErrorText([&] { rates.post(); }), "Nieokreślone pola:\r- Data\r- Kurs\r");
  rates.fieldByName("DATA").setDate(QDate(2011, 4, 28));
  rates.fieldByName("KURS").setFloat(4.2);
  EXPECT_EQ(ErrorText([&] { rates.post(); }), "Kurs z tego dnia już istnieje.");
  rates.fieldByName("DATA").setDate(QDate(2011, 5, 2));
  rates.post();
  EXPECT_EQ(rates.fieldByName("Kurs z dnia").asString(), "4,2000 z 02-05-11");
  // The rates changed: the currency's edit cannot be dropped any more, only saved.
  EXPECT_EQ(ErrorText([&] { cur.cancel(); }),
            "Nie możesz zrezygnować ze zmian jeśli zmodyfikowałeś pozycje.");
  cur.post();
  // Editing a rate onto another's date is refused too.
  ASSERT_TRUE(rates.locate("DATA", QDate(2011, 5, 2)));
  rates.edit();
  rates.fieldByName("DATA").setDate(QDate(2011, 4, 28));
  EXPECT_EQ(ErrorText([&] { rates.post(); }), "Kurs z tego dnia już istnieje.");
  rates.cancel();
  cur.post();

  // The home currency's rate needs no date; its text has none.
  ASSERT_TRUE(cur.locate("NAZWA_NUM", 0));
  EXPECT_EQ(rates.fieldByName("Kurs z dnia").asString(), "1,0000");

  // Without any rate of the currency: today and 1.
  user.Answer(IdNo, "Ta waluta nie ma żadnego kursu!");
  // The rates are still linked, so this post asks about the missing rate; the No prepared above
  // leaves EUR without one.
  const int eur = AddCurrency("EUR");
  ASSERT_TRUE(cur.locate("@I", eur));
  rates.insert();
  // This is the computer's date, not the working date of 29 April 2011 set in Vars().
  EXPECT_EQ(rates.fieldByName("DATA").asDate(), QDate::currentDate());
  EXPECT_DOUBLE_EQ(rates.fieldByName("KURS").asFloat(), 1.0);
  rates.cancel();
  // The new rate was dropped, not posted, so this edit may be cancelled, unlike that of USD above.
  cur.cancel();
}

TEST_F(CurrenciesTest, CancelAndDeleteTakeTheRatesWithThem) {
  TdtmWaluty &w = W();
  w.LinkRates();
  ZTable &cur = w.tblWaluty;
  ZTable &rates = w.tblWalutyPoz;
  cur.EnsureOpen();
  rates.EnsureOpen();
  cur.insert();
  cur.fieldByName("NAZWA_NUM").setText("CHF");
  // A new currency has its number before it is posted, so rates can refer to it while it is still
  // in insert.
  const int chf = cur.fieldByName("@I").asInteger();
  rates.insert();
  rates.fieldByName("DATA").setDate(QDate(2011, 4, 28));
  rates.fieldByName("KURS").setFloat(3.1);
  rates.post();
  EXPECT_EQ(Count("SELECT COUNT(*) FROM \"WALPOZ.DB\" WHERE \"@I_WALUTY\" = ?", {chf}), 1);
  // Unlike the edit of a stored currency, a new one can be cancelled after its rate was posted.
  // That rate must go too, or it would be left without a currency.
  cur.cancel();
  EXPECT_EQ(Count("SELECT COUNT(*) FROM \"WALPOZ.DB\" WHERE \"@I_WALUTY\" = ?", {chf}), 0);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM \"WALUTY.DB\" WHERE \"@I\" = ?", {chf}), 0);

  // Unlinked, so that posting GBP does not ask about its missing rate; no answer is prepared here.
  w.UnlinkRates();
  const int gbp = AddCurrency("GBP");
  AddRate(gbp, "2011-04-27", 4.4);
  AddRate(gbp, "2011-04-28", 4.5);
  ASSERT_TRUE(cur.locate("@I", gbp));
  cur.remove();
  EXPECT_EQ(Count("SELECT COUNT(*) FROM \"WALPOZ.DB\" WHERE \"@I_WALUTY\" = ?", {gbp}), 0);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM \"WALPOZ.DB\""), 1); // the home currency's
}

TEST(RateTableReader, ReadsTablesAndRefusesBrokenOnes) {
  const RateTable t =
      ParseRateTable(Table("081/A/NBP/2011", "2011-04-28", {{"USD", "2,6683"}, {"EUR", "3.93565"}}));
  EXPECT_EQ(t.number, "081/A/NBP/2011");
  EXPECT_EQ(t.date, QDate(2011, 4, 28));
  ASSERT_EQ(t.entries.size(), 2u);
  EXPECT_EQ(t.entries[0].code, "USD");
  EXPECT_EQ(t.entries[0].rateUnits, 26683);
  EXPECT_EQ(t.entries[1].rateText, "3.93565");
  // Units are ten-thousandths: 3.93565 is 39356.5 of them and rounds up to 39357, while rateText
  // keeps the text as it came.
  EXPECT_EQ(t.entries[1].rateUnits, 39357);

  // One bad entry refuses the whole file. The rate has to follow its code directly: in the file
  // with przelicznik between the two, the rate counts as missing although it is there.
  const struct {
    QByteArray file;
    const char *reason;
  } broken[] = {
      {Table("1", "2011-04-28", {{"USD", "abc"}}), "niepoprawny kurs waluty USD: abc"},
      {Table("1", "2011-04-28", {{"USD", "-1,0"}}), "niepoprawny kurs waluty USD"},
      {Table("1", "2011-13-01", {{"USD", "1,0"}}), "niepoprawna data publikacji"},
      {Table("", "2011-04-28", {{"USD", "1,0"}}), "niepoprawny numer tabeli"},
      {Table("1", "2011-04-28", {{"U$D", "1,0"}}), "niepoprawny kod waluty"},
      {Table("1", "2011-04-28", {}), "brak kursów walut"},
      {"<tabela_kursow><numer_tabeli>1</numer_tabeli><data_publikacji>2011-04-28</data_publikacji>"
       "<kod_waluty>USD</kod_waluty><przelicznik>1</przelicznik><kurs_sredni>1</kurs_sredni></tabela_kursow>",
       "brak kursu średniego waluty USD"},
      {"<tabela_kursow><data_publikacji>2011-04-28</data_publikacji><kod_waluty>USD</kod_waluty>"
       "<kurs_sredni>1</kurs_sredni></tabela_kursow>",
       "brak numeru tabeli"},
      {"<tabela_kursow><numer_tabeli>1</numer_tabeli><kod_waluty>USD", "nie jest poprawnym dokumentem XML"},
      {"zwykły tekst", "nie jest poprawnym dokumentem XML"},
  };
  for (const auto &b : broken) {
    const QString text = ErrorText([&] { ParseRateTable(b.file); });
    EXPECT_TRUE(text.startsWith("Niepoprawna tabela kursów NBP: ")) << text.toStdString();
    // Some reasons are listed without their ending, such as the refused rate "-1,0", so a part of
    // the text is enough.
    EXPECT_TRUE(text.contains(QString::fromUtf8(b.reason))) << text.toStdString() << " / " << b.reason;
  }
}

TEST(RateTableReader, TheLinkOfTheIndexPage) {
  const QString start = "<a href=\"/Kursy/xml/";
  // A name is taken from a link directly under /Kursy/xml/. A link elsewhere, or one that climbs
  // out with "..", gives an empty name, the same as a line without a link.
  const struct {
    QString line;
    const char *name;
  } cases[] = {
      {start + "a081z110428.xml\">", "a081z110428"},
      // From the start of href="/ to the start of .xml": 59 characters are taken, 60 are not.
      {start + QString(42, 'a') + ".xml\">", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"},
      {start + QString(43, 'a') + ".xml\">", ""},
      {"<a href=\"/Kursy/a081.xml\">", ""},
      {start + "../../etc/x.xml\">", ""},
      {"<p>bez linku</p>", ""},
  };
  for (const auto &c : cases)
    EXPECT_EQ(FindRateTableName(c.line.toLatin1()), QString::fromLatin1(c.name)) << c.line.toStdString();
  // An unusable link does not end the search: the 43-letter name is passed over and the next
  // line's is taken.
  EXPECT_EQ(FindRateTableName((cases[2].line + "\n" + cases[0].line + "\n").toLatin1()), "a081z110428");
}

TEST_F(CurrenciesTest, TheCurrentTableIsImported) {
  const int usd = AddCurrency("USD");
  const int eur = AddCurrency("EUR");
  const int chf = AddCurrency("CHF");
  const int gbp = AddCurrency("GBP");
  AddCurrency("SEK");
  // EUR gets the very rate of the table, CHF and GBP different ones, USD and SEK none: these are
  // the cases the import has to tell apart.
  AddRate(eur, "2011-04-28", 3.9356);
  AddRate(chf, "2011-04-28", 3.0);
  AddRate(gbp, "2011-04-28", 4.4);
  Put(Path("www/Kursy/xml/a081z110428.xml"), Table("081/A/NBP/2011", "2011-04-28",
                                                   {{"USD", "2,6683"},
                                                    {"EUR", "3,9356"},
                                                    {"CHF", "3,0421"},
                                                    {"GBP", "4,4123"},
                                                    {"JPY", "3,2581"},
                                                    {"XYZ", "1,0000"}}));
  // Making the downloader in SetUp already asked for the index page, so the log is cleared to show
  // this download alone.
  server.ClearLog();
  user.Answer(IdYes,
              "Dla waluty CHF na dzień 2011-04-28 jest już wpisany kurs: 3,0000. Natomiast kurs w tabeli "
              "NBP wynosi 3,0421. Czy wpisać kurs z tabeli NBP?");
  user.Answer(IdNo, "Dla waluty GBP na dzień 2011-04-28");
  // The import inserts USD, leaves the equal EUR alone, overwrites CHF after Yes and keeps GBP at
  // 4,4000 after No.
  ASSERT_TRUE(W().DownloadCurrentRates(false));
  EXPECT_EQ(server.Requests(), QStringList({"/Kursy/KursyA.html", "/Kursy/xml/a081z110428.xml"}));
  EXPECT_EQ(RateOn(usd, "2011-04-28"), "2,6683");
  EXPECT_EQ(Bin().scalar("SELECT \"Tabela\" FROM \"WALPOZ.DB\" WHERE \"@I_WALUTY\" = ?", {usd}).toString(),
            "081/A/NBP/2011");
  EXPECT_EQ(RateOn(eur, "2011-04-28"), "3,9356");
  EXPECT_EQ(Count("SELECT COUNT(*) FROM \"WALPOZ.DB\" WHERE \"@I_WALUTY\" = ?", {eur}), 1);
  EXPECT_EQ(RateOn(chf, "2011-04-28"), "3,0421");
  EXPECT_EQ(RateOn(gbp, "2011-04-28"), "4,4000");
  // A code that is not the user's currency, or not in the list, is left out.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM \"WALPOZ.DB\""), 1 + 4);
  // SEK is the one foreign currency of the user that the table lacks. The home currency is not in
  // the table either, but is not reported.
  ASSERT_EQ(condShell.shown.size(), 1u);
  EXPECT_EQ(condShell.shown[0].number, 551);
  EXPECT_EQ(condShell.shown[0].storage, CondStorageProgram);
  EXPECT_EQ(condShell.shown[0].kind, CondWarning);
  EXPECT_EQ(condShell.shown[0].text, "Kursy walut wymienionych poniżej NIE zostały automatycznie odczytane z "
                                     "internetu. Dla tych walut kurs należy wprowadzić ręcznie.\r\nSEK");
  // The files of the download are gone.
  EXPECT_TRUE(QDir(Path("work")).entryList({"tabNBP*"}, QDir::Files).isEmpty());
  // A second run changes nothing and asks nothing about the equal rates.
  user.Answer(IdNo, "Dla waluty GBP");
  // CHF now equals the table's 3,0421, so GBP is the one rate that still differs, 4,4000 against
  // 4,4123, and has an answer prepared.
  ASSERT_TRUE(W().DownloadCurrentRates(true));
  EXPECT_EQ(Count("SELECT COUNT(*) FROM \"WALPOZ.DB\""), 5);
}

TEST_F(CurrenciesTest, ARefusedIndexPageOrTableChangesNothing) {
  AddCurrency("USD");
  const QString index = server.Base() + "/Kursy/KursyA.html";
  Put(Path("www/Kursy/KursyA.html"),
      "<a href=\"/Kursy/xml/" + QByteArray(43, 'a') + ".xml\">za daleko</a>\n<p>nic</p>\n");
  // A page without a usable link throws an error when the run is not silent; a silent run returns
  // false and shows nothing.
  EXPECT_EQ(ErrorText([&] { W().DownloadCurrentRates(false); }),
            "Brak tekstu href=xml/ na stronie: " + index);
  EXPECT_FALSE(W().DownloadCurrentRates(true));
  EXPECT_TRUE(user.shown().empty());

  // A broken table: nothing imported, and said unless silent.
  Put(Path("www/Kursy/KursyA.html"), "<a href=\"/Kursy/xml/a081z110428.xml\">Tabela</a>\n");
  // The USD entry is good, but the bad EUR rate refuses the table before anything is written, so
  // the home currency's rate stays the only one. This error is shown in a box and not thrown.
  Put(Path("www/Kursy/xml/a081z110428.xml"), Table("1", "2011-04-28", {{"USD", "2,6683"}, {"EUR", "x"}}));
  EXPECT_FALSE(W().DownloadCurrentRates(false));
  EXPECT_EQ(user.texts(), QStringList({"Niepoprawna tabela kursów NBP: niepoprawny kurs waluty EUR: x"}));
  EXPECT_EQ(Count("SELECT COUNT(*) FROM \"WALPOZ.DB\""), 1);
  EXPECT_TRUE(condShell.shown.empty());
  EXPECT_TRUE(QDir(Path("work")).entryList({"tabNBP*"}, QDir::Files).isEmpty());

  // A missing table: the downloader's box, false.
  user.Clear();
  QFile::remove(Path("www/Kursy/xml/a081z110428.xml"));
  EXPECT_FALSE(W().DownloadCurrentRates(false));
  ASSERT_EQ(user.shown().size(), 1u);
  EXPECT_TRUE(user.texts()[0].startsWith("Przerwano pobieranie danych ze strony " + server.Base() +
                                         "/Kursy/xml/a081z110428.xml"));

  // No connection.
  user.Clear();
  SetInternetProbe([] { return false; });
  EXPECT_EQ(ErrorText([&] { W().DownloadCurrentRates(false); }), "Brak połączenia z internetem!");
  EXPECT_FALSE(W().DownloadCurrentRates(true));
}

TEST_F(CurrenciesTest, APeriodAsksForTheTablesOfItsWorkingDaysInOrder) {
  const int usd = AddCurrency("USD");
  W();
  // 28 January 2011 is the 19th working day of the year (6 January is a holiday since 2011).
  Put(Path("www/Kursy/xml/a017z110126.xml"), Table("017/A/NBP/2011", "2011-01-26", {{"USD", "2,9000"}}));
  server.ClearLog();
  // The file name holds the three-digit number of the working day and the date as yymmdd. Days 19
  // and 18 are not served, so the search steps back to 17; the result 1 counts the tables read.
  EXPECT_EQ(W().DownloadRatesForPeriod(false, QDate(2011, 1, 28), QDate(2011, 1, 28)), 1);
  EXPECT_EQ(server.Requests(), QStringList({"/Kursy/KursyA.html", "/Kursy/xml/a019z110128.xml",
                                            "/Kursy/xml/a018z110127.xml", "/Kursy/xml/a017z110126.xml"}));
  EXPECT_EQ(RateOn(usd, "2011-01-26"), "2,9000");
  // Question 509 is re-enabled even though this run finds its table and never has to ask it.
  EXPECT_EQ(condShell.reenabled, (std::vector<std::pair<int, int>>{{509, CondStorageUser}}));
  EXPECT_FALSE(W().RatesLinked());

  // No table for a day: question 509; any answer but Yes ends the run.
  server.ClearLog();
  condShell.answer = IdNo;
  // The end of the period is passed first and its start second, but the days are walked from the
  // start: the question names 3 February.
  EXPECT_EQ(W().DownloadRatesForPeriod(false, QDate(2011, 2, 4), QDate(2011, 2, 3)), 0);
  // The question comes after day 23, the three numbers before it (22, 21, 20) and the two after it
  // (24, 25) have all failed.
  ASSERT_EQ(condShell.shown.size(), 1u);
  EXPECT_EQ(condShell.shown[0].number, 509);
  EXPECT_EQ(condShell.shown[0].storage, CondStorageUser);
  EXPECT_EQ(condShell.shown[0].kind, CondQuestion);
  EXPECT_EQ(condShell.shown[0].text,
            "Nie udało się odczytać tabeli z dnia: 03-02-2011\r\nCzy chcesz kontynuować "
            "odczytywanie?");
  // 3 February is the 23rd working day: six trials, then the run ended.
  EXPECT_EQ(server.Requests(),
            QStringList({"/Kursy/KursyA.html", "/Kursy/xml/a023z110203.xml", "/Kursy/xml/a022z110202.xml",
                         "/Kursy/xml/a021z110201.xml", "/Kursy/xml/a020z110131.xml",
                         "/Kursy/xml/a024z110204.xml", "/Kursy/xml/a025z110205.xml"}));
  // Yes goes on to the next day; silent asks nothing.
  condShell.shown.clear();
  condShell.answer = IdYes;
  EXPECT_EQ(W().DownloadRatesForPeriod(false, QDate(2011, 2, 4), QDate(2011, 2, 3)), 0);
  // Both days fail, and Yes after the first moves on to the second, so there are two questions.
  EXPECT_EQ(condShell.shown.size(), 2u);
  condShell.shown.clear();
  EXPECT_EQ(W().DownloadRatesForPeriod(true, QDate(2011, 2, 4), QDate(2011, 2, 3)), 0);
  EXPECT_TRUE(condShell.shown.empty());
}

TEST_F(CurrenciesTest, APeriodOverTwoYearsIsRefused) {
  W();
  server.ClearLog();
  // The period runs over the end of the year, while the working days that number the tables are
  // counted within one year. It is refused before any request, so the log stays empty.
  EXPECT_EQ(W().DownloadRatesForPeriod(false, QDate(2012, 1, 3), QDate(2011, 12, 30)), 0);
  EXPECT_EQ(user.texts(), QStringList({"Daty okresu muszą być z tego samego roku!"}));
  EXPECT_EQ(user.shown()[0].request.caption, "Błąd");
  user.Clear();
  EXPECT_EQ(W().DownloadRatesForPeriod(true, QDate(2012, 1, 3), QDate(2011, 12, 30)), 0);
  EXPECT_TRUE(user.shown().empty());
  EXPECT_TRUE(server.Requests().isEmpty());
}

TEST_F(CurrenciesTest, ACurrencyPostedWithoutRatesOffersTheDownload) {
  Put(Path("www/Kursy/xml/a081z110428.xml"), Table("081/A/NBP/2011", "2011-04-28", {{"USD", "2,6683"}}));
  // The same content is served under number 082, which the module works out for 28 April. The
  // second import then meets a rate equal to the one just stored and has nothing to ask.
  Put(Path("www/Kursy/xml/a082z110428.xml"), Table("081/A/NBP/2011", "2011-04-28", {{"USD", "2,6683"}}));
  W().LinkRates();
  user.Answer(IdYes, "Ta waluta nie ma żadnego kursu! Czy chcesz teraz pobrać aktualne kursy z internetu?");
  server.ClearLog();
  const int usd = AddCurrency("USD");
  EXPECT_EQ(RateOn(usd, "2011-04-28"), "2,6683");
  // The current table, then the table of the last working day before the working date (28 April
  // 2011, the 82nd working day of the year).
  EXPECT_EQ(server.Requests(), QStringList({"/Kursy/KursyA.html", "/Kursy/xml/a081z110428.xml",
                                            "/Kursy/KursyA.html", "/Kursy/xml/a082z110428.xml"}));
  EXPECT_TRUE(condShell.shown.empty());
  // Without the link nothing is asked.
  W().UnlinkRates();
  AddCurrency("EUR");
}

TEST_F(CurrenciesTest, OlderFirmTablesMoveToTheCommonFolder) {
  // An older firm folder with both tables; the common folder without them.
  ASSERT_TRUE(QDir(root.path()).mkpath("DANE.7"));
  {
    // The block ends this connection before the module has to move the tables out of the folder.
    Database firm(Path("DANE.7"), true);
    firm.createTable(FindCatalogueTable("WALUTY.DB")->def);
    firm.createTable(FindCatalogueTable("WALPOZ.DB")->def);
    firm.exec("INSERT INTO \"WALUTY.DB\" (\"@I\", \"NAZWA_NUM\") VALUES (3, 0), (4, 148)");
    firm.exec("INSERT INTO \"WALPOZ.DB\" (\"@I_WALUTY\", \"DATA\", \"KURS\") VALUES (3, NULL, 1), (4, "
              "'2011-04-28', "
              "2.6683)");
  }
  Put(Path("DANE.7/WALUTY.INC"), "4");
  // The fixture has already made both tables in the common folder; they are dropped here so that
  // the firm's copies are the only ones.
  Bin().dropTable("WALPOZ.DB");
  Bin().dropTable("WALUTY.DB");
  Vars().FirmDir = Path("DANE.7");
  // The module is built here, after FirmDir is set. Opening the currencies moves the rates too,
  // not just the table being opened.
  W().tblWaluty.EnsureOpen();
  EXPECT_EQ(Count("SELECT COUNT(*) FROM \"WALUTY.DB\""), 2);
  EXPECT_EQ(RateOn(4, "2011-04-28"), "2,6683");
  // The home currency keeps number 3 from the moved row; the count of two above shows that no
  // second one was created.
  EXPECT_EQ(Vars().HomeCurrencyId, 3);
  Database firm(Path("DANE.7"), false);
  EXPECT_FALSE(firm.tableExists("WALUTY.DB"));
  EXPECT_FALSE(firm.tableExists("WALPOZ.DB"));
  EXPECT_TRUE(QFileInfo::exists(Path("BIN/WALUTY.INC")));
  EXPECT_FALSE(QFileInfo::exists(Path("DANE.7/WALUTY.INC")));
}
