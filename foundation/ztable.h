// The table class of every stored table. ZTable is the table layer's dataset with the program's own
// work around each dataset event: where the table lies (the common BIN folder or the current
// firm's), opening with retries, the system columns, confirmations, per-table rights, silent modes,
// and one synchronous notification to the owning list window for every event, through which the
// window can veto the operation before it happens.
//
// The settings that the table descriptions set are public members. Their customary names begin
// with an underscore ("_Bin", "_OutTableName", "_BeforeDeleteConfirmation" …); C++ reserves such
// names, so here they lose the underscore: Bin, OutTableName(), BeforeDeleteConfirmation …
#pragma once

#include "platform/db_dataset.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace dz {

class ZTable;
class ZBuffer;

// One registered reference field of a detail table (foundation/references.cpp).
struct TRIItem {
  QString detailField;    // the referring column of this table
  QString masterKeyField; // the master's column it refers to, usually "@I"
  ZTable *master = nullptr;
  int remembered = 0; // the detail field's value when the current edit began; 0 at insert
};

// The messages a table sends to its owning window (and the numbers of the edit controls' key
// forwarding), always with word and long parameters 0 unless said otherwise. Data modules send
// their own numbers through NotifyTableWindow as well.
enum TableMessage : int {
  UM_KEYFORWARD = 0x401,
  UM_BEFOREPOST = 0x402,
  UM_AFTERPOST = 0x403,
  UM_BEFORECANCEL = 0x404,
  UM_AFTERCANCEL = 0x405,
  UM_BEFOREINSERT = 0x406,
  UM_AFTERINSERT = 0x407,
  UM_BEFOREEDIT = 0x408,
  UM_AFTEREDIT = 0x409,
  UM_BEFOREDELETE = 0x40A,
  UM_AFTERDELETE = 0x40B,
  UM_NEWRECORD = 0x40C,
  UM_AFTEROPEN = 0x40D,
  UM_BEFORECLOSE = 0x40E,
  UM_AFTERCLOSE = 0x40F,
  UM_BEFORESCROLL = 0x410,
  UM_AFTERSCROLL = 0x411,
  UM_DISABLELIST = 0x413,
  UM_ENABLELIST = 0x414,
  UM_DELETEDHIGHLIGHTED = 0x417,
  UM_HIGHLIGHTSQL = 0x42B,
  UM_HIGHLIGHTCHANGED = 0x434,
};

// The owning list window as the table sees it. The call is synchronous and runs inside the table
// operation; the window vetoes the operation by setting table.AbortRequested (it does so only for
// the messages sent before an operation: 0x402, 0x404, 0x406, 0x408, 0x40A, 0x410).
class TableOwner {
public:
  virtual ~TableOwner() = default;
  virtual void TableMessage(ZTable &table, int message, std::intptr_t wParam, std::intptr_t lParam) = 0;
};

// Clears the table's AbortRequested, hands the message to the window and, when the window set
// AbortRequested, ends the running operation with the silent abort (dz::Abort). Nothing happens
// without a window.
void NotifyTableWindow(ZTable &table, TableOwner *window, int message, std::intptr_t wParam = 0,
                       std::intptr_t lParam = 0);

// The two runs of the table layer. The converter's has no user, no owner windows and no
// relations; a new row there leaves "@F6" as it is and draws its "@I" in ten tries, only "Lp" is
// added to the fields, and a table that fails to open is named by its folder and name.
enum class TableProfile { Program, Converter };

class ZTable : public Dataset {
public:
  static constexpr int kMaxDisableDepth = 20;
  static constexpr int kMaxFilterDepth = 20;
  static constexpr int kOpenTries = 10;

  explicit ZTable(Database *db = nullptr);
  ~ZTable() override;

  // ---- settings of the table descriptions
  bool AfterScrollWithRefresh = false;          // _AfterScrollWithRefresh
  bool RefreshEnabled = true;                   // _RefreshEnabled: refresh before every edit and delete
  bool BeforeCancelConfirmation = false;        // _BeforeCancelConfirmation
  bool BeforeEditConfirmation = false;          // _BeforeEditConfirmation
  bool BeforeDeleteConfirmation = true;         // _BeforeDeleteConfirmation: asked by the owning window
  bool BeforePostConfirmation = false;          // _BeforePostConfirmation
  bool Bin = false;                             // _Bin: the table lies in <MainDir>/BIN, else in FirmDir
  TableProfile Profile = TableProfile::Program; // set by the data module that creates the table
  // _OutTableName: the name the user sees in every message; stored in Polish upper case and copied
  // to RightsTableName. Empty until set; the first open gives it the table's file name.
  const QString &OutTableName() const { return outTableName_; }
  void SetOutTableName(const QString &name);
  const QString &RightsTableName() const { return rightsTableName_; }

