// The main window's shared query: one local-SQL query over the database of a folder, set up,
// opened, read and closed by whoever needs a quick query (the selection dialog reads identifiers
// through it). Closing it clears its text, so no statement and no text outlive their use.
#pragma once

#include "platform/db_sql_translate.h"

#include <QString>
#include <QVariant>
#include <memory>

namespace dz {

class SharedQuery {
public:
  SharedQuery();
  ~SharedQuery();

  // The folder whose database it runs on (the firm folder's connection also sees BIN's tables).
  void SetFolder(const QString &folder);
  const QString &Folder() const { return folder_; }
  void SetSql(const QString &text);
  const QString &Sql() const { return sql_; }
  void Bind(const QString &name, const QVariant &value);

  // Runs the SELECT; the first row is current when there is one.
  void Open();
  bool Active() const { return query_ != nullptr; }
  bool Eof() const { return eof_; }
  void Next();
  QVariant Value(const QString &column) const;
  // UPDATE, DELETE, INSERT; the number of rows changed.
  int Exec();
  // Ends the run and clears the text.
  void Close();

private:
  void Prepare();
  QString folder_;
  QString sql_;
  QHash<QString, QVariant> params_;
  std::unique_ptr<Query> query_;
  bool eof_ = true;
};

} // namespace dz
