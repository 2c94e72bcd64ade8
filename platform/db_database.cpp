/*
 * Opens and works one folder's SQLite database: statements, table catalogue, schema changes,
 * backup, upkeep and nested transactions. Connections open through a file system layer that passes
 * calls on to the default one and counts the temporary files made while a TempSpaceScope is active
 * on the thread. Statements turn SQLite's failures into exceptions, and most of the Database
 * methods run through them. The common folder's database can be attached as the schema "bin", and
 * names are looked up in the temporary tables, then in the folder's own, then there. Transactions
 * count their depth in the Database: the outermost begins and commits, the inner ones are
 * savepoints.
 */
#include "platform/db_database.h"

#include "platform/db_errors.h"
#include "platform/polish_collation.h"
#include "platform/write_errors.h"

#include <sqlite3.h>

#include <QDir>
#include <QFileInfo>
#include <QThread>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace dz {

// ------------------------------------------------------------------ the bound of temporary files

namespace {

// Read when a temporary file is opened, so a bound reaches only files opened on the thread that
// set it.
thread_local std::shared_ptr<TempSpaceBound> g_tempBound;

// A temporary file under a bound: the engine's file follows the header.
struct BoundFile {
  // Has to stay the first member: SQLite sees the whole block as a sqlite3_file, and Bound casts
  // it back.
  sqlite3_file base;
  // A pointer to a shared_ptr, because SQLite hands over raw memory in which no constructor has
  // run; BoundClose deletes it.
  std::shared_ptr<TempSpaceBound> *bound;
  // The bytes of this file already counted in the bound: its furthest written end, lowered by
  // truncation.
  sqlite3_int64 size;
};
// Rounded up to a multiple of 16 to keep the engine's part aligned: a header of 24 bytes takes (24
// + 15) / 16 * 16 = 32.
constexpr int kBoundHeader = int((sizeof(BoundFile) + 15) / 16 * 16);

sqlite3_file *Real(sqlite3_file *f) {
  return reinterpret_cast<sqlite3_file *>(reinterpret_cast<char *>(f) + kBoundHeader);
}
BoundFile *Bound(sqlite3_file *f) {
  return reinterpret_cast<BoundFile *>(f);
}

// The file's share goes back to the bound whatever the inner close answers, since SQLite will not
// close it a second time.
int BoundClose(sqlite3_file *f) {
  BoundFile *b = Bound(f);
  const int rc = Real(f)->pMethods ? Real(f)->pMethods->xClose(Real(f)) : SQLITE_OK;
  (*b->bound)->used -= b->size;
  delete b->bound;
  b->bound = nullptr;
  return rc;
}
int BoundRead(sqlite3_file *f, void *buf, int amt, sqlite3_int64 off) {
  return Real(f)->pMethods->xRead(Real(f), buf, amt, off);
}
int BoundWrite(sqlite3_file *f, const void *buf, int amt, sqlite3_int64 off) {
  BoundFile *b = Bound(f);
  TempSpaceBound &bound = **b->bound;
  const sqlite3_int64 end = off + amt;
  // Only growth counts, so rewriting existing bytes always passes. With a limit of 1000, 900 used
  // and a file of 100, a write ending at 250 would need 1050 and is refused.
  if (end > b->size && bound.used + (end - b->size) > bound.limit) {
    bound.exceeded = true;
    return SQLITE_FULL;
  }
  const int rc = Real(f)->pMethods->xWrite(Real(f), buf, amt, off);
  // A failed write leaves the counts as they were, so used stays the sum of the sizes of the open
  // files.
  if (rc == SQLITE_OK && end > b->size) {
    bound.used += end - b->size;
    b->size = end;
  }
  return rc;
}
int BoundTruncate(sqlite3_file *f, sqlite3_int64 size) {
  BoundFile *b = Bound(f);
  const int rc = Real(f)->pMethods->xTruncate(Real(f), size);
  // Only a cut gives room back; a truncate to a larger size is not counted as growth.
  if (rc == SQLITE_OK && size < b->size) {
    (*b->bound)->used -= b->size - size;
    b->size = size;
  }
  return rc;
}
int BoundSync(sqlite3_file *f, int flags) {
  return Real(f)->pMethods->xSync(Real(f), flags);
}
int BoundFileSize(sqlite3_file *f, sqlite3_int64 *size) {
  return Real(f)->pMethods->xFileSize(Real(f), size);
}
int BoundLock(sqlite3_file *f, int lock) {
  return Real(f)->pMethods->xLock(Real(f), lock);
}
int BoundUnlock(sqlite3_file *f, int lock) {
  return Real(f)->pMethods->xUnlock(Real(f), lock);
}
int BoundCheckReserved(sqlite3_file *f, int *out) {
  return Real(f)->pMethods->xCheckReservedLock(Real(f), out);
}
int BoundFileControl(sqlite3_file *f, int op, void *arg) {
  return Real(f)->pMethods->xFileControl(Real(f), op, arg);
}
int BoundSectorSize(sqlite3_file *f) {
  return Real(f)->pMethods->xSectorSize(Real(f));
}
int BoundDevice(sqlite3_file *f) {
  return Real(f)->pMethods->xDeviceCharacteristics(Real(f));
}

// Version 1: no memory mapping, so every byte passes through BoundWrite.
const sqlite3_io_methods kBoundMethods = {1,           BoundClose,         BoundRead,        BoundWrite,
                                          BoundTruncate, BoundSync,       BoundFileSize,    BoundLock,
                                          BoundUnlock, BoundCheckReserved, BoundFileControl, BoundSectorSize,
                                          BoundDevice, nullptr,           nullptr,          nullptr,
                                          nullptr,     nullptr,           nullptr};

// BoundVfsName stores the default file system here; the functions below pass their calls on to it.
sqlite3_vfs *RealVfs(sqlite3_vfs *v) {
  return static_cast<sqlite3_vfs *>(v->pAppData);
}

int BoundOpen(sqlite3_vfs *v, sqlite3_filename name, sqlite3_file *f, int flags, int *outFlags) {
  sqlite3_vfs *real = RealVfs(v);
  constexpr int kCounted = SQLITE_OPEN_TEMP_JOURNAL | SQLITE_OPEN_TRANSIENT_DB | SQLITE_OPEN_SUBJOURNAL;
  // Database files, their main journals and files opened outside a scope get no header: the
  // engine's file then starts at f itself and SQLite calls it directly, so none of the Bound
  // methods may touch it.
  if (!g_tempBound || !(flags & kCounted))
    return real->xOpen(real, name, f, flags, outFlags); // the engine's file as it is
  BoundFile *b = Bound(f);
  // SQLite closes a file whose methods are set even after a failed open, so they stay null until
  // the open has succeeded.
  b->base.pMethods = nullptr;
  Real(f)->pMethods = nullptr;
  const int rc = real->xOpen(real, name, Real(f), flags, outFlags);
  if (rc != SQLITE_OK) {
    // The inner file may have set its methods before failing, and then it must be closed here, as
    // SQLite does not know of it.
    if (Real(f)->pMethods)
      Real(f)->pMethods->xClose(Real(f));
    return rc;
  }
  // The file holds its own share of the bound, so it can be written and closed after the scope has
  // ended.
  b->bound = new std::shared_ptr<TempSpaceBound>(g_tempBound);
  b->size = 0;
  b->base.pMethods = &kBoundMethods;
  return SQLITE_OK;
}
int BoundDelete(sqlite3_vfs *v, const char *name, int syncDir) {
  return RealVfs(v)->xDelete(RealVfs(v), name, syncDir);
}
int BoundAccess(sqlite3_vfs *v, const char *name, int flags, int *out) {
  return RealVfs(v)->xAccess(RealVfs(v), name, flags, out);
}
int BoundFullPathname(sqlite3_vfs *v, const char *name, int n, char *out) {
  return RealVfs(v)->xFullPathname(RealVfs(v), name, n, out);
}
void *BoundDlOpen(sqlite3_vfs *v, const char *name) {
  return RealVfs(v)->xDlOpen(RealVfs(v), name);
}
void BoundDlError(sqlite3_vfs *v, int n, char *out) {
  RealVfs(v)->xDlError(RealVfs(v), n, out);
}
void (*BoundDlSym(sqlite3_vfs *v, void *h, const char *sym))(void) {
  return RealVfs(v)->xDlSym(RealVfs(v), h, sym);
}
void BoundDlClose(sqlite3_vfs *v, void *h) {
  RealVfs(v)->xDlClose(RealVfs(v), h);
}
int BoundRandomness(sqlite3_vfs *v, int n, char *out) {
  return RealVfs(v)->xRandomness(RealVfs(v), n, out);
}
int BoundSleep(sqlite3_vfs *v, int us) {
  return RealVfs(v)->xSleep(RealVfs(v), us);
}
int BoundCurrentTime(sqlite3_vfs *v, double *out) {
  return RealVfs(v)->xCurrentTime(RealVfs(v), out);
}
int BoundLastError(sqlite3_vfs *v, int n, char *out) {
  return RealVfs(v)->xGetLastError ? RealVfs(v)->xGetLastError(RealVfs(v), n, out) : 0;
}
int BoundCurrentTimeInt64(sqlite3_vfs *v, sqlite3_int64 *out) {
  // The whole-millisecond clock exists only from version 2 of the interface; otherwise the time in
  // days is multiplied by 86,400,000, so half a day gives 43,200,000.
  if (RealVfs(v)->iVersion >= 2 && RealVfs(v)->xCurrentTimeInt64)
    return RealVfs(v)->xCurrentTimeInt64(RealVfs(v), out);
  double now = 0;
  const int rc = RealVfs(v)->xCurrentTime(RealVfs(v), &now);
  *out = sqlite3_int64(now * 86400000.0);
  return rc;
}

// The connections' file system: the default one, with temporary files counted under a bound.
const char *BoundVfsName() {
  // The initializer of a static local runs once even when threads arrive together; the vfs is
  // static too, since SQLite keeps the pointer after registering it.
  static const char *name = [] {
    static sqlite3_vfs vfs{};
    sqlite3_vfs *real = sqlite3_vfs_find(nullptr);
    vfs.iVersion = 2;
    // Room for the header and the engine's file behind it; a file opened without the header just
    // leaves the rest unused.
    vfs.szOsFile = kBoundHeader + real->szOsFile;
    vfs.mxPathname = real->mxPathname;
    vfs.zName = "dz-bounded-temp";
    vfs.pAppData = real;
    vfs.xOpen = BoundOpen;
    vfs.xDelete = BoundDelete;
    vfs.xAccess = BoundAccess;
    vfs.xFullPathname = BoundFullPathname;
    vfs.xDlOpen = BoundDlOpen;
    vfs.xDlError = BoundDlError;
    vfs.xDlSym = BoundDlSym;
    vfs.xDlClose = BoundDlClose;
    vfs.xRandomness = BoundRandomness;
    vfs.xSleep = BoundSleep;
    vfs.xCurrentTime = BoundCurrentTime;
    vfs.xGetLastError = BoundLastError;
    vfs.xCurrentTimeInt64 = BoundCurrentTimeInt64;
    // The 0 leaves the default file system as it is, so only connections that ask for this name go
    // through the layer.
    sqlite3_vfs_register(&vfs, 0);
    return vfs.zName;
  }();
  return name;
}

} // namespace

