// The rights data module: the user groups (RIGHTS.DB) with their window and supervision flags and
// their data-access level, and per group the rights on the tables of the main registers
// (TBRIGHTS.DB). The module keeps the group "Administratorzy" in existence and unchangeable, keeps
// every group's table rights complete, derives a group's rights from its data-access level, and
// hands a table the rights of the logged-on user's group.
//
// T_RDM is the generic module shared with the other programs of the group structure; TRDM adds this
// program's columns and rules. One TRDM lives for the run as the global RDM, created before the
// central data module; tests make their own.
#pragma once

#include "data/data_module.h"
#include "foundation/ztable.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace dz {

// The data-access levels of a group ("PRZELEWY").
enum DataAccessLevel : int {
  AccessCorrect = 0, // "Korygowanie"
  AccessEnter = 1,   // "Wprowadzanie"
  AccessBrowse = 2,  // "Przeglądanie"
  AccessNone = 3,    // "Brak praw"
};
QStringList DataAccessLevelTexts();

// The name of the group that always exists and cannot be changed.
QString AdministratorsGroupName();
// The rights filter that hides every row.
QString HideAllRowsFilter();

// The rights of one table as a group holds them (one TBRIGHTS.DB row).
struct TableRights {
  bool canInsert = true, canEdit = true, canDelete = true, canEditOthers = true, canDeleteOthers = true;
  QString filter;
  bool operator==(const TableRights &) const = default;
};

class T_RDM : public DataModule {
public:
  T_RDM();
  ~T_RDM() override;

  ZTable RightsT;   // RIGHTS.DB "GRUPY UŻYTKOWNIKÓW"
  ZTable TbRightsT; // TBRIGHTS.DB "PRAWA DOSTĘPU DO TABEL", the rows of RightsT's current group
  // While set, a TBRIGHTS.DB row cannot be inserted (they are made only by CompleteTableRights).
  bool InsertLocked = false;
  // USERS.DB as the central data module holds it: CheckRightsTable moves it to the logged-on user.
  // Without it the user's group is read from the stored table directly.
  ZTable *UserTable = nullptr;

  // ---- virtual operations
  // Brings the structure of the module's tables up to date before they open.
  virtual void UpgradeTables(ZTable &table);
  // Adds the missing TBRIGHTS.DB rows of a group; without an argument, of the current group.
  virtual void CompleteTableRights(int groupId);
  void CompleteTableRights();
  // Derives the current group's window and supervision flags from its settings.
  virtual void DeriveGroupRights();

  // ---- rights of tables
  // Loads the logged-on user's group rights on the table into its rights flags and RightsFilter.
  // A missing user, group or rights row leaves the table full rights.
  void CheckRightsTable(ZTable &table);
  // The rights the group holds on the table of that out-name; nullopt when it has no row.
  std::optional<TableRights> GroupTableRights(int groupId, const QString &outName);
  // The group ("@IRights") of the user; nullopt when the user or his group is missing.
  std::optional<int> GroupOfUser(int userNo);
  // The row condition the user's group puts on the table of that out-name; empty (the whole table)
  // when the user, his group or its rights row is missing.
  QString UserTableFilter(int userNo, const QString &outName);
  // "@I" of the group "Administratorzy"; 0 when there is none.
  int AdministratorsGroupId();
  // Completes the table rights of every group.
  void CompleteAllGroups();
  // Puts the current TBRIGHTS.DB row into edit and gives it every right (or none) at once.
  void SetLowLevel(bool checked);

protected:
  // The new group's defaults (after its "@I" was given).
  virtual void NewGroupRecord();
  // Binds the change events of the group's fields after every open.
  virtual void BindGroupFields();
  // Installs the handlers of both tables; the derived module chains its own afterwards.
  void InstallHandlers();
  // Whether the current group of RightsT is "Administratorzy".
  bool CurrentGroupIsAdministrators() const;
  // Deletes every TBRIGHTS.DB row of the group (by its "@I", whatever the detail view shows).
  void DeleteGroupTableRights(int groupId);
  // Whether the group has a row for the table out-name.
  bool HasTableRightsRow(int groupId, const QString &outName);
  // Inserts one TBRIGHTS.DB row through the table's own rules (InsertLocked lifted by the caller).
  void InsertTableRightsRow(int groupId, const QString &outName);
  // The TBRIGHTS.DB row of (group, out-name) in a cursor of its own; nullptr when none.
  ZTable *LocateTableRightsRow(int groupId, const QString &outName);
  // The working cursor over TBRIGHTS.DB, with the same rules as TbRightsT, for rows of a group that
  // the detail view does not show (a group being inserted).
  ZTable TbRightsWork;
  // The rules of TBRIGHTS.DB rows, installed on both cursors.
  void InstallTableRightsRules(ZTable &t);
  // Shows TbRightsT's rows afresh after the working cursor changed them.
  void RefreshTableRightsView();

private:
  void RightsTAfterOpen();
  void RightsTBeforeEdit();
  void RightsTBeforeDelete();
  void RightsTBeforeCancel();
  void TbRightsTBeforeInsert();
  void TbRightsTBeforeEdit();
  void TbRightsTBeforeDelete();

  int deletedGroup_ = 0; // the group whose delete is under way
};

class TRDM : public T_RDM {
public:
  TRDM();

  // The out-names of the tables that carry rights.
  static const QStringList &RightsTableNames();
  static bool IsRightsTable(const QString &outName);

  using T_RDM::CompleteTableRights;
  void CompleteTableRights(int groupId) override;
  void DeriveGroupRights() override;
  void UpgradeTables(ZTable &table) override;
  // Rewrites the rights of the table from the window flag and the group's data-access level.
  void ApplyMainWindowRight(bool flag, const QString &outName);

  // Adds the columns a table's structure lacks; the program entry gives the central data module's
  // upgrade here. Unset, the module's tables are left as they are.
  std::function<void(ZTable &)> AddMissingColumns;

protected:
  void NewGroupRecord() override;
  void BindGroupFields() override;

private:
  void NewGroupDefaults();
  void TbRightsTBeforePost(ZTable &t);
};

// The run's rights data module; created by the program entry before the central data module.
extern TRDM *RDM;

} // namespace dz
