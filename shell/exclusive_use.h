// Sole use of a database: the operations that may run only while nobody else works (archive,
// restore, update, conversion, verification, encoding) take it, and every logon checks it.
//
// The holder keeps a lock on <MainDir>/BIN/exclusive.lck (an open-file-description lock) for as
// long as sole use lasts, so a holder that crashed is recognised at once: its lock died with it. The
// marks "DisableAnyLogins" and "AdminVolumeSerial" of program.ini, section "Ogólne", are written only
// once sole use is granted and are cleared at the release, or by the next logon when their holder
// is gone.
#pragma once

#include "platform/held_file.h"

#include <QString>
#include <QStringList>

namespace dz {

class LogonUsers;
class Settings;

// The lock file of a database's sole use.
QString ExclusiveUseLockPath(const QString &mainDir);

// "Dostęp do bazy danych zablokowany przez innego użytkownika.\r\nSpróbuj za chwilę."
QString DatabaseLockedText();

class ExclusiveUse {
public:
  explicit ExclusiveUse(Settings &settings) : settings_(settings) {}

  // Grants sole use when at most one session works (the caller's own; a row of the caller's user
  // name marked by another run counts as another session) or when the database is broken; then the
  // marks are written and true returned. Otherwise the refusal text is prepared and false returned.
  // A damaged users table asks whether to go on without the count.
  bool TryExclusiveUse(LogonUsers &users, int userNo, const QString &connectionId, bool databaseBroken);
  // The same; a refusal raises dz::Error with the refusal text when raise is set.
  bool RequireExclusiveUse(LogonUsers &users, int userNo, const QString &connectionId, bool databaseBroken,
                           bool raise);
  // Clears the marks (errors swallowed) and gives up the lock.
  void ReleaseExclusiveUse();
  bool Holding() const { return lock_.isOpen(); }

  const QString &RefusalText() const { return refusal_; }
  // The names of the other users found working, one per line.
  const QString &WorkingNames() const { return names_; }

  // The logon check (logon kind 3 checks nothing): refused with DatabaseLockedText() while another
  // run holds sole use; a mark whose holder is gone is cleared.
  void CheckDatabaseLock(int logonKind);

private:
  bool TakeLock();
  void WriteMarks();

  Settings &settings_;
  HeldFile lock_;
  QString refusal_;
  QString names_;
};

} // namespace dz
