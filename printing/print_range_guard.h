// The rows a printout covers, applied to the table it prints for the printout's scope. Range 0 is
// the current row and leaves the table alone; 1 shows the user's highlighted rows alone and 2 all
// rows (the table's Filtered and HighlightedOnly switched on, resp. off), both from the first; 3
// starts at the first of the rows the list shows. On leaving, whatever way, HighlightedOnly and
// then Filtered come back and the table returns to the row that was current, so a failed printout
// does not leave the list showing only highlighted rows.
#pragma once

#include <QByteArray>

namespace dz {

class ZTable;

class PrintRangeGuard {
public:
  PrintRangeGuard(ZTable &table, int rangeKind);
  ~PrintRangeGuard();
  PrintRangeGuard(const PrintRangeGuard &) = delete;
  PrintRangeGuard &operator=(const PrintRangeGuard &) = delete;

  // Whether the range holds no row: printouts refuse an empty range.
  bool Empty() const { return empty_; }
  // Puts the table back now; errors of the table pass to the caller. Later calls do nothing.
  void Restore();

private:
  ZTable &table_;
  int kind_;
  bool switched_ = false; // Filtered and HighlightedOnly were changed
  bool wasFiltered_ = false;
  bool wasHighlightedOnly_ = false;
  QByteArray position_;
  bool empty_ = true;
  bool restored_ = false;
};

} // namespace dz
