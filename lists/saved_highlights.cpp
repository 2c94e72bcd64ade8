/*
 * Turns the current user's highlighted rows into a comma-separated memo of ids and back again, and
 * stores such memos as named definitions. Both directions read the table through a second cursor,
 * ViewCursor, narrowed by one more SQL condition. Applying a memo first collects the rows whose
 * bit must change and then hands them over in one call, so no row is written while the cursors are
 * being read. Saving a definition locates it, asks before overwriting, collects the memo, and only
 * then edits or appends the record.
 */
#include "lists/saved_highlights.h"

#include "data/highlight_definitions.h"
#include "foundation/highlight_rules.h"
#include "foundation/messages.h"
#include "foundation/progress.h"
#include "foundation/progvars.h"
#include "foundation/table_helpers.h"
#include "foundation/ztable.h"

#include <algorithm>

namespace dz {

namespace {

const QString kI = QStringLiteral("@I");
// Ids bound in one statement when the listed rows are looked up.
constexpr int kIdsPerRead = 500;
// Rows changed in one transaction.
constexpr int kRowsPerCommit = 500;

// An empty side is dropped, so no dangling AND appears. The parameters are joined in the same
// order as the texts, which keeps each "?" matched to its value.
SqlFragment And(const SqlFragment &a, const SqlFragment &b) {
  if (a.empty())
    return b;
  if (b.empty())
    return a;
  return SqlFragment{a.sql + QStringLiteral(" AND ") + b.sql, a.params + b.params};
}

// A second cursor over the rows the table's view offers (filter text, record filter, range,
// highlighted-only view, master link, rights), narrowed further by a condition of its own.
class ViewCursor : public Dataset {
public:
  // The members are set before the body runs, and open() is called from this body, where the
  // object is already a ViewCursor. A filteredCondition() call made by open() therefore reaches
  // the override below with narrower_ ready.
  ViewCursor(ZTable &table, SqlFragment narrower)
      : Dataset(table.database()), narrower_(std::move(narrower)), sourceFiltered_(table.filtered()) {
    copySettingsFrom(table);
    if (!sourceFiltered_) {
      // The view's filter acts only while filtered: unfiltered, only the narrowing condition does.
      setFilter(QString());
      onFilterRecord = nullptr;
    }
    // Filtering is switched on even when the table's own is off, because the narrowing condition
    // is delivered through the filter. sourceFiltered_ keeps the table's original setting for
    // filteredCondition().
    setFiltered(true);
    open();
  }

protected:
  SqlFragment filteredCondition() const override {
    return sourceFiltered_ ? And(Dataset::filteredCondition(), narrower_) : narrower_;
  }

private:
  SqlFragment narrower_;
  bool sourceFiltered_;
};

// A row whose "@P" is NULL counts as having no bits set, so it is found here as not highlighted.
SqlFragment NotHighlighted(int userNo) {
  return SqlFragment{QStringLiteral("(IFNULL(%1, 0) & ?) = 0").arg(QuoteIdentifier(QStringLiteral("@P"))),
                     {QVariant::fromValue<qint64>(HighlightBit(userNo))}};
}

// Covers ids[from] up to, but not including, ids[from + count]; three ids give "@I" IN (?,?,?).
// The caller must pass a count of at least one that stays inside the vector.
SqlFragment IdAmong(const std::vector<qint64> &ids, size_t from, size_t count) {
  SqlFragment f;
  QStringList marks;
  for (size_t i = from; i < from + count; ++i) {
    marks << QStringLiteral("?");
    f.params << QVariant::fromValue<qint64>(ids[i]);
  }
  f.sql = QStringLiteral("%1 IN (%2)").arg(QuoteIdentifier(kI), marks.join(QLatin1Char(',')));
  return f;
}

} // namespace

// The leading comma gives the first id a comma on both sides like the others, which is what
// MemoIds looks for.
QString HighlightMemo(const std::vector<qint64> &ids) {
  QString memo = QStringLiteral(",");
  for (qint64 id : ids)
    memo += QString::number(id) + QLatin1Char(',');
  return memo;
}

QSet<qint64> MemoIds(const QString &memo) {
  QSet<qint64> ids;
  const QStringList parts = memo.split(QLatin1Char(','));
  // A text between two commas is listed; the first and last parts lack one of them.
  for (qsizetype i = 1; i + 1 < parts.size(); ++i) {
    bool ok = false;
    const qint64 id = parts[i].toLongLong(&ok);
    // The number must print back as the same text, so "007" or "+7" is not taken for 7.
    if (ok && QString::number(id) == parts[i])
      ids.insert(id);
  }
  return ids;
}

QString CollectHighlightMemo(ZTable &table, const QString &message) {
  std::vector<qint64> ids;
  // A table that is closed or lacks the needed columns gives the memo of no rows, ",".
  if (table.isOpen() && table.HasP() && table.findField(kI)) {
    const int userNo = Vars().UserNo;
    HighlightBit(userNo);
    HourglassCursor hourglass;
    ViewCursor marked(table, HighlightedRowsCondition(userNo));
    Field &id = marked.fieldByName(kI);
    ProgressRun run(200, marked.recordCount(), QStringLiteral("Zapis podświetleń do definicji"), false, message);
    for (marked.first(); !marked.eof(); marked.next()) {
      ids.push_back(id.asInt64());
      ProgressStep();
      // Break is tested after the row has been added, so the row being handled is still in the
      // memo.
      if (ProgressBreakRequested())
        break;
    }
  }
  return HighlightMemo(ids);
}

int ApplyHighlightMemo(ZTable &table, const QString &memo, const QString &message) {
  if (!table.isOpen() || !table.HasP())
    return 0;
  const int userNo = Vars().UserNo;
  HighlightBit(userNo);
  HourglassCursor hourglass;
  const QSet<qint64> listed = MemoIds(memo);
  // Without an "@I" column no row can be matched to the memo, so each highlighted row of the view
  // loses its bit and none gains it.
  const bool hasId = table.findField(kI) != nullptr;
  std::vector<ZTable::RowHighlight> changes;
  {
    // The highlighted rows the memo does not list lose the bit.
    ViewCursor marked(table, HighlightedRowsCondition(userNo));
    Field *id = marked.findField(kI);
    // When hasId is false the test stops before id, which is null then, is used.
    for (marked.first(); !marked.eof(); marked.next())
      if (!hasId || !listed.contains(id->asInt64()))
        changes.push_back({marked.currentRowId(), false});
  }
  if (hasId && !listed.isEmpty()) {
    // The listed rows without the bit get it, looked up by their ids a part at a time.
    std::vector<qint64> ids(listed.begin(), listed.end());
    std::sort(ids.begin(), ids.end());
    // With 1200 ids the passes take 500, 500 and 200; std::min shortens the last one.
    for (size_t from = 0; from < ids.size(); from += kIdsPerRead) {
      const size_t count = std::min<size_t>(kIdsPerRead, ids.size() - from);
      ViewCursor unmarked(table, And(NotHighlighted(userNo), IdAmong(ids, from, count)));
      for (unmarked.first(); !unmarked.eof(); unmarked.next())
        changes.push_back({unmarked.currentRowId(), true});
    }
  }
  int changed = 0;
  {
    ProgressRun run(200, static_cast<int64_t>(changes.size()),
                    QStringLiteral("Podświetlanie pozycji zgodnie z definicją"), false, message);
    // The callback runs the progress and returns false on a Break, which tells SetRowsHighlight to
    // stop.
    changed = table.SetRowsHighlight(changes, kRowsPerCommit, [] {
      ProgressStep();
      return !ProgressBreakRequested();
    });
  }
  // Outside Browse the refresh is skipped, so a record being edited is left alone.
  if (table.state() == DatasetState::Browse)
    table.RefreshKeepPosition();
  return changed;
}

// ---------------------------------------------------------------- definitions

QStringList DefinitionNames(ZTable &definitions, const QString &windowName, bool allUsers, int userNo) {
  QStringList names;
  Field &form = definitions.fieldByName(QStringLiteral("FormName"));
  Field &name = definitions.fieldByName(QStringLiteral("Nazwa"));
  Field &user = definitions.fieldByName(QStringLiteral("UserId"));
  // The walk moves the definitions table itself and leaves it at its end.
  for (definitions.first(); !definitions.eof(); definitions.next())
    if (form.asString() == windowName && (allUsers || user.asInteger() == userNo))
      names << name.asString();
  return names;
}

bool LocateDefinition(ZTable &definitions, const QString &windowName, const QString &name, bool allUsers,
                      int userNo) {
  if (allUsers)
    return definitions.RefreshAndLocate(QStringLiteral("FormName;Nazwa"), {windowName, name});
  return definitions.RefreshAndLocate(QStringLiteral("FormName;Nazwa;UserId"), {windowName, name, userNo});
}

bool MayDeleteDefinition(int authorNo, int userNo, bool userIsAdmin) {
  return authorNo == userNo || userNo == 1 || userIsAdmin;
}

bool SaveHighlightDefinition(ZTable &definitions, ZTable &table, const QString &windowName,
                             const QString &typedName) {
  const ProgramVars &v = Vars();
  const Field &nameField = definitions.fieldByName(QStringLiteral("Nazwa"));
  // Looked up under the name the data module's rule will store.
  const QString stored =
      HighlightDefinitionName(typedName, v.UserName, nameField.size() > 0 ? nameField.size() : 40);
  // Searching with the user's own number means that another user's definition of the same name is
  // not the one overwritten. The table stays on the record found, which EditWithRetry below relies
  // on.
  const bool found = LocateDefinition(definitions, windowName, stored, false, v.UserNo);
  if (found && ConfirmMsg(QStringLiteral("Definicja o podanej nazwie już istnieje. Nadpisać?"), MbYesNo) != IdYes)
    return false;
  // The rows are read before the definition is put into edit, so that no lock is held meanwhile.
  const QString memo = CollectHighlightMemo(table, typedName);
  if (found)
    EditWithRetry(definitions);
  else
    definitions.append();
  try {
    definitions.fieldByName(QStringLiteral("FormName")).setString(windowName);
    definitions.fieldByName(QStringLiteral("UserId")).setInteger(v.UserNo);
    definitions.fieldByName(QStringLiteral("Nazwa")).setString(typedName);
    // The memo holds just digits, commas and perhaps minus signs, so Latin-1 loses nothing.
    definitions.fieldByName(QStringLiteral("@Memo")).setValue(memo.toLatin1());
    PostChecked(definitions);
  } catch (...) {
    // A failed post would leave the record in edit or insert, so it is cancelled before the error
    // goes on.
    if (definitions.state() != DatasetState::Browse)
      definitions.cancel();
    throw;
  }
  return true;
}

} // namespace dz
