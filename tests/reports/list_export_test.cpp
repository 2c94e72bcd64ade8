// The exports of a grid's rows over a small table of every kind of field: the values of the text
// file, its variable and fixed lines byte for byte, the stored settings, the dBASE table read back
// by our reader and by python3-dbfread, the HTML page read by python3-html5lib, the MultiCash lines
// of the banks and contractors tables, and the failures (a Break half-way, a folder nobody may
// write to) that must leave the previous file as it was and no temporary file behind.

#include "foundation/codepage.h"
#include "foundation/money.h"
#include "foundation/polish_text.h"
#include "foundation/progvars.h"
#include "foundation/settings.h"
#include "platform/db_catalog.h"
#include "platform/db_database.h"
#include "platform/db_dataset.h"
#include "platform/error.h"
#include "reports/export_files.h"
#include "reports/list_export.h"
#include "support/read_only_folder.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <functional>
#include <limits>
#include <span>
#include "support/patience.h"

namespace dz::test {
namespace {

QString u(const char *s) {
  return QString::fromUtf8(s);
}

// A file that cannot be opened reads as empty bytes, so a missing export shows up as a failed
// comparison with the expected content.
QByteArray ReadAll(const QString &path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A failed ASSERT leaves only this helper, not the test that called it. The bytes are flushed when
// the QFile goes out of scope.
void WriteAll(const QString &path, const QByteArray &bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

// python3 (the system's, where the Debian modules are) run over a script; its output.
QString Python(const QString &script, const QStringList &args) {
  // The script goes in through "-c", so its first argument is sys.argv[1]. The checks are EXPECTs
  // because an ASSERT cannot be used in a function that returns a value; a failing script's error
  // output is shown with the failure.
  QProcess p;
  p.start(QStringLiteral("/usr/bin/python3"), QStringList{QStringLiteral("-c"), script} + args);
  EXPECT_TRUE(p.waitForFinished(dz::test::kPatienceMs));
  EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
  return QString::fromUtf8(p.readAllStandardOutput());
}

// The QVariant members can hold a null. An invalid date and an empty "uwagi" are also stored as
// nulls by Add, while an empty name stays an empty text.
struct Row {
  const char *nazwa;
  QVariant kwota; // units of 1/10000
  QDate data;
  QVariant aktywny;
  const char *uwagi;
  QVariant ilosc;
};

class ListExportTest : public ::testing::Test {
protected:
  // The database and the exports get separate folders, so a listing of "out" shows nothing but
  // what the exports left there. The three rows cover ordinary values with quotes and a two-line
  // memo, negative numbers, and nulls.
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(QDir(dir.path()).mkpath(u("db")));
    ASSERT_TRUE(QDir(dir.path()).mkpath(u("out")));
    db = std::make_unique<Database>(dir.filePath(u("db")));
    TableDef def;
    def.name = QStringLiteral("PROBA.DB");
    def.fields = {{u("Nazwa odbiorcy 1"), FieldType::Alpha, 12},
                  {u("Kwota"), FieldType::Money},
                  {u("Data"), FieldType::Date},
                  {u("Aktywny"), FieldType::Logical},
                  {u("Uwagi"), FieldType::Memo},
                  {u("Ilość"), FieldType::Short}};
    db->createTable(def);
    table = std::make_unique<Dataset>(db.get());
    table->setTableName(def.name);
    table->open();
    Add({"Żółć \"ABC\"", qint64(12345000), QDate(2011, 3, 5), true, "linia 1\r\nlinia 2", 7});
    Add({"Nowak", qint64(-12345000), QDate(2024, 12, 31), false, "", -3});
    Add({"", QVariant(), QDate(), QVariant(), "", QVariant()});
    // The titles differ from the field names by " t", so a header line proves that titles were
    // written. The closing 8 matches the default lengths expected in SettingsStoredPerTable.
    for (const FieldDef &f : def.fields)
      columns.push_back({f.name, f.name + u(" t"), 0, 64, 8});
  }

  void Add(const Row &r) {
    table->append();
    table->fieldByName(u("Nazwa odbiorcy 1")).setValue(u(r.nazwa));
    table->fieldByName(u("Kwota")).setValue(r.kwota);
    table->fieldByName(u("Data")).setValue(r.data.isValid() ? QVariant(r.data) : QVariant());
    table->fieldByName(u("Aktywny")).setValue(r.aktywny);
    // An empty memo is stored as null, not as an empty text.
    table->fieldByName(u("Uwagi")).setValue(*r.uwagi ? QVariant(u(r.uwagi)) : QVariant());
    table->fieldByName(u("Ilość")).setValue(r.ilosc);
    table->post();
  }

  QString Out() const { return dir.filePath(u("out")); }
  QString Target(const char *name) const { return QDir(Out()).filePath(u(name)); }
  // Hidden and system files are listed too, so that a leftover temporary file with a dotted name
  // would be noticed.
  QStringList Files() const { return QDir(Out()).entryList(QDir::Files | QDir::Hidden | QDir::System); }

  // Members are destroyed in reverse order: the dataset goes before the database it points to, and
  // the folder is removed last. Keep this order.
  QTemporaryDir dir;
  std::unique_ptr<Database> db;
  std::unique_ptr<Dataset> table;
  std::vector<ListColumn> columns;
};

TEST_F(ListExportTest, ValueTexts) {
  struct Case {
    int row;
    const char *field;
    const char *text;
  };
  // Rows are counted from 1. The third row shows how nulls differ by field: an amount becomes
  // "0,00", while a date, a memo and a short number become an empty text.
  const Case cases[] = {
      {1, "Kwota", "1234,50"}, {2, "Kwota", "-1234,50"},
      {3, "Kwota", "0,00"},    {1, "Data", "05-03-2011"},
      {3, "Data", ""},         {1, "Aktywny", "True"},
      {2, "Aktywny", "False"}, {1, "Uwagi", "linia 1 linia 2"},
      {3, "Uwagi", ""},        {1, "Nazwa odbiorcy 1", "Żółć \"ABC\""},
      {2, "Ilość", "-3"},      {3, "Ilość", ""},
  };
  for (const Case &c : cases) {
    table->setRecNo(c.row);
    EXPECT_EQ(TextExportValue(table->fieldByName(u(c.field))), u(c.text)) << c.row << " " << c.field;
  }
}

TEST_F(ListExportTest, LinesOfBothKinds) {
  TextExportOptions variable;
  // A delimiter inside a value is doubled, and an empty value still gets its pair of delimiters.
  EXPECT_EQ(TextExportLine({u("Firma \"ABC\""), u(""), u("x")}, variable),
            u("\"Firma \"\"ABC\"\"\",\"\",\"x\""));
  // With tab set, the tab is written in place of the separator, which still holds its default
  // here.
  variable.tab = true;
  variable.delimiter = u("'");
  EXPECT_EQ(TextExportLine({u("a'b"), u("c")}, variable), u("'a''b'\t'c'"));
  variable.tab = false;
  variable.delimiter.clear();
  variable.separator = u(";");
  EXPECT_EQ(TextExportLine({u("a\"b"), u("c")}, variable), u("a\"b;c")); // nothing to double
  TextExportOptions fixed;
  fixed.fixed = true;
  // Lengths count characters, not bytes: "Żółtko" is cut to "Żół", "ab" is filled with three
  // blanks up to 5, and a length of 0 leaves the column out altogether.
  fixed.lengths = {3, 5, 0};
  EXPECT_EQ(TextExportLine({u("Żółtko"), u("ab"), u("zz")}, fixed), u("Żółab   "));
}

TEST_F(ListExportTest, TextFileBytes) {
  // Placed on the middle row beforehand, so that an export that leaves the dataset at the end or
  // the beginning is caught by the recNo check below.
  table->setRecNo(2);
  const QString path = Target("PROBA.TXT");
  ExportTextFile(*table, columns, {}, path);
  const QByteArray expected =
      ToCp1250(u("\"Nazwa odbiorcy 1 t\",\"Kwota t\",\"Data t\",\"Aktywny t\",\"Uwagi t\",\"Ilość t\"\r\n"
                 "\"Żółć \"\"ABC\"\"\",\"1234,50\",\"05-03-2011\",\"True\",\"linia 1 linia 2\",\"7\"\r\n"
                 "\"Nowak\",\"-1234,50\",\"31-12-2024\",\"False\",\"\",\"-3\"\r\n"
                 "\"\",\"0,00\",\"\",\"\",\"\",\"\"\r\n"));
  EXPECT_EQ(ReadAll(path), expected);
  EXPECT_EQ(table->recNo(), 2); // the window keeps its row

  TextExportOptions fixed;
  fixed.fixed = true;
  fixed.headers = false;
  // The widths add up to 36 characters a line. In the first row "1234,50" gets two blanks, "True"
  // gets one, and the memo "linia 1 linia 2" is cut to "linia " with its blank. Numbers stand on
  // the left as well.
  fixed.lengths = {4, 9, 10, 5, 6, 2};
  ExportTextFile(*table, columns, fixed, path);
  // The null row still fills the whole width: 4 blanks, "0,00" filled up to 9, then 23 blanks for
  // the four remaining columns.
  const QString blankRow = u("    ") + u("0,00").leftJustified(9) + QString(10 + 5 + 6 + 2, QLatin1Char(' '));
  EXPECT_EQ(ReadAll(path), ToCp1250(u("Żółć1234,50  05-03-2011True linia 7 \r\n"
                                      "Nowa-1234,50 31-12-2024False      -3\r\n") +
                                    blankRow + u("\r\n")));
  // The second export replaced the first under the same name, and no temporary file stays beside
  // it.
  EXPECT_EQ(Files(), QStringList{u("PROBA.TXT")});
}

TEST_F(ListExportTest, MultiCashLines) {
  // The number and the table name have to agree, and the case of the name does not matter: 2 goes
  // with the banks and 3 with the contractors, while a mismatched pair gives 0.
  EXPECT_EQ(MultiCashKind(2, u("Bank.db")), 2);
  EXPECT_EQ(MultiCashKind(3, u("KONTRAH.DB")), 3);
  EXPECT_EQ(MultiCashKind(2, u("KONTRAH.DB")), 0);
  EXPECT_EQ(MultiCashKind(3, u("NPrzelew.DB")), 0);

  TableDef banks{
      u("BANK.DB"), {{u("Nr banku"), FieldType::Alpha, 20}, {u("Nazwa"), FieldType::Alpha, 40}}, {}};
  TableDef contractors{u("KONTRAH.DB"),
                       {{u("Skrot"), FieldType::Alpha, 20},
                        {u("Dane"), FieldType::Memo},
                        {u("BankNr"), FieldType::Alpha, 20},
                        {u("BankKonto"), FieldType::Alpha, 40},
                        {u("BankNazwa"), FieldType::Alpha, 40}},
                       {}};
  db->createTable(banks);
  db->createTable(contractors);
  Dataset b(db.get()), k(db.get());
  b.setTableName(banks.name);
  b.open();
  b.append();
  // The stored dash must not reach the file, where the number is expected as 10901522.
  b.fieldByName(u("Nr banku")).setValue(u("10901522-"));
  b.fieldByName(u("Nazwa")).setValue(u("Bank Zachodni \"WBK\""));
  b.post();
  k.setTableName(contractors.name);
  k.open();
  k.append();
  k.fieldByName(u("Skrot")).setValue(u("ŻUK"));
  k.fieldByName(u("Dane")).setValue(u("Żuk \"Sp\"\r\nul. Długa 5\r\n00-950 Warszawa"));
  k.fieldByName(u("BankNr")).setValue(u("109015220"));
  // A full 26-digit number: dropping the 2 check digits and the 8 digits of the bank leaves
  // 0000000012345678. The bank number above has nine digits, and its first 8 are expected in the
  // file.
  k.fieldByName(u("BankKonto")).setValue(u("12 1090 1522 0000 0000 1234 5678"));
  k.fieldByName(u("BankNazwa")).setValue(u("BZ WBK"));
  k.post();
  // The account beside its bank number, from the older layout and from an imported NRB too.
  const struct {
    // Both accounts contain the bank number 10501445. The older form loses it with its dash and
    // leaves "1699986-128"; the imported form loses its first ten digits and leaves
    // "0000999900001234".
    const char *skrot, *bankNr, *konto;
  } more[] = {{"STARY", "10501445", "10501445-1699986-128"},
              {"IMPORT", "10501445", "19105014450000999900001234"}};
  for (const auto &m : more) {
    k.append();
    k.fieldByName(u("Skrot")).setValue(u(m.skrot));
    k.fieldByName(u("BankNr")).setValue(u(m.bankNr));
    k.fieldByName(u("BankKonto")).setValue(u(m.konto));
    k.post();
  }

  TextExportOptions o; // headers asked for, yet a MultiCash file has none
  o.multiCash = 2;
  // The column passed in does not shape the line: the bank number and the closing "Nie" are
  // written although only "Nazwa" is asked for. Parts are split by tabs, and quotes in the name
  // stay as they are.
  ExportTextFile(b, {{u("Nazwa"), u("Nazwa")}}, o, Target("BANK.TXT"));
  EXPECT_EQ(ReadAll(Target("BANK.TXT")), ToCp1250(u("10901522\tBank Zachodni \"WBK\"\tNie\r\n")));
  o.multiCash = 3;
  ExportTextFile(k, {{u("Skrot"), u("Skrot")}}, o, Target("KONTRAH.TXT"));
  // The memo is spread over four quoted parts, one per line, with empty ones for lines it lacks; a
  // null memo gives four empty parts. Quotes inside a part are not doubled, and the bank number
  // stands without quotes.
  EXPECT_EQ(ReadAll(Target("KONTRAH.TXT")),
            ToCp1250(u("\"ŻUK\",\"Żuk \"Sp\"\",\"ul. Długa 5\",\"00-950 Warszawa\",\"\",10901522,"
                       "\"0000000012345678\",\"BZ WBK\"\r\n"
                       "\"STARY\",\"\",\"\",\"\",\"\",10501445,\"1699986-128\",\"\"\r\n"
                       "\"IMPORT\",\"\",\"\",\"\",\"\",10501445,\"0000999900001234\",\"\"\r\n")));
}

TEST_F(ListExportTest, SettingsStoredPerTable) {
  // Program variables are shared by the whole process, so they are reset before MainDir is pointed
  // at the temporary folder. The BIN folder has to exist before the user's files are opened, as
  // user3.ini is written there.
  ResetProgramVars();
  Vars().MainDir = dir.path();
  ASSERT_TRUE(QDir(dir.path()).mkdir(u("BIN")));
  Settings settings;
  settings.OpenUserFiles(3);
  // Nothing is stored yet, so this reads the defaults: no file name, variable lines with a comma
  // and quotes, headers on, and a length of 8 for the six columns.
  TextExportSettings s = ReadTextExportSettings(settings, u("KONTRAH.DB"), columns);
  EXPECT_TRUE(s.fileName.isEmpty());
  EXPECT_FALSE(s.options.fixed);
  EXPECT_EQ(s.options.separator, u(","));
  EXPECT_EQ(s.options.delimiter, u("\""));
  EXPECT_FALSE(s.options.tab);
  EXPECT_TRUE(s.options.headers);
  EXPECT_EQ(s.options.lengths, QList<int>(6, 8));

  s.fileName = u("/x/K.TXT");
  s.options.fixed = true;
  s.options.separator = u(";");
  s.options.tab = true;
  s.options.headers = false;
  // Index 1 is the "Kwota" column, and its length is looked for below as "Pole_Kwota=15", so
  // lengths are kept under the field's name. The delimiter is left unchanged to see that it
  // survives the round trip.
  s.options.lengths[1] = 15;
  WriteTextExportSettings(settings, u("KONTRAH.DB"), columns, s);
  const TextExportSettings back = ReadTextExportSettings(settings, u("KONTRAH.DB"), columns);
  EXPECT_EQ(back.fileName, s.fileName);
  EXPECT_TRUE(back.options.fixed);
  EXPECT_EQ(back.options.separator, u(";"));
  EXPECT_EQ(back.options.delimiter, u("\""));
  EXPECT_TRUE(back.options.tab);
  EXPECT_FALSE(back.options.headers);
  EXPECT_EQ(back.options.lengths, s.options.lengths);
  // The file is read from disk while the settings are still open, so the values must have been
  // written out by now and not first at closing.
  const QString ini = QString::fromLatin1(ReadAll(dir.filePath(u("BIN/user3.ini"))));
  EXPECT_TRUE(ini.contains(u("[KONTRAH.DB_ExportTXT]"))) << ini.toStdString();
  for (const char *key :
       {"Filename=", "Kind=0", "Separator=;", "Delimiter=\"", "Tab=", "Headers=", "Pole_Kwota=15"})
    EXPECT_TRUE(ini.contains(u(key))) << key;
  settings.CloseUserFiles();

  // The table's name is put in capitals with its extension replaced, and an export without a table
  // is called ZESTAW. The settings section, checked last, keeps the name's own case and extension.
  EXPECT_EQ(DefaultExportFileName(u("/baza"), u("NPrzelew.DB"), u(".TXT")), u("/baza/NPRZELEW.TXT"));
  EXPECT_EQ(DefaultExportFileName(u("/baza"), QString(), u(".DBF")), u("/baza/ZESTAW.DBF"));
  EXPECT_EQ(TextExportSection(u("NPrzelew.DB")), u("NPrzelew.DB_ExportTXT"));
}

TEST_F(ListExportTest, DbfNames) {
  // Names are put in capitals, Polish letters lose their marks, other characters become "_", and
  // ten characters are kept. The three "Nazwa odbiorcy" fields would all become NAZWA_ODBI, so the
  // later two give up their last character for a 2 and a 3.
  EXPECT_EQ(
      DbfFieldNames({u("Nazwa odbiorcy 1"), u("Nazwa odbiorcy 2"), u("Tytułem 1"), u("Lp."), u("Ilość"),
                     u("Nazwa odbiorcy 3")}),
      (QStringList{u("NAZWA_ODBI"), u("NAZWA_ODB2"), u("TYTULEM_1"), u("LP_"), u("ILOSC"), u("NAZWA_ODB3")}));
}

TEST_F(ListExportTest, DbfTableReadBack) {
  // A longer memo is cut to the text field's 254 characters.
  table->first();
  table->edit();
  table->fieldByName(u("Uwagi")).setValue(QString(300, QLatin1Char('m')));
  table->post();
  const QString path = Target("PROBA.DBF");
  // An older file already stands under the name, so the export is also seen to replace existing
  // content.
  WriteAll(path, "stary plik");
  ExportDbfFile(*table, columns, path);

  const DbfTable t = DbfTable::Open(path);
  // Byte 29 of a dBASE header is the language mark, and 0xC8 names Windows code page 1250. Readers
  // that trust the header need it to decode Polish letters.
  EXPECT_EQ(static_cast<unsigned char>(ReadAll(path)[29]), 0xC8);
  ASSERT_EQ(t.fields().size(), 6);
  // The name keeps its 12 characters, and amounts get four decimals so that the full 1/10000 units
  // fit. The memo becomes a plain text field of 254 characters, which is why no memo file is
  // expected further down.
  const char *const expected[] = {"NAZWA_ODBI C 12 0", "KWOTA N 20 4",  "DATA D 8 0",
                                  "AKTYWNY L 1 0",     "UWAGI C 254 0", "ILOSC N 6 0"};
  for (int i = 0; i < 6; ++i) {
    const DbfFieldDef &f = t.fields()[i];
    EXPECT_EQ(QStringLiteral("%1 %2 %3 %4").arg(f.name).arg(QChar(f.type)).arg(f.length).arg(f.decimals),
              u(expected[i]));
  }
  EXPECT_EQ(t.recordCount(), 3);
  EXPECT_FALSE(t.hasMemoFile());

  const QString script = u(R"(
import dbfread, sys, json
t = dbfread.DBF(sys.argv[1], encoding='cp1250')
out = [[f.name, f.type, f.length, f.decimal_count] for f in t.fields]
for r in t:
    out.append([None if v is None else str(v) for v in r.values()])
print(json.dumps(out, ensure_ascii=False))
)");
  const QString read = Python(script, {path}).trimmed();
  // An independent reader confirms the bytes. Blank number, date and logical fields come back as
  // null, while blank text comes back as "". The missing amount is therefore a real null here,
  // unlike the "0,00" of the text export.
  EXPECT_EQ(read, u("[[\"NAZWA_ODBI\", \"C\", 12, 0], [\"KWOTA\", \"N\", 20, 4], [\"DATA\", \"D\", 8, 0], "
                    "[\"AKTYWNY\", \"L\", 1, 0], [\"UWAGI\", \"C\", 254, 0], [\"ILOSC\", \"N\", 6, 0], "
                    "[\"Żółć \\\"ABC\\\"\", \"1234.5\", \"2011-03-05\", \"True\", \"") +
                      QString(254, QLatin1Char('m')) +
                      u("\", \"7\"], [\"Nowak\", \"-1234.5\", \"2024-12-31\", \"False\", \"\", \"-3\"], "
                        "[\"\", null, null, null, \"\", null]]"));
  EXPECT_EQ(Files(), QStringList{u("PROBA.DBF")});
}

// A table of many pieces of the file, its records straddling the pieces' ends: each record reads
// back whole and in its place, and the file holds nothing more.
TEST(DbfWriting, RecordsAcrossThePiecesOfTheFileReadBackInPlace) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString path = dir.filePath(u("DUZA.DBF"));
  const QList<DbfFieldDef> fields = {{u("NAZWA"), 'C', 37}, {u("NR"), 'N', 9}};
  // Multiplying by 7919 modulo the prime 100003 gives a different number for each of the 5000
  // records and scatters them, so a record written in the wrong place cannot pass for its
  // neighbour. Record 1, for example, is "rekord 7919".
  auto name = [](int n) { return QByteArray("rekord ") + QByteArray::number(n * 7919 % 100003); };
  const int records = 5000;
  int next = 0;
  // The writer asks for one record after another until the callback answers false, and is never
  // told the number of records beforehand. The count in the header is checked after reading back.
  DbfTable::Write(path, fields, [&](QList<QByteArray> &record) {
    if (next == records)
      return false;
    record = {name(next), QByteArray::number(next)};
    ++next;
    return true;
  });
  const DbfTable t = DbfTable::Open(path);
  ASSERT_EQ(t.recordCount(), records);
  // The header takes 32 bytes, two field descriptions 32 each, and the closing mark 1. A record is
  // a deletion flag plus 37 and 9, so 47 bytes, and one end mark closes the file: 97 + 235000 + 1
  // = 235098.
  EXPECT_EQ(QFileInfo(path).size(), 32 + 32 * 2 + 1 + qint64(records) * 47 + 1);
  for (int n = 0; n < records; ++n) {
    // Text is filled with blanks on the right and numbers on the left, which matters when raw
    // values are compared.
    ASSERT_EQ(t.rawValue(n, 0), name(n).leftJustified(37, ' ')) << n;
    ASSERT_EQ(t.rawValue(n, 1), QByteArray::number(n).rightJustified(9, ' ')) << n;
  }
}

TEST_F(ListExportTest, HtmlPageReadBack) {
  // The page is parsed as a browser would do it, and non-breaking spaces are turned into blanks.
  // That is why the thousands in "1 234,50" and the ends of plain cells appear as ordinary blanks
  // below.
  const QString script = u(R"(
import html5lib, sys, json
doc = html5lib.parse(open(sys.argv[1], 'rb').read(), namespaceHTMLElements=False, transport_encoding='cp1250')
rows = [[''.join(td.itertext()).replace('\xa0', ' ') for td in tr.findall('td')] for tr in doc.iter('tr')]
print(json.dumps(rows, ensure_ascii=False))
)");
  columns[4].width = 0; // a hidden column is no cell of the page
  // A column that is no field of the table: its cells are expected to count the rows 1, 2, 3.
  columns.push_back({u("Lp."), u("Lp."), 1, 20});
  for (bool styled : {true, false}) {
    const QString path = Target("PROBA.HTM");
    HtmlExportOptions o;
    o.styled = styled;
    ExportHtmlFile(*table, columns, path, o);
    const QString read = Python(script, {path}).trimmed();
    // A plain page ends each data cell with a non-breaking space, which the script makes a blank;
    // a styled page does not. Title cells have no such ending in either page.
    const QString end = styled ? u("") : u(" ");
    QString expected =
        u("[[\"Nazwa odbiorcy 1 t\", \"Kwota t\", \"Data t\", \"Aktywny t\", \"Ilość t\", \"Lp.\"], ");
    expected +=
        u("[\"Żółć \\\"ABC\\\"%1\", \"1 234,50%1\", \"05-03-2011%1\", \"X%1\", \"7%1\", \"1%1\"], ").arg(end);
    // A false and a null logical both show as two blanks, and a true one as "X".
    expected += u("[\"Nowak%1\", \"-1 234,50%1\", \"31-12-2024%1\", \"  %1\", \"-3%1\", \"2%1\"], ").arg(end);
    expected += u("[\"%1\", \"0,00%1\", \"%1\", \"  %1\", \"%1\", \"3%1\"]").arg(end);
    // The styled page closes with one more table row that holds a single empty cell.
    expected += styled ? u(", [\"\"]]") : u("]");
    EXPECT_EQ(read, expected) << styled;
    const QByteArray bytes = ReadAll(path);
    EXPECT_EQ(bytes.contains("<STYLE"), styled);
    EXPECT_TRUE(bytes.contains(ToCp1250(u("Żółć &quot;ABC&quot;"))));
  }
}

// A table of a name of `nameSize` characters, a memo and a counter, for texts of odd characters.
TableDef MakeCharsTable(Database &db, int nameSize) {
  TableDef def;
  def.name = u("ZNAKI.DB");
  def.fields = {
      {u("Nazwa"), FieldType::Alpha, nameSize}, {u("Uwagi"), FieldType::Memo}, {u("Nr"), FieldType::AutoInc}};
  def.indexes = {{QString(), {u("Nr")}, true, false, false, true}};
  db.createTable(def);
  return def;
}

// The table's rows through `filter`, each kind exported through the one statement, then through
// the walk (a filter the statement cannot see): both files hold the fields' own texts, and both
// ways make the same HTML pages. The statement's files are given back.
std::vector<QByteArray> ExportBothWays(Database &db, const TableDef &def, const QString &filter,
                                       std::span<const TextExportOptions> kinds, const QString &path) {
  // The kinds passed in must keep headers on, because the expected text built below always starts
  // with the header line.
  Dataset table(&db);
  table.setTableName(def.name);
  // This filter is one that SQL can express, so the export may still read everything with one
  // statement.
  table.setFilter(filter);
  table.setFiltered(true);
  table.open();
  std::vector<ListColumn> columns;
  for (const FieldDef &f : def.fields)
    columns.push_back({f.name, f.name, 0, 64, 6});
  std::vector<QByteArray> byStatement;
  // The HTML page, plain and styled, the same both ways too.
  auto html = [&](bool styled) {
    HtmlExportOptions o;
    o.styled = styled;
    ExportHtmlFile(table, columns, path, o);
    return ReadAll(path);
  };
  // Without this check the function could compare the walk with itself and prove nothing.
  EXPECT_TRUE(ExportReadsOneStatement(table, columns));
  for (const TextExportOptions &o : kinds) {
    ExportTextFile(table, columns, o, path);
    byStatement.push_back(ReadAll(path));
  }
  // Both pages have to be made before the record filter is set, while the exports still read by
  // the statement.
  const QByteArray pages[] = {html(false), html(true)};
  // The filter accepts every record, so the rows stay the same and only the way of reading them
  // changes.
  table.onFilterRecord = [](Dataset &) { return true; };
  EXPECT_FALSE(ExportReadsOneStatement(table, columns));
  EXPECT_EQ(html(false), pages[0]);
  EXPECT_EQ(html(true), pages[1]);
  for (size_t i = 0; i < kinds.size(); ++i) {
    ExportTextFile(table, columns, kinds[i], path);
    EXPECT_EQ(ReadAll(path), byStatement[i]) << i;
    // A third version is put together from the fields themselves. It catches an error that both
    // ways of reading share, which comparing the two files alone would miss.
    QByteArray expected = ToCp1250(TextExportLine({u("Nazwa"), u("Uwagi"), u("Nr")}, kinds[i]) + u("\r\n"));
    for (table.first(); !table.eof(); table.next()) {
      QStringList values;
      for (const FieldDef &f : def.fields)
        values << TextExportValue(table.fieldByName(f.name));
      expected += ToCp1250(TextExportLine(values, kinds[i]) + u("\r\n"));
    }
    EXPECT_EQ(byStatement[i], expected) << i;
  }
  return byStatement;
}

// Texts and memos of odd characters in the HTML page, read by one statement and by the walk: each
// cell holds the field's text escaped, its breaks made "<BR>" (a styled text's CR LF pairs; a memo
// cut at its end mark, its LFs dropped, each CR and \x01 a break unless it is plain on one line),
// and characters code page 1250 lacks made "?".
TEST(ListExportPaths, HtmlCellsOfOddTextsAreTheFieldsTextsEscaped) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  Database db(dir.path());
  const TableDef def = MakeCharsTable(db, 40);
  // The first text of a pair is the name and the second the memo. The first memo mixes all the
  // kinds of break and has an end mark: it should read x, y, z and "wq" with "<BR>" between them,
  // and "<reszta>" after the mark must not appear.
  const QString texts[][2] = {
      {u("a<b>&\"c\"\r\nd\re\r\r\nf"), QString(u("x\x01y\r\nz\rw\nq") + QChar(0) + u("<reszta>"))},
      {u("Zażółć ☃ \U0001D11E & ąę"), u("jedna\x01linia")},
      {u("Kowalski"), u("Łódź & <Kraków>\r\n")},
      {u("\"\""), u("\r\n\"x\"")},
  };
  int nr = 0;
  for (const auto &t : texts)
    db.exec(u("INSERT INTO \"ZNAKI.DB\" (\"Nazwa\", \"Uwagi\", \"Nr\") VALUES (?,?,?)"), {t[0], t[1], ++nr});
  Dataset table(&db);
  table.setTableName(def.name);
  // The filter uses a field that is not among the exported columns, and it lets all four rows
  // through.
  table.setFilter(u("[Nr] <> 99"));
  table.setFiltered(true);
  table.open();
  const std::vector<ListColumn> columns = {{u("Nazwa"), u("Nazwa"), 0, 64, 6},
                                           {u("Uwagi"), u("Uwagi"), 0, 64, 6}};
  const QString path = dir.filePath(u("WYNIK.HTM"));
  for (const bool walk : {false, true}) {
    if (walk)
      table.onFilterRecord = [](Dataset &) { return true; };
    // Ties each pass to the way of reading it is meant to test; the loop would otherwise quietly
    // run the same one twice.
    ASSERT_EQ(ExportReadsOneStatement(table, columns), !walk);
    for (const bool styled : {false, true}) {
      HtmlExportOptions o;
      o.styled = styled;
      ExportHtmlFile(table, columns, path, o);
      const QByteArray page = ReadAll(path);
      const QString close = styled ? u("</TD>\r\n") : u("&nbsp;</TD>\r\n");
      for (const auto &t : texts) {
        QString name = t[0].toHtmlEscaped();
        // Only whole CR LF pairs become "<BR>", and only in the styled page. In the first name the
        // lone CR after "d" stays, and of the "\r\r\n" after "e" the first CR stays as well.
        if (styled)
          name.replace(u("\r\n"), u("<BR>"));
        // A memo with no break, no end mark and nothing to escape is written as it stands.
        // "jedna\x01linia" is such a memo: its \x01 stays in the cell and does not become "<BR>".
        const bool plainMemo = !t[1].contains(QChar(0)) && !t[1].contains(QLatin1Char('\r')) &&
                               !t[1].contains(QLatin1Char('\n')) && t[1].toHtmlEscaped() == t[1];
        const QString memo =
            plainMemo ? t[1]
                      : MemoFieldToString(t[1], true, u("\x01")).toHtmlEscaped().replace(QChar(1), u("<BR>"));
        // The cell is searched for from its opening tag to its closing one, so extra or missing
        // text at either end of the value fails the test.
        const QString nameCell = (styled ? u("<TD class=\"stylLBR\" ALIGN=LEFT>") : u("<TD>")) + name + close;
        const QString memoCell = (styled ? u("<TD class=\"stylBR\" ALIGN=LEFT>") : u("<TD>")) + memo + close;
        EXPECT_TRUE(page.contains(ToCp1250(nameCell))) << walk << styled << nameCell.toStdString();
        EXPECT_TRUE(page.contains(ToCp1250(memoCell))) << walk << styled << memoCell.toStdString();
      }
    }
  }
}

TEST_F(ListExportTest, FailuresLeaveThePreviousFile) {
  const QByteArray before = "poprzedni eksport\r\n";
  for (const char *name : {"PROBA.TXT", "PROBA.DBF", "PROBA.HTM"})
    WriteAll(Target(name), before);
  // The last row is made current so that the check after the broken exports can tell whether the
  // position was restored.
  table->setRecNo(3);
  // Break after the second of three rows.
  auto stop = [](int percent) { return percent < 67; };
  // An export that ends without an error gives an empty text here, so failing to stop shows up as
  // a wrong message.
  auto message = [](const std::function<void()> &run) {
    try {
      run();
    } catch (const Error &e) {
      return e.text();
    }
    return QString();
  };
  EXPECT_EQ(message([&] { ExportTextFile(*table, columns, {}, Target("PROBA.TXT"), stop); }),
            ExportBreakText());
  EXPECT_EQ(message([&] { ExportDbfFile(*table, columns, Target("PROBA.DBF"), stop); }), ExportBreakText());
  EXPECT_EQ(message([&] { ExportHtmlFile(*table, columns, Target("PROBA.HTM"), {}, stop); }),
            ExportBreakText());
  // An export left by an exception must still put the dataset back: the same row current and its
  // controls enabled, or the window would stop following it.
  EXPECT_EQ(table->recNo(), 3);
  EXPECT_FALSE(table->controlsDisabled());

  {
    // The lock covers just this block. Inside it the exports must fail with an error that names
    // the file.
    ReadOnlyFolder locked(Out());
    for (const char *name : {"PROBA.TXT", "PROBA.DBF", "PROBA.HTM"}) {
      const QString path = Target(name);
      const QString text = message([&] {
        if (QString(name).endsWith(u("TXT")))
          ExportTextFile(*table, columns, {}, path);
        else if (QString(name).endsWith(u("DBF")))
          ExportDbfFile(*table, columns, path);
        else
          ExportHtmlFile(*table, columns, path, {});
      });
      EXPECT_TRUE(text.startsWith(u("Błąd zapisu pliku ")) && text.contains(name)) << text.toStdString();
    }
  }
  for (const char *name : {"PROBA.TXT", "PROBA.DBF", "PROBA.HTM"})
    EXPECT_EQ(ReadAll(Target(name)), before) << name;
  // The listing must hold exactly the three old files, so neither failure left a temporary file
  // behind.
  QStringList left = Files();
  left.sort();
  EXPECT_EQ(left, (QStringList{u("PROBA.DBF"), u("PROBA.HTM"), u("PROBA.TXT")}));
}

// The rows read by one statement over the view and by the dataset's walk give the same bytes in
// every format: every kind of field, Polish letters, nulls, empty texts, memos of several lines,
// values stored in an unusual form, an index in descending order and a filter.
TEST(ListExportPaths, OneStatementAndWalkWriteTheSameBytes) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  Database db(dir.path());
  TableDef def;
  def.name = u("WSZYSTKO.DB");
  def.fields = {{u("Nazwa"), FieldType::Alpha, 30},  {u("Krótka"), FieldType::Short},
                {u("Liczba"), FieldType::Long},      {u("Ułamek"), FieldType::Number},
                {u("Kwota"), FieldType::Money},      {u("Tak"), FieldType::Logical},
                {u("Data"), FieldType::Date},        {u("Czas"), FieldType::Time},
                {u("Chwila"), FieldType::Timestamp}, {u("Uwagi"), FieldType::Memo},
                {u("Opis"), FieldType::FmtMemo},     {u("Nr"), FieldType::AutoInc}};
  def.indexes = {{QString(), {u("Nr")}, true, false, false, true},
                 {u("PoNazwie"), {u("Nazwa")}, false, true, true, false}};
  db.createTable(def);
  const QVariant null;
  // The fourth row holds values in forms the fields would not store themselves: a number in a text
  // field, the text "12" in a short number, 5 as a logical and 30 February as a date. Both ways of
  // reading must show them alike.
  const QVariantList rows[] = {
      {u("Żółć \"ABC\" <b>&"), 7, 123456, 1.5, qint64(12345678), 1, u("2011-03-05"), u("08:30:00.000"),
       u("2011-03-05 08:30:15.000"), u("linia 1\r\nlinia 2"), u("Ąę <i>\r\n\"x\""), 1},
      {null, null, null, null, null, null, null, null, null, null, null, 2},
      {u("Nowak, \"Jan\" O'Brien"), -3, -7, -0.25, qint64(-50), 0, u("0999-05-01"), null, null, u(""),
       u("jedna"), 3},
      {qint64(42), u("12"), 2147483647, 98765.4321, qint64(123456789012345), 5, u("2011-02-30"),
       u("23:59:59.999"), u("1999-12-31 23:59:59.000"), u("a\r\n\r\nb"), null, 4},
      {u("Łódź\tkoniec'"), 0, 0, 0.0, qint64(5000), 0, u("2024-12-31"), null, null, u("<&>"), u(""), 5},
      {u(""), 1, 1, 1e-7, qint64(-9999), 1, u("2000-01-01"), null, null, null, null, 6},
      {u("Kowalski 7"), 2, 9, 2.0, qint64(-10000), 0, u("2012-02-29"), null, null, u("a\nb"), u("plain"), 7},
  };
  QStringList names, sqlNames;
  for (const FieldDef &f : def.fields) {
    names << f.name;
    sqlNames << QuoteIdentifier(f.name);
  }
  // Inserted with plain SQL and not through a Dataset, so the odd values reach the table without
  // passing through its fields.
  for (const QVariantList &r : rows)
    db.exec(u("INSERT INTO \"WSZYSTKO.DB\" (") + sqlNames.join(u(", ")) +
                u(") VALUES (?,?,?,?,?,?,?,?,?,?,?,?)"),
            r);

