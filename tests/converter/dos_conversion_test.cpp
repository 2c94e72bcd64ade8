// The conversions of the DOS transfer program and of the ledger's contractors over fixture folders
// written byte by byte: the rows they write, the banks they find, the questions, the progress, and
// all or nothing on a break, a refused row or a cancelled question.
#include "converter/converter_run.h"
#include "converter/dos_conversion.h"
#include "data/schema_catalogue.h"
#include "data/tdm_fixture.h"
#include "dos_fixture.h"
#include "foundation/messages.h"
#include "foundation/user_log.h"

namespace dz::test {
namespace {

// Calls the conversions directly, without pages, over DOS files written record by record, and
// compares the resulting rows with exact texts. The fixture's host stands in for the user
// interface: it gives queued answers, notes questions, labels and bars, and can ask for a break
// after a number of checks. Contractors are read from the firm's database and banks from BIN, so
// the tests of a failed run compare both with what they held before. Main2 makes one transfer
// record; its areas at 0, 77, 128 and 179 hold the two names, the bank and the account.
QByteArray Main2(const QString &name1, const QString &name2, const QString &bank, const QByteArray &account) {
  return DosRecordBuilder(240).Counted(0, name1).Counted(77, name2).Counted(128, bank).CountedBytes(179,
                                                                                                    account);
}

// The shared fields lie one byte before those of the cash program's contractor record, for example
// the short name at 3 and not 4, so the offsets can't be copied from one to the other. The bank
// account is at 620.
QByteArray LedgerRecord(const QString &shortName, const QString &nameBlock, const QByteArray &nip,
                        const QByteArray &account, const QString &remarks = {}) {
  return DosRecordBuilder(781)
      .Fixed(3, shortName)
      .Fixed(24, nameBlock)
      .Put(205, nip)
      .Fixed(221, remarks)
      .Put(620, account);
}

// Every test starts with empty contractors, a source folder of the accepted version and a host
// that answers No and never breaks. A test changes only the parts it is about.
class DosConversion : public TdmTest {
protected:
  void SetUp() override {
    TdmTest::SetUp();
    MakeDatabase();
    Database &bin = Db(QStringLiteral("BIN"));
    bin.exec(QStringLiteral("INSERT INTO \"FIRM.DB\" (\"@I\", \"Nazwa\", \"Katalog\", \"EnableVat\") VALUES "
                            "(1, 'A', 'DANE.1', 1)"));
    ASSERT_TRUE(QDir(root.path()).mkdir(QStringLiteral("DANE.1")));
    { Database made(Path(QStringLiteral("DANE.1")), true); }
    CreateMissingTables(Db(QStringLiteral("DANE.1")), TableFolder::Firm);
    // The firm's folder and number are set before the modules are built, so the modules find the
    // firm in place.
    Vars().FirmDir = Path(QStringLiteral("DANE.1"));
    Vars().FirmNo = 1;
    modules = std::make_unique<ConverterModules>();
    source = Path(QStringLiteral("dos"));
    WriteDosFile(source, QStringLiteral("VERSION"), {QByteArray("6.2b")});
    // With the queue empty the answer is No, so a test that doesn't expect a question still runs
    // on; it has to compare questions to notice one.
    host.Ask = [this](const QString &q) {
      questions << q;
      return answers.isEmpty() ? IdNo : answers.takeFirst();
    };
    host.Label = [this](int part, const QString &text) {
      labels << QStringLiteral("%1:%2").arg(part).arg(text);
    };
    host.Bar = [this](int part, int percent) { bars << QStringLiteral("%1:%2").arg(part).arg(percent); };
    // Counts the checks and asks for a break from check number breakAfter onwards. The counter is
    // never reset, so it goes on across several conversions in one test.
    host.BreakRequested = [this] { return ++records >= breakAfter; };
  }
  // The modules work on tables of the folder databases, so they are released before the base takes
  // those away.
  void TearDown() override {
    modules.reset();
    SetCommonLogOnlyWhenPresent(false);
    SetMessageBeepHook({});
    TdmTest::TearDown();
  }
  Database &Firm() { return Db(QStringLiteral("DANE.1")); }
  Database &Bin() { return Db(QStringLiteral("BIN")); }
  // Every row of a table, column by column, in the order of "@I".
  QStringList Rows(Database &db, const QString &table, const QString &columns) {
    QStringList out;
    // The columns go into the SQL as they are, so the caller has to quote them; the table name
    // gets its quotes here.
    Statement st = db.prepare(QStringLiteral("SELECT %1 FROM \"%2\" ORDER BY \"@I\"").arg(columns, table));
    while (st.step()) {
      QStringList row;
      // NULL and an empty text look the same in the result. A stored 0 does not, which lets a row
      // tell an "@IB" of 0 from one that is not set.
      for (int c = 0; c < st.columnCount(); ++c)
        row << st.column(c).toString();
      out << row.join(QLatin1Char('|'));
    }
    return out;
  }
  QStringList Contractors() {
    return Rows(Firm(), QStringLiteral("KONTRAH.DB"),
                QStringLiteral("\"Skrot\", \"BankKonto\", \"Dane\", \"Nazwa 1\", \"Nazwa 2\", \"@IB\""));
  }
  QStringList Banks() {
    return Rows(Bin(), QStringLiteral("BANK.DB"), QStringLiteral("\"@I\", \"Nazwa\", \"Nr banku\""));
  }
  // The first option writes the contractors and the second the banks, so the default converts
  // both.
  ConversionOutcome Transfer(ConversionOptions options = {true, true, false, false}) {
    return ConvertTransferProgram(source, options, modules->Kdm(), host);
  }
  // The name has to match the stored one. A bank that isn't there gives 0, which is why the tests
  // check that an id is above 0 before using it.
  qint64 BankId(const QString &name) {
    return Bin()
        .scalar(QStringLiteral("SELECT \"@I\" FROM \"BANK.DB\" WHERE \"Nazwa\" = ?"), {name})
        .toLongLong();
  }
  // Gives an empty text when nothing is thrown, so a comparison with a message also fails if the
  // conversion succeeds. Exceptions of other types pass through to the test framework.
  QString ErrorOf(const std::function<void()> &run) {
    try {
      run();
    } catch (const ConversionError &e) {
      return e.text();
    }
    return {};
  }

