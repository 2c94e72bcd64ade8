/*
 * Keeps a folder, an SQL text and bound values, and builds a fresh Query from them for each Open
 * or Exec, so a value bound while a query runs takes effect only with the next run.
 */
#include "foundation/shared_query.h"

#include "foundation/folder_databases.h"
#include "platform/error.h"

namespace dz {

SharedQuery::SharedQuery() = default;
SharedQuery::~SharedQuery() = default;

void SharedQuery::SetFolder(const QString &folder) {
  query_.reset();
  folder_ = folder;
}

void SharedQuery::SetSql(const QString &text) {
  query_.reset();
  eof_ = true;
  sql_ = text;
}

// A name bound twice keeps the later value, and the values serve every following run until Close
// drops them.
void SharedQuery::Bind(const QString &name, const QVariant &value) {
  params_.insert(name, value);
}

void SharedQuery::Prepare() {
  if (folder_.isEmpty())
    throw Error(QStringLiteral("Nie określono katalogu zapytania"));
  query_ = std::make_unique<Query>(FolderDatabase(folder_));
  query_->setSql(sql_);
  for (auto it = params_.constBegin(); it != params_.constEnd(); ++it)
    query_->bind(it.key(), it.value());
}

void SharedQuery::Open() {
  Prepare();
  try {
    query_->open();
    eof_ = !query_->next();
  } catch (...) {
    query_.reset();
    eof_ = true;
    throw;
  }
}

void SharedQuery::Next() {
  if (query_ != nullptr && !eof_)
    eof_ = !query_->next();
}

QVariant SharedQuery::Value(const QString &column) const {
  if (query_ == nullptr || eof_)
    return {};
  return query_->value(column);
}

int SharedQuery::Exec() {
  Prepare();
  // The destructor drops the query on return and on a throw alike, so Active() is false once Exec
  // ends.
  struct Reset {
    std::unique_ptr<Query> &q;
    ~Reset() { q.reset(); }
  } reset{query_};
  return query_->exec();
}

void SharedQuery::Close() {
  query_.reset();
  eof_ = true;
  sql_.clear();
  params_.clear();
}

} // namespace dz
