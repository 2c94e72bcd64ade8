// The rules of the list windows without their widgets: what each key does on the grid, in the
// window and on the record page; the grid menu's shortcuts; which navigator and tool buttons a
// table state enables; how the tool bar places its buttons and how wide the navigator is on each
// page; the sizes of the record page; the questions and error texts of the windows.
#pragma once

#include "foundation/navigator_rules.h"
#include "platform/db_errors.h"

#include <QString>

#include <array>
#include <vector>

namespace dz {

// ---- keys

// The modifier keys held, compared as an exact set ("Shift" is Shift without Ctrl and Alt). The
// numeric keypad is told apart beside them.
struct KeyMods {
  bool shift = false, ctrl = false, alt = false, keypad = false;
  bool none() const { return !shift && !ctrl && !alt; }
  bool onlyShift() const { return shift && !ctrl && !alt; }
  bool onlyCtrl() const { return ctrl && !shift && !alt; }
  bool onlyAlt() const { return alt && !shift && !ctrl; }
};

// What a key makes the window do. Pass: the key goes on (to the next handler, then to the control).
enum class ListAction {
  Pass,
  Consume,         // dropped: the key does nothing
  EditorKey,       // the grid's open cell editor takes the key
  Help,            // F1
  Calculator,      // Ctrl+F3
  FindNext,        // Ctrl+L
  FindDialog,      // Ctrl+F, Ctrl+F7
  SearchAsYouType, // a letter or digit starts the find with it
  GridMenu,        // the grid's popup menu at its top-left corner
  Choose,          // ZamknijBtnClick: choose (or close)
  OpenRecord,      // F6BtnClick
  OpenRecordPage,  // from "Lista" to "Pozycja" without editing (record-page windows)
  SumBar,          // Ctrl+Enter on the list
  CancelEdit,      // the grid's editor or insert cancelled
  HeightMinus,
  HeightPlus,
  TopMinus,
  TopPlus,
  WidthMinus,
  WidthPlus,
  LeftMinus,
  LeftPlus,
  NoRecord,        // "Brak pozycji"
  ToggleAndMoveUp, // Shift+Up: the row's highlight toggled, then the grid moves
  ToggleAndMoveDown,
  PrintMenu,         // F2
  Properties,        // F4
  Columns,           // Ctrl+F4
  ExportDbf,         // Ctrl+F6
  DefaultLayout,     // Ctrl+Alt+F11
  SaveDefaultLayout, // Ctrl+Alt+F12
  WorkingPeriod,     // F12
  CloseKeepStart,    // Esc on the list: ChosenId := StartId, close
  CloseChosenNone,   // Shift+Esc on the list: ChosenId := 0, close
  BackToList,        // Esc on another page: "Lista" and the grid focused
  Insert,            // the navigator's Insert button
  CopyRecord,        // Ctrl+Insert
  PasteRecord,       // Shift+Insert (the menu's paste takes one per copy)
  Delete,            // F8BtnClick
  HighlightedOnly,   // Ctrl+keypad +
  AllRows,           // Ctrl+keypad -
  SelectHighlight,   // keypad +: the selection dialog, "Podświetl"
  SelectUnhighlight, // keypad -: the selection dialog, "Odświetl"
  SelectionFilter,   // the "Filtr" button and menu item: the selection dialog, "Nie zmieniaj"
  Maximize,          // F5
  Refresh,           // Ctrl+F5
  ZamknijClick,      // F10
  PostRecord,        // PgDn on the record page
  CancelRecord,      // Esc on the record page while editing: AnulujBtnClick
  HighlightAll,      // Ctrl+A
  UnhighlightAll,    // Ctrl+N
  InvertHighlights,  // Ctrl+C
  DeleteHighlighted, // Ctrl+D
  SaveHighlights,    // "Zapisz bieżące podświetlenia"
  ReadHighlights,    // "Odczytaj podświetlenia z definicji"
};

// Where the key meets the window.
struct KeyContext {
  bool onListPage = true;   // "Lista" is the active page
  bool cellEditing = false; // the grid's cell editing option is on
  bool cellEditorOpen = false;
  bool choosing = false;
  bool zamknijVisible = false;
  bool editing = false; // the table is inserting, editing or in set-key state
  bool inserting = false;
  bool empty = false;            // the table has no rows
  bool recordPageWindow = false; // a record-page window (its Enter opens "Pozycja")
  bool deleteAllowed = true;
};

// The window's key preview (every key): F1 and Ctrl+F3; anything else passes.
ListAction FormKeyAction(int key, KeyMods mods);
// The grid's handler; Pass hands the key to the general handler.
ListAction GridKeyAction(int key, KeyMods mods, const KeyContext &context);
// The general handler (also the key handler of ZamknijBtn).
ListAction GeneralKeyAction(int key, KeyMods mods, const KeyContext &context);
// The record page's handler (PozycjaKeyDown).
ListAction RecordPageKeyAction(int key, KeyMods mods, const KeyContext &context);

// The items of the grid's popup menu that carry shortcuts or commands.
enum class GridMenuItem {
  Nowy,
  Usun,
  Popraw,
  Kopiuj,
  Wklej,
  Odswiez,
  Wydruki,
  Szukaj,
  Wlasciwosci,
  Filtr,
  SumaListy,
  KolumnyListy,
  TylkoPodswietlone,
  Wszystkie,
  PodswietlWszystkie,
  OdswietlWszystkie,
  ZmienPodswietlenie,
  UsunPodswietlone,
  ZapiszPodswietlenia,
  OdczytajPodswietlenia,
  Count
};
// The item whose shortcut the key is (Count: none). The menu takes a key before the grid does,
// when the item is enabled.
GridMenuItem GridMenuShortcut(int key, KeyMods mods);
// The action an item runs.
ListAction GridMenuItemAction(GridMenuItem item);

// The order a key takes on the grid: the menu's shortcut when its item is enabled, then the
// preview, the grid's handler and the general one. `itemEnabled` tells whether a menu item is.
template <class Enabled>
ListAction DispatchGridKey(int key, KeyMods mods, const KeyContext &context, Enabled itemEnabled) {
  const GridMenuItem item = GridMenuShortcut(key, mods);
  if (item != GridMenuItem::Count && itemEnabled(item))
    return GridMenuItemAction(item);
  if (ListAction a = FormKeyAction(key, mods); a != ListAction::Pass)
    return a;
  if (ListAction a = GridKeyAction(key, mods, context); a != ListAction::Pass)
    return a;
  return GeneralKeyAction(key, mods, context);
}

// ---- buttons

enum ToolButton : int { PrnBtn, SearchBtn, StLocBtn, QueryBtn, SumeBtn, ChgColsBtn, kToolButtonCount };
inline constexpr int kExtraButtonCount = 7;

// The tool-bar settings a window gives.
struct ToolBarSettings {
  std::array<bool, kToolButtonCount> toolShown{true, true, true, true, true, true};
  std::array<bool, kExtraButtonCount> extraUsed{};
  std::array<bool, kExtraButtonCount> extraShown{true, true, true, true, true, true, true};
  std::array<bool, kExtraButtonCount> extraShownOnRecord{true, true, true, true, true, true, true};
  std::array<bool, kExtraButtonCount> extraEnabled{true, true, true, true, true, true, true};
  std::array<bool, kExtraButtonCount> extraAlwaysEnabled{};
  bool insertAllowed = true, editAllowed = true, deleteAllowed = true;
};

enum class TableStateKind { Browse, Editing };

// The enabled states UpdateButtons gives; `changed` is false when it leaves everything as it was.
struct ButtonStates {
  bool changed = false;
  NavButtonSet navigator = 0;
  std::array<bool, kToolButtonCount> tools{};
  std::array<bool, kExtraButtonCount> extra{};
};
// lastState/lastEmpty: what the previous update saw (nullptr: no update yet).
ButtonStates UpdateButtonsRule(const ToolBarSettings &s, TableStateKind state, bool empty,
                               const TableStateKind *lastState, const bool *lastEmpty);

// One control of the tool bar after the navigator: whether its settings show it and its width.
struct BarItem {
  bool shown = false;
  int width = 0;
};
struct BarPlace {
  bool visible = false;
  int x = 0;
};
// The six tool buttons, the separator and the seven extra buttons, in that order, placed from the
// navigator's right edge: each shown one that fits (x + width < bar width) is placed and x grows;
// one that does not fit is hidden and a later, narrower one may still fit.
std::vector<BarPlace> PlaceToolBar(int navigatorWidth, int barWidth, const std::vector<BarItem> &items);
// Which of the 14 bar controls the settings show on the list or the record page.
std::vector<bool> ToolBarShown(const ToolBarSettings &s, bool recordPage);

// The navigator's buttons and width for a page kind (0 list, 1 record page, 2 totals); the widths
// are at 96 dpi, scaled by `scale`. zWidth: the width of ZamknijBtn.
struct NavigatorArrangement {
  bool applies = false; // another kind: the navigator stays as it is
  NavButtonSet buttons = 0;
  int width = 0;
};
NavigatorArrangement ArrangeNavigatorRule(int kind, int width, int zWidth, int sheetCount,
                                          int (*scale)(int) = nullptr);

// ---- record page sizes

struct RecordPageInput {
  int groupBoxWidth = 0, groupBoxHeight = 0;
  int frameHeight = 0, frameWidth = 0;
  int treeWidth = 0, splitterWidth = 0;
  int totalsGridWidth = 200;
  int screenWidth = 0;
  int gap = 5; // scaled
};
struct RecordPageSizes {
  int recordPageWidth = 0, recordPageHeight = 0;
  int totalsWidth = 0, totalsGridWidth = 0;
  int treeWidth = 0;
};
// ArrangeRecordPage: the record and "Razem" sizes, the totals grid shrunk to the screen (never
// below 0).
RecordPageSizes ArrangeRecordPageRule(const RecordPageInput &in);
// After the tree splitter moved or the layout was read: as above, but the totals grid keeps at
// least minGrid pixels at the cost of the tree pane.
RecordPageSizes RecomputeRecordWidths(const RecordPageInput &in, int minGrid);

// ---- texts

// "Na pewno usunąć z okna <name>?"; "TABLE._OUTTABLENAME" stands for a missing name.
QString DeleteQuestion(const QString &outTableName);
// "Zrezygnować z nowej pozycji w oknie <name>?" / "Zrezygnować ze zmian …"
QString CancelQuestion(bool inserting, const QString &displayName);
// "Zatwierdzić nową pozycję w oknie <name>?" / "Wprowadzić zmiany …"
QString CloseQuestion(bool inserting, const QString &displayName);

// The open-error report: the text shown and what follows it. `kind` is the table layer's kind of
// the error (General for any other error); a table another user holds is never taken for damage,
// whatever its text, and shows the layer's own Polish text.
enum class OpenErrorFollow { Stay, MarkFailed, Terminate };
struct OpenErrorReport {
  QString text;
  OpenErrorFollow follow = OpenErrorFollow::Stay;
};
OpenErrorReport OpenErrorRule(const QString &errorText, DbErrorKind kind, const QString &outTableName,
                              bool hasTable, bool modal, bool damaged);

} // namespace dz
