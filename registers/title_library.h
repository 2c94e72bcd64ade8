// The rules of the library of transfer titles and notes (Tresc.DB) that need no window: the group a
// lookup shows (the range on "@Owner", by the index "Owner" when the table has it), the group a text
// saved from a lookup gets, the text already in a field found in the library, and a chosen text put
// into the target field.
#pragma once

#include <QString>
#include <QVariant>

namespace dz {

class Dataset;
class ZTable;

// Owner codes of the transfer register's lookups.
inline constexpr int kLibraryFormSymbols = 16;   // "Symbol formularza lub płatności"
inline constexpr int kLibraryLiabilities = 17;   // "Identyfikacja zobowiązania"
inline constexpr int kLibraryTransferTitles = 18; // "Tytułem"

// Orders the table by "Owner" when it has that index, and ranges it to the group (0: every text).
void ApplyLibraryGroup(ZTable &library, int ownerCode);
// "@Owner" of the row being posted becomes the group (nothing for 0).
void StampLibraryOwner(Dataset &library, int ownerCode);
// "@I" of the first text of the shown rows whose "Nazwa" equals the value without regard to case; 0
// when none (the position stays).
int FindLibraryText(ZTable &library, const QString &value);
// Puts the chosen value into the field: nothing when the field holds it already; otherwise the
// dataset goes into edit unless it is inserting or editing. True when the field was written.
bool TakeLibraryValue(Dataset &target, const QString &fieldName, const QVariant &value);

} // namespace dz
