// The pages of the three overprint designs as display lists: sheets per transfer, the parts'
// places from the user's coordinates, parts switched off left empty, the fonts of the narrow parts
// beside the large one, auto-sized lines kept inside their part.
#include "foundation/progvars.h"
#include "foundation/settings.h"
#include "printing/overprint_layout.h"
#include "printing/print_config.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace dz::test {
namespace {

class OverprintLayoutTest : public ::testing::Test {
protected:
  void SetUp() override {
    ResetProgramVars();
    ASSERT_TRUE(QDir(db.path()).mkdir(QStringLiteral("BIN")));
    Vars().MainDir = db.path();
    cfg.Load(0, TPrintPrzelCfg::kBaseSection, false);
  }
  void TearDown() override { ResetProgramVars(); }

  // Transfers named "Odbiorca 1" … with amounts 1,00 zł, 2,00 zł, …
  static std::vector<TOverprintRow> Rows(int n) {
    std::vector<TOverprintRow> rows;
    for (int i = 1; i <= n; ++i) {
      TOverprintRow r;
      r.WP = QStringLiteral("P");
      r.NazwaOdb1 = QStringLiteral("Odbiorca%1").arg(i);
      r.NazwaZlec1 = QStringLiteral("Zleceniodawca%1").arg(i);
      r.Kwota = Money::FromZloty(i);
      r.Data = QDate(2011, 3, i);
      rows.push_back(r);
    }
    return rows;
  }
  PageDocument Compose(int layout, const std::vector<TOverprintRow> &rows,
                       const OverprintOptions &options = {}) {
    cfg.SelectCoords(OverprintCoordsCode(layout));
    size_t next = 0;
    return ComposeOverprint(layout, cfg, options, [&](TOverprintRow &row) {
      if (next >= rows.size())
        return false;
      row = rows[next++];
      return true;
    });
  }

  QTemporaryDir db;
  Settings settings;
  TPrintPrzelCfg cfg{settings};
};

std::vector<const TextItem *> Texts(const Page &page, const QString &text) {
  std::vector<const TextItem *> out;
  for (const PageItem &item : page.items)
    if (const auto *t = std::get_if<TextItem>(&item); t && t->text.startsWith(text))
      out.push_back(t);
  return out;
}

// The top-left corners of the items that begin with `text`, in the order placed.
std::vector<QPointF> Places(const Page &page, const QString &text) {
  std::vector<QPointF> out;
  for (const TextItem *t : Texts(page, text))
    out.push_back(t->box.topLeft());
  return out;
}

void ExpectPlaces(const std::vector<QPointF> &got, const std::vector<QPointF> &want, const char *what) {
  ASSERT_EQ(got.size(), want.size()) << what;
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_NEAR(got[i].x(), want[i].x(), 1e-6) << what << " #" << i;
    EXPECT_NEAR(got[i].y(), want[i].y(), 1e-6) << what << " #" << i;
  }
}

// Layout 0: one landscape sheet per transfer, the transfer in all four quarters, the amount line
// of band 1 at 83.34 / 29.104 mm; a quarter switched off stays empty.
TEST_F(OverprintLayoutTest, FourLargePartsOneTransferPerSheet) {
  cfg.Print3 = false;
  const PageDocument doc = Compose(LayoutFourLarge, Rows(3));
  EXPECT_EQ(doc.title, QStringLiteral("Polecenie przelewu"));
  ASSERT_EQ(doc.pages.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    const Page &page = doc.pages[size_t(i)];
    EXPECT_EQ(page.orientation, PageOrientation::Landscape);
    const QString amount = QStringLiteral("**%1,00**").arg(i + 1);
    ExpectPlaces(Places(page, amount),
                 {{83.34, 29.104}, {83.34, 105 + 29.104}, {148.5 + 83.34, 105 + 29.104}},
                 "amount lines of bands 1, 2 and 4");
    ExpectPlaces(Places(page, QStringLiteral("Odbiorca%1").arg(i + 1)),
                 {{8.47, 4.233}, {8.47, 109.233}, {156.97, 109.233}}, "payee lines");
    // Nothing at all in the right top quarter.
    for (const PageItem &item : page.items)
      if (const auto *t = std::get_if<TextItem>(&item)) {
        EXPECT_FALSE(t->box.left() >= 148.5 && t->box.top() < 105) << t->text.toStdString();
      }
  }
}

// The coordinates are positions on the sheet: the defaults give offset 0 in every quarter,
// Left2 150.5 moves the right quarters 2 mm, Top2 108 the bottom ones 3 mm.
TEST_F(OverprintLayoutTest, FourLargePartsFollowTheCoordinates) {
  cfg.Left2h = 15050;
  cfg.Top2h = 10800;
  cfg.Left1h = -50;
  const PageDocument doc = Compose(LayoutFourLarge, Rows(1));
  ASSERT_EQ(doc.pages.size(), 1u);
  ExpectPlaces(Places(doc.pages[0], QStringLiteral("**1,00**")),
               {{83.34 - 0.5, 29.104},
                {83.34 - 0.5, 108 + 29.104},
                {150.5 + 83.34, 29.104},
                {150.5 + 83.34, 108 + 29.104}},
               "amount lines");
}

