// What the database monitor shows: one row per table object of every data module (kept between
// refreshes, as the list keeps its rows), the counters and totals of its status bar, the share of
// the storage's page cache in use, the measured write speed of the database folder and the
// processor's clock; and its commands on a row: close, open and recount.
#pragma once

#include "platform/db_catalog.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace dz {

class Dataset;
class DataModule;

// The list's columns, in order.
enum MonitorColumn {
  ColCaption, // "Nazwa tabeli"
  ColFile,    // "Nazwa pliku"
  ColComponent,
  ColActive, // "A"
  ColDatabase,
  ColRecord, // "Rekord": bytes of one row
  ColCount,  // "Liczba"
  ColKBytes,
  ColFilter,
  ColFiltered, // "F"
  ColRecNo,
  ColId, // "@I"
  ColModule,
  ColTotalRecs,
  ColMaster,
  ColumnCount
};
QStringList MonitorColumnTitles();

struct MonitorRow {
  QString cells[ColumnCount];
  bool zTable = false;
  const QString &operator[](int c) const { return cells[c]; }
  QString &operator[](int c) { return cells[c]; }
};

// The bytes of one row of a stored table: the declared sizes of its fields, with the fixed width of
// each type that declares none (our storage keeps no fixed record).
int RecordSize(const TableDef &def);
// A data module's name in the monitor ("DM", "KDM", "PrzDM", "RDM", "dtmWaluty").
QString ModuleName(const DataModule &module);

class TableMonitor {
public:
  // The data modules watched (DataModules() unless a test gives its own).
  std::function<std::vector<DataModule *>()> Modules;

  // A ZTable's "_OutTableName" while open, its file name while closed; a plain table's component name.
  static QString ListName(Dataset &ds);

  // Counts, updates or adds every object's row, totals, and the status texts 1 to 4.
  void RefreshTables();
  const std::vector<MonitorRow> &Rows() const { return rows_; }
  int TableCount = 0;
  int OpenCount = 0;
  qint64 TotalKBytes = 0;
  // Panels 1 to 4 of the status bar.
  QStringList StatusTexts() const;

  // The commands of the pop-up menu on the row's caption. Closing refuses (raises dz::Error with the
  // reason) while any matching object inserts or edits a record, and then closes none.
  void CloseTables(const QString &caption);
  void OpenTables(const QString &caption);
  // "TotalRecs" of the row counted again (errors ignored).
  void RecountRow(int row);

private:
  MonitorRow *FindRow(Dataset &ds, bool zTable, const QString &listName, const QString &module);
  void FillRow(MonitorRow &row, Dataset &ds, bool zTable, bool added);
  std::vector<Dataset *> Matching(const QString &caption);

  std::vector<MonitorRow> rows_;
  int bufferPercent_ = 0;
};

// Panel 5: the 1 MiB test file <mainDir>/check.bin written, flushed to the file system, timed by the
// clock (milliseconds) and deleted. A folder that cannot be written raises dz::Error.
QString MeasureLanSpeed(const QString &mainDir, const std::function<qint64()> &clockMs);
// "Szybkość LAN: " + 8 / (ms / 1000) with two decimals + " Mbps"; 10 ms or less counts as 10.
QString LanSpeedText(qint64 milliseconds);
// Panel 6: "CPU: " + the clock in GHz with two decimals + " GHz", from the "cpu MHz" of a cpuinfo
// file or else the maximum of a cpufreq file (kHz); 0 without either.
QString CpuSpeedText(const QString &cpuinfoPath, const QString &cpufreqPath);

} // namespace dz
