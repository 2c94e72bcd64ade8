#include "platform/error.h"
#include "platform/wmf_player.h"
#include "support/file_helpers.h"
#include "support/wmf_builder.h"

#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace dz;
using dz::test::WmfBuilder;

namespace {

const QRgb kRed = qRgb(255, 0, 0), kBlue = qRgb(0, 0, 255), kGreen = qRgb(0, 160, 0),
           kYellow = qRgb(255, 255, 0), kWhite = qRgb(255, 255, 255), kBlack = qRgb(0, 0, 0),
           kMagenta = qRgb(255, 0, 255);

// Draws the picture into a 200 x 200 image (the picture's 1000 units become 200 pixels).
QImage Play(const WmfPicture &pic) {
  QImage image(200, 200, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  pic.Draw(painter, QRectF(0, 0, 200, 200));
  return image;
}

// Colours compared with some slack for antialiased edges and the scaling of bitmaps.
bool Near(QRgb a, QRgb b) {
  return std::abs(qRed(a) - qRed(b)) < 40 && std::abs(qGreen(a) - qGreen(b)) < 40 &&
         std::abs(qBlue(a) - qBlue(b)) < 40;
}

int DarkPixels(const QImage &image, const QRect &area) {
  int n = 0;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x)
      n += qGray(image.pixel(x, y)) < 100;
  return n;
}

// One picture with every record the player knows, in a square of 1000 units (one inch).
WmfBuilder EveryRecord(bool withUnknownRecords) {
  WmfBuilder w(6, QRect(0, 0, 1000, 1000), 1000);
  auto unknown = [&] {
    if (withUnknownRecords) {
      w.Words(0x0103, {8});                  // SETMAPMODE
      w.Words(0x0231, {0, 0});               // SETMAPPERFLAGS
      w.Raw(0x0626, QByteArray(10, '\x01')); // ESCAPE
    }
  };
  w.WindowOrg(0, 0);
  w.WindowExt(1000, 1000);
  unknown();
  w.CreatePen(0, 10, kRed);  // slot 0
  w.CreatePen(5, 0, kBlack); // slot 1: no pen
  w.CreateBrush(0, kBlue);   // slot 2
  w.CreateBrush(0, kGreen);  // slot 3
  // A red line across the top.
  w.Select(0);
  w.MoveTo(100, 100);
  w.LineTo(900, 100);
  unknown();
  // A blue rectangle and a green ellipse without outline.
  w.Select(1);
  w.Select(2);
  w.Rectangle(100, 200, 400, 400);
  w.Select(3);
  w.Ellipse(500, 200, 900, 400);
  // The green brush kept across a saved state; a yellow one in between is forgotten.
  w.SaveDC();
  w.Delete(2);
  w.CreateBrush(0, kYellow); // takes the freed slot 2
  w.Select(2);
  w.RestoreDC(-1);
  w.Polygon(QPolygon({QPoint(100, 450), QPoint(300, 450), QPoint(100, 490)}));
  // A hole in the middle of a square (alternate filling) and a second square beside it.
  w.PolyFillMode(1);
  w.PolyPolygon({QPolygon({QPoint(100, 500), QPoint(400, 500), QPoint(400, 800), QPoint(100, 800)}),
                 QPolygon({QPoint(200, 600), QPoint(300, 600), QPoint(300, 700), QPoint(200, 700)})});
  w.Select(0);
  w.Polyline(QPolygon({QPoint(100, 990), QPoint(900, 990)}));
  // Bitmaps: a 2 x 2 true-colour one and a 1 x 1 one with a palette.
  QImage quad(2, 2, QImage::Format_RGB32);
  quad.setPixel(0, 0, kRed);
  quad.setPixel(1, 0, kGreen);
  quad.setPixel(0, 1, kBlue);
  quad.setPixel(1, 1, kWhite);
  w.StretchDib(QRect(600, 500, 300, 300), quad);
  QImage one(1, 1, QImage::Format_RGB32);
  one.setPixel(0, 0, kMagenta);
  w.DibStretchBlt(QRect(420, 700, 60, 60), one);
  unknown();
  // Text: a yellow background box behind black text, anchored by its top-left corner; then text
  // with explicit spacing, anchored at its right end on the baseline.
  w.CreateFont(-100, 700, "Arial"); // slot 4
  w.Select(4);
  w.TextColor(kBlack);
  w.BkColor(kYellow);
  w.BkMode(2);
  w.TextAlign(0);
  w.TextOut(500, 850, QByteArray("\xA5\xA3")); // "ĄŁ" in code page 1250
  w.BkMode(1);
  w.TextAlign(2 | 24);
  w.ExtTextOut(980, 150, 0, {}, "MM", {90, 90});
  return w;
}

void ExpectEveryRecordDrawn(const QImage &img) {
  EXPECT_TRUE(Near(img.pixel(100, 20), kRed)) << "line";
  EXPECT_TRUE(Near(img.pixel(50, 60), kBlue)) << "rectangle";
  EXPECT_TRUE(Near(img.pixel(20, 41), kBlue)) << "rectangle has no outline";
  EXPECT_TRUE(Near(img.pixel(140, 60), kGreen)) << "ellipse";
  EXPECT_TRUE(Near(img.pixel(101, 42), kWhite)) << "ellipse corner stays empty";
  EXPECT_TRUE(Near(img.pixel(30, 91), kGreen)) << "polygon filled with the brush saved before";
  EXPECT_TRUE(Near(img.pixel(30, 110), kGreen)) << "poly-polygon";
  EXPECT_TRUE(Near(img.pixel(50, 130), kWhite)) << "poly-polygon hole";
  EXPECT_TRUE(Near(img.pixel(100, 198), kRed)) << "polyline";
  EXPECT_TRUE(Near(img.pixel(135, 115), kRed)) << "bitmap top left";
  EXPECT_TRUE(Near(img.pixel(165, 115), kGreen)) << "bitmap top right";
  EXPECT_TRUE(Near(img.pixel(135, 145), kBlue)) << "bitmap bottom left";
  EXPECT_TRUE(Near(img.pixel(165, 145), kWhite)) << "bitmap bottom right";
  EXPECT_TRUE(Near(img.pixel(90, 146), kMagenta)) << "palette bitmap";
  // The text box starts at (100, 170) and is about 20 pixels high, on yellow.
  EXPECT_TRUE(Near(img.pixel(124, 172), kYellow)) << "text background";
  EXPECT_GT(DarkPixels(img, QRect(100, 170, 30, 20)), 20) << "text";
  EXPECT_EQ(DarkPixels(img, QRect(100, 162, 40, 6)), 0) << "nothing above the text";
  // The right-aligned "MM", two advances of 18 pixels, ends at x 196 on the baseline y 30.
  EXPECT_GT(DarkPixels(img, QRect(182, 14, 14, 16)), 20) << "right-aligned text";
  EXPECT_EQ(DarkPixels(img, QRect(198, 10, 2, 30)), 0);
  EXPECT_EQ(DarkPixels(img, QRect(150, 23, 9, 7)), 0) << "nothing left of the text";
  EXPECT_EQ(DarkPixels(img, QRect(160, 32, 36, 6)), 0) << "nothing below the baseline";
}

} // namespace

