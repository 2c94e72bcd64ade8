// Tables wider than the paper, laid out on a 1200 dpi printer: a table that fits stays as it was;
// a wide one is narrowed, its text made smaller down to the readable size, and at last its columns
// continued in bands (the narrow first column opening each), with no word or number broken.
#include "documents/page_fit.h"

#include <QAbstractTextDocumentLayout>
#include <QPrinter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextFrame>
#include <QTextLayout>
#include <QTextTable>
#include <gtest/gtest.h>

namespace dz::test {
namespace {

QString u(const char *s) {
  return QString::fromUtf8(s);
}

class PageFitTest : public ::testing::Test {
protected:
  void SetUp() override {
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath(u("x.pdf")));
  }
  // A document `mm` millimetres wide holding the page's HTML, as the preview's pager makes it.
  std::shared_ptr<QTextDocument> Document(double mm, const QString &html) {
    auto doc = std::make_shared<QTextDocument>();
    doc->documentLayout()->setPaintDevice(&printer);
    QFont font(u("Arial"));
    font.setPointSize(10);
    doc->setDefaultFont(font);
    doc->setDocumentMargin(0);
    const double px = printer.resolution() / 25.4;
    doc->setPageSize(QSizeF(mm * px, 250 * px));
    doc->setHtml(html);
    return doc;
  }
  static QString Table(const std::vector<std::pair<QString, int>> &heads,
                       const std::vector<QStringList> &rows) {
    QString html = u("<TABLE style=\"font-size: 8pt\" cellspacing=0 cellpadding=2><TR>");
    for (const auto &[caption, width] : heads)
      html += QStringLiteral("<TD WIDTH=%1>%2</TD>").arg(width).arg(caption);
    html += u("</TR>");
    for (const QStringList &row : rows) {
      html += u("<TR>");
      for (const QString &cell : row)
        html += u("<TD>") + cell + u("</TD>");
      html += u("</TR>");
    }
    return html + u("</TABLE>");
  }
  static QTextTable *TableOf(const QTextDocument &doc) {
    for (QTextFrame *f : doc.rootFrame()->childFrames())
      if (auto *t = qobject_cast<QTextTable *>(f))
        return t;
    return nullptr;
  }
  // Cell texts of the table, each with its line count and smallest point size.
  struct Cell {
    QString text;
    int lines;
    double points;
  };
  static std::vector<Cell> Cells(QTextDocument &doc) {
    doc.documentLayout()->documentSize();
    std::vector<Cell> cells;
    QTextTable *t = TableOf(doc);
    for (int r = 0; r < t->rows(); ++r)
      for (int c = 0; c < t->columns(); ++c) {
        const QTextBlock b = t->cellAt(r, c).firstCursorPosition().block();
        double points = 100;
        for (auto it = b.begin(); !it.atEnd(); ++it)
          points = std::min(points, it.fragment().charFormat().fontPointSize());
        cells.push_back({b.text(), b.layout()->lineCount(), points});
      }
    return cells;
  }
  static double Width(QTextDocument &doc) {
    doc.documentLayout()->documentSize();
    return doc.documentLayout()->frameBoundingRect(TableOf(doc)).width();
  }

