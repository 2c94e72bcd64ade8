// Banks, tax offices, postal codes and countries over small dictionary files in a temporary root:
// the bank number and the bank of an account, the name variants of the tax-office merge, the texts
// of the coded fields, and the refreshes that fill, merge and replace the tables at their opening.

#include "tdm_fixture.h"

#include "data/dictionary_rules.h"
#include "data/table_stamps.h"
#include "foundation/account_numbers.h"
#include "foundation/ini_file.h"
#include "foundation/polish_text.h"
#include "platform/error.h"

#include <QFile>

namespace dz::test {
namespace {

// Polish column names, messages and table values in this suite are UTF-8 literals with letters
// outside Latin-1, so they have to go through here. Plain ASCII file and table names use
// fromLatin1 directly.
QString u(const char *s) {
  return QString::fromUtf8(s);
}

// Rows written under this header need five fields, so an empty BIC or unit name still takes its
// comma, as in "10200003,102,PKO,,".
const char *kBankHeader = "numer_rozliczeniowy,nr_banku,nazwa_banku,bic,nazwa_jednostki\n";
const char *kOfficeHeader = "kod,nazwa,nazwa_zwykla\n";

// A valid 26-digit account of the bank number.
QString AccountOf(const QString &bank, const QString &rest = QStringLiteral("0000000000000001")) {
  // The check digits are computed over bank number plus rest, 8 + 16 = 24 digits, and put in front
  // to make 26. A `rest` of another length no longer gives a full account number.
  return NrbCheckDigits(bank + rest, 0) + bank + rest;
}

// The refreshes run when a table is opened, so a test first lays out dictionary files, version
// files and rows, and then calls EnsureOpen. What decides a refresh is set through Dictionary
// (file date), Version (version number) and the rows already in the table.
class DictionaryTest : public TdmTest {
protected:
  void SetUp() override {
    TdmTest::SetUp();
    MakeDatabase();
    // The folder must exist before Dictionary can create a file in it.
    ASSERT_TRUE(QDir(root.path()).mkdir(QStringLiteral("PREFILES")));
  }
  // A dictionary file in PREFILES, dated `age` seconds ago (the stamps of earlier refreshes then
  // count as newer).
  void Dictionary(const char *name, const QString &text, int age = 3600) {
    // The ASSERT macros need a void function and leave just this helper when they fail; the
    // calling test then runs on with the failure recorded.
    const QString path = Path(QStringLiteral("PREFILES/") + QString::fromLatin1(name));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text.toUtf8());
    // The age is subtracted, so a negative one dates the file in the future: -3600 gives an hour
    // from now, later than a stamp made during the test, and the file counts as newer.
    ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTime().addSecs(-age), QFileDevice::FileModificationTime));
  }
  // The same key serves both sides of the comparison: a PREFILES/Pre*.ini holds the version on
  // offer, the matching ini in BIN the version last applied to the table.
  void Version(const char *iniPath, int version) {
    IniFile(Path(QString::fromLatin1(iniPath))).WriteInteger(u("Wersja"), u("Wersja"), version);
  }
  int VersionOf(const char *iniPath) {
    // A missing file or key reads as -1, which no test writes, so it can't be mistaken for a
    // version of 0.
    return IniFile(Path(QString::fromLatin1(iniPath))).ReadInteger(u("Wersja"), u("Wersja"), -1);
  }
  Database &Bin() { return Db(QStringLiteral("BIN")); }
  QVariant Value(const QString &sql, const QVariantList &params = {}) { return Bin().scalar(sql, params); }
  int Count(const char *table) {
    return Value(QStringLiteral("SELECT COUNT(*) FROM \"%1\"").arg(QString::fromLatin1(table))).toInt();
  }
  // Plain SQL goes past the check that BankT makes on posting, which is how numbers such as
  // "1140-0000" get into the table. The returned rowid is compared with "@I" throughout the tests.
  qint64 AddBank(const QString &name, const QString &number, int uses = 0) {
    Bin().exec(u("INSERT INTO \"BANK.DB\" (\"Nazwa\", \"Nr banku\", \"@UC\") VALUES (?, ?, ?)"),
               {name, number, uses});
    return Value(u("SELECT last_insert_rowid()")).toLongLong();
  }
  QVariant BankIdOf(const QString &number) {
    // When no bank has exactly this text as its number the result is an invalid QVariant, so the
    // tests ask isValid() to see whether the row exists.
    return Value(u("SELECT \"@I\" FROM \"BANK.DB\" WHERE \"Nr banku\" = ?"), {number});
  }
  // Opens a table of the module again, so that its after-open refresh runs.
  void Reopen(ZTable &t) {
    t.close();
    t.EnsureOpen();
  }
};

// ------------------------------------------------------------------------ rules

TEST(BankRules, BankNumberCheck) {
  // Eight digits must come first; after them a hyphen may follow, with or without more text. A
  // space inside the first eight characters is enough to refuse the number.
  struct Case {
    const char *number;
    bool valid;
  } cases[] = {{"12345678", true},  {"12345678-ABC", true}, {"10200003-", true},
               {"1234567", false},  {"1234567X", false},    {"", false},
               {"1234 5678", false}};
  for (const Case &c : cases)
    EXPECT_EQ(IsValidBankNumber(u(c.number)), c.valid) << c.number;
}

