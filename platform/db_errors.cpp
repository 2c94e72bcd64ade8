/*
 * Turns SQLite result codes into typed exceptions that carry a Polish text for the user and,
 * mostly, a technical detail. ThrowSqliteError picks the type from the code. Where the damaged
 * table was not known at that point, RethrowNamingTable can add its name further up, inside a
 * catch block. DbErrorKindOf later reduces a caught exception to its kind.
 */
#include "platform/db_errors.h"
#include "platform/write_errors.h"

#include <sqlite3.h>

#include <cerrno>

namespace dz {

DbError::DbError(DbErrorKind kind, QString text, QString detail)
    : Error(std::move(text), std::move(detail)), kind_(kind) {}

KeyViolationError::KeyViolationError(QString table, QString detail)
    : DbError(DbErrorKind::KeyViolation, QStringLiteral("Taka pozycja już istnieje"), std::move(detail)),
      table_(std::move(table)) {}

// The base is built before the members, so the text reads table and user before they are moved
// from.
RecordLockedError::RecordLockedError(QString table, QString user, QString detail)
    : DbError(DbErrorKind::RecordLocked,
              QStringLiteral("Pozycja zablokowana przez innego użytkownika\rTabela: ") + table.toUpper() +
                  QStringLiteral("\rUżytkownik: ") + user + QStringLiteral("\r"),
              std::move(detail)),
      table_(std::move(table)), user_(std::move(user)) {}

RequiredFieldError::RequiredFieldError(QString field)
    : DbError(DbErrorKind::RequiredField, QStringLiteral("Nieokreślone pole ") + field.toUpper()),
      field_(std::move(field)) {}

TableBusyError::TableBusyError(QString table, QString user)
    : DbError(DbErrorKind::TableBusy, QStringLiteral("Plik ") + table.toUpper() +
                                          QStringLiteral(" jest zablokowany przez użytkownika ") +
                                          user.toUpper() + QStringLiteral(".")),
      table_(std::move(table)), user_(std::move(user)) {}

TableMissingError::TableMissingError(QString table)
    : DbError(DbErrorKind::TableMissing, QStringLiteral("Brak zbioru: ") + table.toUpper()),
      table_(std::move(table)) {}

ReadOnlyError::ReadOnlyError(QString table)
    : DbError(DbErrorKind::ReadOnly, QStringLiteral("Zbiór tylko do odczytu: ") + table.toUpper()) {}

DamagedTableError::DamagedTableError(QString table, QString detail)
    : DbError(DbErrorKind::General,
              table.isEmpty() ? QStringLiteral("Uszkodzony zbiór danych")
                              : QStringLiteral("Uszkodzony zbiór danych: ") + table.toUpper(),
              std::move(detail)),
      table_(std::move(table)) {}

// Shares the General kind with other failures, so only the exception's type tells a caller that
// the whole transaction is gone.
TransactionLostError::TransactionLostError()
    : DbError(DbErrorKind::General,
              QString::fromUtf8("Baza danych wycofała całą operację po błędzie zapisu (np. brak miejsca na "
                                "dysku). Żadna zmiana tej operacji nie została zapisana.")) {}

DbErrorKind DbErrorKindOf(const std::exception &e) {
  if (const auto *db = dynamic_cast<const DbError *>(&e))
    return db->kind();
  // TableOpenError does not derive from DbError, so the first cast misses it.
  if (const auto *open = dynamic_cast<const TableOpenError *>(&e))
    return open->cause();
  return DbErrorKind::General;
}

void RethrowNamingTable(const QString &table) {
  try {
    // Needs an exception in flight: a bare throw without one ends the program. Errors other than
    // DamagedTableError match no handler below and pass through unchanged.
    throw;
  } catch (const DamagedTableError &e) {
    // A name already set is kept, as it comes from nearer the failure.
    if (e.table().isEmpty() && !table.isEmpty())
      throw DamagedTableError(table, e.detail());
    throw;
  }
}

void ThrowSqliteError(int code, const QString &message, const QString &table) {
  // The low byte holds the primary code: SQLITE_BUSY_SNAPSHOT, 517, gives 5, SQLITE_BUSY.
  int primary = code & 0xFF;
  // Tests the extended code, since the primary one is the same for every constraint; a NOT NULL
  // failure (1299) falls through to the general error.
  if (code == SQLITE_CONSTRAINT_UNIQUE || code == SQLITE_CONSTRAINT_PRIMARYKEY)
    throw KeyViolationError(table, message);
  if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED)
    throw DbError(DbErrorKind::DatabaseBusy,
                  QStringLiteral("Baza danych jest zajęta przez innego użytkownika. Spróbuj ponownie."),
                  message);
  if (primary == SQLITE_READONLY)
    throw ReadOnlyError(table);
  if (primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB)
    throw DamagedTableError(table, message);
  if (primary == SQLITE_FULL)
    throw DbError(DbErrorKind::General, NoSpaceText(table), SystemErrorText(ENOSPC));
  throw DbError(DbErrorKind::General, QStringLiteral("Błąd bazy danych"), message);
}

} // namespace dz
