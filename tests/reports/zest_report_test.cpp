// The report printout: pages against golden/ (written out and read through before they were kept)
// for a report of three levels and for the same report split by its level-1 groups; the group and
// summary rows of the pages, read by python3-html5lib, as a table of definitions; a grouping
// caption that names no field; the placeholders by working period; the rich text of headers.

#include "documents/preview_files.h"
#include "foundation/codepage.h"
#include "foundation/progvars.h"
#include "platform/db_catalog.h"
#include "platform/db_database.h"
#include "platform/db_dataset.h"
#include "platform/error.h"
#include "reports/zest_html.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include "support/patience.h"

namespace dz::test {
namespace {

// Runs the report printout on a small result table and one definition record, and checks the pages
// and the calls made to the preview. The fixture builds both tables and sets the program-wide
// variables for dates and the work folder; a test then adjusts the definition, shows the report
// and inspects what was written. Whole pages are compared with kept files, while grouping and sums
// are read from the page through a Python script as short row lines. Placeholder and rich text
// conversion are tested directly, without a page.
QString u(const char *s) {
  return QString::fromUtf8(s);
}

QByteArray ReadAll(const QString &path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QString Python(const QString &script, const QStringList &args) {
  QProcess p;
  // With -c the script itself takes the first place in sys.argv, so the first of args is
  // sys.argv[1]. The interpreter at this path needs html5lib for the row script; without it the
  // exit code check fails and prints Python's error text.
  p.start(QStringLiteral("/usr/bin/python3"), QStringList{QStringLiteral("-c"), script} + args);
  EXPECT_TRUE(p.waitForFinished(dz::test::kPatienceMs));
  EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
  return QString::fromUtf8(p.readAllStandardOutput());
}

// Each row of a page as one line: "H" the header row, "G" a group row with its text, "D" a data
// row with its first cell, "S" a summary or grand-total row with its non-empty cells.
const char *const kRowsScript = R"(
import html5lib, sys
doc = html5lib.parse(open(sys.argv[1], 'rb').read(), namespaceHTMLElements=False)
table = doc.findall('.//table')[-1]
for i, tr in enumerate(table.iter('tr')):
    tds = tr.findall('td')
    texts = [' '.join(''.join(td.itertext()).replace('\xa0', ' ').split()) for td in tds]
    if i == 0:
        print('H ' + '|'.join(texts))
    elif len(tds) == 1:
        if texts[0]:
            print('G ' + texts[0])
    elif texts[0] == '':
        print('S ' + '|'.join(t for t in texts if t))
    else:
        print('D ' + texts[0])
)";

// Stands in for the real preview and shows nothing. Calls of different kinds go into one list, so
// a test can compare their order as well as their arguments.
class RecordingPreview : public DocumentPreview {
public:
  void SetPageDefaults(int kind, int left, int right, int top, int bottom, int orientation,
                       const QString &font, int size, int light, int medium, int dark, int line,
                       bool noGreys) override {
    // Each arg call fills the lowest-numbered marker left, so the order of the calls must match
    // the parameters. The flag at the end is recorded as 0 or 1.
    calls << QStringLiteral("defaults %1: %2 %3 %4 %5 %6 %7 %8 %9 %10 %11 %12 %13")
                 .arg(kind)
                 .arg(left)
                 .arg(right)
                 .arg(top)
                 .arg(bottom)
                 .arg(orientation)
                 .arg(font)
                 .arg(size)
                 .arg(light)
                 .arg(medium)
                 .arg(dark)
                 .arg(line)
                 .arg(noGreys);
  }
  void AddDocument(const QString &item) override { calls << QStringLiteral("item ") + item; }
  QString ShowDocument(int kind, int pages, const QString &fileName, uint16_t flags) override {
    // Only the file name is recorded, because the temporary folder differs from run to run.
    calls << QStringLiteral("show %1 %2 %3 %4")
                 .arg(kind)
                 .arg(pages)
                 .arg(QFileInfo(fileName).fileName())
                 .arg(flags);
    return fileName;
  }
  QStringList calls;
};

// Braces delimit groups in rich text, so those of the placeholders are escaped; they become plain
// braces once the text is converted. {M} occurs twice to show that repeated placeholders are
// replaced as well.
const char *const kHeader =
    R"({\rtf1\ansi\deff0{\fonttbl{\f0\fswiss Arial CE;}{\f1 Times New Roman;}}{\colortbl;\red255\green0\blue0;})"
    R"(\qc\f0\fs28\b Zestawienie \{M\} & \{M\}\b0\line\f1\fs20\cf1 od \{OD\} do \{DO\}, \{OKRES\}\par)"
    R"(\i\cf0 Filtr: \{FILTR\}, dnia \{DB\}\par})";
// The escapes \'b9 and \'b3 are bytes of the Windows-1250 code page, ą and ł, so the word reads
// "Sporządził".
const char *const kFooter =
    R"({\rtf1\ansi{\fonttbl{\f0 Arial;}}\f0\fs16 Sporz\'b9dzi\'b3: \ul Kowalski\ulnone\par})";

// Holds one report ready to show: a result of four rows, its columns and a definition grouped on
// three levels. SetUp leaves the definition posted, so tests alter it through Change, which opens
// the record again.
class ZestReportTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(QDir(dir.path()).mkpath(u("work")));
    // The variables outlive a test, and some tests change them, so they are reset before the
    // fixture's own values go in.
    ResetProgramVars();
    Vars().WorkDir = dir.filePath(u("work"));
    Vars().mainCurDate = QDate(2011, 2, 21);
    Vars().mainBeginDate = QDate(2011, 2, 1);
    Vars().mainEndDate = QDate(2011, 2, 28);
    Vars().mainCurMonth = 2;
    Vars().mainCurYear = 2011;
    db = std::make_unique<Database>(dir.path());

