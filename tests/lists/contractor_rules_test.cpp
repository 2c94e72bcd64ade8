// The contractors register's rules without a window: the stored e-mail and web texts and what the
// desktop would be given for them (or the refusal), the address block of envelopes and labels, the
// name lines a contractor takes from its full data, and the text of the guarded history delete.
#include "lists/contractor_rules.h"

#include "platform/db_database.h"
#include "platform/db_dataset.h"
#include "platform/error.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using namespace dz;

// The literals hold Polish letters in UTF-8, so they are decoded explicitly.
QString U(const char *s) {
  return QString::fromUtf8(s);
}

// What the action hands over, or the refusal's text.
template <class F> QString Outcome(F rule, const QString &stored) {
  // Turns both endings into one string, so a single table can hold accepted and refused texts. The
  // prefix keeps a refusal from passing for a returned address. Only Error is caught; another
  // exception fails the test.
  try {
    return rule(stored);
  } catch (const Error &e) {
    return QStringLiteral("refused: ") + e.text();
  }
}

// Outer spaces are trimmed and the part before "@" is percent-encoded: "ł" is the bytes C5 82, and
// "+" becomes %2B. There must be exactly one "@" with text on both sides. In a mailto link "?" and
// "&" start further fields and a comma separates recipients, so such texts are refused, not
// encoded.
TEST(ContractorRules, StoredMailAddressesOpenOnlyAsOnePlainAddress) {
  const QString refused = U("refused: Nieokreślony lub nieprawidłowy adres e-mail");
  const struct {
    const char *stored;
    QString expected;
  } cases[] = {
      {"jan.kowalski@firma.pl", "mailto:jan.kowalski@firma.pl"},
      {"  biuro@firma.pl ", "mailto:biuro@firma.pl"},
      {"łucja@firma.pl", "mailto:%C5%82ucja@firma.pl"},
      {"a+b@x.pl", "mailto:a%2Bb@x.pl"},
      {"", refused},
      {"brak-malpy.pl", refused},
      {"@firma.pl", refused},
      {"jan@", refused},
      {"jan@firma.pl?body=x", refused},
      {"jan@firma.pl&cc=szef@firma.pl", refused},
      {"jan@firma.pl,obcy@x.pl", refused},
      {"jan@firma.pl;obcy@x.pl", refused},
      {"jan kowalski@firma.pl", refused},
      {"jan@firma@pl", refused},
  };
  for (const auto &c : cases)
    EXPECT_EQ(Outcome(ContractorMailAddress, U(c.stored)), c.expected) << c.stored;
}

TEST(ContractorRules, StoredWebAddressesOpenOnlyAsWebPages) {
  const QString refused = U("refused: Nieokreślony lub nieprawidłowy adres www");
  const struct {
    const char *stored;
    QString expected;
  } cases[] = {
      {"www.firma.pl", "http://www.firma.pl"},
      {"http://www.firma.pl/oferta", "http://www.firma.pl/oferta"},
      {"HTTP://www.firma.pl", "http://www.firma.pl"},
      {"https://bank.pl/logowanie?x=1", "https://bank.pl/logowanie?x=1"},
      {"firma.pl:8080/sklep", "http://firma.pl:8080/sklep"},
      {"", refused},
      {"biuro@firma.pl", refused},
      {"http://jan@firma.pl", refused},
      {"file:///etc/passwd", refused},
      {"/etc/passwd", refused},
      {"C:\\Windows\\notepad.exe", refused},
      {"\\\\serwer\\udzial", refused},
      {"javascript:alert(1)", refused},
      {"ftp://firma.pl", refused},
      {"mailto:biuro", refused},
      {"www.firma pl", refused},
  };
  for (const auto &c : cases)
    EXPECT_EQ(Outcome(ContractorWebAddress, U(c.stored)), c.expected) << c.stored;
  // The menu items use a far looser test than the actions: "@" decides between mail and web, so
  // "a@b" enables the mail item although nothing else about it is checked here. An empty text does
  // not enable the web item.
  EXPECT_TRUE(MailItemEnabled("a@b"));
  EXPECT_FALSE(MailItemEnabled("ab"));
  EXPECT_TRUE(WebItemEnabled("ab"));
  EXPECT_FALSE(WebItemEnabled("a@b"));
  EXPECT_FALSE(WebItemEnabled(""));
}

