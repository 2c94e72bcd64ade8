// The HTML list page byte for byte against pages in golden/ (written out and read through before
// they were kept): a list with frames over every kind of column, and an empty list; the amounts of
// the pages, the filter text, and a Break that still completes the page.

#include "foundation/codepage.h"
#include "foundation/money.h"
#include "platform/db_catalog.h"
#include "platform/db_database.h"
#include "platform/db_dataset.h"
#include "reports/zest_html.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace dz::test {
namespace {

// Renders a small table as an HTML list page and compares the file with a kept page, byte for
// byte. The fixture creates the table empty; a test fills it when it needs rows, then renders into
// a work folder and reads the file back. Column looks, shades and heading texts are fixed in the
// fixture, so changing one of them also changes the kept pages. The remaining tests call the
// amount, number and filter formatting directly.
QString u(const char *s) {
  return QString::fromUtf8(s);
}

// A file that cannot be opened reads as empty, the same as an empty file. Golden therefore rejects
// an empty expectation, or a missing kept page would match a page that failed to render.
QByteArray ReadAll(const QString &path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class ZestHtmlTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(QDir(dir.path()).mkpath(u("db")));
    ASSERT_TRUE(QDir(dir.path()).mkpath(u("work")));
    db = std::make_unique<Database>(dir.filePath(u("db")));
    TableDef def;
    def.name = QStringLiteral("PRZELEWY.DB");
    def.fields = {{u("Lp."), FieldType::Long},        {u("Odbiorca"), FieldType::Alpha, 30},
                  {u("Kwota"), FieldType::Money},     {u("Data"), FieldType::Date},
                  {u("Pilny"), FieldType::Logical},   {u("Tytuł"), FieldType::Memo},
                  {u("Ukryta"), FieldType::Alpha, 5}, {u("Kurs"), FieldType::Number}};
    db->createTable(def);
    table = std::make_unique<Dataset>(db.get());
    table->setTableName(def.name);
    table->open();
    // The second title contains markup characters, which the page has to escape. Ukryta has width
    // 0, and Fill never gives it a value.
    columns = {{u("Lp."), u("Lp."), 1, 30},      {u("Odbiorca"), u("Odbiorca <firma> & s-ka"), 0, 200},
               {u("Kwota"), u("Kwota"), 1, 90},  {u("Data"), u("Data"), 2, 80},
               {u("Pilny"), u("Pilny"), 2, 40},  {u("Tytuł"), u("Tytuł"), 0, 150},
               {u("Ukryta"), u("Ukryta"), 0, 0}, {u("Kurs"), u("Kurs"), 1, 60}};
    // The looks are set by position: 1 is Odbiorca, 2 Kwota and 7 Kurs. Inserting a column earlier
    // in the list would move them to other columns.
    columns[1].fontStyle = 1;
    columns[2].colour = u("#FFFF00");
    columns[7].fontName = u("Courier New");
    columns[7].fontSize = 10;
  }
  void Fill() {
    struct R {
      const char *odbiorca;
      QVariant kwota;
      QDate data;
      bool pilny;
      const char *tytul;
      QVariant kurs;
    };
    // Amounts are whole ten-thousandths: -12345000 is -1234,50 and 12345678910 is 1234567,891. The
    // last row has no amount, date or rate, to cover empty cells.
    const R rows[] = {
        {"Żółć \"Mała\" <sp>", qint64(-12345000), QDate(2011, 2, 5), true, "za fakturę\r\n1/2011", 1.25},
        {"Kowalski & syn", qint64(12345678910), QDate(2024, 12, 31), false, "", 2.5},
        {"Nowak", QVariant(), QDate(), false, "", QVariant()}};
    int n = 0;
    for (const R &r : rows) {
      table->append();
      table->fieldByName(u("Lp.")).setValue(++n);
      table->fieldByName(u("Odbiorca")).setValue(u(r.odbiorca));
      table->fieldByName(u("Kwota")).setValue(r.kwota);
      // An invalid date is not written, so the field stays as append left it.
      if (r.data.isValid())
        table->fieldByName(u("Data")).setValue(r.data);
      table->fieldByName(u("Pilny")).setValue(r.pilny);
      table->fieldByName(u("Tytuł")).setValue(u(r.tytul));
      table->fieldByName(u("Kurs")).setValue(r.kurs);
      table->post();
    }
  }
  QString Render(const ExportProgress &progress = {}) {
    table->fieldByName(u("Kwota")).setDisplayFormat(u(",0.00;-,0.00"));
    const HtmlShades shades{u(" bgcolor=#C0C0C0 "), u(" bgcolor=#D8D8D8 "), u(" bgcolor=#ECECEC "),
                            QString()};
    // The date in the heading is a fixed text, so the page does not change with the day of the
    // run.
    return TZestHTML().RenderList(*table, columns, {u("21-02-2011"), u("Przelewy <luty> & marzec")}, true,
                                  dir.filePath(u("work")), shades, progress);
  }
  QByteArray Golden(const char *name) {
    const QByteArray expected = ReadAll(QStringLiteral(DZ_GOLDEN_DIR "/") + QLatin1String(name));
    EXPECT_FALSE(expected.isEmpty()) << name;
    return expected;
  }

