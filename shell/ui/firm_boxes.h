// The toolbar's firm boxes kept in step with FIRM.DB: filled again from the firms after every change
// of the table and each time a box opens, so that a renamed firm shows its new name and a firm that
// is gone is never listed.
#pragma once

namespace dz {

class TMainF;

// The boxes filled again, the current firm (perhaps renamed) selected in them.
void RefreshFirmBoxes(TMainF &window);
// The same once the running change is over; changes in a row refresh the boxes once.
void RefreshFirmBoxesLater(TMainF &window);

} // namespace dz
