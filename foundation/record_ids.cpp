// Record identifiers from the counter files and the user's own order of rows ("@J", index
// "Własne ułożenie"). The own order is renumbered 1..n by one statement inside the post's
// transaction, so two copies inserting at once leave neither duplicate nor missing positions.
#include "foundation/record_ids.h"

#include "foundation/paths.h"
#include "foundation/polish_text.h"
#include "foundation/progvars.h"
#include "foundation/ztable.h"
#include "platform/db_errors.h"
#include "platform/error.h"

#include <QFile>
#include <QThread>
#include <cerrno>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

namespace dz {

namespace {

const QString kI = QStringLiteral("@I");
const QString kJ = QStringLiteral("@J");
const QString kByName = QStringLiteral("wg Nazwy");

// An open counter file holding its lock; both go with the object.
class CounterLock {
public:
  ~CounterLock() {
    if (fd_ >= 0)
      ::close(fd_); // closing the description drops its lock
  }
  // False when another open holds the lock; raises when the file cannot be opened at all.
  bool TryOpen(const QString &path) {
    const QByteArray name = QFile::encodeName(path);
    int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0)
      throw Error(QStringLiteral("Nie można otworzyć pliku licznika identyfikatorów: ") + NativePath(path),
                  QString::fromLocal8Bit(strerror(errno)));
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = 0;
    fl.l_len = 0;
    if (::fcntl(fd, F_OFD_SETLK, &fl) != 0) {
      ::close(fd);
      return false;
    }
    fd_ = fd;
    return true;
  }
  QByteArray ReadHead(const QString &path) const {
    char buf[4];
    ssize_t n;
    do
      n = ::pread(fd_, buf, sizeof buf, 0);
    while (n < 0 && errno == EINTR);
    if (n < 0)
      throw Error(QStringLiteral("Błąd odczytu pliku licznika identyfikatorów: ") + NativePath(path),
                  QString::fromLocal8Bit(strerror(errno)));
    return QByteArray(buf, static_cast<int>(n));
  }
  void Write(const QByteArray &bytes, const QString &path) const {
    ssize_t n;
    do
      n = ::pwrite(fd_, bytes.constData(), static_cast<size_t>(bytes.size()), 0);
    while (n < 0 && errno == EINTR);
    if (n != bytes.size() || ::fdatasync(fd_) != 0)
      throw Error(QStringLiteral("Błąd zapisu pliku licznika identyfikatorów: ") + NativePath(path),
                  QString::fromLocal8Bit(strerror(errno)));
  }

private:
  int fd_ = -1;
};

// Writes a value the table itself keeps, whatever read-only mark a window gave the field.
void SetSystemValue(Field &f, const QVariant &v) {
  const bool ro = f.readOnly();
  f.setReadOnly(false);
  try {
    f.setValue(v);
  } catch (...) {
    f.setReadOnly(ro);
    throw;
  }
  f.setReadOnly(ro);
}

} // namespace

// ---------------------------------------------------------------- the counter rule

QString CounterFileName(const QString &tableFileName) {
  QString name = UpperCasePL(tableFileName);
  const int at = name.indexOf(QLatin1String(".DB"));
  if (at >= 0)
    name.remove(at, 3);
  name = name.left(8);
  if (name.isEmpty())
    name = QStringLiteral("DEFAULT");
  return name + QStringLiteral(".INC");
}

int32_t NextRecordId(std::optional<int32_t> counter, int64_t maxI, int userNo) {
  int64_t next = (counter ? int64_t(*counter) : maxI) + 1;
  if (maxI >= next)
    next = maxI + userNo;
  if (next <= 0 || next <= maxI)
    next = std::max<int64_t>(maxI, 0) + std::max(userNo, 1);
  if (next > std::numeric_limits<int32_t>::max())
    throw Error(QStringLiteral("Wyczerpany zakres identyfikatorów pozycji"));
  return static_cast<int32_t>(next);
}

QByteArray CounterBytes(int32_t value) {
  const auto u = static_cast<uint32_t>(value);
  QByteArray b(4, '\0');
  for (int i = 0; i < 4; ++i)
    b[i] = static_cast<char>((u >> (8 * i)) & 0xFF);
  return b;
}

std::optional<int32_t> CounterFromBytes(const QByteArray &bytes, const QString &path) {
  if (bytes.isEmpty())
    return std::nullopt;
  if (bytes.size() < 4)
    throw Error(QStringLiteral("Uszkodzony plik licznika identyfikatorów: ") + NativePath(path));
  uint32_t u = 0;
  for (int i = 0; i < 4; ++i)
    u |= uint32_t(static_cast<unsigned char>(bytes[i])) << (8 * i);
  return static_cast<int32_t>(u);
}

