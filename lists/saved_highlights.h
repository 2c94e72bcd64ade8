// The users' saved sets of highlighted rows of a list window (DEFPODSW.DB), without widgets: the
// memo a set is stored as, the user's highlighted rows of a window's table written into it and
// highlighted again from it, and the definitions of a window found, listed, saved and deleted.
//
// A set is read and applied through second cursors over the window's view (its filter, range,
// highlighted-only view and rights), so the window's own table does not move; applying changes only
// the rows whose bit must change, by the table layer's keyed bit operations.
#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

#include <vector>

namespace dz {

class ZTable;

// ",12,15,40," for the rows 12, 15 and 40; "," for none.
QString HighlightMemo(const std::vector<qint64> &ids);
// The ids a memo lists: those whose "," + id + "," occurs in it.
QSet<qint64> MemoIds(const QString &memo);

// The memo of the rows of the table's view that the current user highlighted, in the view's order.
// A progress run "Zapis podświetleń do definicji" with the message; a Break cuts the list short.
QString CollectHighlightMemo(ZTable &table, const QString &message);
// Highlights exactly the rows of the table's view that the memo lists and unhighlights the others,
// for the current user, changing only the rows whose bit differs. A progress run "Podświetlanie
// pozycji zgodnie z definicją" with the message; a Break keeps the rows changed so far. The table
// is refreshed on its row. Returns the rows changed.
int ApplyHighlightMemo(ZTable &table, const QString &memo, const QString &message);

// ---- the definitions table DEFPODSW.DB
// The names of a window's definitions in the table's order: the user's own, or everyone's.
QStringList DefinitionNames(ZTable &definitions, const QString &windowName, bool allUsers, int userNo);
// Moves the table to the definition ("FormName", "Nazwa" and, unless all users' are shown,
// "UserId"); exact comparison.
bool LocateDefinition(ZTable &definitions, const QString &windowName, const QString &name, bool allUsers,
                      int userNo);
// Another user's definition is deleted only by user 1 or an administrator.
bool MayDeleteDefinition(int authorNo, int userNo, bool userIsAdmin);
// Saves the user's highlighted rows of the table's view as the window's definition under the name
// typed (the author's suffix added by the data module's rule). An existing one is overwritten only
// after "Definicja o podanej nazwie już istnieje. Nadpisać?" is answered Yes; false when it is not.
bool SaveHighlightDefinition(ZTable &definitions, ZTable &table, const QString &windowName,
                             const QString &typedName);

} // namespace dz