  // ---- what windows, data modules and the rights set
  TableOwner *OwnerWindow = nullptr; // the owning list window; cleared when it closes
  bool AbortRequested = false;       // set by the window to veto; cleared before every message
  bool PastePending = false;         // the next new record takes the copy buffer's values
  bool CanInsert = true, CanDelete = true, CanEdit = true, CanDeleteOthers = true, CanEditOthers = true;
  // On while the owning window is the active one; the rights above apply only then (or while a
  // RightsHold keeps them).
  bool RightsActive = false;
  QString PropertyFilter;  // set by the list window
  QString RightsFilter;    // from the user's table rights
  QString BaseFilter;      // the table's own filter, applied at every open
  QString WindowCondition; // a window's own condition on its rows (the report window's owner)
  bool HighlightedOnly = false;
  bool FolderFixed = false; // the folder (database) was set by hand: placement leaves it alone

  // Work of the data module inside the transaction of a post, after the row was written and before
  // the commit; not for silent posts. A throw rolls the row back with it.
  std::function<void(ZTable &, qint64 rowid)> WithinPost;
  // Likewise inside the transaction of a delete, after the row was removed; not for silent
  // deletes. A throw brings the row back with everything done within.
  std::function<void(ZTable &, qint64 rowid)> WithinDelete;

  // ---- record identifiers (foundation/record_ids.cpp)
  // Where "@I" of a new row comes from; the data modules set it from their table declarations.
  enum class IdDrawing {
    ByColumnType, // an auto-increment "@I" from the engine, an integer one from <NAME>.INC
    CounterFile,  // always from <NAME>.INC
    ByCaller,     // the data module gives it (the lowest free number of users and firms)
  };
  IdDrawing NewIdSource = IdDrawing::ByColumnType;
  // The greatest "@I" found when a number was last drawn from the counter file.
  int MaxId() const { return MaxI; }

  // ---- references and use counts (foundation/references.cpp)
  // On the detail table: the detail field refers to the master's key field. The master needs
  // "@UC"; a common table may not refer to a firm table. Both raise.
  void AddReference(const QString &detailField, const QString &masterKeyField, ZTable &master);
  const std::vector<TRIItem> &References() const { return references_; } // newest first
  void FreeReferences();
  // The window names of the tables that refer to this one.
  void AddUsageWindow(const QString &name);
  const QStringList &UsageWindows() const { return usageWindows_; }
  QString UsageWindowsText() const; // "- <name>" lines joined by CR LF

  // ---- the copy buffer of one record (foundation/zbuffer.cpp), made at the first open
  ZBuffer *Buffer() const { return buffer_.get(); }

  // Whether the rights flags apply now.
  bool RightsApply() const { return RightsActive || rightsHold_ > 0; }

  // Keeps the rights applying for a scope whatever happens to RightsActive meanwhile: a window's
  // own command holds them while a progress window has taken the focus from it. Holds only when
  // the rights applied when it was made.
  class RightsHold {
  public:
    explicit RightsHold(ZTable &t) : t_(t), held_(t.RightsApply()) { t_.rightsHold_ += held_ ? 1 : 0; }
    ~RightsHold() { t_.rightsHold_ -= held_ ? 1 : 0; }
    RightsHold(const RightsHold &) = delete;
    RightsHold &operator=(const RightsHold &) = delete;

  private:
    ZTable &t_;
    bool held_;
  };

