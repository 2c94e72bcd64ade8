// What the opening of the database needs of the firms and the rights groups: the firm list of the
// start, the default firm of a new database, the firm folders, and the logged-on user's group.
// The data modules answer it for the program.
#pragma once

#include <QByteArray>
#include <QString>
#include <utility>
#include <vector>

namespace dz {

// The rights group of a user as the session needs it.
struct UserGroupInfo {
  int groupId = 0;
  bool isAdmin = false;
  bool mayClose = false; // the group's right "Zamykanie" (managing the closing date)
  int closeDateLag = 0;  // the group's "CloseDateAutoInc" in days
};

class StartData {
public:
  virtual ~StartData() = default;
  // The firms the user may see, as (number, name) in the order of their names.
  virtual std::vector<std::pair<int, QString>> Firms() = 0;
  // An empty firm table gets the default firm through the firm table's rules (its folder prepared);
  // returns its number.
  virtual int InsertDefaultFirm() = 0;
  // The firm's folder below the database root ("Katalog"); empty when the firm is not found.
  virtual QString FirmFolder(int firmNo) = 0;
  // The firm's name ("Nazwa").
  virtual QString FirmName(int firmNo) = 0;
  // The firm's "Logo" picture as stored; empty when there is none or the firm is not found.
  virtual QByteArray FirmLogo(int /*firmNo*/) { return {}; }
  // Whether the firm keeps e-invoices (FIRM.DB "eFaktury").
  virtual bool FirmEInvoices(int /*firmNo*/) { return false; }
  // Whether the firm's folder exists and holds its tables. A database file that is there but
  // cannot be opened raises dz::Error naming it and the reason.
  virtual bool FirmHasData(int firmNo) = 0;
  // Creates the firm's folder and its default data.
  virtual void PrepareFirmFolder(int firmNo) = 0;
  // The group of the user; a missing user or group gives a group 0 with full rights.
  virtual UserGroupInfo GroupOf(int userNo) = 0;
  // Loads the logged-on user's group rights into every table of every data module.
  virtual void LoadTableRights() = 0;
  // Closes every table of the data modules (before the database changes under them).
  virtual void CloseAllTables() = 0;
  // A Boolean right of the logged-on user's group: its column of RIGHTS.DB ("NA_AR", "GO_FI", "NAD",
  // ...). No user, a missing group or a column the table lacks give no right.
  virtual bool GroupRight(const QString &column) = 0;
  // When an administrator asked this session to end: tells the user, clears his marks, asks the
  // application to end and returns true.
  virtual bool CheckForcedLogout() = 0;
};

} // namespace dz
