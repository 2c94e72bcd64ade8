// The lookup combo box's library rules.
#include "foundation/lookup_rules.h"

#include "foundation/files.h"

namespace dz {

int LookupListRows(int lookupRowCount, int dropDownRows) {
  // With 8 drop-down rows, 5 lookup rows give 5, while 12 or 0 give 8.
  if (lookupRowCount > 0 && lookupRowCount < dropDownRows)
    return lookupRowCount;
  return dropDownRows;
}

QString LibraryPanelText(int controlWidth) {
  return controlWidth < ScaleToScreen(kLibraryPanelWideFrom) ? QStringLiteral("Biblioteka")
                                                             : QStringLiteral("Biblioteka (F2)");
}

QRect LibraryPanelRect(int rows, int tag, const QRect &control, const QSize &client) {
  // Eight rows give 8 * 13 + 20 = 124 before scaling.
  const int below = ScaleToScreen(rows * kLookupRowHeight + 20);
  const QPoint first = tag == 1 ? QPoint(0, below - 1) : QPoint(-2, below);
  const QSize size(control.width(), ScaleToScreen(kLibraryPanelHeight));
  QRect r(control.topLeft() + first, size);
  // The fit is tested before the extra pixel is taken off, so with tag 1 the panel ends up two
  // pixels above below.
  if (QRect(QPoint(0, 0), client).contains(r)) {
    if (tag == 1)
      r.translate(0, -1);
    return r;
  }
  // Moving up 17 for a height of 15 leaves a gap of 2 before scaling.
  return QRect(control.topLeft() + QPoint(ScaleToScreen(-2), ScaleToScreen(-17)), size);
}

LibraryOutcome LibraryChoiceOutcome(int current, int chosen) {
  // Tested first, so 0 keeps the field even when current is 0 too.
  if (chosen == 0)
    return LibraryOutcome::Keep;
  return chosen == current ? LibraryOutcome::Rebind : LibraryOutcome::SetKey;
}

} // namespace dz