int32_t DrawCounterId(const QString &folder, const QString &tableFileName, int64_t maxI, int userNo,
                      int tries, int pauseMs) {
  return DrawCounterIds(folder, tableFileName, maxI, userNo, 1, tries, pauseMs);
}

int32_t DrawCounterIds(const QString &folder, const QString &tableFileName, int64_t maxI, int userNo,
                       int count, int tries, int pauseMs) {
  const QString path = ResolvePathNoCase(folder, CounterFileName(tableFileName));
  CounterLock lock;
  for (int attempt = 1;; ++attempt) {
    if (lock.TryOpen(path))
      break;
    if (attempt >= tries)
      throw Error(QStringLiteral("Nie można nadać identyfikatora nowej pozycji: plik licznika ") +
                      NativePath(path) +
                      QStringLiteral(" jest zajęty przez inny program. Spróbuj ponownie za chwilę."),
                  QStringLiteral("%1 prób co %2 ms").arg(tries).arg(pauseMs));
    QThread::msleep(static_cast<unsigned long>(std::max(0, pauseMs)));
  }
  const int32_t id = NextRecordId(CounterFromBytes(lock.ReadHead(path), path), maxI, userNo);
  const int64_t last = int64_t(id) + std::max(count, 1) - 1;
  if (last > std::numeric_limits<int32_t>::max())
    throw Error(QStringLiteral("Wyczerpany zakres identyfikatorów pozycji"));
  lock.Write(CounterBytes(static_cast<int32_t>(last)), path);
  return id;
}

// ---------------------------------------------------------------- identifiers of ZTable

void ZTable::ComputeMaxId() {
  MaxI = 0;
  if (!IIsInteger() || !isOpen())
    return;
  const QVariant v = database()->scalar(QStringLiteral("SELECT MAX(%1) FROM main.%2")
                                            .arg(QuoteIdentifier(kI), QuoteIdentifier(tableDef().name)));
  MaxI = v.isNull() ? 0 : static_cast<int>(v.toLongLong());
}

void ZTable::AssignNewId() {
  if (!IIsInteger() || NewIdSource == IdDrawing::ByCaller)
    return;
  Field &id = fieldByName(kI);
  // An auto-increment "@I" comes from the engine's own counter, which never gives a number twice.
  if (id.type() == FieldType::AutoInc)
    return;
  if (!id.isNull() && id.asInteger() != 0)
    SetSystemValue(id, 0);
  // The write lock first, then the counter's: the order every copy keeps.
  Database::Transaction lockOrder(*database());
  ComputeMaxId();
  const bool converter = Profile == TableProfile::Converter;
  const int32_t value = DrawCounterId(TableFolder(), tableName(), MaxI, converter ? 0 : Vars().UserNo,
                                      converter ? kConverterCounterTries : kCounterTries);
  lockOrder.commit();
  SetSystemValue(id, value);
}

// ---------------------------------------------------------------- own order

void ZTable::NoteOwnOrderAtInsert() {
  ownOrderNoted_ = false;
  if (!HasJ())
    return;
  ownOrderAnchorId_ = CurrentId();
  ownOrderAtInsert_ = isEmpty() ? 0 : fieldByName(kJ).asInteger();
  ownOrderNoted_ = true;
}

void ZTable::NoteOwnOrderAtEdit() {
  ownOrderAtEdit_ = HasJ() && isOpen() && !isEmpty() ? fieldByName(kJ).asInteger() : 0;
}

void ZTable::PlaceOwnOrder() {
  ownOrderPlaced_ = ownOrderMoved_ = false;
  if (!HasJ())
    return;
  if (state() == DatasetState::Insert) {
    if (!ownOrderNoted_)
      return;
    ownOrderNoted_ = false;
    SetSystemValue(fieldByName(kJ), ownOrderAtInsert_ + 1);
    ownOrderPlaced_ = true;
  } else if (state() == DatasetState::Edit) {
    ownOrderMoved_ = fieldByName(kJ).asInteger() != ownOrderAtEdit_;
  }
}

