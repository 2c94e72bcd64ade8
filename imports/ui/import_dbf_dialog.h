// TImportDbfF "Import danych w formacie .DBF": a register's table filled from a dBASE table, with
// the preview TDbfPreviewF (the table in an editable grid, changes written into the file after a
// question). TFImportDbfF, the firms window's variant, also writes each firm's main bank account
// from a chosen source field and runs the firms' own before-post rule for every row.
#pragma once

#include "imports/ui/import_dialog.h"

#include <QDialog>
#include <optional>

class QComboBox;
class QTableView;
class QToolButton;

namespace dz {

class TDM;
class DbfPreviewModel;

class TImportDbfF : public TImportBaseF {
  Q_OBJECT
public:
  TImportDbfF(ZTable &table, QWidget *owner, ImportKind kind = ImportKind::Dbf);

protected:
  QStringList ReadSourceNames() override;
  QString SourceTypeText(const QString &name) override;
  std::unique_ptr<ImportRows> OpenRows() override;
  void Preview() override;

private:
  QStringList names_, types_;
};

class TFImportDbfF : public TImportDbfF {
  Q_OBJECT
public:
  TFImportDbfF(TDM &dm, QWidget *owner);
  QComboBox *AccountCombo = nullptr; // the source field of the firm's bank account

protected:
  void Complete(ImportRequest &request) override;
  void LoadExtra(const ImportSettings &s) override;
  void SaveExtra(ImportSettings &s) override;
  QStringList ReadSourceNames() override;

private:
  TDM &dm_;
};

// The source table in a grid; a changed value is written after "Wprowadzić zmiany?", a record
// deleted (marked) after "Usunąć rekord?".
class TDbfPreviewF : public QDialog {
  Q_OBJECT
public:
  TDbfPreviewF(const QString &path, int codePage, QWidget *owner);
  TDbfPreviewF(DbfTable table, int codePage, QWidget *owner);
  ~TDbfPreviewF() override;
  static void Execute(const QString &path, int codePage, QWidget *owner);
  // Shows a table already read; returns it with the changes written meanwhile.
  static DbfTable Execute(DbfTable table, int codePage, QWidget *owner);

  QTableView *Grid = nullptr;
  QList<QToolButton *> Navigator; // first, prior, next, last, delete
  void DeleteCurrent();

private:
  std::unique_ptr<DbfPreviewModel> model_;
};

// The list windows' "&Import danych" items: "Format DBF" (the firms' variant in the firms window) and
// "Plik tekstowy", each into the window's own table.
void InstallImportHooks(TDM &dm);
void RemoveImportHooks();

} // namespace dz
