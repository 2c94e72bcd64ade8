// Full print on blank paper as display lists: the sheets and pictures of each kind of transfer,
// parts switched off giving their place to the next, the texts of a part by mode and switches, the
// form's colours, a missing picture; and the generated pictures themselves drawn where the grid
// puts the characters.
#include "foundation/amount_in_words.h"
#include "foundation/progvars.h"
#include "foundation/settings.h"
#include "platform/error.h"
#include "platform/wmf_player.h"
#include "printing/form_pictures.h"
#include "printing/full_print.h"
#include "printing/page_render.h"
#include "printing/print_config.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace dz::test {
namespace {

// Composes pages in memory from rows built by hand, with no dialog or printer. The pictures are
// written once for the whole suite and shared, so a test that removes one must work on a folder of
// its own, as MissingPictureStopsTheRun does.
class FullPrintTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    pictures_ = new QTemporaryDir;
    WriteFormPictures(QDir(pictures_->path()).filePath(QStringLiteral("IMAGES")));
  }
  static void TearDownTestSuite() {
    delete pictures_;
    pictures_ = nullptr;
  }
  void SetUp() override {
    ResetProgramVars();
    ASSERT_TRUE(QDir(db.path()).mkdir(QStringLiteral("BIN")));
    // The program's main folder is a fresh temporary one for each test, with its BIN folder
    // already made.
    Vars().MainDir = db.path();
    cfg.Load(0, TPrintPrzelCfg::kBaseSection, false);
    cfg.PelnyTypWydruku = true;
    // Set after Load so that the loaded values cannot replace them. "czerwony" in shade 1 gives
    // the "1_" prefix and "_r" suffix that the expected picture names carry.
    cfg.KolorFormularza = QStringLiteral("czerwony");
    cfg.Odcien = 1;
  }
  void TearDown() override { ResetProgramVars(); }

  // The base row that the other builders and cases alter. Its bank fields join into the valid
  // 26-digit number 94 1090 1522 0000 0000 5225 5177; a case that needs an account of another form
  // has to change them together.
  static TOverprintRow Ordinary(const QString &payee = QStringLiteral("Odbiorca")) {
    TOverprintRow r;
    r.WP = QStringLiteral("P");
    r.Waluta = QStringLiteral("PLN");
    r.NazwaOdb1 = payee;
    r.NazwaZlec1 = QStringLiteral("Zleceniodawca");
    r.Tytulem1 = QStringLiteral("Faktura 1");
    r.Kwota = Money::FromZloty(1234) + Money::FromGrosze(56);
    r.Data = QDate(2011, 3, 15);
    r.Lk = QStringLiteral("94");
    r.NrBanku = QStringLiteral("10901522");
    r.NrRachOdb = QStringLiteral("0000 0000 5225 5177");
    r.Zlk = QStringLiteral("45");
    r.NrRachZlec = QStringLiteral("1020 1026 0000 1102 0012 3456");
    return r;
  }
  // The two flags are worked out from the date, both limits inclusive, and they select the form:
  // 2004-03-31 gives ZUS, 2009-12-31 gives ZUS1 and 2010-01-04 gives ZUS2. A row with only its
  // date changed would keep the old form.
  static TOverprintRow Zus(const QDate &date) {
    TOverprintRow r = Ordinary();
    r.Zus = true;
    r.Data = date;
    r.NewZus = date >= kNewZusDate;
    r.Zus2010 = date >= kZus2010Date;
    // Spread over boxes, these digits begin 83 and then 1010..., so LKRachOdb1 shows 8 and
    // NrBankuOdb1 shows 1.
    r.ZusNrb = QStringLiteral("83101010230000261395100000");
    return r;
  }
  static TOverprintRow Tax() {
    TOverprintRow r = Ordinary(QStringLiteral("Urząd Skarbowy"));
    r.Tax = true;
    return r;
  }

  // Hands the rows over one per call until the list is used up, when the callback returns false
  // and the composing ends. The counter is captured by reference, which is sound because the
  // callback is used only during this call.
  PageDocument Compose(const std::vector<TOverprintRow> &rows, const FullPrintOptions &options = {}) {
    size_t next = 0;
    return ComposeFullPrint(TwoPartSheet(), cfg, options, pictures_->path(), [&](TOverprintRow &row) {
      if (next >= rows.size())
        return false;
      row = rows[next++];
      return true;
    });
  }

  // Deleting the object at the end of the suite also removes the folder and its pictures from the
  // disk.
  static QTemporaryDir *pictures_;
  QTemporaryDir db;
  // Must stay above cfg, which is constructed from it.
  Settings settings;
  TPrintPrzelCfg cfg{settings};
};