    TableDef r;
    r.name = u("Z1W.DB");
    // The field order matters below: columns are built from it and then adjusted by position.
    r.fields = {{u("Lp."), FieldType::Long},         {u("Bank"), FieldType::Alpha, 30},
                {u("Miasto"), FieldType::Alpha, 30}, {u("Odbiorca"), FieldType::Alpha, 30},
                {u("Kwota"), FieldType::Money},      {u("Kurs"), FieldType::Number},
                {u("Prowizja"), FieldType::Money},   {u("Data"), FieldType::Date},
                {u("Pilny"), FieldType::Logical},    {u("Uwagi"), FieldType::Memo},
                {u("Ukryta"), FieldType::Alpha, 5}};
    db->createTable(r);
    result = std::make_unique<Dataset>(db.get());
    result->setTableName(r.name);
    result->open();
    struct Row {
      const char *bank, *miasto, *odbiorca;
      qint64 kwota;
      QVariant kurs;
      qint64 prowizja;
      QDate data;
      bool pilny;
      const char *uwagi;
    };
    // Kwota is in ten-thousandths: 100,50, 200,00, 1234,56 and -50,25. Neighbouring rows repeat a
    // lower-level value under a new higher one: Nowak in Kraków and then Łódź, Łódź under PKO and
    // then Firma 'X'. A lower group must therefore start again when a higher one changes, even
    // though its own value stays the same.
    const Row rows[] = {
        {"PKO", "Kraków", "Kowalski & syn", 1005000, 1.5, 20000, QDate(2011, 2, 5), true,
         "linia 1\r\nlinia 2"},
        {"PKO", "Kraków", "Nowak", 2000000, 2.25, 20000, QDate(2011, 2, 6), false, ""},
        {"PKO", "Łódź", "Nowak", 12345600, QVariant(), 20000, QDate(2011, 2, 7), false, ""},
        {"Firma 'X'", "Łódź", "Żółw <sp>", -502500, 0.5, 20000, QDate(), true, "uwaga"},
    };
    int n = 0;
    for (const Row &row : rows) {
      result->append();
      result->fieldByName(u("Lp.")).setValue(++n);
      result->fieldByName(u("Bank")).setValue(u(row.bank));
      result->fieldByName(u("Miasto")).setValue(u(row.miasto));
      result->fieldByName(u("Odbiorca")).setValue(u(row.odbiorca));
      result->fieldByName(u("Kwota")).setValue(row.kwota);
      result->fieldByName(u("Kurs")).setValue(row.kurs);
      result->fieldByName(u("Prowizja")).setValue(row.prowizja);
      if (row.data.isValid())
        result->fieldByName(u("Data")).setValue(row.data);
      result->fieldByName(u("Pilny")).setValue(row.pilny);
      result->fieldByName(u("Uwagi")).setValue(u(row.uwagi));
      result->fieldByName(u("Ukryta")).setValue(u("ukr"));
      result->post();
    }
    result->fieldByName(u("Kwota")).setDisplayFormat(u(",0.00;-,0.00"));
    // This tag keeps Prowizja out of the sums: the column is printed, but the expected summary
    // rows hold only Kwota and Kurs.
    result->fieldByName(u("Prowizja")).setTag(1);
    // The label differs from the field name because level 3 of the definition names its field by
    // this caption. It has to be set before the loop, which copies the labels into the column
    // titles.
    result->fieldByName(u("Odbiorca")).setDisplayLabel(u("Nazwa odbiorcy"));
    for (int i = 0; i < result->fieldCount(); ++i) {
      const Field &f = result->field(i);
      ListColumn c{f.name(), f.displayLabel(), f.type() == FieldType::Money ? 1 : 0, 60};
      columns.push_back(c);
    }
    // Position 10 is Ukryta. With width 0 it is absent from the printed header row, although its
    // cells have values.
    columns[10].width = 0;
    columns[3].fontStyle = 1;
    columns[4].colour = u("#FFFF00");

