/*
 * Turns a Windows metafile into a list of checked operations and replays that list on a QPainter.
 * FromBytes walks the records with a bounds-checking Reader, resolves object slots to lasting
 * indices into objects_, decodes text, and stores each played record as an Op in ops_. A Damaged
 * thrown on the way becomes one Error with the file name. Draw needs no bytes of the file: it runs
 * through ops_ in order with a DcState of its own, so one picture can be drawn repeatedly and at
 * different sizes. The text width cache is the only part of the picture that Draw changes, under a
 * mutex.
 */
#include "platform/wmf_player.h"

#include "platform/error.h"

#include <QFile>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QStringDecoder>
#include <QTransform>
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>

namespace dz {

namespace {

constexpr quint32 kPlaceableKey = 0x9AC6CDD7u;
// A bitmap larger than this is refused rather than allocated: no form picture comes near it.
constexpr qint64 kMaxBitmapPixels = 64ll * 1024 * 1024;
constexpr int kMaxBitmapSide = 32768;
// A file may hold any number of save records; Draw ignores those beyond this depth, which bounds
// the memory taken by the stack of states.
constexpr int kMaxSavedStates = 256;
// A form picture's frame and window are near square and its windows near its frame: a frame one
// unit wide and thousands high, or a window that blows a unit up a thousandfold, is damage, and
// drawn it gives the font engine transforms it cannot take.
constexpr int kMaxAspect = 1000;
constexpr int kMaxWindowScale = 1000;
// Text is never drawn larger than this many device pixels high (a page at 1200 dpi is ~14000).
constexpr double kMaxDevicePixels = 4096;
// Text stretched more than this on one axis is filled as outlines: the font engine's glyph
// rasteriser overflows on glyphs hundreds of pixels long and one high, and then crashes.
constexpr double kMaxGlyphAspect = 8;

// Whether a window or frame of this size can be drawn: neither side zero, neither side more than
// kMaxAspect times the other.
bool SaneExtent(qint64 w, qint64 h) {
  // The signs are dropped because a negative extent is a mirrored axis, not damage. 1000 by 1
  // still passes and 1001 by 1 does not.
  w = std::abs(w);
  h = std::abs(h);
  return w > 0 && h > 0 && w <= h * kMaxAspect && h <= w * kMaxAspect;
}

// A window within kMaxWindowScale of the frame on each axis.
bool NearFrame(qint64 w, qint64 h, const QRect &frame) {
  if (!SaneExtent(w, h))
    return false;
  const qint64 fw = std::abs(qint64(frame.width())), fh = std::abs(qint64(frame.height()));
  w = std::abs(w);
  h = std::abs(h);
  return w <= fw * kMaxWindowScale && fw <= w * kMaxWindowScale && h <= fh * kMaxWindowScale &&
         fh <= h * kMaxWindowScale;
}

// Function numbers as they stand in the records. Some create objects that are not played, but the
// parser must still give them a slot, or later select and delete records would reach the wrong
// objects.
enum Record : quint16 {
  R_EOF = 0x0000,
  R_SAVEDC = 0x001E,
  R_SETBKMODE = 0x0102,
  R_SETPOLYFILLMODE = 0x0106,
  R_SELECTOBJECT = 0x012D,
  R_SETTEXTALIGN = 0x012E,
  R_RESTOREDC = 0x0127,
  R_DIBCREATEPATTERNBRUSH = 0x0142,
  R_DELETEOBJECT = 0x01F0,
  R_CREATEPATTERNBRUSH = 0x01F9,
  R_SETBKCOLOR = 0x0201,
  R_SETTEXTCOLOR = 0x0209,
  R_SETWINDOWORG = 0x020B,
  R_SETWINDOWEXT = 0x020C,
  R_LINETO = 0x0213,
  R_MOVETO = 0x0214,
  R_CREATEPENINDIRECT = 0x02FA,
  R_CREATEFONTINDIRECT = 0x02FB,
  R_CREATEBRUSHINDIRECT = 0x02FC,
  R_CREATEPALETTE = 0x00F7,
  R_POLYGON = 0x0324,
  R_POLYLINE = 0x0325,
  R_ELLIPSE = 0x0418,
  R_RECTANGLE = 0x041B,
  R_TEXTOUT = 0x0521,
  R_POLYPOLYGON = 0x0538,
  R_CREATEREGION = 0x06FF,
  R_EXTTEXTOUT = 0x0A32,
  R_DIBSTRETCHBLT = 0x0B41,
  R_STRETCHDIB = 0x0F43,
};

struct Damaged {};

// Reads little-endian values from a span, refusing any read past its end.
class Reader {
public:
  Reader(const uchar *data, qsizetype size) : p_(data), size_(size) {}
  qsizetype left() const { return size_ - pos_; }
  qsizetype pos() const { return pos_; }
  // Compares n with what is left instead of adding it to pos_, so a huge n cannot overflow the sum
  // and slip through.
  void need(qsizetype n) const {
    if (n < 0 || n > left())
      throw Damaged{};
  }
  quint8 u8() {
    need(1);
    return p_[pos_++];
  }
  quint16 u16() {
    need(2);
    quint16 v = quint16(p_[pos_] | (p_[pos_ + 1] << 8));
    pos_ += 2;
    return v;
  }
  qint16 i16() { return qint16(u16()); }
  quint32 u32() {
    // The low half is read in a statement of its own: the operands of | may be evaluated in either
    // order, and both calls move pos_.
    quint32 lo = u16();
    return lo | (quint32(u16()) << 16);
  }
  qint32 i32() { return qint32(u32()); }
  QByteArray bytes(qsizetype n) {
    need(n);
    QByteArray b(reinterpret_cast<const char *>(p_ + pos_), n);
    pos_ += n;
    return b;
  }
  void skip(qsizetype n) {
    need(n);
    pos_ += n;
  }
  const uchar *here() const { return p_ + pos_; }

private:
  const uchar *p_;
  qsizetype size_;
  qsizetype pos_ = 0;
};

QRgb ColorRef(quint32 v) {
  return qRgb(v & 0xff, (v >> 8) & 0xff, (v >> 16) & 0xff);
}

// Charsets 238 and 204 choose their own code pages; every other value is read as windows-1252. If
// there is no decoder for the name, the bytes are taken as Latin-1 so that some text is still
// drawn.
QString DecodeText(const QByteArray &bytes, int charset) {
  const char *name = charset == 238 ? "windows-1250" : charset == 204 ? "windows-1251" : "windows-1252";
  QStringDecoder decoder(name);
  if (!decoder.isValid())
    return QString::fromLatin1(bytes);
  return decoder.decode(bytes);
}

QPolygon ReadPoints(Reader &r, int count) {
  if (count < 0)
    throw Damaged{};
  // Checked for the whole list before the polygon is allocated, so a false count is refused
  // without taking memory: 3 points need 12 bytes.
  r.need(qsizetype(count) * 4);
  QPolygon poly(count);
  for (int i = 0; i < count; ++i) {
    int x = r.i16();
    int y = r.i16();
    poly[i] = QPoint(x, y);
  }
  return poly;
}

// A device-independent bitmap: a header of 40 bytes or more, the colour table, the rows. Sizes that
// do not agree with the record are damage; formats a form picture does not use (compressed, 16 bits,
// palette indices) give a null image and the record is skipped.
QImage ReadDib(Reader &r, int colorUsage) {
  const qsizetype start = r.pos();
  const quint32 headerSize = r.u32();
  if (headerSize < 40 || headerSize > quint32(r.left() + 4))
    throw Damaged{};
  const qint32 width = r.i32();
  const qint32 height = r.i32();
  r.u16(); // planes
  const int bits = r.u16();
  const quint32 compression = r.u32();
  r.u32(); // image size
  r.u32();
  r.u32(); // resolution
  const quint32 used = r.u32();
  r.u32(); // important colours
  // Forty bytes are read by now; a longer header is skipped to its end, where the colour table
  // starts. A header of 108 bytes skips 68 more.
  r.skip(qsizetype(headerSize) - (r.pos() - start));
  // INT32_MIN is refused before std::abs sees it, because its absolute value does not fit in 32
  // bits.
  if (width <= 0 || height == 0 || height == INT32_MIN || width > kMaxBitmapSide ||
      std::abs(height) > kMaxBitmapSide || qint64(width) * std::abs(height) > kMaxBitmapPixels)
    throw Damaged{};
  if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32 && bits != 16)
    throw Damaged{};
  const bool supported = compression == 0 && bits != 16 && colorUsage == 0;
  const quint32 maxColors = bits <= 8 ? (1u << bits) : 0;
  quint32 colors = used ? used : maxColors;
  if (bits <= 8 && colors > maxColors)
    throw Damaged{};
  if (bits > 8 && used > 65536)
    throw Damaged{};
  std::vector<QRgb> table;
  r.need(qsizetype(colors) * (colorUsage == 0 ? 4 : 2));
  for (quint32 i = 0; i < colors; ++i) {
    if (colorUsage == 0) {
      const quint8 b = r.u8(), g = r.u8(), rd = r.u8();
      r.u8();
      table.push_back(qRgb(rd, g, b));
    } else {
      r.u16();
    }
  }
  if (!supported)
    return {};
  // A short table is filled up with black to the full range of pixel values: with 4 bits and 2
  // stored colours, a pixel of 15 reads entry 15 instead of running past the end.
  table.resize(std::max<size_t>(table.size(), maxColors), qRgb(0, 0, 0));
  // Rows are padded to whole 32-bit units: 3 pixels of 24 bits are 72 bits, (72 + 31) / 32 = 3
  // units, so 12 bytes.
  const qsizetype rowBytes = ((qint64(width) * bits + 31) / 32) * 4;
  const int rows = std::abs(height);
  // The loop below reads through a raw pointer, so all rows are checked here, before the image is
  // allocated.
  r.need(rowBytes * rows);
  QImage image(width, rows, QImage::Format_RGB32);
  const uchar *pixels = r.here();
  for (int row = 0; row < rows; ++row) {
    const uchar *src = pixels + qsizetype(row) * rowBytes;
    // Rows run bottom up unless the height is negative.
    QRgb *dst = reinterpret_cast<QRgb *>(image.scanLine(height > 0 ? rows - 1 - row : row));
    for (int x = 0; x < width; ++x) {
      switch (bits) {
      case 1:
        dst[x] = table[(src[x / 8] >> (7 - x % 8)) & 1];
        break;
      case 4:
        dst[x] = table[(src[x / 2] >> (x % 2 ? 0 : 4)) & 0xf];
        break;
      case 8:
        dst[x] = table[src[x]];
        break;
      case 24:
        dst[x] = qRgb(src[x * 3 + 2], src[x * 3 + 1], src[x * 3]);
        break;
      default:
        dst[x] = qRgb(src[x * 4 + 2], src[x * 4 + 1], src[x * 4]);
        break;
      }
    }
  }
  r.skip(rowBytes * rows);
  return image;
}

} // namespace

