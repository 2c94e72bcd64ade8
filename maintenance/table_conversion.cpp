#include "maintenance/table_conversion.h"

#include "foundation/cond_messages.h"
#include "foundation/exception_handler.h"
#include "foundation/polish_text.h"
#include "maintenance/archive_host.h"
#include "platform/db_dataset.h"
#include "platform/db_errors.h"
#include "platform/error.h"
#include "platform/paradox_import.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <sqlite3.h>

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
  void convertTable(const QString &table);
  void copyRows(Database &srcDb, const QString &srcTable, const QString &table);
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

  for (const QString &t : alone)
    convertTable(t);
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
  if (def.autoIncField())
    tgt.setAutoIncCounter(table, std::max(source_db_->autoIncCounter(srcTable), tgt.autoIncCounter(table)));
  t.commit();
}

void TableConversion::Folder::convertTable(const QString &table) {
  const auto src = findSource(table);
  step(src ? src->path : QString());
  if (!src)
    return; // the target keeps the empty template table
  if (src->db) {
    if (SameStructure(src->db->tableDef(src->table), target_db_->tableDef(table)))
      copyWhole(src->table, table);
    else
      copyRows(*src->db, src->table, table);
    return;
  }
  // An old table: its rows are staged through the reader, then copied like ours.
  if (!staging_) {
    // Staged inside the target, so nothing outside it is written; removed when the folder ends.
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
    if (!(err.text() + err.detail()).contains(QStringLiteral("zabezpieczona hasłem")))
      throw;
    e_.report_.refusedTables << table + QStringLiteral(": tabela zabezpieczona hasłem");
    return;
  }
  TableDef def = cursor->structure();
  def.name = table;
  def.indexes.clear(); // the old keys are checked by the target's
  for (FieldDef &f : def.fields)
    f.required = false;
  if (def.findField(QStringLiteral("@I"))) {
    IndexDef sort;
    sort.name = QStringLiteral("Isort");
    sort.fields << def.findField(QStringLiteral("@I"))->name;
    def.indexes.push_back(sort);
  }
  Database &st = *staging_;
  {
    Database::Transaction t(st);
    if (st.tableExists(table))
      st.dropTable(table);
    st.createTable(def);
    QStringList cols, marks;
    for (const FieldDef &f : def.fields) {
      cols << QuoteIdentifier(f.name);
      marks << QStringLiteral("?");
    }
    Statement ins = st.prepare(
        QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
            .arg(QuoteIdentifier(table), cols.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))));
    QVariantList row, vals;
    while (cursor->next(row)) {
      vals.clear();
      for (size_t i = 0; i < def.fields.size(); ++i)
        vals << ToStorage(def.fields[i], row[int(i)]);
      ins.reset();
      ins.bindAll(vals);
      ins.step();
    }
    t.commit();
  }
  copyRows(st, table, table);
  st.dropTable(table);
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

void TableConversion::Folder::copyRows(Database &srcDb, const QString &srcTable, const QString &table) {
  ArchiveHost &host = e_.host_;
  Database &tgtDb = *target_db_;
  host.ReenableCondMessage(kKeyViolationMessage, CondStorageUser);
  host.BeforeTableConversion();

  Dataset src(&srcDb);
  src.setTableName(srcTable);
  src.setReadOnly(true);
  Dataset tgt(&tgtDb);
  tgt.setTableName(table);
  src.open();
  for (const IndexDef &ix : src.tableDef().indexes)
    if (ix.fields.size() == 1 && Same(ix.fields.first(), QStringLiteral("@I")) && !ix.primary)
      src.setIndexName(ix.name);
  tgt.open();

  std::vector<int> map(size_t(tgt.fieldCount()), -1);
  for (int p = 0; p < tgt.fieldCount(); ++p)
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
  const FieldDef *autoInc = tgt.tableDef().autoIncField();
  Field *tgtId = autoInc ? tgt.findField(autoInc->name) : nullptr;
  const QString upper = UpperCasePL(table);

  Database::Transaction t(tgtDb);
  for (src.first(); !src.eof(); src.next()) {
    QString description;
    try {
      int shown = 0;
      for (int s = 0; s < src.fieldCount() && shown < 5; ++s) {
        const QString n = src.field(s).name();
        if (n.contains(QLatin1Char('@')) && n != QLatin1String("@I"))
          continue;
        description += QStringLiteral("\r\n") + n + QStringLiteral(": ") + src.field(s).asString();
        ++shown;
      }
    } catch (const std::exception &) {
      // The description only helps the message.
    }
    const auto skip = [&] {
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

    const qint64 id = srcId && !srcId->isNull() ? srcId->value().toLongLong() : -1;
    if (tgtId && id > 0) {
      // "@I" is kept: the counter goes to just below it; a repeated one is a repeated key.
      if (tgtDb
              .scalar(QStringLiteral("SELECT 1 FROM %1 WHERE %2 = ?")
                          .arg(QuoteIdentifier(table), QuoteIdentifier(autoInc->name)),
                      {id})
              .isValid()) {
        skip();
        continue;
      }
      tgtDb.setAutoIncCounter(table, id - 1);
    }
    tgt.append();
    for (int p = 0; p < tgt.fieldCount(); ++p) {
      Field &f = tgt.field(p);
      if (map[size_t(p)] < 0) {
        if (host.DefaultNewFieldValue(tgt, src, p) || !f.required() || f.type() == FieldType::AutoInc)
          continue;
        if (IsTextType(f.type()))
          f.setString(nextPlaceholder());
        else
          f.setValue(DefaultByType(f.type()));
      } else if (f.type() != FieldType::AutoInc) {
        host.ConvertFieldValue(tgt, src, p, map[size_t(p)]);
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
      tgt.post();
    } catch (const KeyViolationError &) {
      tgt.cancel();
      skip();
      continue;
    } catch (const std::exception &err) {
      tgt.cancel();
      throw Error(QStringLiteral("Wystąpił błąd ") + ExceptionText(err) +
                  QStringLiteral(" w trakcie konwersji pliku ") + upper + QStringLiteral(" w rekordzie:") +
                  description);
    }
    if (tgtId && id > 0 && tgtId->value().toLongLong() != id)
      throw Error(QStringLiteral("Niezgodność identyfikatorów w pliku ") + upper +
                  QStringLiteral(" w rekordzie:") + description);
  }
  if (autoInc) {
    // The table goes on above the greatest "@I" the old one gave out.
    qint64 counter = tgtDb.autoIncCounter(table);
    if (srcDb.tableDef(srcTable).autoIncField())
      counter = std::max(counter, srcDb.autoIncCounter(srcTable));
    tgtDb.setAutoIncCounter(table, counter);
  }
  t.commit();
  tgt.close();
  src.close();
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
