// Local SQL as queries and users write it: translated and prepared (never run); a text that cannot
// be translated ends in a typed error, and no table but the database's own is ever reached.
#include "fuzz_support.h"
#include "platform/db_database.h"
#include "platform/db_sql_translate.h"
#include "platform/error.h"

#include <QDir>
#include <cstdint>

using namespace dz;

namespace {

// Builds the pair of databases on the first call and returns the same object to every later input,
// so code that ran a statement here would carry its changes over into the next one. The heap
// object is never deleted.
Database &Firm() {
  static Database *firm = [] {
    const QString root = fuzz::Scratch();
    QDir(root).mkpath(QStringLiteral("BIN"));
    QDir(root).mkpath(QStringLiteral("DANE.1"));
    // Local to the lambda: it only creates the users table in BIN and is destroyed on return,
    // after the attach below.
    Database common(root + QStringLiteral("/BIN"), true, QStringLiteral("Fuzz"));
    TableDef users;
    users.name = QStringLiteral("USERS.DB");
    users.fields = {{QStringLiteral("@I"), FieldType::AutoInc, 0, false},
                    {QStringLiteral("Nazwa"), FieldType::Alpha, 30, false}};
    common.createTable(users);
    auto *d = new Database(root + QStringLiteral("/DANE.1"), true, QStringLiteral("Fuzz"));
    TableDef transfers;
    transfers.name = QStringLiteral("NPrzelew.DB");
    transfers.fields = {{QStringLiteral("@I"), FieldType::AutoInc, 0, false},
                        {QStringLiteral("Nazwa"), FieldType::Alpha, 40, false},
                        {QStringLiteral("Kwota"), FieldType::Money, 0, false},
                        {QStringLiteral("Data"), FieldType::Date, 0, false},
                        {QStringLiteral("Zus"), FieldType::Logical, 0, false}};
    d->createTable(transfers);
    d->attachCommon(root + QStringLiteral("/BIN"));
    return d;
  }();
  return *firm;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  Database &db = Firm();
  // Malformed UTF-8 turns into replacement characters, and the explicit size keeps embedded zero
  // bytes in the text.
  const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
  // An Error from translating or from preparing is an accepted end; an exception of another type
  // escapes and stops the run.
  try {
    const TranslatedSql t = TranslateLocalSql(text, db);
    // ALTER TABLE texts stop after translation; for the others the prepared statement is dropped
    // unexecuted.
    if (t.kind != TranslatedSql::Kind::AlterTable)
      (void)db.prepare(t.sql);
  } catch (const Error &) {
  }
  return 0;
}
