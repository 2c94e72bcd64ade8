// The contractors register's rules without a window: the stored e-mail and web texts and what the
// desktop would be given for them (or the refusal), the address block of envelopes and labels, the
// name lines a contractor takes from its full data, and the text of the guarded history delete.
#include "registers/contractor_rules.h"

#include "platform/db_database.h"
#include "platform/db_dataset.h"
#include "platform/error.h"
#include "support/scripted_user.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <tuple>

namespace {

using namespace dz;

// Checks the contractor rules in two groups: functions that turn a text or a count into another
// text, and functions that read or fill a contractor's row. The row tests work on a small
// KONTRAH.DB created in a temporary folder, and a scripted user answers the questions that would
// otherwise wait for a person. U reads the UTF-8 literals, and Outcome turns a thrown refusal into
// text, so accepted and refused inputs fit in one table. The dataset's state and current row carry
// over from step to step within a test, so the order of the steps matters.
QString U(const char *s) {
  return QString::fromUtf8(s);
}

// What the action hands over, or the refusal's text.
template <class F> QString Outcome(F rule, const QString &stored) {
  // The prefix keeps a refusal from being mistaken for an accepted address. Exceptions other than
  // Error pass through and fail the test.
  try {
    return rule(stored);
  } catch (const Error &e) {
    return QStringLiteral("refused: ") + e.text();
  }
}

// Blanks around the address are trimmed, but one inside it refuses it. There must be a single @
// with text on both sides, and the separators ? & , ; are refused, since in a mailto link they
// could add recipients or fields. Other special characters are percent-encoded as UTF-8 bytes: ł
// becomes %C5%82 and + becomes %2B.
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
  // The menu items ask for less than the rules above: "ab" enables the web item and "a@b" the mail
  // item. The @ decides between the two, and an empty text leaves the web item disabled.
  EXPECT_TRUE(MailItemEnabled("a@b"));
  EXPECT_FALSE(MailItemEnabled("ab"));
  EXPECT_TRUE(WebItemEnabled("ab"));
  EXPECT_FALSE(WebItemEnabled("a@b"));
  EXPECT_FALSE(WebItemEnabled(""));
}

class ContractorRowTest : public ::testing::Test {
protected:
  // The database must exist and hold the table before the dataset is pointed at it and opened.
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    db = std::make_unique<Database>(dir.path(), true);
    TableDef def;
    def.name = QStringLiteral("KONTRAH.DB");
    for (const char *name : {"Skrot", "Nazwa 1", "Nazwa 2"})
      def.fields.push_back({U(name), FieldType::Alpha, 54});
    // The two address texts are memos because they run over several lines; the names are single
    // lines of up to 54 characters.
    for (const char *name : {"Dane", "Dane do korespondencji"})
      def.fields.push_back({U(name), FieldType::Memo, 0});
    db->createTable(def);
    t.setDatabase(db.get());
    t.setTableName(def.name);
    t.open();
  }
  // The dataset is closed while its database still exists; only then is the database released.
  void TearDown() override {
    t.close();
    db.reset();
  }
  // Declared first and so destroyed last, after the database that keeps its files in it.
  QTemporaryDir dir;
  std::unique_ptr<Database> db;
  Dataset t;
};

// The text is escaped and its line ends become <BR>, which stays markup while the < and > typed by
// the user turn into entities.
TEST_F(ContractorRowTest, TheAddressBlockIsEscapedAndBrokenIntoLines) {
  t.insert();
  t.fieldByName("Dane").setString(U("Firma \"A&B\" <Sp. z o.o.>\r\nul. Długa 5\r\n00-950 Warszawa"));
  QString block;
  ContractorAddressBlock(t, block);
  EXPECT_EQ(block, U("<div class=\"adres\">Firma &quot;A&amp;B&quot; &lt;Sp. z o.o.&gt;<BR>ul. Długa 5<BR>"
                     "00-950 Warszawa</div>"));
  // Dane is still filled, so this shows that the correspondence address takes precedence. The same
  // variable is passed again and ends with the new block alone: the text is replaced, not
  // appended.
  t.fieldByName("Dane do korespondencji").setString(U("Biuro <A>\r\nskr. 12"));
  ContractorAddressBlock(t, block);
  EXPECT_EQ(block, U("<div class=\"adres\">Biuro &lt;A&gt;<BR>skr. 12</div>"));
}

