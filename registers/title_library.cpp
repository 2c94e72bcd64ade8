/*
 * Limits the library to one owner's texts, finds and stamps texts there, and copies a chosen one
 * into another dataset. FindLibraryText sees only the rows left by ApplyLibraryGroup, so the group
 * is set first.
 */
#include "registers/title_library.h"

#include "foundation/table_helpers.h"
#include "foundation/ztable.h"

namespace dz {

void ApplyLibraryGroup(ZTable &library, int ownerCode) {
  // The index goes first because the range applies to the index in use.
  if (library.indexNames().contains(QStringLiteral("Owner")) && library.indexName() != QLatin1String("Owner"))
    library.setIndexName(QStringLiteral("Owner"));
  if (ownerCode != 0)
    library.setRange({ownerCode}, {ownerCode});
  else if (library.hasRange())
    library.cancelRange();
}

void StampLibraryOwner(Dataset &library, int ownerCode) {
  if (ownerCode != 0)
    library.fieldByName(QStringLiteral("@Owner")).setInteger(ownerCode);
}

int FindLibraryText(ZTable &library, const QString &value) {
  if (value.isEmpty())
    return 0;
  // locate moves the row, so the old "@I" is kept to return to; 0 means there was none.
  const int keep = library.isEmpty() ? 0 : library.fieldByName(QStringLiteral("@I")).asInteger();
  if (!library.locate(QStringLiteral("Nazwa"), value, LocateOptions{.caseInsensitive = true}))
    return 0;
  const int found = library.fieldByName(QStringLiteral("@I")).asInteger();
  if (keep != 0)
    library.locate(QStringLiteral("@I"), keep);
  return found;
}

bool TakeLibraryValue(Dataset &target, const QString &fieldName, const QVariant &value) {
  Field &field = target.fieldByName(fieldName);
  // Null and empty text count as equal, so choosing nothing for an empty field does not start an
  // edit.
  if (field.value() == value || (field.asString().isEmpty() && value.toString().isEmpty()))
    return false;
  if (target.state() != DatasetState::Edit && target.state() != DatasetState::Insert)
    EditWithRetry(target);
  field.setValue(value);
  return true;
}

} // namespace dz
