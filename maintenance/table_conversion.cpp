#include "maintenance/table_conversion.h"

#include "data/schema_catalogue.h"
#include "foundation/cond_messages.h"
#include "foundation/exception_handler.h"
#include "foundation/paths.h"
#include "foundation/polish_text.h"
#include "foundation/progress.h"
#include "foundation/record_ids.h"
#include "maintenance/archive_host.h"
#include "platform/db_dataset.h"
#include "platform/db_errors.h"
#include "platform/error.h"
#include "platform/paradox_import.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <sqlite3.h>

#include <algorithm>
#include <limits>
#include <map>
#include <memory>
#include <optional>

namespace dz {

void ArchiveHost::ConvertFieldValue(Dataset &target, Dataset &source, int targetPos, int sourcePos) {
  target.field(targetPos).setValue(source.field(sourcePos).value());
}

QString ConversionReport::text() const {
  QStringList lines;
  const auto section = [&](const QString &title, const QStringList &items) {
    if (items.isEmpty())
      return;
    lines << title;
    for (const QString &i : items)
      lines << QStringLiteral("  ") + i;
  };
  section(QStringLiteral("Pominięte rekordy (%1):").arg(skippedRows.size()), skippedRows);
  section(QStringLiteral("Dopisane brakujące pozycje nadrzędne (%1):").arg(addedMasters.size()),
          addedMasters);
  section(QStringLiteral("Zmienione odwołania (%1):").arg(replacedValues.size()), replacedValues);
  section(QStringLiteral("Tabele nieprzeniesione (%1):").arg(refusedTables.size()), refusedTables);
  return lines.join(QStringLiteral("\r\n"));
}

namespace {

constexpr int kMaxFields = 255;
constexpr int kMaxLinkPairs = 10;
constexpr int kKeyViolationMessage = 16;

bool Same(const QString &a, const QString &b) {
  return UpperCasePL(a) == UpperCasePL(b);
}

// The table name before its first point, in lower case ("preus" of "PREUS.DB").
QString BaseName(const QString &table) {
  return table.section(QLatin1Char('.'), 0, 0).toLower();
}

bool SameStructure(const TableDef &a, const TableDef &b) {
  if (a.fields.size() != b.fields.size() || a.indexes.size() != b.indexes.size())
    return false;
  for (size_t i = 0; i < a.fields.size(); ++i) {
    const FieldDef &x = a.fields[i], &y = b.fields[i];
    if (x.name != y.name || x.type != y.type || x.required != y.required || x.size != y.size)
      return false;
  }
  for (size_t i = 0; i < a.indexes.size(); ++i) {
    const IndexDef &x = a.indexes[i], &y = b.indexes[i];
    if (x.name != y.name || x.fields != y.fields || x.unique != y.unique ||
        x.caseInsensitive != y.caseInsensitive || x.descending != y.descending || x.primary != y.primary)
      return false;
  }
  return true;
}

// The default of a required field of another type than text.
QVariant DefaultByType(FieldType t) {
  switch (t) {
  case FieldType::Short:
  case FieldType::Long:
  case FieldType::Number:
  case FieldType::Money:
    return qint64(0);
  case FieldType::Logical:
    return false;
  case FieldType::Bytes:
  case FieldType::Memo:
  case FieldType::FmtMemo:
    return QString();
  default:
    return {};
  }
}

bool IsEmptyReference(const QVariant &v) {
  if (v.isNull())
    return true;
  if (v.typeId() == QMetaType::QString)
    return v.toString().isEmpty();
  bool ok = false;
  const qint64 n = v.toLongLong(&ok);
  return ok && n == 0;
}

// The last identifier a counter file gave out; nullopt when there is none or it cannot be read
// (the greatest "@I" of the table still keeps new rows above the old ones).
std::optional<qint64> ReadCounterFile(const std::optional<QString> &path) {
  if (!path)
    return std::nullopt;
  QFile f(*path);
  if (!f.open(QIODevice::ReadOnly))
    return std::nullopt;
  try {
    if (const auto v = CounterFromBytes(f.read(4), *path))
      return *v;
  } catch (const Error &) {
  }
  return std::nullopt;
}

// "Konwersja katalogu " and the source folder, without the restore's unpacking subfolder.
QString RestoreRunText(const QString &source) {
  QString folder = QDir::toNativeSeparators(QDir::cleanPath(source) + QLatin1Char('/'));
  const QString unpacked = QDir::toNativeSeparators(QStringLiteral("/ARCHIWUM/TMP/"));
  const qsizetype at = folder.indexOf(unpacked, 0, Qt::CaseInsensitive);
  if (at >= 0)
    folder.truncate(at);
  return QStringLiteral("Konwersja katalogu ") + ShortenMiddle(folder, 50);
}

constexpr int kLargeTable = 10001;

} // namespace

class TableConversion::Folder {
public:
  Folder(TableConversion &engine, const QString &templ, const QString &source, const QString &target,
         bool copyOnly)
      : e_(engine), templ_(templ), source_(source), target_(target), copyOnly_(copyOnly) {}

