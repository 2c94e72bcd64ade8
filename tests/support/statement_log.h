// The statements a connection starts while the log lives (each start of a prepared statement, its
// text as prepared), to tell how much reading an operation costs.
#pragma once

#include <sqlite3.h>

#include <QString>
#include <QStringList>

namespace dz::test {

class StatementLog {
public:
  explicit StatementLog(sqlite3 *db) : db_(db) { sqlite3_trace_v2(db_, SQLITE_TRACE_STMT, &Heard, this); }
  ~StatementLog() { sqlite3_trace_v2(db_, 0, nullptr, nullptr); }
  StatementLog(const StatementLog &) = delete;
  StatementLog &operator=(const StatementLog &) = delete;

  QStringList Take() {
    QStringList out;
    out.swap(sql_);
    return out;
  }
  // The statements heard so far whose text holds `part`.
  int Count(const QString &part) const {
    int n = 0;
    for (const QString &s : sql_)
      n += s.contains(part, Qt::CaseInsensitive) ? 1 : 0;
    return n;
  }
  int Size() const { return int(sql_.size()); }

private:
  static int Heard(unsigned, void *self, void *statement, void *text) {
    // A trigger's own statements come as comments: only the statements the program started count.
    const char *t = static_cast<const char *>(text);
    if (t != nullptr && t[0] == '-' && t[1] == '-')
      return 0;
    static_cast<StatementLog *>(self)->sql_
        << QString::fromUtf8(sqlite3_sql(static_cast<sqlite3_stmt *>(statement)));
    return 0;
  }
  sqlite3 *db_;
  QStringList sql_;
};

} // namespace dz::test
