// The archive host of the benchmarks: no program around it, no settings, one firm; the live
// dictionaries are the list it is given.
#pragma once

#include "maintenance/archive_host.h"

#include <cstdlib>
#include <utility>

namespace dz::bench {

class BenchHost : public ArchiveHost {
public:
  explicit BenchHost(QString dictionaries = {}) : dictionaries_(std::move(dictionaries)) {}
  Settings &settings() override { std::abort(); }
  void RequireExclusiveUse() override {}
  void ReleaseExclusiveUse() override {}
  void SaveAndCloseListWindows() override {}
  void RestoreWorkspace() override {}
  void CloseAllTables() override {}
  void ReopenTables() override {}
  void PackTables(const QString &, const QString &) override {}
  QString DictionaryFiles() const override { return dictionaries_; }
  QString LayoutFiles() const override { return {}; }
  QString ArchiveDir() const override { return {}; }
  void SetArchiveDir(const QString &) override {}
  QString ArchiveFileName() const override { return {}; }
  void SetArchiveFileName(const QString &) override {}
  bool CompressArchive() const override { return false; }
  void SetCompressArchive(bool) override {}
  bool DiagnosticsOn() const override { return false; }
  int FirmCount() override { return 1; }
  std::vector<ArchiveFirm> FirmsByName() override { return {}; }
  void StampCurrentFirmArchive() override {}
  void WriteProgramString(const QString &, const QString &, const QString &) override {}

private:
  QString dictionaries_;
};

// The dictionaries of the archive benchmarks' firm root.
inline const QString kBenchDictionaries = QStringLiteral(";gmn.db;kod.db;");

} // namespace dz::bench
