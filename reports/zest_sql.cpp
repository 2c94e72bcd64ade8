#include "reports/zest_sql.h"

#include "data/schema_catalogue.h"
#include "foundation/codepage.h"
#include "platform/db_database.h"
#include "platform/db_dataset.h"
#include "platform/db_errors.h"
#include "platform/db_sql_translate.h"
#include "platform/error.h"
#include "reports/report_engine.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSaveFile>

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace dz {

// ------------------------------------------------------------------------ definition files

QStringList ReadSqlDefinition(const QString &path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    throw Error(file.errorString());
  const QByteArray bytes = file.readAll();
  if (file.error() != QFileDevice::NoError)
    throw Error(file.errorString());
  QString text = FromCp1250(bytes);
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  QStringList lines = text.split(QLatin1Char('\n'));
  if (!lines.isEmpty() && lines.last().isEmpty())
    lines.removeLast(); // the final line break ends the last line
  return lines;
}

void WriteSqlDefinition(const QString &path, const QStringList &lines) {
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly))
    throw Error(file.errorString());
  QString text;
  for (const QString &line : lines)
    text += line + QStringLiteral("\r\n");
  file.write(ToCp1250(text));
  if (!file.commit())
    throw Error(file.errorString());
}

QString DefinitionStatement(const QStringList &lines) {
  QString out;
  for (const QString &line : lines)
    if (!line.isEmpty() && !line.startsWith(QLatin1Char(';')))
      out += line + QStringLiteral("\r\n");
  return out;
}

// ------------------------------------------------------------------------ the statement

QString ResolveBinNames(const QString &text, const QString &mainDir) {
  static const QString marker = QStringLiteral("{BIN}");
  QString out;
  int from = 0;
  for (;;) {
    const int at = text.indexOf(marker, from);
    if (at < 0)
      break;
    out += text.mid(from, at - from);
    int end = at + marker.size();
    while (end < text.size() && text[end] != QLatin1Char(' ') && text[end] != QLatin1Char(',') &&
           text[end] != QLatin1Char('\r') && text[end] != QLatin1Char('\n'))
      ++end;
    const QString name = text.mid(at + marker.size(), end - at - marker.size());
    out += QLatin1Char('"') + mainDir + QStringLiteral("\\BIN\\") + name + QLatin1Char('"');
    from = end;
  }
  return out + text.mid(from);
}

QString StatementWord(const QString &text) {
  int i = 0;
  for (;;) {
    while (i < text.size() && text[i].isSpace())
      ++i;
    if (text.mid(i, 2) == QLatin1String("--")) {
      while (i < text.size() && text[i] != QLatin1Char('\n'))
        ++i;
      continue;
    }
    if (text.mid(i, 2) == QLatin1String("/*")) {
      const int end = text.indexOf(QLatin1String("*/"), i + 2);
      i = end < 0 ? text.size() : end + 2;
      continue;
    }
    break;
  }
  int end = i;
  while (end < text.size() && (text[end].isLetter() || text[end] == QLatin1Char('_')))
    ++end;
  return text.mid(i, end - i).toUpper();
}

bool IsChangeStatement(const QString &text) {
  static const QStringList words{QStringLiteral("INSERT"), QStringLiteral("UPDATE"), QStringLiteral("DELETE"),
                                 QStringLiteral("CREATE"), QStringLiteral("ALTER"),  QStringLiteral("DROP")};
  return words.contains(StatementWord(text));
}

bool MayRunChangeStatements(bool serviceMode, bool isAdmin) {
  return serviceMode && isAdmin;
}

QString ServiceModeRefusal(const QString &text, bool mayChange) {
  if (mayChange || !IsChangeStatement(text))
    return {};
  return QStringLiteral("Polecenie ") + StatementWord(text) +
         QStringLiteral(" może być wykorzystywane tylko w trybie serwisowym");
}

QString ChangeConfirmationText(const QString &statement) {
  return QStringLiteral("Czy wykonać polecenie zmieniające dane?\r\n\r\n") + statement.trimmed();
}

// ------------------------------------------------------------------------ ordering

namespace {

bool IsPlainName(const QString &item) {
  for (const QChar c : item)
    if (!c.isLetterOrNumber() && c != QLatin1Char('_') && c != QLatin1Char('@'))
      return false;
  return true;
}

} // namespace

