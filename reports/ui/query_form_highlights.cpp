// The query window's own highlighted rows: the pairs (@I, "High1") in the order they were marked,
// with a hash set beside them for the painting of every cell; the keys and commands that change
// them, the highlighted-only selection and the definitions saved in DEFPODSW.DB.
#include "reports/ui/query_form.h"

#include "data/tdm.h"
#include "foundation/messages.h"
#include "foundation/progvars.h"
#include "foundation/table_helpers.h"
#include "lists/saved_highlights.h"
#include "lists/ui/grid_model.h"
#include "lists/ui/highlight_definitions_dialog.h"
#include "lists/ui/list_grid.h"
#include "platform/db_catalog.h"
#include "platform/db_database.h"
#include "platform/error.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>

namespace dz {

namespace {

// Packs the pair into one key, id in the upper half and high1 in the lower: (1, 2) becomes
// 0x0000000100000002. Both go through quint32 first, because a negative high1 would otherwise
// spread its sign over the id: (1, -1) gives 0x00000001FFFFFFFF, not all ones.
quint64 PairKey(int id, int high1) {
  return (quint64(quint32(id)) << 32) | quint32(high1);
}

// Keeps disableControls and enableControls paired even when the walk inside throws. It holds a
// reference, so the dataset must outlive it.
struct GridUpdatesSuspended {
  explicit GridUpdatesSuspended(Dataset &d) : d_(d) { d_.disableControls(); }
  ~GridUpdatesSuspended() { d_.enableControls(); }
  GridUpdatesSuspended(const GridUpdatesSuspended &) = delete;
  GridUpdatesSuspended &operator=(const GridUpdatesSuspended &) = delete;
  Dataset &d_;
};

// An empty position is what callers pass when the dataset had no rows, and then there is nowhere
// to go back to.
void ReturnTo(Dataset &d, const QByteArray &position) {
  if (position.isEmpty())
    return;
  try {
    d.gotoBookmark(position);
  } catch (const std::exception &) {
    // The row went with the refresh: the query stays where it is.
  }
}

// The pairs of every row by one statement over the rows' table, where both columns are stored and
// the view's own SQL holds its whole condition; false when it cannot.
bool PairsBySql(Dataset &d, const Field *id, const Field *high1, const std::function<void(int, int)> &visit) {
  // A field that is not plain data or has no column in the table cannot be named in the SELECT. A
  // missing High1 is acceptable and gives 0, but one that exists without being stored sends the
  // caller to the row walk.
  const auto stored = [&d](const Field *f) {
    return f->kind() == FieldKind::Data && d.tableDef().fieldIndex(f->name()) >= 0;
  };
  if (d.database() == nullptr || !stored(id) || (high1 && !stored(high1)))
    return false;
  const Dataset::ViewSql view = d.viewSql();
  if (!view.complete || view.table.isEmpty())
    return false;
  const auto column = [&d](const Field *f) {
    return QuoteIdentifier(d.tableDef().fields[size_t(d.tableDef().fieldIndex(f->name()))].name);
  };
  QString sql = QStringLiteral("SELECT ") + column(id) +
                (high1 ? QStringLiteral(", ") + column(high1) : QString()) + QStringLiteral(" FROM ") +
                view.table;
  if (!view.where.empty())
    sql += QStringLiteral(" WHERE ") + view.where.sql;
  if (!view.order.isEmpty())
    sql += QStringLiteral(" ORDER BY ") + view.order;
  Statement st = d.database()->prepare(sql);
  // The condition is the one part with parameters, so its list can be bound as it stands. A
  // parameter added to the column list would shift them.
  st.bindAll(view.where.params);
  // Read as the engine's integers: a million rows pay no conversion each.
  while (st.step())
    visit(int(st.columnInt64(0)), high1 ? int(st.columnInt64(1)) : 0);
  return true;
}

// The pair (@I, "High1") of every row of the query in its order. Without one statement for them, a
// walk a few thousand rows at a time: one visit of them all would read the whole result into
// memory first.
void EachPair(Dataset &d, const std::function<void(int id, int high1)> &visit) {
  d.completePendingRows();
  // The position moves here and again during the walk, so callers take a bookmark first and go
  // back with ReturnTo.
  d.first();
  if (d.isEmpty())
    return;
  const Field *id = d.findField(QStringLiteral("@I"));
  const Field *high1 = d.findField(QStringLiteral("High1"));
  if (id && PairsBySql(d, id, high1, visit))
    return;
  const auto pair = [&] {
    visit(id ? int(id->asInteger()) : 0, high1 && !high1->isNull() ? int(high1->asInteger()) : 0);
  };
  // With 4096 rows a chunk, the first visit covers rows 0 to 4095 including the current one, and a
  // move of 4095 lands on the last of them. The next visit starts after it, covers 4096 to 8191,
  // and needs a move of 4096. A visit or a move that falls short means the rows have ended.
  constexpr int kChunk = 4096;
  bool fromCurrent = true;
  for (;;) {
    if (d.visitRowsBeside(
            true, kChunk, [&](qint64) { pair(); }, fromCurrent) < kChunk)
      return;
    // On to the last row visited; the next chunk begins after it.
    const int step = fromCurrent ? kChunk - 1 : kChunk;
    if (d.moveBy(step) < step)
      return;
    fromCurrent = false;
  }
}

} // namespace

bool T_frmQueryForm::HasIdColumn() const {
  return QueryOpen() && query_->findField(QStringLiteral("@I")) != nullptr;
}

// Must follow the same rule as EachPair, with 0 for a missing "@I" and for a missing or null
// "High1". If they differed, a row marked by key would not be recognised when all rows are walked.
std::pair<int, int> T_frmQueryForm::RowPair(Dataset &d) const {
  const Field *id = d.findField(QStringLiteral("@I"));
  const Field *high1 = d.findField(QStringLiteral("High1"));
  return {id ? int(id->asInteger()) : 0, high1 && !high1->isNull() ? int(high1->asInteger()) : 0};
}

bool T_frmQueryForm::IsHighlighted(int id, int high1) const {
  return highlightSet_.contains(PairKey(id, high1));
}

// Keeps the set and the ordered vector in step, with the set deciding whether the pair is marked.
// The Before hooks run while both still show the old state. Inside a batch a removed pair stays in
// Highlights for a while, so until the batch ends only highlightSet_ is reliable.
void T_frmQueryForm::ToggleHighlight(int id, int high1) {
  const quint64 key = PairKey(id, high1);
  if (highlightSet_.contains(key)) {
    BeforeHighlightRemoved();
    highlightSet_.erase(key);
    // A whole pass compacts the pairs once at its end.
    if (!batchRemoval_)
      std::erase(Highlights, std::make_pair(id, high1));
    else
      removedInBatch_ = true;
    AfterHighlightRemoved();
  } else {
    BeforeHighlightAdded();
    highlightSet_.insert(key);
    Highlights.emplace_back(id, high1);
  }
}

void T_frmQueryForm::ClearHighlights() {
  Highlights.clear();
  highlightSet_.clear();
}

void T_frmQueryForm::HighlightAllRows(int mode) {
  if (!HasIdColumn())
    return;
  Dataset &d = *query_;
  const QByteArray position = d.isEmpty() ? QByteArray() : d.bookmark();
  {
    GridUpdatesSuspended suspended(d);
    batchRemoval_ = true;
    removedInBatch_ = false;
    // Runs before the grid updates are switched on again, and also when the walk throws, so
    // Highlights is never left with stale pairs. With 1 and 2 marked and rows 1, 2, 3 inverted,
    // the vector grows to 1, 2, 3 while the set holds just 3, and this pass leaves 3. One pass
    // replaces a linear search for each removal.
    struct EndBatch {
      T_frmQueryForm &w;
      ~EndBatch() {
        w.batchRemoval_ = false;
        if (w.removedInBatch_)
          std::erase_if(w.Highlights, [&](const std::pair<int, int> &p) {
            return !w.highlightSet_.contains(PairKey(p.first, p.second));
          });
      }
    } endBatch{*this};
    EachPair(d, [&](int id, int high1) {
      // ToggleHighlight flips whatever it finds, so the state is tested first: marking all must
      // skip marked rows and clearing must skip unmarked ones.
      const bool on = IsHighlighted(id, high1);
      if ((mode == HighlightModeAll && !on) || (mode == HighlightModeNone && on) ||
          mode == HighlightModeInvert)
        ToggleHighlight(id, high1);
    });
  }
  // The rows read again where they are; the statement does not run again.
  d.refresh();
  AfterHighlightAll();
  // query_ is checked and read anew instead of using d, so the return works on whatever query is
  // open after AfterHighlightAll.
  if (QueryOpen())
    ReturnTo(*query_, position);
  FGrid->gridModel()->reload();
}

// Builds a piece to append to an existing condition in which the table has the alias A. Ids 5 and
// 9 give AND((A."@I"=5)OR(A."@I"=9)). High1 takes no part, and with the selection off or nothing
// marked the result is empty and restricts nothing.
QString T_frmQueryForm::GetHighlightCondition() const {
  if (tblU.Selekcja != 1 || Highlights.empty())
    return {};
  QString out = QStringLiteral("AND(");
  for (size_t i = 0; i < Highlights.size(); ++i) {
    out += QStringLiteral("(A.\"@I\"=") + QString::number(Highlights[i].first) + QLatin1Char(')');
    out += i + 1 < Highlights.size() ? QStringLiteral("OR") : QStringLiteral(")");
  }
  return out;
}

void T_frmQueryForm::ShiftArrowToggle(bool up, bool shift) {
  if (!HasIdColumn() || query_->isEmpty())
    return;
  const auto [id, high1] = RowPair(*query_);
  // Each direction remembers the last row it handled, so pressing on at the edge of the grid does
  // not flip the same row back. Shift+Up on row 7 with LastUpId 3 toggles it and stores 7; a
  // second Up still on 7 does nothing. LastDownId is now -1, so Shift+Down there toggles again.
  // Without Shift the row is remembered but not toggled.
  int &memory = up ? LastUpId : LastDownId;
  int &other = up ? LastDownId : LastUpId;
  if (shift && id != memory) {
    ToggleHighlight(id, high1);
    FGrid->gridModel()->reload();
  }
  memory = id;
  other = -1;
}

void T_frmQueryForm::ShowHighlightedRows() {
  // Changed is raised just when the selection really switches, and SelectionChanged hands it to
  // RefreshQuery; it is not lowered here, so an earlier change still counts.
  if (tblU.Selekcja == 0)
    Changed = true;
  tblU.Selekcja = 1;
  SelectionChanged();
}

void T_frmQueryForm::ShowAllRows() {
  if (tblU.Selekcja == 1)
    Changed = true;
  tblU.Selekcja = 0;
  SelectionChanged();
}

void T_frmQueryForm::SelectionChanged() {
  ShowSelection();
  RefreshQuery(Changed);
  UpdateCaption();
  UpdatePrintButtons();
}

// ---------------------------------------------------------------- definitions (DEFPODSW.DB)

namespace {

// The table is opened before the dialog receives it, and a missing DM ends in an Error, so callers
// can use DM->DefPodswT once this has returned.
TfrmPodswOdczyt *DefinitionsDialog() {
  if (!DM)
    throw Error(QStringLiteral("Brak definicji o podanej nazwie"));
  DM->DefPodswT.EnsureOpen();
  return TfrmPodswOdczyt::Instance(DM->DefPodswT);
}

} // namespace

// Collects the ids in query order. A marked pair whose row is not in the present query is left
// out, and High1 is not saved.
QString T_frmQueryForm::HighlightedRowsMemo() {
  std::vector<qint64> ids;
  Dataset &d = *query_;
  const QByteArray position = d.isEmpty() ? QByteArray() : d.bookmark();
  {
    GridUpdatesSuspended suspended(d);
    EachPair(d, [&](int id, int high1) {
      if (IsHighlighted(id, high1))
        ids.push_back(id);
    });
  }
  ReturnTo(d, position);
  return HighlightMemo(ids);
}

// Makes the marks of the query's rows match the memo by toggling those that differ: listed rows
// gain a mark, others lose theirs. With 1 and 2 marked and a memo of 2 and 3, rows 1 and 3 are
// toggled. Marks of rows outside the query stay.
void T_frmQueryForm::ApplyHighlightedRowsMemo(const QString &memo) {
  const QSet<qint64> ids = MemoIds(memo);
  Dataset &d = *query_;
  const QByteArray position = d.isEmpty() ? QByteArray() : d.bookmark();
  // Declared before the suspension, so it is destroyed after it: updates are on again when the
  // position is restored, also after an exception.
  struct Back {
    Dataset &d;
    const QByteArray &position;
    ~Back() { ReturnTo(d, position); }
  } back{d, position};
  GridUpdatesSuspended suspended(d);
  EachPair(d, [&](int id, int high1) {
    if (ids.contains(id) != IsHighlighted(id, high1))
      ToggleHighlight(id, high1);
  });
}

void T_frmQueryForm::Zapiszbiecepodwietlenia1Click() {
  if (!HasIdColumn()) {
    ErrorMsg(QStringLiteral("Nie można zapisać podświetleń w tym oknie."), true, QStringLiteral("Błąd"));
    return;
  }
  TfrmPodswOdczyt *dialog = DefinitionsDialog();
  if (dialog->Execute(objectName(), true) != QDialog::Accepted)
    return;
  ZTable &t = DM->DefPodswT;
  const QString name = dialog->eNazwa->text();
  const int userId = Vars().UserNo;
  // A definition is identified by window, name and user together, so the same name may exist for
  // another window or user. The table is left in edit or insert state, which the block below must
  // end with a post or a cancel.
  if (t.RefreshAndLocate(QStringLiteral("FormName;Nazwa;UserId"), {objectName(), name, userId})) {
    if (ConfirmMsg(QStringLiteral("Definicja o podanej nazwie już istnieje. Nadpisać?"), MbYesNo) != IdYes)
      return;
    EditWithRetry(t);
  } else {
    t.insert();
  }
  try {
    // Built inside the try because walking the rows can fail too, and the pending record must then
    // be cancelled before the exception goes on.
    const QString memo = HighlightedRowsMemo();
    t.fieldByName(QStringLiteral("FormName")).setString(objectName());
    t.fieldByName(QStringLiteral("UserId")).setInteger(userId);
    t.fieldByName(QStringLiteral("Nazwa")).setString(name);
    t.fieldByName(QStringLiteral("@Memo")).setString(memo);
    PostChecked(t);
  } catch (...) {
    if (t.state() == DatasetState::Edit || t.state() == DatasetState::Insert)
      t.cancel();
    throw;
  }
}

void T_frmQueryForm::Odczytajpodwietleniazdefinicji1Click() {
  if (!HasIdColumn()) {
    ErrorMsg(QStringLiteral("Nie można odczytać podświetleń w tym oknie."), true, QStringLiteral("Błąd"));
    return;
  }
  TfrmPodswOdczyt *dialog = DefinitionsDialog();
  if (dialog->Execute(objectName(), false) != QDialog::Accepted)
    return;
  // Must succeed before "@Memo" is read below, since that read takes the current row of DefPodswT.
  if (!dialog->LocateDefinition(objectName())) {
    ErrorMsg(QStringLiteral("Brak definicji o podanej nazwie"), true, QStringLiteral("Błąd"));
    return;
  }
  ApplyHighlightedRowsMemo(DM->DefPodswT.fieldByName(QStringLiteral("@Memo")).asString());
  // ApplyHighlightedRowsMemo changes the marks without repainting, so the grid is reloaded here
  // once for all rows.
  FGrid->gridModel()->reload();
}

} // namespace dz