QTemporaryDir *FullPrintTest::pictures_ = nullptr;

// The pictures of a page, "<file>@<top in mm>" in the order placed.
QStringList PicturesOf(const Page &page) {
  QStringList out;
  for (const PageItem &item : page.items)
    if (const auto *p = std::get_if<PictureItem>(&item))
      out << QStringLiteral("%1@%2").arg(QFileInfo(p->picture->path).fileName()).arg(p->rect.top(), 0, 'f', 2);
  return out;
}

// Matches the whole text, not a part of it, and returns the first such item in placing order, so
// for a text repeated on several parts it is the earliest one. The pointer leads into the page and
// is valid only as long as the document lives; nullptr means no match.
const TextItem *TextAt(const Page &page, const QString &text) {
  for (const PageItem &item : page.items)
    if (const auto *t = std::get_if<TextItem>(&item); t && t->text == text)
      return t;
  return nullptr;
}

// The sheets of each kind: the form picture of every part and its side strip, the parts flowing
// two a sheet from 42.49 mm and 147.99 mm.
TEST_F(FullPrintTest, SheetsAndPicturesByKind) {
  struct Case {
    const char *what;
    std::vector<TOverprintRow> rows;
    bool podatki2Odc;
    bool printBO;
    std::vector<QStringList> pages;
  };
  // The second part lies one part height below the first: 42.49 + 105.5 = 147.99 mm.
  const QString a = QStringLiteral("@42.49"), b = QStringLiteral("@147.99");
  // A strip starts 66 design units below the top of its part: 66 * 25.4 / 96 = 17.46 mm, giving
  // 59.95 and 165.45 after rounding to two places.
  const QString stripA = QStringLiteral("@59.95"), stripB = QStringLiteral("@165.45");
  // In the last case each transfer has three parts left, so two transfers make six parts on three
  // sheets, and the second transfer begins in the lower half of the second sheet. Parts flow on
  // across transfers; a new transfer does not force a new sheet.
  const std::vector<Case> cases = {
      {"ordinary transfer",
       {Ordinary()},
       false,
       true,
       {{"1_Kra_r.wmf" + a, "1_odbo_r.wmf" + stripA, "1_Kra_r.wmf" + b, "1_odo_r.wmf" + stripB},
        {"1_KraZ_r.wmf" + a, "1_odz_r.wmf" + stripA, "1_KraZ_r.wmf" + b, "1_odbz_r.wmf" + stripB}}},
      {"ZUS of 2009-12-31 and 2010-01-04",
       {Zus(QDate(2009, 12, 31)), Zus(QDate(2010, 1, 4))},
       false,
       true,
       {{"1_ZUS1_r.wmf" + a, "1_odb_r.wmf" + stripA, "1_ZUS1_r.wmf" + b, "1_odp_r.wmf" + stripB},
        {"1_ZUS2_r.wmf" + a, "1_odb_r.wmf" + stripA, "1_ZUS2_r.wmf" + b, "1_odp_r.wmf" + stripB}}},
      {"ZUS before April 2004", {Zus(QDate(2004, 3, 31))}, false, true,
       {{"1_ZUS_r.wmf" + a, "1_odb_r.wmf" + stripA, "1_ZUS_r.wmf" + b, "1_odp_r.wmf" + stripB}}},
      {"tax, two parts",
       {Tax()},
       true,
       true,
       {{"1_Pod_r.wmf" + a, "1_odb_r.wmf" + stripA, "1_Pod_r.wmf" + b, "1_odp_r.wmf" + stripB}}},
      {"tax, four parts",
       {Tax()},
       false,
       true,
       {{"1_Pod_r.wmf" + a, "1_odbo_r.wmf" + stripA, "1_Pod_r.wmf" + b, "1_odo_r.wmf" + stripB},
        {"1_PodZ_r.wmf" + a, "1_odz_r.wmf" + stripA, "1_PodZ_r.wmf" + b, "1_odbz_r.wmf" + stripB}}},
      {"part 1 off: part 2 takes its place",
       {Ordinary(), Ordinary()},
       false,
       false,
       {{"1_Kra_r.wmf" + a, "1_odo_r.wmf" + stripA, "1_KraZ_r.wmf" + b, "1_odz_r.wmf" + stripB},
        {"1_KraZ_r.wmf" + a, "1_odbz_r.wmf" + stripA, "1_Kra_r.wmf" + b, "1_odo_r.wmf" + stripB},
        {"1_KraZ_r.wmf" + a, "1_odz_r.wmf" + stripA, "1_KraZ_r.wmf" + b, "1_odbz_r.wmf" + stripB}}},
  };
  for (const Case &c : cases) {
    // cfg is shared by the loop, so every case sets this switch and none inherits it from the case
    // before.
    cfg.PrintBO = c.printBO;
    FullPrintOptions options;
    options.podatki2Odc = c.podatki2Odc;
    const PageDocument doc = Compose(c.rows, options);
    // Stops the test on a mismatch, because the loop below indexes the expected pages by the
    // number of composed ones.
    ASSERT_EQ(doc.pages.size(), c.pages.size()) << c.what;
    for (size_t i = 0; i < doc.pages.size(); ++i) {
      EXPECT_EQ(doc.pages[i].orientation, PageOrientation::Portrait) << c.what;
      EXPECT_EQ(PicturesOf(doc.pages[i]), c.pages[i]) << c.what << " page " << i + 1;
    }
  }
}

