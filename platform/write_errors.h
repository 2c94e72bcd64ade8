// Failures of writes in the program's words: a disk without room is named as such, with the file or
// folder, and the system's reasons are given in Polish (the C library and Qt speak English).
#pragma once

#include "platform/error.h"

namespace dz {

// A write refused for lack of room: the disk full, the user's quota used up, or the file past the
// size the disk or the limits allow. "Brak miejsca na dysku: <file or folder>".
class DiskFullError : public Error {
public:
  explicit DiskFullError(QString where, QString detail = {});
  const QString &where() const { return where_; }

private:
  QString where_;
};

// "Brak miejsca na dysku: <where>" ("Brak miejsca na dysku" without a place).
QString NoSpaceText(const QString &where);
// The system's reason for a failure (an errno value) in Polish.
QString SystemErrorText(int err);
// Whether an errno value means there is no room for the write.
bool IsNoSpaceError(int err);
// Whether the disk of a file or folder has (next to) nothing left for this user.
bool DiskHasNoRoom(const QString &fileOrFolder);
// A write of the file failed with errno err: DiskFullError naming it when there is no room, else
// Error(text) with the reason in Polish as its detail.
[[noreturn]] void ThrowWriteFailure(const QString &text, const QString &file, int err);

} // namespace dz
