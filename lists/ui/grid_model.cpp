/*
 * Presents the rows around a dataset's cursor as a Qt table model that holds at most one screen of
 * texts. The moving methods first run LeaveRow, then move the cursor with inReload_ set, so that
 * datasetEvent does not rebuild the screen midway. Afterwards ShiftScreen reuses the rows already
 * held, or Rebuild reads the screen whole. Both leave the numbering to Number, which works from
 * the ends of the view and starts a timer for RunCount when that is not enough. ReadRow takes its
 * values from the record the fields give at that moment, so it runs inside a visit callback or at
 * the cursor.
 */
#include "lists/ui/grid_model.h"

#include "foundation/table_helpers.h"

#include <algorithm>

namespace dz {

namespace {

// The column the model fills itself from the row numbers. ReadRow leaves its text empty, data()
// computes it and columnEditable refuses it, each comparing without regard to case.
const QString kLp = QStringLiteral("Lp");

Qt::Alignment ToQt(Alignment a) {
  switch (a) {
  case Alignment::Right:
    return Qt::AlignRight | Qt::AlignVCenter;
  case Alignment::Center:
    return Qt::AlignHCenter | Qt::AlignVCenter;
  default:
    return Qt::AlignLeft | Qt::AlignVCenter;
  }
}

} // namespace

TGridModel::TGridModel(QObject *parent) : QAbstractTableModel(parent) {
  // The count runs once the screen is shown (a zero timer fires after the paint posted before it).
  countTimer_.setSingleShot(true);
  connect(&countTimer_, &QTimer::timeout, this, &TGridModel::RunCount);
}

// The dataset keeps this model in its observer list, so it has to be taken out before the model is
// gone.
TGridModel::~TGridModel() {
  if (dataset_)
    dataset_->removeObserver(this);
}

void TGridModel::setDataset(Dataset *dataset) {
  if (dataset_ == dataset)
    return;
  if (dataset_)
    dataset_->removeObserver(this);
  dataset_ = dataset;
  if (dataset_)
    dataset_->addObserver(this);
  // -1 means "not counted yet", while 0 is a real answer for an empty view. Nothing learned about
  // the old dataset applies to the new one.
  count_ = -1;
  countFailed_ = false;
  currentNumber_ = 0;
  currentOffset_ = 0;
  // Goes through setColumns because, without design columns, the columns in use come from the
  // dataset's own fields.
  setColumns(columns_);
}

void TGridModel::setColumns(const std::vector<GridColumn> &columns) {
  // setDataset and datasetEvent pass columns_ itself; assigning a vector to itself keeps its
  // contents.
  columns_ = columns;
  beginResetModel();
  shown_ = columns_;
  // Only shown_ gets the default columns. columns_ stays empty, so the next Opened event derives
  // them afresh from the fields of that time.
  if (shown_.empty() && dataset_ && dataset_->isOpen())
    for (int i = 0; i < dataset_->fieldCount(); ++i)
      if (dataset_->field(i).visible())
        shown_.push_back({dataset_->field(i).name(), {}, 0, {}});
  endResetModel();
  Rebuild(true);
}

QString TGridModel::columnField(int column) const {
  return column >= 0 && column < int(shown_.size()) ? shown_[size_t(column)].fieldName : QString();
}

void TGridModel::setScreenRows(int rows) {
  rows = std::max(1, rows);
  if (rows == screenRows_)
    return;
  screenRows_ = rows;
  // The cursor has not moved, so the number of the current row still holds.
  Rebuild(true);
}

void TGridModel::setHighlightBit(qint64 bit) {
  // The highlight is worked out as a row is read and kept with it, so a new bit needs the rows
  // read again.
  highlightBit_ = bit;
  Rebuild(true);
}

// ---------------------------------------------------------------- moving

void TGridModel::LeaveRow() {
  // Callers run this before they set inReload_, so events raised by the handler still rebuild the
  // screen, and a throw leaves neither a flag to reset nor a cursor moved by the model.
  const DatasetState s = dataset_->state();
  if (leaveRow_ && (s == DatasetState::Edit || s == DatasetState::Insert || s == DatasetState::SetKey))
    leaveRow_();
}

int TGridModel::moveBy(int distance) {
  if (!dataset_ || !dataset_->isOpen())
    return 0;
  if (distance != 0)
    LeaveRow();
  // Taken after LeaveRow, whose handler may have caused a rebuild that put the current row
  // elsewhere.
  const int was = current_;
  inReload_ = true;
  int moved = 0;
  try {
    moved = dataset_->moveBy(distance);
  } catch (...) {
    // Left set, the flag would make datasetEvent swallow every later change. The cursor may have
    // stopped anywhere, so the old number is dropped too.
    inReload_ = false;
    Rebuild(false);
    throw;
  }
  inReload_ = false;
  // moved is signed and may be shorter than the distance asked for: from number 10, a move of -3
  // gives 7.
  if (currentNumber_ > 0)
    currentNumber_ += moved;
  bool shifted = false;
  try {
    shifted = ShiftScreen(moved);
  } catch (...) {
    // The full read below meets the same fault and reports it.
  }
  if (!shifted) {
    // Places the row where the move would have taken it, held to the screen. With 30 rows and the
    // cursor at 5, moving 40 gives the bottom place 29 and moving -40 gives the top place 0.
    currentOffset_ = std::clamp(std::max(was, 0) + moved, 0, screenRows_ - 1);
    Rebuild(true);
  }
  return moved;
}

bool TGridModel::ShiftScreen(int moved) {
  const int screen = std::max(1, screenRows_);
  const int held = int(rows_.size());
  // Only a browsed screen that is whole (or the whole view) and saw no change while the cursor
  // moved is kept; it is then the screen a full read would give.
  if (changedWhileMoving_ || current_ < 0 || current_ >= held || dataset_->state() != DatasetState::Browse ||
      dataset_->isEmpty() || !(held == screen || (atStart_ && atEnd_)))
    return false;
  // The new current row in places of the old screen: negative when it lies above, held or more
  // when it lies below.
  const int target = current_ + moved;
  auto collect = [this](std::vector<Row> &into) {
    return [this, &into](qint64 id) { into.push_back(ReadRow(id)); };
  };
  // The new screen is made apart: a row that fails to read leaves the old one whole.
  std::vector<Row> next;
  int current = target;
  bool atStart = atStart_, atEnd = atEnd_;
  if (target >= 0 && target < held) {
    // Still on the screen: only the current row changes.
  } else if (held == screen && target >= held && target - held < screen) {
    // Rows come in below: those between the last one shown and the current one, then it.
    const int k = target - held + 1;
    // With 30 rows held and the cursor at 29, a move of 3 gives target 32 and k = 3: two rows are
    // read between, three drop off the top, and 27 + 2 + 1 makes 30 again.
    std::vector<Row> between;
    // Fewer rows than expected means the view no longer matches the rows held. No member has been
    // changed yet, so the caller can still read everything anew.
    if (dataset_->visitRowsBeside(false, k - 1, collect(between)) != k - 1)
      return false;
    next.assign(rows_.begin() + k, rows_.end());
    // The visit goes upwards from the cursor and gives the nearest row first; reversed, the rows
    // are in view order.
    next.insert(next.end(), between.rbegin(), between.rend());
    next.push_back(ReadRow(dataset_->currentRowId()));
    current = held - 1;
    // At least one row has dropped off the top, so the start of the view is no longer on the
    // screen.
    atStart = false;
    // Visits a single row with a callback that does nothing, just to learn whether one exists
    // below.
    atEnd = dataset_->visitRowsBeside(true, 1, [](qint64) {}) == 0;
  } else if (held == screen && target < 0 && -target < screen) {
    // Rows come in above: the current one, then those down to the first one shown.
    const int k = -target;
    // The mirror case: target -2 gives k = 2, so the current row and one row below it are read and
    // the last two held rows drop off. This visit runs downwards, already in view order.
    next.push_back(ReadRow(dataset_->currentRowId()));
    if (dataset_->visitRowsBeside(true, k - 1, collect(next)) != k - 1)
      return false;
    next.insert(next.end(), rows_.begin(), rows_.end() - k);
    current = 0;
    atEnd = false;
    atStart = dataset_->visitRowsBeside(false, 1, [](qint64) {}) == 0;
  } else {
    return false;
  }
  // An empty list means the cursor stayed on the screen, and the held rows remain as they are.
  if (!next.empty())
    rows_.swap(next);
  current_ = current;
  atStart_ = atStart;
  atEnd_ = atEnd;
  currentOffset_ = current_;
  Number(true, false);
  // The number of rows is the same as before in each accepted case, so changed data is enough and
  // the views need no model reset.
  if (columnCount() > 0)
    emit dataChanged(index(0, 0), index(int(rows_.size()) - 1, columnCount() - 1));
  emit headerDataChanged(Qt::Vertical, 0, int(rows_.size()) - 1);
  emit screenChanged();
  return true;
}

void TGridModel::first() {
  if (!dataset_ || !dataset_->isOpen())
    return;
  LeaveRow();
  inReload_ = true;
  try {
    dataset_->first();
  } catch (...) {
    inReload_ = false;
    throw;
  }
  inReload_ = false;
  currentOffset_ = 0;
  // The first row's number is known without a count.
  currentNumber_ = dataset_->isEmpty() ? 0 : 1;
  Rebuild(true);
}

void TGridModel::last() {
  if (!dataset_ || !dataset_->isOpen())
    return;
  LeaveRow();
  inReload_ = true;
  try {
    dataset_->last();
  } catch (...) {
    inReload_ = false;
    throw;
  }
  inReload_ = false;
  // Asks for the bottom place, so that the screen fills with the rows above the last one.
  currentOffset_ = screenRows_ - 1;
  // The last row's number equals the count. Without a count it stays unknown, and Rebuild must not
  // keep an older one.
  currentNumber_ = count_ > 0 ? count_ : 0;
  Rebuild(count_ > 0);
}

void TGridModel::moveToRow(int row) {
  if (current_ < 0 || row < 0 || row >= int(rows_.size()) || row == current_)
    return;
  // The storage id is remembered before LeaveRow, because a rebuild there can shift places: a row
  // clicked at 7 may then stand at 6. A new row has id -1 and is not searched for.
  const qint64 target = rows_[size_t(row)].rowid;
  LeaveRow();
  // Posting the row left may have moved the screen: the row asked for is found again.
  for (int i = 0; i < int(rows_.size()); ++i)
    if (target >= 0 && rows_[size_t(i)].rowid == target)
      row = i;
  if (current_ >= 0 && row != current_ && row < int(rows_.size()))
    moveBy(row - current_);
}

// ---------------------------------------------------------------- reading the screen

TGridModel::Row TGridModel::ReadRow(qint64 rowid) const {
  // The id is only stored with the row; it does not select a record. texts gets one entry per
  // column, empty ones included, because data() looks them up by column index.
  Row r;
  r.rowid = rowid;
  if (highlightField_ != nullptr)
    r.highlighted = (highlightField_->value().toLongLong() & highlightBit_) != 0;
  if (rowMarker_)
    r.mark = rowMarker_(*dataset_);
  // Can only add a highlight; one that comes from "@P" stays.
  if (rowHighlighter_ && rowHighlighter_(*dataset_))
    r.highlighted = true;
  for (Field *f : fields_) {
    QString text;
    if (f != nullptr && f->name().compare(kLp, Qt::CaseInsensitive) != 0) {
      switch (f->type()) {
      case FieldType::Memo:
      case FieldType::FmtMemo:
        text = MemoFieldToString(*f, true, QStringLiteral(" "));
        break;
      case FieldType::Logical:
        text = f->value().toBool() ? QStringLiteral("X") : QString();
        break;
      default:
        // A null field does not ask the resolver, and a number without a name shows the field's
        // own text.
        if (userName_ && (f->name() == QLatin1String("@F6") || f->name() == QLatin1String("@F7")) &&
            !f->isNull()) {
          text = userName_(f->asInteger());
          if (text.isEmpty())
            text = f->displayText();
        } else {
          text = f->displayText();
        }
        break;
      }
    }
    r.texts << text;
  }
  return r;
}

void TGridModel::reload() {
  Rebuild(false);
}

// Reads the wished number of rows above the cursor, the current row, then enough below to fill the
// screen. keepNumbering is for callers who know that currentNumber_ still fits the current row.
void TGridModel::Rebuild(bool keepNumbering) {
  changedWhileMoving_ = false;
  beginResetModel();
  rows_.clear();
  fields_.clear();
  highlightField_ = nullptr;
  current_ = -1;
  atStart_ = atEnd_ = false;
  auto done = [this] {
    endResetModel();
    emit screenChanged();
  };
  if (!dataset_ || !dataset_->isOpen()) {
    done();
    return;
  }
  // The columns' fields, found once for the screen (not once per cell).
  fields_.clear();
  for (const GridColumn &c : shown_)
    fields_.push_back(dataset_->findField(c.fieldName));
  highlightField_ = highlightBit_ != 0 ? dataset_->findField(QStringLiteral("@P")) : nullptr;
  const bool inserting = dataset_->state() == DatasetState::Insert;
  const bool empty = dataset_->isEmpty();
  // An empty view has a known count of 0, so no count is started. A row being inserted is let
  // through, as it has to show even in an empty table.
  if (empty && !inserting) {
    count_ = 0;
    currentNumber_ = 0;
    atStart_ = atEnd_ = true;
    done();
    return;
  }
  const int screen = std::max(1, screenRows_);
  // A new row keeps the row it was started on in view, below it.
  const int offset = std::clamp(currentOffset_, 0, std::max(0, screen - (inserting && !empty ? 2 : 1)));
  std::vector<Row> before, after;
  auto collect = [this](std::vector<Row> &into) {
    return [this, &into](qint64 id) { into.push_back(ReadRow(id)); };
  };
  int nb = dataset_->visitRowsBeside(false, offset, collect(before));
  // Fewer rows than asked for means the start was reached. With offset 0 nothing was asked for, so
  // one row above is probed instead.
  atStart_ =
      nb < offset || (offset == 0 && !empty && dataset_->visitRowsBeside(false, 1, [](qint64) {}) == 0);
  const Row cur = ReadRow(inserting ? -1 : dataset_->currentRowId());
  // With 30 places and 10 rows found above, 19 remain below the current row.
  const int want = screen - 1 - nb;
  const int na = dataset_->visitRowsBeside(true, want, collect(after), inserting && !empty);
  atEnd_ = na < want || (want == 0 && dataset_->visitRowsBeside(
                                          true, 1, [](qint64) {}, inserting && !empty) == 0);
  if (atEnd_ && !atStart_ && nb + 1 + na < screen) {
    // The end of the view is on the screen: rows above fill it.
    before.clear();
    // With 5 rows above and 3 below, only 9 of 30 places are filled. Up to 26 rows above are then
    // read, and the current row comes to stand at place 26.
    const int wantBefore = screen - 1 - na;
    nb = dataset_->visitRowsBeside(false, wantBefore, collect(before));
    atStart_ = nb < wantBefore;
  }
  rows_.reserve(size_t(screen));
  rows_.insert(rows_.end(), before.rbegin(), before.rend());
  current_ = int(rows_.size());
  rows_.push_back(cur);
  rows_.insert(rows_.end(), after.begin(), after.end());
  // Records the place really reached, which may differ from the wished one near either end of the
  // view.
  currentOffset_ = current_;

  Number(keepNumbering, inserting);
  done();
}

void TGridModel::Number(bool keepNumbering, bool inserting) {
  const int afterCurrent = int(rows_.size()) - 1 - current_ - (inserting ? 1 : 0);
  // With both ends on the screen the held rows are the whole view. A row being inserted is not
  // counted, so 12 held rows then give 11.
  if (atStart_ && atEnd_)
    count_ = int(rows_.size()) - (inserting ? 1 : 0);
  if (atStart_)
    currentNumber_ = current_ + 1;
  else if (!keepNumbering)
    currentNumber_ = 0;
  // Restarting a waiting timer only postpones it, so several rebuilds in a row lead to one count.
  // If the number is found below after all, RunCount sees that and returns.
  if ((currentNumber_ <= 0 || count_ < 0) && !countFailed_)
    countTimer_.start(0);
  // At the end of the view the numbers come from its count.
  if (currentNumber_ <= 0 && atEnd_ && count_ > 0)
    currentNumber_ = count_ - afterCurrent;
}

void TGridModel::RunCount() {
  // Checked again here because the dataset may have been closed, or the numbers found, since the
  // timer was started.
  if (!dataset_ || !dataset_->isOpen() || current_ < 0 || countFailed_ || (currentNumber_ > 0 && count_ >= 0))
    return;
  // Not in the middle of a long run over the table (its controls off): asked again a little later.
  if (dataset_->controlsDisabled()) {
    countTimer_.start(50);
    return;
  }
  Dataset::ViewPosition vp;
  try {
    if (!dataset_->countWithin(countBudgetMs_, vp)) {
      // The budget ran out. The flag keeps Number from starting the count at each move, until the
      // data change or the dataset is opened or replaced.
      countFailed_ = true;
      return;
    }
  } catch (...) {
    // Without a count the numbers wait and the scroll bar keeps its three places.
    countFailed_ = true;
    return;
  }
  count_ = vp.count;
  // The position is 0-based and "Lp" starts at 1. A number already known is kept.
  if (currentNumber_ <= 0)
    currentNumber_ = vp.position + 1;
  if (!rows_.empty() && columnCount() > 0)
    emit dataChanged(index(0, 0), index(int(rows_.size()) - 1, columnCount() - 1), {Qt::DisplayRole});
  emit screenChanged();
}

int TGridModel::rowNumber(int row) const {
  if (currentNumber_ <= 0 || row < 0 || row >= int(rows_.size()))
    return 0;
  // Counted from the current row: if it is number 41 at place 10, place 7 is number 38. A result
  // below 1 is reported as unknown.
  const int n = currentNumber_ + (row - current_);
  return n > 0 ? n : 0;
}

TGridModel::ScrollInfo TGridModel::scrollInfo() const {
  ScrollInfo s;
  if (count_ >= 0 && currentNumber_ > 0) {
    s.proportional = true;
    s.count = count_;
    s.position = currentNumber_ - 1;
  }
  // The start is tested first, so a view of a single row, or an empty one, gives First.
  s.place = atStart_ && current_ <= 0                     ? ScrollInfo::First
            : atEnd_ && current_ == int(rows_.size()) - 1 ? ScrollInfo::Last
                                                          : ScrollInfo::Middle;
  return s;
}

// ---------------------------------------------------------------- the model

int TGridModel::rowCount(const QModelIndex &parent) const {
  return parent.isValid() ? 0 : int(rows_.size());
}

int TGridModel::columnCount(const QModelIndex &parent) const {
  return parent.isValid() ? 0 : int(shown_.size());
}

QVariant TGridModel::data(const QModelIndex &index, int role) const {
  if (!index.isValid() || index.row() >= int(rows_.size()) || index.column() >= int(shown_.size()))
    return {};
  const Row &r = rows_[size_t(index.row())];
  const GridColumn &c = shown_[size_t(index.column())];
  switch (role) {
  case Qt::DisplayRole:
    if (c.fieldName.compare(kLp, Qt::CaseInsensitive) == 0) {
      // Computed on request and not stored with the row, so a count that finishes later shows
      // without reading the rows again.
      const int n = rowNumber(index.row());
      return n > 0 ? QString::number(n) : QString();
    }
    // value() gives an empty string beyond the end of the list, which covers columns changed
    // before the rows are read anew.
    return r.texts.value(index.column());
  case Qt::TextAlignmentRole: {
    if (c.look)
      return int(ToQt(c.look->alignment == ColumnRight    ? Alignment::Right
                      : c.look->alignment == ColumnCenter ? Alignment::Center
                                                          : Alignment::Left));
    Field *f = index.column() < int(fields_.size()) ? fields_[size_t(index.column())] : nullptr;
    return int(f ? ToQt(f->alignment()) : Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
  }
  case Qt::BackgroundRole:
    return c.look ? QVariant(ColorFromValue(c.look->color)) : QVariant();
  case Qt::ForegroundRole:
    return c.look ? QVariant(ColorFromValue(c.look->fontColor, Qt::black)) : QVariant();
  case Qt::FontRole:
    return c.look ? QVariant(FontOfLook(*c.look)) : QVariant();
  case HighlightRole:
    return r.highlighted;
  case CurrentRowRole:
    return index.row() == current_;
  case RowMarkRole:
    return r.mark;
  case RowIdRole:
    return r.rowid;
  case MissingFieldRole:
    return index.column() >= int(fields_.size()) || fields_[size_t(index.column())] == nullptr;
  default:
    return {};
  }
}

QVariant TGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
      section >= int(shown_.size()))
    return {};
  const GridColumn &c = shown_[size_t(section)];
  // The title comes first, then the field's label. A column whose field is not in the table still
  // shows its field name.
  if (!c.title.isEmpty())
    return c.title;
  Field *f = dataset_ ? dataset_->findField(c.fieldName) : nullptr;
  return f ? f->displayLabel() : c.fieldName;
}

