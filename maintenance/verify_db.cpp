/*
 * Checks and rebuilds the SQLite database files of the common folder BIN and of the firm folders
 * against template databases. RunVerification closes the program's tables and calls
 * VerifyDatabase, which sends each chosen folder through VerifyFolder and then has the connected
 * tables rebuilt. VerifyFolder makes an archive first; a file that can be copied is mended in
 * place by RebuildTable, while one that cannot is replaced through RebuildDamagedFile. One
 * VerifyOutcome is passed down through these steps and gathers losses, rows set aside and skipped
 * indexes, which FinalMessage puts into words. A refused question ends the whole run early.
 */
#include "maintenance/verify_db.h"

#include "data/database_folder.h"
#include "foundation/files.h"
#include "foundation/folder_databases.h"
#include "foundation/polish_text.h"
#include "foundation/record_ids.h"
#include "foundation/references.h"
#include "foundation/user_log.h"
#include "maintenance/archive_files.h"
#include "maintenance/archive_host.h"
#include "maintenance/sqx_archiver.h"
#include "platform/db_database.h"
#include "platform/db_errors.h"
#include "platform/error.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>

#include <sqlite3.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include <map>
#include <optional>
#include <set>

namespace dz {

QString VerifyTitle() {
  return QStringLiteral("Weryfikacja struktury plików i indeksów");
}
QString VerifyBreakText() {
  return QStringLiteral("Weryfikacja bazy danych przerwana");
}

// At least one kind of data and at least one scope must be ticked. RunVerification calls this
// before it closes any table, and VerifyDatabase calls it again for callers that come to it
// directly.
void CheckVerifyChoice(const VerifyChoice &c) {
  if (!c.general && !c.currentFirm && !c.allFirms)
    throw Error(QStringLiteral("Nieokreślony rodzaj danych"));
  if (!c.verifyDb && !c.rebuildRI)
    throw Error(QStringLiteral("Nieokreślony zakres weryfikacji"));
}

QStringList FirmFoldersToVerify(const QString &root, const VerifyChoice &c, int firmNo) {
  QStringList out;
  if (!c.currentFirm && !c.allFirms)
    return out;
  const QStringList names = QDir(root).entryList(
      {QStringLiteral("Dane.*")}, QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
  for (const QString &n : names) {
    // Everything after the first dot must be digits: Dane.1.2 gives "1.2" and is passed over, and
    // so is a name that ends with the dot.
    const QString ext = n.mid(n.indexOf(QLatin1Char('.')) + 1);
    bool digits = !ext.isEmpty();
    for (QChar ch : ext)
      digits = digits && ch >= QLatin1Char('0') && ch <= QLatin1Char('9');
    // Zero is no firm number, so Dane.000 is skipped. A run of digits too long for 64 bits also
    // converts to 0 and drops out here.
    if (!digits || ext.toLongLong() == 0)
      continue;
    // The comparison is by value, so Dane.007 matches firm 7 whatever the number of leading zeros.
    if (c.currentFirm && ext.toLongLong() != firmNo)
      continue;
    out << root + QLatin1Char('/') + n;
  }
  return out;
}

// Lists the tables whose names end in ".db" in any letter case, without the three service tables
// named below. Counting, checking and rebuilding all go by this list, so a table left out here is
// never touched by them.
QStringList FolderTables(Database &db) {
  QStringList out;
  for (const QString &t : db.tableNames(QStringLiteral("main"))) {
    const QString low = LowerCasePL(t);
    if (!low.endsWith(QLatin1String(".db")) || low == QLatin1String("backup.db") ||
        low == QLatin1String("server.db") || low == QLatin1String("log.db"))
      continue;
    out << t;
  }
  return out;
}

// Opens the database only to count. A missing file counts as 0.
static int TablesOf(const QString &folder) {
  if (!QFile::exists(folder + QLatin1Char('/') + Database::fileName()))
    return 0;
  try {
    Database db(folder, false);
    return static_cast<int>(FolderTables(db).size());
  } catch (const Error &) {
    return 1; // a file that cannot be read is built anew when its folder's turn comes
  }
}

// Gives the maximum for the progress bar. It must choose folders exactly as VerifyDatabase does,
// since each table listed there makes one progress step.
int CountTables(const QString &root, const VerifyChoice &c, int firmNo) {
  int n = c.general ? TablesOf(root + QStringLiteral("/BIN")) : 0;
  for (const QString &f : FirmFoldersToVerify(root, c, firmNo))
    n += TablesOf(f);
  return n;
}

void CleanTempFolder(const QString &mainDir) {
  const QString temp = mainDir + QStringLiteral("/TEMP");
  if (!QDir(temp).exists())
    return;
  // Only files are removed, hidden and system ones included; the subfolders themselves stay in
  // place.
  QDirIterator it(temp, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
  while (it.hasNext())
    QFile::remove(it.next());
}

// Archives a snapshot of the folder and proves the archive readable before anything is changed.
// Returns the problems the engine finds in the live database, an empty list meaning a sound file,
// which VerifyFolder uses to skip its check table by table.
QStringList BackupFolder(const QString &folder, const QString &archive, SqxWindow *window) {
  QTemporaryDir work;
  if (!work.isValid())
    throw Error(QStringLiteral("Nie można utworzyć katalogu roboczego kopii zapasowej."));
  const QString snapshot = work.path() + QStringLiteral("/migawka/") + SnapshotEntryName();
  QDir().mkpath(work.path() + QStringLiteral("/migawka"));
  TakeSnapshot(folder, snapshot, QString());
  SqxArchiver archiver(window);
  // The archive takes the database from the snapshot and not from the live file, so what is packed
  // is one consistent state.
  archiver.CompressToArchive(SpxPartItems(folder, snapshot, archiver, QString()), archive, window != nullptr);

  // Read back: the archive opens and its database checks as the live one does.
  const QString back = work.path() + QStringLiteral("/odczyt");
  QDir().mkpath(back);
  QStringList live, copy;
  // Whatever goes wrong in reading back is thrown on as a plain Error, so VerifyFolder does not
  // take it for a damaged source file and start to build that file anew.
  try {
    SqxArchiver reader;
    reader.ExtractArchive(archive, back, false, SnapshotEntryName());
    Database c(back, false);
    copy = c.integrityCheck();
    Database l(folder, false);
    live = l.integrityCheck();
  } catch (const Error &e) {
    throw Error(QStringLiteral("Nie udało się odczytać kopii zapasowej ") +
                    QDir::toNativeSeparators(archive) +
                    QStringLiteral(".\r\nWeryfikacja nie zmieniła niczego w katalogu ") +
                    QDir::toNativeSeparators(folder) + QLatin1Char('.'),
                e.text());
  }
  // The two lists are compared with each other, not with "no problems": a damaged database whose
  // copy shows the same damage still counts as well backed up, and its repair can go on.
  if (copy != live)
    throw Error(QStringLiteral("Kopia zapasowa ") + QDir::toNativeSeparators(archive) +
                QStringLiteral(" różni się od bazy danych.\r\nWeryfikacja nie zmieniła niczego w katalogu ") +
                QDir::toNativeSeparators(folder) + QLatin1Char('.'));
  return live;
}

namespace {

// One row of a table read by its rowid through the statement kept for the table (prepared on
// first use); nothing when no row has that id. A damaged page throws.
std::optional<QVariantList> RowById(Database &db, std::optional<Statement> &s, const QString &sel, qint64 id,
                                    int columns) {
  if (!s)
    s.emplace(db.prepare(sel));
  // The statement still holds the previous row and its binding, so it is reset before the next id
  // is bound. After an exception the caller drops the statement and the next call prepares
  // another.
  s->reset();
  s->bind(1, id);
  if (!s->step())
    return std::nullopt;
  QVariantList row;
  for (int i = 0; i < columns; ++i)
    row << s->column(i);
  return row;
}

// The rows a rebuild could not keep, per target file.
struct SetAside {
  // The names head the values: item i of each row belongs to column i, and WriteSetAside binds by
  // that position.
  QStringList columns;
  std::vector<QVariantList> rows;
};

// Identifiers of the rows that can still be found: the table scanned both ways up to a damaged
// page, and every index of it.
std::vector<qint64> CandidateRows(Database &db, const QString &table) {
  // The ways of reading overlap almost wholly on a sound table, so each id is taken only the first
  // time it is met.
  QSet<qint64> seen;
  std::vector<qint64> ids;
  auto collect = [&](const QString &sql) {
    try {
      Statement s = db.prepare(sql);
      while (s.step()) {
        const qint64 id = s.column(0).toLongLong();
        if (!seen.contains(id)) {
          seen.insert(id);
          ids.push_back(id);
        }
      }
    } catch (const Error &) {
      // A damaged page ends this way of reading; the others go on.
    }
  };
  const QString q = QuoteIdentifier(table);
  collect(QStringLiteral("SELECT rowid FROM %1 ORDER BY rowid").arg(q));
  // The scan backwards reaches the rows behind the damage. With ids 1 to 100 and a bad page
  // holding 40 to 50, the first scan gives 1 to 39 and this one 100 down to 51; the indexes may
  // still name the rest.
  collect(QStringLiteral("SELECT rowid FROM %1 ORDER BY rowid DESC").arg(q));
  try {
    // Indexes that SQLite makes by itself for a key have no SQL text and are left out here. The
    // names are gathered first and scanned afterwards, so a damaged index ends only its own scan.
    Statement s = db.prepare(QStringLiteral(
        "SELECT name FROM sqlite_schema WHERE type='index' AND tbl_name=?1 AND sql IS NOT NULL"));
    s.bind(1, table);
    QStringList indexes;
    while (s.step())
      indexes << s.column(0).toString();
    for (const QString &ix : indexes)
      collect(QStringLiteral("SELECT rowid FROM %1 INDEXED BY %2").arg(q, QuoteIdentifier(ix)));
  } catch (const Error &) {
  }
  // Rows are later inserted in this order. When two of them share a key, the one with the lower
  // rowid is therefore kept and the later one goes to KEYVIOL.DB.
  std::sort(ids.begin(), ids.end());
  return ids;
}

// Binds by the value's own type, so numbers and blobs are not turned into text. Types not named
// here go in as their text form.
void BindValue(sqlite3_stmt *s, int i, const QVariant &v) {
  if (v.isNull() || !v.isValid()) {
    sqlite3_bind_null(s, i);
  } else if (v.typeId() == QMetaType::QByteArray) {
    const QByteArray b = v.toByteArray();
    // The byte array ends with this block, before the statement is stepped, so SQLite is told to
    // make its own copy. The same holds for the text below.
    sqlite3_bind_blob(s, i, b.constData(), static_cast<int>(b.size()), SQLITE_TRANSIENT);
  } else if (v.typeId() == QMetaType::Double) {
    sqlite3_bind_double(s, i, v.toDouble());
  } else if (v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong ||
             v.typeId() == QMetaType::Bool) {
    sqlite3_bind_int64(s, i, v.toLongLong());
  } else {
    const QByteArray t = v.toString().toUtf8();
    sqlite3_bind_text(s, i, t.constData(), static_cast<int>(t.size()), SQLITE_TRANSIENT);
  }
}

// Appends the rows to a table named as the source table in a small SQLite file of the folder.
void WriteSetAside(const QString &folder, const QString &fileName, const QString &table, const SetAside &rows,
                   VerifyOutcome &outcome) {
  // With nothing to set aside no file is made, and none is listed in the outcome.
  if (rows.rows.empty())
    return;
  const QString path = folder + QLatin1Char('/') + fileName;
  sqlite3 *db = nullptr;
  // Closes the connection and returns the error for the caller to throw. The message argument is
  // built before the call, while the connection is still open. Closing without COMMIT undoes the
  // transaction, so a failed write leaves none of its rows.
  auto fail = [&](const QString &detail) {
    sqlite3_close(db);
    return Error(QStringLiteral("Nie można zapisać odłożonych wierszy do pliku ") +
                     QDir::toNativeSeparators(path),
                 detail);
  };
  if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                      nullptr) != SQLITE_OK)
    throw fail(QString::fromUtf8(sqlite3_errmsg(db)));
  QStringList cols, marks;
  for (const QString &c : rows.columns) {
    cols << QuoteIdentifier(c);
    marks << QStringLiteral("?");
  }
  // The columns are declared without types, so SQLite keeps each value as it was bound. Rows from
  // an earlier run stay, as the table is created only when missing and the new rows are added to
  // it.
  const QByteArray create = QStringLiteral("BEGIN; CREATE TABLE IF NOT EXISTS %1 (%2);")
                                .arg(QuoteIdentifier(table), cols.join(QLatin1String(", ")))
                                .toUtf8();
  if (sqlite3_exec(db, create.constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
    throw fail(QString::fromUtf8(sqlite3_errmsg(db)));
  const QByteArray ins =
      QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
          .arg(QuoteIdentifier(table), cols.join(QLatin1String(", ")), marks.join(QLatin1String(", ")))
          .toUtf8();
  sqlite3_stmt *s = nullptr;
  if (sqlite3_prepare_v2(db, ins.constData(), -1, &s, nullptr) != SQLITE_OK)
    throw fail(QString::fromUtf8(sqlite3_errmsg(db)));
  for (const QVariantList &r : rows.rows) {
    for (int i = 0; i < static_cast<int>(r.size()); ++i)
      BindValue(s, i + 1, r[i]);
    if (sqlite3_step(s) != SQLITE_DONE) {
      // The message is taken before finalizing, and the statement is finalized before fail closes
      // the connection, because sqlite3_close refuses while a statement is still open.
      const QString m = QString::fromUtf8(sqlite3_errmsg(db));
      sqlite3_finalize(s);
      throw fail(m);
    }
    sqlite3_reset(s);
  }
  sqlite3_finalize(s);
  if (sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
    throw fail(QString::fromUtf8(sqlite3_errmsg(db)));
  sqlite3_close(db);
  if (!outcome.setAsideFiles.contains(path))
    outcome.setAsideFiles << path;
}

// The engine's own words go to the diagnostics log only; a log that cannot be written stops no
// repair.
void Diag(const QString &text) {
  try {
    WriteDiag(text);
  } catch (const Error &) {
  }
}

// The engine's result code as a Polish phrase; its own English message goes to the diagnostics
// log only.
QString EngineCauseText(int code) {
  // The low byte is the primary code, so extended codes fall under their family:
  // SQLITE_CORRUPT_INDEX, 779, gives 779 & 0xFF = 11, which is SQLITE_CORRUPT. The default phrase
  // shows the full code.
  switch (code & 0xFF) {
  case SQLITE_CORRUPT:
    return QStringLiteral("uszkodzona struktura pliku bazy danych");
  case SQLITE_NOTADB:
    return QStringLiteral("plik nie jest bazą danych");
  case SQLITE_IOERR:
    return QStringLiteral("błąd odczytu lub zapisu pliku");
  case SQLITE_FULL:
    return QStringLiteral("brak miejsca na dysku");
  case SQLITE_NOMEM:
    return QStringLiteral("brak pamięci");
  case SQLITE_BUSY:
  case SQLITE_LOCKED:
    return QStringLiteral("baza danych jest zajęta przez innego użytkownika");
  case SQLITE_CANTOPEN:
    return QStringLiteral("nie można otworzyć pliku bazy danych");
  case SQLITE_PERM:
  case SQLITE_AUTH:
    return QStringLiteral("brak uprawnień do pliku bazy danych");
  case SQLITE_READONLY:
    return QStringLiteral("plik bazy danych jest tylko do odczytu");
  case SQLITE_INTERRUPT:
  case SQLITE_ABORT:
    return QStringLiteral("operacja przerwana");
  default:
    return QStringLiteral("błąd bazy danych (kod %1)").arg(code);
  }
}

// The engine's check of one table and its indexes: its problems (the engine's English lines) and
// the code they amount to: 0 sound, SQLITE_CORRUPT damage found, else the code the check failed with.
QStringList CheckTable(Database &db, const QString &table, int &code) {
  QStringList problems;
  const QByteArray sql =
      QStringLiteral("PRAGMA main.integrity_check(%1)").arg(QuoteIdentifier(table)).toUtf8();
  sqlite3_stmt *s = nullptr;
  // The raw handle is used so that a failing check comes back as a result code, which the repair
  // question needs, and does not throw.
  int rc = sqlite3_prepare_v2(db.handle(), sql.constData(), -1, &s, nullptr);
  // A row sets the code back to SQLITE_OK to keep the loop going; the end of the rows leaves
  // SQLITE_DONE, and any other code ends the loop as a failure. A sound table gives the single
  // line "ok", which is not collected.
  while (rc == SQLITE_OK && (rc = sqlite3_step(s)) == SQLITE_ROW) {
    const QString line = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(s, 0)));
    if (line != QLatin1String("ok"))
      problems << line;
    rc = SQLITE_OK;
  }
  const bool failed = rc != SQLITE_DONE && rc != SQLITE_OK;
  // The engine's message is added to the list as well, so a check that broke off never returns an
  // empty list and cannot pass for a sound table.
  if (failed)
    problems << QString::fromUtf8(sqlite3_errmsg(db.handle()));
  sqlite3_finalize(s);
  code = failed ? rc : (problems.isEmpty() ? SQLITE_OK : SQLITE_CORRUPT);
  return problems;
}

// The column that is the table's rowid, empty when none.
QString RowidAlias(Database &db, const QString &table) {
  try {
    Statement s = db.prepare(QStringLiteral("SELECT name, type FROM pragma_table_info(?1) WHERE pk > 0"));
    s.bind(1, table);
    QString alias;
    int keys = 0;
    while (s.step()) {
      ++keys;
      if (s.column(1).toString().compare(QLatin1String("INTEGER"), Qt::CaseInsensitive) == 0)
        alias = s.column(0).toString();
    }
    // Only a single key column declared INTEGER stands for the rowid. In a key of two columns an
    // INTEGER part is an ordinary value, so no name is returned for it.
    return keys == 1 ? alias : QString();
  } catch (const Error &) {
    return {};
  }
}

// What can still be read of rows the table no longer gives whole: each column read on its own,
// else the value an index keeps of it, else the identifier when it is the rowid.
std::vector<QVariantList> PartsOfLostRows(Database &db, const QString &table, const QStringList &columns,
                                          const std::vector<qint64> &ids) {
  if (ids.empty())
    return {};
  const QString q = QuoteIdentifier(table);
  std::map<qint64, std::map<QString, QVariant>> indexed;
  try {
    Statement s = db.prepare(QStringLiteral(
        "SELECT name FROM sqlite_schema WHERE type='index' AND tbl_name=?1 AND sql IS NOT NULL"));
    s.bind(1, table);
    QStringList indexes;
    while (s.step())
      indexes << s.column(0).toString();
    const std::set<qint64> wanted(ids.begin(), ids.end());
    for (const QString &ix : indexes) {
      try {
        QStringList cols;
        Statement info = db.prepare(QStringLiteral("SELECT name FROM pragma_index_info(?1) ORDER BY seqno"));
        info.bind(1, ix);
        // A column without a name is an expression or the rowid itself and has no table column to
        // fill.
        while (info.step())
          if (!info.column(0).isNull())
            cols << info.column(0).toString();
        if (cols.isEmpty())
          continue;
        QStringList quoted;
        for (const QString &c : cols)
          quoted << QuoteIdentifier(c);
        // Only the index's own columns: read from the index without touching the table's pages.
        Statement scan = db.prepare(QStringLiteral("SELECT rowid, %1 FROM %2 INDEXED BY %3")
                                        .arg(quoted.join(QLatin1String(", ")), q, QuoteIdentifier(ix)));
        while (scan.step()) {
          const qint64 id = scan.column(0).toLongLong();
          // The index lists the whole table, but values are kept only for the rows asked for,
          // which bounds the memory used.
          if (!wanted.count(id))
            continue;
          // Column 0 of the scan is the rowid, hence the shift by one. emplace keeps the first
          // value found when several indexes hold the same column.
          for (int i = 0; i < static_cast<int>(cols.size()); ++i)
            indexed[id].emplace(cols[i], scan.column(i + 1));
        }
      } catch (const Error &) {
        // A damaged index gives what it gave before its damage.
      }
    }
  } catch (const Error &) {
  }
  const QString alias = RowidAlias(db, table);
  std::vector<QVariantList> parts;
  for (qint64 id : ids) {
    QVariantList row;
    for (const QString &c : columns) {
      QVariant v;
      bool read = false;
      try {
        // A statement for each column lets one unreadable value fail alone: a row whose long text
        // lies on a damaged page may still give its number and date.
        Statement one =
            db.prepare(QStringLiteral("SELECT %1 FROM %2 WHERE rowid = ?1").arg(QuoteIdentifier(c), q));
        one.bind(1, id);
        if (one.step()) {
          v = one.column(0);
          read = true;
        }
      } catch (const Error &) {
      }
      if (!read) {
        // For example, with id 17 unreadable in the table, a name kept by an index is taken from
        // there and the INTEGER key column becomes 17. A column found nowhere stays invalid and is
        // written as NULL.
        const auto r = indexed.find(id);
        if (r != indexed.end() && r->second.count(c))
          v = r->second.at(c);
        else if (!alias.isEmpty() && c == alias)
          v = id;
      }
      // Exactly one value goes in for each column, read or not, so the row keeps the positions
      // that the set-aside file expects.
      row << v;
    }
    parts.push_back(row);
  }
  return parts;
}

} // namespace

// Builds the template's structure as a second table, moves the rows over, removes the old table
// and gives the new one its name. Without salvage, damage met on the way is thrown as
// DamagedTableError and the transaction is not committed, which lets VerifyFolder ask and call
// again with salvage set. With salvage, the rows that can be read are kept and the others are
// recorded as lost.
void RebuildTable(Database &db, const TableDef &templ, bool salvage, VerifyOutcome &outcome) {
  const TableDef live = db.tableDef(templ.name);
  const QString name = live.name;
  const QString fresh = name + QStringLiteral("~nowa");
  // The template's structure under the live table's name.
  TableDef def = templ;
  def.name = name;
  // The fresh table takes the rows with the indexes that refuse them only; the others are built
  // once, under their own names, after the rename.
  TableDef freshDef = templ;
  freshDef.name = fresh;
  freshDef.indexes.clear();
  for (const IndexDef &ix : templ.indexes)
    if (ix.primary || ix.unique)
      freshDef.indexes.push_back(ix);

  // Only columns present on both sides carry data. A column new in the template is left to its
  // default, and one that only the live table has is not copied.
  QStringList common;
  for (const FieldDef &f : templ.fields)
    if (live.findField(f.name))
      common << f.name;
  QStringList liveNames, liveCols, freshCols, marks;
  for (const QString &c : common) {
    liveNames << live.findField(c)->name;
    liveCols << QuoteIdentifier(liveNames.last());
    freshCols << QuoteIdentifier(c);
    // The marks are numbered from 1, so three common columns give ?1, ?2, ?3 in the order of the
    // columns and of each row's values.
    marks << QLatin1Char('?') + QString::number(marks.size() + 1);
  }
  const QString sel =
      QStringLiteral("SELECT %1 FROM %2 WHERE rowid = ?1")
          .arg(liveCols.isEmpty() ? QStringLiteral("rowid") : liveCols.join(QLatin1String(", ")),
               QuoteIdentifier(name));
  const QString ins =
      QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
          .arg(QuoteIdentifier(fresh), freshCols.join(QLatin1String(", ")), marks.join(QLatin1String(", ")));

  // The identifiers handed out so far, deleted rows' among them, stay used.
  qint64 counter = 0;
  if (def.autoIncField() && live.autoIncField()) {
    try {
      counter = db.autoIncCounter(name);
    } catch (const Error &) {
    }
  }

  // A damaged table is read before the transaction: a read that fails on a damaged page inside
  // it would take the whole transaction with it.
  std::vector<QVariantList> rescued;
  std::vector<qint64> lost; // found (in the table or an index) and not readable whole
  int found = 0;
  if (salvage && !common.isEmpty()) {
    std::optional<Statement> s;
    const std::vector<qint64> ids = CandidateRows(db, name);
    // Counts every id found, whatever becomes of its row. Of 10 ids with 2 unreadable and 1
    // refused for its key, 7 are kept and the report says 7 of 10.
    found = static_cast<int>(ids.size());
    for (qint64 id : ids) {
      try {
        std::optional<QVariantList> row = RowById(db, s, sel, id, static_cast<int>(common.size()));
        if (!row) {
          lost.push_back(id); // an index still names it; its page no longer holds it
          continue;
        }
        rescued.push_back(std::move(*row));
      } catch (const Error &e) {
        s.reset(); // unreadable: lost with its page; the next row gets a statement of its own
        lost.push_back(id);
        Diag(QStringLiteral("%1: rowid %2: %3")
                 .arg(name)
                 .arg(id)
                 .arg(e.detail().isEmpty() ? e.text() : e.detail()));
      }
    }
  }
  // Read now: once rebuilt, the table no longer holds them.
  std::vector<QVariantList> lostParts = PartsOfLostRows(db, name, liveNames, lost);
  SetAside keyViol{common, {}}, problem{common, {}};
  int kept = 0;
  bool orphaned = false;
  {
    Database::Transaction tr(db);
    for (const QString &sql : CreateTableSql(freshDef))
      db.exec(sql);
    // Each row ends in one of three places: the new table, the key violations or the other
    // problems. A busy database is no fault of the row, so it is thrown on; setting the row aside
    // would lose a good one.
    auto insert = [&](const QVariantList &row) {
      try {
        db.exec(ins, row);
        ++kept;
      } catch (const KeyViolationError &) {
        keyViol.rows.push_back(row);
      } catch (const DbError &e) {
        if (e.kind() == DbErrorKind::DatabaseBusy)
          throw;
        problem.rows.push_back(row);
      }
    };
    // Nothing is left to copy when the tables share no column, and a salvage takes its rows from
    // those read beforehand.
    bool copied = salvage || common.isEmpty();
    if (!copied) {
      // A sound table goes over in one statement; a row the template refuses sends it row by row.
      try {
        Database::Transaction bulk(db);
        db.exec(QStringLiteral("INSERT INTO %1 (%2) SELECT %3 FROM %4 ORDER BY rowid")
                    .arg(QuoteIdentifier(fresh), freshCols.join(QLatin1String(", ")),
                         liveCols.join(QLatin1String(", ")), QuoteIdentifier(name)));
        bulk.commit();
        copied = true;
      } catch (const DamagedTableError &) {
        // Thrown again with the table's name and not treated as a refused row, so the caller can
        // ask the user about a salvage.
        throw DamagedTableError(name);
      } catch (const DbError &e) {
        // Going on row by row makes sense only while the outer transaction stands and the database
        // is free. In other cases the refused statement has left none of its rows behind, and the
        // loop below starts with an empty table.
        if (e.kind() == DbErrorKind::DatabaseBusy || db.transactionLost())
          throw;
      }
    }
    if (salvage) {
      for (const QVariantList &row : rescued)
        insert(row);
    } else if (!copied) {
      // CandidateRows swallows read errors, so a short list raises no exception by itself; that is
      // why its size is compared with the table's count before the old table may go.
      const std::vector<qint64> ids = CandidateRows(db, name);
      // A sound table reads whole: any shortfall against its count means damaged pages.
      bool whole = true;
      try {
        whole =
            db.scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QuoteIdentifier(name))).toLongLong() ==
            static_cast<qint64>(ids.size());
      } catch (const Error &) {
        whole = false;
      }
      if (!whole)
        throw DamagedTableError(name);
      std::optional<Statement> s;
      for (qint64 id : ids) {
        std::optional<QVariantList> row;
        try {
          row = RowById(db, s, sel, id, static_cast<int>(common.size()));
        } catch (const Error &) {
          throw DamagedTableError(name);
        }
        if (row)
          insert(*row);
      }
    }
    if (!salvage) {
      // The old table takes its indexes with it, which frees their names for the ones created
      // after the rename.
      db.exec(QStringLiteral("DROP TABLE %1").arg(QuoteIdentifier(name)));
    } else {
      // A damaged tree cannot be walked to free its pages: the table leaves the schema and its
      // pages are given back by the file's rebuild below.
      db.exec(QStringLiteral("PRAGMA writable_schema = ON"));
      // An index entry carries its table's name in tbl_name too, so this removes the table and its
      // indexes together. Their pages then belong to nothing until the file is rebuilt.
      db.exec(QStringLiteral("DELETE FROM sqlite_schema WHERE tbl_name = ?1"), {name});
      // The connection reads its schema anew once the version moves on.
      const qint64 version = db.scalar(QStringLiteral("PRAGMA schema_version")).toLongLong();
      db.exec(QStringLiteral("PRAGMA schema_version = %1").arg(version + 1));
      db.exec(QStringLiteral("PRAGMA writable_schema = OFF"));
      orphaned = true;
    }
    // The rename carries the fresh table's counter over to this name, and a row left by the old
    // table would then stand beside it. The sqlite_sequence table exists only when some table
    // counts that way, so an error here is passed over.
    try {
      db.exec(QStringLiteral("DELETE FROM sqlite_sequence WHERE name = ?1"), {name});
    } catch (const Error &) {
    }
    QStringList freshIndexes;
    {
      // The names are collected in a block of their own: the statement has to be finished first,
      // because SQLite refuses to drop an index while a read is open on the connection.
      Statement s = db.prepare(QStringLiteral(
          "SELECT name FROM sqlite_schema WHERE type='index' AND tbl_name=?1 AND sql IS NOT NULL"));
      s.bind(1, fresh);
      while (s.step())
        freshIndexes << s.column(0).toString();
    }
    for (const QString &ix : freshIndexes)
      db.exec(QStringLiteral("DROP INDEX %1").arg(QuoteIdentifier(ix)));
    db.exec(QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(QuoteIdentifier(fresh), QuoteIdentifier(name)));
    // Copying sets the counter by the greatest id that is left. If ids up to 57 were handed out
    // and the greatest surviving row is 40, the counter goes back to 57, so 41 to 57 are not given
    // to new rows.
    if (counter > 0 && db.autoIncCounter(name) < counter)
      db.setAutoIncCounter(name, counter);
    const QStringList sqls = CreateTableSql(def);
    // Starts at 1 because the first statement creates the table itself, which the rename has
    // already put in place.
    for (int i = 1; i < sqls.size(); ++i) {
      try {
        // Each index has its own inner transaction, so one that cannot be built is undone alone
        // and the table with its rows still goes through.
        Database::Transaction one(db);
        db.exec(sqls[i]);
        one.commit();
      } catch (const DbError &e) {
        if (e.kind() == DbErrorKind::DatabaseBusy)
          throw;
        // The index name is what stands between the first pair of quotes in its statement: CREATE
        // INDEX "Nazwa" ON ... gives Nazwa.
        outcome.skippedIndexes << QDir::toNativeSeparators(db.folder()) + QLatin1Char('\\') + name +
                                      QStringLiteral(": ") + sqls[i].section(QLatin1Char('"'), 1, 1);
      }
    }
    tr.commit();
  }
  // Done after the commit, because SQLite does not run VACUUM inside a transaction.
  if (orphaned)
    db.vacuum();
  // Taken before the parts of lost rows join the same list, so that they are counted as unreadable
  // and not a second time as refused.
  const int refused = static_cast<int>(problem.rows.size());
  // Whatever is left of a lost row beside the rows the template refused.
  for (QVariantList &part : lostParts)
    problem.rows.push_back(std::move(part));
  WriteSetAside(db.folder(), QStringLiteral("KEYVIOL.DB"), name, keyViol, outcome);
  WriteSetAside(db.folder(), QStringLiteral("PROBLEM.DB"), name, problem, outcome);
  outcome.keyViolations += static_cast<int>(keyViol.rows.size());
  outcome.problems += refused;
  // Only a salvage fills this list, so the kept count, which the copy in one statement does not
  // raise, is used only where rows went in one by one.
  if (!lost.empty()) {
    const TableLoss loss{
        QDir::toNativeSeparators(QFileInfo(db.folder()).fileName() + QLatin1Char('/') + UpperCasePL(name)),
        kept, found};
    outcome.losses.push_back(loss);
    outcome.unreadable += static_cast<int>(lost.size());
    const QString file = db.folder() + QStringLiteral("/PROBLEM.DB");
    if (!outcome.lostRowFiles.contains(file))
      outcome.lostRowFiles << file;
    LogErrorMsg(LossLine(loss) +
                QStringLiteral(" (nieczytelne: %1, ich odczytane części w pliku ").arg(lost.size()) +
                QDir::toNativeSeparators(file) + QStringLiteral(")"));
    Diag(LossLine(loss));
  }
}

