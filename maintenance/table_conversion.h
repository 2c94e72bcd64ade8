// The conversion of one data folder of an earlier version into the current tables: the target is
// made from the template's empty tables, then each table is filled from the source table of the
// same name (old Paradox tables row by row, an older database of ours whole where its definition is
// unchanged), masters before their dependents, keeping every "@I".
#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace dz {

class ArchiveHost;

// A reference of a dependent table's field to a master's key field, both in the folder converted.
struct ConversionLink {
  QString detailTable;
  QString detailField;
  QString masterTable;
  QString masterField;
};

// Where the run shows itself: the folder page of the converter, or nothing.
class ConversionProgress {
public:
  virtual ~ConversionProgress() = default;
  virtual void StepProgress(int n) = 0;
  virtual void ShowCurrentFile(const QString &path) = 0;
  // True while a restore whose archive information has been read runs the conversion: the tables
  // without references then go through the main progress run, one step each, not the page.
  virtual bool RestoreRunning() const { return false; }
};

// The progress of a conversion started by a restore: while `infoRead` says the restore window
// exists with its archive information read, the engine reports through the main progress run;
// the other steps go to `page` (none: nowhere).
class RestoreConversionProgress : public ConversionProgress {
public:
  explicit RestoreConversionProgress(std::function<bool()> infoRead, ConversionProgress *page = nullptr)
      : infoRead_(std::move(infoRead)), page_(page) {}
  void StepProgress(int n) override {
    if (page_)
      page_->StepProgress(n);
  }
  void ShowCurrentFile(const QString &path) override {
    if (page_)
      page_->ShowCurrentFile(path);
  }
  bool RestoreRunning() const override { return infoRead_ && infoRead_(); }

private:
  std::function<bool()> infoRead_;
  ConversionProgress *page_;
};

// What the conversion did beyond copying: rows skipped, masters made up, values replaced, tables
// refused. The folder page shows it at the end.
struct ConversionReport {
  QStringList skippedRows;
  QStringList addedMasters;
  QStringList replacedValues;
  QStringList refusedTables;
  bool isEmpty() const {
    return skippedRows.isEmpty() && addedMasters.isEmpty() && replacedValues.isEmpty() &&
           refusedTables.isEmpty();
  }
  QString text() const;
};

class TableConversion {
public:
  explicit TableConversion(ArchiveHost &host, ConversionProgress *progress = nullptr);

  // The references that order the passes (masters before dependents) and whose masters are made
  // up where a dependent row names a missing one.
  void setLinks(std::vector<ConversionLink> links) { links_ = std::move(links); }

  // One folder: template (its database of empty tables), source (Paradox tables or a database of
  // ours), target (made from the template). Copy-only copies the tables of a database of ours.
  // Any failure raises "Błąd konwersji danych:\r\n\r\n" followed by its message.
  void Run(const QString &templateDir, const QString &sourceDir, const QString &targetDir, bool copyOnly);

  const ConversionReport &report() const { return report_; }
  int placeholderCounter() const { return placeholder_; }

private:
  class Folder;
  friend class Folder;

  ArchiveHost &host_;
  ConversionProgress *progress_;
  std::vector<ConversionLink> links_;
  ConversionReport report_;
  int placeholder_ = 0; // "NN<k>": lasts for the engine's life, across folders
};

} // namespace dz
