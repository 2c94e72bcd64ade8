// A sample printout with every kind of item, on a portrait and a landscape page, with the places
// its words must land, and the readers of PDF files (poppler-utils) the tests check it with.
#pragma once

#include "printing/page_layout.h"
#include "printing/page_pictures.h"
#include "support/file_helpers.h"
#include "support/wmf_builder.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include "support/patience.h"

namespace dz::test {

// Where a word must land: its left edge, right edge or centre (mm), and the top of its line.
struct ExpectedWord {
  QString word;
  int page;
  HAlign anchor;
  double x, top;
};

struct SamplePrintout {
  PageDocument document;
  std::vector<ExpectedWord> words;
};

// Writes the sample's pictures into dir: a metafile that is one blue rectangle over its frame and
// a 10 x 10 mm red image with a green top-left quarter.
inline SamplePrintout MakeSamplePrintout(const QString &dir) {
  WmfBuilder w(1, QRect(0, 0, 1000, 500), 1000);
  w.WindowOrg(0, 0);
  w.WindowExt(1000, 500);
  w.CreateBrush(0, qRgb(0, 0, 255));
  w.Select(0);
  w.Rectangle(0, 0, 1000, 500);
  Put(dir + "/niebieski.wmf", w.Bytes());
  QImage image(10, 10, QImage::Format_RGB32);
  image.fill(Qt::red);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 5; ++x)
      image.setPixel(x, y, qRgb(0, 200, 0));
  image.setDotsPerMeterX(1000);
  image.setDotsPerMeterY(1000);
  image.save(dir + "/czerwony.png");

  SamplePrintout s;
  s.document.title = QStringLiteral("Próbny wydruk");
  PictureCache pictures;
  s.document.pages.push_back(Page{PageOrientation::Portrait, {}});
  PageCanvas c(s.document.pages.back(), QPointF(0, 0), QSizeF(210, 297));
  TextStyle plain;
  plain.font = PageFont{QStringLiteral("Arial"), 12};
  c.Text(QRectF(20, 30, 60, 8), QStringLiteral("Alfa"), plain);
  TextStyle bold;
  bold.font = PageFont{QStringLiteral("Arial"), 10, true};
  bold.hAlign = HAlign::Right;
  c.Text(QRectF(120, 60, 50, 6), QStringLiteral("Beta"), bold);
  TextStyle centred;
  centred.font = PageFont{QStringLiteral("Arial"), 14};
  centred.hAlign = HAlign::Center;
  centred.color = QColor(218, 37, 29);
  c.Text(QRectF(30, 100, 100, 8), QStringLiteral("Gamma"), centred);
  TextStyle wrapped;
  wrapped.font = PageFont{QStringLiteral("Arial"), 9};
  wrapped.wordWrap = true;
  c.Text(QRectF(140, 100, 15, 30), QStringLiteral("Zażółć gęślą jaźń"), wrapped);
  TextStyle sized;
  sized.font = PageFont{QStringLiteral("Arial"), 11};
  sized.sizing = TextSizing::AutoSize;
  c.Text(QRectF(40, 150, 1, 5), QStringLiteral("1234,56"), sized);
  c.Line(QPointF(20, 170), QPointF(190, 170), LineStyle{0.3});
  c.Rect(QRectF(20, 175, 170, 10), LineStyle{}, QColor(192, 192, 192));
  c.Picture(QRectF(20, 200, 60, 30), pictures.Load(dir + "/niebieski.wmf"));
  c.Picture(QRectF(100, 200, 60, 40), pictures.Load(dir + "/czerwony.png"), PictureFit::Center);

  s.document.pages.push_back(Page{PageOrientation::Landscape, {}});
  PageCanvas l(s.document.pages.back(), QPointF(0, 0), QSizeF(297, 210));
  l.Text(QRectF(200, 150, 60, 8), QStringLiteral("Epsilon"), plain);

  s.words = {
      {"Alfa", 1, HAlign::Left, 20, 30},     {"Beta", 1, HAlign::Right, 170, 60},
      {"Gamma", 1, HAlign::Center, 80, 100}, {"Zażółć", 1, HAlign::Left, 140, 100},
      {"1234,56", 1, HAlign::Left, 40, 150}, {"Epsilon", 2, HAlign::Left, 200, 150},
  };
  return s;
}

// Runs a tool of poppler-utils and gives its output.
inline QString RunTool(const QString &tool, const QStringList &args) {
  QProcess p;
  p.start(tool, args);
  if (!p.waitForFinished(dz::test::kPatienceMs))
    return {};
  return QString::fromUtf8(p.readAllStandardOutput());
}

struct PdfWord {
  int page;
  QString text;
  QRectF boxMm;
};

// The words of a PDF file with their boxes in millimetres (pdftotext -bbox).
inline std::vector<PdfWord> PdfWords(const QString &pdf) {
  const QString html = RunTool(QStringLiteral("pdftotext"), {"-bbox", pdf, "-"});
  std::vector<PdfWord> words;
  int page = 0;
  static const QRegularExpression tag(QStringLiteral(
      R"re(<page |<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re"));
  auto it = tag.globalMatch(html);
  const double mm = 25.4 / 72;
  while (it.hasNext()) {
    const auto m = it.next();
    if (m.captured(0).startsWith(QStringLiteral("<page"))) {
      ++page;
      continue;
    }
    const double left = m.captured(1).toDouble(), top = m.captured(2).toDouble(),
                 right = m.captured(3).toDouble(), bottom = m.captured(4).toDouble();
    words.push_back(
        {page, m.captured(5), QRectF(QPointF(left * mm, top * mm), QPointF(right * mm, bottom * mm))});
  }
  return words;
}

// "Pages:" and the page sizes pdfinfo reads.
inline QString PdfInfo(const QString &pdf, const QStringList &extra = {}) {
  return RunTool(QStringLiteral("pdfinfo"), extra + QStringList{pdf});
}

inline int PdfPageCount(const QString &pdf) {
  static const QRegularExpression pages(QStringLiteral(R"(Pages:\s+(\d+))"));
  const auto m = pages.match(PdfInfo(pdf));
  return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// Checks that every expected word of the sample lands within 0.3 mm of its place.
inline void ExpectSampleWords(const SamplePrintout &sample, const std::vector<PdfWord> &words,
                              int pageOffset = 0) {
  for (const ExpectedWord &e : sample.words) {
    const PdfWord *found = nullptr;
    for (const PdfWord &w : words)
      if (w.text == e.word && w.page == e.page + pageOffset)
        found = &w;
    ASSERT_NE(found, nullptr) << e.word.toStdString();
    const double x = e.anchor == HAlign::Left    ? found->boxMm.left()
                     : e.anchor == HAlign::Right ? found->boxMm.right()
                                                 : found->boxMm.center().x();
    EXPECT_NEAR(x, e.x, 0.3) << e.word.toStdString();
    EXPECT_NEAR(found->boxMm.top(), e.top, 0.3) << e.word.toStdString();
  }
}

} // namespace dz::test