bool FixAutoIncCounter(Database &db, const QString &table) {
  const TableDef def = db.tableDef(table);
  const FieldDef *id = def.findField(QStringLiteral("@I"));
  if (!id)
    return false;
  qint64 maks = 0;
  try {
    maks =
        db.scalar(QStringLiteral("SELECT MAX(\"@I\") FROM %1").arg(QuoteIdentifier(def.name))).toLongLong();
  } catch (const Error &) {
    return false; // as the old engine: a failing query changes nothing
  }
  // MAX over an empty table is NULL, which converts to 0 and ends here.
  if (maks <= 0)
    return false;
  if (id->type == FieldType::AutoInc) {
    // A counter equal to the greatest would be drawn again by the old engine's tables: above it.
    if (db.autoIncCounter(def.name) > maks)
      return false;
    // With a greatest id of 25, a counter of 25 becomes 26 and a counter of 26 stays.
    db.setAutoIncCounter(def.name, maks + 1);
    return true;
  }
  const CatalogueTable *cat = FindCatalogueTable(def.name);
  // Tables whose identifiers do not come from a counter file have nothing more to correct.
  if (!cat || cat->idSource != IdSource::CounterFile)
    return false;
  const QString path = db.folder() + QLatin1Char('/') + CounterFileName(def.name);
  QFile f(path);
  std::optional<int32_t> counter;
  if (f.exists()) {
    if (!f.open(QIODevice::ReadOnly))
      throw Error(QStringLiteral("Nie można odczytać pliku ") + QDir::toNativeSeparators(path));
    try {
      counter = CounterFromBytes(f.readAll(), path);
    } catch (const Error &) {
      counter.reset(); // a damaged counter is written anew
    }
    f.close();
  }
  // Unlike the counter above, the file may equal the greatest id: with 25 in use, 25 stays and 24
  // is replaced by 25. A missing or damaged file has no value here and is always written.
  if (counter && *counter >= maks)
    return false;
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
      f.write(CounterBytes(static_cast<int32_t>(maks))) != 4 || !f.flush())
    throw Error(QStringLiteral("Nie można zapisać pliku ") + QDir::toNativeSeparators(path));
  return true;
}