// Scopes nest: the earlier bound is kept and comes back at the end. They have to end in reverse
// order, on the thread that made them. A null bound stops the counting inside the scope.
TempSpaceScope::TempSpaceScope(std::shared_ptr<TempSpaceBound> bound) : previous_(std::move(g_tempBound)) {
  g_tempBound = std::move(bound);
}

TempSpaceScope::~TempSpaceScope() {
  g_tempBound = std::move(previous_);
}

namespace {

// A failure of the connection; a file found to be no database is named, since all tables of a folder
// live in that one file. A damaged page is a damaged table, named by the table's reader.
[[noreturn]] void ThrowConnectionError(sqlite3 *db, int code, const QString &message) {
  // A full disk (or the page limit the file may grow to) names the database file.
  if ((code & 0xFF) == SQLITE_FULL) {
    const char *file = db ? sqlite3_db_filename(db, "main") : nullptr;
    throw DbError(DbErrorKind::General, NoSpaceText(QString::fromUtf8(file ? file : "")),
                  SystemErrorText(ENOSPC));
  }
  // The low byte is the primary code, the rest is detail: an extended 266 is 10 + 256, a read
  // failure within the I/O errors.
  if ((code & 0xFF) == SQLITE_NOTADB) {
    const char *file = db ? sqlite3_db_filename(db, "main") : nullptr;
    throw DbError(DbErrorKind::General,
                  QStringLiteral("Uszkodzony plik bazy danych: ") +
                      QDir::toNativeSeparators(QString::fromUtf8(file ? file : "")),
                  message);
  }
  ThrowSqliteError(code, message);
}

} // namespace

