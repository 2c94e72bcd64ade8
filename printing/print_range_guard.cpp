#include "printing/print_range_guard.h"

#include "foundation/ztable.h"
#include "printing/print_range.h"

namespace dz {

namespace {

// Both flags as given, the view rebuilt once.
void SetRangeFlags(ZTable &t, bool filtered, bool highlightedOnly) {
  const bool highlightChanged = t.HighlightedOnly != highlightedOnly;
  t.HighlightedOnly = highlightedOnly;
  if (t.filtered() != filtered)
    t.setFiltered(filtered);
  else if (highlightChanged && t.filtered() && t.isOpen())
    t.refresh();
}

} // namespace

PrintRangeGuard::PrintRangeGuard(ZTable &table, int rangeKind) : table_(table), kind_(rangeKind) {
  if (!table_.isOpen())
    return;
  position_ = table_.isEmpty() ? QByteArray() : table_.bookmark();
  try {
    switch (kind_) {
    case RangeHighlighted:
    case RangeAll:
      wasFiltered_ = table_.filtered();
      wasHighlightedOnly_ = table_.HighlightedOnly;
      switched_ = true;
      SetRangeFlags(table_, kind_ == RangeHighlighted, kind_ == RangeHighlighted);
      table_.first();
      break;
    case RangeShown:
      table_.first();
      break;
    default:
      break;
    }
    empty_ = table_.isEmpty();
  } catch (...) {
    Restore();
    throw;
  }
}

PrintRangeGuard::~PrintRangeGuard() {
  try {
    Restore();
  } catch (...) {
    // A destructor cannot report: the printout's own error, if any, is the one the user sees.
  }
}

void PrintRangeGuard::Restore() {
  if (restored_)
    return;
  restored_ = true;
  if (!table_.isOpen())
    return;
  if (switched_) {
    // Highlighted-only first, then the filter switch, as the list had them.
    table_.HighlightedOnly = wasHighlightedOnly_;
    if (table_.filtered() != wasFiltered_)
      table_.setFiltered(wasFiltered_);
    else if (table_.filtered())
      table_.refresh();
  }
  if (!position_.isEmpty()) {
    try {
      table_.gotoBookmark(position_);
    } catch (const std::exception &) {
      // The row went away meanwhile: the table stays where the view put it.
    }
  }
}

} // namespace dz
