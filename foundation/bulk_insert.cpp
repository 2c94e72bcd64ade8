/*
 * Changes a ZTable's settings for the lifetime of a scope object while many records are added.
 * BulkInsert switches off calculated fields and points the table's deferred master refreshes at
 * its own list, which finish() works through; the destructor does not call it. BulkIdBlock draws a
 * run of ids up front and hands them out as new records start. Both put back the settings they
 * found, so nested objects must end in reverse order.
 */
#include "foundation/bulk_insert.h"

#include "foundation/progvars.h"
#include "foundation/record_ids.h"
#include "foundation/ztable.h"
#include "platform/db_catalog.h"
#include "platform/db_database.h"

#include <algorithm>

namespace dz {

BulkInsert::BulkInsert(ZTable &table)
    : t_(table), autoCalc_(table.autoCalcFields), calcOn_(table.calcFieldsOn_),
      postInPlace_(table.postInPlace_), inCallerTransaction_(table.postsInCallerTransaction()),
      deferred_(table.deferredMasterRefresh_) {
  t_.autoCalcFields = false;
  t_.calcFieldsOn_ = false;
  t_.postInPlace_ = true;
  t_.setPostsInCallerTransaction(true);
  t_.deferredMasterRefresh_ = &masters_;
}

BulkInsert::~BulkInsert() {
  t_.autoCalcFields = autoCalc_;
  t_.calcFieldsOn_ = calcOn_;
  t_.postInPlace_ = postInPlace_;
  t_.setPostsInCallerTransaction(inCallerTransaction_);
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
  // Flags puts the three values back on leaving, even when insert() throws.
  t_.silent_ = t_.silentEdit_ = t_.silentPost_ = false;
  t_.insert();
}

void BulkInsert::finish() {
  std::vector<ZTable *> masters;
  // Swapping first leaves masters_ empty, so a master added during a refresh cannot disturb the
  // loop.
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

BulkIdBlock::BulkIdBlock(ZTable &t, int count) : t_(t), source_(t.NewIdSource), onNewRecord_(t.onNewRecord) {
  const Field *id = t.findField(QStringLiteral("@I"));
  if (count <= 0 || !t.IIsInteger() || !id || id->type() == FieldType::AutoInc ||
      t.NewIdSource == ZTable::IdDrawing::ByCaller)
    return;
  const QVariant max = t.database()->scalar(
      QStringLiteral("SELECT MAX(%1) FROM main.%2")
          .arg(QuoteIdentifier(QStringLiteral("@I")), QuoteIdentifier(t.tableDef().name)));
  next_ = DrawCounterIds(t.TableFolder(), t.tableName(), max.isNull() ? 0 : max.toLongLong(), Vars().UserNo,
                         count);
  // Exclusive end: a first id of 101 with count 3 gives 104, so 101 to 103 are handed out and a
  // fourth record gets none here.
  end_ = int64_t(next_) + count;
  t.NewIdSource = ZTable::IdDrawing::ByCaller;
  t.onNewRecord = [this, before = onNewRecord_](Dataset &d) {
    if (next_ < end_) {
      Field &f = d.fieldByName(QStringLiteral("@I"));
      const bool readOnly = f.readOnly();
      f.setReadOnly(false);
      f.setValue(static_cast<int>(next_++));
      f.setReadOnly(readOnly);
    }
    if (before)
      before(d);
  };
}

BulkIdBlock::~BulkIdBlock() {
  t_.NewIdSource = source_;
  t_.onNewRecord = onNewRecord_;
}

} // namespace dz