const QString kUnsortableWarning =
    QStringLiteral("Nie udało się posortować po tej kolumnie. Najprawdopodobniej dlatego, że w poleceniu "
                   "SELECT użyto * zamiast wyliczenia poszczególnych pól");

QString BuildOrderByClause(const QString &sql, const QString &columns, bool descending, bool *unsortable) {
  if (unsortable)
    *unsortable = false;
  if (columns.isEmpty())
    return {};
  const QString upper = sql.toUpper();
  QString clause = QStringLiteral(" ORDER BY ");
  bool any = false;
  for (const QString &item : columns.split(QLatin1Char(';'))) {
    if (item.isEmpty() || !upper.contains(item.toUpper()))
      continue;
    QString used;
    if (upper.contains(QStringLiteral(" AS ") + item.toUpper())) {
      used = item; // a column alias
    } else {
      QString enclosed = QLatin1Char('\'') + item + QLatin1Char('\'');
      int at = sql.indexOf(enclosed, 0, Qt::CaseInsensitive);
      if (at < 0) {
        enclosed = QLatin1Char('"') + item + QLatin1Char('"');
        at = sql.indexOf(enclosed, 0, Qt::CaseInsensitive);
      }
      used = enclosed;
      // A bare name: our SQL reads a word as a field but a double-quoted text alone as a string.
      if (at < 0 && IsPlainName(item))
        used = item;
      if (at >= 0) {
        // The table's prefix ("A.") stays in front of the name.
        int start = at;
        while (start > 0 && sql[start - 1] != QLatin1Char(' ') && sql[start - 1] != QLatin1Char(','))
          --start;
        used = sql.mid(start, at - start) + enclosed;
      }
    }
    clause += used + (descending ? QStringLiteral(" DESC") : QString()) + QLatin1Char(',');
    any = true;
  }
  if (!any) {
    if (unsortable)
      *unsortable = true;
    return {};
  }
  clause.chop(1);
  return clause;
}

QString ApplyOrderBy(const QString &sql, const QString &columns, bool descending, bool *unsortable) {
  if (unsortable)
    *unsortable = false;
  if (columns.isEmpty())
    return sql;
  QString text = sql;
  const int at = text.indexOf(QStringLiteral("ORDER BY"));
  if (at >= 0 && !text.isEmpty())
    text.remove(at, text.size() - 1 - at);
  return text + BuildOrderByClause(text, columns, descending, unsortable);
}

// ------------------------------------------------------------------------ timer texts

QString RunStartedText() {
  return QStringLiteral("Trwa tworzenie zestawienia...");
}

QString QueryDoneText(qint64 elapsedMs) {
  return QStringLiteral("Zestawienie zostało utworzone w czasie %1 s").arg(elapsedMs / 1000);
}

QString QueryBrokenText(qint64 elapsedMs) {
  return QStringLiteral("Zestawienie zostało przerwane po %1 s").arg(elapsedMs / 1000);
}

QString CommandDoneText(qint64 elapsedMs) {
  return QStringLiteral("Polecenie zostało wykonane w czasie %1 s").arg(elapsedMs / 1000);
}

QString CommandBrokenText(qint64 elapsedMs) {
  return QStringLiteral("Wykonywanie polecenia zostało przerwane po %1 s").arg(elapsedMs / 1000);
}

// ------------------------------------------------------------------------ the editor

std::vector<SqlEditorTable> SqlEditorTables() {
  std::vector<SqlEditorTable> out;
  for (const CatalogueTable &t : SchemaCatalogue()) {
    SqlEditorTable e;
    e.shown = (t.folder == TableFolder::Common ? QStringLiteral("{BIN}") : QString()) + t.def.name.toUpper();
    if (std::any_of(out.begin(), out.end(), [&](const SqlEditorTable &o) { return o.shown == e.shown; }))
      continue;
    for (const FieldDef &f : t.def.fields)
      e.fields << f.name;
    for (const IndexDef &i : t.def.indexes)
      e.indexes << i.fields.join(QLatin1Char(';'));
    e.fields.sort(Qt::CaseInsensitive);
    e.indexes.removeDuplicates();
    e.indexes.sort(Qt::CaseInsensitive);
    out.push_back(e);
  }
  std::sort(out.begin(), out.end(),
            [](const SqlEditorTable &a, const SqlEditorTable &b) { return a.shown < b.shown; });
  return out;
}