// A valid 26-digit account gives the eight digits after its two check digits. Otherwise separators
// are dropped and the first eight digits count: "1020 0003 1234" becomes 102000031234 and gives
// 10200003.
TEST(BankRules, BankNumberOfAccount) {
  struct Case {
    QString account;
    const char *bank;
  } cases[] = {{AccountOf(u("10200003")), "10200003"},
               {u("10200003-123456"), "10200003"},
               {u("1020 0003 1234"), "10200003"},
               {u("99 10200003 0000"), "99102000"}, // not a valid NRB: its first 8 digits
               {u(""), ""}};
  for (const Case &c : cases)
    EXPECT_EQ(BankNumberOfAccount(c.account), u(c.bank)) << c.account.toStdString();
}

TEST(TaxOfficeRules, NameVariants) {
  // A hyphen gets spaces when it stands directly between letters; at either end of the name, or
  // with a space already on one side, it stays. In the last case the first " IS" is at index 2 and
  // the closing one at 14, so nothing is expanded.
  struct Case {
    const char *name, *spaced, *expanded;
  } cases[] = {
      {"Warszawa-Bemowo", "Warszawa - Bemowo", "Warszawa-Bemowo"},
      {"Warszawa - Bemowo", "Warszawa - Bemowo", "Warszawa - Bemowo"},
      {"-Bemowo-", "-Bemowo-", "-Bemowo-"},
      {"A -B", "A -B", "A -B"},
      {"Katowice IS", "Katowice IS", "Katowice-Izba Skarbowa"},
      {"Katowice ISKRA", "Katowice ISKRA", "Katowice ISKRA"},
      // The first " IS" must be the one that ends the name.
      {"US IS Katowice IS", "US IS Katowice IS", "US IS Katowice IS"},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(TDM::SpaceHyphens(u(c.name)), u(c.spaced)) << c.name;
    EXPECT_EQ(TDM::ExpandTaxChamberSuffix(u(c.name)), u(c.expanded)) << c.name;
  }
}

// The coded fields' texts, run on a one-field table as the selection dialog runs them.
TEST_F(DictionaryTest, CodedFieldTextsBothWays) {
  // The getters and setters take a Field, so a real table with one integer column is the least
  // that can carry them.
  TableDef one;
  one.name = QStringLiteral("ONE.DB");
  one.fields = {{QStringLiteral("V"), FieldType::Long, 0, false}};
  Bin().createTable(one);
  Dataset ds(&Bin());
  ds.setTableName(one.name);
  ds.open();
  // The field can be assigned because the dataset is on a new row; that row serves all the cases
  // below.
  ds.append();
  Field &v = ds.fieldByName(QStringLiteral("V"));

  // Both getters see the same value. For the voivodeship, 3 reads like 2 and 33 is still the last
  // name, while 0, 1 and 34 give an empty text. For the account kind 0 to 3 are known and other
  // numbers give the error text. Null is empty for both.
  struct Shown {
    QVariant value;
    const char *iwoj, *kind;
  } shown[] = {{14, "mazowieckie", "<błędna wartość>"},
               {33, "zachodnio-pomorskie", "<błędna wartość>"},
               {2, "dolnośląskie", "PIT"},
               {3, "dolnośląskie", "INNE"},
               {0, "", "CIT"},
               {1, "", "VAT"},
               {34, "", "<błędna wartość>"},
               {QVariant(), "", ""}};
  for (const Shown &s : shown) {
    v.setValue(s.value);
    EXPECT_EQ(TDM::tblKODIWOJGetText(v), u(s.iwoj)) << s.value.toInt();
    EXPECT_EQ(TDM::UrzSkarbTDomylnyGetText(v), u(s.kind)) << s.value.toInt();
  }

  // The setters share a signature, so one table of function pointers covers both. A text that is
  // not among the known names, such as "Śląsk" or "ZUS", ends as null.
  struct Typed {
    void (*set)(Field &, const QString &);
    const char *text;
    QVariant stored;
  } typed[] = {
      {&TDM::tblKODIWOJSetText, "śląskie", 24},       {&TDM::tblKODIWOJSetText, "dolnośląskie", 2},
      {&TDM::tblKODIWOJSetText, "Śląsk", QVariant()}, {&TDM::UrzSkarbTDomylnySetText, "PIT", 2},
      {&TDM::UrzSkarbTDomylnySetText, "CIT", 0},      {&TDM::UrzSkarbTDomylnySetText, "ZUS", QVariant()}};
  for (const Typed &t : typed) {
    // Cleared first, so that a value stored by the previous case can't pass for the result of this
    // one.
    v.clear();
    t.set(v, u(t.text));
    // Null is compared before the number because "CIT" stores 0, and a null read as an integer
    // could look the same.
    EXPECT_EQ(v.value().isNull(), t.stored.isNull()) << t.text;
    if (!t.stored.isNull()) {
      EXPECT_EQ(v.asInteger(), t.stored.toInt()) << t.text;
    }
  }
  // The row was there just to hold the field, so it is dropped without being posted.
  ds.cancel();
}

