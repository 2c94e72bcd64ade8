// The firms table's rules on a database root made from the schema catalogue and the seed set: code
// texts, field rules and their messages, defaults, posting, the accounting-office copy, the one-time
// upgrades, and the emptying and deleting of a firm with their refusals.

#include "data/database_folder.h"
#include "data/firm_rules.h"
#include "data/schema_catalogue.h"
#include "data/seed_set.h"
#include "foundation/folder_databases.h"
#include "foundation/ini_file.h"
#include "foundation/paths.h"
#include "foundation/progvars.h"
#include "foundation/settings.h"
#include "foundation/ztable.h"
#include "platform/db_database.h"
#include "platform/error.h"
#include "support/scripted_user.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace dz {
namespace {

// Turns the plain UTF-8 literals of the case tables into QString, so a table can hold `const char
// *` entries with Polish letters and still be compared with field texts.
QString U(const char *s) {
  return QString::fromUtf8(s);
}

// Both branches start from the folder of the tests' data and climb two levels, so "/p/tests/data"
// gives "/p/data/seed". Without DZ_TEST_DATA the folder comes from `__FILE__`; if the compiler was
// given a relative path, that is resolved against the working directory, and the variable is then
// the way to point at the right place.
QString SourceSeedDir() {
  QString tests = qEnvironmentVariable("DZ_TEST_DATA");
  if (tests.isEmpty())
    tests = QFileInfo(QString::fromUtf8(__FILE__)).absolutePath();
  return QDir(tests + QStringLiteral("/../../data/seed")).absolutePath();
}

// ---------------------------------------------------------------- code texts

TEST(FirmCodes, TextsOfStoredCodes) {
  // Each row gives a stored code and the text expected for it. Three edges are covered besides
  // plain look-ups: a null value gives an empty text, a code past the end of its list gives
  // "<błędna wartość>", and a code inside the list may have an empty text of its own (Oddzial NFZ
  // 17, against 18, which is already outside).
  struct Case {
    const char *field;
    QVariant value;
    const char *text;
  } cases[] = {
      {"Województwo", 0, "dolnośląskie"},
      {"B Województwo", 15, "zachodnio-pomorskie"},
      {"Województwo", 16, "<błędna wartość>"},
      {"Województwo", QVariant(), ""},
      {"RodzajPodatnika", 3, "jednostka budżetowa"},
      {"Ksiegowosc", 3, "najem lub dzierżawa - ryczałt"},
      {"Ksiegowosc", 4, ""}, // full books: a code without a text
      {"Ksiegowosc", 5, "<błędna wartość>"},
      {"Oddzial NFZ", 0, "Brak"},
      {"Oddzial NFZ", 16, "16R ZACHODNIO-POMORSKI"},
      {"Oddzial NFZ", 17, ""},
      {"Oddzial NFZ", 18, "<błędna wartość>"},
      {"VS", 6, "22"},
      {"VZ", 10, "23"},
      {"CZ", 1, "so"},
      {"B Dokumentacja", 1, "w biurze rachunkowym"},
      {"@ImportDok", 1, "ZENTOR - Glimor Faktury, Glimor Sprzedaż (DOS)"},
      {"srSchMP1", 2, "L"},
      {"srSchKP2", 1, "S"},
      {"Algorytm", 1, "LIFO"},
      {"PrecyzjaIle", 4, "4"},
      {"Marza", 0, "na \"sto\""},
      {"Marza", 1, "w \"stu\""},
      {"RzisType", 1, "kalkulacyjny"},
      {"ImportIdent", 2, "Skrót, NIP"},
      {"Rodzaj jednostki", 2, "służba zdrowia"},
      {"SzFormaPrawna", 9, "10. spółki z ograniczoną odpowiedzialnością (kod 17)"},
      {"SzFormaPrawna", 21, "25. spółdzielnie (kod 40)"},
      {"SzFormaPrawna", 43, "24. główne oddziały zagranicznych zakładów reasekuracji wzajemnej (kod 35)"},
      {"SzFormaPrawna", 44, "<błędna wartość>"},
      {"@ExportDok", 1, ""},
  };
  // The message names the field and its code, because all rows fail at the same source line.
  for (const Case &c : cases)
    EXPECT_EQ(FirmCodeText(U(c.field), c.value), U(c.text))
        << c.field << " " << c.value.toString().toStdString();

  // Codes count from 0, so 44 texts mean codes 0 to 43; this agrees with the table above, where 43
  // still has a text and 44 is an error. The 16 voivodeships are likewise codes 0 to 15.
  EXPECT_EQ(FindFirmCodeList(QStringLiteral("SzFormaPrawna"))->texts.size(), 44);
  EXPECT_EQ(VoivodeshipNames().size(), 16);
  EXPECT_EQ(FirmCodeFromText(QStringLiteral("VS"), QStringLiteral("zw")), 1);
  // An empty text is looked up like any other and finds the list entry that is empty, here 17. It
  // is not treated as "no value".
  EXPECT_EQ(FirmCodeFromText(QStringLiteral("Oddzial NFZ"), QString()), 17);
  // A text outside the list gives no code at all, so a caller has to tell "not found" from code 0,
  // which is a valid entry.
  EXPECT_EQ(FirmCodeFromText(QStringLiteral("RodzajPodatnika"), QStringLiteral("nieznany")), std::nullopt);
  EXPECT_EQ(FirmCodeFromText(QStringLiteral("@ExportDok"), QStringLiteral("cokolwiek")), std::nullopt);
}

// ---------------------------------------------------------------- the database root

class FirmTest : public ::testing::Test {
protected:
  // Global state is cleared first, since program variables outlive a test in the same process. The
  // variables are then filled before `MakeRoot` and before any table is wired, so that the rules
  // find a complete environment when a test installs them.
  void SetUp() override {
    ResetProgramVars();
    ASSERT_TRUE(root.isValid());
    // `MakeRoot` passes the seed folder explicitly; the environment variable is for code that
    // finds the seed set by itself.
    qputenv("DZ_SEED_DIR", SourceSeedDir().toUtf8());
    ProgramVars &v = Vars();
    v.MainDir = NativePath(root.path());
    v.UserName = QStringLiteral("ADMIN");
    SetCurrentUserNo(1);
    v.UserIsAdmin = true;
    v.OpenRetryPauseMs = 1;
    // The year of this date is what a new firm is expected to get in "W roku", so changing it
    // changes the 2011 checked below.
    v.mainBeginDate = QDate(2011, 1, 1);
    // Makes firm 1 the one in use. Removing it therefore turns into emptying it, while firm 2 can
    // really be deleted; the test of a sole firm sets this to 0 to reach the other reason for
    // emptying.
    v.FirmNo = 1;
    settings.SetFirmSection(QStringLiteral("Firma_1"));
    MakeRoot();
  }
  // Tables are closed with the details ahead of `firms`, their master, and the rules go while the
  // tables they point to still exist. The shared folder connections are closed here because the
  // temporary root is deleted later, when the fixture itself is destroyed.
  void TearDown() override {
    for (ZTable *t : {&bankAccounts, &owners, &addresses, &firmsTmp, &taxOffices, &countries, &firms})
      t->close();
    rules.reset();
    CloseFolderDatabases();
    ResetProgramVars();
  }

