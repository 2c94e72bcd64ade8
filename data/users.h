// User accounts and sessions: the rules of USERS.DB (defaults, who may edit and delete which row,
// the password rule and the password verifiers) and the session marks by which program copies on
// one database folder see each other: logged on ("@InUse" with this run's "@ConnectionId"), an
// administrator's request to end a session ("@ForceEnd") and its obedience, and the release of
// marks left behind by a copy that ended abnormally. Whether a marked user really works is decided
// by the lock on his user log (foundation/user_log.h), which dies with the process that held it.
//
// Passwords are kept as salted PBKDF2 verifiers; nobody can read one back. The text verified is
// exactly the text given (the logon and password windows give it upper-cased). A password an older
// version stored in its reversible form is still checked the old way, and at the first logon that
// uses it the row gets the verifier of the typed password in its place.
#pragma once

#include "foundation/ztable.h"

#include <QString>
#include <QVariant>

namespace dz {

class TDM;
class T_RDM;

// ---- passwords

// The password rule: empty, or at least six characters with at least one letter. Raises
// "Hasło powinno składać się z co najmniej sześciu znaków i zawierać jakiekolwiek litery".
void CheckPasswordRule(const QString &password);
// The stored verifier of a password ("pbkdf2-sha256$<rounds>$<salt>$<hash>"); empty for an empty
// password.
QString HashPassword(const QString &password);
bool IsPasswordHash(const QString &stored);

enum class PasswordCheck {
  Match,        // the typed text is the password
  Mismatch,     // it is not
  Unverifiable, // the stored verifier is damaged: a new password must be set
};
// An empty stored password matches only an empty entry. A stored text that is not a verifier is the
// older versions' form: the typed text, scrambled (ScrambleString) when the row says "encrypted",
// must equal it.
PasswordCheck CheckPassword(const QString &stored, const QString &typed, bool encrypted = true);

// ---- what the sessions need of the main window

class UserSessionHost {
public:
  virtual ~UserSessionHost() = default;
  // The database could not be opened properly: the forced-logout check stays away from it.
  virtual bool DatabaseBroken() const { return false; }
  // The application is ending: session marks are no longer written.
  virtual bool Terminating() const { return false; }
  // Asks the application to end.
  virtual void TerminateApplication() = 0;
  // Makes the user current (user number, his settings files and his log held open).
  virtual void SetCurrentUser(int userNo) = 0;
};

// The session states of a user row.
enum UserSessionKind : int {
  SessionLoggedOn = 0,
  SessionLoggedOff = 1,
  SessionEndRequested = 2,
};

// The kinds of ReadUserField and GetUserInfo.
enum UserInfoKind : int {
  UserInfoName = 0,     // "Nazwa"
  UserInfoFullName = 1, // "Imie" + " " + "Nazwisko"
  UserInfoSymbol = 10,  // "Symbol"
  UserInfoCrm = 11,     // "CRM" (integer)
  UserInfoTown = 12,    // "Miejscowosc"
};

// The message the users window gets after every scroll of USERS.DB.
inline constexpr int UM_USERSCROLLED = 0x41F;

// The rules and session routines of the central data module's USERS.DB. Made once the central data
// module and the rights module exist; installs its handlers on dm.UserT, chained after the ones
// already there.
class UserAccounts {
public:
  UserAccounts(TDM &dm, T_RDM &rdm, UserSessionHost &host);
  UserAccounts(const UserAccounts &) = delete;
  UserAccounts &operator=(const UserAccounts &) = delete;

  ZTable &UserT;

  // ---- sessions
  // Writes the session marks of the user (kind 0, 1 or 2); nothing for a user number of 0 or
  // less, for a user not in the table, or while the application ends.
  void SetUserSessionState(int kind, int userNo);
  // When an administrator asked the logged-on user to end: tells him, clears his marks, asks the
  // application to end and returns true.
  bool CheckForcedLogout();
  // Frees the user's "@InUse" mark (for ADMIN only after the question). The user becomes current.
  void UnblockUser(int userNo);
  // For the current row marked in use: refuses a user whose log another copy holds open, else
  // frees the mark (ADMIN after the question).
  void ReleaseStaleLogon();
  // Every row logged off.
  void ClearAllUserSessions();
  // A field of the user's row; the value stays when the user or the kind is unknown.
  void ReadUserField(int kind, int userNo, QVariant &value);
  // The public form: kinds 8 and 9 are refused with "Niedozwolone wywołanie".
  void GetUserInfo(int kind, int userNo, QVariant &value);

  // ---- passwords of the current row
  // Sets the password of the row in edit or insert: the rule (unless suspended), the verifier,
  // "@LastPassDate".
  void SetPassword(const QString &password);
  // Whether the typed password is the user's (found by number).
  PasswordCheck CheckUserPassword(int userNo, const QString &typed);
  // After a logon with it: a password still stored in the older versions' form is replaced by the
  // verifier of the typed text, silently and without the password rule. Nothing for a verifier or a
  // text that does not match.
  void ReplaceOldPasswordForm(int userNo, const QString &typed);
  // The logged-on user changes his own password (the password dialog's OK). Refusals are told in an
  // error box and change nothing; the new password goes through SetPassword (the rule raises its
  // message) and clears a demanded change. True when the password was changed.
  bool ChangeOwnPassword(int userNo, const QString &oldPassword, const QString &newPassword,
                         const QString &repeated);

  // ---- once per database
  // Fills the empty "Symbol" fields with the user numbers, unless program.ini says it was done.
  void CheckUserSymbols();

  // Finds the user by name (without regard to case) in UserT; false when there is none.
  bool LocateUserByName(const QString &name);

private:
  void BeforeOpen();
  void AfterOpen();
  void ConvertStoredRows();
  void BeforeInsert();
  void NewRecord();
  void BeforeEdit();
  void BeforePost();
  void BeforeDelete();
  void AfterDelete();
  void AfterScroll();
  void CalcFields();
  QVariant UserValue(int userNo, const QString &field);

  TDM &dm_;
  T_RDM &rdm_;
  UserSessionHost &host_;
  int deletedUser_ = 0;
};

} // namespace dz
