// The cash program's conversion over fixture folders written byte by byte: contractors keeping their
// DOS numbers, cash kinds, documents with their payment lines, reports, the counts and numbering,
// the questions, and the two sets each all or nothing.
#include "cash_fixture.h"
#include "converter/cash_conversion.h"
#include "converter/converter_run.h"
#include "data/schema_catalogue.h"
#include "data/tdm_fixture.h"
#include "foundation/messages.h"
#include "foundation/user_log.h"

#include <QDirIterator>

namespace dz::test {
namespace {

// The converter's shell with a clock the test sets.
class ClockShell : public ConverterShell {
public:
  QDateTime Now() const override { return now; }
  // The documents and reports checked below are dated 2003 and 2004, so a 2031 among the results
  // can only have come from this clock.
  QDateTime now = QDateTime(QDate(2031, 6, 15), QTime(12, 0));
};

// Gives each test a database with firm 1, the two data modules and a host whose callbacks record
// what the conversion asks and reports. A test writes the DOS folder, queues its answers, runs
// Cash() and compares table rows. The page state, the recorded lists and the break counter carry
// over from one Cash() call to the next within a test.
class CashConversion : public TdmTest {
protected:
  void SetUp() override {
    TdmTest::SetUp();
    MakeDatabase();
    Bin().exec(
        QStringLiteral("INSERT INTO \"FIRM.DB\" (\"@I\", \"Nazwa\", \"Katalog\", \"EnableVat\") VALUES "
                       "(1, 'A', 'DANE.1', 1)"));
    ASSERT_TRUE(QDir(root.path()).mkdir(QStringLiteral("DANE.1")));
    { Database made(Path(QStringLiteral("DANE.1")), true); }
    CreateMissingTables(Db(QStringLiteral("DANE.1")), TableFolder::Firm);
    Vars().FirmDir = Path(QStringLiteral("DANE.1"));
    Vars().FirmNo = 1;
    UseConverterRunProfile();
    // kdm is built on *tdm, so tdm comes first here and goes last in TearDown. The globals DM and
    // KDM only point at the objects; the unique_ptrs own them.
    tdm = std::make_unique<TDM>(settings, clock, TableProfile::Converter);
    kdm = std::make_unique<TKDM>(*tdm, settings, clock, TableProfile::Converter);
    DM = tdm.get();
    KDM = kdm.get();
    kdm->KontrT.BeforePostConfirmation = false;
    kdm->KontrT.BeforeDeleteConfirmation = false;
    source = Path(QStringLiteral("dos"));
    // Each question is recorded and takes the next queued answer. With the queue empty the answer
    // is No, so a question the test did not expect cannot delete old rows by a Yes.
    host.Ask = [this](const QString &q) {
      questions << q;
      return answers.isEmpty() ? IdNo : answers.takeFirst();
    };
    host.Label = [this](int part, const QString &text) {
      labels << QStringLiteral("%1:%2").arg(part).arg(text);
    };
    host.Bar = [this](int part, int percent) { bars << QStringLiteral("%1:%2").arg(part).arg(percent); };
    // Counts its own calls and asks for a break from call number breakAfter onwards. The default
    // of 1 << 30 is far beyond what these small folders reach.
    host.BreakRequested = [this] { return ++records >= breakAfter; };
  }
  // The modules go before the base class clears up, kdm ahead of the tdm it was built on. The
  // globals are then set to null so that they do not point at destroyed objects.
  void TearDown() override {
    kdm.reset();
    tdm.reset();
    KDM = nullptr;
    DM = nullptr;
    SetCommonLogOnlyWhenPresent(false);
    SetMessageBeepHook({});
    TdmTest::TearDown();
  }
  Database &Firm() { return Db(QStringLiteral("DANE.1")); }
  Database &Bin() { return Db(QStringLiteral("BIN")); }
  // Joins the columns of a row with '|', so a column without a value shows as nothing between two
  // bars. The column list and the order go into the SQL as they are, which is why callers quote
  // the names themselves.
  QStringList Rows(const QString &table, const QString &columns,
                   const QString &order = QStringLiteral("\"@I\"")) {
    QStringList out;
    Statement st =
        Firm().prepare(QStringLiteral("SELECT %1 FROM main.\"%2\" ORDER BY %3").arg(columns, table, order));
    while (st.step()) {
      QStringList row;
      for (int c = 0; c < st.columnCount(); ++c)
        row << st.column(c).toString();
      out << row.join(QLatin1Char('|'));
    }
    return out;
  }
  // Every cash table, row by row and column by column.
  QStringList CashState() {
    // Taken before and after a run to show that nothing changed. A missing table and an empty one
    // look the same here, as the name alone, so absence has to be checked with CashTablesExist.
    // Sorting by column position serves tables whose key columns have different names.
    QStringList out;
    for (const QString &t : {kCashKindTable, kCashDocumentTable, kCashPaymentTable, kCashReportTable})
      out << t
          << (Firm().tableExists(t) ? Rows(t, QStringLiteral("*"), QStringLiteral("1, 2, 3"))
                                    : QStringList{});
    return out;
  }
  bool CashTablesExist() {
    for (const QString &t : {kCashKindTable, kCashDocumentTable, kCashPaymentTable, kCashReportTable})
      if (Firm().tableExists(t))
        return true;
    return false;
  }
  // SetUp leaves these four tables out. A test calls this when it needs old rows in them;
  // otherwise the conversion makes them itself.
  void MakeCashTables() {
    for (const TableDef &def : CashTableDefs())
      Firm().createTable(def);
  }
  // The first option turns on the contractors and the last one the cash data; the tests switch
  // them separately.
  ConversionOutcome Cash(ConversionOptions options = {true, false, false, true}) {
    return ConvertCashProgram(source, options, *kdm, host, state);
  }
  // Gives an empty text when nothing is thrown, so a run that wrongly succeeds fails the
  // comparison with the expected message. Exceptions other than Error pass through.
  QString ErrorOf(const std::function<void()> &run) {
    try {
      run();
    } catch (const Error &e) {
      return e.text();
    }
    return {};
  }

