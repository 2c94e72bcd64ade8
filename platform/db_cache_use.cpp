#include "platform/db_cache_use.h"

#include "platform/db_database.h"

#include <sqlite3.h>

namespace dz {

CacheUse PageCacheUse(const Database &db) {
  CacheUse use;
  int current = 0;
  int highest = 0;
  // Should the status call fail, usedBytes stays 0.
  if (sqlite3_db_status(db.handle(), SQLITE_DBSTATUS_CACHE_USED, &current, &highest, 0) == SQLITE_OK)
    use.usedBytes = current;
  QStringList schemas;
  for (Statement s = db.prepare(QStringLiteral("PRAGMA database_list")); s.step();)
    schemas << s.column(1).toString();
  for (const QString &schema : schemas) {
    const QString quoted = QuoteIdentifier(schema);
    Statement size = db.prepare(QStringLiteral("PRAGMA %1.cache_size").arg(quoted));
    const qint64 pages = size.step() ? size.column(0).toLongLong() : 0;
    if (pages < 0) {
      // A negative size is a limit in KiB.
      use.limitBytes += -pages * 1024;
      continue;
    }
    Statement page = db.prepare(QStringLiteral("PRAGMA %1.page_size").arg(quoted));
    // A positive size counts pages: 500 pages of 4096 bytes add 2,048,000 bytes.
    use.limitBytes += pages * (page.step() ? page.column(0).toLongLong() : 0);
  }
  return use;
}

} // namespace dz