  // ---- presence of the system columns, found on every open
  bool HasI() const { return hasI_; }
  bool IIsInteger() const { return iIsInteger_; }
  bool HasJ() const { return hasJ_; }
  bool HasF7() const { return hasF7_; }
  bool HasF7DataCzas() const { return hasF7DataCzas_; }
  bool HasF6() const { return hasF6_; }
  bool HasF6DataCzas() const { return hasF6DataCzas_; }
  bool HasP() const { return hasP_; }
  bool HasPS() const { return hasPS_; }
  bool HasUC() const { return hasUC_; }
  bool LpAdded() const { return lpField_ != nullptr; }
  bool DopiskiAdded() const { return dopiskiField_ != nullptr; }
  // Name of an ascending index on "@I" alone; "???" when there is none.
  const QString &IdIndexName() const { return idIndexName_; }
  // "@I" of the row that was current when the last insert began; 0 when none.
  int IdBeforeInsert() const { return idBeforeInsert_; }
  // "@I" of the current row; 0 when the table is empty, closed or has no "@I".
  int CurrentId() const;

  // ---- opening and placement
  // Places the table (unless FolderFixed) and opens it. Use EnsureOpen in windows and modules.
  void open();
  // The usual way to open: true when it opened the table now (or reopened it because its folder
  // changed), false when it was already open in the right folder. Failures raise
  // "Błąd otwarcia pliku: <folder>/<database file> (zbiór <table>)" CR LF and the engine's message.
  bool EnsureOpen();
  // The folder the table lies in now (its connection's folder), or the one placement gives.
  QString TableFolder() const;
  // The folder placement gives: <MainDir>/BIN with Bin, else FirmDir.
  QString PlacementFolder() const;
  // Gives the table its folder's connection (nothing when FolderFixed or while open).
  void SetTableFolder();

  // ---- silent modes
  bool Silent() const { return silent_; }
  bool SilentScroll() const { return silentScroll_; }
  bool SilentPost() const { return silentPost_; }
  bool SilentEdit() const { return silentEdit_; }
  bool CalcFieldsOn() const { return calcFieldsOn_; }
  // Silent, SilentEdit and SilentPost := on, CalcFieldsOn := !on. Switching silence off on an open,
  // browsing table fires exactly one after-scroll and refreshes keeping the position.
  void SetSilent(bool on);
  void SetSilentScroll(bool on) { silentScroll_ = on; }
  void SetSilentPost(bool on) { silentPost_ = on; }
  void SetSilentEdit(bool on) { silentEdit_ = on; }
  void SetCalcFieldsOn(bool on) { calcFieldsOn_ = on; }

  // ---- refresh and search
  void RefreshKeepPosition();
  void RefreshWithHourglass();
  bool RefreshAndLocate(const QString &keyFields, const QVariantList &values, LocateOptions options = {});
  QVariant RefreshAndLookup(const QString &keyFields, const QVariantList &values,
                            const QString &resultFields);

  // ---- detaching from the owning window (at most 20 levels)
  // mode 0: detach only; 1: keep the position; 2: keep it and push the filter text.
  void DisableLForm(int mode, const QString &filter = {});
  void EnableLForm(int mode);
  void DisableLFormOnly() { DisableLForm(0); }
  void DisableLFormKeepPos() { DisableLForm(1); }
  void DisableLFormFiltered(const QString &filter) { DisableLForm(2, filter); }
  void EnableLFormOnly() { EnableLForm(0); }
  void EnableLFormKeepPos() { EnableLForm(1); }
  void EnableLFormFiltered() { EnableLForm(2); }
  int DisableDepth() const { return disableDepth_; }

  // ---- bulk work
  // Deletes every row, last to first, each through the before-delete work (rights, use counts,
  // refusals), without the window's confirmation and detached from the window.
  void DeleteAllRecords();

  // ---- filter stack (foundation/ztable_filters.cpp)
  void SetFilter(const QString &text);
  void RestoreFilter();
  void SetBaseFilter(const QString &text, bool quiet);
  int FilterDepth() const { return filterDepth_; }
  // Pushes BaseFilter AND-ed with the rights condition (RightsFilter with its "[@I]<0" marker made to
  // fit the table). The rights condition itself always acts, outside the stack (ztable_rights.cpp).
  void ApplyRightsFilter();