  QString Path(const QString &relative) const { return JoinPath(root.path(), relative); }
  // The shared connection to BIN, the same one for all callers of `FolderDatabase` on that path.
  // SQL run through it goes past the `ZTable` cursors, which is why tests call `firms.refresh()`
  // after changing rows this way.
  Database &Bin() { return FolderDatabase(Path(QStringLiteral("BIN"))); }

  // Works through its own connection, which ends with the function, so nothing here keeps the new
  // folder open. The flag passed to `Database` is true because the folder may have no database
  // yet; the helpers that read existing folders pass false.
  void MakeFolderDb(const QString &folder, TableFolder kind, bool seed) {
    QDir().mkpath(folder);
    Database db(folder, true);
    CreateMissingTables(db, kind);
    if (seed)
      InstallSeedRows(db, SourceSeedDir(), kind);
  }

  void MakeRoot() {
    MakeFolderDb(Path(QStringLiteral("BIN")), TableFolder::Common, true);
    MakeFolderDb(Path(QStringLiteral("DB")), TableFolder::Firm, false);
    InstallDefaultProgramIni(SourceSeedDir(), Path(QStringLiteral("BIN")));
    // The two countries that the firm tests refer to by number: 9 is expected as a new firm's
    // country and 7 is used for a changed one. They are inserted without a country code, so a
    // firm's KrajKod is null in these tests.
    InsertRows(Bin(), QStringLiteral("KRAJ.DB"),
               {{{QStringLiteral("@I"), 7}, {QStringLiteral("Nazwa"), QStringLiteral("Niemcy")}},
                {{QStringLiteral("@I"), 9}, {QStringLiteral("Nazwa"), QStringLiteral("Polska")}}});
  }

  // The central data module's tables on FIRM.DB and what hangs on it, wired as the module does.
  void SetUpTables() {
    auto common = [](ZTable &t, const char *file) {
      t.setTableName(U(file));
      t.Bin = true;
      t.BeforeDeleteConfirmation = true;
    };
    common(firms, "FIRM.DB");
    // A second cursor on the same table as `firms`, with the name spelled in another letter case.
    // It lets the rules read or write other firms' rows without moving `firms`.
    common(firmsTmp, "Firm.db");
    common(countries, "KRAJ.DB");
    countries.setReadOnly(true);
    common(taxOffices, "URZSKARB.DB");
    common(bankAccounts, "BANKACC.DB");
    common(owners, "Owners.DB");
    common(addresses, "ADRMPD.DB");
    for (ZTable *t : {&bankAccounts, &owners, &addresses})
      t->setMasterSource(&firms, QStringLiteral("@I"), QStringLiteral("@IFirma"));

    // The hooks are the rules' way out to the main program. Here they do just enough work for the
    // rules to succeed, and count or record their calls so that tests can check them.
    FirmRules::Hooks hooks;
    hooks.checkForcedLogout = [this] { ++forcedLogoutChecks; };
    // Finds the lowest unused number. Candidates are 0 + 1 and every existing number + 1, and the
    // smallest one not taken wins: with firms 1 and 3 the candidates are 1, 2 and 4, so the answer
    // is 2. The added 0 makes an empty table give 1 and lets a freed number 1 be found.
    hooks.firstFreeId = [](Dataset &ds) {
      const QVariant v = ds.database()->scalar(QStringLiteral(
          "SELECT MIN(a.\"@I\" + 1) FROM (SELECT 0 AS \"@I\" UNION SELECT \"@I\" FROM \"FIRM.DB\") a "
          "WHERE NOT EXISTS (SELECT 1 FROM \"FIRM.DB\" b WHERE b.\"@I\" = a.\"@I\" + 1)"));
      return v.toInt();
    };
    // Creates and seeds the folder named in the row's Katalog field. The simulated failure is
    // thrown before the disk is touched. A folder that already has tables is left as it is, so a
    // repeated call does not seed it twice.
    hooks.prepareFirmFolder = [this](Dataset &ds) {
      ++prepares;
      if (failPrepare)
        throw Error(QStringLiteral("awaria dysku"));
      const QString folder =
          FirmFolderPath(Vars().MainDir, ds.fieldByName(QStringLiteral("Katalog")).asString());
      QDir().mkpath(folder);
      if (!FolderHasTables(folder))
        MakeFolderDb(folder, TableFolder::Firm, true);
    };
    // Keeps only the last part of the path, such as "DANE.2", so checks do not depend on where the
    // temporary root lies.
    hooks.closeTablesInFolder = [this](const QString &folder) {
      closedFolders << QFileInfo(folder).fileName();
    };
    hooks.saveAndCloseListWindows = [this] { ++listWindowsClosed; };
    // Adds one column of an upgrade to FIRM.DB. An existing column ends the call at once: its
    // values are not overwritten and its name does not enter `added`, so that list holds just the
    // columns that were really missing.
    hooks.addMissingColumn = [this](ZTable &t, const FirmColumnUpgrade &c) {
      Database &db = Bin();
      if (db.tableDef(t.tableName()).findField(c.name))
        return;
      // Codes 1, 2 and 5 have their own types here and every other code becomes Money. A new
      // column type in the upgrade list needs a branch of its own, or it is silently created as
      // Money.
      const FieldType type = c.typeCode == 1   ? FieldType::Alpha
                             : c.typeCode == 2 ? FieldType::Short
                             : c.typeCode == 5 ? FieldType::Logical
                                               : FieldType::Money;
      const FieldDef def{c.name, type, c.size, false};
      db.addField(t.tableName(), def);
      // The fill value goes into all existing rows, converted to the column's storage form first.
      // A null fill leaves the new column null, which later steps can recognise as "not set yet".
      if (!c.fill.isNull())
        db.exec(QStringLiteral("UPDATE \"%1\" SET \"%2\" = ?").arg(t.tableName(), c.name),
                {ToStorage(def, c.fill)});
      added << c.name;
    };
    FirmRules::Tables tables;
    tables.firms = &firms;
    tables.firmsTmp = &firmsTmp;
    tables.countries = &countries;
    tables.taxOffices = &taxOffices;
    tables.bankAccounts = &bankAccounts;
    tables.owners = &owners;
    tables.placeAddresses = &addresses;
    // The rules get pointers to the fixture's tables and hooks that capture `this`, so they must
    // not outlive the fixture. `Install` comes last, when the tables have their names and master
    // links.
    rules = std::make_unique<FirmRules>(settings, tables, hooks);
    rules->Install();
  }