bool MayEditSqlDefinitions(int userNo, bool isAdmin) {
  return userNo == 1 || isAdmin;
}

const QString kSqlEditRefusal = QStringLiteral(
    "Definicje zestawień SQL może tworzyć/zmieniać tylko użytkownik z uprawnieniami administratora");

// ------------------------------------------------------------------------ the run

ZestSqlQuery::ZestSqlQuery(Database &db, int userNo) : db_(db), userNo_(userNo) {}

ZestSqlQuery::~ZestSqlQuery() {
  try {
    Close();
    for (const QString &table : std::as_const(earlierResults_))
      db_.dropTable(table);
  } catch (const std::exception &) {
  }
}

QString ZestSqlQuery::ResultTable() const {
  return QStringLiteral("ZSQL%1.DB").arg(userNo_);
}

bool ZestSqlQuery::IsOpen() const {
  return result_ && result_->isOpen();
}

void ZestSqlQuery::AbandonCopy() {
  if (writeGuard_) {
    db_.removeBeforeWrite(writeGuard_);
    writeGuard_ = 0;
  }
  insert_.reset();
  copy_.reset();
  if (pageLimitBefore_ > 0) {
    const qint64 limit = pageLimitBefore_;
    pageLimitBefore_ = 0;
    RestorePrivateStoreBound(db_, limit);
  }
}

void ZestSqlQuery::Close() {
  AbandonCopy();
  if (!result_)
    return;
  result_->close();
  result_.reset();
}

namespace {

// An earlier result is cleared this many rows at a time (its rows are numbered from 1).
constexpr qint64 kClearChunk = 50000;

} // namespace

void ZestSqlQuery::FinishCopy() {
  AbandonCopy();
  // The full order may hold fewer rows than its first screen copied when rows tie.
  db_.exec(QStringLiteral("DELETE FROM temp.%1 WHERE rowid > ?").arg(QuoteIdentifier(ResultTable())),
           {rows_});
}

void ZestSqlQuery::CopyRows(qint64 budgetMs, qint64 chunk) {
  QElapsedTimer clock;
  clock.start();
  try {
    Database::Transaction tr(db_, true);
    bool ended = false;
    while (!ended) {
      if (!copyStarted_) {
        if (!currentRowPending_)
          copy_->open();
        copyStarted_ = true;
      }
      const qint64 from = copied_ + 1;
      // Within a slice the budget is asked after every row: one slow row does not hold the rest.
      const std::function<bool()> enough = [&] { return budgetMs > 0 && clock.elapsed() >= budgetMs; };
      const qint64 n = copy_->copyNext(*insert_, from, chunk, ResultLimit, currentRowPending_, enough, &ended);
      currentRowPending_ = false;
      copied_ += n;
      rows_ = std::max(rows_, copied_);
      if (budgetMs >= 0 && clock.elapsed() >= budgetMs)
        break;
    }
    tr.commit();
    if (ended) {
      rows_ = copied_;
      FinishCopy();
    }
  } catch (...) {
    // A result cut short is no result: nothing of it is shown.
    AbandonCopy();
    rows_ = copied_ = 0;
    try {
      db_.exec(QStringLiteral("DELETE FROM temp.%1").arg(QuoteIdentifier(ResultTable())));
    } catch (const std::exception &) {
    }
    throw;
  }
}

bool ZestSqlQuery::ContinueCopy(int budgetMs) {
  // Inside a transaction (a dialog of another window waiting) the copy would become its part.
  if (db_.inTransaction())
    return copy_ || !earlierResults_.isEmpty();
  if (copy_) {
    // One step may sort the whole result: it stays breakable as every other step.
    copy_->setBreakCheck(BreakCheck);
    CopyRows(budgetMs);
    return true;
  }
  QElapsedTimer clock;
  clock.start();
  // At least one step, however short the budget.
  for (bool first = true; !earlierResults_.isEmpty() && (first || clock.elapsed() < budgetMs);
       first = false) {
    const QString table = QStringLiteral("temp.") + QuoteIdentifier(earlierResults_.front());
    const QVariant lowest = db_.scalar(QStringLiteral("SELECT MIN(rowid) FROM ") + table);
    if (lowest.isNull()) {
      db_.dropTable(earlierResults_.takeFirst());
      continue;
    }
    db_.exec(QStringLiteral("DELETE FROM %1 WHERE rowid < ?").arg(table),
             {lowest.toLongLong() + kClearChunk});
  }
  return !earlierResults_.isEmpty();
}