TEST_F(DictionaryTest, BankTableRefusesAShortNumber) {
  ZTable &banks = Dm().BankT;
  banks.EnsureOpen();
  // One number is a digit short, the other has eight characters with a letter as the last; both
  // must stop at the post.
  for (const char *number : {"1234567", "1234567X"}) {
    banks.insert();
    banks.fieldByName(u("Nazwa")).setString(u("Bank"));
    banks.fieldByName(u("Nr banku")).setString(u(number));
    try {
      banks.post();
      ADD_FAILURE() << number << " was posted";
    } catch (const Error &e) {
      EXPECT_EQ(e.text(), u("Nr banku musi się składać z ośmiu cyfr"));
    }
    // A refused post leaves the row in insert state with its typed values, so it has to be
    // cancelled before the next insert.
    EXPECT_EQ(banks.state(), DatasetState::Insert);
    banks.cancel();
  }
  banks.insert();
  banks.fieldByName(u("Nazwa")).setString(u("Bank"));
  // The eight-digit rule covers the part before the hyphen; a suffix after it is accepted.
  banks.fieldByName(u("Nr banku")).setString(u("12345678-ABC"));
  EXPECT_NO_THROW(banks.post());
}

TEST_F(DictionaryTest, BankOfAnAccount) {
  const qint64 plain = AddBank(u("PKO"), u("10200003"));
  // This bank is stored with a trailing hyphen, so the bare number 10500004 doesn't match it. The
  // lookup tries the form with "-" when its fallback argument is true, as the cases below show
  // with the same account both ways.
  const qint64 hyphen = AddBank(u("Stary"), u("10500004-"));
  ZTable &banks = Dm().BankT;
  struct Case {
    QString account;
    bool fallback;
    QVariant bank;
  } cases[] = {{AccountOf(u("10200003")), false, plain},
               {u("10200003-123456"), false, plain},
               {u("10500004-777"), true, hyphen},
               {u("10500004-777"), false, QVariant()},
               {AccountOf(u("10500004")), true, hyphen},
               {u("99999999-1"), true, QVariant()},
               {u(""), true, QVariant()}};
  for (const Case &c : cases) {
    const QVariant found = LocateBankOfAccount(banks, c.account, c.fallback);
    // Null is checked apart from the value, since a null converted to a number would be 0 and hide
    // the difference between no bank and a wrong one.
    EXPECT_EQ(found.isNull(), c.bank.isNull()) << c.account.toStdString();
    if (!c.bank.isNull()) {
      EXPECT_EQ(found.toLongLong(), c.bank.toLongLong()) << c.account.toStdString();
      // The banks table stands on the bank found.
      EXPECT_EQ(banks.fieldByName(u("@I")).asInt64(), c.bank.toLongLong());
    }
  }

  // Into a row's bank field, with the guard up only while the rule runs.
  ZTable &offices = Dm().UrzSkarbT;
  offices.EnsureOpen();
  offices.insert();
  offices.fieldByName(u("Nazwa")).setString(u("US"));
  bool guard = false;
  bool seenInside = false;
  // The handler runs at the moment the bank field is written and copies the guard's state then;
  // afterwards the guard is down again and could no longer be observed.
  offices.fieldByName(u("@IBank")).onChange = [&](Field &) { seenInside = guard; };
  SetBankOfAccount(banks, offices, u("@IBank"), u("10200003-1"), true, &guard);
  EXPECT_TRUE(seenInside);
  EXPECT_FALSE(guard);
  EXPECT_EQ(offices.fieldByName(u("@IBank")).asInt64(), plain);
  // No bank has the number 55555555, so the bank found by the call before must be cleared and not
  // left standing.
  SetBankOfAccount(banks, offices, u("@IBank"), u("55555555-1"), true, &guard);
  EXPECT_TRUE(offices.fieldByName(u("@IBank")).isNull());
  // The handler refers to locals of this test, so it is taken off the field before they go out of
  // scope.
  offices.fieldByName(u("@IBank")).onChange = nullptr;

  // A typed tax-office account finds its bank, without the "-" fallback.
  offices.fieldByName(u("VAT")).setString(AccountOf(u("10200003")));
  EXPECT_EQ(offices.fieldByName(u("@IBank")).asInt64(), plain);
  // The matching bank is stored as "10500004-", which needs the fallback. Without it the lookup
  // fails and the bank set by the VAT account is cleared.
  offices.fieldByName(u("CIT")).setString(u("10500004-1"));
  EXPECT_TRUE(offices.fieldByName(u("@IBank")).isNull());
  // The argument follows the coding of the account kind: 1 is VAT, 2 is PIT, which is still blank
  // here, and 4 lies past the last kind and gives an empty text.
  EXPECT_EQ(Dm().TaxOfficeAccount(1), AccountOf(u("10200003")));
  EXPECT_EQ(Dm().TaxOfficeAccount(2), u(""));
  EXPECT_EQ(Dm().TaxOfficeAccount(4), u(""));
  // A new office pays by default to its VAT account.
  EXPECT_EQ(offices.fieldByName(u("Domyślny")).asInteger(), 1);
  EXPECT_EQ(offices.fieldByName(u("Domyślny")).displayText(), u("VAT"));
  // The check digits of the four accounts; those of "DJB" stay uncomputed.
  offices.fieldByName(u("DJB")).setString(AccountOf(u("10200003")));
  offices.post();
  // A full account already starts with its check digits, so the two computed at the post must
  // equal its first two characters. The shortened CIT number has none of its own and gets computed
  // ones.
  EXPECT_EQ(offices.fieldByName(u("LkVAT")).asString(), AccountOf(u("10200003")).left(2));
  EXPECT_EQ(offices.fieldByName(u("LkCIT")).asString(), NrbCheckDigits(u("10500004-1"), 1));
  EXPECT_EQ(offices.fieldByName(u("LkPIT")).asString(), u(""));
  EXPECT_EQ(offices.fieldByName(u("LkDJB")).asString(), u(""));
  // The bank was null after the CIT account. With the DJB account of bank 10200003 typed since,
  // the posted row holds that bank again.
  EXPECT_EQ(offices.fieldByName(u("@IBank")).asInt64(), plain);
}