// Takes all access from users outside the owner and the group. The mask only clears bits and
// grants nothing: 0664 becomes 0660 and 0644 becomes 0640.
void ProtectFolderFiles(const QString &folder) {
  // The star after the database's name also covers the files SQLite keeps beside it, such as its
  // journal. The lock names with a leading dot are hidden files, which is why the listing asks for
  // hidden ones.
  const QStringList masks{Database::fileName() + QLatin1Char('*'),
                          QStringLiteral("*.lck"),
                          QStringLiteral("*.lock"),
                          QStringLiteral(".*.lock"),
                          QStringLiteral("*.ini"),
                          QStringLiteral("*.who")};
  for (const QString &f : QDir(folder).entryList(masks, QDir::Files | QDir::Hidden)) {
    const QByteArray p = QFile::encodeName(folder + QLatin1Char('/') + f);
    struct stat st {};
    if (::stat(p.constData(), &st) == 0)
      ::chmod(p.constData(), st.st_mode & 0770);
  }
}

static QString RepairQuestionText(const QString &problem, const QString &table) {
  return problem + QStringLiteral("\r\n\r\nNaprawić strukturę ") + UpperCasePL(table) +
         QStringLiteral(
             " (co oznacza utratę ewentualnych danych zawartych w tym pliku) i kontynuować weryfikację?");
}

