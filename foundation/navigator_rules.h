// The rules of the record navigator bar without its buttons: which buttons a dataset's state
// enables, their hints, how the bar divides its width among the visible buttons, and what each
// button does to the dataset. The bar itself is TDBXNavigator (foundation/ui/dbx_navigator.h).
#pragma once

#include "platform/db_dataset.h"

#include <QByteArray>
#include <QStringList>
#include <cstdint>
#include <vector>

namespace dz {

enum TNavigateBtnX : int {
  nbxFirst = 0,
  nbxRW = 1,
  nbxPrior = 2,
  nbxNext = 3,
  nbxFF = 4,
  nbxLast = 5,
  nbxInsert = 6,
  nbxDelete = 7,
  nbxEdit = 8,
  nbxPost = 9,
  nbxCancel = 10,
  nbxRefresh = 11,
  nbxMark = 12,
  nbxGoto = 13,
};
inline constexpr int kNavButtonCount = 14;

// A set of buttons: bit i for button i.
using NavButtonSet = uint16_t;
inline constexpr NavButtonSet kAllNavButtons = (1u << kNavButtonCount) - 1;
inline constexpr NavButtonSet NavBit(TNavigateBtnX b) {
  return NavButtonSet(1u << b);
}
inline constexpr bool NavHas(NavButtonSet set, TNavigateBtnX b) {
  return (set & NavBit(b)) != 0;
}

// What the enabled states depend on.
struct NavigatorDataState {
  bool navigatorEnabled = true;
  bool active = false; // a dataset is bound and open
  bool bof = true;
  bool eof = true;
  bool canModify = false; // open and not read-only
  bool editing = false;   // edit or insert
  bool browsing = false;
  bool hasBookmark = false;
};
NavigatorDataState NavigatorStateOf(const Dataset *dataset, bool navigatorEnabled, bool hasBookmark);
NavButtonSet NavigatorEnabledButtons(const NavigatorDataState &state);

// The hints the bar starts with, and the ones that setting Jump to n writes into its hints.
QStringList NavigatorDefaultHints();
QStringList NavigatorJumpHints(int jump);
// Each button's hint: the default one, replaced by a non-empty custom line of its index.
QStringList NavigatorEffectiveHints(const QStringList &custom);

// The bar's size and its visible buttons' widths, left to right. The bar is at least 20 pixels a
// button wide and 18 high; a bar that is not aligned to its parent is cut to a multiple of the
// button count, an aligned one spreads the remaining pixels one each over the buttons.
struct NavigatorGeometry {
  int width = 0;
  int height = 0;
  std::vector<int> buttonWidths;
};
inline constexpr int kNavMinButtonWidth = 20;
inline constexpr int kNavMinButtonHeight = 18;
NavigatorGeometry NavigatorLayout(int width, int height, int visibleCount, bool aligned);

// The delete question of the bar.
inline constexpr const char *kNavDeleteQuestion = "Usunąć pozycję?";

// Runs a button's action on the dataset. Delete asks first with confirmDelete (OK/Cancel through
// ConfirmMsg); Mark stores the current record's bookmark, Goto returns to it. Returns false when
// nothing was done (the delete refused, Goto without a mark).
bool RunNavigatorAction(Dataset &dataset, TNavigateBtnX button, int jump, bool confirmDelete,
                        QByteArray &bookmark);

} // namespace dz