// ------------------------------------------------------------------------ banks

TEST_F(DictionaryTest, EmptyBankTableIsFilledOnceAndThenLeftAlone) {
  Dictionary("banki_numery_rozliczeniowe.csv",
             QString::fromLatin1(kBankHeader) + u("10200003,102,PKO BP,,Oddział 1\n"
                                                  "10500004,105,ING,,Centrala\n"));
  // A version other than the default of 1 shows that the number from the dictionary's side is what
  // gets recorded in BIN.
  Version("PREFILES/PreBank.ini", 3);
  ZTable &banks = Dm().BankT;
  banks.EnsureOpen();
  EXPECT_EQ(banks.recordCount(), 2);
  // The name is put together from the bank and its unit, with "Oddział" shortened: "PKO BP" and
  // "Oddział 1" give "PKO BP O. 1".
  EXPECT_EQ(Value(u("SELECT \"Nazwa\" FROM \"BANK.DB\" WHERE \"Nr banku\" = '10200003'")).toString(),
            u("PKO BP O. 1"));
  EXPECT_EQ(VersionOf("BIN/Bank.ini"), 3);
  const auto stamp = TableAppliedAt(Bin(), u("BANK.DB"));
  ASSERT_TRUE(stamp.has_value());

  // Equal versions and an older dictionary: a user's own number stays as typed.
  AddBank(u("Mój"), u("1140-0000"));
  Reopen(banks);
  EXPECT_EQ(Count("BANK.DB"), 3);
  EXPECT_TRUE(BankIdOf(u("1140-0000")).isValid());
  EXPECT_EQ(TableAppliedAt(Bin(), u("BANK.DB")), stamp);
}

TEST_F(DictionaryTest, BankMergeByVersionDateOrForce) {
  Dictionary("banki_numery_rozliczeniowe.csv", QString::fromLatin1(kBankHeader) + u("10200003,102,PKO,,\n"));
  ZTable &banks = Dm().BankT;
  banks.EnsureOpen();
  // No version was written by this test, so both files must hold 1. The steps below rely on
  // starting from equal versions.
  ASSERT_EQ(VersionOf("PREFILES/PreBank.ini"), 1); // made with the default
  ASSERT_EQ(VersionOf("BIN/Bank.ini"), 1);

  // Every step sets off a merge by one cause alone. The version raised in the first step has been
  // applied by the second, and the third sets the file's date back so that neither version nor
  // date asks for a merge.
  struct Step {
    const char *what;
    std::function<void()> make;
    const char *number; // the user's number, normalised by the merge
  } steps[] = {
      {"higher version", [&] { Version("PREFILES/PreBank.ini", 2); }, "1140-0000"},
      {"newer file",
       [&] {
         Dictionary("banki_numery_rozliczeniowe.csv",
                    QString::fromLatin1(kBankHeader) + u("10200003,102,PKO,,\n10500004,105,ING,,\n"), -3600);
       },
       "1160-2202"},
      {"forced",
       [&] {
         // Dated before the last merge again: only the force merges.
         Dictionary("banki_numery_rozliczeniowe.csv",
                    QString::fromLatin1(kBankHeader) + u("10200003,102,PKO,,\n10500004,105,ING,,\n"));
         Dm().RefreshBanks(true);
       },
       "1870-1045"},
  };
  for (const Step &s : steps) {
    SCOPED_TRACE(s.what);
    // The number is added before the cause is made, so that the coming merge has something to
    // normalise, for example "1140-0000" to 11400000.
    AddBank(u("Mój"), u(s.number));
    s.make();
    Reopen(banks);
    EXPECT_FALSE(BankIdOf(u(s.number)).isValid());
    EXPECT_TRUE(BankIdOf(DigitsOnly(u(s.number))).isValid());
  }
  // This bank entered the dictionary with the newer file of the second step; the version still
  // stands at 2 from the first.
  EXPECT_TRUE(BankIdOf(u("10500004")).isValid());
  EXPECT_EQ(VersionOf("BIN/Bank.ini"), 2);
}

