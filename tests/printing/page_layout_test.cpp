#include "printing/page_layout.h"
#include "printing/page_text.h"

#include <gtest/gtest.h>

using namespace dz;

namespace {

// The texts of a page with their boxes, in the order they were placed.
std::vector<std::pair<QString, QRectF>> Texts(const Page &page) {
  std::vector<std::pair<QString, QRectF>> out;
  for (const PageItem &item : page.items)
    if (const auto *t = std::get_if<TextItem>(&item))
      out.emplace_back(t->text, t->box);
  return out;
}

QRectF BoxOf(const Page &page, const QString &text) {
  for (const auto &[t, box] : Texts(page))
    if (t == text)
      return box;
  ADD_FAILURE() << "no text " << text.toStdString();
  return {};
}

// Each band writes its name at its corner, so a page's texts show where every band went.
BandPainter Named(const QString &name) {
  return [name](PageCanvas &canvas, const PageInfo &) { canvas.Text(QRectF(0, 0, 20, 5), name, {}); };
}

void ExpectAt(const Page &page, const QString &text, double x, double y) {
  const QRectF box = BoxOf(page, text);
  EXPECT_NEAR(box.x(), x, 1e-9) << text.toStdString();
  EXPECT_NEAR(box.y(), y, 1e-9) << text.toStdString();
}

} // namespace

// Header and footer on every page, bands from below the header, a band that would pass the footer
// goes to the next page.
TEST(BandFlow, HeadersAndFootersOnEveryPage) {
  PageDocument doc;
  BandFlow flow(doc, PageSetup{PageOrientation::Portrait, 15, 10, 10, 10});
  flow.SetPageHeader(20, [](PageCanvas &c, const PageInfo &info) {
    c.Text(QRectF(0, 0, 50, 5), QStringLiteral("Nagłówek %1").arg(info.pageNumber), {});
  });
  flow.SetPageFooter(10, [](PageCanvas &c, const PageInfo &info) {
    c.Text(QRectF(0, 0, 50, 5), QStringLiteral("Stopka %1").arg(info.pageIndex), {});
  });
  for (int i = 1; i <= 10; ++i)
    flow.AddBand(50, Named(QStringLiteral("B%1").arg(i)));
  flow.Finish();

  // The body runs from 30 to 277 mm: four bands of 50 mm a page.
  ASSERT_EQ(doc.pages.size(), 3u);
  const std::vector<std::vector<int>> bands = {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10}};
  for (int p = 0; p < 3; ++p) {
    const Page &page = doc.pages[size_t(p)];
    ExpectAt(page, QStringLiteral("Nagłówek %1").arg(p + 1), 15, 10);
    ExpectAt(page, QStringLiteral("Stopka %1").arg(p), 15, 277);
    for (size_t k = 0; k < bands[size_t(p)].size(); ++k)
      ExpectAt(page, QStringLiteral("B%1").arg(bands[size_t(p)][k]), 15, 30 + 50.0 * double(k));
    EXPECT_EQ(Texts(page).size(), bands[size_t(p)].size() + 2);
  }
}

// A header printed once, on the first page only; a flow with no band leaves no page.
TEST(BandFlow, FirstPageHeaderAndEmptyFlow) {
  PageDocument doc;
  BandFlow flow(doc, PageSetup{PageOrientation::Portrait, 0, 8, 0, 8});
  flow.SetPageHeader(30, Named(QStringLiteral("Firma")), true);
  for (int i = 0; i < 7; ++i)
    flow.AddBand(40, Named(QStringLiteral("W%1").arg(i)));
  flow.Finish();
  ASSERT_EQ(doc.pages.size(), 2u);
  ExpectAt(doc.pages[0], QStringLiteral("Firma"), 0, 8);
  ExpectAt(doc.pages[0], QStringLiteral("W0"), 0, 38);
  ExpectAt(doc.pages[1], QStringLiteral("W6"), 0, 8);
  EXPECT_EQ(Texts(doc.pages[1]).size(), 1u);

  PageDocument empty;
  BandFlow none(empty, PageSetup{});
  none.SetPageHeader(30, Named(QStringLiteral("Firma")));
  none.Finish();
  EXPECT_TRUE(empty.pages.empty());
}