QString RepairQuestion(const QString &table, int engineCode) {
  return RepairQuestionText(QStringLiteral("Uszkodzony zbiór danych: ") + UpperCasePL(table) +
                                QStringLiteral("\r\nPrzyczyna: ") + EngineCauseText(engineCode) +
                                QLatin1Char('.'),
                            table);
}

namespace {

// Whether the file is shorter than its header says: a file cut short (a full disk, a broken copy)
// has lost whole pages, which no repair inside it can bring back.
bool CutShort(const QString &file) {
  QFile f(file);
  if (!f.open(QIODevice::ReadOnly))
    return false;
  const QByteArray h = f.read(100);
  // A file without a full SQLite header is not judged here and counts as not cut short;
  // VerifyFolder then learns its state from the attempt to back it up.
  if (h.size() < 100 || !h.startsWith("SQLite format 3"))
    return false;
  // Header numbers are stored with the high byte first, so the bytes 0x10 0x00 give 4096.
  auto be = [&h](int at, int bytes) {
    quint64 v = 0;
    for (int i = 0; i < bytes; ++i)
      v = (v << 8) | static_cast<unsigned char>(h[at + i]);
    return v;
  };
  // 65536 does not fit into two bytes and is stored as 1. With pages of 4096 bytes and a count of
  // 100 the file should have 409600 bytes; one of 300000 is cut short.
  const quint64 pageSize = be(16, 2) == 1 ? 65536 : be(16, 2);
  const quint64 pages = be(28, 4);
  // The page count is the file's own only while its change counter says so.
  if (pages == 0 || be(24, 4) != be(92, 4))
    return false;
  return static_cast<quint64>(f.size()) < pages * pageSize;
}

// The reading copy of a file cut short, filled up to its header's page count with empty pages: the
// engine opens no file shorter than that, and finds the lost pages damaged one by one.
void FillUpCopy(const QString &copy) {
  if (!CutShort(copy))
    return;
  QFile f(copy);
  if (!f.open(QIODevice::ReadWrite))
    return;
  // 32 bytes reach just past the page count at offset 28. CutShort has already confirmed that the
  // header is whole and its count valid.
  const QByteArray h = f.read(32);
  auto be = [&h](int at, int bytes) {
    qint64 v = 0;
    for (int i = 0; i < bytes; ++i)
      v = (v << 8) | static_cast<unsigned char>(h[at + i]);
    return v;
  };
  const qint64 pageSize = be(16, 2) == 1 ? 65536 : be(16, 2);
  f.resize(be(28, 4) * pageSize);
}

// The rows of one table of the damaged file, copied into the new one.
void CopyReadableRows(Database &damaged, Database &fresh, const QString &folder, const QString &table,
                      const TableDef &def, VerifyOutcome &outcome) {
  const QString shownTable = QFileInfo(folder).fileName() + QLatin1Char('/') + UpperCasePL(table);
  TableDef live;
  try {
    live = damaged.tableDef(table);
  } catch (const Error &e) {
    Diag(shownTable + QStringLiteral(": ") + (e.detail().isEmpty() ? e.text() : e.detail()));
    // Without a readable structure no row can be asked for. The total of -1 stands for an unknown
    // number, and LossLine words it differently.
    outcome.losses.push_back({shownTable, 0, -1});
    return;
  }
  QStringList common, liveNames, liveCols, freshCols, marks;
  for (const FieldDef &f : def.fields)
    if (const FieldDef *l = live.findField(f.name)) {
      common << f.name;
      liveNames << l->name;
      liveCols << QuoteIdentifier(l->name);
      freshCols << QuoteIdentifier(f.name);
      marks << QLatin1Char('?') + QString::number(marks.size() + 1);
    }
  int code = 0;
  // Damage can hide rows without any id turning up as lost, so the engine's own check is needed to
  // tell whether the rows found are all there were.
  const bool damagedTable = !CheckTable(damaged, table, code).isEmpty();
  if (common.isEmpty()) {
    if (damagedTable)
      outcome.losses.push_back({shownTable, 0, -1});
    return;
  }
  const QString sel = QStringLiteral("SELECT %1 FROM %2 WHERE rowid = ?1")
                          .arg(liveCols.join(QLatin1String(", ")), QuoteIdentifier(table));
  const QString ins = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                          .arg(QuoteIdentifier(def.name), freshCols.join(QLatin1String(", ")),
                               marks.join(QLatin1String(", ")));
  qint64 counter = 0;
  if (def.autoIncField() && live.autoIncField()) {
    try {
      counter = damaged.autoIncCounter(table);
    } catch (const Error &) {
    }
  }
  const std::vector<qint64> ids = CandidateRows(damaged, table);
  std::vector<qint64> lost;
  SetAside keyViol{common, {}}, problem{common, {}};
  int kept = 0;
  {
    // Reading and writing use two databases here, so a damaged page cannot undo this transaction,
    // and the rows can be read while it is open; RebuildTable has to read them beforehand.
    Database::Transaction tr(fresh);
    std::optional<Statement> s;
    for (qint64 id : ids) {
      std::optional<QVariantList> found;
      try {
        found = RowById(damaged, s, sel, id, static_cast<int>(common.size()));
      } catch (const Error &) {
        s.reset();
      }
      // An id that only an index still names and a row that cannot be read both end here, and are
      // looked at again column by column below.
      if (!found) {
        lost.push_back(id);
        continue;
      }
      const QVariantList &row = *found;
      try {
        fresh.exec(ins, row);
        ++kept;
      } catch (const KeyViolationError &) {
        keyViol.rows.push_back(row);
      } catch (const DbError &e) {
        if (e.kind() == DbErrorKind::DatabaseBusy || fresh.transactionLost())
          throw;
        problem.rows.push_back(row);
      }
    }
    if (counter > 0 && fresh.autoIncCounter(def.name) < counter)
      fresh.setAutoIncCounter(def.name, counter);
    tr.commit();
  }
  const int refused = static_cast<int>(problem.rows.size());
  for (QVariantList &part : PartsOfLostRows(damaged, table, liveNames, lost))
    problem.rows.push_back(std::move(part));
  WriteSetAside(folder, QStringLiteral("KEYVIOL.DB"), def.name, keyViol, outcome);
  WriteSetAside(folder, QStringLiteral("PROBLEM.DB"), def.name, problem, outcome);
  outcome.keyViolations += static_cast<int>(keyViol.rows.size());
  outcome.problems += refused;
  if (!damagedTable && lost.empty())
    return;
  // The number of ids is given as the total only when some are known to be lost. A damaged table
  // whose 120 found rows were all kept gets -1, because 120 of 120 would hide the rows nobody
  // could find.
  const TableLoss loss{QDir::toNativeSeparators(shownTable), kept,
                       lost.empty() ? -1 : static_cast<int>(ids.size())};
  outcome.losses.push_back(loss);
  outcome.unreadable += static_cast<int>(lost.size());
  if (!lost.empty()) {
    const QString file = folder + QStringLiteral("/PROBLEM.DB");
    if (!outcome.lostRowFiles.contains(file))
      outcome.lostRowFiles << file;
  }
  LogErrorMsg(LossLine(loss));
}

// The folder's database file, which cannot be read whole, built anew from what can be read of it: a
// new file made from the templates takes the readable rows and the damaged file's place, and the
// damaged file is kept beside it under a name of its own. False: the user refused.
bool RebuildDamagedFile(bool common, const QString &folder, const QString &mainDir, const QString &cause,
                        VerifyView &view, VerifyOutcome &outcome) {
  const QString file = folder + QLatin1Char('/') + Database::fileName();
  const QString shown = QDir::toNativeSeparators(file);
  // The working folder lies inside the database's own folder, so the finished file can take its
  // place by a rename within one file system and not by a copy.
  QTemporaryDir work(folder + QStringLiteral("/.weryf-XXXXXX"));
  if (!work.isValid())
    throw Error(QStringLiteral("Nie można utworzyć katalogu roboczego weryfikacji w katalogu ") +
                QDir::toNativeSeparators(folder));
  // Read from a copy: the damaged file itself stays as it was.
  const QString readDir = work.path() + QStringLiteral("/odczyt");
  const QString freshDir = work.path() + QStringLiteral("/nowy");
  QDir().mkpath(readDir);
  QDir().mkpath(freshDir);
  if (!QFile::copy(file, readDir + QLatin1Char('/') + Database::fileName()))
    throw Error(QStringLiteral("Nie można odczytać pliku bazy danych ") + shown);
  FillUpCopy(readDir + QLatin1Char('/') + Database::fileName());
  std::optional<Database> damaged;
  QStringList tables;
  try {
    damaged.emplace(readDir, false);
    // When the copy cannot be opened or listed, the table list stays empty and damaged is reset.
    // That pair means nothing can be read, and the question below then offers an empty file.
    tables = FolderTables(*damaged);
  } catch (const Error &e) {
    Diag(shown + QStringLiteral(": ") + (e.detail().isEmpty() ? e.text() : e.detail()));
    damaged.reset();
  }
  const QString keptName = DamagedDatabaseName(folder);
  const QString question =
      QStringLiteral("Uszkodzony plik bazy danych: ") + shown + QStringLiteral("\r\nPrzyczyna: ") + cause +
      QStringLiteral(".\r\n\r\n") +
      (damaged ? QStringLiteral("Zbudować plik od nowa z danych, które da się z niego odczytać")
               : QStringLiteral("Nie da się z niego odczytać żadnych danych. Utworzyć PUSTY plik o "
                                "prawidłowej strukturze")) +
      QStringLiteral(" (uszkodzony plik zostanie zachowany jako ") + keptName +
      QStringLiteral(") i kontynuować weryfikację?");
  // Up to this point only the working folder has been written, so a refusal leaves the database
  // file as it was.
  if (!view.ConfirmRepair(question)) {
    outcome.refused = true;
    return false;
  }
  {
    // The backup holds the damaged file as it stands.
    SqxArchiver archiver(view.ArchiveWindow());
    archiver.CompressToArchive(SpxPartItems(folder, file, archiver, QString()),
                               folder + (common ? QStringLiteral("/VBIN.SQX") : QStringLiteral("/VDANE.SQX")),
                               view.ArchiveWindow() != nullptr);
  }
  {
    // The block ends the connections to the template and the new file before that file is moved
    // into place.
    Database templ(common ? TemplateBinFolder(mainDir) : TemplateFolder(mainDir), false);
    Database fresh(freshDir, true);
    // Every template table is created first, so one that is missing from the damaged file is still
    // present, though empty, in the new one.
    for (const QString &t : FolderTables(templ))
      fresh.createTable(templ.tableDef(t));
    // The list has entries only when the damaged copy was opened, so damaged holds a value
    // throughout this loop.
    for (const QString &t : tables) {
      view.ProgressStep(folder + QLatin1Char('/') + t, VerifyTitle());
      TableDef def;
      if (templ.tableExists(t)) {
        def = templ.tableDef(t);
      } else {
        // A table of the user's own goes over with its own structure.
        try {
          def = damaged->tableDef(t);
          fresh.createTable(def);
        } catch (const Error &e) {
          Diag(shown + QStringLiteral(": ") + t + QStringLiteral(": ") + e.text());
          outcome.losses.push_back(
              {QFileInfo(folder).fileName() + QLatin1Char('/') + UpperCasePL(t), 0, -1});
          continue;
        }
        outcome.untouched << QDir::toNativeSeparators(folder) + QLatin1Char('\\') + t;
      }
      CopyReadableRows(*damaged, fresh, folder, t, def, outcome);
    }
  }
  // Must be noted before the reset on the next line, after which an opened copy and an unreadable
  // one look the same.
  const bool nothingRead = !damaged.has_value();
  damaged.reset();

  // The program's own connections are closed before the swap; one left open would go on working
  // with the old file.
  if (common)
    CloseFolderDatabases();
  else
    CloseFolderDatabase(folder);
  const QString kept = folder + QLatin1Char('/') + keptName;
  // The damaged file gets its kept name before the rename puts the new file in its place, so the
  // rename cannot destroy it, and the error below can name where it is.
  KeepDamagedDatabase(file, kept);
  const QByteArray from = QFile::encodeName(freshDir + QLatin1Char('/') + Database::fileName());
  if (::rename(from.constData(), QFile::encodeName(file).constData()) != 0)
    throw Error(QStringLiteral("Nie można zastąpić pliku bazy danych ") + shown +
                    QStringLiteral(" odbudowanym plikiem. Uszkodzony plik zachowano jako ") +
                    QDir::toNativeSeparators(kept),
                QString::fromLocal8Bit(std::strerror(errno)));
  outcome.rebuilt.push_back({file, kept, cause, nothingRead});
  LogErrorMsg(QStringLiteral("Uszkodzony plik bazy danych ") + shown + QStringLiteral(" zachowano jako ") +
              QDir::toNativeSeparators(kept));
  Database db(folder, false);
  for (const QString &t : FolderTables(db))
    FixAutoIncCounter(db, t);
  return true;
}

} // namespace