// The form picture fills the part from 46 units in; the payee's name line starts at 78 units.
TEST_F(FullPrintTest, PicturesAndLinesInDesignUnits) {
  const PageDocument doc = Compose({Ordinary()});
  const Page &page = doc.pages.at(0);
  // The form picture has to be the first item of the page, as items are kept in placing order and
  // the strip and texts come after it.
  const auto *form = std::get_if<PictureItem>(&page.items.at(0));
  ASSERT_NE(form, nullptr);
  // 46 units are 12.17 mm, so the picture starts 29.67 mm from the sheet's left edge; its 566
  // units make it 149.75 mm wide.
  EXPECT_NEAR(form->rect.left(), 17.5 + 46 * 25.4 / 96, 1e-6);
  EXPECT_NEAR(form->rect.width(), 566 * 25.4 / 96, 1e-6);
  EXPECT_NEAR(form->rect.height(), 105.5, 1e-6);
  const TextItem *payee = TextAt(page, QStringLiteral("Odbiorca"));
  ASSERT_NE(payee, nullptr);
  // 78 units are 20.64 mm and 16 units 4.23 mm, which puts the name at 38.14 mm across and 46.72
  // mm down.
  EXPECT_NEAR(payee->box.left(), 17.5 + 78 * 25.4 / 96, 1e-6);
  EXPECT_NEAR(payee->box.top(), 42.49 + 16 * 25.4 / 96, 1e-6);
}

