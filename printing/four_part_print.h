// The full print with four form parts on an A4 landscape sheet, two columns filled left column
// first, fitted to what the chosen printer can reach. The page margins are the printer's
// unprintable edges of the turned sheet in whole millimetres, plus the configuration's "Margines",
// plus 1 mm; the four parts fill what lies inside exactly. The form's layout is scaled down to the
// part on a grid of its own, measured from the form picture's left edge: every scaled position is
// rounded to whole design units and every font to whole points. Contents, pictures and print
// rules are those of the two-part full print.
#pragma once

#include "printing/full_print.h"

#include <QStringList>

namespace dz {

class PrinterMarginSource;
struct PrinterMargins;

// Page margins of the landscape sheet, whole millimetres.
struct FourPartMargins {
  int left = 0, top = 0, right = 0, bottom = 0;
  bool operator==(const FourPartMargins &) const = default;
};

// The printer's edges are those of a portrait sheet: turned, the landscape sheet's top is the
// printer's left edge, its bottom the right one, its left the top one and its right the bottom one.
// Each edge counts in whole millimetres (EdgeMillimetres), then `margines` and 1 mm are added.
FourPartMargins FourPartPageMargins(const PrinterMargins &unprintable, int margines);

// The part inside the margins: half the printable width and half the printable height.
QSizeF FourPartSize(const FourPartMargins &margins);

// The scale of a run: the part's size over the form picture's design size (566 × 397 units).
struct FourPartScale {
  explicit FourPartScale(const QSizeF &partMm);
  double ScaleX = 1, ScaleY = 1;
  // A horizontal or vertical design measure scaled, in whole design units.
  int ScaleLeft(double units) const;
  int ScaleTop(double units) const;
  // A point size scaled by ScaleY, in whole points.
  int ScaleFont(double points) const;
};

// Moves the labels of a part to the scaled grid, or to their own scaled places for those without
// a grid place, with scaled fonts; the amount line reaches to the right edge of the eleventh amount
// box, and the X marks take the left edges of the W and P letters.
void ScaleLayout(OverprintPart &part, const FourPartScale &scale);

// The landscape sheet for these margins.
FullPrintSheet FourPartSheet(const FourPartMargins &margins);

// The sheet of a run: the printer at printerIndex of `printers` (a list from AvailablePrinters) is
// measured, which makes it the application's current printer, and `margines` added. A printer the
// source does not know raises dz::Error.
FullPrintSheet FourPartSheetForPrinter(const PrinterMarginSource &source, const QStringList &printers,
                                       int printerIndex, int margines);

} // namespace dz
