// How much of the storage's page cache a connection uses, for the database monitor.
#pragma once

#include <QtGlobal>

namespace dz {

class Database;

struct CacheUse {
  qint64 usedBytes = 0;  // memory the connection's page caches hold now
  qint64 limitBytes = 0; // the sum of the caches' limits over the connection's schemas
};

CacheUse PageCacheUse(const Database &db);

} // namespace dz