void ZestSqlQuery::CompleteCopy() {
  if (!copy_)
    return;
  copy_->setBreakCheck(BreakCheck);
  CopyRows(-1);
}

namespace {

// What any statement of a definition may read: no private table of the connection, no password
// verifier.
ReadAccess DefinitionReadAccess(const QString &schema, const QString &table, const QString &column) {
  if (schema == QLatin1String("temp"))
    return ReadAccess::Refuse;
  return HidePasswordVerifier(schema, table, column);
}

// A table of the program's own catalogue: the program reads its fields by name.
bool IsProgramTable(const QString &name) {
  const auto &all = SchemaCatalogue();
  return std::any_of(all.begin(), all.end(), [&](const CatalogueTable &t) {
    return t.def.name.compare(name, Qt::CaseInsensitive) == 0;
  });
}

} // namespace

Dataset &ZestSqlQuery::Open(const QString &statement) {
  Close();
  rows_ = copied_ = 0;
  currentRowPending_ = copyStarted_ = false;
  auto query = std::make_unique<Query>(db_);
  Query &q = *query;
  // The connection's private tables (results, working tables) are nobody's report.
  q.setTableSource([this](const TableRef &ref) {
    if (ref.schema == QLatin1String("temp"))
      throw DbError(DbErrorKind::BadSql, QStringLiteral("Błąd wyrażenia SQL: niedostępny zbiór ") + ref.name);
    return RightsReadSubquery(db_, ref, RightsFilterOf);
  });
  q.setSelectOnly(true);
  // Texts come in the Polish letter order unless the statement names another collation.
  q.setPolishOrder(true);
  q.setBreakCheck(BreakCheck);
  q.setValueLimit(ValueLimit);
  // The engine's sorts and transient tables take no more than the result may.
  q.setTempLimit(ResultLimit);
  q.setReadGuard(DefinitionReadAccess);
  q.setSql(statement);

  // The columns' kinds: a table's field or an aggregate of one as the statement says, else what the
  // first row holds.
  q.open();
  const int columns = q.columnCount();
  const std::vector<std::optional<FieldType>> &kinds = q.translated().resultTypes;
  std::vector<std::optional<FieldType>> types(columns);
  QStringList names;
  for (int c = 0; c < columns; ++c)
    names << q.columnName(c);
  bool allKnown = true;
  for (int c = 0; c < columns; ++c) {
    FieldType t;
    if (q.columnType(c, &t))
      types[c] = t;
    else if (c < static_cast<int>(kinds.size()) && kinds[c] && static_cast<int>(kinds.size()) == columns)
      types[c] = *kinds[c];
    else
      allKnown = false;
  }
  bool empty = false;
  if (!allKnown) {
    currentRowPending_ = q.next();
    empty = !currentRowPending_;
  }
  // The read guard acts until the first row: a statement not yet stepped is opened again right
  // before its first slice, so nothing else is prepared under the guard.
  if (!currentRowPending_)
    q.close();
  if (currentRowPending_) {
    for (int c = 0; c < columns; ++c) {
      if (types[c])
        continue;
      const QVariant v = q.storageValue(c);
      if (v.typeId() == QMetaType::LongLong)
        types[c] = std::abs(v.toLongLong()) <= std::numeric_limits<qint32>::max() ? FieldType::Long
                                                                                  : FieldType::Number;
      else if (v.typeId() == QMetaType::Double)
        types[c] = FieldType::Number;
    }
  }

  // The earlier result is only renamed here; it is cleared in slices after the new one shows.
  if (const auto ref = db_.resolveTable(ResultTable()); ref && ref->schema == QLatin1String("temp")) {
    static int renamed = 0;
    const QString earlier = QStringLiteral("ZSQL%1_%2.DB").arg(userNo_).arg(++renamed);
    db_.exec(QStringLiteral("ALTER TABLE temp.%1 RENAME TO %2")
                 .arg(QuoteIdentifier(ref->name), QuoteIdentifier(earlier)));
    earlierResults_ << earlier;
  }
  TableDef def;
  def.name = ResultTable();
  for (int c = 0; c < columns; ++c) {
    FieldDef fd{names[c], types[c].value_or(FieldType::Alpha), 0, false};
    if (fd.type == FieldType::AutoInc)
      fd.type = FieldType::Long;
    if (fd.type == FieldType::Alpha)
      fd.size = 255;
    if (fd.name.isEmpty())
      fd.name = QStringLiteral("Kolumna");
    // Two columns of one name get a number each after the first.
    const QString base = fd.name;
    for (int n = 1; def.findField(fd.name); ++n)
      fd.name = base + QStringLiteral("_%1").arg(n);
    def.fields.push_back(fd);
  }
  db_.createTemporaryTable(def);

  bool sortedFirst = false;
  if (!empty) {
    QStringList columnList{QStringLiteral("rowid")}, marks{QStringLiteral("?")};
    for (const FieldDef &f : def.fields) {
      columnList << QuoteIdentifier(f.name);
      marks << QStringLiteral("?");
    }
    insert_ = std::make_unique<Statement>(
        db_.prepare(QStringLiteral("INSERT OR REPLACE INTO temp.%1 (%2) VALUES (%3)")
                        .arg(QuoteIdentifier(def.name), columnList.join(QLatin1Char(',')),
                             marks.join(QLatin1Char(',')))));
    // The private store grows by ResultLimit at most while this result is copied.
    if (ResultLimit > 0)
      pageLimitBefore_ = BoundPrivateStoreGrowth(db_, ResultLimit);
    // A sorted statement's first screen comes from the engine's sort that keeps only those rows;
    // the full order follows in slices and writes those rows again.
    sortedFirst =
        !currentRowPending_ && q.translated().sql.contains(QLatin1String("ORDER BY"), Qt::CaseInsensitive);
    if (sortedFirst) {
      try {
        Database::Transaction tr(db_, true);
        rows_ = q.copyFirstRows(*insert_, kSqlFirstRows, ResultLimit);
        tr.commit();
      } catch (...) {
        AbandonCopy();
        throw;
      }
      if (rows_ < kSqlFirstRows) {
        empty = true; // all of it
        AbandonCopy();
      }
    }
  }
  if (!empty) {
    copy_ = std::move(query);
    if (!sortedFirst)
      CopyRows(0, kSqlFirstRows);
    if (copy_) {
      // A write of this connection would change what the rest of the statement reads.
      writeGuard_ = db_.addBeforeWrite([this] {
        if (!copy_)
          return;
        try {
          copy_->setBreakCheck(nullptr);
          CopyRows(-1);
        } catch (const std::exception &) {
          // The result is gone (see CopyRows); the write goes on.
        }
      });
    }
  }
  auto result = std::make_unique<Dataset>(&db_);
  result->setName(QStringLiteral("Query"));
  result->setTableName(def.name);
  result->setReadOnly(true);
  result->rowsPending = [this] { return copy_ != nullptr; };
  result->completeRows = [this] { CompleteCopy(); };
  result->open();
  result_ = std::move(result);
  return *result_;
}

int ZestSqlQuery::Execute(const QString &statement) {
  Close();
  rows_ = 0;
  Query q(db_);
  q.setBreakCheck(BreakCheck);
  q.setValueLimit(ValueLimit);
  // It reads as a SELECT of a definition reads, and writes only rows of the database's tables.
  q.setReadGuard(DefinitionReadAccess);
  q.setGuardedWrites(true);
  q.setSql(statement);
  const TranslatedSql &t = q.translated();
  if (t.kind == TranslatedSql::Kind::Select)
    throw DbError(DbErrorKind::BadSql,
                  QStringLiteral("Błąd wyrażenia SQL: oczekiwano polecenia zmieniającego dane"));
  // Without its fields the program could no longer read the table's rows.
  if (t.kind == TranslatedSql::Kind::AlterTable && !t.dropFields.isEmpty() && IsProgramTable(t.alterTable))
    throw DbError(DbErrorKind::BadSql,
                  QStringLiteral("Zbiór %1 jest zbiorem programu: jego pól nie można usuwać ani zmieniać")
                      .arg(t.alterTable.toUpper()));
  // One transaction: the statement's own, taken back whole when it fails or is broken.
  return q.exec();
}

} // namespace dz