    TableDef d;
    d.name = u("ZESTAW.DB");
    // A level can be given by caption or, in the fields ending in FN, by field name. The FN fields
    // stay empty here, so the captions have to match display labels.
    d.fields = {{u("Nazwa"), FieldType::Alpha, 60},
                {u("Nagłówek"), FieldType::FmtMemo},
                {u("Stopka"), FieldType::FmtMemo},
                {u("Z podziałem na 1"), FieldType::Alpha, 40},
                {u("Z podziałem na 2"), FieldType::Alpha, 40},
                {u("Z podziałem na 3"), FieldType::Alpha, 40},
                {u("ZPodzialemNa1FN"), FieldType::Alpha, 40},
                {u("ZPodzialemNa2FN"), FieldType::Alpha, 40},
                {u("ZPodzialemNa3FN"), FieldType::Alpha, 40},
                {u("Dane firmy"), FieldType::Logical},
                {u("Ramka"), FieldType::Logical},
                {u("OrientacjaPapieru"), FieldType::Alpha, 7},
                {u("GF1Summary"), FieldType::Logical},
                {u("GF2Summary"), FieldType::Logical},
                {u("GF3Summary"), FieldType::Logical},
                {u("TotalSummary"), FieldType::Logical},
                {u("ForceNewPage"), FieldType::Logical},
                {u("ZapytajODaty"), FieldType::Logical}};
    db->createTable(d);
    definitions = std::make_unique<Dataset>(db.get());
    definitions->setTableName(d.name);
    definitions->open();
    definitions->append();
    Set("Nazwa", u("Przelewy według banków"));
    Set("Nagłówek", u(kHeader));
    Set("Stopka", u(kFooter));
    Set("Z podziałem na 1", u("Bank"));
    Set("Z podziałem na 2", u("Miasto"));
    Set("Z podziałem na 3", u("Nazwa odbiorcy"));
    Set("Dane firmy", true);
    Set("Ramka", true);
    Set("OrientacjaPapieru", u("pozioma"));
    // GF2Summary is left unset, which counts as off: the expected rows have no sums for level 2.
    // ForceNewPage is unset as well, so the report starts out as a single page.
    Set("GF1Summary", true);
    Set("GF3Summary", true);
    Set("TotalSummary", true);
    definitions->post();
  }
  // The fixture made again in an emptied folder.
  void Fresh() {
    // SetUp appends to the columns, so old ones would be doubled. The datasets go before the
    // database whose pointer they were given, and the files are deleted only after that. The
    // folder itself is deleted too; SetUp's mkpath creates it again.
    columns.clear();
    result.reset();
    definitions.reset();
    db.reset();
    QDir(dir.path()).removeRecursively();
    SetUp();
  }
  // Works only while the record is open for changes, between append or edit and post.
  void Set(const char *field, const QVariant &v) { definitions->fieldByName(u(field)).setValue(v); }
  void Change(const char *field, const QVariant &v) {
    definitions->edit();
    Set(field, v);
    definitions->post();
  }
  QString Show(RecordingPreview &preview) {
    // The filter text and the firm name contain markup characters and the firm a line break, so
    // the kept pages also cover their conversion.
    TZestHTML html(u("Bank: PKO <wybrane> & inne"));
    html.SetFirm({u("Zakład \"Żółw\" & s-ka\r\nul. Długa 1"), u("Łódź")});
    return html.ShowReport(760, *result, columns, *definitions, preview);
  }
  // Python ends its output with a newline; without trimming, the split would add an empty last
  // row.
  QStringList Rows(const QString &page) { return Python(u(kRowsScript), {page}).trimmed().split(u("\n")); }
  QByteArray Golden(const char *name) {
    const QByteArray expected = ReadAll(QStringLiteral(DZ_GOLDEN_DIR "/") + QLatin1String(name));
    EXPECT_FALSE(expected.isEmpty()) << name;
    return expected;
  }
  // Lists what a report has written, for the test that expects nothing.
  QStringList WorkFiles() { return QDir(Vars().WorkDir).entryList(QDir::Files, QDir::Name); }