  void run();

private:
  struct Source {
    Database *db = nullptr;
    QString table;
    QString path;
  };

  QString nextPlaceholder() { return QStringLiteral("NN%1").arg(e_.placeholder_++); }
  void step(const QString &file) {
    if (e_.progress_) {
      e_.progress_->StepProgress(done_++);
      if (!file.isEmpty())
        e_.progress_->ShowCurrentFile(file);
    }
  }
  bool inFolder(const QString &table) const {
    for (const QString &t : tables_)
      if (Same(t, table))
        return true;
    return false;
  }
  std::optional<Source> findSource(const QString &table);
  void copyWhole(const QString &srcTable, const QString &table);
  // stepPage: false while the main progress run of a restore counts the table instead.
  void convertTable(const QString &table, bool stepPage = true);
  // The rows come through the source row buffer `src`: nextRow() puts it on the next source row,
  // false after the last.
  void copyRows(Dataset &src, const std::function<bool()> &nextRow, int rows, const QString &table);
  // The source folder's counter file of the table: the last identifier the old table gave out.
  qint64 sourceCounterFile(const QString &table) const {
    return ReadCounterFile(FindPathNoCase(source_, CounterFileName(table))).value_or(0);
  }
  // The target goes on above the greatest "@I" and above what the source had given out.
  void raiseCounter(const QString &table, qint64 sourceCounter);
  QVariant ensureMaster(const ConversionLink &link, const QString &table, const QVariant &value);
  void recountUseCounts();

