// The table dataset: a cursor over one stored table with the original engine's behaviour
// (states, events with veto, named indexes, ranges, filters, locate, bookmarks, master/detail,
// record locks). Rows are fetched in pages keyed by the active index, never the whole table.
// The table class of the program extends it through the protected do… hooks.
#pragma once

#include "platform/db_catalog.h"
#include "platform/db_database.h"
#include "platform/db_field.h"
#include "platform/db_filter.h"

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace dz {

enum class DatasetState { Inactive, Browse, Edit, Insert, SetKey, CalcFields, Filter };

struct LocateOptions {
  bool caseInsensitive = false;
  bool partialKey = false;
};

enum class DatasetEvent {
  Opened, // the dataset opened; fields may have changed
  Closed,
  RecordChanged, // another row became current
  DataChanged,   // the rows of the view changed (refresh, filter, range, post, delete)
  StateChanged,  // browse/edit/insert …
  FieldChanged,  // a field of the current record was set
};

// Windows and grids watch a dataset through this; silenced by disableControls().
class DatasetObserver {
public:
  virtual ~DatasetObserver() = default;
  virtual void datasetEvent(class Dataset &ds, DatasetEvent event, Field *field) = 0;
};

class Dataset {
public:
  explicit Dataset(Database *db = nullptr);
  virtual ~Dataset();
  // Whether any dataset of the run is open on the database of that folder (compared exactly, as
  // the connections name their folders).
  static bool AnyOpenInFolder(const QString &folder);
  Dataset(const Dataset &) = delete;
  Dataset &operator=(const Dataset &) = delete;

  // ---- settings
  void setName(const QString &n) { name_ = n; } // component name for messages
  const QString &name() const { return name_; }
  void setDatabase(Database *db);
  Database *database() const { return db_; }
  void setTableName(const QString &t);
  const QString &tableName() const { return tableName_; }
  // Empty: the primary index (or, without one, the order of insertion).
  void setIndexName(const QString &name);
  const QString &indexName() const { return indexName_; }
  QStringList indexNames() const; // stored names; the primary index as ""
  const IndexDef *currentIndex() const;
  const TableDef &tableDef() const { return def_; }
  // The open table as its statements name it: schema and quoted name.
  const QString &schemaTable() const { return schemaTable_; }
  // Inside the caller's transaction, posts write without a savepoint of their own. For a run that
  // takes its whole transaction back when a post fails after its row was written: a statement that
  // fails leaves nothing by itself, and the savepoint's journal of every touched page is spared.
  void setPostsInCallerTransaction(bool on) { postsInCallerTransaction_ = on; }
  bool postsInCallerTransaction() const { return postsInCallerTransaction_; }
  // A statement of the dataset's connection, prepared once while the dataset stays open and handed
  // out reset, for a check a module runs on every post. Reset it once read.
  Statement &preparedStatement(const QString &sql) { return cached(sql); }
  void setReadOnly(bool r) { readOnly_ = r; }
  bool readOnly() const { return readOnly_; }
  void setExclusive(bool e) { exclusive_ = e; }
  bool exclusive() const { return exclusive_; }

  // ---- fields
  // Declares a stored field's metadata before the dataset opens; kept across opens.
  Field &declareField(const QString &name);
  Field &addCalculatedField(const QString &name, FieldType type, int size = 0);
  Field &addLookupField(const QString &name, FieldType type, int size, const LookupSpec &spec);
  void removeField(const QString &name); // a calculated or lookup field
  int fieldCount() const { return static_cast<int>(fields_.size()); }
  Field &field(int i) const { return *fields_[i]; }
  Field *findField(const QString &name) const;      // Polish case folding
  Field &fieldByName(const QString &name) const;    // raises FieldMissing
  QVariant fieldValues(const QString &names) const; // "A;B": one value or a QVariantList

  // ---- opening
  void open();
  void close();
  bool isOpen() const { return state_ != DatasetState::Inactive; }
  void setActive(bool a) { a ? open() : close(); }
  DatasetState state() const { return state_; }

  // ---- navigation
  void first();
  void last();
  void next();
  void prior();
  int moveBy(int distance);
  bool bof() const { return bof_; }
  bool eof() const { return eof_; }
  bool isEmpty() const;
  int recNo(); // 1-based; 0 when empty
  // From a calculated-fields handler: the calculated field takes this row's recNo() when its value
  // is first asked for, so a row nobody reads the number of is never counted. A field of another
  // kind is set at once.
  void deferRecNo(Field &f);
  void setRecNo(int n);
  int recordCount(); // rows of the view (filter, range, master link, record filter)

  // ---- rows beside the current one and a budgeted count (platform/db_dataset_rows.cpp)
  // Visits up to `count` rows after (forward) or before the current row, nearest first, without
  // moving the cursor, firing events or taking locks; with `fromCurrent` the current row of the
  // view comes first. While `visit` runs, the fields read the visited row, its calculated and
  // lookup fields computed for it (recNo() is 0 there). Returns the number of rows visited.
  int visitRowsBeside(bool forward, int count, const std::function<void(qint64 rowid)> &visit,
                      bool fromCurrent = false);
  // The rows of the view and the number of rows before the current one, when the engine counts
  // them within budgetMs milliseconds; false when the budget ran out (a negative one at once) or a
  // record filter would have to see every row.
  struct ViewPosition {
    int count = 0;
    int position = 0;
  };
  bool countWithin(int budgetMs, ViewPosition &out);
  // The stored rows of the view in SQL, for aggregates over it: the qualified table and the
  // condition (filter text, range, master link, the table class's own condition). `complete` is
  // false while a record filter acts, which SQL does not see.
  struct ViewSql {
    QString table;
    SqlFragment where;
    bool complete = true;
    QString order; // the view's order as ORDER BY terms over the table's columns
  };
  ViewSql viewSql() const;

  // ---- bookmarks
  QByteArray bookmark() const;
  void gotoBookmark(const QByteArray &b); // raises RecordDeleted when the row is gone
  bool bookmarkValid(const QByteArray &b);
  qint64 currentRowId() const;

  // ---- editing
  void insert();
  void append();
  void edit();
  void post();
  void cancel();
  void remove(); // the engine's Delete
  bool modified() const { return modified_; }
  void checkBrowseMode(); // posts or cancels a pending change
  // The edited row's changed columns with their stored values, and the same set again on another
  // edited row without the fields' handlers: for new rows that take the same values each time.
  using StoredValues = std::vector<std::pair<int, QVariant>>;
  StoredValues changedValues() const;
  void setChangedValues(const StoredValues &values);

  // ---- ranges on the active index; an empty list leaves that end open
  void setRange(const QVariantList &start, const QVariantList &end);
  void cancelRange();
  bool hasRange() const { return rangeSet_; }

  // ---- filters
  void setFilter(const QString &text);
  const QString &filter() const { return filterText_; }
  void setFiltered(bool on);
  bool filtered() const { return filtered_; }
  void setFilterOptions(const FilterOptions &o);
  const FilterOptions &filterOptions() const { return filterOptions_; }
  // Acts while filtered() is on, on every row, after the filter text.
  std::function<bool(Dataset &)> onFilterRecord;

  // ---- master/detail: detail fields ("A;B") equal the master's fields of its current row
  void setMasterSource(Dataset *master, const QString &masterFields, const QString &detailFields);
  Dataset *masterSource() const { return master_; }
  const QString &masterFields() const { return masterFields_; }
  const QString &detailFields() const { return detailFields_; }

  // ---- search
  bool locate(const QString &fields, const QVariantList &values, LocateOptions options = {});
  bool locate(const QString &field, const QVariant &value, LocateOptions options = {}) {
    return locate(field, QVariantList{value}, options);
  }
  // The result field(s) of the first matching row, null when none; the position stays.
  QVariant lookup(const QString &keyFields, const QVariantList &values, const QString &resultFields);
  bool findKey(const QVariantList &values); // exact, on the active index's leading fields
  void findNearest(const QVariantList &values);
  void setKey(); // state SetKey: field writes fill the search key
  bool gotoKey();
  void gotoNearest();

  // ---- rows still being written into the table
  // `rowsPending` says whether more rows may come, `completeRows` writes them all. Asked before
  // the view is read to its end: a forward read that meets the end, the last rows, a count,
  // locate and lookup, the view's SQL. The rows visited beside the current one and a budgeted
  // count take the rows as they stand (the owner refreshes once the rest are in).
  std::function<bool()> rowsPending;
  std::function<void()> completeRows;
  // For a walk of the whole view through visitRowsBeside: the pending rows written first.
  void completePendingRows() const;

  // ---- refresh: re-read the view, keeping the current row when it still exists
  void refresh();

  // ---- controls
  void disableControls();
  void enableControls();
  bool controlsDisabled() const { return disableCount_ > 0; }
  void addObserver(DatasetObserver *o);
  void removeObserver(DatasetObserver *o);

  // A second cursor: the same database, table, index, filter, range, record filter and link.
  void copySettingsFrom(const Dataset &other);

  // For bulk copies of many rows: the stored form of a data field of the row being edited or
  // inserted (null outside those states), and setting it from a stored form without the checks,
  // field events and notifications of setValue.
  const QVariant &editStorage(const Field &f) const;
  void setEditStorage(Field &f, QVariant stored);

  // A table of the common folder seen through a firm folder's connection (the schema "bin"), so its
  // changes commit with the firm's in one transaction and every read of that connection sees them.
  // The dataset opens such a table only when allowed. The common folder's lock file is not this
  // connection's, so such an open takes no table entry there; the transaction guards the writes.
  void setCommonSchemaAllowed(bool on) { commonSchemaAllowed_ = on; }
  bool commonSchemaAllowed() const { return commonSchemaAllowed_; }

  // ---- events: the data module's handlers; a Before-handler vetoes by throwing dz::Abort
  std::function<void(Dataset &)> beforeOpen, afterOpen, beforeClose, afterClose, beforeInsert, afterInsert,
      beforeEdit, afterEdit, beforePost, afterPost, beforeCancel, afterCancel, beforeDelete, afterDelete,
      beforeScroll, afterScroll, onNewRecord, onCalcFields;
  bool autoCalcFields = true;

  // Field access used by Field; not for callers.
  QVariant fieldValue(const Field &f) const;
  void setFieldValue(Field &f, const QVariant &v);

protected:
  // Each default calls the matching handler above ("the inherited step").
  virtual void doBeforeOpen();
  virtual void doAfterOpen();
  virtual void doBeforeClose();
  virtual void doAfterClose();
  virtual void doBeforeInsert();
  virtual void doAfterInsert();
  virtual void doBeforeEdit();
  virtual void doAfterEdit();
  virtual void doBeforePost();
  virtual void doAfterPost();
  virtual void doBeforeCancel();
  virtual void doAfterCancel();
  virtual void doBeforeDelete();
  virtual void doAfterDelete();
  virtual void doBeforeScroll();
  virtual void doAfterScroll();
  virtual void doOnNewRecord();
  virtual void doOnCalcFields();
  virtual bool doFilterRecord();
  // Inside the transaction of a post (after the row was written; rowid is the row's) and of a
  // delete (after the row was removed), before the commit: work that must commit or roll back
  // together with the row. A throw rolls everything back and leaves the dataset as it was.
  virtual void doWithinPost(qint64 rowid) { (void)rowid; }
  virtual void doWithinDelete(qint64 rowid) { (void)rowid; }
  // Whether calculated fields are computed for each row that becomes current.
  virtual bool calcFieldsWanted() const { return autoCalcFields; }
  // Whether doFilterRecord must be asked about each row (filtered and a record filter present).
  virtual bool hasRecordFilter() const { return filtered_ && bool(onFilterRecord); }
  // A bulk of inserts: each post writes its row and runs its work but leaves the view where it
  // stood (no fetch around the new row, no observers, no calculated fields); the caller refreshes
  // once at the end.
  bool postInPlace_ = false;
  bool postsInCallerTransaction_ = false;

  // An extra condition in SQL over the table's columns (for the table class's own views);
  // params in storage form.
  void setExtraCondition(const SqlFragment &cond);
  // The table class's own view condition that acts, like the filter text, only while filtered;
  // asked whenever the view's SQL is built (open, filter, range, refresh). A second cursor made by
  // copySettingsFrom carries the other's condition as it stands.
  virtual SqlFragment filteredCondition() const { return filteredCondition_; }
  void notifyObservers(DatasetEvent ev, Field *f = nullptr);

private:
  QVariantList takeSetKeyValues();
  struct Cell {
    enum Type : uint8_t { Null, Int, Real, Text, Blob } type = Null;
    union {
      qint64 i;
      double d;
      struct {
        quint32 off, len;
      } s;
    };
    Cell() : i(0) {}
  };
  struct Page {
    int ncols = 0;
    std::vector<qint64> rowids;
    std::vector<Cell> cells;
    std::string arena; // the bytes of the text and blob cells, one after another
    int size() const { return static_cast<int>(rowids.size()); }
  };
  struct OrderKey {
    QString expr; // SQL term with collation
    int column;   // data column, -1 for the row id
    bool desc;
  };
  struct RowRef {
    const Page *page;
    int row;
  };

  void requireOpen() const;
  void requireBrowse();
  void buildFields();
  void buildOrder();
  void buildWhere();
  QString selectList() const;
  QVariant cellStorage(const Page &p, int row, int col) const;
  QVariantList keyOf(const Page &p, int row) const;
  SqlFragment keyCondition(const QVariantList &key, qint64 rowid, bool forward, bool inclusive,
                           int prefixLen = -1) const;
  // One page of the view in either direction, starting after (or at) a key condition.
  std::shared_ptr<Page> fetch(bool forward, const SqlFragment *from, int limit,
                              const SqlFragment *extra = nullptr, const QVariant *leadValue = nullptr);
  Statement &cached(const QString &sql);
  void readRows(Statement &st, Page &page, int limit);
  static void reversePage(Page &p);
  bool accept(const Page &p, int row);
  void resetWindow();
  void positionAt(const QVariantList &key, qint64 rowid, bool inclusive);
  bool positionOnFirstMatch(const SqlFragment &cond);
  bool fetchForward();
  bool fetchBackward();
  void activate();
  void releaseLock();
  void reloadCurrentForEdit();
  void detailRefresh();
  void masterChanged();
  void viewChanged();
  int countRows(const SqlFragment *before);
  // One budgeted COUNT(*) of the view with an extra condition; -1 when the budget ran out.
  int countBudgeted(const SqlFragment *extra, qint64 deadlineMs);
  RowRef current() const;
  bool hasCurrent() const;
  QVariant readDataField(const Field &f) const;
  QVariant computeLookup(const Field &f) const;
  SqlFragment matchCondition(const QStringList &fields, const QVariantList &values, LocateOptions o) const;

  Database *db_ = nullptr;
  QString name_;
  QString tableName_;
  QString indexName_;
  bool readOnly_ = false;
  bool commonSchemaAllowed_ = false;
  bool exclusive_ = false;
  bool tableLocked_ = false;
  TableDef def_;
  QString schemaTable_; // qualified, quoted table name for SQL
  std::vector<std::unique_ptr<Field>> fields_;
  std::vector<Field *> dataFields_;

  DatasetState state_ = DatasetState::Inactive;
  std::vector<OrderKey> order_;
  SqlFragment where_;

  // window of fetched rows, in view order
  std::deque<std::shared_ptr<Page>> pages_;
  int pi_ = 0, ri_ = 0;
  bool atStart_ = false, atEnd_ = false;
  bool bof_ = true, eof_ = true;
  int recStart_ = 0; // record number of the window's first row, 0 unknown
  int count_ = -1;
  int windowCount() const; // the view's rows when the window holds them all, else -1
  int pageSize_ = 64;
  size_t arenaPerRow_ = 64; // text bytes a row took in the last page read: the next page's room

  // current record overlays
  std::vector<QVariant> editBuf_; // storage form per data column
  bool modified_ = false;
  qint64 editRowId_ = -1;
  qint64 lockedRowId_ = -1;
  QVariantList savedKey_;
  qint64 savedRowId_ = -1;
  // Per field index (calculated and lookup); a deferred row number holds a marker until read.
  mutable std::vector<QVariant> calcValues_;
  // False while every calculated value is known to be empty (cleared for an edited row and not set
  // since): the clearing for each changed field is then skipped.
  mutable bool calcValuesHeld_ = true;
  // The calculated fields among fields_, found again after any change of the fields.
  const std::vector<Field *> &calculatedFields() const;
  mutable std::vector<Field *> calculated_;
  mutable bool calculatedKnown_ = false;
  mutable std::vector<char> lookupDone_;
  // Whether any lookup value is kept in lookupDone_ since it was last cleared by forgetLookups.
  mutable bool lookupsKept_ = false;
  void forgetLookups();
  mutable std::vector<QVariant> lookupValues_;
  const Page *filterPage_ = nullptr; // row under the record filter
  int filterRow_ = 0;
  std::vector<QVariant> keyBuf_;
  bool keyBufWanted_ = false;
  bool visiting_ = false;      // visitRowsBeside is showing a row beside the current one
  bool readingBeside_ = false; // visitRowsBeside is fetching: pending rows are not waited for

  // range
  bool rangeSet_ = false;
  QVariantList rangeStart_, rangeEnd_;
  // filter
  QString filterText_;
  bool filtered_ = false;
  FilterOptions filterOptions_;
  SqlFragment extra_;
  SqlFragment filteredCondition_;
  // master/detail
  Dataset *master_ = nullptr;
  QString masterFields_, detailFields_;
  std::vector<Dataset *> details_;
  QHash<QString, std::shared_ptr<Statement>> stmts_;
  // The fields found by each name asked for (the first of the name, as findField finds it).
  mutable QHash<QString, Field *> foundByName_;
  // The inserts made so far, each with the data fields it fills; made again at each open.
  struct MadeInsert {
    std::vector<char> filled;
    std::shared_ptr<Statement> statement;
  };
  std::vector<MadeInsert> inserts_;
  std::vector<char> insertMask_;
  std::vector<char> changed_;
  // controls
  int disableCount_ = 0;
  bool pendingNotify_ = false;
  bool pendingDetails_ = false;
  std::vector<DatasetObserver *> observers_;
};

// The dataset's controls stay still for the guard's scope (a walk over its rows), also when a
// step fails.
class ControlsDisabled {
public:
  explicit ControlsDisabled(Dataset &ds) : ds_(ds) { ds_.disableControls(); }
  ~ControlsDisabled() { ds_.enableControls(); }
  ControlsDisabled(const ControlsDisabled &) = delete;
  ControlsDisabled &operator=(const ControlsDisabled &) = delete;

private:
  Dataset &ds_;
};

} // namespace dz
