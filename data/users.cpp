/*
 * Puts the rules of USERS.DB on the data module's UserT by chaining handlers onto its events,
 * checks and stores passwords, and writes session marks. Opening UserT sets up its columns, then
 * repairs old rows, fills symbols and finds the logged-on user's row, in that order. Insert and
 * delete each run in two steps that pass a user number on, through dm_.NextFreeId and
 * deletedUser_. Several session writes use a separate SessionCursor and afterwards refresh UserT,
 * but only when it is browsing, so a pending edit in a window survives. dm_.ConvertingPasswords
 * suspends the password rule and the column's check while old rows are converted.
 */
#include "data/users.h"
#include "foundation/highlight_rules.h"

#include "data/rdm.h"
#include "data/tdm.h"
#include "foundation/folder_databases.h"
#include "foundation/messages.h"
#include "foundation/paths.h"
#include "foundation/polish_text.h"
#include "foundation/progvars.h"
#include "foundation/settings.h"
#include "foundation/system_helpers.h"
#include "foundation/table_helpers.h"
#include "foundation/user_log.h"
#include "platform/error.h"
#include "platform/key_derivation.h"

#include <QDate>
#include <QFile>
#include <algorithm>
#include <optional>
#include <utility>

namespace dz {

namespace {

QString U(const char *s) {
  return QString::fromUtf8(s);
}

const QString kI = QStringLiteral("@I");
const QString kName = QStringLiteral("Nazwa");
const QString kPassword = QStringLiteral("Haslo");
const QString kInUse = QStringLiteral("@InUse");
const QString kConnection = QStringLiteral("@ConnectionId");
const QString kForceEnd = QStringLiteral("@ForceEnd");
const QString kSessionEnded = QStringLiteral("@SessionEnded");
const QString kEncrypted = QStringLiteral("PasswordEncrypted");
const QString kRights = QStringLiteral("@IRights");
const QString kFullName = U("Imię i nazwisko");
const QString kAdmin = QStringLiteral("ADMIN");

// The tag tells a verifier from the older form. If it changed, ParseHash would reject the
// verifiers already stored and CheckPassword would compare them as old-form text.
const QString kHashScheme = QStringLiteral("pbkdf2-sha256");
// Written into each verifier and read back from there, so a new value affects only passwords set
// afterwards. It must stay within the 10000000 that ParseHash accepts.
constexpr int kHashRounds = 100000;
// 16 salt bytes make 24 Base64 characters and 32 hash bytes make 44. With the 13-character tag,
// the six digits of 100000 and three separators a verifier is 90 characters long, and the password
// column has to hold all of them.
constexpr int kSaltBytes = 16;
constexpr int kHashBytes = 32;

QString BlockedText(const QString &name) {
  return U("Użytkownik ") + name + U(" jest zablokowany");
}

// Chains a handler after the one already installed.
void Chain(std::function<void(Dataset &)> &slot, std::function<void()> step) {
  // Copied before the slot is overwritten; a lambda that read the slot itself would end up calling
  // itself.
  auto inherited = slot;
  slot = [inherited, step](Dataset &ds) {
    if (inherited)
      inherited(ds);
    // Runs last, so an exception from the inherited handler also skips this step.
    step();
  };
}

// A silent cursor over USERS.DB of its own, open for one session write: the session marks never
// depend on where a window has moved UserT or on an edit it has pending.
class SessionCursor {
public:
  // Takes both table names from UserT to open the same table. The handlers UserAccounts chains
  // onto UserT are not installed here, so BeforeEdit does not stop a mark from being written into
  // another user's row.
  explicit SessionCursor(const ZTable &users) {
    t_.setName(QStringLiteral("UserSessionT"));
    t_.setTableName(users.tableName());
    t_.SetOutTableName(users.OutTableName());
    t_.Bin = true;
    t_.BeforeDeleteConfirmation = false;
    t_.SetSilent(true);
    t_.open();
  }
  // An exception between edit and post leaves the row in edit, so it is cancelled before closing.
  // Errors are swallowed because one escaping during unwinding would end the program.
  ~SessionCursor() {
    try {
      if (t_.state() == DatasetState::Edit || t_.state() == DatasetState::Insert)
        t_.cancel();
      t_.close();
    } catch (...) {
    }
  }
  ZTable &operator*() { return t_; }
  ZTable *operator->() { return &t_; }
  bool Find(int userNo) { return t_.locate(kI, userNo); }

private:
  ZTable t_;
};

} // namespace

// ------------------------------------------------------------------------ passwords

void CheckPasswordRule(const QString &password) {
  // Empty means no password and is allowed. Otherwise "abc12" fails on length, "123456" fails for
  // want of a letter, and "abc123" passes.
  if (password.isEmpty())
    return;
  if (password.size() < 6 ||
      !std::any_of(password.begin(), password.end(), [](QChar c) { return c.isLetter(); }))
    throw Error(U("Hasło powinno składać się z co najmniej sześciu znaków i zawierać jakiekolwiek litery"));
}

QString HashPassword(const QString &password) {
  if (password.isEmpty())
    return {};
  // A fresh salt each time gives the same password a different text at every call, so two
  // verifiers cannot be compared as strings; CheckPassword has to derive the hash again.
  const QByteArray salt = RandomBytes(kSaltBytes);
  const QByteArray hash = Pbkdf2Sha256(password.toUtf8(), salt, kHashRounds, kHashBytes);
  // The Base64 alphabet has no "$", so splitting at that sign gives back exactly these four parts.
  return kHashScheme + QLatin1Char('$') + QString::number(kHashRounds) + QLatin1Char('$') +
         QString::fromLatin1(salt.toBase64()) + QLatin1Char('$') + QString::fromLatin1(hash.toBase64());
}

namespace {
struct ParsedHash {
  int rounds = 0;
  QByteArray salt, hash;
};
// Gives nothing for text that is not a complete verifier; the caller tells an old-form password
// from a damaged verifier by the tag.
std::optional<ParsedHash> ParseHash(const QString &stored) {
  const QStringList parts = stored.split(QLatin1Char('$'));
  if (parts.size() != 4 || parts[0] != kHashScheme)
    return std::nullopt;
  bool ok = false;
  ParsedHash p;
  p.rounds = parts[1].toInt(&ok);
  // The count comes from the stored row. The upper limit keeps a damaged number from holding up a
  // logon for a very long derivation.
  if (!ok || p.rounds < 1 || p.rounds > 10000000)
    return std::nullopt;
  const auto salt =
      QByteArray::fromBase64Encoding(parts[2].toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
  const auto hash =
      QByteArray::fromBase64Encoding(parts[3].toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
  // Strict decoding refuses damaged text instead of skipping bad characters. An empty hash must be
  // refused too: CheckPassword derives as many bytes as the stored hash has, and zero bytes would
  // equal zero bytes.
  if (!salt || !hash || salt.decoded.isEmpty() || hash.decoded.isEmpty())
    return std::nullopt;
  p.salt = *salt;
  p.hash = *hash;
  return p;
}
} // namespace

// Tests the form only; whether some typed password fits is for CheckPassword to say.
bool IsPasswordHash(const QString &stored) {
  return ParseHash(stored).has_value();
}

// Tries the stored text as empty, then as a verifier, then as a damaged verifier, and only what is
// left as the older form.
PasswordCheck CheckPassword(const QString &stored, const QString &typed, bool encrypted) {
  if (stored.isEmpty())
    return typed.isEmpty() ? PasswordCheck::Match : PasswordCheck::Mismatch;
  const std::optional<ParsedHash> p = ParseHash(stored);
  if (!p) {
    // A damaged verifier is not an old password: it matches nothing typed.
    if (stored.startsWith(kHashScheme + QLatin1Char('$')))
      return PasswordCheck::Unverifiable;
    // The row's flag decides the comparison: a scrambled row is matched by scrambling the typed
    // text, any other row by the typed text as it is.
    const QString old = encrypted ? ScrambleString(typed) : typed;
    return !typed.isEmpty() && old == stored ? PasswordCheck::Match : PasswordCheck::Mismatch;
  }
  // Salt, rounds and length all come from the stored verifier, so verifiers made with other
  // constants can still be checked.
  const QByteArray hash = Pbkdf2Sha256(typed.toUtf8(), p->salt, p->rounds, int(p->hash.size()));
  // The time this comparison takes does not tell how many leading bytes agree.
  return EqualConstantTime(hash, p->hash) ? PasswordCheck::Match : PasswordCheck::Mismatch;
}

// ------------------------------------------------------------------------ the table's rules

UserAccounts::UserAccounts(TDM &dm, T_RDM &rdm, UserSessionHost &host)
    : UserT(dm.UserT), dm_(dm), rdm_(rdm), host_(host) {
  // New users take the lowest free number, prepared before the insert.
  UserT.NewIdSource = ZTable::IdDrawing::ByCaller;
  // The handlers capture this object and are not taken off again, so it has to live as long as
  // UserT raises events. UserT must open after this point for BeforeOpen and AfterOpen to run on
  // that opening.
  Chain(UserT.beforeOpen, [this] { BeforeOpen(); });
  Chain(UserT.afterOpen, [this] { AfterOpen(); });
  Chain(UserT.beforeInsert, [this] { BeforeInsert(); });
  Chain(UserT.onNewRecord, [this] { NewRecord(); });
  Chain(UserT.beforeEdit, [this] { BeforeEdit(); });
  Chain(UserT.beforePost, [this] { BeforePost(); });
  Chain(UserT.beforeDelete, [this] { BeforeDelete(); });
  Chain(UserT.afterDelete, [this] { AfterDelete(); });
  Chain(UserT.afterScroll, [this] { AfterScroll(); });
  Chain(UserT.onCalcFields, [this] { CalcFields(); });
}

// Adds the two derived columns only when they are missing, so reopening the table does not add
// them twice. The group column follows the user's "@IRights" to "@I" in RightsT and shows "NAZWA"
// from there.
void UserAccounts::BeforeOpen() {
  if (!UserT.findField(U("Grupa")))
    UserT
        .addLookupField(U("Grupa"), FieldType::Alpha, 30,
                        {&rdm_.RightsT, kRights, kI, QStringLiteral("NAZWA")})
        .setDisplayLabel(U("Grupa praw dost."));
  if (!UserT.findField(kFullName))
    UserT.addCalculatedField(kFullName, FieldType::Alpha, 60);
}

void UserAccounts::AfterOpen() {
  rdm_.RightsT.EnsureOpen();
  if (Field *f = UserT.findField(kInUse)) {
    f->setDisplayLabel(QStringLiteral("Zalogowany"));
    f->onGetText = [](const Field &field) { return field.asBoolean() ? QStringLiteral("X") : QString(); };
  }
  if (Field *f = UserT.findField(kEncrypted))
    f->setDisplayLabel(QStringLiteral("@PasswordEncrypted")).setVisible(false);
  if (Field *f = UserT.findField(QStringLiteral("Message")))
    f->setDisplayLabel(QStringLiteral("@Message")).setVisible(false);
  if (Field *f = UserT.findField(kForceEnd))
    f->setDisplayLabel(U("Żądanie zakończenia sesji"));
  if (Field *f = UserT.findField(QStringLiteral("Miejscowosc")))
    f->setDisplayLabel(U("Miejscowość"));
  if (Field *f = UserT.findField(QStringLiteral("CRM"))) {
    // The column shows nothing and drops typed text; code reads the number through asInteger, as
    // BeforePost does.
    f->onGetText = [](const Field &) { return QString(); };
    f->onSetText = [](Field &, const QString &) {};
  }
  if (Field *f = UserT.findField(kPassword)) {
    // Nobody reads a password back; typed text becomes the verifier.
    f->onGetText = [](const Field &) { return QString(); };
    f->onSetText = [this](Field &, const QString &text) { SetPassword(text); };
    // Refuses a non-empty value that lacks the verifier form, so an assignment that goes round
    // SetPassword cannot store readable text. The exception is the time when ConvertingPasswords
    // is set.
    f->onValidate = [this](Field &, const QVariant &value) {
      const QString v = value.toString();
      if (!v.isEmpty() && !IsPasswordHash(v) && !dm_.ConvertingPasswords)
        throw Error(U("Hasło nie może być zapisane jawnym tekstem"));
    };
  }
  if (Field *f = UserT.findField(QStringLiteral("@PassChange")))
    f->onChange = [this](Field &field) {
      // Raising the flag stamps today's date, but only while the row is being edited or inserted
      // and so can take the value.
      if (field.asBoolean() && (UserT.state() == DatasetState::Edit || UserT.state() == DatasetState::Insert))
        UserT.fieldByName(QStringLiteral("@LastPassDate")).setDate(QDate::currentDate());
    };

  // Both steps may move or refresh UserT, so the search for the logged-on user's row comes after
  // them.
  ConvertStoredRows();
  CheckUserSymbols();

  if (Vars().UserNo > 0 && UserT.CurrentId() != Vars().UserNo)
    UserT.locate(kI, Vars().UserNo);
  if (!UserT.isEmpty()) {
    const int group = UserT.fieldByName(kRights).asInteger();
    // Brings RightsT to the group of the current user, but only while it is browsing, so that a
    // pending edit there is not disturbed.
    if (group != 0 && rdm_.RightsT.state() == DatasetState::Browse && rdm_.RightsT.CurrentId() != group)
      rdm_.RightsT.locate(kI, group);
  }
}

// Walks the whole table at every opening and writes only rows that still need something, so a
// converted table is merely read.
void UserAccounts::ConvertStoredRows() {
  dm_.AdminGroupId = rdm_.AdministratorsGroupId();
  const int admins = dm_.AdminGroupId;
  const bool confirm = UserT.BeforePostConfirmation;
  UserT.BeforePostConfirmation = false;
  // Restores the confirmation setting and drops the conversion flag on every way out, exceptions
  // included.
  struct Back {
    ZTable &t;
    bool confirm;
    bool &converting;
    ~Back() {
      t.BeforePostConfirmation = confirm;
      converting = false;
    }
  } back{UserT, confirm, dm_.ConvertingPasswords};
  ZTable::SilentGuard silent(UserT);
  ZTable::DisableGuard detached(UserT, 1);
  for (UserT.first(); !UserT.eof(); UserT.next()) {
    const int n = UserT.fieldByName(kI).asInteger();
    const Field &rights = UserT.fieldByName(kRights);
    const Field &encrypted = UserT.fieldByName(kEncrypted);
    const QString stored = UserT.fieldByName(kPassword).asString();
    const Field &passChange = UserT.fieldByName(QStringLiteral("@PassChange"));
    // User 1 must be in the administrators' group, while others get it only when they have no
    // group. With that group numbered 3, user 1 in group 5 moves to 3, user 4 in group 0 gets 3,
    // and user 4 in group 5 stays. A group number of 0 here switches the repair off.
    const bool fixGroup = admins != 0 && (n == 1 ? rights.asInteger() != admins : rights.asInteger() == 0);
    // Old rows kept the password readable: it becomes a verifier of the same text.
    const bool plain = encrypted.isNull() || !encrypted.asBoolean();
    const bool fixPass = passChange.isNull();
    if (!fixGroup && !plain && !fixPass)
      continue;
    EditWithRetry(UserT);
    try {
      if (fixGroup)
        UserT.fieldByName(kRights).setInteger(admins);
      if (plain) {
        dm_.ConvertingPasswords = true;
        // Text already in verifier form is kept and only the flag is set. Hashing it again would
        // make the verifier's own text the password.
        if (!stored.isEmpty() && !IsPasswordHash(stored))
          UserT.fieldByName(kPassword).setString(HashPassword(stored));
        UserT.fieldByName(kEncrypted).setBoolean(true);
        dm_.ConvertingPasswords = false;
      }
      if (fixPass)
        UserT.fieldByName(QStringLiteral("@PassChange")).setBoolean(false);
      PostChecked(UserT);
    } catch (...) {
      // Drops the half-changed row and lets the error stop the opening; the guards above restore
      // the table's settings.
      UserT.cancel();
      throw;
    }
  }
}

// The done flag is written last, after the commit, so an update that failed is tried again at the
// next opening.
void UserAccounts::CheckUserSymbols() {
  Settings &settings = dm_.settings();
  if (settings.ReadProgramBool(QStringLiteral("Users"), QStringLiteral("CheckSymbol"), false))
    return;
  Database &db = FolderDatabase(CommonFolder());
  const std::optional<TableRef> ref = db.resolveTable(UserT.tableName());
  if (!ref)
    return;
  {
    Database::Transaction tx(db);
    // Touches only NULL symbols: user 7 without one gets "7", and an existing symbol stays.
    db.exec(QStringLiteral("UPDATE %1.%2 SET %3 = CAST(%4 AS TEXT) WHERE %3 IS NULL")
                .arg(QuoteIdentifier(ref->schema), QuoteIdentifier(ref->name),
                     QuoteIdentifier(QStringLiteral("Symbol")), QuoteIdentifier(kI)));
    tx.commit();
  }
  // The SQL update went past UserT, which has to read the rows again to show the new symbols.
  if (UserT.isOpen() && UserT.state() == DatasetState::Browse)
    UserT.refresh();
  settings.WriteProgramBool(QStringLiteral("Users"), QStringLiteral("CheckSymbol"), true);
}

void UserAccounts::BeforeInsert() {
  // A copy told to end does not start a new user first.
  if (CheckForcedLogout())
    throw Abort();
  const int n = TDM::FirstFreeId(UserT);
  // Highlights keep one bit per user: a user without a bit would share or lose them.
  if (!HasHighlightBit(n))
    throw Error(QStringLiteral("Nie można dodać kolejnego użytkownika. Liczba użytkowników jest "
                               "ograniczona do 32."));
  // NewRecord picks the number up later in the same insert.
  dm_.NextFreeId = n;
}

void UserAccounts::NewRecord() {
  const int n = dm_.NextFreeId;
  UserT.fieldByName(kI).setInteger(n);
  UserT.fieldByName(QStringLiteral("Symbol")).setString(QString::number(n));
  for (const QString &f : {kInUse, QStringLiteral("@PassChange"), kForceEnd})
    UserT.fieldByName(f).setBoolean(false);
  // Marks the row as current form, so ConvertStoredRows does not take it for one with a readable
  // password.
  UserT.fieldByName(kEncrypted).setBoolean(true);
  Field &name = UserT.fieldByName(kName);
  // Read-only belongs to the column, not to the row, so it may be left over from user 1 and must
  // go before a name can be entered.
  name.setReadOnly(false);
  if (n == 1) {
    name.setString(kAdmin);
    name.setReadOnly(true);
    const int admins = rdm_.AdministratorsGroupId();
    if (admins != 0)
      UserT.fieldByName(kRights).setInteger(admins);
  }
}

// Lets through a user's own row, user 1, and administrators. User 5 without administrator rights
// may edit row 5 but not row 6.
void UserAccounts::BeforeEdit() {
  const int n = UserT.fieldByName(kI).asInteger();
  const ProgramVars &v = Vars();
  if (n != v.UserNo && v.UserNo != 1 && !v.UserIsAdmin)
    throw Abort();
  UserT.fieldByName(kName).setReadOnly(n == 1);
}

void UserAccounts::BeforePost() {
  Field &name = UserT.fieldByName(kName);
  const QString upper = UpperCasePL(name.asString());
  // The administrator's name is read-only and is left alone; other names are stored in upper case.
  if (!name.readOnly() && upper != name.asString())
    name.setString(upper);
  // When the logged-on user's own row is posted, the running session takes over the new CRM value
  // at once.
  if (UserT.fieldByName(kI).asInteger() == Vars().UserNo && Vars().UserNo > 0)
    Vars().UserCrm = UserT.fieldByName(QStringLiteral("CRM")).asInteger();
  // A group is demanded only while a window owns the table, so posts made without one are not
  // stopped by a missing group.
  UserT.fieldByName(kRights).setRequired(UserT.OwnerWindow != nullptr);
}

void UserAccounts::BeforeDelete() {
  const int n = UserT.fieldByName(kI).asInteger();
  if (n == 1)
    throw Abort();
  if (UserT.fieldByName(kInUse).asBoolean()) {
    ErrorMsg(U("Użytkownik ") + UserT.fieldByName(kName).asString() +
                 U(" ma otwartą sesję. Najpierw go odłącz."),
             true, QStringLiteral("Błąd"));
    throw Abort();
  }
  // Kept for AfterDelete, when the row can no longer tell its number.
  deletedUser_ = n;
}

void UserAccounts::AfterDelete() {
  // The settings file goes once the row is gone, so a refused delete keeps it.
  const int n = std::exchange(deletedUser_, 0);
  if (n <= 0 || Vars().MainDir.isEmpty())
    return;
  // Freed numbers are given out again by BeforeInsert, so a leftover user7.ini would pass to the
  // next user 7.
  const QString path =
      ResolvePathNoCase(CommonFolder(), QStringLiteral("user") + QString::number(n) + QStringLiteral(".ini"));
  QFile::remove(path);
}

void UserAccounts::AfterScroll() {
  // The scroll that ends an insert keeps the new administrator's name fixed.
  if (Field *f = UserT.findField(kName))
    f->setReadOnly(UserT.state() == DatasetState::Insert && UserT.fieldByName(kI).asInteger() == 1);
  UserT.Notify(UM_USERSCROLLED);
}

void UserAccounts::CalcFields() {
  if (Field *f = UserT.findField(kFullName))
    f->setString(UserT.fieldByName(QStringLiteral("Imie")).asString() + QLatin1Char(' ') +
                 UserT.fieldByName(QStringLiteral("Nazwisko")).asString());
}

// ------------------------------------------------------------------------ passwords of a row

void UserAccounts::SetPassword(const QString &password) {
  if (!dm_.ConvertingPasswords)
    CheckPasswordRule(password);
  UserT.fieldByName(kPassword).setString(HashPassword(password));
  // Set together with the verifier, so the next ConvertStoredRows leaves the row alone.
  UserT.fieldByName(kEncrypted).setBoolean(true);
  UserT.fieldByName(QStringLiteral("@LastPassDate")).setDate(QDate::currentDate());
}

PasswordCheck UserAccounts::CheckUserPassword(int userNo, const QString &typed) {
  const QVariant encrypted = UserValue(userNo, kEncrypted);
  // A row without the flag is treated as holding a scrambled password.
  return CheckPassword(UserValue(userNo, kPassword).toString(), typed, encrypted.isNull() || encrypted.toBool());
}

void UserAccounts::ReplaceOldPasswordForm(int userNo, const QString &typed) {
  if (userNo <= 0)
    return;
  const QString stored = UserValue(userNo, kPassword).toString();
  // The typed text is about to become the password, so it must first match the old one; a wrong
  // entry would otherwise replace it.
  if (stored.isEmpty() || IsPasswordHash(stored) || CheckUserPassword(userNo, typed) != PasswordCheck::Match)
    return;
  {
    // The block closes the cursor before UserT is refreshed. Writing here instead of through
    // SetPassword leaves "@LastPassDate" as it was.
    SessionCursor c(UserT);
    if (!c.Find(userNo))
      return;
    EditWithRetry(*c);
    c->fieldByName(kPassword).setString(HashPassword(typed));
    c->fieldByName(kEncrypted).setBoolean(true);
    PostChecked(*c);
  }
  if (UserT.state() == DatasetState::Browse)
    UserT.RefreshKeepPosition();
}

bool UserAccounts::ChangeOwnPassword(int userNo, const QString &oldPassword, const QString &newPassword,
                                     const QString &repeated) {
  UserT.EnsureOpen();
  // The row as it is stored now: an administrator may have changed it meanwhile.
  if (userNo <= 0 || !UserT.RefreshAndLocate(kI, {userNo}))
    return false;
  const QString error = QStringLiteral("Błąd");
  // Only a demanded change insists on a different password; a voluntary one may repeat the old.
  if (UserT.fieldByName(QStringLiteral("@PassChange")).asBoolean() && oldPassword == newPassword) {
    ErrorMsg(U("Nowe hasło musi różnić się od starego"), true, error);
    return false;
  }
  // A damaged verifier ends here as well, since anything but a match is refused.
  if (CheckUserPassword(userNo, oldPassword) != PasswordCheck::Match) {
    ErrorMsg(U("Nieprawidłowe stare hasło"), true, error);
    return false;
  }
  if (newPassword != repeated) {
    ErrorMsg(U("Nieprawidłowe powtórzenie hasła"), true, error);
    return false;
  }
  // The rule first: a refused password leaves the row as it was.
  CheckPasswordRule(newPassword);
  const bool confirm = UserT.BeforePostConfirmation;
  UserT.BeforePostConfirmation = false;
  struct Back {
    ZTable &t;
    bool confirm;
    ~Back() { t.BeforePostConfirmation = confirm; }
  } back{UserT, confirm};
  {
    // The guard covers only the start of the edit and is gone before the fields are written and
    // posted.
    ZTable::FlagGuard quiet(UserT, ZTable::FlagGuard::Edit, true);
    EditWithRetry(UserT);
  }
  try {
    SetPassword(newPassword);
    UserT.fieldByName(QStringLiteral("@PassChange")).setBoolean(false);
    PostChecked(UserT);
  } catch (...) {
    // The error may come after the row has left edit, so the state is checked before cancelling.
    if (UserT.state() == DatasetState::Edit)
      UserT.cancel();
    throw;
  }
  InfoMsg(U("Hasło zostało pomyślnie zmienione"));
  return true;
}

bool UserAccounts::LocateUserByName(const QString &name) {
  UserT.EnsureOpen();
  LocateOptions o;
  o.caseInsensitive = true;
  return UserT.locate(kName, name, o);
}

QVariant UserAccounts::UserValue(int userNo, const QString &field) {
  UserT.EnsureOpen();
  return UserT.lookup(kI, {userNo}, field);
}

// ------------------------------------------------------------------------ sessions

void UserAccounts::SetUserSessionState(int kind, int userNo) {
  if (userNo <= 0 || host_.Terminating() || kind < SessionLoggedOn || kind > SessionEndRequested)
    return;
  UserT.EnsureOpen();
  {
    SessionCursor c(UserT);
    if (!c.Find(userNo))
      return;
    EditWithRetry(*c);
    // A request to end leaves the in-use mark and the connection alone, because that session runs
    // on until its own copy obeys.
    if (kind != SessionEndRequested) {
      c->fieldByName(kInUse).setBoolean(kind == SessionLoggedOn);
      c->fieldByName(kConnection).setString(kind == SessionLoggedOn ? Vars().ConnectionId : QString());
    }
    // Kind 2 raises the request, while kinds 0 and 1 clear it, so a request meant for an earlier
    // session does not end the next one.
    c->fieldByName(kForceEnd).setBoolean(kind == SessionEndRequested);
    c->fieldByName(kSessionEnded).setBoolean(false);
    PostChecked(*c);
  }
  if (UserT.state() == DatasetState::Browse)
    UserT.RefreshKeepPosition();
}

// Reads the row through a cursor opened for this call, so a request written by another copy is
// seen even when UserT still holds older values.
bool UserAccounts::CheckForcedLogout() {
  if (host_.DatabaseBroken() || Vars().UserNo <= 0)
    return false;
  UserT.EnsureOpen();
  {
    SessionCursor c(UserT);
    if (!c.Find(Vars().UserNo) || !c->fieldByName(kForceEnd).asBoolean())
      return false;
    WarningMsg(U("Zostałeś odłączony przez administratora. Program zostanie zamknięty"));
    // The marks go before the application is asked to end: once the host reports that it is
    // terminating, SetUserSessionState writes nothing.
    EditWithRetry(*c);
    c->fieldByName(kForceEnd).setBoolean(false);
    c->fieldByName(kInUse).setBoolean(false);
    c->fieldByName(kConnection).clear();
    PostChecked(*c);
  }
  if (UserT.state() == DatasetState::Browse)
    UserT.RefreshKeepPosition();
  host_.TerminateApplication();
  return true;
}

void UserAccounts::UnblockUser(int userNo) {
  if (userNo == 1 && ConfirmMsg(U("Użytkownik ADMIN jest zablokowany\r\nOdblokować?"), MbYesNo) != IdYes)
    throw Error(BlockedText(UserValue(userNo, kName).toString()));
  // Must come before the edit: BeforeEdit compares the row with the current user number and would
  // refuse an ordinary user's row otherwise.
  host_.SetCurrentUser(userNo);
  UserT.EnsureOpen();
  if (UserT.CurrentId() != userNo && !UserT.locate(kI, userNo))
    return;
  const bool confirm = UserT.BeforePostConfirmation;
  UserT.BeforePostConfirmation = false;
  try {
    EditWithRetry(UserT);
    // Only the in-use mark goes; the connection mark stays until a later session write.
    UserT.fieldByName(kInUse).setBoolean(false);
    PostChecked(UserT);
  } catch (...) {
    if (UserT.state() == DatasetState::Edit)
      UserT.cancel();
    UserT.BeforePostConfirmation = confirm;
    throw;
  }
  UserT.BeforePostConfirmation = confirm;
}

void UserAccounts::ReleaseStaleLogon() {
  UserT.EnsureOpen();
  if (UserT.isEmpty())
    return;
  const int n = UserT.CurrentId();
  // The mark as it is now: another copy may have set or cleared it since the row was read.
  if (!UserValue(n, kInUse).toBool())
    return;
  const QString name = UserValue(n, kName).toString();
  if (UpperCasePL(name) != kAdmin) {
    // A log held open means the user is really working, so the mark stands. Otherwise it was left
    // by a copy that ended, and it is freed without a question.
    if (IsUserLogInUse(n))
      throw Error(BlockedText(name));
    UnblockUser(n);
  } else {
    // ADMIN skips the log check and depends on the question in UnblockUser, which is asked only
    // for number 1.
    UnblockUser(1);
  }
}

void UserAccounts::ClearAllUserSessions() {
  UserT.EnsureOpen();
  {
    SessionCursor c(UserT);
    for (c->first(); !c->eof(); c->next()) {
      // Rows with neither mark are skipped. A row not in use but still holding a connection is
      // cleaned too.
      if (!c->fieldByName(kInUse).asBoolean() && c->fieldByName(kConnection).isNull())
        continue;
      EditWithRetry(*c);
      c->fieldByName(kInUse).setBoolean(false);
      c->fieldByName(kConnection).clear();
      PostChecked(*c);
    }
  }
  if (UserT.state() == DatasetState::Browse)
    UserT.RefreshKeepPosition();
}

void UserAccounts::ReadUserField(int kind, int userNo, QVariant &value) {
  UserT.EnsureOpen();
  // One lookup returns the values in the order of this list, and the switch below picks them by
  // position: kind 11 takes f[5], the CRM number. A new column therefore belongs at the end.
  const QVariant row =
      UserT.lookup(kI, {userNo}, QStringLiteral("@I;Nazwa;Imie;Nazwisko;Symbol;CRM;Miejscowosc"));
  if (row.isNull())
    return;
  const QVariantList f = row.toList();
  switch (kind) {
  case UserInfoName:
    value = f[1].toString();
    break;
  case UserInfoFullName:
    value = f[2].toString() + QLatin1Char(' ') + f[3].toString();
    break;
  case UserInfoSymbol:
    value = f[4].toString();
    break;
  case UserInfoCrm:
    value = f[5].toInt();
    break;
  case UserInfoTown:
    value = f[6].toString();
    break;
  default:
    break;
  }
}

void UserAccounts::GetUserInfo(int kind, int userNo, QVariant &value) {
  // Refused before any lookup, with the caller's value untouched; other unknown kinds also leave
  // it as it was, but without a warning.
  if (kind == 8 || kind == 9) {
    WarningMsg(U("Niedozwolone wywołanie"));
    return;
  }
  ReadUserField(kind, userNo, value);
}

} // namespace dz
