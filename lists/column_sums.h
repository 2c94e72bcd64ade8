// The column sums of a list window: each numeric column of the rows the window shows added up,
// or, when the view holds rows the user highlighted, of those rows only. Totals are kept exactly
// in units of 1/10000 (the scale of stored amounts). Stored columns are added up in SQL over the
// window's view (its filter, range and rights), in chunks of row keys in order, so that a long
// run steps a progress window and a break keeps the totals so far; a view with a record filter
// SQL cannot see, or a calculated number column other than "Lp", is walked row by row instead.
#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <vector>

namespace dz {

class Field;
class ZTable;

// How a column adds up, by its field's type.
enum class SumKind {
  None,     // small integer and every type that is no number: no total, empty text
  Count,    // "Lp" and auto-increment: one per row
  Integer,  // integer: the values
  Float,    // floating point: each value rounded to four decimals
  Currency, // amount: the exact values
  Zero,     // Boolean: no total, the text of 0
};

SumKind SumKindOf(const Field &field);

// A total's text in the program's number formats (QLocale's default, set by the main window):
// amounts with two decimals and grouped thousands, the others as the program's float text (no
// grouping, no trailing zeros, whole numbers without decimals); a leading minus.
QString SumText(SumKind kind, int64_t units);

// What a run will do, decided before it starts.
struct SumPlan {
  QStringList fields;         // as asked
  std::vector<SumKind> kinds; // per field; None for a field the table does not have
  bool bySql = true;          // false: a walk over the table's rows
  bool restricted = false;    // the view holds highlighted rows: only they count
  int64_t highlightBit = 0;
  // The progress total: the rows a walk goes through; by SQL the span of the table's row keys
  // from firstKey, which the run passes in order.
  int64_t rows = 0;
  int64_t firstKey = 0;
};

struct ColumnSums {
  std::vector<SumKind> kinds;
  std::vector<int64_t> units; // per field: the total × 10000
  int64_t rows = 0;           // rows added
  bool stopped = false;       // the step callback ended the run early
  QStringList Texts() const;
};

// highlightBit: the current user's bit in "@P" (0: highlights not looked at). The table must be
// open and browsing.
SumPlan PlanSums(ZTable &table, const QStringList &fields, int64_t highlightBit);

// Told the rows (by SQL: the row keys) gone through so far, after each chunk or walked row; false
// stops the run.
using SumStep = std::function<bool(int64_t rowsDone)>;
// Adds up the plan over the table's view. The table's current row stays; a walk detaches the table
// from its window and makes it silent meanwhile. A total beyond the range raises dz::Error.
// `chunkRows`: the row keys one chunk spans.
ColumnSums RunSums(ZTable &table, const SumPlan &plan, const SumStep &step = {}, int chunkRows = 20000);

} // namespace dz