  TableConversion &e_;
  QString templ_, source_, target_;
  bool copyOnly_;
  std::unique_ptr<Database> target_db_;
  std::unique_ptr<Database> source_db_;
  std::map<QString, QString> paradox_; // upper-case file name -> path
  std::unique_ptr<QTemporaryDir> stagingDir_;
  std::unique_ptr<Database> staging_;
  QStringList tables_;
  int done_ = 0;
  bool attached_ = false;
};

std::optional<TableConversion::Folder::Source> TableConversion::Folder::findSource(const QString &table) {
  if (source_db_) {
    for (const QString &t : source_db_->tableNames())
      if (Same(t, table))
        return Source{source_db_.get(), t, QDir(source_).filePath(t)}; // the table, as the page shows it
    return std::nullopt;
  }
  auto it = paradox_.find(UpperCasePL(table));
  if (it == paradox_.end())
    return std::nullopt;
  return Source{nullptr, table, it->second};
}

void TableConversion::Folder::run() {
  if (!QFileInfo::exists(QDir(templ_).filePath(Database::fileName())))
    throw Error(QStringLiteral("Brak bazy wzorcowej w folderze ") + QDir::toNativeSeparators(templ_));
  if (!QDir(source_).exists())
    throw Error(QStringLiteral("Brak folderu z danymi ") + QDir::toNativeSeparators(source_));
  if (!QDir().mkpath(target_))
    throw Error(QStringLiteral("Nie można utworzyć folderu ") + QDir::toNativeSeparators(target_));
  if (QFileInfo::exists(QDir(source_).filePath(Database::fileName()))) {
    source_db_ = std::make_unique<Database>(source_, false);
  } else {
    for (const QFileInfo &fi : QDir(source_).entryInfoList(QDir::Files))
      if (fi.suffix().compare(QLatin1String("DB"), Qt::CaseInsensitive) == 0)
        paradox_[UpperCasePL(fi.fileName())] = fi.absoluteFilePath();
  }
  target_db_ = std::make_unique<Database>(target_, true);
  Database &tgt = *target_db_;

  if (copyOnly_ && source_db_) {
    for (const QString &t : source_db_->tableNames()) {
      const QString base = BaseName(t);
      if (base == QLatin1String("preus") || base == QLatin1String("prebank") ||
          base == QLatin1String("premsc"))
        continue;
      step(QDir(source_).filePath(t));
      copyWhole(t, t);
      const TableDef def = source_db_->tableDef(t);
      raiseCounter(t, std::max(sourceCounterFile(t), def.autoIncField() ? source_db_->autoIncCounter(t) : 0));
    }
    return;
  }

  {
    Database templDb(templ_, false);
    Database::Transaction t(tgt);
    for (const QString &name : templDb.tableNames()) {
      const QString up = UpperCasePL(name);
      if (up == QLatin1String("QUERY.DB") || up == QLatin1String("PREUS.DB") ||
          up == QLatin1String("PREBANK.DB"))
        continue;
      const TableDef def = templDb.tableDef(name);
      if (def.fields.size() > size_t(kMaxFields))
        throw Error(QStringLiteral("Błąd zakresu: tabela %1 ma więcej niż %2 pól").arg(name).arg(kMaxFields));
      if (tgt.tableExists(name))
        tgt.dropTable(name);
      tgt.createTable(def);
      tables_ << name;
    }
    t.commit();
  }

  // Kinds from the references between tables of this folder; a reference to itself orders nothing.
  QStringList alone, masters, both, dependents;
  for (const QString &t : tables_) {
    bool master = false, dependent = false;
    int pairs = 0;
    for (const ConversionLink &l : e_.links_) {
      if (Same(l.detailTable, t))
        ++pairs;
      if (Same(l.masterTable, l.detailTable) || !inFolder(l.masterTable) || !inFolder(l.detailTable))
        continue;
      master |= Same(l.masterTable, t);
      dependent |= Same(l.detailTable, t);
    }
    if (pairs > kMaxLinkPairs)
      throw Error(
          QStringLiteral("Błąd zakresu: tabela %1 ma więcej niż %2 powiązań").arg(t).arg(kMaxLinkPairs));
    (master && dependent ? both : master ? masters : dependent ? dependents : alone) << t;
  }

  if (e_.progress_ && e_.progress_->RestoreRunning()) {
    // Inside a restore the tables without references go through the main progress run.
    ProgressRun run(1, alone.size(), QStringLiteral("Konwersja danych do aktualnej wersji"), true,
                    RestoreRunText(source_));
    for (const QString &t : alone) {
      ProgressStep(t);
      ++done_;
      convertTable(t, false);
    }
  } else {
    for (const QString &t : alone)
      convertTable(t);
  }
  for (const QString &t : masters)
    convertTable(t);
  while (!both.isEmpty()) {
    QStringList doneNow;
    for (const QString &t : both) {
      bool waits = false;
      for (const ConversionLink &l : e_.links_)
        if (Same(l.detailTable, t) && !Same(l.masterTable, t) &&
            both.contains(l.masterTable, Qt::CaseInsensitive))
          waits = true;
      if (waits)
        continue;
      convertTable(t);
      doneNow << t;
    }
    // Tables that wait for each other would keep the pass going for ever.
    if (doneNow.isEmpty())
      throw Error(QStringLiteral("Tabele czekają wzajemnie na siebie: ") + both.join(QStringLiteral(", ")));
    for (const QString &t : doneNow)
      both.removeAll(t);
  }
  for (const QString &t : dependents)
    convertTable(t);
  recountUseCounts();
}

void TableConversion::Folder::copyWhole(const QString &srcTable, const QString &table) {
  Database &tgt = *target_db_;
  if (!attached_) {
    tgt.exec(QStringLiteral("ATTACH DATABASE ? AS dz_source"), {source_db_->filePath()});
    attached_ = true;
  }
  const TableDef def = source_db_->tableDef(srcTable);
  Database::Transaction t(tgt);
  if (tgt.tableExists(table))
    tgt.dropTable(table);
  TableDef made = def;
  made.name = table;
  tgt.createTable(made);
  tgt.exec(QStringLiteral("INSERT INTO main.%1 SELECT * FROM dz_source.%2")
               .arg(QuoteIdentifier(table), QuoteIdentifier(srcTable)));
  t.commit();
}

void TableConversion::Folder::convertTable(const QString &table, bool stepPage) {
  const auto src = findSource(table);
  if (stepPage)
    step(src ? src->path : QString());
  else if (src && e_.progress_)
    e_.progress_->ShowCurrentFile(src->path);
  if (!src)
    return; // the target keeps the empty template table
  qint64 counter = sourceCounterFile(table);
  if (src->db) {
    const TableDef def = src->db->tableDef(src->table);
    if (def.autoIncField())
      counter = std::max(counter, src->db->autoIncCounter(src->table));
    if (SameStructure(def, target_db_->tableDef(table))) {
      copyWhole(src->table, table);
    } else {
      Dataset rows(src->db);
      rows.setTableName(src->table);
      rows.setReadOnly(true);
      rows.open();
      // Read in "@I" order, so the made-up rows and the skipped repeats follow the old order.
      for (const IndexDef &ix : def.indexes)
        if (ix.fields.size() == 1 && Same(ix.fields.first(), QStringLiteral("@I")) && !ix.primary)
          rows.setIndexName(ix.name);
      bool started = false;
      copyRows(
          rows,
          [&] {
            started ? rows.next() : rows.first();
            started = true;
            return !rows.eof();
          },
          src->db->scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QuoteIdentifier(src->table))).toInt(),
          table);
      rows.close();
    }
    raiseCounter(table, counter);
    return;
  }
  // An old table: each row read is put into the buffer of an empty table of its structure, which
  // the field rules see as the source row; nothing is stored there.
  if (!staging_) {
    // Made inside the target, so nothing outside it is written; removed when the folder ends.
    stagingDir_ =
        std::make_unique<QTemporaryDir>(QDir(target_).filePath(QStringLiteral(".konwersja-XXXXXX")));
    if (!stagingDir_->isValid())
      throw Error(QStringLiteral("Nie można utworzyć folderu tymczasowego"));
    staging_ = std::make_unique<Database>(stagingDir_->path(), true);
  }
  std::unique_ptr<ParadoxCursor> cursor;
  try {
    cursor = std::make_unique<ParadoxCursor>(src->path);
  } catch (const Error &err) {
    // A locked table that its key does not open is left out; the others go on.
    if (!err.detail().contains(QStringLiteral("zabezpieczona hasłem")))
      throw;
    e_.report_.refusedTables << table + QStringLiteral(": ") + err.detail();
    return;
  }
  TableDef def = cursor->structure();
  if (def.autoIncField())
    counter = std::max(counter, cursor->autoIncCounter());
  def.name = table;
  def.indexes.clear();
  for (FieldDef &f : def.fields) {
    f.required = false;
    if (f.type == FieldType::AutoInc)
      f.type = FieldType::Long; // the buffer takes the old "@I" as it stands
  }
  Database &st = *staging_;
  if (st.tableExists(table))
    st.dropTable(table);
  st.createTable(def);
  {
    Dataset row(&st);
    row.setTableName(table);
    row.open();
    QVariantList values;
    const int n = int(def.fields.size());
    copyRows(
        row,
        [&] {
          row.cancel();
          if (!cursor->next(values))
            return false;
          row.append();
          for (int i = 0; i < n; ++i)
            if (!values[i].isNull())
              row.setEditStorage(row.field(i), ToStorage(def.fields[size_t(i)], values[i]));
          return true;
        },
        cursor->recordCount(), table);
    row.cancel();
    row.close();
  }
  st.dropTable(table);
  raiseCounter(table, counter);
}

