// The conversion of the DOS sales program over fixture folders written byte by byte: contractors,
// units, SWW/KU codes, groups, VAT rates and the assortment with its prices, the duplicate keys,
// the questions, and each set all or nothing.
#include "converter/converter_run.h"
#include "converter/sales_conversion.h"
#include "data/schema_catalogue.h"
#include "data/tdm_fixture.h"
#include "dos_fixture.h"
#include "foundation/messages.h"
#include "foundation/user_log.h"

namespace dz::test {
namespace {

// Only the fields the tests look at are filled; the others, the code in the first two bytes
// included, stay zero. The builder checks no lengths: a short name over 21 bytes would reach the
// name block at 25 and be overwritten by it.
QByteArray Contractor(const QString &shortName, const QString &nameBlock, const QString &feature,
                      const QByteArray &nip, const QString &remarks) {
  return DosRecordBuilder(672)
      .Fixed(4, shortName)
      .Fixed(25, nameBlock)
      .Fixed(193, feature)
      .Put(206, nip)
      .Fixed(222, remarks);
}
// Serves both units and groups. The code is what an article record refers to, not the row's number
// in the table.
QByteArray Lookup(uint16_t code, const QString &name) {
  return DosRecordBuilder(26).U16(0, code).Fixed(4, name);
}
// The last argument is an index into the VAT rates, not a percentage: 4 comes out as the rate 22
// and 6 as 12.
QByteArray Sww(uint16_t code, const QString &symbol, const QString &name, uint8_t vat) {
  return DosRecordBuilder(92).U16(0, code).Fixed(4, symbol).Fixed(20, name).U8(85, vat);
}
// The tests fill this by position, so the order of the fields is part of its use: three texts,
// then the unit, SWW and group codes, the kind, and the net and gross prices.
struct Article {
  QString name, description, index;
  uint16_t unit = 0, sww = 0, group = 0;
  uint8_t kind = 0;
  double net[3] = {0, 0, 0}, gross[3] = {0, 0, 0};
};
// Net prices take bytes 316 to 339 and gross prices 340 to 363, so the third pair lies at 332 and
// 356. The codes at 246, 429 and 433 must match those of the lookup records, or the reference
// comes out empty.
QByteArray Asort(const Article &a) {
  DosRecordBuilder b(973);
  b.Fixed(4, a.name).Fixed(48, a.description).Fixed(220, a.index).U16(246, a.unit).U8(266, a.kind);
  for (int i = 0; i < 3; ++i)
    b.Double(316 + 8 * i, a.net[i]).Double(340 + 8 * i, a.gross[i]);
  return b.U16(429, a.sww).U16(433, a.group);
}

// The tables that an assortment run changes as one set. KONTRAH.DB is left out because the
// contractors are committed separately and may stay when the assortment is undone.
const QStringList kTables = {QStringLiteral("JEDN.DB"),   QStringLiteral("SWWKU.DB"),
                             QStringLiteral("GRUPA.DB"),  QStringLiteral("VAT.DB"),
                             QStringLiteral("ASORT.DB"),  QStringLiteral("ASCENY.DB"),
                             QStringLiteral("ASCRODZ.DB")};

class SalesConversion : public TdmTest {
protected:
  // The firm's folder, database and variables are set up before the modules are built. The
  // invoicing tables are not made here: a test that fills them before its first run calls
  // CreateInvoicingTables itself.
  void SetUp() override {
    TdmTest::SetUp();
    MakeDatabase();
    Bin().exec(
        QStringLiteral("INSERT INTO \"FIRM.DB\" (\"@I\", \"Nazwa\", \"Katalog\", \"EnableVat\") VALUES "
                       "(1, 'A', 'DANE.1', 0)"));
    ASSERT_TRUE(QDir(root.path()).mkdir(QStringLiteral("DANE.1")));
    { Database made(Path(QStringLiteral("DANE.1")), true); }
    CreateMissingTables(Firm(), TableFolder::Firm);
    Vars().FirmDir = Path(QStringLiteral("DANE.1"));
    Vars().FirmNo = 1;
    modules = std::make_unique<ConverterModules>();
    source = Path(QStringLiteral("dos"));
    WriteDosFile(source, QStringLiteral("PROGRAM.VER"), {QByteArray("3.8c ")});
    // Answers are taken from the front of the list, and an unexpected question gets No instead of
    // stopping the test. A test that expects no question must therefore look at the recorded ones.
    host.Ask = [this](const QString &q) {
      questions << q;
      return answers.isEmpty() ? IdNo : answers.takeFirst();
    };
    host.Label = [this](int part, const QString &text) {
      labels << QStringLiteral("%1:%2").arg(part).arg(text);
    };
    // True from the call numbered breakAfter onwards. The count is not reset between runs, so it
    // covers all the runs of one test.
    host.BreakRequested = [this] { return ++records >= breakAfter; };
  }
  // The modules go first, while the base fixture is still standing. The log switch and the beep
  // hook are settings outside the fixture and would otherwise carry over into the next test.
  void TearDown() override {
    modules.reset();
    SetCommonLogOnlyWhenPresent(false);
    SetMessageBeepHook({});
    TdmTest::TearDown();
  }
  Database &Firm() { return Db(QStringLiteral("DANE.1")); }
  Database &Bin() { return Db(QStringLiteral("BIN")); }
  // Each row becomes one string, its columns joined by a bar and NULL shown as a tilde, so that
  // NULL and an empty text differ in the expected lists. Rows come in the order of their numbers.
  QStringList Rows(const QString &table, const QString &columns) {
    QStringList out;
    // Both arguments are put in by a single call, so a percent sign inside a column name such as
    // "Vat%" is not taken for a place marker.
    Statement st =
        Firm().prepare(QStringLiteral("SELECT %1 FROM \"%2\" ORDER BY \"@I\"").arg(columns, table));
    while (st.step()) {
      QStringList row;
      for (int c = 0; c < st.columnCount(); ++c)
        row << (st.column(c).isNull() ? QStringLiteral("~") : st.column(c).toString());
      out << row.join(QLatin1Char('|'));
    }
    return out;
  }
  // A snapshot for the all-or-nothing checks. It reads all columns, row numbers included, and puts
  // each table's name before its rows. The tables must exist already.
  QStringList Everything() {
    QStringList all;
    for (const QString &t : kTables)
      all << t << Rows(t, QStringLiteral("*"));
    return all;
  }
  // The first flag selects the contractors and the third the assortment; the default asks for
  // both.
  ConversionOutcome Run(ConversionOptions options = {true, false, true, false}) {
    return ConvertSalesProgram(source, options, modules->Kdm(), host, counters);
  }
  // An empty result means that no ConversionError came, whether the run was done or cancelled.
  // Other exceptions pass through and fail the test.
  QString ErrorOf(ConversionOptions options = {true, false, true, false}) {
    try {
      Run(options);
    } catch (const ConversionError &e) {
      return e.text();
    }
    return {};
  }
  // The fixture folder of the first run.
  void WriteFirstFolder() {
    WriteDosFile(
        source, QStringLiteral("KONTRAH.RSF"),
        {Contractor(QStringLiteral("ACME"), QStringLiteral("ACME Sp. z o.o.\r\nul. Długa 1\r\n31-147 Kraków"),
                    QStringLiteral("HURT"), "123-456-32-18", QStringLiteral("stały klient\r\n")),
         Contractor({}, QStringLiteral("Bez skrótu"), {}, {}, {})});
    // The third unit repeats the name of the first, and the fourth has none: they become "sztdbl
    // 1" and "NN1".
    WriteDosFile(source, QStringLiteral("jedn.rsf"),
                 {Lookup(1, QStringLiteral("szt")), Lookup(2, QStringLiteral("kg")),
                  Lookup(3, QStringLiteral("szt")), Lookup(4, {})});
    WriteDosFile(
        source, QStringLiteral("sww.rsf"),
        {Sww(1, {}, QStringLiteral("bez kodu"), 4),
         Sww(2, QStringLiteral("15.11"), QStringLiteral("Mięso"), 6), Sww(3, QStringLiteral("15.12"), {}, 0),
         Sww(4, QStringLiteral("15.11"), QStringLiteral("Drób"), 9), Sww(5, QStringLiteral("15.13"), {}, 0)});
    WriteDosFile(source, QStringLiteral("grupy.rsf"),
                 {Lookup(1, QStringLiteral("Towary")), Lookup(2, QStringLiteral("Towary"))});
    Article screw{
        QStringLiteral("Śruba M6"), QStringLiteral("ocynkowana"), QStringLiteral("SR-M6"), 1, 2, 1, 0,
        {0.1, 0.25, 10.5},          {0.12, 0.31, 12.81}};
    // The awkward article: its index repeats the first one's, unit 99 is in no record, and kind 7
    // ends as NULL in "TPU".
    Article nut{QStringLiteral("Nakrętka"), {}, QStringLiteral("SR-M6"), 99, 4, 2, 7, {1, 2, 3},
                {1.22, 2.44, 3.66}};
    WriteDosFile(source, QStringLiteral("asort.rsf"), {Asort(screw), Asort(nut)});
  }

