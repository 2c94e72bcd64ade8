// Record and table locks between program copies on one shared folder: open-file-description
// byte-range locks on a lock file beside the database (the kernel drops them with the process),
// and a small holders file that names who holds each lock.
#pragma once

#include <QHash>
#include <QString>
#include <memory>

struct sqlite3;

namespace dz {

class LockFile {
public:
  // Opens (creates) the lock file and the holders file "<path>.who" beside it.
  LockFile(const QString &path, QString userName);
  ~LockFile();
  LockFile(const LockFile &) = delete;
  LockFile &operator=(const LockFile &) = delete;

  void setUserName(const QString &name) { user_ = name; }
  const QString &userName() const { return user_; }

  // Locks one record (its row identifier) of a table for editing. Several datasets of this
  // connection share a lock by count; another connection or process gets RecordLockedError.
  void lockRecord(const QString &table, qint64 rowId, const void *owner);
  void unlockRecord(const QString &table, qint64 rowId, const void *owner);

  // Every open of a table holds the table's open byte: shared for ordinary opens, exclusive for
  // structure changes. A conflict raises TableBusyError naming the holder.
  void openTable(const QString &table, bool exclusive);
  void closeTable(const QString &table, bool exclusive);

  static qint64 tableBase(const QString &table);

private:
  bool setLock(qint64 offset, qint64 length, short type);
  void noteHolder(const QString &table, qint64 slot, bool sole);
  void dropHolder(const QString &table, qint64 slot);
  QString holderOf(const QString &table, qint64 slot);

  int fd_ = -1;
  QString path_;
  QString user_;
  sqlite3 *who_ = nullptr;
  struct RecordHold {
    const void *owner;
    int count;
  };
  QHash<QString, RecordHold> records_; // "<TABLE>#<row>"
  QHash<QString, int> shared_;         // open count per table
  QHash<QString, int> exclusive_;
};

} // namespace dz
