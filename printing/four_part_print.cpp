/*
 * Lays the full print out as four parts on a landscape A4 sheet. The margins come first, then the
 * size of one part, then a scale relating that part to the form picture's design size, and
 * FourPartSheet packs these into a FullPrintSheet. The sheet carries ScaleLayout as its
 * placeLabels function, which ComposeFullPrint runs on the labels of each printed part before
 * drawing them. ScaleLayout works from label names, grid places and the tables here, not from the
 * positions the labels arrive with, so a place changed in FullPartContent does not carry over.
 */
#include "printing/four_part_print.h"

#include "platform/printer_margins.h"
#include "printing/form_pictures.h"

#include <array>
#include <cmath>

namespace dz {

namespace {

constexpr double kSheetLongMm = 297, kSheetShortMm = 210;

// The grid of the smaller part, in design units from the form picture's corner. It is not the
// two-part grid moved left: some rows lie a unit or two apart, and the currency boxes and the X
// marks of row 4 stand higher than its boxes.
constexpr std::array<int, 27> kColumns = {30,  49,  68,  87,  106, 125, 143, 162, 181,
                                          200, 219, 238, 256, 275, 294, 313, 332, 351,
                                          369, 388, 407, 426, 445, 464, 482, 501, 520};
constexpr std::array<int, 9> kRows = {17, 48, 79, 111, 143, 174, 206, 239, 270};
constexpr int kRow4High = 109;
constexpr int kBoxWidth = 16;
constexpr double kGridPoints = 11, kLargeGridPoints = 14;

// The labels placed one by one: design place and point size before scaling.
struct SinglePlace {
  const char *name;
  int left, top;
  double points;
};
// These are the labels FullPartContent adds with grid place 0, matched by exact name. Another such
// label needs an entry here, or it keeps its two-part position and font.
constexpr std::array<SinglePlace, 5> kSingles = {{
    {"OdcLbl", 545, 18, 12},
    {"W_Label", 176, 111, 10},
    {"P_Label", 197, 111, 10},
    {"DateLbl", 34, 300, 11},
    {"KontoWn", 138, 300, 11},
}};

bool LargeOnRow4(const QString &name) {
  return name.startsWith(QLatin1String("Pln")) || name == QLatin1String("XW_Label") ||
         name == QLatin1String("XP_Label");
}

int Rounded(double value) {
  return static_cast<int>(std::lround(value));
}

// Only the corner and the font size change; the label's width and height stay as they were,
// unscaled.
void MoveTo(OverprintLabel &label, int leftUnits, int topUnits, int points) {
  label.home.moveTo(DesignUnitsToMm(leftUnits), DesignUnitsToMm(topUnits));
  label.style.font.pointSize = points;
}

} // namespace

FourPartMargins FourPartPageMargins(const PrinterMargins &unprintable, int margines) {
  const int extra = margines + 1;
  // The values follow the struct's order of left, top, right, bottom, hence the printer's top edge
  // first.
  return {EdgeMillimetres(unprintable.top) + extra, EdgeMillimetres(unprintable.left) + extra,
          EdgeMillimetres(unprintable.bottom) + extra, EdgeMillimetres(unprintable.right) + extra};
}

QSizeF FourPartSize(const FourPartMargins &m) {
  return QSizeF((kSheetLongMm - m.left - m.right) / 2, (kSheetShortMm - m.top - m.bottom) / 2);
}

// With margins of 5 mm all round a part is 143.5 × 100 mm, so ScaleX is about 0.958 and ScaleY
// about 0.952; an 11-point font then becomes 10 and a 14-point one 13.
FourPartScale::FourPartScale(const QSizeF &partMm)
    : ScaleX(partMm.width() / DesignUnitsToMm(kFormPictureWidth)),
      ScaleY(partMm.height() / DesignUnitsToMm(kFormPictureHeight)) {}

int FourPartScale::ScaleLeft(double units) const {
  return Rounded(units * ScaleX);
}
int FourPartScale::ScaleTop(double units) const {
  return Rounded(units * ScaleY);
}
int FourPartScale::ScaleFont(double points) const {
  return Rounded(points * ScaleY);
}

void ScaleLayout(OverprintPart &part, const FourPartScale &scale) {
  auto leftOf = [&](const char *name) {
    for (const SinglePlace &s : kSingles)
      if (QLatin1String(s.name) == QLatin1String(name))
        return scale.ScaleLeft(s.left);
    return 0;
  };
  for (OverprintLabel &l : part.labels) {
    if (l.gridPlace > 0) {
      // The last digit is the row and the rest the column: 164 is column 16, row 4. A place
      // outside the grid leaves the label untouched.
      const int column = l.gridPlace / 10, row = l.gridPlace % 10;
      if (column < 1 || column > int(kColumns.size()) || row < 1 || row > int(kRows.size()))
        continue;
      const bool large = LargeOnRow4(l.name);
      const int top = large && row == 4 ? kRow4High : kRows[size_t(row - 1)];
      MoveTo(l, scale.ScaleLeft(kColumns[size_t(column - 1)]), scale.ScaleTop(top),
             scale.ScaleFont(large ? kLargeGridPoints : kGridPoints));
      // The whole name is compared, so the boxes Kwota1 to Kwota12 keep their own width. At a
      // ScaleX of 0.958 the line runs from 300 to 480 + 16, which makes it 196 units wide.
      if (l.name == QLatin1String("Kwota")) {
        const int right = scale.ScaleLeft(kColumns[25]) + kBoxWidth; // the eleventh amount box
        l.home.setWidth(DesignUnitsToMm(right - scale.ScaleLeft(kColumns[size_t(column - 1)])));
      } else if (l.name == QLatin1String("XW_Label")) {
        // Column 9 starts at 181 but the letter W at 176, so only the left edge is replaced; the
        // raised top and the larger font set above remain.
        l.home.moveLeft(DesignUnitsToMm(leftOf("W_Label")));
      } else if (l.name == QLatin1String("XP_Label")) {
        l.home.moveLeft(DesignUnitsToMm(leftOf("P_Label")));
      }
      continue;
    }
    for (const SinglePlace &s : kSingles)
      if (l.name == QLatin1String(s.name))
        MoveTo(l, scale.ScaleLeft(s.left), scale.ScaleTop(s.top), scale.ScaleFont(s.points));
  }
}

FullPrintSheet FourPartSheet(const FourPartMargins &margins) {
  const QSizeF part = FourPartSize(margins);
  const double left = margins.left, top = margins.top;
  FullPrintSheet sheet;
  sheet.orientation = PageOrientation::Landscape;
  sheet.parts = {QPointF(left, top), QPointF(left, top + part.height()), QPointF(left + part.width(), top),
                 QPointF(left + part.width(), top + part.height())};
  sheet.partSize = part;
  // The picture starts at the part's corner, without the 46 units TwoPartSheet leaves, which is
  // why the grid here counts from the picture's edge.
  sheet.form = QRectF(QPointF(0, 0), part);
  const FourPartScale scale(part);
  // The strip's height follows the horizontal scale as well.
  sheet.strip =
      QRectF(DesignUnitsToMm(scale.ScaleLeft(543)), DesignUnitsToMm(scale.ScaleTop(67)),
             DesignUnitsToMm(scale.ScaleLeft(kStripWidth)), DesignUnitsToMm(scale.ScaleLeft(kStripHeight)));
  // The scale is captured by value because the function is called after this one has returned.
  sheet.placeLabels = [scale](OverprintPart &p) { ScaleLayout(p, scale); };
  return sheet;
}

FullPrintSheet FourPartSheetForPrinter(const PrinterMarginSource &source, const QStringList &printers,
                                       int printerIndex, int margines) {
  return FourPartSheet(FourPartPageMargins(MeasureChosenPrinter(source, printers, printerIndex), margines));
}

} // namespace dz
