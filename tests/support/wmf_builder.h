// Builds Windows metafiles record by record for the tests of the metafile player and of pages that
// show form pictures.
#pragma once

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QPolygon>
#include <QRect>
#include <algorithm>
#include <vector>

namespace dz::test {

// Collects metafile records in call order and puts the file headers before them only when the
// bytes are asked for. The drawing methods lay out their parameters as little-endian words and end
// in Raw, which frames the record, appends it to the shared buffer and keeps the size of the
// longest one. Bytes leaves that state alone, so it can be called midway and again later. Object
// slots are declared by the caller, not counted from the Create calls.
class WmfBuilder {
public:
  // With placeable: the header with the bounds and units per inch.
  explicit WmfBuilder(int objectSlots, QRect bounds = {}, int unitsPerInch = 0)
      : slots_(objectSlots), bounds_(bounds), inch_(unitsPerInch) {}

  // One record from its parameter bytes.
  void Raw(quint16 function, const QByteArray &params) {
    QByteArray r;
    // The size counts 16-bit words, the three of size and function included: 5 parameter bytes
    // give 3 + 3 = 6 words, which is 12 bytes with the pad byte.
    Put32(r, quint32(3 + (params.size() + 1) / 2));
    Put16(r, function);
    r += params;
    if (params.size() % 2)
      r += '\0';
    maxRecord_ = std::max<quint32>(maxRecord_, quint32(r.size() / 2));
    records_ += r;
  }
  // Parameters go out in the order given, and the format stores them last argument first, so
  // callers pass y before x and bottom before left. A negative value becomes its 16-bit two's
  // complement.
  void Words(quint16 function, std::initializer_list<int> words) {
    QByteArray p;
    for (int w : words)
      Put16(p, quint16(w));
    Raw(function, p);
  }