void TableConversion::Folder::raiseCounter(const QString &table, qint64 sourceCounter) {
  Database &tgt = *target_db_;
  const TableDef def = tgt.tableDef(table);
  const FieldDef *id = def.findField(QStringLiteral("@I"));
  if (!id)
    return;
  const qint64 greatest = tgt.scalar(QStringLiteral("SELECT MAX(%1) FROM %2")
                                         .arg(QuoteIdentifier(id->name), QuoteIdentifier(def.name)))
                              .toLongLong();
  const qint64 want = std::max(greatest, sourceCounter);
  if (id->type == FieldType::AutoInc) {
    if (want > tgt.autoIncCounter(def.name))
      tgt.setAutoIncCounter(def.name, want);
    return;
  }
  if (id->type != FieldType::Long && id->type != FieldType::Short)
    return;
  // Tables numbered otherwise (the lowest free number) keep no counter file.
  if (const CatalogueTable *cat = FindCatalogueTable(def.name); cat && cat->idSource != IdSource::CounterFile)
    return;
  const QString path = ResolvePathNoCase(target_, CounterFileName(def.name));
  if (want <= 0 || ReadCounterFile(path).value_or(0) >= want)
    return;
  QFile f(path);
  const qint64 value = std::min<qint64>(want, std::numeric_limits<int32_t>::max());
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
      f.write(CounterBytes(static_cast<int32_t>(value))) != 4 || !f.flush())
    throw Error(QStringLiteral("Nie można zapisać pliku ") + QDir::toNativeSeparators(path));
}