// Groups: each starts a new page with its header, page numbers restart for each group, and the
// group footer closes its group on the group's last page.
TEST(BandFlow, GroupsStartPagesAndRestartPageNumbers) {
  PageDocument doc;
  BandFlow flow(doc, PageSetup{PageOrientation::Portrait, 15, 10, 10, 10});
  QString account;
  flow.SetPageHeader(20, [&account](PageCanvas &c, const PageInfo &info) {
    c.Text(QRectF(0, 0, 100, 5), account + QStringLiteral(" Strona: %1").arg(info.pageNumber), {});
  });
  const std::vector<std::pair<QString, int>> groups = {{"A", 3}, {"B", 6}, {"A", 1}};
  int row = 0;
  for (const auto &[name, rows] : groups) {
    account = name;
    flow.StartGroup(0, nullptr, true);
    for (int i = 0; i < rows; ++i)
      flow.AddBand(60, Named(QStringLiteral("R%1").arg(++row)));
    flow.AddBand(10, Named(QStringLiteral("Razem %1").arg(name)));
  }
  flow.Finish();

  // 247 mm of body: four rows of 60 mm, then the footer (10 mm) fits below them.
  const std::vector<QString> headers = {"A Strona: 1", "B Strona: 1", "B Strona: 2", "A Strona: 1"};
  ASSERT_EQ(doc.pages.size(), headers.size());
  for (size_t p = 0; p < headers.size(); ++p)
    EXPECT_EQ(Texts(doc.pages[p]).front().first, headers[p]);
  ExpectAt(doc.pages[0], QStringLiteral("R1"), 15, 30);
  ExpectAt(doc.pages[0], QStringLiteral("Razem A"), 15, 210);
  ExpectAt(doc.pages[1], QStringLiteral("R4"), 15, 30);
  ExpectAt(doc.pages[2], QStringLiteral("R8"), 15, 30);
  ExpectAt(doc.pages[2], QStringLiteral("Razem B"), 15, 150);
  ExpectAt(doc.pages[3], QStringLiteral("R10"), 15, 30);
  // Without a restart the numbers run on.
  PageDocument running;
  BandFlow on(running, PageSetup{});
  QStringList numbers;
  on.SetPageHeader(
      0, [&numbers](PageCanvas &, const PageInfo &info) { numbers << QString::number(info.pageNumber); });
  for (int g = 0; g < 3; ++g)
    on.StartGroup(10, nullptr, false);
  on.Finish();
  EXPECT_EQ(numbers, QStringList({"1", "2", "3"}));
}

// Two columns: the left one fills first, then the right, then the next sheet; two bands that fill
// a column exactly both stay in it.
TEST(BandFlow, TwoColumnsLeftFirst) {
  PageDocument doc;
  PageSetup setup{PageOrientation::Landscape, 6, 6, 6, 6, 2, 0};
  BandFlow flow(doc, setup);
  const double part = (210 - 6 - 6) / 2.0;
  EXPECT_DOUBLE_EQ(flow.columnWidth(), (297 - 12) / 2.0);
  for (int i = 1; i <= 6; ++i)
    flow.AddBand(part, Named(QStringLiteral("O%1").arg(i)));
  flow.NewColumn();
  flow.AddBand(part, Named(QStringLiteral("Z")));
  flow.Finish();
  ASSERT_EQ(doc.pages.size(), 2u);
  const double right = 6 + (297 - 12) / 2.0;
  ExpectAt(doc.pages[0], QStringLiteral("O1"), 6, 6);
  ExpectAt(doc.pages[0], QStringLiteral("O2"), 6, 6 + part);
  ExpectAt(doc.pages[0], QStringLiteral("O3"), right, 6);
  ExpectAt(doc.pages[0], QStringLiteral("O4"), right, 6 + part);
  ExpectAt(doc.pages[1], QStringLiteral("O5"), 6, 6);
  ExpectAt(doc.pages[1], QStringLiteral("O6"), 6, 6 + part);
  ExpectAt(doc.pages[1], QStringLiteral("Z"), right, 6);
  EXPECT_EQ(doc.pages[0].orientation, PageOrientation::Landscape);
}