// Handles one folder: backup, questions, missing tables, then the rebuild of each table. Returns
// false only when the user refuses a repair, which stops the run; other failures are thrown.
bool VerifyFolder(bool common, const QString &folder, const QString &mainDir, const VerifyChoice &c,
                  VerifyView &view, VerifyOutcome &outcome) {
  QFile::remove(folder + QStringLiteral("/pdoxusrs.lck"));
  QFile::remove(folder + QStringLiteral("/paradox.lck"));
  const QString file = folder + QLatin1Char('/') + Database::fileName();
  // A file the engine cannot copy, or one cut short, is mended by building it anew; damage within
  // a file that reads through is mended table by table in place, after the backup.
  std::optional<QStringList> backup;
  // This cause holds for a file that is cut short, for which no backup is tried. The handlers
  // below replace it when the backup itself finds the damage.
  QString cause = QStringLiteral("plik jest obcięty");
  if (QFileInfo::exists(file) && !CutShort(file)) {
    try {
      backup = BackupFolder(folder, folder + (common ? QStringLiteral("/VBIN.SQX") : QStringLiteral("/VDANE.SQX")),
                            view.ArchiveWindow());
    } catch (const DamagedTableError &) {
      cause = QStringLiteral("uszkodzona struktura pliku bazy danych");
    } catch (const DbError &e) {
      // The case is recognised by the opening words of the message, so a change of that wording
      // would send such files out as errors instead of to the rebuild. Other errors, such as a
      // busy database, are passed on.
      if (!e.text().startsWith(QStringLiteral("Uszkodzony plik bazy danych")))
        throw;
      cause = QStringLiteral("plik nie jest bazą danych");
    }
  } else if (!QFileInfo::exists(file)) {
    backup = BackupFolder(folder, folder + (common ? QStringLiteral("/VBIN.SQX") : QStringLiteral("/VDANE.SQX")),
                          view.ArchiveWindow());
  }
  // No backup at this point means the file as a whole is damaged. RebuildDamagedFile makes its own
  // archive and also corrects the counters, so nothing further down is needed.
  if (!backup) {
    if (!RebuildDamagedFile(common, folder, mainDir, cause, view, outcome))
      return false;
    if (c.protect)
      ProtectFolderFiles(folder);
    return true;
  }
  const bool fileSound = backup->isEmpty();

  Database db(folder, false);
  Database templ(common ? TemplateBinFolder(mainDir) : TemplateFolder(mainDir), false);
  const QStringList tables = FolderTables(db);
  if (tables.size() > 100)
    throw Error(QStringLiteral("Za dużo plików .DB w katalogu ") + QDir::toNativeSeparators(folder));
  // Every damaged table is asked about before anything in the folder changes.
  std::map<QString, QStringList> damaged;
  // A file that checked whole has no damaged table.
  for (const QString &t : fileSound ? QStringList() : tables) {
    // Tables unknown to the template are left as they are below, so there is no repair to ask
    // about.
    if (!templ.tableExists(t))
      continue;
    int code = 0;
    const QStringList problems = CheckTable(db, t, code);
    if (problems.isEmpty())
      continue;
    Diag(QDir::toNativeSeparators(folder) + QLatin1Char('/') + t + QStringLiteral(": ") +
         problems.join(QStringLiteral("; ")));
    if (!view.ConfirmRepair(RepairQuestion(t, code == SQLITE_OK ? SQLITE_CORRUPT : code))) {
      outcome.refused = true;
      return false;
    }
    damaged[t] = problems;
  }
  // Names are compared in lower case, so a table that differs from the template only in letter
  // case is not created a second time.
  QSet<QString> have;
  for (const QString &t : tables)
    have.insert(LowerCasePL(t));
  // The list of tables was taken before this loop, so the tables created here are not rebuilt
  // again below and make no progress step.
  for (const QString &t : FolderTables(templ)) {
    if (have.contains(LowerCasePL(t)))
      continue;
    db.createTable(templ.tableDef(t));
    outcome.made << QDir::toNativeSeparators(folder) + QLatin1Char('\\') + t;
    view.TableCreatedMessage(
        QStringLiteral("Brak lub zerowy rozmiar pliku ") + UpperCasePL(t) +
        QStringLiteral(".\r\n\r\nZostanie utworzony PUSTY plik o prawidłowej strukturze."));
  }

  for (const QString &t : tables) {
    view.ProgressStep(folder + QLatin1Char('/') + t, VerifyTitle());
    if (!templ.tableExists(t)) {
      outcome.untouched << QDir::toNativeSeparators(folder) + QLatin1Char('\\') + t;
      continue;
    }
    const TableDef def = templ.tableDef(t);
    bool salvage = damaged.count(t) > 0;
    // Runs at most twice: a first pass that meets damage asks the user and repeats with salvage
    // set, and damage thrown from a salvage is passed on.
    for (;;) {
      try {
        // Neither call alters how the table is stored; each takes the table exclusively and lets
        // it go again ahead of the rebuild.
        SetTableLevel(db, t, 7);
        SetTableBlockSize(db, t, 16384);
        RebuildTable(db, def, salvage, outcome);
        break;
      } catch (const DamagedTableError &e) {
        // Found damaged only while read: asked now, with the tables before it already mended.
        if (salvage)
          throw;
        Diag(QDir::toNativeSeparators(folder) + QLatin1Char('/') + t + QStringLiteral(": ") + e.detail());
        if (!view.ConfirmRepair(RepairQuestion(t, SQLITE_CORRUPT))) {
          outcome.refused = true;
          return false;
        }
        salvage = true;
      }
    }
    FixAutoIncCounter(db, t);
  }
  if (c.protect)
    ProtectFolderFiles(folder);
  return true;
}

