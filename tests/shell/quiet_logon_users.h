// A users table for tests that need one only to be there: no users, no passwords that match, no
// session marks, and nothing written. A test overrides just the answers it is about.
#pragma once

#include "shell/logon_users.h"

namespace dz::test {

class QuietLogonUsers : public LogonUsers {
public:
  int UserCount() override { return 0; }
  void EnsureFirstUser() override {}
  int FindUser(const QString &) override { return 0; }
  int FirstUser() override { return 0; }
  bool HasPassword(int) override { return false; }
  LogonPassword CheckPassword(int, const QString &) override { return LogonPassword::Mismatch; }
  bool InUse(int) override { return false; }
  void ReleaseStaleLogon(int) override {}
  void SetUserSessionState(int, int) override {}
  void ClearAllUserSessions() override {}
  QString UserName(int) override { return {}; }
  int UserCrm(int) override { return 0; }
  QStringList UserNames() override { return {}; }
  std::vector<UserSession> Sessions() override { return {}; }
};

} // namespace dz::test