// The texts of one part by mode, options and switches.
TEST_F(FullPrintTest, PartTexts) {
  struct Case {
    const char *what;
    // Changes the ordinary row, the freshly loaded configuration and the default options in place;
    // whatever it leaves alone keeps those values.
    std::function<void(TOverprintRow &, TPrintPrzelCfg &, FullPrintOptions &)> set;
    int partNo;
    std::vector<std::pair<const char *, QString>> printed; // label, text ("" = nothing printed)
  };
  // Joins the characters of numbered boxes into one string. An empty box becomes a blank, so every
  // character keeps its position and a gap in the middle shows.
  auto boxes = [](const OverprintPart &p, const QString &prefix, int first, int count) {
    QString s;
    for (int i = first; i < first + count; ++i) {
      const QString t = p.Printed(prefix + QString::number(i));
      s += t.isEmpty() ? QStringLiteral(" ") : t;
    }
    return s;
  };
  // The date and ledger switches work by part: DateBO governs part 1, DateO part 2 and KontoZ part
  // 3. The amount line is "**1234,56**", 11 characters, filled with 39 dashes to 50. An account
  // without its Lk digits is not treated as an NRB and goes to ONrBanku, bank and account joined
  // by a dash.
  const std::vector<Case> cases = {
      {"WPAlways 2, a transfer order: X over W",
       [](TOverprintRow &, TPrintPrzelCfg &c, FullPrintOptions &) { c.WPAlways = 2; },
       1,
       {{"XW_Label", "X"}, {"XP_Label", ""}, {"W_Label", "W"}, {"P_Label", "P"}}},
      {"WPAlways 2, a cash payment: X over P",
       [](TOverprintRow &r, TPrintPrzelCfg &c, FullPrintOptions &) {
         c.WPAlways = 2;
         r.WP = QStringLiteral("W");
       },
       1,
       {{"XW_Label", ""}, {"XP_Label", "X"}}},
      {"WPAlways 1: only the letter that applies",
       [](TOverprintRow &, TPrintPrzelCfg &c, FullPrintOptions &) { c.WPAlways = 1; },
       1,
       {{"W_Label", ""}, {"P_Label", "P"}, {"XW_Label", ""}}},
      {"valid NRB on OLk, grouped",
       [](TOverprintRow &, TPrintPrzelCfg &, FullPrintOptions &) {},
       1,
       {{"OLk", "94 1090 1522 0000 0000 5225 5177"}, {"ONrBanku", ""}, {"LKRachOdb1", ""}}},
      {"older account on ONrBanku",
       [](TOverprintRow &r, TPrintPrzelCfg &, FullPrintOptions &) {
         r.Lk.clear();
         r.NrBanku = QStringLiteral("12345678");
         r.NrRachOdb = QStringLiteral("123456");
       },
       1,
       {{"OLk", ""}, {"ONrBanku", "12345678-123456"}}},
      {"machine mode: amount line, currency, payer account, date off by default",
       [](TOverprintRow &, TPrintPrzelCfg &c, FullPrintOptions &) { c.DateBO = false; },
       1,
       {{"Kwota", QStringLiteral("**1234,56**").leftJustified(50, QLatin1Char('-'))},
        {"Pln1", "P"},
        {"Pln3", "N"},
        {"ZLk", "45 1020 1026 0000 1102 0012 3456"},
        {"SlownieLbl", ""},
        {"DateLbl", ""},
        {"NazwaZleceniodawcy", "Zleceniodawca"},
        {"Tytulem", "Faktura 1"}}},
      {"date switch on",
       [](TOverprintRow &, TPrintPrzelCfg &c, FullPrintOptions &) { c.DateO = true; },
       2,
       {{"DateLbl", "15-03-2011"}}},
      {"OmitDate over the part's switch",
       [](TOverprintRow &, TPrintPrzelCfg &c, FullPrintOptions &o) {
         c.DateO = true;
         o.omitDate = true;
       },
       2,
       {{"DateLbl", ""}}},
      {"ledger account: full books and the switch",
       [](TOverprintRow &r, TPrintPrzelCfg &c, FullPrintOptions &o) {
         r.KontoOdb = QStringLiteral("201-1");
         c.KontoZ = true;
         o.fullBooks = true;
       },
       3,
       {{"KontoWn", "201-1"}}},
      {"no ledger account without full books",
       [](TOverprintRow &r, TPrintPrzelCfg &c, FullPrintOptions &) {
         r.KontoOdb = QStringLiteral("201-1");
         c.KontoZ = true;
       },
       3,
       {{"KontoWn", ""}}},
      {"part letters with ABCD",
       [](TOverprintRow &, TPrintPrzelCfg &c, FullPrintOptions &) { c.ABCD = true; },
       4,
       {{"OdcLbl", "A"}}},
      {"no part letter on ZUS",
       [](TOverprintRow &r, TPrintPrzelCfg &c, FullPrintOptions &) {
         c.ABCD = true;
         r = FullPrintTest::Zus(QDate(2010, 1, 4));
       },
       1,
       {{"OdcLbl", ""}, {"NazwaOdbiorcy", ""}, {"Nazwa_odb1", ""}, {"LKRachOdb1", "8"}, {"NrBankuOdb1", "1"}}},
      {"OmitAmount, cash payment: no boxes, line or words",
       [](TOverprintRow &r, TPrintPrzelCfg &, FullPrintOptions &o) {
         r.WP = QStringLiteral("W");
         o.omitAmount = true;
       },
       1,
       {{"Kwota", ""}, {"SlownieLbl", ""}, {"ZLk", ""}}},
      {"cash payment: amount in words",
       [](TOverprintRow &r, TPrintPrzelCfg &c, FullPrintOptions &) {
         r.WP = QStringLiteral("W");
         c.SlownieWSkrocie = false;
       },
       1,
       {{"SlownieLbl", AmountInWords(AmountAsWords, Money::FromGrosze(123456))}}},
  };
  for (const Case &c : cases) {
    // Row, configuration and options are built anew for each case, so the order of the cases has
    // no effect on their results.
    TOverprintRow row = Ordinary();
    TPrintPrzelCfg config{settings};
    config.Load(0, TPrintPrzelCfg::kBaseSection, false);
    FullPrintOptions options;
    c.set(row, config, options);
    const OverprintPart part = FullPartContent(row, config, options, c.partNo);
    // The printed text is trimmed before comparing, so blanks around it do not matter, and "" also
    // accepts a label holding only blanks.
    for (const auto &[label, text] : c.printed)
      EXPECT_EQ(part.Printed(QString::fromLatin1(label)).trimmed(), text) << c.what << ": " << label;
  }

  // Box mode: manual payer account of 8 digits, a blank and 10 digits drops the blank; the amount
  // through the manual pattern; OmitAmount empties the boxes.
  TOverprintRow row = Ordinary();
  row.NrRachZlec = QStringLiteral("12345678 1234567890");
  TPrintPrzelCfg manual{settings};
  manual.Load(0, TPrintPrzelCfg::kBaseSection, false);
  manual.PrzelewWTrybieRecznym = true;
  OverprintPart part = FullPartContent(row, manual, {}, 1);
  // 45, then 8 and 10 digits, fill 20 of the 27 boxes; the other 7 stay empty. Had the blank been
  // kept, every digit after the first ten characters would sit one box too far right.
  EXPECT_EQ(boxes(part, QStringLiteral("NrRachZlec"), 1, 27), QStringLiteral("45123456781234567890       "));
  // "1234,56" takes 7 of the 12 boxes read here and dashes close the other 5, so nothing can be
  // written in after the amount.
  EXPECT_EQ(boxes(part, QStringLiteral("Kwota"), 1, 12), QStringLiteral("1234,56-----"));
  EXPECT_EQ(boxes(part, QStringLiteral("Nazwa_odb"), 1, 8), QStringLiteral("Odbiorca"));
  // The line label and the boxes exclude each other: with the boxes filled, the line for the same
  // name stays empty, or the name would be printed twice.
  EXPECT_EQ(part.Printed(QStringLiteral("NazwaOdbiorcy")), QString());
  FullPrintOptions omit;
  omit.omitAmount = true;
  part = FullPartContent(row, manual, omit, 1);
  // The closing dashes must go too; a row of dashes alone would fail this check.
  EXPECT_EQ(boxes(part, QStringLiteral("Kwota"), 1, 12).trimmed(), QString());

  // An amount the boxes cannot hold is refused.
  row.Kwota = Money::FromZloty(123456789012LL);
  EXPECT_THROW(FullPartContent(row, manual, {}, 1), Error);
}

