// The transfers table the list printout and list export benchmarks read: 100,000 rows of every
// column kind, with Polish letters, quotes, negative amounts and memo lines.
#pragma once

#include "platform/db_database.h"
#include "platform/db_dataset.h"
#include "reports/list_export.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <QDate>
#include <QFile>
#include <QTemporaryDir>

#include <memory>
#include <vector>

namespace dz {
namespace bench_transfers {

// Builds a table of generated transfers in a temporary folder and measures a plain SQLite
// read-and-write beside the benchmarks. The constructor creates the table, fills it and opens a
// Dataset and a column list over it. TheFirm hands out one shared instance, so the rows are
// inserted once per process. BareReadAndWrite goes past the Dataset to the same database through
// its sqlite3 handle.
constexpr int kRows = 100000;

inline QString u(const char *s) {
  return QString::fromUtf8(s);
}

// Member order matters: the Dataset holds a raw pointer to the Database, whose file lies in the
// temporary folder, so destruction has to run table, db, dir.
struct Firm {
  QTemporaryDir dir;
  std::unique_ptr<Database> db;
  std::unique_ptr<Dataset> table;
  std::vector<ListColumn> columns;
  Firm() {
    db = std::make_unique<Database>(dir.path());
    TableDef t;
    t.name = u("NPrzelew.DB");
    t.fields = {{u("@I"), FieldType::AutoInc},
                {u("Kwota"), FieldType::Money},
                {u("Zus"), FieldType::Logical},
                {u("Nazwa odbiorcy 1"), FieldType::Alpha, 54},
                {u("Nazwa odbiorcy 2"), FieldType::Alpha, 54},
                {u("Tytułem 1"), FieldType::Alpha, 54},
                {u("Data"), FieldType::Date},
                {u("Nr rachunku odbiorcy"), FieldType::Alpha, 44},
                {u("Uwagi"), FieldType::Memo}};
    t.indexes = {{QString(), {u("@I")}, true, false, false, true}};
    db->createTable(t);
    {
      // One transaction for the whole fill spares a commit per row; the block ends the statement
      // and the transaction before the Dataset opens.
      Database::Transaction tr(*db);
      Statement ins = db->prepare(
          u("INSERT INTO \"NPrzelew.DB\" (\"Kwota\", \"Zus\", \"Nazwa odbiorcy 1\", \"Nazwa odbiorcy 2\", "
            "\"Tytułem 1\", \"Data\", \"Nr rachunku odbiorcy\", \"Uwagi\") VALUES (?,?,?,?,?,?,?,?)"));
      static const char *names[] = {"Kowalski \"K\"", "Łukasiewicz", "Żółkiewski", "Nowak", "Ślusarczyk"};
      for (int i = 0; i < kRows; ++i) {
        ins.reset();
        // Amounts start below zero: row 0 gives -5000000, row 631 gives -3111 and row 632 gives
        // 4808.
        ins.bindAll({qint64((i * 7919LL) % 100000000) - 5000000, qint64(i % 3 == 0),
                     u("%1 %2").arg(u(names[i % 5])).arg(i), u("ul. Długa %1").arg(i % 500),
                     u("Faktura %1/2011").arg(i), QDate(2000, 1, 1).addDays(i % 4000).toString(Qt::ISODate),
                     u("%1").arg(10000000000000000LL + i), i % 4 == 0 ? u("linia 1\r\nlinia 2") : QString()});
        ins.step();
      }
      tr.commit();
    }
    table = std::make_unique<Dataset>(db.get());
    table->setTableName(t.name);
    table->open();
    for (const FieldDef &f : t.fields)
      columns.push_back({f.name, f.name, 0, 80, 20});
  }
  QString Target(const char *name) const { return dir.filePath(u(name)); }
  // The bare baseline: one sqlite3 statement reading every column of the rows, then `bytes` (what
  // the measured writer made of them) written through one buffer and made durable.
  void BareReadAndWrite(const QByteArray &bytes) const {
    static const QByteArray sql =
        u("SELECT \"@I\", \"Kwota\", \"Zus\", \"Nazwa odbiorcy 1\", \"Nazwa odbiorcy 2\", "
          "\"Tytułem 1\", \"Data\", \"Nr rachunku odbiorcy\", \"Uwagi\" FROM \"NPrzelew.DB\" "
          "ORDER BY \"@I\"")
            .toUtf8();
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(db->handle(), sql.constData(), int(sql.size()), &st, nullptr);
    size_t total = 0;
    // Asking for the byte length makes SQLite produce each value as text or blob, numbers
    // included; the 9 has to match the SELECT's column list.
    while (sqlite3_step(st) == SQLITE_ROW)
      for (int c = 0; c < 9; ++c)
        total += size_t(sqlite3_column_bytes(st, c));
    sqlite3_finalize(st);
    benchmark::DoNotOptimize(total);
    QFile out(Target("bare"));
    out.open(QIODevice::WriteOnly);
    // Chunks of 65536 bytes, the last one shorter: 100000 bytes go out as 65536 and 34464.
    for (qsizetype at = 0; at < bytes.size(); at += 1 << 16)
      out.write(bytes.mid(at, 1 << 16));
    // QFile's own buffer has to reach the system first, since fsync covers just what the
    // descriptor has received.
    out.flush();
    ::fsync(out.handle());
    out.close();
  }
};

inline Firm &TheFirm() {
  static Firm firm;
  return firm;
}

} // namespace bench_transfers
} // namespace dz