// ---- Statement

Statement::Statement(sqlite3 *db, const QString &sql) : db_(db) {
  QByteArray u = sql.toUtf8();
  int rc = sqlite3_prepare_v2(db, u.constData(), static_cast<int>(u.size()), &s_, nullptr);
  if (rc != SQLITE_OK) {
    QString msg = QString::fromUtf8(sqlite3_errmsg(db));
    // The destructor does not run for an object whose constructor throws, so the handle is dealt
    // with here.
    sqlite3_finalize(s_);
    s_ = nullptr;
    // The SQL is added to the message so that the failing statement can be found from the error
    // alone.
    ThrowConnectionError(db, rc, msg + QStringLiteral("\n") + sql);
  }
}

Statement::~Statement() {
  if (s_)
    sqlite3_finalize(s_);
}

namespace {
// The largest buffer kept for one parameter: 65536 / 3 allows 21,845 characters, and 3 * 21,845 +
// 1 is exactly 65,536 bytes.
constexpr qsizetype kKeptTextRoom = qsizetype(1) << 16;
} // namespace

// Encodes a short text into a buffer that the statement owns and reuses, and binds it without a
// copy by SQLite. The buffer for an index may therefore change only when that index is bound
// again. An empty or null text is bound as '' and not as NULL.
void Statement::bindText(int index, QStringView text) {
  // SQLite numbers parameters from 1; smaller values are passed over.
  if (index < 1)
    return;
  const qsizetype n = text.size();
  // A long text (a memo) is copied by the engine: the statement keeps no room that large.
  if (n > kKeptTextRoom / 3) {
    const QByteArray utf8 = text.toUtf8();
    sqlite3_bind_text(s_, index, utf8.constData(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT);
    return;
  }
  // Growing the list moves the QByteArray objects but not the bytes they hold, so pointers bound
  // earlier for other parameters stay good.
  if (size_t(index) > texts_.size())
    texts_.resize(size_t(index));
  QByteArray &bytes = texts_[size_t(index - 1)];
  // A UTF-16 unit takes at most three bytes in UTF-8, so the loop needs no check for room.
  bytes.resize(3 * n + 1);
  char *const start = bytes.data();
  char *out = start;
  for (const QChar qc : text) {
    // Two bytes serve the Polish letters: ł is 0x142, giving 0xC0 | 5 and 0x80 | 2, that is C5 82.
    const char16_t c = qc.unicode();
    if (c < 0x80) {
      *out++ = char(c);
    } else if (c < 0x800) {
      *out++ = char(0xC0 | (c >> 6));
      *out++ = char(0x80 | (c & 0x3F));
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      // Pairs and lone halves are left to Qt's own encoder.
      bytes = text.toUtf8();
      // The new bytes replace what the loop had written and stay in the statement's own slot, so
      // they too can be bound without a copy.
      sqlite3_bind_text(s_, index, bytes.constData(), static_cast<int>(bytes.size()), SQLITE_STATIC);
      return;
    } else {
      *out++ = char(0xE0 | (c >> 12));
      *out++ = char(0x80 | ((c >> 6) & 0x3F));
      *out++ = char(0x80 | (c & 0x3F));
    }
  }
  sqlite3_bind_text(s_, index, start, static_cast<int>(out - start), SQLITE_STATIC);
}

// A string is read in place inside the variant, which spares a copy; other types go through
// BindStorage.
void Statement::bind(int index, const QVariant &storage) {
  if (storage.typeId() == QMetaType::QString)
    bindText(index, *static_cast<const QString *>(storage.constData()));
  else
    BindStorage(s_, index, storage);
}

void Statement::bindAll(const QVariantList &storage, int first) {
  for (int i = 0; i < storage.size(); ++i)
    bind(first + i, storage[i]);
}

// True with a row to read, false at the end; a failure throws.
bool Statement::step() {
  int rc = sqlite3_step(s_);
  if (rc == SQLITE_ROW)
    return true;
  if (rc == SQLITE_DONE)
    return false;
  // Code and message are taken before the reset, which could change them. The reset ends the
  // failed run, so the statement lets go of its locks before the exception leaves.
  int ext = sqlite3_extended_errcode(db_);
  QString msg = QString::fromUtf8(sqlite3_errmsg(db_));
  sqlite3_reset(s_);
  ThrowConnectionError(db_, ext, msg);
}

QVariant Statement::column(int c) const {
  return ColumnStorage(s_, c);
}
// SQLite converts the value itself: NULL gives 0.
qint64 Statement::columnInt64(int c) const {
  return sqlite3_column_int64(s_, c);
}
int Statement::columnCount() const {
  return sqlite3_column_count(s_);
}
QString Statement::columnName(int c) const {
  return QString::fromUtf8(sqlite3_column_name(s_, c));
}
// Clearing the bindings makes each parameter NULL, so a reused statement cannot run with values
// left from the previous round.
void Statement::reset() {
  sqlite3_reset(s_);
  sqlite3_clear_bindings(s_);
}

// ---- Database

namespace {
// Read when a connection is opened; a change does not reach those already open.
int busyTimeoutMs = 10000;
} // namespace

void SetBusyTimeoutMs(int ms) {
  busyTimeoutMs = ms;
}

int BusyTimeoutMs() {
  return busyTimeoutMs;
}

QString SqliteRuntimeVersion() {
  return QString::fromLatin1(sqlite3_libversion());
}

QString SqliteBuildVersion() {
  return QStringLiteral(SQLITE_VERSION);
}

// The numbers compare as X * 1000000 + Y * 1000 + Z for a version X.Y.Z, which the version texts
// would not do reliably.
bool SqliteRuntimeOlderThanBuild() {
  return sqlite3_libversion_number() < SQLITE_VERSION_NUMBER;
}

// The folder's own database and the common one attached as "bin" have the same file name and
// differ only by folder.
QString Database::fileName() {
  return QStringLiteral("dane.sqlite");
}

// A new database holds transfers, accounts and names: neither its folder nor its file is open to
// others on the machine; the group shares them, so the users of one group can work together.
static void CreateGroupFile(const QByteArray &path) {
  // O_EXCL leaves an existing file and its rights alone. The fchmod that follows is needed because
  // the process's umask may have cut the mode, 0660 to 0640 under 022. No failure is reported
  // here; opening the database shows it.
  const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0660);
  if (fd >= 0) {
    ::fchmod(fd, 0660);
    ::close(fd);
  }
}