VerifyOutcome VerifyDatabase(const QString &mainDir, const VerifyChoice &c, int firmNo, VerifyView &view) {
  CheckVerifyChoice(c);
  VerifyOutcome o;
  QString root = mainDir;
  // Folder names are added with a slash of their own, so "/dane/dz//" is first cut to "/dane/dz".
  while (root.endsWith(QLatin1Char('/')) || root.endsWith(QLatin1Char('\\')))
    root.chop(1);
  CleanTempFolder(root);
  if (c.verifyDb) {
    view.ProgressStart(CountTables(root, c, firmNo));
    // Whatever stops a folder names its database file.
    auto verify = [&](bool common, const QString &folder) {
      try {
        return VerifyFolder(common, folder, root, c, view, o);
      } catch (const DamagedTableError &e) {
        throw Error(e.text() + QStringLiteral("\r\nPlik: ") +
                        QDir::toNativeSeparators(folder + QLatin1Char('/') + Database::fileName()),
                    e.detail());
      }
    };
    // A refusal returns what has been gathered so far and skips the remaining folders, the last
    // pass over permissions and the connected tables. Folders already finished stay mended.
    if (c.general && !verify(true, root + QStringLiteral("/BIN")))
      return o;
    for (const QString &f : FirmFoldersToVerify(root, c, firmNo))
      if (!verify(false, f))
        return o;
    // BIN is covered here even when only firm data was chosen, a case in which VerifyFolder never
    // visits it.
    if (c.protect) {
      ProtectFolderFiles(root + QStringLiteral("/BIN"));
      for (const QString &f : FirmFoldersToVerify(root, c, firmNo))
        ProtectFolderFiles(f);
    }
  }
  if (c.rebuildRI && ConnectedTables()) {
    // With only general data ticked every firm is included; otherwise the "all firms" box decides,
    // so the current firm alone gives false.
    const bool all = (!c.currentFirm && !c.allFirms) ? true : c.allFirms;
    ConnectedTables()->RebuildAll(
        [&](int max) { view.ProgressStart(max); },
        [&](const QString &path, const QString &caption) { view.ProgressStep(path, caption); }, all);
  }
  return o;
}