TEST(WmfPlayer, DrawsEachSupportedRecordWhereItBelongs) {
  const WmfPicture pic = WmfPicture::FromBytes(EveryRecord(false).Bytes(), QStringLiteral("a.wmf"));
  EXPECT_EQ(pic.Frame(), QRect(0, 0, 1000, 1000));
  EXPECT_EQ(pic.SizeInches(), QSizeF(1, 1));
  EXPECT_EQ(pic.skippedRecords(), 0);
  ExpectEveryRecordDrawn(Play(pic));
}

TEST(WmfPlayer, SkipsUnknownRecordsAndStillDraws) {
  const WmfPicture pic = WmfPicture::FromBytes(EveryRecord(true).Bytes(), QStringLiteral("a.wmf"));
  EXPECT_EQ(pic.skippedRecords(), 9);
  ExpectEveryRecordDrawn(Play(pic));
}

// Without the placeable header the window gives the frame, and a later window change moves the
// drawing: the second rectangle's units are twice as large.
TEST(WmfPlayer, WindowMapsLogicalUnitsOntoTheTarget) {
  WmfBuilder w(1);
  w.WindowOrg(0, 0);
  w.WindowExt(500, 500);
  w.CreateBrush(0, kBlue);
  w.Select(0);
  w.Rectangle(0, 0, 250, 250);
  w.WindowExt(250, 250);
  w.Rectangle(125, 125, 250, 250);
  const WmfPicture pic = WmfPicture::FromBytes(w.Bytes(), QStringLiteral("b.wmf"));
  EXPECT_EQ(pic.Frame(), QRect(0, 0, 500, 500));
  EXPECT_TRUE(pic.SizeInches().isEmpty());
  const QImage img = Play(pic);
  EXPECT_TRUE(Near(img.pixel(50, 50), kBlue));
  EXPECT_TRUE(Near(img.pixel(150, 150), kBlue));
  EXPECT_TRUE(Near(img.pixel(150, 50), kWhite));
  EXPECT_TRUE(Near(img.pixel(50, 150), kWhite));
}