// Inside the post's transaction: the row takes its place and every row is numbered 1..n in one
// statement. A new row goes right after the row it was inserted at (read again now: another copy
// may have moved it meanwhile); a moved row goes before the row that held its new number when it
// moved up, after it when it moved down.
void ZTable::ApplyOwnOrder(qint64 rowid) {
  if (ownOrderShifting_ || !(ownOrderPlaced_ || ownOrderMoved_))
    return;
  Database &db = *database();
  const QString table = QStringLiteral("main.") + QuoteIdentifier(tableDef().name);
  const QString j = QuoteIdentifier(kJ);
  Field &jField = fieldByName(kJ);
  int target = jField.asInteger();
  bool ahead = true;
  if (ownOrderPlaced_) {
    target = ownOrderAtInsert_ + 1;
    if (ownOrderAnchorId_ != 0 && HasI()) {
      const QVariant anchor = db.scalar(
          QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ? AND rowid <> ?").arg(j, table, QuoteIdentifier(kI)),
          {qint64(ownOrderAnchorId_), rowid});
      if (anchor.isValid() && !anchor.isNull())
        target = static_cast<int>(anchor.toLongLong()) + 1;
    }
  } else {
    ahead = target < ownOrderAtEdit_;
  }
  if (target < 1)
    target = 1;
  db.exec(QStringLiteral("UPDATE %1 SET %2 = ? WHERE rowid = ?").arg(table, j), {qint64(target), rowid});
  // Rows never numbered (0 or empty) stay behind the numbered ones.
  db.exec(
      QStringLiteral("UPDATE %1 AS t SET %2 = r.rn FROM (SELECT rowid AS rid, ROW_NUMBER() OVER (ORDER BY "
                     "CASE WHEN COALESCE(%2, 0) <= 0 THEN 1 ELSE 0 END, %2, "
                     "CASE WHEN rowid = ?1 THEN ?2 ELSE 1 END, rowid) AS rn FROM %1) AS r "
                     "WHERE t.rowid = r.rid AND t.%2 IS NOT r.rn")
          .arg(table, j),
      {rowid, qint64(ahead ? 0 : 2)});
  const QVariant now = db.scalar(QStringLiteral("SELECT %1 FROM %2 WHERE rowid = ?").arg(j, table), {rowid});
  if (!now.isNull() && now.toLongLong() != jField.asInteger())
    SetSystemValue(jField, now);
}

// After the post: the other rows' new numbers are on disk; the view shows them.
void ZTable::ShiftOwnOrder() {
  const bool shifted = ownOrderPlaced_ || ownOrderMoved_;
  ownOrderPlaced_ = ownOrderMoved_ = false;
  if (!shifted || !isOpen() || state() != DatasetState::Browse)
    return;
  ownOrderShifting_ = true;
  try {
    refresh();
  } catch (const std::exception &) {
    // The view catches up at its next refresh.
  }
  ownOrderShifting_ = false;
}

void ZTable::InitOwnOrder() {
  if (!HasJ() || !isOpen())
    return;
  FlagGuard noScroll(*this, FlagGuard::Scroll, true);
  SilentGuard quiet(*this, true);
  const QString chosen = indexName();
  const QString table = QStringLiteral("main.") + QuoteIdentifier(tableDef().name);
  const QString j = QuoteIdentifier(kJ);
  Database &db = *database();
  bool numbered = false;
  try {
    if (!isEmpty() && fieldByName(kJ).asInteger() == 0) {
      // Never numbered: 1, 2, 3 … in the order of the names.
      QStringList terms;
      if (const IndexDef *byName = tableDef().findIndex(kByName)) {
        for (const QString &name : byName->fields)
          if (const FieldDef *fd = tableDef().findField(name))
            terms << IndexTerm(*fd, byName->caseInsensitive) +
                         (byName->descending ? QStringLiteral(" DESC") : QString());
      }
      terms << QStringLiteral("rowid");
      Database::Transaction t(db);
      db.exec(QStringLiteral(
                  "UPDATE %1 AS t SET %2 = r.rn FROM (SELECT rowid AS rid, ROW_NUMBER() OVER (ORDER BY "
                  "%3) AS rn FROM %1) AS r WHERE t.rowid = r.rid")
                  .arg(table, j, terms.join(QStringLiteral(", "))));
      t.commit();
      numbered = true;
    }
  } catch (const std::exception &) {
    // A numbering that fails leaves the rows as they were; the table still opens.
  }
  if (!tableDef().findIndex(OwnOrderIndexName())) {
    ownOrderReopening_ = true;
    try {
      close();
      IndexDef own;
      own.name = OwnOrderIndexName();
      own.fields = QStringList{kJ};
      own.caseInsensitive = true;
      try {
        db.addIndex(tableName(), own);
      } catch (const std::exception &e) {
        // Another copy may have made it a moment ago; if it is still missing, the table is damaged.
        bool made = false;
        try {
          made = db.tableDef(tableName()).findIndex(own.name) != nullptr;
        } catch (const std::exception &) {
        }
        if (!made)
          throw DamagedTableError(tableName(), QString::fromUtf8(e.what()));
      }
      open();
    } catch (...) {
      // Reopened as it was, without trying the index again: the error is raised once.
      if (!isOpen()) {
        try {
          open();
        } catch (const std::exception &) {
        }
      }
      ownOrderReopening_ = false;
      throw;
    }
    ownOrderReopening_ = false;
  }
  if (numbered && tableDef().findIndex(kByName) && !chosen.isEmpty())
    setIndexName(kByName);
  else if (chosen.isEmpty())
    setIndexName(OwnOrderIndexName());
  else if (numbered)
    refresh();
}

} // namespace dz