  QTemporaryDir dir;
  QPrinter printer{QPrinter::HighResolution};
};

const std::vector<std::pair<QString, int>> kHeads = {
    {u("Lp."), 30},       {u("Data"), 80},           {u("Nazwa odbiorcy"), 200}, {u("Nr banku"), 70},
    {u("Rachunek"), 220}, {u("Kwota"), 90},          {u("Tytułem"), 200},        {u("Rodzaj"), 60},
    {u("Waluta"), 50},    {u("Zleceniodawca"), 150}, {u("Uwagi"), 120}};
const std::vector<QStringList> kRows = {{u("1"), u("14-12-2026"), u("Przedsiębiorstwo Handlowe Żuraw"),
                                         u("10501445"), u("19 1050 1445 0000 9999 0000 1234"),
                                         u("1\u00a0234,56"), u("Faktura FV/2026/12/0045"), u("Podatki"),
                                         u("PLN"), u("Firma Wzorcowa"), u("pilne")}};

TEST_F(PageFitTest, ATableThatFitsStaysAsLaidOut) {
  auto doc = Document(190, Table({{u("Lp."), 30}, {u("Nazwa"), 200}, {u("Kwota"), 90}},
                                 {{u("1"), u("Kowalski"), u("12,50")}}));
  const QList<QTextLength> before = TableOf(*doc)->format().columnWidthConstraints();
  const auto out = FitTablesToPage(doc);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0], doc);
  EXPECT_EQ(TableOf(*doc)->format().columnWidthConstraints(), before);
  EXPECT_EQ(doc->defaultTextOption().wrapMode(), QTextOption::WrapAtWordBoundaryOrAnywhere);
}

TEST_F(PageFitTest, AWideTableIsNarrowedThenItsTextMadeSmaller) {
  const double px = printer.resolution() / 25.4;
  const struct {
    double mm;
    bool smaller;
  } cases[] = {{277, false}, {165, true}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.mm);
    auto doc = Document(c.mm, Table(kHeads, kRows));
    EXPECT_GT(Width(*doc), c.mm * px); // as the grid gave it, wider than the paper
    const auto out = FitTablesToPage(doc);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_LE(Width(*out[0]), c.mm * px + 1);
    for (const Cell &cell : Cells(*out[0])) {
      // Numbers and single words on one line; text of several words may wrap between them.
      // (the fitting may have turned a blank into a line separator before a word it keeps whole)
      static const QRegularExpression blank(QStringLiteral("[\\s\\x{00A0}\\x{2028}]"));
      if (IsNumberText(cell.text) || !cell.text.contains(blank))
        EXPECT_EQ(cell.lines, 1) << cell.text.toStdString();
      EXPECT_GE(cell.points, kSmallestTablePoints - 0.01);
      EXPECT_EQ(cell.points < 7.99, c.smaller) << cell.text.toStdString();
    }
  }
}

TEST_F(PageFitTest, ATableTooWideEvenInSmallTextGoesOnInBands) {
  const double px = printer.resolution() / 25.4;
  auto doc = Document(100, Table(kHeads, kRows));
  const auto out = FitTablesToPage(doc);
  ASSERT_GE(out.size(), 2u);
  QStringList seen;
  for (const auto &band : out) {
    EXPECT_LE(Width(*band), 100 * px + 1);
    const std::vector<Cell> cells = Cells(*band);
    // The narrow first column opens every band.
    EXPECT_EQ(cells.front().text, u("Lp."));
    for (const Cell &cell : cells) {
      seen.append(cell.text);
      EXPECT_GE(cell.points, kSmallestTablePoints - 0.01);
      // (the fitting may have turned a blank into a line separator before a word it keeps whole)
      static const QRegularExpression blank(QStringLiteral("[\\s\\x{00A0}\\x{2028}]"));
      if (IsNumberText(cell.text) || !cell.text.contains(blank))
        EXPECT_EQ(cell.lines, 1) << cell.text.toStdString();
    }
  }
  for (const auto &[caption, width] : kHeads)
    EXPECT_TRUE(seen.contains(caption)) << caption.toStdString();
  for (const QString &text : kRows[0])
    EXPECT_TRUE(seen.contains(text)) << text.toStdString();
}

TEST(PageFitNumbers, WhatCountsAsANumber) {
  for (const char *number : {"10501445", "19 1050 1445 0000 9999 0000 1234", "-1\u00a0234,56", "14-12-2026",
                             "12:30", "15%", "(12,00)"})
    EXPECT_TRUE(IsNumberText(u(number))) << number;
  for (const char *text : {"", "Podatki", "FV/2026/12", "Nr banku", "12 sztuk"})
    EXPECT_FALSE(IsNumberText(u(text))) << text;
}

} // namespace
} // namespace dz::test
