// Paradox tables from old archives and earlier versions: any bytes end in a table or in the table
// layer's typed error, never in a crash. Bytes after the mark "--MEMO--" form the memo file.
#include "fuzz_support.h"
#include "platform/db_database.h"
#include "platform/error.h"
#include "platform/paradox_import.h"

#include <cstdint>

using namespace dz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static Database db(fuzz::Scratch(), true, QStringLiteral("Fuzz"));
  static const bool quick = [] {
    db.exec(QStringLiteral("PRAGMA synchronous=OFF")); // a scratch database: speed over safety
    return true;
  }();
  (void)quick;
  const QByteArray input(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
  const qsizetype mark = input.indexOf("--MEMO--");
  const QString table = fuzz::Scratch() + QStringLiteral("/STARY.DB");
  const QString memo = fuzz::Scratch() + QStringLiteral("/STARY.MB");
  fuzz::WriteFile(table, mark < 0 ? input : input.left(mark));
  if (mark < 0)
    QFile::remove(memo);
  else
    fuzz::WriteFile(memo, input.mid(mark + 8));
  try {
    ReadParadoxStructure(table);
    ImportParadoxTable(db, table, QStringLiteral("Wczytany.DB"));
  } catch (const Error &) {
  }
  if (db.tableExists(QStringLiteral("Wczytany.DB")))
    db.dropTable(QStringLiteral("Wczytany.DB"));
  return 0;
}