// Layout 1: each transfer on its own portrait sheet, its two orders at Top1 and Top2 (84 and 190
// mm), the large part at Left2 - 2 and the small part at Left1 - 1, both 3 mm lower.
TEST_F(OverprintLayoutTest, UprightLayoutTwoOrdersOfOneTransferPerSheet) {
  cfg.Print3 = false; // the lower small part
  const PageDocument doc = Compose(LayoutTwoSmallTwoLarge, Rows(2));
  ASSERT_EQ(doc.pages.size(), 2u);
  for (const Page &page : doc.pages) {
    EXPECT_EQ(page.orientation, PageOrientation::Portrait);
    const auto amounts = Texts(page, QStringLiteral("**"));
    // Large parts: both orders; small part: the upper one only.
    ExpectPlaces(Places(page, QStringLiteral("**")),
                 {{-1 + 7, 84 + 3 + 37.571}, {58 + 83.34, 84 + 3 + 29.104}, {58 + 83.34, 190 + 3 + 29.104}},
                 "amounts");
    EXPECT_EQ(amounts[0]->style.font, (PageFont{QStringLiteral("Arial"), 9}));
    EXPECT_EQ(amounts[1]->style.font, (PageFont{QStringLiteral("Arial"), 11}));
  }
  EXPECT_EQ(Texts(doc.pages[1], QStringLiteral("Odbiorca2")).size(), 3u);
}

// Layout 2: two transfers a landscape sheet, the second at Top2 (105 mm); both narrow parts in the
// configured font, the large part in Arial 11.
TEST_F(OverprintLayoutTest, NarrowLayoutTwoTransfersPerSheet) {
  cfg.nrwCzcionkaSize = 6;
  const PageDocument doc = Compose(LayoutFourSmallTwoLarge, Rows(3));
  ASSERT_EQ(doc.pages.size(), 2u);
  EXPECT_EQ(doc.pages[0].orientation, PageOrientation::Landscape);
  // Narrow parts at 9.5 - 1 and 74 - 1, the large one at 139 - 11; all 2 mm below the band's top.
  ExpectPlaces(Places(doc.pages[0], QStringLiteral("**1,00**")),
               {{8.5 + 7, 2 + 37.57}, {73 + 7, 2 + 37.57}, {128 + 83.34, 2 + 29.104}}, "first transfer");
  ExpectPlaces(Places(doc.pages[0], QStringLiteral("**2,00**")),
               {{8.5 + 7, 107 + 37.57}, {73 + 7, 107 + 37.57}, {128 + 83.34, 107 + 29.104}},
               "second transfer");
  ExpectPlaces(Places(doc.pages[1], QStringLiteral("**3,00**")),
               {{8.5 + 7, 2 + 37.57}, {73 + 7, 2 + 37.57}, {128 + 83.34, 2 + 29.104}}, "third transfer");
  for (const PageItem &item : doc.pages[0].items) {
    const auto *t = std::get_if<TextItem>(&item);
    ASSERT_TRUE(t);
    if (t->box.left() < 128) {
      EXPECT_EQ(t->style.font, (PageFont{QStringLiteral("Arial"), 6})) << t->text.toStdString();
    } else { // Arial 11, the W/P mark 14 bold
      EXPECT_GE(t->style.font.pointSize, 11.0) << t->text.toStdString();
    }
  }
  // The small parts switched off: the large parts alone.
  cfg.Print1 = false;
  cfg.nrwUwagaOn = true;
  cfg.nrwUwaga = QStringLiteral("Notatka");
  const PageDocument off = Compose(LayoutFourSmallTwoLarge, Rows(1));
  EXPECT_EQ(Places(off.pages[0], QStringLiteral("**1,00**")).size(), 1u);
  EXPECT_TRUE(Texts(off.pages[0], QStringLiteral("Notatka")).empty());
}

// An auto-sized line grows with its text and stops at the right end of its part.
TEST_F(OverprintLayoutTest, AutoSizedLinesStayInsideTheirPart) {
  std::vector<TOverprintRow> rows = Rows(2);
  rows[0].NrRachZlec = QString(52, QLatin1Char('W'));
  rows[1].NrRachZlec = QStringLiteral("12345678-123");
  const PageDocument doc = Compose(LayoutFourSmallTwoLarge, rows);
  const auto wide = Texts(doc.pages[0], QStringLiteral("WWW"));
  ASSERT_EQ(wide.size(), 1u);
  EXPECT_EQ(wide[0]->style.sizing, TextSizing::Clip);
  EXPECT_NEAR(wide[0]->box.left(), 128 + 18.52, 1e-6);
  EXPECT_NEAR(wide[0]->box.right(), 128 + kLargePartRightMm, 1e-6);
  const auto narrow = Texts(doc.pages[0], QStringLiteral("12345678-123"));
  ASSERT_EQ(narrow.size(), 1u);
  EXPECT_EQ(narrow[0]->style.sizing, TextSizing::AutoSize);
  EXPECT_LT(narrow[0]->box.width(), 40);
}

} // namespace
} // namespace dz::test