WmfPicture WmfPicture::FromFile(const QString &path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    throw Error(QStringLiteral("Nie można otworzyć pliku: ") + path, file.errorString());
  return FromBytes(file.readAll(), path);
}

WmfPicture WmfPicture::FromBytes(const QByteArray &bytes, const QString &name) {
  WmfPicture pic;
  try {
    Reader r(reinterpret_cast<const uchar *>(bytes.constData()), bytes.size());
    // The key is looked at without moving the reader, since a file without the placeable header
    // starts straight with the standard one read below. The top byte is widened before its shift
    // to keep it out of the sign bit of an int.
    if (bytes.size() >= 4 && quint32(quint8(bytes[0]) | quint8(bytes[1]) << 8 | quint8(bytes[2]) << 16 |
                                     quint32(quint8(bytes[3])) << 24) == kPlaceableKey) {
      r.u32();
      r.u16(); // handle
      const int left = r.i16(), top = r.i16(), right = r.i16(), bottom = r.i16();
      pic.unitsPerInch_ = r.u16();
      r.u32(); // reserved
      r.u16(); // checksum
      pic.frame_ = QRect(left, top, right - left, bottom - top).normalized();
    }
    const int type = r.u16();
    const int headerWords = r.u16();
    if ((type != 1 && type != 2) || headerWords != 9)
      throw Damaged{};
    r.u16(); // version
    r.u32(); // size
    const int objectSlots = r.u16();
    r.u32(); // largest record
    r.u16(); // parameters

    // Slots are reused after a delete, but ids are not: objects_ only grows. A pen created in slot
    // 0 gets id 0; once it is deleted and replaced by a brush, slot 0 means id 1, while select
    // operations already stored keep id 0.
    std::vector<int> table(objectSlots, -1); // slot -> object id
    int charset = 0;
    bool ended = false;
    bool haveOrg = false, haveExt = false;
    QPoint firstOrg;
    QSize firstExt;
    // Selecting or deleting an empty slot is damage, like an index out of range, so Draw can index
    // objects_ without a check.
    auto slotOf = [&](int index) {
      if (index < 0 || index >= objectSlots || table[index] < 0)
        throw Damaged{};
      return index;
    };
    // Create records do not name a slot: the object takes the lowest free one, and the file's
    // later slot numbers count on that.
    auto create = [&](const Object &object) {
      for (int i = 0; i < objectSlots; ++i) {
        if (table[i] < 0) {
          table[i] = int(pic.objects_.size());
          pic.objects_.push_back(object);
          return;
        }
      }
      throw Damaged{}; // more live objects than the header declared
    };

    // Ends normally only at the end record; a file that stops before it makes the Reader throw.
    // Bytes after that record are not looked at.
    while (!ended) {
      const quint32 words = r.u32();
      const quint16 function = r.u16();
      // The size counts 16-bit words, including the 3 of the record header: 5 words leave 5 * 2 -
      // 6 = 4 bytes of parameters. The product is taken in 64 bits so that a huge count cannot
      // wrap round.
      if (words < 3 || qint64(words) * 2 - 6 > r.left())
        throw Damaged{};
      const qsizetype paramBytes = qsizetype(words) * 2 - 6;
      // The record gets a Reader of its own, so a handler cannot read into the next record, and
      // the outer reader moves on however much the handler uses.
      Reader p(r.here(), paramBytes);
      r.skip(paramBytes);
      Op op;
      op.kind = Op::SaveDC;
      bool play = true;
      switch (function) {
      case R_EOF:
        ended = true;
        play = false;
        break;
      case R_SETWINDOWORG:
        op.kind = Op::WindowOrg;
        // These parameters are stored last one first, so y comes before x and height before width.
        // For points and extents, a holds x or the width and b holds y or the height.
        op.b = p.i16();
        op.a = p.i16();
        if (!haveOrg)
          firstOrg = QPoint(op.a, op.b), haveOrg = true;
        break;
      case R_SETWINDOWEXT:
        op.kind = Op::WindowExt;
        op.b = p.i16();
        op.a = p.i16();
        if (!haveExt)
          firstExt = QSize(op.a, op.b), haveExt = true;
        break;
      case R_CREATEPENINDIRECT: {
        Object o;
        o.kind = Object::PenObject;
        o.pen.style = p.u16();
        o.pen.width = p.i16();
        p.i16();
        o.pen.color = ColorRef(p.u32());
        create(o);
        play = false;
        break;
      }
      case R_CREATEBRUSHINDIRECT: {
        Object o;
        o.kind = Object::BrushObject;
        o.brush.style = p.u16();
        o.brush.color = ColorRef(p.u32());
        o.brush.hatch = p.u16();
        create(o);
        play = false;
        break;
      }
      case R_CREATEFONTINDIRECT: {
        Object o;
        o.kind = Object::FontObject;
        o.font.height = p.i16();
        p.i16(); // width
        o.font.escapement = p.i16();
        p.i16(); // orientation
        o.font.weight = p.i16();
        o.font.italic = p.u8();
        o.font.underline = p.u8();
        o.font.strikeOut = p.u8();
        o.font.charset = p.u8();
        p.skip(4); // precisions, quality, pitch and family
        QByteArray face = p.bytes(std::min<qsizetype>(32, p.left()));
        const qsizetype nul = face.indexOf('\0');
        if (nul >= 0)
          face.truncate(nul);
        o.font.face = DecodeText(face, o.font.charset);
        create(o);
        play = false;
        break;
      }
      case R_CREATEPALETTE:
      case R_CREATEPATTERNBRUSH:
      case R_DIBCREATEPATTERNBRUSH:
      case R_CREATEREGION: {
        Object o;
        o.kind = Object::Other;
        create(o);
        play = false;
        ++pic.skipped_;
        break;
      }
      case R_SELECTOBJECT: {
        // The slot is resolved to an id now, while the table shows the state at this record; Draw
        // has no such table.
        const int id = table[slotOf(p.u16())];
        op.kind = Op::Select;
        op.a = id;
        if (pic.objects_[id].kind == Object::FontObject)
          charset = pic.objects_[id].font.charset;
        if (pic.objects_[id].kind == Object::Other)
          play = false;
        break;
      }
      case R_DELETEOBJECT:
        table[slotOf(p.u16())] = -1;
        play = false;
        break;
      case R_MOVETO:
      case R_LINETO:
        op.kind = function == R_MOVETO ? Op::MoveTo : Op::LineTo;
        op.b = p.i16();
        op.a = p.i16();
        break;
      case R_RECTANGLE:
      case R_ELLIPSE: {
        op.kind = function == R_RECTANGLE ? Op::Rectangle : Op::Ellipse;
        const int bottom = p.i16(), right = p.i16(), top = p.i16(), left = p.i16();
        op.rect = QRect(left, top, right - left, bottom - top);
        break;
      }
      case R_POLYGON:
      case R_POLYLINE:
        op.kind = function == R_POLYGON ? Op::Polygon : Op::Polyline;
        // Exactly one polygon is stored, even if it has no points, because Draw takes front()
        // without asking.
        op.polygons.push_back(ReadPoints(p, p.i16()));
        break;
      case R_POLYPOLYGON: {
        op.kind = Op::PolyPolygon;
        const int n = p.u16();
        p.need(qsizetype(n) * 2);
        std::vector<int> counts(n);
        for (int &c : counts)
          c = p.u16();
        for (int c : counts)
          op.polygons.push_back(ReadPoints(p, c));
        break;
      }
      case R_TEXTOUT: {
        op.kind = Op::Text;
        const int len = p.i16();
        if (len < 0)
          throw Damaged{};
        op.text = DecodeText(p.bytes(len), charset);
        p.skip(len % 2);
        op.b = p.i16();
        op.a = p.i16();
        break;
      }
      case R_EXTTEXTOUT: {
        op.kind = Op::Text;
        op.b = p.i16();
        op.a = p.i16();
        const int len = p.i16();
        op.c = p.u16(); // options
        if (len < 0)
          throw Damaged{};
        if (op.c & 0x0006) {
          const int l = p.i16(), t = p.i16(), rt = p.i16(), b = p.i16();
          op.rect = QRect(l, t, rt - l, b - t);
        }
        op.text = DecodeText(p.bytes(len), charset);
        if (len % 2 && p.left() > 0)
          p.skip(1);
        // The spacing of each character is optional; a record too short for it has none.
        if (p.left() >= qsizetype(len) * 2 && op.text.size() == len) {
          // dx ends up either empty or with one entry for each character, which lets Draw index it
          // by character.
          for (int i = 0; i < len; ++i)
            op.dx.push_back(p.i16());
        }
        break;
      }
      case R_SETTEXTCOLOR:
      case R_SETBKCOLOR:
        op.kind = function == R_SETTEXTCOLOR ? Op::TextColor : Op::BkColor;
        op.color = ColorRef(p.u32());
        break;
      case R_SETTEXTALIGN:
        op.kind = Op::TextAlign;
        op.a = p.u16();
        break;
      case R_SETBKMODE:
        op.kind = Op::BkMode;
        op.a = p.u16();
        break;
      case R_SETPOLYFILLMODE:
        op.kind = Op::PolyFillMode;
        op.a = p.u16();
        break;
      case R_SAVEDC:
        op.kind = Op::SaveDC;
        break;
      case R_RESTOREDC:
        op.kind = Op::RestoreDC;
        op.a = p.i16();
        break;
      case R_STRETCHDIB:
      case R_DIBSTRETCHBLT: {
        op.kind = Op::Bitmap;
        p.u32(); // raster operation: a form picture copies its bitmaps
        const int usage = function == R_STRETCHDIB ? p.u16() : 0;
        const int srcH = p.i16(), srcW = p.i16(), srcY = p.i16(), srcX = p.i16();
        const int dstH = p.i16(), dstW = p.i16(), dstY = p.i16(), dstX = p.i16();
        op.rect = QRect(dstX, dstY, dstW, dstH);
        op.source = QRect(srcX, srcY, srcW, srcH);
        if (p.left() <= 2) { // the variant without a bitmap paints a pattern: not played
          play = false;
          ++pic.skipped_;
          break;
        }
        op.image = ReadDib(p, usage);
        if (op.image.isNull()) {
          play = false;
          ++pic.skipped_;
        }
        break;
      }
      default:
        play = false;
        ++pic.skipped_;
        break;
      }
      if (play)
        pic.ops_.push_back(std::move(op));
    }
    // isNull() is true when both sides are zero, so a placeable header with empty bounds also
    // falls back to the first window. Without an origin record that window starts at 0, 0.
    if (pic.frame_.isNull() && haveExt)
      pic.frame_ = QRect(firstOrg, firstExt);
    // Without a frame nothing can be placed; every window must keep near the frame.
    if (!SaneExtent(pic.frame_.width(), pic.frame_.height()))
      throw Damaged{};
    for (const Op &op : pic.ops_)
      if (op.kind == Op::WindowExt && !NearFrame(op.a, op.b, pic.frame_))
        throw Damaged{};
  } catch (const Damaged &) {
    throw Error(QStringLiteral("Nieprawidłowy plik obrazu: ") + name);
  }
  return pic;
}

