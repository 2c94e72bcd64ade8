// The report window's rules that need no widgets: the edits of the two column lists ("Lp." always
// at the top of the active list), the labels the drop-down lists offer, the choice the navigator's
// insert button makes, the header and footer placeholders and their file, and the grid columns a
// result gets from the definition's "Czcionka", "Rozmiar" and "DefinicjeKolumn" and gives back.
#pragma once

#include "lists/layout_storage.h"
#include "platform/db_dataset.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace dz {

// ---- the column lists

// "Lp.": the row number, the one item that stands at the top of the active list.
QString ReportRowNumberItem();
// Adds an available item: appended, "Lp." inserted at the top. False (nothing changed) for an item
// already active or an empty one.
bool AddActiveColumn(QStringList &active, const QString &item);
// The active list as a copy of the available one, "Lp." (when present) at the top.
QStringList AllActiveColumns(const QStringList &available);
// Removes the item at `row` unless it is the only one. Returns the row to select then (the same
// position or the new last one), or nullopt when nothing was removed.
std::optional<int> RemoveActiveColumn(QStringList &active, int row);
// Moves the item at `row` one place up (step -1) or down (+1); no item moves above "Lp." at the top
// and "Lp." never moves down. Returns the item's new row, or nullopt when it stays.
std::optional<int> MoveActiveColumn(QStringList &active, int row, int step);

// The labels the fifteen drop-down lists offer: the owner's field labels in field order, without
// "Lp." and, unless the owner shows system columns, those beginning with "@".
QStringList ReportFieldLabels(const Dataset &owner, bool showSystemColumns);
// The first label two fields of the dataset share; empty when every label is its own.
QString DuplicateDisplayLabel(const Dataset &dataset);

// ---- the navigator's insert button

enum class ReportInsertChoice { Nothing, Direct, Menu };
// Without a built-in set every insert is direct; with one a table being edited or inserted does
// nothing, a pending record paste inserts directly and otherwise the menu pops up.
ReportInsertChoice NavigatorInsertChoice(int setNumber, DatasetState state, bool pastePending);

// ---- header and footer

// The captions of the editors' menu "Wstaw".
const QStringList &ReportPlaceholderCaptions();
// The placeholder an entry inserts: its caption up to and including the first "}", "&" removed.
QString ReportPlaceholderOf(const QString &caption);
// The file the header or footer is edited in: z<user>.rtf in the firm's folder.
QString ReportRtfFileName(const QString &firmDir, int userNo);

// ---- the result grid's columns

// Every result field a column in field order: the font "Czcionka" when not empty (else `gridFont`),
// the size "Rozmiar" when above 0 (else 8); then each "DefinicjeKolumn" group of a column's field
// (Polish upper case compare) gives caption, alignment, width, colour, the font name and size only
// where "Czcionka" / "Rozmiar" leave them free, style and font colour. Groups of other fields are
// skipped. More than 255 columns raise "Przekroczony zakres MaxFieldCount".
std::vector<StoredColumn> ReportGridColumns(const Dataset &result, const QString &fontName, int fontSize,
                                            const QString &definitions, const QString &gridFont,
                                            const std::function<int(const Field &)> &defaultWidth);
// "DefinicjeKolumn" of the grid's columns in their order.
QString ReportColumnDefinitionsOf(const std::vector<StoredColumn> &columns);

} // namespace dz
