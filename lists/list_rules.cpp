/*
 * Decides what the list windows do, without touching a widget: key presses become a ListAction
 * through ordered tables, and buttons, sizes and messages are worked out from plain input values.
 * The grid, the general and the record page keys each have a table, and Run walks it until the
 * first row that fits, so the order of rows is part of the rules. Special combinations must stand
 * before the rows that take the same key with any modifiers. The functions keep no state between
 * calls; the caller passes in the last button state and carries out what is returned.
 */
#include "lists/list_rules.h"

#include <Qt>

#include <algorithm>
#include <functional>

namespace dz {

namespace {

// Exact modifier sets as bits: 1 none, 2 Shift, 4 Ctrl, 8 Alt, 16 any two or three of them.
enum : int { mNone = 1, mShift = 2, mCtrl = 4, mAlt = 8, mMixed = 16, mAny = 31 };

// Gives exactly one bit for the whole set held. Ctrl+Shift is 16, not 2 + 4, so a row marked mCtrl
// does not fire for it. The keypad flag is not counted; rows that care test it themselves.
int ModBit(KeyMods m) {
  const int held = int(m.shift) + int(m.ctrl) + int(m.alt);
  if (held == 0)
    return mNone;
  if (held > 1)
    return mMixed;
  return m.shift ? mShift : m.ctrl ? mCtrl : mAlt;
}

bool IsEnter(int key) {
  return key == Qt::Key_Return || key == Qt::Key_Enter;
}
// Shift may be held as well; the rows that use this tell the two cases apart.
bool IsCtrlAlt(KeyMods m) {
  return m.ctrl && m.alt;
}

// One row of a key table: the key (or a test of it), the modifier sets, a further condition, and
// the action; the first matching row acts.
struct KeyRow {
  int key;  // 0: any key the test takes
  int mods; // bits above
  std::function<bool(int key, KeyMods, const KeyContext &)> when;
  std::function<ListAction(int key, KeyMods, const KeyContext &)> action;
};

// A row must pass three tests in turn: key, modifier set, then its own condition. A row that fails
// one is skipped and the search goes on, so a later, more general row can still take the key. Pass
// means that no row took it, or that a row returned it on purpose.
ListAction Run(const std::vector<KeyRow> &rows, int key, KeyMods mods, const KeyContext &c) {
  const int bit = ModBit(mods);
  for (const KeyRow &r : rows) {
    // Rows written for Return take the keypad's Enter as well. A row with key 0 gets past this
    // test for every key, so it needs a `when` that names its keys.
    if (r.key != 0 && r.key != key && !(r.key == Qt::Key_Return && IsEnter(key)))
      continue;
    if ((r.mods & bit) == 0)
      continue;
    if (r.when && !r.when(key, mods, c))
      continue;
    // The first fitting row ends the search even if it answers Consume or Pass.
    return r.action(key, mods, c);
  }
  return ListAction::Pass;
}

// Wraps a fixed answer for rows whose action does not depend on the window's state.
auto Do(ListAction a) {
  return [a](int, KeyMods, const KeyContext &) { return a; };
}

// Rests on Qt's codes for A to Z and 0 to 9 being consecutive. Letters with codes outside that
// range are not taken, and Shift is allowed.
bool IsSearchKey(int key, KeyMods m) {
  if (m.alt || m.ctrl)
    return false;
  return (key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9);
}

// Built once, on first use. Ctrl+F4 stands before F4 with any modifiers, and Ctrl+Alt+F12 before
// plain F12; swapped, the general row would swallow the special one. Delete is taken only while a
// cell editor is open and Ctrl is up; otherwise it falls through to Pass. The search row comes
// last and leaves letters to a cell being edited.
const std::vector<KeyRow> &GridRows() {
  static const std::vector<KeyRow> rows = {
      {Qt::Key_Delete, mNone | mShift | mAlt | mMixed,
       [](int, KeyMods m, const KeyContext &c) { return !m.ctrl && c.cellEditorOpen; },
       Do(ListAction::EditorKey)},
      {Qt::Key_L, mCtrl, nullptr, Do(ListAction::FindNext)},
      {Qt::Key_F, mCtrl, nullptr, Do(ListAction::FindDialog)},
      {Qt::Key_F3, mAny & ~mCtrl, nullptr, Do(ListAction::GridMenu)},
      {Qt::Key_Return, mAlt, nullptr, Do(ListAction::Choose)},
      {Qt::Key_Return, mNone, nullptr,
       [](int, KeyMods, const KeyContext &c) {
         // With a record page, choosing also needs `zamknijVisible`; otherwise Enter opens the
         // page.
         if (c.recordPageWindow && !c.cellEditing)
           return c.choosing && c.zamknijVisible ? ListAction::Choose : ListAction::OpenRecordPage;
         // Reached by windows without a record page, where `zamknijVisible` plays no part, and
         // while a cell is edited, where the answer is OpenRecord.
         return c.choosing && !c.cellEditing ? ListAction::Choose : ListAction::OpenRecord;
       }},
      {Qt::Key_Return, mCtrl, nullptr,
       [](int, KeyMods, const KeyContext &c) {
         // Off the list page the key is swallowed, so nothing else acts on it.
         return c.onListPage ? ListAction::SumBar : ListAction::Consume;
       }},
      {Qt::Key_Escape, mAny,
       [](int, KeyMods, const KeyContext &c) { return c.cellEditorOpen || c.inserting; },
       Do(ListAction::CancelEdit)},
      {Qt::Key_Escape, mAny, nullptr, Do(ListAction::Pass)},
      {0, mMixed,
       [](int k, KeyMods m, const KeyContext &) {
         // mMixed also covers pairs such as Ctrl+Shift, so Ctrl and Alt are tested here. The row
         // must precede the general Up and Down row, which takes any modifiers.
         return (k == Qt::Key_Up || k == Qt::Key_Down) && m.ctrl && m.alt;
       },
       [](int k, KeyMods m, const KeyContext &) {
         // Shift switches from moving to resizing: Ctrl+Alt+Up is TopMinus, Ctrl+Alt+Shift+Up is
         // HeightMinus.
         if (m.shift)
           return k == Qt::Key_Up ? ListAction::HeightMinus : ListAction::HeightPlus;
         return k == Qt::Key_Up ? ListAction::TopMinus : ListAction::TopPlus;
       }},
      {0, mAny, [](int k, KeyMods, const KeyContext &) { return k == Qt::Key_Up || k == Qt::Key_Down; },
       [](int k, KeyMods m, const KeyContext &c) {
         // Tested before Shift, so an empty list has no row to toggle; a row being edited is
         // exempt.
         if (c.empty && !c.editing)
           return ListAction::NoRecord;
         if (m.onlyShift())
           return k == Qt::Key_Up ? ListAction::ToggleAndMoveUp : ListAction::ToggleAndMoveDown;
         return ListAction::EditorKey; // the grid moves
       }},
      {0, mMixed,
       [](int k, KeyMods m, const KeyContext &) {
         // Same scheme as for Up and Down: this narrower row has to stand before the one that
         // takes Left and Right with any modifiers.
         return (k == Qt::Key_Left || k == Qt::Key_Right) && IsCtrlAlt(m);
       },
       [](int k, KeyMods m, const KeyContext &) {
         if (m.shift)
           return k == Qt::Key_Left ? ListAction::WidthMinus : ListAction::WidthPlus;
         return k == Qt::Key_Left ? ListAction::LeftMinus : ListAction::LeftPlus;
       }},
      {0, mAny, [](int k, KeyMods, const KeyContext &) { return k == Qt::Key_Left || k == Qt::Key_Right; },
       Do(ListAction::EditorKey)},
      {Qt::Key_F2, mAny, nullptr, Do(ListAction::PrintMenu)},
      {Qt::Key_F4, mCtrl, nullptr, Do(ListAction::Columns)},
      {Qt::Key_F4, mAny, nullptr, Do(ListAction::Properties)},
      {Qt::Key_F6, mCtrl, nullptr, Do(ListAction::ExportDbf)},
      {Qt::Key_F7, mCtrl, nullptr, Do(ListAction::FindDialog)},
      {Qt::Key_F11, mMixed, [](int, KeyMods m, const KeyContext &) { return IsCtrlAlt(m); },
       Do(ListAction::DefaultLayout)},
      {Qt::Key_F12, mMixed, [](int, KeyMods m, const KeyContext &) { return IsCtrlAlt(m); },
       Do(ListAction::SaveDefaultLayout)},
      {Qt::Key_F12, mAny, nullptr, Do(ListAction::WorkingPeriod)},
      {0, mNone | mShift,
       [](int k, KeyMods m, const KeyContext &c) { return !c.cellEditing && IsSearchKey(k, m); },
       Do(ListAction::SearchAsYouType)},
  };
  return rows;
}

// Rows that swallow a combination stand before the row that acts on the key. Alt+Delete and
// Shift+Delete are consumed first, while plain Delete and Ctrl+Delete go on to the deleting row;
// F8 with Ctrl alone is consumed too. Ctrl+Insert and Shift+Insert likewise precede Insert with
// any modifiers.
const std::vector<KeyRow> &GeneralRows() {
  static const std::vector<KeyRow> rows = {
      {Qt::Key_Escape, mAlt, nullptr, Do(ListAction::Consume)},
      {Qt::Key_Escape, mShift, nullptr,
       [](int, KeyMods, const KeyContext &c) {
         // Shift+Escape closes the window with nothing chosen, but only from the list page;
         // elsewhere it is swallowed and does not lead back to the list.
         return c.onListPage ? ListAction::CloseChosenNone : ListAction::Consume;
       }},
      {Qt::Key_Escape, mAny, nullptr,
       [](int, KeyMods, const KeyContext &c) {
         // Takes the Escape combinations left over by the two rows above.
         return c.onListPage ? ListAction::CloseKeepStart : ListAction::BackToList;
       }},
      {Qt::Key_Insert, mCtrl, nullptr, Do(ListAction::CopyRecord)},
      {Qt::Key_Insert, mShift, nullptr, Do(ListAction::PasteRecord)},
      {Qt::Key_Insert, mAny, nullptr, Do(ListAction::Insert)},
      {Qt::Key_F7, mAny, nullptr, Do(ListAction::Insert)},
      {Qt::Key_Delete, mAlt | mShift, nullptr, Do(ListAction::Consume)},
      {Qt::Key_F8, mAlt | mShift | mCtrl, nullptr, Do(ListAction::Consume)},
      {0, mAny, [](int k, KeyMods, const KeyContext &) { return k == Qt::Key_Delete || k == Qt::Key_F8; },
       [](int, KeyMods, const KeyContext &c) {
         // When deleting is not allowed the key is consumed rather than passed on, so no other
         // handler can act on it.
         return c.deleteAllowed ? ListAction::Delete : ListAction::Consume;
       }},
      {0, mCtrl,
       [](int k, KeyMods m, const KeyContext &) {
         // The plus and minus of the main keyboard are not taken. This row stands before the next
         // one, which would otherwise treat Ctrl like any other modifier.
         return m.keypad && (k == Qt::Key_Plus || k == Qt::Key_Minus);
       },
       [](int k, KeyMods, const KeyContext &) {
         return k == Qt::Key_Plus ? ListAction::HighlightedOnly : ListAction::AllRows;
       }},
      {0, mAny,
       [](int k, KeyMods m, const KeyContext &c) {
         // In a cell being edited a plain plus or minus belongs to the text, so there only Alt
         // with the key still highlights.
         return m.keypad && (k == Qt::Key_Plus || k == Qt::Key_Minus) && (!c.cellEditing || m.onlyAlt());
       },
       [](int k, KeyMods, const KeyContext &) {
         return k == Qt::Key_Plus ? ListAction::SelectHighlight : ListAction::SelectUnhighlight;
       }},
      {Qt::Key_F5, mAny, nullptr, Do(ListAction::Maximize)},
      {Qt::Key_F6, mAny, nullptr, Do(ListAction::OpenRecord)},
      {Qt::Key_F10, mAny, nullptr, Do(ListAction::ZamknijClick)},
      {Qt::Key_F12, mMixed, [](int, KeyMods m, const KeyContext &) { return IsCtrlAlt(m); },
       Do(ListAction::SaveDefaultLayout)},
      {Qt::Key_F12, mAny, nullptr, Do(ListAction::WorkingPeriod)},
  };
  return rows;
}

const std::vector<KeyRow> &RecordPageRows() {
  // 1 + 2 + 4 + 8 = 15, every set but mMixed: rows with `sca` ignore combinations such as
  // Ctrl+Alt.
  constexpr int sca = mNone | mShift | mCtrl | mAlt;
  // Return has two rows because Alt+Enter chooses even during editing, whereas the other sets wait
  // until editing is over. Page Down posts the record only while it is edited and otherwise
  // passes.
  static const std::vector<KeyRow> rows = {
      {Qt::Key_Return, mAlt, [](int, KeyMods, const KeyContext &c) { return c.choosing && c.zamknijVisible; },
       Do(ListAction::Choose)},
      {Qt::Key_Return, mNone | mShift | mCtrl,
       [](int, KeyMods, const KeyContext &c) { return !c.editing && c.choosing && c.zamknijVisible; },
       Do(ListAction::Choose)},
      {Qt::Key_Escape, sca, nullptr,
       [](int, KeyMods, const KeyContext &c) {
         // The first Escape gives up the edit; once nothing is being edited, Escape leads back to
         // the list.
         return c.editing ? ListAction::CancelRecord : ListAction::BackToList;
       }},
      {Qt::Key_PageDown, mNone | mShift | mCtrl, [](int, KeyMods, const KeyContext &c) { return c.editing; },
       Do(ListAction::PostRecord)},
      {Qt::Key_Insert, sca, nullptr, Do(ListAction::Insert)},
      {Qt::Key_F7, sca, nullptr, Do(ListAction::Insert)},
      {Qt::Key_F2, mAny, nullptr, Do(ListAction::PrintMenu)},
      {Qt::Key_F3, mCtrl, nullptr, Do(ListAction::GridMenu)},
      {Qt::Key_F4, sca, nullptr, Do(ListAction::Properties)},
      {Qt::Key_F6, mAny, nullptr, Do(ListAction::OpenRecord)},
      {Qt::Key_F10, sca, nullptr, Do(ListAction::ZamknijClick)},
      {Qt::Key_F12, mAny, nullptr, Do(ListAction::WorkingPeriod)},
  };
  return rows;
}

// `keypad` true demands the keypad's key; false does not refuse it, so such a row takes the key
// from either place.
struct MenuShortcut {
  int key;
  int mods;
  bool keypad;
  GridMenuItem item;
};
const MenuShortcut kMenuShortcuts[] = {
    {Qt::Key_Insert, mNone, false, GridMenuItem::Nowy},
    {Qt::Key_Delete, mNone, false, GridMenuItem::Usun},
    {Qt::Key_F6, mNone, false, GridMenuItem::Popraw},
    {Qt::Key_Insert, mCtrl, false, GridMenuItem::Kopiuj},
    {Qt::Key_Insert, mShift, false, GridMenuItem::Wklej},
    {Qt::Key_F5, mCtrl, false, GridMenuItem::Odswiez},
    {Qt::Key_F2, mNone, false, GridMenuItem::Wydruki},
    {Qt::Key_F7, mCtrl, false, GridMenuItem::Szukaj},
    {Qt::Key_F4, mNone, false, GridMenuItem::Wlasciwosci},
    {Qt::Key_F4, mCtrl, false, GridMenuItem::KolumnyListy},
    {Qt::Key_Plus, mCtrl, true, GridMenuItem::TylkoPodswietlone},
    {Qt::Key_Minus, mCtrl, true, GridMenuItem::Wszystkie},
    {Qt::Key_A, mCtrl, false, GridMenuItem::PodswietlWszystkie},
    {Qt::Key_N, mCtrl, false, GridMenuItem::OdswietlWszystkie},
    {Qt::Key_C, mCtrl, false, GridMenuItem::ZmienPodswietlenie},
    {Qt::Key_D, mCtrl, false, GridMenuItem::UsunPodswietlone},
};

} // namespace

ListAction FormKeyAction(int key, KeyMods mods) {
  if (key == Qt::Key_F1)
    return ListAction::Help;
  // F1 is taken with any modifiers, F3 only with Ctrl. The grid's own F3 row leaves out exactly
  // that set, so the two do not compete.
  if (key == Qt::Key_F3 && mods.onlyCtrl())
    return ListAction::Calculator;
  return ListAction::Pass;
}

ListAction GridKeyAction(int key, KeyMods mods, const KeyContext &context) {
  return Run(GridRows(), key, mods, context);
}

ListAction GeneralKeyAction(int key, KeyMods mods, const KeyContext &context) {
  return Run(GeneralRows(), key, mods, context);
}

ListAction RecordPageKeyAction(int key, KeyMods mods, const KeyContext &context) {
  return Run(RecordPageRows(), key, mods, context);
}

// Count, which is no menu item, stands for "no shortcut"; GridMenuItemAction turns it into Pass,
// so the result can be handed on without a test.
GridMenuItem GridMenuShortcut(int key, KeyMods mods) {
  const int bit = ModBit(mods);
  for (const MenuShortcut &s : kMenuShortcuts)
    if (s.key == key && (s.mods & bit) != 0 && (!s.keypad || mods.keypad))
      return s.item;
  return GridMenuItem::Count;
}

// Clicking a menu item and pressing its shortcut can share this mapping. Items not listed give
// Pass.
ListAction GridMenuItemAction(GridMenuItem item) {
  switch (item) {
  case GridMenuItem::Nowy:
    return ListAction::Insert;
  case GridMenuItem::Usun:
    return ListAction::Delete;
  case GridMenuItem::Popraw:
    return ListAction::OpenRecord;
  case GridMenuItem::Kopiuj:
    return ListAction::CopyRecord;
  case GridMenuItem::Wklej:
    return ListAction::PasteRecord;
  case GridMenuItem::Odswiez:
    return ListAction::Refresh;
  case GridMenuItem::Wydruki:
    return ListAction::PrintMenu;
  case GridMenuItem::Szukaj:
    return ListAction::FindDialog;
  case GridMenuItem::Wlasciwosci:
    return ListAction::Properties;
  case GridMenuItem::Filtr:
    return ListAction::SelectionFilter;
  case GridMenuItem::SumaListy:
    return ListAction::SumBar;
  case GridMenuItem::KolumnyListy:
    return ListAction::Columns;
  case GridMenuItem::TylkoPodswietlone:
    return ListAction::HighlightedOnly;
  case GridMenuItem::Wszystkie:
    return ListAction::AllRows;
  case GridMenuItem::PodswietlWszystkie:
    return ListAction::HighlightAll;
  case GridMenuItem::OdswietlWszystkie:
    return ListAction::UnhighlightAll;
  case GridMenuItem::ZmienPodswietlenie:
    return ListAction::InvertHighlights;
  case GridMenuItem::UsunPodswietlone:
    return ListAction::DeleteHighlighted;
  case GridMenuItem::ZapiszPodswietlenia:
    return ListAction::SaveHighlights;
  case GridMenuItem::OdczytajPodswietlenia:
    return ListAction::ReadHighlights;
  default:
    return ListAction::Pass;
  }
}

// ---- buttons

ButtonStates UpdateButtonsRule(const ToolBarSettings &s, TableStateKind state, bool empty,
                               const TableStateKind *lastState, const bool *lastEmpty) {
  ButtonStates b;
  if (state == TableStateKind::Browse) {
    // Nothing is recomputed when state and emptiness are both as before, and the result comes back
    // without `changed` set. A null pointer for either one forces a full answer, as at the first
    // call.
    if (lastState && lastEmpty && *lastState == state && *lastEmpty == empty)
      return b;
    b.changed = true;
    if (empty) {
      b.navigator = NavBit(nbxRefresh) | (s.insertAllowed ? NavBit(nbxInsert) : 0);
      // Over an empty table just the third and sixth tools stay on, and of the navigator Refresh
      // and, if allowed, Insert.
      b.tools = {false, false, true, false, false, true};
      // With no row to work on, an extra button needs both flags: enabled and marked as always
      // enabled.
      for (int i = 0; i < kExtraButtonCount; ++i)
        b.extra[i] = s.extraAlwaysEnabled[i] && s.extraEnabled[i];
    } else {
      b.navigator = NavBit(nbxFirst) | NavBit(nbxPrior) | NavBit(nbxNext) | NavBit(nbxLast) |
                    NavBit(nbxRefresh) | (s.insertAllowed ? NavBit(nbxInsert) : 0) |
                    (s.editAllowed ? NavBit(nbxEdit) : 0) | (s.deleteAllowed ? NavBit(nbxDelete) : 0);
      b.tools.fill(true);
      b.extra = s.extraEnabled;
    }
    return b;
  }
  // Outside Browse emptiness does not matter, so only the state is compared. Returning to Browse
  // always differs from the last state and enables the buttons again.
  if (lastState && *lastState == state)
    return b;
  b.changed = true;
  // While a record is being changed only posting and cancelling remain, so the row cannot be left
  // through the navigator.
  b.navigator = NavBit(nbxPost) | NavBit(nbxCancel);
  b.tools.fill(false);
  for (int i = 0; i < kExtraButtonCount; ++i)
    b.extra[i] = s.extraAlwaysEnabled[i] && s.extraEnabled[i];
  return b;
}

// The order of the result is fixed: four tools, the sum button, the columns button, one flag for
// the extras as a group, then each extra. With kExtraButtonCount extras that makes 7 more entries
// than extras, and a caller has to read them by position.
std::vector<bool> ToolBarShown(const ToolBarSettings &s, bool recordPage) {
  std::vector<bool> shown;
  for (int i = 0; i < 4; ++i)
    shown.push_back(s.toolShown[i]);
  // The next two act on the grid's columns, which is why the record page never shows them.
  shown.push_back(!recordPage && s.toolShown[SumeBtn]);
  shown.push_back(!recordPage && s.toolShown[ChgColsBtn]);
  std::vector<bool> extra;
  bool any = false;
  for (int i = 0; i < kExtraButtonCount; ++i) {
    // An extra must be in use at all; the page then decides which of the two visibility flags
    // counts.
    const bool e = s.extraUsed[i] && (recordPage ? s.extraShownOnRecord[i] : s.extraShown[i]);
    extra.push_back(e);
    any = any || e;
  }
  shown.push_back(any);
  shown.insert(shown.end(), extra.begin(), extra.end());
  return shown;
}

// Buttons go left to right after the navigator. One that does not fit is hidden and takes no room,
// so a narrower one after it may still appear. With navigator 100, bar 200 and widths 60, 50 and
// 30, the first stands at 100, the second would end at 210 and is hidden, the third stands at 160.
std::vector<BarPlace> PlaceToolBar(int navigatorWidth, int barWidth, const std::vector<BarItem> &items) {
  std::vector<BarPlace> out;
  int x = navigatorWidth;
  for (const BarItem &item : items) {
    BarPlace p;
    // Strictly less: a button ending exactly at the bar's edge is hidden.
    if (item.shown && x + item.width < barWidth) {
      p.visible = true;
      p.x = x;
      x += item.width;
    }
    // Hidden items get a place too, so that places and items match by index.
    out.push_back(p);
  }
  return out;
}

// Each button takes 23 units before scaling, which gives the widths 46, 69, 92, 115 and 138 for
// two to six buttons. A change to a button set needs its width changed with it.
NavigatorArrangement ArrangeNavigatorRule(int kind, int width, int zWidth, int sheetCount,
                                          int (*scale)(int)) {
  // A null `scale` means the sizes are used as they are.
  auto sc = [scale](int v) { return scale ? scale(v) : v; };
  const NavButtonSet ins = NavBit(nbxInsert), del = NavBit(nbxDelete), ed = NavBit(nbxEdit);
  NavigatorArrangement a;
  a.applies = kind >= 0 && kind <= 2;
  switch (kind) {
  case 0:
    // From three sheets on, Post and Cancel give up their room.
    if (sheetCount < 3) {
      a.buttons = ins | del | ed | NavBit(nbxPost) | NavBit(nbxCancel);
      a.width = sc(115);
    } else {
      a.buttons = ins | del | ed;
      a.width = sc(69);
    }
    break;
  case 1:
  case 2:
    // Tried from the narrowest upwards. With `zWidth` 60 and no scaling the limits are 153, 176
    // and 199: a width of 170 misses the first and meets the second, giving three buttons in 69.
    if (width < sc(93) + zWidth) {
      a.buttons = ins | del;
      a.width = sc(46);
    } else if (width < sc(116) + zWidth) {
      a.buttons = ins | del | ed;
      a.width = sc(69);
    } else if (kind == 2 || width < sc(139) + zWidth) {
      // Kind 2 stops at four buttons however wide the window is; Prior and Next are kept for kind
      // 1.
      a.buttons = ins | del | ed | NavBit(nbxRefresh);
      a.width = sc(92);
    } else {
      a.buttons = NavBit(nbxPrior) | NavBit(nbxNext) | ins | del | ed | NavBit(nbxRefresh);
      a.width = sc(138);
    }
    break;
  default:
    // Another kind returns with `applies` false, and its buttons and width are not to be used.
    break;
  }
  return a;
}

// ---- record page sizes

RecordPageSizes ArrangeRecordPageRule(const RecordPageInput &in) {
  RecordPageSizes s;
  // What stands beside the group box on either page: the frame, the tree and its splitter.
  const int sides = in.frameWidth + in.treeWidth + in.splitterWidth;
  s.treeWidth = in.treeWidth;
  s.recordPageHeight = in.groupBoxHeight + in.frameHeight;
  s.recordPageWidth = in.groupBoxWidth + sides;
  s.totalsGridWidth = in.totalsGridWidth;
  s.totalsWidth = in.gap + in.totalsGridWidth + in.groupBoxWidth + sides;
  // A screen width of 0 or less means unknown and switches the limit off.
  if (in.screenWidth > 0 && s.totalsWidth > in.screenWidth) {
    s.totalsWidth = in.screenWidth;
    // The grid alone gives way. Screen 1024, gap 4, frame 8, box 600, tree 150, splitter 6 and
    // grid 400 would need 1168, so the grid shrinks to 1024 - 768 = 256. It stops at 0 when the
    // rest already fills the screen.
    s.totalsGridWidth = std::max(0, in.screenWidth - in.gap - in.frameWidth - in.groupBoxWidth -
                                        in.treeWidth - in.splitterWidth);
  }
  return s;
}

// Starts from ArrangeRecordPageRule and differs from it only on a screen that is too narrow: there
// the grid keeps at least `minGrid` and the tree pays for it.
RecordPageSizes RecomputeRecordWidths(const RecordPageInput &in, int minGrid) {
  RecordPageSizes s = ArrangeRecordPageRule(in);
  if (in.screenWidth > 0 &&
      in.gap + in.totalsGridWidth + in.groupBoxWidth + in.frameWidth + in.treeWidth + in.splitterWidth >
          in.screenWidth) {
    // The room shared by grid, tree and splitter. With the numbers 1024, 4, 8 and 600 it is 412.
    const int available = in.screenWidth - in.gap - in.frameWidth - in.groupBoxWidth;
    s.totalsWidth = in.screenWidth;
    s.totalsGridWidth = available - in.treeWidth - in.splitterWidth;
    // With tree 150, splitter 6 and `minGrid` 300 the grid would get 412 - 156 = 256, too little.
    // It is set to 300 and the tree shrinks to 412 - 300 - 6 = 106.
    if (s.totalsGridWidth < minGrid) {
      s.totalsGridWidth = minGrid;
      s.treeWidth = std::max(0, available - minGrid - in.splitterWidth);
      // Worked out again because the first result counted the tree at its full width: 600 + 8 +
      // 106 + 6 = 720 instead of 764.
      s.recordPageWidth = in.groupBoxWidth + in.frameWidth + s.treeWidth + in.splitterWidth;
    }
  }
  return s;
}

// ---- texts

QString DeleteQuestion(const QString &outTableName) {
  // An empty name is replaced by the fixed text below, so the sentence still has an object.
  return QStringLiteral("Na pewno usunąć z okna ") +
         (outTableName.isEmpty() ? QStringLiteral("TABLE._OUTTABLENAME") : outTableName) +
         QStringLiteral("?");
}

namespace {
// Brings the question mark itself, with or without a name, so callers must not add one.
QString InWindow(const QString &name) {
  return name.isEmpty() ? QStringLiteral("?") : QStringLiteral(" w oknie ") + name + QStringLiteral("?");
}
} // namespace

// A yes here throws the entry away, whereas a yes to CloseQuestion keeps it; the two answers must
// not be handled alike.
QString CancelQuestion(bool inserting, const QString &displayName) {
  return (inserting ? QStringLiteral("Zrezygnować z nowej pozycji")
                    : QStringLiteral("Zrezygnować ze zmian")) +
         InWindow(displayName);
}

QString CloseQuestion(bool inserting, const QString &displayName) {
  return (inserting ? QStringLiteral("Zatwierdzić nową pozycję") : QStringLiteral("Wprowadzić zmiany")) +
         InWindow(displayName);
}

OpenErrorReport OpenErrorRule(const QString &errorText, DbErrorKind kind, const QString &outTableName,
                              bool hasTable, bool modal, bool damaged) {
  // The window is named, in capitals, only when it has a table with a name.
  const QString head = hasTable && !outTableName.isEmpty() ? QStringLiteral("Błąd otwarcia okna ") +
                                                                 outTableName.toUpper() + QStringLiteral(":")
                                                           : QStringLiteral("Błąd otwarcia okna:");
  const QString gap = QStringLiteral("\r\n\r\n");
  // A busy table's text names its holder, which may read like an engine's damage message.
  const bool damage = damaged && kind != DbErrorKind::TableBusy;
  OpenErrorReport r;
  // A text mentioning "INISECTION" is handled like damage even when `damaged` is false, except
  // that the advice to verify the database is left out.
  if (errorText.contains(QStringLiteral("INISECTION")) || damage) {
    r.text = head + gap + errorText;
    if (damage && !errorText.contains(QStringLiteral("INISECTION")))
      r.text += QStringLiteral("\r\n\r\nUruchom ponownie program i zweryfikuj bazę danych poleceniem:\r\n"
                               "ZBIORY-NARZĘDZIA-WERYFIKACJA BAZY DANYCH");
    // A modal window that cannot open ends the program; any other is only marked as failed.
    r.follow = modal ? OpenErrorFollow::Terminate : OpenErrorFollow::MarkFailed;
    return r;
  }
  // Any other error, a busy table included, is just reported, and `follow` keeps its initial
  // value.
  r.text = head + gap + errorText;
  return r;
}

} // namespace dz