  // A firm posted through the rules; returns its number.
  int AddFirm(const QString &name, const std::function<void()> &more = {}) {
    firms.EnsureOpen();
    firms.insert();
    firms.fieldByName(QStringLiteral("Nazwa")).setString(name);
    // `more` runs after the name is set and before the post. Rules triggered by the name, such as
    // filling an empty full name, have therefore already acted, and `more` can override their
    // results.
    if (more)
      more();
    firms.post();
    // Read after the post, with the cursor still on the new row; callers rely on that and go on to
    // read or edit the firm without locating it.
    return firms.fieldByName(QStringLiteral("@I")).asInteger();
  }
  // Firm 1 (the current one) and 2, each with a bank account, an owner and a business address.
  void TwoFirms() {
    SetUpTables();
    // The numbers are asserted because the rows, folders and ini sections below are tied to 1 and
    // 2. A fatal assertion in a helper leaves only the helper, and the calling test goes on.
    ASSERT_EQ(AddFirm(QStringLiteral("Alfa")), 1);
    ASSERT_EQ(AddFirm(U("Beta Łódź")), 2);
    for (int n : {1, 2}) {
      // Detail rows go in directly, past the tables and their rules. Bank use counts are not
      // touched by this, so a test that needs them sets them up itself.
      InsertRows(Bin(), QStringLiteral("BANKACC.DB"),
                 {{{QStringLiteral("@IFirma"), n}, {QStringLiteral("Nazwa"), QStringLiteral("PKO")}}});
      InsertRows(Bin(), QStringLiteral("Owners.DB"),
                 {{{QStringLiteral("@IFirma"), n},
                   {QStringLiteral("@I"), 1},
                   {QStringLiteral("Nazwisko"), QStringLiteral("Nowak")},
                   {U("Imię"), QStringLiteral("Jan")}}});
      InsertRows(Bin(), QStringLiteral("ADRMPD.DB"),
                 {{{QStringLiteral("@IFirma"), n}, {QStringLiteral("@I"), 1}}});
      // Gives each firm an ini section with something in it, so that a test can see one firm's
      // section disappear while the other's stays.
      settings.WriteProgramBool(QStringLiteral("Firma_") + QString::number(n), QStringLiteral("CheckZ1"),
                                true);
    }
    firms.refresh();
  }
  // Counts with SQL rather than through the detail tables, because those show the current firm
  // only and the tests also ask about firms that have just been deleted.
  int Rows(const char *table, int firmNo) {
    return Bin()
        .scalar(QStringLiteral("SELECT COUNT(*) FROM \"%1\" WHERE \"@IFirma\" = ?").arg(U(table)), {firmNo})
        .toInt();
  }
  // Opens a connection for the count alone and drops it again. The shared connection is left out
  // of it, so counting neither keeps the folder open nor reads through a handle from before an
  // emptying.
  int TrescRows(int firmNo) {
    Database db(Path(QStringLiteral("DANE.") + QString::number(firmNo)), false);
    return db.scalar(QStringLiteral("SELECT COUNT(*) FROM \"Tresc.DB\"")).toInt();
  }
  void GoTo(int firmNo) { ASSERT_TRUE(firms.locate(QStringLiteral("@I"), firmNo)); }
  QVariant Value(const char *field) { return firms.fieldByName(U(field)).value(); }
  // Goes through the field's `onValidate` and `onChange`, so a single call may change other
  // fields, ask the user or throw.
  void Set(const char *field, const QVariant &value) { firms.fieldByName(U(field)).setValue(value); }

