// The four-part full print as display lists through fixed printer geometry: margins from the
// printer's edges of the turned sheet plus "Margines" and 1 mm, the parts that fill the rest, fonts
// and the scaled grid rounded to whole units and points, and the parts filling the left column
// first.
#include "foundation/progvars.h"
#include "foundation/settings.h"
#include "platform/printers.h"
#include "printing/form_pictures.h"
#include "printing/four_part_print.h"
#include "printing/print_config.h"
#include "support/fixed_printer_margins.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace dz::test {
namespace {

const double kFiveMmInches = 14.17 / 72;

class FourPartPrintTest : public ::testing::Test {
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
    ResetCurrentPrinter();
    cfg.Load(0, TPrintPrzelCfg::kBaseSection, false);
    cfg.PelnyTypWydruku = true;
    cfg.RodzajNadruku = 1;
    cfg.KolorFormularza = QStringLiteral("czerwony");
    cfg.Odcien = 1;
    source.margins.insert(QStringLiteral("biuro"), PrinterMargins{});
  }
  void TearDown() override {
    ResetCurrentPrinter();
    ResetProgramVars();
  }

  FullPrintSheet Sheet(const PrinterMargins &edges, int margines, int index = 0) {
    source.margins[QStringLiteral("biuro")] = edges;
    return FourPartSheetForPrinter(source, printers, index, margines);
  }