static void CreatePrivateFile(const QString &folder, const QByteArray &path) {
  const QByteArray dir = QFile::encodeName(folder);
  struct stat st {};
  // Keeps the special bits and replaces the rest: 02755 becomes 02770. The set-group bit matters,
  // since it gives files created later in the folder the folder's group.
  if (::stat(dir.constData(), &st) == 0)
    ::chmod(dir.constData(), (st.st_mode & 07000) | 0770);
  CreateGroupFile(path);
}

static void Exec(sqlite3 *db, const char *sql) {
  char *err = nullptr;
  int rc = sqlite3_exec(db, sql, nullptr, nullptr, &err);
  if (rc != SQLITE_OK) {
    // The text belongs to SQLite, so it is copied before it is freed, and freed before the throw.
    QString m = QString::fromUtf8(err ? err : "");
    sqlite3_free(err);
    ThrowConnectionError(db, sqlite3_extended_errcode(db), m);
  }
}

Database::Database(const QString &folder, bool create, const QString &userName)
    : folder_(QDir::cleanPath(folder)), user_(userName) {
  if (!QFileInfo(folder_).isDir())
    throw DbError(DbErrorKind::TableMissing,
                  QStringLiteral("Brak katalogu: ") + QDir::toNativeSeparators(folder_));
  if (!create && !QFileInfo::exists(filePath()))
    throw DbError(DbErrorKind::TableMissing,
                  QStringLiteral("Brak bazy danych w katalogu: ") + QDir::toNativeSeparators(folder_));
  // Asked before the file is created below, since afterwards it would always exist; the stamp
  // further down depends on it.
  const bool fresh = !QFileInfo::exists(filePath());
  QByteArray path = QFile::encodeName(filePath());
  if (create && !QFileInfo::exists(filePath()))
    CreatePrivateFile(folder_, path);
  // Without the create flag SQLite opens only an existing file. NOMUTEX leaves out SQLite's own
  // locking, so two threads must not use the connection at the same time.
  int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | (create ? SQLITE_OPEN_CREATE : 0);
  int rc = sqlite3_open_v2(path.constData(), &db_, flags, BoundVfsName());
  if (rc != SQLITE_OK) {
    QString m = db_ ? QString::fromUtf8(sqlite3_errmsg(db_)) : QString();
    // SQLite may hand back a handle even when the open fails, and it has to be closed.
    sqlite3_close(db_);
    db_ = nullptr;
    throw DbError(DbErrorKind::General,
                  QStringLiteral("Błąd otwarcia bazy danych: ") + QDir::toNativeSeparators(filePath()), m);
  }
  sqlite3_extended_result_codes(db_, 1);
  sqlite3_busy_timeout(db_, busyTimeoutMs);
  // Comes before other statements: indexes on text fields use PL and PL_NOCASE, which SQLite knows
  // only once they are registered on this connection.
  RegisterPolishFunctions(db_);
  // A rollback journal works on network folders; write-ahead logging does not.
  char *err = nullptr;
  // SQLite does not read the file when opening it, so a file that is no database is first noticed
  // here.
  rc = sqlite3_exec(db_, "PRAGMA journal_mode=DELETE; PRAGMA synchronous=FULL; PRAGMA foreign_keys=OFF;",
                    nullptr, nullptr, &err);
  if (rc != SQLITE_OK) {
    const int code = sqlite3_extended_errcode(db_);
    const QString m = QString::fromUtf8(err ? err : "");
    sqlite3_free(err);
    // ThrowConnectionError still asks the connection for the file name, so it may close only while
    // the exception leaves; the Database destructor does not run for a failed constructor.
    struct Closer {
      sqlite3 *&db;
      ~Closer() {
        sqlite3_close(db);
        db = nullptr;
      }
    } closer{db_};
    ThrowConnectionError(db_, code, m);
  }
  if (fresh) {
    // A new file's indexes are built under the order of this program.
    try {
      Exec(db_, QStringLiteral("PRAGMA user_version=%1").arg(PolishCollationIdentity()).toUtf8().constData());
    } catch (...) {
      sqlite3_close(db_);
      db_ = nullptr;
      throw;
    }
  }
  locks_ = std::make_unique<LockFile>(filePath() + QStringLiteral(".lck"), user_);
}

