// Typed errors of the table layer. Each carries the Polish text the user sees and the engine's
// own message as detail, so the exception handler never has to match English texts.
#pragma once

#include "platform/error.h"

namespace dz {

enum class DbErrorKind {
  General,       // any other engine failure (text "Błąd bazy danych")
  KeyViolation,  // a unique index refused the row
  RecordLocked,  // another user edits the row
  RequiredField, // a required field is blank
  TableBusy,     // the table is used exclusively by someone else
  TableMissing,  // no such table in the folder
  ReadOnly,      // a change asked of a read-only dataset
  FieldMissing,  // no such field
  IndexMissing,  // no such index
  RecordDeleted, // the current row vanished under the cursor
  BadFilter,     // a filter text that cannot be understood
  BadSql,        // a local SQL text that cannot be translated or run
  BadValue,      // a value that does not fit its field
  DatabaseBusy,  // the database file stayed locked past the busy timeout
  NotOpen,       // a dataset operation that needs an open dataset
  WrongState,    // an operation not allowed in the dataset's state
};

class DbError : public Error {
public:
  DbError(DbErrorKind kind, QString text, QString detail = {});
  DbErrorKind kind() const { return kind_; }

private:
  DbErrorKind kind_;
};

class KeyViolationError : public DbError {
public:
  explicit KeyViolationError(QString table, QString detail = {});
  const QString &table() const { return table_; }

private:
  QString table_;
};

// "Pozycja zablokowana przez innego użytkownika", with the table and the holder's name.
class RecordLockedError : public DbError {
public:
  RecordLockedError(QString table, QString user, QString detail = {});
  const QString &table() const { return table_; }
  const QString &user() const { return user_; }

private:
  QString table_;
  QString user_;
};

// "Nieokreślone pole <FIELD>"; field() is the field's name as stored.
class RequiredFieldError : public DbError {
public:
  explicit RequiredFieldError(QString field);
  const QString &field() const { return field_; }

private:
  QString field_;
};

// "Plik <TABLE> jest zablokowany przez użytkownika <USER>."
class TableBusyError : public DbError {
public:
  TableBusyError(QString table, QString user);
  const QString &table() const { return table_; }
  const QString &user() const { return user_; }

private:
  QString table_;
  QString user_;
};

// "Brak zbioru: <TABLE>"
class TableMissingError : public DbError {
public:
  explicit TableMissingError(QString table);
  const QString &table() const { return table_; }

private:
  QString table_;
};

class ReadOnlyError : public DbError {
public:
  explicit ReadOnlyError(QString table);
};

// "Uszkodzony zbiór danych: <TABLE>": the engine found the table's data or structure damaged.
// Raised without a table where the statement does not know it; a dataset names its own.
class DamagedTableError : public DbError {
public:
  explicit DamagedTableError(QString table, QString detail = {});
  const QString &table() const { return table_; }

private:
  QString table_;
};

// The engine took back a whole transaction on an error of its own (a full disk, an I/O error):
// every change of the operation is gone and it cannot go on row by row.
class TransactionLostError : public DbError {
public:
  TransactionLostError();
};

// A table that could not be opened, as its user is told (the folder's file, the table, the cause's
// text). Not a DbError itself, so the exception handler words it by its text as before; the kind
// of the table layer's error underneath stays for those who act on it.
class TableOpenError : public Error {
public:
  TableOpenError(QString text, QString detail, DbErrorKind cause)
      : Error(std::move(text), std::move(detail)), cause_(cause) {}
  DbErrorKind cause() const { return cause_; }

private:
  DbErrorKind cause_;
};

// The table layer's kind of an error: a DbError's own, a TableOpenError's cause, General for any
// other exception.
DbErrorKind DbErrorKindOf(const std::exception &e);

// Inside a catch block: raises the error being handled again, naming the table when it is a
// DamagedTableError that did not know it.
[[noreturn]] void RethrowNamingTable(const QString &table);

// Builds a typed error from a SQLite result code and message (constraint → key violation …).
[[noreturn]] void ThrowSqliteError(int code, const QString &message, const QString &table = {});

} // namespace dz