  void WindowOrg(int x, int y) { Words(0x020B, {y, x}); }
  void WindowExt(int w, int h) { Words(0x020C, {h, w}); }
  void CreatePen(int style, int width, QRgb color) {
    QByteArray p;
    Put16(p, quint16(style));
    Put16(p, quint16(width));
    // The pen width is stored as a point; its y is unused but must take its place before the
    // colour.
    Put16(p, 0);
    Put32(p, ColorRef(color));
    Raw(0x02FA, p);
  }
  void CreateBrush(int style, QRgb color, int hatch = 0) {
    QByteArray p;
    Put16(p, quint16(style));
    Put32(p, ColorRef(color));
    Put16(p, quint16(hatch));
    Raw(0x02FC, p);
  }
  void CreateFont(int height, int weight, const QByteArray &face, int charset = 238) {
    QByteArray p;
    for (int w : {height, 0, 0, 0, weight})
      Put16(p, quint16(w));
    p += char(0); // italic
    p += char(0); // underline
    p += char(0); // strike-out
    p += char(charset);
    p += QByteArray(4, '\0');
    // The face field holds 32 bytes at most, its closing zero included, so a longer name is cut.
    p += face.left(31);
    p += '\0';
    Raw(0x02FB, p);
  }
  // Create records carry no index: a player puts each new object into the lowest free slot, and
  // that slot is the number used here and in Delete.
  void Select(int index) { Words(0x012D, {index}); }
  void Delete(int index) { Words(0x01F0, {index}); }
  void MoveTo(int x, int y) { Words(0x0214, {y, x}); }
  void LineTo(int x, int y) { Words(0x0213, {y, x}); }
  void Rectangle(int l, int t, int r, int b) { Words(0x041B, {b, r, t, l}); }
  void Ellipse(int l, int t, int r, int b) { Words(0x0418, {b, r, t, l}); }
  void Polygon(const QPolygon &poly, quint16 function = 0x0324) {
    QByteArray p;
    Put16(p, quint16(poly.size()));
    for (const QPoint &pt : poly)
      Put16(p, quint16(pt.x())), Put16(p, quint16(pt.y()));
    Raw(function, p);
  }
  void Polyline(const QPolygon &poly) { Polygon(poly, 0x0325); }
  void PolyPolygon(const std::vector<QPolygon> &polys) {
    QByteArray p;
    Put16(p, quint16(polys.size()));
    for (const QPolygon &poly : polys)
      Put16(p, quint16(poly.size()));
    // The points start only after the counts of all the polygons.
    for (const QPolygon &poly : polys)
      for (const QPoint &pt : poly)
        Put16(p, quint16(pt.x())), Put16(p, quint16(pt.y()));
    Raw(0x0538, p);
  }
  void TextOut(int x, int y, const QByteArray &text) {
    QByteArray p;
    // The count is the text's true length; the pad byte after an odd text only keeps the
    // coordinates on a word boundary.
    Put16(p, quint16(text.size()));
    p += text;
    if (text.size() % 2)
      p += '\0';
    Put16(p, quint16(y));
    Put16(p, quint16(x));
    Raw(0x0521, p);
  }
  void ExtTextOut(int x, int y, int options, QRect rect, const QByteArray &text, const std::vector<int> &dx) {
    QByteArray p;
    Put16(p, quint16(y));
    Put16(p, quint16(x));
    Put16(p, quint16(text.size()));
    Put16(p, quint16(options));
    // The rectangle is present only when the options ask for an opaque (2) or clipped (4) one;
    // otherwise the text follows at once. QRect's right and bottom are inclusive, hence the + 1:
    // left 10 and width 30 give right() 39, stored as 40.
    if (options & 6)
      for (int v : {rect.left(), rect.top(), rect.right() + 1, rect.bottom() + 1})
        Put16(p, quint16(v));
    p += text;
    if (text.size() % 2)
      p += '\0';
    for (int d : dx)
      Put16(p, quint16(d));
    Raw(0x0A32, p);
  }
  void TextColor(QRgb color) { Color(0x0209, color); }
  void BkColor(QRgb color) { Color(0x0201, color); }
  void TextAlign(int align) { Words(0x012E, {align}); }
  void BkMode(int mode) { Words(0x0102, {mode}); }
  void PolyFillMode(int mode) { Words(0x0106, {mode}); }
  void SaveDC() { Raw(0x001E, {}); }
  void RestoreDC(int n) { Words(0x0127, {n}); }
  // STRETCHDIB of a 24-bit bottom-up bitmap of the image.
  void StretchDib(QRect dest, const QImage &image) {
    QByteArray p;
    Put32(p, 0x00CC0020); // SRCCOPY
    Put16(p, 0);          // RGB colours
    for (int w : {image.height(), image.width(), 0, 0, dest.height(), dest.width(), dest.y(), dest.x()})
      Put16(p, quint16(w));
    p += Dib24(image);
    Raw(0x0F43, p);
  }
  // DIBSTRETCHBLT of an 8-bit bitmap with a palette.
  void DibStretchBlt(QRect dest, const QImage &image) {
    QByteArray p;
    Put32(p, 0x00CC0020);
    // Unlike in StretchDib, no colour usage word stands between the raster operation and the
    // sizes.
    for (int w : {image.height(), image.width(), 0, 0, dest.height(), dest.width(), dest.y(), dest.x()})
      Put16(p, quint16(w));
    p += Dib8(image);
    Raw(0x0B41, p);
  }

  QByteArray Bytes(bool withEof = true) const {
    QByteArray body = records_;
    if (withEof) {
      // The closing record is three words long with function 0. It goes into the copy, so records
      // added later still come before it.
      Put32(body, 3);
      Put16(body, 0);
    }
    QByteArray out;
    if (inch_ > 0) {
      QByteArray h;
      Put32(h, 0x9AC6CDD7u);
      Put16(h, 0);
      for (int v : {bounds_.left(), bounds_.top(), bounds_.right() + 1, bounds_.bottom() + 1})
        Put16(h, quint16(v));
      Put16(h, quint16(inch_));
      Put32(h, 0);
      quint16 sum = 0;
      // The checksum is the XOR of the ten words before it. Without the quint8 casts a byte of
      // 0x80 or more could be sign-extended and spoil the other half of its word.
      for (int i = 0; i < 20; i += 2)
        sum ^= quint16(quint8(h[i]) | quint8(h[i + 1]) << 8);
      Put16(h, sum);
      out += h;
    }
    Put16(out, 1);
    Put16(out, 9);
    Put16(out, 0x0300);
    // The total is in words and leaves out the placeable header.
    Put32(out, quint32(9 + body.size() / 2));
    Put16(out, quint16(slots_));
    // The closing record's 3 words are the least this can be, also when nothing was drawn.
    Put32(out, std::max<quint32>(maxRecord_, 3));
    Put16(out, 0);
    return out + body;
  }

