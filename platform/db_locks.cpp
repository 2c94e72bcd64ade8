/*
 * Guards tables and rows shared by several running copies with one-byte locks in a common lock
 * file. A lock or open call first looks at this object's own holds, then asks the kernel for the
 * byte, and only then records the hold and writes the user's name to the holders database.
 * Releasing goes the same way once the count reaches zero. The in-memory holds are needed because
 * the kernel sees no conflict between requests made through one descriptor. The holders database
 * only supplies names for error messages and never decides who gets a lock.
 */
#include "platform/db_locks.h"

#include "platform/db_errors.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <QDateTime>
#include <QSysInfo>

namespace dz {

namespace {

// Each table owns 2^42 bytes of the lock file: the first for opening, then one per row.
constexpr int kTableShift = 42;
// Row r locks byte base + 1 + r, so the largest row, 2^42 - 2, lands on base + 2^42 - 1, the last
// byte before the next table's range.
constexpr qint64 kRowLimit = (qint64(1) << kTableShift) - 2;
constexpr qint64 kOpenSlot = -1;

// Folds case, so that "Users" and "USERS" lead to the same byte, hold entry and holders row.
QString Key(const QString &table) {
  return table.toUpper();
}

} // namespace

qint64 LockFile::tableBase(const QString &table) {
  quint64 h = 1469598103934665603ULL;
  for (char c : Key(table).toUtf8()) {
    h ^= static_cast<unsigned char>(c);
    h *= 1099511628211ULL;
  }
  // Every running copy must compute the same base, or two copies would lock different bytes for
  // one table. The low 20 bits shifted by 42 stay below 2^62, which fits the signed offset.
  return static_cast<qint64>(h & 0xFFFFF) << kTableShift;
}

LockFile::LockFile(const QString &path, QString userName) : path_(path), user_(std::move(userName)) {
  // Close-on-exec matters here: a child that inherited the descriptor would share its open file
  // description and keep the locks alive after this object closed its own.
  fd_ = ::open(path.toLocal8Bit().constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0660);
  if (fd_ < 0)
    throw DbError(DbErrorKind::General, QStringLiteral("Błąd otwarcia pliku blokad: ") + path,
                  QString::fromLocal8Bit(strerror(errno)));
  QByteArray who = (path + QStringLiteral(".who")).toUtf8();
  // Created before the engine opens it, so that it too stays within the group.
  if (const int w = ::open(who.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0660); w >= 0)
    ::close(w);
  if (sqlite3_open_v2(who.constData(), &who_,
                      SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                      nullptr) != SQLITE_OK) {
    // SQLite may hand back a handle even when opening fails, and it must still be closed.
    sqlite3_close(who_);
    who_ = nullptr;
    return; // names of holders are then unknown; the locks themselves still work
  }
  sqlite3_busy_timeout(who_, 3000);
  sqlite3_exec(who_,
               "PRAGMA synchronous=OFF;"
               "CREATE TABLE IF NOT EXISTS holders(tbl TEXT, slot INTEGER, owner TEXT, user TEXT, since TEXT,"
               " PRIMARY KEY(tbl, slot, owner))",
               nullptr, nullptr, nullptr);
}

LockFile::~LockFile() {
  if (who_)
    sqlite3_close(who_);
  if (fd_ >= 0)
    ::close(fd_);
}

// Does not wait: a byte held in conflict through another descriptor gives false at once. A second
// request through this descriptor for the same byte replaces the lock's type instead of failing.
bool LockFile::setLock(qint64 offset, qint64 length, short type) {
  struct flock fl {};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = offset;
  fl.l_len = length;
  // The open-file-description lock commands require a zero pid.
  fl.l_pid = 0;
  for (;;) {
    if (fcntl(fd_, F_OFD_SETLK, &fl) == 0)
      return true;
    if (errno == EINTR)
      continue;
    return false;
  }
}

static QString OwnerTag(const void *self) {
  return QStringLiteral("%1:%2:%3")
      .arg(QSysInfo::machineHostName())
      .arg(::getpid())
      .arg(reinterpret_cast<quintptr>(self), 0, 16);
}

void LockFile::noteHolder(const QString &table, qint64 slot, bool sole) {
  if (!who_)
    return;
  sqlite3_stmt *s = nullptr;
  // Holding the lock proves that every other entry for this slot is left over from a process
  // that died, except shared opens, which many may hold at once.
  if (sole) {
    sqlite3_prepare_v2(who_, "DELETE FROM holders WHERE tbl=?1 AND slot=?2", -1, &s, nullptr);
    QByteArray t = Key(table).toUtf8();
    sqlite3_bind_text(s, 1, t.constData(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int64(s, 2, slot);
    sqlite3_step(s);
    sqlite3_finalize(s);
  }
  sqlite3_prepare_v2(who_, "INSERT OR REPLACE INTO holders VALUES(?1,?2,?3,?4,?5)", -1, &s, nullptr);
  QByteArray t = Key(table).toUtf8(), o = OwnerTag(this).toUtf8(), u = user_.toUtf8(),
             since = QDateTime::currentDateTime().toString(Qt::ISODate).toUtf8();
  sqlite3_bind_text(s, 1, t.constData(), -1, SQLITE_TRANSIENT);
  sqlite3_bind_int64(s, 2, slot);
  sqlite3_bind_text(s, 3, o.constData(), -1, SQLITE_TRANSIENT);
  sqlite3_bind_text(s, 4, u.constData(), -1, SQLITE_TRANSIENT);
  sqlite3_bind_text(s, 5, since.constData(), -1, SQLITE_TRANSIENT);
  sqlite3_step(s);
  sqlite3_finalize(s);
}

// The owner in the condition leaves the rows of other shared openers alone, and also the row of a
// new holder who took the byte between the unlock and this delete.
void LockFile::dropHolder(const QString &table, qint64 slot) {
  if (!who_)
    return;
  sqlite3_stmt *s = nullptr;
  sqlite3_prepare_v2(who_, "DELETE FROM holders WHERE tbl=?1 AND slot=?2 AND owner=?3", -1, &s, nullptr);
  QByteArray t = Key(table).toUtf8(), o = OwnerTag(this).toUtf8();
  sqlite3_bind_text(s, 1, t.constData(), -1, SQLITE_TRANSIENT);
  sqlite3_bind_int64(s, 2, slot);
  sqlite3_bind_text(s, 3, o.constData(), -1, SQLITE_TRANSIENT);
  sqlite3_step(s);
  sqlite3_finalize(s);
}

QString LockFile::holderOf(const QString &table, qint64 slot) {
  if (!who_)
    return QStringLiteral("?");
  sqlite3_stmt *s = nullptr;
  sqlite3_prepare_v2(
      who_, "SELECT user FROM holders WHERE tbl=?1 AND slot=?2 AND owner<>?3 ORDER BY since DESC LIMIT 1", -1,
      &s, nullptr);
  QByteArray t = Key(table).toUtf8(), o = OwnerTag(this).toUtf8();
  sqlite3_bind_text(s, 1, t.constData(), -1, SQLITE_TRANSIENT);
  sqlite3_bind_int64(s, 2, slot);
  sqlite3_bind_text(s, 3, o.constData(), -1, SQLITE_TRANSIENT);
  // Stays "?" if no name turns up in 40 tries 25 ms apart, about one second.
  QString user = QStringLiteral("?");
  // The holder takes its byte before it writes its name: give it a moment to do so.
  for (int attempt = 0; attempt < 40; ++attempt) {
    if (sqlite3_step(s) == SQLITE_ROW) {
      user = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(s, 0)));
      break;
    }
    sqlite3_reset(s);
    ::usleep(25000);
  }
  sqlite3_finalize(s);
  return user;
}

// Repeated locks by one owner only raise the count: after two locks the first unlockRecord leaves
// the byte locked and the second frees it.
void LockFile::lockRecord(const QString &table, qint64 rowId, const void *owner) {
  if (rowId < 0 || rowId > kRowLimit)
    throw DbError(DbErrorKind::General, QStringLiteral("Niedozwolony identyfikator pozycji"));
  QString key = Key(table) + QLatin1Char('#') + QString::number(rowId);
  auto it = records_.find(key);
  if (it != records_.end()) {
    if (it->owner != owner)
      throw RecordLockedError(table, user_,
                              QStringLiteral("Record locked by another cursor of this program"));
    ++it->count;
    return;
  }
  if (!setLock(tableBase(table) + 1 + rowId, 1, F_WRLCK))
    throw RecordLockedError(table, holderOf(table, rowId),
                            QStringLiteral("Record locked by another user. Table: %1").arg(table));
  records_.insert(key, RecordHold{owner, 1});
  noteHolder(table, rowId, true);
}

void LockFile::unlockRecord(const QString &table, qint64 rowId, const void *owner) {
  QString key = Key(table) + QLatin1Char('#') + QString::number(rowId);
  auto it = records_.find(key);
  if (it == records_.end() || it->owner != owner)
    return;
  if (--it->count > 0)
    return;
  records_.erase(it);
  setLock(tableBase(table) + 1 + rowId, 1, F_UNLCK);
  dropHolder(table, rowId);
}

void LockFile::openTable(const QString &table, bool exclusive) {
  QString k = Key(table);
  qint64 at = tableBase(table);
  if (exclusive) {
    // Checked here because the kernel could turn this object's own shared lock into an exclusive
    // one without reporting a conflict.
    if (shared_.value(k) > 0 || exclusive_.value(k) > 0)
      throw TableBusyError(table, user_);
    if (!setLock(at, 1, F_WRLCK))
      throw TableBusyError(table, holderOf(table, kOpenSlot));
    exclusive_[k] = 1;
    noteHolder(table, kOpenSlot, true);
    return;
  }
  if (exclusive_.value(k) > 0)
    throw TableBusyError(table, user_);
  // Only the first shared open takes the byte; later ones just count, and closeTable frees it with
  // the last.
  if (shared_.value(k) == 0) {
    if (!setLock(at, 1, F_RDLCK))
      throw TableBusyError(table, holderOf(table, kOpenSlot));
    noteHolder(table, kOpenSlot, false);
  }
  ++shared_[k];
}

void LockFile::closeTable(const QString &table, bool exclusive) {
  QString k = Key(table);
  if (exclusive) {
    if (exclusive_.remove(k) == 0)
      return;
  } else {
    auto it = shared_.find(k);
    if (it == shared_.end())
      return;
    if (--*it > 0)
      return;
    shared_.erase(it);
  }
  setLock(tableBase(table), 1, F_UNLCK);
  dropHolder(table, kOpenSlot);
}

} // namespace dz