// Damaged files are refused whole, with the file's name.
TEST(WmfPlayer, RefusesDamagedFiles) {
  const QString message = QStringLiteral("Nieprawidłowy plik obrazu: zly.wmf");
  auto refused = [&](const QByteArray &bytes) {
    return test::ErrorText([&] { WmfPicture::FromBytes(bytes, QStringLiteral("zly.wmf")); }) == message;
  };
  const QByteArray good = EveryRecord(true).Bytes();
  ASSERT_EQ(test::ErrorText([&] { WmfPicture::FromBytes(good, QStringLiteral("zly.wmf")); }),
            QStringLiteral("<no error>"));
  // Cut anywhere, the file is refused (a cut at a record's end loses the end record).
  for (int length = 0; length < good.size(); ++length)
    ASSERT_TRUE(refused(good.left(length))) << "cut at " << length;

  struct Case {
    const char *what;
    std::function<void(WmfBuilder &)> build;
  };
  const std::vector<Case> cases = {
      {"select beyond the object table", [](WmfBuilder &w) { w.Select(3); }},
      {"select of an empty slot", [](WmfBuilder &w) { w.Select(1); }},
      {"delete beyond the object table", [](WmfBuilder &w) { w.Delete(7); }},
      {"more objects than slots",
       [](WmfBuilder &w) {
         for (int i = 0; i < 4; ++i)
           w.CreatePen(0, 1, kRed);
       }},
      {"polygon with more points than its record",
       [](WmfBuilder &w) {
         w.Words(0x0324, {50, 1, 1, 2, 2});
       }},
      {"poly-polygon counts past the record",
       [](WmfBuilder &w) {
         w.Words(0x0538, {2, 3, 300, 0, 0});
       }},
      {"text longer than its record",
       [](WmfBuilder &w) {
         w.Words(0x0521, {40, 0x4141});
       }},
      {"bitmap of absurd size",
       [](WmfBuilder &w) {
         QByteArray p;
         WmfBuilder::Put32(p, 0x00CC0020);
         WmfBuilder::Put16(p, 0);
         for (int v : {1, 1, 0, 0, 10, 10, 0, 0})
           WmfBuilder::Put16(p, quint16(v));
         WmfBuilder::Put32(p, 40);
         WmfBuilder::Put32(p, 100000);
         WmfBuilder::Put32(p, 100000);
         WmfBuilder::Put16(p, 1);
         WmfBuilder::Put16(p, 24);
         p += QByteArray(24, '\0');
         w.Raw(0x0F43, p);
       }},
      {"bitmap rows missing",
       [](WmfBuilder &w) {
         QImage image(40, 40, QImage::Format_RGB32);
         image.fill(Qt::red);
         WmfBuilder full(1);
         full.StretchDib(QRect(0, 0, 10, 10), image);
         // The same record with its last 100 bytes gone, the record size telling the truth.
         const QByteArray record = full.Bytes(false).mid(18);
         w.Raw(0x0F43, record.mid(6, record.size() - 6 - 100));
       }},
  };
  for (const Case &c : cases) {
    WmfBuilder w(3);
    w.CreatePen(0, 1, kRed);
    c.build(w);
    EXPECT_TRUE(refused(w.Bytes())) << c.what;
  }
  // A record claiming fewer than three words, and a header that is no metafile header.
  QByteArray zeroSize = WmfBuilder(1).Bytes(false);
  WmfBuilder::Put32(zeroSize, 0);
  WmfBuilder::Put16(zeroSize, 0x0213);
  EXPECT_TRUE(refused(zeroSize));
  EXPECT_TRUE(refused(QByteArray(40, 'x')));
}

TEST(WmfPlayer, ReadsFilesAndNamesTheMissingOne) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("1_Kra_r.wmf"));
  test::Put(path, EveryRecord(false).Bytes());
  EXPECT_EQ(WmfPicture::FromFile(path).Frame(), QRect(0, 0, 1000, 1000));
  EXPECT_EQ(test::ErrorText([&] { WmfPicture::FromFile(dir.filePath(QStringLiteral("brak.wmf"))); }),
            QStringLiteral("Nie można otworzyć pliku: ") + dir.filePath(QStringLiteral("brak.wmf")));
}

