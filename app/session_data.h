// The program's answers to what the main window's opening needs of the data modules: the users
// and their sessions (the users module of the central data), the firms of FIRM.DB with their
// folders, the rights groups, and the services the data modules ask of the main window.
#pragma once

#include "data/tdm.h"
#include "data/users.h"
#include "shell/logon_users.h"
#include "shell/start_data.h"

#include <memory>

namespace dz {

class TMainF;
class T_RDM;

// The services the data modules ask of the main window.
class MainWindowServices : public TDMShell, public UserSessionHost {
public:
  explicit MainWindowServices(TMainF &main) : main_(main) {}
  // ---- TDMShell
  int ShowCondMessage(int number, const QString &text, int storage, int kind) override;
  void ReenableCondMessage(int number, int storage) override;
  bool SetBusy(bool busy) override;
  QString ProgramFolder() const override;
  void UpdatePrefiles() override;
  bool CheckBinProgramVersion() override;
  void InstallHelpFile() override;
  // ---- UserSessionHost
  bool DatabaseBroken() const override;
  bool Terminating() const override;
  void TerminateApplication() override;
  void SetCurrentUser(int userNo) override;

private:
  TMainF &main_;
};

class SessionData : public LogonUsers, public StartData {
public:
  SessionData(TDM &dm, T_RDM &rdm, UserSessionHost &host);

  // ---- LogonUsers
  int UserCount() override;
  void EnsureFirstUser() override;
  int FindUser(const QString &name) override;
  int FirstUser() override;
  bool HasPassword(int userNo) override;
  LogonPassword CheckPassword(int userNo, const QString &typed) override;
  void LoggedOnWithPassword(int userNo, const QString &typed) override;
  bool InUse(int userNo) override;
  void ReleaseStaleLogon(int userNo) override;
  void SetUserSessionState(int kind, int userNo) override;
  void ClearAllUserSessions() override;
  QString UserName(int userNo) override;
  int UserCrm(int userNo) override;
  QStringList UserNames() override;
  std::vector<UserSession> Sessions() override;
  Confirmations UserConfirmations() override;
  void SetUserConfirmations(const Confirmations &confirmations) override;

  // ---- StartData
  std::vector<std::pair<int, QString>> Firms() override;
  int InsertDefaultFirm() override;
  QString FirmFolder(int firmNo) override;
  QString FirmName(int firmNo) override;
  QByteArray FirmLogo(int firmNo) override;
  bool FirmEInvoices(int firmNo) override;
  bool FirmHasData(int firmNo) override;
  void PrepareFirmFolder(int firmNo) override;
  UserGroupInfo GroupOf(int userNo) override;
  void LoadTableRights() override;
  void CloseAllTables() override;
  bool GroupRight(const QString &column) override;
  bool CheckForcedLogout() override;

  UserAccounts &Accounts() { return *accounts_; }

private:
  TDM &dm_;
  T_RDM &rdm_;
  std::unique_ptr<UserAccounts> accounts_;
};

} // namespace dz
