// One data folder's database: a SQLite file holding all the tables of the folder, with the
// Polish collation and functions registered, a rollback journal (safe on a shared network
// folder), a busy timeout, transactions, the catalogue of its tables and the lock file.
#pragma once

#include "platform/db_catalog.h"
#include "platform/db_locks.h"

#include <QHash>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace dz {

// The engine's own temporary files that a statement makes while a TempSpaceScope is active on the
// thread (sort runs, transient tables, statement journals; not the connection's private store)
// count against one bound for as long as they live: a write past it fails as a full disk and sets
// `exceeded`. The database's own files never count.
struct TempSpaceBound {
  explicit TempSpaceBound(qint64 bytes) : limit(bytes) {}
  const qint64 limit;
  qint64 used = 0;
  bool exceeded = false;
};

class TempSpaceScope {
public:
  explicit TempSpaceScope(std::shared_ptr<TempSpaceBound> bound);
  ~TempSpaceScope();
  TempSpaceScope(const TempSpaceScope &) = delete;
  TempSpaceScope &operator=(const TempSpaceScope &) = delete;

private:
  std::shared_ptr<TempSpaceBound> previous_;
};

// A prepared statement; reset as soon as it is destroyed, so no read stays open.
class Statement {
public:
  Statement(sqlite3 *db, const QString &sql);
  ~Statement();
  Statement(Statement &&o) noexcept : db_(o.db_), s_(o.s_), texts_(std::move(o.texts_)) { o.s_ = nullptr; }
  Statement(const Statement &) = delete;
  Statement &operator=(const Statement &) = delete;

  void bind(int index, const QVariant &storage); // 1-based; storage form (see db_field.h)
  void bindAll(const QVariantList &storage, int first = 1);
  bool step();                     // true when a row is ready; raises typed errors
  QVariant column(int c) const;    // storage form
  qint64 columnInt64(int c) const; // the engine's integer of the value (null: 0), for long walks
  int columnCount() const;
  QString columnName(int c) const;
  sqlite3_stmt *get() const { return s_; }
  void reset();

private:
  void bindText(int index, QStringView text);

  sqlite3 *db_;
  sqlite3_stmt *s_ = nullptr;
  // Each text parameter's UTF-8 bytes, bound in place: the engine reads them until the parameter is
  // bound again or the statement goes, and a statement run for many rows reuses their room.
  std::vector<QByteArray> texts_;
};

struct TableRef {
  QString schema; // "main", "bin" or "temp" (the connection's private tables)
  QString name;   // exact stored name
};

// How long a connection waits for a file another connection holds (10 s unless tests shorten it).
void SetBusyTimeoutMs(int ms);
int BusyTimeoutMs();

// The SQLite library the program runs with, and the one it was built against.
QString SqliteRuntimeVersion();
QString SqliteBuildVersion();
// Whether the run-time library is older than the one the program was built against.
bool SqliteRuntimeOlderThanBuild();

class Database {
public:
  static QString fileName(); // "dane.sqlite"
  // Opens (and, with create, makes) the database of a folder. A missing folder or file raises
  // TableMissingError-like DbError with the folder in its text.
  explicit Database(const QString &folder, bool create = true, const QString &userName = QString());
  ~Database();
  Database(const Database &) = delete;
  Database &operator=(const Database &) = delete;

  const QString &folder() const { return folder_; }
  QString filePath() const;
  sqlite3 *handle() const { return db_; }
  LockFile &locks() { return *locks_; }
  void setUserName(const QString &name);
  const QString &userName() const { return user_; }

  // The common folder's tables become visible to this connection under the schema "bin".
  void attachCommon(const QString &folder);
  const QString &commonFolder() const { return commonFolder_; }