  Dataset table(&db);
  table.setTableName(def.name);
  table.setIndexName(u("PoNazwie"));
  // Leaves out the row with Nr 6, so six of the seven rows are exported.
  table.setFilter(u("[Nr] <> 6"));
  table.setFiltered(true);
  table.open();
  std::vector<ListColumn> columns;
  for (const FieldDef &f : def.fields)
    columns.push_back({f.name, f.name, 0, 64, 6});

  TextExportOptions fixed;
  fixed.fixed = true;
  for (int i = 0; i < 12; ++i)
    fixed.lengths << 6;
  TextExportOptions quoted;
  quoted.tab = true;
  quoted.delimiter = u("'");
  HtmlExportOptions plain;
  plain.styled = false;
  const std::vector<std::function<void(const QString &)>> exports = {
      [&](const QString &path) { ExportTextFile(table, columns, {}, path); },
      [&](const QString &path) { ExportTextFile(table, columns, fixed, path); },
      [&](const QString &path) { ExportTextFile(table, columns, quoted, path); },
      [&](const QString &path) { ExportDbfFile(table, columns, path); },
      [&](const QString &path) { ExportHtmlFile(table, columns, path, {}); },
      [&](const QString &path) { ExportHtmlFile(table, columns, path, plain); },
  };
  const QString path = dir.filePath(u("WYNIK"));
  ASSERT_TRUE(ExportReadsOneStatement(table, columns));
  // The files are collected here, before the record filter is set below. Moving that filter up
  // would make both rounds use the walk.
  std::vector<QByteArray> byStatement;
  for (const auto &e : exports) {
    e(path);
    byStatement.push_back(ReadAll(path));
  }
  // A record filter SQL cannot see (though it takes every row) sends the exports through the walk.
  table.onFilterRecord = [](Dataset &) { return true; };
  ASSERT_FALSE(ExportReadsOneStatement(table, columns));
  for (size_t i = 0; i < exports.size(); ++i) {
    exports[i](path);
    EXPECT_EQ(ReadAll(path), byStatement[i]) << i;
  }
  // Each value as the fields themselves give it: the memo's lines joined, the amount to the grosz,
  // any other field its display text.
  QByteArray expected = ToCp1250(TextExportLine(names, {}) + u("\r\n"));
  for (table.first(); !table.eof(); table.next()) {
    QStringList values;
    for (const FieldDef &f : def.fields) {
      const Field &field = table.fieldByName(f.name);
      // A null amount counts as zero and gives "0,00". Otherwise the 1/10000 units are rounded to
      // two decimals: 12345678 units are 1234.5678 and become "1234,57".
      values << (f.type == FieldType::Memo || f.type == FieldType::FmtMemo
                     ? MemoFieldToString(field.asString(), true, u(" "))
                 : f.type == FieldType::Money
                     ? Money::FromUnits(field.isNull() ? 0 : field.asMoneyUnits()).Format(2, QLatin1Char(','))
                     : field.displayText());
    }
    expected += ToCp1250(TextExportLine(values, {}) + u("\r\n"));
  }
  EXPECT_EQ(byStatement[0], expected);
  // Six rows past the filter, the header line first.
  EXPECT_EQ(byStatement[0].count("\r\n"), 7);
  EXPECT_TRUE(byStatement[0].startsWith("\"Nazwa\""));
  EXPECT_TRUE(
      byStatement[0].contains(ToCp1250(u("\r\n\"Żółć \"\"ABC\"\" <b>&\",\"7\",\"123456\",\"1.5\",\"1234,57\","
                                         "\"True\",\"05-03-2011\",\"08:30:00\",\"05-03-2011 08:30:15\","
                                         "\"linia 1 linia 2\",\"Ąę <i> \"\"x\"\"\",\"1\"\r\n"))));
}

