// The filter stack of a table: window filters pushed over the table's own filter and popped again,
// and the table's own filter set directly. Filter texts go through the table layer's parser.
#include "foundation/ztable.h"

#include "platform/error.h"

namespace dz {

namespace {

// Controls disabled and the current row kept across a change of the view.
class ViewChange {
public:
  explicit ViewChange(Dataset &ds) : ds_(ds) {
    ds_.disableControls();
    if (ds_.isOpen() && !ds_.isEmpty())
      position_ = ds_.bookmark();
  }
  ~ViewChange() {
    if (!position_.isEmpty()) {
      try {
        ds_.gotoBookmark(position_);
      } catch (const std::exception &) {
        // The row is not in the new view: the table stays on the view's first row.
      }
    }
    ds_.enableControls();
  }
  ViewChange(const ViewChange &) = delete;
  ViewChange &operator=(const ViewChange &) = delete;

private:
  Dataset &ds_;
  QByteArray position_;
};

// Filtering on with the text already in place. When it was on already a browsed view is read again:
// the table's own conditions (the highlighted-only view) may have changed since it was built.
void FilterOn(Dataset &ds) {
  if (!ds.filtered())
    ds.setFiltered(true);
  else if (ds.state() == DatasetState::Browse)
    ds.refresh();
}

// The text applied with filtering on.
void FilterWith(Dataset &ds, const QString &text) {
  const bool changed = text != ds.filter();
  if (changed)
    ds.setFilter(text);
  if (!changed || !ds.filtered())
    FilterOn(ds);
}

} // namespace

void ZTable::SetFilter(const QString &text) {
  if (filterDepth_ >= kMaxFilterDepth)
    throw Error(QStringLiteral("Przekroczony zakres SetFilter"));
  const SavedFilter saved{filter(), filtered()};
  try {
    ViewChange change(*this);
    SyncRightsCondition();
    if (text == QLatin1String("*")) {
      FilterOn(*this);
    } else if (!text.isEmpty()) {
      FilterWith(*this, text);
    } else {
      if (text != filter())
        setFilter(text);
      setFiltered(false);
    }
  } catch (...) {
    // A text the parser refused leaves the former filter in force.
    try {
      if (filter() != saved.text)
        setFilter(saved.text);
      if (filtered() != saved.filtered)
        setFiltered(saved.filtered);
    } catch (const std::exception &) {
    }
    throw;
  }
  filterStack_[filterDepth_++] = saved;
}

void ZTable::RestoreFilter() {
  if (filterDepth_ < 1 || filterDepth_ > kMaxFilterDepth)
    return;
  const SavedFilter saved = filterStack_[--filterDepth_];
  ViewChange change(*this);
  SyncRightsCondition();
  if (filter() != saved.text)
    setFilter(saved.text);
  if (filtered() != saved.filtered)
    setFiltered(saved.filtered);
}

void ZTable::SetBaseFilter(const QString &text, bool quiet) {
  filterDepth_ = 0;
  const bool wasSilent = Silent();
  if (!wasSilent)
    SetSilent(true);
  struct LeaveSilence {
    ZTable &t;
    bool wasSilent;
    bool quiet;
    ~LeaveSilence() {
      if (wasSilent)
        return;
      t.baseFilterQuietLeave_ = quiet;
      try {
        t.SetSilent(false);
      } catch (const std::exception &) {
      }
      t.baseFilterQuietLeave_ = false;
    }
  } leave{*this, wasSilent, quiet};
  ViewChange change(*this);
  SyncRightsCondition();
  if (text == QLatin1String("*") || text == QLatin1String("(*)")) {
    FilterWith(*this, QString());
  } else if (!text.isEmpty()) {
    FilterWith(*this, text);
  } else {
    setFiltered(false);
    setFilter(QString());
  }
}

} // namespace dz
