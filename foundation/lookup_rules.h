// The rules of the lookup combo box's library: how many rows its open list shows, where the
// "Biblioteka" panel goes under (or above) it and what it says, and what the register's answer
// does to the field.
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

namespace dz {

// Rows the open list shows: the lookup's rows when fewer than the drop-down rows, else the
// drop-down rows (also for an empty lookup). Each row is 13 pixels at 96 dpi.
int LookupListRows(int lookupRowCount, int dropDownRows);
inline constexpr int kLookupRowHeight = 13;
inline constexpr int kLibraryPanelHeight = 15;
inline constexpr int kLibraryPanelWideFrom = 110; // narrower controls get the short text

// "Biblioteka", or "Biblioteka (F2)" on a control at least 110 pixels (scaled) wide.
QString LibraryPanelText(int controlWidth);

// The panel's place in the top-level window's client coordinates. `control` is the control's
// rectangle there, `client` the top-level window's client size, `tag` the control's tag (1: the
// panel is flush with the control's left edge). The panel goes under the open list when it fits in
// the client area, else above the control.
QRect LibraryPanelRect(int rows, int tag, const QRect &control, const QSize &client);

// What the register's answer does to the lookup's key field.
enum class LibraryOutcome {
  Keep,   // nothing chosen or cancelled: the field keeps its value
  Rebind, // the same row chosen: shown again, its text may have been edited
  SetKey, // another row: the key field takes it
};
LibraryOutcome LibraryChoiceOutcome(int current, int chosen);

} // namespace dz