  QTemporaryDir dir;
  std::unique_ptr<Database> db;
  std::unique_ptr<Dataset> result;
  std::unique_ptr<Dataset> definitions;
  std::vector<ListColumn> columns;
};

TEST_F(ZestReportTest, ReportPagesAsKept) {
  result->setRecNo(3);
  RecordingPreview preview;
  const QString path = Show(preview);
  EXPECT_EQ(QFileInfo(path).fileName(), u("_zest00011.htm"));
  EXPECT_EQ(ReadAll(path).toStdString(), Golden("report_groups.htm").toStdString());
  // With one page no item is added: the preview gets its defaults and then the file. The 1 after
  // the four margins is the orientation, from "pozioma" in the definition.
  EXPECT_EQ(preview.calls, (QStringList{u("defaults 760: 10 10 10 10 1 Arial 10 1 2 3 0 0"),
                                        u("show 760 0 _zest00011.htm 0")}));
  EXPECT_EQ(result->recNo(), 3);

  // Every level-1 group on a page of its own: the header and firm only on the first, the grand
  // total over both and the footer on the last; the apostrophe of "Firma 'X'" stays in its filter.
  Change("ForceNewPage", true);
  // This filter lets all four rows through. It is there to be combined with the filter of each
  // group and then put back unchanged.
  result->setFilter(u("[Kwota] <> 0"));
  result->setFiltered(true);
  result->setRecNo(2);
  RecordingPreview split;
  const QString last = Show(split);
  EXPECT_EQ(QFileInfo(last).fileName(), u("_zest00021.htm"));
  // The first split page has the same file name as the single page before it, so that page had to
  // be compared before the second run.
  EXPECT_EQ(ReadAll(Vars().WorkDir + u("/_zest00011.htm")).toStdString(),
            Golden("report_split1.htm").toStdString());
  EXPECT_EQ(ReadAll(last).toStdString(), Golden("report_split2.htm").toStdString());
  // Defaults are sent once, then one item for each of the two bank groups, and the closing call
  // names the last page.
  EXPECT_EQ(split.calls,
            (QStringList{u("defaults 760: 10 10 10 10 1 Arial 10 1 2 3 0 0"), u("item [0001] Zestawienie"),
                         u("item [0002] Zestawienie"), u("show 760 0 _zest00021.htm 0")}));
  // Splitting filters the result group by group, so the filter, the current row, the row count and
  // the enabled controls are checked to be as they were before.
  EXPECT_EQ(result->filter(), u("[Kwota] <> 0"));
  EXPECT_TRUE(result->filtered());
  EXPECT_EQ(result->recNo(), 2);
  EXPECT_EQ(result->recordCount(), 4);
  EXPECT_FALSE(result->controlsDisabled());
}

