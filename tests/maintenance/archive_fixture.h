// A database root with three firms and their folders, and the main window as a test double that
// counts the closes and reopens of the tables and records what the runs ask of it.
#pragma once

#include "data/schema_catalogue.h"
#include "data/tdm_fixture.h"
#include "foundation/files.h"
#include "foundation/folder_databases.h"
#include "foundation/progvars.h"
#include "maintenance/archive_host.h"
#include "platform/db_dataset.h"
#include "platform/db_field.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <optional>

namespace dz::test {

// A disk with a fixed amount of free space for the scope.
class FixedFreeDisk : public DiskInfo {
public:
  // The object installs itself as the current DiskInfo and keeps the one it displaced for the
  // destructor to put back. Nested instances must therefore end in reverse order of creation, or a
  // destructor would reinstall a pointer to an object already gone.
  explicit FixedFreeDisk(int64_t bytes) : bytes_(bytes) { previous_ = SetDiskInfo(this); }
  ~FixedFreeDisk() override { SetDiskInfo(previous_); }
  // Each path gets the same figure, so a test can't tell the work folder's disk from the target's
  // by free space.
  std::optional<int64_t> FreeBytes(const QString &) override { return bytes_; }
  QStringList RemovableRoots() override { return {}; }

private:
  int64_t bytes_;
  DiskInfo *previous_ = nullptr;
};

class ArchiveTestHost : public ArchiveHost {
public:
  explicit ArchiveTestHost(Settings &s) : settings_(s) {}
  // Nothing here resets the counters. A test that archives before it restores sets closes and
  // reopens to zero first, so that the figures belong to the measured call alone.
  int closes = 0, reopens = 0, soleUse = 0, released = 0, saved = 0, restored = 0;
  QStringList packed;
  bool compress = false;
  QString archiveDir, archiveFile;
  // Keys are "section/key" for program strings; the one key without a slash, "stamped firm", holds
  // the firm number of the last stamp.
  std::map<QString, QString> program;