// Skrot and Nazwa 1 both take the first line of Dane and Nazwa 2 the second; the third, with the
// town, is not used.
TEST_F(ContractorRowTest, NameLinesFollowTheFullDataOnlyWhereEmpty) {
  t.insert();
  t.fieldByName("Dane").setString(U("Hurtownia Zdrój\r\nul. Krótka 1\r\n00-950 Warszawa"));
  NamesFromContractorData(t);
  EXPECT_EQ(t.fieldByName("Skrot").asString(), U("Hurtownia Zdrój"));
  EXPECT_EQ(t.fieldByName("Nazwa 1").asString(), U("Hurtownia Zdrój"));
  EXPECT_EQ(t.fieldByName("Nazwa 2").asString(), U("ul. Krótka 1"));
  // Values already there stay; a one-line text leaves the second line empty.
  t.fieldByName("Skrot").setString("HZ");
  // Nazwa 2 is not cleared here and still holds "ul. Krótka 1" from the first call. It ends empty
  // below, so an empty Nazwa 1 makes both name lines follow the new text.
  t.fieldByName("Nazwa 1").clear();
  t.fieldByName("Dane").setString(U("Inna"));
  NamesFromContractorData(t);
  EXPECT_EQ(t.fieldByName("Skrot").asString(), "HZ");
  EXPECT_EQ(t.fieldByName("Nazwa 1").asString(), "Inna");
  EXPECT_EQ(t.fieldByName("Nazwa 2").asString(), "");
  // Posting takes the dataset from inserting to browsing, which the next check needs.
  t.post();
  // Browsing, nothing is filled.
  const QString before = t.fieldByName("Nazwa 1").asString();
  NamesFromContractorData(t);
  // The state is checked as well as the value, since the call must not put the row into editing.
  EXPECT_EQ(t.state(), DatasetState::Browse);
  EXPECT_EQ(t.fieldByName("Nazwa 1").asString(), before);
}

// What envelopes and labels print, and whether it holds a street and town: the correspondence
// address, else the record page's name lines, else the full data (a copy of the short name when the
// contractor was typed on the record page).
TEST_F(ContractorRowTest, ThePrintedLinesComeFromTheCorrespondenceAddressOrTheNameLines) {
  // The texts come in the order name lines, full data, correspondence address. In the second row
  // the blank line is dropped and the space after "skr. 12" trimmed, leaving three lines. A single
  // line counts as complete when it holds the street and postal code, while a bare name does not;
  // "Hurtownia" with "ul. Krótka 1" below it passes without a code.
  const struct {
    const char *nazwa1, *nazwa2, *dane, *koresp;
    QStringList lines;
    bool complete;
  } cases[] = {
      {"Hurtownia Zdrój",
       "ul. Krótka 1, 00-950 Warszawa",
       "ZDRÓJ",
       "",
       {U("Hurtownia Zdrój"), U("ul. Krótka 1, 00-950 Warszawa")},
       true},
      {"Hurtownia Zdrój",
       "",
       "ZDRÓJ",
       "Biuro\r\n\r\nskr. 12 \r\n00-950 Warszawa",
       {U("Biuro"), U("skr. 12"), U("00-950 Warszawa")},
       true},
      {"Hurtownia Zdrój ul. Krótka 1 00-950 Warszawa",
       "",
       "ZDRÓJ",
       "",
       {U("Hurtownia Zdrój ul. Krótka 1 00-950 Warszawa")},
       true},
      {"", "", "Hurtownia\r\nul. Krótka 1", "", {U("Hurtownia"), U("ul. Krótka 1")}, true},
      {"Hurtownia Zdrój", "", "ZDRÓJ", "", {U("Hurtownia Zdrój")}, false},
      {"", "", "ZDRÓJ", "", {U("ZDRÓJ")}, false},
      {"", "", "", "", {}, false},
  };
  // One unposted row serves all the cases. Each case sets all four fields, so nothing is left over
  // from the one before, and the cancel at the end discards the row.
  t.insert();
  for (const auto &c : cases) {
    t.fieldByName("Nazwa 1").setString(U(c.nazwa1));
    t.fieldByName("Nazwa 2").setString(U(c.nazwa2));
    t.fieldByName("Dane").setString(U(c.dane));
    t.fieldByName("Dane do korespondencji").setString(U(c.koresp));
    EXPECT_EQ(ContractorAddressLines(t), c.lines) << c.nazwa1 << "|" << c.dane;
    EXPECT_EQ(HasStreetAndTown(ContractorAddressLines(t)), c.complete) << c.nazwa1 << "|" << c.dane;
  }
  t.cancel();
}

