// The rules of the SQL query window without its widgets: the places of its toolbar buttons, what
// a key does, its caption in the highlighted-only mode, the filter values it keeps (tblU), the
// header lines of its list printout and the caption of the SQL reports window.
#pragma once

#include "foundation/ini_file.h"
#include "lists/layout_storage.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <Qt>

#include <vector>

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

// ---- the period box (" Data wystawienia ")

// "Styczeń" … "Grudzień" (items 0-11), "Cały rok" 12, "Od - Do" 13, "Wszystko" 14.
QStringList PeriodItems();
inline constexpr int kPeriodWholeYear = 12;
inline constexpr int kPeriodRange = 13;
inline constexpr int kPeriodAll = 14;
// The dates of a period item in a year: a month, the whole year for 12 and 13, nothing for 14.
// A year no date has leaves both dates as they were.
void ComputePeriodDates(int item, int year, QDate &from, QDate &to);

// ---- the layout of a query window (bounds, system columns and the grid's columns)

struct QueryLayout {
  int left = 0, top = 0, width = 0, height = 0;
  bool showSystemColumns = false;
  std::vector<StoredColumn> columns;
};
// The section over the current values: a user's file gives 0 for a missing count, left and top, a
// default file the current ones; width and height default to the current ones. A value outside
// its range ("CCount" 0-127, left and top inside the screen, width and height up to its size) is
// ignored. `columnsRead`: a count above 0 was read, so the grid's columns are replaced.
QueryLayout ReadQueryLayout(const IniDocument &doc, const QString &section, bool fromDefault,
                            const QueryLayout &current, const ScreenMetrics &screen, bool &columnsRead);
// Every key of the layout; the column keys only with `columns`.
void WriteQueryLayout(IniDocument &doc, const QString &section, const QueryLayout &layout, bool columns);
// "Udało się zapisać domyślną konfigurację okna (<section>) dla rozdzielczości WxH", with
// " (duże czcionki)" off 96 dpi.
QString DefaultLayoutSavedText(const QString &section, const ScreenMetrics &screen);

} // namespace dz
