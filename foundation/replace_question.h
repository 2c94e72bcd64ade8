// The question asked before a file is written over.
#pragma once

#include <QString>

namespace dz {

// True when there is no such file or the user agreed, asked "Plik <path> z dnia <time of last
// change> już istnieje. Zastąpić go?" with "Nie" the default.
bool ConfirmReplaceFile(const QString &path);

} // namespace dz