// Contractors without a street and town are named before printing and printed only when the user
// says so; the list stays on its row.
TEST_F(ContractorRowTest, ContractorsWithoutAnAddressAreNamedAndPrintedOnlyWhenTheUserAgrees) {
  // Answers are queued before the call that asks. The text given with an answer may be just a part
  // of the question, as with "BETA" and "GAMMA" below.
  ScriptedUser user;
  // ALFA has a street and town, BETA a name alone, and GAMMA no name lines, so its only line is
  // the short name copied into Dane.
  for (auto [skrot, nazwa1, nazwa2] : {std::tuple{"ALFA", "Alfa", "ul. Długa 1, 00-001 Warszawa"},
                                       std::tuple{"BETA", "Beta S.A.", ""}, std::tuple{"GAMMA", "", ""}}) {
    t.append();
    t.fieldByName("Skrot").setString(U(skrot));
    t.fieldByName("Nazwa 1").setString(U(nazwa1));
    t.fieldByName("Nazwa 2").setString(U(nazwa2));
    t.fieldByName("Dane").setString(U(skrot));
    t.post();
  }
  t.first();
  // The current row alone has its address: nothing to ask.
  EXPECT_TRUE(ConfirmContractorAddresses(t, false));
  EXPECT_EQ(user.shown().size(), 0u);

  // Moves to BETA, the first row without an address. With false the question covers this row and
  // uses the singular; with true it covers the whole list and names GAMMA too.
  t.next();
  user.Answer(IdNo, U("Kontrahent bez adresu (ulicy i miejscowości):\r\n\r\nBETA\r\n\r\nDrukować mimo to?"));
  EXPECT_FALSE(ConfirmContractorAddresses(t, false));
  user.Answer(IdYes,
              U("Kontrahenci bez adresu (ulicy i miejscowości):\r\n\r\nBETA\r\nGAMMA\r\n\r\nDrukować"));
  EXPECT_TRUE(ConfirmContractorAddresses(t, true));
  user.Answer(IdNo, U("BETA\r\nGAMMA"));
  EXPECT_FALSE(ConfirmContractorAddresses(t, true));
  // Going through the whole list must end on the row it started from, with the controls enabled
  // again, after a yes and after a no.
  EXPECT_EQ(t.fieldByName("Skrot").asString(), "BETA");
  EXPECT_FALSE(t.controlsDisabled());
  // None pending means that each queued question was really asked.
  EXPECT_EQ(user.pendingAnswers(), 0);

  // Envelopes: the question says what "Nie" prints; the current row alone asks as the labels do.
  user.Answer(IdNo, U("Kontrahenci bez adresu (ulicy i miejscowości):\r\n\r\nBETA\r\nGAMMA\r\n\r\nDrukować "
                      "także ich koperty?\r\nNie: koperty tylko kontrahentów z adresem."));
  // A no here does not call off the printing: as the question says, envelopes are then printed for
  // the contractors that have an address.
  EXPECT_FALSE(ConfirmEnvelopesWithoutAddress(t, true));
  user.Answer(IdYes, U("BETA\r\n\r\nDrukować mimo to?"));
  EXPECT_TRUE(ConfirmEnvelopesWithoutAddress(t, false));
  EXPECT_FALSE(ContractorHasAddress(t));
  t.first();
  EXPECT_TRUE(ContractorHasAddress(t));
  // ALFA has its address, so no question comes up; no answer is queued for this call.
  EXPECT_TRUE(ConfirmEnvelopesWithoutAddress(t, false));
  EXPECT_EQ(user.pendingAnswers(), 0);

  // A long list names twenty and counts the rest.
  QStringList many;
  // Of 23 names, K1 to K20 are listed and the other 3 are given as a number, which keeps the
  // message box to a readable height.
  for (int i = 1; i <= 23; ++i)
    many << QStringLiteral("K%1").arg(i);
  const QString question = MissingAddressQuestion(many);
  EXPECT_TRUE(question.contains(QStringLiteral("\r\nK20\r\n") + U("… i jeszcze 3\r\n")));
  EXPECT_FALSE(question.contains(QStringLiteral("K21")));
}

TEST(ContractorRules, TheAddressInUseDetailsNameTheCount) {
  EXPECT_EQ(AddressInUseMessage(), U("Tego adresu nie można usunąć."));
  // The count passed in appears in the brackets, here 2. The advice on rebuilding the links
  // belongs to the details, while the message above stays one sentence.
  EXPECT_EQ(AddressInUseDetails(2),
            U("Tego adresu nie można usunąć, ponieważ w bazie danych znajdują się dokumenty kontrahenta, na "
              "których figuruje ten adres (łączna liczba dokumentów: 2)\r\nAby upewnić się czy powyższe "
              "wyjaśnienie jest prawidłowe, można skorzystać z polecenia menu \"Zbiory-Narzędzia-Weryfikacja "
              "bazy danych-Odbudowa powiązań relacyjnych\".\r\nPo wykonaniu weryfikacji należy ponownie "
              "spróbować usunąć żądaną pozycję."));
}

} // namespace