// Wraps the run in the host's closing and reopening. Tables are closed first because the rebuild
// needs them exclusively, and the workspace is restored only after the tables are open again.
VerifyOutcome RunVerification(ArchiveHost &host, const QString &mainDir, const VerifyChoice &c, int firmNo,
                              VerifyView &view) {
  CheckVerifyChoice(c);
  host.SaveAndCloseListWindows();
  host.CloseAllTables();
  VerifyOutcome o;
  try {
    o = VerifyDatabase(mainDir, c, firmNo, view);
  } catch (...) {
    host.ReopenTables();
    host.RestoreWorkspace();
    throw;
  }
  host.ReopenTables();
  host.RestoreWorkspace();
  return o;
}

// Words one loss for the log and the final message. A negative total means the number of rows is
// unknown, so only the kept ones are given.
QString LossLine(const TableLoss &loss) {
  if (loss.total < 0) {
    // The accusative: 1 "rekord", 2-4 (not 12-14) "rekordy", else "rekordów".
    const int n = loss.kept, tens = n % 100, ones = n % 10;
    // 22 gives "rekordy", while 12 and 112 give "rekordów" because their last two digits fall
    // between 12 and 14.
    const QString word = n == 1 ? QStringLiteral("rekord")
                         : (ones >= 2 && ones <= 4 && (tens < 12 || tens > 14)) ? QStringLiteral("rekordy")
                                                                                 : QStringLiteral("rekordów");
    return loss.table + QStringLiteral(": zachowano %1 ").arg(n) + word +
           QStringLiteral(", pozostałych nie udało się odczytać");
  }
  // "z" takes the genitive: one "rekordu", any other number "rekordów".
  return loss.table + QStringLiteral(": zachowano %1 z %2 ").arg(loss.kept).arg(loss.total) +
         (loss.total == 1 ? QStringLiteral("rekordu") : QStringLiteral("rekordów"));
}

