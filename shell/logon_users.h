// What the opening of the database and the logon need of the users table and its session marks.
// The users module of the central data answers it for the program; the shell itself never reads a
// password or writes a session mark except through here.
#pragma once

#include <QString>
#include <QStringList>
#include <vector>

namespace dz {

// One user row as the sole-use count sees it.
struct UserSession {
  int id = 0;
  QString name;
  bool inUse = false;
  bool sessionEnded = false;
  QString connectionId;
};

// Answers of a password check.
enum class LogonPassword { Match, Mismatch, Unverifiable };

class LogonUsers {
public:
  virtual ~LogonUsers() = default;
  // The number of user rows; opens the table when needed.
  virtual int UserCount() = 0;
  // An empty table gets the user ADMIN (number 1) without a password.
  virtual void EnsureFirstUser() = 0;
  // The number of the user of that name (without regard to case); 0 when there is none.
  virtual int FindUser(const QString &name) = 0;
  // The number of the only user row (UserCount() == 1).
  virtual int FirstUser() = 0;
  virtual bool HasPassword(int userNo) = 0;
  virtual LogonPassword CheckPassword(int userNo, const QString &typed) = 0;
  // The user has logged on with the typed password: a password still in an older version's form
  // gives way to its verifier.
  virtual void LoggedOnWithPassword(int userNo, const QString &typed) {
    (void)userNo;
    (void)typed;
  }
  virtual bool InUse(int userNo) = 0;
  // Frees a mark left by a copy that ended abnormally; raises "Użytkownik … jest zablokowany" for
  // a user whose log another copy holds open (ADMIN after a question).
  virtual void ReleaseStaleLogon(int userNo) = 0;
  // Kind 0 logged on, 1 logged off, 2 end requested; nothing for user 0.
  virtual void SetUserSessionState(int kind, int userNo) = 0;
  virtual void ClearAllUserSessions() = 0;
  virtual QString UserName(int userNo) = 0;
  virtual int UserCrm(int userNo) = 0;
  // Every user name, for the choice boxes.
  virtual QStringList UserNames() = 0;
  // Every row's session marks; raises what reading the table raises.
  virtual std::vector<UserSession> Sessions() = 0;

  // The post and cancel confirmations of the users table (the dates dialog switches them off while
  // it is shown and gives back what it found).
  struct Confirmations {
    bool post = false;
    bool cancel = false;
  };
  virtual Confirmations UserConfirmations() { return {}; }
  virtual void SetUserConfirmations(const Confirmations &) {}
};

} // namespace dz
