/*
 * Grants one run sole use of the database through a lock on a file, with marks in the settings
 * beside it. TryExclusiveUse counts the working sessions, then takes the lock and only then writes
 * the marks; RequireExclusiveUse turns its refusal into an error on request. The lock decides, not
 * the mark: CheckDatabaseLock tests the lock at a logon and resets a mark found without it. lock_
 * stays open from the grant to ReleaseExclusiveUse.
 */
#include "shell/exclusive_use.h"

#include "foundation/exception_handler.h"
#include "foundation/files.h"
#include "foundation/messages.h"
#include "foundation/paths.h"
#include "foundation/progvars.h"
#include "foundation/settings.h"
#include "platform/error.h"
#include "shell/logon_users.h"

#include <QDir>
#include <QFileInfo>

namespace dz {

namespace {

const QString kGeneral = QStringLiteral("Ogólne");
const QString kMark = QStringLiteral("DisableAnyLogins");
const QString kSerial = QStringLiteral("AdminVolumeSerial");

} // namespace

QString ExclusiveUseLockPath(const QString &mainDir) {
  return NativePath(
      JoinPath(ResolvePathNoCase(mainDir, QStringLiteral("BIN")), QStringLiteral("exclusive.lck")));
}

QString DatabaseLockedText() {
  return QStringLiteral("Dostęp do bazy danych zablokowany przez innego użytkownika.\r\nSpróbuj za chwilę.");
}

bool ExclusiveUse::TakeLock() {
  // Grants are not counted: a second call finds the lock open and succeeds, and one release ends
  // both.
  if (lock_.isOpen())
    return true;
  const QString path = ExclusiveUseLockPath(Vars().MainDir);
  QDir().mkpath(QFileInfo(path).absolutePath());
  // A logon check of another copy holds the lock for a moment: wait that long.
  return lock_.OpenAppend(path, 500);
}

void ExclusiveUse::WriteMarks() {
  settings_.WriteProgramString(kGeneral, kMark, QStringLiteral("Tak"));
  settings_.WriteProgramString(kGeneral, kSerial, QString::number(GetSystemVolumeSerial()));
}

bool ExclusiveUse::TryExclusiveUse(LogonUsers &users, int userNo, const QString &connectionId,
                                   bool databaseBroken) {
  names_.clear();
  refusal_.clear();
  int working = 0;
  try {
    for (const UserSession &s : users.Sessions()) {
      if (!s.inUse && !s.sessionEnded)
        continue;
      ++working;
      // The caller's own row marked by another run is a second copy under the same name.
      const bool own = s.id == userNo && (s.connectionId.isEmpty() || s.connectionId == connectionId);
      // Such a row counts twice, so it is enough to refuse sole use: for user 5 on connection A, a
      // row of user 5 marked by B makes working 2.
      if (s.id == userNo && !own)
        ++working;
      if (!own)
        names_ += s.name + QStringLiteral("\r\n");
    }
  } catch (const std::exception &e) {
    // Only a damaged database may skip the count, and only after a question; other failures go on
    // to the caller. The lock is needed even then.
    if (!IsDatabaseDamageError(ExceptionText(e)))
      throw;
    if (ConfirmMsg(
            QStringLiteral("Wybrałeś funkcję, która działa prawidłowo tylko jeśli nikt inny nie pracuje "
                           "w programie.\r\nKontynuować?"),
            MbYesNo) != IdYes) {
      refusal_ = QStringLiteral("Operacja przerwana.");
      return false;
    }
    if (!TakeLock()) {
      refusal_ = DatabaseLockedText();
      return false;
    }
    WriteMarks();
    return true;
  }
  const bool alone = working < 2 || databaseBroken;
  // A refusal by the count leaves the lock untouched. databaseBroken overrides the count but not
  // the lock.
  if (alone && TakeLock()) {
    WriteMarks();
    return true;
  }
  refusal_ = QStringLiteral("Wybrałeś funkcję, którą można wykonać tylko jeśli nikt inny nie pracuje w "
                            "programie.\r\nAktualnie w programie pracują użytkownicy:\r\n\r\n") +
             names_ + QStringLiteral("\r\nPoproś ich żeby opuścili program i spróbuj ponownie");
  return false;
}

bool ExclusiveUse::RequireExclusiveUse(LogonUsers &users, int userNo, const QString &connectionId,
                                       bool databaseBroken, bool raise) {
  const bool granted = TryExclusiveUse(users, userNo, connectionId, databaseBroken);
  if (!granted && raise)
    throw Error(refusal_);
  return granted;
}

void ExclusiveUse::ReleaseExclusiveUse() {
  // The mark is reset while the lock is still held. Once the lock is free another run may take it
  // and write its own mark, which a late reset would wipe out.
  settings_.WriteProgramString(kGeneral, kMark, QStringLiteral("Nie"));
  lock_.Close();
}

void ExclusiveUse::CheckDatabaseLock(int logonKind) {
  // The holder passes its own check: its lock must not count as another user's.
  if (logonKind == 3 || lock_.isOpen())
    return;
  const QString mainDir = Vars().MainDir;
  if (mainDir.isEmpty())
    return;
  if (IsFileHeld(ExclusiveUseLockPath(mainDir)))
    throw Error(DatabaseLockedText());
  // The mark of a holder that is gone (it ended without its release, or crashed).
  if (settings_.ReadProgramString(kGeneral, kMark, QStringLiteral("Nie")) == QLatin1String("Tak"))
    settings_.WriteProgramString(kGeneral, kMark, QStringLiteral("Nie"));
}

} // namespace dz