// Starts with the plain closing sentence and adds a paragraph only for what actually happened, so
// a run without findings gives that sentence alone.
QString FinalMessage(const VerifyOutcome &o) {
  QString m = QStringLiteral("Weryfikacja zakończona");
  // The three texts go to one arg call, which fills them in together; a path containing "%2" is
  // therefore not taken for a placeholder.
  for (const RebuiltFile &r : o.rebuilt)
    m += r.nothingRead
             ? QStringLiteral("\r\n\r\nZ uszkodzonego pliku bazy danych %1 (%2) nie udało się odczytać "
                              "żadnych danych: utworzono pusty plik o prawidłowej strukturze. Uszkodzony plik "
                              "zachowano jako %3.")
                   .arg(QDir::toNativeSeparators(r.file), r.cause, QDir::toNativeSeparators(r.kept))
             : QStringLiteral("\r\n\r\nUszkodzony plik bazy danych %1 (%2) zbudowano od nowa z danych, które "
                              "udało się odczytać. Uszkodzony plik zachowano jako %3.")
                   .arg(QDir::toNativeSeparators(r.file), r.cause, QDir::toNativeSeparators(r.kept));
  if (!o.losses.empty()) {
    m += QStringLiteral("\r\n\r\nNie wszystkie rekordy uszkodzonych zbiorów udało się odczytać:");
    for (const TableLoss &l : o.losses)
      m += QStringLiteral("\r\n") + LossLine(l);
    if (!o.lostRowFiles.isEmpty()) {
      m += QStringLiteral("\r\nTo, co dało się odczytać z utraconych rekordów (%1), zapisano w plikach:")
               .arg(o.unreadable);
      for (const QString &f : o.lostRowFiles)
        m += QStringLiteral("\r\n") + QDir::toNativeSeparators(f);
    }
  }
  // Three key violations and two other refusals are shown as 5 (3 and 2). Parts of unreadable rows
  // are not in this sum, as they were reported in the paragraph above.
  if (o.keyViolations + o.problems > 0) {
    m += QStringLiteral("\r\n\r\nOdłożono wierszy, których nie udało się zachować w tabelach: %1 "
                        "(naruszenia klucza: %2, inne: %3), w plikach:")
             .arg(o.keyViolations + o.problems)
             .arg(o.keyViolations)
             .arg(o.problems);
    for (const QString &f : o.setAsideFiles)
      m += QStringLiteral("\r\n") + QDir::toNativeSeparators(f);
  }
  if (!o.skippedIndexes.isEmpty())
    m += QStringLiteral("\r\n\r\nPominięte indeksy, których nie udało się utworzyć:\r\n") +
         o.skippedIndexes.join(QStringLiteral("\r\n"));
  return m;
}

bool SetTableLevel(Database &db, const QString &table, int /*level*/) {
  // One storage format: taking the table exclusively is the whole of the change.
  db.locks().openTable(table, true);
  db.locks().closeTable(table, true);
  return true;
}

// The size has no effect here either; as in SetTableLevel, only the exclusive taking of the table
// remains.
bool SetTableBlockSize(Database &db, const QString &table, int /*bytes*/) {
  db.locks().openTable(table, true);
  db.locks().closeTable(table, true);
  return true;
}

// Tables here carry no password; access is the folder files' permissions.
bool SetTablePassword(const QString & /*tablePath*/, const QString & /*password*/) {
  return true;
}
bool RemoveTablePassword(const QString & /*tablePath*/) {
  return true;
}

// Gives one byte for each UTF-16 unit: ASCII passes unchanged, the Polish letters come from the
// table and everything else becomes '?'. So "ó" gives 0xA2 and "€" a question mark, while a
// character made of two units gives two.
QByteArray ToOemString(const QString &text) {
  static const std::map<char16_t, char> cp852{
      {u'ą', char(0xA5)}, {u'ć', char(0x86)}, {u'ę', char(0xA9)}, {u'ł', char(0x88)}, {u'ń', char(0xE4)},
      {u'ó', char(0xA2)}, {u'ś', char(0x98)}, {u'ź', char(0xAB)}, {u'ż', char(0xBE)}, {u'Ą', char(0xA4)},
      {u'Ć', char(0x8F)}, {u'Ę', char(0xA8)}, {u'Ł', char(0x9D)}, {u'Ń', char(0xE3)}, {u'Ó', char(0xE0)},
      {u'Ś', char(0x97)}, {u'Ź', char(0x8D)}, {u'Ż', char(0xBD)}};
  QByteArray out;
  out.reserve(text.size());
  for (QChar ch : text) {
    if (ch.unicode() < 0x80) {
      out += char(ch.unicode());
      continue;
    }
    auto it = cp852.find(ch.unicode());
    out += it == cp852.end() ? '?' : it->second;
  }
  return out;
}

} // namespace dz
