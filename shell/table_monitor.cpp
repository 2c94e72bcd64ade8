/*
 * Keeps a table of the datasets held by the data modules, and measures folder write speed and
 * processor clock for display. RefreshTables walks the modules, finds or adds a row for each
 * dataset, lets FillRow write the cells, then derives the totals that StatusTexts prints. Cells
 * are text and also serve as storage: later steps parse sizes and counts back out of them, and an
 * empty cell means unknown or off. Rows stay between refreshes, so a closed table keeps its last
 * figures. CloseTables and OpenTables act on the datasets themselves and leave the rows to the
 * next refresh.
 */
#include "shell/table_monitor.h"

#include "data/data_module.h"
#include "foundation/folder_databases.h"
#include "foundation/messages.h"
#include "foundation/paths.h"
#include "foundation/polish_text.h"
#include "foundation/ztable.h"
#include "platform/db_cache_use.h"
#include "platform/db_database.h"
#include "platform/error.h"

#include <QDir>
#include <QFile>
#include <QSet>

#include <cmath>
#include <cxxabi.h>
#include <memory>
#include <optional>
#include <typeinfo>
#include <unistd.h>

namespace dz {

namespace {

// Gives nullopt when the table does not resolve, which callers must keep apart from a count of 0.
// Identifiers cannot be bound as SQL parameters, hence the quoting. The two-argument arg() fills
// both places in one pass, so a "%2" inside a schema name is not replaced.
std::optional<qint64> CountRows(Database &db, const QString &table) {
  const auto ref = db.resolveTable(table);
  if (!ref)
    return std::nullopt;
  return db
      .scalar(QStringLiteral("SELECT COUNT(*) FROM %1.%2")
                  .arg(QuoteIdentifier(ref->schema), QuoteIdentifier(ref->name)))
      .toLongLong();
}

bool IsEditing(const Dataset &ds) {
  return ds.state() == DatasetState::Edit || ds.state() == DatasetState::Insert;
}

// The empty string for "off" is relied on elsewhere: RefreshTables takes an empty ColActive to
// mean closed.
QString X(bool on) {
  return on ? QStringLiteral("X") : QString();
}

} // namespace

QStringList MonitorColumnTitles() {
  return {QStringLiteral("Nazwa tabeli"),
          QStringLiteral("Nazwa pliku"),
          QStringLiteral("Nazwa komponentu"),
          QStringLiteral("A"),
          QStringLiteral("Baza danych"),
          QStringLiteral("Rekord"),
          QStringLiteral("Liczba"),
          QStringLiteral("kBytes"),
          QStringLiteral("Filtr"),
          QStringLiteral("F"),
          QStringLiteral("RecNo"),
          QStringLiteral("@I"),
          QStringLiteral("Modul danych"),
          QStringLiteral("TotalRecs"),
          QStringLiteral("Master")};
}

// Adds up the bytes per field type: an Alpha of 30, a Long and a Money give 30 + 4 + 8 = 42. There
// is no default branch, so a field type added later counts as 0 until it gets a case.
int RecordSize(const TableDef &def) {
  int size = 0;
  for (const FieldDef &f : def.fields) {
    switch (f.type) {
    case FieldType::Alpha:
    case FieldType::Bytes:
      size += f.size;
      break;
    case FieldType::Short:
      size += 2;
      break;
    case FieldType::Long:
    case FieldType::AutoInc:
    case FieldType::Date:
    case FieldType::Time:
      size += 4;
      break;
    case FieldType::Logical:
      size += 1;
      break;
    case FieldType::Number:
    case FieldType::Money:
    case FieldType::Timestamp:
      size += 8;
      break;
    case FieldType::Memo:
    case FieldType::FmtMemo:
    case FieldType::Graphic:
    case FieldType::Blob:
      // The part kept in the row and its reference to the rest.
      size += f.size + 10;
      break;
    }
  }
  return size;
}

QString ModuleName(const DataModule &module) {
  const char *mangled = typeid(module).name();
  int status = 0;
  // __cxa_demangle returns memory from malloc, so it must be released with free and not delete. If
  // it fails, the mangled name is used instead.
  std::unique_ptr<char, void (*)(void *)> demangled(abi::__cxa_demangle(mangled, nullptr, nullptr, &status),
                                                    std::free);
  QString name = QString::fromLatin1(status == 0 && demangled ? demangled.get() : mangled);
  // Drops the namespace: "dz::TDM" becomes "TDM". With no colon lastIndexOf gives -1, and mid(0)
  // keeps the whole name.
  name = name.mid(name.lastIndexOf(QLatin1Char(':')) + 1);
  // The class is the module's name with the type letter before it (TDM: DM, TdtmWaluty: dtmWaluty).
  if (name.size() > 1 && name.startsWith(QLatin1Char('T')))
    name.remove(0, 1);
  return name;
}

QString TableMonitor::ListName(Dataset &ds) {
  if (auto *z = dynamic_cast<ZTable *>(&ds))
    return z->isOpen() ? z->OutTableName() : z->tableName();
  return ds.name();
}

// A plain dataset is recognised by its list name alone. A ZTable must also match in component and
// module, because several of them can stand on the same table. The pointer refers into rows_, so
// use it before another row is added.
MonitorRow *TableMonitor::FindRow(Dataset &ds, bool zTable, const QString &listName, const QString &module) {
  for (MonitorRow &row : rows_) {
    if (row[ColCaption] != listName)
      continue;
    if (!zTable || (row[ColComponent] == ds.name() && row[ColModule] == module))
      return &row;
  }
  return nullptr;
}

// The identity cells are written only for a new row, and the caller adds the module name
// afterwards. The other cells are refreshed for an open dataset, while a closed one gets just its
// activity and size cells updated.
void TableMonitor::FillRow(MonitorRow &row, Dataset &ds, bool zTable, bool added) {
  const bool open = ds.isOpen();
  if (added) {
    row.zTable = zTable;
    row[ColCaption] = ListName(ds);
    row[ColFile] = ds.tableName();
    row[ColComponent] = ds.name();
  }
  row[ColActive] = X(open);
  if (!open) {
    // A closed ZTable starts with 0, since its record size is taken from the stored table once it
    // is open.
    if (added)
      row[ColRecord] = QString::number(zTable ? 0 : RecordSize(ds.tableDef()));
    row[ColKBytes] = QStringLiteral("0");
    return;
  }
  Database *db = ds.database();
  // Besides being shown, this folder is what RecountRow uses to reach the database and part of the
  // key by which RefreshTables spots duplicates.
  row[ColDatabase] = db != nullptr ? QDir::toNativeSeparators(db->folder()) : QString();
  const qint64 count = ds.recordCount();
  qint64 recordSize = 0;
  qint64 sizeCount = count;
  if (zTable) {
    // The stored table as it is now; its count through the folder's own connection.
    int fileSize = 0;
    qint64 fileCount = 0;
    if (db != nullptr) {
      const TableDef stored = db->tableDef(ds.tableName());
      fileSize = RecordSize(stored);
      fileCount = CountRows(*db, ds.tableName()).value_or(0);
      const int own = RecordSize(ds.tableDef());
      // The stored definition and the object's own one disagree in record size. The message shows
      // the stored size first, as in "42 - 38", and comes up at each refresh while the table is
      // open.
      if (own != fileSize)
        InfoMsg(QString::number(fileSize) + QStringLiteral(" - ") + QString::number(own));
    }
    recordSize = fileSize;
    sizeCount = fileCount;
    row[ColRecord] = QString::number(fileSize);
    row[ColTotalRecs] = QString::number(fileCount);
  } else {
    if (added)
      row[ColRecord] = QString::number(RecordSize(ds.tableDef()));
    // Reads back the size written when the row was added, so a plain dataset's definition is
    // measured only once.
    recordSize = row[ColRecord].toLongLong();
  }
  row[ColCount] = QString::number(count);
  // Whole kilobytes, rounded down: 1000 records of 42 bytes give 41, and anything below 1024 bytes
  // shows 0.
  row[ColKBytes] = QString::number(recordSize * sizeCount / 1024);
  row[ColFilter] = ds.filter();
  row[ColFiltered] = X(ds.filtered());
  row[ColRecNo] = QString::number(ds.recNo());
  if (Field *id = ds.findField(QStringLiteral("@I")); id != nullptr && !ds.isEmpty())
    row[ColId] = id->asString();
  if (zTable && ds.masterSource() != nullptr)
    row[ColMaster] = ds.masterSource()->name();
}

// Counters start from zero, but rows are only updated or added, never removed. The row total is
// computed after the walk because it needs the cells of all rows.
void TableMonitor::RefreshTables() {
  TableCount = 0;
  OpenCount = 0;
  QSet<Database *> connections;
  // A Modules callback, when set, replaces the global list; Matching makes the same choice, so
  // both see the same datasets.
  const std::vector<DataModule *> modules = Modules ? Modules() : DataModules();
  for (DataModule *module : modules) {
    const QString moduleName = ModuleName(*module);
    for (Dataset *ds : module->Components()) {
      const bool zTable = dynamic_cast<ZTable *>(ds) != nullptr;
      ++TableCount;
      if (ds->isOpen())
        ++OpenCount;
      if (ds->database() != nullptr)
        connections.insert(ds->database());
      const QString listName = ListName(*ds);
      MonitorRow *row = FindRow(*ds, zTable, listName, moduleName);
      // Must be settled before row is pointed at the new element, since FillRow and the module
      // cell depend on it.
      const bool added = row == nullptr;
      if (added) {
        rows_.emplace_back();
        row = &rows_.back();
      }
      FillRow(*row, *ds, zTable, added);
      if (added)
        (*row)[ColModule] = moduleName;
      // A closed table's rows are counted too, as long as its folder is known.
      if (zTable && !ds->isOpen() && ds->database() != nullptr) {
        // A count that fails leaves the old figure in place, so one unreachable folder does not
        // end the whole refresh.
        try {
          if (const auto n = CountRows(*ds->database(), ds->tableName()))
            (*row)[ColTotalRecs] = QString::number(*n);
        } catch (const std::exception &) {
        }
      }
    }
  }

  // Two objects on one file take its space once.
  QSet<QString> seen;
  TotalKBytes = 0;
  for (const MonitorRow &row : rows_) {
    if (row[ColFile].isEmpty() || row[ColActive].isEmpty())
      continue;
    // Folder and file are compared in upper case, Polish letters included, so spellings differing
    // only in case count as one file.
    const QString key = UpperCasePL(row[ColDatabase]) + QLatin1Char('|') + UpperCasePL(row[ColFile]);
    if (seen.contains(key))
      continue;
    seen.insert(key);
    // An empty cell does not parse, so a row without a known total adds nothing. Each table is
    // rounded down on its own: two of 1000 bytes add 0, not 1.
    bool okSize = false;
    bool okCount = false;
    const qint64 size = row[ColRecord].toLongLong(&okSize);
    const qint64 count = row[ColTotalRecs].toLongLong(&okCount);
    if (okSize && okCount)
      TotalKBytes += size * count / 1024;
  }

  // Sums over distinct connections before taking the percentage: 30 of 100 and 10 of 300 give 40
  // of 400, or 10 %, not an average of the two shares. A zero limit gives 0 instead of a division
  // by zero.
  CacheUse use;
  for (Database *db : connections) {
    const CacheUse one = PageCacheUse(*db);
    use.usedBytes += one.usedBytes;
    use.limitBytes += one.limitBytes;
  }
  bufferPercent_ =
      use.limitBytes > 0 ? int(std::lround(double(use.usedBytes) * 100 / double(use.limitBytes))) : 0;
}

QStringList TableMonitor::StatusTexts() const {
  return {QStringLiteral("Liczba tabel: ") + QString::number(TableCount),
          QStringLiteral("Liczba tabel otwartych: ") + QString::number(OpenCount),
          QStringLiteral("Otwarte tabele zajmują: ") + QString::number(TotalKBytes) + QStringLiteral(" kB"),
          QStringLiteral("Bufor bazy danych: ") + QString::number(bufferPercent_) + QStringLiteral(" %")};
}

// Accepts the list name or the component name, so one caption can bring back several datasets from
// different modules.
std::vector<Dataset *> TableMonitor::Matching(const QString &caption) {
  std::vector<Dataset *> found;
  const std::vector<DataModule *> modules = Modules ? Modules() : DataModules();
  for (DataModule *module : modules)
    for (Dataset *ds : module->Components())
      if (ListName(*ds) == caption || ds->name() == caption)
        found.push_back(ds);
  return found;
}

// Two passes on purpose: every match is checked before the first is closed, so a refusal leaves
// them all open.
void TableMonitor::CloseTables(const QString &caption) {
  const std::vector<Dataset *> found = Matching(caption);
  // Closing would cancel a window's unsaved record.
  for (Dataset *ds : found)
    if (ds->isOpen() && IsEditing(*ds))
      throw Error(
          QStringLiteral("Tabela ") + caption +
          QStringLiteral(" nie zostanie zamknięta, ponieważ jej rekord jest właśnie dopisywany lub "
                         "poprawiany.\r\rZatwierdź lub anuluj zmiany w oknie, które jej używa, i spróbuj "
                         "ponownie."));
  for (Dataset *ds : found)
    if (ds->isOpen())
      ds->close();
}

// Opens one after another; if open() throws, the tables opened before it stay open.
void TableMonitor::OpenTables(const QString &caption) {
  for (Dataset *ds : Matching(caption))
    if (!ds->isOpen())
      ds->open();
}

// Goes by the folder and file in the row, not by a dataset. An index out of range or a row without
// a folder is ignored, and a failed count keeps the old figure. TotalKBytes is not updated until
// the next refresh.
void TableMonitor::RecountRow(int index) {
  if (index < 0 || index >= int(rows_.size()))
    return;
  MonitorRow &row = rows_[size_t(index)];
  if (row[ColDatabase].isEmpty() || row[ColFile].isEmpty())
    return;
  try {
    if (const auto n = CountRows(FolderDatabase(row[ColDatabase]), row[ColFile]))
      row[ColTotalRecs] = QString::number(*n);
  } catch (const std::exception &) {
  }
}

// ------------------------------------------------------------------------ speed of the folder, processor

QString LanSpeedText(qint64 milliseconds) {
  // The 8.0 stands for the megabyte MeasureLanSpeed writes, taken as 8 megabits: 250 ms gives
  // 32.00 Mbps. Times under 10 ms count as 10, which avoids dividing by zero and caps the result
  // at 800.00.
  const double seconds = double(std::max<qint64>(milliseconds, 10)) / 1000.0;
  return QStringLiteral("Szybkość LAN: ") + QString::number(8.0 / seconds, 'f', 2) + QStringLiteral(" Mbps");
}

QString MeasureLanSpeed(const QString &mainDir, const std::function<qint64()> &clockMs) {
  const QString path = JoinPath(mainDir, QStringLiteral("check.bin"));
  QFile::remove(path);
  QFile file(path);
  // Takes the error text before close(), which can clear it, and removes the partial file. It
  // returns the Error so that each failing step can throw it.
  auto fail = [&] {
    const QString reason = file.errorString();
    file.close();
    QFile::remove(path);
    return Error(QStringLiteral("Błąd zapisu pliku ") + NativePath(path), reason);
  };
  if (!file.open(QIODevice::WriteOnly))
    throw fail();
  // 16 blocks of 65536 bytes make 1048576. Changing either number means changing the 8.0 in
  // LanSpeedText as well.
  const QByteArray block(65536, '\1');
  const qint64 start = clockMs();
  for (int i = 0; i < 16; ++i)
    if (file.write(block) != block.size())
      throw fail();
  // Flushed to the file system before the clock stops, or the figure measures memory.
  if (!file.flush() || ::fsync(file.handle()) != 0)
    throw fail();
  // Read before closing and removing the file, so the clean-up is not timed.
  const qint64 elapsed = clockMs() - start;
  file.close();
  QFile::remove(path);
  return LanSpeedText(elapsed);
}

// Takes the first usable "cpu MHz" line, so on a machine with several cores the figure is that of
// the first one listed. If neither file gives a positive number the text shows 0.00 GHz.
QString CpuSpeedText(const QString &cpuinfoPath, const QString &cpufreqPath) {
  double ghz = 0;
  QFile cpuinfo(cpuinfoPath);
  if (cpuinfo.open(QIODevice::ReadOnly)) {
    for (const QByteArray &line : cpuinfo.readAll().split('\n')) {
      const int colon = line.indexOf(':');
      if (colon < 0 || line.left(colon).trimmed() != "cpu MHz")
        continue;
      bool ok = false;
      const double mhz = line.mid(colon + 1).trimmed().toDouble(&ok);
      if (ok && mhz > 0) {
        ghz = mhz / 1000.0;
        break;
      }
    }
  }
  // The fallback file holds a bare number in kHz, hence the other divisor: 3400000 gives 3.40.
  if (ghz <= 0) {
    QFile cpufreq(cpufreqPath);
    if (cpufreq.open(QIODevice::ReadOnly)) {
      bool ok = false;
      const double khz = cpufreq.readAll().trimmed().toDouble(&ok);
      if (ok && khz > 0)
        ghz = khz / 1e6;
    }
  }
  return QStringLiteral("CPU: ") + QString::number(ghz, 'f', 2) + QStringLiteral(" GHz");
}

} // namespace dz
