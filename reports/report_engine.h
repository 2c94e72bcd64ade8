// The report engine behind the report window: it keeps a definition's stored query in step with the
// definition (BuildQuery), keeps the column lists, copies the rows the owner window shows into the
// working table (CreateWorkTable, PrepareData), runs the stored query over it (RunReport) and
// installs the built-in report sets. It holds the window's state besides its widgets and answers the
// definitions table's messages as its owner; the report window forwards them and shows the lists.
//
// The working table "Z<user>.DB" lives in the firm connection's private schema: it never enters
// the shared database file and never takes a lock. The stored query is text users may type: it
// runs as one read-only SELECT over the working table and the database's own tables, reads the
// tables that carry rights only through the user's rights condition and never shows a password
// verifier; the result is copied into a private table and shown by a read-only dataset.
#pragma once

#include "foundation/ztable.h"
#include "platform/db_sql_translate.h"
#include "reports/report_sets.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace dz {

class Database;
class Settings;
class T_RDM;
class TDM;

// What the engine needs of the window whose rows a report tabulates: a list window now, the query
// window later.
class ReportOwner {
public:
  virtual ~ReportOwner() = default;
  // The rows the owner shows (its filters, period, rights and highlighted-only mode).
  virtual Dataset &ReportDataset() = 0;
  // The owner's name: the table's file name for a list window ("NPrzelew.DB").
  virtual QString ReportOwnerName() const = 0;
  // 0 none, 6 the contractors' set, 8 the transfers' set.
  virtual int ReportSetNumber() const = 0;
  // Whether the owner shows its system columns (labels beginning with "@").
  virtual bool ShowSystemColumns() const = 0;
  // The owner's filter operation (it recomposes the owner's filter from its parts).
  virtual void ApplyFilter() = 0;
  // The description of the owner's selection that a printout's {FILTR} shows.
  virtual QString ReportFilterText() const { return {}; }
};

// One item of a column list: its text and, once the engine has filled the list, the working
// table's field it stands for ("Lp." has none).
struct ReportColumnItem {
  QString text;
  Field *field = nullptr;
};

class ReportEngine : public TableOwner {
public:
  // The definitions table is the central data module's ZestawT. Rights: the user's group rights
  // come from `rights` (none: the tables' rights are not restricted).
  ReportEngine(TDM &dm, Settings &settings, T_RDM *rights = nullptr);
  ~ReportEngine() override;
  ReportEngine(const ReportEngine &) = delete;
  ReportEngine &operator=(const ReportEngine &) = delete;

  // The user's rights filter of a table by its out-name ("PRZELEWY"); set from `rights` by the
  // constructor. Empty: every row.
  std::function<QString(const QString &outName)> RightsFilterOf;

  // ---- binding
  void SetOwner(ReportOwner *owner);
  ReportOwner *Owner() const { return owner_; }
  ZTable &Definitions() const { return definitions_; }
  // The definitions table's window condition for the owner ("([OwnerTableName]='NPrzelew')").
  QString WindowCondition() const;

  // ---- the query
  enum class BuildMode { Full, AvailableRefresh, ActiveOrder };
  void BuildQuery(BuildMode mode);

  // ---- the column lists
  const std::vector<ReportColumnItem> &Available() const { return available_; }
  QStringList AvailableTexts() const;
  QStringList &Active() { return active_; }
  bool ListsFilled() const { return listsFilled_; }
  // Stores both lists in the current definition (after every list edit and before every post);
  // a changed active list rebuilds the query in its order.
  void StoreColumnLists();
  // Reloads both lists from the current definition when it is another than the last one (names only).
  void RowChanged();

  // ---- the working table and the run
  QString WorkTableName() const; // "Z<user>.DB"
  Database &FirmDatabase() const;
  // Full variant without an id: every owner field; reduced for the current definition.
  void CreateWorkTable(std::optional<int> reportId = std::nullopt);
  Dataset &WorkTable() { return work_; }
  // Opens the working table (made in the full variant when missing or left reduced by a run) with
  // the owner's labels and
  // text handlers: the condition dialog queries it.
  void OpenWorkTable();
  // Fills the working table for the current definition from the owner's rows. A Break ends it with
  // the silent abort and an empty full working table; the owner's row, controls and filter text
  // come back on every exit.
  void PrepareData();
  // Prepares the data and opens the result of the current definition. Failures raise "Nie można
  // przygotować tego zestawienia:   \r(" + message + ")"; a Break passes as the silent abort.
  Dataset &RunReport();
  Dataset *Result() const { return result_.get(); }
  void CloseResult();

  // ---- the rules of the definitions table (the messages of ZestawT)
  void TableMessage(ZTable &table, int message, std::intptr_t wParam, std::intptr_t lParam) override;
  // Before a post: the section field names, the owner's name and the column lists.
  void CompleteBeforePost();
  // A new row: the chosen template (when the owner has a set) and the full rebuild.
  void NewRecord();

  // ---- built-in report sets
  void BuildTemplates();
  const std::vector<TZestawienie> &Templates(int setNumber) const;
  // The insert menu of the owner's set: the template names, "-" and "Inne"; empty without a set.
  QStringList BuildInsertMenu() const;
  QStringList InsertMenu() const { return insertMenu_; }
  // An entry of the insert menu: sets the template for the next new row and inserts one.
  void ChooseInsertEntry(const QString &caption);
  int TemplateIndex() const { return templateIndex_; }
  void InstallReportSet(const QString &ownerName);
  // At the window's show: installs the owner's set unless "Zestaw"/owner name in program.ini says it
  // was installed.
  void InstallReportSetIfDue();

private:
  struct ReportQueryParts;
  QString Text(const QString &fieldName) const;
  bool Flag(const QString &fieldName) const;
  bool HasRow8() const;
  QStringList RowValues() const; // "Wiersz 1" … "Wiersz 9" (8 and 9 where the table has them)
  QStringList SectionValues() const;
  QStringList OrderValues() const;
  bool RowGrouped() const;
  void LabelWorkTable();
  Field *WorkFieldByLabel(const QString &label) const;
  QStringList OwnerLabels() const;
  void ApplyTemplate(const TZestawienie &t, bool forInstall);
  // Copies the result of the query into the private result table, with the row number first when
  // asked and the query has no such column; returns whether it numbered the rows.
  bool FillResult(const QString &text, bool readOnlyRow, bool rowNumbers);
  QString RightsSubquery(const TableRef &ref) const;

  TDM &dm_;
  Settings &settings_;
  T_RDM *rights_;
  ZTable &definitions_;
  ReportOwner *owner_ = nullptr;
  Dataset work_;
  std::unique_ptr<Dataset> result_;
  std::vector<ReportColumnItem> available_;
  QStringList active_;
  bool listsFilled_ = false;
  // The working table holds only the last run's fields (the reduced variant).
  bool workReduced_ = false;
  int rememberedId_ = 0;
  int templateIndex_ = 0;
  std::vector<TZestawienie> set8_, set6_;
  QStringList insertMenu_;
};

// What a user's statement reads of a table: the table itself, or the rows the user's rights let
// through as a subquery (tables that carry rights, by the catalogue's out-name).
QString RightsReadSubquery(Database &db, const TableRef &ref,
                           const std::function<QString(const QString &outName)> &rightsFilterOf);
// A user's statement reads every column but the users' password verifier, which reads as null.
ReadAccess HidePasswordVerifier(const QString &schema, const QString &table, const QString &column);

// The error text of a failed run: "Nie można przygotować tego zestawienia:   \r(" + message + ")".
QString ReportRunFailureText(const QString &message);

} // namespace dz
