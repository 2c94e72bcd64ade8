// The archive commands of the program: the main window as the archive runs' host, "&Archiwizacja"
// (and the close-time reminder), the hidden old archive, the archive before a reception, and the
// in-program conversion of an earlier version's data.
#pragma once

#include "maintenance/archive_host.h"

namespace dz {

class TDM;
class TMainF;

// The main window seen by the archive runs. While soleUseHeld is set the caller already holds sole
// use and has closed the windows: the run neither takes nor gives them back.
class MainWindowArchiveHost : public ArchiveHost {
public:
  MainWindowArchiveHost(TMainF &main, TDM &dm) : main_(main), dm_(dm) {}
  bool soleUseHeld = false;

  Settings &settings() override;
  void RequireExclusiveUse() override;
  void ReleaseExclusiveUse() override;
  void SaveAndCloseListWindows() override;
  void RestoreWorkspace() override;
  void CloseAllTables() override;
  void ReopenTables() override;
  void PackTables(const QString &folder, const QString &caption) override;
  QString DictionaryFiles() const override;
  QString LayoutFiles() const override;
  QString ArchiveDir() const override;
  void SetArchiveDir(const QString &folder) override;
  QString ArchiveFileName() const override;
  void SetArchiveFileName(const QString &file) override;
  bool CompressArchive() const override;
  void SetCompressArchive(bool on) override;
  bool DiagnosticsOn() const override;
  int FirmCount() override;
  std::vector<ArchiveFirm> FirmsByName() override;
  void StampCurrentFirmArchive() override;
  void WriteProgramString(const QString &section, const QString &key, const QString &value) override;
  void StampDatabaseVersion() override;
  void CloseTablesFinally() override;
  void SetConvertedDataVersion(const QString &version) override;
  void ShowHelp(int context) override;
  void BeforeTableConversion() override;
  void ConvertFieldValue(Dataset &target, Dataset &source, int targetPos, int sourcePos) override;
  bool DefaultNewFieldValue(Dataset &target, Dataset &source, int targetPos) override;
  int ShowCondMessage(int number, const QString &text, int storage, int kind) override;
  void ReenableCondMessage(int number, int storage) override;

private:
  TMainF &main_;
  TDM &dm_;
};

// Fills the main window's archive slots and menu items; Remove empties them.
void InstallArchiveCommands(TMainF &main, TDM &dm);
void RemoveArchiveCommands(TMainF &main);

} // namespace dz