  // Members are destroyed from the bottom up: the rules go before the tables they point to, and
  // the tables before the settings and the temporary root. Keep that order when adding members.
  ScriptedUser user;
  QTemporaryDir root;
  Settings settings;
  ZTable firms, firmsTmp, countries, taxOffices, bankAccounts, owners, addresses;
  std::unique_ptr<FirmRules> rules;
  int forcedLogoutChecks = 0, prepares = 0, listWindowsClosed = 0;
  // When set, the folder hook throws. Set it after the firms are added, since posting a new firm
  // uses the same hook.
  bool failPrepare = false;
  QStringList closedFolders, added;
};

// ---------------------------------------------------------------- new firms and posting

TEST_F(FirmTest, NewFirmGetsLowestNumberDefaultsAndItsFolder) {
  SetUpTables();
  EXPECT_EQ(AddFirm(QStringLiteral("Alfa")), 1);
  EXPECT_EQ(AddFirm(QStringLiteral("Beta")), 2);
  EXPECT_EQ(AddFirm(QStringLiteral("Gamma")), 3);
  // Deleting by SQL skips the firm rules, so the folder and settings of firm 2 are left behind.
  // The setting written next stands for such a leftover and has to be gone once the number is
  // reused.
  Bin().exec(QStringLiteral("DELETE FROM \"FIRM.DB\" WHERE \"@I\" = 2"));
  settings.WriteProgramBool(QStringLiteral("Firma_2"), QStringLiteral("CheckFirmKraj"), true);
  firms.refresh();
  // The freed number is given again, and the new firm inherits no settings of the old one.
  EXPECT_EQ(AddFirm(QStringLiteral("Delta")), 2);
  EXPECT_FALSE(IniFile(ProgramIniPath()).SectionExists(QStringLiteral("Firma_2")));
  // One check for each of the four added firms; the direct SQL delete and the refresh add none.
  EXPECT_EQ(forcedLogoutChecks, 4);

  EXPECT_EQ(Value("Katalog").toString(), QStringLiteral("DANE.2"));
  EXPECT_TRUE(FolderHasTables(Path(QStringLiteral("DANE.2"))));
  EXPECT_GT(TrescRows(2), 0); // the seed set's rows of a new firm
  for (const auto &[name, value] : FirmNewRecordDefaults())
    EXPECT_EQ(firms.fieldByName(name).value(), value) << name.toStdString();
  EXPECT_EQ(Value("W roku").toInt(), 2011);
  EXPECT_EQ(Value("@IKraj").toInt(), 9);
  EXPECT_EQ(firms.fieldByName(QStringLiteral("KrajKod")).value(), QVariant()); // no code in the fixture
  EXPECT_EQ(Value("Skladka wypadkowa").toLongLong(), 19300);
  EXPECT_EQ(firms.fieldByName(QStringLiteral("VS")).displayText(), QStringLiteral("23"));
  EXPECT_EQ(firms.fieldByName(QStringLiteral("NazwaPelna")).displayLabel(), U("Pełna nazwa"));
  EXPECT_EQ(firms.fieldByName(QStringLiteral("srRK")).displayLabel(), QStringLiteral("@srRK"));
}

TEST_F(FirmTest, PostRulesFullNameAndVat) {
  SetUpTables();
  // Setting the firm's name has already filled the full name, and setting "Nazwa 1" would fill it
  // again, so it is cleared twice to reach the post empty. The post then joins both lines with a
  // line break, whereas the field rule on "Nazwa 2" joins them with a space.
  AddFirm(QStringLiteral("Alfa"), [this] {
    Set("NazwaPelna", QVariant());
    Set("Nazwa 1", QStringLiteral("ALFA"));
    Set("NazwaPelna", QVariant()); // as if the user cleared it again
    Set("Nazwa 2", QStringLiteral("SP. Z O.O."));
  });
  EXPECT_EQ(Value("NazwaPelna").toString(), QStringLiteral("ALFA\r\nSP. Z O.O."));

  firms.edit();
  Set("Vat7", false);
  try {
    firms.post();
    FAIL() << "a VAT payer without VAT7 must be refused";
  } catch (const Error &e) {
    EXPECT_EQ(e.text(),
              U("Płatnik VAT powinien mieć zaznaczony typ VAT7 i/lub VAT12 (zakładka Ustawienia-VAT)."));
  }
  // A refused post leaves the row in edit mode with the user's values. The test goes on from
  // there: the same edit passes once Taxi is set, and later a firm with both Taxi and EnableVat
  // off may also have no Vat7.
  EXPECT_EQ(firms.state(), DatasetState::Edit);
  Set("Taxi", true);
  firms.post();
  firms.edit();
  Set("Taxi", false);
  Set("EnableVat", false);
  firms.post();
  EXPECT_FALSE(Value("Vat7").toBool());
}

// A new database's firm starts with the seed's texts: they are known as placeholders, whatever
// blanks surround them, and only in their own field.
TEST(FirmDefaultTexts, TheSeedsFirmTextsAreThePlaceholders) {
  int texts = 0;
  for (auto [field, value] : DefaultFirmValues(SourceSeedDir()).asKeyValueRange()) {
    if (value.typeId() != QMetaType::QString)
      continue;
    ++texts;
    EXPECT_TRUE(IsDefaultFirmText(field, value.toString())) << field.toStdString();
    EXPECT_TRUE(IsDefaultFirmText(field, QStringLiteral("  ") + value.toString() + QStringLiteral(" ")));
    EXPECT_FALSE(IsDefaultFirmText(field, QStringLiteral("Alfa"))) << field.toStdString();
  }
  // Guards the loop against passing without having tested anything, and fails when a text is added
  // to or removed from the seed firm, a change that the placeholder list has to follow.
  EXPECT_EQ(texts, 7);
  EXPECT_FALSE(IsDefaultFirmText(QStringLiteral("Nazwa 2"), U("Pełna nazwa i adres")));
  EXPECT_FALSE(IsDefaultFirmText(QStringLiteral("Ulica"), U("Twojej Firmy")));
}

// Name lines typed where the full name is not shown replace the default firm's full name at the
// post; a full name the user wrote stays, and nothing typed leaves the default as it was.
TEST_F(FirmTest, TheDefaultFullNameGivesWayToTypedNameLines) {
  SetUpTables();
  const RowData seed = DefaultFirmValues(SourceSeedDir());
  const QString placeholder = seed.value(QStringLiteral("NazwaPelna")).toString();
  // In the first case both typed lines replace the default, joined by a line break. In the second
  // only one line was typed, and the untouched default of the other must not slip into the result.
  const struct {
    const char *fullName; // nullptr: the default
    const char *name1;    // nullptr: left as it was
    const char *name2;
    QString expected;
  } cases[] = {
      {nullptr, "ALFA SP. Z O.O.", "ul. Długa 1, 00-001 Warszawa",
       U("ALFA SP. Z O.O.\r\nul. Długa 1, 00-001 Warszawa")},
      {nullptr, "ALFA SP. Z O.O.", nullptr, U("ALFA SP. Z O.O.")},
      {nullptr, nullptr, nullptr, placeholder},
      {"Alfa Spółka\r\nul. Długa 1", "ALFA SP. Z O.O.", "ul. Długa 1", U("Alfa Spółka\r\nul. Długa 1")},
  };
  for (const auto &c : cases) {
    // Starts each case with an empty table. The rows go by SQL, so an open `firms` has to be
    // refreshed; a closed one is opened by `AddFirm`.
    Bin().exec(QStringLiteral("DELETE FROM \"FIRM.DB\""));
    if (firms.isOpen())
      firms.refresh();
    AddFirm(seed.value(QStringLiteral("Nazwa")).toString(), [&] {
      // The seed values pass through the field rules, and a rule may change a field that was set
      // before. The assertion after the post confirms that the full name really is the intended
      // starting point.
      for (auto [field, value] : seed.asKeyValueRange())
        Set(field.toUtf8().constData(), value);
      if (c.fullName)
        Set("NazwaPelna", U(c.fullName));
    });
    ASSERT_EQ(Value("NazwaPelna").toString(), c.fullName ? U(c.fullName) : placeholder);
    firms.edit();
    if (c.name1)
      Set("Nazwa 1", U(c.name1));
    if (c.name2)
      Set("Nazwa 2", U(c.name2));
    firms.post();
    EXPECT_EQ(Value("NazwaPelna").toString(), c.expected) << (c.name1 ? c.name1 : "-");
  }
}

// The envelope's sender: the full name when the user gave one, else the name lines, else the short
// name with the address; a default text is never among them.
TEST_F(FirmTest, TheSenderIsTheFullNameOrTheNameAndAddressNeverADefaultText) {
  SetUpTables();
  const RowData seed = DefaultFirmValues(SourceSeedDir());
  AddFirm(seed.value(QStringLiteral("Nazwa")).toString(), [&] {
    for (auto [field, value] : seed.asKeyValueRange())
      Set(field.toUtf8().constData(), value);
  });
  // The values are laid over an untouched default firm, which alone gives no lines. A written full
  // name wins over "Nazwa 1"; its empty line is dropped and blanks at line ends are trimmed, so
  // four lines become three. Without name lines the address is built from parts: "Długa", "1" and
  // "4" give "Długa 1/4". In the last case the short name is still the default, so only the
  // postcode remains.
  const struct {
    std::vector<std::pair<const char *, const char *>> values;
    QStringList expected;
  } cases[] = {
      {{}, {}},
      {{{"Nazwa 1", "ALFA SP. Z O.O."}, {"Nazwa 2", "ul. Długa 1, 00-001 Warszawa"}},
       {U("ALFA SP. Z O.O."), U("ul. Długa 1, 00-001 Warszawa")}},
      {{{"Nazwa 1", "ALFA SP. Z O.O."}}, {U("ALFA SP. Z O.O.")}},
      {{{"NazwaPelna", "Alfa Spółka z o.o.\r\n\r\nul. Długa 1 \r\n00-001 Warszawa"}, {"Nazwa 1", "ALFA"}},
       {U("Alfa Spółka z o.o."), U("ul. Długa 1"), U("00-001 Warszawa")}},
      {{{"Nazwa", "Alfa"},
        {"Nazwa 1", ""},
        {"Nazwa 2", ""},
        {"Ulica", "Długa"},
        {"Nr domu", "1"},
        {"Nr lokalu", "4"},
        {"Kod pocztowy", "00-001"},
        {"Miejscowosc", "Warszawa"}},
       {U("Alfa"), U("Długa 1/4"), U("00-001 Warszawa")}},
      {{{"Nazwa 1", ""}, {"Nazwa 2", ""}, {"Kod pocztowy", "00-001"}}, {U("00-001")}},
  };
  for (const auto &c : cases) {
    // The lines are read from the unposted edit, and the cancel puts the default values back, so
    // no case sees the values of the one before.
    firms.edit();
    for (const auto &[field, value] : c.values)
      Set(field, U(value));
    EXPECT_EQ(FirmSenderLines(firms), c.expected) << c.values.size();
    firms.cancel();
  }
}

// Each case: the row's values before, one field set, the values after.
TEST_F(FirmTest, FieldRules) {
  // `before` is stored without running rules, `field` and `value` are the single change under
  // test, and `after` lists the fields to check, including ones that must stay as they were.
  struct Case {
    const char *name;
    std::vector<std::pair<const char *, QVariant>> before;
    const char *field;
    QVariant value;
    std::vector<std::pair<const char *, QVariant>> after;
  } cases[] = {
      {"name fills empty full names",
       {{"NazwaPelna", QVariant()}, {"NazwaPelnaPIT", QVariant()}},
       "Nazwa",
       QStringLiteral("Gamma"),
       {{"NazwaPelna", QStringLiteral("Gamma")}, {"NazwaPelnaPIT", QStringLiteral("Gamma")}}},
      {"name leaves filled full names",
       {{"NazwaPelna", QStringLiteral("Pełna")}, {"NazwaPelnaPIT", QStringLiteral("PIT")}},
       "Nazwa",
       QStringLiteral("Gamma"),
       {{"NazwaPelna", U("Pełna")}, {"NazwaPelnaPIT", QStringLiteral("PIT")}}},
      {"first line fills an empty full name",
       {{"NazwaPelna", QVariant()}},
       "Nazwa 1",
       QStringLiteral("ALFA"),
       {{"NazwaPelna", QStringLiteral("ALFA")}}},
      {"second line extends a full name that is the first line",
       {{"Nazwa 1", QStringLiteral("ALFA")}, {"NazwaPelna", QStringLiteral("ALFA")}},
       "Nazwa 2",
       QStringLiteral("SP. Z O.O."),
       {{"NazwaPelna", QStringLiteral("ALFA SP. Z O.O.")}}},
      {"second line leaves another full name",
       {{"Nazwa 1", QStringLiteral("ALFA")}, {"NazwaPelna", QStringLiteral("Alfa S.A.")}},
       "Nazwa 2",
       QStringLiteral("SP. Z O.O."),
       {{"NazwaPelna", QStringLiteral("Alfa S.A.")}}},
      {"town fills an empty post office",
       {{"Poczta", QVariant()}},
       "Miejscowosc",
       U("Łódź"),
       {{"Poczta", U("Łódź")}}},
      {"town leaves a post office",
       {{"Poczta", QStringLiteral("Zgierz")}},
       "Miejscowosc",
       U("Łódź"),
       {{"Poczta", QStringLiteral("Zgierz")}}},
      {"lump-sum rent makes a natural person",
       {{"RodzajPodatnika", 1}, {"ImportIdent", 2}},
       "Ksiegowosc",
       3,
       {{"RodzajPodatnika", 0}, {"ImportIdent", 0}}},
      {"ledger puts a legal person back",
       {{"Ksiegowosc", 4}, {"RodzajPodatnika", 2}},
       "Ksiegowosc",
       1,
       {{"RodzajPodatnika", 0}}},
      {"ledger keeps a partnership", {{"RodzajPodatnika", 1}}, "Ksiegowosc", 2, {{"RodzajPodatnika", 1}}},
      {"legal person keeps full books",
       {{"Ksiegowosc", 0}},
       "RodzajPodatnika",
       2,
       {{"Ksiegowosc", 4}, {"RodzajPodatnika", 2}}},
      {"budget unit keeps full books", {{"Ksiegowosc", 1}}, "RodzajPodatnika", 3, {{"Ksiegowosc", 4}}},
      {"partnership leaves the books", {{"Ksiegowosc", 1}}, "RodzajPodatnika", 1, {{"Ksiegowosc", 1}}},
      {"cost centres off turn their posting off", {{"srPMPK", true}}, "srMPK", false, {{"srPMPK", false}}},
      {"cost centres on leave their posting", {{"srPMPK", true}}, "srMPK", true, {{"srPMPK", true}}},
  };
  SetUpTables();
  AddFirm(QStringLiteral("Alfa"));
  for (const Case &c : cases) {
    firms.edit();
    {
      // The settings before the case go in without the rules.
      for (const auto &[f, v] : c.before) {
        // Takes both handlers off the field while the starting value goes in and puts them back at
        // once. With the handlers on, the starting values would react to each other: "Nazwa 1"
        // would fill an empty full name, for example, and a kind of taxpayer could be refused or
        // could change the books.
        Field &field = firms.fieldByName(U(f));
        auto change = std::move(field.onChange);
        auto validate = std::move(field.onValidate);
        field.setValue(v);
        field.onChange = std::move(change);
        field.onValidate = std::move(validate);
      }
    }
    Set(c.field, c.value);
    for (const auto &[f, v] : c.after)
      EXPECT_EQ(Value(f), v) << c.name << ": " << f;
    // Returns to the posted firm, so the cases are independent and may be reordered.
    firms.cancel();
  }
  // Full books show no text.
  firms.edit();
  // A legal person moves the books to code 4, which is in the list but has an empty text.
  Set("RodzajPodatnika", 2);
  EXPECT_EQ(firms.fieldByName(QStringLiteral("Ksiegowosc")).displayText(), QString());
  firms.cancel();
}

TEST_F(FirmTest, RefusedTaxpayerKindAndTexts) {
  SetUpTables();
  AddFirm(QStringLiteral("Alfa"));
  firms.edit();
  // Code 3 is the lump-sum rent, for which 0, a natural person, is the only permitted kind of
  // taxpayer. The refusal has to come before anything is stored: without it, kind 2 would also
  // have moved the books to 4.
  Set("Ksiegowosc", 3);
  try {
    Set("RodzajPodatnika", 2);
    FAIL() << "a legal person cannot settle a lump-sum rent";
  } catch (const Error &e) {
    EXPECT_EQ(e.text(), U("W przypadku rozliczeń typu \"najem lub dzierżawa - ryczałt\" jedynym dozwolonym "
                          "rodzajem podatnika jest \"osoba fizyczna\""));
  }
  EXPECT_EQ(Value("RodzajPodatnika").toInt(), 0);
  EXPECT_EQ(Value("Ksiegowosc").toInt(), 3);

  // Code fields take the texts of their lists; a text not in the list is not stored.
  Field &kind = firms.fieldByName(QStringLiteral("B Dokumentacja"));
  kind.setText(QStringLiteral("w biurze rachunkowym"));
  EXPECT_EQ(kind.value().toInt(), 1);
  kind.setText(QStringLiteral("gdzie indziej"));
  EXPECT_EQ(kind.value().toInt(), 1);
  // Unlike a typed text, a code set as a value is not checked against the list. 20 is accepted and
  // shows as an error text, so a bad code in an old row stays visible.
  Set("Województwo", 20);
  EXPECT_EQ(firms.fieldByName(U("Województwo")).displayText(), U("<błędna wartość>"));
  firms.cancel();
}

TEST_F(FirmTest, FullNameChangeIsToldToTheWindow) {
  struct Window : TableOwner {
    void TableMessage(ZTable &, int message, std::intptr_t, std::intptr_t) override {
      messages.push_back(message);
    }
    std::vector<int> messages;
  } window;
  SetUpTables();
  AddFirm(QStringLiteral("Alfa"));
  firms.OwnerWindow = &window;
  firms.edit();
  // Messages caused by entering edit mode are not part of the check.
  window.messages.clear();
  // The full name already holds "Alfa", filled from the name, so this line does not change it and
  // sends nothing. The single expected message comes from the next line.
  Set("Nazwa 1", QStringLiteral("ALFA"));
  Set("NazwaPelna", QStringLiteral("ALFA\r\nSP. Z O.O."));
  EXPECT_EQ(window.messages, std::vector<int>{UM_FIRMFULLNAMECHANGED});
  firms.cancel();
  // The window is a local object that ends with the test body, while `firms` is closed later in
  // `TearDown`; a pointer left here would refer to a destroyed window by then.
  firms.OwnerWindow = nullptr;
}

TEST_F(FirmTest, MarginChangeAsksWhileEditing) {
  SetUpTables();
  AddFirm(QStringLiteral("Alfa")); // a new row sets its margin without asking
  firms.edit();
  // Answers are queued before the call that asks, together with the question expected. No ends the
  // change with `Abort`, which carries no message for the user, and the margin keeps its old value
  // 0.
  user.Answer(IdNo,
              U("Zmiana sposobu obliczania marż spowoduje przeliczenie marż i cen sprzedaży we wszystkich "
                "asortymentach. Kontynuować?"));
  EXPECT_THROW(Set("Marza", 1), Abort);
  EXPECT_EQ(Value("Marza").toInt(), 0);
  user.Answer(IdYes);
  Set("Marza", 1);
  EXPECT_EQ(Value("Marza").toInt(), 1);
  firms.post();
}

TEST_F(FirmTest, AddressGoesToTheFirmsItKeepsBooksFor) {
  SetUpTables();
  const int office = AddFirm(QStringLiteral("Biuro"));
  // @BIFirma names the firm that keeps this client's books. Klient B has none and serves as the
  // counterexample: its "B" fields must stay empty.
  AddFirm(QStringLiteral("Klient A"), [&] { Set("@BIFirma", office); });
  AddFirm(QStringLiteral("Klient B"));
  GoTo(office);
  firms.edit();
  Set("NazwaPelnaPIT", QStringLiteral("Biuro Rachunkowe"));
  // Setting the town also fills the empty post office, which is why the client is expected to
  // receive "B Poczta" although the test does not set it here.
  Set("Miejscowosc", U("Łódź"));
  Set("Ulica", QStringLiteral("Piotrkowska"));
  Set("Województwo", 4);
  Set("@IKraj", 7);
  firms.post();
  // The post writes to other firms' rows but must leave the cursor on the office that was being
  // edited.
  EXPECT_EQ(firms.fieldByName(QStringLiteral("@I")).asInteger(), office);

  GoTo(2);
  // "B Nazwa" takes the office's NazwaPelnaPIT, while "B Firma" below shows its short name.
  EXPECT_EQ(Value("B Nazwa").toString(), QStringLiteral("Biuro Rachunkowe"));
  EXPECT_EQ(Value("B Miejscowosc").toString(), U("Łódź"));
  EXPECT_EQ(Value("B Poczta").toString(), U("Łódź"));
  EXPECT_EQ(Value("B Ulica").toString(), QStringLiteral("Piotrkowska"));
  EXPECT_EQ(Value("B Województwo").toInt(), 4);
  EXPECT_EQ(Value("@IBKraj").toInt(), 7);
  EXPECT_EQ(firms.fieldByName(QStringLiteral("B Firma")).value().toString(), QStringLiteral("Biuro"));
  GoTo(3);
  EXPECT_TRUE(Value("B Ulica").isNull());
}

TEST_F(FirmTest, OlderTableIsUpgradedOncePerFirm) {
  Database &db = Bin();
  // Builds an older table from a copy of the catalogue definition with three columns taken out.
  // This has to be done before `firms` is opened, because opening is what starts the upgrades.
  TableDef def = FindCatalogueTable(QStringLiteral("FIRM.DB"))->def;
  db.dropTable(QStringLiteral("FIRM.DB"));
  std::erase_if(def.fields, [](const FieldDef &f) {
    return f.name == QLatin1String("KursCen") || f.name == QLatin1String("MinOdsetki") ||
           f.name == QLatin1String("ImportIdent");
  });
  db.createTable(def);
  InsertRows(db, QStringLiteral("FIRM.DB"),
             {{{QStringLiteral("@I"), 1},
               {QStringLiteral("Nazwa"), QStringLiteral("Stara")},
               {QStringLiteral("Kraj"), QStringLiteral("Polska")},
               {QStringLiteral("B Kraj"), QStringLiteral("Atlantyda")},
               {QStringLiteral("Email"), QStringLiteral("biuro@example.com")}}});
  SetUpTables();
  firms.EnsureOpen();
  EXPECT_TRUE(added.contains(QStringLiteral("KursCen")));
  EXPECT_TRUE(added.contains(QStringLiteral("MinOdsetki")));
  EXPECT_EQ(Value("KursCen"), QVariant(false));
  EXPECT_EQ(Value("MinOdsetki").toLongLong(), 100000); // 10 zł
  // The old row names its countries by text. "Polska" is found in KRAJ.DB as 9, while a name
  // without a match leaves the number null instead of pointing to a wrong country.
  EXPECT_EQ(Value("@IKraj").toInt(), 9);
  EXPECT_TRUE(Value("@IBKraj").isNull()); // a country KRAJ.DB does not know
  EXPECT_EQ(Value("ImportIdent").toInt(), 0);
  EXPECT_EQ(Value("EmailInfoPodat").toString(), QStringLiteral("biuro@example.com"));
  // Each one-time step leaves its mark in the firm's own ini section, so it is tracked per firm
  // and not for the table as a whole.
  for (const char *mark : {"CheckFirmKraj", "CheckFirmImpI", "CheckEMailInfoPodat"})
    EXPECT_TRUE(settings.ReadProgramBool(QStringLiteral("Firma_1"), U(mark), false)) << mark;

  // Once marked, the upgrades do not run again for this firm.
  firms.close();
  // Puts back the nulls that the first opening filled. They would be filled again if the steps ran
  // at the second opening, so nulls that survive it prove that the marks are respected.
  db.exec(QStringLiteral("UPDATE \"FIRM.DB\" SET \"ImportIdent\" = NULL, \"@IKraj\" = NULL"));
  firms.EnsureOpen();
  EXPECT_TRUE(Value("ImportIdent").isNull());
  EXPECT_TRUE(Value("@IKraj").isNull());
}

TEST_F(FirmTest, ArchiveDateStampAndForeignTransactions) {
  SetUpTables();
  AddFirm(QStringLiteral("Alfa"));
  AddFirm(QStringLiteral("Beta"));
  EXPECT_TRUE(rules->FirmForeignTransactions());
  // The flag is on so that a question during the stamp would find no scripted answer. The stamp
  // has to post without asking and still leave the flag as it found it.
  firms.BeforePostConfirmation = true; // the stamp is posted without the question
  rules->StampFirmArchiveDate();
  // The cursor stood on Beta, the firm added last. The stamp goes to the firm in use, number 1,
  // and leaves the cursor there.
  EXPECT_EQ(firms.fieldByName(QStringLiteral("@I")).asInteger(), 1);
  EXPECT_EQ(Value("LastArchiveDate").toDate(), QDate::currentDate());
  EXPECT_FALSE(Value("LastArchiveTime").isNull());
  EXPECT_TRUE(firms.BeforePostConfirmation);
  GoTo(2);
  EXPECT_TRUE(Value("LastArchiveDate").isNull());
}

// ---------------------------------------------------------------- deleting and emptying

TEST_F(FirmTest, DeletingAFirmRemovesEverythingKeyedByItsNumber) {
  TwoFirms();
  // A nested folder with a file in it, so that removing the firm's folder has to go through all
  // its levels.
  QDir().mkpath(Path(QStringLiteral("DANE.2/ARCHIWUM/TMP")));
  QFile(Path(QStringLiteral("DANE.2/ARCHIWUM/TMP/a.zpk"))).open(QIODevice::WriteOnly);
  GoTo(2);
  // Both questions show the name in capitals, including the Polish letters: "Beta Łódź" becomes
  // "BETA ŁÓDŹ". Both must be answered Yes.
  user.Answer(IdYes,
              U("Usuwasz firmę BETA ŁÓDŹ i wszystkie jej dane.\r\nDane zostaną stracone BEZPOWROTNIE!\r\n"
                "Usunąć?"));
  user.Answer(IdYes, U("Dane firmy BETA ŁÓDŹ zostaną USUNIĘTE BEZPOWROTNIE.\r\nNa pewno usunąć?"));
  firms.remove();

  EXPECT_FALSE(firms.locate(QStringLiteral("@I"), 2));
  EXPECT_FALSE(QFileInfo::exists(Path(QStringLiteral("DANE.2"))));
  // The filter matches any folder name containing "DANE.2", so a copy left under a longer name
  // would be found as well.
  EXPECT_EQ(QDir(root.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).filter(QStringLiteral("DANE.2")),
            QStringList());
  EXPECT_TRUE(closedFolders.contains(QStringLiteral("DANE.2")));
  for (const char *t : {"BANKACC.DB", "Owners.DB", "ADRMPD.DB"}) {
    EXPECT_EQ(Rows(t, 2), 0) << t;
    EXPECT_EQ(Rows(t, 1), 1) << t;
  }
  EXPECT_FALSE(IniFile(ProgramIniPath()).SectionExists(QStringLiteral("Firma_2")));
  EXPECT_TRUE(IniFile(ProgramIniPath()).SectionExists(QStringLiteral("Firma_1")));
  EXPECT_TRUE(FolderHasTables(Path(QStringLiteral("DANE.1"))));

  // The number comes back for the next firm, which starts clean.
  EXPECT_EQ(AddFirm(QStringLiteral("Gamma")), 2);
  EXPECT_EQ(Rows("BANKACC.DB", 2), 0);
  EXPECT_TRUE(FolderHasTables(Path(QStringLiteral("DANE.2"))));
}

TEST_F(FirmTest, AFirmWhoseRowIsRefusedMidwayKeepsAllItsRowsAndUseCounts) {
  TwoFirms();
  ZTable banks;
  banks.setTableName(QStringLiteral("BANK.DB"));
  banks.Bin = true;
  // The use count @UC starts at 1 to match the one account that is pointed at this bank next. SQL
  // does not maintain the count, so the two must be set to agree by hand.
  Bin().exec(QStringLiteral("INSERT INTO \"BANK.DB\" (\"@I\", \"Nazwa\", \"Nr banku\", \"@UC\") "
                            "VALUES (500, 'Bank Testowy', '10100039', 1)"));
  Bin().exec(QStringLiteral("UPDATE \"BANKACC.DB\" SET \"@IBank\" = 500 WHERE \"@IFirma\" = 2"));
  InsertRows(Bin(), QStringLiteral("BANKACC.DB"),
             {{{QStringLiteral("@IFirma"), 2}, {QStringLiteral("Nazwa"), QStringLiteral("Drugi")}}});
  // With this reference, deleting an account lowers the use count of its bank. The count is
  // therefore a second thing that has to be restored when the delete fails.
  bankAccounts.AddReference(QStringLiteral("@IBank"), QStringLiteral("@I"), banks);
  bankAccounts.EnsureOpen();
  owners.EnsureOpen();
  GoTo(2);
  // Another cursor edits the firm's owner: the owners go after the accounts, so the refusal comes
  // when the accounts are already gone within the delete.
  ZTable otherUser;
  otherUser.setTableName(QStringLiteral("Owners.DB"));
  otherUser.Bin = true;
  otherUser.EnsureOpen();
  ASSERT_TRUE(otherUser.locate(QStringLiteral("@IFirma;@I"), QVariantList{2, 1}));
  otherUser.edit();
  auto answerBoth = [this] { user.Answer(IdYes, U("Usuwasz firmę")).Answer(IdYes, U("Na pewno usunąć?")); };
  answerBoth();
  // The accounts, their bank's use count, the firm's row, its folder and its settings must all be
  // as before. So the rows have to be deleted as one unit, and the folder and ini section may go
  // only after that has succeeded.
  EXPECT_THROW(firms.remove(), std::exception);
  EXPECT_TRUE(firms.locate(QStringLiteral("@I"), 2));
  EXPECT_EQ(Rows("BANKACC.DB", 2), 2);
  EXPECT_EQ(Rows("Owners.DB", 2), 1);
  EXPECT_EQ(Rows("ADRMPD.DB", 2), 1);
  EXPECT_EQ(Bin().scalar(QStringLiteral("SELECT \"@UC\" FROM \"BANK.DB\" WHERE \"@I\" = 500")).toInt(), 1);
  EXPECT_TRUE(FolderHasTables(Path(QStringLiteral("DANE.2"))));
  EXPECT_TRUE(IniFile(ProgramIniPath()).SectionExists(QStringLiteral("Firma_2")));
  // The accounts' view reads them again.
  EXPECT_EQ(bankAccounts.recordCount(), 2);

  // Once the other user is done, the same delete takes everything.
  otherUser.cancel();
  otherUser.close();
  GoTo(2);
  answerBoth();
  firms.remove();
  EXPECT_FALSE(firms.locate(QStringLiteral("@I"), 2));
  for (const char *t : {"BANKACC.DB", "Owners.DB", "ADRMPD.DB"})
    EXPECT_EQ(Rows(t, 2), 0) << t;
  // The only account using the bank is gone, so its count falls from 1 to 0.
  EXPECT_EQ(Bin().scalar(QStringLiteral("SELECT \"@UC\" FROM \"BANK.DB\" WHERE \"@I\" = 500")).toInt(), 0);
  EXPECT_FALSE(QFileInfo::exists(Path(QStringLiteral("DANE.2"))));
  EXPECT_EQ(Rows("BANKACC.DB", 1), 1);
  // `banks` is local to the test while `bankAccounts` belongs to the fixture, so the reference has
  // to be dropped before `banks` goes out of scope.
  bankAccounts.FreeReferences();
  banks.close();
  // Shows that no expected question was left unasked.
  EXPECT_EQ(user.pendingAnswers(), 0);
}

TEST_F(FirmTest, DeleteRefusals) {
  TwoFirms();
  GoTo(2);
  // Answering No to either question keeps everything.
  user.Answer(IdYes).Answer(IdNo, U("Na pewno usunąć?"));
  EXPECT_THROW(firms.remove(), Abort);
  user.Answer(IdNo, U("Usuwasz firmę"));
  EXPECT_THROW(firms.remove(), Abort);
  EXPECT_TRUE(firms.locate(QStringLiteral("@I"), 2));
  EXPECT_EQ(Rows("BANKACC.DB", 2), 1);

  // Another user without administrator rights.
  SetCurrentUserNo(2);
  Vars().UserIsAdmin = false;
  try {
    firms.remove();
    FAIL();
  } catch (const Error &e) {
    EXPECT_EQ(e.text(), U("Tylko użytkownik z uprawnieniami ADMINISTRATORA może usunąć firmę"));
  }
  SetCurrentUserNo(1);

  // A closed firm: refused, in diagnostic mode asked.
  firms.edit();
  Set("CloseDate", QDate(2010, 12, 31));
  firms.post();
  try {
    firms.remove();
    FAIL();
  } catch (const Error &e) {
    EXPECT_EQ(e.text(), U("Nie można usunąć tej firmy. Najpierw usuń datę zamknięcia (31-12-2010)."));
  }
  // In diagnostic mode the same refusal becomes a question with the original message inside it.
  // Answering No still ends in `Abort` with the firm intact.
  Vars().DiagnosticsOn = true;
  user.Answer(IdNo,
              U("Chcesz usunąć firmę, ale program zgłasza błąd:\rNie można usunąć tej firmy. Najpierw usuń "
                "datę zamknięcia (31-12-2010).\r\rProgram znajduje się obecnie w trybie diagnostycznym"));
  EXPECT_THROW(firms.remove(), Abort);
  EXPECT_TRUE(firms.locate(QStringLiteral("@I"), 2));
  EXPECT_TRUE(FolderHasTables(Path(QStringLiteral("DANE.2"))));
  EXPECT_EQ(user.pendingAnswers(), 0);
}

TEST_F(FirmTest, CurrentFirmIsEmptiedInsteadOfDeleted) {
  TwoFirms();
  const QString dane1 = Path(QStringLiteral("DANE.1"));
  // Counted before the extra row is added. A refused emptying must leave `seedRows + 1` and a
  // completed one exactly `seedRows`, that is, the seed rows without the user's own.
  const int seedRows = TrescRows(1);
  {
    Database db(dane1, false);
    db.exec(U("INSERT INTO \"Tresc.DB\" (\"Nazwa\", \"Opis\") VALUES ('Czynsz', 'za lokal')"));
  }
  QDir().mkpath(dane1 + QStringLiteral("/ARCHIWUM"));
  QFile(dane1 + QStringLiteral("/ARCHIWUM/kopia.zpk")).open(QIODevice::WriteOnly);
  QDir().mkpath(dane1 + QStringLiteral("/Platnik"));
  QFile(dane1 + QStringLiteral("/Platnik/deklaracja.xml")).open(QIODevice::WriteOnly);
  QFile(dane1 + QStringLiteral("/notatka.txt")).open(QIODevice::WriteOnly);
  FolderDatabase(dane1); // the run's connection to the folder must not survive it

  GoTo(1);
  // Refusing to empty keeps the data.
  user.Answer(IdNo,
              U("Nie możesz usunąć tej firmy, gdyż jest ona aktualnie używana.\r\n\r\nWyzerować zamiast tego "
                "wszystkie zbiory danych?"));
  EXPECT_THROW(firms.remove(), Abort);
  EXPECT_EQ(TrescRows(1), seedRows + 1);

  user.Answer(IdYes, U("aktualnie używana"));
  user.Answer(IdYes, U("Zerujesz wszystkie zbiory danych firmy ALFA\r\nBieżące dane zostaną stracone "
                       "BEZPOWROTNIE!\r\nKontynuować?"));
  // `Abort` comes even when the emptying succeeds, because it is what stops the deletion of the
  // firm's row. An exception here does not mean that nothing was done; the checks below show the
  // difference.
  EXPECT_THROW(firms.remove(), Abort);
  EXPECT_TRUE(firms.locate(QStringLiteral("@I"), 1));
  // Exactly one: the list windows are closed for the accepted emptying and not for the refused one
  // before it.
  EXPECT_EQ(listWindowsClosed, 1);
  EXPECT_TRUE(closedFolders.contains(QStringLiteral("DANE.1")));
  EXPECT_EQ(TrescRows(1), seedRows);
  // Reads through the shared connection again. Had the one opened before the emptying been kept,
  // it would still belong to the replaced database.
  EXPECT_EQ(FolderDatabase(dane1).scalar(QStringLiteral("SELECT COUNT(*) FROM \"Tresc.DB\"")).toInt(),
            seedRows);
  EXPECT_FALSE(QFileInfo::exists(dane1 + QStringLiteral("/ARCHIWUM")));
  EXPECT_FALSE(QFileInfo::exists(dane1 + QStringLiteral("/notatka.txt")));
  // The Platnik folder is carried over with its files, while the archives and loose files go with
  // the old data.
  EXPECT_TRUE(QFileInfo::exists(dane1 + QStringLiteral("/Platnik/deklaracja.xml")));
  EXPECT_EQ(QDir(root.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).filter(QStringLiteral("DANE.1")),
            QStringList{QStringLiteral("DANE.1")});
  // Firm rows and bank accounts stay.
  EXPECT_EQ(Rows("BANKACC.DB", 1), 1);
  EXPECT_TRUE(FolderHasTables(Path(QStringLiteral("DANE.2"))));
}

TEST_F(FirmTest, OnlyFirmIsEmptiedAndAFailedEmptyingKeepsTheData) {
  SetUpTables();
  AddFirm(QStringLiteral("Alfa"));
  // No firm is in use now, so the reason for emptying is that this is the only firm. The question
  // accordingly lacks the part about current use.
  Vars().FirmNo = 0;
  const QString dane1 = Path(QStringLiteral("DANE.1"));
  {
    Database db(dane1, false);
    db.exec(U("INSERT INTO \"Tresc.DB\" (\"Nazwa\", \"Opis\") VALUES ('Czynsz', 'za lokal')"));
  }
  const int rows = TrescRows(1);
  // Set only now, because adding the firm above needed the same hook to work.
  failPrepare = true;
  user.Answer(IdYes, U("Nie możesz usunąć tej firmy\r\n\r\nWyzerować zamiast tego wszystkie zbiory danych?"));
  user.Answer(IdYes, U("Zerujesz"));
  try {
    firms.remove();
    FAIL() << "a failed emptying must be reported";
  } catch (const Error &e) {
    // The hook's own message has to reach the caller unchanged, not an `Abort`, so that the user
    // learns why the emptying failed.
    EXPECT_EQ(e.text(), QStringLiteral("awaria dysku"));
  }
  EXPECT_EQ(TrescRows(1), rows);
  // The filter takes any folder with "DANE" in its name, so a working or set-aside folder left by
  // the failed attempt would show up here.
  EXPECT_EQ(QDir(root.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).filter(QStringLiteral("DANE")),
            QStringList{QStringLiteral("DANE.1")});
  EXPECT_TRUE(firms.locate(QStringLiteral("@I"), 1));
}

TEST_F(FirmTest, FolderOfAnotherFirmOrOfTheDatabaseIsNeverRemoved) {
  TwoFirms();
  AddFirm(QStringLiteral("Gamma"));
  // Stored folder names that are not the firm's own alone.
  Bin().exec(QStringLiteral("UPDATE \"FIRM.DB\" SET \"Katalog\" = 'dane.1' WHERE \"@I\" = 2"));
  Bin().exec(QStringLiteral("UPDATE \"FIRM.DB\" SET \"Katalog\" = 'BIN' WHERE \"@I\" = 3"));
  firms.refresh();
  // "dane.1" is firm 1's folder in other letter case, so names have to be compared without regard
  // to case. "bin" is the common database and "../x" leads out of the root; each is refused with
  // an error.
  EXPECT_THROW(rules->OwnFirmFolder(QStringLiteral("dane.1"), 2), Error);
  EXPECT_THROW(rules->OwnFirmFolder(QStringLiteral("bin"), 3), Error);
  EXPECT_THROW(rules->OwnFirmFolder(QStringLiteral("../x"), 3), Error);
  // A firm with such a folder name can still be deleted: its row goes, but the folder it names
  // stays. Otherwise deleting firm 2 would take firm 1's data, and deleting firm 3 the common
  // tables.
  for (int n : {2, 3}) {
    GoTo(n);
    user.Answer(IdYes, U("Usuwasz firmę")).Answer(IdYes, U("Na pewno usunąć?"));
    firms.remove();
    EXPECT_FALSE(firms.locate(QStringLiteral("@I"), n));
  }
  EXPECT_TRUE(FolderHasTables(Path(QStringLiteral("DANE.1"))));
  EXPECT_TRUE(FolderHasTables(Path(QStringLiteral("BIN"))));
}

} // namespace
} // namespace dz
