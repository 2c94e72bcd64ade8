// The e-banking systems to whose import files transfers are exported: their names in alphabetical
// order (the list index the export menu, the export dialog and its line builders use) and the
// second numbering stored in a firm account's "@System" as the character 48 + code. Both numberings
// are stored or shown, so neither may ever change.
#pragma once

#include <QChar>
#include <QString>
#include <QStringList>

namespace dz {

inline constexpr int kBankSystemCount = 20;

// The 20 names, index 0 "BGŻ" to 19 "Zorba PKO BP".
const QStringList &BankSystemNames();

// List index -> stored code and back; a number outside 0 … 19 raises dz::Error
// "Błąd w definicji systemów bankowych".
int BankSystemIndexToCode(int index);
int BankSystemCodeToIndex(int code);

// The character stored for a code ("0" … "9", ":" … "C") and the code of a stored text: -1 for an
// empty text or a character that is no system code.
QChar BankSystemCharacter(int code);
int BankSystemCodeOf(const QString &stored);

} // namespace dz
