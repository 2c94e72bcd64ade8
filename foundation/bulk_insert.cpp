#include "foundation/bulk_insert.h"

#include "foundation/ztable.h"

#include <algorithm>

namespace dz {

BulkInsert::BulkInsert(ZTable &table)
    : t_(table), autoCalc_(table.autoCalcFields), calcOn_(table.calcFieldsOn_),
      postInPlace_(table.postInPlace_), deferred_(table.deferredMasterRefresh_) {
  t_.autoCalcFields = false;
  t_.calcFieldsOn_ = false;
  t_.postInPlace_ = true;
  t_.deferredMasterRefresh_ = &masters_;
}

BulkInsert::~BulkInsert() {
  t_.autoCalcFields = autoCalc_;
  t_.calcFieldsOn_ = calcOn_;
  t_.postInPlace_ = postInPlace_;
  t_.deferredMasterRefresh_ = deferred_;
}

void BulkInsert::insertLoud() {
  struct Flags {
    ZTable &t;
    bool silent = t.silent_, edit = t.silentEdit_, post = t.silentPost_;
    ~Flags() {
      t.silent_ = silent;
      t.silentEdit_ = edit;
      t.silentPost_ = post;
    }
  } flags{t_};
  t_.silent_ = t_.silentEdit_ = t_.silentPost_ = false;
  t_.insert();
}

void BulkInsert::finish() {
  std::vector<ZTable *> masters;
  masters.swap(masters_);
  for (ZTable *m : masters)
    if (m->isOpen() && m->state() == DatasetState::Browse) {
      try {
        m->refresh();
      } catch (const std::exception &) {
        // The master's view catches up at its next refresh.
      }
    }
}

} // namespace dz