QVariant TableConversion::Folder::ensureMaster(const ConversionLink &link, const QString &table,
                                               const QVariant &value) {
  Database &tgt = *target_db_;
  const TableDef master = tgt.tableDef(link.masterTable);
  const FieldDef *key = master.findField(link.masterField);
  if (!key)
    return value;
  if (tgt.scalar(QStringLiteral("SELECT 1 FROM %1 WHERE %2 = ? LIMIT 1")
                     .arg(QuoteIdentifier(master.name), QuoteIdentifier(key->name)),
                 {value})
          .isValid())
    return value;
  const bool numbered = key->type == FieldType::AutoInc;
  QStringList cols, marks;
  QVariantList vals;
  QStringList filled;
  for (const FieldDef &f : master.fields) {
    QVariant v;
    if (&f == key) {
      if (numbered)
        continue;
      v = value;
    } else if (f.required && f.type != FieldType::AutoInc) {
      v = IsTextType(f.type) ? QVariant(nextPlaceholder()) : DefaultByType(f.type);
      if (IsTextType(f.type))
        filled << f.name + QStringLiteral("=") + v.toString();
    } else {
      continue;
    }
    cols << QuoteIdentifier(f.name);
    marks << QStringLiteral("?");
    vals << ToStorage(f, v);
  }
  tgt.exec(cols.isEmpty() ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(QuoteIdentifier(master.name))
                          : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                .arg(QuoteIdentifier(master.name), cols.join(QStringLiteral(", ")),
                                     marks.join(QStringLiteral(", "))),
           vals);
  QVariant result = value;
  if (numbered)
    result = qint64(sqlite3_last_insert_rowid(tgt.handle()));
  e_.report_.addedMasters << QStringLiteral("%1: %2=%3%4 (dla %5)")
                                 .arg(master.name, key->name, result.toString(),
                                      filled.isEmpty()
                                          ? QString()
                                          : QStringLiteral(", ") + filled.join(QStringLiteral(", ")),
                                      table);
  if (result != value)
    e_.report_.replacedValues << QStringLiteral("%1.%2: %3 zamieniono na %4")
                                     .arg(table, link.detailField, value.toString(), result.toString());
  return result;
}