  static TOverprintRow Ordinary() {
    TOverprintRow r;
    r.WP = QStringLiteral("P");
    r.Waluta = QStringLiteral("PLN");
    r.NazwaOdb1 = QStringLiteral("Odbiorca");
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
  static TOverprintRow Zus() {
    TOverprintRow r = Ordinary();
    r.Zus = true;
    r.Data = QDate(2011, 3, 15);
    r.NewZus = r.Zus2010 = true;
    r.ZusNrb = QStringLiteral("83101010230000261395100000");
    return r;
  }

  PageDocument Compose(const FullPrintSheet &sheet, const std::vector<TOverprintRow> &rows) {
    size_t next = 0;
    return ComposeFullPrint(sheet, cfg, FullPrintOptions{}, pictures_->path(), [&](TOverprintRow &row) {
      if (next >= rows.size())
        return false;
      row = rows[next++];
      return true;
    });
  }

  static QTemporaryDir *pictures_;
  Settings settings;
  TPrintPrzelCfg cfg{settings};
  FixedPrinterMargins source;
  const QStringList printers{QStringLiteral("biuro"), QStringLiteral("Plik PDF")};
};

QTemporaryDir *FourPartPrintTest::pictures_ = nullptr;

double U(double units) {
  return DesignUnitsToMm(units);
}

// The margins the printer and "Margines" give, the parts inside them, and the fonts of the 11- and
// 14-point grid labels, the part's letter and the W mark; the measured printer becomes current.
TEST_F(FourPartPrintTest, MarginsPartsAndFontsFromThePrinter) {
  struct Case {
    const char *what;
    PrinterMargins edges; // inches, of the portrait sheet
    int margines;
    int printerIndex;
    FourPartMargins margins; // of the landscape sheet
    QSizeF part;
    std::array<double, 4> fonts; // NazwaOdbiorcy, Pln1, OdcLbl, W_Label
  };
  const double five = kFiveMmInches;
  const std::vector<Case> cases = {
      {"whole sheet", {}, 0, 0, {1, 1, 1, 1}, {147.5, 104}, {11, 14, 12, 10}},
      {"5 mm edges", {five, five, five, five}, 0, 0, {6, 6, 6, 6}, {142.5, 99}, {10, 13, 11, 9}},
      {"5 mm edges, Margines 2", {five, five, five, five}, 2, 0, {8, 8, 8, 8}, {140.5, 97}, {10, 13, 11, 9}},
      // Left 2.54 mm, top 5.075, right 7.61, bottom 10.15: the sheet's top is the printer's left.
      {"turned edges", {0.1, 0.2, 0.3, 0.4}, 0, 0, {6, 4, 11, 9}, {140, 98.5}, {10, 13, 11, 9}},
      {"Plik PDF", {five, five, five, five}, 0, 1, {1, 1, 1, 1}, {147.5, 104}, {11, 14, 12, 10}},
  };
  for (const Case &c : cases) {
    const FullPrintSheet sheet = Sheet(c.edges, c.margines, c.printerIndex);
    EXPECT_EQ(CurrentPrinterIndex(printers), c.printerIndex) << c.what;
    EXPECT_EQ(sheet.orientation, PageOrientation::Landscape) << c.what;
    EXPECT_EQ(sheet.partSize, c.part) << c.what;
    EXPECT_EQ(sheet.form, QRectF(QPointF(0, 0), c.part)) << c.what;
    const double left = c.margins.left, top = c.margins.top, w = c.part.width(), h = c.part.height();
    EXPECT_EQ(sheet.parts,
              (std::vector<QPointF>{{left, top}, {left, top + h}, {left + w, top}, {left + w, top + h}}))
        << c.what;
    EXPECT_DOUBLE_EQ(297 - left - 2 * w, c.margins.right) << c.what;
    EXPECT_DOUBLE_EQ(210 - top - 2 * h, c.margins.bottom) << c.what;

    OverprintPart part = FullPartContent(Ordinary(), cfg, {}, 1);
    sheet.placeLabels(part);
    const char *names[] = {"NazwaOdbiorcy", "Pln1", "OdcLbl", "W_Label"};
    for (size_t i = 0; i < 4; ++i)
      EXPECT_EQ(part.Find(QLatin1String(names[i]))->style.font.pointSize, c.fonts[i])
          << c.what << " " << names[i];
  }
  const FourPartScale whole(QSizeF(147.5, 104));
  EXPECT_NEAR(whole.ScaleX, 0.985, 0.001);
  EXPECT_NEAR(whole.ScaleY, 0.990, 0.001);
  EXPECT_NEAR(FourPartScale(QSizeF(142.5, 99)).ScaleY, 0.943, 0.001);
}

// With 5 mm edges (ScaleX 0.9516, ScaleY 0.9425) every label lands on its scaled place in whole
// units: the grid's columns and rows, row 4's higher currency boxes and X marks, the X marks under
// the letters, the amount line to the eleventh amount box, the labels placed one by one, the strip.
TEST_F(FourPartPrintTest, ScaledGridInWholeUnits) {
  const FullPrintSheet sheet = Sheet({kFiveMmInches, kFiveMmInches, kFiveMmInches, kFiveMmInches}, 0);
  cfg.PrzelewWTrybieRecznym = true; // boxes and lines alike are placed; the mode decides what prints
  OverprintPart part = FullPartContent(Ordinary(), cfg, {}, 1);
  sheet.placeLabels(part);
  struct Expected {
    const char *label;
    int left, top; // design units
  };
  const std::vector<Expected> places = {
      {"NazwaOdbiorcy", 29, 16},
      {"Nazwa_odb1", 29, 16},
      {"Nazwa_odb27", 495, 16},
      {"Nazwa_odb28", 29, 45},
      {"OLk", 29, 74},
      {"ONrBanku", 65, 74},
      {"NrRachOdb17", 495, 74},
      {"NrRachOdb18", 29, 105},
      {"Kwota", 298, 105},
      {"Kwota1", 298, 105},
      {"Pln1", 226, 103},
      {"Pln3", 262, 103},
      {"W_Label", 167, 105},
      {"P_Label", 187, 105},
      {"XW_Label", 167, 103},
      {"XP_Label", 187, 103},
      {"ZLk", 29, 135},
      {"SlownieLbl", 29, 135},
      {"ZNrBanku", 65, 135},
      {"NrRachZlec27", 495, 135},
      {"NazwaZleceniodawcy", 29, 164},
      {"Nazwa_zlec54", 495, 194},
      {"Tytulem", 29, 225},
      {"tresc54", 495, 254},
      {"DateLbl", 32, 283},
      {"KontoWn", 131, 283},
      {"OdcLbl", 519, 17},
  };
  for (const Expected &e : places) {
    const OverprintLabel *l = part.Find(QLatin1String(e.label));
    ASSERT_NE(l, nullptr) << e.label;
    EXPECT_NEAR(l->home.left(), U(e.left), 1e-9) << e.label;
    EXPECT_NEAR(l->home.top(), U(e.top), 1e-9) << e.label;
  }
  EXPECT_NEAR(part.Find(QStringLiteral("Kwota"))->home.width(), U(477 + 16 - 298), 1e-9);
  EXPECT_NEAR(part.Find(QStringLiteral("Kwota1"))->home.width(), U(16), 1e-9); // sizes are not scaled
  EXPECT_EQ(sheet.strip, QRectF(U(517), U(63), U(19), U(238)));
}

// An ordinary transfer fills one landscape sheet, "Kra" in the left column and "KraZ" in the right;
// a ZUS payment fills one column and the next transfer starts in the other. The texts land on the
// scaled grid of their part.
TEST_F(FourPartPrintTest, PartsFillTheLeftColumnFirst) {
  const FullPrintSheet sheet = Sheet({}, 0);
  auto pictures = [](const Page &page) {
    QStringList out;
    for (const PageItem &item : page.items)
      if (const auto *p = std::get_if<PictureItem>(&item))
        out << QStringLiteral("%1@%2,%3")
                   .arg(QFileInfo(p->picture->path).fileName())
                   .arg(p->rect.left(), 0, 'f', 1)
                   .arg(p->rect.top(), 0, 'f', 1);
    return out;
  };
  auto at = [](const char *name, double x, double y) {
    return QStringLiteral("%1@%2,%3").arg(QLatin1String(name)).arg(x, 0, 'f', 1).arg(y, 0, 'f', 1);
  };
  // The strip of a part lies 535 × 66 units in: 141.6 mm across, 17.5 mm down.
  const double sx = U(535), sy = U(66);

  const PageDocument one = Compose(sheet, {Ordinary()});
  ASSERT_EQ(one.pages.size(), 1u);
  EXPECT_EQ(one.pages[0].orientation, PageOrientation::Landscape);
  EXPECT_EQ(pictures(one.pages[0]),
            (QStringList{at("1_Kra_r.wmf", 1, 1), at("1_odbo_r.wmf", 1 + sx, 1 + sy),
                         at("1_Kra_r.wmf", 1, 105), at("1_odo_r.wmf", 1 + sx, 105 + sy),
                         at("1_KraZ_r.wmf", 148.5, 1), at("1_odz_r.wmf", 148.5 + sx, 1 + sy),
                         at("1_KraZ_r.wmf", 148.5, 105), at("1_odbz_r.wmf", 148.5 + sx, 105 + sy)}));
  int payees = 0;
  for (const PageItem &item : one.pages[0].items)
    if (const auto *t = std::get_if<TextItem>(&item); t && t->text == QStringLiteral("Odbiorca")) {
      ++payees;
      EXPECT_EQ(t->style.font.pointSize, 11);
      EXPECT_NEAR(std::fmod(t->box.left() - 1, 147.5), U(30), 1e-6);
      EXPECT_NEAR(std::fmod(t->box.top() - 1, 104), U(17), 1e-6);
    }
  EXPECT_EQ(payees, 4);

  const PageDocument two = Compose(sheet, {Zus(), Ordinary()});
  ASSERT_EQ(two.pages.size(), 2u);
  EXPECT_EQ(pictures(two.pages[0]),
            (QStringList{at("1_ZUS2_r.wmf", 1, 1), at("1_odb_r.wmf", 1 + sx, 1 + sy),
                         at("1_ZUS2_r.wmf", 1, 105), at("1_odp_r.wmf", 1 + sx, 105 + sy),
                         at("1_Kra_r.wmf", 148.5, 1), at("1_odbo_r.wmf", 148.5 + sx, 1 + sy),
                         at("1_Kra_r.wmf", 148.5, 105), at("1_odo_r.wmf", 148.5 + sx, 105 + sy)}));
  EXPECT_EQ(pictures(two.pages[1]),
            (QStringList{at("1_KraZ_r.wmf", 1, 1), at("1_odz_r.wmf", 1 + sx, 1 + sy),
                         at("1_KraZ_r.wmf", 1, 105), at("1_odbz_r.wmf", 1 + sx, 105 + sy)}));
}

} // namespace
} // namespace dz::test