QSizeF WmfPicture::SizeInches() const {
  if (unitsPerInch_ <= 0)
    return {};
  return QSizeF(double(frame_.width()) / unitsPerInch_, double(frame_.height()) / unitsPerInch_);
}

namespace {

// What a save record copies and a restore brings back. The painter's pen, brush and transform are
// derived from it, so a change to those fields has an effect only after applyTools or applyWindow.
struct DcState {
  WmfPicture::Pen pen;
  WmfPicture::Brush brush;
  WmfPicture::Font font;
  QRgb textColor = qRgb(0, 0, 0);
  QRgb bkColor = qRgb(255, 255, 255);
  int bkMode = 2; // opaque
  int textAlign = 0;
  int fillMode = 1; // alternate
  QPoint pos;
  QPoint windowOrg;
  QSize windowExt;
};

QPen MakePen(const WmfPicture::Pen &pen) {
  if (pen.style == 5)
    return QPen(Qt::NoPen);
  QPen p{QColor(pen.color)};
  // Widths are in logical units and grow with the picture; width 0 is made cosmetic, a thin line
  // at any scale.
  p.setWidthF(std::abs(pen.width));
  p.setCosmetic(pen.width == 0);
  static const Qt::PenStyle styles[] = {Qt::SolidLine, Qt::DashLine, Qt::DotLine, Qt::DashDotLine,
                                        Qt::DashDotDotLine};
  p.setStyle(pen.style >= 0 && pen.style < 5 ? styles[pen.style] : Qt::SolidLine);
  return p;
}

QBrush MakeBrush(const WmfPicture::Brush &brush) {
  if (brush.style == 1)
    return Qt::NoBrush;
  if (brush.style == 2) {
    static const Qt::BrushStyle hatches[] = {Qt::HorPattern,   Qt::VerPattern,   Qt::FDiagPattern,
                                             Qt::BDiagPattern, Qt::CrossPattern, Qt::DiagCrossPattern};
    return QBrush(QColor(brush.color),
                  brush.hatch >= 0 && brush.hatch < 6 ? hatches[brush.hatch] : Qt::SolidPattern);
  }
  return QBrush(QColor(brush.color));
}

// The size is in logical units, which the painter's transform turns into device pixels. Height -20
// gives 20, height 23 gives int(23 / 1.15 + 0.5) = 20, and 0 gives 12.
QFont MakeFont(const WmfPicture::Font &font) {
  QFont f(font.face.isEmpty() ? QStringLiteral("Arial") : font.face);
  // A negative height is the character height, a positive one the cell height (about 1.15 of it).
  int px = font.height < 0 ? -font.height : int(font.height / 1.15 + 0.5);
  f.setPixelSize(std::max(1, px ? px : 12));
  f.setWeight(QFont::Weight(std::clamp(font.weight ? font.weight : 400, 100, 900)));
  f.setItalic(font.italic);
  f.setUnderline(font.underline);
  f.setStrikeOut(font.strikeOut);
  f.setHintingPreference(QFont::PreferNoHinting);
  return f;
}

} // namespace

