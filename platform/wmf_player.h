// A small player of Windows metafiles (.wmf), the pictures of the printed forms: Qt reads none.
// The whole file is read and checked before anything is drawn (record sizes, point counts, object
// indices, bitmap sizes), so a damaged file is refused as a whole instead of drawing a part of it
// or reading past its end; a file can come from anywhere, since it lies in the database folder.
// The records a form picture uses are played; any other record is skipped.
#pragma once

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QPolygon>
#include <QRect>
#include <QString>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

class QFont;
class QPainter;

namespace dz {

class WmfPicture {
public:
  // Reads and checks the file. A missing or unreadable file and a damaged one raise dz::Error, the
  // latter with "Nieprawidłowy plik obrazu: " + the file name.
  static WmfPicture FromFile(const QString &path);
  // The same for bytes already read; name is the file name for the message.
  static WmfPicture FromBytes(const QByteArray &bytes, const QString &name);

  // The picture's frame in its own logical units: the placeable header's bounds, else the first
  // window origin and extent.
  QRect Frame() const { return frame_; }
  // Size in inches from the placeable header; empty without one.
  QSizeF SizeInches() const;
  // Plays the records so that the logical window lands on target (stretched). Never fails.
  void Draw(QPainter &painter, const QRectF &target) const;

  // Records played and skipped by the last parse (for tests of the player).
  int playedRecords() const { return int(ops_.size()); }
  int skippedRecords() const { return skipped_; }

  struct Pen {
    int style = 0; // PS_SOLID 0, DASH 1, DOT 2, DASHDOT 3, DASHDOTDOT 4, NULL 5
    int width = 0;
    QRgb color = 0xff000000;
  };
  struct Brush {
    int style = 0; // BS_SOLID 0, NULL 1, HATCHED 2
    QRgb color = 0xffffffff;
    int hatch = 0;
  };
  struct Font {
    int height = 0;
    int escapement = 0;
    int weight = 400;
    bool italic = false, underline = false, strikeOut = false;
    int charset = 0;
    QString face;
  };
  struct Object {
    // Other: a palette, region or pattern brush, which takes a place in the table but is not played.
    enum Kind { PenObject, BrushObject, FontObject, Other } kind = PenObject;
    Pen pen;
    Brush brush;
    Font font;
  };
  struct Op {
    enum Kind {
      WindowOrg,
      WindowExt,
      Select, // a = object id
      MoveTo,
      LineTo,
      Rectangle,
      Ellipse,
      Polygon,
      Polyline,
      PolyPolygon,
      Text, // a = x, b = y, text; rect/c for ExtTextOut clipping/opaque
      TextColor,
      TextAlign,
      BkMode,
      BkColor,
      SaveDC,
      RestoreDC,
      PolyFillMode,
      Bitmap, // rect = destination, image
    } kind;
    int a = 0, b = 0, c = 0;
    QRgb color = 0;
    QRect rect, source;
    std::vector<QPolygon> polygons;
    QString text;
    std::vector<int> dx;
    QImage image;
  };

private:
  // Widths of the texts that are aligned by their width, by record and font size: a form picture
  // is drawn on every page of a printout, and measuring shapes the text anew each time.
  struct TextWidths {
    std::mutex lock;
    std::map<std::pair<size_t, int>, double> widths;
  };
  double TextWidth(size_t op, const QFont &font) const;

  QRect frame_;
  int unitsPerInch_ = 0;
  std::shared_ptr<TextWidths> textWidths_ = std::make_shared<TextWidths>();
  std::vector<Object> objects_;
  std::vector<Op> ops_;
  int skipped_ = 0;
};

} // namespace dz
