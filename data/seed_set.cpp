/*
 * Fills new database folders with their default content from a seed directory: table rows, the
 * default values of a firm, an ini file and dictionaries loaded from CSV. Row files are parsed
 * into one SeedRow per block, with table and field names checked against the schema catalogue, and
 * the values reach the tables through InsertRows. InstallSeedRows and FillDictionaryTable call
 * InsertRows inside a transaction of their own while it opens another, so the code relies on
 * transactions that nest. Faults are thrown as Error with Polish text.
 */
#include "data/seed_set.h"

#include "foundation/codepage.h"
#include "foundation/paths.h"
#include "platform/db_database.h"
#include "platform/error.h"
#include "platform/polish_collation.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QSaveFile>
#include <map>

namespace dz {

namespace {

QString Quoted(const QString &s) {
  return QStringLiteral("\"%1\"").arg(s);
}

QString Unescape(const QString &v) {
  QString out;
  out.reserve(v.size());
  for (int i = 0; i < v.size(); ++i) {
    if (v[i] != QLatin1Char('\\') || i + 1 == v.size()) {
      out += v[i];
      continue;
    }
    // Stepping over the escaped character keeps it from being read again: \\n gives a backslash
    // and the letter n, not a line break.
    const QChar n = v[++i];
    if (n == QLatin1Char('n'))
      out += QLatin1Char('\n');
    else if (n == QLatin1Char('r'))
      out += QLatin1Char('\r');
    else if (n == QLatin1Char('t'))
      out += QLatin1Char('\t');
    else
      out += n;
  }
  return out;
}

QString ReadUtf8File(const QString &path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly))
    throw Error(QStringLiteral("Nie można odczytać pliku danych domyślnych %1").arg(Quoted(path)),
                f.errorString());
  return QString::fromUtf8(f.readAll());
}

// Reads "[table]" blocks of "field = value" lines; each block is one row.
std::vector<SeedRow> ReadBlocks(const QString &path) {
  const QStringList lines = ReadUtf8File(path).split(QLatin1Char('\n'));
  std::vector<SeedRow> rows;
  const CatalogueTable *table = nullptr;
  auto fault = [&](int line, const QString &what) {
    return Error(QStringLiteral("Błąd w pliku danych domyślnych %1 (wiersz %2)").arg(Quoted(path)).arg(line),
                 what);
  };
  for (int i = 0; i < lines.size(); ++i) {
    const QString line = lines[i].trimmed();
    if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
      continue;
    // Tested before the search for "=", so a bracketed line is a table name even if it contains
    // one. Repeating a header starts another row of that table, and a header with no fields below
    // it still makes a row.
    if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
      const QString name = line.mid(1, line.size() - 2).trimmed();
      table = FindCatalogueTable(name);
      if (!table)
        throw fault(i + 1, QStringLiteral("Nieznana tabela ") + name);
      // The catalogue's spelling is stored instead of the file's, so InstallSeedRows can group
      // rows by plain string equality.
      rows.push_back(SeedRow{table->def.name, {}});
      continue;
    }
    const int eq = line.indexOf(QLatin1Char('='));
    // Refuses a line without "=" or with nothing before it. A non-empty rows also guarantees that
    // table is set, since a header sets both.
    if (eq <= 0 || rows.empty())
      throw fault(i + 1, QStringLiteral("Oczekiwano \"pole = wartość\" po nazwie tabeli w nawiasach"));
    QString field = line.left(eq).trimmed();
    // Only the first "=" divides the line, so "A = b=c" gives the value "b=c". Trimming comes
    // before unescaping, which lets a value begin or end with an escaped tab or line break.
    const QString value = Unescape(line.mid(eq + 1).trimmed());
    const FieldDef *f = table->def.findField(field);
    if (!f)
      throw fault(i + 1, QStringLiteral("Tabela %1 nie ma pola %2").arg(table->def.name, field));
    field = f->name;
    if (rows.back().values.contains(field))
      throw fault(i + 1, QStringLiteral("Pole %1 podano dwa razy").arg(field));
    // An empty value leaves the field out of the row, so the INSERT does not name that column.
    if (!value.isEmpty())
      rows.back().values.insert(field, value);
  }
  return rows;
}

QString FolderRowsFile(const QString &seedDir, TableFolder folder) {
  return JoinPath(seedDir, folder == TableFolder::Common ? QStringLiteral("BIN/rows.txt")
                                                         : QStringLiteral("DANE.0/rows.txt"));
}

} // namespace

// The first existing folder wins: DZ_SEED_DIR, then the two places relative to the program.
// Without an application object only the variable is tried; an empty string means nothing was
// found.
QString SeedDirectory() {
  QStringList candidates;
  const QString env = qEnvironmentVariable("DZ_SEED_DIR");
  if (!env.isEmpty())
    candidates << env;
  if (QCoreApplication::instance()) {
    const QString app = QCoreApplication::applicationDirPath();
    candidates << JoinPath(app, QStringLiteral("seed"))
               << JoinPath(app, QStringLiteral("../share/dezozore/seed"));
  }
  for (const QString &c : candidates)
    if (QDir(c).exists())
      return QDir(c).absolutePath();
  return {};
}

std::vector<SeedRow> ReadSeedRows(const QString &path) {
  return ReadBlocks(path);
}