TEST_F(ZestReportTest, GroupAndSummaryRows) {
  struct Case {
    const char *name;
    std::vector<std::pair<const char *, QVariant>> changes;
    bool empty;
    QStringList rows;
  };
  // The three fields used for grouping are missing from the header because they appear in the
  // group rows. In the case with one level, Bank and Nazwa odbiorcy return as ordinary columns.
  const QString head = u("H Lp.|Kwota|Kurs|Prowizja|Data|Pilny|Uwagi");
  // Sums close from the innermost level outwards. For PKO, 100,50 + 200,00 + 1234,56 = 1535,06,
  // and with -50,25 the grand total is 1484,81. A missing Kurs counts as 0. The row "Kwota|Kurs"
  // heads the grand total. Data rows are numbered afresh in each level-1 group, so the stored Lp.
  // of 4 prints as 1. An empty result has no group rows but still closes the two summed levels.
  const std::vector<Case> cases = {
      {"levels 1 and 3 summed, grand total",
       {},
       false,
       {head,
        u("G Bank: PKO"),
        u("G Miasto: Kraków"),
        u("G Nazwa odbiorcy: Kowalski & syn"),
        u("D 1"),
        u("S 100,50|1,5"),
        u("G Nazwa odbiorcy: Nowak"),
        u("D 2"),
        u("S 200,00|2,25"),
        u("G Miasto: Łódź"),
        u("G Nazwa odbiorcy: Nowak"),
        u("D 3"),
        u("S 1 234,56|0"),
        u("S 1 535,06|3,75"),
        u("G Bank: Firma 'X'"),
        u("G Miasto: Łódź"),
        u("G Nazwa odbiorcy: Żółw <sp>"),
        u("D 1"),
        u("S -50,25|0,5"),
        u("S -50,25|0,5"),
        u("S Kwota|Kurs"),
        u("S 1 484,81|4,25")}},
      {"level 2 alone: its summary and group row between two rows of one bank",
       {{"GF1Summary", false}, {"GF3Summary", false}, {"GF2Summary", true}, {"TotalSummary", false}},
       false,
       {head, u("G Bank: PKO"), u("G Miasto: Kraków"), u("G Nazwa odbiorcy: Kowalski & syn"), u("D 1"),
        u("G Nazwa odbiorcy: Nowak"), u("D 2"), u("S 300,50|3,75"), u("G Miasto: Łódź"),
        u("G Nazwa odbiorcy: Nowak"), u("D 3"), u("S 1 234,56|0"), u("G Bank: Firma 'X'"),
        u("G Miasto: Łódź"), u("G Nazwa odbiorcy: Żółw <sp>"), u("D 1"), u("S -50,25|0,5")}},
      {"one level by field name, no sums",
       {{"Z podziałem na 2", QVariant()},
        {"Z podziałem na 3", QVariant()},
        {"Z podziałem na 1", u("Miasto banku")},
        {"ZPodzialemNa1FN", u("MIASTO")},
        {"GF1Summary", false},
        {"GF3Summary", false},
        {"TotalSummary", false}},
       false,
       {u("H Lp.|Bank|Nazwa odbiorcy|Kwota|Kurs|Prowizja|Data|Pilny|Uwagi"), u("G Miasto banku: Kraków"),
        u("D 1"), u("D 2"), u("G Miasto banku: Łódź"), u("D 1"), u("D 2")}},
      {"an empty result: closing summaries and a grand total of zeros",
       {},
       true,
       {head, u("S 0,00|0"), u("S 0,00|0"), u("S Kwota|Kurs"), u("S 0,00|0")}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Changes to the definition and the filter would otherwise carry over into the next case.
    Fresh();
    for (const auto &[field, value] : c.changes)
      Change(field, value);
    if (c.empty) {
      // No row has this amount, so the filter leaves the result open but empty.
      result->setFilter(u("[Kwota] = 7"));
      result->setFiltered(true);
    }
    RecordingPreview preview;
    EXPECT_EQ(Rows(Show(preview)), c.rows);
  }
}

TEST_F(ZestReportTest, CaptionOfNoFieldFailsBeforeAnyFile) {
  Change("Z podziałem na 2", u("Oddział"));
  RecordingPreview preview;
  try {
    Show(preview);
    // FAIL leaves the test at once, so the checks after the catch run only when the error was
    // thrown.
    FAIL() << "no error";
  } catch (const Error &e) {
    EXPECT_EQ(e.text(), u("Brak pola o DisplayLabel=Oddział"));
  }
  // Captions have to be resolved before the first preview call and the first file; a later failure
  // would leave half a report behind.
  EXPECT_TRUE(preview.calls.isEmpty());
  EXPECT_TRUE(WorkFiles().isEmpty());
}

TEST_F(ZestReportTest, PlaceholdersByPeriod) {
  struct Case {
    int month;
    bool ask;
    const char *expected;
  };
  // Months 13, 14 and 15 select a whole year, a free range and everything. The free range has no
  // name, so {M} is empty; for everything, both dates become "-". Asking for dates changes only
  // {OKRES}, which then spells out the range even for a single month.
  const Case cases[] = {
      {2, false, "21-02-2011|01-02-2011|28-02-2011|luty 2011|miesiąc LUTY 2011"},
      {13, false, "21-02-2011|01-02-2011|28-02-2011|Cały rok 2011|CAŁY ROK 2011"},
      {14, false, "21-02-2011|01-02-2011|28-02-2011||okres od 01-02-2011 do 28-02-2011"},
      {15, false, "21-02-2011|-|-|WSZYSTKO|WSZYSTKO"},
      {2, true, "21-02-2011|01-02-2011|28-02-2011|luty 2011|okres od 01-02-2011 do 28-02-2011"},
  };
  const TZestHTML html(u("A & <B>"));
  for (const Case &c : cases) {
    Vars().mainCurMonth = c.month;
    EXPECT_EQ(html.ReplacePlaceholders(u("{DB}|{OD}|{DO}|{M}|{OKRES}"), c.ask), u(c.expected)) << c.month;
  }
  // The filter text given to the constructor is escaped as it is inserted, at both places.
  EXPECT_EQ(html.ReplacePlaceholders(u("{FILTR}, {FILTR}"), false),
            u("A &amp; &lt;B&gt;, A &amp; &lt;B&gt;"));
  // The apostrophes of the value are doubled, and the enclosing pair adds one more at the end,
  // which makes three in a row.
  EXPECT_EQ(TZestHTML::GroupFilter(u("Bank"), u("Firma 'X'")), u("[Bank]='Firma ''X'''"));
}

TEST_F(ZestReportTest, RichTextRuns) {
  struct Case {
    const char *rtf;
    const char *html;
  };
  // Sizes are in half points, so \fs17 gives 8.5pt, and text without a size gets 12pt. A change of
  // font or colour starts a new DIV, while italics opened earlier stay open across it. A paragraph
  // end becomes a line break only when text follows, so the last one leaves no trace. Text that is
  // not rich text is taken as it stands, with its line ends as breaks.
  const Case cases[] = {
      {R"({\rtf1{\fonttbl{\f0 Arial CE;}}\f0\fs20 Ala \b ma\b0  kota\par})",
       "<CENTER><DIV style=\"font-size:10pt;font-family:Arial;color:#000000\">Ala <B>ma</B> "
       "kota</DIV></CENTER>"},
      {R"({\rtf1{\fonttbl{\f0 Arial;}{\f1 Courier New;}}{\colortbl;\red0\green128\blue255;}\f0\fs24\i A\line\f1\cf1 B\par C\i0\ul D\par})",
       "<CENTER><DIV style=\"font-size:12pt;font-family:Arial;color:#000000\"><I>A<BR></DIV>"
       "<DIV style=\"font-size:12pt;font-family:Courier "
       "New;color:#0080FF\">B<BR>C</I><U>D</U></DIV></CENTER>"},
      {R"({\rtf1\fs17 x < y & z\par})",
       "<CENTER><DIV style=\"font-size:8.5pt;font-family:Arial;color:#000000\">x "
       "&lt; y &amp; z</DIV></CENTER>"},
      {"", "<CENTER></CENTER>"},
      {"zwykły\r\ntekst", "<CENTER><DIV style=\"font-size:12pt;font-family:Arial;color:#000000\">zwykły<BR>"
                          "tekst</DIV></CENTER>"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(TZestHTML::RichTextToHtml(u(c.rtf)), u(c.html)) << c.rtf;
}

} // namespace
} // namespace dz::test
