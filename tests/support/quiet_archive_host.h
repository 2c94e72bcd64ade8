// An archive host with no program around it: sole use, windows, tables and packing do nothing,
// nothing is remembered or written; the dictionary and layout lists and the number of firms are
// what it is given. Tests, fuzz targets and benchmarks override what they need beyond that.
#pragma once

#include "foundation/settings.h"
#include "maintenance/archive_host.h"

#include <memory>
#include <utility>

namespace dz::test {

class QuietArchiveHost : public ArchiveHost {
public:
  explicit QuietArchiveHost(QString dictionaries = {}, QString layouts = {}, int firms = 1)
      : dictionaries_(std::move(dictionaries)), layouts_(std::move(layouts)), firms_(firms) {}

  Settings &settings() override { return *settings_; }
  void RequireExclusiveUse() override {}
  void ReleaseExclusiveUse() override {}
  void SaveAndCloseListWindows() override {}
  void RestoreWorkspace() override {}
  void CloseAllTables() override {}
  void ReopenTables() override {}
  void PackTables(const QString &, const QString &) override {}
  QString DictionaryFiles() const override { return dictionaries_; }
  QString LayoutFiles() const override { return layouts_; }
  QString ArchiveDir() const override { return {}; }
  void SetArchiveDir(const QString &) override {}
  QString ArchiveFileName() const override { return {}; }
  void SetArchiveFileName(const QString &) override {}
  bool CompressArchive() const override { return false; }
  void SetCompressArchive(bool) override {}
  bool DiagnosticsOn() const override { return false; }
  int FirmCount() override { return firms_; }
  std::vector<ArchiveFirm> FirmsByName() override { return {}; }
  void StampCurrentFirmArchive() override {}
  void WriteProgramString(const QString &, const QString &, const QString &) override {}

private:
  std::unique_ptr<Settings> settings_ = std::make_unique<Settings>(); // held apart: hosts move
  QString dictionaries_, layouts_;
  int firms_;
};

} // namespace dz::test