void TableConversion::Folder::copyRows(Dataset &src, const std::function<bool()> &nextRow, int rows,
                                       const QString &table) {
  ArchiveHost &host = e_.host_;
  Database &tgtDb = *target_db_;
  host.ReenableCondMessage(kKeyViolationMessage, CondStorageUser);
  host.BeforeTableConversion();

  Dataset tgt(&tgtDb);
  tgt.setTableName(table);
  tgt.open();
  const TableDef def = tgt.tableDef();
  const int n = int(def.fields.size());

  std::vector<int> map(size_t(n), -1);
  for (int p = 0; p < n; ++p)
    for (int s = 0; s < src.fieldCount(); ++s)
      if (Same(tgt.field(p).name(), src.field(s).name())) {
        map[size_t(p)] = s;
        break;
      }
  std::vector<const ConversionLink *> links;
  for (const ConversionLink &l : e_.links_)
    if (Same(l.detailTable, table) && !Same(l.masterTable, table) && inFolder(l.masterTable))
      links.push_back(&l);

  Field *srcId = src.findField(QStringLiteral("@I"));
  const FieldDef *idDef = def.findField(QStringLiteral("@I"));
  const int idPos = idDef ? def.fieldIndex(idDef->name) : -1;
  const bool autoId = idDef && idDef->type == FieldType::AutoInc;
  // An integer "@I" the source lacks is numbered here, above what the target already gave out.
  const bool ownIds = idDef && !autoId &&
                      (idDef->type == FieldType::Long || idDef->type == FieldType::Short) &&
                      map[size_t(idPos)] < 0;
  qint64 lastOwn = 0;
  if (ownIds)
    lastOwn = std::max(ReadCounterFile(FindPathNoCase(target_, CounterFileName(def.name))).value_or(0),
                       tgtDb
                           .scalar(QStringLiteral("SELECT MAX(%1) FROM %2")
                                       .arg(QuoteIdentifier(idDef->name), QuoteIdentifier(def.name)))
                           .toLongLong());
  const QString upper = UpperCasePL(table);

  QStringList cols, marks;
  for (const FieldDef &f : def.fields) {
    cols << QuoteIdentifier(f.name);
    marks << QStringLiteral("?");
  }
  Statement ins = tgtDb.prepare(
      QStringLiteral("INSERT INTO main.%1 (%2) VALUES (%3)")
          .arg(QuoteIdentifier(def.name), cols.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))));
  QVariantList vals;
  vals.reserve(n);

  // A long table gets its own, second-level run, stepped every 10 rows.
  std::optional<ProgressRun> long_;
  if (rows > kLargeTable)
    long_.emplace(5, (rows - 1) / 10, QStringLiteral("Konwersja danych do aktualnej wersji"), true,
                  QStringLiteral("Konwersja tabeli ") + upper);

  // The first five fields of the source row for the messages, built only when one is shown.
  const auto describe = [&] {
    QString description;
    try {
      int shown = 0;
      for (int s = 0; s < src.fieldCount() && shown < 5; ++s) {
        const QString name = src.field(s).name();
        if (name.contains(QLatin1Char('@')) && name != QLatin1String("@I"))
          continue;
        description += QStringLiteral("\r\n") + name + QStringLiteral(": ") + src.field(s).asString();
        ++shown;
      }
    } catch (const std::exception &) {
      // The description only helps the message.
    }
    return description;
  };
  const auto skip = [&] {
    const QString description = describe();
    host.ShowCondMessage(
        kKeyViolationMessage,
        QStringLiteral("Wystąpił błąd \"Taka pozycja już istnieje\" w trakcie konwersji pliku ") + upper +
            QStringLiteral(" w rekordzie:") + description +
            QStringLiteral("\r\n\r\nRekord ten zostanie pominięty."),
        CondStorageUser, CondWarning);
    QString flat = description;
    flat.replace(QStringLiteral("\r\n"), QStringLiteral("; "));
    e_.report_.skippedRows << upper + QStringLiteral(":") + flat.mid(1);
  };

  Database::Transaction t(tgtDb);
  // A long table fills faster with its plain secondary indexes built once at the end; the unique
  // ones stay, they find the repeated keys.
  std::vector<IndexDef> deferred;
  if (rows > kLargeTable)
    for (const IndexDef &ix : def.indexes)
      if (!ix.primary && !ix.unique && !ix.name.isEmpty()) {
        deferred.push_back(ix);
        tgtDb.dropIndex(def.name, ix.name);
      }
  for (int row = 1; nextRow(); ++row) {
    if (long_ && row % 10 == 0)
      ProgressStep();
    // "@I" is kept exactly: the row is written with it, a repeated one is a repeated key.
    const qint64 id = srcId && !srcId->isNull() ? srcId->value().toLongLong() : -1;
    tgt.append();
    for (int p = 0; p < n; ++p) {
      Field &f = tgt.field(p);
      if (p == idPos && autoId)
        continue;
      if (map[size_t(p)] >= 0) {
        host.ConvertFieldValue(tgt, src, p, map[size_t(p)]);
      } else if (p == idPos && ownIds) {
        f.setValue(++lastOwn);
      } else if (!host.DefaultNewFieldValue(tgt, src, p) && f.required()) {
        if (IsTextType(f.type()))
          f.setString(nextPlaceholder());
        else
          f.setValue(DefaultByType(f.type()));
      }
    }
    for (const ConversionLink *l : links) {
      Field *f = tgt.findField(l->detailField);
      if (!f || IsEmptyReference(f->value()))
        continue;
      const QVariant was = f->value();
      const QVariant now = ensureMaster(*l, table, was);
      if (now != was)
        f->setValue(now);
    }
    try {
      vals.clear();
      for (int p = 0; p < n; ++p) {
        if (p == idPos && autoId) {
          vals << (id > 0 ? QVariant(id) : QVariant());
          continue;
        }
        const Field &f = tgt.field(p);
        const QVariant &v = tgt.editStorage(f);
        // An empty memo or byte field is its type's default, stored as nothing.
        if (v.isNull() && f.required() && f.type() != FieldType::Memo && f.type() != FieldType::FmtMemo &&
            f.type() != FieldType::Bytes)
          throw RequiredFieldError(f.name());
        vals << v;
      }
      ins.reset();
      ins.bindAll(vals);
      ins.step();
    } catch (const KeyViolationError &) {
      tgt.cancel();
      skip();
      continue;
    } catch (const std::exception &err) {
      tgt.cancel();
      throw Error(QStringLiteral("Wystąpił błąd ") + ExceptionText(err) +
                  QStringLiteral(" w trakcie konwersji pliku ") + upper + QStringLiteral(" w rekordzie:") +
                  describe());
    }
    tgt.cancel();
    if (autoId && id > 0 && sqlite3_last_insert_rowid(tgtDb.handle()) != id)
      throw Error(QStringLiteral("Niezgodność identyfikatorów w pliku ") + upper +
                  QStringLiteral(" w rekordzie:") + describe());
  }
  for (const IndexDef &ix : deferred)
    tgtDb.addIndex(def.name, ix);
  t.commit();
  tgt.close();
}