Qt::ItemFlags TGridModel::flags(const QModelIndex &index) const {
  if (!index.isValid())
    return Qt::NoItemFlags;
  Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  // Only the current row may be edited, since it stands for the record the dataset is on.
  if (index.row() == current_ && columnEditable(index.column()))
    f |= Qt::ItemIsEditable;
  return f;
}

bool TGridModel::columnEditable(int column) const {
  if (!cellEditing_ || !dataset_ || !dataset_->isOpen() || dataset_->readOnly() || column < 0 ||
      column >= int(shown_.size()) || shown_[size_t(column)].readOnly ||
      (shown_[size_t(column)].look && shown_[size_t(column)].look->readOnly))
    return false;
  // Looked up in the dataset, not in fields_, so the answer does not depend on a screen having
  // been read.
  const Field *f = dataset_->findField(shown_[size_t(column)].fieldName);
  if (!f || f->readOnly() || f->isCalculated() || f->isLookup() ||
      f->name().compare(kLp, Qt::CaseInsensitive) == 0)
    return false;
  switch (f->type()) {
  case FieldType::Memo:
  case FieldType::FmtMemo:
  case FieldType::Logical:
  case FieldType::Blob:
  case FieldType::Graphic:
  case FieldType::Bytes:
    return false;
  default:
    return true;
  }
}