  std::unique_ptr<ConverterModules> modules;
  QString source;
  ConversionHost host;
  // Used from the front, one for each question. Answers left over are still there for the next
  // conversion unless the test assigns a new list.
  QList<int> answers;
  QStringList questions, labels, bars;
  int records = 0;
  // Far above the number of records in any test here, so no break comes unless a test lowers it.
  int breakAfter = 1 << 30;
};

// Follows five records through each way of finding a bank: by name, as a new row with a number, as
// a new row without one, by number, and by name again in capitals.
TEST_F(DosConversion, FiveTransferRecordsGiveTheirContractorsAndBanks) {
  Bin().exec(QStringLiteral(
      "INSERT INTO \"BANK.DB\" (\"Nazwa\", \"Nr banku\") VALUES ('PKO BP O/Kraków', '10201026')"));
  const QStringList banksBefore = Banks();
  // The first record's bank differs from the stored one only in case and has to reuse its row. The
  // fourth has another name but the number of the second, and the fifth the second's name in
  // capitals, so both have to point to the bank the second record added.
  WriteDosFile(source, QStringLiteral("MAIN2.DBX"),
               {Main2(QStringLiteral("ACME\r\nOddział"), QStringLiteral("ul. Długa 1\r\n31-147 Kraków"),
                      QStringLiteral("pko bp o/kraków"), "10201026-1111"),
                Main2(QStringLiteral("Źrebię"), {}, QStringLiteral("Bank Śląski"), "10501445-5555"),
                Main2(QStringLiteral("Bez konta"), {}, QStringLiteral("Bank bez numeru"), "123456"),
                Main2(QStringLiteral("Numer znany"), {}, QStringLiteral("Inna nazwa"), "10501445-77"),
                Main2(QStringLiteral("ACME"), {}, QStringLiteral("BANK ŚLĄSKI"), "10501445-1")});
  // One answer is enough: the contractors' table is empty, and a question comes only for a table
  // that has rows.
  answers = {IdNo};
  const ConversionOutcome outcome = Transfer();
  EXPECT_TRUE(outcome.done);
  EXPECT_EQ(outcome.kept, 0);
  EXPECT_EQ(questions,
            QStringList{QStringLiteral("W pliku z bankami jest już 1 pozycja.\r\nUsunąć tę pozycję "
                                       "przed konwersją?")});
  EXPECT_EQ(labels, QStringList{QStringLiteral("0:Kontrahenci (5)")});
  // Five records are too few for a report on the way, so each bar is set just once, at the end.
  EXPECT_EQ(bars, (QStringList{QStringLiteral("0:100"), QStringLiteral("1:100")}));

  const qint64 pko = BankId(QStringLiteral("PKO BP O/Kraków"));
  const qint64 slaski = BankId(QStringLiteral("Bank Śląski"));
  const qint64 bare = BankId(QStringLiteral("Bank bez numeru"));
  ASSERT_GT(slaski, 0);
  ASSERT_GT(bare, 0);
  // Two new rows for five records: Bank Śląski and Bank bez numeru. The others found their bank.
  EXPECT_EQ(Banks().size(), banksBefore.size() + 2);
  EXPECT_EQ(Bin()
                .scalar(QStringLiteral("SELECT \"Nr banku\" FROM \"BANK.DB\" WHERE \"@I\" = ?"), {slaski})
                .toString(),
            QStringLiteral("10501445-"));
  // The account 123456 has no hyphen, so no bank number can be taken from it and the field stays
  // empty.
  EXPECT_EQ(Bin()
                .scalar(QStringLiteral("SELECT \"Nr banku\" FROM \"BANK.DB\" WHERE \"@I\" = ?"), {bare})
                .toString(),
            QString());
  const QString s = QString::number(slaski);
  // The full data keeps the line breaks of both name areas, while the two name fields have them
  // replaced by spaces. The short name is the first line of the first area, so the fifth record
  // clashes with the first one's ACME.
  EXPECT_EQ(Contractors(),
            (QStringList{QStringLiteral("ACME|10201026-1111|ACME\r\nOddział\r\nul. Długa 1\r\n31-147 Kraków|"
                                        "ACME Oddział|ul. Długa 1 31-147 Kraków|") +
                             QString::number(pko),
                         QStringLiteral("Źrebię|10501445-5555|Źrebię|Źrebię||") + s,
                         QStringLiteral("Bez konta|123456|Bez konta|Bez konta||") + QString::number(bare),
                         // A bank number another row holds: that row, whatever the name.
                         QStringLiteral("Numer znany|10501445-77|Numer znany|Numer znany||") + s,
                         // A short name the table holds gets the duplicate suffix.
                         QStringLiteral("ACMEdbl 1|10501445-1|ACME|ACME||") + s}));
  // The module's routines in place of its before-post rules.
  EXPECT_EQ(Firm()
                .scalar(QStringLiteral("SELECT \"KodPocztowy\" FROM \"KONTRAH.DB\" WHERE \"Skrot\" = 'ACME'"))
                .toString(),
            QStringLiteral("31-147"));
  // The firm was set up with VAT enabled, and its new contractors are marked as VAT payers.
  EXPECT_TRUE(
      Firm()
          .scalar(QStringLiteral("SELECT \"PlatnikVat\" FROM \"KONTRAH.DB\" WHERE \"Skrot\" = 'ACME'"))
          .toBool());
}

// Each half of the conversion is run without the other. The file's name is in lower case here and
// in capitals in the test before, and the conversion has to find both.
TEST_F(DosConversion, OptionsChooseWhatIsWritten) {
  WriteDosFile(source, QStringLiteral("main2.dbx"),
               {Main2(QStringLiteral("Jeden"), {}, QStringLiteral("Bank A"), "11111111-1")});
  const QStringList banksBefore = Banks();
  ASSERT_TRUE(Transfer({true, false, false, false}).done);
  // Without the banks the account is still kept, but "@IB" is 0 and no bank row is added.
  EXPECT_EQ(Contractors(), QStringList{QStringLiteral("Jeden|11111111-1|Jeden|Jeden||0")});
  EXPECT_EQ(Banks(), banksBefore);
  EXPECT_EQ(bars, QStringList{QStringLiteral("0:100")});

  Firm().exec(QStringLiteral("DELETE FROM \"KONTRAH.DB\""));
  // The rows were deleted by plain SQL behind the module's back, so its table is refreshed before
  // the next run uses it.
  modules->Kdm().KontrT.refresh();
  bars.clear();
  ASSERT_TRUE(Transfer({false, true, false, false}).done);
  EXPECT_TRUE(Contractors().isEmpty());
  EXPECT_EQ(Banks().size(), banksBefore.size() + 1);
  // Only the bar of the part that runs is touched, so the contractors' bar gets no call at all.
  EXPECT_EQ(bars, QStringList{QStringLiteral("1:100")});
}

// Each failure is provoked on a different path, and after each one both databases have to hold
// just what they held before.
TEST_F(DosConversion, ABreakARefusedRowOrAWrongVersionLeavesBothTablesAsTheyWere) {
  Firm().exec(QStringLiteral("INSERT INTO \"KONTRAH.DB\" (\"@I\", \"Skrot\") VALUES (1, 'STARY')"));
  const QStringList contractorsBefore = Contractors();
  const QStringList banksBefore = Banks();
  std::vector<QByteArray> many;
  QFile f(source + QStringLiteral("/main2.dbx"));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  for (int i = 1; i <= 25; ++i)
    f.write(Main2(QStringLiteral("Firma %1").arg(i), {}, QStringLiteral("Bank %1").arg(i),
                  QByteArray::number(10000000 + i) + "-1"));
  f.close();

  // This is the first conversion of the test, so the counter starts at 0 and the break comes at
  // the twelfth check, in the middle of the file and after some progress was reported.
  breakAfter = 12;
  answers = {IdNo};
  EXPECT_EQ(ErrorOf([&] { Transfer(); }), QStringLiteral("Konwersja przerwana"));
  // The one report before the break is for 10 of the 25 records, which is 40 percent on both bars.
  EXPECT_EQ(bars, (QStringList{QStringLiteral("0:40"), QStringLiteral("1:40")}));
  // Rows had already been converted when the break came, so equal lists show that they were taken
  // back in both databases.
  EXPECT_EQ(Contractors(), contractorsBefore);
  EXPECT_EQ(Banks(), banksBefore);

  // A record with an empty first name line: refused with its place, nothing of the set written.
  breakAfter = 1 << 30;
  WriteDosFile(source, QStringLiteral("main2.dbx"),
               {Main2(QStringLiteral("Dobra"), {}, QStringLiteral("Bank X"), "12121212-1"),
                Main2(QStringLiteral("\r\nbez skrótu"), {}, QStringLiteral("Bank Y"), "13131313-1")});
  // The answer is Yes, so the run also sets out to delete STARY. Finding it afterwards shows that
  // the deletion is undone together with the new rows.
  answers = {IdYes};
  const QString refused = ErrorOf([&] { Transfer(); });
  EXPECT_TRUE(refused.startsWith(QStringLiteral("Nieokreślone pole"))) << refused.toStdString();
  // Records are counted from 1, and the file is named in capitals although it was written in lower
  // case.
  EXPECT_TRUE(refused.endsWith(QStringLiteral("\r\nPlik MAIN2.DBX, rekord nr 2"))) << refused.toStdString();
  EXPECT_EQ(Contractors(), contractorsBefore);
  EXPECT_EQ(Banks(), banksBefore);

  // After both, a start converts as if they never ran.
  answers = {IdNo};
  WriteDosFile(source, QStringLiteral("main2.dbx"),
               {Main2(QStringLiteral("Dobra"), {}, QStringLiteral("Bank X"), "12121212-1")});
  ASSERT_TRUE(Transfer().done);
  // STARY and the new contractor. A row left over from either failed run would make the count
  // larger.
  EXPECT_EQ(Contractors().size(), 2);
  EXPECT_EQ(Banks().size(), banksBefore.size() + 1);

  // The version test comes first.
  const QStringList after = Contractors();
  // The setup's 6.2b is accepted and 6.2a is not, so the letter counts too.
  WriteDosFile(source, QStringLiteral("VERSION"), {QByteArray("6.2a")});
  EXPECT_EQ(
      ErrorOf([&] { Transfer(); }),
      QStringLiteral("Błąd rozpoznania wersji danych\r\nMigrater potrafi przenieść tylko dane z programu\r\n"
                     "Glimor Veririv dla Dos wersja 6.2"));
  // A missing file gives only the first line of the message; the lines naming the supported
  // program come when a version was read and didn't fit.
  QFile::remove(source + QStringLiteral("/VERSION"));
  EXPECT_EQ(ErrorOf([&] { Transfer(); }), QStringLiteral("Błąd rozpoznania wersji danych"));
  EXPECT_EQ(Contractors(), after);
}

// No records is a success and not an error. Each bar is set once, to 0 and not to 100, and the
// label shows the count 0.
TEST_F(DosConversion, AnEmptyFileEndsAtOnceWithTheBarsAtZero) {
  WriteDosFile(source, QStringLiteral("main2.dbx"), {});
  ASSERT_TRUE(Transfer().done);
  EXPECT_EQ(labels, QStringList{QStringLiteral("0:Kontrahenci (0)")});
  EXPECT_EQ(bars, (QStringList{QStringLiteral("0:0"), QStringLiteral("1:0")}));
}

// Runs the same file three times with Cancel, No and Yes, each run starting from what the one
// before left. References decide what Yes may delete, so the setup gives a reference to one
// contractor and one bank.
TEST_F(DosConversion, TheDeletionQuestionRemovesOnlyWhatNothingRefersTo) {
  Database &firm = Firm();
  for (int i = 1; i <= 5; ++i)
    firm.exec(QStringLiteral("INSERT INTO \"KONTRAH.DB\" (\"@I\", \"Skrot\") VALUES (?, ?)"),
              {i, QStringLiteral("K%1").arg(i)});
  // Contractors 2 and 4 have address rows. Only 4 will stay, so the address of 2 has to go and
  // that of 4 has to remain.
  firm.exec(QStringLiteral("INSERT INTO \"KONTRADR.DB\" (\"@IKontr\", \"Dane\") VALUES (2, 'x'), (4, 'y')"));
  // A transfer to contractor 4 (a contractor) and one naming 5 as no contractor.
  firm.exec(
      QStringLiteral("INSERT INTO \"NPrzelew.DB\" (\"@IOdbiorca\", \"@Kontrahent\") VALUES (4, 1), (5, 0)"));
  Bin().exec(
      QStringLiteral("INSERT INTO \"BANK.DB\" (\"Nazwa\", \"Nr banku\") VALUES ('Bank firmy', '20202020'), "
                     "('Bank wolny', '30303030')"));
  // Bank firmy is used by an account of the firm and Bank wolny by nothing, so only the second may
  // be deleted.
  const qint64 used = BankId(QStringLiteral("Bank firmy"));
  Bin().exec(QStringLiteral("INSERT INTO \"BANKACC.DB\" (\"@IFirma\", \"@IBank\") VALUES (1, ?)"), {used});
  WriteDosFile(source, QStringLiteral("main2.dbx"),
               {Main2(QStringLiteral("K1"), {}, QStringLiteral("Nowy"), "40404040-1")});

  // Cancel: nothing.
  const QStringList contractorsBefore = Contractors(), banksBefore = Banks();
  // Cancel on the first question ends the run at once: the question about the banks, which also
  // have rows, is never asked.
  answers = {IdCancel};
  EXPECT_FALSE(Transfer().done);
  EXPECT_EQ(questions,
            QStringList{QStringLiteral("W pliku z kontrahentami jest już 5 pozycji.\r\nUsunąć te pozycje "
                                       "przed konwersją?")});
  EXPECT_EQ(Contractors(), contractorsBefore);
  EXPECT_EQ(Banks(), banksBefore);

  // No to both: appended, the repeated short name suffixed.
  questions.clear();
  answers = {IdNo, IdNo};
  ASSERT_TRUE(Transfer().done);
  // Both tables have rows, so both questions come, the contractors' first. ASSERT guards the
  // access to questions[1] below.
  ASSERT_EQ(questions.size(), 2);
  EXPECT_TRUE(questions[1].startsWith(QStringLiteral("W pliku z bankami jest już ")))
      << questions[1].toStdString();
  EXPECT_EQ(Contractors().size(), 6);
  EXPECT_TRUE(Contractors().last().startsWith(QStringLiteral("K1dbl 1|")));

  // Yes to both: only the rows nothing refers to go, with their address rows.
  answers = {IdYes, IdYes};
  // Of the six contractors only K4 has a transfer naming it as a contractor. K5 appears in a
  // transfer too, but with "@Kontrahent" 0, so it doesn't count as referred to.
  const ConversionOutcome outcome = Transfer();
  ASSERT_TRUE(outcome.done);
  // The old K1 is gone by the time the record is written, so the new one needs no suffix. It comes
  // after K4 because it gets a higher id.
  EXPECT_EQ(Rows(firm, QStringLiteral("KONTRAH.DB"), QStringLiteral("\"Skrot\"")),
            (QStringList{QStringLiteral("K4"), QStringLiteral("K1")}));
  EXPECT_EQ(Rows(firm, QStringLiteral("KONTRADR.DB"), QStringLiteral("\"@IKontr\"")),
            QStringList{QStringLiteral("4")});
  const qint64 nowy = BankId(QStringLiteral("Nowy"));
  // Nowy was added by the run before and used by K1dbl 1. It is listed once, whether a run finds
  // it or writes it.
  EXPECT_EQ(Banks(), (QStringList{QStringLiteral("%1|Bank firmy|20202020").arg(used),
                                  QStringLiteral("%1|Nowy|40404040-").arg(nowy)}));
  // K4 and Bank firmy. Nowy is not counted as kept, although a contractor pointed to it when the
  // run began.
  EXPECT_EQ(outcome.kept, 2);
  EXPECT_EQ(
      ConversionEndText(outcome),
      QStringLiteral("Konwersja zakończona\r\nPozostawiono pozycje, do których odwołują się inne dane: 2."));
}

// Covers how the ledger's file is chosen, how its fields are cleaned up, and that a later run adds
// to the rows of an earlier one.
TEST_F(DosConversion, TheLedgerTakesItsGlobalOrFirstLocalFile) {
  Bin().exec(
      QStringLiteral("INSERT INTO \"BANK.DB\" (\"Nazwa\", \"Nr banku\") VALUES ('Bank znany', '10901014')"));
  const qint64 known = BankId(QStringLiteral("Bank znany"));
  const QString ledger = Path(QStringLiteral("ksiega"));
  WriteDosFile(ledger, QStringLiteral("KONTR.RSF"), {LedgerRecord(QStringLiteral("Globalny"), {}, {}, {})});
  WriteDosFile(ledger, QStringLiteral("1_ko.rsf"), {LedgerRecord(QStringLiteral("Jedynka"), {}, {}, {})});
  // The folder doesn't exist, and the error names it together with the range of local files that
  // were looked for.
  EXPECT_EQ(ErrorOf([&] {
              ConvertLedgerContractors(Path(QStringLiteral("pusty")), QStringLiteral("?_ko.rsf"), {true},
                                       modules->Kdm(), host);
            }),
            QStringLiteral("W katalogu ") + Path(QStringLiteral("pusty")) +
                QStringLiteral(" nie ma pliku z kontrahentami lokalnymi (od 0_ko.rsf do 300_ko.rsf)."));
  // Written last, after 1_ko.rsf, so the order of creation can't be what makes it the chosen one.
  WriteDosFile(
      ledger, QStringLiteral("0_KO.RSF"),
      {LedgerRecord(QStringLiteral("Zero"), QStringLiteral("Zero Sp. z o.o.\r\n  \r\n00-950 Warszawa"),
                    "123-456-32-18", "10901014-0000-1", QStringLiteral("uwaga\r\n")),
       LedgerRecord({}, QStringLiteral("Bez skrótu"), {}, "99999999-1")});
  // The question mark stands for the number of a local file, and the lowest one present wins: 0
  // before 1. The name comes back in lower case though the file was written in capitals.
  EXPECT_EQ(LedgerContractorFile(ledger, QStringLiteral("?_ko.rsf")), QStringLiteral("0_ko.rsf"));
  ASSERT_TRUE(
      ConvertLedgerContractors(ledger, QStringLiteral("?_ko.rsf"), {true}, modules->Kdm(), host).done);
  // Nip keeps its hyphens and Nip1 has the digits only. The blank middle line is dropped, the
  // remark loses its line end, and the postal code is taken out of the name block. A record
  // without a short name becomes NN1. Account 10901014-0000-1 finds the known bank by its number,
  // while 99999999-1 finds none and leaves "@IB" unset.
  EXPECT_EQ(
      Rows(Firm(), QStringLiteral("KONTRAH.DB"),
           QStringLiteral("\"Skrot\", \"Nip\", \"Nip1\", \"PlatnikVat\", \"Dane\", \"Uwagi\", \"Nazwa 1\", "
                          "\"KodPocztowy\", \"BankKonto\", \"@IB\"")),
      (QStringList{QStringLiteral("Zero|123-456-32-18|1234563218|1|Zero Sp. z o.o.\r\n00-950 Warszawa|uwaga|"
                                  "Zero Sp. z o.o. 00-950 Warszawa|00-950|10901014-0000-1|") +
                       QString::number(known),
                   QStringLiteral("NN1|||1|Bez skrótu||Bez skrótu||99999999-1|")}));

  // A plain file name selects the global file. The table now has rows and the answer queue is
  // empty, so the question gets No and the third contractor is added after the first two.
  ASSERT_TRUE(
      ConvertLedgerContractors(ledger, QStringLiteral("kontr.rsf"), {true}, modules->Kdm(), host).done);
  EXPECT_EQ(Rows(Firm(), QStringLiteral("KONTRAH.DB"), QStringLiteral("\"Skrot\"")),
            (QStringList{QStringLiteral("Zero"), QStringLiteral("NN1"), QStringLiteral("Globalny")}));
}

// Lines holding only spaces or tabs are dropped, and the rest are joined with "\r\n". Only the
// last line is trimmed: " a " followed by " b " gives " a \r\nb". A lone "\r" is not a line break,
// so "a\rb" stays one line.
TEST(MemoLines, EmptyLinesGoAndTheLastIsTrimmed) {
  struct Case {
    QStringList texts;
    const char *memo;
  } cases[] = {
      {{QStringLiteral("a\r\n \t\r\nb ")}, "a\r\nb"},
      {{QStringLiteral(" a "), QStringLiteral(""), QStringLiteral(" b ")}, " a \r\nb"},
      {{QStringLiteral("\r\n"), QStringLiteral("  ")}, ""},
      {{QStringLiteral("a\rb\r\n")}, "a\rb"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(MemoLines(c.texts), QString::fromUtf8(c.memo)) << c.memo;
}

// The noun follows the number: 1 takes pozycja, numbers ending in 2 to 4 take pozycje, and the
// rest pozycji. The teens are the exception, so 12 takes pozycji while 22 takes pozycje. The
// second sentence depends only on whether there is one row or more.
TEST(DeletionQuestions, TheCountInItsPolishForm) {
  const struct {
    qint64 rows;
    const char *text;
  } cases[] = {
      {1, "W pliku z bankami jest już 1 pozycja.\r\nUsunąć tę pozycję przed konwersją?"},
      {2, "W pliku z bankami jest już 2 pozycje.\r\nUsunąć te pozycje przed konwersją?"},
      {5, "W pliku z bankami jest już 5 pozycji.\r\nUsunąć te pozycje przed konwersją?"},
      {12, "W pliku z bankami jest już 12 pozycji.\r\nUsunąć te pozycje przed konwersją?"},
      {22, "W pliku z bankami jest już 22 pozycje.\r\nUsunąć te pozycje przed konwersją?"},
      {3156, "W pliku z bankami jest już 3156 pozycji.\r\nUsunąć te pozycje przed konwersją?"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(DeletionQuestion(QStringLiteral("bankami"), c.rows), QString::fromUtf8(c.text)) << c.rows;
}

} // namespace
} // namespace dz::test