  ClockShell clock;
  std::unique_ptr<TDM> tdm;
  std::unique_ptr<TKDM> kdm;
  CashPageState state;
  QString source;
  ConversionHost host;
  QList<int> answers;
  QStringList questions, labels, bars;
  int records = 0;
  int breakAfter = 1 << 30;
};

TEST_F(CashConversion, TheFolderBecomesKindsDocumentsReportsCountsAndNumbering) {
  MakeCashTables();
  // Another document type of the cash program: neither asked about nor numbered.
  Firm().exec(QStringLiteral("INSERT INTO \"Doctype.DB\" (\"Nazwa\", \"Rodzaj\", \"Pierwszy\", \"Wroku\") "
                             "VALUES ('Faktura', 1, 55, 1999)"));
  WriteCashFolder(source);
  const ConversionOutcome outcome = Cash();
  ASSERT_TRUE(outcome.done);
  // The 'Faktura' row is already in Doctype.DB, yet no question may come: its Rodzaj is 1, and
  // cash kinds have 7.
  EXPECT_TRUE(questions.isEmpty()) << questions.join(QLatin1Char('\n')).toStdString();
  // Three labels for the whole run: the seven documents are converted without a label or a bar of
  // their own.
  EXPECT_EQ(labels, (QStringList{QStringLiteral("0:Kontrahenci (2)"), QStringLiteral("1:Rodzaje kas (3)"),
                                 QStringLiteral("2:Raporty kasowe (3)")}));
  EXPECT_EQ(bars, (QStringList{QStringLiteral("0:100"), QStringLiteral("1:100"), QStringLiteral("2:100")}));

  // The contractors keep the numbers 5 and 9. Nip1 is Nip without its dashes, and "Nazwa 1" is the
  // text of Dane with the line break turned into a space. Contractor 9 comes out with an empty Nip
  // and postal code and with NN1 as its Skrot.
  EXPECT_EQ(
      Rows(QStringLiteral("KONTRAH.DB"),
           QStringLiteral("\"@I\", \"Skrot\", \"Cecha1\", \"Nip\", \"Nip1\", \"PlatnikVat\", \"Uwagi\", "
                          "\"Dane\", \"Nazwa 1\", \"KodPocztowy\"")),
      (QStringList{QStringLiteral("5|Żuk|stały|123-456-32-18|1234563218|1|dobry|Żuk Sp. z o.o.\r\n31-147 "
                                  "Kraków|Żuk Sp. z o.o. 31-147 Kraków|31-147"),
                   QStringLiteral("9|NN1||||1||Bez skrótu|Bez skrótu|")}));

  const QStringList kinds =
      Rows(QStringLiteral("Doctype.DB"),
           QStringLiteral(
               "\"Nazwa\", \"Rodzaj\", \"Uklad\", \"UkladKP\", \"UkladKW\", \"PierwszyKP\", "
               "\"PierwszyKW\", \"Wmiesiacu\", \"WmiesiacuKP\", \"WmiesiacuKW\", \"Pierwszy\", \"Wroku\", "
               "\"WrokuKP\", \"WrokuKW\""));
  // The years follow the dates, not the text of the numbers: the last KW of 'Kasa walutowa' is
  // numbered "/2003" but dated 2004-02-10, so WrokuKW is 2004. Document 14, "9/2004" with Rodzaj
  // 3, does not count as a KP, which leaves that kind's PierwszyKP at 1.
  EXPECT_EQ(kinds,
            (QStringList{QStringLiteral("Faktura|1|||||||||55|1999||"),
                         // 13 after "12/2003"; the KP after "7/2003", the KW after "ABC".
                         QStringLiteral("Kasa główna|7|#/RR/RK|#/RR/KP|#/RR/KW|8|1|1|1|1|13|2003|2003|2003"),
                         // "ABC" and "/2003" give 1; no KP at all gives 1 and the clock's year.
                         QStringLiteral("Kasa walutowa|7|#/RR/RK|#/RR/KP|#/RR/KW|1|1|1|1|1|1|2004|2031|2004"),
                         QStringLiteral("Kasa pusta|7|#/RR/RK|#/RR/KP|#/RR/KW|1|1|1|1|1|1|2031|2031|2031")}));
  // The kinds get their numbers when they are inserted, after the 'Faktura' row, so the test reads
  // them back instead of assuming them.
  const QString k1 =
      Firm()
          .scalar(QStringLiteral("SELECT \"@I\" FROM \"Doctype.DB\" WHERE \"Nazwa\" = 'Kasa główna'"))
          .toString();
  const QString k2 =
      Firm()
          .scalar(QStringLiteral("SELECT \"@I\" FROM \"Doctype.DB\" WHERE \"Nazwa\" = 'Kasa walutowa'"))
          .toString();
  EXPECT_EQ(state.kinds.size(), 3);

  // @IDoc is found through the report: document 10 names report 1, and report 1 belongs to the
  // first kind. Document 13 names no report and 16 names one that does not exist, so both get 0.
  // Rodzaj is 0 where only Obrot_WN is filled and 1 where only Obrot_MA is; with both filled it is
  // 2 or 3.
  EXPECT_EQ(Rows(QStringLiteral("KP.db"),
                 QStringLiteral("\"@I\", \"Data\", \"Opis2\", \"Obrot_WN\", \"Obrot_MA\", "
                                "\"@IKontrah\", \"@IKB\", \"Rodzaj\", \"@NrInny\", \"@IDoc\"")),
            (QStringList{QStringLiteral("10|2003-01-05|Wpłata|250000|0|5|1|0|7/2003|") + k1,
                         QStringLiteral("11|2003-01-06||0|150000|9|1|1|ABC|") + k1,
                         QStringLiteral("12|2003-01-07||100000|200000|0|1|2|3/2003|") + k1,
                         QStringLiteral("13|2003-01-05||50000|0|0|0|0|1/2003|0"),
                         QStringLiteral("14|2004-02-10||10000|10000|0|2|3|9/2004|") + k2,
                         QStringLiteral("15|2004-02-10||0|80000|0|2|1|/2003|") + k2,
                         // Its report is not there.
                         QStringLiteral("16|2004-02-10||20000|0|0|77|0|4/2004|0")}));
  // Document 12 has 100000 and 200000, so its first line holds 100000 and its second the sum,
  // 300000. Document 14, with Rodzaj 3, gets no payment line.
  EXPECT_EQ(Rows(QStringLiteral("PLATNOSC.DB"), QStringLiteral("\"@IKP\", \"Konto\", \"Rodzaj\", \"Paid\"")),
            (QStringList{QStringLiteral("10|100-1|0|250000"), QStringLiteral("11|200-2|1|150000"),
                         // The second line pays both amounts.
                         QStringLiteral("12|100|0|100000"), QStringLiteral("12|200|1|300000"),
                         QStringLiteral("13|100|0|50000"), QStringLiteral("15|200|1|80000"),
                         QStringLiteral("16|100|0|20000")}));
  // Saldo is Obrot_WN less Obrot_MA: 1100000 - 700000 = 400000. These totals are not sums of the
  // documents above, which for report 1 come to 350000 on each side. The last three columns count
  // documents by Rodzaj 0, 1 and 2: report 1 has 10, 11 and 12, hence 1|1|1, while report 2 counts
  // only 15, since 14 has Rodzaj 3.
  EXPECT_EQ(
      Rows(QStringLiteral("kasa.DB"),
           QStringLiteral(
               "\"@I\", \"@NrStr\", \"Od\", \"Do\", \"@IKasa\", \"Obrot_WN\", \"Obrot_MA\", \"Saldo\", "
               "\"Stan\", \"Closed\", \"Czas_Od\", \"Czas_Do\", \"Rodzaj\", \"Ile_kp\", \"Ile_kw\", "
               "\"Ile_inny\"")),
      (QStringList{
          QStringLiteral("1|12/2003|2003-01-01|2003-01-31|%1|1100000|700000|400000|5400000|1|"
                         "08:00:00.000|16:30:15.050|0|1|1|1")
              .arg(k1),
          QStringLiteral("2|ABC|2004-02-01|2004-02-29|%1|80000|0|80000|0|0|08:00:00.000|"
                         "17:00:00.000|0|0|1|0")
              .arg(k2),
          // A kind numer.rsf does not hold.
          QStringLiteral("5|3/2004|2004-03-01|2004-03-31||0|0|0|0|0|08:00:00.000|17:00:00.000|0|0|0|0")}));
}

TEST_F(CashConversion, OnlyContractorsEndsAfterThemAndMakesNoCashTable) {
  WriteCashFolder(source);
  ASSERT_TRUE(Cash({true, false, false, false}).done);
  EXPECT_EQ(Rows(QStringLiteral("KONTRAH.DB"), QStringLiteral("\"@I\"")),
            (QStringList{QStringLiteral("5"), QStringLiteral("9")}));
  EXPECT_FALSE(CashTablesExist());
  EXPECT_EQ(labels, QStringList{QStringLiteral("0:Kontrahenci (2)")});
  // A contractor added later is numbered after the carried numbers.
  kdm->KontrT.insert();
  // The insert only shows which number comes next; the cancel below drops the new row.
  EXPECT_GT(kdm->KontrT.fieldByName(QStringLiteral("@I")).asInteger(), 9);
  kdm->KontrT.cancel();

  // Only the cash: the contractors are read, none written.
  Firm().exec(QStringLiteral("DELETE FROM \"KONTRAH.DB\""));
  // The rows were deleted by SQL behind the dataset's back, so it has to read the table again.
  kdm->KontrT.refresh();
  ASSERT_TRUE(Cash({false, false, false, true}).done);
  EXPECT_TRUE(Rows(QStringLiteral("KONTRAH.DB"), QStringLiteral("\"@I\"")).isEmpty());
  EXPECT_EQ(Rows(QStringLiteral("KP.db"), QStringLiteral("\"@I\"")).size(), 7);
}

// Each of the four tables gets an old row first, so each has something to lose. The conversion
// then ends early in three ways: by an error in the data, by a break and by Cancel. Each time the
// cash tables must equal the snapshot, while the contractors, already stored as a set of their
// own, stay.
TEST_F(CashConversion, ABrokenReportOrABreakLeavesTheCashTablesAsTheyWereAndKeepsTheContractors) {
  MakeCashTables();
  Firm().exec(QStringLiteral(
      "INSERT INTO \"kasa.DB\" (\"@I\", \"@NrStr\", \"Do\") VALUES (300, '1/1999', '1999-12-31')"));
  Firm().exec(QStringLiteral("INSERT INTO \"KP.db\" (\"@I\", \"@IKB\", \"Rodzaj\") VALUES (300, 300, 0)"));
  Firm().exec(QStringLiteral("INSERT INTO \"PLATNOSC.DB\" (\"@IKP\", \"Paid\") VALUES (300, 10000)"));
  Firm().exec(QStringLiteral("INSERT INTO \"Doctype.DB\" (\"Nazwa\", \"Rodzaj\") VALUES ('Stara', 7)"));
  const QStringList before = CashState();
  WriteCashFolder(source);
  // The second report's date bytes are all zero.
  QFile kasa(source + QStringLiteral("/KASA.RSF"));
  // ReadWrite keeps the existing contents, whereas WriteOnly alone would empty the file.
  ASSERT_TRUE(kasa.open(QIODevice::ReadWrite));
  // Records are 126 bytes long, so the second starts at 126 and its date, at offset 20, lies at
  // byte 146.
  ASSERT_TRUE(kasa.seek(126 + 20));
  kasa.write(QByteArray(4, '\0'));
  kasa.close();

  answers = {IdYes};
  EXPECT_EQ(ErrorOf([&] { Cash(); }),
            QStringLiteral("Błąd w pliku KASA.RSF, rekord nr 2: niepoprawna data (pierwszy dzień raportu)"));
  // One question comes although all four tables hold rows, and it counts the reports. The Yes lets
  // the old rows be deleted, so the comparison below also shows that the deletion was undone.
  EXPECT_EQ(questions, QStringList{QStringLiteral("W pliku z raportami kasowymi jest już 1 pozycja.\r\n"
                                                  "Usunąć tę pozycję przed konwersją?")});
  EXPECT_EQ(CashState(), before);
  EXPECT_EQ(Rows(QStringLiteral("KONTRAH.DB"), QStringLiteral("\"@I\"")),
            (QStringList{QStringLiteral("5"), QStringLiteral("9")}));
  // The page's list of kinds must not be filled by a run that failed.
  EXPECT_TRUE(state.kinds.isEmpty());

  // A break among the documents: the same.
  WriteCashFolder(source);
  // Emptied so that the contractors' numbers 5 and 9 are free again and the single Yes goes to the
  // cash question.
  Firm().exec(QStringLiteral("DELETE FROM \"KONTRAH.DB\""));
  kdm->KontrT.refresh();
  answers = {IdYes};
  // The first run has already moved the counter, and the break below is counted from zero.
  records = 0;
  breakAfter = 2 + 3 + 4; // contractors, kinds, then the fourth document
  EXPECT_EQ(ErrorOf([&] { Cash(); }), QStringLiteral("Konwersja przerwana"));
  EXPECT_EQ(CashState(), before);
  EXPECT_EQ(Rows(QStringLiteral("KONTRAH.DB"), QStringLiteral("\"@I\"")).size(), 2);

  // Cancel at the cash question: the contractors stay, nothing else changes.
  Firm().exec(QStringLiteral("DELETE FROM \"KONTRAH.DB\""));
  kdm->KontrT.refresh();
  breakAfter = 1 << 30;
  answers = {IdCancel};
  // Cancel is not an error: the call returns normally with done set to false.
  EXPECT_FALSE(Cash().done);
  EXPECT_EQ(CashState(), before);
  EXPECT_EQ(Rows(QStringLiteral("KONTRAH.DB"), QStringLiteral("\"@I\"")).size(), 2);
}

TEST_F(CashConversion, AFolderWithoutTheCashFilesConvertsNothingAndStaysAsItIs) {
  WriteDosFile(source, QStringLiteral("kasa.rsf"), {});
  QFile::remove(source + QStringLiteral("/kasa.rsf"));
  WriteDosFile(source, QStringLiteral("kontrah.rsf"), {});
  ASSERT_TRUE(Cash().done);
  QStringList files;
  // Hidden files are listed too, so a lock or temporary file left in the DOS folder would show up
  // here.
  for (QDirIterator it(source, QDir::Files | QDir::Hidden); it.hasNext();)
    files << QFileInfo(it.next()).fileName();
  EXPECT_EQ(files, QStringList{QStringLiteral("kontrah.rsf")});
  // This test made no cash tables, so reading them here relies on the conversion having made them
  // even with nothing to convert.
  EXPECT_TRUE(Rows(QStringLiteral("Doctype.DB"), QStringLiteral("\"@I\"")).isEmpty());
  EXPECT_TRUE(Rows(QStringLiteral("KP.db"), QStringLiteral("\"@I\"")).isEmpty());
  EXPECT_TRUE(Rows(QStringLiteral("kasa.DB"), QStringLiteral("\"@I\"")).isEmpty());
}

// Each case puts in a row that holds a number the folder also uses: contractor 9, contractor 5 by
// way of a transfer, document 12 and report 2. The No keeps the old rows, so the numbers clash.
// Records ahead of the clash, such as documents 10 and 11 before 12, must not remain either.
TEST_F(CashConversion, ANumberInUseRefusesItsSet) {
  WriteCashFolder(source);
  struct Case {
    const char *setup;
    ConversionOptions options;
    QList<int> answers;
    const char *message;
  } cases[] = {
      {"INSERT INTO \"KONTRAH.DB\" (\"@I\", \"Skrot\") VALUES (9, 'Dziewiątka')",
       {true, false, false, true},
       {IdNo},
       "Nie można przenieść pozycji nr 9 z pliku KONTRAH.RSF: ten numer jest już używany w pliku "
       "KONTRAH.DB."},
      // The contractor is gone, a transfer still names it.
      {"INSERT INTO \"NPrzelew.DB\" (\"@IOdbiorca\", \"@Kontrahent\") VALUES (5, 1)",
       {true, false, false, true},
       {},
       "Nie można przenieść pozycji nr 5 z pliku KONTRAH.RSF: ten numer jest już używany w pliku "
       "NPRZELEW.DB."},
      {"INSERT INTO \"KP.db\" (\"@I\", \"Rodzaj\") VALUES (12, 0)",
       {false, false, false, true},
       {IdNo},
       "Nie można przenieść pozycji nr 12 z pliku OBROTY.RSF: ten numer jest już używany w pliku KP.DB."},
      {"INSERT INTO \"kasa.DB\" (\"@I\") VALUES (2)",
       {false, false, false, true},
       {IdNo},
       "Nie można przenieść pozycji nr 2 z pliku KASA.RSF: ten numer jest już używany w pliku KASA.DB."},
  };
  MakeCashTables();
  for (const Case &c : cases) {
    // The cases share one database, so the rows of the previous case are removed before the next
    // setup.
    for (const QString &t : {QStringLiteral("KONTRAH.DB"), QStringLiteral("NPrzelew.DB"), kCashKindTable,
                             kCashDocumentTable, kCashPaymentTable, kCashReportTable})
      Firm().exec(QStringLiteral("DELETE FROM main.\"%1\"").arg(t));
    Firm().exec(QString::fromUtf8(c.setup));
    // Refreshed only when open, since nothing in this test has opened the dataset before the first
    // case.
    if (kdm->KontrT.isOpen())
      kdm->KontrT.refresh();
    const QStringList contractors = Rows(QStringLiteral("KONTRAH.DB"), QStringLiteral("*"));
    const QStringList cash = CashState();
    answers = c.answers;
    EXPECT_EQ(ErrorOf([&] { Cash(c.options); }), QString::fromUtf8(c.message));
    EXPECT_EQ(Rows(QStringLiteral("KONTRAH.DB"), QStringLiteral("*")), contractors) << c.message;
    EXPECT_EQ(CashState(), cash) << c.message;
  }
}

TEST_F(CashConversion, TheCashQuestionCoversDocumentsAndKindsAndSparesOtherDocumentTypes) {
  MakeCashTables();
  Firm().exec(QStringLiteral("INSERT INTO \"Doctype.DB\" (\"Nazwa\", \"Rodzaj\", \"Pierwszy\", \"Wroku\") "
                             "VALUES ('Faktura', 1, 55, 1999), ('Stara kasa', 7, 3, 2000)"));
  Firm().exec(QStringLiteral("INSERT INTO \"KP.db\" (\"@I\", \"Rodzaj\") VALUES (500, 0)"));
  WriteCashFolder(source);
  const ConversionOptions cashOnly{false, false, false, true};

  answers = {IdCancel};
  EXPECT_FALSE(Cash(cashOnly).done);
  // The 2 is one document plus one kind: 'Stara kasa' has Rodzaj 7 and counts, 'Faktura' has
  // Rodzaj 1 and does not.
  EXPECT_EQ(questions,
            QStringList{QStringLiteral("W plikach z dokumentami kasowymi i rodzajami kas jest już 2 "
                                       "pozycje.\r\nUsunąć te pozycje przed konwersją?")});

  answers = {IdYes};
  ASSERT_TRUE(Cash(cashOnly).done);
  // Yes removes 'Stara kasa' and document 500 but leaves 'Faktura' with its own numbering, 55 and
  // 1999.
  EXPECT_EQ(Rows(QStringLiteral("Doctype.DB"), QStringLiteral("\"Nazwa\", \"Pierwszy\", \"Wroku\"")),
            (QStringList{QStringLiteral("Faktura|55|1999"), QStringLiteral("Kasa główna|13|2003"),
                         QStringLiteral("Kasa walutowa|1|2004"), QStringLiteral("Kasa pusta|1|2031")}));
  EXPECT_EQ(Rows(QStringLiteral("KP.db"), QStringLiteral("\"@I\"")).size(), 7);
}

// Only the text before the first slash counts, and all of it must be a number: "1/2/3" gives 2,
// while "7a" and a leading space give 1. 2147483646 still gives the largest int, 2147483647; one
// more would overflow, so that case starts again at 1.
TEST(NextNumberFromText, ThePartBeforeTheSlashPlusOne) {
  const struct {
    const char *text;
    int next;
  } cases[] = {{"12/2003", 13},     {"ABC", 1},          {"/2003", 1},
               {"0/1", 1},          {"7a/2003", 1},      {"", 1},
               {"1/2/3", 2},        {" 4/1", 1},         {"2147483646/x", 2147483647},
               {"2147483647/x", 1}, {"99999999999/1", 1}};
  for (const auto &c : cases)
    EXPECT_EQ(NextNumberFromText(QString::fromUtf8(c.text)), c.next) << c.text;
}

} // namespace
} // namespace dz::test