// "czerwony" in shade 3 loads the shade-2 picture while W, P and the part letter keep shade 3's
// colour; "czarny" has pictures of its own for every shade.
TEST_F(FullPrintTest, ColoursAndPictureNames) {
  cfg.KolorFormularza = QStringLiteral("czerwony");
  cfg.Odcien = 3;
  cfg.ABCD = true;
  const PageDocument doc = Compose({Ordinary()});
  // Only the start is compared because PicturesOf adds "@" and the position to the file name.
  EXPECT_TRUE(PicturesOf(doc.pages.at(0)).at(0).startsWith(QStringLiteral("2_Kra_r.wmf")));
  // TextAt takes the first match, and the currency box Pln1 can print a P as well, so the placing
  // order decides which item is checked for that letter.
  for (const char *label : {"W", "P", "B"}) {
    const TextItem *t = TextAt(doc.pages.at(0), QString::fromLatin1(label));
    ASSERT_NE(t, nullptr) << label;
    EXPECT_EQ(t->style.color, QColor(218, 37, 29)) << label;
  }
  EXPECT_EQ(FormColor(QStringLiteral("czarny"), 0), QColor(161, 160, 159));
  EXPECT_EQ(FormColor(QStringLiteral("czarny"), 3), QColor(0, 0, 0));
  EXPECT_EQ(FormColor(QStringLiteral("czerwony"), 0), QColor(241, 174, 153));
  // Shade 3 keeps its own number here, whereas red in shade 3 falls back to the files beginning
  // with "2_".
  EXPECT_EQ(FormPictureFileName(QStringLiteral("czarny"), 3, QStringLiteral("KraZ")), QStringLiteral("3_KraZ_b.wmf"));
  // The count agrees with 13 pictures, seven forms and six strips, in seven variants: red in
  // shades 0 to 2 and black in shades 0 to 3.
  EXPECT_EQ(AllFormPictureFiles().size(), 91);
  // Both lists are sorted because only their contents matter. Comparing them whole catches a
  // listed picture that was not written and also a written one that is not listed.
  QStringList written = QDir(QDir(pictures_->path()).filePath(QStringLiteral("IMAGES"))).entryList(QDir::Files);
  QStringList all = AllFormPictureFiles();
  written.sort();
  all.sort();
  EXPECT_EQ(written, all);
}

