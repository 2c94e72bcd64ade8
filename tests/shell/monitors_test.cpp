// The memory and database monitors: the memory rows from a fixture /proc/meminfo, the table rows and
// totals over a test database (two objects on one file counted once), the information box of a
// table changed under an open object, close, open and recount of a row and the refusal for a table
// being edited, the LAN formula with an injected clock, the processor, "Drukuj" into a PDF, and the
// timers running only while the windows are shown.
#include "data/data_module.h"
#include "data/database_folder.h"
#include "foundation/folder_databases.h"
#include "foundation/progvars.h"
#include "foundation/ztable.h"
#include "platform/db_database.h"
#include "platform/error.h"
#include "shell/memory_status.h"
#include "shell/table_monitor.h"
#include "shell/ui/memory_window.h"
#include "shell/ui/table_monitor_window.h"
#include "support/scripted_user.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPrinter>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace dz;

namespace {

void WriteText(const QString &path, const QByteArray &text) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(text);
}

const QByteArray kMemInfo = "MemTotal:       16384000 kB\n"
                            "MemFree:          100000 kB\n"
                            "MemAvailable:    4096000 kB\n"
                            "SwapTotal:       2048000 kB\n"
                            "SwapFree:        1024000 kB\n"
                            "CommitLimit:    10240000 kB\n"
                            "Committed_AS:   12000000 kB\n";

TEST(MemoryMonitor, RowsFromTheKernelsFigures) {
  QTemporaryDir dir;
  const QString path = dir.filePath("meminfo");
  WriteText(path, kMemInfo);
  const MemoryStatus status = ReadMemoryStatus(path);
  const auto rows = MemoryRows(status);
  const std::pair<const char *, qint64> expected[] = {
      {"Całkowita pamięć fizyczna (kB)", 16384000},
      {"Wolna pamięć fizyczna (kB)", 4096000},
      {"Całkowita pamięć stronicowana (kB)", 2048000},
      {"Wolna pamięć stronicowana (kB)", 1024000},
      {"Całkowita pamięć wirtualna (kB)", 10240000},
      {"Wolna pamięć wirtualna (kB)", 0}, // more committed than the limit
      {"Wolna pamięć (%)", 25},
  };
  for (const auto &entry : expected) {
    // Plain names: clang 14 cannot capture a structured binding in a lambda.
    const auto &label = entry.first;
    const auto &value = entry.second;
    const auto row = std::find_if(rows.begin(), rows.end(),
                                  [&](const MemoryRow &r) { return r.label == QString::fromUtf8(label); });
    ASSERT_NE(row, rows.end()) << label;
    EXPECT_EQ(row->value, value) << label;
  }
  EXPECT_EQ(rows[6].label, "Pamięc przydzielona dla programu (kB)");
  // A sanitizer's allocator replaces the C library's, whose figures then stay 0 (clang 14 marks
  // the sanitizer only through __has_feature).
  bool sanitized = false;
#ifdef __SANITIZE_ADDRESS__
  sanitized = true;
#endif
#ifdef __has_feature
#if __has_feature(address_sanitizer)
  sanitized = true;
#endif
#endif
  if (!sanitized) {
    EXPECT_GT(rows[6].value, 0);
    EXPECT_GT(rows[7].value, 0);
  }
  EXPECT_GE(rows[6].value, rows[7].value);

  // A file that cannot be read gives zeros, not a division by zero.
  const auto none = MemoryRows(ReadMemoryStatus(dir.filePath("brak")));
  EXPECT_EQ(none[0].value, 0);
  EXPECT_EQ(none[8].value, 0);
}