void TableConversion::Folder::recountUseCounts() {
  Database &tgt = *target_db_;
  std::map<QString, QStringList> terms;
  for (const ConversionLink &l : e_.links_) {
    if (!inFolder(l.masterTable) || !inFolder(l.detailTable))
      continue;
    const TableDef m = tgt.tableDef(l.masterTable);
    const TableDef d = tgt.tableDef(l.detailTable);
    if (!m.findField(QStringLiteral("@UC")) || !m.findField(l.masterField) || !d.findField(l.detailField))
      continue;
    terms[m.name] << QStringLiteral("(SELECT COUNT(*) FROM %1 WHERE %1.%2 = %3.%4)")
                         .arg(QuoteIdentifier(d.name), QuoteIdentifier(d.findField(l.detailField)->name),
                              QuoteIdentifier(m.name), QuoteIdentifier(m.findField(l.masterField)->name));
  }
  Database::Transaction t(tgt);
  for (const auto &[master, sum] : terms)
    tgt.exec(QStringLiteral("UPDATE %1 SET %2 = %3")
                 .arg(QuoteIdentifier(master),
                      QuoteIdentifier(tgt.tableDef(master).findField(QStringLiteral("@UC"))->name),
                      sum.join(QStringLiteral(" + "))));
  t.commit();
}

TableConversion::TableConversion(ArchiveHost &host, ConversionProgress *progress)
    : host_(host), progress_(progress) {}

void TableConversion::Run(const QString &templateDir, const QString &sourceDir, const QString &targetDir,
                          bool copyOnly) {
  try {
    Folder folder(*this, templateDir, sourceDir, targetDir, copyOnly);
    folder.run();
  } catch (const std::exception &err) {
    throw Error(QStringLiteral("Błąd konwersji danych:\r\n\r\n") + ExceptionText(err));
  }
}

} // namespace dz