void TGridModel::datasetEvent(Dataset &, DatasetEvent event, Field *) {
  if (inReload_) {
    // Anything but the move itself (a handler of the scroll changing rows) reads the screen anew.
    if (event != DatasetEvent::RecordChanged)
      changedWhileMoving_ = true;
    return;
  }
  switch (event) {
  case DatasetEvent::Opened:
    count_ = -1;
    countFailed_ = false;
    currentNumber_ = 0;
    // Opening can change which fields exist, so default columns are derived again before the
    // screen is read.
    setColumns(columns_);
    return;
  case DatasetEvent::Closed:
  case DatasetEvent::DataChanged:
    // Rows may have come or gone, so the count and an earlier failure to count no longer hold.
    count_ = -1;
    countFailed_ = false;
    Rebuild(false);
    return;
  case DatasetEvent::RecordChanged:
    // The cursor went somewhere the model did not lead it, so its number is unknown; the count of
    // the view still stands.
    Rebuild(false);
    return;
  case DatasetEvent::StateChanged:
    // The cursor is still at its place, but beginning or ending an insert adds or removes a row on
    // the screen.
    Rebuild(true);
    return;
  case DatasetEvent::FieldChanged:
    if (current_ >= 0 && current_ < int(rows_.size())) {
      // An edited field can affect calculated texts, marks and highlights of its row, so the row
      // is read whole under the id it already had.
      const qint64 id = rows_[size_t(current_)].rowid;
      rows_[size_t(current_)] = ReadRow(id);
      emit dataChanged(index(current_, 0), index(current_, columnCount() - 1));
    }
    return;
  }
}

} // namespace dz