// Runs the row rules on a real table in a temporary folder, holding just the five fields that
// these tests fill or read.
class ContractorRowTest : public ::testing::Test {
protected:
  void SetUp() override {
    // A fatal failure in SetUp makes GoogleTest skip the test body, so nothing runs without a
    // folder.
    ASSERT_TRUE(dir.isValid());
    db = std::make_unique<Database>(dir.path(), true);
    TableDef def;
    def.name = QStringLiteral("KONTRAH.DB");
    for (const char *name : {"Skrot", "Nazwa 1", "Nazwa 2"})
      def.fields.push_back({U(name), FieldType::Alpha, 54});
    // Memo fields, since the full data spans several lines; the name fields above are limited to
    // 54.
    for (const char *name : {"Dane", "Dane do korespondencji"})
      def.fields.push_back({U(name), FieldType::Memo, 0});
    db->createTable(def);
    // The dataset gets a plain pointer, so db must outlive its use; TearDown therefore closes t
    // before it resets db.
    t.setDatabase(db.get());
    t.setTableName(def.name);
    t.open();
  }
  void TearDown() override {
    t.close();
    db.reset();
  }
  QTemporaryDir dir;
  std::unique_ptr<Database> db;
  Dataset t;
};

// Markup characters in the data come out as entities, while each "\r\n" becomes one real <BR> tag.
// The row is still being inserted: the block is built from the current field values, with no post
// needed.
TEST_F(ContractorRowTest, TheAddressBlockIsEscapedAndBrokenIntoLines) {
  t.insert();
  t.fieldByName("Dane").setString(U("Firma \"A&B\" <Sp. z o.o.>\r\nul. Długa 5\r\n00-950 Warszawa"));
  QString block;
  ContractorAddressBlock(t, block);
  EXPECT_EQ(block, U("<div class=\"adres\">Firma &quot;A&amp;B&quot; &lt;Sp. z o.o.&gt;<BR>ul. Długa 5<BR>"
                     "00-950 Warszawa</div>"));
  // Once filled, the correspondence address replaces "Dane" altogether. The same block variable is
  // passed again and must be overwritten, not appended to.
  t.fieldByName("Dane do korespondencji").setString(U("Biuro <A>\r\nskr. 12"));
  ContractorAddressBlock(t, block);
  EXPECT_EQ(block, U("<div class=\"adres\">Biuro &lt;A&gt;<BR>skr. 12</div>"));
}

// The first line of "Dane" goes to both "Skrot" and "Nazwa 1", the second to "Nazwa 2"; the third
// is not used.
TEST_F(ContractorRowTest, NameLinesFollowTheFullDataOnlyWhereEmpty) {
  t.insert();
  t.fieldByName("Dane").setString(U("Hurtownia Zdrój\r\nul. Krótka 1\r\n00-950 Warszawa"));
  NamesFromContractorData(t);
  EXPECT_EQ(t.fieldByName("Skrot").asString(), U("Hurtownia Zdrój"));
  EXPECT_EQ(t.fieldByName("Nazwa 1").asString(), U("Hurtownia Zdrój"));
  EXPECT_EQ(t.fieldByName("Nazwa 2").asString(), U("ul. Krótka 1"));
  // Values already there stay; a one-line text leaves the second line empty.
  t.fieldByName("Skrot").setString("HZ");
  // Clearing "Nazwa 1" is enough to renew both name lines: "Nazwa 2" still holds "ul. Krótka 1"
  // here, yet ends up empty because the new text has no second line.
  t.fieldByName("Nazwa 1").clear();
  t.fieldByName("Dane").setString(U("Inna"));
  NamesFromContractorData(t);
  EXPECT_EQ(t.fieldByName("Skrot").asString(), "HZ");
  EXPECT_EQ(t.fieldByName("Nazwa 1").asString(), "Inna");
  EXPECT_EQ(t.fieldByName("Nazwa 2").asString(), "");
  // Ends the insert, so the next call meets the row in Browse state.
  t.post();
  // Browsing, nothing is filled.
  const QString before = t.fieldByName("Nazwa 1").asString();
  NamesFromContractorData(t);
  // The state is checked as well as the value: the rule must not start an edit by itself.
  EXPECT_EQ(t.state(), DatasetState::Browse);
  EXPECT_EQ(t.fieldByName("Nazwa 1").asString(), before);
}

// The short message is fixed; only the details carry the number of documents, and their parts are
// separated by "\r\n".
TEST(ContractorRules, TheAddressInUseDetailsNameTheCount) {
  EXPECT_EQ(AddressInUseMessage(), U("Tego adresu nie można usunąć."));
  EXPECT_EQ(AddressInUseDetails(2),
            U("Tego adresu nie można usunąć, ponieważ w bazie danych znajdują się dokumenty kontrahenta, na "
              "których figuruje ten adres (łączna liczba dokumentów: 2)\r\nAby upewnić się czy powyższe "
              "wyjaśnienie jest prawidłowe, można skorzystać z polecenia menu \"Zbiory-Narzędzia-Weryfikacja "
              "bazy danych-Odbudowa powiązań relacyjnych\".\r\nPo wykonaniu weryfikacji należy ponownie "
              "spróbować usunąć żądaną pozycję."));
}

} // namespace
