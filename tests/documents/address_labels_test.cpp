// The address labels' page: every row of the table two to a label row, the right half of the last
// row left empty for an odd count, an empty table giving a table without rows, and the page handed
// to the preview as the one document "[0001] Adresy" of kind 775 without header and footer.
#include "documents/address_labels.h"

#include "foundation/codepage.h"
#include "foundation/progvars.h"
#include "platform/db_database.h"
#include "platform/db_dataset.h"
#include "platform/error.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using namespace dz;

QString U(const char *s) {
  return QString::fromUtf8(s);
}

// A file that can't be opened reads as empty bytes, the same as an empty file, so a caller for
// whom that matters has to check for it.
QByteArray ReadAll(const QString &path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// What the preview was handed.
class RecordingPreview : public DocumentPreview {
public:
  void SetPageDefaults(int kind, int left, int right, int top, int bottom, int orientation,
                       const QString &fontName, int fontSize, int lightShade, int mediumShade, int darkShade,
                       int lineShade, bool noGreys) override {
    // Each arg call fills the lowest marker left, so the calls follow the order of the text. The
    // shades and the flag go in together as the ninth value, false being written as 0.
    calls << QStringLiteral("defaults %1: %2 %3 %4 %5 %6 %7 %8 %9")
                 .arg(kind)
                 .arg(left)
                 .arg(right)
                 .arg(top)
                 .arg(bottom)
                 .arg(orientation)
                 .arg(fontName)
                 .arg(fontSize)
                 .arg(QStringLiteral("%1 %2 %3 %4 %5")
                          .arg(lightShade)
                          .arg(mediumShade)
                          .arg(darkShade)
                          .arg(lineShade)
                          .arg(noGreys));
  }
  void AddDocument(const QString &item) override { calls << QStringLiteral("item ") + item; }
  QString ShowDocument(int kind, int pages, const QString &fileName, uint16_t flags) override {
    calls << QStringLiteral("show %1 %2 %3 %4")
                 .arg(kind)
                 .arg(pages)
                 .arg(QFileInfo(fileName).fileName())
                 .arg(flags);
    shownFile = fileName;
    // Read during the call, so the comparison uses the page as it stood when it was handed over,
    // whatever becomes of the file later.
    shownBytes = ReadAll(fileName);
    return fileName;
  }
  QStringList calls;
  QString shownFile;
  QByteArray shownBytes;
};

class AddressLabelsTest : public ::testing::Test {
protected:
  void SetUp() override {
    ResetProgramVars();
    Vars().WorkDir = dir.filePath("work");
    QDir().mkpath(Vars().WorkDir);
    db = std::make_unique<Database>(dir.path(), true);
    TableDef def;
    def.name = QStringLiteral("KONTRAH.DB");
    def.fields.push_back({U("Skrot"), FieldType::Alpha, 40});
    def.fields.push_back({U("Adres"), FieldType::Alpha, 80});
    db->createTable(def);
    t.setDatabase(db.get());
    t.setTableName(def.name);
    t.open();
  }
  // The dataset works on the database through a plain pointer, so it is closed before the database
  // is destroyed.
  void TearDown() override {
    t.close();
    db.reset();
    ResetProgramVars();
  }
  // Leaves the dataset on the row just added. The tests don't move back before making a page, so
  // the page has to start from the first row by itself.
  void Add(const char *name, const char *address) {
    t.append();
    t.fieldByName("Skrot").setString(U(name));
    t.fieldByName("Adres").setString(U(address));
    t.post();
  }
  // The callback gets the dataset standing on the row to print and returns finished HTML. The
  // address goes in unescaped, which lets the BR tags in the test data break its lines.
  TAdresHTML Labels() {
    return TAdresHTML(t, [](Dataset &row) {
      return QStringLiteral("<div class=\"adres\">") + row.fieldByName("Adres").asString() +
             QStringLiteral("</div>");
    });
  }

  QTemporaryDir dir;
  std::unique_ptr<Database> db;
  Dataset t;
};

TEST_F(AddressLabelsTest, ThreeRowsMakeTwoLabelRowsTheSecondHalfEmpty) {
  Add("A", "Hurtownia Żółw<BR>ul. Długa 1<BR>00-001 Warszawa");
  Add("B", "Sklep Łoś<BR>ul. Krótka 2<BR>30-002 Kraków");
  Add("C", "Zakład Ćma<BR>ul. Polna 3<BR>80-003 Gdańsk");
  RecordingPreview preview;
  TAdresHTML labels = Labels();
  labels.Show(775, preview);
  // The file name is made of the prefix, the document number and the page: _adr, 0001 and 1 give
  // _adr00011.htm, matching the item [0001].
  EXPECT_EQ(preview.calls, QStringList({"defaults 775: 10 10 10 10 0 Arial 10 1 2 3 0 0",
                                        "item [0001] Adresy", "show 775 0 _adr00011.htm 6"}));
  EXPECT_EQ(preview.shownFile, QDir(Vars().WorkDir).filePath("_adr00011.htm"));
  const QByteArray golden = ReadAll(QStringLiteral(DZ_GOLDEN_DIR "/labels_three.htm"));
  // Without this check a missing golden file would read as empty and could equal an empty page.
  ASSERT_FALSE(golden.isEmpty());
  EXPECT_EQ(preview.shownBytes.toStdString(), golden.toStdString());
  // Written in code page 1250.
  EXPECT_TRUE(preview.shownBytes.contains(ToCp1250(U("Żółw"))));
  // Walking through the rows must leave the dataset's controls enabled again.
  EXPECT_FALSE(t.controlsDisabled());
}

TEST_F(AddressLabelsTest, AnEvenCountFillsEveryRowAndAnEmptyTableGivesATableWithoutRows) {
  Add("A", "Pierwszy");
  Add("B", "Drugi");
  const QString file = dir.filePath("work/even.htm");
  Labels().WritePage(file);
  const QString even = FromCp1250(ReadAll(file));
  // Two labels stand side by side in one label row, and that row is written as two TR elements.
  EXPECT_EQ(even.count("<TR>"), 2);
  EXPECT_FALSE(even.contains("colspan=3"));
  EXPECT_TRUE(even.contains("rowspan=2>"));
  EXPECT_LT(even.indexOf("Pierwszy"), even.indexOf("Drugi"));

  t.first();
  while (!t.isEmpty())
    t.remove();
  // Written over the page of the two labels, so rows surviving from it would be found by the count
  // below.
  Labels().WritePage(file);
  const QString empty = FromCp1250(ReadAll(file));
  EXPECT_EQ(empty.count("<TR>"), 0);
  EXPECT_TRUE(empty.contains("<TABLE width=100% cellspacing=2 cellpadding=2 ALIGN=center>\r\n</TABLE>"));
}

TEST_F(AddressLabelsTest, APageThatCannotBeWrittenIsAnError) {
  Add("A", "Pierwszy");
  // The folder brak is never created, so the file can't be opened for writing.
  EXPECT_THROW(Labels().WritePage(dir.filePath("brak/adr.htm")), Error);
  // The controls must be enabled again on the way out through the exception too.
  EXPECT_FALSE(t.controlsDisabled());
}

} // namespace
