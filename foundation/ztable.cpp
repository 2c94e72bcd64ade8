/*
 * Takes a table through opening, inserting, editing, posting, deleting and closing. The steps
 * check rights, ask the user, stamp system columns, keep own order and reference counts, and tell
 * the owner window through Notify; a window sets AbortRequested to stop the step. The silent flags
 * cut these steps short, and the guards set such flags for a scope and put them back. Opening
 * picks the folder's database first; doAfterOpen then notes which system columns exist, and later
 * steps go by those notes. DisableLForm and EnableLForm work as a pair around work the window must
 * not hear of.
 */
#include "foundation/ztable.h"

#include "foundation/exception_handler.h"
#include "foundation/folder_databases.h"
#include "foundation/messages.h"
#include "foundation/paths.h"
#include "foundation/polish_text.h"
#include "foundation/progress.h"
#include "foundation/progvars.h"
#include "platform/db_errors.h"
#include "platform/polish_collation.h"

#include <QDateTime>
#include <QDir>
#include <QThread>
#include <QTimeZone>
#include <algorithm>
#include <exception>
#include <vector>

namespace dz {

namespace {

// A flag of the table set for a scope without any of the setters' work.
class FlagScope {
public:
  FlagScope(bool &flag, bool value) : flag_(flag), saved_(flag) { flag_ = value; }
  ~FlagScope() { flag_ = saved_; }
  FlagScope(const FlagScope &) = delete;
  FlagScope &operator=(const FlagScope &) = delete;

private:
  bool &flag_;
  bool saved_;
};

// Pointers only, not owned: the constructor adds each table and the destructor takes it out, so
// CaptionByFileName meets no dead table. A function-local static is built at first use, whatever
// the order in which globals are set up.
std::vector<ZTable *> &LiveTables() {
  static std::vector<ZTable *> tables;
  return tables;
}

const QString kLp = QStringLiteral("Lp");
const QString kDopiski = QStringLiteral("Dopiski");

bool SameFolder(const QString &a, const QString &b) {
  return UpperCasePL(QDir::cleanPath(QDir::fromNativeSeparators(a))) ==
         UpperCasePL(QDir::cleanPath(QDir::fromNativeSeparators(b)));
}

} // namespace

void NotifyTableWindow(ZTable &table, TableOwner *window, int message, std::intptr_t wParam,
                       std::intptr_t lParam) {
  if (!window)
    return;
  // Cleared before each message, so only a request made while this one is handled counts; the
  // Abort then unwinds the step that sent it.
  table.AbortRequested = false;
  window->TableMessage(table, message, wParam, lParam);
  if (table.AbortRequested)
    throw Abort();
}

// ---------------------------------------------------------------- life

ZTable::ZTable(Database *db) : Dataset(db) {
  if (db)
    FolderFixed = true;
  auto &live = LiveTables();
  if (live.empty())
    SetTableCaptionResolver(&ZTable::CaptionByFileName);
  live.push_back(this);
}

ZTable::~ZTable() {
  auto &live = LiveTables();
  live.erase(std::remove(live.begin(), live.end(), this), live.end());
}

QString ZTable::CaptionByFileName(const QString &path) {
  for (ZTable *t : LiveTables())
    if (t->isOpen() && t->database() &&
        SameFolder(t->database()->folder() + QLatin1Char('/') + t->tableName(), path))
      return t->OutTableName().isEmpty() ? UpperCasePL(t->tableName()) : t->OutTableName();
  return {};
}

void ZTable::SetOutTableName(const QString &name) {
  outTableName_ = UpperCasePL(name);
  rightsTableName_ = outTableName_;
}

int ZTable::CurrentId() const {
  if (!hasI_ || !isOpen() || isEmpty())
    return 0;
  return fieldByName(QStringLiteral("@I")).asInteger();
}

QString ZTable::WindowPart() const {
  return outTableName_.isEmpty() ? QString() : QStringLiteral(" w oknie ") + outTableName_;
}

void ZTable::Notify(int message, std::intptr_t wParam, std::intptr_t lParam) {
  NotifyTableWindow(*this, OwnerWindow, message, wParam, lParam);
}

// ---------------------------------------------------------------- placement and opening

QString ZTable::PlacementFolder() const {
  // This is where the table belongs now, while TableFolder tells where it is attached. The two can
  // differ after the firm changes, and EnsureOpen compares them to see that.
  if (FolderFixed)
    return database() ? NativePath(database()->folder()) : QString();
  return Bin ? CommonFolder() : NativePath(Vars().FirmDir);
}

QString ZTable::TableFolder() const {
  return database() ? NativePath(database()->folder()) : PlacementFolder();
}

void ZTable::SetTableFolder() {
  if (FolderFixed || isOpen())
    return;
  const QString folder = PlacementFolder();
  // The old database is let go before the throw, so a table without a firm does not stay attached
  // to the folder of the earlier one.
  if (folder.isEmpty()) {
    setDatabase(nullptr);
    throw Error(Bin ? QStringLiteral("Nieokreślony katalog główny bazy danych")
                    : QStringLiteral("Nieokreślona firma"));
  }
  Database &db = FolderDatabase(folder);
  if (database() != &db)
    setDatabase(&db);
}

void ZTable::open() {
  if (isOpen())
    return;
  SetTableFolder();
  SyncRightsCondition();
  Dataset::open();
}

QString ZTable::OpenFailureText(const QString &message) const {
  if (Profile == TableProfile::Converter)
    return QStringLiteral("Błąd otwarcia pliku: ") + JoinPath(TableFolder(), tableName()) +
           QStringLiteral("\r\n") + message;
  // The tables of a folder live in its one database file, so that is the file to name.
  return QStringLiteral("Błąd otwarcia pliku: ") + JoinPath(TableFolder(), Database::fileName()) +
         QStringLiteral(" (zbiór ") + tableName() + QStringLiteral(")\r\n") + message;
}

bool ZTable::EnsureOpen() {
  // Wraps a failure as a TableOpenError with the file named in the text, keeping the detail and
  // the kind so that a caller can still tell the causes apart.
  auto fail = [this](const std::exception &e) -> TableOpenError {
    const auto *err = dynamic_cast<const Error *>(&e);
    return TableOpenError(OpenFailureText(err ? err->text() : QString::fromUtf8(e.what())),
                          err ? err->detail() : QString(), DbErrorKindOf(e));
  };
  if (isOpen()) {
    // False means the table was already open in the right place; true means that this call opened
    // it, or closed and reopened it after its folder changed.
    if (FolderFixed || SameFolder(PlacementFolder(), TableFolder()))
      return false;
    try {
      close();
      open();
    } catch (const Abort &) {
      throw;
    } catch (const std::exception &e) {
      throw fail(e);
    }
    return true;
  }
  ShowStartupStatus(QStringLiteral("Otwieranie: ") +
                    (outTableName_.isEmpty() ? UpperCasePL(tableName()) : outTableName_));
  for (int attempt = 1;; ++attempt) {
    try {
      open();
      return true;
    } catch (const Abort &) {
      // An Abort is a refusal by a window or a step, not a failed open, so it leaves unwrapped and
      // is not retried.
      throw;
    } catch (const std::exception &e) {
      // A busy database (another copy writing) is the one passing failure worth waiting for.
      const auto *db = dynamic_cast<const DbError *>(&e);
      const auto *err = dynamic_cast<const Error *>(&e);
      const QString text = err ? err->text() : QString::fromUtf8(e.what());
      const bool passing = (db && db->kind() == DbErrorKind::DatabaseBusy) ||
                           text.contains(QLatin1String("Index is out of date"));
      if (!passing)
        throw fail(e);
      // attempt counts from 1, so kOpenTries tries have at most one pause fewer between them. The
      // last failure is thrown at once, with the English index message put into Polish.
      if (attempt >= kOpenTries) {
        QString shown = text;
        shown.replace(QLatin1String("Index is out of date"), QLatin1String("Indeks jest nieaktualny"));
        throw TableOpenError(OpenFailureText(shown), err ? err->detail() : QString(), DbErrorKindOf(e));
      }
      if (Profile == TableProfile::Program)
        QThread::msleep(static_cast<unsigned long>(std::max(0, Vars().OpenRetryPauseMs)));
    }
  }
}

void ZTable::AddCalculatedColumns() {
  Database *db = database();
  if (!db || !db->tableExists(tableName()))
    return;
  const TableDef def = db->tableDef(tableName());
  // Runs at each open that is not silent, so it must cope with fields added by an earlier open.
  // Taking the pointer by reference lets it drop a calculated field that a stored column has
  // replaced.
  auto ensure = [&](Field *&added, const QString &name, FieldType type, int size) {
    if (def.findField(name)) {
      // The table has gained a stored column of that name: it takes over.
      if (added) {
        removeField(name);
        added = nullptr;
      }
      return;
    }
    if (!added && !findField(name))
      added = &addCalculatedField(name, type, size);
  };
  ensure(lpField_, kLp, FieldType::Long, 0);
  if (Profile == TableProfile::Program)
    ensure(dopiskiField_, kDopiski, FieldType::Alpha, 10);
  // Field objects move when others are added or removed: find ours again.
  if (lpField_)
    lpField_ = findField(kLp);
  if (dopiskiField_)
    dopiskiField_ = findField(kDopiski);
}

void ZTable::FindSystemColumns() {
  auto stored = [this](const char *name) {
    Field *f = findField(QString::fromUtf8(name));
    return f && f->kind() == FieldKind::Data;
  };
  hasI_ = stored("@I");
  iIsInteger_ = hasI_ && IsIntegerType(fieldByName(QStringLiteral("@I")).type());
  hasJ_ = stored("@J");
  hasF7_ = stored("@F7");
  hasF7DataCzas_ = stored("@F7DataCzas");
  hasF6_ = stored("@F6");
  hasF6DataCzas_ = stored("@F6DataCzas");
  hasP_ = stored("@P");
  hasPS_ = stored("@PS");
  hasUC_ = stored("@UC");
  idIndexName_ = QStringLiteral("???");
  for (const IndexDef &ix : tableDef().indexes)
    if (ix.fields.size() == 1 && SameNamePolish(ix.fields.front(), QStringLiteral("@I")) && !ix.descending) {
      idIndexName_ = ix.name;
      break;
    }
}

void ZTable::doBeforeOpen() {
  if (silent_)
    return;
  if (outTableName_.isEmpty())
    SetOutTableName(tableName());
  SetTableFolder();
  AddCalculatedColumns();
  if (SameNamePolish(indexName(), OwnOrderIndexName()))
    setIndexName(QString());
  Dataset::doBeforeOpen();
}

void ZTable::doAfterOpen() {
  // Done even for a silent open, since CurrentId and the stamps depend on these flags.
  FindSystemColumns();
  if (!ownOrderReopening_)
    InitOwnOrder();
  if (silent_)
    return;
  // The remembered row is found before the window gets UM_AFTEROPEN, so the window starts on that
  // row; Restore keeps doAfterScroll quiet meanwhile.
  RestoreCurrentIde();
  Dataset::doAfterOpen();
  Notify(UM_AFTEROPEN);
  CreateBuffer();
  if (!BaseFilter.isEmpty())
    SetBaseFilter(BaseFilter, false);
}

void ZTable::doBeforeClose() {
  if (silent_)
    return;
  StoreCurrentIde();
  Dataset::doBeforeClose();
  Notify(UM_BEFORECLOSE);
}

void ZTable::doAfterClose() {
  if (silent_)
    return;
  Dataset::doAfterClose();
  Notify(UM_AFTERCLOSE);
}

// ---------------------------------------------------------------- insert

void ZTable::doBeforeInsert() {
  HourglassCursor hourglass;
  ControlsDisabled controls(*this);
  ClearReferenceValues();
  if (silent_)
    return;
  idBeforeInsert_ = CurrentId();
  NoteOwnOrderAtInsert();
  if (!CanInsert && RightsApply())
    throw Error(QStringLiteral("Nie masz praw do tworzenia nowych pozycji (") + outTableName_ +
                QStringLiteral(")"));
  if (state() != DatasetState::Browse)
    throw Abort();
  // The greatest "@I" is looked up where a number is drawn (AssignNewId), under the write lock.
  Dataset::doBeforeInsert();
  Notify(UM_BEFOREINSERT);
}

namespace {

// The local time now. The zone's offset is looked up once until its next change (at most a minute,
// a second where the zone's changes are not known): the full lookup reads the zone file again on
// every call, which an import pays for each row.
QDateTime LocalNow() {
  static qint64 from = 0, until = 0;
  static int offset = 0;
  const qint64 ms = QDateTime::currentMSecsSinceEpoch();
  if (ms < from || ms >= until) {
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(ms);
    offset = local.offsetFromUtc();
    from = ms;
    const QTimeZone zone = QTimeZone::systemTimeZone();
    until = ms + (zone.hasTransitions() ? 60000 : 1000);
    if (zone.hasTransitions()) {
      // The kept offset must not outlive a change of clock: with the next transition 20 seconds
      // away, until becomes ms + 20000 instead of ms + 60000.
      const QTimeZone::OffsetData next = zone.nextTransition(local);
      if (next.atUtc.isValid())
        until = std::min(until, next.atUtc.toMSecsSinceEpoch());
    }
  }
  return QDateTime::fromMSecsSinceEpoch(ms, Qt::OffsetFromUTC, offset);
}

} // namespace

void ZTable::StampNewRecord() {
  // The converter writes author 0, which doBeforeEdit and doBeforeDelete take as nobody's row, so
  // CanEditOthers and CanDeleteOthers do not block it.
  if (hasF7_)
    fieldByName(QStringLiteral("@F7")).setInteger(Profile == TableProfile::Converter ? 0 : Vars().UserNo);
  if (hasF7DataCzas_)
    fieldByName(QStringLiteral("@F7DataCzas")).setDateTime(LocalNow());
}

void ZTable::doOnNewRecord() {
  if (silent_)
    return;
  {
    // With silent_ on and calcFieldsOn_ off, calcFieldsWanted is false, so filling the fields does
    // not ask for the calculated ones each time.
    FlagScope quiet(silent_, true);
    FlagScope noCalc(calcFieldsOn_, false);
    // The paste goes first: the author and time written after it replace those of the copied
    // record, whose change stamp is cleared below.
    if (PastePending)
      PasteBuffer();
    AssignNewId();
    StampNewRecord();
    // The converter's rows keep whatever change stamp they come with.
    if (Profile == TableProfile::Program) {
      if (hasF6_)
        fieldByName(QStringLiteral("@F6")).clear();
      if (hasF6DataCzas_)
        fieldByName(QStringLiteral("@F6DataCzas")).clear();
    }
  }
  Dataset::doOnNewRecord();
  Notify(UM_NEWRECORD);
}

void ZTable::doAfterInsert() {
  if (silent_)
    return;
  if (hasF7_ && modified())
    StampNewRecord();
  Dataset::doAfterInsert();
  Notify(UM_AFTERINSERT);
}

// ---------------------------------------------------------------- edit

// After a refresh the cursor must still stand on the row the user chose: another copy may have
// deleted it, and the cursor then stands on a neighbour that nobody meant to change.
void ZTable::CheckRowStillCurrent(qint64 rowId) {
  // RefreshKeepPosition swallows its failures, so a lost row shows only here. doBeforeEdit passes
  // -1 for an empty table: there was no row to lose.
  if (rowId >= 0 && (isEmpty() || currentRowId() != rowId))
    throw DbError(DbErrorKind::RecordDeleted,
                  QStringLiteral("Pozycja została usunięta przez innego użytkownika (") +
                      (outTableName_.isEmpty() ? UpperCasePL(tableName()) : outTableName_) +
                      QStringLiteral(")"));
}

void ZTable::doBeforeEdit() {
  // Rows edited and posted while ownOrderShifting_ is on belong to the ordering's own work, so the
  // edit and post steps skip rights, questions, stamps and messages for them.
  if (ownOrderShifting_)
    return;
  NoteOwnOrderAtEdit();
  if (silent_ || silentEdit_) {
    // UpdateReferenceCounts in doAfterPost runs for silent posts as well, so the values before the
    // edit are saved here too.
    SaveReferenceValues();
    return;
  }
  // Forgets the last insert, so cancelling this edit does not send doAfterCancel to the row that
  // was current before that insert.
  idBeforeInsert_ = 0;
  if (!CanEdit && RightsApply())
    throw Error(QStringLiteral("Nie masz praw do poprawiania (") + outTableName_ + QStringLiteral(")"));
  // The refresh precedes the author check so that "@F7" is read from refreshed data, and the row
  // is shown to be the same one before anything is judged by it.
  if (RefreshEnabled) {
    const qint64 row = isEmpty() ? -1 : currentRowId();
    RefreshWithHourglass();
    CheckRowStillCurrent(row);
  }
  if (!CanEditOthers && hasF7_ && RightsApply()) {
    const int author = fieldByName(QStringLiteral("@F7")).asInteger();
    if (author != 0 && author != Vars().UserNo) {
      ErrorMsg(QStringLiteral("Nie masz praw do poprawiania pozycji utworzonej przez innego użytkownika (") +
                   outTableName_ + QStringLiteral(")"),
               true, QStringLiteral("Błąd"));
      throw Abort();
    }
  }
  if (BeforeEditConfirmation && ConfirmMsg(QStringLiteral("Rozpoczynasz poprawę pozycji w oknie ") +
                                               outTableName_ + QStringLiteral(". Na pewno?"),
                                           MbYesNoCancel) != IdYes)
    throw Abort();
  Notify(UM_BEFOREEDIT);
  Dataset::doBeforeEdit();
  SaveReferenceValues();
}

void ZTable::doAfterEdit() {
  if (ownOrderShifting_ || silent_ || silentEdit_)
    return;
  Dataset::doAfterEdit();
  Notify(UM_AFTEREDIT);
}

// ---------------------------------------------------------------- post and cancel

void ZTable::doBeforePost() {
  if (ownOrderShifting_)
    return;
  PlaceOwnOrder();
  if (silent_ || silentPost_)
    return;
  const bool inserting = state() == DatasetState::Insert;
  if (BeforePostConfirmation) {
    const QString question =
        (inserting ? QStringLiteral("Zatwierdzić nową pozycję") : QStringLiteral("Wprowadzić zmiany")) +
        WindowPart() + QStringLiteral("?");
    const int answer = ConfirmMsg(question, MbYesNoCancel);
    if (answer == IdNo) {
      // No drops the changes without asking again whether to drop them.
      const bool ask = BeforeCancelConfirmation;
      // cancel() comes back through doBeforeCancel, which reads this flag; it is put back on both
      // ways out.
      BeforeCancelConfirmation = false;
      try {
        cancel();
      } catch (...) {
        BeforeCancelConfirmation = ask;
        throw;
      }
      BeforeCancelConfirmation = ask;
      // The changes have been dropped, so the post that led here has nothing left to write and
      // must stop.
      throw Abort();
    }
    if (answer != IdYes)
      throw Abort();
  }
  if (!inserting) {
    if (hasF6_)
      fieldByName(QStringLiteral("@F6")).setInteger(Vars().UserNo);
    if (hasF6DataCzas_)
      fieldByName(QStringLiteral("@F6DataCzas")).setDateTime(QDateTime::currentDateTime());
  }
  Dataset::doBeforePost();
  Notify(UM_BEFOREPOST);
}

void ZTable::doAfterPost() {
  if (ownOrderShifting_)
    return;
  // Each post commits its own transaction: the engine's save call has nothing left to write.
  UpdateReferenceCounts();
  ShiftOwnOrder();
  if (silent_ || silentPost_)
    return;
  Dataset::doAfterPost();
  Notify(UM_AFTERPOST);
}

void ZTable::doBeforeCancel() {
  if (silent_)
    return;
  if (BeforeCancelConfirmation) {
    const QString question = (state() == DatasetState::Insert ? QStringLiteral("Zrezygnować z nowej pozycji")
                                                              : QStringLiteral("Zrezygnować ze zmian")) +
                             WindowPart() + QStringLiteral("?");
    if (ConfirmMsg(question, MbYesNoCancel) != IdYes)
      throw Abort();
  }
  Dataset::doBeforeCancel();
  Notify(UM_BEFORECANCEL);
}

void ZTable::doAfterCancel() {
  if (silent_)
    return;
  Dataset::doAfterCancel();
  Notify(UM_AFTERCANCEL);
  // doBeforeEdit sets the id to 0, so this concerns a cancelled insert: the refresh and locate
  // bring the user back to the row left for it.
  if (idBeforeInsert_ != 0 && hasI_)
    RefreshAndLocate(QStringLiteral("@I"), {idBeforeInsert_});
}

// ---------------------------------------------------------------- delete

void ZTable::doBeforeDelete() {
  if (silent_) {
    // A silent delete skips questions and rights but still gives up the row's references, or the
    // counts would stay too high.
    ReleaseReferenceCounts();
    return;
  }
  if (isEmpty())
    return;
  if (state() == DatasetState::Insert)
    throw Abort();
  if (RowInUse())
    RefuseDeleteInUse();
  if (!CanDelete && RightsApply())
    throw Error(QStringLiteral("Nie masz praw do usuwania (") + outTableName_ + QStringLiteral(")"));
  if (RefreshEnabled) {
    const qint64 row = currentRowId();
    RefreshKeepPosition();
    CheckRowStillCurrent(row);
  }
  if (!CanDeleteOthers && hasF7_ && RightsApply()) {
    const int author = fieldByName(QStringLiteral("@F7")).asInteger();
    if (author != 0 && author != Vars().UserNo)
      throw Error(QStringLiteral("Nie masz praw do usuwania pozycji utworzonej przez innego użytkownika (") +
                  outTableName_ + QStringLiteral(")"));
  }
  Notify(UM_BEFOREDELETE);
  Dataset::doBeforeDelete();
  // Comes last, so that a refusal or an Abort above leaves the counts as they were.
  ReleaseReferenceCounts();
}

void ZTable::doAfterDelete() {
  if (silent_)
    return;
  Dataset::doAfterDelete();
  Notify(UM_AFTERDELETE);
}

// ---------------------------------------------------------------- scroll and calculated fields

void ZTable::doBeforeScroll() {
  if (silent_ || silentScroll_)
    return;
  Dataset::doBeforeScroll();
  Notify(UM_BEFORESCROLL);
}

void ZTable::doAfterScroll() {
  if (silent_ || silentScroll_ || restoringPosition_)
    return;
  Dataset::doAfterScroll();
  Notify(UM_AFTERSCROLL);
}

bool ZTable::calcFieldsWanted() const {
  // calcFieldsOn_ is enough by itself, so a FlagGuard can turn calculation on inside a silent
  // stretch; with it off, a table that is not silent still goes by autoCalcFields.
  return calcFieldsOn_ || (!silent_ && autoCalcFields);
}

void ZTable::doOnCalcFields() {
  // Counted only when something reads it: the grid numbers its rows itself.
  if (lpField_)
    deferRecNo(*lpField_);
  Dataset::doOnCalcFields();
}

// ---------------------------------------------------------------- silence and refresh

void ZTable::SetSilent(bool on) {
  silent_ = silentEdit_ = silentPost_ = on;
  calcFieldsOn_ = !on;
  // Going silent does no refresh, and neither does leaving silence during an edit or insert, which
  // a refresh would disturb. baseFilterQuietLeave_ lets a read-only guard leave without one.
  if (on || !isOpen() || state() != DatasetState::Browse || baseFilterQuietLeave_)
    return;
  // Exactly one after-scroll follows: here, or from the refresh when that one fires it.
  if (!AfterScrollWithRefresh)
    doAfterScroll();
  RefreshKeepPosition();
}

void ZTable::RefreshKeepPosition() {
  try {
    const int id = CurrentId();
    refresh();
    if (hasI_ && id != 0 && CurrentId() != id)
      locate(QStringLiteral("@I"), QVariant(id));
  } catch (const std::exception &) {
    // A refresh that cannot keep the row leaves the table where the engine put it.
  }
  // Outside the try, so an Abort or error from the window's handler reaches the caller.
  if (AfterScrollWithRefresh)
    doAfterScroll();
}

void ZTable::RefreshWithHourglass() {
  HourglassCursor hourglass;
  RefreshKeepPosition();
}

bool ZTable::RefreshAndLocate(const QString &keyFields, const QVariantList &values, LocateOptions options) {
  RefreshKeepPosition();
  // The engine's Locate fires the after-scroll step itself when it finds the row.
  return locate(keyFields, values, options);
}

QVariant ZTable::RefreshAndLookup(const QString &keyFields, const QVariantList &values,
                                  const QString &resultFields) {
  RefreshKeepPosition();
  return lookup(keyFields, values, resultFields);
}

// ---------------------------------------------------------------- detaching from the window

void ZTable::DisableLForm(int mode, const QString &filter) {
  // Levels run from 0 to kMaxDisableDepth - 1; the check comes before any change, so a refused
  // call needs no EnableLForm.
  if (disableDepth_ >= kMaxDisableDepth)
    throw Error(name() + QStringLiteral("(") + tableName() +
                QStringLiteral("): Przekroczony zakres DisableLForm"));
  const int level = disableDepth_;
  // Mode 1 keeps the position, mode 2 also sets a filter, and other values only detach the window.
  // EnableLForm needs the same mode to undo the right things.
  const bool keep = (mode == 1 || mode == 2) && isOpen();
  savedPositions_[level] = keep ? bookmark() : QByteArray();
  if (OwnerWindow)
    Notify(UM_DISABLELIST);
  savedOwners_[level] = OwnerWindow;
  OwnerWindow = nullptr;
  try {
    if (keep && !savedPositions_[level].isEmpty()) {
      try {
        gotoBookmark(savedPositions_[level]);
      } catch (const std::exception &) {
      }
    }
    if (mode == 2)
      SetFilter(filter);
  } catch (...) {
    // disableDepth_ has not been raised yet, so giving the window back is enough: no EnableLForm
    // must follow a call that threw.
    OwnerWindow = savedOwners_[level];
    savedOwners_[level] = nullptr;
    throw;
  }
  ++disableDepth_;
}

void ZTable::EnableLForm(int mode) {
  if (disableDepth_ < 1 || disableDepth_ > kMaxDisableDepth)
    return;
  // Calls unwind last in, first out: at depth 2 this gives level 1, the slot the second
  // DisableLForm filled.
  const int level = --disableDepth_;
  std::exception_ptr failure;
  if (mode == 2) {
    try {
      RestoreFilter();
    } catch (...) {
      // Held back so that the position and the window are restored first; it is rethrown below,
      // before UM_ENABLELIST.
      failure = std::current_exception();
    }
  }
  if ((mode == 1 || mode == 2) && isOpen() && !savedPositions_[level].isEmpty()) {
    try {
      gotoBookmark(savedPositions_[level]);
    } catch (const std::exception &) {
    }
  }
  savedPositions_[level].clear();
  OwnerWindow = savedOwners_[level];
  savedOwners_[level] = nullptr;
  if (failure)
    std::rethrow_exception(failure);
  if (OwnerWindow)
    Notify(UM_ENABLELIST);
  // Scrolls made while detached reached no window, so one after-scroll step now brings it to the
  // current row.
  if (isOpen())
    doAfterScroll();
}

// ---------------------------------------------------------------- bulk work

void ZTable::DeleteAllRecords() {
  HourglassCursor hourglass;
  if (!isOpen()) {
    SetTableFolder();
    if (!database() || !database()->tableExists(tableName()))
      return;
  }
  RightsHold rights(*this);
  const bool ask = BeforeDeleteConfirmation;
  BeforeDeleteConfirmation = false;
  struct Restore {
    ZTable &t;
    bool ask;
    ~Restore() { t.BeforeDeleteConfirmation = ask; }
  } restoreAsk{*this, ask};
  FlagGuard scroll(*this, FlagGuard::Scroll, true);
  DisableGuard detached(*this, 0);
  const bool wasClosed = !isOpen();
  if (wasClosed)
    open();
  // Declared last and so destroyed first: the table closes while its window is still detached, and
  // only then do the guards above let go, also when a delete throws.
  struct CloseAgain {
    ZTable &t;
    bool wasClosed;
    ~CloseAgain() {
      if (wasClosed) {
        try {
          t.close();
        } catch (const std::exception &) {
        }
      }
    }
  } closeAgain{*this, wasClosed};
  while (!isEmpty()) {
    // Rows go one by one through remove(), so the delete steps run for each; an exception there
    // ends the loop.
    last();
    remove();
  }
}

// ---------------------------------------------------------------- guards

ZTable::DisableGuard::~DisableGuard() {
  // A destructor is noexcept by default: an exception leaving it would end the program.
  try {
    t_.EnableLForm(mode_);
  } catch (const std::exception &) {
    // The table is attached again before the window hears of it; a failing window stays silent.
  }
}

ZTable::SilentGuard::SilentGuard(ZTable &t, bool on, bool readOnly)
    : t_(t), silent_(t.silent_), edit_(t.silentEdit_), post_(t.silentPost_), calc_(t.calcFieldsOn_),
      readOnly_(readOnly) {
  // calcFieldsOn_ should be the opposite of on, hence the last test. A table already fully silent,
  // with calcFieldsOn_ false, is left alone for on = true; SetSilent runs if a single flag
  // differs.
  if (on != t_.silent_ || on != edit_ || on != post_ || calc_ == on)
    t_.SetSilent(on);
}

ZTable::SilentGuard::~SilentGuard() {
  try {
    // Only a guard that changed silent_ calls SetSilent, so nested guards refresh once: the inner
    // one finds silent_ as it saved it, the outer one leaves silence and refreshes.
    if (t_.silent_ != silent_) {
      // Nothing was written silently: the rows on screen are still the view's.
      const bool quiet = t_.baseFilterQuietLeave_;
      t_.baseFilterQuietLeave_ = quiet || readOnly_;
      struct Back {
        ZTable &t;
        bool quiet;
        ~Back() { t.baseFilterQuietLeave_ = quiet; }
      } back{t_, quiet};
      t_.SetSilent(silent_);
    }
  } catch (const std::exception &) {
  }
  // SetSilent gave all of these one common setting; a silentPost_ that was on before the guard
  // must come back by itself.
  t_.silentEdit_ = edit_;
  t_.silentPost_ = post_;
  t_.calcFieldsOn_ = calc_;
}

ZTable::FlagGuard::FlagGuard(ZTable &t, Flag flag, bool on) : t_(t), flag_(flag) {
  // No refresh or after-scroll here, unlike SetSilent: just the flag. The old value is saved
  // rather than assumed false, so guards on the same flag can nest.
  bool *f = flag == Scroll ? &t.silentScroll_
            : flag == Post ? &t.silentPost_
            : flag == Edit ? &t.silentEdit_
                           : &t.calcFieldsOn_;
  saved_ = *f;
  *f = on;
}

ZTable::FlagGuard::~FlagGuard() {
  bool *f = flag_ == Scroll ? &t_.silentScroll_
            : flag_ == Post ? &t_.silentPost_
            : flag_ == Edit ? &t_.silentEdit_
                            : &t_.calcFieldsOn_;
  *f = saved_;
}

ZTable::IndexGuard::IndexGuard(ZTable &t, const QString &indexName) : t_(t), saved_(t.indexName()) {
  t_.setIndexName(indexName);
}

ZTable::IndexGuard::~IndexGuard() {
  try {
    t_.setIndexName(saved_);
  } catch (const std::exception &) {
  }
}

} // namespace dz
