// The 1,000,000-row transfers-like table of the benchmarks, built once in the system's temporary
// folder and reused by later runs.
#pragma once

#include "platform/db_database.h"

#include <QDate>
#include <QDir>

namespace dz::bench {

// Provides a large generated transfers table that benchmarks share between runs. Shared opens one
// Env per process, whose Database is opened on the path from Folder; Folder in turn fills the
// table from TransfersTable unless a complete one is already there.
inline constexpr int kRows = 1000000;
inline const QString kTable = QStringLiteral("NPrzelew.DB");

inline TableDef TransfersTable() {
  TableDef t;
  t.name = kTable;
  t.fields = {{QStringLiteral("@I"), FieldType::AutoInc, 0, false},
              {QStringLiteral("@P"), FieldType::Long, 0, false},
              {QStringLiteral("Waluta"), FieldType::Alpha, 3, false},
              {QStringLiteral("Kwota"), FieldType::Money, 0, false},
              {QStringLiteral("Zus"), FieldType::Logical, 0, false},
              {QStringLiteral("Nazwa odbiorcy 1"), FieldType::Alpha, 54, false},
              {QStringLiteral("Nazwa odbiorcy 2"), FieldType::Alpha, 54, false},
              {QStringLiteral("Tytułem 1"), FieldType::Alpha, 54, false},
              {QStringLiteral("Data"), FieldType::Date, 0, false},
              {QStringLiteral("Nr rachunku odbiorcy"), FieldType::Alpha, 44, false}};
  t.indexes = {{QString(), {QStringLiteral("@I")}, true, false, false, true},
               {QStringLiteral("Wg daty"), {QStringLiteral("Data")}, false, false, false, false},
               {QStringLiteral("wg Nazwy"), {QStringLiteral("Nazwa odbiorcy 1")}, false, true, false, false}};
  return t;
}

// The lambda runs once per process, and its own Database is closed before the path is returned, so
// Env opens the folder afterwards.
inline QString Folder() {
  static const QString f = [] {
    QString dir = QDir::tempPath() + QStringLiteral("/dz_bench_1m");
    QDir().mkpath(dir);
    Database db(dir);
    // The row count alone decides on reuse, so a changed column list or changed row values show up
    // after the folder is removed.
    if (db.tableExists(kTable) &&
        db.scalar(QStringLiteral("SELECT COUNT(*) FROM \"NPrzelew.DB\"")).toInt() == kRows)
      return dir;
    if (db.tableExists(kTable))
      db.dropTable(kTable);
    db.createTable(TransfersTable());
    // A fill broken off before the commit leaves a different row count, and the next run drops the
    // table and starts again.
    Database::Transaction t(db);
    Statement ins = db.prepare(QStringLiteral(
        "INSERT INTO \"NPrzelew.DB\" (\"@P\", \"Waluta\", \"Kwota\", \"Zus\", \"Nazwa odbiorcy 1\", "
        "\"Nazwa odbiorcy 2\", \"Tytułem 1\", \"Data\", \"Nr rachunku odbiorcy\") VALUES "
        "(?,?,?,?,?,?,?,?,?)"));
    static const char *names[] = {"Kowalski", "Łukasiewicz", "Żółkiewski",
                                  "Nowak",    "Ślusarczyk",  "Wiśniewski"};
    for (int i = 0; i < kRows; ++i) {
      ins.reset();
      // The LL keeps the product out of int range trouble: the last row gives 7918992081, stored
      // as 18992081. Dates repeat after 4000 rows, from 2000-01-01 to 2010-12-13.
      ins.bindAll({qint64(i % 7), QStringLiteral("PLN"), qint64((i * 7919LL) % 100000000), qint64(i % 3 == 0),
                   QStringLiteral("%1 %2").arg(QString::fromUtf8(names[i % 6])).arg(i),
                   QStringLiteral("ul. Długa %1").arg(i % 500), QStringLiteral("Faktura %1/2011").arg(i),
                   QDate(2000, 1, 1).addDays(i % 4000).toString(Qt::ISODate),
                   QStringLiteral("%1").arg(10000000000000000LL + i)});
      ins.step();
    }
    t.commit();
    return dir;
  }();
  return f;
}

struct Env {
  Env() : db(Folder()) {}
  Database db;
};

inline Env &Shared() {
  static Env env;
  return env;
}

} // namespace dz::bench
