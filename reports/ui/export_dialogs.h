// The export dialogs of a grid: TExportTxtF "Eksport danych do pliku tekstowego" (also the MultiCash
// files of the banks and contractors registers), TExportDbfF "Eksport danych w formacie .DBF" and
// TExportHTMLF "Eksport danych do pliku HTML". Each works over the grid's columns and dataset; the
// files are written by reports/list_export.
#pragma once

#include "reports/list_export.h"

#include <QDialog>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTableView;

namespace dz {

class Settings;
class TLForm;

// The grid's columns in their order on screen, hidden ones included (width 0).
std::vector<ListColumn> GridListColumns(const QTableView &grid);

class TExportBaseF : public QDialog {
  Q_OBJECT
public:
  // tableFile: the table's file name; empty for a query. settings may be null.
  TExportBaseF(Dataset &dataset, std::vector<ListColumn> columns, QString tableFile, Settings *settings,
               const QString &caption, const QString &filter, const QString &extension, QWidget *owner);

  QLineEdit *FilenameEdit = nullptr;
  QPushButton *StartBtn = nullptr, *BreakBtn = nullptr, *CloseBtn = nullptr;
  QProgressBar *ProgressBar = nullptr;
  QLabel *ProgressLbl = nullptr;

  // Runs the export as Start does.
  void StartBtnClick();
  QString TargetPath() const;

protected:
  virtual void Export(const QString &path, const ExportProgress &progress) = 0;
  void reject() override;
  QLayout *ExtraArea() const { return extra_; }

  Dataset &dataset_;
  std::vector<ListColumn> columns_;
  QString tableFile_;
  Settings *settings_;

private:
  QString filter_;
  QLayout *extra_ = nullptr;
  bool running_ = false;
  bool breakPressed_ = false;
};

class TExportTxtF : public TExportBaseF {
  Q_OBJECT
public:
  TExportTxtF(Dataset &dataset, std::vector<ListColumn> columns, QString tableFile, Settings *settings,
              QWidget *owner);

  // The MultiCash file of the PKO SA bank: mode 2 from the banks window, mode 3 from the
  // contractors window. Shows the dialog modally.
  int ShowMultiCashExport(int mode);

  QGroupBox *UstawieniaBox = nullptr;
  QRadioButton *KindFixed = nullptr, *KindVariable = nullptr; // "Długość pól"
  QLineEdit *DelimiterEdit = nullptr, *SeparatorEdit = nullptr;
  QLabel *DelimiterLabel = nullptr, *SeparatorLabel = nullptr;
  QCheckBox *TabEdit = nullptr, *Headers = nullptr;
  QListWidget *ListBox = nullptr;
  QSpinBox *LengthEdit = nullptr;
  QLabel *ListLabel = nullptr, *LengthLabel = nullptr;

  TextExportOptions Options() const;

protected:
  void Export(const QString &path, const ExportProgress &progress) override;
  void done(int result) override;

private:
  void ShowKind();
  QList<int> lengths_;
  int mode_ = 0;
  bool saved_ = false;
};

class TExportDbfF : public TExportBaseF {
  Q_OBJECT
public:
  TExportDbfF(Dataset &dataset, std::vector<ListColumn> columns, QString tableFile, Settings *settings,
              QWidget *owner);

protected:
  void Export(const QString &path, const ExportProgress &progress) override;
};

class TExportHTMLF : public TExportBaseF {
  Q_OBJECT
public:
  TExportHTMLF(Dataset &dataset, std::vector<ListColumn> columns, QString tableFile, Settings *settings,
               QWidget *owner);
  QCheckBox *cbxStyle = nullptr; // "pomiń style CSS"

protected:
  void Export(const QString &path, const ExportProgress &progress) override;
};

// The grid menu's "Format &DBF", "Plik &tekstowy", "Format &HTML" and the MultiCash files of the
// banks and contractors windows, over the list window's grid and table.
void InstallListExportHooks(Settings *settings);
void RemoveListExportHooks();

} // namespace dz
