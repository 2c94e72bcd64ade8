/*
 * Holds user groups and their per-table rights, keeps the stored rows consistent through dataset
 * events, and copies the logged-on user's rights onto a table that asks for them. Opening RightsT
 * starts the chain: its after-open handler binds the group fields, opens the detail table, creates
 * the administrators group if there are no groups, and adds missing rights rows. Changing a group
 * flag then rewrites the matching rights row through a second cursor, TbRightsWork, because the
 * detail view shows only the current stored group. Reads of rights use short-lived cursors
 * instead. InsertLocked and deletedGroup_ carry state between events, so the order in which
 * handlers run matters.
 */
#include "data/rdm.h"

#include "foundation/folder_databases.h"
#include "foundation/messages.h"
#include "foundation/polish_text.h"
#include "foundation/progvars.h"
#include "foundation/table_helpers.h"
#include "platform/error.h"

#include <utility>

namespace dz {

TRDM *RDM = nullptr;

namespace {

QString U(const char *s) {
  return QString::fromUtf8(s);
}

const QString kI = QStringLiteral("@I");
// Holds the owning group's "@I" in a rights row; together with TABLENAME it forms the pair by
// which rights rows are located.
const QString kGroupLink = QStringLiteral("@I_WZOR");
const QString kTableName = QStringLiteral("TABLENAME");
const QString kName = QStringLiteral("NAZWA");

// A plain cursor over a table of the common folder for one read.
class CommonCursor {
public:
  // A separate Dataset carries none of the module's handlers and leaves the current row of RightsT
  // and TbRightsT where it is.
  CommonCursor(Database &db, const QString &table) : ds_(&db) {
    ds_.setTableName(table);
    ds_.open();
  }
  ~CommonCursor() {
    // An exception leaving a destructor would end the program, so a failed close is swallowed.
    try {
      ds_.close();
    } catch (...) {
    }
  }
  Dataset &operator*() { return ds_; }
  Dataset *operator->() { return &ds_; }

private:
  Dataset ds_;
};

// A ZTable open for a scope, closed again when the scope ends.
class OpenForScope {
public:
  // Also accepts a table that is already open, as ApplyMainWindowRight passes it; the table is
  // closed at the end of the scope either way.
  explicit OpenForScope(ZTable &t) : t_(t) { t_.EnsureOpen(); }
  ~OpenForScope() {
    try {
      // A row still in edit or insert here means an exception cut the work short, so the
      // half-written row is dropped before closing.
      if (t_.state() == DatasetState::Edit || t_.state() == DatasetState::Insert)
        t_.cancel();
      t_.close();
    } catch (...) {
    }
  }
  OpenForScope(const OpenForScope &) = delete;
  OpenForScope &operator=(const OpenForScope &) = delete;

private:
  ZTable &t_;
};

void SetBool(ZTable &t, const char *field, bool value) {
  t.fieldByName(QString::fromLatin1(field)).setBoolean(value);
}

void SetTableSettings(ZTable &t, const char *component, const char *file, const char *outName) {
  t.setName(U(component));
  t.setTableName(U(file));
  t.SetOutTableName(U(outName));
  t.Bin = true;
  t.BeforeDeleteConfirmation = false;
  t.BeforePostConfirmation = false;
  t.BeforeEditConfirmation = false;
  t.BeforeCancelConfirmation = false;
  t.RefreshEnabled = true;
}

} // namespace

// Each text sits at the index of its DataAccessLevel value, for example index 3 is "Brak praw" for
// AccessNone; reordering either one would mislabel stored levels.
QStringList DataAccessLevelTexts() {
  return {U("Korygowanie"), U("Wprowadzanie"), U("Przeglądanie"), U("Brak praw")};
}

QString AdministratorsGroupName() {
  return QStringLiteral("Administratorzy");
}

// Works because row ids are not negative, so no row can satisfy the condition.
QString HideAllRowsFilter() {
  return QStringLiteral("[@I]<0");
}

// ------------------------------------------------------------------------ T_RDM

T_RDM::T_RDM() {
  SetTableSettings(RightsT, "RightsT", "RIGHTS.DB", "GRUPY UŻYTKOWNIKÓW");
  // SetTableSettings has just switched all four confirmations off; deleting a group is the one
  // that still asks.
  RightsT.BeforeDeleteConfirmation = true;
  SetTableSettings(TbRightsT, "TbRightsT", "TBRIGHTS.DB", "PRAWA DOSTĘPU DO TABEL");
  // The link restricts TbRightsT to the current group's rows. TbRightsWork gets no master, so it
  // can reach the rows of a group that is still being inserted.
  TbRightsT.setMasterSource(&RightsT, kI, kGroupLink);
  SetTableSettings(TbRightsWork, "TbRightsWork", "TBRIGHTS.DB", "PRAWA DOSTĘPU DO TABEL");
  AddComponent(RightsT);
  AddComponent(TbRightsT);
  InstallHandlers();
}

T_RDM::~T_RDM() = default;

void T_RDM::InstallHandlers() {
  // The lambdas call virtual methods only when an event fires, so a TRDM built on this class gets
  // its own overrides even though the handlers are installed in the base constructor.
  RightsT.beforeOpen = [this](Dataset &) { UpgradeTables(RightsT); };
  TbRightsT.beforeOpen = [this](Dataset &) { UpgradeTables(TbRightsT); };
  RightsT.afterOpen = [this](Dataset &) { RightsTAfterOpen(); };
  RightsT.onNewRecord = [this](Dataset &) { NewGroupRecord(); };
  RightsT.beforeEdit = [this](Dataset &) { RightsTBeforeEdit(); };
  RightsT.beforeDelete = [this](Dataset &) { RightsTBeforeDelete(); };
  RightsT.afterDelete = [this](Dataset &) {
    // The group's rows go only once the group itself is gone: a group left without rows would
    // have every right.
    if (deletedGroup_ != 0)
      DeleteGroupTableRights(std::exchange(deletedGroup_, 0));
  };
  RightsT.beforeCancel = [this](Dataset &) { RightsTBeforeCancel(); };
  InstallTableRightsRules(TbRightsT);
  InstallTableRightsRules(TbRightsWork);
}

// Both cursors need the same rules, since rows are written through either one. New rows start with
// all five rights granted, and the field labels and change handlers are set again after every
// open.
void T_RDM::InstallTableRightsRules(ZTable &t) {
  t.onNewRecord = [](Dataset &ds) {
    auto &z = static_cast<ZTable &>(ds);
    for (const char *f : {"F6", "F7", "F8", "F6A", "F8A"})
      SetBool(z, f, true);
  };
  t.beforeInsert = [this](Dataset &) { TbRightsTBeforeInsert(); };
  t.beforeEdit = [this](Dataset &) { TbRightsTBeforeEdit(); };
  t.beforeDelete = [this](Dataset &) { TbRightsTBeforeDelete(); };
  t.afterOpen = [](Dataset &ds) {
    if (Field *f = ds.findField(kGroupLink))
      f->setDisplayLabel(U("@IWzór"));
    if (Field *f = ds.findField(kTableName))
      f->setDisplayLabel(U("Nazwa tabeli"));
    if (Field *f = ds.findField(QStringLiteral("FILTR")))
      f->setDisplayLabel(QStringLiteral("Filtr"));
    if (Field *f = ds.findField(QStringLiteral("F")))
      f->setCodeTexts({U("Pełne prawa"), U("Ograniczone filtrem"), U("Brak praw")});
    // F6 and F8 lost take the rights on other users' rows with them; the browsing kind decides the
    // rights filter, except "Ograniczone filtrem", which keeps the filter as entered.
    if (Field *f = ds.findField(QStringLiteral("F6")))
      f->onChange = [](Field &field) {
        // Works one way only: losing F6 clears F6A, but granting F6 again does not bring F6A back.
        // F8 and F8A below behave the same.
        if (!field.asBoolean())
          field.dataset().fieldByName(QStringLiteral("F6A")).setBoolean(false);
      };
    if (Field *f = ds.findField(QStringLiteral("F8")))
      f->onChange = [](Field &field) {
        if (!field.asBoolean())
          field.dataset().fieldByName(QStringLiteral("F8A")).setBoolean(false);
      };
    if (Field *f = ds.findField(QStringLiteral("F")))
      f->onChange = [](Field &field) {
        Field &filter = field.dataset().fieldByName(QStringLiteral("FILTR"));
        // A null kind leaves the filter untouched. Otherwise 0 empties it, 2 writes "[@I]<0", and
        // 1 falls through both branches so the entered text stays.
        if (field.isNull())
          return;
        if (field.asInteger() == 0)
          filter.clear();
        else if (field.asInteger() == 2)
          filter.setString(HideAllRowsFilter());
      };
  };
}

// This and the next three are empty hooks, so the generic module adds no columns, rows or defaults
// of its own; TRDM supplies them.
void T_RDM::UpgradeTables(ZTable &) {}

void T_RDM::CompleteTableRights(int) {}

void T_RDM::DeriveGroupRights() {}

void T_RDM::NewGroupRecord() {}

void T_RDM::CompleteTableRights() {
  if (RightsT.isOpen() && !RightsT.isEmpty())
    CompleteTableRights(RightsT.fieldByName(kI).asInteger());
}

void T_RDM::RightsTAfterOpen() {
  if (Field *f = RightsT.findField(kName)) {
    f->setDisplayLabel(QStringLiteral("Nazwa"));
    f->setRequired(true);
  }
  if (Field *f = RightsT.findField(QStringLiteral("GO_PR")))
    f->onGetText = [](const Field &field) { return field.asBoolean() ? QStringLiteral("X") : QString(); };
  if (Field *f = RightsT.findField(QStringLiteral("PRZELEWY")))
    f->setCodeTexts(DataAccessLevelTexts());
  if (Field *f = RightsT.findField(QStringLiteral("CloseDateAutoInc")))
    f->setDisplayLabel(QStringLiteral("@CloseDateAutoInc"));
  // Binding comes before the insert below, because the defaults of a new group set flags whose
  // change handlers must already be in place.
  BindGroupFields();
  TbRightsT.EnsureOpen();
  // The insert runs NewGroupRecord while the name is still unset. CurrentGroupIsAdministrators is
  // therefore false at that point, and TbRightsTBeforeEdit lets the defaults rewrite the new
  // rights rows; naming the group earlier would block them.
  if (RightsT.isEmpty()) {
    RightsT.insert();
    RightsT.fieldByName(kName).setString(AdministratorsGroupName());
    PostChecked(RightsT);
  }
  CompleteAllGroups();
}

void T_RDM::BindGroupFields() {}

// A first group still being inserted into an empty table counts as current. The name is compared
// trimmed and without regard to case, so " administratorzy" is protected too.
bool T_RDM::CurrentGroupIsAdministrators() const {
  if (!RightsT.isOpen() || (RightsT.isEmpty() && RightsT.state() != DatasetState::Insert))
    return false;
  const Field *name = RightsT.findField(kName);
  return name && UpperCasePL(name->asString().trimmed()) == UpperCasePL(AdministratorsGroupName());
}

namespace {
void RefuseAdministrators(const QString &what) {
  ErrorMsg(what + QStringLiteral("\"") + AdministratorsGroupName() + QStringLiteral("\""), true,
           QStringLiteral("Błąd"));
  // The exception leaves the before-event handler, so the edit or delete that raised it does not
  // go ahead.
  throw Abort();
}
} // namespace

void T_RDM::RightsTBeforeEdit() {
  if (CurrentGroupIsAdministrators())
    RefuseAdministrators(U("Nie wolno zmieniać właściwości grupy "));
}

void T_RDM::RightsTBeforeDelete() {
  if (CurrentGroupIsAdministrators())
    RefuseAdministrators(U("Nie wolno usuwać grupy "));
  // The id has to be kept now, because the row is gone by the time afterDelete removes the group's
  // rights rows. A refused delete throws above and never sets it.
  deletedGroup_ = RightsT.fieldByName(kI).asInteger();
}

void T_RDM::RightsTBeforeCancel() {
  // NewGroupRecord stores the rights rows before the group itself is posted, so abandoning the
  // insert must remove them or they would stay without a group. Cancelling an edit of an existing
  // group leaves its rows alone.
  if (RightsT.state() != DatasetState::Insert)
    return;
  const int group = RightsT.fieldByName(kI).asInteger();
  if (group != 0)
    DeleteGroupTableRights(group);
}

void T_RDM::TbRightsTBeforeInsert() {
  if (InsertLocked)
    throw Abort();
}

void T_RDM::TbRightsTBeforeEdit() {
  if (CurrentGroupIsAdministrators())
    RefuseAdministrators(U("Nie wolno zmieniać właściwości grupy "));
}

void T_RDM::TbRightsTBeforeDelete() {
  // Rights rows cannot be deleted through either cursor; DeleteGroupTableRights removes them with
  // SQL, which does not pass through this event.
  throw Abort();
}

void T_RDM::DeleteGroupTableRights(int groupId) {
  Database &db = FolderDatabase(CommonFolder());
  // The stored table is resolved first, and nothing is done when it does not exist. The view is
  // refreshed only after the commit.
  const std::optional<TableRef> ref = db.resolveTable(TbRightsT.tableName());
  if (!ref)
    return;
  {
    Database::Transaction tx(db);
    db.exec(QStringLiteral("DELETE FROM %1.%2 WHERE %3 = ?")
                .arg(QuoteIdentifier(ref->schema), QuoteIdentifier(ref->name), QuoteIdentifier(kGroupLink)),
            {qint64(groupId)});
    tx.commit();
  }
  RefreshTableRightsView();
}

void T_RDM::RefreshTableRightsView() {
  // Refreshing outside Browse would disturb a row the user is still editing.
  if (TbRightsT.isOpen() && TbRightsT.state() == DatasetState::Browse)
    TbRightsT.refresh();
}

bool T_RDM::HasTableRightsRow(int groupId, const QString &outName) {
  CommonCursor c(FolderDatabase(CommonFolder()), TbRightsT.tableName());
  LocateOptions o;
  o.caseInsensitive = true;
  return c->locate(kGroupLink + QStringLiteral(";") + kTableName, {groupId, outName}, o);
}

void T_RDM::InsertTableRightsRow(int groupId, const QString &outName) {
  // With InsertLocked set, the insert below ends in Abort, so the caller must lift the lock first.
  // The guard closes the cursor even then.
  OpenForScope open(TbRightsWork);
  TbRightsWork.insert();
  TbRightsWork.fieldByName(kGroupLink).setInteger(groupId);
  TbRightsWork.fieldByName(kTableName).setString(UpperCasePL(outName));
  PostChecked(TbRightsWork);
}

ZTable *T_RDM::LocateTableRightsRow(int groupId, const QString &outName) {
  // On success the cursor stays open on the found row and the caller must close it; on failure it
  // is closed here.
  TbRightsWork.EnsureOpen();
  LocateOptions o;
  o.caseInsensitive = true;
  if (TbRightsWork.locate(kGroupLink + QStringLiteral(";") + kTableName, {groupId, outName}, o))
    return &TbRightsWork;
  TbRightsWork.close();
  return nullptr;
}

void T_RDM::CompleteAllGroups() {
  // The ids are collected and the cursor closed before any rights row is written, and the view is
  // refreshed once at the end rather than per group.
  QList<int> groups;
  {
    CommonCursor c(FolderDatabase(CommonFolder()), RightsT.tableName());
    for (c->first(); !c->eof(); c->next())
      groups << c->fieldByName(kI).asInteger();
  }
  for (int g : groups)
    CompleteTableRights(g);
  RefreshTableRightsView();
}

void T_RDM::SetLowLevel(bool checked) {
  EditWithRetry(TbRightsT);
  for (const char *f : {"F6", "F7", "F8", "F6A", "F8A"})
    SetBool(TbRightsT, f, checked);
  TbRightsT.fieldByName(QStringLiteral("F")).setInteger(checked ? 0 : 2);
  PostChecked(TbRightsT);
}

// ------------------------------------------------------------------------ reading rights

std::optional<int> T_RDM::GroupOfUser(int userNo) {
  Database &db = FolderDatabase(CommonFolder());
  QVariant group;
  {
    // Uses the attached user table's name if there is one, but always through a fresh cursor, so
    // the row current in UserTable does not matter.
    CommonCursor users(db, UserTable ? UserTable->tableName() : QStringLiteral("USERS.DB"));
    group = users->lookup(kI, {userNo}, QStringLiteral("@IRights"));
    if (!users->locate(kI, userNo))
      return std::nullopt;
  }
  if (group.isNull())
    return std::nullopt;
  CommonCursor groups(db, RightsT.tableName());
  // The user's row may point to a group that no longer exists: with "@IRights" 7 and no group 7
  // the result is nullopt, not 7.
  if (!groups->locate(kI, group.toInt()))
    return std::nullopt;
  return group.toInt();
}

int T_RDM::AdministratorsGroupId() {
  CommonCursor groups(FolderDatabase(CommonFolder()), RightsT.tableName());
  LocateOptions o;
  o.caseInsensitive = true;
  if (!groups->locate(kName, AdministratorsGroupName(), o))
    return 0;
  return groups->fieldByName(kI).asInteger();
}

std::optional<TableRights> T_RDM::GroupTableRights(int groupId, const QString &outName) {
  CommonCursor c(FolderDatabase(CommonFolder()), TbRightsT.tableName());
  LocateOptions o;
  o.caseInsensitive = true;
  if (!c->locate(kGroupLink + QStringLiteral(";") + kTableName, {groupId, outName}, o))
    return std::nullopt;
  TableRights r;
  // The numbering does not follow the usual order: F7 is insert, F6 edit and F8 delete, while the
  // A variants cover other users' rows.
  r.canInsert = c->fieldByName(QStringLiteral("F7")).asBoolean();
  r.canEdit = c->fieldByName(QStringLiteral("F6")).asBoolean();
  r.canDelete = c->fieldByName(QStringLiteral("F8")).asBoolean();
  r.canEditOthers = c->fieldByName(QStringLiteral("F6A")).asBoolean();
  r.canDeleteOthers = c->fieldByName(QStringLiteral("F8A")).asBoolean();
  r.filter = c->fieldByName(QStringLiteral("FILTR")).asString();
  return r;
}

QString T_RDM::UserTableFilter(int userNo, const QString &outName) {
  if (const auto group = GroupOfUser(userNo))
    if (const auto r = GroupTableRights(*group, outName))
      return r->filter;
  return QString();
}

void T_RDM::CheckRightsTable(ZTable &table) {
  if (UserTable)
    UserTable->EnsureOpen();
  RightsT.EnsureOpen();
  // Full rights are set first, so every early return below leaves the table unrestricted and flags
  // from an earlier check do not linger.
  table.CanInsert = table.CanEdit = table.CanDelete = table.CanEditOthers = table.CanDeleteOthers = true;
  table.RightsFilter.clear();
  // The table of rights itself is left with full rights and is not looked up among its own rows.
  if (UpperCasePL(table.RightsTableName()) == UpperCasePL(TbRightsT.OutTableName()))
    return;
  const int userNo = Vars().UserNo;
  // The user's row and his group become current, as the windows that read them expect.
  if (UserTable && UserTable->state() == DatasetState::Browse && UserTable->CurrentId() != userNo)
    UserTable->locate(kI, userNo);
  const std::optional<int> group = GroupOfUser(userNo);
  if (!group)
    return;
  if (RightsT.state() == DatasetState::Browse && RightsT.CurrentId() != *group)
    RightsT.locate(kI, *group);
  const std::optional<TableRights> rights = GroupTableRights(*group, table.RightsTableName());
  if (!rights)
    return;
  table.CanInsert = rights->canInsert;
  table.CanEdit = rights->canEdit;
  table.CanDelete = rights->canDelete;
  table.CanEditOthers = rights->canEditOthers;
  table.CanDeleteOthers = rights->canDeleteOthers;
  table.RightsFilter = rights->filter;
}

// ------------------------------------------------------------------------ TRDM

TRDM::TRDM() {
  for (ZTable *t : {&TbRightsT, &TbRightsWork}) {
    // The earlier handler is copied before being replaced; calling t->beforePost from inside the
    // new one would call itself without end.
    auto inherited = t->beforePost;
    t->beforePost = [this, t, inherited](Dataset &ds) {
      if (inherited)
        inherited(ds);
      TbRightsTBeforePost(*t);
    };
  }
}

// Names must be upper case here, because IsRightsTable converts its argument with UpperCasePL
// before an exact comparison.
const QStringList &TRDM::RightsTableNames() {
  static const QStringList names = {QStringLiteral("PRZELEWY"), QStringLiteral("FIRMY"), U("URZĘDY SKARBOWE"),
                                    QStringLiteral("BANKI"), QStringLiteral("KONTRAHENCI")};
  return names;
}

bool TRDM::IsRightsTable(const QString &outName) {
  return RightsTableNames().contains(UpperCasePL(outName.trimmed()));
}

void TRDM::UpgradeTables(ZTable &table) {
  // Calling an empty std::function would throw, so an unset upgrade is skipped.
  if (AddMissingColumns)
    AddMissingColumns(table);
}

void TRDM::CompleteTableRights(int groupId) {
  // Relock sets the lock again on every way out, including a failed post. It always ends as true,
  // so inserts are locked after the first completion even if they were open before.
  InsertLocked = false;
  struct Relock {
    bool &flag;
    ~Relock() { flag = true; }
  } relock{InsertLocked};
  // Every table that carries rights has its row; the five names are exactly the tables of the
  // program's modules that carry rights, whichever modules this run has created.
  for (const QString &name : RightsTableNames())
    if (!HasTableRightsRow(groupId, name))
      InsertTableRightsRow(groupId, name);
}

void TRDM::NewGroupRecord() {
  const int group = RightsT.fieldByName(kI).asInteger();
  // The rows must exist before the defaults are set: the flag handlers look for them through
  // ApplyMainWindowRight, which returns without effect when a row is missing.
  CompleteTableRights(group);
  RefreshTableRightsView();
  NewGroupDefaults();
}

void TRDM::NewGroupDefaults() {
  SetBool(RightsT, "NAD", true);
  // Set before the GO_ flags, because their handlers read this level to work out the table rights.
  RightsT.fieldByName(QStringLiteral("PRZELEWY")).setInteger(AccessCorrect);
  for (const char *f : {"GO_PZ", "GO_KO", "GO_BA", "GO_US", "GO_FI"})
    SetBool(RightsT, f, true);
  for (const char *f : {"NA_PS", "NA_AR", "NA_EI", "NA_NA", "NA_GU"})
    SetBool(RightsT, f, true);
  SetBool(RightsT, "Zamykanie", true);
  RightsT.fieldByName(QStringLiteral("CloseDateAutoInc")).setInteger(0);
}

void TRDM::BindGroupFields() {
  static const std::pair<const char *, const char *> flags[] = {{"GO_PZ", "PRZELEWY"},
                                                                {"GO_KO", "KONTRAHENCI"},
                                                                {"GO_BA", "BANKI"},
                                                                {"GO_US", "URZĘDY SKARBOWE"},
                                                                {"GO_FI", "FIRMY"}};
  for (const auto &[field, table] : flags) {
    Field *f = RightsT.findField(QString::fromLatin1(field));
    if (!f)
      continue;
    const QString outName = U(table);
    // The table name is captured by value, since the handler outlives this loop.
    f->onChange = [this, outName](Field &flag) { ApplyMainWindowRight(flag.asBoolean(), outName); };
  }
}

void TRDM::ApplyMainWindowRight(bool flag, const QString &outName) {
  if (!RightsT.isOpen() || (RightsT.isEmpty() && RightsT.state() != DatasetState::Insert))
    return;
  const int group = RightsT.fieldByName(kI).asInteger();
  const int level = RightsT.fieldByName(QStringLiteral("PRZELEWY")).asInteger();
  ZTable *row = LocateTableRightsRow(group, outName);
  if (!row)
    return;
  OpenForScope closeAfter(*row);
  EditWithRetry(*row);
  // With the flag on, AccessEnter gives F6, F7 and F8 but not F6A or F8A, AccessCorrect gives all
  // five, and AccessBrowse gives none while F stays 0. With the flag off, all five are cleared and
  // F becomes 2.
  const bool own = flag && (level == AccessCorrect || level == AccessEnter);
  const bool others = flag && level == AccessCorrect;
  for (const char *f : {"F6", "F7", "F8"})
    SetBool(*row, f, own);
  for (const char *f : {"F6A", "F8A"})
    SetBool(*row, f, others);
  const int browsing = flag ? 0 : 2;
  row->fieldByName(QStringLiteral("F")).setInteger(browsing);
  // FF must agree with F, because TbRightsTBeforePost recomputes F from FF on posting; with the
  // flag off, FF 1 yields F 2 again.
  row->fieldByName(QStringLiteral("FF")).setInteger(browsing == 2 ? 1 : 0);
  PostChecked(*row);
  RefreshTableRightsView();
}

void TRDM::DeriveGroupRights() {
  const int level = RightsT.fieldByName(QStringLiteral("PRZELEWY")).asInteger();
  // Levels 0 to 2 open the windows and 3 closes them. The values are only written into the current
  // group's record; posting is left to the caller.
  const bool windows = level < AccessNone;
  for (const char *f : {"GO_PZ", "GO_KO", "GO_BA", "GO_US", "GO_FI"})
    SetBool(RightsT, f, windows);
  const bool supervision = RightsT.fieldByName(QStringLiteral("NAD")).asBoolean();
  for (const char *f : {"NA_PS", "NA_AR", "NA_EI", "NA_NA", "NA_GU", "Zamykanie"})
    SetBool(RightsT, f, supervision);
}

void TRDM::TbRightsTBeforePost(ZTable &t) {
  Field *ff = t.findField(QStringLiteral("FF"));
  if (!ff)
    return;
  // FF decides: 1 gives F 2 and any other value gives 0, replacing whatever F held before the
  // post.
  t.fieldByName(QStringLiteral("F")).setInteger(ff->asInteger() == 1 ? 2 : 0);
}

} // namespace dz
