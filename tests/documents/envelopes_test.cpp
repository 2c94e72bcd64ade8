// Envelopes: one page file per row (or for the current row), with and without the sender (logo and
// escaped full name), the postal contract and the addressee, compared with pages reviewed by hand;
// the run's documents named after the rows; the list left on the row it stood on; the contract text
// as program.ini keeps it.
#include "documents/envelopes.h"

#include "foundation/codepage.h"
#include "foundation/progvars.h"
#include "platform/db_database.h"
#include "platform/db_dataset.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using namespace dz;

QString U(const char *s) {
  return QString::fromUtf8(s);
}

// A file that can't be opened gives an empty array, not an error, so a missing page and an empty
// one look the same to the caller.
QByteArray ReadAll(const QString &path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Writes each call down as one line of text, arguments in order, so a test can check what was
// called, with what values and in which order by comparing a single list.
class RecordingPreview : public DocumentPreview {
public:
  void SetPageDefaults(int kind, int left, int right, int top, int bottom, int orientation,
                       const QString &fontName, int fontSize, int lightShade, int mediumShade, int darkShade,
                       int lineShade, bool noGreys) override {
    calls << QStringLiteral("defaults %1: %2 %3 %4 %5 %6 %7 %8 %9 %10 %11 %12 %13")
                 .arg(kind)
                 .arg(left)
                 .arg(right)
                 .arg(top)
                 .arg(bottom)
                 .arg(orientation)
                 .arg(fontName)
                 .arg(fontSize)
                 .arg(lightShade)
                 .arg(mediumShade)
                 .arg(darkShade)
                 .arg(lineShade)
                 .arg(noGreys);
  }
  void AddDocument(const QString &item) override { calls << QStringLiteral("item ") + item; }
  QString ShowDocument(int kind, int pages, const QString &fileName, uint16_t flags) override {
    // Just the file's name is kept, without its folder, because the work folder is a temporary one
    // with a new path on each run.
    calls << QStringLiteral("show %1 %2 %3 %4")
                 .arg(kind)
                 .arg(pages)
                 .arg(QFileInfo(fileName).fileName())
                 .arg(flags);
    return fileName;
  }
  QStringList calls;
};

class EnvelopesTest : public ::testing::Test {
protected:
  void SetUp() override {
    ResetProgramVars();
    // ResetProgramVars has to come first, since it would wipe the work folder set here; the folder
    // itself must exist before a test has pages written into it.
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
    for (auto [name, address] : {std::pair{"Alfa", "Alfa Sp. z o.o.<BR>ul. Długa 1<BR>00-001 Warszawa"},
                                 std::pair{"Beta", "Beta S.A.<BR>ul. Krótka 2<BR>30-002 Kraków"},
                                 std::pair{"Gamma", "Gamma<BR>ul. Polna 3<BR>80-003 Gdańsk"}}) {
      t.append();
      t.fieldByName("Skrot").setString(U(name));
      t.fieldByName("Adres").setString(U(address));
      t.post();
    }
  }
  void TearDown() override {
    // The dataset holds a plain pointer to the database, so it is closed before the database is
    // destroyed.
    t.close();
    db.reset();
    ResetProgramVars();
  }
  // The sender's name carries an ampersand and angle brackets, so the reviewed page shows whether
  // it was escaped. The address is put in with its <BR> tags as stored. The sender's number 7
  // turns up in the logo's file name, env7.bmp.
  TKopertaHTML Envelopes(bool all, bool sender, bool contract, const QByteArray &logo) {
    EnvelopeSender firm{{U("Żółw & Syn <Hurt>"), U("ul. Główna 5"), U("00-950 Warszawa")}, logo, 7};
    return TKopertaHTML(
        t,
        [](Dataset &row) {
          return QStringLiteral("<div class=\"adres\">") + row.fieldByName("Adres").asString() +
                 QStringLiteral("</div>");
        },
        all, sender, true, contract, {U("OPŁATA POBRANA"), U("Umowa nr 123/2026")}, firm);
  }
  // A page with the work folder named as in the reviewed copy.
  QString Page(const QString &name) const {
    // The temporary folder's path differs on each run, so it is swapped for a fixed word before
    // the page is compared.
    return FromCp1250(ReadAll(QDir(Vars().WorkDir).filePath(name))).replace(Vars().WorkDir, "WORKDIR");
  }
  static QString Golden(const char *name) {
    return FromCp1250(ReadAll(QStringLiteral(DZ_GOLDEN_DIR "/") + QString::fromLatin1(name)));
  }

  QTemporaryDir dir;
  std::unique_ptr<Database> db;
  Dataset t;
};

TEST_F(EnvelopesTest, EveryRowGetsAnEnvelopeWithSenderLogoAndContract) {
  QImage image(8, 4, QImage::Format_RGB32);
  image.fill(Qt::red);
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  t.first();
  // Standing on Beta, neither the first nor the last row, lets the check at the end tell a
  // restored position from one merely left at an end of the list.
  t.next();
  RecordingPreview preview;
  Envelopes(true, true, true, png).Show(789, "Skrot", preview, 294);
  // Page files are numbered by document in four digits, then by page: _ko00031.htm is document 3,
  // page 1. The preview is shown the last file of the run, here Gamma's.
  EXPECT_EQ(preview.calls,
            QStringList({"defaults 789: 3 3 3 3 1 Arial 10 1 2 3 0 0", "item [0001] Alfa",
                         "item [0002] Beta", "item [0003] Gamma", "show 789 0 _ko00031.htm 6"}));
  const QString first = Page("_ko00011.htm");
  const QString golden = Golden("envelope_full.htm");
  // Without this check a missing reviewed copy would be read as an empty text, and an empty page
  // would then match it.
  ASSERT_FALSE(golden.isEmpty());
  EXPECT_EQ(first.toStdString(), golden.toStdString());
  EXPECT_TRUE(Page("_ko00031.htm").contains(U("80-003 Gdańsk")));
  // The logo's bytes are written out unchanged: the PNG made above stays a PNG, whatever the
  // file's extension says.
  EXPECT_EQ(ReadAll(QDir(Vars().WorkDir).filePath("env7.bmp")), png);
  // The list is back on the row it stood on, its controls on.
  EXPECT_EQ(t.fieldByName("Skrot").asString(), "Beta");
  EXPECT_FALSE(t.controlsDisabled());
}

TEST_F(EnvelopesTest, TheCurrentRowAloneWithoutSenderAndContract) {
  t.last();
  RecordingPreview preview;
  Envelopes(false, false, false, {}).Show(789, "Nazwa", preview, 154);
  // The first call, the page defaults, is dropped by mid(1). Gamma is the third row, yet its
  // envelope is document 1, as the numbering follows the run and not the table. "Nazwa" is no
  // field of this table, and the item reads "Koperta".
  EXPECT_EQ(preview.calls.mid(1), QStringList({"item [0001] Koperta", "show 789 0 _ko00011.htm 6"}));
  EXPECT_EQ(Page("_ko00011.htm").toStdString(), Golden("envelope_plain.htm").toStdString());
  EXPECT_FALSE(QFile::exists(QDir(Vars().WorkDir).filePath("env7.bmp")));
  EXPECT_EQ(t.fieldByName("Skrot").asString(), "Gamma");
}

// A row filter leaves rows out: the others are numbered on without a gap; with none left nothing
// is shown.
TEST_F(EnvelopesTest, RowsTheFilterRefusesGetNoEnvelope) {
  RecordingPreview preview;
  TKopertaHTML some = Envelopes(true, false, false, {});
  some.RowFilter = [](Dataset &row) { return row.fieldByName("Skrot").asString() != "Beta"; };
  // Show returns the number of envelopes made. Beta is refused, so Gamma takes number 2 and its
  // page is _ko00021.htm.
  EXPECT_EQ(some.Show(789, "Skrot", preview, 294), 2);
  EXPECT_EQ(preview.calls.mid(1),
            QStringList({"item [0001] Alfa", "item [0002] Gamma", "show 789 0 _ko00021.htm 6"}));
  EXPECT_TRUE(Page("_ko00021.htm").contains(U("80-003 Gdańsk")));

  preview.calls.clear();
  TKopertaHTML none = Envelopes(false, false, false, {});
  none.RowFilter = [](Dataset &) { return false; };
  // With the current row refused the count is 0, and after the defaults neither an item nor a show
  // call may follow.
  EXPECT_EQ(none.Show(789, "Skrot", preview, 294), 0);
  EXPECT_EQ(preview.calls.mid(1), QStringList());
}

TEST_F(EnvelopesTest, TheContractKeepsItsLineBreaksInProgramIni) {
  // Both kinds of line end become the same mark, and reading turns the mark into a plain \n, so a
  // text stored with \r\n comes back with \n.
  EXPECT_EQ(ContractToSetting("Linia 1\r\nLinia 2\nLinia 3"), "Linia 1@$%Linia 2@$%Linia 3");
  EXPECT_EQ(ContractFromSetting("Linia 1@$%Linia 2"), "Linia 1\nLinia 2");
}

} // namespace