// Commits only after every row has been inserted. Rows with the same column list share a prepared
// statement: three rows with A,B and one with A need two.
int InsertRows(Database &db, const QString &table, const std::vector<RowData> &rows) {
  const TableDef def = db.tableDef(table);
  Database::Transaction tx(db);
  std::map<QString, Statement> statements; // by column list, so long runs prepare once
  for (const RowData &row : rows) {
    QStringList columns, marks;
    QVariantList values;
    for (auto it = row.constBegin(); it != row.constEnd(); ++it) {
      const FieldDef *f = def.findField(it.key());
      if (!f)
        throw Error(QStringLiteral("Tabela %1 nie ma pola %2").arg(def.name, it.key()));
      columns << QuoteIdentifier(f->name);
      marks << QStringLiteral("?");
      values << ToStorage(*f, it.value());
    }
    const QString key = columns.join(QLatin1Char(','));
    auto st = statements.find(key);
    if (st == statements.end()) {
      // A row without values has no columns to list, and empty parentheses are not portable SQL,
      // hence the separate form.
      const QString sql = columns.isEmpty()
                              ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(QuoteIdentifier(def.name))
                              : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                    .arg(QuoteIdentifier(def.name), key, marks.join(QLatin1Char(',')));
      st = statements.emplace(key, db.prepare(sql)).first;
    }
    Statement &insert = st->second;
    insert.reset();
    insert.bindAll(values);
    insert.step();
    insert.reset();
  }
  tx.commit();
  return static_cast<int>(rows.size());
}

// Returns only the rows written: with three rows for an empty table and two for one already
// filled, the result is 3. Every table is checked against the folder kind before the first write.
int InstallSeedRows(Database &db, const QString &seedDir, TableFolder folder) {
  const std::vector<SeedRow> rows = ReadSeedRows(FolderRowsFile(seedDir, folder));
  // Rows grouped by table in file order; a table that already holds rows is left as it is.
  QStringList order;
  // The hash has no dependable order, so order keeps the sequence in which tables first appear in
  // the file.
  QHash<QString, std::vector<RowData>> byTable;
  for (const SeedRow &r : rows) {
    const CatalogueTable *t = FindCatalogueTable(r.table);
    if (!t || t->folder != folder)
      throw Error(QStringLiteral("Tabela %1 nie należy do tego folderu danych").arg(r.table));
    if (!byTable.contains(r.table))
      order << r.table;
    byTable[r.table].push_back(r.values);
  }
  int written = 0;
  Database::Transaction tx(db);
  for (const QString &table : order) {
    if (!db.tableExists(table))
      db.createTable(FindCatalogueTable(table)->def);
    const qint64 count =
        db.scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QuoteIdentifier(table))).toLongLong();
    if (count == 0)
      written += InsertRows(db, table, byTable.value(table));
  }
  tx.commit();
  return written;
}

// Accepts exactly one block, and it must be for FIRM.DB; the values are returned without touching
// a database.
RowData DefaultFirmValues(const QString &seedDir) {
  const QString path = JoinPath(seedDir, QStringLiteral("BIN/default_firm.txt"));
  const std::vector<SeedRow> rows = ReadSeedRows(path);
  if (rows.size() != 1 || !SameNamePolish(rows.front().table, QStringLiteral("FIRM.DB")))
    throw Error(QStringLiteral("Błąd w pliku danych domyślnych %1").arg(Quoted(path)),
                QStringLiteral("Oczekiwano jednej pozycji tabeli FIRM.DB"));
  return rows.front().values;
}

// Returns false and leaves the file alone if one exists under any letter case.
bool InstallDefaultProgramIni(const QString &seedDir, const QString &binDir) {
  if (FindPathNoCase(binDir, QStringLiteral("program.ini")))
    return false;
  QString text = ReadUtf8File(JoinPath(seedDir, QStringLiteral("BIN/program.ini")));
  // Existing carriage returns go first, otherwise "\r\n" would become "\r\r\n".
  text.remove(QLatin1Char('\r'));
  text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
  const QString target = JoinPath(binDir, QStringLiteral("program.ini"));
  QSaveFile out(target);
  // QSaveFile replaces the target only on commit, so a failed write leaves no partial program.ini.
  if (!out.open(QIODevice::WriteOnly) || out.write(ToCp1250(text)) < 0 || !out.commit())
    throw Error(QStringLiteral("Nie można zapisać pliku %1").arg(Quoted(target)), out.errorString());
  return true;
}

// Replaces the table's content rather than adding to it. The CSV is loaded before the table is
// emptied, so an error thrown while loading leaves the old rows in place.
int FillDictionaryTable(Database &db, Dictionary d, const QString &csvPath, const QString &tableName) {
  const std::vector<RowData> rows = LoadDictionary(d, csvPath);
  const QString name = tableName.isEmpty() ? DictionaryTableName(d) : tableName;
  Database::Transaction tx(db);
  if (db.tableExists(name)) {
    db.emptyTable(name);
  } else {
    // Works on a copy of the catalogue's definition, so giving it another name does not alter the
    // catalogue.
    TableDef def = FindCatalogueTable(DictionaryTargetTable(d))->def;
    def.name = name;
    db.createTable(def);
  }
  InsertRows(db, name, rows);
  tx.commit();
  return static_cast<int>(rows.size());
}

} // namespace dz
