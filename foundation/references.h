// References between tables and the use counts of referenced rows. A detail table registers its
// referring columns (ZTable::AddReference); every post and delete of a detail row then moves the
// "@UC" counts of the master rows it refers to inside the row's own transaction. The same
// registrations, gathered across the common folder and the firm folders in ZConnectedTables, let
// the database verification set every count again from the rows themselves.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

namespace dz {

class ZTable;

struct ConnectedTableType {
  QString tableName; // file name of the master table
  bool bin = false;  // the table lies in the common folder
};

struct RelationType {
  QString detailTable;
  bool detailBin = false;
  QString detailField;
  QString masterKeyField;
  int masterIndex = -1; // into Masters()
};

class ZConnectedTables {
public:
  using StartCallback = std::function<void(int totalSteps)>;
  // Told the table path and "Zerowanie powiązań relacyjnych" / "Odbudowa powiązań relacyjnych"
  // before each step; throwing from it (a break) ends the rebuild with the old counts kept.
  using StepCallback = std::function<void(const QString &path, const QString &caption)>;

  ZConnectedTables();
  ~ZConnectedTables();
  ZConnectedTables(const ZConnectedTables &) = delete;
  ZConnectedTables &operator=(const ZConnectedTables &) = delete;

  // A master is known by its file name and folder kind; the index of a known one is returned.
  int AddMaster(const QString &tableName, bool bin);
  int AddMaster(const ZTable &master);
  // A common (BIN) detail may not refer to a firm master: that registration raises.
  void AddRelation(const ZTable &detail, const QString &detailField, const QString &masterKeyField,
                   const ZTable &master);

  const std::vector<ConnectedTableType> &Masters() const { return masters_; }
  const std::vector<RelationType> &Relations() const { return relations_; }
  int BinMasterCount() const { return binMasters_; }
  int FirmMasterCount() const { return firmMasters_; }
  int BinRelationCount() const { return binRelations_; }
  int FirmRelationCount() const { return firmRelations_; }

  // The firm folders <MainDir>/Dane.<n> (n all digits, not 0) taken into account: all of them,
  // or only the current firm's (FirmNo).
  QStringList FirmFolders(bool allFirms) const;
  int CountFirmFolders(bool allFirms) const { return static_cast<int>(FirmFolders(allFirms).size()); }

  // The passes over one folder and over all folders. Each commits on its own unless it runs inside
  // RebuildAll, whose passes commit together at its end.
  void ZeroUseCounts(const QString &folder, bool bin);
  void ZeroAllUseCounts(bool allFirms);
  void RecountUseCounts(const QString &folder, bool bin);
  void RecountAllUseCounts(bool allFirms);

  // Zeroes and recounts every registered count in one transaction per database folder, all
  // committed at the end: a break or an error leaves every old count. Counts of common masters
  // always take the references from every firm folder, also when only the current firm is rebuilt.
  void RebuildAll(const StartCallback &start, const StepCallback &step, bool allFirms);

private:
  class Session;
  void Step(const QString &path, const QString &caption) const;
  void RecountRelation(const RelationType &rel, const QString &folder);
  // Runs a pass in RebuildAll's session, or in one of its own committed at its end.
  void InSession(const std::function<void()> &pass);

  std::vector<ConnectedTableType> masters_;
  std::vector<RelationType> relations_;
  int binMasters_ = 0, firmMasters_ = 0, binRelations_ = 0, firmRelations_ = 0;
  StepCallback step_;
  Session *session_ = nullptr;
};

// The registrations of the run: made by the first reference registration, freed by the main window.
ZConnectedTables *ConnectedTables();
ZConnectedTables &EnsureConnectedTables();
void FreeConnectedTables();

} // namespace dz
