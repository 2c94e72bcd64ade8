#include "lists/library_update.h"

#include "foundation/codepage.h"
#include "foundation/downloader.h"
#include "foundation/folder_databases.h"
#include "foundation/paths.h"
#include "foundation/progress.h"
#include "platform/db_database.h"
#include "platform/error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace dz {

namespace {

constexpr qint64 kMaxLibraryBytes = 16 * 1024 * 1024;
const QString kId = QStringLiteral("@I");
const QString kUC = QStringLiteral("@UC");

// The table of the connection's own file, quoted; empty when it has none (or not the column).
QString OwnTable(Database &db, const QString &name, const QString &column = {}) {
  const auto ref = db.resolveTable(name);
  if (!ref || ref->schema != QLatin1String("main"))
    return {};
  if (!column.isEmpty() && !db.tableDef(ref->name).findField(column))
    return {};
  return QStringLiteral("main.") + QuoteIdentifier(ref->name);
}

// The condition under which a row of the table (alias T) is unused. Every name in it is one of the
// program's own; nothing of the data reaches the statement.
QString UnusedCondition(Database &db, const QString &table, const std::vector<LibraryReference> &references) {
  QStringList parts;
  const auto ref = db.resolveTable(table);
  if (ref && db.tableDef(ref->name).findField(kUC))
    parts << QStringLiteral("COALESCE(T.%1, 0) <= 0").arg(QuoteIdentifier(kUC));
  int n = 0;
  for (const LibraryReference &r : references) {
    const QString t = OwnTable(db, r.table, r.column);
    if (t.isEmpty())
      continue;
    const QString alias = QStringLiteral("R%1").arg(++n);
    parts << QStringLiteral("NOT EXISTS (SELECT 1 FROM %1 %2 WHERE %2.%3 = T.%4)")
                 .arg(t, alias, QuoteIdentifier(r.column), QuoteIdentifier(kId));
  }
  return parts.isEmpty() ? QStringLiteral("1") : parts.join(QStringLiteral(" AND "));
}

} // namespace

QString LibraryFileUrl(const Settings &settings, const QString &fileName) {
  return ServiceServerAddress(settings) + QStringLiteral("/Service/Biblioteki/") + fileName;
}

std::vector<LibraryLine> ReadLibraryFile(const QString &path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly))
    throw Error(QStringLiteral("Nie można odczytać pliku ") + QDir::toNativeSeparators(path),
                f.errorString());
  if (f.size() > kMaxLibraryBytes)
    throw Error(QStringLiteral("Plik ") + QFileInfo(path).fileName() +
                QStringLiteral(" jest zbyt duży, by był biblioteką."));
  return LibraryLines(f.readAll());
}

std::vector<LibraryLine> LibraryLines(const QByteArray &bytes) {
  const QString text = FromCp1250(bytes);
  std::vector<LibraryLine> lines;
  int number = 0;
  for (QString line : text.split(QLatin1Char('\n'))) {
    ++number;
    if (line.endsWith(QLatin1Char('\r')))
      line.chop(1);
    lines.push_back({number, line});
  }
  // The line end after the last line opens no line of its own.
  if (!lines.empty() && lines.back().text.isEmpty())
    lines.pop_back();
  return lines;
}

QString LibraryLineMessage(const QString &problem, const QString &fileName, const LibraryLine &line) {
  QString shown = line.text;
  if (shown.size() > 120)
    shown = shown.left(120) + QStringLiteral("…");
  return problem + QStringLiteral("\r\rPlik ") + fileName + QStringLiteral(", wiersz ") +
         QString::number(line.number) + QStringLiteral(":\r") + shown;
}

QSet<qint64> IdsUsedInFolders(const QStringList &folders, const LibraryReference &reference) {
  QSet<qint64> ids;
  for (const QString &folder : folders) {
    if (!FindPathNoCase(folder, Database::fileName()))
      continue;
    Database &db = FolderDatabase(folder);
    const QString table = OwnTable(db, reference.table, reference.column);
    if (table.isEmpty())
      continue;
    Statement st = db.prepare(QStringLiteral("SELECT DISTINCT %1 FROM %2 WHERE %1 IS NOT NULL")
                                  .arg(QuoteIdentifier(reference.column), table));
    while (st.step())
      ids.insert(st.column(0).toLongLong());
  }
  return ids;
}

QList<qint64> UnusedRows(Database &common, const QString &table,
                         const std::vector<LibraryReference> &references, const QSet<qint64> &usedElsewhere) {
  QList<qint64> ids;
  const QString t = OwnTable(common, table);
  if (t.isEmpty())
    return ids;
  Statement st =
      common.prepare(QStringLiteral("SELECT T.%1 FROM %2 T WHERE %3 ORDER BY T.%1")
                         .arg(QuoteIdentifier(kId), t, UnusedCondition(common, table, references)));
  while (st.step()) {
    const qint64 id = st.column(0).toLongLong();
    if (!usedElsewhere.contains(id))
      ids << id;
  }
  return ids;
}

int DeleteUnusedRows(Database &common, const QString &table, const std::vector<LibraryReference> &references,
                     const QList<qint64> &ids) {
  const QString t = OwnTable(common, table);
  if (t.isEmpty() || ids.isEmpty())
    return 0;
  const QString sql = QStringLiteral("DELETE FROM %1 WHERE %2 = ? AND %2 IN (SELECT T.%2 FROM %1 T WHERE %3)")
                          .arg(t, QuoteIdentifier(kId), UnusedCondition(common, table, references));
  const QVariant before = common.scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(t));
  for (qint64 id : ids)
    common.exec(sql, {id});
  return int(before.toLongLong() -
             common.scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(t)).toLongLong());
}

int LibraryStepEvery(int lines) {
  return lines < 14 ? 1 : lines / 14;
}

void CheckLibraryBreak() {
  if (ProgressBreakRequested())
    throw Error(QStringLiteral("Import przerwany przez użytkownika"));
}

} // namespace dz