// Characters code page 1250 lacks (one beyond the 16-bit range among them), a memo's end mark and
// stored bytes that are not well-formed UTF-8: the text file read by one statement holds what the
// fields' own texts give, as the walk writes them, fixed lengths cutting in the same place.
TEST(ListExportPaths, TextBytesOfUnusualCharactersMatchTheFieldsTexts) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  Database db(dir.path());
  const TableDef def = MakeCharsTable(db, 30);
  const QString insert = u("INSERT INTO \"ZNAKI.DB\" (\"Nazwa\", \"Uwagi\", \"Nr\") VALUES (?,?,?)");
  // U+1D11E takes two UTF-16 units and has no place in code page 1250, so it is expected as two
  // question marks. "reszta" stands after the memo's end mark and must be dropped.
  db.exec(insert, {u("a\U0001D11Eb \"q\""), QString(u("x\r\n\U0001D11E") + QChar(0) + u("reszta")), 1});
  db.exec(insert, {u("€ ☃ ąę ő"), u("Żółć\r\nłąka"), 2});
  // Truncated, overlong, a surrogate, a byte-order mark, a lone continuation byte.
  db.exec(u("INSERT INTO \"ZNAKI.DB\" (\"Nazwa\", \"Uwagi\", \"Nr\") VALUES "
            "(CAST(X'61C3' AS TEXT), CAST(X'C0AF0D0A' AS TEXT), 3), "
            "(CAST(X'EDA080' AS TEXT), CAST(X'EFBBBF78' AS TEXT), 4), "
            "(CAST(X'7A80' AS TEXT), NULL, 5)"));
  TextExportOptions fixed;
  fixed.fixed = true;
  // The cut counts UTF-16 units and may split a pair. From "a\U0001D11Eb" two units remain, "a"
  // and half of the character, written "a?"; from the memo "x \U0001D11E" three remain, written "x
  // ?".
  fixed.lengths = {2, 3, 2};
  TextExportOptions question;
  // The delimiter is the same character that replaces letters missing from the code page. Doubling
  // is done before the conversion, so question marks in the text are doubled while those made by
  // the conversion are not.
  question.delimiter = u("?");
  const TextExportOptions kinds[] = {{}, fixed, question};
  const std::vector<QByteArray> byStatement =
      ExportBothWays(db, def, u("[Nr] <> 99"), kinds, dir.filePath(u("WYNIK.TXT")));
  EXPECT_EQ(byStatement[0].count("\r\n"), 6);
  EXPECT_TRUE(byStatement[0].contains(ToCp1250(u("\"€ ? ąę ő\",\"Żółć łąka\",\"2\"\r\n"))));
  // Beyond the 16-bit range: two units, two question marks; the memo cut at its end mark.
  EXPECT_TRUE(
      byStatement[0].startsWith("\"Nazwa\",\"Uwagi\",\"Nr\"\r\n\"a??b \"\"q\"\"\",\"x ??\",\"1\"\r\n"))
      << byStatement[0].toStdString();
  EXPECT_TRUE(byStatement[1].contains("a?x ?1 \r\n"));
}