Database::~Database() {
  // The lock entries go before the connection; close_v2 then puts off the real closing while a
  // statement is still open.
  locks_.reset();
  if (db_)
    sqlite3_close_v2(db_);
}

QString Database::filePath() const {
  return folder_ + QLatin1Char('/') + fileName();
}

void Database::setUserName(const QString &name) {
  user_ = name;
  locks_->setUserName(name);
}

// Replaces an earlier common folder. commonFolder_ is filled only after a successful attach,
// because resolveTable and schemaVersion query "bin" whenever it is not empty.
void Database::attachCommon(const QString &folder) {
  QString f = QDir::cleanPath(folder);
  if (!commonFolder_.isEmpty())
    exec(QStringLiteral("DETACH DATABASE bin"));
  commonFolder_.clear();
  QString path = f + QLatin1Char('/') + fileName();
  // On a connection opened with the create flag, ATTACH would quietly make an empty database, so a
  // missing file is refused first.
  if (!QFileInfo::exists(path))
    throw DbError(DbErrorKind::TableMissing,
                  QStringLiteral("Brak bazy danych w katalogu: ") + QDir::toNativeSeparators(f));
  exec(QStringLiteral("ATTACH DATABASE ? AS bin"), {path});
  commonFolder_ = f;
  invalidateCatalogue();
}

// Returns the schema and the name as stored. The first match wins, so a temporary table hides one
// of the same name in the folder, and that one hides one in the common folder.
std::optional<TableRef> Database::resolveTable(const QString &name) const {
  // The connection's private tables come first, as the engine itself resolves a bare name.
  QStringList schemas{QStringLiteral("temp"), QStringLiteral("main")};
  if (!commonFolder_.isEmpty())
    schemas << QStringLiteral("bin");
  QString bare = name;
  for (const QString &sch : schemas) {
    Statement s(
        db_, QStringLiteral("SELECT name FROM %1.sqlite_master WHERE type='table' AND name=?1 COLLATE NOCASE")
                 .arg(sch));
    s.bind(1, bare);
    if (s.step())
      return TableRef{sch, s.column(0).toString()};
  }
  return std::nullopt;
}

// Packs the schema counters into one number: main 7, bin 3 and temp 0 give 7 + 3 * 4294967296 =
// 12884901895. It serves to be compared for equality; a change of tables by another program copy
// moves it too.
qint64 Database::schemaVersion() const {
  qint64 v = 0;
  Statement s(db_, QStringLiteral("PRAGMA main.schema_version"));
  if (s.step())
    v = s.column(0).toLongLong();
  if (!commonFolder_.isEmpty()) {
    Statement b(db_, QStringLiteral("PRAGMA bin.schema_version"));
    if (b.step())
      v += b.column(0).toLongLong() << 32;
  }
  Statement t(db_, QStringLiteral("PRAGMA temp.schema_version"));
  if (t.step())
    v += t.column(0).toLongLong() << 48;
  return v;
}