// Random damage never crashes the reader or the player: a file is refused or plays.
TEST(WmfPlayer, SurvivesRandomDamage) {
  const QByteArray good = EveryRecord(true).Bytes();
  QRandomGenerator random(46);
  int refusedCount = 0;
  for (int round = 0; round < 1500; ++round) {
    QByteArray bytes = good;
    const int flips = 1 + int(random.bounded(4));
    for (int i = 0; i < flips; ++i)
      bytes[int(random.bounded(bytes.size()))] = char(random.bounded(256));
    try {
      const WmfPicture pic = WmfPicture::FromBytes(bytes, QStringLiteral("x.wmf"));
      QImage image(40, 40, QImage::Format_RGB32);
      QPainter painter(&image);
      pic.Draw(painter, QRectF(0, 0, 40, 40));
    } catch (const Error &e) {
      ++refusedCount;
      ASSERT_EQ(e.text(), QStringLiteral("Nieprawidłowy plik obrazu: x.wmf"));
    }
  }
  EXPECT_GT(refusedCount, 0);
}

// A frame one unit wide and thousands high (the damaged form picture that crashed the preview in
// the font engine), a frame without width and a window that blows the frame up are refused; a font
// far too large for the page is drawn capped.
TEST(WmfPlayer, RefusesExtremeFramesAndWindowsAndCapsText) {
  auto refused = [](const QByteArray &bytes) {
    return test::ErrorText([&] { WmfPicture::FromBytes(bytes, QStringLiteral("zly.wmf")); }) ==
           QStringLiteral("Nieprawidłowy plik obrazu: zly.wmf");
  };
  WmfBuilder thin(1, QRect(0, 0, 1, 29288), 1440);
  thin.TextOut(0, 0, "ABC");
  EXPECT_LE(thin.Bytes().size(), 100);
  EXPECT_TRUE(refused(thin.Bytes())) << "1 x 29288 frame";

  WmfBuilder flat(1, QRect(0, 0, 1000, 0), 1440);
  flat.TextOut(0, 0, "ABC");
  EXPECT_TRUE(refused(flat.Bytes())) << "frame without height";

  WmfBuilder blown(1, QRect(0, 0, 30000, 30000), 1440);
  blown.WindowExt(1, 30000);
  blown.TextOut(0, 0, "ABC");
  EXPECT_TRUE(refused(blown.Bytes())) << "window of 1 x 30000";

  WmfBuilder zoomed(1, QRect(0, 0, 30000, 30000), 1440);
  zoomed.WindowExt(3, 3);
  EXPECT_TRUE(refused(zoomed.Bytes())) << "window ten thousand times smaller than the frame";

  // A huge font on a sane frame: drawn on an image as the preview does, capped, without a crash.
  WmfBuilder big(1, QRect(0, 0, 1000, 1000), 1000);
  big.CreateFont(-32000, 400, "Arial");
  big.Select(0);
  big.TextOut(0, 0, "W");
  const WmfPicture pic = WmfPicture::FromBytes(big.Bytes(), QStringLiteral("duzy.wmf"));
  QImage image(300, 300, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  painter.scale(50, 50);
  pic.Draw(painter, QRectF(0, 0, 6, 6));
  painter.end();
  EXPECT_FALSE(image.isNull());
}

TEST(WmfPlayer, DrawsTextStretchedFarOnOneAxis) {
  // A window 2 units wide and 1000 high: a small font's glyphs become hundreds of pixels long and
  // about one high, which the glyph rasteriser cannot take; the text is still drawn, as outlines.
  WmfBuilder w(1, QRect(0, 0, 2, 1000), 1000);
  w.WindowExt(2, 1000);
  w.CreateFont(-12, 700, "Arial");
  w.Select(0);
  w.TextColor(kBlack);
  w.TextOut(0, 500, QByteArray("\xA5\xA3 Przelew"));
  w.ExtTextOut(0, 700, 0, {}, "\xF4\xDE", {-4, 1});
  const WmfPicture pic = WmfPicture::FromBytes(w.Bytes(), QStringLiteral("wasko.wmf"));
  for (const QRectF &target : {QRectF(5, 5, 180, 130), QRectF(0, 0, 100, 200)}) {
    QImage image(1000, 200, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    pic.Draw(painter, target);
    painter.end();
    int inked = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x)
        inked += qGray(image.pixel(x, y)) < 220;
    EXPECT_GT(inked, 20) << target.width();
  }
}