TEST_F(DictionaryTest, BankMergeMovesTheUsersOfADuplicateAndKeepsNames) {
  Dictionary("banki_numery_rozliczeniowe.csv",
             QString::fromLatin1(kBankHeader) + u("10200003,102,PKO BP,,\n10300004,103,Handlowy,,\n"
                                                  "10500004,105,ING,,\n"));
  // The table is not empty, so a merge needs a reason: an applied version of 0 lies below the
  // default 1 of the dictionary.
  Version("BIN/Bank.ini", 0);
  // Without its hyphen the second number equals the first, so those two rows must become one.
  // "1030-0004" becomes 10300004, which no other row has, so that row keeps its identifier and
  // just has its number rewritten.
  const qint64 kept = AddBank(u("Mój PKO"), u("10200003"), 2);
  const qint64 dup = AddBank(u("PKO stary"), u("1020-0003"), 5);
  const qint64 cut = AddBank(u("Handlowy"), u("1030-0004"), 1);
  // Every kind of user of the duplicate: the common tables and a firm's contractors.
  Bin().exec(u("INSERT INTO \"BANKACC.DB\" (\"@IFirma\", \"Nazwa\", \"@IBank\") VALUES (1, 'R', ?)"), {dup});
  Bin().exec(u("INSERT INTO \"URZSKARB.DB\" (\"Nazwa\", \"@IBank\") VALUES ('US', ?)"), {dup});
  Bin().exec(u("INSERT INTO \"Owners.DB\" (\"@IFirma\", \"Nazwisko\", \"Imię\", \"@IBank\") VALUES (1, 'N', "
               "'I', ?)"),
             {dup});
  // This row names the firm's folder, through which the merge can reach a contractor table that
  // lies outside BIN.
  Bin().exec(u("INSERT INTO \"FIRM.DB\" (\"@I\", \"Nazwa\", \"Katalog\") VALUES (1, 'F', 'DANE.1')"));
  ASSERT_TRUE(QDir(root.path()).mkdir(u("DANE.1")));
  {
    // The inner block closes this connection before the banks are opened and the merge works on
    // the same folder.
    Database firm(Path("DANE.1"), true);
    CreateMissingTables(firm, TableFolder::Firm);
    firm.exec(u("INSERT INTO \"KONTRAH.DB\" (\"@I\", \"Skrot\", \"@IB\") VALUES (1, 'K', ?)"), {dup});
  }

  Dm().BankT.EnsureOpen();
  EXPECT_FALSE(BankIdOf(u("1020-0003")).isValid());
  EXPECT_EQ(BankIdOf(u("10200003")).toLongLong(), kept);
  EXPECT_EQ(BankIdOf(u("10300004")).toLongLong(), cut);
  // Two of the user's three rows remain, and the dictionary adds 10500004, the bank that was
  // missing.
  EXPECT_EQ(Count("BANK.DB"), 3);
  // A bank present keeps its name; a missing one comes with the dictionary's.
  EXPECT_EQ(Value(u("SELECT \"Nazwa\" FROM \"BANK.DB\" WHERE \"@I\" = ?"), {kept}).toString(), u("Mój PKO"));
  EXPECT_EQ(Value(u("SELECT \"Nazwa\" FROM \"BANK.DB\" WHERE \"Nr banku\" = '10500004'")).toString(),
            u("ING"));
  // The use counts of the joined rows are added, 2 + 5 = 7. A fresh count of the rows inserted
  // above would have given 4.
  EXPECT_EQ(Value(u("SELECT \"@UC\" FROM \"BANK.DB\" WHERE \"@I\" = ?"), {kept}).toInt(), 7);
  for (const char *table : {"BANKACC.DB", "URZSKARB.DB", "Owners.DB"})
    EXPECT_EQ(Value(u("SELECT \"@IBank\" FROM \"%1\"").arg(u(table))).toLongLong(), kept) << table;
  EXPECT_EQ(Db(QStringLiteral("DANE.1")).scalar(u("SELECT \"@IB\" FROM main.\"KONTRAH.DB\"")).toLongLong(),
            kept);
}

