// The rules of the SQL query window without its widgets: the places of its toolbar buttons, what
// a key does, its caption in the highlighted-only mode, the filter values it keeps (tblU), the
// header lines of its list printout and the caption of the SQL reports window.
#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

#include <Qt>

namespace dz {

// tblU: the window's filter values, kept in memory only.
struct QueryFilterValues {
  QDate DataOd;
  QDate DataDo;
  int Uporzadkowanie = 0; // ordering choice; the title sort writes TitleSortCode
  int Selekcja = 0;       // 0 all rows, 1 highlighted rows only
};

// Left edges in 96-dpi pixels (the caller scales them); -1: hidden.
struct QueryToolbarPlaces {
  int insert = -1;
  int del = -1;
  int edit = -1;
  int print = 0;
  int search = 0;
  int filter = -1;
  int columns = 0;
};
inline constexpr int kQueryToolButtonWidth = 23;
QueryToolbarPlaces PlaceQueryToolbar(bool allowEdit, bool allowDelete, bool allowFilter);

enum class QueryKeyCommand {
  None,
  ShowRecordPage,    // Enter alone
  CloseOrBackToList, // Esc alone
  HighlightAll,      // Ctrl+A
  HighlightNone,     // Ctrl+N
  HighlightInvert,   // Ctrl+C
  ShowHighlighted,   // Ctrl + keypad plus
  ShowAll,           // Ctrl + keypad minus
  Help,              // F1
  PrintMenu,         // F2
  GridMenu,          // F3 (but Ctrl+F3)
  Calculator,        // Ctrl+F3
  Properties,        // F4 alone
  Columns,           // Ctrl+F4
  ToggleMaximized,   // F5 alone
  LoadDefaultLayout, // Ctrl+Alt+F11
  SaveDefaultLayout, // Ctrl+Alt+F12
  SelectDates,       // F12 without a modifier
};
// A key "alone" acts without Shift, Alt and Ctrl and also with two or more of them; with exactly
// one of the three it does not. `keypad`: the key came from the numeric pad.
QueryKeyCommand QueryFormKey(int key, Qt::KeyboardModifiers modifiers, bool keypad);

// The grid's keys: a letter or a digit starts the quick search, without Ctrl alone and Alt alone.
bool StartsQuickSearch(int key, Qt::KeyboardModifiers modifiers);

// " - TYLKO PODŚWIETLONE" appended when only highlighted rows show, removed (from its first
// occurrence) when all show.
QString QueryCaptionForSelection(const QString &caption, int selekcja);

// "ZESTAWIENIA SQL", and " - " with the definition's file when there is one.
QString ZestSqlCaption(const QString &fileName);

} // namespace dz