// A missing side strip stops the run with "Brak pliku: " and the path, before any page is given.
TEST_F(FullPrintTest, MissingPictureStopsTheRun) {
  QTemporaryDir own;
  // The folder is spelled "Images" here and "IMAGES" in the suite's own folder, so this run also
  // needs the pictures to be found under the other spelling, and the message to give the path as
  // it is on disk.
  WriteFormPictures(QDir(own.path()).filePath(QStringLiteral("Images")));
  const QString strip = QDir(own.path()).filePath(QStringLiteral("Images/1_odz_r.wmf"));
  ASSERT_TRUE(QFile::remove(strip));
  int rowsGiven = 0;
  try {
    ComposeFullPrint(TwoPartSheet(), cfg, {}, own.path(), [&](TOverprintRow &row) {
      row = Ordinary();
      // True on the first call only, so there is a single transfer. The row is filled on the
      // second call too, but the false result ends the input.
      return ++rowsGiven == 1;
    });
    FAIL() << "no error";
  } catch (const Error &e) {
    EXPECT_TRUE(e.text().startsWith(QStringLiteral("Brak pliku: ") + QDir::toNativeSeparators(strip)))
        << e.text().toStdString();
  }
}

// The generated form picture drawn at 4 pixels a design unit: its box frames lie on the grid
// (the picture starts 46 units into the part and is stretched to the part's height), white inside;
// a page of one transfer shows the payee's name in its row.
TEST_F(FullPrintTest, GeneratedPictureOnTheGrid) {
  const WmfPicture pic = WmfPicture::FromFile(
      QDir(pictures_->path()).filePath(QStringLiteral("IMAGES/1_Kra_r.wmf")));
  constexpr double px = 4;
  // The part height in design units: 105.5 mm is about 398.74 units, which makes the image 2264 by
  // 1594 pixels after truncation.
  const double partH = 105.5 / 25.4 * 96;
  QImage img(int(566 * px), int(partH * px), QImage::Format_RGB32);
  // A new QImage has undefined contents; without the fill the checks for white inside the boxes
  // would read leftovers.
  img.fill(Qt::white);
  {
    // The inner block ends the painter before any pixel of the image is read.
    QPainter p(&img);
    pic.Draw(p, QRectF(0, 0, img.width(), img.height()));
  }
  const QColor frame = FormColor(QStringLiteral("czerwony"), 1);
  // Allows each channel to differ by less than 40, since scaling and smoothing can blend a thin
  // line with the white beside it.
  auto near = [&](QRgb c) {
    return std::abs(qRed(c) - frame.red()) < 40 && std::abs(qGreen(c) - frame.green()) < 40 &&
           std::abs(qBlue(c) - frame.blue()) < 40;
  };
  // A frame line within a pixel of the box's left edge, halfway down the box; white inside.
  auto expectBox = [&](int column, int top) {
    const int y = int((top + 9.5) * px);
    // Columns count from the part's left edge while the picture begins 46 units in, hence the
    // subtraction: column 76 is at (76 - 46) * 4 = 120 pixels, and top 16 is checked at y = 102.
    const int x = int((column - 46) * px);
    bool line = false;
    // Two pixels either way are half a design unit, room for rounding and line width but too
    // little to accept a box from the wrong place.
    for (int dx = -2; dx <= 2; ++dx)
      line = line || near(img.pixel(x + dx, y));
    EXPECT_TRUE(line) << "box at " << column << ", " << top;
    EXPECT_EQ(img.pixel(int((column + 8 - 46) * px), y), qRgb(255, 255, 255)) << "inside " << column << ", " << top;
    // The top edge of the box.
    bool topLine = false;
    for (int dy = -2; dy <= 2; ++dy)
      topLine = topLine || near(img.pixel(int((column + 8 - 46) * px), int(top * px) + dy));
    EXPECT_TRUE(topLine) << "top of " << column << ", " << top;
  };
  // Columns 76 and 566 are the two ends of a row, so an error in the column spacing would show at
  // the far one; the tops from 16 to 272 do the same for the spacing of the rows.
  expectBox(76, 16);
  expectBox(566, 16);
  expectBox(340, 80);
  expectBox(359, 112);
  expectBox(189, 144);
  expectBox(566, 272);

  // Wide capitals put plenty of ink in the row, so the count below does not hang on a few pixels.
  const PageDocument doc = Compose({Ordinary(QStringLiteral("MMMMMMMM"))});
  // At 192 dots per inch a design unit is exactly two pixels.
  const QImage page = RenderPageImage(doc.pages.at(0), 96 * 2);
  const double pxPerMm = 96 * 2 / 25.4;
  // Dark pixels of the name inside its row, none in the gap above it.
  auto dark = [&](double leftMm, double topMm, double widthMm, double heightMm) {
    int count = 0;
    // Only pixels with a grey value under 80 count. Even the red of shade 3 (218, 37, 29) comes to
    // 97, so the form's own lines are not taken for text.
    for (int y = int(topMm * pxPerMm); y < int((topMm + heightMm) * pxPerMm); ++y)
      for (int x = int(leftMm * pxPerMm); x < int((leftMm + widthMm) * pxPerMm); ++x)
        count += qGray(page.pixel(x, y)) < 80;
    return count;
  };
  const double u = 25.4 / 96;
  // The area is 60 by 19 units, about 120 by 38 pixels, starting where the name line starts; the
  // 200 dark pixels asked for are a small share of its roughly 4560.
  EXPECT_GT(dark(17.5 + 78 * u, 42.49 + 16 * u, 60 * u, 19 * u), 200);
}

} // namespace
} // namespace dz::test