  static void Put16(QByteArray &b, quint16 v) {
    b += char(v & 0xff);
    b += char(v >> 8);
  }
  static void Put32(QByteArray &b, quint32 v) {
    Put16(b, quint16(v & 0xffff));
    Put16(b, quint16(v >> 16));
  }

private:
  // Red goes in the lowest byte, the reverse of QRgb, and alpha is dropped: qRgb(255, 128, 0)
  // gives 0x000080FF.
  static quint32 ColorRef(QRgb c) { return quint32(qRed(c) | qGreen(c) << 8 | qBlue(c) << 16); }
  void Color(quint16 function, QRgb color) {
    QByteArray p;
    Put32(p, ColorRef(color));
    Raw(function, p);
  }
  static QByteArray InfoHeader(const QImage &image, int bits, int colors) {
    QByteArray h;
    Put32(h, 40);
    Put32(h, quint32(image.width()));
    // A positive height means bottom-up rows, so Dib24 and Dib8 write the last row first.
    Put32(h, quint32(image.height()));
    Put16(h, 1);
    Put16(h, quint16(bits));
    Put32(h, 0);
    Put32(h, 0);
    Put32(h, 2835);
    Put32(h, 2835);
    // For 8 bits a zero here would mean a full palette of 256, so Dib8 passes its real size.
    Put32(h, quint32(colors));
    Put32(h, 0);
    return h;
  }
  static QByteArray Dib24(const QImage &image) {
    QByteArray d = InfoHeader(image, 24, 0);
    // Rows are padded to 4 bytes: 3 pixels take 9 bytes and fill 12.
    const int rowBytes = ((image.width() * 24 + 31) / 32) * 4;
    for (int y = image.height() - 1; y >= 0; --y) {
      QByteArray row;
      for (int x = 0; x < image.width(); ++x) {
        const QRgb c = image.pixel(x, y);
        row += char(qBlue(c));
        row += char(qGreen(c));
        row += char(qRed(c));
      }
      row.resize(rowBytes, '\0');
      d += row;
    }
    return d;
  }
  // The palette lists colours in order of first appearance, and each pixel becomes its one-byte
  // position there, so the image may hold at most 256 different colours.
  static QByteArray Dib8(const QImage &image) {
    std::vector<QRgb> palette;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x)
        if (std::find(palette.begin(), palette.end(), image.pixel(x, y)) == palette.end())
          palette.push_back(image.pixel(x, y));
    QByteArray d = InfoHeader(image, 8, int(palette.size()));
    for (QRgb c : palette) {
      d += char(qBlue(c));
      d += char(qGreen(c));
      d += char(qRed(c));
      // Palette entries take four bytes, the last one reserved.
      d += '\0';
    }
    const int rowBytes = ((image.width() * 8 + 31) / 32) * 4;
    for (int y = image.height() - 1; y >= 0; --y) {
      QByteArray row;
      for (int x = 0; x < image.width(); ++x)
        row += char(std::find(palette.begin(), palette.end(), image.pixel(x, y)) - palette.begin());
      row.resize(rowBytes, '\0');
      d += row;
    }
    return d;
  }

  int slots_;
  QRect bounds_;
  int inch_;
  // In 16-bit words, as the file header wants it.
  quint32 maxRecord_ = 0;
  QByteArray records_;
};

} // namespace dz::test