  Settings &settings() override { return settings_; }
  void RequireExclusiveUse() override { ++soleUse; }
  void ReleaseExclusiveUse() override { ++released; }
  void SaveAndCloseListWindows() override { ++saved; }
  void RestoreWorkspace() override { ++restored; }
  void CloseAllTables() override {
    ++closes;
    // Closed means closed: the runs read the folders through SQLite, never an open module table.
    CloseFolderDatabases();
  }
  void ReopenTables() override { ++reopens; }
  void PackTables(const QString &folder, const QString &caption) override {
    packed << folder + "|" + caption;
  }
  // Each name stands between two semicolons, the first and the last included, so a search for
  // ";kod.db;" can't match part of a longer name. The literals join without a gap: "woj." and
  // "db;" give "woj.db;".
  QString DictionaryFiles() const override {
    return ";gmn.db;gmn.px;msc.db;msc.ini;msc.px;msc.xg0;msc.xg1;msc.yg0;msc.yg1;msc.frc;pow.db;pow.px;woj."
           "db;woj.px;"
           "kod.db;kod.px;kod.ini;kraj.db;kraj.px;kraj.xg0;kraj.yg0;kraj.ini;";
  }
  QString LayoutFiles() const override { return ";1024x768.ini;800x600.ini;"; }
  QString ArchiveDir() const override { return archiveDir; }
  void SetArchiveDir(const QString &f) override { archiveDir = f; }
  QString ArchiveFileName() const override { return archiveFile; }
  void SetArchiveFileName(const QString &f) override { archiveFile = f; }
  bool CompressArchive() const override { return compress; }
  void SetCompressArchive(bool on) override { compress = on; }
  bool DiagnosticsOn() const override { return false; }
  // Counted in the table at each call, not fixed at three, so a firm that a test inserts or
  // restores is seen.
  int FirmCount() override {
    return FolderDatabase(CommonFolder()).scalar("SELECT COUNT(*) FROM \"FIRM.DB\"").toInt();
  }
  std::vector<ArchiveFirm> FirmsByName() override {
    std::vector<ArchiveFirm> out;
    Statement s =
        FolderDatabase(CommonFolder()).prepare("SELECT \"Nazwa\", \"@I\" FROM \"FIRM.DB\" ORDER BY 1");
    while (s.step())
      out.push_back({s.column(0).toString(), s.column(1).toInt()});
    return out;
  }
  void StampCurrentFirmArchive() override { program["stamped firm"] = QString::number(Vars().FirmNo); }
  void WriteProgramString(const QString &section, const QString &key, const QString &value) override {
    program[section + "/" + key] = value;
  }

private:
  Settings &settings_;
};

class ArchiveTest : public TdmTest {
protected:
  // Firm folders as a restore expects them; the verification's tests make their own tables.
  virtual bool FirmFoldersHoldTheirTables() const { return true; }
  void SetUp() override {
    TdmTest::SetUp();
    MakeDatabase();
    // Vars() is shared state that the code under test reads: firm 2, "Beta", is the current firm,
    // and its name ends up in the archive headers that the tests compare.
    Vars().WorkDir = Path("TEMP/work");
    QDir().mkpath(Vars().WorkDir);
    Vars().FirmNo = 2;
    Vars().FirmDir = Path("DANE.2");
    Vars().FirmName = "Beta";
    Database &bin = Db("BIN");
    // Rows already in the new database would clash with ids 1 to 3 or spoil the count of three
    // firms that tests rely on.
    bin.exec("DELETE FROM \"FIRM.DB\"");
    for (int i = 1; i <= 3; ++i) {
      const QString name = QStringList{"Alfa", "Beta", "Gamma"}[i - 1];
      bin.exec("INSERT INTO \"FIRM.DB\" (\"@I\", \"Nazwa\") VALUES (?, ?)", {i, name});
      bin.exec("INSERT INTO \"BANKACC.DB\" (\"@IFirma\", \"Nazwa\") VALUES (?, ?)", {i, "Konto " + name});
      bin.exec("INSERT INTO \"Owners.DB\" (\"@IFirma\", \"@I\") VALUES (?, ?)", {i, i});
      bin.exec("INSERT INTO \"ADRMPD.DB\" (\"@IFirma\", \"@I\") VALUES (?, ?)", {i, i});
      QDir().mkpath(Path("DANE." + QString::number(i)));
      // A local connection, not one kept by Db(), so it closes at the end of each pass and leaves
      // no firm database open.
      Database firm(Path("DANE." + QString::number(i)), true);
      if (FirmFoldersHoldTheirTables())
        CreateMissingTables(firm, TableFolder::Firm);
      firm.exec("CREATE TABLE \"DANE.DB\" (a TEXT)");
      // The text names its firm, so one SELECT tells a test whose data a folder holds, and whether
      // they are the original or changed ones.
      firm.exec("INSERT INTO \"DANE.DB\" VALUES (?)", {"dane firmy " + name});
      Put("DANE." + QString::number(i) + "/NPRZELEW.INC", "17");
    }
    // A mix of counters, layouts, a template, a program, leftovers, lock files and a subfolder, so
    // that archiving has to choose among more than database files.
    Put("BIN/USERS.INC", "3");
    Put("BIN/1024x768.ini", "[układ]");
    Put("BIN/kod.ini", "[kody]");
    Put("BIN/0901.zml", "<szablon>");
    Put("BIN/podreczny.exe", "program");
    Put("BIN/BACKUP.DB", "resztka");
    Put("BIN/WUCHK12.LCK", "");
    Put("BIN/.program.ini.lock", "");
    QDir().mkpath(Path("BIN/PODKATALOG"));
    Put("BIN/PODKATALOG/plik.txt", "w środku");
  }
  void Put(const QString &relative, const QByteArray &bytes) {
    QFile f(Path(relative));
    // ASSERT_TRUE returns from Put only, so the calling test is marked failed but runs on without
    // the file.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << relative.toStdString();
    f.write(bytes);
  }
  static QByteArray Read(const QString &path) {
    QFile f(path);
    // A file that can't be opened reads as empty, so a comparison with expected content fails
    // without a separate existence check.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  // The rows of a table of an archived snapshot.
  static int Rows(const QString &snapshotFolder, const QString &table, const QString &where = {}) {
    // The condition is pasted in as SQL, so callers quote names and values themselves.
    Database db(snapshotFolder, false);
    return db
        .scalar("SELECT COUNT(*) FROM \"" + table + "\"" + (where.isEmpty() ? QString() : " WHERE " + where))
        .toInt();
  }

  ArchiveTestHost host{settings};
};

} // namespace dz::test