  // Catalogue. Table names are matched without regard to case; the connection's private tables
  // first, then the main schema, then the common folder's.
  std::optional<TableRef> resolveTable(const QString &name) const;
  bool tableExists(const QString &name) const { return resolveTable(name).has_value(); }
  TableDef tableDef(const QString &name) const; // raises TableMissingError
  QStringList tableNames(const QString &schema = QStringLiteral("main")) const;
  void createTable(const TableDef &def);
  // A table private to this connection (the schema "temp"): it lives in the engine's own temporary
  // file, never in the shared database file, takes no lock file entry and goes with the connection.
  void createTemporaryTable(const TableDef &def);
  void dropTable(const QString &name);
  void emptyTable(const QString &name);
  void addField(const QString &table, const FieldDef &field);
  void addIndex(const QString &table, const IndexDef &index);
  void dropIndex(const QString &table, const QString &indexName);
  // The auto-increment counter: the next appended row gets value + 1.
  qint64 autoIncCounter(const QString &table) const;
  void setAutoIncCounter(const QString &table, qint64 value);

  // Statements in the storage form of values.
  void exec(const QString &sql, const QVariantList &params = {});
  QVariant scalar(const QString &sql, const QVariantList &params = {});
  Statement prepare(const QString &sql) const { return Statement(db_, sql); }

  // Transactions nest (savepoints inside an outer one). Destroyed without commit(): rolled back.
  class Transaction {
  public:
    // `deferred`: an outer transaction that reserves nothing at its start, for work that writes
    // only the connection's private tables (the shared file is then only read).
    explicit Transaction(Database &db, bool deferred = false);
    ~Transaction();
    void commit();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

  private:
    Database &db_;
    int level_;
    bool done_ = false;
  };
  bool inTransaction() const { return depth_ > 0; }
  // Asked before an outer transaction that may write the shared file begins: a reader that must
  // see the file as it stood finishes its reading there. Returns the id that removes it.
  int addBeforeWrite(std::function<void()> finish);
  void removeBeforeWrite(int id);
  // Whether the engine took back the whole outer transaction behind the open Transaction objects
  // (a full disk, an I/O error): every change since its start is gone, and a savepoint opened now
  // would start a transaction of its own.
  bool transactionLost() const;
  // Raises TransactionLostError when transactionLost().
  void checkTransaction() const;

  // A copy of the live database through SQLite's backup API (templates, archives).
  void backupTo(const QString &path) const;
  // Grows whenever any connection commits a change (PRAGMA data_version).
  qint64 dataVersion() const;
  // Differs from an earlier one whenever the database was changed since, by this connection (its
  // count of changes) or by another one (the engine's data version): what was read under an equal
  // stamp may be kept.
  struct ChangeStamp {
    const void *database = nullptr;
    QString folder;
    qint64 version = 0, changes = 0;
    bool operator==(const ChangeStamp &) const = default;
  };
  ChangeStamp changeStamp() const;
  // Rows this connection has inserted, changed or deleted since it opened (cheap: no statement).
  qint64 changesMade() const;
  // Schema changes of this or another connection invalidate cached catalogues.
  qint64 schemaVersion() const;

  // The identity of the Polish order the file's indexes were built with (PolishCollationIdentity,
  // recorded in the file's header; 0: none recorded). A file made here records the current one.
  int indexOrderIdentity() const;
  // Rebuilds every index that uses a Polish collation and records the current identity, in one
  // transaction. Raises the table layer's errors (read-only, busy).
  void rebuildPolishIndexes();
  // SQLite's integrity check of one table and its indexes, or of the whole file when no table is
  // named: the problems found, empty when sound. A file too damaged to be checked gives the
  // engine's message as its one problem; never raises.
  QStringList integrityCheck(const QString &table = {}) const;
  // Rebuilds the file (SQLite's VACUUM): space of deleted rows is given back. Needs the file to
  // itself; row identifiers of tables without an auto-increment key may be renumbered.
  void vacuum();

private:
  void invalidateCatalogue() { catalogue_.clear(); }

  QString folder_;
  QString commonFolder_;
  QString user_;
  sqlite3 *db_ = nullptr;
  std::unique_ptr<LockFile> locks_;
  int depth_ = 0;
  std::vector<std::pair<int, std::function<void()>>> beforeWrite_;
  int beforeWriteIds_ = 0;
  mutable QHash<QString, std::pair<qint64, TableDef>> catalogue_;
};

} // namespace dz
