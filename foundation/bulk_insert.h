// Many new rows into one table in a run, inside the caller's one transaction (an import). Each row
// still goes through the table's insert and post work: its identifier, stamps, the data module's
// new-record values and checks, the use counts of the rows it refers to. What a user at the
// window needs after each single post is left for the end: the view stays where it stood (no
// fetch around the new row), no calculated field (the row number "Lp" among them) is computed
// between rows, and the masters whose use counts changed are refreshed once, by finish(). A post
// opens no savepoint of its own: the caller takes back the whole transaction when a post fails
// after writing its row.
#pragma once

#include "foundation/ztable.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace dz {

class BulkInsert {
public:
  explicit BulkInsert(ZTable &table);
  // Restores the table's switches; refreshes nothing (after a failure the caller's rollback
  // leaves nothing new to show).
  ~BulkInsert();
  BulkInsert(const BulkInsert &) = delete;
  BulkInsert &operator=(const BulkInsert &) = delete;

  // The table's ordinary, not silent, insert of a new record (identifier, stamps, the module's
  // new-record values) on a table the caller keeps silent: the silence is lifted for the insert
  // alone, without the after-scroll and refresh that leaving silence brings at a window.
  void insertLoud();
  // After the commit: the masters whose use counts changed show them (each once). The table itself
  // is refreshed by the caller, as after any import.
  void finish();

private:
  ZTable &t_;
  bool autoCalc_, calcOn_, postInPlace_, inCallerTransaction_;
  std::vector<ZTable *> *deferred_;
  std::vector<ZTable *> masters_;
};

// The new rows of a run take their "@I" from one block drawn from the table's counter file, so the
// file is locked and written once for the run, not once a row. The caller's transaction holds the
// database's write lock throughout, so no other copy inserts in between; what the run does not use
// stays unused. Tables whose identifiers the engine or a data module gives are left as they are.
class BulkIdBlock {
public:
  BulkIdBlock(ZTable &table, int count);
  ~BulkIdBlock();
  BulkIdBlock(const BulkIdBlock &) = delete;
  BulkIdBlock &operator=(const BulkIdBlock &) = delete;

private:
  ZTable &t_;
  ZTable::IdDrawing source_;
  std::function<void(Dataset &)> onNewRecord_;
  int64_t next_ = 0, end_ = 0;
};

} // namespace dz
