// The system's refusals in the program's words: the reason for an error number, and whether a
// folder takes new files.
#pragma once

#include <QString>

namespace dz {

// The system's reason for a failure (an errno value), in the program's language.
QString SystemErrorReason(int err);

// 0 when a new file can be made in the folder (one is made and removed again), else the system's
// error number.
int FolderWriteError(const QString &folder);

} // namespace dz
