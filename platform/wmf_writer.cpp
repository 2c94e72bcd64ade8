/*
 * Builds a placeable metafile in memory. The constructor writes the window from the frame, and the
 * drawing methods append their records to records_ through Record, mostly by way of Words. The
 * create methods return a slot number for Select and Delete. Bytes puts the headers in front at
 * the end, because they need the total size, the largest record and the slot count; it works on a
 * copy, so more records may follow.
 */
#include "platform/wmf_writer.h"

#include <QStringEncoder>
#include <algorithm>

namespace dz {

namespace {

// Keeps the low 16 bits, low byte first, so a negative number comes out in two's complement: -2 is
// FE FF.
void Put16(QByteArray &b, int v) {
  b += char(v & 0xff);
  b += char((v >> 8) & 0xff);
}
void Put32(QByteArray &b, quint32 v) {
  Put16(b, int(v & 0xffff));
  Put16(b, int(v >> 16));
}
quint32 ColorRef(QRgb c) {
  return quint32(qRed(c)) | quint32(qGreen(c)) << 8 | quint32(qBlue(c)) << 16;
}
QByteArray Cp1250(const QString &text) {
  QStringEncoder encoder("windows-1250");
  return encoder.isValid() ? QByteArray(encoder.encode(text)) : text.toLatin1();
}

} // namespace

WmfWriter::WmfWriter(const QRect &frame, int unitsPerInch) : frame_(frame), unitsPerInch_(unitsPerInch) {
  Words(0x020B, {frame.top(), frame.left()});     // SETWINDOWORG
  Words(0x020C, {frame.height(), frame.width()}); // SETWINDOWEXT
}

void WmfWriter::Record(quint16 function, const QByteArray &params) {
  QByteArray r;
  // The size is in words: 2 for itself, 1 for the function, then the parameters rounded up. Five
  // bytes of parameters give 3 + 3 = 6.
  Put32(r, quint32(3 + (params.size() + 1) / 2));
  Put16(r, function);
  r += params;
  if (params.size() % 2)
    r += '\0';
  largest_ = std::max<quint32>(largest_, quint32(r.size() / 2));
  records_ += r;
}

void WmfWriter::Words(quint16 function, std::initializer_list<int> words) {
  QByteArray p;
  for (int w : words)
    Put16(p, w);
  Record(function, p);
}

// Create records carry no slot number, so this must choose as a player does: the lowest free slot.
// With 0 and 1 taken and 0 deleted, the next object gets 0.
int WmfWriter::Take() {
  auto free = std::find(used_.begin(), used_.end(), false);
  const int slot = int(free - used_.begin());
  if (free == used_.end())
    used_.push_back(true);
  else
    *free = true;
  slots_ = std::max(slots_, int(used_.size()));
  return slot;
}

int WmfWriter::CreatePen(int style, int width, QRgb color) {
  QByteArray p;
  Put16(p, style);
  Put16(p, width);
  Put16(p, 0);
  Put32(p, ColorRef(color));
  Record(0x02FA, p);
  return Take();
}

int WmfWriter::CreateBrush(int style, QRgb color) {
  QByteArray p;
  Put16(p, style);
  Put32(p, ColorRef(color));
  Put16(p, 0);
  Record(0x02FC, p);
  return Take();
}

int WmfWriter::CreateFont(int height, int weight, const QString &face, int escapement) {
  QByteArray p;
  // The minus marks a character height, not a cell height.
  for (int w : {-height, 0, escapement, escapement, weight})
    Put16(p, w);
  p += char(0);   // italic
  p += char(0);   // underline
  p += char(0);   // strike-out
  p += char(238); // East European character set: code page 1250
  p += QByteArray(4, '\0');
  p += face.toLatin1().left(31);
  p += '\0';
  Record(0x02FB, p);
  return Take();
}

void WmfWriter::Select(int slot) {
  Words(0x012D, {slot});
}

void WmfWriter::Delete(int slot) {
  Words(0x01F0, {slot});
  if (slot >= 0 && slot < int(used_.size()))
    used_[size_t(slot)] = false;
}

void WmfWriter::Rectangle(const QRect &r) {
  // QRect's right() and bottom() lie one unit inside the edge: a left of 10 and a width of 30 give
  // right() 39, and 40 is written.
  Words(0x041B, {r.bottom() + 1, r.right() + 1, r.top(), r.left()});
}

void WmfWriter::Line(int x1, int y1, int x2, int y2) {
  Words(0x0214, {y1, x1});
  Words(0x0213, {y2, x2});
}

void WmfWriter::PolyPolygon(const std::vector<QPolygon> &polygons) {
  QByteArray p;
  Put16(p, int(polygons.size()));
  for (const QPolygon &poly : polygons)
    Put16(p, int(poly.size()));
  for (const QPolygon &poly : polygons)
    for (const QPoint &pt : poly) {
      Put16(p, pt.x());
      Put16(p, pt.y());
    }
  Record(0x0538, p);
}

void WmfWriter::TextAlign(int align) {
  Words(0x012E, {align});
}

void WmfWriter::TextColor(QRgb color) {
  QByteArray p;
  Put32(p, ColorRef(color));
  Record(0x0209, p);
}

void WmfWriter::BkMode(int mode) {
  Words(0x0102, {mode});
}

void WmfWriter::Text(int x, int y, const QString &text) {
  const QByteArray bytes = Cp1250(text);
  QByteArray p;
  // The length counts encoded bytes and leaves out the filler byte.
  Put16(p, int(bytes.size()));
  p += bytes;
  if (bytes.size() % 2)
    p += '\0';
  Put16(p, y);
  Put16(p, x);
  Record(0x0521, p);
}

QByteArray WmfWriter::Bytes() const {
  QByteArray body = records_;
  Put32(body, 3);
  Put16(body, 0);
  QByteArray out;
  Put32(out, 0x9AC6CDD7u);
  Put16(out, 0);
  for (int v : {frame_.left(), frame_.top(), frame_.right() + 1, frame_.bottom() + 1})
    Put16(out, v);
  Put16(out, unitsPerInch_);
  Put32(out, 0);
  quint16 sum = 0;
  // The checksum is the XOR of the ten words written so far, so it must come directly after them.
  for (int i = 0; i < 20; i += 2)
    sum ^= quint16(quint8(out[i]) | quint8(out[i + 1]) << 8);
  Put16(out, sum);
  Put16(out, 1); // in memory
  Put16(out, 9); // header words
  Put16(out, 0x0300);
  Put32(out, quint32(9 + body.size() / 2));
  Put16(out, std::max(slots_, 1));
  Put32(out, largest_);
  Put16(out, 0);
  return out + body;
}

} // namespace dz