// Values of every length up to 60 with a delimiter, a Polish letter, a character code page 1250
// lacks, a character HTML escapes or a memo's line break at each place, over more than one buffer
// of the file: the text file and the HTML page read by one statement hold the fields' own texts, as
// the walk writes them.
TEST(ListExportPaths, TextBytesOfEveryLengthAndPlaceMatchTheFieldsTexts) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  Database db(dir.path());
  const TableDef def = MakeCharsTable(db, 80);
  const QString odd[] = {u("\""), u("ł"), u("'"), u(" "), u("€"), u("☃"), u(";"), u("<"), u("&")};
  const QString breaks[] = {u("\r\n"), u("\t"), u("ż"), u("\""), u(" "), u("x"), u(">"), u("\x01")};
  {
    Database::Transaction tr(db);
    Statement insert = db.prepare(u("INSERT INTO \"ZNAKI.DB\" (\"Nazwa\", \"Uwagi\", \"Nr\") VALUES (?,?,?)"));
    int nr = 0;
    // Gives 61 * 62 / 2 = 1891 rows. When "at" equals the length nothing is replaced, so each
    // length also has one row of plain letters, and length 0 gives an empty name and memo.
    for (int length = 0; length <= 60; ++length)
      for (int at = 0; at <= length; ++at) {
        QString name, memo;
        for (int k = 0; k < length; ++k) {
          // The letters shift with "at", so rows of the same length differ even outside the
          // replaced place.
          name += QChar(u'a' + (k + at) % 26);
          memo += QChar(u'A' + (k * 7 + at) % 26);
        }
        if (at < length) {
          // The two lists have 9 and 8 entries, so their pairings keep changing from row to row.
          // For length 3 and place 2 the sum 5 picks "☃" and "x": the name "cde" becomes "cd☃" and
          // the memo "CJQ" becomes "CJx".
          name.replace(at, 1, odd[(length + at) % std::size(odd)]);
          memo.replace(at, 1, breaks[(length + at) % std::size(breaks)]);
        }
        // The prepared statement is used again for every row, and it has to be reset before new
        // values are bound.
        insert.reset();
        insert.bindAll({name, memo, ++nr});
        insert.step();
      }
    tr.commit();
  }
  TextExportOptions fixed;
  fixed.fixed = true;
  // Covers both treatments: names longer than 30 are cut, memos of at most 60 are filled up to 70,
  // and counters from 1000 on lose their last digit.
  fixed.lengths = {30, 70, 3};
  TextExportOptions tabs;
  tabs.tab = true;
  tabs.delimiter = u("'");
  TextExportOptions bare;
  bare.separator = u(";");
  bare.delimiter = QString();
  TextExportOptions blanks;
  blanks.delimiter = u(" ");
  const TextExportOptions kinds[] = {{}, fixed, tabs, bare, blanks};
  const std::vector<QByteArray> byStatement =
      ExportBothWays(db, def, u("[Nr] > 0"), kinds, dir.filePath(u("WYNIK.TXT")));
  // Guards the test's own purpose: with less than two times 65536 bytes the values would not cross
  // from one buffer of the file into the next.
  EXPECT_GT(byStatement[0].size(), 2 * 65536);
}

} // namespace
} // namespace dz::test

