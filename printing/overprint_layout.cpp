/*
 * Turns a run of transfers into sheets of positioned text for the pre-printed forms.
 * ComposeOverprint derives the places of a sheet's bands from the layout, pulls the rows one at a
 * time and takes a new slot for each band of a transfer. The content functions settle the texts of
 * a part under its switches, and PlaceOverprintPart then turns positions within the part into
 * positions on the sheet.
 */
#include "printing/overprint_layout.h"

#include "printing/page_layout.h"
#include "printing/page_text.h"
#include "printing/print_config.h"

namespace dz {

namespace {

// Band heights of the designs.
constexpr double kUprightBandH = 106.098;
constexpr double kNarrowBandH = 105.040;

struct Band {
  PartSwitches large;
  PartSwitches small;
  QPointF largeOffset;
};

} // namespace

int OverprintCoordsCode(int layout) {
  switch (layout) {
  case LayoutTwoSmallTwoLarge:
    return 2;
  case LayoutFourSmallTwoLarge:
    return 6;
  default:
    return 4;
  }
}

int OverprintBandsPerTransfer(int layout) {
  switch (layout) {
  case LayoutTwoSmallTwoLarge:
    return 2;
  case LayoutFourSmallTwoLarge:
    return 1;
  default:
    return 4;
  }
}

// `origin` and `rightEdge` are both measured on the sheet, while the label homes are relative to
// the origin, so the origin is subtracted again where the room is worked out.
void PlaceOverprintPart(Page &page, const OverprintPart &part, QPointF origin, double rightEdge) {
  PageCanvas canvas(page, origin, QSizeF());
  for (const OverprintLabel &l : part.labels) {
    if (!l.prints || l.text.trimmed().isEmpty())
      continue;
    if (l.style.sizing != TextSizing::AutoSize) {
      canvas.Text(l.home, l.text, l.style);
      continue;
    }
    // An auto-sized label as wide as its text, kept inside its part.
    const double width = TextWidthMm(l.text, l.style.font);
    QRectF box = l.home;
    if (l.style.hAlign == HAlign::Center) {
      // The text is centred on its home: with a home from 10 to 50 and a text 20 wide, the centre
      // is 30 and the box starts at 20. setLeft keeps the right edge and so changes the width,
      // which is why the width is set only afterwards.
      const double centre = box.center().x();
      box.setLeft(centre - width / 2);
    }
    box.setWidth(width);
    // For a large part the origin cancels out: a label starting 100 mm in has 141.82 - 100 = 41.82
    // mm.
    const double room = rightEdge - origin.x() - box.left();
    if (box.width() <= room) {
      TextStyle sized = l.style;
      sized.hAlign = HAlign::Left;
      canvas.Text(QRectF(box.left(), box.top(), 0, box.height()), l.text, sized);
    } else if (room > 0) {
      // A label that starts at or beyond the right edge has no room and is not drawn; one that
      // merely runs over it is clipped.
      TextStyle clipped = l.style;
      clipped.sizing = TextSizing::Clip;
      clipped.hAlign = HAlign::Left;
      canvas.Text(QRectF(box.left(), box.top(), room, box.height()), l.text, clipped);
    }
  }
}

PageDocument ComposeOverprint(int layout, const TPrintPrzelCfg &cfg, const OverprintOptions &options,
                              const OverprintRows &rows) {
  PageDocument doc;
  doc.title = QStringLiteral("Polecenie przelewu");
  const bool landscape = layout != LayoutTwoSmallTwoLarge;
  const QSizeF sheet = SheetSizeMm(landscape ? PageOrientation::Landscape : PageOrientation::Portrait);

  // The bands of one sheet: the quarters of layout 0, the orders at Top1 and Top2 of the others.
  std::vector<QRectF> places;
  if (layout == LayoutFourLarge) {
    const double w = sheet.width() / 2, h = sheet.height() / 2;
    // Column by column, so bands 1 and 2 are the left quarters and 3 and 4 the right ones; the
    // choice of offsets below relies on this order.
    places = {QRectF(0, 0, w, h), QRectF(0, h, w, h), QRectF(w, 0, w, h), QRectF(w, h, w, h)};
  } else {
    const double h = layout == LayoutTwoSmallTwoLarge ? kUprightBandH : kNarrowBandH;
    places = {QRectF(0, cfg.Top1, sheet.width(), h), QRectF(0, cfg.Top2, sheet.width(), h)};
  }
  SlotPages sheetSlots(doc, landscape ? PageOrientation::Landscape : PageOrientation::Portrait, places);

  const double halfW = sheet.width() / 2, halfH = sheet.height() / 2;
  TOverprintRow row;
  while (rows(row)) {
    for (int band = 1; band <= OverprintBandsPerTransfer(layout); ++band) {
      PageCanvas slot = sheetSlots.NextSlot();
      Page &page = slot.page();
      const QPointF at = slot.origin();
      if (layout == LayoutFourLarge) {
        // The coordinates are positions on the whole sheet: the quarter's own place is taken off.
        const bool on[] = {cfg.Print1, cfg.Print2, cfg.Print3, cfg.Print4};
        const bool date[] = {cfg.Date1, cfg.Date2, cfg.Date3, cfg.Date4};
        const bool ledger[] = {cfg.Konto1, cfg.Konto2, cfg.Konto3, cfg.Konto4};
        // On a sheet 297 mm wide, a Left2 of 150 gives 150 - 148.5 = 1.5 mm, which the quarter's
        // origin brings back to 150.
        const double dx = band <= 2 ? cfg.Left1 : cfg.Left2 - halfW;
        const double dy = band % 2 == 1 ? cfg.Top1 : cfg.Top2 - halfH;
        const PartSwitches part{on[band - 1], date[band - 1], ledger[band - 1]};
        const QPointF origin = at + QPointF(dx, dy);
        PlaceOverprintPart(page, LargePartContent(row, cfg, options, part), origin,
                           origin.x() + kLargePartRightMm);
      } else if (layout == LayoutTwoSmallTwoLarge) {
        // The small part takes the odd switches and the large part the even ones: 1 and 2 for the
        // order at Top1, 3 and 4 for the one at Top2.
        const PartSwitches large = band == 1 ? PartSwitches{cfg.Print2, cfg.Date2, cfg.Konto2}
                                             : PartSwitches{cfg.Print4, cfg.Date4, cfg.Konto4};
        const PartSwitches small = band == 1 ? PartSwitches{cfg.Print1, cfg.Date1, cfg.Konto1}
                                             : PartSwitches{cfg.Print3, cfg.Date3, cfg.Konto3};
        // Top1 or Top2 is already in the slot's place, so only the horizontal coordinate is added
        // here.
        const QPointF largeAt = at + QPointF(cfg.Left2 - 2, 3);
        PlaceOverprintPart(page, UprightSmallPartContent(row, cfg, options, small),
                           at + QPointF(cfg.Left1 - 1, 3), sheet.width());
        PlaceOverprintPart(page, LargePartContent(row, cfg, options, large), largeAt,
                           largeAt.x() + kLargePartRightMm);
      } else {
        // Both orders on a sheet use these same switches, and both narrow parts share the small
        // set; the two parts differ in Left1 or Left3 and in the last argument.
        const PartSwitches large{cfg.Print2, cfg.Date2, cfg.Konto2};
        const PartSwitches small{cfg.Print1, cfg.Date1, cfg.Konto1};
        const QPointF largeAt = at + QPointF(cfg.Left2 - 11, 2);
        PlaceOverprintPart(page, NarrowPartContent(row, cfg, options, small, false),
                           at + QPointF(cfg.Left1 - 1, 2), sheet.width());
        PlaceOverprintPart(page, NarrowPartContent(row, cfg, options, small, true),
                           at + QPointF(cfg.Left3 - 1, 2), sheet.width());
        PlaceOverprintPart(page, LargePartContent(row, cfg, options, large), largeAt,
                           largeAt.x() + kLargePartRightMm);
      }
    }
  }
  return doc;
}

} // namespace dz
