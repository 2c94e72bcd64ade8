/*
 * Answers the logon and the main window's questions about users, firms, groups and rights. Plain
 * lookups open a short-lived cursor of their own on the common tables, while inserts and session
 * changes go through the data module's tables and may move their current row. Password checks and
 * session states are handed to the accounts object. A user or firm that is not found gives an
 * empty, zero or false answer, not an error. The services at the top pass calls on to the main
 * window and the application.
 */
#include "app/session_data.h"

#include "data/database_folder.h"
#include "data/rdm.h"
#include "data/seed_set.h"
#include "foundation/folder_databases.h"
#include "foundation/paths.h"
#include "foundation/polish_text.h"
#include "foundation/progvars.h"
#include "platform/db_dataset.h"
#include "platform/error.h"
#include "shell/startup.h"
#include "shell/ui/main_window.h"

#include <QCoreApplication>
#include <QDir>

namespace dz {

namespace {

// A reading cursor of its own over a common table, so that the module's cursors keep their rows.
class ReadCursor {
public:
  // Opens the table at once, in the common folder's database; the cursor lasts as long as the
  // object.
  explicit ReadCursor(const QString &table) : ds_(&FolderDatabase(CommonFolder())) {
    ds_.setTableName(table);
    ds_.open();
  }
  Dataset *operator->() { return &ds_; }
  Dataset &operator*() { return ds_; }
  bool Find(int id) { return ds_.locate(QStringLiteral("@I"), id); }

private:
  Dataset ds_;
};

} // namespace

// ------------------------------------------------------------------ services of the main window

int MainWindowServices::ShowCondMessage(int number, const QString &text, int storage, int kind) {
  return main_.ShowCondMessage(number, text, storage, kind);
}

void MainWindowServices::ReenableCondMessage(int number, int storage) {
  main_.ReenableCondMessage(number, storage);
}

bool MainWindowServices::SetBusy(bool busy) {
  // The former state is returned so that a caller can put it back, which keeps nested busy
  // sections correct.
  const bool was = main_.Busy;
  main_.Busy = busy;
  return was;
}

QString MainWindowServices::ProgramFolder() const {
  return QDir::toNativeSeparators(QCoreApplication::applicationDirPath());
}

void MainWindowServices::UpdatePrefiles() {
  main_.UpdatePrefiles();
}

bool MainWindowServices::CheckBinProgramVersion() {
  return main_.CheckBinProgramVersion();
}

void MainWindowServices::InstallHelpFile() {
  main_.InstallHelpFile();
}

bool MainWindowServices::DatabaseBroken() const {
  return main_.DatabaseBroken;
}

bool MainWindowServices::Terminating() const {
  return ApplicationTerminating();
}

void MainWindowServices::TerminateApplication() {
  // The qualified name reaches the free function; without it the method would call itself.
  dz::TerminateApplication();
}

void MainWindowServices::SetCurrentUser(int userNo) {
  main_.SetCurrentUser(userNo);
}

// ------------------------------------------------------------------------------ the session data

SessionData::SessionData(TDM &dm, T_RDM &rdm, UserSessionHost &host)
    : dm_(dm), rdm_(rdm), accounts_(std::make_unique<UserAccounts>(dm, rdm, host)) {
  // The rights module gets the address of this table, not a cursor of its own, so both work on the
  // same current row.
  rdm_.UserTable = &dm_.UserT;
}

int SessionData::UserCount() {
  dm_.UserT.EnsureOpen();
  return dm_.UserT.recordCount();
}

void SessionData::EnsureFirstUser() {
  ZTable &t = dm_.UserT;
  t.EnsureOpen();
  if (!t.isEmpty())
    return;
  // The confirmation is switched off around the post, so the first user is written without a
  // question, and its old value returns on both the normal and the failing path.
  const bool confirm = t.BeforePostConfirmation;
  t.BeforePostConfirmation = false;
  try {
    t.insert();
    t.post();
  } catch (...) {
    // A failed post can leave the new row pending; it is dropped before the error goes on, so the
    // table is not left in insert state.
    if (t.state() == DatasetState::Insert)
      t.cancel();
    t.BeforePostConfirmation = confirm;
    throw;
  }
  t.BeforePostConfirmation = confirm;
}

int SessionData::FindUser(const QString &name) {
  ReadCursor c(QStringLiteral("USERS.DB"));
  // Both sides are trimmed and upper-cased, so " jan " finds "Jan". The first match wins, and 0
  // means no such user.
  const QString wanted = UpperCasePL(name.trimmed());
  for (c->first(); !c->eof(); c->next())
    if (UpperCasePL(c->fieldByName(QStringLiteral("Nazwa")).asString().trimmed()) == wanted)
      return c->fieldByName(QStringLiteral("@I")).asInteger();
  return 0;
}

int SessionData::FirstUser() {
  ReadCursor c(QStringLiteral("USERS.DB"));
  c->first();
  // 0 stands for an empty table, as in FindUser.
  return c->eof() ? 0 : c->fieldByName(QStringLiteral("@I")).asInteger();
}

bool SessionData::HasPassword(int userNo) {
  ReadCursor c(QStringLiteral("USERS.DB"));
  // An unknown user number counts as having no password.
  return c.Find(userNo) && !c->fieldByName(QStringLiteral("Haslo")).asString().isEmpty();
}

LogonPassword SessionData::CheckPassword(int userNo, const QString &typed) {
  switch (accounts_->CheckUserPassword(userNo, typed)) {
  case PasswordCheck::Match:
    return LogonPassword::Match;
  case PasswordCheck::Mismatch:
    return LogonPassword::Mismatch;
  case PasswordCheck::Unverifiable:
    return LogonPassword::Unverifiable;
  }
  // Reached only by a value outside the cases above, which is refused like a wrong password.
  return LogonPassword::Mismatch;
}

void SessionData::LoggedOnWithPassword(int userNo, const QString &typed) {
  accounts_->ReplaceOldPasswordForm(userNo, typed);
}

bool SessionData::InUse(int userNo) {
  ReadCursor c(QStringLiteral("USERS.DB"));
  return c.Find(userNo) && c->fieldByName(QStringLiteral("@InUse")).asBoolean();
}

void SessionData::ReleaseStaleLogon(int userNo) {
  ZTable &t = dm_.UserT;
  t.EnsureOpen();
  // The release below takes no user number, so the table must stand on this user's row first. The
  // search is skipped when it is already there, and an unknown number releases nothing.
  if (t.CurrentId() != userNo && !t.locate(QStringLiteral("@I"), userNo))
    return;
  accounts_->ReleaseStaleLogon();
}

void SessionData::SetUserSessionState(int kind, int userNo) {
  accounts_->SetUserSessionState(kind, userNo);
}

void SessionData::ClearAllUserSessions() {
  accounts_->ClearAllUserSessions();
}

QString SessionData::UserName(int userNo) {
  QVariant v;
  accounts_->ReadUserField(UserInfoName, userNo, v);
  return v.toString();
}

int SessionData::UserCrm(int userNo) {
  // Preset to 0, which is the answer if the read leaves the value untouched.
  QVariant v = 0;
  accounts_->ReadUserField(UserInfoCrm, userNo, v);
  return v.toInt();
}

QStringList SessionData::UserNames() {
  QStringList names;
  ReadCursor c(QStringLiteral("USERS.DB"));
  for (c->first(); !c->eof(); c->next())
    names << c->fieldByName(QStringLiteral("Nazwa")).asString();
  return names;
}

std::vector<UserSession> SessionData::Sessions() {
  std::vector<UserSession> rows;
  ReadCursor c(QStringLiteral("USERS.DB"));
  for (c->first(); !c->eof(); c->next())
    rows.push_back({c->fieldByName(QStringLiteral("@I")).asInteger(),
                    c->fieldByName(QStringLiteral("Nazwa")).asString(),
                    c->fieldByName(QStringLiteral("@InUse")).asBoolean(),
                    c->fieldByName(QStringLiteral("@SessionEnded")).asBoolean(),
                    c->fieldByName(QStringLiteral("@ConnectionId")).asString()});
  return rows;
}

LogonUsers::Confirmations SessionData::UserConfirmations() {
  // Taken together with SetUserConfirmations, this lets a caller save both switches, change them
  // and put them back.
  return {dm_.UserT.BeforePostConfirmation, dm_.UserT.BeforeCancelConfirmation};
}

void SessionData::SetUserConfirmations(const Confirmations &confirmations) {
  dm_.UserT.BeforePostConfirmation = confirmations.post;
  dm_.UserT.BeforeCancelConfirmation = confirmations.cancel;
}

std::vector<std::pair<int, QString>> SessionData::Firms() {
  std::vector<std::pair<int, QString>> firms;
  ReadCursor c(QStringLiteral("FIRM.DB"));
  // The index decides the order of the returned list; first() then moves the cursor to its start.
  c->setIndexName(QStringLiteral("Nazwa firmy"));
  c->first();
  for (; !c->eof(); c->next())
    firms.emplace_back(c->fieldByName(QStringLiteral("@I")).asInteger(),
                       c->fieldByName(QStringLiteral("Nazwa")).asString());
  return firms;
}

int SessionData::InsertDefaultFirm() {
  ZTable &t = dm_.FirmT;
  t.EnsureOpen();
  const QString seed = SeedDirectory();
  // Without a seed folder the firm starts with no preset values.
  const RowData values = seed.isEmpty() ? RowData() : DefaultFirmValues(seed);
  // Found before the insert, while the table is still being browsed, and used only if the new row
  // has no number by then.
  const int id = TDM::FirstFreeId(t);
  const bool confirm = t.BeforePostConfirmation;
  t.BeforePostConfirmation = false;
  try {
    t.insert();
    if (t.fieldByName(QStringLiteral("@I")).isNull())
      t.fieldByName(QStringLiteral("@I")).setInteger(id);
    // The seed values are written after the number, so an "@I" or "Katalog" among them takes
    // precedence over the ones made here.
    for (auto it = values.begin(); it != values.end(); ++it)
      t.fieldByName(it.key()).setValue(it.value());
    Field &folder = t.fieldByName(QStringLiteral("Katalog"));
    // An empty folder name is built from the row's number, so firm 4 gets DANE.4; the number
    // therefore has to be set before this step.
    if (folder.asString().isEmpty())
      folder.setString(QStringLiteral("DANE.") +
                       QString::number(t.fieldByName(QStringLiteral("@I")).asInteger()));
    t.post();
  } catch (...) {
    if (t.state() == DatasetState::Insert)
      t.cancel();
    t.BeforePostConfirmation = confirm;
    throw;
  }
  t.BeforePostConfirmation = confirm;
  // Read from the posted row, since its number may differ from the free one found earlier.
  const int made = t.CurrentId();
  // Runs after the post and outside the try block: a failure here leaves the firm's record in the
  // table.
  dm_.PrepareFirmFolder(t);
  return made;
}

QString SessionData::FirmFolder(int firmNo) {
  ReadCursor c(QStringLiteral("FIRM.DB"));
  if (!c.Find(firmNo))
    return {};
  // Checked: stored data never names a folder outside the database.
  const QString path = FirmFolderPath(Vars().MainDir, c->fieldByName(QStringLiteral("Katalog")).asString());
  // Only the last part of the path is returned, such as DANE.4; FirmHasData joins it to the main
  // folder again.
  return QFileInfo(path).fileName();
}

QString SessionData::FirmName(int firmNo) {
  ReadCursor c(QStringLiteral("FIRM.DB"));
  return c.Find(firmNo) ? c->fieldByName(QStringLiteral("Nazwa")).asString() : QString();
}

QByteArray SessionData::FirmLogo(int firmNo) {
  ReadCursor c(QStringLiteral("FIRM.DB"));
  return c.Find(firmNo) ? c->fieldByName(QStringLiteral("Logo")).asBytes() : QByteArray();
}

bool SessionData::FirmEInvoices(int firmNo) {
  ReadCursor c(QStringLiteral("FIRM.DB"));
  if (!c.Find(firmNo))
    return false;
  // A table without this column counts as a firm without e-invoices.
  const Field *flag = c->findField(QStringLiteral("eFaktury"));
  return flag != nullptr && flag->asBoolean();
}

bool SessionData::FirmHasData(int firmNo) {
  const QString folder = FirmFolder(firmNo);
  return !folder.isEmpty() && FolderHasTables(FirmFolderPath(Vars().MainDir, folder));
}

void SessionData::PrepareFirmFolder(int firmNo) {
  ZTable &t = dm_.FirmT;
  t.EnsureOpen();
  // The folder is prepared from the table's current row, so the firm must be found first; an
  // unknown number prepares nothing.
  if (t.CurrentId() != firmNo && !t.locate(QStringLiteral("@I"), firmNo))
    return;
  dm_.PrepareFirmFolder(t);
}

UserGroupInfo SessionData::GroupOf(int userNo) {
  UserGroupInfo info;
  // A number of 0 or less is not looked up, and a user without a group gets the default info.
  const std::optional<int> group = userNo > 0 ? rdm_.GroupOfUser(userNo) : std::nullopt;
  if (!group)
    return info;
  info.groupId = *group;
  info.isAdmin = *group == rdm_.AdministratorsGroupId();
  ReadCursor c(QStringLiteral("RIGHTS.DB"));
  // If the group has no row of its own, its number and administrator flag are still returned and
  // the other two values keep their defaults.
  if (c.Find(*group)) {
    info.closeDateLag = c->fieldByName(QStringLiteral("CloseDateAutoInc")).asInteger();
    info.mayClose = c->fieldByName(QStringLiteral("Zamykanie")).asBoolean();
  }
  return info;
}

void SessionData::LoadTableRights() {
  // Goes through the components of the data modules and checks those that are a ZTable; other
  // datasets are passed over.
  for (DataModule *module : DataModules())
    for (Dataset *ds : module->Components())
      if (auto *t = dynamic_cast<ZTable *>(ds))
        rdm_.CheckRightsTable(*t);
}

bool SessionData::GroupRight(const QString &column) {
  const int userNo = Vars().UserNo;
  const std::optional<int> group = userNo > 0 ? rdm_.GroupOfUser(userNo) : std::nullopt;
  if (!group)
    return false;
  ReadCursor c(QStringLiteral("RIGHTS.DB"));
  if (!c.Find(*group))
    return false;
  // The right is refused at each gap: no user, no group, no row for the group, or no such column.
  // A misspelt column name therefore reads as a missing right, not as an error.
  const Field *f = c->findField(column);
  return f != nullptr && f->asBoolean();
}

bool SessionData::CheckForcedLogout() {
  return accounts_->CheckForcedLogout();
}

void SessionData::CloseAllTables() {
  // Unlike LoadTableRights this takes datasets of whatever type, as long as a data module lists
  // them among its components.
  for (DataModule *module : DataModules())
    for (Dataset *ds : module->Components())
      if (ds->isOpen())
        ds->close();
}

} // namespace dz