  // ---- highlights of the current user and search (foundation/ztable_highlights.cpp)
  // Users 1..32 have a highlight (bit user-1 of "@P", character user of "@PS"); the operations
  // refuse other users. Every change writes only the user's own bit and character.
  enum HighlightMode : int { HighlightOn = 0, HighlightOff = 1, HighlightInvert = 2 };
  bool IsHighlighted() const; // false without "@P"
  void ToggleHighlight();     // the current row; UM_HIGHLIGHTCHANGED
  // All rows of the view, in one transaction under a progress run (a Break undoes the pass), then a
  // refresh and UM_HIGHLIGHTCHANGED.
  void HighlightAll();
  void UnhighlightAll();
  void InvertHighlights();
  void SetHighlightAll(int mode);      // the pass alone; a detail table goes through the next one
  void HighlightAllInDetail(int mode); // the detail rows of the master's current row
  // After three questions deletes the user's highlighted rows of the view in one transaction and
  // tells "OK. Usunięto <n> <pozycja>"; UM_DELETEDHIGHLIGHTED, UM_HIGHLIGHTCHANGED.
  void DeleteHighlighted();
  // Sets (on) or clears the user's highlight of stored rows given by row id, each by a keyed
  // statement, committing every `batch` rows. `step` follows each row; false stops the walk, the
  // rows done so far kept. Returns the rows walked; no refresh and no notification.
  struct RowHighlight {
    qint64 rowid = 0;
    bool on = false;
  };
  int SetRowsHighlight(const std::vector<RowHighlight> &rows, int batch,
                       const std::function<bool()> &step = {});
  // Moves to the first row whose text or memo field contains the text (Polish case folding); stays
  // when none does.
  bool FindContaining(const QString &fieldName, const QString &text);
  Dataset *HighlightCursor = nullptr; // the second cursor, only while UM_HIGHLIGHTSQL is sent

  // ---- guards: whatever leaves the scope, the table is re-attached, its silence and index back.
  class DisableGuard {
  public:
    DisableGuard(ZTable &t, int mode, const QString &filter = {}) : t_(t), mode_(mode) {
      t_.DisableLForm(mode, filter);
    }
    ~DisableGuard();
    DisableGuard(const DisableGuard &) = delete;
    DisableGuard &operator=(const DisableGuard &) = delete;

  private:
    ZTable &t_;
    int mode_;
  };
  // SetSilent(on) for the scope; the four flags it sets come back as they were. A `readOnly` scope
  // (one that writes nothing, a search) leaves silence without the refresh and the after-scroll.
  class SilentGuard {
  public:
    explicit SilentGuard(ZTable &t, bool on = true, bool readOnly = false);
    ~SilentGuard();
    SilentGuard(const SilentGuard &) = delete;
    SilentGuard &operator=(const SilentGuard &) = delete;

  private:
    ZTable &t_;
    bool silent_, edit_, post_, calc_;
    bool readOnly_;
  };
  // One finer flag for the scope.
  class FlagGuard {
  public:
    enum Flag { Scroll, Post, Edit, CalcFields };
    FlagGuard(ZTable &t, Flag flag, bool on);
    ~FlagGuard();
    FlagGuard(const FlagGuard &) = delete;
    FlagGuard &operator=(const FlagGuard &) = delete;

  private:
    ZTable &t_;
    Flag flag_;
    bool saved_;
  };
  // The index name for the scope (an empty name: the primary index), the former one back after.
  class IndexGuard {
  public:
    IndexGuard(ZTable &t, const QString &indexName);
    ~IndexGuard();
    IndexGuard(const IndexGuard &) = delete;
    IndexGuard &operator=(const IndexGuard &) = delete;

  private:
    ZTable &t_;
    QString saved_;
  };

  // Sends a message to the owning window, when there is one (NotifyTableWindow).
  void Notify(int message, std::intptr_t wParam = 0, std::intptr_t lParam = 0);

  // The open tables of the run, for the exception handler's table captions.
  static QString CaptionByFileName(const QString &path);

protected:
  void doBeforeOpen() override;
  void doAfterOpen() override;
  void doBeforeClose() override;
  void doAfterClose() override;
  void doBeforeInsert() override;
  void doAfterInsert() override;
  void doBeforeEdit() override;
  void doAfterEdit() override;
  void doBeforePost() override;
  void doAfterPost() override;
  void doBeforeCancel() override;
  void doAfterCancel() override;
  void doBeforeDelete() override;
  void doAfterDelete() override;
  void doBeforeScroll() override;
  void doAfterScroll() override;
  void doOnNewRecord() override;
  void doOnCalcFields() override;
  bool calcFieldsWanted() const override;
  // HighlightedOnly is a condition of the view's SQL, acting while filtered (ztable_highlights.cpp).
  SqlFragment filteredCondition() const override;
  void doWithinPost(qint64 rowid) override;   // own order and use counts with the row
  void doWithinDelete(qint64 rowid) override; // use counts released with the row