// Changes when another connection commits to the file, not through this connection's own writes;
// changeStamp adds the count of those.
qint64 Database::dataVersion() const {
  Statement s(db_, QStringLiteral("PRAGMA data_version"));
  return s.step() ? s.column(0).toLongLong() : 0;
}

Database::ChangeStamp Database::changeStamp() const {
  // SQLite's data version means something only within one connection, so the stamp carries the
  // connection as well.
  return {this, folder_, dataVersion(), sqlite3_total_changes64(db_)};
}

qint64 Database::changesMade() const {
  return sqlite3_total_changes64(db_);
}

// The cached definition is used only while schemaVersion is the same, so a table altered by
// another copy is read again. The caller gets a copy that later changes do not touch.
TableDef Database::tableDef(const QString &name) const {
  qint64 version = schemaVersion();
  QString key = name.toUpper();
  auto it = catalogue_.find(key);
  if (it != catalogue_.end() && it->first == version)
    return it->second;
  auto ref = resolveTable(name);
  if (!ref)
    throw TableMissingError(name);
  auto def = ReadTableDef(db_, ref->schema, ref->name);
  if (!def)
    throw TableMissingError(name);
  catalogue_.insert(key, {version, *def});
  return *def;
}

QStringList Database::tableNames(const QString &schema) const {
  QStringList out;
  // The underscore is escaped because LIKE takes a bare one for any character, which would also
  // hide a table such as "sqliteX".
  Statement s(db_, QStringLiteral(
                       "SELECT name FROM %1.sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite\\_%' "
                       "ESCAPE '\\' ORDER BY name")
                       .arg(QuoteIdentifier(schema)));
  while (s.step())
    out << s.column(0).toString();
  return out;
}

void Database::createTable(const TableDef &def) {
  if (tableExists(def.name))
    throw DbError(DbErrorKind::General, QStringLiteral("Zbiór już istnieje: ") + def.name.toUpper());
  // Table and indexes appear together or not at all: an index that fails takes the new table back
  // with it.
  Transaction t(*this);
  for (const QString &sql : CreateTableSql(def))
    exec(sql);
  t.commit();
  invalidateCatalogue();
}

void Database::createTemporaryTable(const TableDef &def) {
  // Only a temporary table of the same name is in the way; one in the folder may exist and is
  // hidden while the temporary one lasts.
  if (auto ref = resolveTable(def.name); ref && ref->schema == QLatin1String("temp"))
    throw DbError(DbErrorKind::General, QStringLiteral("Zbiór już istnieje: ") + def.name.toUpper());
  for (const QString &sql : CreateTableSql(def, QStringLiteral("temp")))
    exec(sql);
  invalidateCatalogue();
}

void Database::dropTable(const QString &name) {
  auto ref = resolveTable(name);
  if (!ref)
    throw TableMissingError(name);
  if (ref->schema == QLatin1String("temp")) {
    // Private to this connection: no other copy can hold it.
    exec(QStringLiteral("DROP TABLE temp.%1").arg(QuoteIdentifier(ref->name)));
    invalidateCatalogue();
    return;
  }
  // The entry in the lock file is taken before the drop and given back on both ways out; if it
  // cannot be had, the exception leaves the table untouched.
  locks_->openTable(ref->name, true);
  try {
    exec(QStringLiteral("DROP TABLE %1.%2").arg(QuoteIdentifier(ref->schema), QuoteIdentifier(ref->name)));
  } catch (...) {
    locks_->closeTable(ref->name, true);
    throw;
  }
  locks_->closeTable(ref->name, true);
  invalidateCatalogue();
}

void Database::emptyTable(const QString &name) {
  auto ref = resolveTable(name);
  if (!ref)
    throw TableMissingError(name);
  // Deleting the rows does not touch sqlite_sequence, so the automatic numbers go on from where
  // they were.
  exec(QStringLiteral("DELETE FROM %1.%2").arg(QuoteIdentifier(ref->schema), QuoteIdentifier(ref->name)));
}

void Database::addField(const QString &table, const FieldDef &field) {
  TableDef def = tableDef(table);
  // A field already there, compared with Polish case folding, is left as it is even when its type
  // differs.
  if (def.findField(field.name))
    return;
  // SQLite cannot add a primary key column to an existing table.
  if (field.type == FieldType::AutoInc)
    throw DbError(DbErrorKind::General, QStringLiteral("Nie można dodać pola autonumeracji: ") + field.name);
  // tableDef has thrown by now if the table is missing, so the reference can be used unchecked.
  auto ref = resolveTable(table);
  exec(QStringLiteral("ALTER TABLE %1.%2 ADD COLUMN %3 %4")
           .arg(QuoteIdentifier(ref->schema), QuoteIdentifier(ref->name), QuoteIdentifier(field.name),
                DeclaredType(field)));
  invalidateCatalogue();
}

void Database::addIndex(const QString &table, const IndexDef &index) {
  TableDef def = tableDef(table);
  auto ref = resolveTable(table);
  // The definition is needed to find the fields and their collations. A unique index fails here
  // when the rows already hold duplicates.
  exec(CreateIndexSql(ref->name, index, def, ref->schema));
  invalidateCatalogue();
}

