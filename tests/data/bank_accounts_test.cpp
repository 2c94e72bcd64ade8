// The firms' bank accounts: the account "Główny" of every firm, the defaults and checks of a new
// account, one default account per firm and currency (also when two connections save at once), the
// texts of the e-banking system and the currency, and the searches for the firm's own accounts.

#include "accounts_fixture.h"

#include "data/bank_accounts.h"
#include "data/bank_systems.h"
#include "data/currencies.h"
#include "data/currency_codes.h"
#include "data/firm_wiring.h"
#include "foundation/table_helpers.h"
#include "platform/error.h"

#include <atomic>
#include <thread>

namespace dz::test {
namespace {

// Works on the bank accounts table of the central data module the way the program does, by opening
// it, setting fields and posting, then checks the fields or the stored rows. Opening already
// changes data: it adds a missing main account and marks a firm's only account as default. Setting
// a field can set others or throw, and posting checks the row, fills blanks and clears the earlier
// default of the same firm and currency. Plain SQL prepares rows that must get round these rules
// and reads back what was really stored.
class AccountsTest : public FirmTablesTest {
protected:
  // Opening runs the rules that complete the table, so rows meant to be found in an unfinished
  // state must be inserted by SQL before the first call. On a firm without accounts this call
  // creates "Główny", which many tests then edit.
  ZTable &Accounts() {
    ZTable &t = Dm().BankAccT;
    t.EnsureOpen();
    return t;
  }
  // Inserts and posts an account through the table's rules.
  void AddAccount(const QString &name, const QString &account, bool isDefault, int currencyId = 0) {
    // Leaves the table on the new row. An empty account leaves "Konto" unset, and a currency id of
    // 0 keeps the currency the insert chose by default.
    ZTable &t = Accounts();
    t.insert();
    t.fieldByName("Nazwa").setString(name);
    if (!account.isEmpty())
      t.fieldByName("Konto").setString(account);
    t.fieldByName(QStringLiteral("Domyślny")).setBoolean(isDefault);
    if (currencyId > 0)
      t.fieldByName("@IWaluta").setInteger(currencyId);
    t.post();
  }
  // The names are sorted in the inner query because group_concat joins rows as they come. Only
  // firm 1 is looked at, so another firm's default never shows here.
  QString Defaults() {
    return Bin(QStringLiteral(
                   "SELECT group_concat(\"Nazwa\", ',') FROM (SELECT \"Nazwa\" FROM \"BANKACC.DB\" "
                   "WHERE \"Domyślny\" = 1 AND \"@IFirma\" = 1 ORDER BY \"Nazwa\")"))
        .toString();
  }
  // Adds the currency only if its code is not there yet, then reads the id back, since an existing
  // row may have another id than 100 + code. A currency no test asks for here may therefore be
  // missing from the table, which the currency text test relies on.
  int CurrencyId(int code) {
    Exec("BIN",
         "INSERT INTO \"WALUTY.DB\" (\"@I\", \"NAZWA_NUM\") SELECT ?, ? WHERE NOT EXISTS (SELECT 1 FROM "
         "\"WALUTY.DB\" WHERE \"NAZWA_NUM\" = ?)",
         {100 + code, code, code});
    return Bin("SELECT \"@I\" FROM \"WALUTY.DB\" WHERE \"NAZWA_NUM\" = ?", {code}).toInt();
  }
};

// The stored character is the one `code` places after "0" in ASCII: 9 gives "9", 10 gives ":" and
// 17 gives "A". The position in the list of names is a separate number, so "Citibank" is at index
// 4 but has code 17. Mixing the two would show another bank's system for saved accounts.
TEST(BankSystems, EveryNameHasItsStoredCharacterAndBack) {
  const struct {
    int index, code;
    const char *name, *stored;
  } cases[] = {
      {0, 9, "BGŻ", "9"},         {1, 10, "Bank Spółdzielczy", ":"}, {2, 15, "BNP Paribas Bank", "?"},
      {3, 18, "BZWBK24", "B"},    {4, 17, "Citibank", "A"},          {5, 0, "DB-Direct", "0"},
      {6, 11, "defCOM", ";"},     {7, 14, "e-Integrum", ">"},        {8, 1, "GBPZ", "1"},
      {9, 16, "Getin Bank", "@"}, {10, 12, "Goniec", "<"},           {11, 2, "Heuthes-Baset", "2"},
      {12, 19, "KB24", "C"},      {13, 3, "Minibank24", "3"},        {14, 4, "Multicash/Eliksir", "4"},
      {15, 5, "Netbank", "5"},    {16, 6, "Veririv KB", "6"},        {17, 13, "Sezam BPH", "="},
      {18, 7, "VideoTEL", "7"},   {19, 8, "Zorba PKO BP", "8"}};
  ASSERT_EQ(BankSystemNames().size(), 20);
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(BankSystemNames().at(c.index), QString::fromUtf8(c.name));
    EXPECT_EQ(BankSystemIndexToCode(c.index), c.code);
    EXPECT_EQ(BankSystemCodeToIndex(c.code), c.index);
    EXPECT_EQ(QString(BankSystemCharacter(c.code)), QString::fromLatin1(c.stored));
    EXPECT_EQ(BankSystemCodeOf(QString::fromLatin1(c.stored)), c.code);
  }
  // The values just outside 0 to 19 on either side; both mappings throw the same error for them.
  for (int outside : {-1, 20}) {
    for (auto mapping : {&BankSystemIndexToCode, &BankSystemCodeToIndex}) {
      try {
        mapping(outside);
        ADD_FAILURE() << outside;
      } catch (const Error &e) {
        EXPECT_EQ(e.text(), "Błąd w definicji systemów bankowych");
      }
    }
  }
  // Reading a stored character is milder than the mappings: an empty text, "D" (which would be
  // code 20) and "/" (just before "0") all give -1 and no exception.
  EXPECT_EQ(BankSystemCodeOf(""), -1);
  EXPECT_EQ(BankSystemCodeOf("D"), -1);
  EXPECT_EQ(BankSystemCodeOf("/"), -1);
}

// A zero or an empty layout counts as missing. Each missing field adds one line ending in "\r", in
// the order year, month, first number, layout.
TEST(BankAccountTexts, NumberingLinesLayoutAndTemplate) {
  const struct {
    int year, month, first;
    const char *layout, *lines;
  } cases[] = {{2011, 1, 1, "#/RR", ""},
               {0, 1, 1, "", "- W roku\r- Układ\r"},
               {2011, 0, 0, "#", "- W miesiącu\r- Pierwszy\r"},
               {0, 0, 0, "", "- W roku\r- W miesiącu\r- Pierwszy\r- Układ\r"}};
  for (const auto &c : cases)
    EXPECT_EQ(AccountNumberingMissingFields(c.year, c.month, c.first, QString::fromUtf8(c.layout)),
              QString::fromUtf8(c.lines));
  // Only "$U" in capitals asks for numbering per user; "$u" is ordinary text.
  EXPECT_TRUE(LayoutDividesIntoUsers("#/$U/RR"));
  EXPECT_FALSE(LayoutDividesIntoUsers("#/RR"));
  EXPECT_FALSE(LayoutDividesIntoUsers("#/$u"));
  EXPECT_EQ(StandardAccountTemplate(), "Standard [0751.zml]");
}

TEST_F(AccountsTest, FreshDatabaseGivesTheFirstFirmItsMainAccount) {
  // As a new user starts: the firm inserted through its rules, the currencies module present.
  Exec("BIN", "DELETE FROM \"FIRM.DB\"");
  Exec("BIN", "DELETE FROM \"WALUTY.DB\"");
  TDM &m = Dm();
  auto firms = MakeFirmRules(m);
  TdtmWaluty currencies(m);
  m.FirmT.EnsureOpen();
  m.FirmT.BeforePostConfirmation = false;
  m.FirmT.insert();
  m.FirmT.fieldByName("Nazwa").setString("Nazwa Twojej Firmy");
  m.FirmT.post();
  // The number must be read while the table still stands on the new firm, before close(). The
  // accounts opened next belong to the firm in Vars().FirmNo, so it has to be set before them.
  Vars().FirmNo = m.FirmT.CurrentId();
  m.FirmT.close();

  ZTable &t = Accounts();
  ASSERT_EQ(t.recordCount(), 1);
  EXPECT_EQ(t.fieldByName("Nazwa").asString(), "Główny");
  EXPECT_TRUE(t.fieldByName(QStringLiteral("Domyślny")).asBoolean());
  EXPECT_TRUE(t.fieldByName("Aktywny").asBoolean());
  EXPECT_EQ(t.fieldByName("Uklad").asString(), "#/RR");
  EXPECT_TRUE(t.fieldByName("Konto").isNull());
  EXPECT_EQ(t.fieldByName("@IFirma").asInteger(), Vars().FirmNo);
  // The currencies were emptied above, so the account's currency must be the row the currencies
  // module itself finds for code 0, shown as PLN.
  EXPECT_EQ(t.fieldByName("@IWaluta").asInteger(), currencies.CurrencyIdByCode(0));
  EXPECT_EQ(t.fieldByName("Waluta").displayText(), "PLN");
  // Posted without the before-post rules: no template written for it.
  EXPECT_TRUE(t.fieldByName("Makieta").isNull());

  // Opening again must find the main account and not add a second one.
  t.close();
  t.EnsureOpen();
  EXPECT_EQ(t.recordCount(), 1);
}

// Firm 1 has a single account, which opening marks as default. Firm 2 has two and no default, and
// neither of them is marked.
TEST_F(AccountsTest, OnlyAccountOfAFirmIsMadeDefault) {
  Exec("BIN", "INSERT INTO \"BANKACC.DB\" (\"@IFirma\", \"Nazwa\", \"Domyślny\") VALUES (1, 'Jedyny', 0), "
              "(2, 'A', 0), (2, 'B', 0)");
  Accounts();
  EXPECT_EQ(Bin("SELECT group_concat(\"Nazwa\") FROM \"BANKACC.DB\" WHERE \"Domyślny\" = 1").toString(),
            "Jedyny");
}

TEST_F(AccountsTest, NewAccountDefaults) {
  // The home currency has to exist before the insert, which looks it up for "@IWaluta".
  const int home = CurrencyId(0);
  ZTable &t = Accounts();
  t.insert();
  // The year follows the fixture's current date in April 2011, while the month starts at 1 and not
  // at 4. Values are compared as text so that numbers, flags and strings fit in one table.
  const struct {
    const char *field;
    QVariant value;
  } cases[] = {{"Domyślny", false},
               {"@Wydruk", "0"},
               {"@System", "0"},
               {"@ZbiorczeWyplaty", false},
               {"@CommonPrintOps", true},
               {"@ZbiorczeWyplatyPowyzej", 1},
               {"@WypłatyBezAdresów", false},
               {"Wroku", 2011},
               {"Wmiesiacu", 1},
               {"Pierwszy", 1},
               {"Uklad", "#/RR"},
               {"Aktywny", true},
               {"@IWaluta", home},
               {"PozwolNaLuki", false},
               {"KontoMoznaZmieniac", false},
               {"@IFirma", 1}};
  for (const auto &c : cases)
    EXPECT_EQ(t.fieldByName(QString::fromUtf8(c.field)).value().toString(), c.value.toString()) << c.field;
  EXPECT_EQ(t.fieldByName("@System").displayText(), "DB-Direct");
  t.cancel();
}

// Posting fills only what is blank: a cleared system becomes "0" and a missing template the
// standard one. "DivideIntoUsers" is worked out again from the layout on each of the two posts, so
// dropping "$U" clears it, while the template typed in by hand stays.
TEST_F(AccountsTest, PostFillsTemplateSystemAndPerUserNumbering) {
  ZTable &t = Accounts();
  t.insert();
  t.fieldByName("Nazwa").setString("Drugi");
  t.fieldByName("@System").clear();
  t.fieldByName("Uklad").setString("#/$U/RR");
  t.post();
  EXPECT_EQ(t.fieldByName("Makieta").asString(), "Standard [0751.zml]");
  EXPECT_EQ(t.fieldByName("@System").asString(), "0");
  EXPECT_TRUE(t.fieldByName("DivideIntoUsers").asBoolean());
  t.edit();
  t.fieldByName("Uklad").setString("#/RR");
  t.fieldByName("Makieta").setString("Inny [0800.zml]");
  t.post();
  EXPECT_FALSE(t.fieldByName("DivideIntoUsers").asBoolean());
  EXPECT_EQ(t.fieldByName("Makieta").asString(), "Inny [0800.zml]");
}

// setText takes a name and stores its character; a name not in the list leaves the old value
// alone. setString writes the character directly, and one that belongs to no system is shown as an
// empty text, not as an error.
TEST_F(AccountsTest, SystemTextShowsAndTakesNames) {
  ZTable &t = Accounts();
  t.edit();
  Field &system = t.fieldByName("@System");
  system.setText("Citibank");
  EXPECT_EQ(system.asString(), "A");
  EXPECT_EQ(system.displayText(), "Citibank");
  system.setText("Nieznany system");
  EXPECT_EQ(system.asString(), "A");
  for (const char *stored : {"D", "/", "z"}) {
    system.setString(QString::fromLatin1(stored));
    EXPECT_EQ(system.displayText(), "") << stored;
  }
  system.clear();
  EXPECT_EQ(system.displayText(), "");
  t.cancel();
}

TEST_F(AccountsTest, CurrencyTextShowsAndTakesTheCode) {
  const int eur = CurrencyId(CurrencyCodeIndex("EUR"));
  ZTable &t = Accounts();
  t.edit();
  Field &currency = t.fieldByName("Waluta");
  currency.setText("EUR");
  EXPECT_EQ(t.fieldByName("@IWaluta").asInteger(), eur);
  EXPECT_EQ(currency.displayText(), "EUR");
  // "XYZ" is passed over silently, but "USD", for which this test has made no row, raises an error
  // that names it. Either way the account keeps its euro id.
  currency.setText("XYZ");
  EXPECT_EQ(t.fieldByName("@IWaluta").asInteger(), eur);
  try {
    currency.setText("USD");
    ADD_FAILURE();
  } catch (const Error &e) {
    EXPECT_TRUE(e.text().contains("USD")) << e.text().toStdString();
  }
  EXPECT_EQ(t.fieldByName("@IWaluta").asInteger(), eur);
  t.cancel();
}

TEST_F(AccountsTest, CashRegisterNeedsTheNumberingAndWarnsOfASharedLayout) {
  // With the firm's cash register on, the numbering fields become required. The new row gets
  // defaults for them, so the test has to empty two on purpose.
  Exec("BIN", "UPDATE \"FIRM.DB\" SET \"KasaWlaczona\" = 1 WHERE \"@I\" = 1");
  ZTable &t = Accounts();
  t.edit();
  t.fieldByName("Uklad").setString("A'B");
  t.post();
  t.insert();
  t.fieldByName("Nazwa").setString("Drugi");
  t.fieldByName("Wroku").setInteger(0);
  t.fieldByName("Uklad").clear();
  try {
    t.post();
    ADD_FAILURE();
  } catch (const Error &e) {
    EXPECT_EQ(e.text(), "Nieokreślone pola w oknie RACHUNKI BANKOWE FIRMY:\r- W roku\r- Układ\r");
  }
  // A refused post leaves the row in insert state with its values, so the user can correct it and
  // post again, as the next lines do.
  EXPECT_EQ(t.state(), DatasetState::Insert);
  // The same layout as the main account's, quote and all: a warning, and the post goes on.
  t.fieldByName("Wroku").setInteger(2011);
  t.fieldByName("Uklad").setString("A'B");
  t.post();
  ASSERT_EQ(user.texts().size(), 1);
  EXPECT_EQ(user.texts().at(0),
            "Zadany układ numeru raportu bankowego istnieje już w rachunkach: \r - Główny");
  EXPECT_EQ(t.recordCount(), 2);

  QString names;
  // The value must be compared as plain text: pasted into the SQL, this one would match every
  // account.
  Dm().OtherAccountsWithValue(t, "Uklad", names, 0, "x' OR 'a'='a");
  EXPECT_EQ(names, "");
  // The id given is left out of the search, so the account being saved is not reported as its own
  // duplicate. With 0 no account is left out.
  Dm().OtherAccountsWithValue(t, "Uklad", names, t.CurrentId(), "A'B");
  EXPECT_EQ(names, "\r - Główny");
}

TEST_F(AccountsTest, AccountNumberIsCheckedAlsoOnAUsersFirstAccount) {
  ZTable &t = Accounts();
  // Removes the main account made on opening, so that the check and the default mark are tried on
  // a table with no rows.
  t.remove();
  ASSERT_TRUE(t.isEmpty());
  const QString good = Nrb("10901014", "0000071219812874");
  QString wrong = good;
  // Changes the first check digit to another digit, 9 to 1 and any other to the next one, so the
  // length stays right and only the checksum fails. The blank added after it must not get the
  // number past the check; "12 34" is simply too short.
  wrong[0] = wrong[0] == QLatin1Char('9') ? QLatin1Char('1') : QChar(wrong[0].unicode() + 1);
  wrong.insert(2, QLatin1Char(' '));
  for (const QString &bad : {wrong, QStringLiteral("12 34")}) {
    t.insert();
    t.fieldByName("Nazwa").setString("Własny");
    t.fieldByName("Konto").setString(bad);
    EXPECT_THROW(t.post(), Error) << bad.toStdString();
    t.cancel();
  }
  EXPECT_TRUE(t.isEmpty());
  t.insert();
  t.fieldByName("Nazwa").setString("Własny");
  t.fieldByName("Konto").setString(good);
  // Set to false on purpose: the post must turn it to true, since a firm's only account has to be
  // its default.
  t.fieldByName(QStringLiteral("Domyślny")).setBoolean(false);
  t.post();
  // The firm's first account is its default one.
  EXPECT_TRUE(t.fieldByName(QStringLiteral("Domyślny")).asBoolean());
  EXPECT_EQ(t.fieldByName("Lk").asString(), good.left(2));
}

TEST_F(AccountsTest, NegativeCollectivePayoutThresholdIsRefused) {
  ZTable &t = Accounts();
  t.edit();
  try {
    // The refusal comes when the value is set, before any post. Zero is the lowest value allowed.
    t.fieldByName("@ZbiorczeWyplatyPowyzej").setInteger(-1);
    ADD_FAILURE();
  } catch (const Error &e) {
    EXPECT_EQ(e.text(), "Niedozwolona wartość");
  }
  t.fieldByName("@ZbiorczeWyplatyPowyzej").setInteger(0);
  t.post();
}

TEST_F(AccountsTest, BankFollowsTheNumberAndAChosenBankStartsTheNumber) {
  Exec("BIN", "INSERT INTO \"BANK.DB\" (\"Nazwa\", \"Nr banku\") VALUES ('Bank Testowy', '99990001')");
  ZTable &t = Accounts();
  t.edit();
  // The bank is looked up by the eight digits after the two check digits, here 99990001. With
  // 99990002, which no bank has, the id is cleared and not left at the old bank.
  t.fieldByName("Konto").setString(Nrb("99990001", "0000000000000001"));
  const QVariant bank = t.fieldByName("@IBank").value();
  ASSERT_FALSE(bank.isNull());
  EXPECT_EQ(t.fieldByName("Bank").asString(), "Bank Testowy");
  t.fieldByName("Konto").setString(Nrb("99990002", "0000000000000001"));
  EXPECT_TRUE(t.fieldByName("@IBank").isNull());
  ASSERT_TRUE(Dm().BankT.locate("@I", bank));
  // Works the other way round: choosing a bank replaces the whole account with its number. That
  // change of "Konto" must not clear the bank just chosen, although the number is still
  // incomplete.
  t.fieldByName("@IBank").setValue(bank);
  EXPECT_EQ(t.fieldByName("Konto").asString(), "99990001");
  EXPECT_EQ(t.fieldByName("@IBank").value(), bank);
  t.cancel();
}

TEST_F(AccountsTest, SecondDefaultOfACurrencyClearsTheFirstOnly) {
  const int pln = CurrencyId(0), eur = CurrencyId(CurrencyCodeIndex("EUR"));
  int told = 0;
  // The callback is expected once for each post of a default account and not at all for an
  // ordinary one, so it goes 1, 1, 2 below.
  Dm().DefaultAccountPosted = [&] { ++told; };
  Accounts();
  EXPECT_EQ(Defaults(), "Główny");
  // The euro default leaves "Główny" marked, because its currency is another one. "Nowy PLN"
  // shares the currency of "Główny" and takes its place.
  AddAccount("Euro", "", true, eur);
  EXPECT_EQ(Defaults(), "Euro,Główny");
  EXPECT_EQ(told, 1);
  AddAccount("Zwykły", "", false, pln);
  EXPECT_EQ(Defaults(), "Euro,Główny");
  EXPECT_EQ(told, 1);
  AddAccount("Nowy PLN", "", true, pln);
  EXPECT_EQ(Defaults(), "Euro,Nowy PLN");
  EXPECT_EQ(told, 2);
  // Another firm's default is its own.
  Exec("BIN",
       "INSERT INTO \"BANKACC.DB\" (\"@IFirma\", \"Nazwa\", \"Domyślny\", \"@IWaluta\") VALUES "
       "(2, 'Obcy', 1, ?)",
       {pln});
  AddAccount("Ostatni", "", true, pln);
  EXPECT_EQ(Defaults(), "Euro,Ostatni");
  EXPECT_EQ(Bin("SELECT \"Domyślny\" FROM \"BANKACC.DB\" WHERE \"Nazwa\" = 'Obcy'").toInt(), 1);
  // The rows on screen show the cleared marks.
  ZTable &t = Accounts();
  ASSERT_TRUE(t.locate("Nazwa", QStringLiteral("Nowy PLN")));
  EXPECT_FALSE(t.fieldByName(QStringLiteral("Domyślny")).asBoolean());
}

TEST_F(AccountsTest, TwoConnectionsSavingDefaultsAtOnceLeaveOne) {
  // The currency and the main account are written before the thread starts, so the only writes
  // that can meet are the two saves.
  const int pln = CurrencyId(0);
  Accounts();
  // Another copy of the program saves its own PLN default: its post's transaction holds the file
  // while this copy saves one too.
  std::atomic<bool> inside{false};
  std::thread other([&] {
    // The thread needs a connection of its own, as a second copy of the program would have.
    // last_insert_rowid() is kept per connection, so the update spares the row just inserted here.
    Database db(Path("BIN"), false, QStringLiteral("INNY"));
    Database::Transaction tr(db);
    db.exec(QStringLiteral("INSERT INTO \"BANKACC.DB\" (\"@IFirma\", \"Nazwa\", \"Domyślny\", \"@IWaluta\") "
                           "VALUES (1, 'Inny', 1, ?)"),
            {pln});
    db.exec(QStringLiteral(
                "UPDATE \"BANKACC.DB\" SET \"Domyślny\" = 0 WHERE \"Domyślny\" = 1 AND \"@IFirma\" = 1 "
                "AND \"@IWaluta\" IS ? AND rowid <> last_insert_rowid()"),
            {pln});
    // Set only after both writes, so the main thread starts its save while this transaction is
    // surely open. The pause then makes that save wait for the commit.
    inside = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    tr.commit();
  });
  while (!inside)
    std::this_thread::yield();
  AddAccount("Mój", "", true, pln);
  other.join();
  // The waiting save must see the committed "Inny" and clear it too. Had it picked the rows to
  // clear before the commit, two defaults would remain.
  EXPECT_EQ(Defaults(), "Mój");
}

TEST_F(AccountsTest, OrdererAccountIsFoundByItsDigits) {
  const QString account = Nrb("10901014", "0000071219812874");
  ZTable &t = Accounts();
  AddAccount("Firmowy", account, false);
  // A near twin: the same bank and a last digit of 5 in place of 4, so only a comparison of the
  // full number finds the right account.
  AddAccount("Inny", Nrb("10901014", "0000071219812875"), false);

  // A transfer's orderer: the check digits in "ZLk", the rest written with blanks.
  Database &db = Db("BIN");
  TableDef transfers;
  transfers.name = QStringLiteral("PRZ.DB");
  transfers.fields = {FieldDef{"ZLk", FieldType::Alpha, 2, false},
                      FieldDef{"Nr rachunku zleceniodawcy", FieldType::Alpha, 40, false}};
  db.createTable(transfers);
  Dataset transfer(&db);
  transfer.setTableName("PRZ.DB");
  transfer.open();
  transfer.insert();
  transfer.fieldByName("ZLk").setString(account.left(2));
  QString spaced;
  // Writes the 24 digits after the check digits in six groups of four, with a blank between groups
  // and none after the last.
  for (int i = 2; i < account.size(); i += 4)
    spaced += account.mid(i, 4) + (i + 4 < account.size() ? " " : "");
  transfer.fieldByName("Nr rachunku zleceniodawcy").setString(spaced);
  transfer.post();

  QString found, name;
  EXPECT_TRUE(Dm().FindOrdererAccount(transfer, found, name));
  EXPECT_EQ(found, account);
  EXPECT_EQ(name, "Firmowy");
  // Finding the account also moves the accounts table to its row, and a failed search leaves the
  // table at its end.
  EXPECT_EQ(t.fieldByName("Nazwa").asString(), "Firmowy");
  EXPECT_TRUE(Dm().IsFirmAccount(account.left(2) + " " + spaced));

  transfer.edit();
  // Check digits of a valid account run from 02 to 98, so "00" can't match. `found` is emptied
  // first, so that the check below does not see the earlier result.
  transfer.fieldByName("ZLk").setString("00");
  transfer.post();
  found.clear();
  EXPECT_FALSE(Dm().FindOrdererAccount(transfer, found, name));
  EXPECT_TRUE(t.eof());
  EXPECT_EQ(found, "");
  // An empty account is none of the firm's, though "Główny" has no number.
  EXPECT_FALSE(Dm().IsFirmAccount(""));
  EXPECT_FALSE(Dm().IsFirmAccount(Nrb("10901014", "0000071219819999")));
}

} // namespace
} // namespace dz::test