TEST(MemoryMonitor, TheWindowRunsTheTimerOnlyWhileShown) {
  QTemporaryDir dir;
  WriteText(dir.filePath("meminfo"), kMemInfo);
  MemoryStatus status = ReadMemoryStatus(dir.filePath("meminfo"));
  QTimer timer;
  timer.setInterval(1000);
  TfrmMemory w(status, &timer);
  EXPECT_EQ(w.windowTitle(), "Monitor pamięci");
  EXPECT_TRUE(w.windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_FALSE(timer.isActive());
  w.show();
  EXPECT_TRUE(timer.isActive());
  EXPECT_EQ(w.Values[0]->text(), "16384000");
  EXPECT_EQ(w.Values[8]->text(), "25");
  EXPECT_EQ(w.FreeBar->value(), 25);
  status.availableBytes = status.totalBytes / 2;
  w.ShowMemory();
  EXPECT_EQ(w.Values[8]->text(), "50");
  w.OKBtn->click();
  EXPECT_FALSE(w.isVisible());
  EXPECT_FALSE(timer.isActive());
}

// A data module of the test: two table objects on one file, a third on another, and a plain table.
class TTestowy : public DataModule {
public:
  explicit TTestowy(Database &db) : First(&db), Second(&db), Other(&db), Plain(&db) {
    First.setName("FirstT");
    First.setTableName("Test.DB");
    First.SetOutTableName("Testowa");
    Second.setName("SecondT");
    Second.setTableName("Test.DB");
    Second.SetOutTableName("Druga");
    Other.setName("OtherT");
    Other.setTableName("Inny.DB");
    Plain.setName("PlainT");
    Plain.setTableName("Test.DB");
    for (Dataset *ds : std::initializer_list<Dataset *>{&First, &Second, &Other, &Plain})
      AddComponent(*ds);
  }
  ZTable First, Second, Other;
  Dataset Plain;
};

class TableMonitorTest : public ::testing::Test {
protected:
  void SetUp() override {
    ResetProgramVars();
    Vars().MainDir = root.path();
    QDir(root.path()).mkdir("BIN");
    { Database created(root.filePath("BIN")); }
    db = &FolderDatabase(root.filePath("BIN"));
    TableDef t;
    t.name = "Test.DB";
    t.fields = {{"@I", FieldType::Long, 0, false}, {"Nazwa", FieldType::Alpha, 40, false}};
    t.indexes = {{QString(), {"@I"}, true, false, false, true}};
    db->createTable(t);
    t.name = "Inny.DB";
    db->createTable(t);
    Database::Transaction tr(*db);
    for (int i = 1; i <= 1000; ++i)
      db->exec("INSERT INTO \"Test.DB\" (\"@I\", \"Nazwa\") VALUES (?, ?)",
               {i, QStringLiteral("Wiersz %1").arg(i)});
    db->exec("INSERT INTO \"Inny.DB\" (\"@I\", \"Nazwa\") VALUES (1, 'a')");
    tr.commit();
    module = std::make_unique<TTestowy>(*db);
    monitor.Modules = [this] { return std::vector<DataModule *>{module.get()}; };
  }
  void TearDown() override {
    module.reset();
    CloseFolderDatabases();
    ResetProgramVars();
  }
  const MonitorRow *Row(const QString &caption, const QString &component = {}) const {
    for (const MonitorRow &r : monitor.Rows())
      if (r[ColCaption] == caption && (component.isEmpty() || r[ColComponent] == component))
        return &r;
    return nullptr;
  }

  QTemporaryDir root;
  Database *db = nullptr;
  std::unique_ptr<TTestowy> module;
  TableMonitor monitor;
};

TEST_F(TableMonitorTest, RowsAndTotalsWithTwoObjectsOnOneFileCountedOnce) {
  module->First.open();
  module->First.setFilter("[@I] > 990");
  module->First.setFiltered(true);
  module->First.last();
  module->Second.open();
  module->Plain.open();
  monitor.RefreshTables();

  EXPECT_EQ(monitor.TableCount, 4);
  EXPECT_EQ(monitor.OpenCount, 3);
  ASSERT_EQ(monitor.Rows().size(), 4u);
  const MonitorRow *first = Row("TESTOWA");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ((*first)[ColFile], "Test.DB");
  EXPECT_EQ((*first)[ColComponent], "FirstT");
  EXPECT_EQ((*first)[ColActive], "X");
  EXPECT_EQ(QDir::fromNativeSeparators((*first)[ColDatabase]), QDir::fromNativeSeparators(db->folder()));
  EXPECT_EQ((*first)[ColRecord], "44"); // 4 for "@I", 40 for "Nazwa"
  EXPECT_EQ((*first)[ColCount], "10");  // the object's filtered view
  EXPECT_EQ((*first)[ColKBytes], "42"); // the file's 1000 rows × 44 bytes
  EXPECT_EQ((*first)[ColFilter], "[@I] > 990");
  EXPECT_EQ((*first)[ColFiltered], "X");
  EXPECT_EQ((*first)[ColRecNo], "10");
  EXPECT_EQ((*first)[ColId], "1000");
  EXPECT_EQ((*first)[ColModule], "Testowy");
  EXPECT_EQ((*first)[ColTotalRecs], "1000");
  const MonitorRow *plain = Row("PlainT");
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ((*plain)[ColRecord], "44");
  EXPECT_EQ((*plain)[ColCount], "1000");
  EXPECT_EQ((*plain)[ColTotalRecs], QString()); // plain tables are not recounted
  const MonitorRow *other = Row("Inny.DB");     // closed: listed under its file name
  ASSERT_NE(other, nullptr);
  EXPECT_EQ((*other)[ColActive], QString());
  EXPECT_EQ((*other)[ColKBytes], "0");
  EXPECT_EQ((*other)[ColTotalRecs], "1");

  // "TESTOWA" and "DRUGA" lie on one file: 42 kB once; the closed file counts nothing.
  EXPECT_EQ(monitor.TotalKBytes, 42);
  const QStringList status = monitor.StatusTexts();
  EXPECT_EQ(status[0], "Liczba tabel: 4");
  EXPECT_EQ(status[1], "Liczba tabel otwartych: 3");
  EXPECT_EQ(status[2], "Otwarte tabele zajmują: 42 kB");
  EXPECT_TRUE(status[3].startsWith("Bufor bazy danych: ")) << status[3].toStdString();
  EXPECT_TRUE(status[3].endsWith(" %"));

  // A refresh updates the rows it has; a table that closed gets a row of its own, the old one stays.
  module->Second.close();
  monitor.RefreshTables();
  EXPECT_EQ(monitor.Rows().size(), 5u);
  EXPECT_EQ((*Row("DRUGA"))[ColActive], "X");
  EXPECT_EQ((*Row("Test.DB", "SecondT"))[ColActive], QString());
}

TEST_F(TableMonitorTest, AFieldAddedUnderAnOpenObjectIsShown) {
  module->First.open();
  db->addField("Test.DB", FieldDef{"Kod", FieldType::Alpha, 6, false});
  ScriptedUser user;
  monitor.RefreshTables();
  ASSERT_EQ(user.texts().size(), 1);
  EXPECT_EQ(user.texts()[0], "50 - 44");
  EXPECT_EQ((*Row("TESTOWA"))[ColRecord], "50");
}

TEST_F(TableMonitorTest, CloseOpenAndRecountARow) {
  module->First.open();
  module->Second.open();
  monitor.RefreshTables();

  // A record being edited is not lost by a close.
  module->First.edit();
  try {
    monitor.CloseTables("TESTOWA");
    ADD_FAILURE() << "closed while editing";
  } catch (const Error &e) {
    EXPECT_TRUE(e.text().contains("TESTOWA")) << e.text().toStdString();
  }
  EXPECT_TRUE(module->First.isOpen());
  EXPECT_EQ(module->First.state(), DatasetState::Edit);
  module->First.cancel();

  // By its caption or its component name; the other object on the same file stays open.
  monitor.CloseTables("TESTOWA");
  EXPECT_FALSE(module->First.isOpen());
  EXPECT_TRUE(module->Second.isOpen());
  monitor.CloseTables("SecondT");
  EXPECT_FALSE(module->Second.isOpen());
  monitor.OpenTables("Test.DB"); // the file name is what a closed table object is listed under
  EXPECT_TRUE(module->First.isOpen());
  EXPECT_TRUE(module->Second.isOpen());

  // "Odśwież" counts the row's file through its folder's connection.
  const auto index = std::find_if(monitor.Rows().begin(), monitor.Rows().end(),
                                  [](const MonitorRow &r) { return r[ColCaption] == "TESTOWA"; }) -
                     monitor.Rows().begin();
  db->exec("DELETE FROM \"Test.DB\" WHERE \"@I\" > 500");
  monitor.RecountRow(int(index));
  EXPECT_EQ(monitor.Rows()[size_t(index)][ColTotalRecs], "500");
  monitor.RecountRow(-1); // no row: nothing
}

TEST(TableMonitorSpeed, LanFormulaWithAnInjectedClock) {
  QTemporaryDir dir;
  for (auto [delay, text] : {std::pair<qint64, const char *>{0, "800.00"},
                          {5, "800.00"},
                          {10, "800.00"},
                          {100, "80.00"},
                          {1000, "8.00"},
                          {3000, "2.67"}}) {
    const qint64 ms = delay; // clang 14 cannot capture a structured binding in a lambda
    qint64 now = 1000;
    bool started = false;
    const QString shown = MeasureLanSpeed(dir.path(), [&] {
      if (started)
        return now + ms;
      started = true;
      // The file is open and empty when the clock starts.
      EXPECT_EQ(QFileInfo(dir.filePath("check.bin")).size(), 0);
      return now;
    });
    EXPECT_EQ(shown, QStringLiteral("Szybkość LAN: %1 Mbps").arg(QString::fromLatin1(text))) << ms;
  }
  EXPECT_FALSE(QFileInfo::exists(dir.filePath("check.bin")));
  EXPECT_THROW(MeasureLanSpeed(dir.filePath("brak/folderu"), [] { return qint64(0); }), Error);
}

TEST(TableMonitorSpeed, ProcessorClock) {
  QTemporaryDir dir;
  WriteText(dir.filePath("cpuinfo"), "processor\t: 0\nmodel name\t: X\ncpu MHz\t\t: 2394.456\n");
  WriteText(dir.filePath("max_freq"), "3600000\n");
  EXPECT_EQ(CpuSpeedText(dir.filePath("cpuinfo"), dir.filePath("max_freq")), "CPU: 2.39 GHz");
  WriteText(dir.filePath("nompz"), "processor\t: 0\nBogoMIPS\t: 50.00\n");
  EXPECT_EQ(CpuSpeedText(dir.filePath("nompz"), dir.filePath("max_freq")), "CPU: 3.60 GHz");
  EXPECT_EQ(CpuSpeedText(dir.filePath("brak"), dir.filePath("brak2")), "CPU: 0.00 GHz");
}

class TableMonitorWindowTest : public TableMonitorTest {
protected:
  void Prepare(TfrmTblMon &w) {
    w.Monitor.Modules = monitor.Modules;
    w.SpeedTestFolder = root.path();
    w.CpuInfoFile = root.filePath("cpuinfo");
    WriteText(w.CpuInfoFile, "cpu MHz : 1500.0\n");
  }
  static void Select(TfrmTblMon &w, const QString &caption) {
    w.TblList->clearSelection();
    for (int i = 0; i < w.TblList->topLevelItemCount(); ++i)
      if (w.TblList->topLevelItem(i)->text(ColCaption) == caption)
        w.TblList->topLevelItem(i)->setSelected(true);
  }
};

TEST_F(TableMonitorWindowTest, ShownRefreshedAndCommandsOnTheSelectedRow) {
  module->First.open();
  TfrmTblMon w;
  Prepare(w);
  EXPECT_EQ(w.windowTitle(), "Monitor bazy danych");
  EXPECT_FALSE(w.Timer->isActive());
  w.show();
  EXPECT_TRUE(w.Timer->isActive());
  EXPECT_EQ(w.Timer->interval(), 5000);
  EXPECT_EQ(w.TblList->topLevelItemCount(), 4);
  EXPECT_EQ(w.TblList->headerItem()->text(ColTotalRecs), "TotalRecs");
  EXPECT_EQ(w.Panels[0]->text(), "Liczba tabel: 4");
  EXPECT_EQ(w.Panels[1]->text(), "Liczba tabel otwartych: 1");
  EXPECT_TRUE(w.Panels[4]->text().startsWith("Szybkość LAN: "));
  EXPECT_EQ(w.Panels[5]->text(), "CPU: 1.50 GHz");
  // Sorted by caption.
  EXPECT_EQ(w.TblList->topLevelItem(0)->text(ColCaption), "Inny.DB");

  // Without a selection the commands do nothing.
  w.Zamknijtabel1Click();
  EXPECT_TRUE(module->First.isOpen());
  Select(w, "TESTOWA");
  module->First.edit();
  ScriptedUser user;
  w.Zamknijtabel1->trigger();
  ASSERT_EQ(user.texts().size(), 1);
  EXPECT_TRUE(user.texts()[0].contains("nie zostanie zamknięta"));
  EXPECT_TRUE(module->First.isOpen());
  module->First.cancel();
  w.Zamknijtabel1->trigger();
  EXPECT_FALSE(module->First.isOpen());
  EXPECT_EQ(w.TblList->topLevelItemCount(), 5); // listed anew under its file name
  Select(w, "Test.DB");
  w.OpenTable->trigger();
  EXPECT_TRUE(module->First.isOpen());
  EXPECT_TRUE(module->Second.isOpen());
  EXPECT_TRUE(module->Plain.isOpen() == false);

  Select(w, "TESTOWA");
  db->exec("DELETE FROM \"Test.DB\" WHERE \"@I\" > 10");
  w.Odwie1->trigger();
  for (int i = 0; i < w.TblList->topLevelItemCount(); ++i) {
    if (w.TblList->topLevelItem(i)->text(ColCaption) == "TESTOWA") {
      EXPECT_EQ(w.TblList->topLevelItem(i)->text(ColTotalRecs), "10");
    }
  }

  // Hidden, it refreshes nothing and opens no table.
  w.close();
  EXPECT_FALSE(w.isVisible());
  EXPECT_FALSE(w.Timer->isActive());
}

TEST_F(TableMonitorWindowTest, PrintsTheWindowIntoAPdf) {
  TfrmTblMon w;
  Prepare(w);
  const QString pdf = root.filePath("okno.pdf");
  w.MakePrinter = [pdf] {
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(pdf);
    return printer;
  };
  w.show();
  {
    ScriptedUser user;
    user.Answer(IdNo, "Zostanie wydrukowane aktualne okno na domyślnej drukarce. Kontynuować?");
    w.Drukuj1->trigger();
  }
  EXPECT_FALSE(QFileInfo::exists(pdf));
  {
    ScriptedUser user;
    user.Answer(IdYes, "Kontynuować?");
    w.Drukuj1->trigger();
    EXPECT_EQ(user.texts().size(), 1);
  }
  QFile f(pdf);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_TRUE(f.read(5).startsWith("%PDF"));
  EXPECT_GT(f.size(), 1000);
  w.close();
}

} // namespace