void Database::dropIndex(const QString &table, const QString &indexName) {
  TableDef def = tableDef(table);
  const IndexDef *ix = def.findIndex(indexName);
  if (!ix)
    throw DbError(DbErrorKind::IndexMissing, QStringLiteral("Brak indeksu: ") + indexName);
  auto ref = resolveTable(table);
  // IF EXISTS matters for a primary index on the auto-increment field: it is listed in the
  // definition but has no SQL index behind it, so nothing is dropped.
  exec(QStringLiteral("DROP INDEX IF EXISTS %1.%2")
           .arg(QuoteIdentifier(ref->schema), QuoteIdentifier(SqlIndexName(ref->name, ix->name))));
  invalidateCatalogue();
}

qint64 Database::autoIncCounter(const QString &table) const {
  auto ref = resolveTable(table);
  if (!ref)
    throw TableMissingError(table);
  Statement s(
      db_,
      QStringLiteral("SELECT seq FROM %1.sqlite_sequence WHERE name=?1").arg(QuoteIdentifier(ref->schema)));
  s.bind(1, ref->name);
  // No row yet means that no number has been given out, hence 0.
  return s.step() ? s.column(0).toLongLong() : 0;
}

// The value is the last number used: after 100 the next row gets 101, unless the table already
// holds a higher one. A table without an auto-increment field is passed over.
void Database::setAutoIncCounter(const QString &table, qint64 value) {
  auto ref = resolveTable(table);
  if (!ref)
    throw TableMissingError(table);
  if (!tableDef(table).autoIncField())
    return;
  Transaction t(*this);
  QString sch = QuoteIdentifier(ref->schema);
  // sqlite_sequence has no unique key on the name, so the row is deleted and inserted again; the
  // transaction keeps the table from being left without one.
  exec(QStringLiteral("DELETE FROM %1.sqlite_sequence WHERE name=?1").arg(sch), {ref->name});
  exec(QStringLiteral("INSERT INTO %1.sqlite_sequence(name, seq) VALUES(?1, ?2)").arg(sch),
       {ref->name, value});
  t.commit();
}

// Runs the first statement of the text only, as the rest is not compiled, and steps it to its end,
// throwing away any rows.
void Database::exec(const QString &sql, const QVariantList &params) {
  Statement s(db_, sql);
  s.bindAll(params);
  while (s.step()) {
  }
}

QVariant Database::scalar(const QString &sql, const QVariantList &params) {
  Statement s(db_, sql);
  s.bindAll(params);
  // An invalid QVariant means no row; a NULL in the row is turned into a value by ColumnStorage.
  return s.step() ? s.column(0) : QVariant();
}

void Database::backupTo(const QString &path) const {
  sqlite3 *to = nullptr;
  QByteArray p = QFile::encodeName(path);
  // A copy holds the same data as its source: as private as a new database (the engine would
  // make it readable by everybody).
  CreateGroupFile(p);
  // Opened without the Polish collations: the backup copies whole pages and compares no text.
  if (sqlite3_open_v2(p.constData(), &to, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
    QString m = QString::fromUtf8(sqlite3_errmsg(to));
    sqlite3_close(to);
    throw DbError(DbErrorKind::General, QStringLiteral("Błąd zapisu kopii bazy danych: ") + path, m);
  }
  sqlite3_backup *b = sqlite3_backup_init(to, "main", db_, "main");
  int rc = SQLITE_OK;
  if (b) {
    do {
      // Copies up to 256 pages at a time, so 1000 pages take four steps, the last with 232. While
      // a file is held by someone else it waits 50 ms and tries again.
      rc = sqlite3_backup_step(b, 256);
      if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED)
        QThread::msleep(50);
    } while (rc == SQLITE_OK || rc == SQLITE_BUSY || rc == SQLITE_LOCKED);
    sqlite3_backup_finish(b);
  }
  // The message belongs to the target connection and must be read before that is closed.
  QString m = QString::fromUtf8(sqlite3_errmsg(to));
  sqlite3_close(to);
  if (!b || rc != SQLITE_DONE)
    throw DbError(DbErrorKind::General, QStringLiteral("Błąd zapisu kopii bazy danych: ") + path, m);
}

// Gives the identity of the collation order the indexes were built under, 0 for a file never
// stamped; the constructor and rebuildPolishIndexes write it.
int Database::indexOrderIdentity() const {
  Statement s(db_, QStringLiteral("PRAGMA main.user_version"));
  return s.step() ? s.column(0).toInt() : 0;
}

void Database::rebuildPolishIndexes() {
  Transaction tx(*this);
  exec(QStringLiteral("REINDEX \"PL\""));
  exec(QStringLiteral("REINDEX \"PL_NOCASE\""));
  // The stamp is part of the same transaction as the rebuilding, so a failure leaves the old
  // indexes with the old stamp.
  exec(QStringLiteral("PRAGMA main.user_version=%1").arg(PolishCollationIdentity()));
  tx.commit();
  invalidateCatalogue();
}