TEST_F(DictionaryTest, FailedBankMergeLeavesTheTableAsItWas) {
  Dictionary("banki_numery_rozliczeniowe.csv",
             QString::fromLatin1(kBankHeader) + u("10200003,102,PKO,,\n10500004,105,ING,,\n"
                                                  "11600006,116,Millennium,,\n"));
  Version("PREFILES/PreBank.ini", 2);
  Version("BIN/Bank.ini", 1);
  // Normalising would turn this into 10200003, so the old spelling found afterwards shows that
  // even the first step of the pass was undone.
  AddBank(u("Mój"), u("1020-0003"));
  // A stamp a day old can't be confused with one written by the failing merge. It is read back so
  // that the comparison uses the stored form.
  SetTableAppliedAt(Bin(), u("BANK.DB"), QDateTime::currentDateTime().addDays(-1));
  const auto stamp = TableAppliedAt(Bin(), u("BANK.DB"));
  // The second dictionary bank cannot be written: the pass fails after it normalised and added.
  Bin().exec(u("CREATE TRIGGER refuse BEFORE INSERT ON \"BANK.DB\" WHEN NEW.\"Nr banku\" = '11600006' "
               "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
  EXPECT_THROW(Dm().BankT.EnsureOpen(), std::exception);
  // One row with its hyphen means that the normalised number and the added 10500004 both went back
  // with the failure. Stamp and version stay too, so the merge is still due at the next opening.
  EXPECT_TRUE(BankIdOf(u("1020-0003")).isValid());
  EXPECT_EQ(Count("BANK.DB"), 1);
  EXPECT_EQ(TableAppliedAt(Bin(), u("BANK.DB")), stamp);
  EXPECT_EQ(VersionOf("BIN/Bank.ini"), 1);
}

// ------------------------------------------------------------------------ tax offices

TEST_F(DictionaryTest, EmptyTaxOfficeTableTakesTheWholeDictionary) {
  Dictionary("urzedy_skarbowe_kody.csv",
             QString::fromLatin1(kOfficeHeader) +
                 u("0202,URZĄD SKARBOWY W BOLESŁAWCU,Urząd Skarbowy w Bolesławcu\n"
                   "1471,X,Urząd Skarbowy Warszawa-Bemowo\n"));
  int prefilesCalls = 0;
  // This shell replaces the fixture's own to count the calls of UpdatePrefiles. Its std::function
  // must be set before a table is opened, because calling an empty one throws.
  struct Shell : TestShell {
    using TestShell::TestShell;
    std::function<void()> onPrefiles;
    void UpdatePrefiles() override { onPrefiles(); }
  };
  shell = std::make_unique<Shell>(settings, Path("own.ini"));
  static_cast<Shell &>(*shell).onPrefiles = [&] { ++prefilesCalls; };
  ZTable &offices = Dm().UrzSkarbT;
  offices.EnsureOpen();
  EXPECT_EQ(prefilesCalls, 1);
  // Opening the tax offices opens the banks as well.
  EXPECT_TRUE(Dm().BankT.isOpen());
  EXPECT_EQ(offices.recordCount(), 2);
  // The name comes from the third column, "nazwa_zwykla"; the second, in capitals or just "X"
  // here, is not used for it.
  EXPECT_EQ(Value(u("SELECT \"Nazwa 1\" FROM \"URZSKARB.DB\" WHERE \"Kod\" = '0202'")).toString(),
            u("Urząd Skarbowy w Bolesławcu"));
  EXPECT_EQ(Value(u("SELECT \"Domyślny\" FROM \"URZSKARB.DB\" WHERE \"Kod\" = '1471'")).toInt(), 1);
  EXPECT_EQ(VersionOf("BIN/UrzSkarb.ini"), 1);
}

TEST_F(DictionaryTest, TaxOfficeMergeFindsOfficesByCodeAndNameVariants) {
  const qint64 bank = AddBank(u("PKO"), u("10200003"));
  // `more` holds CIT, VAT, DJB and the default kind, in that order; left out, the accounts are
  // null and the kind is 1. The insert goes by SQL and sets no bank, so a bank found later comes
  // from the merge.
  auto add = [&](const QString &name, const QVariant &code, const QVariantList &more = {}) {
    Bin().exec(u("INSERT INTO \"URZSKARB.DB\" (\"Nazwa\", \"Kod\", \"CIT\", \"VAT\", \"DJB\", \"Domyślny\", "
                 "\"@UC\") "
                 "VALUES (?, ?, ?, ?, ?, ?, 0)"),
               QVariantList{name, code} +
                   (more.isEmpty() ? QVariantList{QVariant(), QVariant(), QVariant(), 1} : more));
    return Value(u("SELECT last_insert_rowid()")).toLongLong();
  };
  // Renamed by the user, with typed accounts, a DJB account and its own default kind.
  const qint64 byCode = add(u("Mój urząd"), u("0202"), {AccountOf(u("10200003")), u("123"), u("DJB-1"), 3});
  // The next three offices have no code and differ from the dictionary in one way each: letter
  // case, spaces around the hyphen, and the written-out form of the closing " IS".
  const qint64 lower = add(u("urząd skarbowy w krośnie"), QVariant());
  const qint64 spaced = add(u("US Warszawa - Bemowo"), QVariant());
  const qint64 chamber = add(u("US Katowice-Izba Skarbowa"), QVariant());
  Dictionary("urzedy_skarbowe_kody.csv",
             QString::fromLatin1(kOfficeHeader) + u("0202,X,Urząd Skarbowy w Bolesławcu\n"
                                                    "1808,X,Urząd Skarbowy w Krośnie\n"
                                                    "1471,X,US Warszawa-Bemowo\n"
                                                    "2499,X,US Katowice IS\n"
                                                    "3333,X,Urząd Skarbowy w Nowym Mieście\n"));
  Dm().UrzSkarbT.EnsureOpen();

  // Four dictionary rows meet an existing office and one does not, so 4 + 1 = 5.
  EXPECT_EQ(Count("URZSKARB.DB"), 5);
  auto row = [&](qint64 id, const char *column) {
    return Value(u("SELECT \"%1\" FROM \"URZSKARB.DB\" WHERE \"@I\" = ?").arg(u(column)), {id});
  };
  // The code decides the match, so the user's own name gives way to the dictionary's, while the
  // accounts and the default kind below stay as typed.
  EXPECT_EQ(row(byCode, "Nazwa").toString(), u("Urząd Skarbowy w Bolesławcu"));
  EXPECT_EQ(row(byCode, "Kod").toString(), u("0202"));
  EXPECT_EQ(row(byCode, "CIT").toString(), AccountOf(u("10200003")));
  EXPECT_EQ(row(byCode, "VAT").toString(), u("123"));
  EXPECT_EQ(row(byCode, "DJB").toString(), u("DJB-1"));
  EXPECT_EQ(row(byCode, "Domyślny").toInt(), 3);
  // The bank follows the CIT account, and counts the office as a user.
  EXPECT_EQ(row(byCode, "@IBank").toLongLong(), bank);
  EXPECT_EQ(Value(u("SELECT \"@UC\" FROM \"BANK.DB\" WHERE \"@I\" = ?"), {bank}).toInt(), 1);
  struct Found {
    qint64 id;
    const char *name;
  } found[] = {
      {lower, "Urząd Skarbowy w Krośnie"}, {spaced, "US Warszawa-Bemowo"}, {chamber, "US Katowice IS"}};
  for (const Found &f : found) {
    EXPECT_EQ(row(f.id, "Nazwa").toString(), u(f.name));
    // A match by name takes over the dictionary's spelling but not its code, so these offices are
    // matched by name again next time.
    EXPECT_TRUE(row(f.id, "Kod").isNull()) << f.name;
  }
  // Not found by any key: added without its code, and found by name at the next merge.
  const QVariant added = Value(u("SELECT \"@I\" FROM \"URZSKARB.DB\" WHERE \"Nazwa\" = ?"),
                               {u("Urząd Skarbowy w Nowym Mieście")});
  ASSERT_TRUE(added.isValid());
  EXPECT_TRUE(row(added.toLongLong(), "Kod").isNull());
  EXPECT_EQ(row(added.toLongLong(), "Domyślny").toInt(), 1);
  // A forced second merge must find the added office by its name; were it missed, the count would
  // rise to 6.
  Dm().RefreshTaxOffices(true);
  EXPECT_EQ(Count("URZSKARB.DB"), 5);
}

TEST_F(DictionaryTest, TaxOfficeFileWithoutDjbOpensWithItCalculated) {
  Bin().dropTable(u("URZSKARB.DB"));
  // The table is built again in the form it had before the DJB column.
  Bin().createTable(OlderTable(u("URZSKARB.DB"), {u("DJB")}));
  // Set before the opening, this keeps the missing column from being added, and the field has to
  // be supplied as a calculated one.
  Dm().NoCreateField = true;
  ZTable &offices = Dm().UrzSkarbT;
  offices.EnsureOpen();
  Field *djb = offices.findField(u("DJB"));
  ASSERT_NE(djb, nullptr);
  EXPECT_TRUE(djb->isCalculated());
  EXPECT_EQ(djb->displayLabel(), u("@DJB"));
  offices.close();
  // Once the column is there, it is the stored one again.
  Dm().NoCreateField = false;
  offices.EnsureOpen();
  ASSERT_NE(offices.findField(u("DJB")), nullptr);
  EXPECT_FALSE(offices.findField(u("DJB"))->isCalculated());
}

// ------------------------------------------------------------------------ postal codes and countries

TEST_F(DictionaryTest, PostCodesReplacedOnlyByANewerDictionary) {
  Dictionary("kody_pocztowe.csv", u("kod,miejscowosc,wojewodztwo\n00-001,Warszawa,mazowieckie\n"
                                    "30-001,Kraków,małopolskie\n"));
  // The opening must also restore a missing index, not just fill the table.
  Bin().dropIndex(u("KOD.DB"), u("Kod pocztowy"));
  ZTable &codes = Dm().tblKOD;
  codes.EnsureOpen();
  EXPECT_EQ(codes.recordCount(), 2);
  EXPECT_TRUE(codes.indexNames().contains(u("Kod pocztowy")));
  // The voivodeship is stored as a code: "mazowieckie" becomes 14, the same pairing the coded
  // field texts use.
  EXPECT_EQ(Value(u("SELECT \"IWOJ\" FROM \"KOD.DB\" WHERE \"Kod\" = '00-001'")).toInt(), 14);
  EXPECT_EQ(VersionOf("BIN/KOD.ini"), 1);

  // A code absent from the dictionary marks the table: it survives an opening with equal versions
  // and disappears when the table is replaced.
  Bin().exec(u("INSERT INTO \"KOD.DB\" (\"Kod\", \"Miasto\") VALUES ('99-999', 'Moje')"));
  Reopen(codes);
  EXPECT_EQ(Count("KOD.DB"), 3);
  // A higher version replaces the table whole: the user's code goes.
  Version("PREFILES/PreKOD.ini", 2);
  Reopen(codes);
  EXPECT_EQ(Count("KOD.DB"), 2);
  EXPECT_EQ(VersionOf("BIN/KOD.ini"), 2);
}

TEST_F(DictionaryTest, CountriesKeepTheirIdentifiersAcrossAReplacement) {
  const QString header = u("kod_alpha2,nazwa_pl,nazwa_pl_iso\n");
  Dictionary("kraje_iso3166.csv", header + u("DE,Niemcy,Niemcy\nPL,Polska,Polska\n"));
  ZTable &countries = Dm().tblKraj;
  countries.EnsureOpen();
  const qint64 poland = Value(u("SELECT \"@I\" FROM \"KRAJ.DB\" WHERE \"Kod\" = 'PL'")).toLongLong();
  // The new country comes first in the file, so identifiers given out by row order would move
  // Poland from second to third place. Other tables can refer to a country by "@I", so it has to
  // stay the same.
  Dictionary("kraje_iso3166.csv", header + u("CZ,Czechy,Czechy\nDE,Niemcy,Niemcy\nPL,Polska,Polska\n"),
             -3600);
  Reopen(countries);
  EXPECT_EQ(Count("KRAJ.DB"), 3);
  EXPECT_EQ(Value(u("SELECT \"@I\" FROM \"KRAJ.DB\" WHERE \"Kod\" = 'PL'")).toLongLong(), poland);
  EXPECT_EQ(Value(u("SELECT \"Nazwa\" FROM \"KRAJ.DB\" WHERE \"Kod\" = 'CZ'")).toString(), u("Czechy"));
}

TEST_F(DictionaryTest, VoivodeshipsCommunesAndPlacesFilledAtFirstOpeningAndReplacedByANewerOne) {
  // Seven rows give four communes, as 146501 and 020102 appear twice and Majdan has no code. They
  // also give four places, since Warszawa and Kruszyn stand under two postal codes each.
  Dictionary("kody_pocztowe.csv", u("kod,miejscowosc,gmina,wojewodztwo,teryt_gmina\n"
                                    "00-001,Warszawa,Warszawa,mazowieckie,146501\n"
                                    "00-002,Warszawa,Warszawa,mazowieckie,146501\n"
                                    "58-500,Jelenia Góra,Jelenia Góra,dolnośląskie,026101\n"
                                    "59-700,Bolesławiec,Bolesławiec,dolnośląskie,020101\n"
                                    "59-700,Kruszyn,Bolesławiec,dolnośląskie,020102\n"
                                    "59-701,Kruszyn,Bolesławiec,dolnośląskie,020102\n"
                                    "20-001,Majdan,,lubelskie,\n"));
  ZTable &voivodeships = Dm().tblWOJ, &communes = Dm().tblGMN, &places = Dm().tblMSC;
  voivodeships.EnsureOpen();
  communes.EnsureOpen();
  places.EnsureOpen();
  // The voivodeships under the codes of KOD.DB's "IWOJ".
  EXPECT_EQ(voivodeships.recordCount(), 16);
  EXPECT_EQ(Value(u("SELECT \"NWOJ\" FROM \"WOJ.DB\" WHERE \"IWOJ\" = 2")).toString(), u("dolnośląskie"));
  EXPECT_EQ(Value(u("SELECT \"NWOJ\" FROM \"WOJ.DB\" WHERE \"IWOJ\" = 32")).toString(),
            u("zachodnio-pomorskie"));
  EXPECT_EQ(VersionOf("BIN/WOJ.ini"), 1);
  // One commune per code, its county in the first four digits; a row without a code adds none.
  EXPECT_EQ(communes.recordCount(), 4);
  // The code is kept as a number, so 026101 loses its leading zero and becomes 26101; dividing by
  // 100 leaves county 261.
  EXPECT_EQ(Value(u("SELECT \"IPOW\" FROM \"GMN.DB\" WHERE \"IGMN\" = 26101")).toInt(), 261);
  EXPECT_EQ(Value(u("SELECT \"NGMN\" FROM \"GMN.DB\" WHERE \"IGMN\" = 146501")).toString(), u("Warszawa"));
  // One place per name and commune: Warszawa and Kruszyn once each, Majdan without a commune left out.
  EXPECT_EQ(places.recordCount(), 4);
  EXPECT_EQ(Value(u("SELECT \"IGMN\" FROM \"MSC.DB\" WHERE \"NMSC\" = 'Kruszyn'")).toInt(), 20102);
  EXPECT_EQ(Value(u("SELECT COUNT(*) FROM \"MSC.DB\" WHERE \"NMSC\" = 'Majdan'")).toInt(), 0);
  EXPECT_EQ(VersionOf("BIN/GMN.ini"), 1);
  EXPECT_EQ(VersionOf("BIN/MSC.ini"), 1);
  // The counties have no dictionary.
  Dm().tblPOW.EnsureOpen();
  EXPECT_EQ(Dm().tblPOW.recordCount(), 0);

  // An opening with the same dictionary leaves the tables alone, a row of the user's included.
  Bin().exec(u("INSERT INTO \"MSC.DB\" (\"@I\", \"IGMN\", \"NMSC\") VALUES (99, 146501, 'Moja')"));
  // This leaves the codes 2 and 4. A table with some rows missing is not refilled while the
  // versions are equal; the refill further down needs it completely empty.
  Bin().exec(u("DELETE FROM \"WOJ.DB\" WHERE \"IWOJ\" > 4"));
  Reopen(places);
  Reopen(voivodeships);
  EXPECT_EQ(Count("MSC.DB"), 5);
  EXPECT_EQ(Count("WOJ.DB"), 2);
  // A newer dictionary replaces each table whole; an emptied one is filled again.
  Version("PREFILES/PreMSC.ini", 2);
  Reopen(places);
  EXPECT_EQ(Count("MSC.DB"), 4);
  EXPECT_EQ(VersionOf("BIN/MSC.ini"), 2);
  Bin().exec(u("DELETE FROM \"WOJ.DB\""));
  Reopen(voivodeships);
  EXPECT_EQ(Count("WOJ.DB"), 16);

  // A postal-code file without the commune columns: the loader's message, the table untouched.
  Dictionary("kody_pocztowe.csv", u("kod,miejscowosc,wojewodztwo\n00-001,Warszawa,mazowieckie\n"), -3600);
  communes.close();
  EXPECT_THROW(communes.EnsureOpen(), Error);
  EXPECT_EQ(Count("GMN.DB"), 4);
}

TEST_F(DictionaryTest, BrokenOrMissingDictionaries) {
  // Missing: nothing installed, no message, no version file.
  Dm().tblKraj.EnsureOpen();
  EXPECT_EQ(Count("KRAJ.DB"), 0);
  // No version may be recorded when nothing was installed.
  EXPECT_FALSE(FindPathNoCase(Path("BIN"), u("KRAJ.ini")).has_value());
  Dm().tblKraj.close();
  // A broken quote: the loader's message naming the file, the table untouched.
  Dictionary("kraje_iso3166.csv", u("kod_alpha2,nazwa_pl,nazwa_pl_iso\nPL,\"Polska,Polska\n"));
  try {
    Dm().tblKraj.EnsureOpen();
    ADD_FAILURE() << "opened";
  } catch (const Error &e) {
    // The message has to name the file, so that the user knows which of the dictionaries to look
    // at.
    EXPECT_TRUE(e.text().contains(u("kraje_iso3166.csv"))) << e.text().toStdString();
  }
  EXPECT_EQ(Count("KRAJ.DB"), 0);
  // Closed so that the next EnsureOpen is a new opening and reads the changed file.
  Dm().tblKraj.close();
  // A column missing likewise.
  Dictionary("kraje_iso3166.csv", u("kod_alpha2,nazwa_pl\nPL,Polska\n"));
  EXPECT_THROW(Dm().tblKraj.EnsureOpen(), Error);
  EXPECT_EQ(Count("KRAJ.DB"), 0);
}

} // namespace
} // namespace dz::test