namespace dz::test {
namespace {

// The exports' amounts are Money's own text at every number of decimals, with and without
// thousands, for amounts that round either way, round to zero, and lie at the limits.
TEST(ListExportAmounts, AmountTextIsTheMoneyFormat) {
  const qint64 big = qint64(1) << 62;
  // Amounts are in units of 1/10000, so 49 and 50 lie on either side of half a grosz, and 4999 and
  // 5000 on either side of half a whole. 99995000 is 9999.5, where rounding to no decimals adds a
  // digit and, with it, a thousands mark. The largest and smallest values leave no room for
  // rounding.
  const qint64 values[] = {0,
                           1,
                           -1,
                           49,
                           50,
                           -50,
                           99,
                           4999,
                           5000,
                           -5000,
                           12345678,
                           -12345678,
                           99995000,
                           -99995000,
                           big - 1,
                           big,
                           big + 1,
                           -big,
                           std::numeric_limits<qint64>::max(),
                           std::numeric_limits<qint64>::max() - 4999,
                           std::numeric_limits<qint64>::min(),
                           std::numeric_limits<qint64>::min() + 5000};
  for (const qint64 v : values)
    for (int decimals = 0; decimals <= 4; ++decimals)
      for (const QChar thousands : {QChar(), QChar(0x00A0)}) {
        QString expected, made;
        try {
          expected = Money::FromUnits(v).Format(decimals, QLatin1Char(','), thousands);
        } catch (const Error &) {
          // An error counts as a result of its own: where one of the two refuses an amount, the
          // other has to refuse it as well.
          expected = QStringLiteral("overflow");
        }
        try {
          char16_t buf[64];
          // The text is written against the end of the buffer, and the returned index is where it
          // begins. Its length is therefore 64 - at, and there is no terminating zero to rely on.
          const int at = export_files::AmountText(buf, v, decimals, QLatin1Char(','), thousands);
          made = QString(reinterpret_cast<const QChar *>(buf + at), 64 - at);
        } catch (const Error &) {
          made = QStringLiteral("overflow");
        }
        EXPECT_EQ(made, expected) << v << " " << decimals;
      }
}

} // namespace
} // namespace dz::test