// An empty list means that nothing was found. It works on a raw statement because Statement would
// throw on a damaged file, while here the failure becomes one more line of the result.
QStringList Database::integrityCheck(const QString &table) const {
  QStringList problems;
  const QString sql = table.isEmpty()
                          ? QStringLiteral("PRAGMA main.integrity_check")
                          : QStringLiteral("PRAGMA main.integrity_check(%1)").arg(QuoteIdentifier(table));
  sqlite3_stmt *s = nullptr;
  int rc = sqlite3_prepare_v2(db_, sql.toUtf8().constData(), -1, &s, nullptr);
  while (rc == SQLITE_OK && (rc = sqlite3_step(s)) == SQLITE_ROW) {
    const QString line = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(s, 0)));
    if (line != QLatin1String("ok"))
      problems << line;
    // Set back so that the loop goes on after a row; the end or an error leaves it with its own
    // code.
    rc = SQLITE_OK;
  }
  if (rc != SQLITE_DONE && rc != SQLITE_OK)
    problems << QString::fromUtf8(sqlite3_errmsg(db_));
  sqlite3_finalize(s);
  return problems;
}

void Database::vacuum() {
  // SQLite refuses VACUUM inside a transaction, so this is caught beforehand with a message naming
  // the file.
  if (depth_ > 0)
    throw DbError(DbErrorKind::General, QStringLiteral("Nie można spakować pliku w trakcie transakcji: ") +
                                            QDir::toNativeSeparators(filePath()));
  // Several tries beyond the busy timeout, as for a transaction.
  for (int attempt = 0;; ++attempt) {
    try {
      exec(QStringLiteral("VACUUM main"));
      break;
    } catch (const DbError &e) {
      // Three tries in all; with the default wait of 10 seconds each, a busy file is given up
      // after about 30.
      if (e.kind() != DbErrorKind::DatabaseBusy || attempt >= 2)
        throw;
    }
  }
  invalidateCatalogue();
}

// ---- Transaction

int Database::addBeforeWrite(std::function<void()> finish) {
  // The callbacks run before an outermost writing transaction begins. Their numbers only rise, so
  // a late removal cannot hit a newer one.
  beforeWrite_.emplace_back(++beforeWriteIds_, std::move(finish));
  return beforeWriteIds_;
}

void Database::removeBeforeWrite(int id) {
  std::erase_if(beforeWrite_, [id](const auto &r) { return r.first == id; });
}

// The level is the depth found on entry: 0 for the outermost, which begins a real transaction, and
// above that a savepoint named after it.
Database::Transaction::Transaction(Database &db, bool deferred) : db_(db), level_(db.depth_) {
  // Deferred counts only for the outermost level; inside another transaction a savepoint is set
  // all the same.
  if (level_ == 0 && deferred) {
    // Writes only the connection's private tables: the shared file is read, never reserved.
    db_.exec(QStringLiteral("BEGIN"));
  } else if (level_ == 0) {
    // Each reader finishing there may remove itself.
    for (const auto readers = db_.beforeWrite_; const auto &r : readers)
      r.second();
    // Several tries beyond the busy timeout: another copy may hold the file for a while.
    for (int attempt = 0;; ++attempt) {
      try {
        // Takes the write lock at the start. Two copies that both read first and then wanted to
        // write could block each other, and waiting would not help.
        db_.exec(QStringLiteral("BEGIN IMMEDIATE"));
        break;
      } catch (const DbError &e) {
        if (e.kind() != DbErrorKind::DatabaseBusy || attempt >= 2)
          throw;
      }
    }
  } else {
    // Inside a transaction the engine has taken back, a savepoint would commit on its own.
    db_.checkTransaction();
    db_.exec(QStringLiteral("SAVEPOINT dz%1").arg(level_));
  }
  // Raised only after the SQL has succeeded: a constructor that throws gets no destructor, so the
  // depth must not have changed.
  ++db_.depth_;
}

Database::Transaction::~Transaction() {
  if (done_)
    return;
  // Asked before the depth is lowered, since transactionLost answers false at depth 0 and the
  // outermost level would miss the loss.
  const bool lost = db_.transactionLost();
  --db_.depth_;
  if (lost)
    return; // nothing left to take back
  try {
    if (level_ == 0)
      db_.exec(QStringLiteral("ROLLBACK"));
    else {
      db_.exec(QStringLiteral("ROLLBACK TO dz%1").arg(level_));
      // ROLLBACK TO undoes the changes but keeps the savepoint open; RELEASE removes it.
      db_.exec(QStringLiteral("RELEASE dz%1").arg(level_));
    }
  } catch (...) {
  }
}

void Database::Transaction::commit() {
  if (done_)
    return;
  // What the engine took back cannot be committed; the destructor still ends this level.
  db_.checkTransaction();
  // Only the outermost COMMIT makes changes lasting; releasing a savepoint hands them to the level
  // around it, which may still take them back.
  if (level_ == 0)
    db_.exec(QStringLiteral("COMMIT"));
  else
    db_.exec(QStringLiteral("RELEASE dz%1").arg(level_));
  // Reached only on success. If the COMMIT throws, the destructor rolls back and lowers the depth
  // instead.
  done_ = true;
  --db_.depth_;
}

bool Database::transactionLost() const {
  // After some errors, such as a full disk, SQLite rolls the whole transaction back by itself;
  // being in autocommit mode while levels are still open shows it.
  return depth_ > 0 && sqlite3_get_autocommit(db_) != 0;
}

void Database::checkTransaction() const {
  if (transactionLost())
    throw TransactionLostError();
}

} // namespace dz
