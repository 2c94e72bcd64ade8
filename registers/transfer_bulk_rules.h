// Changes of the current user's highlighted rows of a register, one field at a time: the rows are
// taken as one list from what the window shows (its period range, filters and the user's highlights)
// before the first change, so a change that moves a row out of the view (or into it) neither skips
// it, nor changes it twice, nor reaches a row the user does not see. Each row is changed under a
// progress run with the table's post-time work switched off; the window's view, its position and
// the silence come back whatever way the run ends. Also the transfer register's tests of a row:
// whether its payer is the firm itself and whether its date differs from a new one.
#pragma once

#include <QDate>
#include <QString>

#include <functional>

namespace dz {

class ZTable;

// "OK. Zmieniono " + n + " " + the form of "pozycja" for n.
QString ChangedRowsText(int count);

// What one run does to a row: `wanted` tells whether the row is to be changed, `change` sets its
// fields while it is in edit. `afterChange` runs once the view is back, before the list is attached
// again, also after an error.
struct HighlightedRowsChange {
  QString caption;
  std::function<bool(ZTable &)> wanted;
  std::function<void(ZTable &)> change;
  std::function<void()> afterChange;
};

// Runs the change over the user's highlighted rows of the view and returns the number of rows
// changed; a break of the progress run ends the walk with the rows done so far kept. An error of a
// row (a lock whose retry the user refused, a refusal of the edit) ends the walk and passes to the
// caller with the rows before it changed. The count is not shown here.
int ChangeHighlightedRows(ZTable &table, const HighlightedRowsChange &run);

// The firm's names a payer is compared with ("Nazwa 1", "Nazwa 2" and the short name "Nazwa").
struct OwnFirmNames {
  QString name1, name2, shortName;
};
// Whether a transfer's payer is the firm itself, after Polish upper-casing: on a ZUS row the first
// payer line equals the firm's short name, on the others both payer lines equal the firm's two names.
bool PayerIsOwnFirm(bool zus, const QString &payer1, const QString &payer2, const OwnFirmNames &firm);

// Whether a row dated `stored` takes `newDate` as a change: their days differ (an empty stored date
// differs from every date).
bool DateChanges(const QDate &stored, const QDate &newDate);

} // namespace dz