// The operation's index and the pixel size are enough as a key: the records before an operation
// fix its face and style on every replay, and only the size can vary, when Draw lowers it for a
// large target. Copies of a picture share the cache, and the lock is held while measuring so that
// they can be drawn from several threads.
double WmfPicture::TextWidth(size_t op, const QFont &font) const {
  const std::pair<size_t, int> key{op, font.pixelSize()};
  std::lock_guard<std::mutex> hold(textWidths_->lock);
  auto it = textWidths_->widths.find(key);
  if (it == textWidths_->widths.end())
    it = textWidths_->widths.emplace(key, QFontMetricsF(font).horizontalAdvance(ops_[op].text)).first;
  return it->second;
}

void WmfPicture::Draw(QPainter &painter, const QRectF &target) const {
  painter.save();
  painter.setClipRect(target, Qt::IntersectClip);
  painter.setRenderHint(QPainter::Antialiasing, true);
  // The caller's own transform, kept so that every new window is composed with it and not with the
  // previous window.
  const QTransform base = painter.worldTransform();
  DcState dc;
  dc.windowOrg = frame_.topLeft();
  dc.windowExt = frame_.size();
  std::vector<DcState> saved;

  // Qt applies the last step first: a point loses the origin, is scaled, then moved to the target.
  // With origin (100, 200), extent 1000 by 500 and a target of 500 by 250 at (0, 0), the point
  // (600, 450) lands on (250, 125).
  auto applyWindow = [&] {
    QTransform t;
    const double w = dc.windowExt.width(), h = dc.windowExt.height();
    t.translate(target.x(), target.y());
    if (w != 0 && h != 0)
      t.scale(target.width() / w, target.height() / h);
    t.translate(-dc.windowOrg.x(), -dc.windowOrg.y());
    painter.setWorldTransform(t * base);
  };
  auto applyTools = [&] {
    painter.setPen(MakePen(dc.pen));
    painter.setBrush(MakeBrush(dc.brush));
  };
  applyWindow();
  applyTools();

  for (const Op &op : ops_) {
    switch (op.kind) {
    case Op::WindowOrg:
      dc.windowOrg = QPoint(op.a, op.b);
      applyWindow();
      break;
    case Op::WindowExt:
      dc.windowExt = QSize(op.a, op.b);
      applyWindow();
      break;
    case Op::Select: {
      const Object &o = objects_[op.a];
      if (o.kind == Object::PenObject)
        dc.pen = o.pen;
      else if (o.kind == Object::BrushObject)
        dc.brush = o.brush;
      else if (o.kind == Object::FontObject)
        dc.font = o.font;
      applyTools();
      break;
    }
    case Op::MoveTo:
      dc.pos = QPoint(op.a, op.b);
      break;
    case Op::LineTo:
      painter.drawLine(dc.pos, QPoint(op.a, op.b));
      dc.pos = QPoint(op.a, op.b);
      break;
    case Op::Rectangle:
      painter.drawRect(QRectF(op.rect));
      break;
    case Op::Ellipse:
      painter.drawEllipse(QRectF(op.rect));
      break;
    case Op::Polygon:
      painter.drawPolygon(op.polygons.front(), dc.fillMode == 2 ? Qt::WindingFill : Qt::OddEvenFill);
      break;
    case Op::Polyline:
      painter.drawPolyline(op.polygons.front());
      break;
    case Op::PolyPolygon: {
      // All polygons go into one path so that the fill rule works across them: with the alternate
      // rule, an outline inside another leaves a hole. Drawn one by one, the inner one would be
      // filled too.
      QPainterPath path;
      path.setFillRule(dc.fillMode == 2 ? Qt::WindingFill : Qt::OddEvenFill);
      for (const QPolygon &poly : op.polygons)
        if (!poly.isEmpty())
          path.addPolygon(QPolygonF(poly)), path.closeSubpath();
      painter.drawPath(path);
      break;
    }
    case Op::Text: {
      QFont font = MakeFont(dc.font);
      // The device size of the text: a picture drawn very large (or a target squeezed on one axis)
      // would ask the font engine for glyphs thousands of pixels high or flattened to nothing.
      const QTransform &m = painter.worldTransform();
      // Lengths of the logical unit vectors on the device, which hold under rotation as well. The
      // negated test below also turns away NaN.
      const double sx = std::hypot(m.m11(), m.m12()), sy = std::hypot(m.m21(), m.m22());
      if (!(sx > 0 && sy > 0))
        break;
      const double stretch = std::max(sx, sy) / std::min(sx, sy);
      if (stretch > kMaxAspect)
        break;
      const double device = font.pixelSize() * std::max(sx, sy);
      // A 100 pixel font at scale 100 would be 10000 device pixels high; it is set to int(100 *
      // 4096 / 10000) = 40.
      if (device > kMaxDevicePixels)
        font.setPixelSize(std::max(1, int(font.pixelSize() * kMaxDevicePixels / device)));
      const QFontMetricsF fm(font);
      const bool updateCp = dc.textAlign & 1;
      QPointF ref = updateCp ? QPointF(dc.pos) : QPointF(op.a, op.b);
      double x = 0;
      // The bits place the text around the reference point: h 0 starts there, 2 ends there and 6
      // centres on it; v 0 puts the top there, 8 the bottom and 24 the baseline.
      const int h = dc.textAlign & 6, v = dc.textAlign & 24;
      // Measuring shapes the text again: done only when the width is used.
      double width = 0;
      if (!op.dx.empty())
        for (int d : op.dx)
          width += d;
      else if (h != 0 || updateCp || dc.bkMode == 2)
        width = TextWidth(size_t(&op - ops_.data()), font);
      if (h == 6)
        x = -width / 2;
      else if (h == 2)
        x = -width;
      double baseline = v == 24 ? 0 : v == 8 ? -fm.descent() : fm.ascent();
      painter.save();
      // The rectangle is in window coordinates, so it is filled and clipped to before the painter
      // is moved and turned for the text.
      if (op.c & 0x0002) // ETO_OPAQUE
        painter.fillRect(QRectF(op.rect), QColor(dc.bkColor));
      if (op.c & 0x0004) // ETO_CLIPPED
        painter.setClipRect(QRectF(op.rect), Qt::IntersectClip);
      painter.translate(ref);
      // Escapement is in tenths of a degree anticlockwise while rotate() turns clockwise: 900
      // becomes -90.
      if (dc.font.escapement)
        painter.rotate(-dc.font.escapement / 10.0);
      if (dc.bkMode == 2)
        painter.fillRect(QRectF(x, baseline - fm.ascent(), width, fm.height()), QColor(dc.bkColor));
      painter.setFont(font);
      painter.setPen(QColor(dc.textColor));
      const bool outlines = stretch > kMaxGlyphAspect;
      auto drawText = [&](const QPointF &at, const QString &text) {
        if (!outlines) {
          painter.drawText(at, text);
          return;
        }
        QPainterPath path;
        path.addText(at, font, text);
        painter.fillPath(path, QColor(dc.textColor));
      };
      if (op.dx.empty()) {
        drawText(QPointF(x, baseline), op.text);
      } else {
        double cx = x;
        for (qsizetype i = 0; i < op.text.size(); ++i) {
          drawText(QPointF(cx, baseline), QString(op.text[i]));
          cx += op.dx[size_t(i)];
        }
      }
      painter.restore();
      // Centred text leaves the current position where it is; left-aligned text moves it forward
      // by the width, right-aligned text back.
      if (updateCp && h != 6)
        dc.pos.rx() += int(h == 2 ? -width : width);
      break;
    }
    case Op::TextColor:
      dc.textColor = op.color;
      break;
    case Op::BkColor:
      dc.bkColor = op.color;
      break;
    case Op::TextAlign:
      dc.textAlign = op.a;
      break;
    case Op::BkMode:
      dc.bkMode = op.a;
      break;
    case Op::PolyFillMode:
      dc.fillMode = op.a;
      break;
    case Op::SaveDC:
      if (int(saved.size()) < kMaxSavedStates)
        saved.push_back(dc);
      break;
    case Op::RestoreDC: {
      const int n = op.a;
      const int size = int(saved.size());
      // A negative number counts back from the newest state, a positive one up from the oldest:
      // with 3 saved, -1 and 3 both mean index 2. The restored state and the newer ones leave the
      // stack; a number that matches no state changes nothing.
      const int index = n < 0 ? size + n : n - 1;
      if (n != 0 && index >= 0 && index < size) {
        dc = saved[size_t(index)];
        saved.resize(size_t(index));
        applyWindow();
        applyTools();
      }
      break;
    }
    case Op::Bitmap: {
      QRectF src(op.source);
      if (!QRectF(op.image.rect()).contains(src) || src.isEmpty())
        src = op.image.rect();
      painter.drawImage(QRectF(op.rect), op.image, src);
      break;
    }
    }
  }
  painter.restore();
}

} // namespace dz