  std::unique_ptr<ConverterModules> modules;
  QString source;
  ConversionHost host;
  // One object serves all the runs of a test. The made-up unit names go on as NN1, NN2 and NN3
  // over three runs, though the third deletes the earlier units first.
  SalesCounters counters;
  QList<int> answers;
  QStringList questions, labels;
  int records = 0;
  // High enough never to be reached, so a run breaks only when a test lowers it.
  int breakAfter = 1 << 30;
};

TEST_F(SalesConversion, TheFolderGivesContractorsLookupsRatesArticlesAndPrices) {
  WriteFirstFolder();
  ASSERT_TRUE(Run().done);
  EXPECT_TRUE(questions.isEmpty()) << questions.join(QLatin1Char('/')).toStdString();
  // Part numbers are not the order of work: the articles, part 1, come last because they refer to
  // the units, codes and groups. The counts are of records read, repeated and nameless ones
  // included.
  EXPECT_EQ(labels, (QStringList{QStringLiteral("0:Kontrahenci (2)"), QStringLiteral("2:Jednostki (4)"),
                                 QStringLiteral("3:Sww/Ku (5)"), QStringLiteral("4:Grupy (2)"),
                                 QStringLiteral("1:Asortymenty (2)")}));

  // The last two rates, 12 and the NULL one, carry neither an order nor an active mark, unlike the
  // seven before them.
  EXPECT_EQ(
      Rows(QStringLiteral("VAT.DB"), QStringLiteral("\"Vat%\", \"@Order\", \"@Active\"")),
      (QStringList{"np|1|1", "zw|2|1", "0|3|1", "3|4|1", "5|5|1", "7|6|1", "22|7|1", "12|~|~", "~|~|~"}));
  // The query uses IS because "= NULL" matches no row; a null rate must find the row whose "Vat%"
  // is NULL.
  auto rateId = [&](const QString &rate) {
    return Firm()
        .scalar(QStringLiteral("SELECT \"@I\" FROM \"VAT.DB\" WHERE \"Vat%\" IS ?"),
                {rate.isNull() ? QVariant() : QVariant(rate)})
        .toString();
  };
  EXPECT_EQ(Rows(QStringLiteral("JEDN.DB"), QStringLiteral("\"@P\", \"Jednostka\"")),
            (QStringList{"0|szt", "0|kg", "0|sztdbl 1", "0|NN1"}));
  // A missing symbol becomes "-". A repeated one gets the bare number without "dbl", so the second
  // 15.11 turns into 15.111. Codes 15.12 and 15.13 share the one NULL rate.
  EXPECT_EQ(Rows(QStringLiteral("SWWKU.DB"), QStringLiteral("\"Nr\", \"Nazwa\", \"@IVat\"")),
            (QStringList{QStringLiteral("-|bez kodu|") + rateId(QStringLiteral("22")),
                         QStringLiteral("15.11|Mięso|") + rateId(QStringLiteral("12")),
                         QStringLiteral("15.12|~|") + rateId({}),
                         // An index beyond the rates: no rate.
                         QStringLiteral("15.111|Drób|~"), QStringLiteral("15.13|~|") + rateId({})}));
  // The first repeated group is numbered 2, not 1, as the repeated unit has already taken "dbl 1".
  EXPECT_EQ(Rows(QStringLiteral("GRUPA.DB"), QStringLiteral("\"Grupa\"")),
            (QStringList{QStringLiteral("Towary"), QStringLiteral("Towarydbl 2")}));
  auto id = [&](const QString &table, const QString &field, const QString &value) {
    return Firm()
        .scalar(QStringLiteral("SELECT \"@I\" FROM \"%1\" WHERE \"%2\" = ?").arg(table, field), {value})
        .toString();
  };
  // "NazwaOpis" joins name and description with a line break and stays NULL without a description.
  // The repeated article index is again "dbl 1", so it is numbered apart from the units and
  // groups.
  EXPECT_EQ(
      Rows(QStringLiteral("ASORT.DB"),
           QStringLiteral("\"@I\", \"Indeks\", \"Nazwa\", \"@IJedn\", \"@ISww\", \"@IGrupa\", \"NazwaOpis\", "
                          "\"Staly\", \"TPU\", \"Precyzja\"")),
      (QStringList{QStringLiteral("1|SR-M6|Śruba M6|%1|%2|%3|Śruba M6\r\nocynkowana|1|0|0")
                       .arg(id("JEDN.DB", "Jednostka", "szt"), id("SWWKU.DB", "Nr", "15.11"),
                            id("GRUPA.DB", "Grupa", "Towary")),
                   QStringLiteral("2|SR-M6dbl 1|Nakrętka|~|%1|%2|~|1|~|0")
                       .arg(id("SWWKU.DB", "Nr", "15.111"), id("GRUPA.DB", "Grupa", "Towarydbl 2"))}));
  EXPECT_EQ(Rows(QStringLiteral("ASCRODZ.DB"), QStringLiteral("\"Rodzaj\"")), (QStringList{"1", "2", "3"}));
  // Prices are stored as whole ten-thousandths: 0.1 becomes 1000 and 12.81 becomes 128100. Each
  // article gives three rows, one for each price kind.
  EXPECT_EQ(
      Rows(QStringLiteral("ASCENY.DB"), QStringLiteral("\"@IAsort\", \"Netto\", \"Brutto\", \"@IRodzaj\"")),
      (QStringList{"1|1000|1200|1", "1|2500|3100|2", "1|105000|128100|3", "2|10000|12200|1",
                   "2|20000|24400|2", "2|30000|36600|3"}));

  // "Nip1" keeps the digits alone, and "Nazwa 1" has the line breaks of "Dane" turned into spaces.
  // The remark loses its trailing line break. Without a tax number the VAT payer mark is 0.
  EXPECT_EQ(
      Rows(QStringLiteral("KONTRAH.DB"),
           QStringLiteral("\"Skrot\", \"Cecha1\", \"Nip\", \"PlatnikVat\", \"Uwagi\", \"Dane\", \"Staly\", "
                          "\"Odbiorca\", \"Dostawca\", \"INNY\", \"Nazwa 1\", \"Nip1\"")),
      (QStringList{
          QStringLiteral("ACME|HURT|123-456-32-18|1|stały klient|ACME Sp. z o.o.\r\nul. Długa "
                         "1\r\n31-147 Kraków|1|1|0|0|ACME Sp. z o.o. ul. Długa 1 31-147 Kraków|1234563218"),
          QStringLiteral("NN1|~|~|0|~|Bez skrótu|1|1|0|0|Bez skrótu|~")}));
}

TEST_F(SalesConversion, ASecondRunAnsweredNoKeepsRatesHighlightsAndNumbersOn) {
  WriteFirstFolder();
  ASSERT_TRUE(Run().done);
  // A highlight of user 3, a rate of the user's own.
  Firm().exec(QStringLiteral("UPDATE \"JEDN.DB\" SET \"@P\" = 4 WHERE \"Jednostka\" = 'szt'"));
  Firm().exec(
      QStringLiteral("INSERT INTO \"VAT.DB\" (\"Vat%\", \"@Order\", \"@Active\") VALUES ('8', 8, 0)"));
  Firm().exec(QStringLiteral("UPDATE \"VAT.DB\" SET \"@Active\" = 0 WHERE \"Vat%\" = 'zw'"));
  // Taken after the user's own rate is added, and without "@Active", because the run is expected
  // to switch "zw" on again.
  const QStringList vatBefore = Rows(QStringLiteral("VAT.DB"), QStringLiteral("\"@I\", \"Vat%\""));

  // Only the assortment, without a contractors' file: it is never looked for.
  QFile::remove(source + QStringLiteral("/KONTRAH.RSF"));
  // Codes 7 and 8 are new to this folder, and the article below uses 7 for all three references.
  WriteDosFile(source, QStringLiteral("jedn.rsf"), {Lookup(7, QStringLiteral("m")), Lookup(8, {})});
  WriteDosFile(source, QStringLiteral("sww.rsf"), {Sww(7, QStringLiteral("16.1"), {}, 1)});
  WriteDosFile(source, QStringLiteral("grupy.rsf"), {Lookup(7, QStringLiteral("Inne"))});
  WriteDosFile(source, QStringLiteral("asort.rsf"),
               {Asort({QStringLiteral("Kabel"), {}, {}, 7, 7, 7, 2, {5, 5, 5}, {6, 6, 6}})});
  answers = {IdNo};
  labels.clear();
  ASSERT_TRUE(Run({false, false, true, false}).done);
  EXPECT_EQ(questions,
            QStringList{QStringLiteral(
                "W pliku z asortymentami jest już 2 pozycje.\r\nUsunąć te pozycje przed konwersją?")});
  EXPECT_FALSE(labels.join(QLatin1Char(' ')).contains(QStringLiteral("Kontrahenci")));
  EXPECT_EQ(Rows(QStringLiteral("VAT.DB"), QStringLiteral("\"@I\", \"Vat%\"")), vatBefore);
  EXPECT_EQ(Firm().scalar(QStringLiteral("SELECT \"@Active\" FROM \"VAT.DB\" WHERE \"Vat%\" = 'zw'")).toInt(),
            1);
  // The old rows stay, with the mark 4 on "szt", and the new ones follow. The nameless unit is
  // NN2, since NN1 went to the first run.
  EXPECT_EQ(Rows(QStringLiteral("JEDN.DB"), QStringLiteral("\"@P\", \"Jednostka\"")),
            (QStringList{"4|szt", "0|kg", "0|sztdbl 1", "0|NN1", "0|m", "0|NN2"}));
  EXPECT_EQ(Rows(QStringLiteral("ASORT.DB"), QStringLiteral("\"@I\", \"Indeks\", \"NazwaOpis\", \"TPU\"")),
            (QStringList{QStringLiteral("1|SR-M6|Śruba M6\r\nocynkowana|0"),
                         QStringLiteral("2|SR-M6dbl 1|~|~"), QStringLiteral("3|NN1|~|2")}));
  EXPECT_EQ(Rows(QStringLiteral("ASCENY.DB"), QStringLiteral("\"@IAsort\"")).count(QStringLiteral("3")), 3);
  EXPECT_EQ(Rows(QStringLiteral("KONTRAH.DB"), QStringLiteral("\"Skrot\"")).size(), 2);

  // Yes: the articles, prices, units, codes and groups go before the conversion; rates stay.
  answers = {IdYes};
  questions.clear();
  ASSERT_TRUE(Run({false, false, true, false}).done);
  // Row numbers start afresh after the deletion, as the article's number 1 below shows, but the
  // made-up names do not: NN3 here and NN2 for the article.
  EXPECT_EQ(Rows(QStringLiteral("JEDN.DB"), QStringLiteral("\"Jednostka\"")), (QStringList{"m", "NN3"}));
  EXPECT_EQ(Rows(QStringLiteral("ASORT.DB"), QStringLiteral("\"@I\", \"Indeks\"")), QStringList{"1|NN2"});
  EXPECT_EQ(Rows(QStringLiteral("ASCENY.DB"), QStringLiteral("\"@IAsort\"")), (QStringList{"1", "1", "1"}));
  EXPECT_EQ(Rows(QStringLiteral("VAT.DB"), QStringLiteral("\"@I\", \"Vat%\"")), vatBefore);
}

TEST_F(SalesConversion, LookupsWithoutArticlesAreAskedAbout) {
  WriteDosFile(source, QStringLiteral("jedn.rsf"), {Lookup(1, QStringLiteral("kg"))});
  CreateInvoicingTables(Firm());
  Firm().exec(QStringLiteral("INSERT INTO \"JEDN.DB\" (\"@P\", \"Jednostka\") VALUES (2, 'szt')"));
  Firm().exec(QStringLiteral("INSERT INTO \"GRUPA.DB\" (\"@P\", \"Grupa\") VALUES (0, 'Stara')"));
  // The 2 is the sum over the tables, one unit and one group.
  const QString question = QStringLiteral("W plikach z jednostkami, kodami SWW/KU i grupami jest już 2 "
                                          "pozycje.\r\nUsunąć te pozycje przed konwersją?");
  struct Case {
    int answer;
    bool done;
    QStringList units;
  } cases[] = {
      {IdCancel, false, {"szt"}},
      {IdNo, true, {"szt", "kg"}},
      {IdYes, true, {"kg"}},
  };
  for (const Case &c : cases) {
    // Taken anew for each case, since only the units and groups are put back at the end of the
    // loop and a finished run may leave rows in the other tables.
    const QStringList before = Everything();
    questions.clear();
    answers = {c.answer};
    EXPECT_EQ(Run({false, false, true, false}).done, c.done) << c.answer;
    EXPECT_EQ(questions, QStringList{question});
    EXPECT_EQ(Rows(QStringLiteral("JEDN.DB"), QStringLiteral("\"Jednostka\"")), c.units) << c.answer;
    if (!c.done) {
      // Cancel must leave every table of the set as it was, not just the units.
      EXPECT_EQ(Everything(), before);
    }
    // Back to the two rows for the next case.
    Firm().exec(QStringLiteral("DELETE FROM \"JEDN.DB\""));
    Firm().exec(QStringLiteral("DELETE FROM \"GRUPA.DB\""));
    Firm().exec(QStringLiteral("INSERT INTO \"JEDN.DB\" (\"@P\", \"Jednostka\") VALUES (2, 'szt')"));
    Firm().exec(QStringLiteral("INSERT INTO \"GRUPA.DB\" (\"@P\", \"Grupa\") VALUES (0, 'Stara')"));
  }
}

TEST_F(SalesConversion, ABreakOrARefusalInTheAssortmentKeepsTheContractorsOnly) {
  WriteFirstFolder();
  CreateInvoicingTables(Firm());
  Firm().exec(
      QStringLiteral("INSERT INTO \"VAT.DB\" (\"Vat%\", \"@Order\", \"@Active\") VALUES ('8', 1, 1)"));
  // The set starts with one rate of the user's own, so rates added by a run that fails must vanish
  // as well.
  const QStringList before = Everything();
  // Two contractors, four units, then the break.
  breakAfter = 5;
  // The two contractors are committed before the assortment begins, so the break undoes only the
  // latter.
  EXPECT_EQ(ErrorOf(), QStringLiteral("Konwersja przerwana"));
  EXPECT_EQ(Everything(), before);
  EXPECT_EQ(Rows(QStringLiteral("KONTRAH.DB"), QStringLiteral("\"Skrot\"")), (QStringList{"ACME", "NN1"}));

  // A group without a name is refused with its place; a repeated key twice ends the set too.
  breakAfter = 1 << 30;
  WriteDosFile(source, QStringLiteral("grupy.rsf"), {Lookup(1, QStringLiteral("A")), Lookup(2, {})});
  EXPECT_EQ(ErrorOf({false, false, true, false}),
            QStringLiteral("Nieokreślone pole GRUPA\r\nPlik GRUPY.RSF, rekord nr 2"));
  EXPECT_EQ(Everything(), before);
  // An empty file takes the nameless group away, leaving the units as the only cause of refusal.
  WriteDosFile(source, QStringLiteral("grupy.rsf"), {});
  WriteDosFile(
      source, QStringLiteral("jedn.rsf"),
      {Lookup(1, QStringLiteral("a")), Lookup(2, QStringLiteral("adbl 1")), Lookup(3, QStringLiteral("a"))});
  // The third unit "a" is taken, and so is its replacement "adbl 1" from record 2. No further
  // number is tried. Only the end of the text is compared: the place, with records counted from 1.
  const QString refused = ErrorOf({false, false, true, false});
  EXPECT_TRUE(refused.endsWith(QStringLiteral("\r\nPlik JEDN.RSF, rekord nr 3"))) << refused.toStdString();
  EXPECT_EQ(Everything(), before);

  // The version test comes first.
  WriteDosFile(source, QStringLiteral("PROGRAM.VER"), {QByteArray("3.7a ")});
  EXPECT_EQ(ErrorOf(),
            QStringLiteral("Błąd rozpoznania wersji danych\r\nMigrater potrafi przenieść tylko dane z "
                           "programu\r\nGlimor Sprzedaż/Faktury/Kasa dla Dos wersja 3.8x"));
  QFile::remove(source + QStringLiteral("/PROGRAM.VER"));
  // Without the version file only the first line of the message comes.
  EXPECT_EQ(ErrorOf(), QStringLiteral("Błąd rozpoznania wersji danych"));
  // Still two, although both calls asked for the contractors too: the version is tested before
  // anything is written.
  EXPECT_EQ(Rows(QStringLiteral("KONTRAH.DB"), QStringLiteral("\"Skrot\"")).size(), 2);
}

TEST_F(SalesConversion, AContractorWithoutItsNameBlockTakesTheShortName) {
  // An empty "Dane" would read as damage to the contractors window's address check.
  WriteDosFile(source, QStringLiteral("KONTRAH.RSF"),
               {Contractor(QStringLiteral("BEZ NAZWY"), {}, {}, {}, {})});
  ASSERT_TRUE(Run({true, false, false, false}).done);
  EXPECT_EQ(Rows(QStringLiteral("KONTRAH.DB"), QStringLiteral("\"Skrot\", \"Dane\", \"Nazwa 1\"")),
            (QStringList{QStringLiteral("BEZ NAZWY|BEZ NAZWY|BEZ NAZWY")}));
}

} // namespace
} // namespace dz::test
