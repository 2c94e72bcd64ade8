// The three sheet designs of the banks' pre-printed forms and how a run of transfers fills them:
// four large parts on a landscape sheet (one transfer in all four quarters), two small and two
// large parts upright (the two orders of one transfer at Top1 and Top2), four small and two large
// parts on a landscape sheet (two transfers, at Top1 and Top2). Every label lands at its home
// position plus its part's offset, in millimetres from the sheet's edge, with the user's
// coordinates as they are; a part switched off leaves its place empty.
#pragma once

#include "printing/overprint_content.h"
#include "printing/page_items.h"

#include <functional>

namespace dz {

class TPrintPrzelCfg;

enum OverprintLayout : int {
  LayoutFourLarge = 0,         // "&4 duże odcinki (poziomo)"
  LayoutTwoSmallTwoLarge = 1,  // "&2 małe + 2 duże odcinki (pionowo)"
  LayoutFourSmallTwoLarge = 2, // "4 &małe + 2 duże odcinki (poziomo)"
};

// The coordinate set of a layout (TPrintPrzelCfg::SelectCoords): 4, 2 and 6.
int OverprintCoordsCode(int layout);
// Bands of one transfer: 4, 2 and 1.
int OverprintBandsPerTransfer(int layout);

// Gives the next transfer of the run; false after the last.
using OverprintRows = std::function<bool(TOverprintRow &row)>;

// The pages of a run. `cfg` holds the layout's coordinates (SelectCoords done). A transfer whose
// amount the form cannot hold stops the run with dz::Error before a page is given out.
PageDocument ComposeOverprint(int layout, const TPrintPrzelCfg &cfg, const OverprintOptions &options,
                              const OverprintRows &rows);

// Puts the printing labels of a part on a page, the part's origin at `origin` on the sheet. An
// auto-sized label grows with its text up to `rightEdge` (sheet millimetres) and is cut there.
void PlaceOverprintPart(Page &page, const OverprintPart &part, QPointF origin, double rightEdge);

} // namespace dz