// A column header at the top of each column; a band placed with BandBreak::Never stays on the
// sheet even when it reaches past the edge (two orders of 105.04 mm from 0 and 105 mm).
TEST(BandFlow, ColumnHeaderAndBandsThatNeverBreak) {
  PageDocument doc;
  BandFlow flow(doc, PageSetup{PageOrientation::Landscape});
  flow.SetColumnHeader(0, Named(QStringLiteral("Góra")));
  flow.AddBand(105.04, Named(QStringLiteral("P1")));
  flow.AddBand(-0.04, nullptr, BandBreak::Never);
  flow.AddBand(105.04, Named(QStringLiteral("P2")), BandBreak::Never);
  flow.NewPage();
  flow.AddBand(105.04, Named(QStringLiteral("P3")));
  flow.Finish();
  ASSERT_EQ(doc.pages.size(), 2u);
  ExpectAt(doc.pages[0], QStringLiteral("Góra"), 0, 0);
  ExpectAt(doc.pages[0], QStringLiteral("P2"), 0, 105);
  ExpectAt(doc.pages[1], QStringLiteral("P3"), 0, 0);
}

// Fixed places: a sheet of four quarters, the fifth order on the next sheet; a new sheet on demand.
TEST(SlotPages, FillsSlotsThenStartsASheet) {
  PageDocument doc;
  SlotPages places(doc, PageOrientation::Landscape,
                   {QRectF(0, 0, 148.5, 105), QRectF(0, 105, 148.5, 105), QRectF(148.5, 0, 148.5, 105),
                    QRectF(148.5, 105, 148.5, 105)});
  for (int i = 1; i <= 5; ++i) {
    PageCanvas c = places.NextSlot();
    c.Text(QRectF(1.5, 2.25, 10, 5), QStringLiteral("S%1").arg(i), {});
  }
  places.NewPage();
  places.NextSlot().Text(QRectF(0, 0, 10, 5), QStringLiteral("N"), {});
  ASSERT_EQ(doc.pages.size(), 3u);
  ExpectAt(doc.pages[0], QStringLiteral("S1"), 1.5, 2.25);
  ExpectAt(doc.pages[0], QStringLiteral("S2"), 1.5, 107.25);
  ExpectAt(doc.pages[0], QStringLiteral("S3"), 150, 2.25);
  ExpectAt(doc.pages[0], QStringLiteral("S4"), 150, 107.25);
  ExpectAt(doc.pages[1], QStringLiteral("S5"), 1.5, 2.25);
  ExpectAt(doc.pages[2], QStringLiteral("N"), 0, 0);
  EXPECT_EQ(places.slotIndex(), 0);
}

// Auto-sized texts take the measured width, growing from the edge their alignment names; a box of
// no height gets one line's.
TEST(PageCanvas, AutoSizedTextsAndItemsRelativeToTheBand) {
  Page page;
  PageCanvas c(page, QPointF(10, 20), QSizeF(100, 30));
  TextStyle style;
  style.font = PageFont{QStringLiteral("Arial"), 11};
  style.sizing = TextSizing::AutoSize;
  const QString text = QStringLiteral("12 3456 7890");
  const double width = TextWidthMm(text, style.font);
  EXPECT_GT(width, 15);
  EXPECT_LT(width, 30);
  EXPECT_NEAR(c.Text(QRectF(5, 1, 1, 5), text, style).width(), width, 1e-9);
  style.hAlign = HAlign::Right;
  const QRectF right = c.Text(QRectF(5, 1, 50, 5), text, style);
  EXPECT_NEAR(right.right(), 65, 1e-9);
  EXPECT_NEAR(right.left(), 65 - width, 1e-9);
  style.hAlign = HAlign::Center;
  const QRectF centre = c.Text(QRectF(5, 1, 50, 5), text, style);
  EXPECT_NEAR(centre.center().x(), 40, 1e-9);
  const QRectF line = c.Text(QRectF(0, 0, 50, 0), text, TextStyle{});
  EXPECT_NEAR(line.height(), LineHeightMm(PageFont{}), 1e-9);
  EXPECT_NEAR(LineHeightMm(PageFont{QStringLiteral("Arial"), 10}), PointsToMm(10) * 1.117, 0.05);

  c.Line(QPointF(0, 8.2), QPointF(185.2, 8.2));
  c.Rect(QRectF(0, 0, 8.5, 8.2), LineStyle{}, QColor(Qt::lightGray));
  const auto &l = std::get<LineItem>(page.items[4]);
  EXPECT_EQ(l.from, QPointF(10, 28.2));
  EXPECT_EQ(l.to, QPointF(195.2, 28.2));
  EXPECT_EQ(std::get<RectItem>(page.items[5]).rect, QRectF(10, 20, 8.5, 8.2));
  EXPECT_NEAR(DesignUnitsToMm(96), 25.4, 1e-12);
}
