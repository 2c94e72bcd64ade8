// Writes Windows metafiles (.wmf) with a placeable header: the few records the project's own form
// pictures are drawn with (pens, brushes, fonts, rectangles, lines, texts in code page 1250). What
// it writes, the metafile player reads back.
#pragma once

#include <QByteArray>
#include <QColor>
#include <QPolygon>
#include <QRect>
#include <QString>
#include <vector>

namespace dz {

class WmfWriter {
public:
  // The picture's frame in its logical units, and how many of them make an inch.
  WmfWriter(const QRect &frame, int unitsPerInch);

  // Objects take the lowest free slot, as the player assigns them; the slot is returned.
  int CreatePen(int style, int width, QRgb color); // style: 0 solid, 1 dash, 2 dot, 5 none
  int CreateBrush(int style, QRgb color);          // style: 0 solid, 1 none
  // height: character height in logical units; escapement in tenths of a degree (900: upwards).
  int CreateFont(int height, int weight, const QString &face, int escapement = 0);
  void Select(int slot);
  void Delete(int slot);

  void Rectangle(const QRect &rect);
  void Line(int x1, int y1, int x2, int y2);
  // Closed polygons filled and outlined as one shape (many boxes in one record).
  void PolyPolygon(const std::vector<QPolygon> &polygons);
  // align: the player's text alignment flags (0 left/top, 6 centred, 2 right; 24 baseline).
  void TextAlign(int align);
  void TextColor(QRgb color);
  void BkMode(int mode); // 1 transparent, 2 opaque
  void Text(int x, int y, const QString &text);

  QByteArray Bytes() const;

private:
  void Record(quint16 function, const QByteArray &params);
  void Words(quint16 function, std::initializer_list<int> words);
  int Take();

  QRect frame_;
  int unitsPerInch_;
  std::vector<bool> used_;
  int slots_ = 0;
  quint32 largest_ = 3;
  QByteArray records_;
};

} // namespace dz
