// Imports into the contractors' table from dBASE tables written by python3-dbf (read back by
// python3-dbfread where the file is changed), in three code pages, and from text files: the
// questions, the joins' conversions, identifiers from the table layer, and broken files, row
// failures and the break leaving the table exactly as it was. Also the text cutter, the import's
// date and amount reading and the settings.
#include "data/przdm_fixture.h"
#include "foundation/account_numbers.h"
#include "foundation/codepage.h"
#include "foundation/files.h"
#include "foundation/record_ids.h"
#include "imports/data_import.h"
#include "lists/list_hooks.h"
#include "platform/dbase_file.h"
#include "platform/error.h"
#include "support/file_helpers.h"
#include "support/scripted_user.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include "support/patience.h"

namespace dz::test {
namespace {

// Runs a python3 script (the system's python, where the Debian dbf modules live) with arguments.
QString Python(const QString &script, const QStringList &args = {}) {
  // The script runs under "-c", so the extra arguments reach it as sys.argv[1] onwards. A non-zero
  // exit is a non-fatal failure that prints the script's error output, and the caller still goes
  // on. The returned text is trimmed, so a final line break of a print is gone.
  QProcess p;
  p.start(QStringLiteral("/usr/bin/python3"), QStringList{QStringLiteral("-c"), script} + args);
  p.waitForFinished(dz::test::kPatienceMs);
  EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
  return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

// Character, numeric with and without decimals, date, logical and memo fields with Polish
// letters. "iso" writes the ISO-8859-2 bytes through a code page 1250 table.
void WriteContractorsDbf(const QString &path, const QString &codePage) {
  // For "iso" the helper t() encodes a text to ISO-8859-2 and decodes those bytes as cp1250, so
  // the table's own cp1250 encoding puts the ISO bytes into the file: "ą" is B1 there, passes
  // through as "±" and is written as B1 again. The second record's empty memo and missing date are
  // relied on by the tests below, as a blank value and as a short name that the register refuses.
  Python(QStringLiteral(R"(
import dbf, sys, datetime
path, page = sys.argv[1], sys.argv[2]
cp = {'1250': 'cp1250', '852': 'cp852', 'iso': 'cp1250'}[page]
def t(s):
    return s.encode('iso-8859-2').decode('cp1250') if page == 'iso' else s
table = dbf.Table(path, 'SKROT C(30); NAZWA C(54); LIMIT N(12,2); TERMIN N(3,0); VAT L; UWAGI M; DATA D',
                  dbf_type='db3', codepage=cp)
table.open(dbf.READ_WRITE)
table.append((t('Łódź Żółw'), t('Zakład Ślusarski'), 1234.56, 14, True, t('Notatka ąę'), datetime.date(2011, 4, 28)))
table.append((t('Gęś'), t('Ćma'), -5.1, 0, False, t(''), None))
table.close()
)"),
         {path, codePage});
}

// Fixture of the contractor imports. The helpers build a request, script the answers to its
// questions and read a column back. A request carries the rows as a callback that opens the file
// when it is called, so a test may build the request first and a damaged file shows up as the
// import's own message, not as a failure while the request is made.
class DataImportTest : public KdmTest {
protected:
  // The contractors' short name and first name line from a text file of "a";"b" lines.
  ImportRequest SemicolonTextImport(const QString &path) {
    ImportRequest r;
    r.table = &Kontr();
    r.joins = ParseJoins({u("1 -> Skrot"), u("2 -> Nazwa 1")});
    // The path is captured by value because the callback outlives this helper's argument. It is
    // also handed to the rows as their last argument, and the test of a full disk expects the
    // refusal of a text import to name that file.
    r.openRows = [path] {
      QFile in(path);
      in.open(QIODevice::ReadOnly);
      TextCutter cut;
      cut.separator = u(";");
      cut.delimiter = u("\"");
      return std::make_unique<TextImportRows>(SplitFileLines(in.readAll()), kSourceCp1250, cut,
                                              u("RRRR.MM.DD"), u("."), u(","), path);
    };
    return r;
  }
  // The base fixture must be set up first, since the firm's tables are made within what it
  // prepares.
  void SetUp() override {
    KdmTest::SetUp();
    MakeFirmTables();
    Vars().UserNo = 1;
  }
  QString File(const char *name) { return QDir(files.path()).filePath(QString::fromUtf8(name)); }
  // Opens the table read whole; the test of streaming replaces the callback with the overload that
  // takes a path. The tests pass 0 as the code page for files written in page 1250 and expect the
  // Polish letters back.
  ImportRequest Request(const QString &dbf, int codePage, const QStringList &joins) {
    ImportRequest r;
    r.table = &Kontr();
    r.joins = ParseJoins(joins);
    r.openRows = [dbf, codePage] { return std::make_unique<DbfImportRows>(DbfTable::Open(dbf), codePage); };
    return r;
  }
  // Yes to the archive question and to the last one, no rows there to delete.
  void AnswerRun(ScriptedUser &answers) {
    // Fits a run on an empty register, where the deletion question is not put. Tests with rows
    // already there have to script that question too, between these two.
    answers.Answer(IdYes, u("ARCHIWUM")).Answer(IdYes, u("Rozpoczynasz import"));
  }
  // Gives the stored form of a field, in the order of the identifiers and so of the posting: an
  // amount comes as a whole number of 1/10000 units, a logical as 1 or 0, and a blank as an empty
  // string.
  QStringList Column(const char *field) {
    QStringList out;
    auto st = Db(QStringLiteral("DANE.1"))
                  .prepare(u("SELECT \"%1\" FROM \"KONTRAH.DB\" ORDER BY \"@I\"").arg(u(field)));
    while (st.step())
      out << st.column(0).toString();
    return out;
  }
  QTemporaryDir files;
  // Source column on the left, register field on the right. Together the seven joins take in each
  // column type of the test table: character, numeric with and without decimals, logical, memo and
  // date.
  const QStringList contractorJoins{u("SKROT -> Skrot"),   u("NAZWA -> Nazwa 1"),  u("LIMIT -> LimitKredytu"),
                                    u("TERMIN -> Termin"), u("VAT -> PlatnikVat"), u("UWAGI -> Uwagi"),
                                    u("DATA -> Cecha1")};
};

TEST_F(DataImportTest, DbfInEachCodePageImportsExactValuesWithIdentifiersFromTheTableLayer) {
  for (const auto &[page, pl] :
       {std::pair{"1250", kSourceCp1250}, {"iso", kSourceIso88592}, {"852", kSourceLatin2}}) {
    SCOPED_TRACE(page);
    // Each code page starts from an empty table and without the counter file. With either left
    // from the round before, the rows or the identifiers would not be the 1 and 2 expected below.
    Db(QStringLiteral("DANE.1")).exec(u("DELETE FROM \"KONTRAH.DB\""));
    QFile::remove(QDir(Vars().FirmDir).filePath(u("KONTRAH.INC")));
    const QString path = File("kontr.dbf");
    WriteContractorsDbf(path, u(page));
    user.Clear();
    AnswerRun(user);
    EXPECT_TRUE(StartImport(Request(path, pl, contractorJoins)));
    EXPECT_EQ(user.texts().last(), u("OK. Import zakończony pomyślnie"));
    EXPECT_EQ(Column("Skrot"), (QStringList{u("Łódź Żółw"), u("Gęś")}));
    EXPECT_EQ(Column("Nazwa 1"), (QStringList{u("Zakład Ślusarski"), u("Ćma")}));
    EXPECT_EQ(Column("Uwagi"), (QStringList{u("Notatka ąę"), QString()}));
    EXPECT_EQ(Column("@I"), (QStringList{u("1"), u("2")}));
    QFile counter(QDir(Vars().FirmDir).filePath(u("KONTRAH.INC")));
    ASSERT_TRUE(counter.open(QIODevice::ReadOnly));
    EXPECT_EQ(CounterFromBytes(counter.readAll(), {}), 2); // the counter moved past the import's rows
    // Amounts exactly, in 1/10000 units.
    EXPECT_EQ(Column("LimitKredytu"), (QStringList{u("12345600"), u("-51000")}));
    EXPECT_EQ(Column("Termin"), (QStringList{u("14"), u("0")}));
    EXPECT_EQ(Column("PlatnikVat"), (QStringList{u("1"), u("0")}));
    // The target is a text field, so the date is stored as text with the day first, unlike a real
    // date field, which keeps 2011-03-10 (see the transfers' test). A missing date gives an empty
    // text, not a made-up day.
    EXPECT_EQ(Column("Cecha1"), (QStringList{u("28-04-2011"), QString()}));
  }
}

// The dialog's import reads the table from its files as it goes: the register gets the same rows
// as from the table read whole.
TEST_F(DataImportTest, DbfReadAsTheImportGoesGivesTheSameRows) {
  const QString path = File("kontr.dbf");
  WriteContractorsDbf(path, u("852"));
  QList<QStringList> imported;
  for (bool stream : {false, true}) {
    // The counter file is left in place here, so the identifiers of the two runs may differ. They
    // are not among the fields compared below.
    Db(QStringLiteral("DANE.1")).exec(u("DELETE FROM \"KONTRAH.DB\""));
    user.Clear();
    AnswerRun(user);
    ImportRequest r = Request(path, kSourceLatin2, contractorJoins);
    // The overload taking a path reads records from the file as they are asked for, while the one
    // used by Request gets a table already loaded.
    if (stream)
      r.openRows = [path] { return std::make_unique<DbfImportRows>(path, kSourceLatin2); };
    EXPECT_TRUE(StartImport(r));
    QStringList rows;
    for (const char *field : {"Skrot", "Nazwa 1", "LimitKredytu", "Termin", "PlatnikVat", "Uwagi", "Cecha1"})
      rows << Column(field).join(u("|"));
    imported << rows;
  }
  EXPECT_EQ(imported[1], imported[0]);
  // Fixes one known value as well, because two runs that were both empty or both wrong would still
  // equal each other.
  EXPECT_EQ(imported[1][0], u("Łódź Żółw|Gęś"));
}

TEST_F(DataImportTest, ReadsTheFieldsTypesAndRefusesBrokenFiles) {
  const QString path = File("kontr.dbf");
  WriteContractorsDbf(path, u("1250"));
  const DbfTable t = DbfTable::Open(path);
  QStringList types;
  for (const DbfFieldDef &f : t.fields())
    types << f.name + u(": ") + DbfTypeName(f);
  // The numeric type depends on the decimals: N(12,2) is named Float, while N(3,0) is named
  // SmallInt. Character and memo types carry their width.
  EXPECT_EQ(types,
            (QStringList{u("SKROT: String (30)"), u("NAZWA: String (54)"), u("LIMIT: Float"),
                         u("TERMIN: SmallInt"), u("VAT: Boolean"), u("UWAGI: Memo (10)"), u("DATA: Date")}));
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray bytes = f.readAll();
  QFile m(File("kontr.dbt"));
  ASSERT_TRUE(m.open(QIODevice::ReadOnly));
  const QByteArray memo = m.readAll();
  QByteArray countPast = bytes;
  countPast[4] = 3; // three records in a file of two
  QByteArray memoPast = bytes;
  // The first record's memo pointer.
  const qsizetype memoAt = (uchar(bytes[8]) | uchar(bytes[9]) << 8) + t.fields()[5].offset;
  // Proves the position before anything is overwritten: a memo pointer is a block number
  // right-aligned in ten characters, and the first memo sits in block 1. Block 9999 of 512 bytes
  // would begin beyond 5 MB, far past this memo file.
  ASSERT_EQ(bytes.mid(memoAt, 10), "         1");
  memoPast.replace(memoAt, 10, "      9999");
  QByteArray lengthWrong = bytes;
  // Bytes 10 and 11 hold the record length. One more than the sum of the field widths and the
  // deletion mark makes the header contradict its own field list.
  lengthWrong[10] = static_cast<char>(lengthWrong[10] + 1);
  // Each case damages one thing in an otherwise good table, so the message can be tied to that
  // damage. The cut at 40 bytes falls inside the first field's description, the one at 20 inside
  // the 32-byte fixed part of the header.
  const struct {
    const char *name;
    QByteArray table;
    const char *message;
  } cases[] = {
      {"truncated header", bytes.left(40), "niepełny nagłówek"},
      {"header only", bytes.left(20), "niepełny nagłówek"},
      {"count past the end", countPast, "liczba rekordów przekracza długość pliku"},
      {"memo pointer past the memo file", memoPast, "odwołanie do notatki poza plikiem notatek"},
      {"record length", lengthWrong, "długość rekordu"},
      {"another kind", QByteArray("\x30") + bytes.mid(1), "nie jest tabelą dBASE III ani dBASE IV"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    try {
      DbfTable::FromBytes(c.table, memo, path);
      ADD_FAILURE() << "accepted";
    } catch (const Error &e) {
      EXPECT_TRUE(e.text().contains(u(c.message))) << e.text().toStdString();
    }
  }
}

TEST_F(DataImportTest, BrokenFilesRowFailuresAndTheBreakLeaveTheTableAsItWas) {
  Insert({{"Skrot", u("Stary")}});
  Insert({{"Skrot", u("Drugi")}});
  const QString path = File("kontr.dbf");
  WriteContractorsDbf(path, u("1250"));
  const QStringList before = Column("Skrot");
  // The questions quote the number of rows, so these answers fit only while the register holds
  // exactly two. The second block can use them again because the first run put back both rows.
  auto deleteAndRun = [](ScriptedUser &answers) {
    answers.Answer(IdYes, u("ARCHIWUM"))
        .Answer(IdYes, u("W oknie KONTRAHENCI jest już 2 pozycji. Usunąć je"))
        .Answer(IdYes, u("Usuwasz BEZPOWROTNIE I NIEODWRACALNIE 2 pozycje z okna KONTRAHENCI"))
        .Answer(IdYes, u("Rozpoczynasz import"));
  };
  {
    SCOPED_TRACE("a record count past the end of the file");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    QByteArray b = f.readAll();
    const QByteArray good = b;
    // The file holds two records and now claims nine. The changed bytes have to be closed to disk
    // before the import opens the file, and the good ones are written back afterwards for the
    // blocks that follow.
    b[4] = 9;
    f.seek(0);
    f.write(b);
    f.close();
    user.Clear();
    deleteAndRun(user);
    EXPECT_FALSE(StartImport(Request(path, 0, contractorJoins)));
    EXPECT_TRUE(user.texts().last().startsWith(u("Błąd. Import przerwany\r\n\r\nUszkodzony plik DBF")));
    EXPECT_EQ(Column("Skrot"), before);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(good);
  }
  {
    SCOPED_TRACE("a row failure answered No after the old rows were deleted");
    user.Clear();
    deleteAndRun(user);
    // The second row's empty short name is refused by the table (a required field).
    user.Answer(IdNo, u("Wystąpił błąd: "));
    // The short name is taken from the memo, which is filled in the first record and empty in the
    // second. So one row is already posted and the two old ones are deleted when the failure
    // comes, and the answer No has to undo both.
    auto r = Request(path, 0, {u("NAZWA -> Nazwa 1"), u("UWAGI -> Skrot")});
    EXPECT_FALSE(StartImport(r));
    EXPECT_TRUE(user.texts().last().startsWith(u("Błąd. Import przerwany")))
        << user.texts().last().toStdString();
    EXPECT_EQ(Column("Skrot"), before);
  }
  {
    SCOPED_TRACE("the same failure skipped");
    user.Clear();
    // No at the deletion question keeps the two old rows, and Yes at the error goes on past the
    // failed row. The first record alone is added, and the run still counts as a success.
    user.Answer(IdYes, u("ARCHIWUM"))
        .Answer(IdNo, u("Usunąć je przed importem"))
        .Answer(IdYes, u("Rozpoczynasz import"))
        .Answer(IdYes, u("Wystąpił błąd: "));
    EXPECT_TRUE(StartImport(Request(path, 0, {u("UWAGI -> Skrot")})));
    EXPECT_EQ(Column("Skrot"), before + QStringList{u("Notatka ąę")});
    // Numbers the rolled-back runs drew are not given again.
    EXPECT_GT(Column("@I").last().toInt(), 2);
  }
  {
    SCOPED_TRACE("the break half-way");
    // Three rows by now: the two old ones and the one imported in the block before. The scripted
    // deletion question quotes that number.
    const QStringList now = Column("Skrot");
    user.Clear();
    user.Answer(IdYes, u("ARCHIWUM"))
        .Answer(IdYes, u("jest już 3 pozycji. Usunąć je"))
        .Answer(IdYes, u("Usuwasz BEZPOWROTNIE"))
        .Answer(IdYes, u("Rozpoczynasz import"));
    auto r = Request(path, 0, contractorJoins);
    // The callback's answer decides whether the import goes on: below 50 percent it returns true,
    // from 50 on false, which breaks the run after the old rows were deleted. The result of
    // StartImport then tells that the dialog may close, not that rows were kept; the message and
    // the column show the rollback.
    r.step = [](int percent, const QString &) { return percent < 50; };
    EXPECT_TRUE(StartImport(r)); // the dialog closes after the break
    EXPECT_EQ(user.texts().last(), u("Błąd. Import przerwany\r\n\r\nImport przerwany przez użytkownika"));
    EXPECT_EQ(Column("Skrot"), now);
  }
}

// The archive warning sends the user to "Zbiory-Archiwizacja" only while that command exists.
TEST_F(DataImportTest, ArchiveWarningNamesTheCommandOnlyWhenItIsInstalled) {
  const QString path = File("kontr.dbf");
  WriteContractorsDbf(path, u("1250"));
  const QString plain =
      u("Przed importem danych z zewnętrznego pliku ZALECANE JEST WYKONANIE ARCHIWUM DANYCH. "
        "Wykonałeś już archiwizację i chcesz kontynuować?");
  const QString named =
      u("Przed importem danych z zewnętrznego pliku ZALECANE JEST WYKONANIE ARCHIWUM DANYCH "
        "(Menu główne-Zbiory-Archiwizacja). Wykonałeś już archiwizację i chcesz kontynuować?");
  // The hook is global state. A destructor clears it even when the ASSERT in the loop leaves the
  // test early, so no later test sees this one's answer.
  struct Restore {
    ~Restore() { ListHooks().archiveAvailable = nullptr; }
  } restore;
  // A hook that is not set and a hook that answers false must give the same plain text; only a
  // hook answering true brings in the menu path.
  const struct {
    std::function<bool()> hook;
    QString text;
  } cases[] = {{nullptr, plain}, {[] { return false; }, plain}, {[] { return true; }, named}};
  for (const auto &c : cases) {
    ListHooks().archiveAvailable = c.hook;
    user.Clear();
    // Cancel at the first question ends the run there, so exactly one text is recorded and the
    // register is not touched.
    user.Answer(IdCancel, u("ARCHIWUM"));
    EXPECT_FALSE(StartImport(Request(path, 0, contractorJoins)));
    ASSERT_EQ(user.texts().size(), 1);
    EXPECT_EQ(user.texts()[0], c.text);
  }
}

// A full disk (the file's page limit) makes the engine take back the whole import. The run ends at
// once without asking whether to go on: rows posted after it would each commit on their own.
TEST_F(DataImportTest, AFullDiskTakesBackTheWholeImportWithoutAskingToGoOn) {
  Insert({{"Skrot", u("Stary")}});
  const QString path = File("duzo.txt");
  {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Much more than the space left below: the 3000 names of 50 characters alone take 150,000
    // bytes, while 20 pages of, say, 4096 bytes hold 81,920. The limit is therefore met in the
    // middle of the rows, after some were posted.
    for (int i = 0; i < 3000; ++i)
      f.write(QStringLiteral("\"K%1\";\"%2\"\r\n").arg(i).arg(QString(50, QLatin1Char('x'))).toLatin1());
  }
  ImportRequest r = SemicolonTextImport(path);
  // The page limit belongs to a connection and is not stored in the file, so it has to be set on
  // the very database object through which the import writes.
  Database &db = *Kontr().database();
  const qint64 pages = db.scalar(u("PRAGMA main.page_count")).toLongLong();
  db.exec(u("PRAGMA main.max_page_count = %1").arg(pages + 20));
  user.Clear();
  user.Answer(IdYes, u("ARCHIWUM")).Answer(IdNo, u("Usunąć je")).Answer(IdYes, u("Rozpoczynasz import"));
  StartImport(r);
  // Lifted before the checks, so that the small limit does not outlast the run it was meant for.
  db.exec(u("PRAGMA main.max_page_count = 1073741823"));
  for (const QString &text : user.texts())
    EXPECT_FALSE(text.startsWith(u("Wystąpił błąd"))) << text.toStdString();
  EXPECT_TRUE(user.texts().last().startsWith(u("Błąd. Import przerwany")));
  EXPECT_TRUE(user.texts().last().contains(u("wycofała całą operację"))) << user.texts().last().toStdString();
  EXPECT_EQ(Column("Skrot"), QStringList{u("Stary")});
  // With the engine's own rollback the transaction is already over. The import must notice that
  // and leave none open, or later work on this connection would fall into it.
  EXPECT_FALSE(db.inTransaction());
}

// A row that fails after its INSERT (in the module's work within the post) cannot be skipped: the
// import ends without asking whether to go on and takes back every row.
TEST_F(DataImportTest, ARowFailingAfterItsInsertEndsTheImportWithNothingKept) {
  Insert({{"Skrot", u("Stary")}});
  const QString path = File("kontr.dbf");
  WriteContractorsDbf(path, u("1250"));
  auto &table = dynamic_cast<ContractorTable &>(Kontr());
  // The handler already installed is kept and called first, so the module's own work for a row is
  // still done. It must be put back after the run, because the replacement refers to local
  // variables of this test.
  const auto before = table.WithinPost;
  int posts = 0;
  table.WithinPost = [&](qint64 rowid) {
    if (before)
      before(rowid);
    // The first row passes and the second fails after its INSERT, so there is both a finished row
    // and a half-finished one to take back. No answer is scripted for the question about going on,
    // as it must not come up.
    if (++posts == 2)
      throw Error(u("Zapis adresu nie powiódł się"));
  };
  user.Clear();
  user.Answer(IdYes, u("ARCHIWUM")).Answer(IdNo, u("Usunąć je")).Answer(IdYes, u("Rozpoczynasz import"));
  EXPECT_FALSE(StartImport(Request(path, 0, contractorJoins)));
  table.WithinPost = before;
  for (const QString &text : user.texts())
    EXPECT_FALSE(text.startsWith(u("Wystąpił błąd"))) << text.toStdString();
  EXPECT_EQ(user.texts().last(), u("Błąd. Import przerwany\r\n\r\nZapis adresu nie powiódł się"));
  EXPECT_EQ(Column("Skrot"), QStringList{u("Stary")});
  EXPECT_FALSE(Kontr().database()->inTransaction());
}

// Walks through the questions in their order and stops at a different one each time: the archive
// warning, the deletion question, its second confirmation. The register is compared once after the
// three refusals, then a run without joins and a complete run follow.
TEST_F(DataImportTest, QuestionsAnsweredCancelOrNoChangeNothing) {
  Insert({{"Skrot", u("Stary")}});
  const QString path = File("kontr.dbf");
  WriteContractorsDbf(path, u("1250"));
  {
    user.Clear();
    user.Answer(IdCancel, u("ARCHIWUM"));
    EXPECT_FALSE(StartImport(Request(path, 0, contractorJoins)));
  }
  {
    user.Clear();
    user.Answer(IdYes, u("ARCHIWUM")).Answer(IdCancel, u("Usunąć je"));
    EXPECT_FALSE(StartImport(Request(path, 0, contractorJoins)));
  }
  {
    user.Clear();
    user.Answer(IdYes, u("ARCHIWUM")).Answer(IdYes, u("Usunąć je")).Answer(IdNo, u("Usuwasz"));
    EXPECT_FALSE(StartImport(Request(path, 0, contractorJoins)));
  }
  EXPECT_EQ(Column("Skrot"), QStringList{u("Stary")});
  {
    user.Clear();
    user.Answer(IdYes, u("ARCHIWUM"));
    // An empty list of joins is a mistake in the request, so it reaches the caller as a thrown
    // Error. Damage in the data, by contrast, ends in a message and a false result.
    EXPECT_THROW(StartImport(Request(path, 0, {})), Error); // no joins
  }
  {
    // No at the deletion question imports beside the rows there.
    user.Clear();
    user.Answer(IdYes, u("ARCHIWUM")).Answer(IdNo, u("Usunąć je")).Answer(IdYes, u("Rozpoczynasz"));
    EXPECT_TRUE(StartImport(Request(path, 0, contractorJoins)));
  }
  EXPECT_EQ(Column("Skrot"), (QStringList{u("Stary"), u("Łódź Żółw"), u("Gęś")}));
}

TEST_F(DataImportTest, TextFileImportWithDatesAndAmountsOrNothing) {
  const QString path = File("kontr.txt");
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(ToCp1250(u("\"Żuraw\";\"1234,56\";\"2011.04.28\"\r\n\"Ćma\";\"-1,5\";\"2011.05.02\"\r\n")));
  f.close();
  auto request = [&](const QString &dateFormat) {
    ImportRequest r;
    r.table = &Kontr();
    r.joins = ParseJoins({u("1 -> Skrot"), u("2 -> LimitKredytu"), u("3 -> Cecha1")});
    r.openRows = [path, dateFormat] {
      QFile in(path);
      in.open(QIODevice::ReadOnly);
      TextCutter cut;
      cut.separator = u(";");
      cut.delimiter = u("\"");
      return std::make_unique<TextImportRows>(SplitFileLines(in.readAll()), kSourceCp1250, cut, dateFormat,
                                              u("."), u(","));
    };
    return r;
  };
  user.Clear();
  AnswerRun(user);
  EXPECT_TRUE(StartImport(request(u("RRRR.MM.DD"))));
  // The order follows the file's lines. The amounts below are again in 1/10000 units: "1234,56"
  // gives 12345600 and "-1,5" gives -15000, with the comma as the decimal separator set in the
  // request.
  EXPECT_EQ(Column("Skrot"), (QStringList{u("Żuraw"), u("Ćma")}));
  EXPECT_EQ(Column("LimitKredytu"), (QStringList{u("12345600"), u("-15000")}));

  // An amount that cannot be read is not offered for skipping: nothing of the file is imported.
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  // The first line's amount is good and the second has a point where the request expects a comma.
  // Since "Nowy" must not stay either, the check shows that the whole file is dropped and not just
  // the bad line.
  f.write("\"Nowy\";\"1,00\"\r\n\"Zly\";\"1.00\"\r\n");
  f.close();
  user.Clear();
  user.Answer(IdYes, u("ARCHIWUM")).Answer(IdNo, u("Usunąć je")).Answer(IdYes, u("Rozpoczynasz import"));
  EXPECT_FALSE(StartImport(request(u("RRRR.MM.DD"))));
  EXPECT_EQ(user.texts().last(), u("Błąd. Import przerwany\r\n\r\n'1.00' nie jest poprawną kwotą"));
  EXPECT_EQ(Column("Skrot"), (QStringList{u("Żuraw"), u("Ćma")}));
}

TEST_F(DataImportTest, ALineOfTheTextExportReadsBackWithItsQuotes) {
  // As the text export writes them: a delimiter inside a value doubled, an empty value between two.
  const QString path = File("eksport.txt");
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  // The outer delimiters go and each doubled one inside becomes one: """" (four quotes) is the
  // value of a single quote, and "" alone is an empty value.
  f.write(ToCp1250(u("\"Firma \"\"ABC\"\"\",\"\",\"Żółw \"\"Ż\"\"\"\r\n\"\"\"\",\"\",\"x\"\r\n")));
  f.close();
  ImportRequest r;
  r.table = &Kontr();
  // Column 2 is empty in both lines and is not joined, yet it has to keep its place: if empty
  // values were skipped, column 3 would be looked for one place too far.
  r.joins = ParseJoins({u("1 -> Skrot"), u("3 -> Nazwa 1")});
  r.openRows = [path] {
    QFile in(path);
    in.open(QIODevice::ReadOnly);
    TextCutter cut;
    cut.separator = u(",");
    cut.delimiter = u("\"");
    return std::make_unique<TextImportRows>(SplitFileLines(in.readAll()), kSourceCp1250, cut, u("DD-MM-RRRR"),
                                            u("-"), u(","));
  };
  user.Clear();
  AnswerRun(user);
  EXPECT_TRUE(StartImport(r));
  EXPECT_EQ(Column("Skrot"), (QStringList{u("Firma \"ABC\""), u("\"")}));
  EXPECT_EQ(Column("Nazwa 1"), (QStringList{u("Żółw \"Ż\""), u("x")}));
}

// A disk that reports as much free room as the test says.
class FreeRoom : public DiskInfo {
public:
  // Installs itself for its own lifetime and remembers the disk information it replaces; the
  // destructor puts that back. Two such objects must end in the reverse order of their making,
  // which nested or successive scopes give by themselves.
  explicit FreeRoom(int64_t bytes) : bytes_(bytes), previous_(SetDiskInfo(this)) {}
  ~FreeRoom() override { SetDiskInfo(previous_); }
  std::optional<int64_t> FreeBytes(const QString &) override { return bytes_; }
  QStringList RemovableRoots() override { return {}; }

private:
  int64_t bytes_;
  // Not owned: it is kept just to be installed again.
  DiskInfo *previous_;
};

// Every record pointing at one memo without its end mark: each would read to the end of the memo
// file and a small table would fill the database with gigabytes. The table is refused, naming its
// files; a memo shared by two records stays readable.
TEST_F(DataImportTest, SharedMemoWithoutEndMarkIsRefusedNotMultiplied) {
  const QString path = File("notatki.dbf");
  QList<QList<QByteArray>> records;
  for (int i = 0; i < 200; ++i)
    records.append({QByteArray("Firma ") + QByteArray::number(i), QByteArray("x")});
  DbfTable::Write(path, {{u("SKROT"), 'C', 20}, {u("UWAGI"), 'M', 10}}, records);
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  QByteArray table = f.readAll();
  f.close();
  // Opened while the files are still good, since it supplies the field offsets for the rewriting
  // and the damaged table can no longer be opened.
  const DbfTable written = DbfTable::Open(path);
  const int header = uchar(table[8]) | uchar(table[9]) << 8;
  const int length = uchar(table[10]) | uchar(table[11]) << 8;
  // All 200 records now point at block 1. Read one by one they would yield 200 times 200 KB, about
  // 40 MB, from files of little more than 200 KB.
  for (int r = 0; r < 200; ++r)
    table.replace(header + r * length + written.fields()[1].offset, 10, "         1");
  // The first block of 512 bytes is the memo file's header, which starts with the number of the
  // next free block. The one text begins at block 1, directly behind it.
  QByteArray memo(512, '\0');
  memo[0] = 2;
  memo += QByteArray(200 * 1024, 'A');          // one memo of 200 KB without its end mark
  // The extension's case matters on file systems that tell cases apart: another spelling would
  // leave the writer's good memo file in use beside this one.
  const QString memoPath = File("notatki.DBT"); // as the table writer names it
  for (const auto &[name, bytes] : {std::pair{path, table}, {memoPath, memo}}) {
    QFile out(name);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    out.write(bytes);
  }
  const QString refusal = test::ErrorText([&] { DbfTable::Open(path); });
  EXPECT_TRUE(refusal.startsWith(u("Uszkodzony plik DBF ") + QDir::toNativeSeparators(path)))
      << refusal.toStdString();
  EXPECT_TRUE(refusal.contains(u("rekordy wskazują wielokrotnie te same notatki pliku ") +
                               QDir::toNativeSeparators(memoPath)))
      << refusal.toStdString();
  user.Clear();
  AnswerRun(user);
  EXPECT_FALSE(StartImport(Request(path, 0, {u("SKROT -> Skrot"), u("UWAGI -> Uwagi")})));
  EXPECT_TRUE(Column("Skrot").isEmpty());

  // Two records sharing it: read, each up to the end of the memo file and no further.
  QByteArray two = table;
  // The record count takes four bytes, low byte first, so the upper three are cleared as well. The
  // table is then cut to two records to agree with it.
  two[4] = 2;
  two[5] = two[6] = two[7] = 0;
  const DbfTable shared = DbfTable::FromBytes(two.left(header + 2 * length), memo, path);
  EXPECT_EQ(shared.value(1, 1).text.size(), 200 * 1024);
  // The count of text bytes covers the records and each reading of the memo: with a record of 1 +
  // 20 + 10 = 31 bytes that is 62 + 409,600 = 409,662. The shared memo counts twice because it is
  // expanded twice.
  EXPECT_EQ(shared.textBytes(), 2 * length + 2 * 200 * 1024);
  // The field list reads the header alone.
  EXPECT_EQ(DbfTable::ReadFields(path).size(), 2);
}

// Before an import the database's disk must have room for what the file expands to; without it
// the import is refused naming the file, and the table stays as it was.
TEST_F(DataImportTest, ImportWithoutRoomOnTheDiskIsRefusedNamingTheFile) {
  Insert({{"Skrot", u("Stary")}});
  const QString path = File("kontr.dbf");
  WriteContractorsDbf(path, u("1250"));
  {
    // The table and its memo take just a few kilobytes, yet 100 KB of free room is not enough: the
    // check asks for more than the size of the file. Both deletion questions are answered Yes
    // here, and the old row must still be there after the refusal.
    FreeRoom full(100 * 1024);
    user.Clear();
    user.Answer(IdYes, u("ARCHIWUM"))
        .Answer(IdYes, u("Usunąć je"))
        .Answer(IdYes, u("Usuwasz BEZPOWROTNIE"))
        .Answer(IdYes, u("Rozpoczynasz import"));
    EXPECT_FALSE(StartImport(Request(path, 0, contractorJoins)));
    EXPECT_TRUE(user.texts().last().startsWith(
        u("Błąd. Import przerwany\r\n\r\nBrak miejsca na dysku na import pliku ") +
        QDir::toNativeSeparators(path)))
        << user.texts().last().toStdString();
    EXPECT_EQ(Column("Skrot"), QStringList{u("Stary")});
  }
  // The cast comes before the shift because 1 shifted by 40 does not fit an int. With a terabyte
  // free the same request passes, which shows that the room alone caused the refusal.
  FreeRoom roomy(int64_t(1) << 40);
  user.Clear();
  user.Answer(IdYes, u("ARCHIWUM")).Answer(IdNo, u("Usunąć je")).Answer(IdYes, u("Rozpoczynasz import"));
  EXPECT_TRUE(StartImport(Request(path, 0, contractorJoins)));
  EXPECT_EQ(Column("Skrot").size(), 3);
}

// The text import checks the room as the DBF import does: a full disk does not begin it.
TEST_F(DataImportTest, TextImportWithoutRoomOnTheDiskIsRefusedNamingTheFile) {
  Insert({{"Skrot", u("Stary")}});
  const QString path = File("kontr.txt");
  {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(ToCp1250(u("\"Żuraw\";\"Gdańsk\"\r\n\"Ćma\";\"Łódź\"\r\n")));
  }
  // One request serves both runs, so its callback must be able to open the file again after a
  // refused import.
  ImportRequest r = SemicolonTextImport(path);
  {
    FreeRoom full(100 * 1024);
    user.Clear();
    user.Answer(IdYes, u("ARCHIWUM")).Answer(IdNo, u("Usunąć je")).Answer(IdYes, u("Rozpoczynasz import"));
    EXPECT_FALSE(StartImport(r));
    EXPECT_TRUE(user.texts().last().startsWith(
        u("Błąd. Import przerwany\r\n\r\nBrak miejsca na dysku na import pliku ") +
        QDir::toNativeSeparators(path)))
        << user.texts().last().toStdString();
    EXPECT_EQ(Column("Skrot"), QStringList{u("Stary")});
  }
  FreeRoom roomy(int64_t(1) << 40);
  user.Clear();
  user.Answer(IdYes, u("ARCHIWUM")).Answer(IdNo, u("Usunąć je")).Answer(IdYes, u("Rozpoczynasz import"));
  EXPECT_TRUE(StartImport(r));
  EXPECT_EQ(Column("Skrot").size(), 3);
}

// NUL and control bytes of a damaged or padded file never reach the register: blanks inside,
// trimmed at the ends, as the text import trims its fields; a memo keeps its line breaks.
TEST_F(DataImportTest, ControlBytesOfDbfTextsAreCleaned) {
  const QString path = File("brudny.dbf");
  // The lengths are given because the literals contain NUL bytes, at which the plain constructor
  // would stop. The second literal is split before "2", since a digit right after \x1b would be
  // read as part of the escape. In the short name the NUL and the 07 inside become two blanks,
  // while the bytes at both ends are trimmed away.
  DbfTable::Write(path, {{u("SKROT"), 'C', 20}, {u("UWAGI"), 'M', 10}},
                  {{QByteArray("\x01\x02\xAFuraw\0\x07x\0\0", 12), QByteArray("Linia 1\r\nLinia\0\x1b"
                                                                              "2\x03",
                                                                              18)}});
  user.Clear();
  AnswerRun(user);
  EXPECT_TRUE(StartImport(Request(path, kSourceCp1250, {u("SKROT -> Skrot"), u("UWAGI -> Uwagi")})));
  EXPECT_EQ(Column("Skrot"), QStringList{u("Żuraw  x")});
  EXPECT_EQ(Column("Uwagi"), QStringList{u("Linia 1\r\nLinia  2")});
}

// A text file's values are cleaned as a DBF file's text fields: control bytes inside become blanks.
TEST_F(DataImportTest, ControlBytesOfTextFileValuesAreCleaned) {
  const QString path = File("brudny.txt");
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  // The length of 19 again carries the text past its NUL. In the second value the leading 07 and
  // the closing 7F are trimmed, and the 1B and the tab inside become blanks, giving "Ćma x z". A
  // tab is thus treated as a control byte here.
  f.write(QByteArray("\"A\0B\";\"\x07\xC6ma\x1bx\tz\x7f\"\r\n", 19));
  f.close();
  user.Clear();
  AnswerRun(user);
  EXPECT_TRUE(StartImport(SemicolonTextImport(path)));
  EXPECT_EQ(user.texts().last(), u("OK. Import zakończony pomyślnie"));
  EXPECT_EQ(Column("Skrot"), QStringList{u("A B")});
  EXPECT_EQ(Column("Nazwa 1"), QStringList{u("Ćma x z")});
}

class TransferImportTest : public PrzdmTest {};

TEST_F(TransferImportTest, CheckDigitsComputedForBothAccountsAndDatesKept) {
  QTemporaryDir dir;
  const QString path = dir.filePath(u("PRZ.DBF"));
  Python(QStringLiteral(R"(
import dbf, sys, datetime
t = dbf.Table(sys.argv[1], 'BANK C(8); RACH C(16); ZRACH C(24); KWOTA N(12,2); TYT C(35); DATA D',
              dbf_type='db3', codepage='cp1250')
t.open(dbf.READ_WRITE)
t.append(('10901522', '0000000052255177', '1020102600001102', 99.99, 'Faktura 7', datetime.date(2011, 3, 10)))
t.close()
)"),
         {path});
  user.Clear();
  user.Answer(IdYes, u("ARCHIWUM")).Answer(IdYes, u("Rozpoczynasz import"));
  ImportRequest r;
  r.table = &Prz();
  r.joins = ParseJoins({u("BANK -> Nr banku"), u("RACH -> Nr rachunku odbiorcy"),
                        u("ZRACH -> Nr rachunku zleceniodawcy"), u("KWOTA -> Kwota"), u("TYT -> Tytułem 1"),
                        u("DATA -> Data")});
  // Both flags are set, so the check digits of the recipient's and of the sender's account are
  // computed by the import; the file has no column for either.
  r.zlk = r.olk = true;
  r.openRows = [path] { return std::make_unique<DbfImportRows>(DbfTable::Open(path), kSourceCp1250); };
  EXPECT_TRUE(StartImport(r)) << user.texts().join(QLatin1Char('\n')).toStdString();
  Database &firm = Db(QStringLiteral("DANE.1"));
  // The recipient's number comes in two columns and the digits are computed over both joined:
  // 10901522 and 0000000052255177 make 24 digits. The leading zeros survive because the column is
  // a character one. The sender's number stands whole in one column.
  EXPECT_EQ(firm.scalar(u("SELECT \"Lk\" FROM \"NPrzelew.DB\"")).toString(),
            NrbCheckDigits(u("109015220000000052255177"), 0));
  EXPECT_EQ(firm.scalar(u("SELECT \"ZLk\" FROM \"NPrzelew.DB\"")).toString(),
            NrbCheckDigits(u("1020102600001102"), 0));
  EXPECT_EQ(firm.scalar(u("SELECT \"Kwota\" FROM \"NPrzelew.DB\"")).toLongLong(), 999900);
  EXPECT_EQ(firm.scalar(u("SELECT \"Data\" FROM \"NPrzelew.DB\"")).toString(), u("2011-03-10"));
}

TEST(TextCutterTest, ThePartsExamples) {
  TextCutter separated;
  separated.separator = u(";");
  separated.delimiter = QString();
  EXPECT_EQ(CutTextField(u("A;B;C"), 1, separated), u("A"));
  EXPECT_EQ(CutTextField(u("A;B;C"), 2, separated), u("B"));
  EXPECT_EQ(CutTextField(u("A;B;C"), 3, separated), u("C"));
  // A number past the last field gives an empty text, not an error, so a short line reads as one
  // with blank values at its end.
  EXPECT_EQ(CutTextField(u("A;B;C"), 4, separated), QString());
  TextCutter delimited;
  delimited.separator = u(",");
  delimited.delimiter = u("\"");
  EXPECT_EQ(CutTextField(u("\"ABC\",12,\"DEF\""), 1, delimited), u("ABC"));
  // With a delimiter set, the fields counted are the delimited values. The bare 12 between them is
  // passed over, so the second field is DEF and not 12.
  EXPECT_EQ(CutTextField(u("\"ABC\",12,\"DEF\""), 2, delimited), u("DEF"));
  // A doubled delimiter inside a value is one delimiter of the value, as the text exports write it.
  EXPECT_EQ(CutTextField(u("\"AB\"\"CD\""), 1, delimited), u("AB\"CD"));
  EXPECT_EQ(CutTextField(u("\"AB\"\"CD\""), 2, delimited), QString());
  EXPECT_EQ(CutTextField(u("\"Firma \"\"ABC\"\"\",\"\"\"\",\"X\""), 1, delimited), u("Firma \"ABC\""));
  EXPECT_EQ(CutTextField(u("\"Firma \"\"ABC\"\"\",\"\"\"\",\"X\""), 2, delimited), u("\""));
  EXPECT_EQ(CutTextField(u("\"Firma \"\"ABC\"\"\",\"\"\"\",\"X\""), 3, delimited), u("X"));
  EXPECT_EQ(CutTextField(u("\"\",\"B\""), 2, delimited), u("B")); // an empty value stays empty
  TextCutter fixed;
  // With fixed widths a field starts where the widths before it end: the second at position 3,
  // with 4 characters. A line that ends early gives what is left, here "DE", without an error.
  fixed.fixed = true;
  fixed.lengths[0] = 3;
  fixed.lengths[1] = 4;
  EXPECT_EQ(CutTextField(u("ABCDEFG"), 1, fixed), u("ABC"));
  EXPECT_EQ(CutTextField(u("ABCDEFG"), 2, fixed), u("DEFG"));
  EXPECT_EQ(CutTextField(u("ABCDE"), 2, fixed), u("DE"));
  // The tab setting wins over the separator: the semicolon stays inside the value, and the blanks
  // around the value are trimmed.
  TextCutter tab;
  tab.tab = true;
  tab.separator = u(";");
  tab.delimiter = QString();
  EXPECT_EQ(CutTextField(u(" x\t y ;z\t"), 2, tab), u("y ;z"));
  // With no widths, tab, separator or delimiter there is nothing to cut by, and the result is
  // empty rather than the whole line.
  EXPECT_EQ(CutTextField(u("A;B"), 1, TextCutter{false, {}, QString(), QString(), false}), QString());

  // Both kinds of line end are taken and an empty line in the middle is kept, because it counts as
  // a row. A line end closing the file does not start another line.
  EXPECT_EQ(SplitFileLines("a\r\nb\n\nc\r\n"), (QList<QByteArray>{"a", "b", "", "c"}));
  EXPECT_EQ(SplitFileLines("a\r\nb"), (QList<QByteArray>{"a", "b"}));
}

// The import cuts a line once for all its joins: each field as the cutter gives it alone.
TEST(TextCutterTest, ALineCutOnceGivesEachFieldAsCutAlone) {
  TextCutter separated, delimited, tab, fixed, none{false, {}, QString(), QString(), false};
  separated.separator = u(";");
  separated.delimiter = QString();
  delimited.delimiter = u("\"");
  tab.tab = true;
  tab.delimiter = QString();
  fixed.fixed = true;
  fixed.lengths[0] = 2;
  fixed.lengths[2] = 5;
  // Besides ordinary lines these hold the awkward ones: an empty line, separators alone, a
  // delimiter that is never closed, doubled delimiters and control characters at a value's ends.
  // Each goes through every cutter, including those it was not written for.
  const QStringList lines{u(""),
                          u("A;B;C"),
                          u(";;"),
                          u(" x\t y ;z\t"),
                          u("\"ABC\",12,\"DEF\""),
                          u("\"Firma \"\"ABC\"\"\",\"\"\"\",\"X\""),
                          u("\"AB\"\"CD\""),
                          u("\"otwarty;bez końca"),
                          u("\"\"\"\"\";\"\x01 a \x02\";b\"\"")};
  for (const TextCutter &cutter : {separated, delimited, tab, fixed, none})
    for (const QString &line : lines) {
      SCOPED_TRACE(line.toStdString());
      QList<QString> fields;
      CutTextFields(line, 5, cutter, fields);
      // Five fields are asked for and five must come, even from an empty line. The list counts
      // from 0 and the cutter's fields from 1, hence the n - 1 below.
      ASSERT_EQ(fields.size(), 5);
      for (int n = 1; n <= 5; ++n)
        EXPECT_EQ(fields[n - 1], CutTextField(line, n, cutter)) << n;
    }
}

// The file read line by line gives the lines SplitFileLines cuts from its whole bytes, in order,
// again from the start when asked for an earlier line; a file cut short meanwhile is an error.
TEST(TextFileLinesTest, ReadsTheLinesSplitFileLinesCuts) {
  QTemporaryDir dir;
  const QString path = dir.filePath(u("linie.txt"));
  auto write = [&](const QByteArray &bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
  };
  // These cover an empty file, a last line without its end, a lone carriage return, doubled ones,
  // and a line of 70,000 bytes, longer than 64 KB, with another line behind it. The bytes above
  // 127 must pass unchanged, as the code page is applied later.
  const QByteArray cases[] = {"",
                              "a",
                              "a\r\nb\n\nc\r\n",
                              "a\r\nb",
                              "\n\n",
                              "x\r",
                              "\r\n\r\nkoniec\r\r\n",
                              "\"\xa5\xb9\",\"12\"\r\n" + QByteArray(70000, 'z') + "\r\nkoniec"};
  for (const QByteArray &bytes : cases) {
    SCOPED_TRACE(bytes.left(40).toStdString());
    write(bytes);
    TextFileLines lines(path);
    const QList<QByteArray> expected = SplitFileLines(bytes);
    ASSERT_EQ(lines.count(), expected.size());
    for (int i = 0; i < lines.count(); ++i)
      EXPECT_EQ(lines.line(i), expected[i]) << i;
    if (lines.count() > 0)
      EXPECT_EQ(lines.line(0), expected[0]);
  }
  QByteArray many;
  for (int i = 0; i < 100000; ++i)
    many += "wiersz\r\n";
  write(many);
  TextFileLines lines(path);
  EXPECT_EQ(lines.line(0), "wiersz");
  // The reader was made when the file had 100,000 lines (800,000 bytes), so 99999 is a valid
  // number to it although the file now holds a single line. It must report a read error and not
  // hand out an empty line, which an import would take for data.
  write("wiersz\r\n");
  try {
    lines.line(99999);
    ADD_FAILURE() << "a file cut short read on";
  } catch (const Error &e) {
    EXPECT_EQ(e.text(), u("Błąd odczytu pliku ") + path);
  }
  try {
    TextFileLines missing(dir.filePath(u("brak.txt")));
    ADD_FAILURE() << "a missing file opened";
  } catch (const Error &e) {
    EXPECT_TRUE(e.text().startsWith(u("Błąd otwarcia pliku ") + dir.filePath(u("brak.txt")) + u(" (")))
        << e.text().toStdString();
  }
}

TEST(TextCutterTest, DatesAndAmountsWithTheImportsFormats) {
  EXPECT_EQ(ParseImportDate(u("2011.04.28"), u("RRRR.MM.DD"), u(".")), QDate(2011, 4, 28));
  EXPECT_EQ(ParseImportDate(u("28-04-2011"), u("DD-MM-RRRR"), u("-")), QDate(2011, 4, 28));
  EXPECT_THROW(ParseImportDate(u("28-04-2011"), u("RRRR.MM.DD"), u(".")), Error);
  // A day the calendar does not have is refused, not carried over into March. An empty text is
  // refused as well.
  EXPECT_THROW(ParseImportDate(u("2011.02.30"), u("RRRR.MM.DD"), u(".")), Error);
  EXPECT_THROW(ParseImportDate(QString(), u("RRRR.MM.DD"), u(".")), Error);
  EXPECT_EQ(ParseImportAmount(u("1234,56"), u(",")), 12345600);
  // The other separator is an error and is not skipped as a thousands mark, which would silently
  // turn 1234,56 into 123456.
  EXPECT_THROW(ParseImportAmount(u("1234,56"), u(".")), Error);
  EXPECT_EQ(ParseImportAmount(u("1234.56"), u(".")), 12345600);
  EXPECT_THROW(ParseImportAmount(QString(), u(".")), Error);
}

TEST(ImportJoinsTest, CountsAndSettingsRoundTrip) {
  const QList<ImportJoin> joins = ParseJoins({u("NAZWA -> Nazwa 1"), u("NAZWA -> Nazwa 2"), u("NIP -> Nip")});
  // Counts are worked out afresh from the joins: the old "<7>" on NIP is replaced by 1, NAZWA is
  // used twice, and KOD without a join gets no mark.
  EXPECT_EQ(SourceItemsWithCounts({u("NAZWA"), u("NIP <7>"), u("KOD")}, joins),
            (QStringList{u("NAZWA <2>"), u("NIP <1>"), u("KOD")}));
  QTemporaryDir dir;
  const QString ini = dir.filePath(u("ImpExDbf.ini"));
  ImportSettings s;
  s.fileName = u("\"/tmp/a b.dbf\"");
  s.codePage = 2;
  s.sourceList = {u("NAZWA <2>"), u("NIP <1>")};
  s.joinedList = {u("NAZWA -> Nazwa 1"), u("NAZWA -> Nazwa 2")};
  s.olk = true;
  s.bankAccountField = u("KONTO");
  WriteImportSettings(ini, ImportSection(u("KONTRAH.DB")), ImportKind::FirmDbf, s);
  QFile f(ini);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray bytes = f.readAll();
  // Besides the round trip, the written form itself is fixed: the section name, the CRLF line ends
  // and the "@$%" between list items. A change made alike in the writer and the reader would pass
  // the round trip but lose settings saved earlier.
  EXPECT_TRUE(bytes.contains("[Imp_KONTRAH.DB]\r\n")) << bytes.toStdString();
  EXPECT_TRUE(bytes.contains("SourceList=NAZWA <2>@$%NIP <1>\r\n")) << bytes.toStdString();
  const ImportSettings back = ReadImportSettings(ini, ImportSection(u("KONTRAH.DB")), ImportKind::FirmDbf);
  EXPECT_EQ(back.fileName, s.fileName);
  EXPECT_EQ(back.codePage, 2);
  EXPECT_EQ(back.sourceList, s.sourceList);
  EXPECT_EQ(back.joinedList, s.joinedList);
  EXPECT_TRUE(back.olk);
  EXPECT_FALSE(back.zlk);
  EXPECT_EQ(back.bankAccountField, u("KONTO"));
  // No such file was written, so what comes back are the defaults of a text import.
  const ImportSettings text =
      ReadImportSettings(dir.filePath(u("ImpExTxt.ini")), u("Imp_X"), ImportKind::Text);
  EXPECT_EQ(text.separator, u(","));
  EXPECT_EQ(text.delimiter, u("\""));
  EXPECT_EQ(text.dateFormat, u("DD-MM-RRRR"));
  EXPECT_EQ(text.decimalSeparator, u("."));
}

// The import reads a table from its files as it goes; every value, deleted mark and refusal must
// be those of the table read whole. Pieces of records and windows of the memo file are crossed by
// many records and long memos; the dBASE IV memo kind is made by hand.
class DbfReaderTest : public ::testing::Test {
protected:
  QString File(const char *name) { return dir.filePath(QString::fromUtf8(name)); }
  // Each value of both readers, records read forward and then a few again out of order.
  static void ExpectSameValues(const QString &path) {
    // The table read whole is the measure. The counts of records and fields are asserted first,
    // because the loops take their bounds from it and index the streaming reader with them.
    const DbfTable whole = DbfTable::Open(path);
    DbfReader stream(path);
    ASSERT_EQ(stream.recordCount(), whole.recordCount());
    ASSERT_EQ(stream.fields().size(), whole.fields().size());
    QList<int> order;
    for (int r = 0; r < whole.recordCount(); ++r)
      order << r;
    // After the forward pass come the last record, the first and the middle one, for 7000 records
    // 6999, 0 and 3500, so the reader has to jump back to pieces it has already left. The table
    // must have at least one record, or the list would hold -1.
    order << whole.recordCount() - 1 << 0 << whole.recordCount() / 2;
    for (int r : order) {
      ASSERT_EQ(stream.isDeleted(r), whole.isDeleted(r)) << r;
      for (int f = 0; f < whole.fields().size(); ++f) {
        const DbfValue a = whole.value(r, f), b = stream.value(r, f);
        ASSERT_EQ(int(b.kind), int(a.kind)) << r << " " << f;
        ASSERT_EQ(b.text, a.text) << r << " " << f;
        ASSERT_EQ(b.date, a.date) << r << " " << f;
        ASSERT_EQ(b.logical, a.logical) << r << " " << f;
      }
    }
  }
  QTemporaryDir dir;
};

TEST_F(DbfReaderTest, GivesTheValuesOfTheTableReadWhole) {
  const QString path = File("DUZA.DBF");
  const QList<DbfFieldDef> fields{{u("NAZWA"), 'C', 40, 0, 0}, {u("KWOTA"), 'N', 12, 2, 0},
                                  {u("ILE"), 'F', 5, 0, 0},    {u("DATA"), 'D', 8, 0, 0},
                                  {u("VAT"), 'L', 1, 0, 0},    {u("OPIS"), 'M', 10, 0, 0}};
  const int rows = 7000; // several pieces of records
  int i = 0;
  // The writer asks this callback for one record after another until it returns false, so the rows
  // need not all be in memory.
  DbfTable::Write(path, fields, [&](QList<QByteArray> &record) {
    if (i >= rows)
      return false;
    // The date's last four digits run from 1001 to 1028, that is 1 to 28 October, so each one is a
    // real day. The logical values alternate between true, false and unset. Record 4000 would have
    // a blank memo by the rule of four, but the test for the long memo comes first.
    const QByteArray n = QByteArray::number(i);
    // Blank values, Polish bytes, a memo of 300 KB and one of a single block.
    record = {i % 5 == 0 ? QByteArray() : "Firma \xa3\xf3" + n,
              i % 7 == 0 ? QByteArray() : n + ".25",
              n,
              i % 11 == 0 ? QByteArray() : "2011" + QByteArray::number(1001 + i % 28).right(4),
              i % 3 == 0 ? "T" : (i % 3 == 1 ? "n" : "?"),
              i == 4000 ? QByteArray(300 * 1024, 'x') : (i % 4 == 0 ? QByteArray() : "notatka " + n)};
    ++i;
    return true;
  });
  {
    // The deletion marks reach the file through save(), and the streaming reader must then find
    // them both near the start and in the last record.
    DbfTable t = DbfTable::Open(path);
    t.setDeleted(3, true);
    t.setDeleted(rows - 1, true);
    t.save();
  }
  ExpectSameValues(path);

  // The dBASE IV memo kind: blocks of 64 bytes, each memo with its length and end mark.
  QByteArray table = Get(path);
  const DbfTable three = DbfTable::Open(path);
  const int header = uchar(table[8]) | uchar(table[9]) << 8;
  const int length = uchar(table[10]) | uchar(table[11]) << 8;
  // Block 0 is the header, and bytes 20 and 21 of it give the block size, so the first memo gets
  // block number 1.
  QByteArray memo(64, '\0');
  memo[20] = 64;
  for (int r = 0; r < rows; ++r) {
    QByteArray cell(10, ' ');
    if (r % 4 != 0) {
      const QByteArray text = r == 5 ? QByteArray(100 * 1024, 'y') : "cztery " + QByteArray::number(r);
      QByteArray block = QByteArray("\xFF\xFF\x08\x00", 4) + QByteArray(4, '\0') + text + '\x1f';
      // The stored length counts the 8 bytes in front of the text but not the end mark: "cztery 1"
      // gives 16. With the mark that block has 17 bytes and is padded to 64; the long memo of
      // record 5 has 102,409 bytes and takes 1601 blocks.
      const quint32 size = quint32(8 + text.size());
      for (int b = 0; b < 4; ++b)
        block[4 + b] = char((size >> (8 * b)) & 0xFF);
      block.resize((block.size() + 63) / 64 * 64, '\0');
      // The block number has to be taken before the block is appended, while the end of the memo
      // file is still where the new memo will start.
      cell = QByteArray::number(memo.size() / 64).rightJustified(10, ' ');
      memo += block;
    }
    table.replace(header + qint64(r) * length + three.fields()[5].offset, 10, cell);
  }
  // The kind byte tells the reader to expect dBASE IV memos with their lengths. The field layout
  // stays the same, so the offsets taken from the first table still hold.
  table[0] = char(0x8B);
  const QString four = File("CZWARTA.DBF");
  Put(four, table);
  Put(File("CZWARTA.DBT"), memo);
  ExpectSameValues(four);
  EXPECT_EQ(DbfReader(four).value(5, 5).text.size(), 100 * 1024);
}

TEST_F(DbfReaderTest, RefusesWhatTheTableReadWholeRefuses) {
  const QString path = File("ZLA.DBF");
  QList<QList<QByteArray>> records;
  for (int r = 0; r < 3000; ++r)
    records.append({"Firma " + QByteArray::number(r), "notatka", "20110428"});
  DbfTable::Write(path, {{u("SKROT"), 'C', 20, 0, 0}, {u("UWAGI"), 'M', 10, 0, 0}, {u("DATA"), 'D', 8, 0, 0}},
                  records);
  const QByteArray good = Get(path);
  const DbfTable t = DbfTable::Open(path);
  const int header = uchar(good[8]) | uchar(good[9]) << 8;
  const int length = uchar(good[10]) | uchar(good[11]) << 8;
  auto at = [&](int record, int field) {
    return header + qint64(record) * length + t.fields()[field].offset;
  };
  QByteArray countPast = good;
  // 3000 is 0x0BB8, so raising the low byte from B8 to B9 gives 3001 while the byte above it
  // stays. The damage to single records is placed at 2500 and 2900, deep in the file, so the
  // stream has already given out many good records before it meets it.
  countPast[4] = char(0xB9); // 3001 records
  QByteArray memoPast = good;
  memoPast.replace(at(2900, 1), 10, "      9999");
  QByteArray badDate = good;
  badDate.replace(at(2500, 2), 8, "20111332");
  QByteArray shared = good; // every record at one memo of 200 KB without its end mark
  // The header block is kept and all that follows is one text without an end mark. Both this and
  // the good memo are taken before the loop, which overwrites the file.
  QByteArray memo = Get(File("ZLA.DBT")).left(512) + QByteArray(200 * 1024, 'A');
  memo[0] = 2;
  memo[1] = memo[2] = memo[3] = 0;
  for (int r = 0; r < 3000; ++r)
    shared.replace(at(r, 1), 10, "         1");
  const QByteArray goodMemo = Get(File("ZLA.DBT"));
  const struct {
    const char *name;
    QByteArray table, memo;
  } cases[] = {{"count past the end", countPast, goodMemo},
               {"memo pointer past the memo file", memoPast, goodMemo},
               {"a date that is no date", badDate, goodMemo},
               {"one memo for every record", shared, memo},
               {"short header", good.left(40), goodMemo}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    // Table and memo are both written again for each case, so no damage is carried into the next.
    Put(path, c.table);
    Put(File("ZLA.DBT"), c.memo);
    // The whole table refuses at once; the stream at the latest when it reaches the damage.
    const QString whole = ErrorText([&] {
      const DbfTable w = DbfTable::Open(path);
      for (int r = 0; r < w.recordCount(); ++r)
        for (int f = 0; f < w.fields().size(); ++f)
          (void)w.value(r, f);
    });
    const QString stream = ErrorText([&] {
      DbfReader s(path);
      for (int r = 0; r < s.recordCount(); ++r)
        for (int f = 0; f < s.fields().size(); ++f)
          (void)s.value(r, f);
    });
    // Two readers that both accept the file would also agree, so the refusal itself is checked
    // first. The texts must then be identical, although the stream may find the damage much later.
    EXPECT_NE(whole, u("<no error>"));
    EXPECT_EQ(stream, whole);
  }
}

TEST(DbfPreviewTest, AChangedValueAndDeletionAreFoundByAnotherReader) {
  QTemporaryDir dir;
  const QString path = dir.filePath(u("P.DBF"));
  DbfTable::Write(path,
                  {{u("NAZWA"), 'C', 20, 0, 0}, {u("KWOTA"), 'N', 10, 2, 0}, {u("OPIS"), 'M', 10, 0, 0}},
                  {{"Ala", "12.50", "pierwsza"}, {"Ola", "3.00", ""}});
  DbfTable t = DbfTable::Open(path);
  t.setRawValue(1, 0, ToCp1250(u("Żaba")));
  // The second record had no memo, so saving must add one to the memo file and put its pointer
  // into the record, not just overwrite a text in place.
  t.setRawValue(1, 2, "nowa notatka");
  t.setDeleted(0, true);
  t.save();
  const QString read = Python(QStringLiteral(R"(
import dbfread, sys
for r in dbfread.DBF(sys.argv[1], encoding='cp1250', load=True, ignore_missing_memofile=False).deleted:
    print('deleted', r['NAZWA'])
for r in dbfread.DBF(sys.argv[1], encoding='cp1250'):
    print(r['NAZWA'], r['KWOTA'], r['OPIS'])
)"),
                              {path});
  // dbfread lists deleted records apart from the live ones, so Ala appears only with the mark. The
  // untouched amount 3.00 comes back as the number 3.0, which shows that the neighbouring fields
  // were not shifted by the save.
  EXPECT_EQ(read, u("deleted Ala\nŻaba 3.0 nowa notatka"));
}

} // namespace
} // namespace dz::test