  // ---- record identifiers, own order, stamps' neighbours, references, remembered rows and the
  // copy buffer (foundation/ztable_records.cpp). Called at fixed points of the event work above.
  void ClearReferenceValues();   // before insert: remembered reference values := 0
  void NoteOwnOrderAtInsert();   // before insert, unless silent
  void ComputeMaxId();           // where a new number is drawn from the counter file
  void PasteBuffer();            // new record, when PastePending
  void AssignNewId();            // new record
  void NoteOwnOrderAtEdit();     // before edit, unless shifting
  void SaveReferenceValues();    // before edit (last step)
  void PlaceOwnOrder();          // before post, unless shifting
  void UpdateReferenceCounts();  // after post
  void ShiftOwnOrder();          // after post, when a row was placed or moved
  bool RowInUse();               // before delete: "@UC" above 0 and other tables refer to this one
  void RefuseDeleteInUse();      // shows the refusal and ends with the silent abort
  void ReleaseReferenceCounts(); // before delete (last step; the only step when silent)
  void InitOwnOrder();           // after open, unless reopening for the own-order index
  void RestoreCurrentIde();      // after open: back to the row remembered for the table
  void StoreCurrentIde();        // before close: remember the current row
  void CreateBuffer();           // after open, when the table has no copy buffer yet
  int MaxI = 0;
  bool ownOrderShifting_ = false;     // own-order shifting in progress: post work skipped
  bool ownOrderReopening_ = false;    // reopening to build the own-order index
  bool restoringPosition_ = false;    // remembered row being restored: no after-scroll
  bool baseFilterQuietLeave_ = false; // SetBaseFilter leaving silence quietly

private:
  void FindSystemColumns();
  void AddCalculatedColumns();
  void StampNewRecord();
  void CheckRowStillCurrent(qint64 rowId);
  QString OpenFailureText(const QString &message) const;
  QString WindowPart() const; // " w oknie <name>", empty without a name

  QString outTableName_;
  QString rightsTableName_;
  Field *lpField_ = nullptr;
  Field *dopiskiField_ = nullptr;
  bool hasI_ = false, iIsInteger_ = false, hasJ_ = false, hasF7_ = false, hasF7DataCzas_ = false,
       hasF6_ = false, hasF6DataCzas_ = false, hasP_ = false, hasPS_ = false, hasUC_ = false;
  QString idIndexName_ = QStringLiteral("???");
  bool silent_ = false, silentScroll_ = false, silentPost_ = false, silentEdit_ = false, calcFieldsOn_ = true;
  int idBeforeInsert_ = 0;
  int rightsHold_ = 0;

  int disableDepth_ = 0;
  std::array<TableOwner *, kMaxDisableDepth> savedOwners_{};
  std::array<QByteArray, kMaxDisableDepth> savedPositions_{};

  struct SavedFilter {
    QString text;
    bool filtered = false;
  };
  int filterDepth_ = 0;
  std::array<SavedFilter, kMaxFilterDepth> filterStack_{};
  // The rights condition in force beside the filter text (ztable_rights.cpp).
  void SyncRightsCondition();
  SqlFragment rightsCondition_;

  // A bulk of inserts (foundation/bulk_insert.cpp) collects here the masters to refresh at its end.
  friend class BulkInsert;
  std::vector<ZTable *> *deferredMasterRefresh_ = nullptr;

  // record identifiers, own order, references and the copy buffer
  friend class ZBuffer;
  friend class ZTablesCurrentIde;
  friend class ZConnectedTables;
  void ApplyOwnOrder(qint64 rowid);
  void ApplyReferenceCounts(bool deleting);
  int ownOrderAnchorId_ = 0; // "@I" of the row current when the insert began
  int ownOrderAtInsert_ = 0; // its "@J"
  int ownOrderAtEdit_ = 0;   // "@J" of the edited row when the edit began
  bool ownOrderNoted_ = false, ownOrderPlaced_ = false, ownOrderMoved_ = false;
  std::vector<TRIItem> references_;
  QStringList usageWindows_;
  bool releasePending_ = false;
  std::shared_ptr<ZBuffer> buffer_;
};

} // namespace dz
