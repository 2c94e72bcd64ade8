// The rules of the report definitions (ZESTAW.DB, the central data module's ZestawT) that do not
// depend on the report window: the defaults of a new definition, the checks before a post, the
// unique name, the messages to the report window, the table's index and the one-time conversion of
// definitions whose column lists named the owner table's fields instead of their display labels.
// The rules themselves are members of TDM (report_definitions.cpp); this header holds what the
// report window and the conversion share besides.
#pragma once

#include <QString>
#include <QStringList>

namespace dz {

// What the central data module sends to the owning window of ZESTAW.DB (both parameters 0).
inline constexpr int UM_REPORTDEFCHANGED = 0x41A;     // a definition field changed (not while silent)
inline constexpr int UM_REPORTDEFEDITSTARTED = 0x41B; // an edit of a definition began
inline constexpr int UM_REPORTDEFBEFOREPOST = 0x41C;  // before a post; the window completes or vetoes it
inline constexpr int UM_REPORTDEFSCROLLED = 0x42C;    // another definition became current

// The name of the definitions' index on "OwnerTableName;Nazwa": "Nazwa" and one no-break space.
QString ReportIndexName();

// The warning shown when a break field differs from the filled row field of the same number.
QString ReportBreakOrderWarning();

// Quoted lists ("Dostępne kolumny", "Aktywne kolumny", "DefinicjeKolumn"): each item between
// double quotes, items separated by commas; a quote inside an item is written doubled. The reader
// takes item after item while each is closed and the next follows a comma: a rest such as a lone
// "," or an item without its closing quote ends the list. Lists written before quotes were doubled
// held no quote inside an item, so they read as they always did.
QStringList ReadQuotedList(const QString &text);
QString WriteQuotedList(const QStringList &items);

} // namespace dz
