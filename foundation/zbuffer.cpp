/*
 * Keeps in memory the "@I" of the row where a table last stood and the field values of one copied
 * record. ZTable's open and close steps reach the remembered rows through RestoreCurrentIde and
 * StoreCurrentIde, which do nothing while no instance exists. A table must pass Restore before
 * Store will keep its row, because only Restore adds entries. CopyRecord fills the copy buffer
 * under the field names, and PasteRecord does nothing until it has.
 */
#include "foundation/zbuffer.h"

#include "foundation/polish_text.h"
#include "foundation/ztable.h"
#include "platform/error.h"
#include "platform/polish_collation.h"

#include <memory>

namespace dz {

namespace {

const QString kI = QStringLiteral("@I");

std::unique_ptr<ZTablesCurrentIde> &Global() {
  static std::unique_ptr<ZTablesCurrentIde> ide;
  return ide;
}

} // namespace

// ---------------------------------------------------------------- remembered rows

ZTablesCurrentIde *TablesCurrentIde() {
  return Global().get();
}

void CreateTablesCurrentIde() {
  if (!Global())
    Global() = std::make_unique<ZTablesCurrentIde>();
}

void FreeTablesCurrentIde() {
  Global().reset();
}

int ZTablesCurrentIde::Find(const QString &tableName) const {
  // Restore adds names folded by UpperCasePL too, so letter case does not matter. The index found
  // serves both names_ and ids_, which must grow together.
  const QString key = UpperCasePL(tableName);
  for (int i = 0; i < names_.size(); ++i)
    if (names_[i] == key)
      return i;
  return -1;
}

int ZTablesCurrentIde::Remembered(const QString &tableName) const {
  const int i = Find(tableName);
  return i < 0 ? 0 : ids_[static_cast<size_t>(i)];
}

void ZTablesCurrentIde::Restore(ZTable &table) {
  if (!table.HasI() || !table.isOpen())
    return;
  const int i = Find(table.tableName());
  if (i < 0) {
    names_ << UpperCasePL(table.tableName());
    ids_.push_back(0);
    return;
  }
  const int id = ids_[static_cast<size_t>(i)];
  if (id == 0 || id == table.CurrentId())
    return;
  // The flag makes ZTable::doAfterScroll return at once; the old value is kept rather than assumed
  // false.
  const bool saved = table.restoringPosition_;
  table.restoringPosition_ = true;
  try {
    // A row that no longer exists (another firm's folder, deleted meanwhile) leaves the table where
    // the open put it.
    table.locate(kI, QVariant(id));
  } catch (const std::exception &) {
  }
  table.restoringPosition_ = saved;
}

void ZTablesCurrentIde::Store(ZTable &table) {
  if (!table.HasI() || !table.isOpen())
    return;
  const int i = Find(table.tableName());
  // An empty table gives 0 here, so the next Restore leaves the cursor alone.
  if (i >= 0)
    ids_[static_cast<size_t>(i)] = table.CurrentId();
}

void ZTable::RestoreCurrentIde() {
  if (ZTablesCurrentIde *ide = TablesCurrentIde())
    ide->Restore(*this);
}

void ZTable::StoreCurrentIde() {
  if (ZTablesCurrentIde *ide = TablesCurrentIde())
    ide->Store(*this);
}

// ---------------------------------------------------------------- the copy buffer

ZBuffer::ZBuffer(ZTable &table) : table_(table) {
  if (table.fieldCount() > kMaxFields)
    throw Error(QStringLiteral("ZBuffer: Za dużo pól"));
}

void ZBuffer::CopyRecord() {
  slots_.clear();
  filled_ = false;
  // An empty table is refused only in Browse: in another state there can be a row being entered,
  // and that one is copied.
  if (!table_.isOpen() || (table_.state() == DatasetState::Browse && table_.isEmpty()))
    return;
  slots_.reserve(static_cast<size_t>(table_.fieldCount()));
  for (int i = 0; i < table_.fieldCount(); ++i) {
    const Field &f = table_.field(i);
    Slot s;
    s.name = f.name();
    // A calculated field keeps null = true in its slot, so PasteRecord passes over it.
    if (f.kind() == FieldKind::Data) {
      s.value = f.value();
      s.null = s.value.isNull();
    }
    slots_.push_back(std::move(s));
  }
  filled_ = true;
}

void ZBuffer::PasteRecord() {
  if (!filled_)
    return;
  {
    ZTable::SilentGuard quiet(table_, true);
    for (const Slot &s : slots_) {
      if (s.null || SameNamePolish(s.name, kI))
        continue;
      Field *f = table_.findField(s.name);
      if (!f || f->kind() != FieldKind::Data || f->type() == FieldType::AutoInc)
        continue;
      try {
        f->setValue(s.value);
      } catch (const std::exception &) {
        // A value the field refuses now (a changed structure, a rule) is left out.
      }
    }
  }
  if (table_.HasUC())
    table_.fieldByName(QStringLiteral("@UC")).setInteger(0);
}

void ZTable::CreateBuffer() {
  if (!buffer_)
    buffer_ = std::make_shared<ZBuffer>(*this);
}

void ZTable::PasteBuffer() {
  if (buffer_)
    buffer_->PasteRecord();
}

} // namespace dz