  // Members are destroyed in reverse order: the dataset before the database it was created on, and
  // both before the folder is removed.
  QTemporaryDir dir;
  std::unique_ptr<Database> db;
  std::unique_ptr<Dataset> table;
  std::vector<ListColumn> columns;
};

TEST_F(ZestHtmlTest, ListPagesAsKept) {
  // This has to run before Fill, while the table still has no rows.
  const QString empty = Render();
  EXPECT_EQ(QFileInfo(empty).fileName(), u("_zest00011.htm"));
  EXPECT_EQ(ReadAll(empty).toStdString(), Golden("list_empty.htm").toStdString());
  Fill();
  table->setRecNo(2);
  const QString path = Render();
  EXPECT_EQ(ReadAll(path).toStdString(), Golden("list_frames.htm").toStdString());
  EXPECT_EQ(table->recNo(), 2); // the window keeps its row
}

TEST_F(ZestHtmlTest, BreakStillCompletesThePage) {
  Fill();
  // The callback asks for a stop by returning false, here from 50 percent on. Of the three rows,
  // the second is still written and the third is not.
  const QByteArray page = ReadAll(Render([](int percent) { return percent < 50; }));
  EXPECT_TRUE(page.contains("Kowalski")) << "the row in hand is written";
  EXPECT_FALSE(page.contains("Nowak"));
  EXPECT_TRUE(page.endsWith("</BODY>\r\n</HTML>\r\n"));
  // The total covers the two written rows: -1234,50 + 1234567,891 = 1233333,391, shown with two
  // decimals. The literal is split after each \xA0 because a hex escape would otherwise take the
  // following digits as its own.
  EXPECT_TRUE(page.contains(">1\xA0"
                            "233\xA0"
                            "333,39</TD>"))
      << "grand total over the rows written";
}

TEST_F(ZestHtmlTest, Amounts) {
  struct Case {
    const char *format;
    QVariant units;
    const char *expected;
  };
  // Only the number of decimals follows the format. Thousands are grouped even for "0", the text
  // "zł" is not carried over, and an empty format gives two decimals. A null amount prints as
  // zero. Halves round away from zero: -1234,50 without decimals is -1 235.
  const Case cases[] = {
      {",0.00;-,0.00", qint64(-12345000), "-1\u00a0234,50"},
      {",0.000", qint64(12345678910), "1\u00a0234\u00a0567,891"},
      {",0.00", QVariant(), "0,00"},
      {"0.00 zł", qint64(12345678), "1\u00a0234,57"},
      {"", qint64(-9990000), "-999,00"},
      {"0", qint64(-12345000), "-1\u00a0235"},
      {",0.00", qint64(-1000000), "-100,00"},
  };
  db->createTable({QStringLiteral("K.DB"), {{u("Kwota"), FieldType::Money}}});
  Dataset k(db.get());
  k.setTableName(u("K.DB"));
  k.open();
  // Each case gets a new row that is cancelled afterwards, so no value carries over to the next.
  for (const Case &c : cases) {
    k.append();
    Field &f = k.fieldByName(u("Kwota"));
    f.setDisplayFormat(u(c.format));
    f.setValue(c.units);
    EXPECT_EQ(TZestHTML::FormatAmount(f), u(c.expected)) << c.format;
    k.cancel();
  }
  // The number keeps the digits needed to read back the same double, so the sum shows its binary
  // remainder, while 3.75 stays short.
  EXPECT_EQ(TZestHTML::FloatText(0.1 + 0.2), u("0,30000000000000004"));
  EXPECT_EQ(TZestHTML::FloatText(3.75), u("3,75"));
}

TEST_F(ZestHtmlTest, FilterText) {
  // Reading starts at index 5, so the first five panels are left out, and the empty panel at 6
  // adds no second comma. With no panels, the closing remark stands alone without a comma in
  // front.
  const QStringList panels{u("a"), u("b"),        u("c"), u("d"), u("e"), u("Okres: luty 2011"),
                           u(""),  u("Bank: PKO")};
  EXPECT_EQ(TZestHTML::FilterText(panels, 5, false), u("Okres: luty 2011, Bank: PKO"));
  EXPECT_EQ(TZestHTML::FilterText(panels, 5, true),
            u("Okres: luty 2011, Bank: PKO, TYLKO PODŚWIETLONE POZYCJE"));
  EXPECT_EQ(TZestHTML::FilterText({}, 5, true), u("TYLKO PODŚWIETLONE POZYCJE"));
}

} // namespace
} // namespace dz::test
